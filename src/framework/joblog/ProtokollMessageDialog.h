#pragma once
// Message box of a job-log entry: its title and message, and its lines on request. The message is
// shown whole, word-wrapped; a very long one scrolls.

#include <QtWidgets/QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TProtokoll;

class TProtokollMessageDialog : public QDialog
{
  Q_OBJECT
public:
  explicit TProtokollMessageDialog(QWidget* parent = nullptr);

  // The entry to show; set by the caller before showing, not owned.
  const TProtokoll* fLog = nullptr;

  QLabel* TitelLabel = nullptr;
  QLabel* MeldungLabel = nullptr;
  QPlainTextEdit* ProtokollMemo = nullptr;
  QPushButton* ProtokollButton = nullptr;
  QPushButton* OKButton = nullptr;

  // "Protokoll anzeigen": shows the lines, sized to half the screen, and hides the button.
  void ProtokollButtonClick();

  // Fills the texts before the window takes its size: a message filled later would be cut off.
  void setVisible(bool visible) override;
};
