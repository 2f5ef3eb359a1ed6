/*
 * Drives the settlement grid dialog the way a user does: texts go into cells, a button confirms or
 * cancels, and the outcome is read back from the cells, the column sums and the JSON text. Cell
 * and Row read the grid, Type writes into it and Confirm presses the button. The last row is a
 * footer that follows typed text at once, while sums and JSON are read after a confirm or after
 * stored JSON was loaded. Amounts are German text, with a dot between thousands and a comma before
 * the cents.
 */
#include "settlement/MultiAbrechnungFormUnit.h"

#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

using S = TMultiAbrechnungForm;

QString Cell(const TMultiAbrechnungForm& form, int row, int column)
{
  // A position without an item yields a null pointer. The marker text keeps that case apart from
  // an item that exists but is empty, so a comparison with "" fails when the item is missing.
  const QTableWidgetItem* item = form.Grid()->item(row, column);
  return item ? item->text() : QStringLiteral("<kein Feld>");
}

// Gives one text per column in column order, so a whole line can be compared with a literal list,
// the remark coming last.
QStringList Row(const TMultiAbrechnungForm& form, int row)
{
  QStringList cells;
  for (int column = 0; column < S::SpaltenAnzahl; ++column)
    cells << Cell(form, row, column);
  return cells;
}

void Type(TMultiAbrechnungForm& form, int row, int column, const QString& text)
{
  // The item has to exist already, as the pointer is used unchecked. setText works regardless of
  // the editable flag, and callers read the footer right afterwards, so the sums must follow the
  // change without a confirm.
  form.Grid()->item(row, column)->setText(text);
}

// Confirms through the button, as the user does.
void Confirm(TMultiAbrechnungForm& form)
{
  form.show();
  // The button is found by its object name, not its caption; renaming it in the form would make
  // findChild return null here.
  form.findChild<QPushButton*>(QStringLiteral("UebernehmenButton"))->click();
  // A failing ASSERT leaves just this helper, so the calling test still runs its remaining
  // expectations.
  ASSERT_EQ(form.result(), QDialog::Accepted);
}

const QStringList kLeer(S::SpaltenAnzahl, QString());

} // namespace

TEST(MultiAbrechnungFormTest, AnEmptyGridHasTheHeaderFiveLinesAndAFooterThatCannotBeEdited)
{
  TMultiAbrechnungForm form;
  QTableWidget* grid = form.Grid();
  ASSERT_EQ(grid->columnCount(), 8);
  ASSERT_EQ(grid->rowCount(), 6);
  QStringList captions;
  for (int column = 0; column < 8; ++column)
    captions << grid->horizontalHeaderItem(column)->text();
  EXPECT_EQ(captions, (QStringList{"Besucher", "Kasse", "MwSt.", "FFA", "SPIO", "Reklame", "RZ", "Bemerkung"}));
  EXPECT_EQ(grid->columnWidth(S::Bemerkung), 100);
  // With no input the admissions show a plain 0, the six amounts show 0,00 and the remark stays
  // empty because it has no sum.
  EXPECT_EQ(Row(form, 5), (QStringList{"0", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", ""}));
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(bool(grid->item(row, S::Kasse)->flags() & Qt::ItemIsEditable), row < 5) << row;
  // The ampersand is part of the caption: Qt uses it to mark the shortcut letter, here the n.
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("UebernehmenButton"))->text(), QStringLiteral("Über&nehmen"));
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("AbbrechenButton"))->text(), QStringLiteral("Abbrechen"));
}

TEST(MultiAbrechnungFormTest, ConfirmedWithoutEditsTheSumsAreTheInitialisedLine)
{
  TMultiAbrechnungForm form;
  form.Init("1234", "5.432,10", "355,38", "50,77", "12,5", "30,00", "7,14", "erste Woche");
  // The line keeps the texts as they were passed in: "12,5" is not padded to two decimals in its
  // own cell, though its sum below comes out as "12,50".
  EXPECT_EQ(Row(form, 0), (QStringList{"1234", "5.432,10", "355,38", "50,77", "12,5", "30,00", "7,14", "erste Woche"}));
  Confirm(form);
  EXPECT_EQ(form.BesucherString(), "1234");
  EXPECT_EQ(form.KasseString(), "5432,10");
  EXPECT_EQ(form.MwStString(), "355,38");
  EXPECT_EQ(form.FFAString(), "50,77");
  EXPECT_EQ(form.SPIOString(), "12,50");
  EXPECT_EQ(form.ReklameString(), "30,00");
  EXPECT_EQ(form.RZString(), "7,14");
  // The same count appears in two forms: grouped as "1.234" in the footer, ungrouped as "1234"
  // from BesucherString.
  EXPECT_EQ(Cell(form, 5, S::Besucher), "1.234");
}

TEST(MultiAbrechnungFormTest, TheFooterAddsEveryLineExactlyToTheCent)
{
  TMultiAbrechnungForm form;
  form.InitGrid();
  // in doubles 0,10 + 0,20 + … drifts; the footer must not
  const char* const kasse[] = {"0,10", "0,20", "1.000.000,07", "-0,37", ""};
  // Counted as 10 + 20 + 0 - 5 + 0 = 25; rounding 20,9 up instead of cutting it would give 26.
  const char* const besucher[] = {"10", "20,9", "x", "-5", ""};
  for (int row = 0; row < 5; ++row) {
    Type(form, row, S::Kasse, kasse[row]);
    Type(form, row, S::Besucher, besucher[row]);
  }
  // Half a cent rounds up. The result is 0,01 whether each line is rounded first (0,01 + 0,00) or
  // the total is (0,009), while cutting off would give 0,00.
  Type(form, 0, S::RZ, "0,005");
  Type(form, 1, S::RZ, "0,004");
  // 0,10 + 0,20 + 1.000.000,07 - 0,37 is exactly one million, so a drift of a single cent would
  // show.
  EXPECT_EQ(Cell(form, 5, S::Kasse), "1.000.000,00");
  // a fraction of an admission is cut off, unreadable text counts 0
  EXPECT_EQ(Cell(form, 5, S::Besucher), "25");
  EXPECT_EQ(Cell(form, 5, S::RZ), "0,01");
  Confirm(form);
  EXPECT_EQ(form.BesucherString(), "25");
  EXPECT_EQ(form.KasseString(), "1000000,00");
}

// The footer is a German list's sum row, grouped by thousands; the sums handed back are read from
// the values, not from that text, and come as an edit takes an amount.
TEST(MultiAbrechnungFormTest, TheFooterGroupsThousandsAndTheSumsHandedBackDoNot)
{
  // The pairs sit around the point where grouping starts: 999,98 + 0,01 stays below it, 999,99 +
  // 0,01 carries over into it. The others cover a negative sum and an ungrouped input with one
  // decimal next to an empty line.
  const struct
  {
    const char* Zeile1;
    const char* Zeile2;
    const char* Fuss;
    const char* Summe;
  } faelle[] = {
      {"1.000,00", "350,50", "1.350,50", "1350,50"},   {"999,99", "0,01", "1.000,00", "1000,00"},
      {"999,98", "0,01", "999,99", "999,99"},          {"-1.000,00", "-350,50", "-1.350,50", "-1350,50"},
      {"1234567,8", "", "1.234.567,80", "1234567,80"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fuss);
    TMultiAbrechnungForm form;
    // Every amount column gets the same pair, so one that is summed or formatted differently from
    // the rest stands out.
    for (int column : {S::Kasse, S::MwSt, S::FFA, S::SPIO, S::Reklame, S::RZ}) {
      Type(form, 0, column, QString::fromUtf8(fall.Zeile1));
      Type(form, 1, column, QString::fromUtf8(fall.Zeile2));
      EXPECT_EQ(Cell(form, 5, column), QString::fromUtf8(fall.Fuss)) << column;
    }
    Confirm(form);
    for (const QString& summe : {form.KasseString(), form.MwStString(), form.FFAString(), form.SPIOString(),
                                 form.ReklameString(), form.RZString()})
      EXPECT_EQ(summe, QString::fromUtf8(fall.Summe));
  }
}

TEST(MultiAbrechnungFormTest, JsonIsWrittenInColumnOrderOnOneLineAndReadBackWithTheFooter)
{
  TMultiAbrechnungForm form;
  form.Init("100", "800,00", "52,34", "22,43", "0,00", "10,00", "5,00", "Vorpremiere \"Gala\"");
  Type(form, 1, S::Besucher, "1500");
  Type(form, 1, S::Kasse, "12.000,50");
  Confirm(form);
  const QString json = form.JsonString();
  EXPECT_FALSE(json.contains(QLatin1Char('\n')));
  // The raw text is compared because the order of members matters here; a parsed QJsonObject sorts
  // its keys and would hide a wrong order.
  EXPECT_TRUE(json.startsWith(
      QStringLiteral(R"([{"Besucher":"100","Kasse":"800,00","MwSt.":"52,34","FFA":"22,43","SPIO":"0,00",)"
                     R"("Reklame":"10,00","RZ":"5,00","Bemerkung":"Vorpremiere \"Gala\""},)")))
      << json.toStdString();
  // The last object is the footer with its grouped texts: 100 + 1500 gives "1.600" and 800,00 +
  // 12.000,50 gives "12.800,50".
  EXPECT_TRUE(json.endsWith(QStringLiteral(R"({"Besucher":"1.600","Kasse":"12.800,50","MwSt.":"52,34","FFA":"22,43",)"
                                           R"("SPIO":"0,00","Reklame":"10,00","RZ":"5,00","Bemerkung":""}])")))
      << json.toStdString();
  const QJsonDocument parsed = QJsonDocument::fromJson(json.toUtf8());
  ASSERT_TRUE(parsed.isArray());
  // Five lines plus the footer; the unused lines are written as well.
  EXPECT_EQ(parsed.array().size(), 6);

  TMultiAbrechnungForm wieder;
  wieder.SetJsonString(json);
  // Loading makes the text available from JsonString without a confirm, and writing the grid out
  // again gives the identical text.
  EXPECT_EQ(wieder.JsonString(), json);
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(Row(wieder, row), Row(form, row)) << row;
  EXPECT_EQ(wieder.GridJson(), json);
}

TEST(MultiAbrechnungFormTest, UnreadableStoredTextsLeaveTheGridAsInitialised)
{
  // Besides blank and broken text, this covers valid JSON of the wrong shape: a lone object, a
  // bare string and an array without objects.
  for (const char* text : {"", "   ", "kein json", "[{\"Besucher\":\"1\"", "{\"Besucher\":\"1\"}", "[]", "\"1\""}) {
    TMultiAbrechnungForm form;
    form.InitGrid();
    form.SetJsonString(QString::fromUtf8(text));
    ASSERT_EQ(form.Grid()->rowCount(), 6) << text;
    for (int row = 0; row < 5; ++row)
      EXPECT_EQ(Row(form, row), kLeer) << text << " row " << row;
    EXPECT_EQ(Cell(form, 5, S::Kasse), "0,00") << text;
  }
}

TEST(MultiAbrechnungFormTest, ARowPerStoredObjectTheLastBeingTheRecomputedFooter)
{
  struct TCase
  {
    int objekte;
    const char* kasseSumme;
  };
  // objects 0..n-2 carry 1,00 each; the stored footer is wrong on purpose and gets recomputed
  for (const TCase c : {TCase{3, "2,00"}, TCase{8, "7,00"}}) {
    // With three objects, two lines of 1,00 give 2,00; with eight, seven lines give 7,00. The
    // 999,99 in the last object must not enter the sum.
    QString json = QStringLiteral("[");
    for (int i = 0; i < c.objekte; ++i)
      json += QStringLiteral(R"(%1{"Besucher":"1","Kasse":"%2","Bemerkung":"z%3"})")
                  .arg(QLatin1String(i ? "," : ""), QLatin1String(i == c.objekte - 1 ? "999,99" : "1,00"))
                  .arg(i);
    json += QLatin1Char(']');
    TMultiAbrechnungForm form;
    form.SetJsonString(json);
    ASSERT_EQ(form.Grid()->rowCount(), c.objekte) << c.objekte;
    EXPECT_EQ(Cell(form, c.objekte - 1, S::Kasse), c.kasseSumme) << c.objekte;
    EXPECT_EQ(Cell(form, c.objekte - 1, S::Besucher), QString::number(c.objekte - 1)) << c.objekte;
    // The line just above the footer keeps its own remark, which shows that no stored line was
    // dropped or shifted.
    EXPECT_EQ(Cell(form, c.objekte - 2, S::Bemerkung), QStringLiteral("z%1").arg(c.objekte - 2)) << c.objekte;
    // lines beyond the fifth and the footer cannot be edited
    for (int row = 0; row < c.objekte; ++row)
      EXPECT_EQ(bool(form.Grid()->item(row, S::Kasse)->flags() & Qt::ItemIsEditable), row < 5 && row < c.objekte - 1)
          << c.objekte << " row " << row;
  }
}

TEST(MultiAbrechnungFormTest, AMemberMissingFromTheFirstObjectOrALaterOneLeavesItsCellEmpty)
{
  TMultiAbrechnungForm form;
  form.SetJsonString(QStringLiteral(R"([{"Besucher":"5","Kasse":"50,00","MwSt.":"3,27","FFA":"1,40","SPIO":"1,00",)"
                                    R"("Reklame":"2,00","Bemerkung":"a"},)"
                                    R"({"Besucher":"6","Kasse":"60,00","RZ":"9,99","Bemerkung":"b"},)"
                                    R"({"Besucher":"0"}])"));
  ASSERT_EQ(form.Grid()->rowCount(), 3);
  // no "RZ" in the first object: the column is unknown and stays empty in every line
  EXPECT_EQ(Row(form, 0), (QStringList{"5", "50,00", "3,27", "1,40", "1,00", "2,00", "", "a"}));
  EXPECT_EQ(Row(form, 1), (QStringList{"6", "60,00", "", "", "", "", "", "b"}));
  // 50,00 + 60,00; the third object becomes the footer and gets this sum although it has no
  // "Kasse" itself.
  EXPECT_EQ(Cell(form, 2, S::Kasse), "110,00");
  // The 9,99 of the second object is not added, as its column was never taken up.
  EXPECT_EQ(Cell(form, 2, S::RZ), "0,00");
}

TEST(MultiAbrechnungFormTest, CancelKeepsTheLastConfirmedTextAndTheGridHasTheFocusOnShow)
{
  TMultiAbrechnungForm form;
  form.Init("1", "10,00", "", "", "", "", "", "");
  Confirm(form);
  const QString bestaetigt = form.JsonString();
  // An edit made after the confirm changes the cell, but must not reach the confirmed text or sums
  // unless it is confirmed too.
  Type(form, 0, S::Kasse, "20,00");
  form.show();
  // Focus can be checked only once the window is on screen and active, hence the wait, the
  // activation and the event processing before the check.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form.Grid());
  KeepScreenshot(form, QStringLiteral("MultiAbrechnungForm.png"));
  form.findChild<QPushButton*>(QStringLiteral("AbbrechenButton"))->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.JsonString(), bestaetigt);
  // The sum also stays at the confirmed 10,00, although 20,00 was typed in.
  EXPECT_EQ(form.KasseString(), "10,00");
}
