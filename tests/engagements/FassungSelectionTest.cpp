// Versions: the picker frame's cascade and condition over the version copies, and the list of all
// versions with its filter and the active flag the user types.

#include "EinsatzRecordTestSupport.h"
#include "engagements/FassungSelectionFrameUnit.h"
#include "engagements/FassungenDialogUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include <QtWidgets/QTableWidget>

#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace {

// Adds four versions that differ in type, base version, language, dimension and active flag, so
// that each filter separates some of them. Their sort keys from 9000 up let a query pick them out
// among the versions already in the database. The expected lists are mostly queried, since those
// other versions appear in them too.
class TFassungTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    Original = Basis(QStringLiteral("Aaa Original"));
    Synchro = Basis(QStringLiteral("Aaa Synchron"));
    Englisch = Sprache(QStringLiteral("Aaa Englisch"));
    Deutsch = Sprache(QStringLiteral("Aaa Deutsch"));
    // The numbers after the language are dimension, active flag and sort key; the one after the
    // name is the type.
    OV2D = NewFassung(QStringLiteral("Aaa OV 2D"), 2, Original, Englisch, 2, 1, 9001);
    OV3D = NewFassung(QStringLiteral("Aaa OV 3D"), 2, Original, Englisch, 3, 0, 9002);
    // The lowest sort key goes with the name that comes last by alphabet, so sorting by name
    // instead of by key would be noticed.
    DF3D = NewFassung(QStringLiteral("Aaa XDF 3D"), 2, Synchro, Deutsch, 3, 0, 9000);
    // Uses the existing language 1, which gives the base version Synchro two languages: this one
    // and Deutsch from DF3D.
    DiskDF = NewFassung(QStringLiteral("Aaa DF Disk"), 3, Synchro, 1, 2, 1, 9003);
  }
  static int Basis(const QString& name)
  {
    return Insert(QStringLiteral("INSERT INTO BasisFassung (BasisFassung) VALUES (?) RETURNING BasisFassungID"),
                  {name});
  }
  static int Sprache(const QString& name)
  {
    return Insert(QStringLiteral("INSERT INTO SprachFassung (SprachFassung) VALUES (?) RETURNING SprachFassungID"),
                  {name});
  }
  static int NewFassung(const QString& name, int typ, int basis, int sprache, int dimension, int aktiv, int sort)
  {
    // The code is the last five characters of the name, for example "OV 2D" from "Aaa OV 2D", and
    // so differs for each of the four versions.
    return Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungCode, FassungText, FassungSortierung, "
                                 "FassungTypID, BasisFassungID, SprachFassungID, Dimension, Aktiv) "
                                 "VALUES (?, ?, 'X', ?, ?, ?, ?, ?, ?) RETURNING FassungID"),
                  {name, name.right(5), sort, typ, basis, sprache, dimension, aktiv});
  }
  static QList<int> Keys(const TnoxComboBox* combo)
  {
    // Entry 0 is the one for no choice and is skipped. Sorting makes the comparison independent of
    // the order in which the box shows its entries.
    QList<int> keys;
    for (int i = 1; i < combo->count(); ++i)
      keys << combo->itemData(i).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // Keeps the order of the query, so a comparison with it also checks the order of the rows.
  static QList<int> Ids(const QString& sql)
  {
    QList<int> ids;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  }
  // Gives -1 when the key is not offered.
  static int KeyIndex(const TnoxComboBox* combo, int key) { return combo->findData(key); }

  int Original = 0, Synchro = 0, Englisch = 0, Deutsch = 0;
  int OV2D = 0, OV3D = 0, DF3D = 0, DiskDF = 0;
};

TEST_F(TFassungTest, FrameCascadesAndBuildsItsCondition)
{
  QWidget host;
  auto* frame = new TFassungSelectionFrame(&host);
  frame->Initialize();
  // With nothing chosen the condition is still a valid expression, so a host can put it after "
  // AND " without asking first.
  EXPECT_EQ(frame->SQLWhere(), QStringLiteral(" 1=1 "));
  const QList<int> alleSprachen = Ids(QStringLiteral("SELECT DISTINCT SprachFassungID FROM qryFassung ORDER BY 1"));
  EXPECT_EQ(Keys(frame->SprachversionComboBox()), alleSprachen);
  EXPECT_EQ(frame->SprachversionComboBox()->itemText(KeyIndex(frame->SprachversionComboBox(), 1)),
            QStringLiteral("--"));
  EXPECT_EQ(frame->DimensionComboBox()->count(), 3);
  EXPECT_EQ(frame->FassungtypComboBox()->itemText(0), QStringLiteral("<keine Auswahl>"));

  // a type limits the base versions to that type
  frame->FassungtypComboBox()->SelectItem(KeyIndex(frame->FassungtypComboBox(), 3));
  EXPECT_EQ(Keys(frame->FassungComboBox()),
            Ids(QStringLiteral("SELECT DISTINCT BasisFassungID FROM Fassung WHERE FassungTypID = 3 ORDER BY 1")));
  // Synchro has a version of type 3, DiskDF; Original has versions of type 2 only.
  EXPECT_TRUE(Keys(frame->FassungComboBox()).contains(Synchro));
  EXPECT_FALSE(Keys(frame->FassungComboBox()).contains(Original));
  // a base version, once left, limits the languages to its own
  frame->FassungComboBox()->SelectItem(KeyIndex(frame->FassungComboBox(), Synchro));
  // Choosing an entry does not narrow the languages yet; that happens in the handler for leaving
  // the box, called here directly.
  frame->FassungComboBoxExitChange();
  // Deutsch belongs to DF3D, which is of type 2 although type 3 is chosen: the languages follow
  // the base version alone.
  EXPECT_EQ(Keys(frame->SprachversionComboBox()), QList<int>({1, Deutsch}));
  frame->SprachversionComboBox()->SelectItem(KeyIndex(frame->SprachversionComboBox(), Deutsch));
  frame->DimensionComboBox()->SelectItem(KeyIndex(frame->DimensionComboBox(), 3));
  // The dimension stands before the language, whatever the order of choosing. The choices are
  // joined without a check that a version matches: none of the four has this combination.
  EXPECT_EQ(frame->SQLWhere(), QStringLiteral(" 1=1  AND FassungTypID = 3 AND BasisFassungID = %1 AND Dimension = 3 "
                                              "AND SprachFassungID = %2")
                                   .arg(Synchro)
                                   .arg(Deutsch));
  // another type resets the languages to all until a base version is chosen again
  frame->FassungtypComboBox()->SelectItem(KeyIndex(frame->FassungtypComboBox(), 2));
  // A new type drops the base version and with it the language, but the dimension stays chosen and
  // remains in the condition.
  EXPECT_EQ(frame->FassungComboBox()->currentIndex(), 0);
  EXPECT_EQ(Keys(frame->SprachversionComboBox()), alleSprachen);
  EXPECT_EQ(frame->SQLWhere(), QStringLiteral(" 1=1  AND FassungTypID = 2 AND Dimension = 3"));

  // Reset also clears type and dimension, and the base versions of all types are offered again.
  frame->Reset();
  EXPECT_EQ(frame->SQLWhere(), QStringLiteral(" 1=1 "));
  EXPECT_EQ(Keys(frame->FassungComboBox()),
            Ids(QStringLiteral("SELECT DISTINCT BasisFassungID FROM Fassung ORDER BY 1")));

  // the host appends it to a condition of its own
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM qryAlleFassungen WHERE FassungSortierung >= 9000 AND ")
                    + QStringLiteral(" 1=1  AND FassungTypID = 2 AND Dimension = 3")),
            2);
  host.resize(320, 120);
  host.show();
  frame->resize(300, 110);
  KeepScreenshot(host, QStringLiteral("engrecord-fassungsframe.png"));
}

// Reads the list through the version key that column 0 carries as user data, so the checks hold
// whatever the texts in the cells are.
class TFassungenDialogTest : public TFassungTest
{
protected:
  static QList<int> Rows(const TFassungenDialogForm& dialog)
  {
    QList<int> ids;
    for (int row = 0; row < dialog.FassungGrid()->rowCount(); ++row)
      ids << dialog.FassungGrid()->item(row, 0)->data(Qt::UserRole).toInt();
    return ids;
  }
  // The row is looked up anew on each call because filters move it; -1 means the list does not
  // show the version.
  static int RowOf(const TFassungenDialogForm& dialog, int fassungID) { return int(Rows(dialog).indexOf(fassungID)); }
  // Asks the database and not the grid, which tells a value that was written from one that was
  // only typed.
  static int Aktiv(int fassungID)
  {
    return ExecSQL(QStringLiteral("SELECT Aktiv FROM Fassung WHERE FassungID = ?"), {fassungID});
  }
  // The user types into the version's "Aktiv" cell and moves to another row.
  static void TypeAktiv(TFassungenDialogForm& dialog, int fassungID, const QString& text)
  {
    const int row = RowOf(dialog, fassungID);
    dialog.FassungGrid()->setCurrentCell(row, 0);
    dialog.FassungGrid()->item(row, 0)->setText(text);
    // Leaving the row is what triggers the write. From row 0 it moves to row 1, from any other to
    // row 0, so the list needs at least two rows.
    dialog.FassungGrid()->setCurrentCell(row == 0 ? 1 : 0, 0);
  }
};

TEST_F(TFassungenDialogTest, ListsEveryVersionInItsOrder)
{
  TFassungenDialogForm dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Alle verfügbaren Fassungen"));
  EXPECT_EQ(Rows(dialog), Ids(QStringLiteral("SELECT FassungID FROM qryAlleFassungen ORDER BY FassungSortierung")));
  const int row = RowOf(dialog, OV2D);
  // The flag 1 shows as "X" and 0 as an empty cell.
  EXPECT_EQ(dialog.FassungGrid()->item(row, 0)->text(), QStringLiteral("X"));
  EXPECT_EQ(dialog.FassungGrid()->item(RowOf(dialog, OV3D), 0)->text(), QString());
  EXPECT_EQ(dialog.FassungGrid()->item(row, 1)->text(), QStringLiteral("Aaa OV 2D"));
  EXPECT_FALSE(dialog.FassungGrid()->item(row, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(dialog.BasisFassungComboBox()->itemText(0), QStringLiteral("<alle Fassungen>"));
  EXPECT_EQ(dialog.SpracheComboBox()->itemText(0), QStringLiteral("<Alle Sprachen>"));
  KeepScreenshot(dialog, QStringLiteral("engrecord-fassungendialog.png"));
}

TEST_F(TFassungenDialogTest, FiltersNarrowTheList)
{
  TFassungenDialogForm dialog;
  dialog.show();
  // Entry 0 of both groups means no restriction. Entry 2 stands for inactive here and for 3D in
  // the group below.
  dialog.StatusRadioGroup()->SetItemIndex(2);
  dialog.DimensionRadioGroup()->SetItemIndex(2);
  EXPECT_EQ(dialog.FilterSQL(), QStringLiteral(" WHERE 1=1  AND Aktiv = 0  AND Dimension = 3 "));
  EXPECT_EQ(Rows(dialog), Ids(QStringLiteral("SELECT FassungID FROM Fassung WHERE Aktiv = 0 AND Dimension = 3 "
                                             "ORDER BY FassungSortierung")));
  // 9000 comes before 9002, though "Aaa XDF 3D" follows "Aaa OV 3D" by name.
  EXPECT_LT(RowOf(dialog, DF3D), RowOf(dialog, OV3D)); // by sort key, not by name
  dialog.BasisFassungComboBox()->SelectItem(dialog.BasisFassungComboBox()->findData(Original));
  EXPECT_EQ(Rows(dialog), QList<int>({OV3D}));
  dialog.StatusRadioGroup()->SetItemIndex(1);
  // Of the two versions of Original the active one is 2D and the 3D one is inactive, so active and
  // 3D together leave none.
  EXPECT_TRUE(Rows(dialog).isEmpty());
  dialog.StatusRadioGroup()->SetItemIndex(0);
  dialog.DimensionRadioGroup()->SetItemIndex(0);
  // The base version still filters after both groups are lifted; the two rows come by their keys
  // 9001 and 9002.
  EXPECT_EQ(Rows(dialog), QList<int>({OV2D, OV3D}));
}

TEST_F(TFassungenDialogTest, TypedFlagIsWrittenWhenTheRowIsLeft)
{
  TFassungenDialogForm dialog;
  dialog.show();
  struct TCase
  {
    const char* Typed;
    int Aktiv;
  };
  // Only an x counts as active, in either case and with blanks around it; other text, even "ja",
  // means inactive. The expected flags alternate, starting from the stored 0, so each case needs a
  // write of its own to pass.
  const TCase cases[] = {{"x", 1}, {"ja", 0}, {"X", 1}, {"", 0}, {" x ", 1}, {"nein", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    TypeAktiv(dialog, OV3D, QString::fromLatin1(c.Typed));
    EXPECT_EQ(Aktiv(OV3D), c.Aktiv);
    // The cell shows the stored flag and not the typed text: "x" becomes "X" and "nein" becomes
    // empty.
    EXPECT_EQ(dialog.FassungGrid()->item(RowOf(dialog, OV3D), 0)->text(), c.Aktiv ? QStringLiteral("X") : QString());
  }
  // a change still in its row is written when the dialog closes
  const int row = RowOf(dialog, DF3D);
  dialog.FassungGrid()->setCurrentCell(row, 0);
  dialog.FassungGrid()->item(row, 0)->setText(QStringLiteral("x"));
  // The row has not been left, so the database still holds the old flag; closing the dialog must
  // write it.
  EXPECT_EQ(Aktiv(DF3D), 0);
  dialog.done(QDialog::Accepted);
  EXPECT_EQ(Aktiv(DF3D), 1);
}

TEST_F(TFassungenDialogTest, RefusedWriteShowsTheStoredValue)
{
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_gesperrt() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'Fassung gesperrt'; END $$"));
  // The condition on the sort key blocks OV3D alone, so the same dialog can still write DF3D
  // afterwards.
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_gesperrt BEFORE UPDATE ON Fassung FOR EACH ROW "
                                "WHEN (OLD.FassungSortierung = 9002) EXECUTE FUNCTION test_gesperrt()"));
  TFassungenDialogForm dialog;
  dialog.show();
  TypeAktiv(dialog, OV3D, QStringLiteral("X"));
  // The refused update leaves the flag at 0, and the cell must return to empty instead of keeping
  // the typed X.
  EXPECT_EQ(Aktiv(OV3D), 0);
  EXPECT_EQ(dialog.FassungGrid()->item(RowOf(dialog, OV3D), 0)->text(), QString());
  EXPECT_TRUE(dialog.isVisible());
  // the next row is written as usual
  TypeAktiv(dialog, DF3D, QStringLiteral("X"));
  EXPECT_EQ(Aktiv(DF3D), 1);
}

} // namespace
