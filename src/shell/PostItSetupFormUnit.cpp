/*
 * Lets the user choose which named info panels show and in which colour, and load or save their
 * layout. Showing the window rebuilds its list from the program's panel windows; each entry
 * carries its panel, which the click handlers fetch back from it. Ticks and colours act on the
 * panel at once, while the two layout buttons go through the panel list and so concern all panels,
 * whatever entry is selected.
 */
#include "shell/PostItSetupFormUnit.h"

#include "framework/forms/noxHandbuch.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItUnit.h"

#include "ui_PostItSetupForm.h"

#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QToolButton>

namespace {

constexpr int kPanelRole = Qt::UserRole;

QString Swatch(const QColor& color)
{
  return QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(color.name());
}

} // namespace

const std::array<QColor, 10>& TPostItSetupForm::PresetColors()
{
  static const std::array<QColor, 10> colors = {
      QColor(255, 255, 255), QColor(255, 170, 170), QColor(170, 255, 170), QColor(170, 170, 255), QColor(255, 255, 225),
      QColor(255, 225, 255), QColor(213, 255, 255), QColor(239, 239, 186), QColor(239, 186, 239), QColor(186, 239, 239),
  };
  return colors;
}

TPostItSetupForm::TPostItSetupForm(TPostItList& list, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::WindowStaysOnTopHint),
      fUi(std::make_unique<Ui::PostItSetupForm>()), fList(list)
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  // Closing frees the window, so a pointer kept to it must clear itself, as the panel list's
  // QPointer does.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setFont(QFont(QStringLiteral("Verdana"), font().pointSize()));
  for (int i = 0; i < int(PresetColors().size()); ++i) {
    // The squares are named from 1 and the presets indexed from 0: PickColorPanel1 takes preset 0,
    // white, and PickColorPanel10 preset 9. The form must hold all ten, as the pointer is used at
    // once.
    auto* square = findChild<QToolButton*>(QStringLiteral("PickColorPanel%1").arg(i + 1));
    square->setFixedSize(22, 22);
    square->setStyleSheet(Swatch(PresetColors()[size_t(i)]));
    connect(square, &QToolButton::clicked, this, [this, i] { PickColorPanelClick(i); });
  }
  connect(fUi->CheckListBox, &QListWidget::currentItemChanged, this, [this] { CheckListBoxClick(); });
  connect(fUi->CheckListBox, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { CheckListBoxClickCheck(item); });
  connect(fUi->ColorPanel, &QPushButton::clicked, this, [this] { ColorPanelClick(); });
  connect(fUi->LadenButton, &QPushButton::clicked, this, [this] { LadenButtonClick(); });
  connect(fUi->SpeichernButton, &QPushButton::clicked, this, [this] { SpeichernButtonClick(); });
  connect(fUi->HelpButton, &QToolButton::clicked, this, [] { HandbuchOeffnen(); });
  ShowColor(palette().color(QPalette::Window));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Sized first, because the position is worked out from the window's own centre.
    adjustSize();
    move(screen->geometry().center() - rect().center());
  }
}

TPostItSetupForm::~TPostItSetupForm() = default;

void TPostItSetupForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  FormShow();
}

void TPostItSetupForm::FormShow()
{
  QListWidget* list = fUi->CheckListBox;
  // Clearing and refilling could otherwise report a new current entry to CheckListBoxClick.
  const QSignalBlocker blocker(list);
  list->clear();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* panel = qobject_cast<TPostIt*>(window);
    if (!panel || panel->PostItName().isEmpty())
      continue;
    auto* item = new QListWidgetItem(panel->PostItName());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(panel->isVisible() ? Qt::Checked : Qt::Unchecked);
    // Both readers take the pointer out as QObject* and cast it back to a panel.
    item->setData(kPanelRole, QVariant::fromValue(static_cast<QObject*>(panel)));
    item->setToolTip(panel->PostItInfo());
    list->addItem(item);
  }
  list->sortItems();
}

TPostIt* TPostItSetupForm::SelectedPanel() const
{
  const QListWidgetItem* item = fUi->CheckListBox->currentItem();
  return item ? qobject_cast<TPostIt*>(item->data(kPanelRole).value<QObject*>()) : nullptr;
}

void TPostItSetupForm::ShowColor(const QColor& color)
{
  // Kept beside the style sheet because the colour dialog starts from it.
  fShownColor = color;
  fUi->ColorPanel->setStyleSheet(Swatch(color));
}

void TPostItSetupForm::CheckListBoxClick()
{
  if (const TPostIt* panel = SelectedPanel())
    ShowColor(panel->UserColor());
}

void TPostItSetupForm::CheckListBoxClickCheck(QListWidgetItem* item)
{
  auto* panel = qobject_cast<TPostIt*>(item->data(kPanelRole).value<QObject*>());
  if (!panel)
    return;
  const bool shown = item->checkState() == Qt::Checked;
  // SetHidden records the user's choice and setVisible carries it out; without the record,
  // switching all panels back on would bring this one back too.
  panel->SetHidden(!shown);
  panel->setVisible(shown);
}

void TPostItSetupForm::ColorPanelClick()
{
  const QColor color = QColorDialog::getColor(fShownColor, this, QString(), QColorDialog::DontUseNativeDialog);
  // Cancelling the dialog gives an invalid colour; panel and square then stay as they were.
  if (!color.isValid())
    return;
  // Without a selected entry only the square takes the colour.
  if (TPostIt* panel = SelectedPanel())
    panel->SetUserColor(color);
  ShowColor(color);
}

void TPostItSetupForm::PickColorPanelClick(int preset)
{
  // Unlike the colour dialog, a preset does nothing without a selected panel. The square then
  // shows the colour read back from the panel.
  TPostIt* panel = SelectedPanel();
  if (!panel)
    return;
  panel->SetUserColor(PresetColors()[size_t(preset)]);
  ShowColor(panel->UserColor());
}

void TPostItSetupForm::LadenButtonClick()
{
  fList.LoadFromRegistry();
}

void TPostItSetupForm::SpeichernButtonClick()
{
  fList.SaveToRegistry();
}
