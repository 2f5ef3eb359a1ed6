/*
 * Exports bookkeeping data in steps: it checks the choice, fills a temp table, runs the chosen
 * template and, for a new export, can mark the data as exported. Auswahl gathers the controls into
 * one value for the checks and the build. BuildFibuExportBuH leaves description, row count and
 * timestamp in fields which VorlageLaufen and Markieren read, so it has to run before them. The
 * visible page decides whether a new export is made or the one selected in the grid is used.
 */
#include "payments/accounting/FibuExportBuHFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "payments/engine/FibuExportBuHTempTable.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_FibuExportBuHForm.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>

namespace {

// QString::number ignores the locale, so no group separators get into the year field or the SQL
// text.
QString FibuExportNummer(int n)
{
  return QString::number(n);
}

// What an edit holds as a whole number; -1 when it holds none.
int Ganzzahl(const QLineEdit* edit)
{
  bool ok = false;
  const int wert = edit->text().trimmed().toInt(&ok);
  return ok ? wert : -1;
}

} // namespace

const QString TFibuExportBuHForm::kCaption = QStringLiteral("Fibu Export (Buchhaltungsmodul)");
QString TFibuExportBuHForm::UngedrucktMeldung(const QStringList& belege)
{
  return QStringLiteral("Es befinden sich noch ungedruckte Rechnungen dieses Exports im Druckspool:\r\n")
         + belege.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nBitte drucken Sie diese vor dem Export aus");
}
const QString TFibuExportBuHForm::kKeineDaten = QStringLiteral("Keine Daten gefunden");
const QString TFibuExportBuHForm::kMarkierenFrage =
    QStringLiteral("Sollen die Daten jetzt als exportiert markiert werden?");
const QString TFibuExportBuHForm::kNichtAlleMarkiert =
    QStringLiteral("Einige der ausgewählten Einsätze wurden inzwischen an einem anderen Arbeitsplatz als exportiert "
                   "markiert. Es wurde nichts markiert; bitte wiederholen Sie den Export.");

TFibuExportBuHForm::TFibuExportBuHForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::FibuExportBuHForm>())
{
  setObjectName(QStringLiteral("FibuExportBuHForm"));
  fUi->setupUi(this);
  setWindowTitle(kCaption);
  Ui::FibuExportBuHForm& ui = *fUi;
  for (TnoxComboBox* box : {ui.VerleihIDComboBox, ui.FilmIDComboBox})
    box->SetShowNoSelection(true);
  // The constructor also copes without noxGlobals: the list then gets no query, and the
  // workstation's date replaces the server's.
  if (noxGlobals)
    ui.VerleihIDComboBox->SetListSQL(noxGlobals->VerleihListSQL());
  const QDate heute = noxGlobals ? GetServerDate() : QDate::currentDate();
  ui.JahrEdit->setText(FibuExportNummer(heute.year()));
  // Days after today cannot be entered at either end of the range.
  for (QDateEdit* datum : {ui.VonDateTimePicker, ui.BisDateTimePicker})
    datum->setMaximumDate(heute);
  ui.VonDateTimePicker->setDate(QDate(heute.year(), heute.month(), 1));
  ui.BisDateTimePicker->setDate(heute);
  // The date range stays hidden until RadioGroupClick shows it for one of the date choices.
  ui.DatumGroupBox->hide();
  // Hiding is only the first barrier; ExportZurueckButtonClick asks for the right again.
  ui.ExportZurueckButton->setVisible(noxGlobals && noxGlobals->UserIsZRAdmin());
  ui.PageControl->setCurrentWidget(ui.NeuTabSheet);
  ui.ExportGrid->setColumnCount(2);
  ui.ExportGrid->setHorizontalHeaderLabels({QStringLiteral("Zeitstempel"), QStringLiteral("Beschreibung")});
  ui.ExportGrid->horizontalHeader()->setStretchLastSection(true);
  ui.ExportGrid->verticalHeader()->hide();

  connect(ui.Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });
  connect(ui.SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.ExportZurueckButton, &QPushButton::clicked, this, [this] { ExportZurueckButtonClick(); });
  connect(ui.Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // A change of choice toggles two buttons, one off and one on. Reacting only to the one switched
  // on runs RadioGroupClick once.
  for (QRadioButton* knopf : {ui.RechnungsnummerRadioButton, ui.BelegdatumRadioButton, ui.BuchungsdatumRadioButton,
                              ui.LizenzdatumRadioButton})
    connect(knopf, &QRadioButton::toggled, this, [this](bool an) {
      if (an)
        RadioGroupClick();
    });
  ui.VerleihIDComboBox->OnExitChange = [this](QObject*) { VerleihIDComboBoxExitChange(); };
  // activated comes only from a choice by the user, so setting the key in FormShow does not load
  // the films a second time through this connection.
  connect(ui.VerleihIDComboBox, &QComboBox::activated, this, [this] { VerleihIDComboBoxExitChange(); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TFibuExportBuHForm::~TFibuExportBuHForm() = default;

// The dialog is kept between uses, so the lists are loaded again on each showing.
void TFibuExportBuHForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  FormShow();
}

void TFibuExportBuHForm::FormShow()
{
  Ui::FibuExportBuHForm& ui = *fUi;
  RunStep([&] {
    // The key is taken before FillList rebuilds the list and is set again afterwards; without a
    // choice it becomes 0.
    const int verleih = ui.VerleihIDComboBox->ItemKey();
    ui.VerleihIDComboBox->FillList();
    ui.VerleihIDComboBox->SetItemKey(verleih > 0 ? verleih : 0);
    // Must follow the line that restores the key, since the film list depends on it.
    FilmeLaden();
    ui.FormularComboBox->clear();
    QSqlQuery vorlagen = noxGlobals->Run(
        QStringLiteral(
            "SELECT RADOQueryID, RADOQueryName FROM RADOQuery WHERE RADOFolderID = ? ORDER BY RADOQueryName"),
        {noxCode(noxRADOOrdner::FibuExport)});
    while (vorlagen.next())
      ui.FormularComboBox->addItem(vorlagen.value(1).toString(), vorlagen.value(0).toInt());
    // With no template the index is -1, currentData yields 0, and DruckenClick asks the user to
    // choose one.
    ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->count() > 0 ? 0 : -1);
    ExportListeLaden();
  });
  ui.Drucken->setText(QStringLiteral("Export"));
  ui.Drucken->setEnabled(true);
  fDirty = true;
  fFirst = true;
}

// Loads the films of the chosen Verleih, or all films when the key is 0. The film choice is then
// cleared, as the earlier film need not belong to the new list.
void TFibuExportBuHForm::FilmeLaden()
{
  const int verleih = fUi->VerleihIDComboBox->ItemKey();
  fUi->FilmIDComboBox->SetListSQL(verleih > 0
                                      ? QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM Film "
                                                       "WHERE VerleihID = ")
                                            + FibuExportNummer(verleih) + QStringLiteral(" ORDER BY Kurztitel")
                                      : QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM Film "
                                                       "ORDER BY Kurztitel"));
  fUi->FilmIDComboBox->FillList();
  fUi->FilmIDComboBox->SetItemKey(0);
}

void TFibuExportBuHForm::VerleihIDComboBoxExitChange()
{
  RunStep([this] { FilmeLaden(); });
}

void TFibuExportBuHForm::RadioGroupClick()
{
  Ui::FibuExportBuHForm& ui = *fUi;
  // The number goes into the selection as Modus: 1 selects by invoice number, 2 to 4 by a date
  // range, with 4 as the remaining case.
  fModus = ui.RechnungsnummerRadioButton->isChecked() ? 1
           : ui.BelegdatumRadioButton->isChecked()    ? 2
           : ui.BuchungsdatumRadioButton->isChecked() ? 3
                                                      : 4;
  ui.RechnungsnummerGroupBox->setVisible(fModus == 1);
  ui.DatumGroupBox->setVisible(fModus != 1);
}

void TFibuExportBuHForm::ExportListeLaden(int waehlen)
{
  QTableWidget* grid = fUi->ExportGrid;
  // Must be read before the rows are removed, because GewaehlterExport looks at the current row. A
  // key passed in takes precedence, which is how a newly marked export gets selected.
  const int gewaehlt = waehlen > 0 ? waehlen : GewaehlterExport();
  grid->setRowCount(0);
  QSqlQuery liste = noxGlobals->Run(QStringLiteral("SELECT FibuExportID,Zeitstempel,Beschreibung FROM FibuExport "
                                                   "WHERE FibuExportID > 0 ORDER BY Zeitstempel DESC"));
  while (liste.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* zeit = new QTableWidgetItem(liste.value(1).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    // The key travels with the cell of the first column, so a row can be identified without
    // showing the number.
    zeit->setData(Qt::UserRole, liste.value(0).toInt());
    grid->setItem(row, 0, zeit);
    grid->setItem(row, 1, new QTableWidgetItem(liste.value(2).toString()));
  }
  grid->resizeColumnToContents(0);
  // Starting at 0 means that an export no longer in the list gives way to the newest one.
  int row = 0;
  for (int i = 0; i < grid->rowCount(); ++i)
    if (grid->item(i, 0)->data(Qt::UserRole).toInt() == gewaehlt)
      row = i;
  if (grid->rowCount() > 0)
    grid->selectRow(row);
}

int TFibuExportBuHForm::GewaehlterExport() const
{
  const QTableWidget* grid = fUi->ExportGrid;
  const int row = grid->currentRow();
  // Without a current row the result is 0, which is never a listed key because the query takes
  // only keys above 0.
  return row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(Qt::UserRole).toInt() : 0;
}

// ---- the build -----------------------------------------------------------------------------------

TFibuExportBuHAuswahl TFibuExportBuHForm::Auswahl() const
{
  const Ui::FibuExportBuHForm& ui = *fUi;
  TFibuExportBuHAuswahl auswahl;
  auswahl.Neu = ui.PageControl->currentWidget() == ui.NeuTabSheet;
  auswahl.FibuExportID = GewaehlterExport();
  auswahl.VerleihID = ui.VerleihIDComboBox->ItemKey();
  auswahl.Verleih = ui.VerleihIDComboBox->currentText();
  auswahl.FilmID = ui.FilmIDComboBox->ItemKey();
  auswahl.Film = ui.FilmIDComboBox->currentText();
  auswahl.Modus = fModus;
  // Nothing is rejected here. A field without a whole number arrives as -1 and is left to
  // FibuExportBuHAuswahlFehler.
  auswahl.RechnungsnummerVon = Ganzzahl(ui.VonEdit);
  auswahl.RechnungsnummerBis = Ganzzahl(ui.BisEdit);
  auswahl.Jahr = Ganzzahl(ui.JahrEdit);
  auswahl.Von = ui.VonDateTimePicker->date();
  auswahl.Bis = ui.BisDateTimePicker->date();
  return auswahl;
}

bool TFibuExportBuHForm::BuildFibuExportBuH()
{
  const TFibuExportBuHAuswahl auswahl = Auswahl();
  // The keys count only for a new export; for an earlier one both become 0, whatever the boxes
  // still show.
  fVerleihID = auswahl.Neu && auswahl.VerleihID > 0 ? auswahl.VerleihID : 0;
  fFilmID = auswahl.Neu && auswahl.FilmID > 0 ? auswahl.FilmID : 0;
  // Emptied before the build, so that a failed one leaves no description or row count of the
  // previous export behind.
  fBeschreibung.clear();
  fZeilen = 0;
  const TnoxWaitCursor warten;
  return RunStep([&] {
    const TFibuExportBuH gebaut = CreateFibuExportBuHTempTable(*noxGlobals, auswahl);
    fBeschreibung = gebaut.Beschreibung;
    fZeilen = gebaut.Zeilen;
    // A build without a valid timestamp leaves the earlier value in place.
    if (gebaut.Zeitstempel.isValid())
      fZeitstempel = gebaut.Zeitstempel;
    fDirty = false;
  });
}

// ---- the export ----------------------------------------------------------------------------------

bool TFibuExportBuHForm::VorlageLaufen(int radoQueryID)
{
  const QString titel =
      QStringLiteral("Export (BuH) am ") + fZeitstempel.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  // When this callback is set it replaces the whole run, and its result decides whether
  // DruckenClick goes on to the marking.
  if (VorlageAusfuehren)
    return VorlageAusfuehren(radoQueryID, titel, fBeschreibung);
  // The report service is a replaceable function and may be empty; calling it then would throw.
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = radoQueryID;
  auftrag.Title = titel;
  auftrag.Subtitle = fBeschreibung;
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  return RunStep([&] { noxReportServices().ExecRADO(auftrag); });
}

// Each step is a condition for the next: no unprinted invoices, a valid choice, a template, a
// successful build with rows, and a completed template run. Only then can marking follow, so a
// cancelled or failed export leaves the data unmarked.
void TFibuExportBuHForm::DruckenClick()
{
  Ui::FibuExportBuHForm& ui = *fUi;
  QStringList ungedruckt;
  if (!RunStep([&] { ungedruckt = FibuExportUngedruckteRechnungen(*noxGlobals, Auswahl()); }))
    return;
  if (!ungedruckt.isEmpty()) {
    noxFormServices().ShowMessage(UngedrucktMeldung(ungedruckt));
    return;
  }
  const bool neu = ui.PageControl->currentWidget() == ui.NeuTabSheet;
  if (const QString fehler = FibuExportBuHAuswahlFehler(Auswahl()); !fehler.isEmpty()) {
    noxFormServices().ShowMessage(fehler);
    return;
  }
  const int vorlage = ui.FormularComboBox->currentData().toInt();
  if (vorlage <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie eine Vorlage."));
    return;
  }
  ui.Drucken->setEnabled(false);
  // Several returns follow; the guard enables the button again on each of them.
  const auto freigeben = qScopeGuard([&ui] { ui.Drucken->setEnabled(true); });
  if (!BuildFibuExportBuH())
    return;
  if (fZeilen == 0) {
    noxFormServices().ShowMessage(kKeineDaten);
    return;
  }
  if (!VorlageLaufen(vorlage))
    return;
  // The data of an earlier export is not marked again. For a new one the box must be ticked and
  // the question answered with yes.
  if (!neu || !ui.MarkierenCheckBox->isChecked())
    return;
  if (!noxFormServices().AskYesNo(kMarkierenFrage, QStringLiteral("Achtung!")))
    return;
  // The list is read again so that the new export appears, selected by the key that Markieren
  // stored.
  if (Markieren())
    RunStep([this] { ExportListeLaden(fNeuerExport); });
}

bool TFibuExportBuHForm::Markieren()
{
  int id = 0;
  // Timestamp and description come from the last build, so the marking belongs to exactly the data
  // that was just exported.
  if (!RunStep([&] { id = FibuExportMarkieren(*noxGlobals, fZeitstempel, fBeschreibung); }))
    return false;
  // Key 0 is not an error of the step but the answer that another workstation was faster; the user
  // is told to repeat the export.
  if (id == 0) {
    noxFormServices().ShowMessage(kNichtAlleMarkiert);
    return false;
  }
  fNeuerExport = id;
  return true;
}

void TFibuExportBuHForm::ExportZurueckButtonClick()
{
  const int id = GewaehlterExport();
  if (id <= 0 || !noxGlobals->UserIsZRAdmin())
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Export wirklich zurücksetzen"), kCaption))
    return;
  RunStep([id] { FibuExportZuruecksetzen(*noxGlobals, id); });
  // The list is loaded whether or not the reset succeeded, so the grid shows what the database now
  // holds.
  RunStep([this] { ExportListeLaden(); });
}

void TFibuExportBuHForm::Button1Click()
{
  RechnungsnummernReportOeffnen();
}

void FibuExportBuHAusfuehren(QWidget* parent)
{
  // one dialog for the program run, with its choices
  static QPointer<TFibuExportBuHForm> dialog;
  // The QPointer becomes null when the parent is destroyed and takes the dialog with it; the next
  // call then makes a new one under its own parent.
  if (!dialog)
    dialog = new TFibuExportBuHForm(parent);
  dialog->exec();
}
