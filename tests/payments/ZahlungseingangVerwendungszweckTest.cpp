// The receipt's reference text keeps to its column: a paste of a whole statement file brings only
// what the column takes, and a text typed beyond it is refused by the dialog, not by the server.

#include "payments/receipts/ZahlungseingangDatenUnit.h"

#include "ZahlungseingangOPListeFixture.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxImplicitSession.h"

#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace {

// Each test gets one stored receipt with the reference "Rechnung 2300", opens it in the real
// dialog through Oeffnen, and compares what the dialog shows with what Gespeichert reads back from
// the table.
class TZahlungseingangVerwendungszweckTest : public TZahlungseingangFixture
{
protected:
  void SetUp() override
  {
    TZahlungseingangFixture::SetUp();
    // The remembered state hangs on the global session and not on the form, so it is reset before
    // and after each test; otherwise one test's leftovers could reach the next.
    ZahlungseingangMerker.For(*noxGlobals) = TZahlungseingangMerk();
    const int bank = Insert(QStringLiteral("INSERT INTO Verleihbank (Verleihbank) VALUES ('Sparkasse Würzburg') "
                                           "RETURNING VerleihbankID"));
    Eingang = Zahlungseingang(Eigener, "120.00", "120.00", QStringLiteral("Rechnung 2300"));
    ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET VerleihbankID = ? WHERE ZahlungseingangID = ?"),
                   {bank, Eingang});
  }

  void TearDown() override
  {
    ZahlungseingangMerker.For(*noxGlobals) = TZahlungseingangMerk();
    TZahlungseingangFixture::TearDown();
  }

  // The attribute has to be set before show(): the form then counts as visible without appearing
  // on screen, which lets the tests read isVisible() as "still open".
  std::unique_ptr<TZahlungseingangDatenForm> Oeffnen() const
  {
    auto form = std::make_unique<TZahlungseingangDatenForm>();
    form->PrepareShow(Eingang, bmBearbeitung, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  QString Gespeichert() const
  {
    return ExecSQLString(QStringLiteral("SELECT Verwendungszweck FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                         {Eingang});
  }

  int Eingang = 0;
};

// A statement's lines, 100,000 characters in all.
QString Kontoauszug()
{
  QString text;
  // The running number makes every line different, so a comparison shows which part of the text
  // was kept. The loop overshoots and truncate cuts back to exactly 100,000.
  for (int zeile = 0; text.size() < 100000; ++zeile)
    text +=
        QStringLiteral("%1 SEPA-Gutschrift Kino Süd Rechnung 2300/%2\n").arg(zeile, 6, 10, QLatin1Char('0')).arg(zeile);
  text.truncate(100000);
  return text;
}

} // namespace

TEST_F(TZahlungseingangVerwendungszweckTest, PastingAHundredThousandCharactersKeepsToTheColumn)
{
  auto form = Oeffnen();
  TnoxMemo* memo = form->VerwendungszweckMemo();
  const QString auszug = Kontoauszug();
  memo->clear();
  memo->setFocus();
  QGuiApplication::clipboard()->setText(auszug);
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(memo->toPlainText(), auszug.left(512));

  form->OKClick();
  EXPECT_FALSE(form->isVisible()) << (Services.Messages + Services.Errors).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Gespeichert(), auszug.left(512));
}

TEST_F(TZahlungseingangVerwendungszweckTest, AReferenceTypedBeyondTheColumnIsRefusedAndNothingIsWritten)
{
  auto form = Oeffnen();
  // Set from code, all 600 characters stay in the memo, 88 too many, so the check under OKClick
  // has to catch them.
  form->VerwendungszweckMemo()->setPlainText(QString(600, QLatin1Char('x')));
  // A valid change beside the refused one: it must not be saved on its own.
  form->BelegnummerEdit()->setText(QStringLiteral("KA 17/3"));
  form->OKClick();

  EXPECT_EQ(Services.Messages, QStringList{QStringLiteral("Fehler beim Überprüfen!\n\nDer Text im Feld „Verw.- zweck“ "
                                                          "ist 600 Zeichen lang; erlaubt sind 512.\n")});
  // The refusal arrives as a message; an entry here would mean that the save had failed in another
  // way.
  EXPECT_TRUE(Services.Errors.isEmpty()) << Services.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Gespeichert(), QStringLiteral("Rechnung 2300"));
  EXPECT_TRUE(
      ExecSQLString(QStringLiteral("SELECT Belegnummer FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {Eingang})
          .isEmpty());
  EXPECT_FALSE(noxGlobals->InTransaction());
}
