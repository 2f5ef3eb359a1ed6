// The direct-debit run: which engagements a new run selects, the mandate references and
// pre-notification texts, the payment-term option, storing against another workstation, the
// pre-notification mails, the repeat with the stored account, the older list, and one run from
// the wizard through the real export to the SEPA file.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/outputs/SepaLastschriftWriter.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/engine/LastschriftUnit.h"
#include "shell/core/SepaRegelnUnit.h"
#include "support/GeldWelt.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/TestDatabase.h"

#include "ui_LastschriftDruckenForm.h"
#include "ui_LastschriftDruckenFormV2.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeySequence>
#include <QtGui/QStandardItemModel>
#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace {

// Many expectations are literals derived from this stamp: the reference part "20260312143005", the
// stored '2026-03-12 14:30:05' and the collection date 26.03.2026, which is this date plus the
// default 14 days. Changing the stamp means changing all of them. The seconds value 5 also shows
// that single digits are padded.
const QDateTime kLauf(QDate(2026, 3, 12), QTime(14, 30, 5));
// Exactly seven days before the date of kLauf. An item is due only once the time is past midnight
// of the seventh day, so the run at 14:30:05 on 12 March selects this week and a run at 00:00:00
// on the same day would not.
const QDate kSpielwoche(2026, 3, 5); // ended more than a week before the run

// Has to match the literal 50 in the INSERT and the UPDATE of SetUp and in the tests that change
// the account by SQL.
constexpr int kBank = 50;

// Fixture in which no engagement is open until a test calls Posten. Tests can therefore expect
// exact numbers of unmarked or marked engagements, although the demo database holds many more rows
// than they use.
class TLastschriftTest : public TDatabaseTest
{
protected:
  // Prepares one complete account, points the whole demo at it and closes every engagement. The
  // base class comes first because the statements below need its database session.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ExecSQLCommand(QStringLiteral(
        "INSERT INTO Verleihbank (VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, IBAN, BIC, GlaeubigerID) "
        "VALUES (50, 'Testbank', 'Lastschriftkonto', 'Mirandol Filmverleih GmbH', 'DE89370400440532013000', "
        "'COBADEFFXXX', 'DE98ZZZ09999999999')"));
    // Every Verleih row now names account 50, so a run over another account finds nothing; the
    // selection test relies on this with account 1. The date 2000-01-01 set next counts as an
    // earlier run, and it lies before the '2020-01-01' limit with which the tests of the older
    // list count fresh marks.
    ExecSQLOhneTrigger(QStringLiteral("UPDATE Verleih SET ZEBankID = 50"));
    // every engagement of the demo is in an earlier run; each test frees the ones it uses
    ExecSQLOhneTrigger(QStringLiteral("UPDATE Einsatz SET LastschriftDruckDatum = '2000-01-01'"));
    // operator 1 and 3 gave a mandate, 2 did not; 3 gets an accounting contact with e-mail
    ExecSQLOhneTrigger(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = 6 WHERE BetreiberID = 3"));
    // Tests address engagements by their index in this list, not by their ID. The ascending order
    // matters: the rows of one operator are expected in the order of these indices, so that their
    // line numbers and reference counters can be predicted.
    QSqlQuery ids = noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM Einsatz ORDER BY EinsatzID LIMIT 10"));
    while (ids.next())
      fIds << ids.value(0).toInt();
    ASSERT_EQ(fIds.size(), 10);
  }
  // The services and steps are global, and tests put lambdas into them that capture local
  // variables by reference. They are replaced here so that a later test cannot call a lambda whose
  // variables no longer exist.
  void TearDown() override
  {
    LastschriftServices() = TLastschriftServices();
    TGRIMData::Instance().Steps = TGRIMSteps();
    ResetReportServices();
    TDatabaseTest::TearDown();
  }

  // Engagement `i` of the fixture becomes an open item of `betreiber`.
  void Posten(int i, int betreiber, const QString& rest, const QDate& spielwoche = kSpielwoche,
              const QDate& ziel = QDate())
  {
    // The index must lie within the ten fixture engagements. Calling this again for the same index
    // reopens the engagement with new values, which the tests that loop over several cases depend
    // on.
    const int id = fIds.at(i);
    // Setting LastschriftDruckDatum to NULL is what frees the engagement from the earlier run
    // noted in SetUp. A missing due date is bound as a typed null date, so the column becomes NULL
    // instead of receiving an invalid date.
    ExecSQLOhneTrigger(
        QStringLiteral("UPDATE Einsatz SET BetreiberID = ?, SW = ?, Zahlungstermin = ?, "
                       "LastschriftDruckDatum = NULL WHERE EinsatzID = ?"),
        {betreiber, spielwoche, ziel.isValid() ? QVariant(ziel) : QVariant(QMetaType::fromType<QDate>()), id});
    OhneGeldPruefung("the debit run's selection is tested on remainders written straight into the computed row");
    // The computed row may exist already, from the demo or from an earlier call, so it is inserted
    // or overwritten. Invoice amount and remainder get the same value, as for an invoice without
    // any payment. The amount travels as text and is cast to numeric, which keeps "12.34" exact
    // where a double would not.
    ExecSQLOhneTrigger(QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, Restbetrag, Rechnungsbetrag) "
                                      "VALUES (?, ?::numeric, ?::numeric) ON CONFLICT (EinsatzID) DO UPDATE "
                                      "SET Restbetrag = EXCLUDED.Restbetrag, Rechnungsbetrag = EXCLUDED.Restbetrag"),
                       {id, rest, rest});
  }

  // A new run over account kBank on `session`.
  static TLastschriftlauf NeuerLaufAuf(TnoxGlobals& session, const QDateTime& stempel = kLauf, int vorlauf = 14)
  {
    // The run works on the session passed in, not on the current one. A caller using a second
    // session should declare that session before the run, as the two-workstation test does, so
    // that the run is destroyed first.
    TLastschriftlauf lauf(session);
    lauf.Konto = LastschriftKontoLesen(session, kBank);
    lauf.ZeitStempel = stempel;
    // Account and time stamp are set before this call because the list is built from both: the
    // stamp decides which play weeks are due and becomes part of the references. The argument is
    // the number of days to the earliest collection date, so 14 turns 12 March into 26 March.
    lauf.Neu(vorlauf);
    return lauf;
  }
  TLastschriftlauf NeuerLauf(const QDateTime& stempel = kLauf, int vorlauf = 14)
  {
    return NeuerLaufAuf(Session(), stempel, vorlauf);
  }

  // Reads the current session's list in row order. The argument is pasted into the SELECT, so
  // casts such as "Betrag::text" work, and the position of a column in the argument is its index
  // in each returned row.
  static QList<QVariantList> Liste(const QString& spalten)
  {
    QList<QVariantList> rows;
    QSqlQuery q = noxGlobals->Run(QStringLiteral("SELECT ") + spalten
                                  + QStringLiteral(" FROM tmp_Lastschriftliste ORDER BY Zeile"));
    while (q.next()) {
      QVariantList row;
      for (int c = 0; c < q.record().count(); ++c)
        row << q.value(c);
      rows << row;
    }
    return rows;
  }

  // Engagement `i`'s booking number as the lists show it.
  QString TB(int i) const
  {
    return ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {fIds.at(i)});
  }

  // Translates the listed IDs back to fixture indices, so a test can compare with {0, 4} whatever
  // the real IDs are. A listed engagement outside the fixture appears as -1 and makes the
  // comparison fail instead of going unnoticed.
  QList<int> GelisteteEinsaetze() const
  {
    QList<int> result;
    for (const QVariantList& row : Liste(QStringLiteral("EinsatzID")))
      result << fIds.indexOf(row.at(0).toInt());
    // The list is ordered by operator first, so its order need not be that of the indices. Sorting
    // leaves only the question of which engagements were selected.
    std::sort(result.begin(), result.end());
    return result;
  }

  // The wizard on its preview page for account kBank.
  void ZurVorschau(TLastschriftDruckenFormV2& form, const QDateTime& stempel = kLauf)
  {
    // Expects the wizard on its welcome page, since the first step must arrive at the account
    // page. A failed ASSERT only leaves this helper and the calling test runs on, which is why
    // some tests check the page again themselves.
    form.show();
    auto& ui = form.Controls();
    form.NextActionExecute();
    ASSERT_EQ(form.AktuelleSeite(), ui.AuswahlPage);
    // Selects by the account ID kept as item data, so the order and the captions of the combo box
    // do not matter.
    ui.VerleihbankIDComboBox->setCurrentIndex(ui.VerleihbankIDComboBox->findData(kBank));
    EXPECT_EQ(ui.GlaeubigerIDLabel->text(), QStringLiteral("DE98ZZZ09999999999"));
    // Must be set before the next step, because the step to the preview builds the list with this
    // stamp. It makes references, dates and stored rows predictable.
    form.FesterZeitstempel = stempel;
    form.NextActionExecute();
    ASSERT_EQ(form.AktuelleSeite(), ui.VorschauPage);
  }

  // Takes the place of the message boxes: it collects messages, questions and errors, and answers
  // questions from Answers. An answer has to be queued before the action that asks for it.
  TFormServicesRecorder fMeldungen;
  QList<int> fIds;
};

// The mnemonics of what the wizard shows now, each "Alt+<letter>" with the texts that carry it.
QMap<QString, QStringList> Mnemonics(QWidget& form)
{
  // Texts are gathered per key, so two controls sharing a letter show up as one entry with two
  // texts. That is how the caller detects an ambiguous mnemonic.
  QMap<QString, QStringList> mnemonics;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    // The pages of the wizard exist at the same time and may reuse a letter. Only controls that
    // are visible now can compete for a key press.
    if (!widget->isVisible())
      continue;
    QString text;
    // A label counts only if it has a buddy, because Qt gives a label's mnemonic an effect only by
    // moving the focus to that buddy. For other kinds of widgets the text stays empty and yields
    // no key.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      text = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
      text = box->title();
    else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
      text = label->text();
    // Qt derives the key from the ampersand: "&Weiter >" gives Alt+W. A text without a mnemonic
    // gives an empty sequence, which must be skipped or all such texts would be collected under
    // one empty key.
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty())
      mnemonics[key.toString()] << text;
  }
  return mnemonics;
}

// Alt+<key> pressed on the wizard; a mnemonic clicks its button animated, so the click is awaited.
void AltDruecken(QWidget& form, Qt::Key key, QAbstractButton* button)
{
  // The spy has to exist before the key is pressed, or a click delivered at once would be missed.
  // For the same reason the count is looked at first: waiting for a click that has already
  // happened would run into the ten-second limit.
  QSignalSpy geklickt(button, &QAbstractButton::clicked);
  QTest::keyClick(&form, key, Qt::AltModifier);
  ASSERT_TRUE(geklickt.count() == 1 || geklickt.wait(10000)) << button->text().toStdString();
}

// Drives the wizard by real key presses instead of calling its actions, so the mnemonics
// themselves are tested. Each page is then searched for letters used twice.
TEST_F(TLastschriftTest, TheWizardStepsByAltWAndAltZWithMnemonicsNoPageRepeats)
{
  TLastschriftDruckenFormV2 form;
  form.show();
  form.activateWindow();
  // Shortcuts reach only an active window, so the keys would have no effect if they were sent
  // before activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  auto& ui = form.Controls();
  ASSERT_EQ(form.AktuelleSeite(), ui.WillkommenPage);
  AltDruecken(form, Qt::Key_W, ui.NextButton);
  EXPECT_EQ(form.AktuelleSeite(), ui.AuswahlPage);
  AltDruecken(form, Qt::Key_Z, ui.PreviousButton);
  EXPECT_EQ(form.AktuelleSeite(), ui.WillkommenPage);
  EXPECT_TRUE(Mnemonics(form).contains(QStringLiteral("Alt+W")));
  KeepScreenshot(form, QStringLiteral("LastschriftAssistent.png"));

  // on every step page each mnemonic leads to one control only
  AltDruecken(form, Qt::Key_W, ui.NextButton);
  ASSERT_EQ(form.AktuelleSeite(), ui.AuswahlPage);
  // Back to the welcome page, which is where the loop below expects to start: its first pass
  // checks the page without pressing anything.
  AltDruecken(form, Qt::Key_Z, ui.PreviousButton);
  for (QWidget* seite : {ui.WillkommenPage, ui.AuswahlPage, ui.VorschauPage}) {
    if (seite == ui.VorschauPage) {
      // The previous pass ended on the account page, but ZurVorschau starts from the welcome page,
      // so one step back is needed first.
      AltDruecken(form, Qt::Key_Z, ui.PreviousButton);
      ZurVorschau(form);
    } else if (seite == ui.AuswahlPage)
      AltDruecken(form, Qt::Key_W, ui.NextButton);
    ASSERT_EQ(form.AktuelleSeite(), seite);
    const QMap<QString, QStringList> mnemonics = Mnemonics(form);
    for (auto it = mnemonics.begin(); it != mnemonics.end(); ++it)
      EXPECT_EQ(it.value().size(), 1) << seite->objectName().toStdString() << ": " << it.key().toStdString() << " "
                                      << it.value().join(QLatin1Char('|')).toStdString();
    // An empty map would pass the loop above without a single check. This line makes sure that
    // mnemonics were found and that Alt+W belongs to the next button on every page.
    EXPECT_EQ(mnemonics.value(QStringLiteral("Alt+W")), QStringList{QStringLiteral("&Weiter >")});
  }
}

// Covers the selection rules one by one: sign of the remainder, mandate, age of the play week,
// earlier run and account. It then probes the one-week limit to the second.
TEST_F(TLastschriftTest, SelectsPositiveRemaindersOfMandatesOnlyAfterThePlayWeekAndAWeek)
{
  struct TFall
  {
    int Betreiber;
    const char* Rest;
    QDate Spielwoche;
    bool Gewaehlt;
  };
  // The position of a case is also its fixture index, so the expected result {0, 4} names the
  // first and the fifth line. The last line has its play week on 6 March, whose limit is 13 March
  // 00:00, after the run of 12 March 14:30:05.
  const TFall faelle[] = {
      {1, "100.00", kSpielwoche, true},             // ended a week ago
      {1, "-50.00", kSpielwoche, false},            // overpaid: no negative debit
      {1, "0.00", kSpielwoche, false},              // paid
      {2, "80.00", kSpielwoche, false},             // no mandate
      {3, "12.34", kSpielwoche.addDays(-30), true}, // long ended
      {3, "20.00", kSpielwoche.addDays(1), false},  // ends only tomorrow
  };
  for (int i = 0; i < int(std::size(faelle)); ++i)
    Posten(i, faelle[i].Betreiber, QString::fromLatin1(faelle[i].Rest), faelle[i].Spielwoche);
  // an engagement in an earlier run and one of another account stay out
  Posten(6, 1, QStringLiteral("30.00"));
  // Runs after Posten, which has just cleared the mark. Apart from this mark the engagement meets
  // every condition, so the mark alone keeps it out.
  ExecSQLOhneTrigger(QStringLiteral("UPDATE Einsatz SET LastschriftDruckDatum = '2026-01-01' WHERE EinsatzID = ?"),
                     {fIds.at(6)});

  NeuerLauf();
  EXPECT_EQ(GelisteteEinsaetze(), (QList<int>{0, 4}));
  for (const QVariantList& row : Liste(QStringLiteral("Betrag")))
    EXPECT_GT(row.at(0).toDouble(), 0);

  // exactly one week after the play week's start it is not yet due
  NeuerLauf(QDateTime(kSpielwoche.addDays(7), QTime(0, 0)));
  // Only 4 is left although the previous run had listed 0 as well, so a new run replaces the list
  // instead of adding to it. The limit itself, 12 March 00:00:00, is still excluded and one second
  // later is included.
  EXPECT_EQ(GelisteteEinsaetze(), (QList<int>{4}));
  NeuerLauf(QDateTime(kSpielwoche.addDays(7), QTime(0, 0, 1)));
  EXPECT_EQ(GelisteteEinsaetze(), (QList<int>{0, 4}));

  // The same open items with account 1 give an empty run, because SetUp assigned every Verleih row
  // to account 50.
  TLastschriftlauf andereBank(Session());
  andereBank.Konto = LastschriftKontoLesen(Session(), 1);
  andereBank.ZeitStempel = kLauf;
  EXPECT_EQ(andereBank.Neu(14), 0);
}

// Checks how references are numbered and how texts are filled, first with the default text and
// then with two texts of the account.
TEST_F(TLastschriftTest, ReferencesCountPerOperatorAndTextsAreComposedWithTheirValues)
{
  // Operator 3 gets the first engagement and operator 1 the next four, yet operator 1 is expected
  // first. This separates the order by operator from the order of the engagements.
  Posten(0, 3, QStringLiteral("1234.50"));
  for (int i = 1; i <= 4; ++i)
    Posten(i, 1, QString::number(i * 10) + QStringLiteral(".00"));
  TLastschriftlauf lauf = NeuerLauf();
  const QList<QVariantList> rows =
      Liste(QStringLiteral("Zeile, BetreiberID, Mandatsreferenz, Ausfuehrungsdatum, Prenotification, BetreiberEMail"));
  ASSERT_EQ(rows.size(), 5);
  // A reference is the customer number padded to eight digits, the stamp of the run and a
  // three-digit counter that starts again for each operator. The fifth row is therefore
  // 00010003/.../001 and not /005.
  const QStringList erwartet = {"00010001/20260312143005/001", "00010001/20260312143005/002",
                                "00010001/20260312143005/003", "00010001/20260312143005/004",
                                "00010003/20260312143005/001"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i][0].toInt(), i + 1);
    EXPECT_EQ(rows[i][2].toString(), erwartet[i]);
    EXPECT_EQ(rows[i][3].toDate(), QDate(2026, 3, 26));
  }
  EXPECT_EQ(rows[0][5].toString(), QStringLiteral("richter@kinowelt.example"));
  // Row index 4 is the item of operator 3 over 1234.50. The text shows it as "1234,5", with a
  // decimal comma and without the trailing zero.
  const QString text = rows[4][4].toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Sehr geehrter Kunde,\r\n\r\nDie Forderung von 1234,5 € für ")));
  EXPECT_TRUE(text.contains(QStringLiteral("zum Mandat 00010003/20260312143005/001 zu der \r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("Gläubiger-Identifikationsnummer DE98ZZZ09999999999 von Ihrem Konto")));
  EXPECT_TRUE(text.contains(QStringLiteral("zum 26.03.2026 ein. ")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("Mit freundlichen Grüßen\r\nMirandol Filmverleih GmbH")));

  // the account's own text: placeholders in any case, quotes travel as data; a text without any
  // placeholder is sent unchanged
  lauf.Konto.PrenotificationText = QStringLiteral("{BETRAG} für {verwendungszweck} von O'Brien; {iban}");
  // Rewrites the texts of the existing list from the account held by the run, so no new run is
  // needed and the row numbers stay as they are.
  lauf.TexteSetzen();
  const QList<QVariantList> eigene = Liste(QStringLiteral("Prenotification, TBAnzeige, BetreiberIBAN"));
  // Row index 1 is the second item of operator 1, hence the amount 20. Booking number and IBAN are
  // taken from the same row, so the check does not depend on the demo's values.
  EXPECT_EQ(eigene[1][0].toString(), QStringLiteral("20 für ") + eigene[1][1].toString()
                                         + QStringLiteral(" von O'Brien; ") + eigene[1][2].toString());
  lauf.Konto.PrenotificationText = QStringLiteral("Wir buchen demnächst ab.");
  lauf.TexteSetzen();
  for (const QVariantList& row : Liste(QStringLiteral("Prenotification")))
    EXPECT_EQ(row[0].toString(), QStringLiteral("Wir buchen demnächst ab."));
}

// Follows the payment-term option through switching on, off and on again, checking each time that
// date and text of a row change together. Storing is tried once with a too-late row and once
// without it.
TEST_F(TLastschriftTest, PaymentTermMovesDatesAndTextsAndTooLateRowsBlockStoring)
{
  Posten(0, 1, QStringLiteral("10.00"), kSpielwoche, kLauf.date().addDays(20)); // after the bank's window
  Posten(1, 1, QStringLiteral("11.00"), kSpielwoche, kLauf.date().addDays(10)); // before the earliest date
  Posten(2, 1, QStringLiteral("12.00"), kSpielwoche, kLauf.date().addDays(15)); // within
  Posten(3, 1, QStringLiteral("13.00"));                                        // no due date
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form);
  auto& ui = form.Controls();
  ASSERT_EQ(form.VorschauModel()->rowCount(), 4);
  EXPECT_FALSE(ui.ZahlungszielCheckBox->isChecked());

  // With the option on, a due date counts only if it is not before the earliest date. From 12
  // March, 20 days give 1 April, 10 days would give 22 March and are raised to 26 March, 15 days
  // give 27 March, and an item without a due date gets 26 March.
  ui.ZahlungszielCheckBox->click();
  const QList<QVariantList> rows = Liste(QStringLiteral("Ausfuehrungsdatum, Prenotification"));
  const QDate erwartet[] = {kLauf.date().addDays(20), kLauf.date().addDays(14), kLauf.date().addDays(15),
                            kLauf.date().addDays(14)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i][0].toDate(), erwartet[i]) << i;
    // the text names the date the row now has
    EXPECT_TRUE(
        rows[i][1].toString().contains(QStringLiteral("zum ") + erwartet[i].toString(QStringLiteral("dd.MM.yyyy"))))
        << i;
  }
  // Column 7 shows the collection date, and asterisks mark a date too late for the bank. 27 March
  // is past the earliest date but still within the window, so it stays plain.
  EXPECT_EQ(form.VorschauModel()->item(0, 7)->text(), QStringLiteral("*01.04.2026*"));
  EXPECT_EQ(form.VorschauModel()->item(2, 7)->text(), QStringLiteral("27.03.2026"));
  QCoreApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("LastschriftDruckenFormV2_Vorschau.png"));

  // The step is refused before the confirmation is asked, so no answer is queued here. The page
  // stays and nothing is written.
  form.NextActionExecute();
  ASSERT_EQ(fMeldungen.Messages.size(), 1);
  EXPECT_EQ(fMeldungen.Messages[0], QStringLiteral("Die Auswahl enthält Datensätze mit einem zu späten "
                                                   "Ausführungsdatum.\nDiese können von der Bank nicht bearbeitet "
                                                   "werden.\n\nBitte entfernen Sie diese manuell."));
  EXPECT_EQ(form.AktuelleSeite(), ui.VorschauPage);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift")), 0);

  // unchecked again, every row returns to the earliest date, and so does its text
  ui.ZahlungszielCheckBox->click();
  for (const QVariantList& row : Liste(QStringLiteral("Ausfuehrungsdatum, Prenotification"))) {
    EXPECT_EQ(row[0].toDate(), kLauf.date().addDays(14));
    EXPECT_TRUE(row[1].toString().contains(QStringLiteral("zum 26.03.2026 ein.")));
  }
  // checked once more, the too-late row removed: the run is stored
  ui.ZahlungszielCheckBox->click();
  // Row 0 is the one dated 1 April. Removing it takes it out of this run only: further down its
  // engagement is expected to be still unmarked, ready for a later run.
  ui.VorschauGrid->selectRow(0);
  ui.EntfernenButton->click();
  EXPECT_EQ(form.VorschauModel()->rowCount(), 3);
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  EXPECT_EQ(form.AktuelleSeite(), ui.AbschlussPage);
  // Compares each stored text with the date stored in the same row, which a fixed date could not
  // do because the three rows have two different dates.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE Ausfuehrungsdatum <= '2026-03-27' "
                                   "AND Prenotification LIKE '%' || to_char(Ausfuehrungsdatum, 'DD.MM.YYYY') || '%'")),
            3);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum = '2026-03-12 14:30:05'")),
            3);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT LastschriftDruckDatum IS NULL FROM Einsatz WHERE EinsatzID = ?"), {fIds[0]}),
            1);
}

// Without a customer number no reference can be formed and the row carries NULL. The preview still
// lists it, but storing stops for the whole run, including the valid item of operator 1.
TEST_F(TLastschriftTest, AnOperatorWithoutCustomerNumberBlocksStoring)
{
  ExecSQLOhneTrigger(QStringLiteral("UPDATE Betreiber SET Kundennummer = NULL WHERE BetreiberID = 3"));
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 3, QStringLiteral("20.00"));
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form);
  EXPECT_TRUE(Liste(QStringLiteral("Mandatsreferenz"))[1][0].isNull());
  // Queued although no question may come. If the check were missing, the confirmation would be
  // answered with yes, the run would be stored and the counts below would fail.
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  ASSERT_EQ(fMeldungen.Messages.size(), 1);
  EXPECT_TRUE(fMeldungen.Messages[0].startsWith(QStringLiteral("Die Auswahl enthält Datensätze ohne Mandatsreferenz")));
  EXPECT_TRUE(fMeldungen.Questions.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift")), 0);
  // Two means that both engagements are still open. SetUp marked all the others, so this counts
  // exactly the items of this test.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum IS NULL")), 2);
}

// Two workstations store runs over the same engagements: an engagement the other took first is
// left out of this run, its list and its stored rows, and named; a run with nothing left stores
// nothing. Marking waits for the other's marks under the engagements' locks. Each run works on the
// session it was given: the other's list and run leave this session's list alone.
TEST_F(TLastschriftTest, TwoWorkstationsStoringOneSelectionMakeOneRun)
{
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 3, QStringLiteral("20.00"));
  // Built before the other workstation stores, so this list still holds both engagements and goes
  // stale in the block below.
  TLastschriftlauf hier = NeuerLauf();
  {
    // the other workstation built the same selection a second later and stores it first
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    // One second later gives the stamp 14:30:06, by which the rows of the two runs are told apart
    // in all the counts that follow.
    TLastschriftlauf dort = NeuerLaufAuf(*andere, kLauf.addSecs(1));
    QString fehler;
    ASSERT_TRUE(dort.Speichern(fehler)) << fehler.toStdString();
    EXPECT_TRUE(dort.Ausgelassen.isEmpty());
    EXPECT_EQ(ExecSQL(*andere, QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste "
                                              "WHERE Zeitstempel = '2026-03-12 14:30:06'")),
              2);
  }
  // The other session's list has the same name but other contents. Finding two rows with 14:30:05
  // shows that neither its run nor its storing touched the list of this session.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste WHERE Zeitstempel = ?::timestamp"),
                    {kLauf.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}),
            2);
  QString fehler;
  // Both engagements are marked by now, so nothing remains and storing reports failure. The reason
  // consists of the general text and one line per engagement, with the time of the other mark to
  // the minute: 14:30:06 appears as 14:30.
  EXPECT_FALSE(hier.Speichern(fehler));
  const QString markiert = QStringLiteral(": inzwischen für eine andere Lastschrift markiert (12.03.2026 14:30)");
  EXPECT_EQ(fehler,
            kLastschriftNichtsUebrigText + QLatin1Char('\n') + TB(0) + markiert + QLatin1Char('\n') + TB(1) + markiert);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(DISTINCT Zeitstempel) FROM Lastschrift")), 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum = '2026-03-12 14:30:06'")),
            2);

  // at the same moment: this session waits for the other's mark of one engagement, then stores
  // the other engagement alone
  Posten(2, 1, QStringLiteral("30.00"));
  Posten(3, 3, QStringLiteral("40.00"));
  TLastschriftlauf zweiter = NeuerLauf(kLauf.addSecs(10));
  ASSERT_EQ(GelisteteEinsaetze(), (QList<int>{2, 3}));
  const int id = fIds[2];
  // Sets the mark of one engagement in another session while this session is storing. Speichern
  // has to wait for that change and must then judge the engagement by the new value, not by the
  // one it had when the list was built.
  THoldingSession gleichzeitig(fDatabase->Params(), [id](TnoxGlobals& session) {
    session.Run(QStringLiteral("UPDATE Einsatz SET LastschriftDruckDatum = '2026-03-12 15:00:00' WHERE EinsatzID = ?"),
                {id});
  });
  EXPECT_TRUE(zweiter.Speichern(fehler)) << fehler.toStdString();
  gleichzeitig.Join();
  // Without this check the test could also pass if the other mark had been finished before storing
  // began, and the waiting itself would not have been tested.
  EXPECT_TRUE(gleichzeitig.Waited());
  ASSERT_EQ(zweiter.Ausgelassen.size(), 1);
  EXPECT_EQ(zweiter.Ausgelassen[0].TBAnzeige, TB(2));
  EXPECT_EQ(zweiter.Ausgelassen[0].Grund, QStringLiteral("inzwischen für eine andere Lastschrift markiert "
                                                         "(12.03.2026 15:00)"));
  // The engagement left out disappears from the list as well. Later steps read the list, so it has
  // to agree with the stored rows.
  EXPECT_EQ(GelisteteEinsaetze(), (QList<int>{3}));
  // The joined IDs equal one single ID only if exactly one row was stored and it is the right one,
  // which a count alone would not show.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(EinsatzID::text, ',') FROM Lastschrift "
                                         "WHERE Zeitstempel = '2026-03-12 14:30:15'")),
            QString::number(fIds[3]));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(EinsatzID::text, ',') FROM Einsatz "
                                         "WHERE LastschriftDruckDatum = '2026-03-12 14:30:15'")),
            QString::number(fIds[3]));
}

// Provokes a database error in the middle of storing and checks that neither rows nor marks
// remain. The wizard stays on the preview, so the user can go on from there.
TEST_F(TLastschriftTest, StoringFailureIsShownTranslatedAndLeavesNothing)
{
  Posten(0, 1, QStringLiteral("10.00"));
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form);
  // a run with this time stamp exists already
  ExecSQLCommand(QStringLiteral("INSERT INTO Lastschrift (Zeitstempel, Zeile) VALUES ('2026-03-12 14:30:05', 1)"));
  // The conflicting row was inserted only after the preview had been built, so the clash arises
  // while storing and not earlier.
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  EXPECT_EQ(form.AktuelleSeite(), form.Controls().VorschauPage);
  ASSERT_EQ(fMeldungen.Messages.size(), 1);
  EXPECT_FALSE(fMeldungen.Messages[0].isEmpty());
  // The single row is the one inserted by the test. The engagement is still unmarked, so marks and
  // rows are undone together; a mark left behind would keep the item out of every later run.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift")), 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum IS NULL")), 1);
}

// Plays through the answers of the mail dialog against a test mail server, then compares the
// captured mails with the stored rows.
TEST_F(TLastschriftTest, PrenotificationAnswersDecideWhichMailsGoWithTheAccountingSender)
{
  TTestSmtpServer server(CompanyMailServerOptions());
  // The fragment sets AutoBCC to NULL, so the captured mails concern only the recipient of the
  // row.
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  struct TFall
  {
    QList<int> Antworten;
    QList<int> Gesendet; // rows
    int Dialoge;
  };
  // An answer "for all" ends the asking. In the first case the second dialog also decides row 3,
  // so three mails go out after two dialogs. In the second case the same happens with refusal and
  // no mail goes out. In the third case each row is asked and only row 2 is skipped.
  const TFall faelle[] = {
      {{lmOK, lmOKFuerAlle}, {1, 2, 3}, 2},
      {{lmAbbruch, lmAbbrechenFuerAlle}, {}, 2},
      {{lmOK, lmAbbruch, lmOK}, {1, 3}, 3},
  };
  // The server keeps the mails of all cases, so this counts those of the earlier ones. The totals
  // expected after each case are 3, 3 and 5, and the third case reads its mails from index 3 on.
  int bisher = 0;
  for (int f = 0; f < int(std::size(faelle)); ++f) {
    const TFall& fall = faelle[f];
    SCOPED_TRACE(f);
    Posten(0, 1, QStringLiteral("10.00"));
    Posten(1, 1, QStringLiteral("20.00"));
    Posten(2, 3, QStringLiteral("30.00"));
    // Each case needs its own stamp because stamp and row number identify a stored row. Posten has
    // just removed the marks of the previous case, otherwise this run would be empty.
    TLastschriftlauf lauf = NeuerLauf(kLauf.addSecs(f));
    QString fehler;
    ASSERT_TRUE(lauf.Speichern(fehler)) << fehler.toStdString();
    QList<int> antworten = fall.Antworten;
    int dialoge = 0;
    LastschriftServices().EMailDialog = [&](TLastschriftMail& mail, QWidget*) {
      ++dialoge;
      // The common beginning 000100 fits the references of both operators, 00010001 and 00010003.
      EXPECT_TRUE(mail.Subject.startsWith(QStringLiteral("SEPA Lastschriftankündigung 000100")));
      // If the dialog comes up more often than planned it is answered with cancel, so the test
      // ends normally and the wrong number of dialogs is reported below.
      return antworten.isEmpty() ? int(lmAbbruch) : antworten.takeFirst();
    };
    lauf.PrenotificationsSenden(LastschriftMailSchritte(nullptr));
    EXPECT_EQ(dialoge, fall.Dialoge);
    const QList<QJsonObject> mails = server.Messages(bisher + int(fall.Gesendet.size()));
    ASSERT_EQ(mails.size(), bisher + fall.Gesendet.size());
    QSqlQuery gespeichert = noxGlobals->Run(
        QStringLiteral("SELECT Zeile, Prenotificationdatum, BetreiberEMail, Mandatsreferenz, Prenotification "
                       "FROM Lastschrift WHERE Zeitstempel = ?::timestamp ORDER BY Zeile"),
        {kLauf.addSecs(f).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    int gesendet = 0;
    while (gespeichert.next()) {
      const int zeile = gespeichert.value(0).toInt();
      if (!fall.Gesendet.contains(zeile)) {
        // The date is written only for rows whose mail went out. A skipped row keeps NULL, which
        // is how a later attempt can recognise it as still open.
        EXPECT_TRUE(gespeichert.value(1).isNull()) << zeile;
        continue;
      }
      EXPECT_EQ(gespeichert.value(1).toDate(), kLauf.date());
      // Rows and mails are both in row order, so the index moves on only for rows that were sent.
      // In the third case row 3 is compared with the second mail of the case.
      const QJsonObject& mail = mails[bisher + gesendet++];
      EXPECT_EQ(mail[QStringLiteral("mail_from")].toString(), QStringLiteral("buchhaltung@mirandol.example"));
      EXPECT_EQ(mail[QStringLiteral("rcpt_tos")].toArray().first().toString(), gespeichert.value(2).toString());
      EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(),
                QStringLiteral("SEPA Lastschriftankündigung ") + gespeichert.value(3).toString());
      EXPECT_EQ(TTestSmtpServer::TextLines(mail[QStringLiteral("body")].toString()),
                TTestSmtpServer::TextLines(gespeichert.value(4).toString()));
    }
    EXPECT_EQ(
        ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste WHERE PrenotificationDatum IS NOT NULL")),
        fall.Gesendet.size());
    bisher += int(fall.Gesendet.size());
  }
  EXPECT_TRUE(fMeldungen.Errors.isEmpty()) << fMeldungen.Errors.join(QLatin1Char('|')).toStdString();
}

// The account data are copied into the stored rows when the run is stored. A repeat must show that
// copy, even if the account was changed since or another one is selected in the wizard.
TEST_F(TLastschriftTest, RepeatPrintsTheRunWithTheAccountItWasStoredWith)
{
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 3, QStringLiteral("20.00"));
  TLastschriftlauf lauf = NeuerLauf();
  QString fehler;
  ASSERT_TRUE(lauf.Speichern(fehler));
  // Changed after storing and before the repeat. If the repeat read the account table, the new
  // holder and IBAN would appear in the printed list.
  ExecSQLCommand(
      QStringLiteral("UPDATE Verleihbank SET Kontoinhaber = 'Neuer Inhaber', IBAN = 'DE02120300000000202051' "
                     "WHERE VerleihbankID = 50"));

  QList<QVariantList> gedruckt;
  TRADOAuftrag auftrag;
  // Stands in for the report and reads the list at the moment of printing, which is the state a
  // real report would see. The empty result lets the print count as successful.
  noxReportServices().ExecRADO = [&](const TRADOAuftrag& a) {
    auftrag = a;
    gedruckt = Liste(QStringLiteral("VerleihbankKontoinhaber, VerleihbankIBAN, GlaeubigerID, Mandatsreferenz"));
    return QString();
  };
  TLastschriftDruckenFormV2 form;
  form.show();
  auto& ui = form.Controls();
  // another account chosen now changes nothing of the stored run
  ui.VerleihbankIDComboBox->setCurrentIndex(ui.VerleihbankIDComboBox->findData(1));
  // Item 1 of the group is the repeat, so the next step leads to the page with the stored runs
  // instead of the account page.
  ui.AssistentRadioGroup->SetItemIndex(1);
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.WiederholenPage);
  ASSERT_EQ(form.WiederholenModel()->rowCount(), 1);
  EXPECT_EQ(form.WiederholenModel()->item(0, 0)->text(), QStringLiteral("12.03.2026 14:30:05"));
  // Column 3 tells whether the pre-notifications went out. None was mailed in this test, so the
  // run is shown as not completely sent.
  EXPECT_EQ(form.WiederholenModel()->item(0, 3)->text(), kLastschriftNichtAlleGesendet);
  EXPECT_EQ(ui.DruckenButton->text(), QStringLiteral("&Drucken"));
  EXPECT_EQ(ui.AbbrechenButton->text(), QStringLiteral("&Schließen"));
  ASSERT_TRUE(form.DruckenActionExecute());
  EXPECT_EQ(auftrag.Title, QStringLiteral("Lastschrift am 12.03.2026 14:30:05"));
  ASSERT_EQ(gedruckt.size(), 2);
  for (const QVariantList& row : gedruckt) {
    EXPECT_EQ(row[0].toString(), QStringLiteral("Mirandol Filmverleih GmbH"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("DE98ZZZ09999999999"));
  }
  EXPECT_EQ(gedruckt[1][3].toString(), QStringLiteral("00010003/20260312143005/001"));
}

// Runs a failed print, a print without marking and a print with marking. Only the last one may
// mark the debits, because a mark without a list would hide the items from later lists.
TEST_F(TLastschriftTest, OlderListMarksItsDebitsOnlyAfterTheListWasMade)
{
  struct TFall
  {
    bool Markieren;
    bool Fehlschlag;
    const char* Untertitel;
    int Markiert;
  };
  const TFall faelle[] = {{true, true, "", 0}, {false, false, "Vorschau", 0}, {true, false, "", 2}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Untertitel);
    Posten(0, 1, QStringLiteral("10.00"), kSpielwoche, QDate(2026, 1, 10));
    Posten(1, 3, QStringLiteral("20.00"), kSpielwoche, QDate(2026, 1, 12));
    Posten(2, 3, QStringLiteral("-20.00"), kSpielwoche, QDate(2026, 1, 12));
    TRADOAuftrag auftrag;
    int gelistet = 0;
    noxReportServices().ExecRADO = [&](const TRADOAuftrag& a) -> QString {
      auftrag = a;
      // Counted while the report runs, as the list may change afterwards. Two is expected from
      // three items, since the negative remainder is not listed.
      gelistet = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste"));
      if (fall.Fehlschlag)
        throw ENoxError(QStringLiteral("Drucker aus"));
      return QString();
    };
    TLastschriftDruckenForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lastschriftliste drucken"));
    form.Controls().GedrucktCheckBox->setChecked(fall.Markieren);
    // The exception of the report does not leave the form: the click returns false and, as the
    // count of marks below shows, marking is not reached.
    EXPECT_EQ(form.DruckenButtonClick(), !fall.Fehlschlag);
    EXPECT_EQ(gelistet, 2);
    EXPECT_EQ(auftrag.Title, QStringLiteral("Lastschriftliste"));
    EXPECT_EQ(auftrag.Subtitle, QString::fromUtf8(fall.Untertitel));
    EXPECT_GT(
        ExecSQL(QStringLiteral("SELECT RADOFolderID FROM RADOQuery WHERE RADOQueryID = ?"), {auftrag.RADOQueryID}), 0);
    // The limit 2020 leaves out the date 2000-01-01 that SetUp gave to the other engagements, so
    // only marks made by this print are counted.
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum > '2020-01-01'")),
              fall.Markiert);
  }
}

// Two workstations print the older list at the same time: the other marks its debits while this
// list is being made; this marking then finds them marked, marks nothing and names each of them.
TEST_F(TLastschriftTest, OlderListPrintedOnTwoWorkstationsIsMarkedOnceAndTheSecondIsTold)
{
  Posten(0, 1, QStringLiteral("10.00"), kSpielwoche, QDate(2026, 1, 10));
  Posten(1, 3, QStringLiteral("20.00"), kSpielwoche, QDate(2026, 1, 12));
  int listen = 0;
  // Simulates overlapping prints without threads: while the outer print makes its list, the whole
  // print of the other workstation runs inside the callback. When the outer print goes on to its
  // marking, both debits are taken.
  noxReportServices().ExecRADO = [&](const TRADOAuftrag&) -> QString {
    // The inner print calls this same callback. Returning at once on the second call ends the
    // nesting, which would otherwise never stop.
    if (++listen > 1)
      return QString();
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    // The form takes no session as argument, so the other session is made the current one for this
    // block. The locals are destroyed in reverse order: first the form, then this switch, then the
    // session itself.
    TUseSession benutze(*andere);
    TLastschriftDruckenForm dort;
    dort.Controls().GedrucktCheckBox->setChecked(true);
    EXPECT_TRUE(dort.DruckenButtonClick());
    return QString();
  };
  const QString gedruckt = QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum > '2020-01-01'");
  TLastschriftDruckenForm form;
  form.Controls().GedrucktCheckBox->setChecked(true);
  EXPECT_TRUE(form.DruckenButtonClick());
  // Two lists were made, but only two engagements carry a mark and only the outer print has
  // something to report. Its message has one heading and one line per debit left out, three lines
  // in all.
  EXPECT_EQ(listen, 2);
  EXPECT_EQ(ExecSQL(gedruckt), 2);
  ASSERT_EQ(fMeldungen.Messages.size(), 1) << fMeldungen.Messages.join(QLatin1Char('|')).toStdString();
  const QStringList zeilen = fMeldungen.Messages[0].split(QLatin1Char('\n'));
  ASSERT_EQ(zeilen.size(), 3) << fMeldungen.Messages[0].toStdString();
  EXPECT_EQ(zeilen[0], kLastschriftlisteAusgelassenText);
  EXPECT_TRUE(zeilen[1].startsWith(TB(0) + QStringLiteral(": inzwischen für eine andere Lastschrift markiert (")))
      << zeilen[1].toStdString();
  EXPECT_TRUE(zeilen[2].startsWith(TB(1) + QStringLiteral(": inzwischen für eine andere Lastschrift markiert (")))
      << zeilen[2].toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste")), 0);
}

// A debit of the run's preview paid in full by a receipt before the run is stored: it is left out
// of the stored run, the pre-notifications and the SEPA file, and the user is told after the
// run was stored. The other debits are collected as listed.
TEST_F(TLastschriftTest, ADebitPaidAfterThePreviewIsLeftOutOfTheRunAndTheFile)
{
  QTemporaryDir ziel;
  ASSERT_TRUE(ziel.isValid());
  InstallDocumentsServices();
  noxReportServices().ShowPDF = [](const QString&) {};
  noxReportServices().OpenFile = [](const QString&) {};
  // Replaces the file dialog, so the export writes into the temporary folder without waiting for a
  // user.
  TGRIMData::Instance().Steps.SaveDialog = [&](const QString&, const QString&, const QString&, int) {
    return ziel.filePath(QStringLiteral("lastschrift.xml"));
  };
  // the demo's open engagements of the operators with a mandate, invoiced and paid by the program
  ExecSQLOhneTrigger(
      QStringLiteral("UPDATE Einsatz e SET LastschriftDruckDatum = NULL FROM EinsatzBerechnet b "
                     "WHERE b.EinsatzID = e.EinsatzID AND b.Restbetrag > 0 AND e.BetreiberID IN (1, 3)"));
  // the run is made in the demo's play week: every demo week that ended a week before is due
  const QDateTime stempel = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche() + time '10:00'"));
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form, stempel);
  auto& ui = form.Controls();
  // Maps engagement to amount as text, so amounts can be compared with the file to the last digit.
  // The map is sorted by ID, which makes the choice of lastKey below definite.
  QMap<int, QString> gelistet; // EinsatzID: amount
  for (const QVariantList& row : Liste(QStringLiteral("EinsatzID, Betrag::text")))
    gelistet.insert(row[0].toInt(), row[1].toString());
  ASSERT_GE(gelistet.size(), 2);
  const int bezahlt = gelistet.lastKey();
  // take also removes the entry, so from here on the map holds exactly the debits the file must
  // contain.
  const QString betrag = gelistet.take(bezahlt);
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {bezahlt});
  {
    // another workstation posts the operator's receipt of the whole invoice
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    TUseSession benutze(*andere);
    // The payment is posted the regular way and dated the day before the run. The list in the
    // wizard was built earlier and still shows the old amount, so storing has to look at the
    // remainder again.
    EinsatzBezahlen(bezahlt, stempel.date().addDays(-1), betrag.toLatin1().constData(), "0", tb);
  }
  ASSERT_EQ(
      ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {bezahlt}),
      QStringLiteral("0.00"));

  // The run is stored with the remaining debits. The user confirms once and is then told by a
  // message which debit was left out and why.
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.AbschlussPage) << fMeldungen.Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(fMeldungen.Messages.size(), 1);
  EXPECT_EQ(fMeldungen.Messages[0], kLastschriftAusgelassenText + QLatin1Char('\n') + tb
                                        + QStringLiteral(": inzwischen bezahlt (Restbetrag 0,00)"));
  // The paid engagement is neither marked nor stored. If it were marked, it could not be selected
  // again should the payment be reversed.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT LastschriftDruckDatum IS NULL FROM Einsatz WHERE EinsatzID = ?"), {bezahlt}),
            1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE EinsatzID = ?"), {bezahlt}), 0);

  // Item 0 is the choice with which the repeated-press test sends its mails. No mail server is set
  // up in this test, so the other item is chosen.
  ui.PreNotificationsRadioGroup->SetItemIndex(1);
  ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("SEPA-Lastschriftdatei")));
  ASSERT_TRUE(form.DruckenActionExecute()) << fMeldungen.Errors.join(QLatin1Char('|')).toStdString();
  QFile datei(ziel.filePath(QStringLiteral("lastschrift.xml")));
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  const QByteArray xml = datei.readAll();
  // Added with the decimal amount type, because the control sum is compared as text and a rounding
  // error of a double would make it differ.
  TnoxBetrag summe;
  for (const QString& b : gelistet)
    summe += TnoxBetrag::FromText(b);
  const auto enthaelt = [&xml](const QString& text) { return xml.contains(text.toLatin1()); };
  EXPECT_TRUE(enthaelt(QStringLiteral("<NbOfTxs>%1</NbOfTxs>").arg(gelistet.size()))) << xml.toStdString();
  EXPECT_TRUE(enthaelt(QStringLiteral("<CtrlSum>%1</CtrlSum>").arg(summe.ToText()))) << xml.toStdString();
  // Looks for the amount as the complete content of an element, so a longer number that merely
  // contains these digits does not match.
  EXPECT_FALSE(enthaelt(QStringLiteral(">%1<").arg(betrag))) << xml.toStdString();
  // The export remembers the folder it wrote to. The temporary folder vanishes with this test, so
  // the setting is emptied again.
  WritePathSetting(QStringLiteral("Lastschrift"), QString());
}

// The delivered definitions of both folders prepare against the lists as the two dialogs build them.
TEST_F(TLastschriftTest, DeliveredDefinitionsReadTheListsAsBuilt)
{
  Posten(0, 1, QStringLiteral("10.00"), kSpielwoche, QDate(2026, 1, 10));
  // PREPARE lets PostgreSQL resolve tables and columns without running the query. A definition
  // that names a column the list does not have fails here, with its SQL shown by the trace.
  const auto pruefen = [](int ordner, int erwartet) {
    QList<int> ids;
    QSqlQuery q = noxGlobals->Run(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ?"), {ordner});
    while (q.next())
      ids << q.value(0).toInt();
    int gelesen = 0;
    for (const int id : ids) {
      TGRIMQuery definition;
      definition.LoadFromDB(id);
      // Other definitions of the folder do not depend on the list and are passed over. The number
      // of those really checked is compared at the end, so a filter that matches nothing cannot
      // make the test pass.
      if (!definition.SQL.contains(QLatin1String("tmp_Lastschriftliste"), Qt::CaseInsensitive))
        continue;
      ++gelesen;
      SCOPED_TRACE(definition.SQL.toStdString());
      EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("PREPARE lastschrift_probe AS ") + definition.SQL));
      // The name is used again for the next definition, and PostgreSQL rejects a second PREPARE
      // under a name still in use.
      EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("DEALLOCATE lastschrift_probe")));
    }
    EXPECT_EQ(gelesen, erwartet) << ordner;
  };
  NeuerLauf();
  pruefen(kLastschriftOrdner, 2);
  // The older dialog now builds the list its own way, replacing that of the new run, and the
  // second folder is checked against this form. The stub only keeps a real report from starting.
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) { return QString(); };
  TLastschriftDruckenForm form;
  ASSERT_TRUE(form.DruckenButtonClick());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste")), 1);
  pruefen(kLastschriftlisteOrdner, 1);
}

// One run from the wizard with the real export: preview printed, run stored, the pre-notifications
// mailed, the SEPA file exported into the remembered folder, the repeat page shown.
TEST_F(TLastschriftTest, NewRunFromTheWizardMailsAndExportsTheSepaFile)
{
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  QTemporaryDir ziel;
  ASSERT_TRUE(ziel.isValid());
  InstallDocumentsServices();
  // Collects the files that would be opened, so no viewer starts and the test can check what the
  // export produced.
  QStringList geoeffnet;
  noxReportServices().ShowPDF = [&](const QString& file) { geoeffnet << file; };
  noxReportServices().OpenFile = [&](const QString& file) { geoeffnet << file; };
  TGRIMData::Instance().Steps.SaveDialog = [&](const QString&, const QString&, const QString&, int) {
    return ziel.filePath(QStringLiteral("lastschrift.xml"));
  };
  // One answer for all suffices: it is given for the first mail and covers the second too.
  LastschriftServices().EMailDialog = [](TLastschriftMail&, QWidget*) { return int(lmOKFuerAlle); };
  Posten(0, 1, QStringLiteral("10.50"));
  Posten(1, 3, QStringLiteral("20.00"));

  TLastschriftDruckenFormV2 form;
  ZurVorschau(form);
  auto& ui = form.Controls();
  ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("Lastschriftliste")));
  // Printing from the preview works before anything is stored and goes through the real export,
  // which yields one PDF. The form stays usable for the steps below.
  ASSERT_TRUE(form.DruckenActionExecute()) << fMeldungen.Errors.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(geoeffnet.size(), 1);
  EXPECT_TRUE(geoeffnet[0].endsWith(QStringLiteral(".pdf")));

  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.AbschlussPage);
  EXPECT_FALSE(ui.NextButton->isVisible());
  EXPECT_EQ(ui.DruckenButton->text(), QStringLiteral("Fertigstellen und &drucken"));
  ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("SEPA-Lastschriftdatei")));
  // This one press mails the pre-notifications, writes the file and moves on to the repeat page.
  // The checks below follow that order.
  ASSERT_TRUE(form.DruckenActionExecute()) << fMeldungen.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(server.Messages(2).size(), 2);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE Prenotificationdatum = '2026-03-12'")), 2);

  QFile datei(ziel.filePath(QStringLiteral("lastschrift.xml")));
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  const QByteArray xml = datei.readAll();
  EXPECT_TRUE(xml.contains("xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.08\""));
  EXPECT_TRUE(xml.contains("<NbOfTxs>2</NbOfTxs>"));
  // The control sum is 10.50 + 20.00, with a decimal point and two places, unlike the amounts in
  // the mail texts.
  EXPECT_TRUE(xml.contains("<CtrlSum>30.50</CtrlSum>"));
  EXPECT_TRUE(xml.contains("<MndtId>00010001/20260312143005/001</MndtId>"));
  // Only the folder of the chosen file is remembered, not its name. Both paths are cleaned so that
  // different spellings of the same folder compare equal.
  EXPECT_EQ(QDir::cleanPath(ReadPathSetting(QStringLiteral("Lastschrift"))), QDir::cleanPath(ziel.path()));
  EXPECT_EQ(form.AktuelleSeite(), ui.WiederholenPage);
  EXPECT_EQ(form.WiederholenModel()->item(0, 3)->text(), kLastschriftGesendet);
  WritePathSetting(QStringLiteral("Lastschrift"), QString());
}

// Before "Weiter >" the run is neither stored nor are its engagements marked: the preview offers
// the lists of the folder only, never the bank's file, and refuses a definition that became a file
// meanwhile. Once the run is stored and marked the file is offered.
TEST_F(TLastschriftTest, ThePreviewOffersOnlyTheListsAndTheBankFileOnlyAfterTheRunIsStored)
{
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 3, QStringLiteral("20.00"));
  QStringList ausgefuehrt;
  // Looks up the name of each definition that is run, so the test can tell what was executed and,
  // further down, that a refused print ran nothing.
  noxReportServices().ExecRADO = [&](const TRADOAuftrag& a) {
    ausgefuehrt << ExecSQLString(QStringLiteral("SELECT RADOQueryName FROM RADOQuery WHERE RADOQueryID = ?"),
                                 {a.RADOQueryID});
    return QString();
  };
  const auto angeboten = [](const QComboBox* box) {
    QStringList namen;
    for (int i = 0; i < box->count(); ++i)
      namen << box->itemText(i);
    return namen;
  };
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form);
  auto& ui = form.Controls();
  EXPECT_EQ(angeboten(ui.FormularComboBox), QStringList{QStringLiteral("Lastschriftliste")});
  ASSERT_TRUE(form.DruckenActionExecute());
  EXPECT_EQ(ausgefuehrt, QStringList{QStringLiteral("Lastschriftliste")});
  // Printing in the preview leaves both engagements open. Only storing the run may mark them.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum IS NULL")), 2);

  // a list changed into a file meanwhile is refused, and nothing runs
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseXML = 1 WHERE RADOFolderID = ? AND RADOQueryName = "
                                "'Lastschriftliste'"),
                 {kLastschriftOrdner});
  // The box was filled before the change and still offers the definition as a list. The refusal
  // therefore needs a check at the moment of printing, not only when the choices are loaded.
  EXPECT_FALSE(form.DruckenActionExecute());
  ASSERT_EQ(fMeldungen.Messages.size(), 1);
  EXPECT_TRUE(fMeldungen.Messages[0].startsWith(QStringLiteral("Vor dem Speichern des Lastschriftlaufs lassen sich "
                                                               "nur Listen drucken")));
  EXPECT_EQ(ausgefuehrt.size(), 1);
  // Turned back into a list, otherwise the preview would have nothing to offer in the steps below.
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseXML = 0 WHERE RADOFolderID = ? AND RADOQueryName = "
                                "'Lastschriftliste'"),
                 {kLastschriftOrdner});

  // back and forth: still the lists only
  form.PreviousActionExecute();
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.VorschauPage);
  EXPECT_EQ(angeboten(ui.FormularComboBox), QStringList{QStringLiteral("Lastschriftliste")});

  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.AbschlussPage);
  EXPECT_EQ(angeboten(ui.FormularComboBox),
            (QStringList{QStringLiteral("Lastschriftliste"), QStringLiteral("SEPA-Lastschriftdatei")}));
  // the list chosen before stays chosen
  EXPECT_EQ(ui.FormularComboBox->currentText(), QStringLiteral("Lastschriftliste"));
  // The fixed stamp still holds after going back and forth, so the marks carry 14:30:05.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum = '2026-03-12 14:30:05'")),
            2);
}

// Customer numbers of nine and ten digits stand whole in the references: cut to eight, these two
// operators would share one reference in the run and the bank could not tell their debits apart.
// The operator table keeps its numbers to eight digits today; the references must not rely on it.
TEST_F(TLastschriftTest, LongCustomerNumbersKeepTheReferencesOfTwoOperatorsApart)
{
  // The new numbers have nine and ten digits and would be rejected by this check, so it has to go
  // before the two updates.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Betreiber DROP CONSTRAINT betreiber_kundennummer_check"));
  ExecSQLOhneTrigger(QStringLiteral("UPDATE Betreiber SET Kundennummer = 100000001 WHERE BetreiberID = 1"));
  ExecSQLOhneTrigger(QStringLiteral("UPDATE Betreiber SET Kundennummer = 1000000020 WHERE BetreiberID = 3"));
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 1, QStringLiteral("11.00"));
  Posten(2, 3, QStringLiteral("20.00"));
  TLastschriftlauf lauf = NeuerLauf();
  QStringList referenzen;
  for (const QVariantList& row : Liste(QStringLiteral("Mandatsreferenz")))
    referenzen << row[0].toString();
  // Cut to eight digits, both 100000001 and 1000000020 would read 10000000, and the first
  // reference of each operator would be the same. Uncut, the longest one has 10 + 1 + 14 + 1 + 3 =
  // 29 characters, within the 35 that SEPA allows for a mandate reference.
  EXPECT_EQ(referenzen, (QStringList{"100000001/20260312143005/001", "100000001/20260312143005/002",
                                     "1000000020/20260312143005/001"}));
  // the file of the run is written with them
  QList<QSqlRecord> rows;
  // The writer takes whole records, so all columns are read, and in row order.
  QSqlQuery q = noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_Lastschriftliste ORDER BY Zeile"));
  while (q.next())
    rows << q.record();
  const QByteArray xml = SepaLastschriftXML(rows, kLauf);
  EXPECT_TRUE(xml.contains("<MndtId>1000000020/20260312143005/001</MndtId>")) << xml.toStdString();
}

// A collection date on a weekend or a TARGET2 holiday becomes the next business day in the list,
// its pre-notification and the stored run, and the user is told; the bank's window moves with it,
// so that such a run can still be stored.
TEST_F(TLastschriftTest, CollectionDatesWithoutSettlementBecomeTheNextBusinessDay)
{
  struct TFall
  {
    QDateTime Stempel;
    QDate Ausfuehrung;
    bool Verschoben;
  };
  // Traced by weekday: 14 March + 14 is Saturday 28 March, so Monday the 30th. 20 March + 14 is
  // Good Friday 3 April; the weekend and Easter Monday follow, so Tuesday 7 April. 11 December +
  // 14 is 25 December; the 26th is a Saturday and the 27th a Sunday, so Monday the 28th.
  const TFall faelle[] = {
      {kLauf, QDate(2026, 3, 26), false},                                       // a Thursday
      {QDateTime(QDate(2026, 3, 14), QTime(9, 0)), QDate(2026, 3, 30), true},   // Saturday + 14
      {QDateTime(QDate(2026, 3, 20), QTime(9, 0)), QDate(2026, 4, 7), true},    // Good Friday
      {QDateTime(QDate(2026, 12, 11), QTime(9, 0)), QDate(2026, 12, 28), true}, // Christmas
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Stempel.toString(Qt::ISODate).toStdString());
    Posten(0, 1, QStringLiteral("10.00"));
    TLastschriftlauf lauf = NeuerLauf(fall.Stempel);
    const QList<QVariantList> rows = Liste(QStringLiteral("Ausfuehrungsdatum, Prenotification"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toDate(), fall.Ausfuehrung);
    EXPECT_TRUE(rows[0][1].toString().contains(QStringLiteral("zum ") + fall.Ausfuehrung.toString("dd.MM.yyyy")));
    EXPECT_EQ(lauf.Verschoben.isEmpty(), !fall.Verschoben);
    // The third case collects 18 days after the run and still counts as in time, because the
    // window is moved along with the earliest date. With a fixed window the delay caused by
    // holidays could block storing altogether.
    EXPECT_EQ(lauf.ZuSpaet(), 0);
  }

  // from the wizard: the Friday three weeks before Easter, and a due date on Easter Monday
  const QDateTime stempel(QDate(2026, 3, 20), QTime(9, 0));
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 3, QStringLiteral("20.00"), kSpielwoche, QDate(2026, 4, 6));
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form, stempel);
  auto& ui = form.Controls();
  const QString karfreitag = BankarbeitstagHinweis(QDate(2026, 4, 3), QDate(2026, 4, 7));
  // Both rows start on Good Friday while the option is off, yet the shift is reported once and not
  // per row.
  EXPECT_EQ(fMeldungen.Messages, QStringList{karfreitag});
  EXPECT_EQ(form.VorschauModel()->item(1, 7)->text(), QStringLiteral("07.04.2026"));
  // With the option on, the second item takes its own due date, Easter Monday, which is moved to 7
  // April too. A new message is needed because the date that was replaced is a different one.
  ui.ZahlungszielCheckBox->click();
  ASSERT_EQ(fMeldungen.Messages.size(), 2);
  EXPECT_TRUE(fMeldungen.Messages.last().contains(BankarbeitstagHinweis(QDate(2026, 4, 6), QDate(2026, 4, 7))))
      << fMeldungen.Messages.last().toStdString();
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.AbschlussPage) << fMeldungen.Messages.join(QLatin1Char('|')).toStdString();
  // Both items end on 7 April by different routes, and the stored texts must name the moved date,
  // since that is what the customers are told.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE Ausfuehrungsdatum = '2026-04-07' "
                                   "AND Prenotification LIKE '%zum 07.04.2026 ein.%'")),
            2);
}

// A creditor identifier the bank refuses would make a stored run whose file can never be written:
// the run is not stored, and the user learns why.
TEST_F(TLastschriftTest, AMalformedCreditorIdentifierBlocksStoring)
{
  // Differs from the fixture's identifier only in the check digits, 97 instead of 98, so the
  // format is right and only the calculation can find the mistake.
  ExecSQLCommand(QStringLiteral("UPDATE Verleihbank SET GlaeubigerID = 'DE97ZZZ09999999999' WHERE VerleihbankID = 50"));
  Posten(0, 1, QStringLiteral("10.00"));
  TLastschriftDruckenFormV2 form;
  form.show();
  auto& ui = form.Controls();
  // The steps are written out because ZurVorschau expects the fixture's identifier in the label
  // and would report a failure here.
  form.NextActionExecute();
  ui.VerleihbankIDComboBox->setCurrentIndex(ui.VerleihbankIDComboBox->findData(kBank));
  form.FesterZeitstempel = kLauf;
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.VorschauPage);
  // Stays unused, as the missing question below confirms. If the check came too late or not at
  // all, this yes would store the run and the counts would show it.
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  EXPECT_EQ(form.AktuelleSeite(), ui.VorschauPage);
  ASSERT_EQ(fMeldungen.Messages.size(), 1);
  EXPECT_EQ(fMeldungen.Messages[0],
            QStringLiteral("Die Gläubiger-ID \"DE97ZZZ09999999999\" hat falsche Prüfziffern.\nBitte korrigieren Sie "
                           "die Gläubiger-ID des Kontos \"Lastschriftkonto\"; der Lastschriftlauf wurde nicht "
                           "gespeichert."));
  EXPECT_TRUE(fMeldungen.Questions.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift")), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LastschriftDruckDatum IS NULL")), 1);
}

// "Fertigstellen und drucken" after a failed export: the second press mails only what did not go
// out the first time (a mail the server refused, one the user skipped), each to the address the
// list proposes; the mail that went out is not sent again.
TEST_F(TLastschriftTest, ASecondPressSendsOnlyThePrenotificationsNotYetSent)
{
  // The server refuses this one recipient, so a single mail can fail while the others get through.
  TTestSmtpServer server(CompanyMailServerOptions(QStringLiteral("abgelehnt@kino.example")));
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  Posten(0, 1, QStringLiteral("10.00"));
  Posten(1, 1, QStringLiteral("11.00"));
  Posten(2, 3, QStringLiteral("20.00"));
  int exporte = 0;
  noxReportServices().ExecRADO = [&](const TRADOAuftrag&) -> QString {
    // The first export fails and the second succeeds. Since the mails go out before the export,
    // the first press leaves a run that is partly mailed and has no file.
    if (++exporte == 1)
      throw ENoxError(QStringLiteral("Die Datei ist gesperrt."));
    return QString();
  };
  struct TGezeigt
  {
    QString Subject;
    QString To;
  };
  QList<TGezeigt> gezeigt;
  // Answers of the first press, in row order: row 1 is sent, row 2 goes to the refused address,
  // row 3 is skipped. After that the list is empty and every further dialog is answered with OK.
  QList<std::function<int(TLastschriftMail&)>> antworten = {
      [](TLastschriftMail&) { return int(lmOK); },
      [](TLastschriftMail& mail) {
        mail.To = QStringLiteral("abgelehnt@kino.example");
        return int(lmOK);
      },
      [](TLastschriftMail&) { return int(lmAbbruch); },
  };
  LastschriftServices().EMailDialog = [&](TLastschriftMail& mail, QWidget*) {
    gezeigt.append({mail.Subject, mail.To});
    return antworten.isEmpty() ? int(lmOK) : antworten.takeFirst()(mail);
  };
  TLastschriftDruckenFormV2 form;
  ZurVorschau(form);
  auto& ui = form.Controls();
  fMeldungen.Answers.push_back(true);
  form.NextActionExecute();
  ASSERT_EQ(form.AktuelleSeite(), ui.AbschlussPage);
  ui.PreNotificationsRadioGroup->SetItemIndex(0);
  // The row number alone identifies a debit here because this test stores only one run.
  const auto referenz = [](int zeile) {
    return ExecSQLString(QStringLiteral("SELECT Mandatsreferenz FROM Lastschrift WHERE Zeile = ?"), {zeile});
  };
  const QString betreff = QStringLiteral("SEPA Lastschriftankündigung ");

  {
    // the refused mail's error box
    TModalDriver fehler(QMessageBox::Ok);
    EXPECT_FALSE(form.DruckenActionExecute());
    EXPECT_TRUE(fehler.Shown());
  }
  EXPECT_EQ(form.AktuelleSeite(), ui.AbschlussPage);
  ASSERT_EQ(gezeigt.size(), 3);
  EXPECT_EQ(server.Messages(1).size(), 1);
  // Only row 1 has a date. The refused mail of row 2 was confirmed in the dialog but must not
  // count as sent.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Zeile::text, ',' ORDER BY Zeile) FROM Lastschrift "
                                         "WHERE Prenotificationdatum IS NOT NULL")),
            QStringLiteral("1"));

  // Cleared so that the next press is counted alone: two dialogs, for rows 2 and 3.
  gezeigt.clear();
  ASSERT_TRUE(form.DruckenActionExecute()) << fMeldungen.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(exporte, 2);
  ASSERT_EQ(gezeigt.size(), 2);
  EXPECT_EQ(gezeigt[0].Subject, betreff + referenz(2));
  // The proposal comes from the list again. The address typed in at the first press was valid for
  // that attempt only and is not carried over.
  EXPECT_EQ(gezeigt[0].To, QStringLiteral("richter@kinowelt.example"));
  EXPECT_EQ(gezeigt[1].Subject, betreff + referenz(3));
  const QList<QJsonObject> mails = server.Messages(3);
  ASSERT_EQ(mails.size(), 3);
  // The total is checked separately to show that no fourth mail went out, such as a second one for
  // row 1.
  EXPECT_EQ(server.MessageCount(), 3);
  QStringList betreffe;
  for (const QJsonObject& mail : mails)
    betreffe << mail[QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString();
  EXPECT_EQ(betreffe, (QStringList{betreff + referenz(1), betreff + referenz(2), betreff + referenz(3)}));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE Prenotificationdatum IS NULL")), 0);
  // The stored address is still the operator's, so the failed attempt left no trace in the run.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT BetreiberEMail FROM Lastschrift WHERE Zeile = 2")),
            QStringLiteral("richter@kinowelt.example"));
  EXPECT_EQ(form.AktuelleSeite(), ui.WiederholenPage);
}

} // namespace

// The template is taken apart once per run: every placeholder is found wherever and however often
// it stands, and an item's value is never searched for placeholders again.
TEST(TPrenotificationVorlageTest, PlaceholdersAreReplacedOnceWhereverTheyStand)
{
  TLastschriftKonto konto;
  konto.GlaeubigerID = QStringLiteral("DE98ZZZ09999999999");
  // A value that itself looks like a placeholder. If replaced text were searched again, {IBAN}
  // would turn into DE02 in the case that uses the account holder.
  konto.Kontoinhaber = QStringLiteral("Verleih {IBAN} GmbH");
  // Covers adjacent and repeated placeholders, any case including umlauts, and values with braces.
  // An unknown name or a missing closing brace leaves the text as it stands.
  const struct
  {
    QString Vorlage;
    QString Erwartet;
  } faelle[] = {
      {QStringLiteral("{Betrag}"), QStringLiteral("1234,5")},
      {QStringLiteral("{iban}{IBAN} {Iban}"), QStringLiteral("DE02DE02 DE02")},
      {QStringLiteral("A {Verwendungszweck} B"), QStringLiteral("A 17-1/26 {Betrag} B")},
      {QStringLiteral("{MANDATSREFERENZ}/{ausführungsdatum}"), QStringLiteral("00010003/001/26.03.2026")},
      {QStringLiteral("{GLÄUBIGERID} {Kontoinhaber}"), QStringLiteral("DE98ZZZ09999999999 Verleih {IBAN} GmbH")},
      {QStringLiteral("{Unbekannt} {Betrag"), QStringLiteral("{Unbekannt} {Betrag")},
  };
  for (const auto& fall : faelle) {
    konto.PrenotificationText = fall.Vorlage;
    // The template is built anew for each case, after the text has been set, because it is taken
    // apart when it is constructed. The values passed to Text are the same each time, so only the
    // template makes the difference.
    EXPECT_EQ(TPrenotificationVorlage(konto).Text(
                  QStringLiteral("17-1/26 {Betrag}"), TnoxDezimal::FromText(QStringLiteral("1234.50")),
                  QStringLiteral("00010003/001"), QStringLiteral("DE02"), QDate(2026, 3, 26)),
              fall.Erwartet)
        << qPrintable(fall.Vorlage);
  }
}
