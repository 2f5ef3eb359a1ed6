// Job-log entries: lines, error level, message with the error reason, and the row they are saved to.

#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/joblog/ProtokollMessageDialog.h"
#include "framework/util/noxTypes.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

TEST(TProtokollEntry, AddOnlyOnceAndLevelNeverLowers)
{
  TProtokoll log(noxProtokollTyp::tptKDMExport, QStringLiteral("KDM"));
  log.Add(QStringLiteral("a"), true);
  log.Add(QStringLiteral("a"), true);
  log.Add(QStringLiteral("A"), true); // exact comparison: another line
  log.Add(QStringLiteral("a"));
  EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a")}));

  log.RaiseFehlerlevel(noxFehlerlevelFehler);
  log.RaiseFehlerlevel(noxFehlerlevelWarnung);
  log.RaiseFehlerlevel(noxFehlerlevelInfo);
  EXPECT_EQ(log.Fehlerlevel(), noxFehlerlevelFehler);
}

TEST(TProtokollEntry, ErrorReasonFollowsTheMessageOnlyForErrors)
{
  TProtokoll log;
  log.SetMeldung(QStringLiteral("Fertig"));
  log.SetFehlergrund(QStringLiteral("x"));
  log.SetFehlergrund(QStringLiteral("x"));
  EXPECT_EQ(log.Meldung(), QStringLiteral("Fertig"));
  log.RaiseFehlerlevel(noxFehlerlevelWarnung);
  EXPECT_EQ(log.Meldung(), QStringLiteral("Fertig"));
  log.RaiseFehlerlevel(noxFehlerlevelFehler);
  EXPECT_EQ(log.Meldung(), QStringLiteral("Fertig\r\nx"));
  EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("x")});
}

class TProtokollSaveTest : public TDatabaseTest
{};

TEST_F(TProtokollSaveTest, SavingTwiceKeepsOneRowWhileAnotherWorkstationInserts)
{
  TProtokoll log(noxProtokollTyp::tptDispochef, QStringLiteral("Dispochef"));
  log.Add(QStringLiteral("Zeile 1"));
  log.SetMeldung(QStringLiteral("läuft"));
  log.SaveToDB(*noxGlobals);
  const int id = log.ProtokollID();
  ASSERT_GT(id, 0);

  // another workstation logs in between: its row must stay untouched
  auto other = NewSession();
  other->Run(QStringLiteral("INSERT INTO Protokoll (ProtokollTyp, Titel) VALUES (1, 'fremd')"));

  log.Add(QStringLiteral("Zeile 2"));
  log.SetMeldung(QStringLiteral("fertig"));
  log.SetFehlergrund(QStringLiteral("Datei fehlt"));
  log.RaiseFehlerlevel(noxFehlerlevelFehler);
  log.SaveToDB(*noxGlobals);
  EXPECT_EQ(log.ProtokollID(), id);

  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Titel = 'Dispochef'")), 1);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Titel FROM Protokoll WHERE ProtokollTyp = 1")),
            QStringLiteral("fremd"));
  QSqlQuery row = Session().Run(
      QStringLiteral(
          "SELECT ProtokollTyp, Protokoll, Meldung, Fehlerlevel, Benutzer FROM Protokoll WHERE ProtokollID = ?"),
      {id});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 6);
  EXPECT_EQ(row.value(1).toString(), QStringLiteral("Zeile 1\r\nZeile 2\r\nDatei fehlt"));
  EXPECT_EQ(row.value(2).toString(), QStringLiteral("fertig")); // the reason is not part of the column
  EXPECT_EQ(row.value(3).toInt(), 200);
  EXPECT_EQ(row.value(4).toString(), Session().Username());
}

// An entry streamed line by line, over several pieces: the row holds its own lines and then the
// streamed ones, joined by CR LF, with every character as it was, whatever falls on a boundary
// between the pieces. The streamed lines stay out of the object.
TEST_F(TProtokollSaveTest, StreamedEntryHoldsEveryLineAcrossItsPieces)
{
  TProtokoll log(noxProtokollTyp::tptBoxofficeImport, QStringLiteral("Import\tvon C:\\Kasse"));
  log.Add(QStringLiteral("Kopf"));
  log.SetMeldung(QStringLiteral("über"));
  QStringList erwartet{QStringLiteral("Kopf")};
  {
    TProtokollStrom strom(Session(), log);
    for (int i = 0; i < 9000; ++i) {
      const QString line = QStringLiteral("%1\tKöln \\ 5 € %2").arg(i).arg(QString(i % 89, QLatin1Char('x')))
                           + (i % 1000 == 0 ? QStringLiteral("\r") : QString());
      strom.Add(line);
      erwartet.append(line);
    }
    strom.Add(QString());
    erwartet.append(QString());
    strom.Finish();
  }
  ASSERT_GT(log.ProtokollID(), 0);
  QSqlQuery row = Session().Run(
      QStringLiteral("SELECT ProtokollTyp, Titel, Protokoll, Meldung, octet_length(Protokoll) FROM Protokoll "
                     "WHERE ProtokollID = ?"),
      {log.ProtokollID()});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 1);
  EXPECT_EQ(row.value(1).toString(), QStringLiteral("Import\tvon C:\\Kasse"));
  EXPECT_EQ(row.value(2).toString(), erwartet.join(QStringLiteral("\r\n")));
  EXPECT_EQ(row.value(3).toString(), QStringLiteral("über"));
  EXPECT_GT(row.value(4).toInt(), 2 * 256 * 1024);
  EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("Kopf")});
}

// A NUL character read from a damaged file (a record line the log quotes) cannot be stored in a
// text column; it is shown as U+FFFD, and the entry keeps its row, whether streamed or saved again.
TEST_F(TProtokollSaveTest, ANulCharacterKeepsTheEntryAndIsShownAsAReplacement)
{
  const QString kaputt = QStringLiteral("D0 4711") + QChar(0) + QStringLiteral("Kasse");
  const QString gezeigt = QStringLiteral("D0 4711") + QChar(QChar::ReplacementCharacter) + QStringLiteral("Kasse");
  TProtokoll log(noxProtokollTyp::tptBoxofficeImport, QStringLiteral("Import ") + QChar(0));
  log.SetMeldung(kaputt);
  {
    TProtokollStrom strom(Session(), log);
    strom.Add(kaputt);
    strom.Finish();
  }
  ASSERT_GT(log.ProtokollID(), 0);
  const auto spalten = [&] {
    return ExecSQLString(QStringLiteral("SELECT Titel || '|' || Protokoll || '|' || Meldung FROM Protokoll "
                                        "WHERE ProtokollID = ?"),
                         {log.ProtokollID()});
  };
  EXPECT_EQ(spalten(), QStringLiteral("Import ") + QChar(QChar::ReplacementCharacter) + QLatin1Char('|') + gezeigt
                           + QLatin1Char('|') + gezeigt);
  // saved again, the row is updated from the entry's own lines
  log.Add(kaputt);
  log.SaveToDB(Session());
  EXPECT_EQ(spalten(), QStringLiteral("Import ") + QChar(QChar::ReplacementCharacter) + QLatin1Char('|') + gezeigt
                           + QLatin1Char('|') + gezeigt);
}

// Refused by the server (here: inside a failed transaction), the stream takes every line without
// a word and Finish raises; the entry has no row, and the session goes on once it rolled back.
TEST_F(TProtokollSaveTest, AStreamRefusedRaisesAtItsEndAlone)
{
  TProtokoll log(noxProtokollTyp::tptBoxofficeImport, QStringLiteral("Import"));
  {
    TTransactionScope transaction(Session());
    EXPECT_THROW(Session().Run(QStringLiteral("SELECT 1 / 0")), ENoxError);
    TProtokollStrom strom(Session(), log);
    for (int i = 0; i < 100; ++i)
      strom.Add(QStringLiteral("Zeile"));
    EXPECT_THROW(strom.Finish(), ENoxDatabaseError);
  }
  EXPECT_EQ(log.ProtokollID(), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Titel = 'Import'")), 0);
}

} // namespace

namespace {

// The message box of an entry: title, message with the error reason, and the lines on request.
TEST(TProtokollMessageDialogTest, ShowsTheEntryAndItsLinesOnRequest)
{
  TProtokoll log(noxProtokollTyp::tptKontoauszugImport, QStringLiteral("Kontoauszug"));
  log.Add(QStringLiteral("Zeile"));
  log.SetMeldung(QStringLiteral("Abgebrochen"));
  log.SetFehlergrund(QStringLiteral("Datei leer"));
  log.RaiseFehlerlevel(noxFehlerlevelFehler);
  TProtokollMessageDialog dialog;
  dialog.fLog = &log;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Info"));
  EXPECT_EQ(dialog.TitelLabel->text(), QStringLiteral("Kontoauszug"));
  EXPECT_EQ(dialog.MeldungLabel->text(), QStringLiteral("Abgebrochen\r\nDatei leer"));
  EXPECT_FALSE(dialog.ProtokollMemo->isVisible());
  dialog.ProtokollButton->click();
  EXPECT_TRUE(dialog.ProtokollMemo->isVisible());
  EXPECT_FALSE(dialog.ProtokollButton->isVisible());
  EXPECT_EQ(dialog.ProtokollMemo->toPlainText(), QStringLiteral("Zeile\nDatei leer"));
}

} // namespace
