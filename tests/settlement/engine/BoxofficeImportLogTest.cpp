// What the box-office import's notes come to in the job log and in the second log file beside the
// box-office file: both get every line of every record, whatever its characters.

#include "BoxofficeImportTestSupport.h"
#include "framework/db/noxImplicitSession.h"

namespace {

class BoxofficeImportLogTest : public TBoxofficeImportTestBasis
{};

// The notes of a file, line for line: the records in the order of their numbers (the file has
// them the other way round), a record of an unknown cinema with its note and without a period, a
// line that cannot be read left out. The short title keeps every character in the job log; the
// file has it in Windows-1252, "€" as 0x80 and what the code page lacks as "?".
TEST_F(BoxofficeImportLogTest, BothLogsHoldTheNotesOfEveryRecordReadInOrder)
{
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Kurztitel = 'Leuchten über der Stadt € ł' WHERE FilmID = 1"));
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  QStringList unbekannt, ungueltig;
  ASSERT_TRUE(LoadTextLines(Kopie("boxoffice_unbekannt.txt"), unbekannt));
  ASSERT_TRUE(LoadTextLines(Kopie("boxoffice_ungueltig.txt"), ungueltig));
  const QString kino5001 = unbekannt.at(1);
  const QString kino5999 = unbekannt.at(2);
  const QString file = fFolder.filePath(QStringLiteral("boxoffice_notizen.txt"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((QStringList{unbekannt.at(0), kino5999, ungueltig.at(1), kino5001}.join(QStringLiteral("\r\n"))
               + QStringLiteral("\r\n"))
                  .toLatin1());
  }
  TBoxofficeImport import = Lauf();
  int anzahl = 0;
  ASSERT_TRUE(Importieren(file, anzahl, &import));
  EXPECT_EQ(anzahl, 1);

  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  const QString strich(69, QLatin1Char('-'));
  const QString titel = QStringLiteral("Kurztitel: Leuchten über der Stadt € ł");
  const QString version = QStringLiteral("Versionscode (digital):20001\tExternal Releasecode:100101 ");
  const QStringList notizen{strich,
                            kino5001,
                            titel,
                            version,
                            QStringLiteral("Theater: 5001 Deutschland/Berlin/Kinowelt am Ku'damm"),
                            QStringLiteral("Zeitraum:Do 02.05 - Fr 03.05.2030"),
                            QStringLiteral("Spielwoche 02.05.2030: ") + tb
                                + QStringLiteral("/Digital 2D deutsch/02.05. - 08.05.30"),
                            strich,
                            kino5999,
                            titel,
                            version,
                            QStringLiteral("Theater 5999 nicht gefunden.")};
  const QString stempelZeile =
      QStringLiteral("Importzeitstempel: ") + import.Zeitstempel().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Protokoll FROM Protokoll WHERE ProtokollTyp = 1 AND Titel LIKE "
                                         "'%boxoffice_notizen%'")),
            (QStringList{QStringLiteral("Boxoffice-Import"), QStringLiteral("Datei: boxoffice_notizen.txt"),
                         stempelZeile, QString()}
             + notizen)
                .join(QStringLiteral("\r\n")));
  QByteArray datei;
  for (const QString& line : notizen)
    datei += (line == titel ? QByteArray("Kurztitel: Leuchten \xFC"
                                         "ber der Stadt \x80 ?")
                            : line.toLatin1())
             + "\r\n";
  EXPECT_EQ(ReadBytes(import.Logfile2), datei);
}

// A file whose notes run to more than both logs send or write at once: every record's lines are
// there once, in the file's order (one engagement, the same numbers throughout), in both logs.
TEST_F(BoxofficeImportLogTest, NotesOfALargeFileArriveWholeInBothLogs)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  QStringList unbekannt;
  ASSERT_TRUE(LoadTextLines(Kopie("boxoffice_unbekannt.txt"), unbekannt));
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  QStringList datei{unbekannt.at(0)};
  QStringList notizen;
  for (int i = 0; i < 1500; ++i) {
    // the takings of the last day (columns 56 to 65) tell the records apart
    const QString line = QString(unbekannt.at(1)).replace(55, 10, QStringLiteral("%1,00").arg(i).rightJustified(10));
    datei.append(line);
    notizen << QString(69, QLatin1Char('-')) << line << QStringLiteral("Kurztitel: Leuchten über der Stadt")
            << QStringLiteral("Versionscode (digital):20001\tExternal Releasecode:100101 ")
            << QStringLiteral("Theater: 5001 Deutschland/Berlin/Kinowelt am Ku'damm")
            << QStringLiteral("Zeitraum:Do 02.05 - Fr 03.05.2030")
            << QStringLiteral("Spielwoche 02.05.2030: ") + tb + QStringLiteral("/Digital 2D deutsch/02.05. - 08.05.30");
  }
  const QString file = fFolder.filePath(QStringLiteral("boxoffice_gross.txt"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((datei.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
  }
  TBoxofficeImport import = Lauf();
  int anzahl = 0;
  ASSERT_TRUE(Importieren(file, anzahl, &import));
  EXPECT_EQ(anzahl, 1500);

  const QString text = notizen.join(QStringLiteral("\r\n"));
  ASSERT_GT(text.size(), 2 * 256 * 1024);
  QSqlQuery eintrag = Session().Run(
      QStringLiteral("SELECT Protokoll FROM Protokoll WHERE ProtokollTyp = 1 AND Titel LIKE '%boxoffice_gross%'"));
  ASSERT_TRUE(eintrag.next());
  const QString protokoll = eintrag.value(0).toString();
  EXPECT_TRUE(protokoll.endsWith(QStringLiteral("\r\n\r\n") + text));
  EXPECT_EQ(protokoll.count(QStringLiteral("\r\n")), 4 + notizen.size() - 1);
  EXPECT_TRUE(ReadBytes(import.Logfile2) == (text + QStringLiteral("\r\n")).toLatin1());
}

} // namespace
