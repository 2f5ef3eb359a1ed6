// Renders a small window with every data-bound control, and the navigation popup for every calling
// window, and checks what a person would see there: every control is shown inside its window and
// paints something (its part of the picture has more than one colour), and nothing is cut off (a
// control gets at least the size it asks for, each text fits the width it is drawn in, each popup
// tile is wide enough for its lines and lies inside the popup window). The pictures are kept in a
// temporary folder, named in the failure message, when a check fails.

#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxLabel.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxMiniHtml.h"
#include "framework/controls/TnoxOptionLabel.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuGroup.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ScreenCheck.h"
#include "support/TestDatabase.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

namespace {

class TControlsScreenshot : public TDatabaseTest
{
protected:
  template <class T>
  T* Row(const QString& caption, T* widget)
  {
    widget->setAccessibleName(caption);
    fLayout->addRow(caption, widget);
    return widget;
  }

  // The buttons, line edits and plain one-line labels inside a composite control show their texts.
  static void ExpectPartsShowTheirTexts(const QWidget* control)
  {
    for (const QWidget* part : control->findChildren<QWidget*>()) {
      if (!part->isVisible())
        continue;
      if (const auto* button = qobject_cast<const QPushButton*>(part))
        ExpectTextFits(button, button->text(), 0);
      else if (const auto* edit = qobject_cast<const QLineEdit*>(part))
        ExpectTextFits(edit, edit->text(), 6);
      else if (const auto* label = qobject_cast<const QLabel*>(part); label && !label->wordWrap())
        ExpectTextFits(label, label->text(), label->contentsMargins().left() + label->contentsMargins().right());
    }
  }

  TPictures fPictures;
  QWidget fWindow;
  QFormLayout* fLayout = new QFormLayout(&fWindow);
};

TEST_F(TControlsScreenshot, EveryControlIsShownWholeInOneWindow)
{
  fWindow.setWindowTitle(QStringLiteral("Steuerelemente"));
  ExecSQLCommand(QStringLiteral("CREATE TABLE Liste (ID integer, Bezeichnung citext)"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Liste VALUES (1, 'Apollo ¦ Berlin ¦ Hauptstr. 1'), "
                     "(2, 'Kino am Zoo ¦ Berlin ¦ Hardenbergstr. 29'), (3, 'Zoo-Palast ¦ Hamburg ¦ Weg 3')"));

  auto* combo = Row(QStringLiteral("Verleih:"), new TnoxComboBox);
  combo->SetShowNoSelection(true);
  combo->SetListSQL(
      QStringLiteral("SELECT ID, split_part(Bezeichnung, ' ¦ ', 1) AS Bezeichnung FROM Liste ORDER BY ID"));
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
  auto* balance = Row(QStringLiteral("Saldo:"), new TnoxDBLabel);
  balance->SetDataType(noxCurrency);
  balance->SetDataField(QStringLiteral("Saldo"));
  balance->SetSingleBorder(true);
  balance->setAlignment(Qt::AlignRight);
  balance->SetFieldValue(-250.0);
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
  html->setText(
      TnoxMiniHtml::ToRichText(QStringLiteral("<FONT face=\"Segoe UI\" size=\"10\"><B>Achtung!</B><BR>Mahnungen vor "
                                              "<FONT color=\"clRed\">2025</FONT> werden gelöscht.</FONT>")));

  fWindow.resize(460, 760);
  fWindow.show();
  const QImage picture = fPictures.Take(fWindow, QStringLiteral("controls-screenshot.png"));

  for (int row = 0; row < fLayout->rowCount(); ++row) {
    for (const QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole}) {
      const QLayoutItem* item = fLayout->itemAt(row, role);
      if (!item || !item->widget())
        continue;
      ExpectSeen(item->widget(), picture);
      // a scrolled control shows the rest of its content on demand: checked by its scroll bars below
      if (item->widget()->sizeHint().isValid() && !qobject_cast<const QAbstractScrollArea*>(item->widget()))
        ExpectSizeHintFits(item->widget());
    }
  }
  // controls that paint their texts themselves, or inside parts of their own
  ExpectTextFits(dispatch, QStringLiteral("E-Mail"), 2);
  EXPECT_GE(dispatch->height() / 2, QFontMetrics(dispatch->font()).height()) << "two option rows";
  ExpectTextFits(active, QStringLiteral("Aktiv"), 2);
  ExpectPartsShowTheirTexts(search);
  ExpectPartsShowTheirTexts(rest);
  EXPECT_EQ(search->List()->verticalScrollBar()->maximum(), 0) << "all three rows in sight";
  EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "the note in sight";
}

TEST_F(TControlsScreenshot, PopupTilesHoldTheirLinesForEveryCallingWindow)
{
  const char* callers[] = {"EinsatzForm",   "FilmForm",
                           "OrtForm",       "KonzernForm",
                           "BoxofficeForm", "StammdatenDisplayForm",
                           "FibuForm",      "ZahlungseingangDisplayForm",
                           "RADOForm"};
  TPopupMenuForm popup;
  QWidget caller;
  popup.SetCallingForm(&caller);
  for (const char* name : callers) {
    SCOPED_TRACE(name);
    caller.setObjectName(QString::fromLatin1(name));
    popup.show();
    const QImage picture =
        fPictures.Take(popup, QStringLiteral("controls-popup-%1.png").arg(QString::fromLatin1(name)));
    const TnoxPopupMenuGroup* group = popup.PopupMenuGroup();
    ExpectSeen(group, picture);
    ExpectTextFits(group, group->Caption(), 2);
    int tiles = 0;
    for (const TnoxPopupMenuGroup::TPosition position :
         {TnoxPopupMenuGroup::TopLeft, TnoxPopupMenuGroup::TopRight, TnoxPopupMenuGroup::BottomLeft,
          TnoxPopupMenuGroup::BottomRight}) {
      const TnoxPopupMenu* tile = group->Menu(position);
      if (!tile)
        continue;
      ++tiles;
      ExpectSeen(tile, picture);
      // the window shows its tiles shifted by the indent: none may reach over the window's edge
      const QRect shown = tile->geometry().translated(group->Offset(), group->Offset());
      EXPECT_TRUE(popup.rect().contains(shown)) << WidgetName(tile);
      for (const TnoxPopupMenuItem* line : tile->Items()) {
        SCOPED_TRACE(line->Caption().toStdString());
        EXPECT_TRUE(line->isVisible());
        EXPECT_LE(line->geometry().bottom(), tile->height() - 1);
        ExpectTextFits(line, line->Caption(), line->Offset());
        // letters below the line ("g", "p") must not be cut off at the bottom
        EXPECT_GE(line->height(), line->fontMetrics().height());
      }
    }
    EXPECT_GE(tiles, 2);
    popup.hide();
  }
}

} // namespace
