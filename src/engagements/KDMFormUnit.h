#pragma once
// The key window: for the engagement rows of one play week (after a filter) or of one booking
// (after a search) it shows whether the booking's keys cover this week and the whole run, whether
// keys wait for export, and the booking's keys. From here keys are created, edited, deleted, reset,
// created from a preset for one or all rows, and gaps filled. One window for the program, kept by
// the program module and opened by its "KDM".

#include "engagements/KDMStatusUnit.h"
#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtSql/QSqlRecord>

#include <functional>
#include <memory>

namespace Ui {
class KDMForm;
}
class QLineEdit;
class QTableView;
class TnoxAction;
class TKDMFilterForm;
class TKDMMultiDatenForm;
class TKDMTabellenModell;
struct TTBNrEingabe;

class TKDMForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TKDMForm(QWidget* parent = nullptr);
  ~TKDMForm() override;

  // The question before all gaps are filled (HTML); true for "Ja". Tests replace it.
  std::function<bool(const QString& html)> LueckenFrage;

  // ---- state -------------------------------------------------------------------------------
  QDate fSpielwoche;
  QString fSpielwocheSQLWhere;
  QString fSQLWhere = QStringLiteral(" 1=1 ");
  int fFilterModus = 0;
  QString fTBNr;
  int GesamtAnzahl = 0;
  bool fAnwendenEnabled = false;
  bool fIgnoreAfterScroll = false;
  bool fControlsIgnoreChange = false;
  bool ListeOffen() const { return fListeOffen; }

  // ---- actions -----------------------------------------------------------------------------
  TnoxAction* SucheAction = nullptr;
  TnoxAction* FilterAction = nullptr;
  TnoxAction* NeuaufnahmeAction = nullptr;
  TnoxAction* BearbeitungAction = nullptr;
  TnoxAction* LoeschenAction = nullptr;
  TnoxAction* LueckeAction = nullptr;
  TnoxAction* NeuExportierenAction = nullptr;
  TnoxAction* EinstellungenAction = nullptr;
  TnoxAction* AnwendenAction = nullptr;
  TnoxAction* AlleAnwendenAction = nullptr;
  TnoxAction* LueckenAction = nullptr;
  TnoxAction* ExportAction = nullptr;
  TnoxAction* DispoBuchAction = nullptr;
  TnoxAction* HilfeAction = nullptr;

  // ---- what the actions do after their dialogs -----------------------------------------------
  // Takes the filter dialog's values and lists the play week.
  void FilterAnwenden();
  // Lists the booking of the numbers; false when nothing was found (the user was told).
  bool Suchen(const TTBNrEingabe& eingabe);
  // Previous (-1) and next (+1) week of the current row's booking.
  void ChangeSpielwoche(int richtung);
  void RequeryEinsatzList();
  void LoadEinsatzTable(bool ohneNeuaufbau, bool nurDrucken);
  void ShowAnzahlen();
  // Both of the above; a failure is shown.
  void EinsatzListeLaden(bool ohneNeuaufbau, bool nurDrucken = false);
  // The actions that write keys.
  void NeuaufnahmeActionExecute();
  void BearbeitungActionExecute();
  void LoeschenActionExecute();
  void NeuExportierenActionExecute();
  void EinstellungenActionExecute();
  void AnwendenActionExecute();
  void AlleAnwendenActionExecute();
  void LueckeActionExecute();
  void LueckenActionExecute();
  void UpdateActions();

  // ---- reading -----------------------------------------------------------------------------
  TKDMFilterForm* FilterForm();
  TKDMMultiDatenForm* MultiDatenForm();
  int EinsatzAnzahl() const;
  QSqlRecord EinsatzZeile(int row) const;
  QSqlRecord AktuelleZeile() const;
  int AktuelleEinsatzID() const;
  bool EinsatzWaehlen(int einsatzID);
  int KDMAnzahl() const;
  QSqlRecord KDMZeile(int row) const;
  QString EinsatzText(int row, int column) const;
  QColor StatusFarbe(int row) const;
  QColor ExportFarbe(int row) const;
  const TKDMAnzahlen& Anzahlen() const { return fAnzahlen; }
  QString EinsatzSQLWhere() const;
  Ui::KDMForm& Controls() const { return *fUi; }
  QTableView* EinsatzGrid() const;
  QTableView* KDMGrid() const;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildActions();
  void BuildLists();
  void SucheActionExecute();
  void FilterActionExecute();
  void ExportActionExecute();
  void DispoBuchActionExecute();
  void HilfeActionExecute();
  void EinsatzAfterScroll();
  void KDMListeOeffnen();
  void DetailsAnzeigen();
  // Every status and option back to "all", without a list reading for each of them.
  void AuswahlZuruecksetzen();
  void ZeileAktualisieren(int einsatzID);
  bool WochenEditPruefen(QLineEdit* edit);
  // Runs the preset or gap loop over all rows with the progress window.
  void SchleifeAusfuehren(const QString& text, const std::function<void(const QSqlRecord&)>& schritt);
  QString SpielwocheText() const;
  TKDMListenFilter ListenFilter() const;

  std::unique_ptr<Ui::KDMForm> fUi;
  std::unique_ptr<TKDMTabellenModell> fEinsatzModell;
  std::unique_ptr<TKDMTabellenModell> fKDMModell;
  TKDMFilterForm* fFilterForm = nullptr;
  TKDMMultiDatenForm* fMultiDatenForm = nullptr;
  TKDMAnzahlen fAnzahlen;
  bool fListeOffen = false;
  bool fInAktivierung = false;
};

// The play week a gap is filled up to: the Thursday on or before the day, one week later when that
// lies before the shown play week.
QDate KDMLueckeBezugsdatum(const QDate& heute, const QDate& spielwoche);
