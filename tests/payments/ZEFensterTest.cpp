// The two allocation windows of a receipt (the receipt edit form and the manual allocation) as they
// are set up, before a receipt is read: title and help button, the actions of the modes and of
// the write-off with their keys on their buttons, the open-item sets, the check-box column of the
// manual allocation's lists and the sorting by a click on a column header.

#include "payments/receipts/ZEManuellUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <memory>
#include <vector>

namespace {

// One window with what the test reads of it.
struct TFenster
{
  std::unique_ptr<QWidget> Form;
  std::vector<QAction*> Aktionen; // komplett, komplett MVZ, individuell, alte zuerst, einzelnen OP
  QComboBox* AnzeigeFilter = nullptr;
  QString AnzeigeFilterText; // the set shown first
  std::vector<QTreeWidget*> Listen;
  int Vorne = 0; // the columns before the items' columns
};

// What both windows name alike; the open-item list the only list.
template <class TForm>
TFenster Fenster(std::unique_ptr<TForm> form)
{
  TFenster f;
  f.Aktionen = {form->KomplettOVZAction(), form->KomplettMVZAction(), form->IndividuellAction(),
                form->AlteZuerstAction(), form->AusbuchenAction()};
  f.AnzeigeFilter = form->AnzeigeFilterComboBox();
  f.Listen = {form->OPListView()};
  f.Form = std::move(form);
  return f;
}

TFenster Bearbeiten()
{
  TFenster f = Fenster(std::make_unique<TZahlungseingangDatenForm>());
  f.AnzeigeFilterText = ZEAnzeigeFilter()[2].Text;
  return f;
}

TFenster Manuell()
{
  auto form = std::make_unique<TZEManuellForm>();
  QTreeWidget* zahlungen = form->ZahlungListView();
  TFenster f = Fenster(std::move(form));
  f.Listen.insert(f.Listen.begin(), zahlungen);
  f.Vorne = 1;
  f.AnzeigeFilterText = ZEAnzeigeFilter()[1].Text; // after its own entry for the numbers typed
  return f;
}

class TZEFensterTest : public TDatabaseTest
{};

TEST_F(TZEFensterTest, BothAllocationWindowsGetTheSameActionsKeysSetsAndSorting)
{
  const QKeySequence tasten[] = {Qt::Key_F5, Qt::Key_F4, Qt::Key_F7, Qt::Key_F6, Qt::Key_F9};
  const char* knoepfe[] = {"KomplettOVZButton", "KomplettMVZButton", "IndividuellButton", "AlteZuerstButton",
                           "AusbuchenButton"};
  const QString texte[] = {QStringLiteral("komplett...(F5)"), QStringLiteral("komplett MVZ...(F4)"),
                           QStringLiteral("individuell... (F7)"), QStringLiteral("Alte zuerst... (F6)"),
                           QStringLiteral("einzelnen OP (F9)")};
  for (auto neu : {&Bearbeiten, &Manuell}) {
    const TFenster f = neu();
    SCOPED_TRACE(f.Form->objectName().toStdString());
    EXPECT_EQ(f.Form->windowTitle(), QStringLiteral("Zahlungseingang"));
    EXPECT_TRUE(f.Form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));

    ASSERT_EQ(f.Aktionen.size(), std::size(tasten));
    for (std::size_t i = 0; i < f.Aktionen.size(); ++i) {
      QAction* aktion = f.Aktionen[i];
      EXPECT_EQ(aktion->shortcut(), tasten[i]) << texte[i].toStdString();
      EXPECT_EQ(aktion->iconText(), texte[i]);
      EXPECT_TRUE(f.Form->actions().contains(aktion)) << "the key works in the whole window";
      const auto* knopf = f.Form->findChild<QToolButton*>(QString::fromLatin1(knoepfe[i]));
      ASSERT_NE(knopf, nullptr) << knoepfe[i];
      EXPECT_EQ(knopf->defaultAction(), aktion);
    }

    EXPECT_EQ(f.AnzeigeFilter->count(), int(ZEAnzeigeFilter().size()) + f.Vorne);
    EXPECT_EQ(f.AnzeigeFilter->currentText(), f.AnzeigeFilterText);

    for (QTreeWidget* view : f.Listen) {
      SCOPED_TRACE(view->objectName().toStdString());
      EXPECT_EQ(view->columnWidth(f.Vorne), 80) << "the booking number, after a narrow check-box column";
      if (f.Vorne > 0) {
        EXPECT_LT(view->columnWidth(0), 40);
      }
      // a click on the film's column sorts by it, a second click turns the order round
      const int film = f.Vorne + int(TZESpalte::Film);
      Q_EMIT view->header()->sectionClicked(film);
      EXPECT_EQ(view->header()->sortIndicatorSection(), film);
      EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
      Q_EMIT view->header()->sectionClicked(film);
      EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
  }
}

} // namespace
