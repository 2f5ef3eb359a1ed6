#pragma once
// "Kontoauszug": the bank-statement window, where imported statement lines (table Umsatz) become
// payment receipts. It imports a statement file, filters the lines, makes the receipt of one line
// (F5) or of every open line, and takes a receipt back while no payment has been taken from it.
// A line whose value date is a locked day (a payment entered without receipt, or a receipt not
// made from a statement line, on that day) is drawn grey and never becomes a receipt: the money
// may already be in the books. A day locked after the list was read is found under the line's
// lock when its receipt is to be made. A modal dialog, made per use and freed when it closes.

#include "framework/display/noxRecordListCursor.h"
#include "framework/display/noxRecordListModel.h"
#include "framework/forms/noxBasisForm.h"
#include "payments/engine/KontoauszugUnit.h"

#include <QtCore/QPointer>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>

namespace Ui {
class KontoauszugForm;
}
class QListView;
class TKontoauszugFilterForm;
class TnoxAction;

// Paints a statement line as a panel: booking and value date, status, amount, purpose, and the
// counterparty's name, bank and account; a locked line in grey.
class TKontoauszugDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The status mark of a line: "✓" with a receipt, "✗" locked without one, else empty.
QString KontoauszugStatus(const QSqlRecord& zeile);

class TKontoauszugForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TKontoauszugForm(QWidget* parent = nullptr);
  ~TKontoauszugForm() override;

  static const QString kCaption;
  static const QString kListSQL;
  static const QString kPfad; // the remembered folder of the statement files
  static const QString kDateiFilter;
  static const QString kUebernommen;
  static const QString kGesperrt;
  static const QString kZahlungenVorhanden;
  static const QString kDemoFrage;

  TnoxAction* ImportAction = nullptr;
  TnoxAction* FilterAction = nullptr;
  TnoxAction* AllZEsAction = nullptr;
  TnoxAction* ZEAction = nullptr;

  // Lists the lines of the condition (" WHERE ..."), the locked days built afresh for their value
  // dates; false after a shown failure (the list is empty then).
  bool OpenUmsatzList(const QString& where);
  // "&Import": the file dialog, then ImportDatei. On the demo database the sample payments are
  // reset instead of reading the file, once the user said yes to it.
  void ImportButtonClick();
  // Imports the file and lists the lines this run wrote; an empty list when it wrote none.
  void ImportDatei(const QString& datei);
  // "&Filter": the criteria dialog (made on first use, kept while the window lives); OK lists its
  // condition.
  void FilterButtonClick();
  TKontoauszugFilterForm& FilterForm();
  // F5: the receipt of the current line, or, on a line with one, takes it back.
  void ZEActionExecute();
  // "Alle ZEs erzeugen": the receipts of every open line that is not locked, all or nothing.
  void AllZEsActionExecute();

  // Stand-ins for the dialogs (tests); empty, the real ones are shown.
  std::function<QString(const QString& ordner)> DateiDialog;
  std::function<bool(TKontoauszugFilterForm& dialog)> FilterDialogZeigen;

  TnoxRecordListModel& Liste() const { return *fModel; }
  QListView* Grid() const { return fListe->View(); }
  int CurrentRow() const { return fListe->CurrentRow(); }
  void SetCurrentRow(int row) { fListe->SetCurrentRow(row); }
  QSqlRecord AktuelleZeile() const { return fListe->Zeile(); }
  // The condition of the list as last loaded.
  const QString& SQLWhere() const { return fSQLWhere; }
  QSize sizeHint() const override { return {900, 640}; }

protected:
  void wheelEvent(QWheelEvent* event) override;

private:
  void BuildActions();
  void UpdateActions();
  // The list read again for its condition, at the line of `umsatzID` (the first without it).
  void NeuLesen(int umsatzID);
  void ZEErzeugen(const QSqlRecord& zeile);
  void ZELoeschen(const QSqlRecord& zeile);

  std::unique_ptr<Ui::KontoauszugForm> fUi;
  TnoxRecordListModel* fModel = nullptr;
  TnoxRecordListCursor* fListe = nullptr;
  QPointer<TKontoauszugFilterForm> fFilterForm;
  // the last import of this window, whose lines it shows
  TKontoauszugImportData fImport;
  QString fSQLWhere;
};

// The window as the receipt module opens it: modal, freed when it closes.
void KontoauszugZeigen(QWidget* parent);
