// The film list of the engagement dialog for a user restricted to some distributors: only their
// films are offered for booking; an engagement of another distributor's film keeps its own film.

#include "EinsatzDatenTestSupport.h"

#include "engagements/EinsatzDatenUnitV2.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"

#include "ui_EinsatzDatenFormV2.h"

#include <algorithm>

namespace {

class TEinsatzFilmlisteTest : public TEinsatzDatenTest
{
protected:
  void SetUp() override
  {
    TEinsatzDatenTest::SetUp();
    // a film of the demo's partner distributor 8, to which the demo's restricted login is bound
    AchtFilmID = ExecSQL(QStringLiteral("SELECT FilmID FROM Film WHERE VerleihID = 8 ORDER BY FilmNr LIMIT 1"));
    ASSERT_GT(AchtFilmID, 0);
  }

  // The films the dialog offers in the mode, for the session in use.
  QList<int> Filme(noxBearbeitungsModus modus, int id = -1)
  {
    TEinsatzDatenFormV2 form;
    form.PrepareShow(id, modus, QString(), -1);
    form.show();
    EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
    QList<int> filme;
    TnoxComboBox* box = form.Panel()->XFilmComboBox;
    for (int i = 0; i < box->count(); ++i)
      filme << box->itemData(i).toInt();
    return filme;
  }

  static QList<int> Verleihe(const QList<int>& filme)
  {
    QList<int> verleihe;
    for (int film : filme) {
      const int verleih = ExecSQL(QStringLiteral("SELECT VerleihID FROM Film WHERE FilmID = ?"), {film});
      if (!verleihe.contains(verleih))
        verleihe << verleih;
    }
    std::sort(verleihe.begin(), verleihe.end());
    return verleihe;
  }

  int AchtFilmID = 0;
};

TEST_F(TEinsatzFilmlisteTest, ARestrictedUserIsOfferedThePermittedDistributorsFilmsOnly)
{
  const int id = Speichern(Neu(kDonnerstag)); // a film of distributor 1
  ASSERT_GT(id, 0);
  const QList<int> alle = Filme(bmNeuaufnahme);
  EXPECT_TRUE(alle.contains(FilmID) && alle.contains(AchtFilmID));

  TnoxGlobals eingeschraenkt;
  eingeschraenkt.Connect(fDatabase->RestrictedDemoParams());
  eingeschraenkt.SetNoxKundennummer(0);
  eingeschraenkt.SilentMode = true;
  TUseSession use(eingeschraenkt);
  ASSERT_TRUE(eingeschraenkt.UserIsRestricted());

  const QList<int> neu = Filme(bmNeuaufnahme);
  EXPECT_TRUE(neu.contains(AchtFilmID));
  EXPECT_EQ(Verleihe(neu), QList<int>{8});

  // another distributor's engagement and its film are not the restricted user's to read: its edit
  // offers the permitted films only
  const QList<int> bearbeitung = Filme(bmBearbeitung, id);
  EXPECT_FALSE(bearbeitung.contains(FilmID));
  EXPECT_TRUE(bearbeitung.contains(AchtFilmID));
  EXPECT_EQ(Verleihe(bearbeitung), QList<int>{8});
}

} // namespace
