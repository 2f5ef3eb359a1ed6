#include "support/GeldPruefung.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "payments/engine/AbrechnungenBuHTempTable.h"
#include "payments/engine/FibuExportBuHTempTable.h"
#include "support/MahnbriefText.h"
#include "support/TestDatabase.h"

#include <QtCore/QMap>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// An amount as the program shows it: thousands with a point, cents after a comma. The server's
// numeric locale is C, so to_char's separators are swapped.
QString GeldText(const QString& ausdruck)
{
  return QStringLiteral("translate(to_char(") + ausdruck + QStringLiteral(", 'FM999G999G999G990D00'), ',.', '.,')");
}

// An amount of the program's money type as the letters and lists print it.
QString GeldBetrag(const TnoxBetrag& betrag)
{
  QString text = betrag.ToText();
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text;
}

// The engagements the check looks at, with the reference figures; a table of the session's own.
void GeldSollAufbauen(TnoxGlobals& session)
{
  ExecSQLCommand(session, QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmp_GeldSoll"));
  ExecSQLCommand(session, QStringLiteral("CREATE TEMP TABLE tmp_GeldSoll AS "
                                         "SELECT q.EinsatzID, q.TBAnzeige::text AS TBAnzeige, q.Storniert, "
                                         "COALESCE(q.Rechnungsbetrag, 0)::numeric(18,2) AS Rechnung, "
                                         "COALESCE(q.Restbetrag, 0)::numeric(18,2) AS Rest "
                                         "FROM qryEinsatz q WHERE q.Abgerechnet = 1 "
                                         "OR EXISTS (SELECT 1 FROM Fibu f WHERE f.EinsatzID = q.EinsatzID) "
                                         "OR EXISTS (SELECT 1 FROM Zahlung z WHERE z.EinsatzID = q.EinsatzID) "
                                         "OR EXISTS (SELECT 1 FROM Verrechnung v WHERE v.EinsatzID = q.EinsatzID)"));
}

// One difference per row of `sql`, whose columns are: engagement key, booking number, the figure's
// name, the other source's name, the reference value and the other source's value (NULL: the
// engagement is missing there). The lines are sorted by engagement, then as the check found them.
struct TGeldUnterschied
{
  int EinsatzID = 0;
  int Reihenfolge = 0;
  QString Text;
};

void GeldUnterschiede(TnoxGlobals& session, const QString& sql, QList<TGeldUnterschied>& liste)
{
  QSqlQuery query =
      session.Run(QStringLiteral("SELECT x.EinsatzID, x.TBAnzeige, x.Was, x.Quelle, ")
                  + GeldText(QStringLiteral("x.Soll")) + QStringLiteral(", ") + GeldText(QStringLiteral("x.Ist"))
                  + QStringLiteral(" FROM (") + sql + QStringLiteral(") x ORDER BY x.EinsatzID, x.Was, x.Quelle"));
  while (query.next()) {
    TGeldUnterschied u;
    u.EinsatzID = query.value(0).toInt();
    u.Reihenfolge = int(liste.size());
    const QString kopf = query.value(1).toString() + QStringLiteral(": ") + query.value(2).toString()
                         + QStringLiteral(" qryEinsatz ") + query.value(4).toString();
    if (query.value(5).isNull())
      u.Text = kopf + QStringLiteral(", fehlt in ") + query.value(3).toString();
    else
      u.Text = kopf + QStringLiteral(" ≠ ") + query.value(3).toString() + QLatin1Char(' ') + query.value(5).toString();
    liste << u;
  }
}

// Both figures of a source that has them per engagement (a table or subquery `quelle` with the
// columns EinsatzID, Rechnung, Rest); only the engagements it holds are compared.
QString GeldBeideZahlen(const QString& quelle, const QString& name)
{
  const QString n = QLatin1Char('\'') + name + QLatin1Char('\'');
  return QStringLiteral("SELECT s.EinsatzID, s.TBAnzeige, 'Rechnungsbetrag' AS Was, ") + n
         + QStringLiteral(" AS Quelle, s.Rechnung AS Soll, q.Rechnung AS Ist FROM tmp_GeldSoll s JOIN (") + quelle
         + QStringLiteral(") q ON q.EinsatzID = s.EinsatzID WHERE q.Rechnung IS DISTINCT FROM s.Rechnung "
                          "UNION ALL SELECT s.EinsatzID, s.TBAnzeige, 'Restbetrag', ")
         + n + QStringLiteral(", s.Rest, q.Rest FROM tmp_GeldSoll s JOIN (") + quelle
         + QStringLiteral(") q ON q.EinsatzID = s.EinsatzID WHERE q.Rest IS DISTINCT FROM s.Rest");
}

// (b) The journal, over all lines of the engagement.
QString GeldJournal()
{
  const QString rechnung = QStringLiteral("COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID IN (%1)), 0) "
                                          "- COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID = %2), 0)")
                               .arg(noxCodeListe({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten}),
                                    QString::number(noxCode(noxFibuGruppe::Verrechnung)));
  return QStringLiteral("SELECT f.EinsatzID, ") + rechnung + QStringLiteral(" AS Rechnung, ") + rechnung
         + QStringLiteral(" - COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID = ")
         + QString::number(noxCode(noxFibuGruppe::Zahlung))
         + QStringLiteral("), 0) AS Rest FROM Fibu f GROUP BY f.EinsatzID");
}

// (c) The bookkeeping tables: all settlements up to the newest journal period, gross as journalled,
// with payments. An engagement that has journal lines or owes or is owed money and that the table
// leaves out counts as missing.
void GeldBuchhaltung(TnoxGlobals& session, QList<TGeldUnterschied>& liste)
{
  const int periode = ExecSQLInt(session, QStringLiteral("SELECT COALESCE(max(Buchungsperiode), 0) FROM Fibu"));
  if (periode == 0)
    return;
  CreateAbrechnungenBuHTempTable(session, {.Tabelle = QStringLiteral("#GeldPruefungBuH"),
                                           .Monat = periode % 100,
                                           .Jahr = periode / 100,
                                           .Modus = 1,
                                           .Rechenmodus = 1,
                                           .MitZahlungen = true});
  GeldUnterschiede(
      session,
      GeldBeideZahlen(QStringLiteral("SELECT s.EinsatzID, b.Rechnungsbetrag AS Rechnung, b.Restbetrag AS Rest "
                                     "FROM tmp_GeldSoll s LEFT JOIN tmp_GeldPruefungBuH b ON b.EinsatzID = s.EinsatzID "
                                     "WHERE b.EinsatzID IS NOT NULL OR s.Rechnung <> 0 OR s.Rest <> 0 "
                                     "OR EXISTS (SELECT 1 FROM Fibu f WHERE f.EinsatzID = s.EinsatzID)"),
                      QStringLiteral("AbrechnungenBuH/Offene Posten (BuH)")),
      liste);
}

// (d) The export table, built as the export dialog builds it on "Neu" by invoice number (every
// number of a document year, one build per year of the not yet exported settled engagements),
// inside a transaction that is rolled back: the build stamps the journal lines it exports.
void GeldExport(TnoxGlobals& session, QList<TGeldUnterschied>& liste)
{
  QMap<int, QString> rechnung;
  {
    TTransactionScope transaktion(session);
    QList<int> jahre;
    QSqlQuery jahr = session.Run(
        QStringLiteral("SELECT DISTINCT EXTRACT(year FROM Belegdatum)::integer FROM qryEinsatz WHERE FibuExportID = 0 "
                       "AND TBStatusNeu > ")
        + QString::number(noxCode(noxTBStatusNeu::TB))
        + QStringLiteral(" AND Belegdatum IS NOT NULL AND EinsatzID IN (SELECT EinsatzID FROM tmp_GeldSoll) "
                         "ORDER BY 1"));
    while (jahr.next())
      jahre << jahr.value(0).toInt();
    TFibuExportBuHAuswahl auswahl;
    auswahl.Modus = 1;
    auswahl.RechnungsnummerVon = 0;
    auswahl.RechnungsnummerBis = std::numeric_limits<int>::max();
    for (const int j : jahre) {
      auswahl.Jahr = j;
      try {
        CreateFibuExportBuHTempTable(session, auswahl);
      } catch (const ENoxError& e) {
        liste << TGeldUnterschied{0, int(liste.size()),
                                  QStringLiteral("Exporttabelle: Aufbau fehlgeschlagen: ") + e.Message()};
        break;
      }
      // an engagement's rows (its invoice documents, credit notes and later items) make its claim
      QSqlQuery zeilen = session.Run(
          QStringLiteral("SELECT EinsatzID, sum(RechnungsbetragBrutto) FROM tmp_FibuExportBuH GROUP BY EinsatzID"));
      while (zeilen.next())
        rechnung.insert(zeilen.value(0).toInt(), zeilen.value(1).toString());
    }
  }
  if (rechnung.isEmpty())
    return;
  QStringList werte;
  for (auto it = rechnung.cbegin(); it != rechnung.cend(); ++it)
    werte << QStringLiteral("(%1, %2::numeric)").arg(it.key()).arg(it.value());
  GeldUnterschiede(
      session,
      QStringLiteral("SELECT s.EinsatzID, s.TBAnzeige, 'Rechnungsbetrag' AS Was, "
                     "'Exporttabelle RechnungsbetragBrutto' AS Quelle, s.Rechnung AS Soll, x.Rechnung AS Ist "
                     "FROM tmp_GeldSoll s JOIN (VALUES ")
          + werte.join(QStringLiteral(", "))
          + QStringLiteral(") AS x (EinsatzID, Rechnung) ON x.EinsatzID = s.EinsatzID "
                           "WHERE x.Rechnung IS DISTINCT FROM s.Rechnung"),
      liste);
}

// (e) The open-item view of the open-item list and pick list: a live engagement's row shows its
// remainder; an engagement with a remainder has a row. Cancelled engagements are not listed.
const QString kGeldOffenePosten = QStringLiteral(
    "SELECT s.EinsatzID, s.TBAnzeige, 'Restbetrag' AS Was, 'Offene Posten (qryOffenePosten)' AS Quelle, "
    "s.Rest AS Soll, op.OP AS Ist FROM tmp_GeldSoll s "
    "LEFT JOIN (SELECT EinsatzID, sum(OP) AS OP FROM qryOffenePosten WHERE UnionID = 1 GROUP BY EinsatzID) op "
    "ON op.EinsatzID = s.EinsatzID "
    "WHERE s.Storniert = 0 AND (op.OP IS NULL AND s.Rest <> 0 OR op.OP IS NOT NULL AND op.OP <> s.Rest)");

// (g) The licence rows of licence-settled engagements: the film rent the run took is the
// engagement's, and distributor's and licensor's shares add up to the shared total.
const QString kGeldLizenz = QStringLiteral(
    "SELECT l.EinsatzID, l.TBAnzeige::text, 'Filmmiete netto' AS Was, 'Lizenzabrechnung FilmmieteNetto' AS Quelle, "
    "COALESCE(eb.Filmmiete, 0) AS Soll, COALESCE(l.FilmmieteNetto, 0) AS Ist "
    "FROM qryLizenzabrechnungV2 l JOIN EinsatzBerechnet eb ON eb.EinsatzID = l.EinsatzID "
    "WHERE l.Lizenzdatum IS NOT NULL AND COALESCE(l.FilmmieteNetto, 0) <> COALESCE(eb.Filmmiete, 0) "
    "UNION ALL SELECT l.EinsatzID, l.TBAnzeige::text, 'Anteil gesamt', "
    "'Lizenzabrechnung Anteil Verleih + Lizenzgeber', COALESCE(l.AnteilGesamt, 0), "
    "COALESCE(l.AnteilVerleih, 0) + COALESCE(l.AnteilLizenzgeber, 0) "
    "FROM qryLizenzabrechnungV2 l WHERE l.Lizenzdatum IS NOT NULL "
    "AND COALESCE(l.AnteilVerleih, 0) + COALESCE(l.AnteilLizenzgeber, 0) <> COALESCE(l.AnteilGesamt, 0)");

// (f) The dunning letters: the newest stored letter of each operator, read back from its PDF. Its
// rows and totals add up (each row's invoice less payments is its open amount, the open amounts
// make the sum, sum, interest and fee what is to be paid), and each row's open amount is the
// engagement's remainder as long as nothing was paid or booked on it after the letter. A stored
// document without the letter's header is no letter of the dunning run and is left alone.
void GeldMahnbriefe(TnoxGlobals& session, QList<TGeldUnterschied>& liste)
{
  // a dunning letter's EinsatzID holds its operator
  const QString mahnung = QString::number(noxCode(noxDruckart::Mahnung));
  QSqlQuery briefe = session.Run(
      QStringLiteral("SELECT t.TBDruckID, t.EinsatzID, t.DokumentPDF FROM TBDruck t WHERE t.Art = ") + mahnung
      + QStringLiteral(" AND t.DokumentPDF IS NOT NULL AND NOT EXISTS (SELECT 1 FROM TBDruck n WHERE n.Art = ")
      + mahnung
      + QStringLiteral(" AND n.EinsatzID = t.EinsatzID AND n.DokumentPDF IS NOT NULL AND n.TBDruckID > t.TBDruckID) "
                       "ORDER BY t.TBDruckID"));
  struct TGelesen
  {
    int TBDruckID;
    int BetreiberID;
    TMahnbrief Brief;
  };
  QList<TGelesen> gelesen;
  while (briefe.next())
    gelesen << TGelesen{briefe.value(0).toInt(), briefe.value(1).toInt(),
                        MahnbriefLesen(briefe.value(2).toByteArray())};
  briefe.finish();
  for (const TGelesen& g : gelesen) {
    const TMahnbrief& b = g.Brief;
    const QString name = QStringLiteral("Mahnbrief %1 (%2)").arg(g.TBDruckID).arg(b.Kunde);
    const auto melden = [&](const QString& text) { liste << TGeldUnterschied{0, int(liste.size()), name + text}; };
    if (b.Kunde.isEmpty() && b.Zeilen.isEmpty() && b.OhneBetrag.isEmpty())
      continue;
    if (!b.Fehler.isEmpty()) {
      melden(QStringLiteral(": nicht lesbar: ") + b.Fehler.join(QStringLiteral("; ")));
      continue;
    }
    TnoxBetrag summe;
    for (auto it = b.Zeilen.cbegin(); it != b.Zeilen.cend(); ++it) {
      summe += it.value();
      if (b.Rechnungsbetraege.value(it.key()) - b.Zahlungen.value(it.key()) != it.value())
        melden(QStringLiteral(": %1: Rechnungsbetrag %2 − Zahlung %3 ≠ offen %4")
                   .arg(it.key(), GeldBetrag(b.Rechnungsbetraege.value(it.key())),
                        GeldBetrag(b.Zahlungen.value(it.key())), GeldBetrag(it.value())));
      QSqlQuery soll =
          session.Run(QStringLiteral("SELECT q.EinsatzID, COALESCE(q.Restbetrag, 0)::text FROM qryEinsatz q "
                                     "JOIN TBDruck t ON t.TBDruckID = ? WHERE q.BetreiberID = ? AND q.TBAnzeige = ? "
                                     "AND NOT EXISTS (SELECT 1 FROM Zahlung z WHERE z.EinsatzID = q.EinsatzID "
                                     "AND z.Datum > COALESCE(t.DokumentDatum, t.Datum)) "
                                     "AND NOT EXISTS (SELECT 1 FROM Verrechnung v WHERE v.EinsatzID = q.EinsatzID "
                                     "AND v.Datum > COALESCE(t.DokumentDatum, t.Datum))"),
                      {g.TBDruckID, g.BetreiberID, it.key()});
      if (soll.next()) {
        const TnoxBetrag rest = TnoxBetrag::FromText(soll.value(1).toString());
        if (rest != it.value()) {
          TGeldUnterschied u;
          u.EinsatzID = soll.value(0).toInt();
          u.Reihenfolge = int(liste.size());
          u.Text = it.key()
                   + QStringLiteral(": Restbetrag qryEinsatz %1 ≠ %2 offen %3")
                         .arg(GeldBetrag(rest), name, GeldBetrag(it.value()));
          liste << u;
        }
      }
    }
    if (summe != b.SummeOffen)
      melden(QStringLiteral(": Summe der offenen Beträge %1 ≠ \"Summe offene Beträge\" %2")
                 .arg(GeldBetrag(summe), GeldBetrag(b.SummeOffen)));
    if (b.SummeOffen + b.Zinsen + b.Gebuehr != b.ZuZahlen)
      melden(QStringLiteral(": Summe %1 + Verzugszinsen %2 + Mahngebühr %3 ≠ \"Zu zahlen\" %4")
                 .arg(GeldBetrag(b.SummeOffen), GeldBetrag(b.Zinsen), GeldBetrag(b.Gebuehr), GeldBetrag(b.ZuZahlen)));
  }
}

} // namespace

QStringList GeldPruefung(TnoxGlobals& session)
{
  const TUseSession verwenden(session);
  QList<TGeldUnterschied> liste;
  GeldSollAufbauen(session);
  GeldUnterschiede(session, GeldBeideZahlen(GeldJournal(), QStringLiteral("Journal")), liste);
  GeldBuchhaltung(session, liste);
  GeldExport(session, liste);
  GeldUnterschiede(session, kGeldOffenePosten, liste);
  GeldMahnbriefe(session, liste);
  GeldUnterschiede(session, kGeldLizenz, liste);
  std::stable_sort(liste.begin(), liste.end(),
                   [](const TGeldUnterschied& a, const TGeldUnterschied& b) { return a.EinsatzID < b.EinsatzID; });
  QStringList text;
  for (const TGeldUnterschied& u : liste)
    text << u.Text;
  return text;
}

QStringList GeldPruefungDatenbank(const TnoxConnectionParams& params)
{
  TnoxGlobals session;
  session.SilentMode = true;
  session.Connect(params);
  // a test's other session that still holds a lock must not stop the check for good
  ExecSQLCommand(session, QStringLiteral("SET lock_timeout = '10s'"));
  return GeldPruefung(session);
}

QString GeldPruefungText(const QStringList& unterschiede)
{
  return QStringLiteral("Die Geldprüfung fand %1 Unterschied(e):\n  ").arg(unterschiede.size())
         + unterschiede.join(QStringLiteral("\n  "));
}

namespace {

// The end of every settlement, payments and accounting test runs the check on the test's database.
const bool kGeldPruefungAmTestende = [] {
  TDatabaseTest::EndePruefung() = [](const TTestDatabase& datenbank) {
    return GeldPruefungDatenbank(datenbank.Params());
  };
  return true;
}();

} // namespace
