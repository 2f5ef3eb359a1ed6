// One import run as the bank statement window starts it: a refused file ends the run with the
// processing error, saves no job log and writes no line; the job log is shown, or in silent mode
// written to the start-up log; a conflict with another workstation is run again once.

#include "payments/engine/KontoauszugUnit.h"
#include "payments/statements/KontoauszugServices.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/joblog/ProtokollMessageDialog.h"
#include "framework/util/TFilterStream.h"
#include "platform/archive/ZipArchive.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QRegion>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <functional>

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

const QString kCrLf = QStringLiteral("\r\n");

// A statement of the account that opens with 1.000,00; its entries add up to `closing`.
QString Statement(const QString& account, const QStringList& body, const QString& closing = QStringLiteral("1050,00"))
{
  QStringList lines{QStringLiteral(":20:STARTUMS"), QStringLiteral(":25:") + account, QStringLiteral(":28C:1/1"),
                    QStringLiteral(":60F:C230101EUR1000,00")};
  lines += body;
  lines += QStringLiteral(":62F:C230102EUR") + closing;
  lines += QStringLiteral("-");
  return lines.join(kCrLf) + kCrLf;
}

class KontoauszugImportTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // the cases count every line: the demo's statement lines go
    ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz"));
  }

  QString Write(const QString& name, const QByteArray& bytes)
  {
    const QString path = fFolder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }

  QString Folder(const QString& name)
  {
    EXPECT_TRUE(QDir(fFolder.path()).mkdir(name));
    return fFolder.filePath(name);
  }

  int Count(const QString& table) { return ExecSQL(Session(), QStringLiteral("SELECT count(*) FROM ") + table); }

  // A copy of the sample file in the test's folder.
  QString Sample(const char* name)
  {
    const QString datei = fFolder.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(QFile::copy(TestSupportDir() + QStringLiteral("/data/") + QString::fromLatin1(name), datei));
    return datei;
  }

  // Two statements of different accounts: the file is refused whole.
  QString TwoAccountFile()
  {
    const QStringList entry{QStringLiteral(":61:2301020102C50,00NTRF"), QStringLiteral(":86:166?20RE 1?32MUSTER")};
    return Write(QStringLiteral("zwei.sta"), (Statement(QStringLiteral("12345678/1234567890"), entry)
                                              + Statement(QStringLiteral("12345678/9999999999"), entry))
                                                 .toUtf8());
  }

  QTemporaryDir fFolder;
};

TEST_F(KontoauszugImportTest, RefusedFileEndsTheRunWithTheProcessingErrorAndSavesNothing)
{
  const QStringList entry{QStringLiteral(":61:2301020102C50,00NTRF"), QStringLiteral(":86:166?20Straße")};
  const QString whole = Statement(QStringLiteral("12345678/1234567890"), entry);
  struct TCase
  {
    const char* name;
    QString path;
    std::string reason;
  };
  const TCase cases[] = {
      {"two accounts", TwoAccountFile(), "Kontoauszug enthält Daten zu mehreren Banken"},
      {"cut off", Write(QStringLiteral("kurz.sta"), whole.left(whole.indexOf(QStringLiteral(":62F:"))).toUtf8()),
       "ist unvollständig: auf den Umsatz in Zeile 5 folgt kein Schlusssaldo"},
      {"invalid booking day",
       Write(QStringLiteral("datum.sta"),
             QString(whole).replace(QStringLiteral("0102C"), QStringLiteral("0230C")).toUtf8()),
       "Zeile 5 der MT940-Datei enthält ein ungültiges Buchungsdatum 0230"},
      {"wrong charset",
       Write(QStringLiteral("zeichen.sta"), QByteArray("\xEF\xBB\xBF") + TFilterStream::ToWindows1252(whole)),
       "als UTF-8 gekennzeichnet"},
      {"1 MB details",
       Write(QStringLiteral("lang.sta"),
             Statement(QStringLiteral("12345678/1234567890"),
                       {entry[0], QStringLiteral(":86:166?20") + QString(1 << 20, QLatin1Char('x'))})
                 .toUtf8()),
       "Zeile 6 der MT940-Datei ist länger als 100.000 Zeichen."},
      {"a folder", Folder(QStringLiteral("ordner.sta")), "kann nicht gelesen werden"},
      {"no file", fFolder.filePath(QStringLiteral("fehlt.sta")),
       "Datei nicht gefunden: " + fFolder.filePath(QStringLiteral("fehlt.sta")).toStdString()},
  };
  const int protokolle = Count(QStringLiteral("Protokoll"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKontoauszug auszug;
    EXPECT_EQ(auszug.ImportFromFile(Session(), c.path), 0);
    const std::string meldung = auszug.Log().Meldung().toStdString();
    EXPECT_THAT(meldung, StartsWith("Fehler beim Verarbeiten der Datei: "));
    EXPECT_THAT(meldung, HasSubstr(c.reason));
    EXPECT_THAT(auszug.Log().Meldung().trimmed().toStdString(), EndsWith(" - Import nicht möglich."));
    EXPECT_EQ(auszug.Log().Fehlerlevel(), noxFehlerlevelFehler);
    EXPECT_THAT(auszug.Log().Text().toStdString(), HasSubstr(c.reason)); // the lines the user may open
    EXPECT_EQ(auszug.Log().ProtokollID(), 0);
    EXPECT_TRUE(auszug.Statements.empty());
    EXPECT_FALSE(Session().InTransaction());
  }
  EXPECT_EQ(Count(QStringLiteral("Protokoll")), protokolle);
  EXPECT_EQ(Count(QStringLiteral("Umsatz")), 0);
}

TEST_F(KontoauszugImportTest, ImportShowsTheJobLogAndKeepsTheRunUntilTheNext)
{
  QString titel;
  QString meldung;
  TModalDriver driver([&](TProtokollMessageDialog* dialog) {
    titel = dialog->TitelLabel->text();
    meldung = dialog->MeldungLabel->text();
    dialog->OKButton->click();
  });
  TKontoauszugImportData module;
  EXPECT_EQ(module.ImportKontoauszug(Session(), TwoAccountFile(), KontoauszugProtokollZeigen), 0);
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(titel, QStringLiteral("Umsatzimport von MT940-Datei zwei.sta"));
  EXPECT_THAT(meldung.toStdString(), StartsWith("Fehler beim Verarbeiten der Datei: Kontoauszug enthält Daten zu "
                                                "mehreren Banken - Import nicht möglich."));
  const TKontoauszug* first = module.LetzterImport();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Log().Titel(), titel);

  // in silent mode no dialog opens: the job log goes to the start-up log
  Session().SilentMode = true;
  TModalDriver none;
  EXPECT_EQ(
      module.ImportKontoauszug(Session(), fFolder.filePath(QStringLiteral("fehlt.sta")), KontoauszugProtokollZeigen),
      0);
  Session().SilentMode = false;
  EXPECT_FALSE(none.Shown());
  const QStringList& startLog = Session().ZRLog();
  EXPECT_TRUE(std::any_of(startLog.cbegin(), startLog.cend(), [](const QString& line) {
    return line.contains(QStringLiteral("Fehler beim Verarbeiten der Datei: Datei nicht gefunden: "))
           && line.contains(QStringLiteral("fehlt.sta"));
  })) << startLog.join(QLatin1Char('\n')).toStdString();
  ASSERT_NE(module.LetzterImport(), nullptr);
  EXPECT_THAT(module.LetzterImport()->Log().Meldung().toStdString(), HasSubstr("Datei nicht gefunden"));
}

// Sample statements of the first demo account: a CAMT.053 statement whose closing balance is not its
// opening balance plus its entries, or one that holds an amount with a fraction of a cent, is refused
// whole, named in the message, and leaves no line and no job log; one that adds up (across two pages,
// with reversals and debit balances) is written as it stands. An MT940 statement whose balance lines
// do not add up (a bank that writes 0,00 for both) is written with its entries, and the result and
// the saved job log say by how much the balances differ.
TEST_F(KontoauszugImportTest, AStatementThatDoesNotAddUpOrHoldsAFractionOfACentWritesNothing)
{
  struct TCase
  {
    const char* datei;
    const char* grund; // empty: written
    int zeilen;
    qint64 summe;          // cents of the lines written
    const char* warnung{}; // written with this warning
  };
  const TCase cases[] = {
      {"kontoauszug_saldo_falsch.sta", "", 2, 20950,
       "Der Kontoauszug Nr. 7/1 (Referenz AUSZUG0007) der MT940-Datei geht nicht auf: Anfangssaldo 1.000,00 und "
       "Umsätze 209,50 ergeben 1.209,50, der Schlusssaldo in Zeile 9 lautet 1.209,00. Die Salden weichen um 0,50 € "
       "ab; die Umsätze wurden trotzdem importiert. Bitte prüfen Sie den Kontoauszug."},
      {"kontoauszug_salden_null.sta", "", 1, -1235,
       "Der Kontoauszug Nr. 13/1 (Referenz STARTUMS) der MT940-Datei geht nicht auf: Anfangssaldo 0,00 und Umsätze "
       "-12,35 ergeben -12,35, der Schlusssaldo in Zeile 7 lautet 0,00. Die Salden weichen um 12,35 € ab; die "
       "Umsätze wurden trotzdem importiert. Bitte prüfen Sie den Kontoauszug."},
      {"kontoauszug_saldo_falsch.xml",
       "Der Kontoauszug \"2031-04-11-001\" der Datei \"kontoauszug_saldo_falsch.xml\" geht nicht auf: Anfangssaldo "
       "5.000,00 und Umsätze 1.167,90 ergeben 6.167,90, der Schlusssaldo (CLBD) lautet 6.176,90. Die Datei wird "
       "nicht importiert.",
       0, 0},
      {"kontoauszug_bruchteil_cent.xml",
       "Der Kontoauszug \"2031-04-10-001\" der Datei \"kontoauszug_bruchteil_cent.xml\" enthält in Datensatz 2 den "
       "Betrag \"35.125\" mit Bruchteilen eines Cents. Die Datei wird nicht importiert.",
       0, 0},
      {"kontoauszug_zwei_teile_storno.sta", "", 4, 49025},
      {"kontoauszug_saldo_stimmt.xml", "", 3, 95011},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.datei);
    const QString datei = fFolder.filePath(QString::fromLatin1(c.datei));
    ASSERT_TRUE(QFile::copy(TestSupportDir() + QStringLiteral("/data/") + QString::fromLatin1(c.datei), datei));
    const int umsaetze = Count(QStringLiteral("Umsatz"));
    const int protokolle = Count(QStringLiteral("Protokoll"));
    TKontoauszug run;
    const int geschrieben = run.ImportFromFile(Session(), datei);
    if (*c.grund) {
      EXPECT_EQ(geschrieben, 0);
      EXPECT_EQ(run.Log().Meldung().trimmed(),
                QString(QStringLiteral("Fehler beim Verarbeiten der Datei: ") + QString::fromUtf8(c.grund)
                        + QStringLiteral(" - Import nicht möglich.")));
      EXPECT_EQ(run.Log().Fehlerlevel(), noxFehlerlevelFehler);
      EXPECT_EQ(run.Log().ProtokollID(), 0);
      EXPECT_EQ(Count(QStringLiteral("Umsatz")), umsaetze);
      EXPECT_EQ(Count(QStringLiteral("Protokoll")), protokolle);
    } else {
      EXPECT_EQ(geschrieben, c.zeilen) << run.Log().Meldung().toStdString();
      const QVariantList zeilen = ExecSQLRow(
          Session(),
          QStringLiteral("SELECT count(*), sum(Betrag)::text FROM Umsatz WHERE Zeitstempel = ? AND VerleihbankID = 1"),
          {run.Zeitstempel});
      EXPECT_EQ(zeilen.value(0).toInt(), c.zeilen);
      EXPECT_EQ(TnoxBetrag::FromVariant(zeilen.value(1)).Cents(), c.summe);
      EXPECT_EQ(Count(QStringLiteral("Protokoll")), protokolle + 1);
      const QString erfolg = QString::number(c.zeilen) + QStringLiteral(" Datensätze importiert.");
      // the result the user is shown, and the job log saved with the lines
      const QVariantList gespeichert = ExecSQLRow(
          Session(),
          QStringLiteral("SELECT Meldung::text, Protokoll::text, Fehlerlevel FROM Protokoll WHERE ProtokollID = ?"),
          {run.Log().ProtokollID()});
      if (c.warnung) {
        const QString warnung = QString::fromUtf8(c.warnung);
        EXPECT_EQ(run.Log().Meldung(), erfolg + QStringLiteral("\n\n") + warnung);
        EXPECT_EQ(run.Log().Fehlerlevel(), noxFehlerlevelWarnung);
        EXPECT_EQ(gespeichert.value(0).toString(), run.Log().Meldung());
        EXPECT_TRUE(gespeichert.value(1).toString().contains(warnung)) << gespeichert.value(1).toString().toStdString();
        EXPECT_EQ(gespeichert.value(2).toInt(), noxFehlerlevelWarnung);
      } else {
        EXPECT_EQ(run.Log().Meldung(), erfolg);
        EXPECT_EQ(run.Log().Fehlerlevel(), noxFehlerlevelInfo);
      }
    }
    EXPECT_FALSE(Session().InTransaction());
  }
}

// A CAMT.053 statement of the first demo account with one credit on the given day.
QByteArray CamtStatement(const QString& msgId, const QString& tag)
{
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"
          xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
          xsi:schemaLocation="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02 camt.053.001.02.xsd">
 <BkToCstmrStmt>
  <GrpHdr><MsgId>%1</MsgId></GrpHdr>
  <Stmt><Id>1</Id><Acct><Id><IBAN>DE75512108001245126199</IBAN></Id><Svcr><FinInstnId><Nm>Bank</Nm></FinInstnId></Svcr></Acct>
   <Ntry><Amt Ccy="EUR">125.40</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>%2</Dt></BookgDt><ValDt><Dt>%2</Dt></ValDt>
    <NtryDtls><TxDtls><RltdPties><Dbtr><Nm>Kino Passage</Nm></Dbtr><DbtrAcct><Id><IBAN>DE02120300000000202051</IBAN></Id></DbtrAcct></RltdPties>
     <RmtInf><Ustrd>RE 4711</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>
  </Stmt>
 </BkToCstmrStmt>
</Document>
)")
      .arg(msgId, tag)
      .toUtf8();
}

// An archive of two statements: its lines are written with the run's time stamp and job log, and
// only then does the archive move to "importiert"; the same archive again writes nothing new.
TEST_F(KontoauszugImportTest, AnArchiveIsWrittenLoggedAndThenPutAway)
{
  const QString archiv = fFolder.filePath(QStringLiteral("auszuege.zip"));
  auto packen = [&] {
    TZipWriter zip(archiv);
    zip.Add(QStringLiteral("eins.xml"), CamtStatement(QStringLiteral("M1"), QStringLiteral("2031-03-03")));
    zip.Add(QStringLiteral("zwei.xml"), CamtStatement(QStringLiteral("M2"), QStringLiteral("2031-03-04")));
    zip.Commit();
  };
  packen();
  TKontoauszug run;
  EXPECT_EQ(run.ImportFromFile(Session(), archiv), 2) << run.Log().Meldung().toStdString();
  EXPECT_EQ(run.Log().Meldung(), QStringLiteral("2 Datensätze importiert."));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Umsatz WHERE Zeitstempel = ? AND Betrag = 125.40 "
                                      "AND VerleihbankID = 1 AND Verwendungszweck = 'RE 4711'"),
                       {run.Zeitstempel}),
            2);
  EXPECT_EQ(
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE ProtokollID = ?"), {run.Log().ProtokollID()}), 1);
  EXPECT_FALSE(QFileInfo::exists(archiv));
  EXPECT_TRUE(QFileInfo::exists(fFolder.filePath(QStringLiteral("importiert/auszuege.zip"))));

  // the same statements again: both days are in, nothing is written, the archive still goes
  packen();
  TKontoauszug again;
  EXPECT_EQ(again.ImportFromFile(Session(), archiv), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Umsatz WHERE Zeitstempel = ?"), {again.Zeitstempel}), 0);
}

// On every import path the lines and the job log are written in one transaction that is run again
// after a conflict with another workstation: met once (a deadlock), the file is in once with one
// job log that tells of it once; met every time (a serialization failure), the run ends with the
// German message and leaves no line, no job log and the archive where it lay.
TEST_F(KontoauszugImportTest, AConflictIsRunAgainOnceASecondLeavesNothing)
{
  const QStringList mt940{QStringLiteral(":61:3103050305C50,00NTRF"), QStringLiteral(":86:166?20RE 1?32MUSTER"),
                          QStringLiteral(":61:3103050305C25,00NTRF"), QStringLiteral(":86:166?20RE 2?32MUSTER")};
  const QString archiv = fFolder.filePath(QStringLiteral("konflikt.zip"));
  {
    TZipWriter zip(archiv);
    zip.Add(QStringLiteral("eins.xml"), CamtStatement(QStringLiteral("K2"), QStringLiteral("2031-03-07")));
    zip.Add(QStringLiteral("zwei.xml"), CamtStatement(QStringLiteral("K3"), QStringLiteral("2031-03-08")));
    zip.Commit();
  }
  const struct
  {
    const char* Name;
    QString Datei;
    int Zeilen;
    int Auszuege;
  } pfade[] = {
      {"MT940",
       Write(QStringLiteral("konflikt.sta"),
             Statement(QStringLiteral("51210800/1245126199"), mt940, QStringLiteral("1075,00")).toUtf8()),
       2, 1},
      {"CAMT.053",
       Write(QStringLiteral("konflikt.xml"), CamtStatement(QStringLiteral("K1"), QStringLiteral("2031-03-06"))), 1, 1},
      {"ZIP", archiv, 2, 2},
  };
  const auto konflikt = [](const char* bedingung, const char* sqlState) {
    ExecSQLCommand(QStringLiteral("CREATE SEQUENCE pg_temp.versuch"));
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION pg_temp.fnKonflikt() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$BEGIN IF %1 THEN RAISE EXCEPTION 'Konflikt' USING ERRCODE = '%2'; END IF; "
                                  "RETURN NEW; END$$")
                       .arg(QLatin1String(bedingung), QLatin1String(sqlState)));
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER trKonflikt BEFORE INSERT ON Umsatz FOR EACH ROW "
                                  "EXECUTE FUNCTION pg_temp.fnKonflikt()"));
  };
  const auto aufraeumen = [] {
    ExecSQLCommand(QStringLiteral("DROP TRIGGER trKonflikt ON Umsatz"));
    ExecSQLCommand(QStringLiteral("DROP FUNCTION pg_temp.fnKonflikt()"));
    ExecSQLCommand(QStringLiteral("DROP SEQUENCE pg_temp.versuch"));
  };
  for (const auto& pfad : pfade) {
    SCOPED_TRACE(pfad.Name);
    const int protokolle = Count(QStringLiteral("Protokoll"));

    konflikt("true", "40001");
    TKontoauszug zweimal;
    EXPECT_EQ(zweimal.ImportFromFile(Session(), pfad.Datei), 0);
    aufraeumen();
    EXPECT_THAT(zweimal.Log().Meldung().toStdString(), HasSubstr(ConcurrencyConflictText().toStdString()));
    EXPECT_EQ(zweimal.Log().Fehlerlevel(), noxFehlerlevelFehler);
    EXPECT_EQ(zweimal.Log().ProtokollID(), 0);
    EXPECT_EQ(Count(QStringLiteral("Protokoll")), protokolle);
    EXPECT_EQ(Count(QStringLiteral("Umsatz")), 0);
    EXPECT_TRUE(QFileInfo::exists(pfad.Datei));
    EXPECT_FALSE(Session().InTransaction());

    konflikt("nextval('pg_temp.versuch') = 1", "40P01");
    TKontoauszug einmal;
    EXPECT_EQ(einmal.ImportFromFile(Session(), pfad.Datei), pfad.Zeilen) << einmal.Log().Meldung().toStdString();
    aufraeumen();
    EXPECT_EQ(einmal.Log().Meldung(), QStringLiteral("%1 Datensätze importiert.").arg(pfad.Zeilen));
    EXPECT_EQ(Count(QStringLiteral("Umsatz")), pfad.Zeilen);
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Umsatz WHERE Zeitstempel = ?"), {einmal.Zeitstempel}),
              pfad.Zeilen);
    EXPECT_EQ(Count(QStringLiteral("Protokoll")), protokolle + 1);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Protokoll FROM Protokoll WHERE ProtokollID = ?"),
                            {einmal.Log().ProtokollID()}),
              einmal.Log().Lines().join(QStringLiteral("\r\n")));
    const QStringList lines = einmal.Log().Lines();
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QString& line) { return line.startsWith(QStringLiteral("Importiere Umsätze")); }),
              pfad.Auszuege);
    EXPECT_EQ(lines.count(QStringLiteral("%1 von %1 Datensätzen weggeschrieben.").arg(pfad.Zeilen)), 1);
    ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz"));
  }
  EXPECT_TRUE(QFileInfo::exists(fFolder.filePath(QStringLiteral("importiert/konflikt.zip"))));
}

// The :86: lines of the sample carry the text-key supplement ?34 after the name and the further
// purpose lines ?60..?63, wrapped over several lines as banks write them: the payer's name is the
// name fields ?32 and ?33 alone, and the further purpose lines go to the purpose.
TEST_F(KontoauszugImportTest, ThePayersNameIsTheNameFieldsAlone)
{
  TKontoauszug run;
  ASSERT_EQ(run.ImportFromFile(Session(), Sample("kontoauszug_textschluessel.sta")), 2)
      << run.Log().Meldung().toStdString();
  QStringList zeilen;
  QSqlQuery query = Session().Run(QStringLiteral("SELECT Kontoinhaber, Bankkennung, Kontonummer, Verwendungszweck "
                                                 "FROM Umsatz WHERE Zeitstempel = ? ORDER BY UmsatzID"),
                                  {run.Zeitstempel});
  while (query.next())
    zeilen << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toString()}
                  .join(QStringLiteral(" | "));
  EXPECT_EQ(zeilen, (QStringList{QStringLiteral("KINO PASSAGE GMBH | GENODEF1S04 | DE02120300000000202051 | "
                                                "EREF+RE2031-0412 \r\nSVWZ+Filmmiete KW 14"),
                                 QStringLiteral("FILMTHEATER AM MARKT GMBH UND CO KG | BYLADEM1001 | "
                                                "DE44500105175407324931 | RE 2031-0415 Abschlag Spielwoche 14 und 15 "
                                                "Restzahlung folgt mit RE 2031-0416")}));
}

// An import given another workstation's session writes its lines and its job log there, in that
// session's transaction: an open transaction of this session, rolled back, takes none of them.
TEST_F(KontoauszugImportTest, AnImportOnAnotherSessionWritesItsLinesAndJobLogThere)
{
  const QString datei = Sample("kontoauszug_saldo_stimmt.xml");
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  TKontoauszug run;
  {
    TTransactionScope offen(Session());
    ASSERT_EQ(run.ImportFromFile(*andere, datei), 3) << run.Log().Meldung().toStdString();
    EXPECT_FALSE(andere->InTransaction());
  }
  EXPECT_EQ(ExecSQL(Session(), QStringLiteral("SELECT count(*) FROM Umsatz WHERE Zeitstempel = ?"), {run.Zeitstempel}),
            3);
  ASSERT_GT(run.Log().ProtokollID(), 0);
  EXPECT_EQ(ExecSQLString(Session(), QStringLiteral("SELECT Meldung FROM Protokoll WHERE ProtokollID = ?"),
                          {run.Log().ProtokollID()}),
            QStringLiteral("3 Datensätze importiert."));
}

// The message stands in the window whole: wrapped to its width, and not cut off by the window.
bool ShownWhole(const QLabel& label)
{
  return label.height() >= label.heightForWidth(label.width()) && label.visibleRegion() == QRegion(label.rect());
}

// A statement of eight booking days imported a second time: every day is refused, and the result
// window names all eight in its message and shows the message whole.
TEST_F(KontoauszugImportTest, TheResultNamesEveryRefusedDayAndIsShownWhole)
{
  const QString datei = Sample("kontoauszug_acht_tage.sta");
  TKontoauszug erster;
  ASSERT_EQ(erster.ImportFromFile(Session(), datei), 8) << erster.Log().Meldung().toStdString();

  QString meldung;
  bool ganz = false;
  TModalDriver driver([&](TProtokollMessageDialog* dialog) {
    meldung = dialog->MeldungLabel->text();
    ganz = ShownWhole(*dialog->MeldungLabel);
    dialog->OKButton->click();
  });
  TKontoauszugImportData module;
  EXPECT_EQ(module.ImportKontoauszug(Session(), datei, KontoauszugProtokollZeigen), 0);
  EXPECT_TRUE(driver.Shown());
  const QString grund = QStringLiteral("Für die Buchungsdaten 03.03.2031, 04.03.2031, 05.03.2031, 06.03.2031, "
                                       "07.03.2031, 08.03.2031, 09.03.2031 und 10.03.2031 sind bereits Umsätze "
                                       "vorhanden. Umsätze zu diesen Daten werden nicht importiert.");
  EXPECT_EQ(meldung, QStringLiteral("0 Datensätze importiert.\r\n") + grund);
  EXPECT_TRUE(ganz) << "the message is cut off";
  // the saved job log tells the same
  ASSERT_NE(module.LetzterImport(), nullptr);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Protokoll FROM Protokoll WHERE ProtokollID = ?"),
                          {module.LetzterImport()->Log().ProtokollID()}),
            grund + QStringLiteral("\r\n0 von 8 Datensätzen weggeschrieben."));
  EXPECT_EQ(Count(QStringLiteral("Umsatz")), 8);
}

} // namespace
