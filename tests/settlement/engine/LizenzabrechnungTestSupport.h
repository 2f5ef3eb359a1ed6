#pragma once
// A film settled with its licensor and engagement weeks of it that are settled, paid on a given day
// and journalled (film rent, side costs, an RZ item, admissions and takings), with a run of the
// film as a test starts it.

#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "settlement/engine/MirandolClassesUnit.h"
#include "shell/EinsatzTestBasis.h"

inline QString Script(const char* rumpf)
{
  return QStringLiteral("procedure Lizenzabrechnung;\nbegin\n") + QString::fromLatin1(rumpf) + QStringLiteral("\nend;");
}

// The fixture's film is settled with its licensor at 30 %; each engagement week is settled and paid
// on the day given, with journal rows of film rent, side costs, an RZ item and admissions.
class TLizenzLaufTest : public TEinsatzTestBasis
{
protected:
  void SetUp() override
  {
    TEinsatzTestBasis::SetUp();
    Film(QStringLiteral("0.3"), QStringLiteral("0"), QStringLiteral("5"), QString());
  }

  void Film(const QString& prozent, const QString& garantieVerleih, const QString& arten, const QString& script)
  {
    ExecSQLCommand(QStringLiteral("UPDATE Film SET ProzentLizenzgeber = ?::numeric, GarantieVerleih = ?::numeric, "
                                  "LizVerrechnungart = ?, Script = ? WHERE FilmID = ?"),
                   {prozent, garantieVerleih, arten, script, FilmID});
  }

  // A week of booking `tbNr`, settled (rent 500) and paid on `bezahlt` (unpaid without it).
  int Woche(int tbNr, int woche, const QDate& bezahlt)
  {
    TEinsatzWoche w;
    w.TBNr = tbNr;
    w.TBWoche = woche;
    w.TerminVon = QDate(2031, 3, 6).addDays(7 * (woche - 1));
    const int id = NewEinsatz(w);
    OhneGeldPruefung("the licence weeks' journal rows are written by hand into one fixed period, beside the "
                     "settlement the database computes");
    // the week's journal is the rows below: the lines the journal wrote for its settlement and
    // payment at the commit are taken out again
    TTransactionScope scope(*noxGlobals);
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse) VALUES (?, ?, 100, "
                                  "1000)"),
                   {id, QDateTime(w.TerminVon.addDays(9), QTime(0, 0))});
    if (bezahlt.isValid())
      ExecSQLCommand(
          QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) SELECT EinsatzID, CAST(? AS date), "
                         "Rechnungsbetrag FROM EinsatzBerechnet WHERE EinsatzID = ?"),
          {bezahlt, id});
    scope.Commit();
    ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = ?"), {id});
    Journal(id, 1, 0, "500.00", "595.00", 5);
    Journal(id, 2, 0, "20.00", "21.40", 1);
    Journal(id, 3, 5, "40.00", "47.60", 5); // the cinema's RZ: a deduction, positive as the journal books it
    Journal(id, 5, 0, "100", "100", 0);
    Journal(id, 6, 0, "934.58", "1000.00", 1);
    return id;
  }

  static void Journal(int einsatz, int gruppe, int belegart, const char* netto, const char* brutto, int mwst)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegartID, NettoBetrag, BruttoBetrag, "
                                  "MwStID, Buchungsdatum, Buchungsperiode) VALUES (?, ?, ?, ?::numeric, ?::numeric, ?, "
                                  "DATE '2031-03-01', 203103)"),
                   {einsatz, gruppe, belegart, QString::fromLatin1(netto), QString::fromLatin1(brutto), mwst});
  }

  bool Lauf(const QDateTime& stempel, bool markieren = true, bool neu = false,
            const QDate& bezahltBis = QDate(2031, 3, 31), TnoxGlobals& session = *noxGlobals)
  {
    settlement::TLizenzabrechnung lauf(session, 0, FilmID, QDateTime(bezahltBis, QTime(0, 0)), stempel,
                                       neu ? QStringLiteral("Neuberechnung: Test") : QStringLiteral("Erstübertragung"),
                                       markieren, neu);
    lauf.Anzeige.Status = [this](const QString& text) { StatusTexte << text; };
    Fehler.clear();
    try {
      return lauf.Execute();
    } catch (const ENoxError& error) {
      Fehler = error.Message();
      return false;
    }
  }

  // Everything a run writes, for comparing before and after.
  QString Stand() const
  {
    return ExecSQLString(
        QStringLiteral(
            "SELECT concat_ws(' | ', "
            "(SELECT string_agg(EinsatzID || ':' || COALESCE(Lizenzstempel::text, '-'), ',' ORDER BY FibuID) FROM "
            "Fibu WHERE EinsatzID IN (SELECT EinsatzID FROM Einsatz WHERE FilmID = $1)), "
            "(SELECT string_agg(concat_ws(':', l.EinsatzID, l.Zeitstempel, l.AnteilGesamt, l.AnteilLizenzgeber, "
            "l.AnteilGesamtBisher), ',' ORDER BY l.EinsatzID) FROM Lizenzabrechnung l JOIN Einsatz e USING "
            "(EinsatzID) WHERE e.FilmID = $1), "
            "(SELECT string_agg(concat_ws(':', EinsatzID, COALESCE(Lizenzdatum::text, '-'), LizBearbeiten), ',' "
            "ORDER BY EinsatzID) FROM Einsatz WHERE FilmID = $1), "
            "(SELECT count(*) || ' Summen' FROM LizenzabrechnungSummeAE WHERE FilmID = $1))")
            .replace(QStringLiteral("$1"), QString::number(FilmID)));
  }

  QString Anteile(int einsatz) const
  {
    return ExecSQLString(QStringLiteral("SELECT concat_ws(' ', AnteilGesamt, AnteilLizenzgeber, AnteilVerleih, "
                                        "AnteilGesamtBisher, AnteilLizenzgeberBisher) FROM qryLizenzabrechnungV2 "
                                        "WHERE EinsatzID = ?"),
                         {einsatz});
  }

  const QDateTime T1 = QDateTime(QDate(2031, 4, 2), QTime(10, 15, 30, 456));
  const QDateTime T2 = QDateTime(QDate(2031, 5, 4), QTime(9, 0, 0));
  QStringList StatusTexte;
  QString Fehler;
};
