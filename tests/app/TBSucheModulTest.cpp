// The main window's "Suchen" as a user meets it: a bare booking number and one Enter show the
// booking of this year in the engagement window; the search field then writes the number as the
// lists do, and a second search starts from it.

#include "StartedProgramTest.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "shell/TBSuchenUnit.h"
#include "support/BuchungDiesesJahres.h"
#include "support/ModalDriver.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

namespace {

class TTBSucheModulTest : public TStartedProgramTest
{
protected:
  QList<int> Gezeigt()
  {
    auto* einsatz = qobject_cast<TEinsatzForm*>(Program().ModuleWindow(QStringLiteral("Einsatz")));
    QList<int> ids;
    for (int row = 0; einsatz && row < einsatz->Liste().Count(); ++row)
      ids.append(einsatz->Liste().Zeile(row).EinsatzID);
    return ids;
  }
};

TEST_F(TTBSucheModulTest, ABareNumberAndOneEnterShowTheBookingOfThisYear)
{
  ASSERT_TRUE(Start());
  const int jahr = QDate::currentDate().year();
  const TBuchungDiesesJahres buchung = NeueBuchungDiesesJahres(*noxGlobals);
  ASSERT_GT(buchung.EinsatzID, 0);
  const QList<int> erwartet{buchung.EinsatzID};
  const QString nummer = QString::number(buchung.TBNr);

  TModalDriver suche([&nummer](TTBSuchenDialog* dialog) {
    TnoxEdit* feld = dialog->Frame()->TBNrEdit();
    QTest::keyClicks(feld, nummer);
    QTest::keyClick(feld, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible()) << "one Enter runs the search";
  });
  Ui().SuchenMenu->trigger();
  ASSERT_TRUE(suche.Shown());
  EXPECT_EQ(Gezeigt(), erwartet);
  const QString jj = QString::number(jahr % 100).rightJustified(2, QLatin1Char('0'));
  EXPECT_EQ(TBSuchenDialog()->Frame()->TBNrEdit()->text(), nummer + QStringLiteral("-1/") + jj);

  // the next search starts with that text selected, ready to be typed over
  TModalDriver wieder([&nummer, &jj](TTBSuchenDialog* dialog) {
    TnoxEdit* feld = dialog->Frame()->TBNrEdit();
    EXPECT_EQ(feld->selectedText(), nummer + QStringLiteral("-1/") + jj);
    QTest::keyClick(feld, Qt::Key_Return);
  });
  Ui().SuchenMenu->trigger();
  ASSERT_TRUE(wieder.Shown());
  EXPECT_EQ(Gezeigt(), erwartet);
}

} // namespace
