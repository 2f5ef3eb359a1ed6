// The company, distributor and film selector over the master-data copies, proven in a small host
// window as the print and settlement dialogs will embed it.

#include "masterdata/VerleihFilmFrame.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// A host window with the frame on it, as a report dialog places it.
class THostWindow : public QDialog
{
public:
  THostWindow()
  {
    setWindowTitle(QStringLiteral("Auswahl"));
    auto* layout = new QVBoxLayout(this);
    Frame = new TVerleihFilmFrame(this);
    layout->addWidget(Frame);
    resize(380, 120);
  }
  TVerleihFilmFrame* Frame;
};

QStringList Entries(const QComboBox* box)
{
  QStringList texts;
  for (int i = 0; i < box->count(); ++i)
    texts.append(box->itemText(i));
  return texts;
}

// The box or its text field has the keyboard focus.
bool HasFocus(const QWidget* box)
{
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == box || box->isAncestorOf(focus));
}

class TVerleihFilmFrameTest : public TDatabaseTest
{
protected:
  void TearDown() override
  {
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // The copies as the start-up builds them, loaded after the test changed the tables.
  void LoadCaches() { fCaches = LoadSessionCaches(Session()); }

  // Short titles of a distributor's films (all films for 0) in the list's order.
  static QStringList FilmTitles(const QString& where)
  {
    QStringList titles;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Kurztitel FROM Film ") + where
                                      + QStringLiteral(" ORDER BY Kurztitel COLLATE noxCOLLATION, FilmID"));
    while (query.next())
      titles.append(query.value(0).toString());
    return titles;
  }

  static int Row(const TVerleihFilmFrame* frame, QWidget* widget)
  {
    int row = -1, column = 0, rowSpan = 0, columnSpan = 0;
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return row;
  }

  std::unique_ptr<TVirtualTableData> fCaches;
};

TEST_F(TVerleihFilmFrameTest, TwoCompaniesAndSeveralDistributorsOfferEveryChoice)
{
  LoadCaches();
  THostWindow host;
  TVerleihFilmFrame* frame = host.Frame;
  frame->Initialize(false);
  host.show();

  EXPECT_TRUE(frame->FirmaDirty);
  EXPECT_TRUE(frame->FirmaIDComboBox()->isVisible());
  EXPECT_EQ(Entries(frame->FirmaIDComboBox()),
            QStringList({QStringLiteral("Mirandol Filmverleih GmbH"), QStringLiteral("Mirandol Film Austria GmbH")}));
  EXPECT_EQ(frame->FirmaID(), 1); // the active company
  EXPECT_EQ(frame->Firma(), QStringLiteral("Mirandol Filmverleih GmbH"));
  // distributors: "<alle Verleihe>", then the own companies, then the others by name
  const QStringList distributors = Entries(frame->VerleihIDComboBox());
  ASSERT_GE(distributors.size(), 4);
  EXPECT_EQ(distributors.first(), QStringLiteral("<alle Verleihe>"));
  EXPECT_EQ(distributors.at(1), QStringLiteral("Mirandol Filmverleih GmbH"));
  EXPECT_TRUE(frame->VerleihIDComboBox()->isEnabled());
  EXPECT_EQ(frame->VerleihID(), 0);
  EXPECT_EQ(frame->FilmID(), 0);
  EXPECT_EQ(Entries(frame->FilmIDComboBox()), QStringList(QStringLiteral("<alle Filme>")) + FilmTitles(QString()));

  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  frame->SetFocus();
  EXPECT_TRUE(HasFocus(frame->FirmaIDComboBox()));

  // setting the distributor in code reloads the films as the user's choice does
  frame->SetVerleihID(3);
  EXPECT_EQ(frame->VerleihID(), 3);
  EXPECT_EQ(Entries(frame->FilmIDComboBox()),
            QStringList(QStringLiteral("<alle Filme>")) + FilmTitles(QStringLiteral("WHERE VerleihID = 3")));
  frame->SetFilmID(5);
  EXPECT_EQ(frame->FilmID(), 5);
  frame->VerleihIDComboBox()->setCurrentIndex(0); // the user chooses "<alle Verleihe>"
  EXPECT_EQ(Entries(frame->FilmIDComboBox()).size(), FilmTitles(QString()).size() + 1);
  EXPECT_EQ(frame->FilmID(), 0);

  frame->SetFirmaID(2);
  EXPECT_EQ(frame->FirmaID(), 2);
  frame->SetIgnoreFirma(true);
  EXPECT_EQ(frame->FirmaID(), 0);

  TPictures pictures;
  frame->SetIgnoreFirma(false);
  frame->SetFirmaID(1);
  frame->SetVerleihID(3);
  const QImage picture = pictures.Take(host, QStringLiteral("VerleihFilmFrame.png"));
  KeepScreenshot(picture, QStringLiteral("VerleihFilmFrame.png"));
  for (QWidget* box :
       {static_cast<QWidget*>(frame->FirmaIDComboBox()), static_cast<QWidget*>(frame->VerleihIDComboBox()),
        static_cast<QWidget*>(frame->FilmIDComboBox())})
    ExpectSeen(box, picture);
  ExpectTextFits(frame->FirmaIDComboBox(), frame->Firma(), 30);
}

TEST_F(TVerleihFilmFrameTest, WithAllCompaniesOnTheFirstEntryIsAllCompanies)
{
  LoadCaches();
  TVerleihFilmFrame frame;
  frame.Initialize(true);
  EXPECT_EQ(frame.FirmaIDComboBox()->itemText(0), QStringLiteral("<alle Firmen>"));
  EXPECT_EQ(frame.FirmaID(), 1); // the active company is still chosen
  frame.FirmaIDComboBox()->setCurrentIndex(0);
  EXPECT_EQ(frame.FirmaID(), 0);
}

TEST_F(TVerleihFilmFrameTest, OneCompanyHidesItsRowAndTheOthersCloseUp)
{
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET IsFirma = 0 WHERE VerleihID = 2"));
  LoadCaches();
  ASSERT_EQ(Session().FirmaCount, 1);
  THostWindow host;
  TVerleihFilmFrame* frame = host.Frame;
  frame->Initialize(false);
  host.show();

  EXPECT_FALSE(frame->FirmaIDComboBox()->isVisible());
  EXPECT_FALSE(frame->findChild<QLabel*>(QStringLiteral("FirmaLabel"))->isVisible());
  EXPECT_EQ(Row(frame, frame->VerleihIDComboBox()), 0);
  EXPECT_EQ(Row(frame, frame->FilmIDComboBox()), 1);
  EXPECT_EQ(frame->FirmaIDComboBox()->currentIndex(), 0);
  EXPECT_EQ(frame->FirmaID(), 1);

  // a second initialisation does not move the rows again
  frame->Initialize(false);
  EXPECT_EQ(Row(frame, frame->VerleihIDComboBox()), 0);
  EXPECT_EQ(Row(frame, frame->FilmIDComboBox()), 1);

  frame->SetIgnoreFirma(true);
  EXPECT_EQ(frame->FirmaID(), 0);
}

TEST_F(TVerleihFilmFrameTest, IgnoreFirmaHidesTheCompanyRowOfTwoCompanies)
{
  LoadCaches();
  TVerleihFilmFrame frame;
  frame.SetIgnoreFirma(true);
  frame.Initialize(false);
  EXPECT_TRUE(frame.FirmaIDComboBox()->isHidden());
  EXPECT_EQ(Row(&frame, frame.VerleihIDComboBox()), 0);
  EXPECT_EQ(frame.FirmaID(), 0);
}

TEST_F(TVerleihFilmFrameTest, OneDistributorIsShownButReadsAsAll)
{
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET IsVerleih = 0 WHERE VerleihID <> 3"));
  LoadCaches();
  TVerleihFilmFrame frame;
  frame.Initialize(false);

  EXPECT_FALSE(frame.VerleihIDComboBox()->isEnabled());
  EXPECT_EQ(frame.VerleihIDComboBox()->currentText(), QStringLiteral("Nordlicht Pictures GmbH"));
  EXPECT_EQ(frame.VerleihID(), 0);
  // the films are that distributor's
  EXPECT_EQ(Entries(frame.FilmIDComboBox()),
            QStringList(QStringLiteral("<alle Filme>")) + FilmTitles(QStringLiteral("WHERE VerleihID = 3")));
}

// A restricted login sees only its permitted distributor and that distributor's films, and no
// "<alle Verleihe>".
TEST_F(TVerleihFilmFrameTest, RestrictedUserSeesOnlyPermittedDistributors)
{
  // distributor 8 of the demo data and its restricted demo login, with two more films
  ExecSQLCommand(QStringLiteral("UPDATE Film SET VerleihID = 8 WHERE FilmID IN (4, 9)"));
  LoadCaches();
  {
    TnoxGlobals restricted;
    restricted.Connect(fDatabase->RestrictedDemoParams());
    ASSERT_TRUE(restricted.UserIsRestricted());
    restricted.VirtualTableContainer = Session().VirtualTableContainer;
    restricted.VTVerleih = Session().VTVerleih;
    restricted.VTFilm = Session().VTFilm;
    restricted.FirmaCount = Session().FirmaCount;
    TUseSession use(restricted);

    TVerleihFilmFrame frame;
    frame.Initialize(false);
    EXPECT_EQ(Entries(frame.VerleihIDComboBox()), QStringList(QStringLiteral("Achtfilm Verleih GmbH")));
    EXPECT_EQ(frame.VerleihID(), 8);
    EXPECT_EQ(Entries(frame.FilmIDComboBox()),
              QStringList(QStringLiteral("<alle Filme>")) + FilmTitles(QStringLiteral("WHERE VerleihID = 8")));
    frame.SetVerleihID(3); // not permitted: no choice, and still only the permitted films
    EXPECT_EQ(Entries(frame.FilmIDComboBox()),
              QStringList(QStringLiteral("<alle Filme>")) + FilmTitles(QStringLiteral("WHERE VerleihID = 8")));
    restricted.Disconnect();
  }
}

} // namespace
