// Two workstations on one engagement: an edit is written only while the row still holds what the
// dialog loaded. A change another workstation made meanwhile (its own edit, a mass change, a new
// series note) refuses the save with who and when and leaves the other's change; work on columns
// the dialog does not show never stops it; and while an edit holds the row, the others wait for it
// and then work on what it wrote.

#include "EinsatzDatenTestSupport.h"

#include "engagements/DispochefFormUnit.h"
#include "engagements/EinsatzDatenUnitV2.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/HoldingSession.h"

#include "ui_DispochefForm.h"
#include "ui_EinsatzDatenFormV2.h"

#include <QtWidgets/QPushButton>

#include <functional>

namespace {

class TEinsatzKonfliktTest : public TEinsatzDatenTest
{
protected:
  // The edit as the dialog hands it over after loading the row: a note typed into it.
  static TEinsatzEingabe Bearbeitung(const TEinsatzEingabe& basis, int id)
  {
    TEinsatzEingabe e = Als(basis, bmBearbeitung, id);
    e.Geladen = TEinsatzSpeichern::StandLesen(id);
    e.Notiz = QStringLiteral("meine Notiz");
    return e;
  }

  // The mass change of the guarantee over one engagement, on the session in use.
  void Massenaenderung(int id, const QString& garantie)
  {
    TDispochefForm form;
    form.SQLWhere = QStringLiteral(" WHERE EinsatzID = %1").arg(id);
    form.ListeFuellen();
    ASSERT_EQ(form.EinsatzIDs(), QList<int>{id});
    form.Markieren(0, true);
    form.Controls().GarantieEdit->setText(garantie);
    Recorder->Answers = {true};
    form.Ausfuehren();
  }

  static QString Wert(const char* spalte, int id)
  {
    return ExecSQLString(QStringLiteral("SELECT %1::text FROM Einsatz WHERE EinsatzID = ?").arg(QLatin1String(spalte)),
                         {id});
  }

  // The login the history names as the writer: both workstations log in alike.
  static QString Login() { return ExecSQLString(QStringLiteral("SELECT session_user::text")); }
};

// Each change of another workstation between loading and saving refuses the save whole.
TEST_F(TEinsatzKonfliktTest, AChangeMadeMeanwhileRefusesTheSaveAndStays)
{
  struct TFall
  {
    const char* Name;
    std::function<void(int id)> Anderer; // runs on the other workstation's session
    const char* Spalte;                  // what the other left behind
    const char* Wert;
    bool Serie;
  };
  const TFall faelle[] = {
      {"Bearbeitung im Dialog",
       [this](int id) {
         TEinsatzEingabe e = Bearbeitung(Neu(kDonnerstag), id);
         e.Notiz = QStringLiteral("von nebenan");
         ASSERT_EQ(Speichern(e), id);
       },
       "Notiz", "von nebenan", false},
      {"Massenänderung", [this](int id) { Massenaenderung(id, QStringLiteral("333")); }, "LMGarantie", "333.00", false},
      {"Abschluss der Woche",
       [](int id) { ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {id}); },
       "Abgeschlossen", "1", false},
      {"Seriennotiz einer anderen Woche",
       [](int id) {
         ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie s SET Notiz = 'Serie neu' FROM Einsatz e WHERE "
                                       "e.EinsatzID = ? AND s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr"),
                        {id});
       },
       nullptr, nullptr, true},
  };
  int woche = 0;
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int id = Speichern(Neu(kDonnerstag.addDays(7 * woche++)));
    ASSERT_GT(id, 0);
    TEinsatzEingabe e = Bearbeitung(Neu(kDonnerstag.addDays(7 * (woche - 1))), id);
    e.LMSatz = QStringLiteral("50");
    {
      std::unique_ptr<TnoxGlobals> andere = NewSession();
      andere->SilentMode = true;
      TUseSession use(*andere);
      fall.Anderer(id);
    }
    const QString vorher = Stand();
    Recorder->Messages.clear();
    EXPECT_EQ(Speichern(e), 0);
    const QString meldung = Recorder->Messages.value(0);
    if (fall.Serie) {
      EXPECT_TRUE(meldung.startsWith(QStringLiteral("Die Serie des Einsatzes wurde in der Zwischenzeit geändert.")))
          << meldung.toStdString();
    } else {
      EXPECT_TRUE(meldung.startsWith(QStringLiteral("Der Einsatz wurde in der Zwischenzeit von ") + Login()))
          << meldung.toStdString();
      EXPECT_TRUE(
          meldung.contains(QStringLiteral(" am ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
          << meldung.toStdString();
      EXPECT_EQ(Wert(fall.Spalte, id), QString::fromUtf8(fall.Wert));
    }
    EXPECT_TRUE(meldung.endsWith(QStringLiteral("Ihre Änderungen wurden nicht gespeichert. Bitte brechen Sie ab und "
                                                "öffnen Sie den Einsatz erneut.")));
    EXPECT_EQ(Stand(), vorher);
    EXPECT_FALSE(noxGlobals->InTransaction());
  }
}

// Work on columns the dialog does not show (dispatch list, licence flag, invoicing's document
// date) does not stop an edit, and the edit leaves that work in place; an untouched row saves.
TEST_F(TEinsatzKonfliktTest, UnrelatedWorkMeanwhileAndAnUnchangedRowStillSave)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  TEinsatzEingabe e = Bearbeitung(Neu(kDonnerstag), id);
  ASSERT_EQ(Speichern(e), id) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Wert("Notiz", id), QStringLiteral("meine Notiz"));

  e = Bearbeitung(Neu(kDonnerstag), id);
  e.Notiz = QStringLiteral("zweite Notiz");
  {
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    TUseSession use(*andere);
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET InVersandliste = 1, LizBearbeiten = 1, Belegdatum = "
                                  "'2031-05-02' WHERE EinsatzID = ?"),
                   {id});
  }
  ASSERT_EQ(Speichern(e), id) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Wert("Notiz", id), QStringLiteral("zweite Notiz"));
  EXPECT_EQ(Wert("InVersandliste", id), QStringLiteral("1"));
  EXPECT_EQ(Wert("LizBearbeiten", id), QStringLiteral("1"));
  EXPECT_EQ(Wert("Belegdatum", id), QStringLiteral("2031-05-02"));
}

// The other way round: an edit holds the row open; a second dialog's save waits for it and is
// then refused, and a mass change waits for it and changes the values it wrote.
TEST_F(TEinsatzKonfliktTest, AnEditHoldingTheRowIsWaitedForAndNotOverwritten)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  TEinsatzEingabe zweiter = Bearbeitung(Neu(kDonnerstag), id);
  zweiter.Notiz = QStringLiteral("vom zweiten Dialog");
  TEinsatzEingabe erster = Bearbeitung(Neu(kDonnerstag), id);
  erster.LMSatz = QStringLiteral("50");
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
      TUseSession use(session);
      ASSERT_EQ(Speichern(erster), id);
    });
    EXPECT_EQ(Speichern(zweiter), 0);
    andere.Join();
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_TRUE(Recorder->Messages.value(0).startsWith(QStringLiteral("Der Einsatz wurde in der Zwischenzeit von ")))
      << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Wert("Notiz", id), QStringLiteral("meine Notiz"));
  EXPECT_EQ(Wert("LMSatz", id), QStringLiteral("0.500000"));

  TEinsatzEingabe dritter = Bearbeitung(Neu(kDonnerstag), id);
  dritter.LMSatz = QStringLiteral("55");
  dritter.Notiz = QStringLiteral("vom dritten Dialog");
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
      TUseSession use(session);
      ASSERT_EQ(Speichern(dritter), id);
    });
    Massenaenderung(id, QStringLiteral("444"));
    andere.Join();
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_EQ(Wert("Notiz", id), QStringLiteral("vom dritten Dialog"));
  EXPECT_EQ(Wert("LMSatz", id), QStringLiteral("0.550000"));
  EXPECT_EQ(Wert("LMGarantie", id), QStringLiteral("444.00"));
}

// On screen: the refused dialog stays open with what was typed; opened again it saves.
TEST_F(TEinsatzKonfliktTest, TheDialogStaysOpenWhenAnotherUserChangedTheEngagement)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  const auto oeffnen = [id] {
    auto form = std::make_unique<TEinsatzDatenFormV2>();
    form->TBNr = 1;
    form->TBWoche = 1;
    form->TBJahr = kJahr;
    form->PrepareShow(id, bmBearbeitung, QString(), -1);
    form->show();
    return form;
  };
  auto form = oeffnen();
  form->Panel()->XNotizEdit->setText(QStringLiteral("Rückruf Donnerstag"));
  {
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    andere->Run(QStringLiteral("UPDATE Einsatz SET Notiz = 'Kopie kommt später' WHERE EinsatzID = %1").arg(id));
  }
  Recorder->Messages.clear();
  form->OKButton()->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(Recorder->Messages.value(0).startsWith(QStringLiteral("Der Einsatz wurde in der Zwischenzeit von ")))
      << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(form->Panel()->XNotizEdit->text(), QStringLiteral("Rückruf Donnerstag"));
  EXPECT_EQ(Wert("Notiz", id), QStringLiteral("Kopie kommt später"));
  form->close();

  form = oeffnen();
  EXPECT_EQ(form->Panel()->XNotizEdit->text(), QStringLiteral("Kopie kommt später"));
  form->Panel()->XNotizEdit->setText(QStringLiteral("Kopie kommt später, Rückruf Donnerstag"));
  form->OKButton()->click();
  EXPECT_FALSE(form->isVisible()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Wert("Notiz", id), QStringLiteral("Kopie kommt später, Rückruf Donnerstag"));
}

} // namespace
