#pragma once
// Base dialog with OK, Cancel and "Diesen Dialog nicht mehr anzeigen". Whether it is shown again
// is kept under `Key` in the session's name/value store for the rest of the session: the caller
// sets Key and asks DoShow before showing it.

#include <QtWidgets/QDialog>

class QCheckBox;
class QPushButton;

class TnoxDialogBasisForm : public QDialog
{
  Q_OBJECT

public:
  explicit TnoxDialogBasisForm(QWidget* parent = nullptr);

  QString Key() const { return fKey; }
  void SetKey(const QString& key) { fKey = key; }
  // True unless "do not show again" was ticked under Key in this session.
  bool DoShow() const;
  void SetDoShow(bool value);

  QPushButton* OKButton = nullptr;
  QPushButton* AbbruchButton = nullptr;
  QCheckBox* AnzeigenCheckBox = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private Q_SLOTS:
  void AnzeigenCheckBoxClick(bool checked);

private:
  QString fKey;
};
