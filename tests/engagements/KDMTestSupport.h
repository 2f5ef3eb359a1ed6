#pragma once
// A small key world: a digital version, two cinemas, bookings of whole play weeks (Thursday to
// Wednesday, country without offset) starting in the play week of 1 January 2026, and keys.

#include "EinsatzRecordTestSupport.h"
#include "engagements/KDMDatenUnit.h"
#include "engagements/KDMStatusUnit.h"

#include <QtSql/QSqlQuery>

class TKDMTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    const int land = NewLand(0);
    Kino = NewKino(land);
    AnderesKino = NewKino(land);
    FassungID = Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungText, FassungTypID) "
                                      "VALUES ('Deutsch digital', 'DD', 2) RETURNING FassungID"));
  }

  // Play week n (1-based) of the test's calendar.
  static QDate Woche(int n) { return QDate(2026, 1, 1).addDays(7 * (n - 1)); }

  // A booking of `wochen` whole weeks from play week `ab`, with TB weeks 1...; the engagement ids.
  QList<int> Buchung(int tbNr, int ab, int wochen, const TKino& kino, int tage = 7)
  {
    Insert(QStringLiteral("INSERT INTO EinsatzSerie (TBNr, TBJahr, FassungID) VALUES (?, 2026, ?) "
                          "RETURNING EinsatzSerieID"),
           {tbNr, FassungID});
    QList<int> ids;
    for (int w = 0; w < wochen; ++w) {
      const int id = NewEinsatz(kino, tbNr, w + 1, 2026, Woche(ab + w));
      if (tage != 7)
        noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET TerminBis = TerminVon + ?::integer WHERE EinsatzID = ?"),
                        {tage - 1, id});
      ids.append(id);
    }
    return ids;
  }

  int Schluessel(int tbNr, int ab, int wochen, int art = 0, int drucken = 0, int exportTheaterID = 0)
  {
    return Insert(QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken, ExportTheaterID) "
                                 "VALUES (?, 2026, ?, ?, ?, ?, ?) RETURNING KDMID"),
                  {tbNr, Woche(ab), wochen, art, drucken, exportTheaterID});
  }

  // The work table for play week n over the test film, with its status.
  void Anzeigen(int n)
  {
    KDMEinsatzTabelleErzeugen(KDMSpielwocheSQLWhere(Woche(n)) + QStringLiteral(" AND qryEinsatz.FilmID = ")
                              + QString::number(FilmID));
    UpdateKDMStatus(Woche(n));
  }

  static QVariant Wert(int tbNr, const QString& spalte)
  {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT %1 FROM tmp_kdmeinsatz WHERE TBNr = ?").arg(spalte), {tbNr});
    return query.next() ? query.value(0) : QVariant();
  }

  TKino Kino;
  TKino AnderesKino;
  int FassungID = 0;
};

// The key period dialog of a booking of 2026, shown for a test; the dialog's remembered entries
// are forgotten after each test.
class TKDMDatenDialogTest : public TKDMTest
{
protected:
  std::unique_ptr<TKDMDatenForm> Zeigen(int tbNr, noxBearbeitungsModus modus, int kdmID = 0)
  {
    auto form = std::make_unique<TKDMDatenForm>();
    form->TBNr = tbNr;
    form->TBJahr = 2026;
    form->PrepareShow(kdmID, modus, QString(), 0);
    form->show();
    return form;
  }
  void TearDown() override
  {
    KDMDialogMerker.For(*noxGlobals) = TKDMDialogMerker();
    TKDMTest::TearDown();
  }
};
