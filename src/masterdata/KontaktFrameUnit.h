#pragma once
// A contact shown read-only, with buttons to copy it, to write it a mail and to call it: embedded in
// the contact window and in the chain, operator and cinema window. It reads the in-memory copy of
// the contacts; the host calls Init once and Open for each contact it shows.

#include <QtSql/QSqlRecord>
#include <QtWidgets/QFrame>

#include <memory>

namespace Ui {
class KontaktFrame;
}
class QToolButton;

class TKontaktFrame : public QFrame
{
  Q_OBJECT

public:
  explicit TKontaktFrame(QWidget* parent = nullptr);
  ~TKontaktFrame() override;

  // Brings the contact copy up to date under the frame's name.
  void Init();
  // Shows the contact (nothing when the copy has no such contact).
  void Open(int aKontaktID);
  // Shows nothing.
  void Close();
  int KontaktID() const { return fKontaktID; }

  // The name, then for each field that is filled its label line and its value.
  QString ClipboardText() const;
  void KopierenButtonClick();
  void EMailButtonClick();
  void AnrufenButtonClick();

  QToolButton* KopierenButton() const;
  QToolButton* EMailButton() const;
  QToolButton* AnrufenButton() const;

private:
  QString Feld(const char* name) const;
  void ShowRecord();

  std::unique_ptr<Ui::KontaktFrame> fUi;
  QSqlRecord fRecord;
  int fKontaktID = 0;
};
