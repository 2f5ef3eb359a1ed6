/*
 * Finds film titles that are nearly alike, deletes a film and undoes a film's last licence run.
 * For the titles, AehnlichkeitsDistanz turns typed text into a limit, AehnlicheFilmtitel compares
 * the pairs and AehnlicheFilmtitelMeldung words the result, all without the database. For the
 * undo, the result of LetzteLizenzabrechnung is handed to LizenzabrechnungRueckgaengig, which
 * finds the engagements by its time stamp. Deleting and undoing each run their statements in one
 * transaction.
 */
#include "masterdata/FilmFormDaten.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/core/LizenzSperreUnit.h"

#include <QtSql/QSqlQuery>

#include <algorithm>
#include <numeric>
#include <vector>

// ---- similar titles ------------------------------------------------------------------------------

int BoundedLevenshteinDistance(const QString& a, const QString& b, int limit)
{
  if (limit < 0)
    return 0;
  const QString& lang = a.size() >= b.size() ? a : b;
  const QString& kurz = a.size() >= b.size() ? b : a;
  const qsizetype n = kurz.size();
  const qsizetype m = lang.size();
  const int zuViel = limit + 1;
  // Every surplus character costs at least one insertion, so the length difference is a lower
  // bound. Past this check m is at most limit, should the shorter text be empty, and can be
  // returned as it is.
  if (m - n > limit)
    return zuViel;
  if (n == 0)
    return static_cast<int>(m);
  // Only the cells within `limit` of the diagonal can stay within the limit; the others count as
  // limit + 1, which is all the result needs to know about them.
  std::vector<int> previous(m + 1, zuViel);
  std::vector<int> current(m + 1, zuViel);
  for (qsizetype j = 0; j <= std::min<qsizetype>(m, limit); ++j)
    previous[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= n; ++i) {
    const qsizetype von = std::max<qsizetype>(1, i - limit);
    const qsizetype bis = std::min<qsizetype>(m, i + limit);
    // Column 0 costs i deletions while it lies in the band. Otherwise the cell left of the band
    // must be overwritten, because after the swaps current still holds an older row.
    current[von - 1] = von == 1 && i <= limit ? static_cast<int>(i) : zuViel;
    int zeilenMinimum = current[von - 1];
    const QChar zeichen = kurz.at(i - 1);
    for (qsizetype j = von; j <= bis; ++j) {
      const int ersetzen = previous[j - 1] + (zeichen == lang.at(j - 1) ? 0 : 1);
      const int wert = std::min({previous[j] + 1, current[j - 1] + 1, ersetzen, zuViel});
      current[j] = wert;
      zeilenMinimum = std::min(zeilenMinimum, wert);
    }
    // The next row reaches one column further right and reads this cell through previous[j];
    // without the reset it would find a stale value.
    if (bis < m)
      current[bis + 1] = zuViel;
    // The minimum of a row never falls below that of the row before, so no later cell can return
    // within the limit.
    if (zeilenMinimum > limit)
      return zuViel;
    std::swap(previous, current);
  }
  // The last swap left the finished row in previous. "TOR" and "TORE" with limit 1 keep 0 along
  // the matching letters and add 1 for the E, giving 1.
  return std::min(previous[m], zuViel);
}

QStringList AehnlicheFilmtitel(const QStringList& titel, int maxDistanz)
{
  const qsizetype anzahl = titel.size();
  QStringList gross;
  gross.reserve(anzahl);
  // Upper case makes the comparison ignore case. Lengths are taken from these copies too, as
  // toUpper can lengthen a text ("ß" becomes "SS"); the output uses the original titles.
  for (const QString& t : titel)
    gross << t.toUpper();
  // Sorted by length, each title meets only the titles whose length is within the distance.
  std::vector<qsizetype> nachLaenge(anzahl);
  std::iota(nachLaenge.begin(), nachLaenge.end(), 0);
  std::stable_sort(nachLaenge.begin(), nachLaenge.end(),
                   [&gross](qsizetype x, qsizetype y) { return gross.at(x).size() < gross.at(y).size(); });
  struct TTreffer
  {
    qsizetype Partner;
    int Distanz;
  };
  std::vector<std::vector<TTreffer>> treffer(anzahl);
  for (qsizetype k = 0; k < anzahl; ++k) {
    const qsizetype i = nachLaenge[k];
    for (qsizetype l = k + 1; l < anzahl; ++l) {
      const qsizetype j = nachLaenge[l];
      // Lengths only grow from here on, so the first partner that is too long ends the search for
      // this title.
      if (gross.at(j).size() - gross.at(i).size() > maxDistanz)
        break;
      const int distanz = BoundedLevenshteinDistance(gross.at(i), gross.at(j), maxDistanz);
      if (distanz > maxDistanz)
        continue;
      // Each pair is measured once but noted for both titles, so it appears in the result from
      // either side.
      treffer[i].push_back({j, distanz});
      treffer[j].push_back({i, distanz});
    }
  }
  QStringList zeilen;
  // Goes back from length order to the order of the input. "Alien" and "Aliens" with distance 1
  // give `Alien-(1)-Aliens` and then `Aliens-(1)-Alien`.
  for (qsizetype i = 0; i < anzahl; ++i) {
    std::sort(treffer[i].begin(), treffer[i].end(),
              [](const TTreffer& x, const TTreffer& y) { return x.Partner < y.Partner; });
    for (const TTreffer& t : treffer[i])
      zeilen << titel.at(i) + QStringLiteral("-(") + QString::number(t.Distanz) + QStringLiteral(")-")
                    + titel.at(t.Partner);
  }
  return zeilen;
}

int AehnlichkeitsDistanz(const QString& eingabe)
{
  bool ok = false;
  const int distanz = eingabe.trimmed().toInt(&ok);
  // Empty, non-numeric and negative input falls back to 3, while 0 is accepted and finds only
  // titles equal apart from case.
  return ok && distanz >= 0 ? distanz : 3;
}

QString AehnlicheFilmtitelMeldung(const QStringList& zeilen, int maxDistanz)
{
  if (zeilen.isEmpty())
    return QStringLiteral("Keine ähnlichen Filmtitel mit Distanz %1 oder kleiner gefunden!").arg(maxDistanz);
  QString text = QStringLiteral("Ähnliche Filmtitel mit Distanz %1 oder kleiner gefunden!\n"
                                "Ergebnisliste wurde in die Zwischenablage kopiert.\n\n")
                     .arg(maxDistanz);
  for (const QString& zeile : zeilen)
    text += zeile + QLatin1Char('\n');
  return text;
}

// ---- delete ----------------------------------------------------------------------------------------

void FilmLoeschen(int filmID)
{
  TTransactionScope transaction(*noxGlobals);
  ExecSQLCommand(QStringLiteral("DELETE FROM BoxofficeStatistik WHERE FilmID = ?"), {filmID});
  ExecSQLCommand(QStringLiteral("DELETE FROM Film WHERE FilmID = ?"), {filmID});
  transaction.Commit();
}

// ---- undo of the last licence run -------------------------------------------------------------

std::optional<TLetzteLizenzabrechnung> LetzteLizenzabrechnung(int filmID)
{
  // The time is also read as text with milliseconds, because the undo looks for exactly this value
  // as timestamp(3).
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT min(Titel) AS Titel, max(Lizenzdatum) AS Lizenzdatum, "
                                     "to_char(max(Lizenzdatum), 'YYYY-MM-DD HH24:MI:SS.MS') AS Zeitstempel "
                                     "FROM qryEinsatz WHERE FilmID = ?"),
                      {filmID});
  // Aggregates without GROUP BY give a row even when nothing matches, so a film without a licence
  // run shows as a null date.
  if (!query.next() || query.value(1).isNull())
    return std::nullopt;
  return TLetzteLizenzabrechnung{query.value(0).toString(), query.value(1).toDateTime(), query.value(2).toString()};
}

void LizenzabrechnungRueckgaengig(int filmID, const TLetzteLizenzabrechnung& lauf,
                                  const TLizenzabrechnungenNeuBerechnen& neuBerechnen)
{
  // The run is the set of the film's engagements stamped with exactly this time.
  const QString einsaetze =
      QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE Lizenzdatum = CAST(? AS timestamp(3)) AND FilmID = ?");
  // The order follows the placeholders in einsaetze, time before film. Each of the three
  // statements embeds that subquery once, so they share this list.
  const QVariantList parameter = {lauf.Zeitstempel, filmID};
  TTransactionScope transaction(*noxGlobals);
  LockLizenzlaufFilm(*noxGlobals, filmID);
  ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Lizenzstempel = NULL WHERE EinsatzID IN (%1)").arg(einsaetze),
                 parameter);
  ExecSQLCommand(QStringLiteral("DELETE FROM Lizenzabrechnung WHERE EinsatzID IN (%1)").arg(einsaetze), parameter);
  // Has to follow the other two statements: it clears the very date by which the subquery finds
  // the engagements.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = NULL WHERE EinsatzID IN (%1)").arg(einsaetze),
                 parameter);
  // Runs before the commit, so it works on the cleared stamps and its changes stand or fall with
  // the undo.
  neuBerechnen(*noxGlobals, filmID, RueckgaengigNotiz, lauf.Lizenzdatum);
  transaction.Commit();
}
