// The box-office import on the real server: sample files of tests/support/data copied into a
// folder of the test (the log files are written beside them) and imported into engagements of
// May 2030 of demo film 1 ("Das Leuchten der Stadt", version 20001, releases 100101 and 100103)
// in the Kinowelt am Ku'damm (cinema 5001, Germany) and the Donau Kino Wien (cinema 5008,
// Austria). Each test checks the Boxoffice rows and, where it matters, the notes, the log files
// and the job-log entries.

#include "app/ModalSequence.h"
#include "framework/db/noxFunctions.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "settlement/engine/BoxofficeClassUnit.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"
#include "ui_BoxofficeImportContinueForm.h"
#include "ui_BoxofficeImportResultForm.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

const QStringList kTage{QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                        QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};

QByteArray ReadBytes(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BoxofficeImportTest : public TDatabaseTest
{
protected:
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

  // A run on the test's session that reports as the windows do, without a progress window.
  TBoxofficeImport Lauf() { return TBoxofficeImport(Session(), BoxofficeImportFensterHooks(nullptr)); }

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

TEST_F(BoxofficeImportTest, TwoReleasesAreSummedAndAReimportChangesNothing)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  // Saturday was entered by hand before: it stays as it is.
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesSa, KasseSa) VALUES (?, 99, 990)"), {einsatz});
  const QString file = Kopie("boxoffice_zwei_fassungen.txt");
  int anzahl = 0;
  TBoxofficeImport import = Lauf();
  ASSERT_TRUE(Importieren(file, anzahl, &import));
  EXPECT_EQ(anzahl, 2);
  const QStringList erwartet = Erwartet({{QStringLiteral("Do"), QStringLiteral("10|100.50||S")},
                                         {QStringLiteral("Fr"), QStringLiteral("21|205.25||S")},
                                         {QStringLiteral("Sa"), QStringLiteral("99|990.00||-")}});
  EXPECT_EQ(Zeile(einsatz), erwartet);
  // The weekdays carry the stamp of the run.
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT ZeitstempelDo FROM Boxoffice WHERE EinsatzID = ?"), {einsatz}),
            import.Zeitstempel());
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT Anzahl FROM BoxofficeImportLauf WHERE Zeitstempel = ?"), {import.Zeitstempel()}),
      2);

  // The notes in the second log file, record by record, in Windows-1252.
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  const QStringList raw = import.StringList;
  ASSERT_EQ(raw.size(), 2);
  const QString strich(69, QLatin1Char('-'));
  const QStringList log2 = TFilterStream::FromWindows1252(ReadBytes(import.Logfile2)).split(QStringLiteral("\r\n"));
  EXPECT_EQ(import.Logfile2, fFolder.filePath(QStringLiteral("boxoffice_zwei_fassungen_log2.txt")));
  EXPECT_EQ(log2, (QStringList{strich, raw.at(0), QStringLiteral("Kurztitel: Leuchten über der Stadt"),
                               QStringLiteral("Versionscode (digital):20001\tExternal Releasecode:100101 "),
                               QStringLiteral("Theater: 5001 Deutschland/Berlin/Kinowelt am Ku'damm"),
                               QStringLiteral("Zeitraum:Do 02.05 - Sa 04.05.2030"),
                               QStringLiteral("Spielwoche 02.05.2030: ") + tb
                                   + QStringLiteral("/Digital 2D deutsch/02.05. - 08.05.30"),
                               strich, raw.at(1), QStringLiteral("Kurztitel: Leuchten über der Stadt"),
                               QStringLiteral("Versionscode (digital):20001\tExternal Releasecode:100103 "),
                               QStringLiteral("Theater: 5001 Deutschland/Berlin/Kinowelt am Ku'damm"),
                               QStringLiteral("Zeitraum:Fr 03.05 - Sa 04.05.2030"),
                               QStringLiteral("Spielwoche 02.05.2030: ") + tb
                                   + QStringLiteral("/Digital 2D deutsch/02.05. - 08.05.30"),
                               QString()}));
  EXPECT_TRUE(ReadBytes(import.Logfile2)
                  .contains("Leuchten \xFC"
                            "ber"));
  EXPECT_EQ(ReadBytes(import.Logfile1), QByteArray("Datei: boxoffice_zwei_fassungen.txt\r\n\r\n"));

  // Both job-log entries, with their titles and first lines.
  const QString stempel = import.Zeitstempel().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString stempelZeile =
      QStringLiteral("Importzeitstempel: ") + import.Zeitstempel().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  QSqlQuery protokoll = Session().Run(QStringLiteral("SELECT ProtokollTyp, Titel, Protokoll FROM Protokoll "
                                                     "WHERE ProtokollTyp IN (1, 2) AND Titel LIKE '%zwei_fassungen%' "
                                                     "ORDER BY ProtokollTyp"));
  ASSERT_TRUE(protokoll.next());
  EXPECT_EQ(protokoll.value(1).toString(),
            QStringLiteral("Boxoffice-Import von Datei boxoffice_zwei_fassungen.txt am ") + stempel);
  const QStringList importLog = protokoll.value(2).toString().split(QStringLiteral("\r\n"));
  EXPECT_EQ(importLog.mid(0, 4),
            (QStringList{QStringLiteral("Boxoffice-Import"), QStringLiteral("Datei: boxoffice_zwei_fassungen.txt"),
                         stempelZeile, QString()}));
  EXPECT_EQ(importLog.mid(4), log2.mid(0, log2.size() - 1));
  ASSERT_TRUE(protokoll.next());
  EXPECT_EQ(protokoll.value(1).toString(),
            QStringLiteral("Boxoffice-Importfehler von Datei boxoffice_zwei_fassungen.txt am ") + stempel);
  EXPECT_EQ(protokoll.value(2).toString(), QStringLiteral("Fehler beim Boxoffice-Import\r\nDatei: "
                                                          "boxoffice_zwei_fassungen.txt\r\n")
                                               + stempelZeile + QStringLiteral("\r\n"));

  // Again: the weekdays are no longer empty, and the new run has a stamp of its own.
  ASSERT_TRUE(Importieren(Kopie("boxoffice_zwei_fassungen.txt"), anzahl));
  EXPECT_EQ(anzahl, 2);
  EXPECT_EQ(Zeile(einsatz), erwartet);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(DISTINCT Zeitstempel) FROM BoxofficeImportLauf")), 2);
}

// A run on another workstation's session works through that session alone: inside its open
// transaction it finds the engagement written there and not yet committed, and stores the
// figures, the run's row and both job-log entries there; the program's session sees them only
// once the other commits.
TEST_F(BoxofficeImportTest, ARunOnAnotherSessionWritesThroughThatSession)
{
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  const bool aussen = andere->StartTransaction();
  const int einsatz = Einsatz(*andere, 9001, QDate(2030, 5, 2));
  TBoxofficeImport import(*andere);
  import.SetFileName(Kopie("boxoffice_zwei_fassungen.txt"));
  ASSERT_TRUE(import.Load());
  QDate spielwoche;
  int anzahl = 0;
  int modifiziert = 0;
  int dauer = 0;
  ASSERT_TRUE(import.Import(spielwoche, anzahl, modifiziert, dauer));
  EXPECT_EQ(anzahl, 2);
  const QStringList erwartet = Erwartet({{QStringLiteral("Do"), QStringLiteral("10|100.50||S")},
                                         {QStringLiteral("Fr"), QStringLiteral("21|205.25||S")},
                                         {QStringLiteral("Sa"), QStringLiteral("32|307.00|Y|S")}});
  EXPECT_EQ(Zeile(*andere, einsatz), erwartet);
  // runs and job-log entries of the file as each session sees them
  const auto geschrieben = [](TnoxGlobals& session) {
    return ExecSQLString(session, QStringLiteral("SELECT (SELECT count(*) FROM BoxofficeImportLauf) || '/' || "
                                                 "(SELECT count(*) FROM Protokoll WHERE ProtokollTyp IN (1, 2) "
                                                 "AND Titel LIKE '%zwei_fassungen%')"));
  };
  EXPECT_EQ(geschrieben(*andere), QStringLiteral("1/2"));
  EXPECT_EQ(geschrieben(Session()), QStringLiteral("0/0"));
  EXPECT_EQ(Zeile(einsatz), QStringList());
  andere->Commit(aussen);
  EXPECT_EQ(Zeile(einsatz), erwartet);
  EXPECT_EQ(geschrieben(Session()), QStringLiteral("1/2"));
}

// Films by their version numbers (standard variant) and cinemas, each looked up once for all its
// records: every record finds its own.
TEST_F(BoxofficeImportTest, EveryFilmAndCinemaOfTheFileIsFound)
{
  const int leuchten = Einsatz(9001, QDate(2030, 5, 2));
  const int sommer = Einsatz(9002, QDate(2030, 5, 2), 3, 6, 2, 2);
  int anzahl = 0;
  ASSERT_TRUE(Importieren(Kopie("boxoffice_zwei_filme.txt"), anzahl));
  EXPECT_EQ(anzahl, 2);
  EXPECT_EQ(Zeile(leuchten), Erwartet({{QStringLiteral("Do"), QStringLiteral("1|10.00||S")},
                                       {QStringLiteral("Fr"), QStringLiteral("2|20.00||S")}}));
  EXPECT_EQ(Zeile(sommer), Erwartet({{QStringLiteral("Do"), QStringLiteral("3|30.00||S")},
                                     {QStringLiteral("Fr"), QStringLiteral("4|40.00||S")}}));
}

// Two runs whose clock reads the same second (here: an earlier run stamped later than the clock):
// each takes the next free second, and the second run adds nothing to the first one's figures.
TEST_F(BoxofficeImportTest, RunsInTheSameSecondGetLaterStampsAndTheFiguresOnce)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  ExecSQLCommand(QStringLiteral("INSERT INTO BoxofficeImportLauf (Zeitstempel, Datei) "
                                "VALUES (date_trunc('second', localtimestamp) + interval '1 hour', 'andere.txt')"));
  int anzahl = 0;
  ASSERT_TRUE(Importieren(Kopie("boxoffice_zwei_fassungen.txt"), anzahl));
  ASSERT_TRUE(Importieren(Kopie("boxoffice_zwei_fassungen.txt"), anzahl));
  EXPECT_EQ(Zeile(einsatz), Erwartet({{QStringLiteral("Do"), QStringLiteral("10|100.50||S")},
                                      {QStringLiteral("Fr"), QStringLiteral("21|205.25||S")},
                                      {QStringLiteral("Sa"), QStringLiteral("32|307.00|Y|S")}}));
  QSqlQuery laeufe = Session().Run(QStringLiteral(
      "SELECT Zeitstempel - lag(Zeitstempel) OVER (ORDER BY BoxofficeImportLaufID) FROM BoxofficeImportLauf "
      "ORDER BY BoxofficeImportLaufID"));
  QStringList abstaende;
  while (laeufe.next())
    abstaende.append(laeufe.value(0).toString());
  EXPECT_EQ(abstaende, (QStringList{QString(), QStringLiteral("00:00:01"), QStringLiteral("00:00:01")}));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Boxoffice WHERE EinsatzID = ? AND ZeitstempelDo = "
                                   "(SELECT min(Zeitstempel) FROM BoxofficeImportLauf WHERE Datei <> 'andere.txt')"),
                    {einsatz}),
            1);
}

// A run whose stamp is moved on past another run's: both its job-log entries, the error log saved
// before the figures included, carry the stamp the figures got, in the title and the stamp line.
TEST_F(BoxofficeImportTest, AMovedStampIsTheStampOfBothJobLogEntries)
{
  Einsatz(9001, QDate(2030, 5, 2));
  ExecSQLCommand(QStringLiteral("INSERT INTO BoxofficeImportLauf (Zeitstempel, Datei) "
                                "VALUES (date_trunc('second', localtimestamp) + interval '1 hour', 'andere.txt')"));
  TBoxofficeImport import = Lauf();
  int anzahl = 0;
  ASSERT_TRUE(Importieren(Kopie("boxoffice_zwei_fassungen.txt"), anzahl, &import));
  const QDateTime stempel = import.Zeitstempel();
  ASSERT_EQ(stempel, ExecSQLDateTime(QStringLiteral("SELECT max(Zeitstempel) FROM BoxofficeImportLauf")));
  QSqlQuery protokoll = Session().Run(QStringLiteral("SELECT Titel, Protokoll FROM Protokoll WHERE ProtokollTyp IN "
                                                     "(1, 2) AND Titel LIKE '%zwei_fassungen%' ORDER BY ProtokollTyp"));
  QStringList eintraege;
  while (protokoll.next())
    eintraege << protokoll.value(0).toString() + QLatin1Char('|')
                     + protokoll.value(1).toString().split(QStringLiteral("\r\n")).value(2);
  const QString zeile =
      QStringLiteral("|Importzeitstempel: ") + stempel.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  const QString am = QStringLiteral(" am ") + stempel.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  EXPECT_EQ(
      eintraege,
      (QStringList{QStringLiteral("Boxoffice-Import von Datei boxoffice_zwei_fassungen.txt") + am + zeile,
                   QStringLiteral("Boxoffice-Importfehler von Datei boxoffice_zwei_fassungen.txt") + am + zeile}));
}

// A record from Monday to Sunday of a cinema in Austria, whose play week starts a day earlier,
// on Thursday or a day later: the days before the start go to the engagement of the earlier
// play week, the others to the later one.
TEST_F(BoxofficeImportTest, MondayToSundayIsSplitAtTheCountrysPlayWeekStart)
{
  for (const int versatz : {-1, 0, 1}) {
    SCOPED_TRACE(versatz);
    // the engagements of the previous round are cancelled: they never match
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = current_date WHERE TBJahr = 2030"));
    ExecSQLCommand(QStringLiteral("INSERT INTO SpielwochenOffset (VerleihlandID, Jahr, OffsetTage) VALUES (2, 2030, ?) "
                                  "ON CONFLICT (VerleihlandID, Jahr) DO UPDATE SET OffsetTage = EXCLUDED.OffsetTage"),
                   {versatz});
    const QDate start = QDate(2030, 5, 9).addDays(versatz);
    const int erste = Einsatz(9110 + 10 * versatz, start.addDays(-7), 8, 16, 5);
    const int zweite = Einsatz(9111 + 10 * versatz, start, 8, 16, 5);
    int anzahl = 0;
    ASSERT_TRUE(Importieren(Kopie("boxoffice_montag_sonntag.txt"), anzahl));
    EXPECT_EQ(anzahl, 2);
    QMap<QString, QString> vorher, nachher;
    for (int i = 0; i < 7; ++i) {
      const QDate tag = QDate(2030, 5, 6).addDays(i);
      (tag < start ? vorher : nachher)[kTage.at(i)] = QStringLiteral("%1|%2.00||S").arg(i + 1).arg(10 * (i + 1));
    }
    EXPECT_EQ(Zeile(erste), Erwartet(vorher));
    EXPECT_EQ(Zeile(zweite), Erwartet(nachher));
  }
}

// Thu 0 "Y", Fri 0 blank, Sat 0 "E", Sun -5, Mon 0 and Tue 12 with a quote, Wed 0 "X".
TEST_F(BoxofficeImportTest, FlagsDecideWhatADayWrites)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  int anzahl = 0;
  ASSERT_TRUE(Importieren(Kopie("boxoffice_kennzeichen.txt"), anzahl));
  EXPECT_EQ(anzahl, 1);
  EXPECT_EQ(Zeile(einsatz), Erwartet({{QStringLiteral("Do"), QStringLiteral("0|0.00|Y|S")},
                                      {QStringLiteral("Mo"), QStringLiteral("-|-|'|-")},
                                      {QStringLiteral("Di"), QStringLiteral("12|120.00|'|S")},
                                      {QStringLiteral("Mi"), QStringLiteral("-|-|X|-")}}));
}

TEST_F(BoxofficeImportTest, InvalidLinesGoToTheStartupLogAndTheImportGoesOn)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  const QString file = Kopie("boxoffice_ungueltig.txt");
  QStringList lines;
  ASSERT_TRUE(LoadTextLines(file, lines));
  int anzahl = 0;
  ASSERT_TRUE(Importieren(file, anzahl));
  EXPECT_EQ(anzahl, 1);
  // the first line of the file, then the invalid ones from the last to the first
  EXPECT_EQ(Session().ZRLog(), (QStringList{lines.at(0), QStringLiteral("Ungültige Zeile: ") + lines.at(2),
                                            QStringLiteral("Ungültige Zeile: ") + lines.at(1)}));
  EXPECT_EQ(Zeile(einsatz), Erwartet({{QStringLiteral("Do"), QStringLiteral("123|1234.50||S")}}));
}

// With a cinema number that no cinema carries the user is asked: "Import abrechen" writes nothing,
// "Weiter importieren" the records that were assigned.
TEST_F(BoxofficeImportTest, QuestionAboutNumbersWithoutAssignment)
{
  Session().SilentMode = false;
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  for (const bool weiter : {false, true}) {
    SCOPED_TRACE(weiter);
    const QString file = Kopie("boxoffice_unbekannt.txt");
    int anzahl = -1;
    bool result = false;
    QString frage;
    TModalDriver driver([&](TBoxofficeImportContinueForm* form) {
      frage = form->Controls().Label1->text();
      if (!weiter)
        KeepScreenshot(*form, QStringLiteral("boxoffice_import_frage.png"));
      (weiter ? form->Controls().WeiterButton : form->Controls().AbbrechenButton)->click();
    });
    TBoxofficeImport import = Lauf();
    result = Importieren(file, anzahl, &import);
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(frage, QStringLiteral("Die Datei enthält Rentrak - Nummern für die keine Zuordnung in Mirandol gefunden "
                                    "wurde."));
    EXPECT_EQ(result, weiter);
    EXPECT_EQ(QFile::exists(import.Logfile2), weiter);
    EXPECT_EQ(ReadBytes(import.Logfile1),
              QByteArray("Datei: boxoffice_unbekannt.txt\r\n\r\nTheater 5999 nicht gefunden.\r\n"));
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 2 AND "
                                     "Protokoll LIKE '%Theater 5999 nicht gefunden.%'")),
              weiter ? 2 : 1);
    EXPECT_EQ(ExecSQL(QStringLiteral(
                  "SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 1 AND Titel LIKE '%boxoffice_unbekannt%'")),
              weiter ? 1 : 0);
    EXPECT_EQ(Zeile(einsatz), weiter ? Erwartet({{QStringLiteral("Do"), QStringLiteral("1|10.00||S")},
                                                 {QStringLiteral("Fr"), QStringLiteral("2|20.00||S")}})
                                     : QStringList());
    QFile::remove(import.Logfile1);
  }
}

TEST_F(BoxofficeImportTest, ResultWindowTellsCountFolderAndDuration)
{
  TBoxofficeImportResultForm form(5, fFolder.filePath(QStringLiteral("kasse_log1.txt")), 2);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ergebnis für BoxofficeImport"));
  EXPECT_EQ(form.Text(), QStringLiteral("Datei enthielt Daten für 5 Einsätze\n\n Weitere Informationen finden Sie in "
                                        "den Logdateien im Import-Verzeichnis ")
                             + QDir(fFolder.path()).absolutePath() + QStringLiteral("\n\nDauer: 2 sekunden"));
  EXPECT_EQ(form.Logverzeichnis(), QDir(fFolder.path()).absolutePath());
  EXPECT_EQ(form.Controls().LogverzeichnisButton->text(), QStringLiteral("Logverzeichnis öffnen"));
  form.show();
  KeepScreenshot(form, QStringLiteral("boxoffice_import_ergebnis.png"));
}

// "Starten" of the box-office window: the file dialog opens in the remembered folder, the chosen
// file is imported and the result shown; the folder of the file is remembered. A file that
// cannot be read is said so, and nothing runs.
// Chooses `file` in the open dialog as a user types it: selectFile alone leaves the name field as
// it is while that field has the focus and the dialog's file-system model has not yet listed the
// file, which on a loaded machine can take longer than the test.
void Waehlen(QFileDialog* dialog, const QString& file)
{
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(file);
  EXPECT_EQ(dialog->selectedFiles().value(0), QFileInfo(file).absoluteFilePath());
  static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

TEST_F(BoxofficeImportTest, StartenPicksImportsAndShowsTheResult)
{
  Session().SilentMode = false;
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  const QString file = Kopie("boxoffice_zwei_fassungen.txt");
  const QString leer = fFolder.filePath(QStringLiteral("leer.txt"));
  QFile(leer).open(QIODevice::WriteOnly);
  QTemporaryDir anderer;
  WritePathSetting(QStringLiteral("EDIImport"), anderer.path());
  QString startOrdner;
  QString ergebnis;
  {
    TModalSequence fenster;
    fenster
        .Then([&](QFileDialog* dialog) {
          startOrdner = dialog->directory().absolutePath();
          Waehlen(dialog, file);
        })
        .Then([&](TBoxofficeImportResultForm* form) {
          ergebnis = form->Text();
          form->Controls().OKButton->click();
        });
    EXPECT_TRUE(BoxofficeImportStarten(nullptr));
    EXPECT_EQ(startOrdner, QDir(anderer.path()).absolutePath());
    EXPECT_TRUE(ergebnis.startsWith(QStringLiteral("Datei enthielt Daten für 2 Einsätze"))) << ergebnis.toStdString();
    EXPECT_EQ(Zeile(einsatz).at(3), QStringLiteral("10|100.50||S"));
    EXPECT_EQ(ReadPathSetting(QStringLiteral("EDIImport")), QDir(fFolder.path()).absolutePath());
  }

  TModalSequence fehler;
  fehler.Then([&](QFileDialog* dialog) { Waehlen(dialog, leer); }).ThenOk();
  EXPECT_FALSE(BoxofficeImportStarten(nullptr));
  EXPECT_TRUE(fehler.Shown().contains(QStringLiteral("Meldung: Fehler beim Laden der Datei")))
      << fehler.Shown().join(QLatin1Char('\n')).toStdString();
}

// The import's connection is ended by another session while it waits to write a row that session
// holds: nothing of the run stays, and the start-up log tells.
TEST_F(BoxofficeImportTest, KilledConnectionWritesNothing)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesMi, KasseMi) VALUES (?, 5, 50)"), {einsatz});
  const QStringList vorher = Zeile(einsatz);
  const QString file = Kopie("boxoffice_zwei_fassungen.txt");
  THoldingSession andere(
      fDatabase->Params(),
      [einsatz](TnoxGlobals& session) {
        session.Run(QStringLiteral("SELECT * FROM Boxoffice WHERE EinsatzID = ? FOR UPDATE"), {einsatz});
      },
      [](TnoxGlobals& session) {
        session.Run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                   "current_database() AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()"));
      });
  int anzahl = -1;
  EXPECT_FALSE(Importieren(file, anzahl));
  andere.Join();
  EXPECT_EQ(anzahl, 0);
  ASSERT_FALSE(Session().ZRLog().isEmpty());
  EXPECT_TRUE(Session().ZRLog().last().startsWith(
      QStringLiteral("Die Boxoffice-Daten konnten nicht gespeichert werden; es wurde nichts gespeichert.")))
      << Session().ZRLog().join(QLatin1Char('\n')).toStdString();
  const std::unique_ptr<TnoxGlobals> pruefung = NewSession();
  EXPECT_EQ(Zeile(*pruefung, einsatz), vorher);
  QSqlQuery laeufe = pruefung->Run(QStringLiteral("SELECT count(*) FROM BoxofficeImportLauf"));
  ASSERT_TRUE(laeufe.next());
  EXPECT_EQ(laeufe.value(0).toInt(), 0);
}

// A statement of the writing step fails (a trigger refuses the row): the rows already written in
// the step go as well, and the second log file and the start-up log tell.
TEST_F(BoxofficeImportTest, FailingStatementWritesNothing)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_verweigern() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'Samstag gesperrt'; END $$"));
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER trg_test_verweigern BEFORE INSERT OR UPDATE ON Boxoffice FOR EACH ROW "
                                "WHEN (NEW.BesSa IS NOT NULL) EXECUTE FUNCTION test_verweigern()"));
  int anzahl = -1;
  TBoxofficeImport import = Lauf();
  EXPECT_FALSE(Importieren(Kopie("boxoffice_zwei_fassungen.txt"), anzahl, &import));
  EXPECT_EQ(anzahl, 0);
  EXPECT_EQ(Zeile(einsatz), QStringList());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM BoxofficeImportLauf")), 0);
  ASSERT_FALSE(Session().ZRLog().isEmpty());
  EXPECT_TRUE(Session().ZRLog().last().contains(QStringLiteral("Samstag gesperrt")));
  const QString log2 = TFilterStream::FromWindows1252(ReadBytes(import.Logfile2));
  EXPECT_TRUE(log2.startsWith(QStringLiteral("Exception: "))) << log2.toStdString();
  EXPECT_TRUE(log2.section(QStringLiteral("\r\n"), 0, 0).contains(QStringLiteral("Samstag gesperrt")));
}

} // namespace
