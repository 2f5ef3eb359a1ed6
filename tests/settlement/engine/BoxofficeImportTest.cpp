// The box-office import's run on the real server, as any caller starts it: files of two
// releases, films and cinemas, the runs' stamps, the split of a Monday-to-Sunday record at the
// play-week start and the flags of a day. Each test checks the Boxoffice rows and, where it
// matters, the notes, the log files and the job-log entries.

#include "BoxofficeImportTestSupport.h"

#include "framework/db/noxImplicitSession.h"
#include "framework/util/TFilterStream.h"

namespace {

class BoxofficeImportTest : public TBoxofficeImportTestBasis
{};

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
                                "VALUES (date_trunc('second', localtimestamp) + interval '1 day', 'andere.txt')"));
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
                                "VALUES (date_trunc('second', localtimestamp) + interval '1 day', 'andere.txt')"));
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

} // namespace
