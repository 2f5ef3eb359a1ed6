/*
 * Leads the user through a direct debit run: choose the account and date, check the preview, store
 * the run, send the pre-notifications and print; a stored run can also be loaded and printed
 * again. SeiteZeigen switches the pages and sets the buttons, and the button handlers act
 * according to the current page. fLauf holds the account, the time stamp and the checks, while the
 * preview grid is a copy of tmp_Lastschriftliste that is refilled after a change. The preview's
 * checks have to pass before the run is stored. A second, smaller form prints one list from a
 * temporary table of the same name and marks its debits on request.
 */
#include "payments/collection/LastschriftDruckenUnit.h"

#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihMailUnit.h"
#include "shell/core/SepaRegelnUnit.h"

#include "ui_LastschriftDruckenForm.h"
#include "ui_LastschriftDruckenFormV2.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QStandardItemModel>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

namespace {

const QString kDatum = QStringLiteral("dd.MM.yyyy");

// The new item belongs to nobody until appendRow hands it to a model, which then deletes it.
QStandardItem* Zelle(const QString& text, Qt::Alignment ausrichtung = Qt::AlignLeft | Qt::AlignVCenter)
{
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  item->setTextAlignment(ausrichtung);
  return item;
}

// The definitions of folder ?; when the second parameter is 1 only the lists, those that print or
// fill a workbook and hand nothing on: no XML or JSON file (the bank's file is one), no transfer,
// mail or program. Before a run is stored nothing may leave that a bank could collect from.
const QString kFormulareSql = QStringLiteral(
    "SELECT RADOQueryID, RADOQueryName FROM RADOQuery WHERE RADOFolderID = ? "
    "AND (?::integer = 0 OR ((UseReport = 1 OR UseXLSX = 1) AND UseXML = 0 AND UseJson = 0 AND UseAPI = 0 "
    "  AND UseFTP = 0 AND COALESCE(EMailTo, '') = '' AND COALESCE(Exe, '') = '')) ");

// Both grids select one whole row at a time, so the row of currentIndex() is enough to find the
// record behind it.
void TabelleEinrichten(QTableView* grid, QStandardItemModel* model)
{
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

// ---- the wizard -------------------------------------------------------------------------------

TLastschriftServices& LastschriftServices()
{
  // One instance for the whole program, created on the first call. LastschriftMailSchritte reads
  // the mail dialog from it.
  static TLastschriftServices services;
  return services;
}

// Both models have the dialog as parent, so Qt deletes them with it.
TLastschriftDruckenFormV2::TLastschriftDruckenFormV2(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::LastschriftDruckenFormV2>()), fLauf(*noxGlobals),
      fVorschau(new QStandardItemModel(this)), fWiederholen(new QStandardItemModel(this))
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("LastschriftDruckenFormV2"));
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  fVorschau->setHorizontalHeaderLabels({QStringLiteral("Zeile"), QStringLiteral("Kontoinhaber"),
                                        QStringLiteral("Kundennummer"), QStringLiteral("Verwendungszweck"),
                                        QStringLiteral("Betrag"), QStringLiteral("E-Mail"),
                                        QStringLiteral("Zahlungsziel"), QStringLiteral("Ausführungsdatum")});
  fWiederholen->setHorizontalHeaderLabels({QStringLiteral("Zeitstempel"), QStringLiteral("Konto"),
                                           QStringLiteral("Ausführungsdatum"), QStringLiteral("E-Mail")});
  TabelleEinrichten(ui.VorschauGrid, fVorschau);
  TabelleEinrichten(ui.WiederholenGrid, fWiederholen);
  ui.AssistentRadioGroup->SetItemIndex(0);
  ui.AusfuehrungsdatumRadioGroup->SetItemIndex(0);
  ui.PreNotificationsRadioGroup->SetItemIndex(0);
  // Runs before the combo box is connected, so adding entries does not read an account each time;
  // KontoZeigen is therefore called by hand at the end.
  RunStep([&] {
    // "(automatisch)" is no account a debit can be collected to
    QSqlQuery konten = noxGlobals->Run(QStringLiteral(
        "SELECT VerleihbankID, Kontoname FROM Verleihbank WHERE VerleihbankID > 0 ORDER BY Verleihbank, VerleihbankID"));
    while (konten.next())
      ui.VerleihbankIDComboBox->addItem(konten.value(1).toString(), konten.value(0).toInt());
    const int standard = ExecSQL(QStringLiteral("SELECT ZEBankID FROM Verleih WHERE IsActiveFirma = 1 LIMIT 1"));
    // findData returns -1 when the default account is not among those listed; the first account is
    // then taken.
    const int index = ui.VerleihbankIDComboBox->findData(standard);
    ui.VerleihbankIDComboBox->setCurrentIndex(index >= 0 ? index : 0);
    KontoZeigen();
  });
  connect(ui.VerleihbankIDComboBox, &QComboBox::currentIndexChanged, this,
          [this] { RunStep([this] { KontoZeigen(); }); });
  connect(ui.NextButton, &QPushButton::clicked, this, [this] { NextActionExecute(); });
  connect(ui.PreviousButton, &QPushButton::clicked, this, [this] { PreviousActionExecute(); });
  connect(ui.DruckenButton, &QPushButton::clicked, this, [this] { DruckenActionExecute(); });
  connect(ui.AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.EntfernenButton, &QPushButton::clicked, this, [this] { EntfernenButtonClick(); });
  connect(ui.ZahlungszielCheckBox, &QCheckBox::clicked, this, [this] { ZahlungszielCheckBoxClick(); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TLastschriftDruckenFormV2::~TLastschriftDruckenFormV2() = default;

void TLastschriftDruckenFormV2::showEvent(QShowEvent* event)
{
  // While the flag is set, SeiteZeigen leaves out VorschauSeiteZeigen. Each time the dialog is
  // shown it starts again on the welcome page.
  fControlsIgnoreChange = true;
  TnoxBasisForm::showEvent(event);
  SeiteZeigen(fUi->WillkommenPage);
  fControlsIgnoreChange = false;
}

void TLastschriftDruckenFormV2::KontoZeigen()
{
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  // Reads the account into fLauf and not just into the labels, so the creditor identifier checked
  // before storing is the one the user sees.
  fLauf.Konto = LastschriftKontoLesen(*noxGlobals, ui.VerleihbankIDComboBox->currentData().toInt());
  ui.KontoinhaberLabel->setText(fLauf.Konto.Kontoinhaber);
  ui.IBANLabel->setText(fLauf.Konto.IBAN);
  ui.BICLabel->setText(fLauf.Konto.BIC);
  ui.GlaeubigerIDLabel->setText(fLauf.Konto.GlaeubigerID);
}

QWidget* TLastschriftDruckenFormV2::AktuelleSeite() const
{
  return fUi->PageControl->currentWidget();
}

// Every page change goes through here. Visibility and enabled state are worked out from the page
// alone, so nothing is carried over from the page before.
void TLastschriftDruckenFormV2::SeiteZeigen(QWidget* page)
{
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  QTabWidget* tabs = ui.PageControl;
  // The page becomes current before the others are hidden: hiding the current tab would make Qt
  // pick another one by itself.
  tabs->setCurrentWidget(page);
  for (int i = 0; i < tabs->count(); ++i)
    tabs->setTabVisible(i, tabs->widget(i) == page);
  // The closing page and the page for repeating have neither "back" nor "next", so there is no way
  // back from a stored run into its preview.
  const bool schritt = page == ui.WillkommenPage || page == ui.AuswahlPage || page == ui.VorschauPage;
  ui.PreviousButton->setVisible(schritt);
  ui.NextButton->setVisible(schritt);
  ui.NextButton->setEnabled(true);
  ui.PreviousButton->setEnabled(page != ui.WillkommenPage);
  const bool drucken = page == ui.VorschauPage || page == ui.AbschlussPage || page == ui.WiederholenPage;
  ui.DruckenButton->setVisible(drucken);
  ui.FormularComboBox->setVisible(drucken);
  ui.FormularLabel->setVisible(drucken);
  // Undoes what VorschauSeiteZeigen may have disabled for an empty preview.
  ui.DruckenButton->setEnabled(true);
  ui.FormularComboBox->setEnabled(true);
  // The list is refilled on each change to one of these pages because the preview offers fewer
  // templates than the other two.
  if (drucken)
    RunStep([&] { FormulareFuellen(page == ui.VorschauPage); });
  if (page == ui.VorschauPage)
    ui.DruckenButton->setText(QStringLiteral("Vorschau &drucken"));
  else if (page == ui.AbschlussPage)
    ui.DruckenButton->setText(QStringLiteral("Fertigstellen und &drucken"));
  else if (page == ui.WiederholenPage) {
    ui.DruckenButton->setText(QStringLiteral("&Drucken"));
    ui.AbbrechenButton->setText(QStringLiteral("&Schließen"));
  }
  // Has to come last: for an empty preview it disables controls that were enabled further up.
  if (page == ui.VorschauPage && !fControlsIgnoreChange)
    VorschauSeiteZeigen();
}

void TLastschriftDruckenFormV2::FormulareFuellen(bool nurListen)
{
  QComboBox* box = fUi->FormularComboBox;
  // Read before clear(), which would lose it. The choice is kept by id as long as the new list
  // still has it; otherwise the first template is chosen, or none if the list is empty. A template
  // that writes the bank's file, for instance, is not found again when only lists are wanted.
  const QVariant gewaehlt = box->currentData();
  box->clear();
  // The 0 as second parameter switches off the restriction to lists inside kFormulareSql.
  QSqlQuery q = noxGlobals->Run(kFormulareSql + QStringLiteral("ORDER BY RADOQueryName"),
                                {kLastschriftOrdner, nurListen ? 1 : 0});
  while (q.next())
    box->addItem(q.value(1).toString(), q.value(0).toInt());
  const int index = gewaehlt.isValid() ? box->findData(gewaehlt) : -1;
  box->setCurrentIndex(index >= 0 ? index : (box->count() > 0 ? 0 : -1));
}

void TLastschriftDruckenFormV2::VorschauSeiteZeigen()
{
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  fVorschauEnthaeltBoese = false;
  // setChecked does not emit clicked, so ZahlungszielCheckBoxClick does not run and the dates just
  // calculated stay as they are.
  ui.ZahlungszielCheckBox->setChecked(false);
  const bool leer = fVorschau->rowCount() == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{ui.VorschauGrid, ui.FormularComboBox, ui.DruckenButton,
                                                    ui.EntfernenButton, ui.ZahlungszielCheckBox, ui.NextButton})
    w->setEnabled(!leer);
  // Without rows there is nothing to print, remove or store, so the focus goes to the button that
  // leads back to the selection.
  if (leer) {
    ui.PreviousButton->setFocus();
  } else {
    ui.VorschauGrid->setFocus();
    ui.VorschauGrid->selectRow(0);
  }
}

void TLastschriftDruckenFormV2::VorschauFuellen()
{
  // Remembered before the rows go; -1 when nothing was selected.
  const int alteZeile = fUi->VorschauGrid->currentIndex().row();
  // removeRows keeps the column headings, which clear() would delete as well.
  fVorschau->removeRows(0, fVorschau->rowCount());
  QSqlQuery q = noxGlobals->Run(
      QStringLiteral("SELECT Zeile, BetreiberBankKontoinhaber, BetreiberKundennummer, Verwendungszweck, Betrag, "
                     "BetreiberEMail, Zahlungstermin, Ausfuehrungsdatum FROM tmp_Lastschriftliste ORDER BY Zeile"));
  const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignVCenter;
  while (q.next()) {
    const QDate ausfuehrung = q.value(7).toDate();
    QString datum;
    // A missing date leaves the cell blank and unmarked. A date equal to MaxDatum still counts as
    // in time; only a later one gets the asterisks.
    if (ausfuehrung.isValid()) {
      datum = ausfuehrung.toString(kDatum);
      // the bank does not take it: marked until the row goes or its date changes
      if (ausfuehrung > fLauf.MaxDatum)
        datum = QLatin1Char('*') + datum + QLatin1Char('*');
    }
    const QDate ziel = q.value(6).toDate();
    QList<QStandardItem*> zeile{Zelle(q.value(0).toString(), rechts),
                                Zelle(q.value(1).toString()),
                                Zelle(q.value(2).toString(), rechts),
                                Zelle(q.value(3).toString()),
                                Zelle(ZahlText(TnoxDezimal::FromVariant(q.value(4)), QStringLiteral("0.00")), rechts),
                                Zelle(q.value(5).toString()),
                                Zelle(ziel.isValid() ? ziel.toString(kDatum) : QString()),
                                Zelle(datum)};
    // Carries the key of the row in the temporary table; EntfernenButtonClick deletes by it.
    zeile.first()->setData(q.value(0).toInt(), Qt::UserRole);
    fVorschau->appendRow(zeile);
  }
  fUi->VorschauGrid->resizeColumnsToContents();
  // Keeps the selection at the same place, so several rows can be removed one after another. If
  // the last of five rows goes, the old index 4 becomes 3; -1 becomes 0. The check for rows is
  // needed because clamp must not get an upper limit below the lower one.
  if (fVorschau->rowCount() > 0)
    fUi->VorschauGrid->selectRow(std::clamp(alteZeile, 0, fVorschau->rowCount() - 1));
}

void TLastschriftDruckenFormV2::WiederholenFuellen()
{
  fWiederholen->removeRows(0, fWiederholen->rowCount());
  // One line for each time stamp and account, newest first, with the latest execution date. A
  // single debit without a pre-notification date is enough for the "not all sent" status: nine
  // sent out of ten still count as incomplete.
  QSqlQuery q = noxGlobals->Run(
      QStringLiteral("SELECT Zeitstempel, VerleihbankKontoname, max(Ausfuehrungsdatum) AS Ausfuehrungsdatum, "
                     "CASE WHEN bool_or(Prenotificationdatum IS NULL) THEN ? ELSE ? END AS Status "
                     "FROM Lastschrift GROUP BY Zeitstempel, VerleihbankKontoname ORDER BY Zeitstempel DESC"),
      {kLastschriftNichtAlleGesendet, kLastschriftGesendet});
  while (q.next()) {
    const QDateTime stempel = q.value(0).toDateTime();
    QList<QStandardItem*> zeile{Zelle(stempel.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
                                Zelle(q.value(1).toString()), Zelle(q.value(2).toDate().toString(kDatum)),
                                Zelle(q.value(3).toString())};
    // The visible text ends at whole seconds. The full value is kept because DruckenActionExecute
    // loads the run by it.
    zeile.first()->setData(stempel, Qt::UserRole);
    fWiederholen->appendRow(zeile);
  }
  fUi->WiederholenGrid->resizeColumnsToContents();
  if (fWiederholen->rowCount() > 0)
    fUi->WiederholenGrid->selectRow(0);
}

// Moves one page on, and only when the work for the next page succeeded; after a failed step the
// user stays where they are. From the preview the order is: count the bad rows, check the creditor
// identifier, ask the user, store.
void TLastschriftDruckenFormV2::NextActionExecute()
{
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  QWidget* seite = AktuelleSeite();
  if (seite == ui.WillkommenPage) {
    // Choice 1 goes to the stored runs; any other starts a new one.
    if (ui.AssistentRadioGroup->ItemIndex() == 1) {
      if (RunStep([this] { WiederholenFuellen(); }))
        SeiteZeigen(ui.WiederholenPage);
    } else {
      SeiteZeigen(ui.AuswahlPage);
    }
    return;
  }
  if (seite == ui.AuswahlPage) {
    // The values for the three choices of the execution date, in the order of the radio buttons.
    // The clamp turns an index of -1 into 0 and so into 14.
    static const int vorlaeufe[] = {14, 5, 2};
    const int wahl = std::clamp(ui.AusfuehrungsdatumRadioGroup->ItemIndex(), 0, 2);
    // Set again before each Neu, since the user can come back to this page and start over. The
    // closing page later loads the run by this member.
    fLauf.ZeitStempel = FesterZeitstempel;
    if (RunStep([&] {
          fLauf.Neu(vorlaeufe[wahl]);
          VorschauFuellen();
        })) {
      SeiteZeigen(ui.VorschauPage);
      // Comes after the page change, so the message appears over the preview it speaks of.
      VerschobeneTageZeigen();
    }
    return;
  }
  if (seite != ui.VorschauPage)
    return;
  int zuSpaet = 0;
  int ohneReferenz = 0;
  // Both counts are taken afresh on each click, because the user may have removed rows or changed
  // the dates since the last one.
  if (!RunStep([&] {
        zuSpaet = fLauf.ZuSpaet();
        ohneReferenz = fLauf.OhneMandatsreferenz();
      }))
    return;
  // One problem is reported at a time, late dates first. The user stays on the preview and has to
  // press the button again, which repeats both checks.
  if (zuSpaet > 0) {
    noxFormServices().ShowMessage(
        QStringLiteral("Die Auswahl enthält Datensätze mit einem zu späten Ausführungsdatum.\n"
                       "Diese können von der Bank nicht bearbeitet werden.\n\n"
                       "Bitte entfernen Sie diese manuell."));
    ui.VorschauGrid->setFocus();
    return;
  }
  if (ohneReferenz > 0) {
    noxFormServices().ShowMessage(
        QStringLiteral("Die Auswahl enthält Datensätze ohne Mandatsreferenz, weil dem Betreiber die Kundennummer "
                       "fehlt.\nOhne Mandatsreferenz kann nicht eingezogen werden.\n\n"
                       "Bitte tragen Sie die Kundennummer ein und erstellen Sie die Auswahl neu, oder entfernen Sie "
                       "diese Datensätze manuell."));
    ui.VorschauGrid->setFocus();
    return;
  }
  // a stored run keeps its creditor identifier: one the bank refuses would make a run whose file
  // can never be written
  if (const QString fehler = GlaeubigerIDFehler(fLauf.Konto.GlaeubigerID); !fehler.isEmpty()) {
    noxFormServices().ShowMessage(fehler
                                  + QStringLiteral("\nBitte korrigieren Sie die Gläubiger-ID des Kontos \"%1\"; der "
                                                   "Lastschriftlauf wurde nicht gespeichert.")
                                        .arg(fLauf.Konto.Kontoname));
    return;
  }
  // A "no" leaves everything as it was: nothing is stored and the preview stays open.
  if (!noxFormServices().AskYesNo(QStringLiteral("Sollen die Daten als exportiert markiert werden?"), windowTitle()))
    return;
  QString fehler;
  // Failure comes back as a text to show, and the page does not change, so the user can try again.
  if (!fLauf.Speichern(fehler)) {
    noxFormServices().ShowMessage(fehler);
    return;
  }
  // The run is already stored at this point; the message only tells which debits are not in it.
  if (!fLauf.Ausgelassen.isEmpty())
    noxFormServices().ShowMessage(LastschriftAusgelassenText(kLastschriftAusgelassenText, fLauf.Ausgelassen));
  SeiteZeigen(ui.AbschlussPage);
}

// Only two pages have a way back: the button is disabled on the welcome page and hidden on the
// closing and repeat pages.
void TLastschriftDruckenFormV2::PreviousActionExecute()
{
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  if (AktuelleSeite() == ui.AuswahlPage)
    SeiteZeigen(ui.WillkommenPage);
  else if (AktuelleSeite() == ui.VorschauPage)
    SeiteZeigen(ui.AuswahlPage);
}

void TLastschriftDruckenFormV2::EntfernenButtonClick()
{
  const QModelIndex current = fUi->VorschauGrid->currentIndex();
  if (!current.isValid())
    return;
  // Takes the stored key and not the position in the grid, since the two drift apart after a
  // removal. When row 2 of 1, 2, 3 is gone, the second line of the grid is row 3.
  const int zeile = fVorschau->item(current.row(), 0)->data(Qt::UserRole).toInt();
  RunStep([&] {
    // Deletes from the temporary table only, then rebuilds the grid from it.
    ExecSQLCommand(QStringLiteral("DELETE FROM tmp_Lastschriftliste WHERE Zeile = ?"), {zeile});
    VorschauFuellen();
  });
}

void TLastschriftDruckenFormV2::ZahlungszielCheckBoxClick()
{
  // Reset first, so a failed step does not leave the value of the previous click behind.
  fVorschauEnthaeltBoese = false;
  if (RunStep([this] {
        // The dates have to be set before they are counted and shown, as both of those steps
        // depend on them.
        fLauf.AusfuehrungsdatenSetzen(fUi->ZahlungszielCheckBox->isChecked());
        fVorschauEnthaeltBoese = fLauf.ZuSpaet() > 0;
        VorschauFuellen();
      }))
    VerschobeneTageZeigen();
}

// Called after a new selection and after a change of the dates; stays silent when no date was
// moved.
void TLastschriftDruckenFormV2::VerschobeneTageZeigen()
{
  if (!fLauf.Verschoben.isEmpty())
    noxFormServices().ShowMessage(fLauf.VerschobenText());
}

// What is printed depends on the page: the preview prints the selection not yet stored, the
// closing page sends the pre-notifications and then loads the new run, and the repeat page loads
// the selected one. Returns false when it stopped before the print was made.
bool TLastschriftDruckenFormV2::DruckenActionExecute()
{
  Ui::LastschriftDruckenFormV2& ui = *fUi;
  // Checked before anything else, so no pre-notification goes out when printing is not possible at
  // all.
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  QWidget* seite = AktuelleSeite();
  if (seite == ui.AbschlussPage) {
    if (ui.PreNotificationsRadioGroup->ItemIndex() == 0) {
      // Sending comes before Laden, so the run is read for printing after the mails have been
      // dealt with. A note from the sending is shown but does not stop the print.
      const TPrenotificationErgebnis serie = fLauf.PrenotificationsSenden(LastschriftMailSchritte(this));
      if (!serie.Hinweis.isEmpty())
        noxFormServices().ShowMessage(serie.Hinweis);
    }
    if (!RunStep([this] { fLauf.Laden(fLauf.ZeitStempel); }))
      return false;
  } else if (seite == ui.WiederholenPage) {
    const QModelIndex current = ui.WiederholenGrid->currentIndex();
    if (!current.isValid())
      return false;
    const QDateTime stempel = fWiederholen->item(current.row(), 0)->data(Qt::UserRole).toDateTime();
    if (!RunStep([&] { fLauf.Laden(stempel); }))
      return false;
  } else if (seite != ui.VorschauPage) {
    return false;
  }
  // 0 stands for no template chosen.
  const int vorlage = ui.FormularComboBox->currentIndex() < 0 ? 0 : ui.FormularComboBox->currentData().toInt();
  if (seite == ui.VorschauPage) {
    // the definition may have been changed since the list was filled
    bool liste = false;
    if (!RunStep([&] {
          // Puts kFormulareSql into a count, so the rule that filled the list also decides here.
          // The parameters are the folder, 1 for lists only, and the template's id; a result of 0
          // means the template is no longer a list.
          liste = ExecSQL(QStringLiteral("SELECT count(*) FROM (") + kFormulareSql
                              + QStringLiteral("AND RADOQueryID = ?) d"),
                          {kLastschriftOrdner, 1, vorlage})
                  > 0;
        }))
      return false;
    if (!liste) {
      noxFormServices().ShowMessage(
          QStringLiteral("Vor dem Speichern des Lastschriftlaufs lassen sich nur Listen drucken; die "
                         "Lastschriftdatei entsteht erst nach \"Weiter >\", wenn der Lauf gespeichert ist."));
      return false;
    }
  }
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = vorlage;
  auftrag.Title = fLauf.Titel();
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  // A preview goes to a temporary file and does not use the remembered folder.
  if (seite == ui.VorschauPage) {
    auftrag.Filepath = NewTempFileName();
  } else if (ExecSQL(QStringLiteral("SELECT UseFileDialog FROM RADOQuery WHERE RADOQueryID = ?"), {vorlage}) == 1) {
    // Only for templates with UseFileDialog = 1. The closing slash passes a folder without a file
    // name; a folder that no longer exists is passed over.
    const QString gemerkt = ReadPathSetting(QStringLiteral("Lastschrift"));
    if (!gemerkt.isEmpty() && QFileInfo(gemerkt).isDir())
      auftrag.Filepath = QDir(gemerkt).absolutePath() + QLatin1Char('/');
  }
  QString ausgabe;
  if (!RunStep([&] { ausgabe = noxReportServices().ExecRADO(auftrag); }))
    return false;
  // Without an output path there is no folder to remember, and the setting stays as it is.
  if (!ausgabe.isEmpty()) {
    const QString ordner = QDir::cleanPath(QFileInfo(ausgabe).absolutePath());
    // the engine writes temporary outputs into fresh folders below the user's temp folder
    const QString tempOrdner = QDir::cleanPath(GetUserTempFolder());
    // The slash belongs to the comparison: with the temp folder C:/Temp, C:/Temp/a lies below it,
    // but C:/Temp2 does not, although it starts with the same letters.
    const bool temp = ordner.compare(tempOrdner, Qt::CaseInsensitive) == 0
                      || ordner.startsWith(tempOrdner + QLatin1Char('/'), Qt::CaseInsensitive);
    // A temporary folder is stored as an empty text, which the check for a remembered folder above
    // then ignores.
    WritePathSetting(QStringLiteral("Lastschrift"), temp ? QString() : ordner);
  }
  // The list is read again so that it includes the run just stored, which can then be printed once
  // more. If reading fails the page stays, but the result is still true because the print was
  // made.
  if (seite == ui.AbschlussPage && RunStep([this] { WiederholenFuellen(); }))
    SeiteZeigen(ui.WiederholenPage);
  return true;
}

// ---- the older list ---------------------------------------------------------------------------

TLastschriftDruckenForm::TLastschriftDruckenForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::LastschriftDruckenForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("LastschriftDruckenForm"));
  connect(fUi->DruckenButton, &QPushButton::clicked, this, [this] { DruckenButtonClick(); });
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TLastschriftDruckenForm::~TLastschriftDruckenForm() = default;

// Builds the table, finds the template, prints, marks if asked to, and closes. A failure at any
// step returns false and leaves the dialog open.
bool TLastschriftDruckenForm::DruckenButtonClick()
{
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  int vorlage = 0;
  if (!RunStep([&] {
        // A temporary table lives as long as the database session, and the wizard uses the same
        // name, so without the DROP a leftover table would make the CREATE fail.
        ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Lastschriftliste"));
        // Takes only debits whose payment date is at least one full day in the past.
        ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Lastschriftliste AS SELECT * FROM qryLastschriftliste "
                                      "WHERE Zahlungstermin <= localtimestamp - interval '1 day' "
                                      "ORDER BY Kontoinhaber, Zahlungstermin"));
        vorlage = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? "
                                         "AND RADOQueryName LIKE 'Lastschriftliste' ORDER BY RADOQueryID LIMIT 1"),
                          {kLastschriftlisteOrdner});
      }))
    return false;
  if (vorlage <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Vorlage nicht gefunden"));
    return false;
  }
  // A list that will not be marked carries the subtitle "Vorschau", so the two kinds can be told
  // apart on paper.
  const bool markieren = fUi->GedrucktCheckBox->isChecked();
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = vorlage;
  auftrag.Title = QStringLiteral("Lastschriftliste");
  auftrag.Subtitle = markieren ? QString() : QStringLiteral("Vorschau");
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  // a list that was not made marks nothing
  if (!RunStep([&] { noxReportServices().ExecRADO(auftrag); },
               QStringLiteral("Die Lastschriftliste wurde nicht erstellt: ")))
    return false;
  // Another workstation may have marked the same debits, or a receipt paid one, since the list was
  // built: those are not marked, and the user learns which of the printed debits not to collect.
  QList<TLastschriftAusgelassen> ausgelassen;
  // Without the check mark nothing is written and the list of omitted debits stays empty, so no
  // message follows.
  if (markieren && !RunStep([&] { ausgelassen = LastschriftlisteGedrucktMarkieren(*noxGlobals); }))
    return false;
  if (!ausgelassen.isEmpty())
    noxFormServices().ShowMessage(LastschriftAusgelassenText(kLastschriftlisteAusgelassenText, ausgelassen));
  accept();
  return true;
}

// Bundles the dialogs and the mail sending as functions for PrenotificationsSenden, which can then
// work without knowing this form. The parent is kept as a plain pointer and has to outlive the
// returned steps.
TPrenotificationSchritte LastschriftMailSchritte(QWidget* parent)
{
  TPrenotificationSchritte schritte;
  // Without a registered dialog the step stays unset. The function is captured as a copy, so it
  // does not depend on the service entry afterwards.
  if (const auto& dialog = LastschriftServices().EMailDialog)
    schritte.MailDialog = [dialog, parent](TLastschriftMail& mail) { return dialog(mail, parent); };
  schritte.Senden = [](int verleihID, const TLastschriftMail& mail) {
    return SendVerleihMail(verleihID, mail.To, mail.CC, mail.BCC, mail.Subject, mail.Body, QString(), true);
  };
  // Shows the error to the user and returns normally to the sender.
  schritte.Fehler = [](const std::exception& fehler) { noxFormServices().ShowDatabaseError(QString(), fehler); };
  // Lets the window repaint while a longer series of mails is being sent; the two progress numbers
  // are not used.
  schritte.Fortschritt = [](int, int) { QCoreApplication::processEvents(); };
  return schritte;
}
