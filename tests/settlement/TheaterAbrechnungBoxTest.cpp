/*
 * Checks a settlement widget against rows that are written to the database first and then read
 * back by the widget. In most tests a row goes into Abrechnung, Laden reads it for one engagement,
 * and the labels, marks, button state or takeover values are compared with fixed expectations.
 * Hervorheben and SetUebernahmeSperren then feed in what the widget does not load itself: the
 * terms to compare with and the facts that block a takeover. Both come after Laden, which also
 * makes a used takeover available again. The last test relies on demo rows instead of inserting
 * its own.
 */
#include "settlement/TheaterAbrechnungBox.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "platform/script/TScriptEngine.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>

namespace {

// Statements are bound to engagement keys only; the box needs no engagement row to show one.
constexpr int kEinsatz = 910001;

// Shared helpers: one writes a statement, one builds terms that match its default values, and two
// read the box back. NeueAbrechnung and GleicheWerte must be changed together, because the tests
// for marks start from a state without any difference.
class TTheaterAbrechnungBoxTest : public TDatabaseTest
{
protected:
  // A statement of kEinsatz: 47.5 % of the takings, 7 % VAT, screen 12; the amounts as given.
  int NeueAbrechnung(const QString& rz = QStringLiteral("10.00"), const QString& mwstSatz = QStringLiteral("0.07"),
                     const QString& rz2 = QStringLiteral("0"), const QString& rz2p = QStringLiteral("0"),
                     int einsatz = kEinsatz)
  {
    // The binding order follows the placeholders, not the parameter list: the VAT rate comes
    // before the three RZ values. Decimals travel as text and are cast to numeric, so a value such
    // as 0.07 never passes through binary floating point. The other amounts are literals and are
    // not recalculated: a different RZ or rate leaves MwSt at 362.86 and Rechnungsbetrag at
    // 5547.30.
    return ExecSQLInt(
        QStringLiteral(
            "INSERT INTO Abrechnung (EinsatzID, HausID, TB, TerminVon, TerminBis, LMSatz, MwStSatz, FFASatz, "
            "Garantie, SPIO, Reklame, Fracht, Trailer, Besucher, Kasse, Freikarten, FFA, TheaterNetto, Filmmiete, "
            "RZ, RZ2, RZ2P, IKZ, MwSt, Rechnungsbetrag, MwStEnthalten, Rechnungsnummer) "
            "VALUES (?, 12, '6201-1/26', '2026-11-19', '2026-11-25', 0.475, ?::numeric, 0.03, 150, 5, 20, 12.5, "
            "3, 1234, 12345.60, 7, 254.31, 10835.67, 5146.94, ?::numeric, ?::numeric, ?::numeric, 4.5, 362.86, "
            "5547.30, 807.62, 'R-77') RETURNING AbrechnungID"),
        {einsatz, mwstSatz, rz, rz2, rz2p});
  }

  // The distributor's terms equal to the statement's.
  static TTheaterAbrechnungVergleich GleicheWerte()
  {
    // Rates are in millionths and amounts in cents, so 475000 is 0.475 and 1250 is 12.50.
    // RZBerechnet matches the default RZ of 10.00 and LMMwStSatz the default rate of 0.07; a
    // statement inserted with other values for these two no longer equals these terms.
    TTheaterAbrechnungVergleich v;
    v.HausID = 12;
    v.Leihmiete = TnoxSatz::FromMillionths(475000);
    v.Garantie = TnoxBetrag::FromCents(15000);
    v.SPIO = TnoxBetrag::FromCents(500);
    v.Reklame = TnoxBetrag::FromCents(2000);
    v.Fracht = TnoxBetrag::FromCents(1250);
    v.RZBerechnet = TnoxBetrag::FromCents(1000);
    v.LMMwStSatz = TnoxSatz::FromMillionths(70000);
    return v;
  }

  QStringList Hervorgehoben(const TTheaterAbrechnungBox& box) const
  {
    QStringList felder;
    // The result keeps the order of this list, and tests compare it as a whole list. A mark on a
    // field that is not named here would go unnoticed.
    for (const char* feld : {"TheaterAnzeige", "LMSatz", "Garantie", "SPIO", "Reklame", "Fracht", "Trailer", "Kasse",
                             "RZ", "RZ2", "RZ2P", "IKZ", "MwStSatz", "MwSt"})
      if (box.IstHervorgehoben(QLatin1String(feld)))
        felder << QLatin1String(feld);
    return felder;
  }

  QString Text(const TTheaterAbrechnungBox& box, const char* feld) const
  {
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a QString. The null check below lets the test go on with an empty
    // text.
    QLabel* label = box.WertLabel(QLatin1String(feld));
    EXPECT_NE(label, nullptr) << feld;
    return label ? label->text() : QString();
  }
};

} // namespace

TEST_F(TTheaterAbrechnungBoxTest, WithoutAStatementTheBoxIsHiddenEmptyAndOffersNoTakeover)
{
  // The statement belongs to the neighbouring engagement, so the box stays empty only if Laden
  // filters by engagement and does not take whatever row exists.
  NeueAbrechnung(QStringLiteral("10"), QStringLiteral("0.07"), QStringLiteral("0"), QStringLiteral("0"), kEinsatz + 1);
  TTheaterAbrechnungBox box;
  box.Laden(kEinsatz);
  EXPECT_FALSE(box.HatAbrechnung());
  EXPECT_TRUE(box.isHidden());
  EXPECT_TRUE(box.AbrechnungQuery().isEmpty());
  EXPECT_FALSE(box.UebernehmenButton()->isEnabled());
  EXPECT_EQ(Text(box, "LMSatz"), QString());
  EXPECT_EQ(Text(box, "MwStSatz"), QString());
  // Default terms with no statement loaded must not produce marks, although there is nothing to
  // compare them with.
  box.Hervorheben(TTheaterAbrechnungVergleich{});
  EXPECT_TRUE(Hervorgehoben(box).isEmpty());
}

TEST_F(TTheaterAbrechnungBoxTest, TheStatementIsShownInTheFormsOfTheSettlement)
{
  const int id =
      NeueAbrechnung(QStringLiteral("10"), QStringLiteral("0.07"), QStringLiteral("50"), QStringLiteral("0.19"));
  TTheaterAbrechnungBox box;
  box.Laden(kEinsatz);
  ASSERT_EQ(box.AbrechnungID(), id);
  // A widget created without a parent starts out hidden, so this shows that the box has been made
  // visible by the time Laden returns.
  EXPECT_FALSE(box.isHidden());
  EXPECT_EQ(box.findChild<QGroupBox*>(QStringLiteral("TheaterAbrechnungGroupBox"))->title(),
            QStringLiteral("Abrechnung des Theaters"));
  // Nebenkosten is SPIO 5.00 + Reklame 20.00 + Fracht 12.50 = 37.50; Trailer, IKZ and both RZ
  // amounts stay out. Netto is Filmmiete 5146.94 + 37.50 = 5184.44, and adding MwSt 362.86 gives
  // the Brutto of 5547.30. The percent forms differ on purpose of the check: two decimals for
  // LMSatz, one for MwStSatz, and one with a space before the sign for RZ2P.
  const std::pair<const char*, const char*> erwartet[] = {
      {"TerminAnzeigeKurz", "19.11. - 25.11.26"},
      {"LMSatz", "47,50%"},
      {"Garantie", "150,00"},
      {"Trailer", "3,00"},
      {"Besucher", "1234"},
      {"Kasse", "12.345,60"},
      {"MwStEnthalten", "807,62"},
      {"TheaterNetto", "10.835,67"},
      {"Nebenkosten", "37,50"},
      {"Netto", "5.184,44"},
      {"MwStSatz", "7,0%"},
      {"MwSt", "362,86"},
      {"Brutto", "5.547,30"},
      {"RZ2", "50,00"},
      {"RZ2P", "19,0 %"},
      {"IKZ", "4,50"},
      {"Freikarten", "7"},
  };
  for (const auto& [feld, text] : erwartet)
    EXPECT_EQ(Text(box, feld), QString::fromUtf8(text)) << feld;
  // a screen that is not in the master data is named by the statement's cinema number
  EXPECT_TRUE(Text(box, "TheaterAnzeige").startsWith(QStringLiteral("FFA-Nr.")))
      << Text(box, "TheaterAnzeige").toStdString();
  box.resize(1100, box.sizeHint().height());
  KeepScreenshot(box, QStringLiteral("TheaterAbrechnungBox.png"));

  // the window script reads the statement as "AbrechnungQuery"
  TScriptEngine engine;
  box.AbrechnungQueryVeroeffentlichen(engine);
  engine.SetSource(
      QStringLiteral("function Test: String; begin Result := AbrechnungQuery.FieldByName('Rechnungsnummer')"
                     ".AsString + '/' + IntToStr(AbrechnungQuery.FieldByName('Besucher').AsInteger); end;"));
  EXPECT_EQ(engine.Run(QStringLiteral("Test")).ToString(), QStringLiteral("R-77/1234"));
}

TEST_F(TTheaterAbrechnungBoxTest, EachDifferenceIsMarkedAndOnlyThat)
{
  NeueAbrechnung();
  TTheaterAbrechnungBox box;
  box.Laden(kEinsatz);
  // Equal terms must give no marks first; otherwise a mark found in the loop could not be put down
  // to the one changed value.
  box.Hervorheben(GleicheWerte());
  EXPECT_TRUE(Hervorgehoben(box).isEmpty()) << Hervorgehoben(box).join(QLatin1Char(',')).toStdString();

  struct TFall
  {
    const char* feld;
    std::function<void(TTheaterAbrechnungVergleich&)> aendern;
  };
  // Garantie and RZ differ by a single cent, so the comparison has no tolerance. SPIO is replaced
  // by a default amount, which must count as different from 5.00.
  const TFall faelle[] = {
      {"TheaterAnzeige", [](auto& v) { v.HausID = 13; }},
      {"LMSatz", [](auto& v) { v.Leihmiete = TnoxSatz::FromMillionths(500000); }},
      {"Garantie", [](auto& v) { v.Garantie = TnoxBetrag::FromCents(15001); }},
      {"SPIO", [](auto& v) { v.SPIO = TnoxBetrag(); }},
      {"Reklame", [](auto& v) { v.Reklame = TnoxBetrag::FromCents(1999); }},
      {"Fracht", [](auto& v) { v.Fracht = TnoxBetrag::FromCents(1200); }},
      {"RZ", [](auto& v) { v.RZBerechnet = TnoxBetrag::FromCents(1001); }},
      {"MwStSatz", [](auto& v) { v.LMMwStSatz = TnoxSatz::FromMillionths(190000); }},
  };
  for (const TFall& fall : faelle) {
    // Each case starts from fresh equal terms but reuses the same box, so the expected list of one
    // field also proves that the mark of the previous case was cleared.
    TTheaterAbrechnungVergleich v = GleicheWerte();
    fall.aendern(v);
    box.Hervorheben(v);
    EXPECT_EQ(Hervorgehoben(box), QStringList{QLatin1String(fall.feld)}) << fall.feld;
    QLabel* label = box.WertLabel(QLatin1String(fall.feld));
    EXPECT_TRUE(label->font().bold()) << fall.feld;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red)) << fall.feld;
  }
  // back to equal terms, the marks go
  box.Hervorheben(GleicheWerte());
  EXPECT_TRUE(Hervorgehoben(box).isEmpty());
  EXPECT_FALSE(box.WertLabel(QStringLiteral("Fracht"))->font().bold());
}

TEST_F(TTheaterAbrechnungBoxTest, ASecondRZWithoutItsRateIsMarked)
{
  struct TFall
  {
    const char* rz2;
    const char* rz2p;
    bool markiert;
  };
  // Only a positive RZ2 with a rate of 0 is marked. A negative one, here -5, is left unmarked even
  // though its rate is missing too.
  for (const TFall fall :
       {TFall{"50", "0", true}, TFall{"50", "0.19", false}, TFall{"0", "0", false}, TFall{"-5", "0", false}}) {
    // Removing the previous row leaves exactly one statement for the engagement, so Laden cannot
    // pick up values from an earlier case.
    ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung"));
    NeueAbrechnung(QStringLiteral("10"), QStringLiteral("0.07"), QLatin1String(fall.rz2), QLatin1String(fall.rz2p));
    TTheaterAbrechnungBox box;
    box.Laden(kEinsatz);
    box.Hervorheben(GleicheWerte());
    EXPECT_EQ(box.IstHervorgehoben(QStringLiteral("RZ2P")), fall.markiert) << fall.rz2 << " " << fall.rz2p;
  }
}

TEST_F(TTheaterAbrechnungBoxTest, TheTakeoverHandsOverGrossItemsRoundedToCentsAndTheVATKey)
{
  struct TFall
  {
    const char* rz;
    const char* mwstSatz;
    const char* rz2;
    const char* rz2p;
    qint64 rzBrutto;
    qint64 rz2Brutto;
    std::optional<int> mwstID;
  };
  // RZ is raised by the statement's MwStSatz and RZ2 by its own RZ2P: 33.33 × 1.19 = 39.6627
  // becomes 3966 cents although the statement's rate is 7 %. The key follows MwStSatz alone, hence
  // 1 in that row. A missing key does not stop the calculation: 10 × 1.11 still gives 1110.
  const TFall faelle[] = {
      {"100", "0.07", "0", "0", 10700, 0, 1},
      {"0", "0.19", "50", "0.19", 0, 5950, 5},
      {"0", "0.07", "33.33", "0.19", 0, 3966, 1},
      // 0,50 × 1,07 = 0,535: halves go away from zero on both signs
      {"0.50", "0.07", "-0.50", "0.07", 54, -54, 1},
      // the rate 0 has its own row, key 0; a rate that table MwSt does not have has no key at all
      {"10", "0", "0", "0", 1000, 0, 0},
      {"10", "0.11", "0", "0", 1110, 0, std::nullopt},
  };
  for (const TFall& f : faelle) {
    ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung"));
    NeueAbrechnung(QLatin1String(f.rz), QLatin1String(f.mwstSatz), QLatin1String(f.rz2), QLatin1String(f.rz2p));
    TTheaterAbrechnungBox box;
    box.Laden(kEinsatz);
    const TTheaterAbrechnungUebernahme w = box.UebernahmeWerte();
    EXPECT_EQ(w.RZ.Cents(), f.rzBrutto) << f.rz << " " << f.mwstSatz;
    EXPECT_EQ(w.RZ2.Cents(), f.rz2Brutto) << f.rz2 << " " << f.rz2p;
    EXPECT_EQ(w.RZ2Prozent, TnoxSatz::FromText(QString::fromLatin1(f.rz2p)));
    EXPECT_EQ(w.MwStID, f.mwstID) << f.mwstSatz;
    EXPECT_EQ(w.MwStSatz, TnoxSatz::FromText(QString::fromLatin1(f.mwstSatz)));
    EXPECT_EQ(w.RZNetto, TnoxBetrag::FromText(QString::fromLatin1(f.rz)));
    EXPECT_EQ(w.IKZ.Cents(), 450);
  }
  // The row of the last case is still stored, and these fields are the same in every case. The box
  // is gone before the checks run, so the returned values must stand on their own. SPIO and
  // Reklame arrive as stored, without the VAT that is added to RZ.
  const TTheaterAbrechnungUebernahme w = [&] {
    TTheaterAbrechnungBox box;
    box.Laden(kEinsatz);
    return box.UebernahmeWerte();
  }();
  EXPECT_EQ(w.HausID, 12);
  EXPECT_EQ(w.Kasse.Cents(), 1234560);
  EXPECT_EQ(w.Besucher, 1234);
  EXPECT_EQ(w.SPIO.Cents(), 500);
  EXPECT_EQ(w.FFA.Cents(), 25431);
  EXPECT_EQ(w.Reklame.Cents(), 2000);
  EXPECT_EQ(w.Freikarten, 7);
  EXPECT_EQ(w.MwStEnthalten.Cents(), 80762);
}

TEST_F(TTheaterAbrechnungBoxTest, TheButtonOffersOneTakeoverOnlyWhileNothingForbidsIt)
{
  NeueAbrechnung(QStringLiteral("100"));
  TTheaterAbrechnungBox box;
  box.Laden(kEinsatz);
  EXPECT_TRUE(box.UebernehmenButton()->isEnabled());
  EXPECT_EQ(box.UebernehmenButton()->text(), QStringLiteral("Übernehmen"));
  struct TFall
  {
    bool abgerechnet, fibu, rechnung;
  };
  // Each fact is set alone, so any one of them must be enough to disable the button.
  for (const TFall f : {TFall{true, false, false}, TFall{false, true, false}, TFall{false, false, true}}) {
    box.SetUebernahmeSperren(f.abgerechnet, f.fibu, f.rechnung);
    EXPECT_FALSE(box.UebernehmenButton()->isEnabled()) << f.abgerechnet << f.fibu << f.rechnung;
  }
  box.SetUebernahmeSperren(false, false, false);
  ASSERT_TRUE(box.UebernehmenButton()->isEnabled());

  QSignalSpy spy(&box, &TTheaterAbrechnungBox::Uebernommen);
  box.show();
  box.UebernehmenButton()->click();
  // This has to be an ASSERT, since the next line reads the first recorded signal and there would
  // be none to read after a failure.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<TTheaterAbrechnungUebernahme>().RZ.Cents(), 10700);
  EXPECT_FALSE(box.UebernehmenButton()->isEnabled());
  // the dialog passing its facts again does not give a second takeover
  box.SetUebernahmeSperren(false, false, false);
  EXPECT_FALSE(box.UebernehmenButton()->isEnabled());
  // Clicking a disabled button emits nothing in Qt, so the count stays at 1.
  box.UebernehmenButton()->click();
  EXPECT_EQ(spy.count(), 1);
  // loading the box again offers it again
  box.Laden(kEinsatz);
  EXPECT_TRUE(box.UebernehmenButton()->isEnabled());
}

TEST_F(TTheaterAbrechnungBoxTest, TheDemoEngagementWithAStatementShowsItsBoxAndItsDifferences)
{
  // The values are read by position below, so the order of the selected columns must match the
  // indexes 0 to 7.
  QSqlQuery e = noxGlobals->Run(
      QStringLiteral("SELECT e.EinsatzID, e.HausID, e.LMSatz, e.LMGarantie, e.Spio, e.Reklame, e.Fracht, m.MwStSatz "
                     "FROM Einsatz e JOIN MwSt m ON m.MwStID = e.LMMwStID WHERE e.TBNr = 6603 AND e.TBWoche = 1"));
  ASSERT_TRUE(e.next());
  // RZBerechnet is left at its default because the query has no such column; the RZ mark expected
  // below comes from comparing against that default.
  TTheaterAbrechnungVergleich v;
  v.HausID = e.value(1).toInt();
  v.Leihmiete = TnoxSatz::FromVariant(e.value(2));
  v.Garantie = TnoxBetrag::FromVariant(e.value(3));
  v.SPIO = TnoxBetrag::FromVariant(e.value(4));
  v.Reklame = TnoxBetrag::FromVariant(e.value(5));
  v.Fracht = TnoxBetrag::FromVariant(e.value(6));
  v.LMMwStSatz = TnoxSatz::FromVariant(e.value(7));
  TTheaterAbrechnungBox box;
  box.Laden(e.value(0).toInt());
  ASSERT_TRUE(box.HatAbrechnung());
  // Only the first fact comes from the data; the other two are fixed to false. The button check
  // further down therefore also needs Abgerechnet to be 0 for this engagement.
  box.SetUebernahmeSperren(
      ExecSQLInt(QStringLiteral("SELECT Abgerechnet FROM qryEinsatz WHERE EinsatzID = ?"), {e.value(0)}) != 0, false,
      false);
  box.Hervorheben(v);
  // the cinema charged other advertising and an RZ the screen's terms do not give
  EXPECT_EQ(Hervorgehoben(box), (QStringList{QStringLiteral("Reklame"), QStringLiteral("RZ")}));
  EXPECT_TRUE(box.UebernehmenButton()->isEnabled());
  EXPECT_EQ(box.UebernahmeWerte().RZ.Cents(), 1428);
}
