// Two key dialogs of one booking on two workstations: the save checks the key's weeks under the
// booking's lock, so a key saved meanwhile by the other workstation is never overlapped.

#include "KDMTestSupport.h"

#include "engagements/KDMDatenUnit.h"
#include "engagements/KDMErzeugenUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/HoldingSession.h"
#include "support/TFormServicesRecorder.h"

#include "ui_KDMDatenForm.h"

#include <QtWidgets/QSpinBox>

namespace {

class TKDMDatenSperreTest : public TKDMDatenDialogTest
{
protected:
  // The other workstation saves a key of the booking and holds its transaction open until this
  // one's save waits for the booking.
  std::unique_ptr<THoldingSession> AndererSpeichert(int tbNr, int ab, int wochen)
  {
    return std::make_unique<THoldingSession>(fDatabase->Params(), [tbNr, ab, wochen](TnoxGlobals& session) {
      session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(3013, hashtext(?))"),
                  {QStringLiteral("%1/2026").arg(tbNr)});
      session.Run(QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken) "
                                 "VALUES (?, 2026, ?, ?, 0, 1)"),
                  {tbNr, Woche(ab), wochen});
    });
  }
  static QString Schluessel(int tbNr)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(to_char(Spielwoche, 'DD.MM.') || 'x' || Wochen, ' ' "
                                        "ORDER BY Spielwoche) FROM KDM WHERE TBNr = ?"),
                         {tbNr});
  }
};

TEST_F(TKDMDatenSperreTest, NewKeyMovesBehindTheKeyAnotherDialogSavedMeanwhile)
{
  Buchung(1401, 1, 8, Kino);
  TKDMTest::Schluessel(1401, 1, 3);
  auto form = Zeigen(1401, bmNeuaufnahme);
  ASSERT_EQ(form->Spielwoche(), Woche(4));
  form->Controls().WochenSpinEdit->setValue(2);
  TFormServicesRecorder recorder;
  {
    const auto andere = AndererSpeichert(1401, 4, 2);
    form->OKButtonClick();
    andere->Join();
    EXPECT_TRUE(andere->Waited());
  }
  // refused, the dialog open on the next free week; nothing of it was saved
  ASSERT_EQ(recorder.Errors.size(), 1);
  EXPECT_TRUE(
      recorder.Errors.first().contains(QStringLiteral("Der neue Schlüssel beginnt nun mit der Spielwoche 05.02.2026")))
      << recorder.Errors.first().toStdString();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Spielwoche(), Woche(6));
  EXPECT_EQ(Schluessel(1401), QStringLiteral("01.01.x3 22.01.x2"));

  // saved again, it follows the other's key
  form->OKButtonClick();
  EXPECT_EQ(recorder.Errors.size(), 1);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Schluessel(1401), QStringLiteral("01.01.x3 22.01.x2 05.02.x2"));
}

TEST_F(TKDMDatenSperreTest, LengthenedLastKeyMustNotReachAKeySavedMeanwhile)
{
  Buchung(1402, 1, 8, Kino);
  const int letzter = TKDMTest::Schluessel(1402, 1, 2);
  auto form = Zeigen(1402, bmBearbeitung, letzter);
  ASSERT_TRUE(form->Controls().WochenSpinEdit->isEnabled());
  form->Controls().WochenSpinEdit->setValue(4);
  TFormServicesRecorder recorder;
  {
    const auto andere = AndererSpeichert(1402, 3, 1);
    form->OKButtonClick();
    andere->Join();
    EXPECT_TRUE(andere->Waited());
  }
  ASSERT_EQ(recorder.Errors.size(), 1);
  EXPECT_TRUE(recorder.Errors.first().contains(QStringLiteral("überschneidet sich mit einem anderen Schlüssel")))
      << recorder.Errors.first().toStdString();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Schluessel(1402), QStringLiteral("01.01.x2 15.01.x1"));

  // a length that ends before the other's key is saved
  form->Controls().WochenSpinEdit->setValue(2);
  form->OKButtonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Schluessel(1402), QStringLiteral("01.01.x2 15.01.x1"));
}

} // namespace
