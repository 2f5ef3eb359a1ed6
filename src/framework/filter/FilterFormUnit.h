#pragma once
// The generic filter dialog. A derived dialog builds the criteria tree in its constructor; the
// user adds selections under the criteria; the dialog turns them into one WHERE clause that the
// caller appends to its SELECT. Selections can be kept as presets in the database.

#include "framework/filter/FilterTypes.h"
#include "framework/filter/TFilterKriterium.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <initializer_list>
#include <memory>

namespace Ui {
class FilterForm;
}
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class TFilterAuswahl;
class TnoxGlobals;
class TFilterTreeItem;
struct TFilterEingabe;
struct TFilterPresetDaten;

// One criterion as a dialog declares it in a table: id, caption (UTF-8), field, kind, the SQL of
// its value list (none for dates and numbers), the master-data cache that list reads, and whether
// it takes one value only.
struct TFilterKriteriumDef
{
  int GID;
  const char* Caption;
  const char* Feld;
  TFilterArt Art;
  const char* SQL = nullptr;
  TnoxVirtualTable* TnoxGlobals::*Cache = nullptr;
  bool EinWert = false;
};

class TFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TFilterForm(QWidget* parent = nullptr, const QString& componentName = QStringLiteral("FilterForm"));
  ~TFilterForm() override;

  // ---- building the criteria tree ----------------------------------------------------------
  QTreeWidget* TreeView() const;
  // Clears the tree and adds the root node ("Filter" unless the dialog names its own).
  TFilterTreeItem* NewRoot(const QString& caption = QStringLiteral("Filter"));
  TFilterTreeItem* AddGruppe(QTreeWidgetItem* parent, const QString& caption);
  // Adds the criterion as a child node captioned `caption` (also its Bezeichnung).
  TFilterTreeItem* AddKriterium(QTreeWidgetItem* parent, const QString& caption,
                                std::unique_ptr<TFilterKriterium> kriterium);
  // The usual criterion: standard operators of the kind, value list from `sql`, id checked
  // against the dialog's other criteria.
  TFilterTreeItem* AddKriterium(QTreeWidgetItem* parent, const QString& caption, int gid, const QString& feldname,
                                const QString& sql, TFilterArt typ, bool singleData = false,
                                TnoxVirtualTable* virtualTable = nullptr);
  // The criteria of the table, in its order, under a new root captioned `rootCaption`, which becomes
  // the current node; returns the root.
  TFilterTreeItem* KriterienAufbauen(const QString& rootCaption, std::initializer_list<TFilterKriteriumDef> kriterien);
  // The category criteria "1.)" … "<anzahl>.)" of one category group, ids from `ersteGID` on, each
  // offering the categories of `kategorienGruppe` for the record key `feldname`.
  void AddKategorieKriterien(QTreeWidgetItem* parent, int ersteGID, int anzahl, const QString& feldname,
                             int kategorienGruppe);
  const TFilterDupCheck& DupCheck() const { return FDupCheck; }

  // ---- selections --------------------------------------------------------------------------
  // Adds the selection under the criterion (replacing the first one of a single criterion) and
  // rebuilds the conditions.
  TFilterTreeItem* AddAuswahl(TFilterTreeItem* kriteriumNode, const TFilterAuswahl& auswahl);
  // Removes a selection node (other nodes are left alone) and rebuilds the conditions.
  void RemoveAuswahl(QTreeWidgetItem* node);
  // "Alles neu": every selection removed, value lists read afresh, conditions rebuilt.
  void AllesNeu();
  void BuildFilterSQL();

  // ---- reading out -------------------------------------------------------------------------
  virtual QString GetSQLWhere();
  virtual QString GetSQLOrderBy() { return FSQLOrderBy; }
  QString SQLOrderBy() { return GetSQLOrderBy(); }
  void SetSQLOrderBy(const QString& value);
  int GRIMID() const { return FGRIMID; }
  void SetGRIMID(int value) { FGRIMID = value; }
  QString GetParamByName(const QString& paramName) const;
  QString AktuelleFilterungDisplay() const;
  // False (after the message) when a mandatory criterion has no value.
  bool CheckMandatory();
  // The criterion nodes and criteria in tree order.
  QList<TFilterTreeItem*> KriteriumNodes() const;
  QList<TFilterKriterium*> Kriterien() const;
  TFilterTreeItem* FindKriteriumNode(int gid) const;
  static QList<TFilterAuswahl*> AuswahlOf(const QTreeWidgetItem* kriteriumNode);
  QDateTime ServerNow() const;
  QDate ServerDate() const;
  QDate AktuelleSpielwoche() const;

  QString FSQLWhere;
  QStringList PresetXML;
  QStringList FilterXML;
  bool IsFlexiFilter = false;

  // ---- presets -----------------------------------------------------------------------------
  QByteArray PresetStream() const;
  // Reads the stream into the hidden preset tree and, only when the whole stream could be read,
  // replaces the dialog's selections with the preset's. A damaged stream raises ENoxError and
  // leaves the dialog as it was.
  void LoadPresetStream(const QByteArray& data);
  void FillPresetList(int id);
  void LoadPreset(int filterpresetID);
  // Saves the selections: asks whether to overwrite the chosen preset, lets the editor collect
  // name, description and flag, writes the row and refills the box. Returns whether it saved.
  bool SavePreset();
  void DeletePreset();
  int LadenID() const { return FLadenID; }
  int ChosenPresetKey() const;
  // Replaces the preset editor window: fills name, description and flag, false to cancel.
  std::function<bool(TFilterPresetDaten& daten)> PresetEditor;

  // ---- interaction -------------------------------------------------------------------------
  bool PeriodeAusgewaehlt() const;
  bool PeriodeSpezAusgewaehlt() const;
  bool ZwischenAusgewaehlt() const;
  bool InListeAusgewaehlt() const;
  bool OhneDatumAusgewaehlt() const;
  // The criterion of the current node (the node itself or the parent of a selection).
  TFilterTreeItem* CurrentKriteriumNode() const;
  // Adds a selection from the value controls; a refused input shows its message. Returns
  // whether a selection was added.
  bool HinzufuegenClick();
  void EntfernenClick();
  void AlleClick();
  void NaechsterClick();
  // The current period of a specific-period entry as the edit is pre-filled with it.
  static QString SpezPeriodeVorgabe(const QString& periode, const QDate& today);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void OKButtonClick();
  // Hook of the flexible filter: dependent value lists before the list is shown.
  virtual void BeforeFillDatenList(TFilterKriterium& kriterium);
  void ClearTreeObjects();

  TFilterDupCheck FDupCheck;
  QString FSQLOrderBy;
  int FGRIMID = 0;
  int FLadenID = 0;
  bool ControlsIgnoreChange = false;

private:
  void ConnectControls();
  void InstallKeyHandlers();
  void TreeChange();
  void OperatorChange();
  void DatenListChange();
  void EditChange();
  void FillDatenList(const TFilterKriterium& kriterium);
  void SetValueControls(TFilterArt kind);
  void SetStatus(const QString& text);
  TFilterEingabe Eingabe() const;
  bool MatchesEntry(const QString& entry, const QString& text, bool containsAnywhere) const;
  void PresetChosen(int index);
  void MergeNode(QTreeWidgetItem* dialogNode);
  static bool PresetMatches(QTreeWidgetItem* preset, QTreeWidgetItem* dialogNode);
  void RemoveAllAuswahl();
  void SelectFirstKriteriumWithAuswahl();
  // Lets the editor collect and write the preset; its id, or 0 when the user cancelled.
  int EditPreset(TFilterPresetDaten& daten);
  void FocusValueInput();
  void AddAndConfirm();

  std::unique_ptr<Ui::FilterForm> fUi;
  QTreeWidget* LadenTreeView = nullptr;
};
