// The town editor: the district list for towns with and without booked engagements, a new and an
// edited town read back, and bad input refused with a German message and nothing written.

#include "OrtTestSupport.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/OrtDatenUnit.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"

#include <QtWidgets/QPushButton>

#include <string>

namespace {

// Opens the town editor, fills its fields and reads the outcome from the database and from the
// recorded messages and errors.
class TOrtDatenFormTest : public TOrtTest
{
protected:
  // The keys the district list offers.
  static QSet<int> Bezirke(TOrtDatenForm& form)
  {
    // ItemKey reports the key of the current entry, so each entry has to be selected in turn. This
    // leaves the last district selected; the tests therefore close the dialog with reject
    // afterwards and do not save.
    auto* box = Control<TnoxComboBox>(form, QStringLiteral("BezirkIDComboBox"));
    QSet<int> keys;
    for (int i = 0; i < box->count(); ++i) {
      box->setCurrentIndex(i);
      keys.insert(box->ItemKey());
    }
    return keys;
  }
  QString Messages() const { return Recorder->Messages.join(QLatin1Char('|')); }
};

// Compares the offered keys for each kind of town: live engagements limit the list to the
// country's districts, even when the town is only shown, while a cancelled engagement, none at all
// or a new town leaves all seven.
TEST_F(TOrtDatenFormTest, BookedTownsKeepToTheDistrictsOfTheirCountry)
{
  struct TCase
  {
    const char* Name;
    int OrtID;
    noxBearbeitungsModus Modus;
    QSet<int> Bezirke;
  };
  // Wien, Berlin and Zürich have live engagements; Köln only a cancelled one, Regensburg none.
  const TCase cases[] = {
      {"Wien, gebucht", 7, bmBearbeitung, {5, 6}},
      {"Berlin, gebucht", 1, bmBearbeitung, {1, 2, 3, 4}},
      {"Zürich, gebucht", 10, bmBearbeitung, {7}},
      {"Köln, nur storniert", 4, bmBearbeitung, {1, 2, 3, 4, 5, 6, 7}},
      {"Regensburg, ohne Einsatz", 6, bmBearbeitung, {1, 2, 3, 4, 5, 6, 7}},
      {"Wien, nur anzeigen", 7, bmReadOnly, {5, 6}},
      {"neuer Ort", -1, bmNeuaufnahme, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOrtDatenForm form;
    Open(form, c.OrtID, c.Modus);
    EXPECT_EQ(Bezirke(form), c.Bezirke);
    EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
    form.reject();
  }
  // A town booked meanwhile: the same dialog, shown again, offers only its country's districts.
  TOrtDatenForm form;
  // Town 6 has no engagement yet, so this first opening is the one with the full list, as in the
  // table above. The form is kept for the second opening, to show that the list is built anew each
  // time.
  Open(form, 6, bmBearbeitung);
  form.reject();
  // Moving the address brings the cinema's engagements to town 6, which now counts as booked.
  ExecSQLCommand(QStringLiteral("UPDATE Adresse SET OrtID = 6 WHERE AdresseID = 8")); // Donau Kino Wien moves
  Open(form, 6, bmBearbeitung);
  EXPECT_EQ(Bezirke(form), QSet<int>({1, 2, 3, 4}));
  form.reject();
}

TEST_F(TOrtDatenFormTest, NewAndEditedTownAreWrittenAsEntered)
{
  // The order of the parts in the expected rows below. A dash there stands for a column without a
  // value, while an empty note leaves nothing between the bars.
  const QString columns = QStringLiteral("Ort, BezirkID, BundeslandID, Einwohner, StatusID, Notiz, lfdNr");
  TOrtDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ort neu aufnehmen"));
  // Texts are typed into edits and memos; for a combo box the number is the key to select.
  Set(form, {{"OrtEdit", "Potsdam"},
             {"BezirkIDComboBox", 4},
             {"BundeslandIDComboBox", 1},
             {"EinwohnerEdit", "183000"},
             {"StatusIDComboBox", 1},
             {"NotizMemo", "Landeshauptstadt"}});
  form.OKButtonClick();
  // Stops the test here if the save was refused, since the key and the row read next would mean
  // nothing; the recorded messages tell why.
  ASSERT_EQ(form.result(), QDialog::Accepted) << Messages().toStdString();
  const int id = form.ID();
  ASSERT_GT(id, 9);
  EXPECT_EQ(Row(QStringLiteral("Ort"), columns, id), QStringLiteral("Potsdam|4|1|183000|1|Landeshauptstadt|-"));

  // the running number is read, never written
  ExecSQLCommand(QStringLiteral("UPDATE Ort SET lfdNr = 42 WHERE OrtID = ?"), {id});
  Open(form, id, bmBearbeitung);
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("EinwohnerEdit"))->text(), QStringLiteral("183000"));
  // Only three fields are touched. Name, district and state must come back from the dialog
  // unchanged, as Potsdam, 4 and 1.
  Set(form, {{"EinwohnerEdit", ""}, {"StatusIDComboBox", 2}, {"NotizMemo", ""}});
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Messages().toStdString();
  // The cleared population is stored as no value, the cleared note as empty text, and the 42 set
  // behind the dialog's back survives the save.
  EXPECT_EQ(Row(QStringLiteral("Ort"), columns, id), QStringLiteral("Potsdam|4|1|-|2||42"));

  // name and district are all a town needs: state and status are then the "none" rows
  Open(form, -1, bmNeuaufnahme);
  EXPECT_EQ(Control<TnoxComboBox>(form, QStringLiteral("StatusIDComboBox"))->currentText(),
            QStringLiteral("(keine Angabe)"));
  // Key -1 takes the selection away altogether. Both this and the state, which is never touched,
  // end up as key 0.
  Set(form, {{"OrtEdit", "Cottbus"}, {"BezirkIDComboBox", 4}, {"StatusIDComboBox", -1}});
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Messages().toStdString();
  EXPECT_EQ(Row(QStringLiteral("Ort"), columns, form.ID()), QStringLiteral("Cottbus|4|0|-|0||-"));
  // The recorder is not cleared in between, so this covers all three saves.
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Messages().toStdString();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
}

// Each case spoils one thing in otherwise acceptable input, so the single message expected can
// only be about that: 9999999999 is beyond a 32-bit integer, and the note of 256 characters is one
// over the limit.
TEST_F(TOrtDatenFormTest, BadInputIsRefusedWithAGermanMessageAndNothingIsWritten)
{
  struct TCase
  {
    const char* Name;
    noxBearbeitungsModus Modus;
    TEingaben Eingaben;
    const char* Meldung;
  };
  const TCase cases[] = {
      {"ohne Bezirk", bmNeuaufnahme, {{"OrtEdit", "Potsdam"}}, "Bezirk: keine gültige Auswahl"},
      {"Einwohner keine Zahl",
       bmNeuaufnahme,
       {{"OrtEdit", "Potsdam"}, {"BezirkIDComboBox", 4}, {"EinwohnerEdit", "180 Tsd."}},
       "Einwohner: 180 Tsd. ist keine gültige Ganzzahl"},
      {"Einwohner mit Komma",
       bmBearbeitung,
       {{"EinwohnerEdit", "157000,5"}},
       "Einwohner: 157000,5 ist keine gültige Ganzzahl"},
      {"Einwohner zu groß",
       bmBearbeitung,
       {{"EinwohnerEdit", "9999999999"}},
       "Einwohner: 9999999999 ist keine gültige Ganzzahl"},
      {"Einwohner negativ", bmBearbeitung, {{"EinwohnerEdit", "-5"}}, "Die Einwohnerzahl darf nicht negativ sein."},
      {"Bezirk entfernt", bmBearbeitung, {{"BezirkIDComboBox", -1}}, "Bezirk: keine gültige Auswahl"},
      {"Notiz zu lang",
       bmBearbeitung,
       {{"NotizMemo", QString(256, QLatin1Char('x'))}},
       "Die Notiz darf höchstens 255 Zeichen lang sein."},
  };
  // The whole table as one text, with the rows in key order so that two readings can be compared.
  // A change to any column of any town would show.
  const QString all = QStringLiteral("SELECT string_agg(o::text, '|' ORDER BY OrtID) FROM Ort o");
  const QString before = ExecSQLString(all);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Messages of the case before would otherwise upset the count of exactly one.
    Recorder->Messages.clear();
    TOrtDatenForm form;
    // New towns open with key -1; the cases that edit work on town 6, which stays as it is because
    // every save is refused.
    Open(form, c.Modus == bmNeuaufnahme ? -1 : 6, c.Modus);
    Set(form, c.Eingaben);
    form.OKButtonClick();
    EXPECT_TRUE(form.isVisible()); // the input stays for mending
    ASSERT_EQ(Recorder->Messages.size(), 1) << Messages().toStdString();
    // The message has to carry both the common heading and the reason for this case.
    EXPECT_TRUE(Recorder->Messages.first().startsWith(QStringLiteral("Fehler beim Überprüfen!")));
    EXPECT_TRUE(Recorder->Messages.first().contains(QString::fromUtf8(c.Meldung))) << Messages().toStdString();
    form.reject();
  }
  EXPECT_EQ(ExecSQLString(all), before);
}

TEST_F(TOrtDatenFormTest, EditorPicture)
{
  TOrtDatenForm form;
  Open(form, 7, bmBearbeitung);
  // Takes the larger of the two sizes in each direction, so the picture is at least 460 by 330 and
  // no control is squeezed below its minimum.
  form.resize(form.minimumSizeHint().expandedTo(QSize(460, 330)));
  // Lets the layout take up the new size before the picture is taken.
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  KeepScreenshot(picture, QStringLiteral("towns-editor.png"));
  // The picture is meant for the eye; what the test itself checks is that the dialog was showing
  // town 7 with its district.
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("OrtEdit"))->text(), QStringLiteral("Wien"));
  EXPECT_EQ(Control<TnoxComboBox>(form, QStringLiteral("BezirkIDComboBox"))->currentText(),
            QStringLiteral("Österreich Ost"));
  form.reject();
}

} // namespace
