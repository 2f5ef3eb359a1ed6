#pragma once
// The box-office import on the real server: sample files of tests/support/data copied into a
// folder of the test (the log files are written beside them) and imported into engagements of
// May 2030 of demo film 1 ("Das Leuchten der Stadt", version 20001, releases 100101 and 100103)
// in the Kinowelt am Ku'damm (cinema 5001, Germany) and the Donau Kino Wien (cinema 5008,
// Austria). The fixture writes engagements, copies the files, runs the import and reads the
// Boxoffice rows back.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "settlement/engine/BoxofficeClassUnit.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

class TBoxofficeImportTestBasis : public TDatabaseTest
{
protected:
  static inline const QStringList kTage{QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                                        QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                                        QStringLiteral("So")};

  static QByteArray ReadBytes(const QString& path)
  {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    Session().ZRLog().clear();
    // an umlaut in the short title shows the code page of the log files
    ExecSQLCommand(QStringLiteral("UPDATE Film SET Kurztitel = 'Leuchten über der Stadt' WHERE FilmID = 1"));
  }

  // An engagement of film 1 in version 1 from `von` for a week, in Saal 1 of the Kinowelt am
  // Ku'damm unless another screen is given.
  int Einsatz(int tbnr, const QDate& von, int theater = 1, int haus = 1, int betreiber = 1, int film = 1)
  {
    return Einsatz(Session(), tbnr, von, theater, haus, betreiber, film);
  }
  static int Einsatz(TnoxGlobals& session, int tbnr, const QDate& von, int theater = 1, int haus = 1, int betreiber = 1,
                     int film = 1)
  {
    QSqlQuery query = session.Run(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, "
                       "TerminBis, LMSatz) VALUES (?, 1, 2030, ?, ?, ?, ?, ?, ?, 0.5) RETURNING EinsatzID"),
        {tbnr, film, theater, haus, betreiber, von, von.addDays(6)});
    query.next();
    const int einsatzID = query.value(0).toInt();
    ExecSQLCommand(session, QStringLiteral("UPDATE EinsatzSerie SET FassungID = 1 WHERE TBNr = ? AND TBJahr = 2030"),
                   {tbnr});
    return einsatzID;
  }

  // The sample file copied into the test's folder.
  QString Kopie(const char* name)
  {
    const QString target = fFolder.filePath(QString::fromLatin1(name));
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(TestSupportDir() + QStringLiteral("/data/") + QString::fromLatin1(name), target));
    return target;
  }

  // What a run reports through: nothing here; the windows' reports where the program has them.
  virtual TBoxofficeImportHooks Hooks() const { return {}; }

  // A run on the test's session, without a progress window.
  TBoxofficeImport Lauf() { return TBoxofficeImport(Session(), Hooks()); }

  // Load and Import; the count of engagements in `anzahl`.
  bool Importieren(const QString& file, int& anzahl, TBoxofficeImport* import = nullptr)
  {
    TBoxofficeImport eigener = Lauf();
    TBoxofficeImport& run = import ? *import : eigener;
    run.SetFileName(file);
    EXPECT_TRUE(run.Load());
    QDate spielwoche;
    int modifiziert = -1;
    int dauer = -1;
    const bool result = run.Import(spielwoche, anzahl, modifiziert, dauer);
    EXPECT_FALSE(spielwoche.isValid());
    EXPECT_EQ(modifiziert, 0);
    return result;
  }

  // The row of the engagement: per weekday "Bes|Kasse|Fehler|stamped", NULL as "-"; empty
  // without a row.
  static QStringList Zeile(TnoxGlobals& session, int einsatzID)
  {
    QSqlQuery query = session.Run(QStringLiteral("SELECT * FROM Boxoffice WHERE EinsatzID = ?"), {einsatzID});
    if (!query.next())
      return {};
    QStringList tage;
    for (const QString& tag : kTage) {
      const auto wert = [&](const QString& spalte) {
        const QVariant v = query.value(spalte + tag);
        if (v.isNull())
          return QStringLiteral("-");
        return spalte == QLatin1String("Kasse") ? TnoxBetrag::FromVariant(v).ToText() : v.toString();
      };
      tage.append(
          wert(QStringLiteral("Bes")) + QLatin1Char('|') + wert(QStringLiteral("Kasse")) + QLatin1Char('|')
          + query.value(QStringLiteral("Fehler") + tag).toString() + QLatin1Char('|')
          + (query.value(QStringLiteral("Zeitstempel") + tag).isNull() ? QStringLiteral("-") : QStringLiteral("S")));
    }
    return tage;
  }
  QStringList Zeile(int einsatzID) { return Zeile(Session(), einsatzID); }

  // Expected row: the given weekdays, every other one empty.
  static QStringList Erwartet(const QMap<QString, QString>& tage)
  {
    QStringList row;
    for (const QString& tag : kTage)
      row.append(tage.value(tag, QStringLiteral("-|-||-")));
    return row;
  }

  QTemporaryDir fFolder;
};
