// The e-delivery depots of a film (mode 0) or a cinema (mode 1) on the demo data: film 1 is delivered
// by "Digitallager Wien", the passage cinema in Leipzig (6) by "Filmlager Nord" and "Filmlager Süd".
// Each test adds a row of cinema 1 with the film's key, so that a statement that forgets the mode
// touches it.

#include "engagements/EDeliveryDatenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

class TEDeliveryDatenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (1, 1, 4)"));
  }

  static void Open(TEDeliveryDatenForm& form, int modus, int id)
  {
    form.Modus = modus;
    form.ID = id;
    form.show();
    QApplication::processEvents();
  }
  // "depot" or "[x] depot" per list row, as shown.
  static QStringList Shown(const TEDeliveryDatenForm& form)
  {
    QStringList rows;
    for (int row = 0; row < form.FilmlagerListBox()->count(); ++row) {
      const QListWidgetItem* item = form.FilmlagerListBox()->item(row);
      rows << (item->checkState() == Qt::Checked ? QStringLiteral("[x] ") : QString()) + item->text();
    }
    return rows;
  }
  // Every stored row as "mode/key/depot", in order.
  static QString Stored()
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(Modus || '/' || ExtID || '/' || FilmlagerID, ' ' "
                                        "ORDER BY Modus, ExtID, FilmlagerID) FROM EDelivery"));
  }
  // The depots of one record, in order.
  static QString Stored(int modus, int id)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(FilmlagerID::text, ' ' ORDER BY FilmlagerID) "
                                        "FROM EDelivery WHERE Modus = ? AND ExtID = ?"),
                         {modus, id});
  }
  // The rows of every other record, as Stored() shows them.
  static QString StoredExcept(int modus, int id)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(Modus || '/' || ExtID || '/' || FilmlagerID, ' ' "
                                        "ORDER BY Modus, ExtID, FilmlagerID) FROM EDelivery "
                                        "WHERE NOT (Modus = ? AND ExtID = ?)"),
                         {modus, id});
  }
  static int Depot(const char* name)
  {
    return ExecSQLInt(QStringLiteral("SELECT FilmlagerID FROM Filmlager WHERE Filmlager = ?"),
                      {QString::fromUtf8(name)});
  }

  TFormServicesRecorder fServices;
};

TEST_F(TEDeliveryDatenTest, ListsEveryDepotWithThoseOfTheRecordTicked)
{
  // the key-0 row "(kein Lager)" means no depot and is never offered
  ASSERT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Filmlager WHERE FilmlagerID = 0")), 1);
  const struct
  {
    int Modus;
    int ID;
    QStringList Zeilen;
  } faelle[] = {
      {0, 1, {"[x] Digitallager Wien", "Filmlager Nord", "Filmlager Süd", "Kopierwerk West", "Werbemittellager"}},
      {1, 6, {"Digitallager Wien", "[x] Filmlager Nord", "[x] Filmlager Süd", "Kopierwerk West", "Werbemittellager"}},
      // the same key in the other mode is another record
      {1, 1, {"Digitallager Wien", "Filmlager Nord", "Filmlager Süd", "Kopierwerk West", "[x] Werbemittellager"}},
      {0, 6, {"Digitallager Wien", "Filmlager Nord", "Filmlager Süd", "Kopierwerk West", "Werbemittellager"}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(fall.Modus).arg(fall.ID).toStdString());
    TEDeliveryDatenForm form;
    Open(form, fall.Modus, fall.ID);
    EXPECT_EQ(Shown(form), fall.Zeilen);
  }
  TEDeliveryDatenForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("E-Delivery"));
  EXPECT_TRUE(form.ScriptButton()->isHidden());
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("OKButton"))->text(), QStringLiteral("&OK"));
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->text(), QStringLiteral("Abbrechen"));
}

TEST_F(TEDeliveryDatenTest, OKReplacesTheDepotsOfThatRecordOnly)
{
  const QString andere = StoredExcept(0, 1);
  TEDeliveryDatenForm form;
  Open(form, 0, 1);
  ASSERT_TRUE(form.SetChecked(Depot("Digitallager Wien"), false));
  ASSERT_TRUE(form.SetChecked(Depot("Filmlager Nord"), true));
  ASSERT_TRUE(form.SetChecked(Depot("Filmlager Süd"), true));
  form.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Stored(0, 1), QStringLiteral("%1 %2").arg(Depot("Filmlager Nord")).arg(Depot("Filmlager Süd")));
  EXPECT_EQ(StoredExcept(0, 1), andere);
  EXPECT_FALSE(noxGlobals->InTransaction());
  EXPECT_TRUE(fServices.Errors.isEmpty());

  // unticking every depot of the cinema leaves no row of it; the film with its key keeps its rows
  const QString ohneKino = StoredExcept(1, 1);
  TEDeliveryDatenForm kino;
  Open(kino, 1, 1);
  for (int row = 0; row < kino.FilmlagerListBox()->count(); ++row)
    kino.FilmlagerListBox()->item(row)->setCheckState(Qt::Unchecked);
  kino.OKButtonClick();
  EXPECT_EQ(kino.result(), QDialog::Accepted);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM EDelivery WHERE Modus = 1 AND ExtID = 1")), 0);
  EXPECT_EQ(StoredExcept(1, 1), ohneKino);
}

TEST_F(TEDeliveryDatenTest, AbbrechenWritesNothing)
{
  const QString vorher = Stored();
  TEDeliveryDatenForm form;
  Open(form, 1, 6);
  form.SetChecked(Depot("Filmlager Nord"), false);
  form.SetChecked(Depot("Werbemittellager"), true);
  form.findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(Stored(), vorher);
}

// Another workstation deletes a depot while the dialog shows it ticked: the insert fails after the
// delete ran. The whole change is rolled back, the user reads the server's reason, and the dialog
// stays open with what was ticked, so that the user can untick it or cancel.
TEST_F(TEDeliveryDatenTest, AFailingStatementKeepsTheDialogOpenWithTheMessageAndTheOldRows)
{
  const int neu = ExecSQLInt(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Aa Neues Lager') "
                                            "RETURNING FilmlagerID"));
  const QString vorher = Stored();
  TEDeliveryDatenForm form;
  Open(form, 1, 6);
  ASSERT_TRUE(form.SetChecked(neu, true));
  ASSERT_TRUE(form.SetChecked(Depot("Filmlager Süd"), false));
  {
    const std::unique_ptr<TnoxGlobals> andere = NewSession();
    andere->Run(QStringLiteral("DELETE FROM Filmlager WHERE FilmlagerID = ?"), {neu});
  }
  const QList<int> getippt = form.Ausgewaehlt();
  form.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();

  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.front().contains(QStringLiteral("fk_edelivery_filmlager"), Qt::CaseInsensitive))
      << fServices.Errors.front().toStdString();
  EXPECT_TRUE(form.isVisible());
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Ausgewaehlt(), getippt);
  EXPECT_EQ(Stored(), vorher);
  EXPECT_FALSE(noxGlobals->InTransaction());

  // untick the lost depot and try again: now it is stored
  form.SetChecked(neu, false);
  form.OKButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Stored(1, 6), QString::number(Depot("Filmlager Nord")));
}

TEST_F(TEDeliveryDatenTest, Picture)
{
  TEDeliveryDatenForm form;
  Open(form, 1, 6);
  TPictures pictures;
  const QImage bild = pictures.Take(form, QStringLiteral("edelivery.png"));
  KeepScreenshot(bild, QStringLiteral("engwechsel-edelivery.png"));
  ExpectSeen(form.FilmlagerListBox(), bild);
  for (const char* name : {"OKButton", "AbbruchButton"})
    ExpectSizeHintFits(form.findChild<QPushButton*>(QString::fromLatin1(name)));
  for (int row = 0; row < form.FilmlagerListBox()->count(); ++row)
    ExpectTextFits(form.FilmlagerListBox(), form.FilmlagerListBox()->item(row)->text(), 40);
}

} // namespace
