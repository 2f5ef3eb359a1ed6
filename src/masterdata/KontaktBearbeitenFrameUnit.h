#pragma once
// The office contact of a chain, operator or cinema as a block of the record's editor: the contact's
// eight fields, loaded and written by the block itself. The editor calls Load when it shows an
// existing record, and DoInsert or DoUpdate inside its own save transaction before it writes its
// record, which then stores KontaktID as its office.
//
// An empty name is stored as "Büro: (zu bearbeiten)", so that the record always has an office to
// name; the editor fills the name with "Büro: " and the record's name while that is typed.

#include <QtWidgets/QFrame>

#include <memory>

namespace Ui {
class KontaktDatenPanel;
}
class TnoxEdit;
class TnoxMemo;

class TKontaktBearbeitenFrame : public QFrame
{
  Q_OBJECT

public:
  explicit TKontaktBearbeitenFrame(QWidget* parent = nullptr);
  ~TKontaktBearbeitenFrame() override;

  // The contact shown and written; 0 until loaded or inserted.
  int KontaktID = 0;

  // The block takes the colour of buttons, set off from the editor around it.
  void Initialize();
  // Reads the contact KontaktID into the fields; raises ENoxError without a contact.
  void Load();
  // Writes the fields as a new contact and sets KontaktID to its key.
  void DoInsert();
  // Writes the fields into the contact KontaktID; raises ENoxError when it is no longer there.
  void DoUpdate();

  TnoxEdit* KontaktEdit() const;
  TnoxMemo* TelMemo() const;
  TnoxMemo* MobiltelefonMemo() const;
  TnoxMemo* FaxMemo() const;
  TnoxEdit* EMailEdit() const;
  TnoxEdit* EMailCCEdit() const;
  TnoxEdit* EMailBCCEdit() const;
  TnoxMemo* NotizMemo() const;

private:
  QVariantList Werte() const;

  std::unique_ptr<Ui::KontaktDatenPanel> fUi;
};
