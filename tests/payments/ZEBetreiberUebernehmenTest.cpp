// "Betreiber übernehmen": one row per operator of the allocated engagements, the first chosen; no
// engagements, no statement.

#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"

#include "framework/db/noxImplicitSession.h"
#include "shell/EinsatzTestData.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

// Checks how engagement IDs turn into a list of operators and a chosen operator ID. The tests
// store engagements in the database, pass their IDs to the form with AddEinsatzID and only then
// show it through Zeigen. Zeilen flattens the resulting tree into "operator / town" strings, so
// that content and order are compared in one step. SelectedBetreiberID is read after the selection
// changes, with 0 meaning that no operator is chosen.
class TZEBetreiberUebernehmenTest : public TEinsatzTest
{
protected:
  static void Zeigen(TZEBetreiberUebernehmenFormV2& form)
  {
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    QApplication::processEvents();
  }

  static QStringList Zeilen(const TZEBetreiberUebernehmenFormV2& form)
  {
    QStringList zeilen;
    QTreeWidget* liste = form.BetreiberListView();
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
      zeilen.append(liste->topLevelItem(i)->text(0) + QStringLiteral(" / ") + liste->topLevelItem(i)->text(1));
    return zeilen;
  }
};

} // namespace

// Three engagements give two rows, because the first two share the fixture's operator. The other
// operator is added last but expected first, so the rows do not follow the order in which the IDs
// were added.
TEST_F(TZEBetreiberUebernehmenTest, ListsEachOperatorOnceAndChoosesTheFirst)
{
  const int erste = NewEinsatz({.TBNr = 1234});
  const int zweite = NewEinsatz({.TBNr = 1235});
  // Town, address and operator are inserted in this order because each row needs the ID returned
  // by the one before.
  const int ort = Insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Augsburg', 0) RETURNING OrtID"));
  const int adresse = Insert(
      QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Hauptstraße 1', ?) RETURNING AdresseID"), {ort});
  const int andererBetreiber =
      Insert(QStringLiteral(
                 "INSERT INTO Betreiber (Betreiber, AdresseID) VALUES ('Altstadt Kino GmbH', ?) RETURNING BetreiberID"),
             {adresse});
  const int andereID = NewEinsatz({.TBNr = 1236});
  // The engagement is created first and then moved to the other operator by this update.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET BetreiberID = ? WHERE EinsatzID = ?"),
                 {andererBetreiber, andereID});

  TZEBetreiberUebernehmenFormV2 form;
  for (int id : {erste, zweite, andereID})
    form.AddEinsatzID(id);
  Zeigen(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Betreiber übernehmen"));
  EXPECT_EQ(form.BetreiberListView()->headerItem()->text(0), QStringLiteral("Betreiber"));
  EXPECT_EQ(form.BetreiberListView()->headerItem()->text(1), QStringLiteral("Ort"));
  EXPECT_EQ(Zeilen(form), (QStringList{QStringLiteral("Altstadt Kino GmbH / Augsburg"),
                                       QStringLiteral("Kinobetriebe Süd / (kein Ort)")}));
  EXPECT_EQ(form.SelectedBetreiberID(), andererBetreiber);
  form.BetreiberListView()->setCurrentItem(form.BetreiberListView()->topLevelItem(1));
  EXPECT_EQ(form.SelectedBetreiberID(), BetreiberID);
  // In Qt clearSelection leaves the current item as it is, so the 0 expected next shows that the
  // selection counts and not the current row.
  form.BetreiberListView()->clearSelection();
  EXPECT_EQ(form.SelectedBetreiberID(), 0);
  EXPECT_TRUE(Services.Errors.isEmpty());
}

TEST_F(TZEBetreiberUebernehmenTest, WithoutEngagementsTheListStaysEmpty)
{
  TZEBetreiberUebernehmenFormV2 form;
  Zeigen(form);
  EXPECT_EQ(form.BetreiberListView()->topLevelItemCount(), 0);
  EXPECT_EQ(form.SelectedBetreiberID(), 0);
  EXPECT_TRUE(Services.Errors.isEmpty()) << Services.Errors.join(QStringLiteral(" / ")).toStdString();

  // An ID for which the test created no engagement gives an empty list and no reported error, just
  // like a form without IDs.
  TZEBetreiberUebernehmenFormV2 unbekannt;
  unbekannt.AddEinsatzID(987654);
  Zeigen(unbekannt);
  EXPECT_EQ(unbekannt.BetreiberListView()->topLevelItemCount(), 0);
  EXPECT_TRUE(Services.Errors.isEmpty());
}
