// Filter presets: the Windows-1252 tree stream (byte for byte), loading onto dialogs whose criteria
// changed, damaged streams, and presets in the database shared between sessions.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FilterFormUnit.h"
#include "framework/filter/FilterPresetDaten.h"
#include "framework/filter/FilterPresetDatenFormUnit.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterPresetStream.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/util/TFilterStream.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <QtWidgets/QPushButton>

namespace {

// Text and Value are separate because a dialog can show one thing and filter by another: the Ort
// selections below show "Köln" and carry the key "3".
TFilterAuswahl Sel(const QString& field, const QString& op, const QString& text, const QString& value)
{
  TFilterAuswahl a;
  a.Feldname = field;
  a.OperatorToken = op;
  a.Text = text;
  a.Value = value;
  return a;
}

// A dialog as a derived filter dialog builds it; `withExtra` adds a criterion, `withoutOrt`
// leaves one out, as a later version of the dialog might.
class TTestFilterForm : public TFilterForm
{
public:
  // Builds the tree root, group "Betreiber" with Name and Ort, then Extra and Datum directly under
  // the root. The form name passed to the base class ends up in the Form column of stored presets,
  // so the SQL in the database tests must spell it the same way.
  explicit TTestFilterForm(bool withExtra = false, bool withoutOrt = false)
      : TFilterForm(nullptr, QStringLiteral("TestFilterForm"))
  {
    // Root and group come first because each later call takes its parent node as an argument.
    TFilterTreeItem* root = NewRoot();
    TFilterTreeItem* gruppe = AddGruppe(root, QStringLiteral("Betreiber"));
    Name = AddKriterium(gruppe, QStringLiteral("Name"), 100, QStringLiteral("name"), QString(), TFilterArt::Text);
    // When left out, the member stays null, which FillSelections checks before it uses it.
    if (!withoutOrt)
      Ort = AddKriterium(gruppe, QStringLiteral("Ort"), 101, QStringLiteral("OrtID"), QString(), TFilterArt::IDListe);
    // Extra stands before Datum on purpose: it shifts Datum's place in the tree, so a merge that
    // went by position would put the date selection on the wrong criterion.
    if (withExtra)
      Extra = AddKriterium(root, QStringLiteral("Neu"), 102, QStringLiteral("zahl"), QString(), TFilterArt::Ganzzahl);
    Datum =
        AddKriterium(root, QStringLiteral("Datum"), 103, QStringLiteral("datum"), QString(), TFilterArt::KalenderDatum);
  }
  // Null means that this variant of the dialog does not have the criterion; only Ort and Extra can
  // be null after construction.
  TFilterTreeItem* Name = nullptr;
  TFilterTreeItem* Ort = nullptr;
  TFilterTreeItem* Extra = nullptr;
  TFilterTreeItem* Datum = nullptr;
};

// Gives Name one selection, Ort two and Datum one, the counts the merge test relies on. "Müller €"
// is chosen because the euro sign exists in Windows-1252 but not in Latin-1.
void FillSelections(TTestFilterForm& form)
{
  form.AddAuswahl(form.Name, Sel(QStringLiteral("name"), QStringLiteral("="), QStringLiteral("Müller €"),
                                 QStringLiteral("Müller €")));
  if (form.Ort) {
    form.AddAuswahl(form.Ort,
                    Sel(QStringLiteral("OrtID"), QStringLiteral("="), QStringLiteral("Köln"), QStringLiteral("3")));
    // The empty text makes the stream hold a text of length zero inside a selection, which the
    // byte check in the round-trip test looks for.
    form.AddAuswahl(form.Ort, Sel(QStringLiteral("OrtID"), QStringLiteral("<>"), QString(), QStringLiteral("9")));
  }
  // For a specific period the Value names the kind of period and the Text holds the period itself,
  // here December 2024.
  form.AddAuswahl(form.Datum, Sel(QStringLiteral("datum"), QStringLiteral("in"), QStringLiteral("12/2024"),
                                  QStringLiteral("Monat(spez.)")));
}

TEST(TFilterStreamTexts, Windows1252TextsAndEmptyTextsAreWrittenByteForByte)
{
  // Each text is a four-byte length, low byte first, followed by one byte per character. The three
  // texts take 4 + 6 + 7 = 17 bytes.
  TFilterStream stream;
  stream.WriteText(QString());
  stream.WriteText(QStringLiteral("ä€"));
  // The arrow has no place in Windows-1252 and becomes a single '?', so the length stays 3 and the
  // reader gets "a?b" back, not the original text.
  stream.WriteText(QStringLiteral("a→b"));
  // The explicit size is needed because the literal starts with zero bytes, and without it
  // QByteArray would stop at the first one.
  EXPECT_EQ(stream.Data(), QByteArray("\0\0\0\0\2\0\0\0\xE4\x80\3\0\0\0a?b", 17));
  TFilterStream reader(stream.Data());
  EXPECT_EQ(reader.ReadText(), QString());
  EXPECT_EQ(reader.ReadText(), QStringLiteral("ä€"));
  EXPECT_EQ(reader.ReadText(), QStringLiteral("a?b"));
  // Being at the end shows that the three reads together consumed exactly the 17 bytes, no more
  // and no fewer.
  EXPECT_TRUE(reader.AtEnd());
  // Bytes the code page leaves undefined survive a read and a write unchanged.
  const QByteArray undefined("\x81\x8D\x8F\x90\x9D", 5);
  EXPECT_EQ(TFilterStream::ToWindows1252(TFilterStream::FromWindows1252(undefined)), undefined);
}

TEST(TFilterPresetStreamTree, ReadAndWrittenAgainGivesTheSameBytes)
{
  TTestFilterForm form;
  FillSelections(form);
  const QByteArray stream = form.PresetStream();
  // A bare tree widget without any dialog: whatever nodes it has after ReadTree come from the
  // stream alone, so equal bytes from WriteTree mean that nothing was lost on the way.
  QTreeWidget tree;
  TFilterPresetStream::ReadTree(stream, tree);
  EXPECT_EQ(TFilterPresetStream::WriteTree(tree), stream);
  // Fatal on purpose, since the next line dereferences the first top-level item, which would be
  // null in an empty tree.
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Filter"));
  // Selection of Ort with an empty text: the text is four zero bytes after its tag.
  EXPECT_TRUE(stream.contains(QByteArray("\3\0\0\0\0\0\0\0", 8)));
  // Eight bytes, one per character. In UTF-8 the same name would take eleven, so this also pins
  // the encoding.
  EXPECT_TRUE(stream.contains(QByteArray("M\xFCller \x80", 8)));
}

// A criterion record as presets hold it, behind its tag, with the kind stored as `code`.
QByteArray KriteriumRecord(quint8 code)
{
  // The fields carry no names, so their order and widths have to match what LoadFromStream reads;
  // a field added or moved here shifts everything behind it. The leading StreamTag is left out
  // because LoadFromStream expects it to be consumed already.
  TFilterStream stream;
  stream.WriteInt(77);
  stream.WriteText(QStringLiteral("Ort"));
  stream.WriteText(QStringLiteral("OrtID"));
  stream.WriteText(QString());
  stream.WriteByte(code);
  for (int flag = 0; flag < 4; ++flag)
    stream.WriteBool(false);
  stream.WriteText(QString());
  stream.WriteInt(0);
  for (int text = 0; text < 4; ++text)
    stream.WriteText(QString());
  stream.WriteInt(TFilterKriterium::OperatorTag);
  stream.WriteText(QString());
  return stream.Data();
}

// Stored presets hold the kind as a number: every number reads as its kind with that kind's
// standard operators, and is written back as it was.
TEST(TFilterPresetStreamTree, StoredKindNumbersReadAsTheirKinds)
{
  // Each row pairs a stored number with the kind it must give. The numbers are part of the stored
  // format, so a changed row means that existing presets would read differently.
  const struct
  {
    quint8 Code;
    TFilterArt Art;
    qsizetype Operators; // size of the kind's standard list
    const char* First;   // its first caption
  } kinds[] = {
      {1, TFilterArt::Text, 2, "gleich"},
      {3, TFilterArt::Ganzzahl, 6, "gleich"},
      {5, TFilterArt::JaNein, 1, "ist"},
      {6, TFilterArt::Dezimal, 5, "gleich"},
      {7, TFilterArt::Betrag, 0, nullptr},
      {8, TFilterArt::SpielwochenDatum, 6, "in Periode"},
      {9, TFilterArt::KalenderDatum, 6, "in Periode"},
      {15, TFilterArt::Buchungsstatus, 2, "gleich"},
      {27, TFilterArt::Parameter, 2, "gleich"},
      {29, TFilterArt::IDListe, 2, "gleich"},
      {30, TFilterArt::Kategorie, 2, "gleich"},
      {36, TFilterArt::Zeitstempel, 3, "gleich"},
      {46, TFilterArt::Prozent, 5, "gleich"},
      {2, FilterArtOfCode(2), 0, nullptr}, // a number no kind has is kept
  };
  for (const auto& k : kinds) {
    const QByteArray record = KriteriumRecord(k.Code);
    TFilterStream reader(record);
    TFilterKriterium kriterium;
    kriterium.LoadFromStream(reader);
    // The cast to int makes the failure message show a number; a quint8 would be printed as a
    // character.
    EXPECT_TRUE(reader.AtEnd()) << int(k.Code);
    EXPECT_EQ(kriterium.ftType, k.Art) << int(k.Code);
    // Fatal because first() below needs a list that is not empty. Rows with zero operators have a
    // null First and skip the caption check.
    ASSERT_EQ(kriterium.Operatoren().size(), k.Operators) << int(k.Code);
    if (k.First) {
      EXPECT_EQ(kriterium.Operatoren().first().Caption, QString::fromUtf8(k.First)) << int(k.Code);
    }
    TFilterStream writer;
    kriterium.SaveToStream(writer);
    // SaveToStream writes the tag that LoadFromStream does not read, so the expected bytes are the
    // tag followed by the original record. This also holds for the number 2, which must not be
    // replaced by a known kind.
    TFilterStream tag;
    tag.WriteInt(TFilterKriterium::StreamTag);
    EXPECT_EQ(writer.Data(), tag.Data() + record) << int(k.Code);
  }
}

TEST(TFilterPresetStreamTree, LoadingRestoresSelectionsAndConditions)
{
  TTestFilterForm source;
  FillSelections(source);
  TTestFilterForm target;
  target.LoadPresetStream(source.PresetStream());
  EXPECT_EQ(target.GetSQLWhere(), source.GetSQLWhere());
  // Comparing the streams covers what the SQL cannot show, such as the texts of the ID selections.
  EXPECT_EQ(target.PresetStream(), source.PresetStream());
  // After loading, the first criterion of the tree is the current item.
  EXPECT_EQ(target.TreeView()->currentItem(), target.Name);
  // Ort carries "= 3" and "<> 9"; the parameter takes the value of the "=" selection.
  EXPECT_EQ(target.GetParamByName(QStringLiteral("OrtID")), QStringLiteral("3"));
}

TEST(TFilterPresetStreamTree, MergesOntoDialogsWithAnAddedOrARemovedCriterion)
{
  TTestFilterForm source;
  FillSelections(source);
  const QByteArray stream = source.PresetStream();

  TTestFilterForm added(true, false);
  // Extra gets a selection before loading, so that the zero children expected below prove that
  // loading clears it and not merely that it was never filled.
  added.AddAuswahl(added.Extra,
                   Sel(QStringLiteral("zahl"), QStringLiteral("="), QStringLiteral("5"), QStringLiteral("5")));
  added.LoadPresetStream(stream);
  // The selections are child nodes of their criterion, so childCount counts them.
  EXPECT_EQ(added.Ort->childCount(), 2);
  EXPECT_EQ(added.Name->childCount(), 1);
  EXPECT_EQ(added.Extra->childCount(), 0); // the preset does not mention it: it stays empty
  EXPECT_EQ(added.Datum->childCount(), 1);

  TTestFilterForm removed(false, true);
  // The two Ort selections in the stream have no target here. They are dropped without an error,
  // and Datum, which comes later in the stream, must still get its own.
  removed.LoadPresetStream(stream);
  EXPECT_EQ(removed.Name->childCount(), 1);
  EXPECT_EQ(removed.Datum->childCount(), 1);
  // Only Name and Datum: loading must not create a criterion that the dialog itself did not build.
  EXPECT_EQ(removed.Kriterien().size(), 2);
  EXPECT_FALSE(removed.GetSQLWhere().contains(QStringLiteral("OrtID")));
}

TEST(TFilterPresetStreamTree, ADamagedStreamLeavesTheDialogAsItWas)
{
  TTestFilterForm source;
  FillSelections(source);
  const QByteArray stream = source.PresetStream();
  TTestFilterForm target;
  // A selection that the source does not have, so that even a partial load or a cleared tree would
  // change the stream or the WHERE clause.
  target.AddAuswahl(target.Ort,
                    Sel(QStringLiteral("OrtID"), QStringLiteral("="), QStringLiteral("Bonn"), QStringLiteral("7")));
  const QByteArray before = target.PresetStream();
  const QString where = target.GetSQLWhere();
  // Runs from the empty stream up to just before the full size. Steps of 3 hit each offset within
  // a four-byte number in turn (0, 3, 6, 9 leave the remainders 0, 3, 2, 1), so cuts can also fall
  // inside lengths and tags.
  for (qsizetype cut = 0; cut < stream.size(); cut += 3) {
    EXPECT_THROW(target.LoadPresetStream(stream.left(cut)), ENoxError) << cut;
    // Checked after every cut, because loading is all or nothing: the stream has to be read
    // completely before the dialog is touched.
    EXPECT_EQ(target.PresetStream(), before) << cut;
    EXPECT_EQ(target.GetSQLWhere(), where) << cut;
  }
  QByteArray foreign = stream;
  // The size stays the same and only the byte behind the first four changes, so this failure comes
  // from the content and not from a stream that ends too early.
  foreign[4] = '\7';
  EXPECT_THROW(target.LoadPresetStream(foreign), ENoxError);
  // Read with the low byte first, these bytes are 2147483647, the largest int, with nothing behind
  // them.
  EXPECT_THROW(target.LoadPresetStream(QByteArray("\xFF\xFF\xFF\x7F", 4)), ENoxError);
  EXPECT_EQ(target.PresetStream(), before);
}

// ---- presets in the database --------------------------------------------------------------------

class TFilterPresetDB : public TDatabaseTest
{
protected:
  // Stands in for the editor dialog that SavePreset opens through PresetEditor. Returning true
  // means the user confirmed. Name and flag are captured by value because the function is called
  // long after Editor has returned.
  static std::function<bool(TFilterPresetDaten&)> Editor(const QString& name, bool oeffentlich)
  {
    return [name, oeffentlich](TFilterPresetDaten& daten) {
      daten.Filterpreset = name;
      daten.Beschreibung = QStringLiteral("Beschreibung");
      daten.Oeffentlich = oeffentlich;
      return true;
    };
  }

  // Looks the box up by its object name and uses it at once, so the form must contain a box of
  // that name.
  static QStringList BoxEntries(TFilterForm& form)
  {
    QStringList entries;
    const auto* box = form.findChild<QComboBox*>(QStringLiteral("LadenComboBox"));
    for (int i = 0; i < box->count(); ++i)
      entries << box->itemText(i);
    return entries;
  }

  // GoogleTest creates a new fixture for each test, so the recorded questions and prepared answers
  // start out empty.
  TFormServicesRecorder Services; // messages and questions of the dialogs
};

TEST_F(TFilterPresetDB, APresetSavedByOneSessionIsLoadedByAnother)
{
  TTestFilterForm form;
  FillSelections(form);
  form.PresetEditor = Editor(QStringLiteral("Köln und €"), true);
  // Key 0 chooses the entry for a new preset, and SavePreset then has nothing to overwrite.
  form.FillPresetList(0);
  ASSERT_TRUE(form.SavePreset());
  EXPECT_TRUE(Services.Questions.isEmpty()); // "<neu anlegen...>" chosen: no question
  // Saving moves the box to the row just written, so its key is available without a reload.
  const int id = form.ChosenPresetKey();
  ASSERT_GT(id, 0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Form FROM Filterpreset WHERE FilterpresetID = ?"), {id}),
            QStringLiteral("TestFilterForm"));

  auto other = NewSession();
  // Makes the second session the current one until the end of the test. It is declared after the
  // session it refers to and is therefore destroyed before it.
  TUseSession use(*other);
  TTestFilterForm second;
  second.FillPresetList(0);
  // The preset is public, so it appears whoever the second session's user is; the suffix shows
  // this.
  EXPECT_EQ(BoxEntries(second), QStringList({QStringLiteral("<neu anlegen...>"), QStringLiteral("Köln und €-(Öff.)")}));
  second.LoadPreset(id);
  EXPECT_EQ(second.GetSQLWhere(), form.GetSQLWhere());
  EXPECT_EQ(second.LadenID(), id);
}

TEST_F(TFilterPresetDB, PrivatePresetsOfOthersAreNotListed)
{
  // Only the second row may appear: the first is private to someone else, and the third is public
  // but belongs to another dialog.
  ExecSQLCommand(QStringLiteral("INSERT INTO Filterpreset (Filterpreset, Form, Bearbeiter, Oeffentlich) VALUES "
                                "('fremd privat', 'TestFilterForm', 'jemand', 0), "
                                "('fremd öffentlich', 'TestFilterForm', 'jemand', 1), "
                                "('anderer Dialog', 'AndereForm', 'jemand', 1)"));
  // This private row carries the session's own user name as Bearbeiter, which is what makes it
  // visible.
  ExecSQLCommand(QStringLiteral("INSERT INTO Filterpreset (Filterpreset, Form, Bearbeiter, Oeffentlich) VALUES "
                                "('meins', 'TestFilterForm', ?, 0)"),
                 {Session().Username()});
  TTestFilterForm form;
  form.FillPresetList(0);
  EXPECT_EQ(BoxEntries(form),
            QStringList({QStringLiteral("<neu anlegen...>"), QStringLiteral("fremd öffentlich-(Öff.)"),
                         QStringLiteral("meins-(Priv.)")}));
}

TEST_F(TFilterPresetDB, SavingOverAChosenPresetAsksAndFollowsTheAnswer)
{
  TTestFilterForm form;
  FillSelections(form);
  form.PresetEditor = Editor(QStringLiteral("Erster"), false);
  form.FillPresetList(0);
  ASSERT_TRUE(form.SavePreset());
  const int first = form.ChosenPresetKey();

  Services.YesNoCancelAnswers = {TnoxAntwort::Abbrechen};
  // Cancelling returns false and writes nothing, so the table still holds the one row from the
  // first save.
  EXPECT_FALSE(form.SavePreset());
  // Exactly one question, because the first save had a new preset chosen and asked nothing.
  ASSERT_EQ(Services.Questions.size(), 1);
  EXPECT_EQ(Services.Questions.first(), QStringLiteral("Achtung!: Wollen Sie das Filterpreset\r\nErster-(Priv.)\r\n"
                                                       "überschreiben(Ja) oder ein neues anlegen(Nein)?"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filterpreset")), 1);

  Services.YesNoCancelAnswers = {TnoxAntwort::Ja};
  form.PresetEditor = Editor(QStringLiteral("Geändert"), false);
  ASSERT_TRUE(form.SavePreset());
  // Yes keeps the row and its key and only changes its contents, so whatever remembers the key
  // still finds the preset.
  EXPECT_EQ(form.ChosenPresetKey(), first);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Filterpreset FROM Filterpreset WHERE FilterpresetID = ?"), {first}),
            QStringLiteral("Geändert"));

  Services.YesNoCancelAnswers = {TnoxAntwort::Nein};
  form.PresetEditor = Editor(QStringLiteral("Zweiter"), false);
  ASSERT_TRUE(form.SavePreset());
  // No inserts a second row and moves the box to it, while the first preset stays.
  EXPECT_NE(form.ChosenPresetKey(), first);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filterpreset")), 2);
}

TEST_F(TFilterPresetDB, DeletingAsksFirstAndLeavesTheBoxAtNew)
{
  TTestFilterForm form;
  // No selections are made, so this also saves a preset of an empty dialog.
  form.PresetEditor = Editor(QStringLiteral("Weg"), false);
  form.FillPresetList(0);
  ASSERT_TRUE(form.SavePreset());
  // The question is answered with no first; the row must survive.
  Services.Answers = {false};
  form.DeletePreset();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filterpreset")), 1);
  Services.Answers = {true};
  form.DeletePreset();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filterpreset")), 0);
  // last() because both calls asked. The lines are parted by "\n" here, unlike the "\r\n" of the
  // overwrite question.
  EXPECT_EQ(Services.Questions.last(),
            QStringLiteral("Achtung!: Wollen Sie das Filterpreset\nWeg-(Priv.)\nwirklich löschen?"));
  // Key 0 is the entry for a new preset, and there is nothing to delete there, so the button is
  // disabled.
  EXPECT_EQ(form.ChosenPresetKey(), 0);
  EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("LoeschenButton"))->isEnabled());
}

TEST_F(TFilterPresetDB, ARememberedPresetThatIsGoneIsSavedAsANewOne)
{
  TTestFilterForm form;
  form.FillPresetList(4711);
  // -1 tells a remembered preset that no longer exists from the entry for a new one, which has key
  // 0. Saving treats both as new and does not ask.
  EXPECT_EQ(form.ChosenPresetKey(), -1);
  form.PresetEditor = Editor(QStringLiteral("Neu"), false);
  ASSERT_TRUE(form.SavePreset());
  EXPECT_TRUE(Services.Questions.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filterpreset")), 1);
}

TEST_F(TFilterPresetDB, NamesThatTheTableCannotHoldAreRefusedBeforeWriting)
{
  TFilterPresetDaten daten;
  // Set once so that the form name cannot be the reason for any of the refusals below.
  daten.Filterformname = QStringLiteral("TestFilterForm");
  EXPECT_THROW(SaveFilterPreset(daten), ENoxError);
  daten.Filterpreset = QString(31, QLatin1Char('x'));
  EXPECT_THROW(SaveFilterPreset(daten), ENoxError);
  // A valid name, so that only the description of 256 characters can cause the last refusal.
  daten.Filterpreset = QStringLiteral("ok");
  daten.Beschreibung = QString(256, QLatin1Char('x'));
  EXPECT_THROW(SaveFilterPreset(daten), ENoxError);
  // None of the three attempts may leave a row behind.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filterpreset")), 0);
}

} // namespace

namespace {

TEST_F(TFilterPresetDB, TheEditorWritesThePresetOrKeepsTheDialogOpen)
{
  TFilterPresetDatenForm editor;
  editor.SetCaption(QStringLiteral("Betreiber-Filter"));
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Preset (Betreiber-Filter)"));
  // The form name is given to the editor and not to the data; the stored row must have it all the
  // same.
  editor.Filterformname = QStringLiteral("BetreiberFilterForm");
  TFilterPresetDaten daten;
  // Four bytes with zeros among them: the editor has to pass the stream through unchanged, and the
  // explicit size keeps the zeros.
  daten.Stream = QByteArray("\1\0\0\0", 4);
  editor.SetDaten(daten);
  EXPECT_FALSE(editor.Speichern()); // no name
  // The refusal is reported as an error and not as a message, which the next check confirms. The
  // same editor is then filled in and saved again.
  EXPECT_EQ(Services.Errors, QStringList{QStringLiteral("Bitte geben Sie einen Namen für das Filterpreset ein.")});
  EXPECT_TRUE(Services.Messages.isEmpty());
  editor.findChild<QLineEdit*>(QStringLiteral("FilterpresetEdit"))->setText(QStringLiteral("Nord"));
  editor.findChild<QCheckBox*>(QStringLiteral("OeffentlichCheckBox"))->setChecked(true);
  ASSERT_TRUE(editor.Speichern());
  // After a successful save the editor's data carries the key of the new row.
  const int id = editor.Daten().FilterpresetID;
  EXPECT_GT(id, 0);
  const TFilterPresetDaten stored = ReadFilterPreset(id);
  EXPECT_EQ(stored.Filterpreset, QStringLiteral("Nord"));
  EXPECT_TRUE(stored.Oeffentlich);
  EXPECT_EQ(stored.Filterformname, QStringLiteral("BetreiberFilterForm"));
  EXPECT_EQ(stored.Stream, daten.Stream);
  // The test never sets a Bearbeiter; saving fills it in from the session.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Bearbeiter FROM Filterpreset WHERE FilterpresetID = ?"), {id}),
            Session().Username());
}

} // namespace
