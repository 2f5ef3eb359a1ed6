/*
 * Builds the film board report in the session table tmp_FFA and prints it through a chosen
 * template. The dialog's two lists become a TFFAPeriode, from which FFATabelleAnweisungen derives
 * a list of SQL statements: one creates a row per film, the later ones fill its figures column by
 * column. TabelleAufbauen runs them in that order, and Drucken then prints the rows selected by
 * kFFAWhere. fDirty links the two: filter changes set it, and only a complete build clears it, so
 * a report with another template reuses the table.
 */
#include "settlement/FFADruckenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "masterdata/VerleihFilmFrame.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_FFAFilterForm.h"

#include <QtSql/QSqlQuery>

namespace {

// QString::number ignores the locale and writes no group separators, so 202403 goes into the SQL
// as plain digits.
QString Zahl(int wert)
{
  return QString::number(wert);
}

// One figure of the table: the journal group it sums, the version dimension it is limited to (0
// any), whether it runs up to the period's end, and whether it is an amount or a count.
struct TFFAZahl
{
  // Must name a column that TabelleAnweisung creates, since it becomes the target of an UPDATE.
  const char* Spalte;
  noxFibuGruppe Gruppe;
  int Dimension;
  bool Gesamt;
  bool Betrag;
};

// Totals over all versions. The admissions go to SummeMonat and SummeGesamt first and are copied
// to the Besucher columns afterwards.
const TFFAZahl kSummen[] = {
    {"SummeMonat", noxFibuGruppe::Besucher, 0, false, false},
    {"SummeGesamt", noxFibuGruppe::Besucher, 0, true, false},
    {"KasseMonat", noxFibuGruppe::Kasse, 0, false, true},
    {"KasseGesamt", noxFibuGruppe::Kasse, 0, true, true},
};

// Only versions of dimension 2 or 3 are counted here; entries with any other dimension appear in
// the totals alone, so the 2D and 3D figures need not add up to them.
const TFFAZahl kVersionen[] = {
    {"BesucherMonat2D", noxFibuGruppe::Besucher, 2, false, false},
    {"BesucherGesamt2D", noxFibuGruppe::Besucher, 2, true, false},
    {"BesucherMonat3D", noxFibuGruppe::Besucher, 3, false, false},
    {"BesucherGesamt3D", noxFibuGruppe::Besucher, 3, true, false},
    {"KasseMonat2D", noxFibuGruppe::Kasse, 2, false, true},
    {"KasseGesamt2D", noxFibuGruppe::Kasse, 2, true, true},
    {"KasseMonat3D", noxFibuGruppe::Kasse, 3, false, true},
    {"KasseGesamt3D", noxFibuGruppe::Kasse, 3, true, true},
};

// Every source counts only cinemas of the countries 0 and 1 and the film of the row.
QString ZahlAnweisung(const TFFAPeriode& periode, const TFFAZahl& zahl)
{
  // A total reads qryFibu alone, which supplies the film and the country itself. A version figure
  // needs the dimension, so it starts from Fibu and reaches qryFassung through qryEinsatz, which
  // then supplies film and country.
  const bool versionen = zahl.Dimension != 0;
  const QString fibu = versionen ? QStringLiteral("Fibu") : QStringLiteral("qryFibu");
  const QString land = versionen ? QStringLiteral("qryEinsatz") : QStringLiteral("qryFibu");
  const QString summe = QStringLiteral("SUM(") + fibu + QStringLiteral(".BruttoBetrag)");
  const QString spalte = fibu + QStringLiteral(".Buchungsperiode");
  // SUM over no rows is NULL, so COALESCE turns it into 0; otherwise the "<> 0" tests of kFFAWhere
  // would not hold for such a column. For March 2024 the SummeMonat statement sums
  // qryFibu.BruttoBetrag, casts it to INTEGER and limits Buchungsperiode to 202403.
  QString sql = QStringLiteral("UPDATE tmp_FFA SET ") + QLatin1String(zahl.Spalte) + QStringLiteral(" = (SELECT ")
                + (zahl.Betrag ? QStringLiteral("COALESCE(") + summe + QStringLiteral(", 0.0)")
                               : QStringLiteral("CAST(COALESCE(") + summe + QStringLiteral(", 0) AS INTEGER)"));
  if (versionen)
    sql += QStringLiteral(" FROM Fibu JOIN qryEinsatz ON qryEinsatz.EinsatzID = Fibu.EinsatzID"
                          " JOIN qryFassung ON qryFassung.FassungID = qryEinsatz.FassungID");
  else
    sql += QStringLiteral(" FROM qryFibu");
  sql += QStringLiteral(" WHERE ") + land + QStringLiteral(".VerleihlandID IN (0, 1) AND ") + land
         + QStringLiteral(".FilmID = tmp_FFA.FilmID AND ") + fibu + QStringLiteral(".GruppeID = ")
         + Zahl(noxCode(zahl.Gruppe));
  if (versionen)
    sql += QStringLiteral(" AND qryFassung.Dimension = ") + Zahl(zahl.Dimension);
  // " AND" has no trailing space because both period conditions begin with one. The closing
  // bracket ends the sub-select opened after the equals sign.
  return sql + QStringLiteral(" AND") + (zahl.Gesamt ? periode.Laufend(spalte) : periode.Bedingung(spalte))
         + QLatin1Char(')');
}

// The rows: one per film with journal entries of the period; the figures start at 0.
QString TabelleAnweisung(const TFFAPeriode& periode, int verleihID, int filmID)
{
  // The whole statement is text without bound parameters, hence QuotedStr around the period's
  // texts. The casts of the zeros give the takings columns a decimal type, so that later updates
  // keep the cents. Although the joins are outer joins, the condition on Bezirk.VerleihlandID
  // drops entries whose engagement, cinema, address, town or district is missing, because a NULL
  // never satisfies IN (0, 1).
  QString sql =
      QStringLiteral("CREATE TEMP TABLE tmp_FFA AS SELECT ") + Zahl(periode.Buchungsmonat())
      + QStringLiteral(" AS Buchungsmonat, CAST(") + QuotedStr(periode.Text)
      + QStringLiteral(" AS varchar(255)) AS Periode, ") + Zahl(periode.Modus)
      + QStringLiteral(" AS PeriodeModus, CAST(") + QuotedStr(periode.Name)
      + QStringLiteral(
          " AS varchar(255)) AS PeriodeName, MAX(Fibu.Buchungsdatum) AS Buchungsdatum, MAX(Verleih.FFANr) AS VLC,"
          " Verleih.VKurzname AS Verleih, Film.FilmID, Film.FilmNr, Film.VerleihID, Film.Bundesstart,"
          " CAST(Film.Titel AS varchar(255)) AS Titel, CAST(Film.Kurztitel AS varchar(255)) AS Kurztitel,"
          " 0 AS FirmaID, Verleih.VKurzname AS Firma,"
          " 0 AS SummeMonat, 0 AS SummeGesamt, 0 AS BesucherMonat, 0 AS BesucherGesamt,"
          " 0 AS BesucherMonat2D, 0 AS BesucherGesamt2D, 0 AS BesucherMonat3D, 0 AS BesucherGesamt3D,"
          " CAST(0 AS numeric(19,2)) AS KasseMonat, CAST(0 AS numeric(19,2)) AS KasseGesamt,"
          " CAST(0 AS numeric(19,2)) AS KasseMonat2D, CAST(0 AS numeric(19,2)) AS KasseGesamt2D,"
          " CAST(0 AS numeric(19,2)) AS KasseMonat3D, CAST(0 AS numeric(19,2)) AS KasseGesamt3D"
          " FROM Fibu LEFT OUTER JOIN Einsatz ON Einsatz.EinsatzID = Fibu.EinsatzID"
          " LEFT OUTER JOIN Film ON Film.FilmID = Einsatz.FilmID"
          " LEFT OUTER JOIN Verleih ON Verleih.VerleihID = Film.VerleihID"
          " LEFT OUTER JOIN Theater ON Theater.TheaterID = Einsatz.TheaterID"
          " LEFT OUTER JOIN Adresse ON Adresse.AdresseID = Theater.AdresseID"
          " LEFT OUTER JOIN Ort ON Ort.OrtID = Adresse.OrtID"
          " LEFT OUTER JOIN Bezirk ON Bezirk.BezirkID = Ort.BezirkID"
          " WHERE (Bezirk.VerleihlandID IN (0, 1)) AND ((Fibu.GruppeID = ")
      + Zahl(noxCode(noxFibuGruppe::Besucher)) + QStringLiteral(") OR (Fibu.GruppeID = ")
      + Zahl(noxCode(noxFibuGruppe::Kasse)) + QStringLiteral(")) AND")
      + periode.Bedingung(QStringLiteral("Fibu.Buchungsperiode"));
  // These filters extend the WHERE clause, so they must be appended before the GROUP BY below.
  if (verleihID > 0)
    sql += QStringLiteral(" AND Film.VerleihID = ") + Zahl(verleihID);
  if (filmID > 0)
    sql += QStringLiteral(" AND Film.FilmID = ") + Zahl(filmID);
  return sql
         + QStringLiteral(" GROUP BY Verleih.VKurzname, Verleih.VName, Film.FilmID, Film.FilmNr, Film.VerleihID,"
                          " Film.Titel, Film.Kurztitel, Film.Bundesstart");
}

} // namespace

// Gives a condition with a space at both ends, ready to follow "AND". Month 3/2024 yields "=
// 202403"; quarter 2/2024 yields ">= 202404 AND <= 202406" in brackets. Comparing yyyymm numbers
// works because a period never crosses a year.
QString TFFAPeriode::Bedingung(const QString& spalte) const
{
  if (Modus == 1)
    return QLatin1Char(' ') + spalte + QStringLiteral(" = ") + Zahl(Buchungsmonat()) + QLatin1Char(' ');
  return QStringLiteral(" (") + spalte + QStringLiteral(" >= ") + Zahl(100 * Jahr + ErsterMonat)
         + QStringLiteral(" AND ") + spalte + QStringLiteral(" <= ") + Zahl(Buchungsmonat()) + QStringLiteral(") ");
}

// Has no lower bound, so the running figures include earlier years: for quarter 2/2024 it accepts
// every booking period up to 202406.
QString TFFAPeriode::Laufend(const QString& spalte) const
{
  return QLatin1Char(' ') + spalte + QStringLiteral(" <= ") + Zahl(Buchungsmonat()) + QLatin1Char(' ');
}

const QList<QPair<QString, int>>& FFAPeriodenEintraege()
{
  // The ID ranges do not overlap, so FFAPeriode can tell the kind of period from the number alone.
  // Month IDs equal the calendar month, which ZeitraumListenFuellen relies on to preselect the
  // current one.
  static const QList<QPair<QString, int>> eintraege = {
      {QStringLiteral("Januar"), 1},
      {QStringLiteral("Februar"), 2},
      {QStringLiteral("März"), 3},
      {QStringLiteral("April"), 4},
      {QStringLiteral("Mai"), 5},
      {QStringLiteral("Juni"), 6},
      {QStringLiteral("Juli"), 7},
      {QStringLiteral("August"), 8},
      {QStringLiteral("September"), 9},
      {QStringLiteral("Oktober"), 10},
      {QStringLiteral("November"), 11},
      {QStringLiteral("Dezember"), 12},
      {QStringLiteral("1. Quartal"), 101},
      {QStringLiteral("2. Quartal"), 102},
      {QStringLiteral("3. Quartal"), 103},
      {QStringLiteral("4. Quartal"), 104},
      {QStringLiteral("1. Halbjahr"), 1001},
      {QStringLiteral("2. Halbjahr"), 1002},
      {QStringLiteral("Gesamtes Jahr"), 10000},
  };
  return eintraege;
}

TFFAPeriode FFAPeriode(int jahr, int eintragID)
{
  // Exactly one of Monat, Quartal and Halbjahr is set in each branch below; the others stay 0,
  // which tells the closing check what kind of period it is given.
  TFFAPeriode p;
  p.Jahr = jahr;
  const QString j = Zahl(jahr);
  if (eintragID >= 1 && eintragID <= 12) {
    p.Modus = 1;
    p.Name = QStringLiteral("Monat");
    p.Text = QStringLiteral("Monat ") + Zahl(eintragID) + QLatin1Char('/') + j;
    p.ErsterMonat = p.LetzterMonat = p.Monat = eintragID;
  } else if (eintragID >= 101 && eintragID <= 104) {
    // Entry 102 gives quarter 2, last month 3 * 2 = 6 and first month 6 - 2 = 4.
    p.Quartal = eintragID - 100;
    p.Modus = 2;
    p.Name = QStringLiteral("Quartal");
    p.Text = QStringLiteral("Quartal ") + Zahl(p.Quartal) + QLatin1Char('/') + j;
    p.LetzterMonat = 3 * p.Quartal;
    p.ErsterMonat = p.LetzterMonat - 2;
  } else if (eintragID == 1001 || eintragID == 1002) {
    // Entry 1002 gives half-year 2, last month 6 * 2 = 12 and first month 12 - 5 = 7.
    p.Halbjahr = eintragID - 1000;
    p.Modus = 3;
    p.Name = QStringLiteral("Halbjahr");
    p.Text = QStringLiteral("Halbjahr ") + Zahl(p.Halbjahr) + QLatin1Char('/') + j;
    p.LetzterMonat = 6 * p.Halbjahr;
    p.ErsterMonat = p.LetzterMonat - 5;
  } else if (eintragID == 10000) {
    p.Modus = 4;
    p.Name = QStringLiteral("Jahr");
    p.Text = QStringLiteral("Jahr ") + j;
    p.ErsterMonat = 1;
    // the closing check knows no year: its December ends it
    p.LetzterMonat = p.Monat = 12;
  } else {
    // A period list without a selection ends here too, as its empty data converts to 0.
    throw ENoxError(QStringLiteral("Unbekannter Zeitraum: ") + Zahl(eintragID));
  }
  return p;
}

QStringList FFATabelleAnweisungen(const TFFAPeriode& periode, int verleihID, int filmID)
{
  // The order matters. The table outlives a report within the session, so it is dropped before
  // CREATE; the updates then need its rows. The two Firma updates replace the initial 0 and
  // distributor short name with the ID and name of the active firm.
  QStringList anweisungen = {
      QStringLiteral("DROP TABLE IF EXISTS tmp_FFA"),
      TabelleAnweisung(periode, verleihID, filmID),
      QStringLiteral(" UPDATE tmp_FFA SET FirmaID = (SELECT Verleih.VerleihID FROM Verleih WHERE IsActiveFirma = 1)"),
      QStringLiteral(" UPDATE tmp_FFA SET Firma = (SELECT Verleih.VName FROM Verleih WHERE IsActiveFirma = 1)"),
  };
  for (const TFFAZahl& zahl : kSummen)
    anweisungen << ZahlAnweisung(periode, zahl);
  // Must follow the kSummen loop, since it copies the sums that loop has just stored.
  anweisungen << QStringLiteral("UPDATE tmp_FFA SET BesucherMonat =  SummeMonat,BesucherGesamt =  SummeGesamt");
  for (const TFFAZahl& zahl : kVersionen)
    anweisungen << ZahlAnweisung(periode, zahl);
  return anweisungen;
}

void ZeitraumListenFuellen(QComboBox* monat, QComboBox* jahr)
{
  // The server's date decides, so a wrong clock on the workstation does not shift the preselected
  // period.
  const QDate heute = GetServerDate();
  for (const auto& [text, id] : FFAPeriodenEintraege())
    monat->addItem(text, id);
  // Works because the month entries carry the IDs 1 to 12; in May, findData(5) finds "Mai".
  monat->setCurrentIndex(monat->findData(heute.month()));
  for (int j = heute.year(); j >= heute.year() - 8; --j)
    jahr->addItem(Zahl(j), j);
  jahr->setCurrentIndex(0);
}

QString FFAUntertitel(const TFFAPeriode& periode, const QString& verleih)
{
  return verleih.isEmpty() ? periode.Text : periode.Text + QStringLiteral(", ") + verleih;
}

// ---- the dialog -----------------------------------------------------------------------------------

TFFAFilterFormV2::TFFAFilterFormV2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::FFAFilterForm>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  fUi->VerleihFilmFrame->SetIgnoreFirma(true);
  // Filled before the change signals are connected below, so the defaults do not count as a user's
  // change.
  PeriodenVorbelegen();
  connect(fUi->ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  // another template prints the same table; everything else asks for a new one
  const auto veraltet = [this] { fDirty = true; };
  // The casts give the list a single element type, which the range-based loop needs to deduce it.
  // FormularComboBox is left out on purpose, as the template does not influence the figures.
  for (QComboBox* liste :
       {static_cast<QComboBox*>(fUi->VerleihFilmFrame->VerleihIDComboBox()),
        static_cast<QComboBox*>(fUi->VerleihFilmFrame->FilmIDComboBox()), fUi->MonatComboBox, fUi->JahrComboBox})
    connect(liste, &QComboBox::currentIndexChanged, this, veraltet);
}

// Defaulted here because the header knows Ui::FFAFilterForm only by a forward declaration, and
// deleting it needs the full type.
TFFAFilterFormV2::~TFFAFilterFormV2() = default;

void TFFAFilterFormV2::PeriodenVorbelegen()
{
  ZeitraumListenFuellen(fUi->MonatComboBox, fUi->JahrComboBox);
}

void TFFAFilterFormV2::VorlagenLaden()
{
  VorlagenListeFuellen(fUi->FormularComboBox, kFFAOrdner);
}

void TFFAFilterFormV2::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunStep([&] {
    fUi->VerleihFilmFrame->Initialize(false);
    VorlagenLaden();
    fUi->VerleihFilmFrame->SetFocus();
  });
  // Set outside the step, so the next report rebuilds the table after each show event, even if
  // loading the lists failed.
  fDirty = true;
}

TFFAPeriode TFFAFilterFormV2::Periode() const
{
  return FFAPeriode(fUi->JahrComboBox->currentData().toInt(), fUi->MonatComboBox->currentData().toInt());
}

QString TFFAFilterFormV2::Untertitel() const
{
  const TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  // The distributor's text is used only with an ID above 0; otherwise the subtitle is the period
  // alone.
  return FFAUntertitel(Periode(), frame->VerleihID() > 0 ? frame->VerleihIDComboBox()->currentText() : QString());
}

bool TFFAFilterFormV2::ReportButtonClick()
{
  // Disabled while the report runs, so that a further click cannot start a second one on the same
  // table.
  fUi->ReportButton->setEnabled(false);
  const bool gedruckt = Drucken();
  fUi->ReportButton->setEnabled(true);
  return gedruckt;
}

bool TFFAFilterFormV2::TabelleAufbauen()
{
  const TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  // Periode() raises ENoxError for an unknown entry. Drucken has already evaluated it inside its
  // first RunStep, so such an error ends the report before this call.
  const QStringList anweisungen = FFATabelleAnweisungen(Periode(), frame->VerleihID(), frame->FilmID());
  if (!RunStep([&] {
        for (const QString& anweisung : anweisungen)
          ExecSQLStatement(anweisung);
      }))
    return false;
  // Reached only when every statement has succeeded. After a failure the flag stays set, so a
  // partly filled tmp_FFA is not printed and the next attempt starts again with the DROP.
  fDirty = false;
  return true;
}

bool TFFAFilterFormV2::Drucken()
{
  // an open period is only worth a warning: the figures may still change
  if (!RunStep([&] {
        // For quarter 2 the check receives month 0, quarter 2 and half-year 0; for a whole year it
        // receives month 12.
        const TFFAPeriode p = Periode();
        CheckBuchungszeitraum(p.Jahr, p.Monat, p.Quartal, p.Halbjahr, 1);
      }))
    return false;
  if (fDirty && !TabelleAufbauen())
    return false;
  // -1 stands for no template selected; without this test the empty data would turn into 0.
  const int vorlage = fUi->FormularComboBox->currentIndex() < 0 ? -1 : fUi->FormularComboBox->currentData().toInt();
  bool gedruckt = false;
  // The step's own result is not needed: if it fails before the assignment, gedruckt is still
  // false.
  RunStep([&] { gedruckt = ListeDrucken(vorlage, QStringLiteral("FFA Meldung"), Untertitel(), kFFAWhere); });
  return gedruckt;
}

void ShowFFAFilterForm(QWidget* parent)
{
  // A new dialog starts with fDirty set, so a tmp_FFA left in the session by an earlier one is
  // rebuilt before printing.
  TFFAFilterFormV2 dialog(parent);
  dialog.exec();
}
