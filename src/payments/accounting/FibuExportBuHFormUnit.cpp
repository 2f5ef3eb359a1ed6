#include "payments/accounting/FibuExportBuHFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_FibuExportBuHForm.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>

namespace {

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

const QString kTabelle = QStringLiteral("tmp_FibuExportBuH");

// One row per engagement: the engagement's columns, the operator's, the accounts and the amounts,
// which the later steps fill.
const QString kAuswahl = QStringLiteral(
    "CREATE TEMP TABLE tmp_FibuExportBuH AS SELECT qryEinsatz.EinsatzID, qryEinsatz.TBAnzeige, qryEinsatz.TBJahr, "
    "qryEinsatz.TBNr, qryEinsatz.TBWoche, qryEinsatz.ReAnzeige, qryEinsatz.ReTBAnzeige, qryEinsatz.Rechnungsnummer, "
    "qryEinsatz.Belegdatum, qryEinsatz.Buchungsdatum, qryEinsatz.Lizenzdatum, qryEinsatz.VerleihID, qryEinsatz.Ort, "
    "qryEinsatz.Verleihland, CAST(COALESCE(vl.Kuerzel, '') AS varchar(5)) AS VerleihlandKuerzel, "
    "COALESCE(vl.EULand, 0) AS EU, qryEinsatz.FilmID, qryEinsatz.Titel, qryEinsatz.BetreiberID, qryEinsatz.Betreiber, "
    "CAST('' AS varchar(20)) AS BetreiberUStID, 0 AS BetreiberOrtID, CAST('' AS varchar(255)) AS BetreiberLand, "
    "CAST('' AS varchar(10)) AS BetreiberLandKuerzel, CAST('' AS varchar(255)) AS BetreiberOrt, 0 AS BetreiberEULand, "
    "qryEinsatz.TerminVon, qryEinsatz.TerminBis, qryEinsatz.LMMwStID, qryEinsatz.LMMwStSatz, "
    "CAST('' AS varchar(255)) AS Notiz, qryEinsatz.FilmNr, COALESCE(be.Kundennummer, 0) AS Kundennummer, "
    "0 AS Kostenstelle1, 0 AS Kostenstelle2, 0 AS Konto, 0 AS Gegenkonto, "
    "CAST(0 AS numeric(19,2)) AS FilmmieteNetto, CAST(0 AS numeric(19,2)) AS FilmmieteBrutto, "
    "CAST(0 AS numeric(19,2)) AS NebenkostenNetto, CAST(0 AS numeric(19,2)) AS NebenkostenBrutto, "
    "CAST(0 AS numeric(19,2)) AS VerrechnungNetto, CAST(0 AS numeric(19,2)) AS VerrechnungBrutto, "
    "CAST(0 AS numeric(19,2)) AS RechnungsbetragNetto, CAST(0 AS numeric(19,2)) AS RechnungsbetragBrutto, "
    "CAST(0 AS numeric(19,2)) AS MwSt7Netto, CAST(0 AS numeric(19,2)) AS MwSt7, "
    "CAST(0 AS numeric(19,2)) AS MwSt7Brutto, CAST(0 AS numeric(19,2)) AS MwSt19Netto, "
    "CAST(0 AS numeric(19,2)) AS MwSt19, CAST(0 AS numeric(19,2)) AS MwSt19Brutto, "
    "CAST(0 AS numeric(19,2)) AS MwSt20Netto, CAST(0 AS numeric(19,2)) AS MwSt20, "
    "CAST(0 AS numeric(19,2)) AS MwSt20Brutto, CAST(localtimestamp AS timestamp(3)) AS Zeitstempel "
    "FROM qryEinsatz LEFT JOIN Verleihland vl ON vl.VerleihlandID = qryEinsatz.VerleihlandID "
    "LEFT JOIN Betreiber be ON be.BetreiberID = qryEinsatz.BetreiberID ");

// The sum of an expression over the stamped journal lines of groups 1 to 3 of the row's engagement.
QString SummeAusdruck(const QString& ausdruck, const QString& bedingung)
{
  return QStringLiteral("COALESCE((SELECT SUM(") + ausdruck
         + QStringLiteral(") FROM Fibu f WHERE f.EinsatzID = t.EinsatzID AND f.GruppeID IN (1,2,3) "
                          "AND f.Exportstempel IS NOT NULL AND ")
         + bedingung + QStringLiteral("), 0.0)");
}

// The stamped lines' column as the journal holds it.
QString Summe(const char* spalte, const QString& bedingung)
{
  return SummeAusdruck(QStringLiteral("f.") + QLatin1String(spalte), bedingung);
}

// What the stamped lines add to the invoice: the journal keeps each settlement item's stored sign,
// so group 3 (a deduction positive, interest and surcharges negative) is subtracted.
QString RechnungsSumme(const char* spalte, const QString& bedingung)
{
  const QString f = QStringLiteral("f.") + QLatin1String(spalte);
  return SummeAusdruck(QStringLiteral("CASE WHEN f.GruppeID = 3 THEN -") + f + QStringLiteral(" ELSE ") + f
                           + QStringLiteral(" END"),
                       bedingung);
}

// The statements after the selection, in their order.
QStringList Berechnung()
{
  return {
      // the operator, where there is one; its country's code and membership of the EU come with the
      // distribution country its town lies in
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET BetreiberUStID = COALESCE(b.UstNr, ''), "
                     "BetreiberOrtID = COALESCE(b.OrtID, 0), BetreiberOrt = COALESCE(b.Ort, ''), "
                     "BetreiberLand = COALESCE(b.Land, ''), BetreiberLandKuerzel = COALESCE(vl.Kuerzel, ''), "
                     "BetreiberEULand = COALESCE(vl.EULand, 0) "
                     "FROM qryBetreiber b LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID "
                     "WHERE b.BetreiberID = t.BetreiberID"),
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET ") + QStringLiteral("FilmmieteNetto = ")
          + Summe("NettoBetrag", QStringLiteral("f.GruppeID = 1")) + QStringLiteral(", NebenkostenNetto = ")
          + Summe("NettoBetrag", QStringLiteral("f.GruppeID = 2")) + QStringLiteral(", FilmmieteBrutto = ")
          + Summe("BruttoBetrag", QStringLiteral("f.GruppeID = 1")) + QStringLiteral(", NebenkostenBrutto = ")
          + Summe("BruttoBetrag", QStringLiteral("f.GruppeID = 2")) + QStringLiteral(", VerrechnungNetto = ")
          + Summe("NettoBetrag", QStringLiteral("f.GruppeID = 3")) + QStringLiteral(", VerrechnungBrutto = ")
          + Summe("BruttoBetrag", QStringLiteral("f.GruppeID = 3")),
      // the rate of the latest stamped film-rent or side-revenue line
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET LMMwStID = COALESCE((SELECT f.MwStID FROM Fibu f "
                     "WHERE f.EinsatzID = t.EinsatzID AND f.GruppeID IN (1,2) AND f.Exportstempel IS NOT NULL "
                     "ORDER BY f.FibuID DESC LIMIT 1), 0)"),
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET LMMwStSatz = COALESCE((SELECT m.MwStSatz FROM MwSt m "
                     "WHERE m.MwStID = t.LMMwStID), 0)"),
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET ")
          + QStringLiteral("Kostenstelle1 = COALESCE((SELECT MAX(f.Kostenstelle1) FROM Fibu f WHERE f.EinsatzID = "
                           "t.EinsatzID AND f.GruppeID IN (1,2,3) AND f.Exportstempel IS NOT NULL), 0), ")
          + QStringLiteral("Kostenstelle2 = COALESCE((SELECT MAX(f.Kostenstelle2) FROM Fibu f WHERE f.EinsatzID = "
                           "t.EinsatzID AND f.GruppeID IN (1,2,3) AND f.Exportstempel IS NOT NULL), 0)"),
      // the VAT split of the invoice: film rent and side revenues less the items, by rate
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET MwSt7Netto = ")
          + RechnungsSumme("NettoBetrag", QStringLiteral("f.MwStID = 1")) + QStringLiteral(", MwSt7Brutto = ")
          + RechnungsSumme("BruttoBetrag", QStringLiteral("f.MwStID = 1")) + QStringLiteral(", MwSt19Netto = ")
          + RechnungsSumme("NettoBetrag", QStringLiteral("f.MwStID = 5")) + QStringLiteral(", MwSt19Brutto = ")
          + RechnungsSumme("BruttoBetrag", QStringLiteral("f.MwStID = 5")) + QStringLiteral(", MwSt20Netto = ")
          + RechnungsSumme("NettoBetrag", QStringLiteral("f.MwStID = 6")) + QStringLiteral(", MwSt20Brutto = ")
          + RechnungsSumme("BruttoBetrag", QStringLiteral("f.MwStID = 6")),
      QStringLiteral("UPDATE tmp_FibuExportBuH SET MwSt7 = MwSt7Brutto - MwSt7Netto, MwSt19 = MwSt19Brutto - "
                     "MwSt19Netto, MwSt20 = MwSt20Brutto - MwSt20Netto"),
      // the invoice as the engagement computes it: the items are subtracted with their stored sign
      QStringLiteral("UPDATE tmp_FibuExportBuH SET RechnungsbetragBrutto = round((FilmmieteNetto + NebenkostenNetto) "
                     "* (1 + LMMwStSatz), 2) - VerrechnungBrutto, RechnungsbetragNetto = FilmmieteNetto + "
                     "NebenkostenNetto - VerrechnungNetto"),
  };
}

// The cost centres and accounts customer 15 books by, written back to the journal lines too.
const QStringList kKundeHansekinoKonten = {
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle1 = FilmNr WHERE VerleihlandKuerzel <> 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = Kundennummer"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle1 = FilmNr + 10000 WHERE VerleihlandKuerzel = 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle2 = Kundennummer"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 4000 WHERE VerleihlandKuerzel = 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 4100 WHERE VerleihlandKuerzel <> 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 2307 "
                   "WHERE EXTRACT(year FROM Buchungsdatum) > EXTRACT(year FROM TerminVon)"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 2308 WHERE VerleihlandKuerzel <> 'AT' "
                   "AND EXTRACT(year FROM Buchungsdatum) <> EXTRACT(year FROM TerminVon)"),
    QStringLiteral("UPDATE tmp_FibuExportBuH t SET Rechnungsnummer = e.Rechnungsnummer FROM Einsatz e "
                   "WHERE e.EinsatzID = t.EinsatzID"),
    QStringLiteral("UPDATE Fibu SET Kostenstelle1 = t.Kostenstelle1, Kostenstelle2 = t.Kostenstelle2, Konto = t.Konto, "
                   "Gegenkonto = t.Gegenkonto FROM tmp_FibuExportBuH t WHERE Fibu.EinsatzID = t.EinsatzID"),
};

// Customer 24's accounts by the operator's country and rate; later rules overwrite earlier ones.
const QStringList kKundeSpreefilmKonten = {
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle1 = FilmNr"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle2 = Kundennummer"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8300, Notiz = '8300 = Einnahmen aus Deutschland 7% USt' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND LMMwStSatz = 0.07"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8400, Notiz = '8400 = Deutschland mit 19%' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND LMMwStSatz = 0.19"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8200, Notiz = '8200 = Einnahmen aus Drittland Türkei 0% USt' "
                   "WHERE BetreiberLandKuerzel = 'TR' AND LMMwStSatz = 0.0"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8200, "
                   "Notiz = '8200 = Einnahmen aus den übrigen Drittländern (nicht EU)' "
                   "WHERE BetreiberLandKuerzel <> 'TR' AND BetreiberEULand = 0"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8336, "
                   "Notiz = '8336 = Einnahmen aus der europäischen Union ( EU Länder)' "
                   "WHERE BetreiberLandKuerzel <> 'DE' AND BetreiberEULand = 1"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10000, "
                   "Notiz = Notiz || ' / #10000 = Kunden aus Deutschland, außer Berlin' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND BetreiberOrt <> 'Berlin'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10100, Notiz = Notiz || ' / 10100 = Kunden aus Berlin' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND BetreiberOrt = 'Berlin'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10200, "
                   "Notiz = Notiz || ' / 10200 = Kunden aus Europa (europäische Union)' "
                   "WHERE BetreiberLandKuerzel <> 'DE' AND BetreiberEULand = 1"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10300, "
                   "Notiz = Notiz || ' / 10300 = Kunden aus Drittland (z.b. Schweiz, England, Aserbaidschan)' "
                   "WHERE BetreiberLandKuerzel <> 'TR' AND BetreiberEULand = 0"),
    QStringLiteral(
        "UPDATE tmp_FibuExportBuH SET Gegenkonto = 10400, Notiz = Notiz || ' / 10400 = Kunden aus der Türkei' "
        "WHERE BetreiberLandKuerzel = 'TR'"),
};

} // namespace

const QString TFibuExportBuHForm::kCaption = QStringLiteral("Fibu Export (Buchhaltungsmodul)");
const QString TFibuExportBuHForm::kUngedruckt =
    QStringLiteral("Es befinden sich noch ungedruckte Rechnungen im Druckspool.\r\nBitte drucken Sie diese vor dem "
                   "Export aus");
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
  if (noxGlobals)
    ui.VerleihIDComboBox->SetListSQL(noxGlobals->VerleihListSQL());
  const QDate heute = noxGlobals ? GetServerDate() : QDate::currentDate();
  ui.JahrEdit->setText(FibuExportNummer(heute.year()));
  for (QDateEdit* datum : {ui.VonDateTimePicker, ui.BisDateTimePicker})
    datum->setMaximumDate(heute);
  ui.VonDateTimePicker->setDate(QDate(heute.year(), heute.month(), 1));
  ui.BisDateTimePicker->setDate(heute);
  ui.DatumGroupBox->hide();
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
  for (QRadioButton* knopf : {ui.RechnungsnummerRadioButton, ui.BelegdatumRadioButton, ui.BuchungsdatumRadioButton,
                              ui.LizenzdatumRadioButton})
    connect(knopf, &QRadioButton::toggled, this, [this](bool an) {
      if (an)
        RadioGroupClick();
    });
  ui.VerleihIDComboBox->OnExitChange = [this](QObject*) { VerleihIDComboBoxExitChange(); };
  connect(ui.VerleihIDComboBox, &QComboBox::activated, this, [this] { VerleihIDComboBoxExitChange(); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TFibuExportBuHForm::~TFibuExportBuHForm() = default;

void TFibuExportBuHForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  FormShow();
}

void TFibuExportBuHForm::FormShow()
{
  Ui::FibuExportBuHForm& ui = *fUi;
  RunStep([&] {
    const int verleih = ui.VerleihIDComboBox->ItemKey();
    ui.VerleihIDComboBox->FillList();
    ui.VerleihIDComboBox->SetItemKey(verleih > 0 ? verleih : 0);
    FilmeLaden();
    ui.FormularComboBox->clear();
    QSqlQuery vorlagen = noxGlobals->Run(
        QStringLiteral(
            "SELECT RADOQueryID, RADOQueryName FROM RADOQuery WHERE RADOFolderID = ? ORDER BY RADOQueryName"),
        {noxCode(noxRADOOrdner::FibuExport)});
    while (vorlagen.next())
      ui.FormularComboBox->addItem(vorlagen.value(1).toString(), vorlagen.value(0).toInt());
    ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->count() > 0 ? 0 : -1);
    ExportListeLaden();
  });
  ui.Drucken->setText(QStringLiteral("Export"));
  ui.Drucken->setEnabled(true);
  fDirty = true;
  fFirst = true;
}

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
  const int gewaehlt = waehlen > 0 ? waehlen : GewaehlterExport();
  grid->setRowCount(0);
  QSqlQuery liste = noxGlobals->Run(QStringLiteral("SELECT FibuExportID,Zeitstempel,Beschreibung FROM FibuExport "
                                                   "WHERE FibuExportID > 0 ORDER BY Zeitstempel DESC"));
  while (liste.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* zeit = new QTableWidgetItem(liste.value(1).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    zeit->setData(Qt::UserRole, liste.value(0).toInt());
    grid->setItem(row, 0, zeit);
    grid->setItem(row, 1, new QTableWidgetItem(liste.value(2).toString()));
  }
  grid->resizeColumnToContents(0);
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
  return row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(Qt::UserRole).toInt() : 0;
}

// ---- the build -----------------------------------------------------------------------------------

bool TFibuExportBuHForm::BuildFibuExportBuH()
{
  Ui::FibuExportBuHForm& ui = *fUi;
  fVerleihID = 0;
  fFilmID = 0;
  fBeschreibung.clear();
  const bool neu = ui.PageControl->currentWidget() == ui.NeuTabSheet;
  const TnoxWaitCursor warten;
  return RunStep([&] {
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_FibuExportBuH"));
    QString bedingung;
    QVariantList werte;
    if (!neu) {
      const int export_ = GewaehlterExport();
      // without a chosen export nothing is selected
      if (export_ <= 0)
        return;
      const QVariantList zeile = ExecSQLRow(
          *noxGlobals, QStringLiteral("SELECT Beschreibung, Zeitstempel FROM FibuExport WHERE FibuExportID = ?"),
          {export_});
      if (zeile.isEmpty())
        return;
      fBeschreibung = zeile.value(0).toString();
      fZeitstempel = zeile.value(1).toDateTime();
      bedingung = QStringLiteral(" WHERE qryEinsatz.FibuExportID = ") + FibuExportNummer(export_);
    } else {
      fZeitstempel = GetServerDateTime(true);
      bedingung = QStringLiteral(" WHERE (1=1 ");
      if (const int verleih = ui.VerleihIDComboBox->ItemKey(); verleih > 0) {
        fVerleihID = verleih;
        fBeschreibung = ui.VerleihIDComboBox->currentText();
        bedingung += QStringLiteral(" AND qryEinsatz.VerleihID = ") + FibuExportNummer(verleih);
      }
      // no film chosen is film 0, which selects every film
      if (const int film = ui.FilmIDComboBox->ItemKey(); film > 0) {
        if (!fBeschreibung.isEmpty())
          fBeschreibung += QStringLiteral(", ");
        fBeschreibung += ui.FilmIDComboBox->currentText();
        fFilmID = film;
        bedingung += QStringLiteral(" AND qryEinsatz.FilmID = ") + FibuExportNummer(film);
      }
      if (!fBeschreibung.isEmpty())
        fBeschreibung += QStringLiteral(", ");
      const QDate von = ui.VonDateTimePicker->date();
      const QDate bis = ui.BisDateTimePicker->date();
      const QString zeitraum = von.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                               + bis.toString(QStringLiteral("dd.MM.yyyy"));
      const auto datum = [](const char* feld) -> QString {
        return QStringLiteral(" AND qryEinsatz.") + QLatin1String(feld) + QStringLiteral("::date >= ? AND qryEinsatz.")
               + QLatin1String(feld) + QStringLiteral("::date <= ?");
      };
      switch (fModus) {
      case 1: {
        const int vonNr = Ganzzahl(ui.VonEdit);
        const int bisNr = Ganzzahl(ui.BisEdit);
        const int jahr = Ganzzahl(ui.JahrEdit);
        fBeschreibung += QStringLiteral("Rechnungsnummer: ") + FibuExportNummer(vonNr) + QStringLiteral(" - ")
                         + FibuExportNummer(bisNr) + QStringLiteral("/") + FibuExportNummer(jahr);
        bedingung += QStringLiteral(" AND qryEinsatz.TBStatusNeu > 1 AND EXTRACT(year FROM qryEinsatz.Belegdatum) = ")
                     + FibuExportNummer(jahr) + QStringLiteral(" AND qryEinsatz.Rechnungsnummer >= ")
                     + FibuExportNummer(vonNr) + QStringLiteral(" AND qryEinsatz.Rechnungsnummer <= ")
                     + FibuExportNummer(bisNr);
        break;
      }
      case 2:
        fBeschreibung += QStringLiteral("Belegdatum: ") + zeitraum;
        bedingung += QStringLiteral(" AND qryEinsatz.TBStatusNeu > 1") + datum("Belegdatum");
        werte = {von, bis};
        break;
      case 3:
        fBeschreibung += QStringLiteral("Buchungsdatum: ") + zeitraum;
        bedingung += QStringLiteral(" AND qryEinsatz.TBStatusNeu > 1") + datum("Buchungsdatum");
        werte = {von, bis};
        break;
      default:
        fBeschreibung += QStringLiteral("Lizenzdatum: ") + zeitraum;
        bedingung += QStringLiteral(" AND qryEinsatz.Lizenzdatum IS NOT NULL ") + datum("Lizenzdatum");
        werte = {von, bis};
        break;
      }
      // only engagements not exported yet
      bedingung += QStringLiteral(" AND qryEinsatz.FibuExportID = 0) ");
    }

    TTransactionScope transaktion;
    ExecSQLCommand(kAuswahl + bedingung, werte);
    if (neu)
      ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Exportstempel = ? WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                    "tmp_FibuExportBuH)"),
                     {fZeitstempel});
    ExecSQLCommand(QStringLiteral("UPDATE tmp_FibuExportBuH SET Zeitstempel = ?"), {fZeitstempel});
    for (const QString& sql : Berechnung())
      ExecSQLCommand(sql);
    const int kunde = noxGlobals->noxKundennummer();
    if (kunde == kKundeHansekino || kunde == kKundeSpreefilm)
      for (const QString& sql : kunde == kKundeHansekino ? kKundeHansekinoKonten : kKundeSpreefilmKonten)
        ExecSQLCommand(sql);
    transaktion.Commit();
    fDirty = false;
  });
}

// ---- the export ----------------------------------------------------------------------------------

bool TFibuExportBuHForm::VorlageLaufen(int radoQueryID)
{
  const QString titel =
      QStringLiteral("Export (BuH) am ") + fZeitstempel.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  if (VorlageAusfuehren)
    return VorlageAusfuehren(radoQueryID, titel, fBeschreibung);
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

void TFibuExportBuHForm::DruckenClick()
{
  Ui::FibuExportBuHForm& ui = *fUi;
  int ungedruckt = 0;
  if (!RunStep([&] {
        ungedruckt =
            ExecSQLInt(QStringLiteral("SELECT COUNT(*) FROM qryTBDruck WHERE Datum IS NULL AND Art IN(8,9,11)"));
      }))
    return;
  if (ungedruckt > 0) {
    noxFormServices().ShowMessage(kUngedruckt);
    return;
  }
  const bool neu = ui.PageControl->currentWidget() == ui.NeuTabSheet;
  if (neu && fModus == 1 && (Ganzzahl(ui.VonEdit) < 0 || Ganzzahl(ui.BisEdit) < 0 || Ganzzahl(ui.JahrEdit) < 0)) {
    noxFormServices().ShowMessage(
        QStringLiteral("Bitte geben Sie für die Rechnungsnummern von, bis und das Jahr ganze Zahlen ein."));
    return;
  }
  const int vorlage = ui.FormularComboBox->currentData().toInt();
  if (vorlage <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie eine Vorlage."));
    return;
  }
  ui.Drucken->setEnabled(false);
  const auto freigeben = qScopeGuard([&ui] { ui.Drucken->setEnabled(true); });
  if (!BuildFibuExportBuH())
    return;
  int anzahl = 0;
  if (!RunStep([&] {
        anzahl = ExecSQLInt(QStringLiteral("SELECT (to_regclass('pg_temp.tmp_fibuexportbuh') IS NOT NULL)::int"))
                     ? ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH"))
                     : 0;
      }))
    return;
  if (anzahl == 0) {
    noxFormServices().ShowMessage(kKeineDaten);
    return;
  }
  if (!VorlageLaufen(vorlage))
    return;
  if (!neu || !ui.MarkierenCheckBox->isChecked())
    return;
  if (!noxFormServices().AskYesNo(kMarkierenFrage, QStringLiteral("Achtung!")))
    return;
  if (Markieren())
    RunStep([this] { ExportListeLaden(fNeuerExport); });
}

bool TFibuExportBuHForm::Markieren()
{
  bool vollstaendig = true;
  const bool ok = RunStep([&] {
    TTransactionScope transaktion;
    const int id = ExecSQLInt(
        QStringLiteral("INSERT INTO FibuExport (Zeitstempel, Beschreibung) VALUES (?, ?) RETURNING FibuExportID"),
        {fZeitstempel, fBeschreibung});
    const int ausgewaehlt = ExecSQLInt(QStringLiteral("SELECT count(DISTINCT EinsatzID) FROM tmp_FibuExportBuH"));
    // only engagements no other workstation has marked meanwhile
    const int markiert = ExecSQLInt(
        QStringLiteral("WITH m AS (UPDATE Einsatz SET FibuExportID = ? WHERE FibuExportID = 0 AND EinsatzID IN "
                       "(SELECT DISTINCT EinsatzID FROM tmp_FibuExportBuH) RETURNING 1) SELECT count(*) FROM m"),
        {id});
    if (markiert < ausgewaehlt) {
      vollstaendig = false;
      return; // the scope rolls back
    }
    transaktion.Commit();
    fNeuerExport = id;
  });
  if (ok && !vollstaendig)
    noxFormServices().ShowMessage(kNichtAlleMarkiert);
  return ok && vollstaendig;
}

void TFibuExportBuHForm::ExportZurueckButtonClick()
{
  const int id = GewaehlterExport();
  if (id <= 0 || !noxGlobals->UserIsZRAdmin())
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Export wirklich zurücksetzen"), kCaption))
    return;
  // the journal lines keep their export stamps
  RunStep([id] {
    TTransactionScope transaktion;
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FibuExportID = 0 WHERE FibuExportID = ?"), {id});
    ExecSQLCommand(QStringLiteral("DELETE FROM FibuExport WHERE FibuExportID = ?"), {id});
    transaktion.Commit();
  });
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
  if (!dialog)
    dialog = new TFibuExportBuHForm(parent);
  dialog->exec();
}
