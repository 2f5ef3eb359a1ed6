#pragma once
// "e-Transfer": the module window in which staff work through the settlement statements cinemas
// sent (table Abrechnung, read through qryTheaterAbrechnung). It lists the statements of a filter,
// of a booking-number search or of the import just made, one panel per statement with its figures
// and its marks (assigned, batch master), and offers the import, the assignment and its removal,
// the batch view, the statement edit dialog, the stored file and the statement's raw XML, and on
// the demo database three buttons that prepare sample statements. One window for the program, kept
// by the program module.
//
// The list's SQL is always the base SELECT, the condition fSQLWhere and the clause's order. The
// batch view is a mode of the list; its "Schließen" reads the condition again and returns to the
// master. The window never edits a list row: changes run through dialogs or statements, after
// which the rows are read again.

#include "framework/display/noxRecordListCursor.h"
#include "framework/display/noxRecordListModel.h"
#include "framework/forms/noxBasisForm.h"

#include <QtCore/QPointer>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class ETransferForm;
}
class QDateTime;
class QListView;
class TTBSuchenDialog;
class TTheaterabrechnungDatenForm;
class TeTransferFilterForm;
class TnoxAction;

// ---- what a panel shows ----------------------------------------------------------------------------
// One caption and the field it names, placed in a column (0 to 3) and a line of the panel's
// figures; line -1 are the head lines above them.
struct TeTransferPanelFeld
{
  const char* Caption;
  const char* Feld;
  int Spalte;
  int Zeile;
};
// The panel's captioned fields in painting order.
const std::vector<TeTransferPanelFeld>& ETransferPanelFelder();
// The shown text of a field of a statement row: amounts "#,##0.00", the rental rate ×100 "0.00"
// and the VAT rate ×100 "0.0" followed by "%", "RZ2" the second RZ with its rate ("0.0" ×100
// followed by "%"), "BereitsZugewiesen" the top line, the texts as they stand.
QString ETransferPanelText(const QSqlRecord& zeile, const QString& feld);
// The name a stored file is written under: the name part of its import source (folders written
// with "/" or "\\" dropped); empty when nothing of a name is left.
QString ETransferDateiname(const QString& importQuelle);

// Paints a statement as a panel: the status circle (green when assigned), the batch circle on a
// master, the top line, the head lines, four columns of captioned figures and the import note.
class TeTransferDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  static constexpr int PanelHoehe = 196;
  // the narrowest panel whose four figure columns still show amounts in the millions; the list
  // scrolls sideways only below it, and a wider list stretches the panel
  static constexpr int PanelBreite = 860;
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TeTransferForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TeTransferForm(QWidget* parent = nullptr);
  ~TeTransferForm() override;

  // ---- state -------------------------------------------------------------------------------
  static const QString kCaption;
  static const QString kStapelCaption;
  QString fSQLWhere;
  bool fStapelAnzeigeAktiv = false;
  bool fZuweisenErlaubt = false;
  // The full SQL of the list as last read.
  const QString& ListSQL() const { return fListSQL; }

  // ---- actions -----------------------------------------------------------------------------
  TnoxAction* FilterAction = nullptr;
  TnoxAction* TBAction = nullptr;
  TnoxAction* ImportAction = nullptr;
  TnoxAction* EinsatzAnzeigenAction = nullptr;
  TnoxAction* ZuweisenAction = nullptr;
  TnoxAction* EntfernenAction = nullptr;
  TnoxAction* ErneutUeberpruefenAction = nullptr;
  TnoxAction* StapelAction = nullptr;
  TnoxAction* BearbeitenAction = nullptr;
  TnoxAction* XMLAnzeigenAction = nullptr;
  TnoxAction* DateiAnzeigenAction = nullptr;
  TnoxAction* SpeichereDateiAction = nullptr;
  TnoxAction* ZweiAbrechnungenAction = nullptr;
  TnoxAction* TheaterEntfernenAction = nullptr;
  TnoxAction* FilmEntfernenAction = nullptr;

  // "Filter": the dialog (made on first use, kept with the window), then FilterAnwenden on OK.
  void FilterActionExecute();
  TeTransferFilterForm& FilterForm();
  // The list of the filter dialog's condition, active statements outside batches, then the
  // re-check of film and cinema.
  void FilterAnwenden(const QString& dialogWhere);
  // "TB": the program's booking-number search with its multi-number button, then TBSucheAnwenden.
  void TBActionExecute();
  // The statements of the dialog's result (OK or kTBSuchenAlle), inactive ones too, never batch
  // members; false when the dialog named nothing to search.
  bool TBSucheAnwenden(const TTBSuchenDialog& dialog, int modalResult);
  // "Import": the import window, then ImportAnzeigen with its time stamp.
  void ImportActionExecute();
  // The active statements outside batches of the import of `zeitstempel`, by booking number.
  void ImportAnzeigen(const QDateTime& zeitstempel);
  void EinsatzAnzeigenActionExecute();
  void ZuweisenActionExecute();
  void EntfernenActionExecute();
  void ErneutUeberpruefenActionExecute();
  // "Öffnen" on a master, "Schließen" in the batch view.
  void StapelActionExecute();
  void BearbeitenActionExecute();
  void XMLAnzeigenActionExecute();
  void DateiAnzeigenActionExecute();
  // "Speichere Datei": every stored file, under the name part of its source, into `ordner`.
  void SpeichereDateiActionExecute();
  bool DateienSpeichern(const QString& ordner);
  void ZweiAbrechnungenActionExecute();
  void TheaterEntfernenActionExecute();
  void FilmEntfernenActionExecute();
  void UpdateActions();
  // Goes through the visible panels and reads each row again, then returns to the current one.
  void SichtbareZeilenAktualisieren();

  // Stand-ins for the dialogs (tests); empty, the real ones are shown modally.
  std::function<bool(TeTransferFilterForm& dialog)> FilterDialogZeigen;
  // The folder "Speichere Datei" writes to; empty when the user cancelled.
  std::function<QString(QWidget* parent)> OrdnerWaehlen;

  // ---- reading -----------------------------------------------------------------------------
  TnoxRecordListModel& Liste() const { return *fModel; }
  QListView* Grid() const { return fListe->View(); }
  int CurrentRow() const { return fListe->CurrentRow(); }
  void SetCurrentRow(int row) { fListe->SetCurrentRow(row); }
  QSqlRecord AktuelleZeile() const { return fListe->Zeile(); }
  int AbrechnungID() const;
  // The text of the status bar's panel 1 to 4.
  QString StatusText(int panel) const;
  // The statement edit dialog, made on first use and kept.
  TTheaterabrechnungDatenForm& DatenForm();
  Ui::ETransferForm& Controls() const { return *fUi; }
  QSize sizeHint() const override { return {1260, 800}; }

protected:
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void BuildActions();
  // Reads `sql` as the list and goes to the statement `abrechnungID` (the first row when it is not
  // listed); false after a shown failure, the list as it was.
  bool ListeOeffnen(const QString& sql, int abrechnungID);
  // The list of fSQLWhere in booking order (after a filter, a re-check, the batch view).
  bool ListeNeuLesen(int abrechnungID);
  void Positionieren(int abrechnungID);
  void ZeileNeuLesen(int abrechnungID);
  void RowChanged();
  void StatusAnzeigen();
  // Writes `daten` to `datei` and opens it with the desktop's program.
  void DateiOeffnen(const QString& datei, const QByteArray& daten);
  void EinsatzFensterBeobachten(QWidget* fenster);
  void EinsatzAbrechnungAktualisieren();

  std::unique_ptr<Ui::ETransferForm> fUi;
  TnoxRecordListModel* fModel = nullptr;
  TnoxRecordListCursor* fListe = nullptr;
  QPointer<TeTransferFilterForm> fFilterForm;
  QPointer<TTheaterabrechnungDatenForm> fDatenForm;
  QPointer<QWidget> fBeobachtetesEinsatzFenster;
  QString fListSQL;
  bool fShown = false;
  bool fOeffnet = false;
};
