#pragma once
// The set-up window of the info panels ("Pöstli - Setup"): which panels show, each panel's colour
// (from the colour dialog or one of ten presets), loading and saving the layout of all panels, and
// the online manual. It stays on top without blocking the program.

#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <array>
#include <memory>

class QListWidgetItem;
class TPostIt;
class TPostItList;

namespace Ui {
class PostItSetupForm;
}

class TPostItSetupForm : public QDialog
{
  Q_OBJECT

public:
  // The ten preset colours, in the order of their squares.
  static const std::array<QColor, 10>& PresetColors();

  TPostItSetupForm(TPostItList& list, QWidget* owner = nullptr);
  ~TPostItSetupForm() override;

  // The panel of the selected entry, or nullptr.
  TPostIt* SelectedPanel() const;
  // The colour the square shows.
  QColor ShownColor() const { return fShownColor; }

  // One entry per panel window with a name, sorted, checked when the panel shows.
  void FormShow();
  void CheckListBoxClick();
  void CheckListBoxClickCheck(QListWidgetItem* item);
  // The colour dialog with the square's colour; on OK the selected panel takes the colour.
  void ColorPanelClick();
  void PickColorPanelClick(int preset);
  void LadenButtonClick();
  void SpeichernButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ShowColor(const QColor& color);

  std::unique_ptr<Ui::PostItSetupForm> fUi;
  TPostItList& fList;
  QColor fShownColor;
};
