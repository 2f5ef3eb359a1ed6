// The trailer list (its condition, the run through the query-engine seam and the stamp of the
// reported trailers only after a successful run) and the label export of operator addresses.

#include "EinsatzRecordTestSupport.h"
#include "engagements/EtikettenFilterDialogUnit.h"
#include "engagements/TrailerlisteDruckenUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/Screenshots.h"

#include "ui_EtikettenFilterForm.h"
#include "ui_TrailerlisteFilterDialog.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

// Two fixtures check reports against a database by swapping form and report services for lambdas
// that record. In the trailer half, SetUp books four engagements, Dialog() presets the choices,
// and Report() reaches the ExecRADO lambda, which keeps the order and reads tmp_Trailerliste at
// that moment; Gemeldet() then shows what was stamped. In the label half, Betreiber() inserts
// operators with chosen gaps and Form() points the filter form at them, so file bytes, line counts
// and clipboard text can be compared. Each TearDown resets the replaced services before the base
// class cleans up, because the lambdas capture the fixture.
class TTrailerlisteTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    noxFormServices().ShowMessage = [this](const QString& text) { Meldungen.append(text); };
    // An ENoxError carries its text as a QString, so the cast comes first; other exceptions offer
    // only the bytes of what().
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      const auto* nox = dynamic_cast<const ENoxError*>(&error);
      Fehler.append(prefix + (nox ? nox->Message() : QString::fromLocal8Bit(error.what())));
    };
    // The order and the listed rows are recorded before the possible throw, so a failed run also
    // counts in Auftraege and Gelistet.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      // The temporary table is read while the report would be running, which proves it is filled
      // by then. With no rows string_agg yields NULL, and the entry in Gelistet is an empty
      // string.
      Gelistet.append(ExecSQLString(QStringLiteral(
          "SELECT string_agg(TBAnzeige || ':' || AnzahlTrailer, ',' ORDER BY TBNr) FROM tmp_Trailerliste")));
      if (Fehlschlag)
        throw ENoxError(QStringLiteral("Vorlage fehlerhaft"));
      return QStringLiteral("/tmp/Trailerliste.pdf");
    };
    Lager =
        Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Trailerlager Nord') RETURNING FilmlagerID"));
    // Dialog() selects this depot, so the film has to be stored there or the lists of the tests
    // would come out empty.
    ExecSQLCommand(QStringLiteral("UPDATE Film SET FilmlagerID = ? WHERE FilmID = ?"), {Lager, FilmID});
    const TKino kino = NewKino(1);
    // 500: two trailers, none reported; 501: reported; 502: cancelled; 503: no trailers
    const int trailer[][2] = {{2, 0}, {1, 1}, {3, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      Einsatz[i] = NewEinsatz(kino, 500 + i, 1, 2026, QDate(2026, 1, 8));
      ExecSQLCommand(
          QStringLiteral("UPDATE Einsatz SET AnzahlTrailer = ?, AnzahlTrailerGemeldet = ? WHERE EinsatzID = ?"),
          {trailer[i][0], trailer[i][1], Einsatz[i]});
    }
    // With TBStatus 0 the engagement fails the condition TBStatus > 0. It therefore stays off the
    // list although its counts, 3 trailers against 0 reported, differ.
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBStatus = 0, Stornodatum = '2026-01-02' WHERE EinsatzID = ?"),
                   {Einsatz[2]});
  }
  void TearDown() override
  {
    ResetReportServices();
    ResetFormServices();
    TEinsatzRecordTest::TearDown();
  }

  // Shows the dialog first and sets the choices afterwards, so whatever showing does to the
  // controls cannot overwrite them. The distributor is left as the dialog presents it.
  std::unique_ptr<TTrailerlisteFilterDialog> Dialog(bool ergaenzung, bool melden)
  {
    auto dialog = std::make_unique<TTrailerlisteFilterDialog>();
    dialog->show();
    dialog->Controls().FilmlagerComboBox->SetItemKey(Lager);
    dialog->Controls().ErgaenzungslisteCheckBox->setChecked(ergaenzung);
    dialog->Controls().MeldenCheckBox->setChecked(melden);
    return dialog;
  }

  // Joins number and reported count in the order of TBNr, e.g. "500:2,501:1,502:0,503:0". One
  // comparison thus also shows that the other engagements kept their values.
  static QString Gemeldet()
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(TBNr || ':' || AnzahlTrailerGemeldet, ',' ORDER BY TBNr) "
                                        "FROM Einsatz WHERE TBNr BETWEEN 500 AND 503"));
  }

  int Lager = 0;
  int Einsatz[4] = {};
  bool Fehlschlag = false;
  std::vector<TRADOAuftrag> Auftraege;
  QStringList Gelistet;
  QStringList Meldungen;
  QStringList Fehler;
};

// Compares the condition text to the character, double blanks included, and then runs it on
// qryTrailerliste, so a column the view does not know fails here too.
TEST_F(TTrailerlisteTest, TheConditionFollowsTheChoicesAndRunsOnTheView)
{
  auto dialog = Dialog(true, false);
  const int verleih = ExecSQLInt(QStringLiteral("SELECT min(VerleihID) FROM Verleih WHERE IsVerleih = 1"));
  ASSERT_GT(verleih, 0);
  const struct
  {
    int Verleih;
    int Lager;
    bool Ergaenzung;
    QString Erwartet;
  } faelle[] = {
      {0, 0, false, QStringLiteral(" WHERE 1=1 AND TBStatus > 0 ")},
      {0, 0, true, QStringLiteral(" WHERE 1=1 AND TBStatus > 0  AND  AnzahlTrailerGemeldet <> AnzahlTrailer")},
      {verleih, Lager, false,
       QStringLiteral(" WHERE 1=1 AND TBStatus > 0  AND VerleihID = %1 AND FilmlagerID = %2").arg(verleih).arg(Lager)},
  };
  // The controls are set anew for each case, which also replaces the depot and the supplementary
  // choice made by Dialog(). Key 0 stands for no restriction and adds no clause.
  for (const auto& fall : faelle) {
    dialog->Controls().VerleihComboBox->SetItemKey(fall.Verleih);
    dialog->Controls().FilmlagerComboBox->SetItemKey(fall.Lager);
    dialog->Controls().ErgaenzungslisteCheckBox->setChecked(fall.Ergaenzung);
    EXPECT_EQ(dialog->SQLWhere(), fall.Erwartet);
    EXPECT_NO_THROW(noxGlobals->Run(QStringLiteral("SELECT count(*) FROM qryTrailerliste ") + dialog->SQLWhere()));
  }
  // The last case left the distributor selected, so the subtitle is its display text. With key 0
  // it falls back to the session's short name.
  EXPECT_EQ(dialog->Controls().VerleihComboBox->ItemKey(), verleih);
  EXPECT_EQ(dialog->Untertitel(), dialog->Controls().VerleihComboBox->currentText());
  dialog->Controls().VerleihComboBox->SetItemKey(0);
  EXPECT_EQ(dialog->Untertitel(), Session().Verleihkurzname());
}

// Of the four engagements only 500 qualifies at first, with 2 trailers against 0 reported: 501 has
// 1 against 1, 502 is cancelled and 503 has 0 against 0.
TEST_F(TTrailerlisteTest, ASuccessfulRunStampsTheListedTrailersAndTheSupplementaryListThenLeavesThemOut)
{
  auto dialog = Dialog(true, true);
  KeepScreenshot(*dialog, QStringLiteral("dispochef-Trailerliste.png"));
  EXPECT_TRUE(dialog->Report());
  ASSERT_EQ(Auftraege.size(), 1u);
  const TRADOAuftrag& auftrag = Auftraege.front();
  EXPECT_EQ(auftrag.RADOQueryID,
            ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800026 "
                                      "AND RADOQueryName = 'Trailerliste'")));
  EXPECT_EQ(auftrag.Title, QStringLiteral("Trailerliste"));
  EXPECT_EQ(auftrag.Subtitle, Session().Verleihkurzname());
  EXPECT_TRUE(auftrag.Open && auftrag.DownloadTemplateFiles);
  EXPECT_TRUE(auftrag.Filepath.isEmpty() && auftrag.EMailTo.isEmpty() && auftrag.DBLog == nullptr);
  EXPECT_EQ(auftrag.ReportForm, noxReportForm::None);
  EXPECT_EQ(Gelistet, QStringList{QStringLiteral("500-1/26:2")});
  EXPECT_EQ(Gemeldet(), QStringLiteral("500:2,501:1,502:0,503:0"));

  // nothing left to report; a third trailer brings the engagement back
  dialog->Report();
  // The first run stamped 500 with 2, so the second lists nothing, yet still calls the report.
  // With 3 against 2 the engagement returns with its full count of 3, not the difference of 1, and
  // is stamped with 3.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET AnzahlTrailer = 3 WHERE EinsatzID = ?"), {Einsatz[0]});
  dialog->Report();
  EXPECT_EQ(Gelistet, (QStringList{QStringLiteral("500-1/26:2"), QString(), QStringLiteral("500-1/26:3")}));
  EXPECT_EQ(Gemeldet(), QStringLiteral("500:3,501:1,502:0,503:0"));
}

TEST_F(TTrailerlisteTest, NothingIsStampedWithoutTheOptionOrAfterAFailedRunOrWithoutTemplate)
{
  auto ohne = Dialog(false, false);
  EXPECT_TRUE(ohne->Report());
  // Without the supplementary choice 501 is listed again although it is fully reported. 503 has no
  // trailers and is missing here as well, although the condition text does not test for that.
  EXPECT_EQ(Gelistet, QStringList{QStringLiteral("500-1/26:2,501-1/26:1")});
  EXPECT_EQ(Gemeldet(), QStringLiteral("500:0,501:1,502:0,503:0"));

  Fehlschlag = true;
  auto fehler = Dialog(true, true);
  EXPECT_FALSE(fehler->Report());
  // The expected text is the bare exception message, so the dialog passes an empty prefix. The
  // error goes to ShowDatabaseError and ShowMessage stays unused.
  EXPECT_EQ(Fehler, QStringList{QStringLiteral("Vorlage fehlerhaft")});
  EXPECT_TRUE(Meldungen.isEmpty());
  EXPECT_EQ(Gemeldet(), QStringLiteral("500:0,501:1,502:0,503:0"));

  Meldungen.clear();
  ExecSQLCommand(
      QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800026 AND RADOQueryName = 'Trailerliste'"));
  EXPECT_FALSE(fehler->Report());
  EXPECT_EQ(Meldungen, QStringList{QStringLiteral("Vorlage nicht gefunden")});
  // Two orders come from the plain and the failed run. The missing template is noticed before the
  // report service is called, so there is no third.
  EXPECT_EQ(Auftraege.size(), 2u);
}

// ---- labels ---------------------------------------------------------------------------------------

class TEtikettenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    // A fatal failure in SetUp keeps googletest from running the test body, so no export is tried
    // without a usable folder.
    ASSERT_TRUE(fOrdner.isValid());
    noxFormServices().ShowMessage = [this](const QString& text) { Meldungen.append(text); };
    // The setting outlives a test, and a path remembered earlier would replace the home directory
    // as the first proposal. TearDown removes it again for the same reason.
    ProgramSettings().remove(QStringLiteral("Path/Export2Word"));
    const int ort = ExecSQLInt(QStringLiteral("SELECT min(OrtID) FROM Ort WHERE OrtID > 0"));
    Ort = ExecSQLString(QStringLiteral("SELECT Ort FROM Ort WHERE OrtID = ?"), {ort});
    // one with everything (and characters outside ASCII), one with neither supplement nor street
    // nor postcode nor mail address, one with a blank mail address
    Voll = Betreiber(QStringLiteral(" Kino Süd € GmbH "), QStringLiteral("z. Hd. Frau Bär"), QStringLiteral("Hafen 1"),
                     QStringLiteral("20095"), ort, QStringLiteral("sued@kino.example"));
    Leer = Betreiber(QStringLiteral("Leerkino"), QString(), QString(), QString(), ort, QString());
    Blank = Betreiber(QStringLiteral("Blankkino"), QString(), QStringLiteral("Weg 2"), QStringLiteral("20095"), ort,
                      QStringLiteral("   "));
  }
  void TearDown() override
  {
    ProgramSettings().remove(QStringLiteral("Path/Export2Word"));
    ResetFormServices();
    TDatabaseTest::TearDown();
  }

  // A null eMail creates no contact, and the operator gets KontaktID 0; a string of blanks does
  // create one. This is how Leer and Blank reach the two kinds of missing address. An empty
  // supplement is stored as NULL, and the casts give the parameters a type even when the value is
  // null.
  static int Betreiber(const QString& name, const QString& zusatz, const QString& strasse, const QString& plz, int ort,
                       const QString& eMail)
  {
    const QVariant adresse =
        ExecSQLInt(QStringLiteral("INSERT INTO Adresse (Strasse, PLZ, OrtID) VALUES (?, ?, ?) RETURNING AdresseID"),
                   {strasse, plz, ort});
    QVariant kontakt;
    if (!eMail.isNull())
      kontakt = ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail) VALUES (?, ?) RETURNING KontaktID"),
                           {name, eMail});
    return ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber, Anschriftzusatz, AdresseID, KontaktID) "
                                     "VALUES (?, NULLIF(?, ''), COALESCE(?::integer, 0), COALESCE(?::integer, 0)) "
                                     "RETURNING BetreiberID"),
                      {name, zusatz, adresse, kontakt});
  }

  // Both conditions are set whatever the choice, so the form itself has to pick: 0 takes the
  // filter with three operators, 1 the single record, 2 neither of them.
  std::unique_ptr<TEtikettenFilterForm> Form(int auswahl)
  {
    auto form = std::make_unique<TEtikettenFilterForm>();
    form->SetSQLWhereFilter(QStringLiteral(" WHERE BetreiberID IN (%1, %2, %3)").arg(Voll).arg(Leer).arg(Blank));
    form->SetSQLWhereSingle(QStringLiteral(" WHERE BetreiberID = %1").arg(Voll));
    form->SetAuswahl(auswahl);
    return form;
  }

  QTemporaryDir fOrdner;
  QString Ort;
  int Voll = 0;
  int Leer = 0;
  int Blank = 0;
  QStringList Meldungen;
};

// Voll is stored with blanks around its name, and the expected line has none, so the label export
// trims the name.
TEST_F(TEtikettenTest, TheLabelFileIsWindows1252WithCrLfAfterEveryLineAndFourColumns)
{
  auto form = Form(0);
  QString start;
  const QString ziel = fOrdner.filePath(QStringLiteral("etiketten.txt"));
  form->SaveFileName = [&](const QString& vorschlag) {
    start = vorschlag;
    return ziel;
  };
  form->show();
  KeepScreenshot(*form, QStringLiteral("dispochef-Etiketten exportieren.png"));
  form->Controls().ExportButton->click();

  EXPECT_EQ(start, QDir::homePath());
  QFile datei(ziel);
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  const QByteArray bytes = datei.readAll();
  // Latin-1 and Windows-1252 agree on the letters from 0xA0 upwards, so this suits a town name
  // with umlauts. A euro sign would not survive it, which is why that byte is written out below.
  const QByteArray ort = Ort.toLatin1();
  // "ü" 0xFC, "€" 0x80, "ä" 0xE4
  QByteArray erwartet = "Name\tAnschriftzusatz\tStrasse\tOrt\r\n";
  // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
  // and the "d" of "Süd" is one.
  QList<QByteArray> zeilen{"Kino S\xFC"
                           "d \x80 GmbH\tz. Hd. Frau B\xE4r\tHafen 1\t20095 "
                               + ort + "\r\n",
                           "Leerkino\t\t\t " + ort + "\r\n", "Blankkino\t\tWeg 2\t20095 " + ort + "\r\n"};
  for (const QByteArray& zeile : zeilen)
    EXPECT_TRUE(bytes.contains(zeile)) << zeile.toStdString();
  EXPECT_TRUE(bytes.startsWith(erwartet)) << bytes.toPercentEncoding(" \t").toStdString();
  // Header at the start, each line contained and the exact total size together leave no room for
  // further content, while the order of the operators stays open.
  EXPECT_EQ(bytes.size(), erwartet.size() + zeilen[0].size() + zeilen[1].size() + zeilen[2].size());
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("Path/Export2Word")).toString(), ziel);

  // the next export starts at the remembered file
  form->Controls().ExportButton->click();
  EXPECT_EQ(start, ziel);
}

TEST_F(TEtikettenTest, TheChoiceGivesTheCurrentRecordOrEveryOperator)
{
  EXPECT_EQ(Form(1)->EtikettenZeilen().size(), 2);
  EXPECT_EQ(Form(1)->EtikettenZeilen().value(1).section(QLatin1Char('\t'), 0, 0), QStringLiteral("Kino Süd € GmbH"));
  const int alle = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryBetreiber"));
  // The first line holds the column names, hence one more than the operators in the view, which
  // also include records from outside this fixture.
  EXPECT_EQ(Form(2)->EtikettenZeilen().size(), alle + 1);
  EXPECT_TRUE(Form(2)->Bedingung().isEmpty());
}

TEST_F(TEtikettenTest, TheMailExportCountsMissingAndBlankAddressesAndCopiesTheOthers)
{
  auto form = Form(0);
  form->Controls().EMailExportButton->click();
  EXPECT_EQ(Meldungen, (QStringList{QStringLiteral("ACHTUNG!\n\n2 Betreibern wurde keine E-Mail Adresse zugeordnet"),
                                    QStringLiteral("Daten wurden in die Zwischenablage kopiert")}));
  // Unlike the label, the mail entry keeps the stored name untrimmed: its trailing blank and the
  // separator make two blanks before the bracket.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" Kino Süd € GmbH  <sued@kino.example>"));

  // "Alle": no condition of the browser, the address test alone, still bracketed
  auto alle = Form(2);
  const int ohne = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryBetreiber WHERE COALESCE(TRIM(eMail), '') = ''"));
  EXPECT_EQ(alle->OhneEMail(), ohne);
  EXPECT_GE(ohne, 2);
  // Each entry holds one "<", so counting them counts the addresses. The SQL needs no COALESCE,
  // since NULL <> '' is not true and missing addresses drop out.
  EXPECT_EQ(alle->EMailListe().count(QLatin1Char('<')),
            ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryBetreiber WHERE TRIM(eMail) <> ''")));

  // a browser filter of two alternatives keeps its meaning: the address test binds to both
  auto oder = Form(0);
  oder->SetSQLWhereFilter(QStringLiteral(" WHERE BetreiberID = %1 OR BetreiberID = %2").arg(Leer).arg(Blank));
  EXPECT_EQ(oder->OhneEMail(), 2);
  // AND binds tighter than OR. Were the test simply appended, the condition would read "Leer OR
  // (Blank AND address present)", and Leer would turn up in this list.
  EXPECT_TRUE(oder->EMailListe().isEmpty());
}

} // namespace
