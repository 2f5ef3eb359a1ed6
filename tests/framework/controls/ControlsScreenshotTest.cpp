// Renders a small window with every data-bound control, and the navigation popup, into PNG files
// in the test's working folder, so that their look can be checked by eye.

#include "framework/db/noxFunctions.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxLabel.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxMiniHtml.h"
#include "framework/controls/TnoxOptionLabel.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

namespace {

class TControlsScreenshot : public TDatabaseTest
{
protected:
  template <class T>
  T* Row(const QString& caption, T* widget)
  {
    fLayout->addRow(caption, widget);
    return widget;
  }

  // Saves what the screen shows of the window: a shaped window only inside its mask.
  static void Save(QWidget& widget, const QString& name)
  {
    const QPixmap pixmap = widget.grab();
    ASSERT_FALSE(pixmap.isNull());
    QImage image(pixmap.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!widget.mask().isEmpty())
      painter.setClipRegion(widget.mask());
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    EXPECT_TRUE(image.save(QDir::current().filePath(name)));
  }

  QWidget fWindow;
  QFormLayout* fLayout = new QFormLayout(&fWindow);
};

TEST_F(TControlsScreenshot, EveryControlInOneWindow)
{
  fWindow.setWindowTitle(QStringLiteral("Steuerelemente"));
  ExecSQLCommand(QStringLiteral("CREATE TABLE Liste (ID integer, Bezeichnung citext)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Liste VALUES (1, 'Apollo ¦ Berlin ¦ Hauptstr. 1'), "
                                "(2, 'Kino am Zoo ¦ Berlin ¦ Hardenbergstr. 29'), (3, 'Zoo-Palast ¦ Hamburg ¦ Weg 3')"));

  auto* combo = Row(QStringLiteral("Verleih:"), new TnoxComboBox);
  combo->SetShowNoSelection(true);
  combo->SetListSQL(QStringLiteral("SELECT ID, split_part(Bezeichnung, ' ¦ ', 1) AS Bezeichnung FROM Liste ORDER BY ID"));
  combo->FillList();
  combo->SetItemKey(2);
  auto* mandatory = Row(QStringLiteral("Pflichtfeld:"), new TnoxComboBox);
  mandatory->SetShowNoSelection(true);
  mandatory->SetMandatory(true);
  mandatory->ClearList();
  (void)mandatory->IsValid();

  auto* amount = Row(QStringLiteral("Betrag:"), new TnoxEdit);
  amount->SetDataType(noxCurrency);
  amount->setText(QStringLiteral("1.234,50"));
  auto* wrong = Row(QStringLiteral("Anzahl:"), new TnoxEdit);
  wrong->SetDataType(noxInteger);
  wrong->setText(QStringLiteral("12."));
  (void)wrong->IsValid();
  auto* locked = Row(QStringLiteral("Nur lesen:"), new TnoxEdit);
  locked->setText(QStringLiteral("gesperrt"));
  locked->setReadOnly(true);

  auto* search = Row(QStringLiteral("Theater:"), new TnoxSearchList);
  search->SetHeaders({QStringLiteral("Theater"), QStringLiteral("Ort"), QStringLiteral("Straße")});
  search->SetShowNew(true);
  search->SetListSQL(QStringLiteral("SELECT ID, Bezeichnung FROM Liste ORDER BY ID"));
  search->FillList();
  search->setMinimumSize(300, 125);
  search->SetSearching(true);
  auto* rest = Row(QStringLiteral("Auswahl:"), new TnoxSearchList);
  rest->SetListSQL(QStringLiteral("SELECT ID, Bezeichnung FROM Liste ORDER BY ID"));
  rest->FillList();
  rest->setMinimumSize(300, 52);

  auto* sum = Row(QStringLiteral("Summe:"), new TnoxLabel);
  sum->SetDataType(noxCurrency);
  sum->setAlignment(Qt::AlignRight);
  sum->SetSingleBorder(true);
  sum->SetVariantValue(1234567.891);
  sum->setFixedHeight(20);
  auto* balance = Row(QStringLiteral("Saldo:"), new TnoxDBLabel);
  balance->SetDataType(noxCurrency);
  balance->SetDataField(QStringLiteral("Saldo"));
  balance->SetSingleBorder(true);
  balance->setAlignment(Qt::AlignRight);
  balance->SetFieldValue(-250.0);
  balance->setFixedHeight(20);
  auto* rate = Row(QStringLiteral("Rabatt:"), new TnoxLabel);
  rate->SetDataType(noxDiscount);
  rate->SetVariantValue(0.125);
  auto* mail = Row(QStringLiteral("E-Mail:"), new TnoxLabel);
  mail->SetLinkType(noxLinkMail);
  mail->SetVariantValue(QStringLiteral("dispo@kino.de"));

  auto* dispatch = Row(QStringLiteral("Versand:"), new TnoxOptionLabel);
  dispatch->SetItems({QStringLiteral("Brief=0"), QStringLiteral("E-Mail=1")});
  dispatch->SetItemKey(1);
  dispatch->setMinimumSize(90, 36);
  auto* active = Row(QStringLiteral("Status:"), new TnoxOptionLabel);
  active->SetItems({QStringLiteral("Aktiv")});
  active->SetItemKey(1);
  active->setMinimumSize(90, 18);

  auto* group = Row(QStringLiteral("Versandart:"), new TnoxRadioGroup);
  group->setTitle(QStringLiteral("Versand"));
  group->SetItems({QStringLiteral("Brief"), QStringLiteral("E-Mail")});
  group->SetValues({QStringLiteral("0"), QStringLiteral("1")});
  group->SetValue(QStringLiteral("1"));
  Row(QString(), new TnoxCheckBox(QStringLiteral("Lizenzabgerechnet"), nullptr))->setChecked(true);
  auto* memo = Row(QStringLiteral("Notiz:"), new TnoxMemo);
  memo->setPlainText(QStringLiteral("Kopie kommt am Donnerstag."));
  memo->setMaximumHeight(44);
  auto* html = Row(QStringLiteral("Hinweis:"), new QLabel);
  html->setTextFormat(Qt::RichText);
  html->setText(TnoxMiniHtml::ToRichText(
      QStringLiteral("<FONT face=\"Segoe UI\" size=\"10\"><B>Achtung!</B><BR>Mahnungen vor "
                     "<FONT color=\"clRed\">2025</FONT> werden gelöscht.</FONT>")));

  fWindow.resize(460, 760);
  fWindow.show();
  Save(fWindow, QStringLiteral("controls-screenshot.png"));

  TPopupMenuForm popup;
  QWidget caller;
  caller.setObjectName(QStringLiteral("EinsatzForm"));
  popup.SetCallingForm(&caller);
  popup.show();
  Save(popup, QStringLiteral("controls-popup-screenshot.png"));
}

} // namespace
