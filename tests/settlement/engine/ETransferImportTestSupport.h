#pragma once
// The settlement-statement import's world on the real server: whole files of tests/support/data
// (copied into a folder of the test, beside which the import makes its "Imported" folder) imported
// into engagements of January 2025 of two films made for the test in the cinema with film-board
// number 123 (screens 2 and 3, so "012302" names screen 2).

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "settlement/engine/ETransferImportUnit.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <deque>
#include <functional>

inline QString Datei(const char* name)
{
  return TestSupportDir() + QStringLiteral("/data/") + QString::fromLatin1(name);
}

class ETransferImportTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Film1 = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, EDINr, VerleihID) VALUES "
                                  "('Importfilm', 'Importfilm', 97001, 97555, 1) RETURNING FilmID"));
    Film2 = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                  "('Zweiter Importfilm', 'Zweiter', 97002, 1) RETURNING FilmID"));
    Theater = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, FFANr) VALUES "
                                    "('Importkino', 1, 1, 123) RETURNING TheaterID"));
    Saal2 = Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, FFANr) VALUES (?, 'Saal 2', 2) RETURNING HausID"),
                   {Theater});
    Saal3 = Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, FFANr) VALUES (?, 'Saal 3', 3) RETURNING HausID"),
                   {Theater});
    Einsatz1 = Einsatz(97123, Film1, Saal2);
    Einsatz2 = Einsatz(97124, Film1, Saal3);
    Einsatz3 = Einsatz(97125, Film2, Saal2);
    for (const char* tabelle : {"eTransferDatei", "Abrechnung", "Tagesinformation", "Vorstellung", "Karte"})
      fBestand.insert(QString::fromLatin1(tabelle), Anzahl(QString::fromLatin1(tabelle)));
  }

  int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = Session().Run(sql, params);
    EXPECT_TRUE(query.next());
    return query.value(0).toInt();
  }

  // An engagement of week 2 of 2025 (9 to 15 January).
  int Einsatz(int tbnr, int film, int haus)
  {
    return Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz) VALUES (?, 2, 2025, ?, ?, ?, 1, '2025-01-09', "
                                 "'2025-01-15', 0.5) RETURNING EinsatzID"),
                  {tbnr, film, Theater, haus});
  }

  // The sample file copied into the test's folder.
  QString Kopie(const char* name)
  {
    const QString ziel = fOrdner.filePath(QString::fromLatin1(name));
    QFile::remove(ziel);
    EXPECT_TRUE(QFile::copy(Datei(name), ziel));
    return ziel;
  }

  TeTransferImportErgebnis Importieren(const QString& datei, TnoxGlobals* session = nullptr)
  {
    TeTransferImportHooks hooks;
    hooks.Log = [this](const QString& zeile) { Protokoll << zeile; };
    hooks.Ueberschreiben = [this](const QString& frage) {
      Fragen << frage;
      const bool antwort = !Antworten.empty() && Antworten.front();
      if (!Antworten.empty())
        Antworten.pop_front();
      return antwort;
    };
    hooks.VorSpeichern = VorSpeichern;
    Protokoll.clear();
    TeTransferImport import(session ? *session : Session(), hooks);
    return import.Importieren(datei);
  }

  // The rows of the table (with a condition) beyond those the demo brought.
  int Anzahl(const QString& tabelle)
  {
    if (!fBestand.contains(tabelle))
      return ExecSQL(QStringLiteral("SELECT count(*) FROM ") + tabelle);
    return ExecSQL(QStringLiteral("SELECT count(*) FROM ") + tabelle) - fBestand.value(tabelle);
  }

  // The stored statement of a booking-number text as "column=value" (the server's text of the
  // value) for the columns asked.
  QStringList Zeile(const QString& tb, const QStringList& spalten)
  {
    QStringList ausdruecke;
    for (const QString& spalte : spalten)
      ausdruecke << spalte + QStringLiteral("::text");
    QSqlQuery query = Session().Run(
        QStringLiteral("SELECT ") + ausdruecke.join(u',') + QStringLiteral(" FROM Abrechnung WHERE TB = ?"), {tb});
    if (!query.next())
      return {};
    QStringList werte;
    for (int i = 0; i < spalten.size(); ++i)
      werte << spalten.at(i) + QLatin1Char('=') + query.value(i).toString();
    return werte;
  }

  int Film1 = 0, Film2 = 0, Theater = 0, Saal2 = 0, Saal3 = 0, Einsatz1 = 0, Einsatz2 = 0, Einsatz3 = 0;
  QStringList Protokoll;
  QStringList Fragen;
  std::deque<bool> Antworten;
  std::function<bool(TeTransferZeile&)> VorSpeichern;
  QTemporaryDir fOrdner;
  QHash<QString, int> fBestand;
};
