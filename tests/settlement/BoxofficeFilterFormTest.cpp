// "Boxoffice - Filter": the start country by customer, the district-to-town cascade, the results of
// an untouched dialog and the booking-number row of customer 7.

#include "BoxofficeTestSupport.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxKunden.h"
#include "settlement/BoxofficeFilterUnit.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"

#include "ui_BoxofficeFilterForm.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

// Opens the filter dialog for different customers, countries and users and checks what it offers
// and what it returns. The tests set a combo box and then call its ExitChange handler themselves,
// which refills the dependent lists: the country those of districts and towns, the district that
// of towns. Customer number and session have to be in place before the dialog is built. The first
// entry of a list, such as "<alle Orte>", stands for no restriction and comes back as -1.
class TBoxofficeFilterFormTest : public TBoxofficeTest
{
protected:
  // Returns the texts in the order shown, so a comparison covers the sorting and the leading "all"
  // entry too.
  static QStringList Eintraege(const QComboBox* combo)
  {
    QStringList texte;
    for (int i = 0; i < combo->count(); ++i)
      texte << combo->itemText(i);
    return texte;
  }
};

TEST_F(TBoxofficeFilterFormTest, TheCountryStartsOnAustriaForCustomer15AndOnGermanyForOthers)
{
  struct TFall
  {
    int Kunde;
    int Land;
  };
  for (const TFall fall : {TFall{kKundeHansekino, 2}, TFall{kKundeDemo, 1}, TFall{kKundeRheinfilm, 1}}) {
    // Set before the dialog is built, as the start country and the booking-number row depend on
    // it; hence a new dialog for each customer.
    Session().SetNoxKundennummer(fall.Kunde);
    TBoxofficeFilterForm dialog;
    EXPECT_EQ(dialog.VerleihlandID(), fall.Land) << fall.Kunde;
    // the districts are those of the start country
    const QStringList bezirke = Eintraege(dialog.Combo("BezirkComboBox"));
    EXPECT_EQ(bezirke.contains(QStringLiteral("Österreich Ost")), fall.Land == 2) << fall.Kunde;
    EXPECT_EQ(bezirke.first(), QStringLiteral("<alle Bezirke>"));
    // the booking-number row only for customer 7
    EXPECT_EQ(dialog.Controls().TBNrSelectionFrame->isVisibleTo(&dialog), fall.Kunde == kKundeRheinfilm);
    EXPECT_EQ(dialog.Controls().TBNrLabel->isVisibleTo(&dialog), fall.Kunde == kKundeRheinfilm);
  }
}

TEST_F(TBoxofficeFilterFormTest, ADistrictRestrictsTheTownsAndNoDistrictBringsBackTheCountrysTowns)
{
  TBoxofficeFilterForm dialog;
  TnoxComboBox* bezirk = dialog.Combo("BezirkComboBox");
  TnoxComboBox* ort = dialog.Combo("OrtComboBox");
  // Kept for comparison: going back to no district must give this very list, order included.
  const QStringList alleOrte = Eintraege(ort);
  EXPECT_TRUE(alleOrte.contains(QStringLiteral("Berlin")));
  EXPECT_TRUE(alleOrte.contains(QStringLiteral("München")));
  EXPECT_FALSE(alleOrte.contains(QStringLiteral("Wien")));
  bezirk->SetItemKey(2); // Süd: München, Regensburg
  dialog.BezirkComboBoxExitChange();
  EXPECT_EQ(Eintraege(ort), (QStringList{"<alle Orte>", "München", "Regensburg"}));
  // SelectItem takes a position, SetItemKey a key. Position 0 is "<alle Bezirke>".
  bezirk->SelectItem(0);
  dialog.BezirkComboBoxExitChange();
  EXPECT_EQ(Eintraege(ort), alleOrte);
  // another country: its districts, the first entry chosen, and its towns
  dialog.Combo("VerleihlandComboBox")->SetItemKey(2);
  dialog.VerleihlandComboBoxExitChange();
  EXPECT_EQ(Eintraege(bezirk), (QStringList{"<alle Bezirke>", "Österreich Ost", "Österreich West"}));
  EXPECT_EQ(Eintraege(ort), (QStringList{"<alle Orte>", "Graz", "Salzburg", "Wien"}));
  KeepScreenshot(dialog, QStringLiteral("boxoffice-filter.png"));
}

TEST_F(TBoxofficeFilterFormTest, OKWithNothingChosenGivesMinusOneForEveryList)
{
  TBoxofficeFilterForm dialog;
  dialog.show();
  dialog.OKButtonClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // No choice has to be -1 and not 0, because BoxofficeFilterBedingung takes 0 as a real key for
  // KonzernID and FilmlagerID.
  for (const int key : {dialog.BezirkID(), dialog.OrtID(), dialog.FilmID(), dialog.KonzernID(), dialog.BearbeiterID(),
                        dialog.FilmlagerID()})
    EXPECT_EQ(key, -1);
  EXPECT_EQ(dialog.TBNr(), 0);
  EXPECT_EQ(dialog.Sortierung(), 0);
  EXPECT_EQ(dialog.SpielwocheSQLWhere(), QStringLiteral(" (Spielwoche = DATE '2031-03-06') "));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Boxoffice - Filter"));
}

TEST_F(TBoxofficeFilterFormTest, ARestrictedUserSeesOnlyBoxOfficeFilmsOfItsDistributors)
{
  // Takes one film of the visible distributor out of the box office, so the list has to apply both
  // conditions, distributor and Boxoffice flag.
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 0 WHERE VerleihID = 8 AND FilmNr = 1802"));
  const int sichtbar = ExecSQL(QStringLiteral("SELECT count(*) FROM Film WHERE Boxoffice <> 0 AND VerleihID = 8"));
  TnoxGlobals eingeschraenkt;
  eingeschraenkt.Connect(fDatabase->RestrictedDemoParams());
  eingeschraenkt.SetNoxKundennummer(0);
  eingeschraenkt.SilentMode = true;
  const auto caches = LoadSessionCaches(eingeschraenkt);
  // Makes the restricted session the current one. Declared before the dialog, it is destroyed
  // after it, so the dialog has this session for its whole life.
  TUseSession benutzen(eingeschraenkt);
  ASSERT_TRUE(eingeschraenkt.UserIsRestricted());
  TBoxofficeFilterForm dialog;
  const QStringList filme = Eintraege(dialog.Combo("FilmComboBox"));
  EXPECT_EQ(filme.first(), QStringLiteral("<alle Filme>"));
  // One more than the films counted, for the entry "<alle Filme>".
  EXPECT_EQ(filme.size(), sichtbar + 1);
  EXPECT_TRUE(filme.contains(QStringLiteral("Acht Tage Regen")));
  EXPECT_FALSE(filme.contains(QStringLiteral("Die Brücke am Inn")));
}
