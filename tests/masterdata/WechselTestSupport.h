#pragma once
// A small network of its own for the tests of the changes of chain and of operator: the chains
// "Alt-Konzern" and "Neu-Konzern", the operator "Wechselbetrieb GmbH" of the old chain with the
// cinemas "Wechselkino Nord" and "Wechselkino Süd" of two screens each, the operator "Neubetrieb
// KG" of the new chain, and a film to book. Zustand() reads everything a change may write: the
// operator's chain, the cinemas' operator, chain and change date, the change numbers of the
// operator, the cinemas and the screens, and the number of history rows of operators and cinemas.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <vector>

struct TWechselNetz
{
  int KonzernAlt = 0;
  int KonzernNeu = 0;
  int Betreiber = 0;
  int BetreiberNeu = 0;
  std::vector<int> Theater;
  std::vector<int> Haeuser;
  int Film = 0;
  int fTBNr = 93000;

  static TWechselNetz Anlegen()
  {
    TWechselNetz netz;
    const QString konzern = QStringLiteral("INSERT INTO Konzern (Konzern) VALUES (?) RETURNING KonzernID");
    netz.KonzernAlt = ExecSQLInt(konzern, {QStringLiteral("Alt-Konzern")});
    netz.KonzernNeu = ExecSQLInt(konzern, {QStringLiteral("Neu-Konzern")});
    const QString betreiber =
        QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID) VALUES (?, ?) RETURNING BetreiberID");
    netz.Betreiber = ExecSQLInt(betreiber, {QStringLiteral("Wechselbetrieb GmbH"), netz.KonzernAlt});
    netz.BetreiberNeu = ExecSQLInt(betreiber, {QStringLiteral("Neubetrieb KG"), netz.KonzernNeu});
    for (const char* name : {"Wechselkino Nord", "Wechselkino Süd"}) {
      const int theater =
          ExecSQLInt(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES (?, ?) RETURNING TheaterID"),
                     {QString::fromUtf8(name), netz.Betreiber});
      netz.Theater.push_back(theater);
      for (const char* haus : {"Saal 1", "Saal 2"})
        netz.Haeuser.push_back(
            ExecSQLInt(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, ?) RETURNING HausID"),
                       {theater, QString::fromUtf8(haus)}));
    }
    netz.Film = ExecSQLInt(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                          "('Der lange Wechsel', 'Wechsel', 93001, 1) RETURNING FilmID"));
    return netz;
  }

  // An engagement week of the first cinema's first screen, booked with the cinema's present operator.
  int Einsatz(const QDate& terminVon)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, "
                       "BetreiberID, TerminVon, TerminBis, LMSatz) "
                       "SELECT ?, 1, ?, ?, t.TheaterID, ?, t.BetreiberID, ?, ?, 0.5 "
                       "FROM Theater t WHERE t.TheaterID = ? RETURNING EinsatzID"),
        {++fTBNr, terminVon.year(), Film, Haeuser.front(), terminVon, terminVon.addDays(6), Theater.front()});
  }

  // A print job of the engagement as the print window leaves it: 8 invoice, 11 cancellation
  // invoice; printed today or still open.
  static int Beleg(int einsatz, int art, bool gedruckt)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger, Datum) "
                                     "VALUES (?, ?, 1, CASE WHEN ? THEN localtimestamp END) RETURNING TBDruckID"),
                      {einsatz, art, gedruckt});
  }

  static QString Zeilen(const QString& sql)
  {
    QSqlQuery query = noxGlobals->Run(sql);
    QStringList zeilen;
    while (query.next()) {
      QStringList werte;
      for (int i = 0; i < query.record().count(); ++i)
        werte << (query.isNull(i) ? QStringLiteral("-") : query.value(i).toString());
      zeilen << werte.join(QLatin1Char(','));
    }
    return zeilen.join(QStringLiteral("; "));
  }

  QString Liste(const std::vector<int>& ids) const
  {
    QStringList texte;
    for (int id : ids)
      texte << QString::number(id);
    return texte.join(QLatin1Char(','));
  }

  // The chain of the operator; operator, chain and change date of each cinema.
  QString Lage() const
  {
    return QStringLiteral("Betreiber %1 | Theater %2")
        .arg(Zeilen(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = %1").arg(Betreiber)),
             Zeilen(QStringLiteral("SELECT BetreiberID, KonzernID, Betreiberwechseldatum FROM Theater "
                                   "WHERE TheaterID IN (%1) ORDER BY TheaterID")
                        .arg(Liste(Theater))));
  }

  // Everything a change may write, change numbers and history included.
  QString Zustand() const
  {
    return Lage()
           + QStringLiteral(" | Nummern %1 / %2 / %3 | Historie %4")
                 .arg(Zeilen(QStringLiteral("SELECT BetreiberChangeUID FROM Betreiber WHERE BetreiberID = %1")
                                 .arg(Betreiber)),
                      Zeilen(QStringLiteral(
                                 "SELECT TheaterChangeUID FROM Theater WHERE TheaterID IN (%1) ORDER BY TheaterID")
                                 .arg(Liste(Theater))),
                      Zeilen(QStringLiteral("SELECT HausChangeUID FROM Haus WHERE HausID IN (%1) ORDER BY HausID")
                                 .arg(Liste(Haeuser))),
                      Zeilen(QStringLiteral("SELECT (SELECT count(*) FROM backup.Betreiber), "
                                            "(SELECT count(*) FROM backup.Theater)")));
  }

  // A failure deep inside a change: writing a screen raises.
  static void HaeuserSperren()
  {
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_haus_gesperrt() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'Haus gesperrt'; END $$"));
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_haus_gesperrt BEFORE UPDATE ON Haus "
                                  "FOR EACH ROW EXECUTE FUNCTION test_haus_gesperrt()"));
  }
};
