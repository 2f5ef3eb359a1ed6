/*
 * Rates engagement rows by how far the keys of their booking cover them, using the temporary table
 * tmp_kdmeinsatz as shared state. The table is built first from a filter, then the status update
 * fills its placeholder columns from bookings and keys, and only then do list conditions and
 * counts on it mean anything. A temporary table belongs to one database session, so these steps
 * must run on the same connection. The display functions at the end work on passed values alone
 * and need no table.
 */
#include "engagements/KDMStatusUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

namespace {

// The bookings of the work table, or the one of an engagement row.
QString Buchungen(int einsatzID)
{
  // DISTINCT gives one line per booking, however many rows it has in the table, so the aggregates
  // joined to it run once per booking. An ID of 0 or less means all bookings.
  return QStringLiteral("(SELECT DISTINCT y.TBNr, y.TBJahr FROM tmp_kdmeinsatz y")
         + (einsatzID > 0 ? QStringLiteral(" WHERE y.EinsatzID = ") + QString::number(einsatzID) : QString())
         + QLatin1Char(')');
}

// " AND t.EinsatzID = n" for one row, else nothing.
QString Zeile(int einsatzID)
{
  // The text starts with AND, so the statement it is added to must already have a WHERE; step 4 of
  // the status update has "WHERE true" for this reason.
  return einsatzID > 0 ? QStringLiteral(" AND t.EinsatzID = ") + QString::number(einsatzID) : QString();
}

// The engagement with what the key table shows of it; the window's condition may name any of them.
const QString kKDMEinsatzQuellen =
    QStringLiteral("FROM qryEinsatz "
                   "JOIN Film ON Film.FilmID = qryEinsatz.FilmID "
                   "LEFT JOIN Filmlager ON Filmlager.FilmlagerID = qryEinsatz.KDMLagerID "
                   "LEFT JOIN Fassung ON Fassung.FassungID = qryEinsatz.FassungID "
                   "LEFT JOIN Vorstellungsart ON Vorstellungsart.VorstellungsartID = qryEinsatz.VorstellungsartID ");

} // namespace

// The column is qualified with qryEinsatz because the condition is meant for the query that builds
// the table, not for tmp_kdmeinsatz, whose conditions use bare column names.
QString KDMSpielwocheSQLWhere(const QDate& spielwoche)
{
  return QStringLiteral(" (qryEinsatz.Spielwoche = ") + SQLDate(spielwoche) + QStringLiteral(") ");
}

// Replaces the work table with one row set for the filter. The found IDs travel as a single array
// parameter, so the filter text is not part of the CREATE statement. Cancelled engagements are
// left out here, even when the filter selects them. Status and the other derived columns hold only
// start values until UpdateKDMStatus has run.
void KDMEinsatzTabelleErzeugen(const QString& filterSQLWhere)
{
  // The condition is the user's: it is only read, and the table is built from the keys it found.
  const QString einsatz = KeyArray(ReadOnlyKeys(QStringLiteral("SELECT qryEinsatz.EinsatzID ") + kKDMEinsatzQuellen
                                                + QStringLiteral("WHERE ") + BracketedCondition(filterSQLWhere)));
  // The table outlives the statement that made it and stays until the session ends, so a second
  // listing would fail at CREATE without this drop.
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_kdmeinsatz"));
  // The constants also fix the column types: a plain 0 makes an integer column, and the casts on
  // NULL make date and timestamp columns that the later updates can fill.
  ExecSQLCommand(
      QStringLiteral(
          "CREATE TEMP TABLE tmp_kdmeinsatz AS "
          "SELECT qryEinsatz.EinsatzID, qryEinsatz.TBNr, qryEinsatz.TBWoche, qryEinsatz.TBJahr, "
          "  0 AS AktKDMID, 0 AS ExportTheaterID, 0 AS AnzahlKDM, "
          "  qryEinsatz.TerminVon AS GesamtTerminVon, qryEinsatz.TerminBis AS GesamtTerminBis, "
          "  qryEinsatz.TerminVon, qryEinsatz.TerminBis, 0 AS AnzahlTage, qryEinsatz.Spielwoche, "
          "  qryEinsatz.Spielwoche AS SpielwocheVon, qryEinsatz.Spielwoche AS SpielwocheBis, "
          "  NULL::date AS KDMSpielwocheVon, NULL::date AS KDMSpielwocheBis, 0 AS KDMSpielwochen, "
          "  0 AS TatsaechlicheWochen, "
          "  NULL::timestamp(3) AS KDMGesamtDatumVon, NULL::timestamp(3) AS KDMGesamtDatumBis, "
          "  qryEinsatz.Bezirk, qryEinsatz.OrtID, qryEinsatz.TheaterID, qryEinsatz.OrtAnzeige, "
          "  qryEinsatz.BearbeiterID, qryEinsatz.FassungTypID, COALESCE(Fassung.Fassung, '')::citext AS Fassung, "
          "  qryEinsatz.VorstellungsartID, COALESCE(Vorstellungsart.Vorstellungsart, '')::citext AS Vorstellungsart, "
          "  qryEinsatz.FilmID, qryEinsatz.Titel, qryEinsatz.VerleihID, Film.DigitallagerID, "
          "  qryEinsatz.KDMLagerID, COALESCE(Filmlager.Filmlager, '')::citext AS KDMLager, "
          "  0 AS TBWochen, 2 AS Status, 0 AS Drucken, 0 AS Theaterwechsel, 0 AS KeineVorherigeSpielwoche, "
          "  0 AS HatLuecken, 0 AS KeineGanzeSpielwoche, 0 AS NoMulti ")
          + kKDMEinsatzQuellen
          + QStringLiteral("WHERE qryEinsatz.EinsatzID = ANY(?::integer[]) AND qryEinsatz.Stornodatum IS NULL"),
      {einsatz});
}

// Derives the status columns in steps that build on each other. Step 3 reads the run and key weeks
// stored by step 1, and step 4 reads the week counts stored by step 3. They cannot be merged into
// one UPDATE, because its expressions see the column values from before the statement. An invalid
// play week leaves the table unchanged.
void UpdateKDMStatus(const QDate& spielwoche, int einsatzID)
{
  if (!spielwoche.isValid())
    return;
  // With an ID only that row is written, although its aggregates still cover the whole booking;
  // other rows of the booking keep their values. Worked numbers for the steps: a key of 3 weeks
  // reaches its first play week plus 14 days, and first and last key weeks 14 days apart give 14 /
  // 7 + 1 = 3 for KDMSpielwochen, even if a week between them has no key. HatLuecken is set when,
  // say, the highest TBWoche is 3 but the run spans 4 play weeks.
  const QString zeile = Zeile(einsatzID);
  // 1. reset, and the booking's run and keys; the aggregates are read per booking of the table, so
  // that the key view computes its validity only for these bookings' keys
  ExecSQLCommand(
      QStringLiteral(
          "UPDATE tmp_kdmeinsatz t SET AktKDMID = 0, ExportTheaterID = 0, Status = 2, Drucken = 0, "
          "  Theaterwechsel = 0, KeineVorherigeSpielwoche = 0, HatLuecken = 0, KeineGanzeSpielwoche = 0, NoMulti = 0, "
          "  AnzahlTage = (t.TerminBis - t.TerminVon) + 1, "
          "  SpielwocheVon = a.SpielwocheVon, SpielwocheBis = a.SpielwocheBis, "
          "  GesamtTerminVon = a.TerminVon, GesamtTerminBis = a.TerminBis, TBWochen = a.TBWochen, "
          "  KDMSpielwocheVon = a.KDMSpielwocheVon, KDMSpielwocheBis = a.KDMSpielwocheBis, "
          "  KDMGesamtDatumVon = a.DatumVon, KDMGesamtDatumBis = a.DatumBis, AnzahlKDM = a.Anzahl "
          "FROM (SELECT x.TBNr, x.TBJahr, b.*, k.* FROM ")
      + Buchungen(einsatzID)
      + QStringLiteral(
          " x "
          "      CROSS JOIN LATERAL ("
          "        SELECT min(e.SW) AS SpielwocheVon, max(e.SW) AS SpielwocheBis, min(e.TerminVon) AS TerminVon, "
          "               max(e.TerminBis) AS TerminBis, max(e.TBWoche) AS TBWochen "
          "        FROM Einsatz e WHERE e.TBNr = x.TBNr AND e.TBJahr = x.TBJahr AND e.Stornodatum IS NULL) b "
          "      CROSS JOIN LATERAL ("
          "        SELECT min(q.Spielwoche) AS KDMSpielwocheVon, max(q.SpielwocheBis) AS KDMSpielwocheBis, "
          "               min(q.DatumVon) AS DatumVon, max(q.DatumBis) AS DatumBis, count(*) AS Anzahl "
          "        FROM qryKDM q WHERE q.TBNr = x.TBNr AND q.TBJahr = x.TBJahr) k) a "
          "WHERE a.TBNr = t.TBNr AND a.TBJahr = t.TBJahr")
      + zeile);
  // 2. the key whose play weeks hold this row's play week
  ExecSQLCommand(
      QStringLiteral("UPDATE tmp_kdmeinsatz t SET AktKDMID = k.KDMID, ExportTheaterID = COALESCE(k.ExportTheaterID, 0) "
                     "FROM KDM k "
                     "WHERE k.TBNr = t.TBNr AND k.TBJahr = t.TBJahr "
                     "  AND t.Spielwoche BETWEEN k.Spielwoche AND k.Spielwoche + 7 * (k.Wochen - 1)")
      + zeile);
  // 3. cinema change (cancelled rows count), weeks of the run and of the keys
  ExecSQLCommand(
      QStringLiteral(
          "UPDATE tmp_kdmeinsatz t SET Theaterwechsel = w.Theater - 1, "
          "  TatsaechlicheWochen = fnWochenDiff(t.SpielwocheVon, t.SpielwocheBis) + 1, "
          "  KDMSpielwochen = CASE WHEN t.AnzahlKDM > 0 "
          "                        THEN COALESCE(t.KDMSpielwocheBis - t.KDMSpielwocheVon, 0) / 7 + 1 ELSE 0 END "
          "FROM (SELECT x.TBNr, x.TBJahr, (SELECT count(DISTINCT e.TheaterID) FROM Einsatz e "
          "             WHERE e.TBNr = x.TBNr AND e.TBJahr = x.TBJahr) AS Theater FROM ")
      + Buchungen(einsatzID)
      + QStringLiteral(" x) w "
                       "WHERE w.TBNr = t.TBNr AND w.TBJahr = t.TBJahr")
      + zeile);
  // 4. keys missing for the week before, short weeks, gaps
  ExecSQLCommand(
      QStringLiteral(
          "UPDATE tmp_kdmeinsatz t SET "
          "  KeineVorherigeSpielwoche = CASE WHEN fnWochenDiff(t.KDMSpielwocheBis, ?) > 1 "
          "                                    OR (t.TBWoche > 1 AND t.KDMSpielwochen = 0) THEN 1 ELSE 0 END, "
          "  KeineGanzeSpielwoche = CASE WHEN t.AnzahlTage < 7 THEN 1 ELSE 0 END, "
          "  HatLuecken = CASE WHEN t.TBWochen <> t.TatsaechlicheWochen THEN 1 ELSE 0 END "
          "WHERE true")
          + zeile,
      {spielwoche});
  // 5., 6. rows of a booking that changes cinema take no keys for many rows at once
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET NoMulti = 0 WHERE t.Theaterwechsel = 0") + zeile);
  // Theaterwechsel is the number of different cinemas minus one, so a booking with three cinemas
  // has 2 here and NoMulti becomes 1.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET NoMulti = 1 WHERE t.Theaterwechsel > 0") + zeile);
  // 7. to 10. the coverage
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET Status = 2 WHERE t.AnzahlKDM = 0") + zeile);
  // From here the later statement wins. Status 1 means the row's own dates lie within the span
  // from the earliest key start to the latest key end. Rows without keys have NULL there, so the
  // comparison is not true and they keep 2.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET Status = 1 "
                                "WHERE t.KDMGesamtDatumVon <= t.TerminVon AND t.KDMGesamtDatumBis >= t.TerminBis")
                 + zeile);
  // Status 0 asks the same for the whole run and must come after status 1 to replace it. Example:
  // a run from day 1 to 14 and a row from day 1 to 7, with keys from day 1 to 8, gives 1; with
  // keys up to day 15 it gives 0.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET Status = 0 WHERE t.KDMGesamtDatumVon <= t.GesamtTerminVon "
                                "AND t.GesamtTerminBis <= t.KDMGesamtDatumBis")
                 + zeile);
  // A key exported for another cinema does not serve this row, so it falls back to 2 even when the
  // dates are covered; an ExportTheaterID of 0 is not compared. This has to precede step 11, which
  // skips rows with status 2.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET Status = 2 "
                                "WHERE t.ExportTheaterID > 0 AND t.TheaterID <> t.ExportTheaterID")
                 + zeile);
  // 11. a key of the booking from this week or before waits for export
  ExecSQLCommand(
      QStringLiteral(
          "UPDATE tmp_kdmeinsatz t SET Drucken = 1 "
          "WHERE t.Status <> 2 AND EXISTS (SELECT 1 FROM KDM k WHERE k.TBNr = t.TBNr AND k.TBJahr = t.TBJahr "
          "  AND k.Drucken = 1 AND k.Druckdatum IS NULL AND k.Spielwoche <= t.Spielwoche)")
      + zeile);
}

// Writes both 1 and 0, so marks from before are cleared as well. The passed week is the limit for
// all rows and Status is not consulted, whereas step 11 of UpdateKDMStatus uses each row's own
// week and leaves out status 2.
void UpdateDruckenStatus(const QDate& spielwoche)
{
  // one statement for all rows instead of a count and an update per row: the same marks
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmeinsatz t SET Drucken = CASE WHEN EXISTS ("
                                "  SELECT 1 FROM KDM k WHERE k.TBNr = t.TBNr AND k.TBJahr = t.TBJahr AND k.Drucken = 1 "
                                "    AND k.Druckdatum IS NULL AND k.Spielwoche <= ?) THEN 1 ELSE 0 END"),
                 {spielwoche});
}

// ---- list condition ------------------------------------------------------------------------

TKDMWochenBedingung KDMWochenBedingungPruefen(const QString& text)
{
  // Accepts a bare number, or a number after <, <=, >, >= or =, with optional spaces between. The
  // anchors matter because the text is later put into SQL as it stands: anything before or after
  // the comparison makes it invalid.
  static const QRegularExpression muster(QStringLiteral(R"((^\d+$)|(^[<>]=?\s*\d+$)|(^=\s*\d+$))"));
  TKDMWochenBedingung ergebnis;
  ergebnis.Text = text.trimmed();
  // An empty entry becomes a valid condition that is true for every positive week number.
  if (ergebnis.Text.isEmpty())
    ergebnis.Text = QStringLiteral("> 0");
  ergebnis.Gueltig = muster.match(ergebnis.Text).hasMatch();
  // A bare number gets its operator here, so "3" becomes "= 3". The match guarantees at least one
  // character, which at(0) needs.
  if (ergebnis.Gueltig && ergebnis.Text.at(0).isDigit())
    ergebnis.Text = QStringLiteral("= ") + ergebnis.Text;
  return ergebnis;
}

// Builds the condition on the columns of tmp_kdmeinsatz. Starting with 1=1 lets every part be
// added with AND, and leaves a valid condition when no filter is set.
QString KDMEinsatzSQLWhere(const TKDMListenFilter& filter)
{
  QString where = QStringLiteral(" 1=1 ");
  const auto woche = [&where](const QString& text, const char* spalte) {
    const QString bedingung = text.trimmed();
    // Empty must be caught before the check, which would turn it into "> 0" and so add a condition
    // the user did not enter.
    if (bedingung.isEmpty())
      return;
    const TKDMWochenBedingung geprueft = KDMWochenBedingungPruefen(bedingung);
    // only checked conditions reach SQL; the window refuses the others before
    if (geprueft.Gueltig)
      where += QStringLiteral(" AND ") + QLatin1String(spalte) + QLatin1Char(' ') + geprueft.Text;
  };
  woche(filter.Woche, "TBWoche");
  woche(filter.WochenAnzahl, "TatsaechlicheWochen");
  if (filter.Theaterwechsel)
    where += QStringLiteral(" AND Theaterwechsel > 0 ");
  if (filter.KeineGanzeSpielwoche)
    where += QStringLiteral(" AND KeineGanzeSpielwoche > 0 ");
  if (filter.HatLuecken)
    where += QStringLiteral(" AND HatLuecken > 0 ");
  if (filter.KeineVorherigeSpielwoche)
    where += QStringLiteral(" AND KeineVorherigeSpielwoche > 0 ");
  // The list index is one higher than the status: 1 selects status 0, 2 selects 1 and 3 selects 2.
  // Index 0 and values outside the range add nothing, so the null entry is not read.
  static const char* const status[] = {nullptr, "0", "1", "2"};
  if (filter.StatusIndex > 0 && filter.StatusIndex < 4)
    where += QStringLiteral(" AND Status = ") + QLatin1String(status[filter.StatusIndex]);
  return where;
}

// Returns a whole ORDER BY clause with a leading space, ready to follow a WHERE. Values other than
// 1 to 3 sort by booking number, with the latest year first.
QString KDMSortierung(int sortIndex)
{
  switch (sortIndex) {
  case 1: return QStringLiteral(" ORDER BY Titel,Bezirk,OrtAnzeige");
  case 2: return QStringLiteral(" ORDER BY Titel,OrtAnzeige");
  case 3: return QStringLiteral(" ORDER BY Vorstellungsart,Titel, OrtAnzeige");
  default: return QStringLiteral(" ORDER BY TBNr, TBJahr DESC");
  }
}

// Counts everything in one pass over the table, so the figures belong to the same state of it. Red
// is status 2, yellow 1 and green 0, which together make up the total; rows waiting for export are
// counted across the colours.
TKDMAnzahlen KDMAnzahlen(const QString& einsatzSQLWhere)
{
  QSqlQuery zeile = noxGlobals->Run(
      QStringLiteral(
          "SELECT count(*), count(*) FILTER (WHERE Status = 2), count(*) FILTER (WHERE Status = 1), "
          "count(*) FILTER (WHERE Status = 0), count(*) FILTER (WHERE Drucken = 1) FROM tmp_kdmeinsatz WHERE ")
      + BracketedCondition(einsatzSQLWhere));
  TKDMAnzahlen anzahlen;
  // An aggregate without GROUP BY returns one row even when nothing matches, so an empty list
  // gives zeros. The value positions follow the order of the SELECT above.
  if (zeile.next()) {
    anzahlen.Gesamt = zeile.value(0).toInt();
    anzahlen.Rot = zeile.value(1).toInt();
    anzahlen.Gelb = zeile.value(2).toInt();
    anzahlen.Gruen = zeile.value(3).toInt();
    anzahlen.NichtExportiert = zeile.value(4).toInt();
  }
  return anzahlen;
}

// ---- display texts -------------------------------------------------------------------------

namespace {
// The weekday as the program abbreviates it everywhere ("Do", without the locale's dot).
QString Wochentag(const QDate& datum)
{
  // dayOfWeek() runs from 1 for Monday to 7 for Sunday. An invalid date would give 0 and an index
  // of -1, so callers check isValid() first.
  static const char* const tage[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  return QString::fromLatin1(tage[datum.dayOfWeek() - 1]);
}
} // namespace

QString KDMTagKurz(const QDate& datum)
{
  return datum.isValid() ? Wochentag(datum) + datum.toString(QStringLiteral(" dd.MM")) : QString();
}

QString KDMTagLang(const QDate& datum)
{
  return datum.isValid() ? Wochentag(datum) + datum.toString(QStringLiteral(" dd.MM.yyyy")) : QString();
}

// Only the end carries the year, as in "Do dd.MM - Mi dd.MM.yyyy (2 Wo.)". A single day is shown
// in the short form without a week count, and a negative count leaves the bracket out.
QString KDMZeitraumAnzeige(const QDate& von, const QDate& bis, int wochen)
{
  if (!von.isValid())
    return QString();
  if (von == bis)
    return KDMTagKurz(von);
  QString text = KDMTagKurz(von) + QStringLiteral(" - ") + KDMTagLang(bis);
  if (wochen >= 0)
    text += QStringLiteral(" (") + QString::number(wochen) + QStringLiteral(" Wo.)");
  return text;
}

// Collects the remarks in a fixed order; several can apply at once, and none gives an empty text.
QString KDMAnmerkung(int anzahlKDM, int keineVorherigeSpielwoche, int hatLuecken, int theaterwechsel)
{
  QString text;
  if (anzahlKDM == 0)
    text += QStringLiteral("Kein KDM erstellt. ");
  // Without any key the first remark already says so, and the one about the week before would only
  // repeat it.
  if (anzahlKDM > 0 && keineVorherigeSpielwoche == 1)
    text += QStringLiteral("Kein KDM für Vorwoche. ");
  if (hatLuecken == 1)
    text += QStringLiteral("Spielwochen nicht fortlaufend. ");
  if (theaterwechsel != 0)
    text += QStringLiteral("Theaterwechsel.");
  return text;
}

// Takes the count from UpdateKDMStatus: 0 gives "Kein KDM", 1 gives "KDM 1 Woche" and 3 gives "KDM
// 3 Wochen".
QString KDMSpielwochenAnzeige(int kdmSpielwochen)
{
  if (kdmSpielwochen == 0)
    return QStringLiteral("Kein KDM");
  return QStringLiteral("KDM ") + QString::number(kdmSpielwochen) + QStringLiteral(" Woche")
         + (kdmSpielwochen != 1 ? QStringLiteral("n") : QString());
}

// The day count includes both the first and the last day, so Thursday to Wednesday is 7 and shown
// as a whole week.
QString KDMAnzahlTageAnzeige(int anzahlTage)
{
  return anzahlTage == 7 ? QStringLiteral("Ganze Woche") : QString::number(anzahlTage);
}
