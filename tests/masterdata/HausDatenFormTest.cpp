// The screen editor over the test database: a screen written as entered, the film-board number
// checked on OK, empty numbers stored as zero, the cinema kept fixed when the cinema editor opens
// it, the second cancel button, and a picture.

#include "NetzwerkEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/controls/TnoxComboBox.h"
#include "masterdata/HausDatenUnit.h"
#include "support/ScreenCheck.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

class THausDatenFormTest : public TNetzwerkEditorTest
{};

const QString kHausSpalten = QStringLiteral("TheaterID, Haus, Sitze, FFANr, Haertefall, Prolongation, RZ, RZProzent, "
                                            "RZBerechnungArt, RP, VPFFirmaID, ErstAuffuehrung, DreiD, Digital, "
                                            "DigitalText, F35mm, DVD, BluRay, Geschlossen");

const QString kFFAMeldung = QStringLiteral("FFA-Nr des Hauses darf maximal zweistellig sein");

} // namespace

// A new screen opened from the cinema editor: at its cinema, without VPF company, every field
// written to its column, percentages as fractions.
TEST_F(THausDatenFormTest, NewScreenIsWrittenAsEntered)
{
  THausDatenForm form;
  int id = -1;
  const bool ok = ShowAndAct(form, id, bmNeuaufnahme, QStringLiteral("Theater"), 4, [](THausDatenForm& dialog) {
    EXPECT_EQ(dialog.TitelLabel()->text(), QStringLiteral("Neu: Haus (Theater)"));
    EXPECT_EQ(dialog.TheaterIDComboBox()->ItemKey(), 4);
    EXPECT_EQ(Control<TnoxComboBox>(dialog, QStringLiteral("VPFFirmaIDComboBox"))->ItemKey(), 0);
    Set(dialog, {{"HausEdit", "Kino 4"},
                 {"SitzeEdit", "120"},
                 {"FFANrEdit", "4"},
                 {"HaertefallEdit", "H1"},
                 {"ProlongationEdit", "2. Woche"},
                 {"RZEdit", "12,5"},
                 {"RZProzentEdit", "2,5"},
                 {"RZBerechnungArtRadioGroup", "1"},
                 {"RPEdit", "3"},
                 {"DreiDCheckBox", true},
                 {"DigitalCheckBox", true},
                 {"DigitalTextEdit", "DLP 4K"},
                 {"BluRayCheckBox", true}});
    dialog.OKButtonClick();
  });
  ASSERT_TRUE(ok) << Meldungen();
  EXPECT_EQ(Row(QStringLiteral("Haus"), kHausSpalten, id),
            QStringLiteral("4|Kino 4|120|4|H1|2. Woche|12.50|0.025000|1|3.00|0|0|1|1|DLP 4K|0|0|1|0"));
}

// "FFA Nr." takes at most two digits: more is refused with the message alone, the dialog stays open
// and nothing is written; an empty field is 0.
TEST_F(THausDatenFormTest, FilmBoardNumberIsCheckedOnOK)
{
  const struct
  {
    const char* Eingabe;
    int Gespeichert;
  } cases[] = {{"99", 99}, {"0", 0}, {"", 0}, {"100", -1}, {"007", -1}, {"-1", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Eingabe);
    fServices.Messages.clear();
    const QString vorher = Bestand();
    THausDatenForm form;
    Open(form, -1, bmNeuaufnahme);
    Set(form, {{"HausEdit", "Saal"}, {"TheaterIDComboBox", 3}, {"FFANrEdit", c.Eingabe}});
    form.OKButtonClick();
    if (c.Gespeichert < 0) {
      EXPECT_TRUE(form.isVisible());
      EXPECT_EQ(fServices.Messages, QStringList{kFFAMeldung});
      EXPECT_EQ(Bestand(), vorher);
      continue;
    }
    ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
    EXPECT_EQ(Row(QStringLiteral("Haus"), QStringLiteral("FFANr"), form.ID()), QString::number(c.Gespeichert));
  }
}

// Numbers left empty are stored as 0, for a new screen as for one that had amounts; amounts are
// stored to the cent as typed, with or without thousands points, an amount with a third decimal is
// refused and writes nothing, and what the dialog shows of a stored amount saves unchanged.
TEST_F(THausDatenFormTest, AmountsAreStoredToTheCentAndEmptyOnesAsZero)
{
  ASSERT_EQ(Row(QStringLiteral("Haus"), QStringLiteral("RZ"), 6), QStringLiteral("25.00"));
  const struct
  {
    int ID;
    noxBearbeitungsModus Modus;
    const char* RZ;
    const char* RP;
    const char* Sitze;
    const char* Gespeichert;
  } cases[] = {
      {-1, bmNeuaufnahme, "", "", "", "0.00|0.00|0|0.000000"},
      {6, bmBearbeitung, "", "", "", "0.00|0.00|0|0.000000"},
      {-1, bmNeuaufnahme, "1.000,05", "2,67", "80", "1000.05|2.67|80|0.000000"},
      {-1, bmNeuaufnahme, "1234,5", "-0,13", "80", "1234.50|-0.13|80|0.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ID << " " << c.RZ);
    THausDatenForm form;
    Open(form, c.ID, c.Modus);
    Set(form, {{"HausEdit", "Studio"},
               {"TheaterIDComboBox", 3},
               {"RZEdit", c.RZ},
               {"RPEdit", c.RP},
               {"SitzeEdit", c.Sitze},
               {"RZProzentEdit", ""}});
    form.OKButtonClick();
    ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
    EXPECT_EQ(Row(QStringLiteral("Haus"), QStringLiteral("RZ, RP, Sitze, RZProzent"), form.ID()),
              QString::fromLatin1(c.Gespeichert));
  }
  {
    fServices.Messages.clear();
    const QString vorher = Bestand();
    THausDatenForm form;
    Open(form, -1, bmNeuaufnahme);
    Set(form, {{"HausEdit", "Studio"}, {"TheaterIDComboBox", 3}, {"RZEdit", "1,005"}});
    form.OKButtonClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Bestand(), vorher);
    ASSERT_EQ(fServices.Messages.size(), 1);
    EXPECT_TRUE(fServices.Messages.first().contains(
        QStringLiteral("1,005 ist kein gültiger Betrag: höchstens zwei Nachkommastellen")))
        << fServices.Messages.first().toStdString();
  }
  // what the dialog shows of a stored amount it takes back as it was
  ExecSQLCommand(QStringLiteral("UPDATE Haus SET RZ = 1234.5 WHERE HausID = 6"));
  THausDatenForm form;
  Open(form, 6, bmBearbeitung);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Row(QStringLiteral("Haus"), QStringLiteral("RZ"), 6), QStringLiteral("1234.50"));
}

// Opened from the cinema editor (context "Theater") the screen stays at its cinema; opened from the
// browser it can be moved.
TEST_F(THausDatenFormTest, CinemaIsFixedOnlyInTheCinemaEditorsContext)
{
  const struct
  {
    noxBearbeitungsModus Modus;
    int ID;
    const char* Kontext;
    int ID2;
    int Gezeigt;
    int Gespeichert;
  } cases[] = {
      {bmNeuaufnahme, -1, "Theater", 4, 4, 4},
      {bmNeuaufnahme, -1, "", 4, 4, 5},
      {bmBearbeitung, 1, "Theater", -1, 1, 1},
      {bmBearbeitung, 1, "", -1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Modus << " " << c.Kontext);
    THausDatenForm form;
    int id = c.ID;
    const bool gesperrt = QString::fromLatin1(c.Kontext) == QLatin1String("Theater");
    const bool ok = ShowAndAct(form, id, c.Modus, QString::fromLatin1(c.Kontext), c.ID2, [&](THausDatenForm& dialog) {
      EXPECT_EQ(dialog.TheaterIDComboBox()->isEnabled(), !gesperrt);
      EXPECT_EQ(dialog.TheaterIDComboBox()->ItemKey(), c.Gezeigt);
      if (!gesperrt)
        dialog.TheaterIDComboBox()->SetItemKey(c.Gespeichert);
      Set(dialog, {{"HausEdit", "Saal X"}});
      dialog.OKButtonClick();
    });
    ASSERT_TRUE(ok) << Meldungen();
    EXPECT_EQ(Row(QStringLiteral("Haus"), QStringLiteral("TheaterID"), id), QString::number(c.Gespeichert));
  }
}

// A save that fails leaves the cinema as fixed as before.
TEST_F(THausDatenFormTest, CinemaStaysFixedAfterAFailedSave)
{
  const int kino =
      ExecSQLInt(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Abriss', 1) RETURNING TheaterID"));
  THausDatenForm form;
  form.PrepareShow(-1, bmNeuaufnahme, QStringLiteral("Theater"), kino);
  form.show();
  Set(form, {{"HausEdit", "Saal 1"}});
  NewSession()->Run(QStringLiteral("DELETE FROM Theater WHERE TheaterID = ?"), {kino});
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_FALSE(form.TheaterIDComboBox()->isEnabled());
  EXPECT_EQ(Rows(QStringLiteral("Haus WHERE Haus = 'Saal 1' AND TheaterID = %1").arg(kino)), 0);
}

// "Abbruch" closes like the base's cancel button and writes nothing.
TEST_F(THausDatenFormTest, SecondCancelButtonWritesNothing)
{
  const QString vorher = Row(QStringLiteral("Haus"), kHausSpalten, 2);
  THausDatenForm form;
  int id = 2;
  const bool ok = ShowAndAct(form, id, bmBearbeitung, QString(), -1, [](THausDatenForm& dialog) {
    EXPECT_EQ(dialog.AbbruchButton()->text(), QStringLiteral("Abbruch"));
    Set(dialog, {{"HausEdit", "Umbenannt"}, {"SitzeEdit", "1"}});
    dialog.AbbruchButton()->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(Row(QStringLiteral("Haus"), kHausSpalten, 2), vorher);
}

// What a person sees of the screen editor over a demo screen.
TEST_F(THausDatenFormTest, EditorShowsWhole)
{
  THausDatenForm form;
  Open(form, 8, bmBearbeitung);
  form.resize(form.minimumSizeHint().expandedTo(form.minimumSize()));
  QApplication::processEvents();
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("HausDatenForm.png"));
  KeepScreenshot(picture, QStringLiteral("HausDatenForm.png"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("RZProzentEdit"))->text(), QStringLiteral("2,00"));
  for (const QWidget* part : form.findChildren<QWidget*>()) {
    const bool gezeigt = qobject_cast<const QLabel*>(part) || qobject_cast<const QCheckBox*>(part)
                         || qobject_cast<const QPushButton*>(part) || qobject_cast<const TnoxEdit*>(part);
    if (!gezeigt || !part->isVisible())
      continue;
    ExpectSeen(part, picture);
    if (!qobject_cast<const TnoxEdit*>(part))
      ExpectSizeHintFits(part);
  }
}
