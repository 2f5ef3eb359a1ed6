// The dunning letters' report host (no rows: no file; the ".pdf" extension; company 0 as the active
// company of both data sources; failures reported to the caller) and the dunning dialog: its lists and
// country groups, the account statement of a preset operator, the credit kind, an empty selection and
// a PDF run that is shown and raises the levels.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/reports/ReportDesignerForm.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "payments/collection/MahnungFilterDialogV3Unit.h"
#include "platform/report/PdfProbe.h"
#include "shell/VerleihDataUnit.h"
#include "support/MahnbriefText.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestRoles.h"
#include "support/UrlCatcher.h"

#include "MahnungFixture.h"
#include "ui_MahnungFilterDialogV3.h"
#include "ui_ReportDesignerForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace {

// The reading of letters that the money check relies on: letters of one PDF split at their
// headers (customer number, level, title), rows with and without amounts and with their interest,
// the totals, or none at all in a letter that asks only for missing settlements; a letter that lacks
// one total, has a row with too few amounts or a booking number twice says so instead of guessing.
TEST(TMahnbriefTextTest, ReadsEveryLetterAndNamesWhatItCannotRead)
{
  const QString text =
      QStringLiteral("Erste Kino GmbH                 Datum         15.12.2026\n"
                     "Weg 1                           Kunde         10001\n"
                     "10115 Berlin                    Mahnstufe     3\n"
                     "2. Mahnung\n"
                     "TB-Nr.   Film / Theater     Re.-Nr.    Betrag €    Zahlung €    offen €\n"
                     "1-1/26   Film 2,50          17         1.190,00       500,00     690,00\n"
                     "         Kino, Ort (01.01.2026 - 07.01.2026)      zzgl. Verzugszinsen      18,40\n"
                     "2-1/26   Film               \u00a0                                 Abrechnung fehlt\n"
                     "3-1/26   Film               18             0,00        30,00     \u221230,00\n"
                     "                  Summe offene Beträge         660,00 €\n"
                     "                  Verzugszinsen                 18,40 €\n"
                     "                  Mahngebühr                    10,00 €\n"
                     "                  Zu zahlen                    688,40 €\n"
                     "\f10115 Berlin                    Kunde         10002\n"
                     "4-2/26   Film               19           119,00        0,00\n"
                     "4-2/26   Film               19           119,00        0,00     119,00\n"
                     "                  Summe offene Beträge         119,00 €\n"
                     "                  Verzugszinsen                  0,00 €\n"
                     "                  Mahngebühr                     0,00 €\n"
                     "\f10115 Berlin                    Kunde\n"
                     "Zahlungserinnerung\n"
                     "5-1/26   Film                                                 Abrechnung fehlt\n"
                     "Bitte senden Sie uns die fehlenden Abrechnungen innerhalb von 10 Tagen.\n");
  const QList<TMahnbrief> briefe = MahnbriefeAusText(text);
  ASSERT_EQ(briefe.size(), 3);
  const TMahnbrief& erster = briefe[0];
  EXPECT_EQ(erster.Kunde, QStringLiteral("10001"));
  EXPECT_EQ(erster.Mahnstufe, 3);
  EXPECT_EQ(erster.Titel, QStringLiteral("2. Mahnung"));
  EXPECT_EQ(erster.ZeilenZinsen.keys(), QStringList{QStringLiteral("1-1/26")});
  EXPECT_EQ(erster.ZeilenZinsen.value(QStringLiteral("1-1/26")).ToText(), QStringLiteral("18.40"));
  EXPECT_TRUE(erster.Fehler.isEmpty()) << erster.Fehler.join(u'\n').toStdString();
  EXPECT_EQ(erster.Zeilen.keys(), (QStringList{QStringLiteral("1-1/26"), QStringLiteral("3-1/26")}));
  EXPECT_EQ(erster.Zeilen.value(QStringLiteral("1-1/26")).ToText(), QStringLiteral("690.00"));
  EXPECT_EQ(erster.Rechnungsbetraege.value(QStringLiteral("1-1/26")).ToText(), QStringLiteral("1190.00"));
  EXPECT_EQ(erster.Zahlungen.value(QStringLiteral("1-1/26")).ToText(), QStringLiteral("500.00"));
  EXPECT_EQ(erster.Zeilen.value(QStringLiteral("3-1/26")).ToText(), QStringLiteral("-30.00"));
  EXPECT_EQ(erster.OhneBetrag, QStringList{QStringLiteral("2-1/26")});
  EXPECT_EQ(erster.SummeOffen.ToText(), QStringLiteral("660.00"));
  EXPECT_EQ(erster.Zinsen.ToText(), QStringLiteral("18.40"));
  EXPECT_EQ(erster.Gebuehr.ToText(), QStringLiteral("10.00"));
  EXPECT_EQ(erster.ZuZahlen.ToText(), QStringLiteral("688.40"));
  const TMahnbrief& zweiter = briefe[1];
  EXPECT_EQ(zweiter.Kunde, QStringLiteral("10002"));
  EXPECT_EQ(zweiter.Mahnstufe, -1);
  EXPECT_EQ(zweiter.Fehler.size(), 3) << zweiter.Fehler.join(u'\n').toStdString();
  for (const char* teil : {"4-2/26: 2 statt 3", "4-2/26 steht mehrfach", "Zu zahlen fehlt"})
    EXPECT_TRUE(zweiter.Fehler.join(u'\n').contains(QString::fromUtf8(teil))) << teil;
  // a letter that asks only for a missing settlement prints no totals at all
  EXPECT_TRUE(briefe[0].MitSummen);
  EXPECT_FALSE(briefe[2].MitSummen);
  EXPECT_TRUE(briefe[2].Fehler.isEmpty()) << briefe[2].Fehler.join(u'\n').toStdString();
  EXPECT_EQ(briefe[2].OhneBetrag, QStringList{QStringLiteral("5-1/26")});
  EXPECT_EQ(briefe[2].Kunde, QString());
  EXPECT_EQ(briefe[2].Titel, QStringLiteral("Zahlungserinnerung"));
  // one letter is expected of a print job's document, and a PDF that cannot be read is named
  EXPECT_FALSE(MahnbriefLesen(QByteArray("kein PDF")).Fehler.isEmpty());
}

class TMahnungFormTest : public TMahnungFixture
{
protected:
  QString Vorlagendatei() const
  {
    return QDir(TGRIMData::CacheFolder(QStringLiteral("Fast")))
        .filePath(QString::number(Vorlage(QStringLiteral("Mahnung"))) + kReportTemplateExtension);
  }
  QTemporaryDir fDir;
};

TEST_F(TMahnungFormTest, NoRowsWritesNoFileAndLeavesAnOlderOneUntouched)
{
  const QString out = fDir.filePath(QStringLiteral("mahnung.pdf"));
  QFile alt(out);
  ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
  alt.write("alt");
  alt.close();
  TMahnungForm host;
  EXPECT_TRUE(host.ExecuteReport(Vorlagendatei(), out, QStringLiteral("SELECT * FROM qryMahnung WHERE 1 = 0"), 0, 0));
  ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
  EXPECT_EQ(alt.readAll(), QByteArray("alt"));
}

TEST_F(TMahnungFormTest, RendersUnderThePdfNameWithTheActiveCompanyForCompanyZero)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Host Kino"));
  NeuerEinsatz(betreiber, TZustand::OffenFaellig);
  TTempTableData::Instance().CreateMahnungTempTable(QStringLiteral("WHERE FilmID = ") + QString::number(FilmID),
                                                    QDate::currentDate(), false);
  const QString out = fDir.filePath(QStringLiteral("brief.txt"));
  TMahnungForm host;
  ASSERT_TRUE(host.ExecuteReport(Vorlagendatei(), out, QStringLiteral("SELECT * FROM pg_temp.tmp_mahnung"), 0, 0))
      << host.LastError().toStdString();
  EXPECT_FALSE(QFile::exists(out));
  QFile pdf(fDir.filePath(QStringLiteral("brief.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  const int aktiv = ExecSQLInt(QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1"));
  ASSERT_GT(aktiv, 0);
  EXPECT_EQ(host.FirmaQuery.Value(0, QStringLiteral("FirmaID")).toInt(), aktiv);
  const QVariantList erwartet =
      ExecSQLRow(*noxGlobals, QStringLiteral("SELECT * FROM procVerleihdaten(?, ?)"), {aktiv, aktiv});
  ASSERT_EQ(host.procVerleihDaten.RowCount(), 1);
  EXPECT_EQ(host.procVerleihDaten.Value(0, QStringLiteral("VerleihID")), erwartet.at(0));
  EXPECT_EQ(host.procVerleihDaten.Value(0, QStringLiteral("FirmaID")).toInt(), aktiv);
  EXPECT_EQ(host.MahnungQuery.RowCount(), 1);
}

TEST_F(TMahnungFormTest, FailuresReachTheCallerAndLeaveNoFile)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Fehler Kino"));
  NeuerEinsatz(betreiber, TZustand::OffenFaellig);
  TTempTableData::Instance().CreateMahnungTempTable(QStringLiteral("WHERE FilmID = ") + QString::number(FilmID),
                                                    QDate::currentDate(), false);
  TFormServicesRecorder meldungen;
  const QString out = fDir.filePath(QStringLiteral("fehler.pdf"));
  TMahnungForm host;
  EXPECT_FALSE(host.ExecuteReport(fDir.filePath(QStringLiteral("fehlt.xml")), out,
                                  QStringLiteral("SELECT * FROM pg_temp.tmp_mahnung"), 0, 0));
  EXPECT_FALSE(host.LastError().isEmpty());
  EXPECT_FALSE(host.ExecuteReport(Vorlagendatei(), out, QStringLiteral("SELECT * FROM keine_tabelle"), 0, 0));
  EXPECT_FALSE(host.LastError().isEmpty());
  EXPECT_FALSE(QFile::exists(out));
  // the host leaves showing to its caller
  EXPECT_TRUE(meldungen.Messages.isEmpty());
  EXPECT_TRUE(meldungen.Errors.isEmpty());
  // through the query engine the reason arrives as the error
  try {
    TGRIMData::Instance().ExecuteMahnung(Vorlage(QStringLiteral("Mahnung")), out, QStringLiteral(" WHERE nichtda = 1"),
                                         0, 0, false);
    ADD_FAILURE() << "no error";
  } catch (const ENoxError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("nichtda"))) << e.Message().toStdString();
  }
}

std::string MahnFormBetrag(const TnoxBetrag& betrag)
{
  return betrag.ToText().toStdString();
}

// Both templates of the folder over the demo's letter rows, through the query engine as the run
// calls it: one letter per recipient, the chain for an operator whose letters go to its chain.
// Every dunning letter, read back from the PDF, asks for the remainders of its engagements as
// qryEinsatz computes them (booked interest on arrears included) and its fee, shows the interest
// as a positive amount, and its rows, the interest and the fee add up to "Zu zahlen".
TEST_F(TMahnungFormTest, BothTemplatesRenderTheDemoLettersOfEveryRecipient)
{
  TMahnungAuswahl alle;
  alle.NichtFaellige = true;
  TTempTableData::Instance().CreateMahnungTempTable(BuildMahnungSQL(alle), QDate::currentDate(), false);
  // a fee for one recipient, so that the amount to pay adds all three parts
  ExecSQLCommand(QStringLiteral("UPDATE pg_temp.tmp_mahnung SET Mahnkosten = 15.00 "
                                "WHERE BetreiberID = (SELECT MIN(BetreiberID) FROM pg_temp.tmp_mahnung)"));
  // the letters' rows by booking number, with the engagements' computed amounts
  struct TDemoZeile
  {
    int BetreiberID = 0;
    TnoxBetrag Gebuehr;
    TnoxBetrag Restbetrag;
    TnoxBetrag Verzugszins;
  };
  QMap<QString, TDemoZeile> zeilen;
  QSqlQuery rows = noxGlobals->Run(QStringLiteral(
      "SELECT m.TBAnzeige, m.BetreiberID, m.Mahnkosten::text, COALESCE(e.Restbetrag, 0)::text, "
      "COALESCE(e.Verzugszins, 0)::text FROM pg_temp.tmp_mahnung m JOIN qryEinsatz e ON e.EinsatzID = m.EinsatzID"));
  while (rows.next()) {
    const QString nummer = rows.value(0).toString();
    ASSERT_FALSE(zeilen.contains(nummer)) << nummer.toStdString();
    zeilen.insert(nummer,
                  {rows.value(1).toInt(), TnoxBetrag::FromText(rows.value(2).toString()),
                   TnoxBetrag::FromText(rows.value(3).toString()), TnoxBetrag::FromText(rows.value(4).toString())});
  }
  QSet<int> betreiber;
  for (const TDemoZeile& z : zeilen)
    betreiber.insert(z.BetreiberID);
  ASSERT_GT(betreiber.size(), 2);
  const QString ablage = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
  for (const QString& name : {QStringLiteral("Mahnung"), QStringLiteral("Kontoauszug")}) {
    SCOPED_TRACE(name.toStdString());
    const QString out = fDir.filePath(name + QStringLiteral(".pdf"));
    TGRIMData::Instance().ExecuteMahnung(Vorlage(name), out, QString(), 0, 0, false);
    const QString text = PdfText(out).simplified();
    for (const QString& e : {QStringLiteral("Hansa Kino Hamburg KG"), QStringLiteral("Kinowelt Gruppe"),
                             QStringLiteral("Kinowelt Berlin GmbH"), QStringLiteral("Buchhaltung")})
      EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString();
    // a missing settlement is said once per row: in place of the amounts, or as the remark of a
    // row that shows amounts (the statement shows none for such a row)
    const int fehlt = ExecSQLInt(
        name == QLatin1String("Mahnung")
            ? QStringLiteral("SELECT count(*) FROM pg_temp.tmp_mahnung WHERE (TBStatusNeu = 3 AND Restbetrag = 0) "
                             "OR Bemerkung = 'Abrechnung fehlt'")
            : QStringLiteral("SELECT count(*) FROM pg_temp.tmp_mahnung WHERE TBStatusNeu = 3"));
    EXPECT_GT(fehlt, 0);
    EXPECT_EQ(text.count(QStringLiteral("Abrechnung fehlt")), fehlt);
    if (!ablage.isEmpty()) {
      QDir().mkpath(ablage);
      QFile::remove(QDir(ablage).filePath(QStringLiteral("demo-") + name + QStringLiteral(".pdf")));
      QFile::copy(out, QDir(ablage).filePath(QStringLiteral("demo-") + name + QStringLiteral(".pdf")));
    }
    if (name != QLatin1String("Mahnung"))
      continue;
    QFile pdf(out);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QList<TMahnbrief> briefe = MahnbriefeLesen(pdf.readAll());
    EXPECT_EQ(briefe.size(), betreiber.size());
    QSet<int> gelesen;
    bool kinowelt = false;
    for (const TMahnbrief& brief : briefe) {
      SCOPED_TRACE(brief.Kunde.toStdString());
      EXPECT_TRUE(brief.Fehler.isEmpty()) << brief.Fehler.join(u'\n').toStdString();
      const QStringList nummern = brief.Zeilen.keys() + brief.OhneBetrag;
      ASSERT_FALSE(nummern.isEmpty());
      const int id = zeilen.value(nummern.first()).BetreiberID;
      EXPECT_FALSE(gelesen.contains(id)) << "two letters for operator " << id;
      // the header names the operator's customer number and the highest level of its items
      EXPECT_EQ(brief.Kunde, ExecSQLString(QStringLiteral("SELECT COALESCE(Kundennummer::text, '') FROM Betreiber "
                                                          "WHERE BetreiberID = ?"),
                                           {id}));
      EXPECT_EQ(brief.Mahnstufe, ExecSQLInt(QStringLiteral("SELECT max(Mahnstufe) FROM pg_temp.tmp_mahnung "
                                                           "WHERE BetreiberID = ?"),
                                            {id}));
      gelesen.insert(id);
      TnoxBetrag restbetraege;
      TnoxBetrag zinsen;
      TnoxBetrag offen;
      TnoxBetrag gebuehr;
      for (const QString& nummer : nummern) {
        SCOPED_TRACE(nummer.toStdString());
        ASSERT_TRUE(zeilen.contains(nummer));
        const TDemoZeile& z = zeilen[nummer];
        EXPECT_EQ(z.BetreiberID, id);
        restbetraege += z.Restbetrag;
        zinsen -= z.Verzugszins;
        gebuehr = z.Gebuehr;
        if (brief.Zeilen.contains(nummer)) {
          offen += brief.Zeilen.value(nummer);
          if (z.Verzugszins == TnoxBetrag()) {
            EXPECT_EQ(MahnFormBetrag(brief.Zeilen.value(nummer)), MahnFormBetrag(z.Restbetrag));
          }
        } else {
          // a row without amounts has nothing open
          EXPECT_EQ(MahnFormBetrag(z.Restbetrag), "0.00");
        }
      }
      EXPECT_EQ(nummern.size(), std::count_if(zeilen.cbegin(), zeilen.cend(),
                                              [id](const TDemoZeile& z) { return z.BetreiberID == id; }));
      // a letter without totals is one that asks for missing settlements only
      if (!brief.MitSummen) {
        EXPECT_FALSE(brief.OhneBetrag.isEmpty());
        EXPECT_LE(restbetraege + gebuehr, TnoxBetrag());
        continue;
      }
      EXPECT_EQ(MahnFormBetrag(brief.Zinsen), MahnFormBetrag(zinsen));
      EXPECT_EQ(MahnFormBetrag(brief.Gebuehr), MahnFormBetrag(gebuehr));
      EXPECT_EQ(MahnFormBetrag(brief.ZuZahlen), MahnFormBetrag(restbetraege + gebuehr));
      EXPECT_EQ(MahnFormBetrag(brief.SummeOffen), MahnFormBetrag(offen));
      EXPECT_EQ(MahnFormBetrag(brief.SummeOffen + brief.Zinsen + brief.Gebuehr), MahnFormBetrag(brief.ZuZahlen));
      // the demo's one engagement with booked interest
      if (ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?"), {id})
          == QLatin1String("Kinowelt Berlin GmbH")) {
        kinowelt = true;
        EXPECT_EQ(MahnFormBetrag(brief.Zinsen), "18.40");
      }
    }
    EXPECT_TRUE(kinowelt);
  }
}

TEST_F(TMahnungFormTest, DesignerOpensOverTheLettersDatasetsOfTheActiveCompany)
{
  TFormServicesRecorder meldungen;
  TMahnungForm host;
  bool gezeigt = false;
  TModalDriver designer([&](TReportDesignerForm* form) {
    gezeigt = true;
    form->Panel()->SchliessenButton->click();
  });
  // closed without changes: nothing saved
  EXPECT_FALSE(host.DesignReport(Vorlagendatei(), QStringLiteral("SELECT * FROM qryMahnung LIMIT 3")));
  EXPECT_TRUE(gezeigt);
  EXPECT_EQ(host.FirmaQuery.Value(0, QStringLiteral("FirmaID")).toInt(),
            ExecSQLInt(QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1")));
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(' ').toStdString();
}

// The dunning designer is free for the product administrators (role zradmin), who need not own the
// database, and restricted for every other user; the print-job designer keeps its own rule.
TEST_F(TMahnungFormTest, OnlyMembersOfZradminDesignTheLettersWithoutRestriction)
{
  TTestRoles roles;
  const struct
  {
    const char* Wer;
    const char* Rollen;
    bool Eingeschraenkt;
  } faelle[] = {{"Produktadministrator", "zrrole,zradmin", false}, {"Benutzer", "zrrole", true}};
  for (const auto& c : faelle) {
    SCOPED_TRACE(c.Wer);
    TnoxConnectionParams params = fDatabase->Params();
    params.User = roles.Create(QStringLiteral("mahnentwurf"), QString::fromUtf8(c.Rollen));
    TnoxGlobals session;
    session.Connect(params);
    TUseSession use(session);
    // as the login decides who the user is
    const TVerleihData daten;
    session.SetUserIsAdmin(daten.IsAdmin());
    session.SetUserIsZRAdmin(daten.IsZRAdmin());
    ASSERT_FALSE(session.UserIsAdmin());
    TFormServicesRecorder meldungen;
    int gezeigt = 0;
    bool eingeschraenkt = !c.Eingeschraenkt;
    bool ladenSichtbar = c.Eingeschraenkt;
    TModalDriver designer([&](TReportDesignerForm* form) {
      ++gezeigt;
      eingeschraenkt = form->Restricted();
      ladenSichtbar = !form->Panel()->LadenButton->isHidden();
      form->Panel()->SchliessenButton->click();
    });
    TMahnungForm host;
    EXPECT_FALSE(host.DesignReport(Vorlagendatei(), QStringLiteral("SELECT * FROM qryMahnung LIMIT 3")));
    EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
    ASSERT_EQ(gezeigt, 1);
    EXPECT_EQ(eingeschraenkt, c.Eingeschraenkt);
    EXPECT_EQ(ladenSichtbar, !c.Eingeschraenkt);
    // the host's rule ends with its designer
    EXPECT_TRUE(TReportForm::DesignerRestricted());
  }
}

class TMahnungFilterDialogTest : public TMahnungFixture
{
protected:
  void SetUp() override
  {
    TMahnungFixture::SetUp();
    // the pick lists read the session's caches, as in the program
    fCaches = LoadSessionCaches(Session());
    Meldungen = std::make_unique<TFormServicesRecorder>();
  }
  void TearDown() override
  {
    EXPECT_TRUE(Meldungen->Errors.isEmpty()) << Meldungen->Errors.join(u'|').toStdString();
    Meldungen.reset();
    fCaches.reset();
    TMahnungFixture::TearDown();
  }
  std::unique_ptr<TFormServicesRecorder> Meldungen;

private:
  std::unique_ptr<TVirtualTableData> fCaches;
};

TEST_F(TMahnungFilterDialogTest, ListsGroupsAndTheAccountStatementOfAPresetOperator)
{
  TMahnungFilterDialogV3 dialog;
  dialog.SetBetreiberID(2);
  dialog.show();
  QCoreApplication::processEvents();
  Ui::MahnungFilterDialogV3& ui = dialog.Controls();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mahnung-Filter"));
  EXPECT_EQ(ui.ReportButton->text(), QStringLiteral("&Drucken"));
  EXPECT_EQ(ui.ArtRadioGroup->ItemIndex(), 0);
  EXPECT_FALSE(ui.MahnstufeCheckBox->isChecked());
  EXPECT_TRUE(ui.MahnstufeZeitraumCheckBox->isChecked());
  EXPECT_FALSE(ui.DruckjobsCheckBox->isChecked());
  EXPECT_EQ(ui.DateTimePicker->date(), QDate::currentDate());
  // the five country groups follow the countries, none chosen
  const int n = ui.VerleihlandComboBox->count();
  ASSERT_GT(n, 6);
  EXPECT_EQ(ui.VerleihlandComboBox->currentIndex(), 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ui.VerleihlandComboBox->itemData(n - 5 + i).toInt(), 10001 + i);
    EXPECT_EQ(ui.VerleihlandComboBox->itemText(n - 5 + i), VerleihlandGruppeText(10001 + i));
  }
  // both templates of the folder
  EXPECT_EQ(ui.FormularComboBox->count(), 2);
  // statement mode: the operator chosen, items not yet due included, and the preset consumed
  EXPECT_EQ(ui.BetreiberComboBox->currentData().toInt(), 2);
  EXPECT_TRUE(ui.MS0CheckBox->isChecked());
  EXPECT_EQ(dialog.BetreiberID(), 0);
  EXPECT_EQ(dialog.Auswahl().BetreiberID, 2);
  EXPECT_EQ(dialog.Auswahl().KonzernID, -1);
  ui.VerleihlandComboBox->setCurrentIndex(n - 4);
  EXPECT_EQ(dialog.Auswahl().VerleihlandKey, 10002);
  KeepScreenshot(dialog, QStringLiteral("mahnung-filter.png"));
  // the credit kind neither raises nor stores letters
  ui.MahnstufeCheckBox->setChecked(true);
  ui.DruckjobsCheckBox->setChecked(true);
  ui.ArtRadioGroup->SetItemIndex(3);
  EXPECT_FALSE(ui.MahnstufeCheckBox->isChecked() || ui.MahnstufeCheckBox->isEnabled());
  EXPECT_FALSE(ui.DruckjobsCheckBox->isChecked() || ui.DruckjobsCheckBox->isEnabled());
  ui.ArtRadioGroup->SetItemIndex(1);
  EXPECT_TRUE(ui.MahnstufeCheckBox->isEnabled());
  EXPECT_TRUE(ui.DruckjobsCheckBox->isEnabled());
}

// On the demo's operators, which the pick list's cache holds: Limmat (6) has no missing settlement;
// Hansa (2) misses the settlement of engagement 3 and has engagement 18 open but not yet due.
TEST_F(TMahnungFilterDialogTest, EmptySelectionSaysSoAndARunShowsTheLettersAndRaisesTheLevels)
{
  ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT Mahnstufe + 10 * TBStatusNeu FROM qryMahnung WHERE EinsatzID = 3")), 30);
  ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT Mahnstufe + 10 * TBStatusNeu FROM qryMahnung WHERE EinsatzID = 18")), 40);
  TMahnungFilterDialogV3 dialog;
  dialog.SetBetreiberID(6);
  dialog.show();
  QCoreApplication::processEvents();
  Ui::MahnungFilterDialogV3& ui = dialog.Controls();
  ASSERT_EQ(ui.BetreiberComboBox->currentData().toInt(), 6);
  ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("Mahnung")));
  TFormServicesRecorder& meldungen = *Meldungen;
  TUrlCatcher desktop(QStringLiteral("file"));
  // missing settlements only: this operator has none
  ui.ArtRadioGroup->SetItemIndex(1);
  ui.MahnstufeCheckBox->setChecked(true);
  EXPECT_FALSE(dialog.ReportButtonClick());
  EXPECT_EQ(meldungen.Messages, QStringList{QStringLiteral("Keine Datensätze für Mahnung gefunden")});
  EXPECT_FALSE(ui.MahnstufeCheckBox->isChecked());
  EXPECT_TRUE(ui.ReportButton->isEnabled());
  EXPECT_TRUE(ui.SchliessenButton->isEnabled());
  EXPECT_TRUE(desktop.Opened.isEmpty());

  ui.BetreiberComboBox->setCurrentIndex(ui.BetreiberComboBox->findData(2));
  ui.ArtRadioGroup->SetItemIndex(0);
  ui.MahnstufeCheckBox->setChecked(true);
  EXPECT_TRUE(dialog.ReportButtonClick()) << meldungen.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(dialog.SQLWhere().endsWith(QStringLiteral(" AND BetreiberID = 2")));
  ASSERT_EQ(desktop.Opened.size(), 1);
  EXPECT_TRUE(desktop.Opened.at(0).toLocalFile().endsWith(QStringLiteral(".pdf")));
  // the missing settlement rises, the item not yet due is listed but not raised
  EXPECT_EQ(Mahnstufe(3), 1);
  EXPECT_EQ(Mahnstufe(18), 0);
  EXPECT_FALSE(ui.MahnstufeCheckBox->isChecked());
  EXPECT_TRUE(ui.Panel->text().isEmpty());
  // a second run without the box checked again raises nothing
  EXPECT_TRUE(dialog.ReportButtonClick());
  EXPECT_EQ(Mahnstufe(3), 1);
}

// The only operator of the chosen film owes nothing: the dialog names it instead of reporting an
// empty selection, and shows no letter.
TEST_F(TMahnungFilterDialogTest, AnOperatorWithNothingToPayIsNamedAndGetsNoLetter)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Ausgeglichen Kino"));
  NeuerEinsatz(betreiber, TZustand::OffenFaellig);
  Zahlen(NeuerEinsatz(betreiber, TZustand::OffenFaellig), GetServerDate().addDays(-5), "238.00");
  TMahnungFilterDialogV3 dialog;
  dialog.show();
  QCoreApplication::processEvents();
  Ui::MahnungFilterDialogV3& ui = dialog.Controls();
  ui.VerleihFilmFrame->SetFilmID(FilmID);
  ASSERT_EQ(dialog.Auswahl().FilmID, FilmID);
  ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("Mahnung")));
  TUrlCatcher desktop(QStringLiteral("file"));
  EXPECT_FALSE(dialog.ReportButtonClick());
  EXPECT_EQ(Meldungen->Messages, QStringList{MahnungOhneForderungText({QStringLiteral("Ausgeglichen Kino")})});
  EXPECT_TRUE(desktop.Opened.isEmpty());
}

// Another workstation sets the level of Hansa's engagement 3 while the letters are rendered: the run
// leaves it as that one set it and names it in one message once it is done.
TEST_F(TMahnungFilterDialogTest, ALevelChangedMeanwhileIsKeptAndNamedAfterTheRun)
{
  TMahnungFilterDialogV3 dialog;
  dialog.SetBetreiberID(2);
  dialog.show();
  QCoreApplication::processEvents();
  Ui::MahnungFilterDialogV3& ui = dialog.Controls();
  ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("Mahnung")));
  ui.MahnstufeCheckBox->setChecked(true);
  TUrlCatcher desktop(QStringLiteral("file"));
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryMahnung WHERE EinsatzID = 3"));
  TGRIMSteps& steps = TGRIMData::Instance().Steps;
  const auto host = steps.MahnungReport;
  steps.MahnungReport = [&](const QString& t, const QString& out, const QString& sql, int firma, int verleih) {
    ExecSQLCommand(*NewSession(), QStringLiteral("UPDATE Einsatz SET Mahnstufe = 4 WHERE EinsatzID = 3"));
    return host(t, out, sql, firma, verleih);
  };
  EXPECT_TRUE(dialog.ReportButtonClick());
  steps.MahnungReport = host;
  EXPECT_EQ(desktop.Opened.size(), 1);
  EXPECT_EQ(Meldungen->Messages, QStringList{MahnstufenNichtErhoehtText({tb})});
  EXPECT_EQ(Mahnstufe(3), 4);
}

} // namespace
