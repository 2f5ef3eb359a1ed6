/*
 * Checks how the engagement window's base form fills its VAT box for each mode, how a settlement
 * kind presets the VAT rate and the net/gross group, and how a stored script sees an opened
 * engagement. The first two tests work on loose controls, without opening an engagement. The third
 * writes an engagement and a script to the database first, then opens the form on it and runs the
 * routine.
 */
#include "shell/ZRDatenBasisForm.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/EinsatzTestData.h"
#include "support/TFormServicesRecorder.h"

#include <gtest/gtest.h>

namespace {

class TTestZRForm : public TZRDatenBasisForm
{
public:
  TTestZRForm()
  {
    // The script test stores its row under this name in capitals, ZRTESTFORM, so a rename has to
    // be made in both places.
    setObjectName(QStringLiteral("ZRTestForm"));
    InitBasisForm();
  }
};

QStringList Entries(const TnoxComboBox& box)
{
  QStringList texts;
  for (int i = 0; i < box.count(); ++i)
    texts.append(box.itemText(i));
  return texts;
}

class TZRDatenBasisFormTest : public TEinsatzTest
{
protected:
  TFormServicesRecorder fServices;
};

} // namespace

TEST_F(TZRDatenBasisFormTest, VatBoxOffersRatesByMode)
{
  TTestZRForm form;
  TnoxComboBox box;
  form.SetModus(bmNeuaufnahme);
  form.FillMwStComboBox(&box);
  EXPECT_EQ(Entries(box), (QStringList{QStringLiteral("7 %"), QStringLiteral("19 %")}));
  form.SetModus(bmProlongation);
  form.FillMwStComboBox(&box);
  // The same box is filled a second time and still has two entries, so filling replaces the old
  // list.
  EXPECT_EQ(box.count(), 2);
  form.SetModus(bmBearbeitung);
  form.FillMwStComboBox(&box);
  EXPECT_EQ(Entries(box), (QStringList{QStringLiteral("0 %"), QStringLiteral("5 %"), QStringLiteral("7 %"),
                                       QStringLiteral("16 %"), QStringLiteral("19 %"), QStringLiteral("20 %")}));
  // The argument is a key, not a position: position 5 of these six entries would be "20 %".
  box.SetItemKey(5);
  EXPECT_EQ(box.currentText(), QStringLiteral("19 %"));
}

TEST_F(TZRDatenBasisFormTest, KindPresetsVatAndRadioGroup)
{
  Session().MwStVollID = 5;
  Session().MwStHalbID = 1;
  TnoxComboBox kinds;
  for (int key : {3, 5, 10, 12, 13, 14})
    kinds.addItem(QString::number(key), key);
  TnoxComboBox vat;
  for (int key : {0, 1, 4, 5})
    vat.addItem(QString::number(key), key);
  TnoxRadioGroup group;
  group.SetItems({QStringLiteral("Netto"), QStringLiteral("Brutto")});
  const struct
  {
    int Kind;
    int Vat;
    // Kinds 5 and 13 take the rate passed as the last argument (4), 12 the session's half rate
    // (1), 14 its full rate (5), 3 and 10 the key 0. An Index of 1 means the group was left alone
    // or set to "Brutto".
    int Index;
  } cases[] = {{3, 0, 1}, {5, 4, 0}, {13, 4, 0}, {10, 0, 0}, {12, 1, 0}, {14, 5, 1}};
  for (const auto& c : cases) {
    group.SetItemIndex(1); // "unchanged" shows as the index set before
    vat.SetItemKey(-1);
    kinds.SetItemKey(c.Kind);
    TZRDatenBasisForm::ApplyVerrechnungartMwSt(&kinds, &vat, &group, 4);
    EXPECT_EQ(vat.ItemKey(), c.Vat) << c.Kind;
    EXPECT_EQ(group.ItemIndex(), c.Index) << c.Kind;
  }
}

TEST_F(TZRDatenBasisFormTest, ScriptReadsTheEngagement)
{
  TEinsatzWoche woche;
  woche.TBNr = 4711;
  const int einsatzID = NewEinsatz(woche);
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('ZRTESTFORM', ?)"),
      {QVariant(QString(
          QStringLiteral("procedure onShow;\nbegin\n  OK := (TBNr = 4711) and (EinsatzID = ")
          + QString::number(einsatzID)
          + QStringLiteral(") and (TBJahr = 2031) and (TerminBis > TerminVon) and (TheaterID > 0);\nend;\n")))});
  TTestZRForm form;
  form.OpenEinsatz(einsatzID);
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onShow")));
  // The routine's result alone is not enough: the run must not have raised a message either.
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QLatin1Char('|')).toStdString();
}
