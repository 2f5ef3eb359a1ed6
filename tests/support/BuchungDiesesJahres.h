#pragma once
// A booking of this year that no settlement has touched, for the tests of a bare booking number
// (completed to week 1 of this year): week 1 of the demo's unsettled booking 6603 taken over under
// the next free number of this year. The demo's own 6603 plays in last play week, which lies in last
// year in the first days of a year; the test so makes the booking it needs on any day.

#include "framework/db/noxGlobalsUnit.h"

#include <QtSql/QSqlQuery>

struct TBuchungDiesesJahres
{
  int EinsatzID = 0;
  int TBNr = 0;
  int BetreiberID = 0;
};

inline TBuchungDiesesJahres NeueBuchungDiesesJahres(TnoxGlobals& session)
{
  QSqlQuery query = session.Run(QStringLiteral(
      "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, "
      "Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag, Erstellung) "
      "SELECT (SELECT COALESCE(max(n.TBNr), 0) + 1 FROM Einsatz n WHERE n.TBJahr = j.Jahr), 1, j.Jahr, e.FilmID, "
      "e.TheaterID, e.HausID, e.BetreiberID, e.TerminVon, e.TerminBis, e.Abrechnungstermin, e.Zahlungstermin, e.LMSatz, "
      "e.LMGarantie, e.LMMwStID, e.TBEmpfaenger, e.VorstellungenTag, e.Erstellung "
      "FROM Einsatz e CROSS JOIN (SELECT extract(year FROM current_date)::integer AS Jahr) j "
      "WHERE e.TBNr = 6603 AND e.TBWoche = 1 AND e.FilmID = 11 "
      "RETURNING EinsatzID, TBNr, BetreiberID"));
  TBuchungDiesesJahres buchung;
  if (query.next())
    buchung = {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()};
  return buchung;
}
