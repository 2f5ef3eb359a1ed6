// The list source shared by the combo box and the search list: both controls, filled from the same
// rows, show them in the same order, agree on which row stands for no choice and how many rows can
// be chosen, and keep a chosen key over a reload only while the reloaded list still has it.

#include "framework/controls/TnoxListSource.h"
#include "framework/controls/ControlTestWindow.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxSearchList.h"
#include "support/TestDatabase.h"

namespace {

QStringList TextsOf(const std::vector<TnoxListSource::TEntry>& entries)
{
  QStringList texts;
  for (const TnoxListSource::TEntry& entry : entries)
    texts << entry.Text;
  return texts;
}

QStringList TextsOf(const TnoxComboBox& box)
{
  QStringList texts;
  for (int i = 0; i < box.count(); ++i)
    texts << box.itemText(i);
  return texts;
}

class TnoxListSourceTest : public TDatabaseTest
{
protected:
  TControlTestWindow fWindow;
  TnoxComboBox* fBox = fWindow.Add(new TnoxComboBox);
  TnoxSearchList* fList = fWindow.Add(new TnoxSearchList);
};

struct TArrangeCase
{
  QStringList Texts;
  QList<int> Keys;
  bool ShowNoSelection;
  bool ShowID0;
  QStringList Shown;
  int FirstRowKey; // the key the first row shown stands for
  int ChoiceCount;
};

class TnoxListSourceArrangeTest : public TnoxListSourceTest, public ::testing::WithParamInterface<TArrangeCase>
{};

TEST_P(TnoxListSourceArrangeTest, BothControlsShowAndChooseTheRowsAlike)
{
  const TArrangeCase& param = GetParam();
  CreateListe(param.Texts, param.Keys);

  TnoxListSource source;
  source.SetShowNoSelection(param.ShowNoSelection);
  source.SetShowID0(param.ShowID0);
  std::vector<TnoxListSource::TEntry> rows;
  for (int i = 0; i < param.Texts.size(); ++i)
    rows.push_back({param.Texts.at(i), param.Keys.at(i)});
  EXPECT_EQ(TextsOf(source.Arrange(rows)), param.Shown);

  fBox->SetShowNoSelection(param.ShowNoSelection);
  fBox->SetShowID0(param.ShowID0);
  fBox->SetMandatory(true);
  fBox->SetListSQL(ListeSQL());
  fBox->FillList();
  EXPECT_EQ(TextsOf(*fBox), param.Shown);
  EXPECT_EQ(fBox->ListCount(), param.ChoiceCount);
  fBox->setCurrentIndex(0);
  EXPECT_EQ(fBox->ItemKey(), param.FirstRowKey);
  // a mandatory box accepts its first row exactly when that row is a real one
  EXPECT_EQ(fBox->IsValid(), param.FirstRowKey != -1);

  // the search list always shows the rows with key 0
  if (!param.ShowID0)
    return;
  fList->SetShowNoSelection(param.ShowNoSelection);
  fList->SetListSQL(ListeSQL());
  fList->FillList();
  EXPECT_EQ(fList->ItemCount(), param.ChoiceCount);
  fList->SetItemIndex(0);
  EXPECT_EQ(fList->ItemKey(), param.FirstRowKey);
  EXPECT_EQ(fList->ItemValue(), param.FirstRowKey == -1 ? QString() : param.Shown.at(0));
}

const QStringList kTexts = {QStringLiteral("Apollo"), QStringLiteral("(ohne)"), QStringLiteral("Rex"),
                            QStringLiteral("(leer)")};
const QList<int> kKeys = {5, 0, 7, 0};

INSTANTIATE_TEST_SUITE_P(
    Table, TnoxListSourceArrangeTest,
    ::testing::Values(
        // the no-selection entry first, the rows with key 0 below it, the last read on top
        TArrangeCase{kTexts, kKeys, true, true, {"<keine Auswahl>", "(leer)", "(ohne)", "Apollo", "Rex"}, -1, 4},
        TArrangeCase{kTexts, kKeys, false, true, {"(leer)", "(ohne)", "Apollo", "Rex"}, 0, 4},
        // without the rows with key 0 there is no no-selection entry either: the first row is a real one
        TArrangeCase{kTexts, kKeys, true, false, {"Apollo", "Rex"}, 5, 2},
        TArrangeCase{kTexts, kKeys, false, false, {"Apollo", "Rex"}, 5, 2},
        // an empty result: only the no-selection entry, or nothing at all
        TArrangeCase{{}, {}, true, true, {"<keine Auswahl>"}, -1, 0}, TArrangeCase{{}, {}, false, true, {}, -1, 0}));

struct TReloadCase
{
  const char* Restriction;
  int KeptKey;
};

class TnoxListSourceReloadTest : public TnoxListSourceTest, public ::testing::WithParamInterface<TReloadCase>
{};

TEST_P(TnoxListSourceReloadTest, AReloadKeepsTheKeyOnlyWhileTheListHasIt)
{
  CreateListe({QStringLiteral("Apollo"), QStringLiteral("Rex"), QStringLiteral("Zoo")}, {10, 20, 30});
  fBox->SetMandatory(true);
  fList->SetMandatory(true);
  fBox->SetListSQL(ListeSQL());
  fList->SetListSQL(ListeSQL());
  fBox->FillList();
  fList->FillList();
  fBox->SetItemKey(20);
  fList->SetItemKey(20);

  const QString restricted = QStringLiteral("SELECT ID, Bezeichnung FROM Liste WHERE %1 ORDER BY Sort")
                                 .arg(QString::fromUtf8(GetParam().Restriction));
  fBox->SetListSQL(restricted);
  fList->SetListSQL(restricted);
  fBox->FillListKeepKey();
  fList->RefreshList();
  EXPECT_EQ(fBox->ItemKey(), GetParam().KeptKey);
  EXPECT_EQ(fList->ItemKey(), GetParam().KeptKey);
  EXPECT_EQ(fBox->IsValid(), GetParam().KeptKey != -1);
  EXPECT_EQ(fList->IsValid(), GetParam().KeptKey != -1);
}

INSTANTIATE_TEST_SUITE_P(Table, TnoxListSourceReloadTest,
                         ::testing::Values(TReloadCase{"ID <> 10", 20}, TReloadCase{"ID <> 20", -1},
                                           TReloadCase{"false", -1}));

} // namespace
