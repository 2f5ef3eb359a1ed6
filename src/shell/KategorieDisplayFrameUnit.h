#pragma once
// One-line frame "Kat.:" that shows the names of the categories a record carries in one category
// group. List windows and detail pages keep it in step with their current record.

#include <QtWidgets/QFrame>

class QPlainTextEdit;

class TKategorieDisplayFrame : public QFrame
{
  Q_OBJECT
  Q_PROPERTY(int KategoriengruppeID READ KategoriengruppeID WRITE SetKategoriengruppeID)
  Q_PROPERTY(int ZuordnungID READ ZuordnungID WRITE SetZuordnungID)

public:
  explicit TKategorieDisplayFrame(QWidget* parent = nullptr);

  int KategoriengruppeID() const { return fKategoriengruppeID; }
  // Stored only; the next change of record or Refresh shows the new group.
  void SetKategoriengruppeID(int id) { fKategoriengruppeID = id; }
  int ZuordnungID() const { return fZuordnungID; }
  // A different record refreshes the frame.
  void SetZuordnungID(int id);
  QString Text() const;

  Q_INVOKABLE void Refresh();

private:
  QPlainTextEdit* fMemo = nullptr;
  int fKategoriengruppeID = 0;
  int fZuordnungID = 0;
};
