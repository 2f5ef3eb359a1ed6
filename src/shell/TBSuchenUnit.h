#pragma once
// "TB Nummer suchen": the modal search by booking number, engagement key or invoice number that
// many windows share. One dialog is made on first use and kept for the session (the main window
// makes it at start-up); a caller that offers the search for several numbers shows the button
// "..." before showing the dialog and, on the result kTBSuchenAlle, reads the lines of the
// multi-number form's memo.

#include "shell/TBNrSelectionFrameUnit.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TBSuchenDialog;
class TBSuchenMultiForm;
} // namespace Ui
class QPlainTextEdit;

// The modal result of the dialog after the multi-number form was confirmed ("all").
constexpr int kTBSuchenAlle = 12;

// "Mehrere TB - Nummern suchen": one number per line; no behaviour of its own.
class TTBSuchenMultiForm : public QDialog
{
  Q_OBJECT

public:
  explicit TTBSuchenMultiForm(QWidget* parent = nullptr);
  ~TTBSuchenMultiForm() override;

  // The one form, made on first use.
  static TTBSuchenMultiForm* Instance(QWidget* parent = nullptr);
  static void FreeInstance();

  QPlainTextEdit* Memo() const;
  // The memo's lines as typed.
  QStringList Zeilen() const;

private:
  std::unique_ptr<Ui::TBSuchenMultiForm> fUi;
};

class TTBSuchenDialog : public QDialog
{
  Q_OBJECT

public:
  explicit TTBSuchenDialog(QWidget* parent = nullptr);
  ~TTBSuchenDialog() override;

  // The one dialog, made on first use (the main window asks at start-up) and kept.
  static TTBSuchenDialog* Instance(QWidget* parent = nullptr);
  static void FreeInstance();

  // The results, set by OK.
  int TBNr() const { return fErgebnis.TBNr; }
  int TBWoche() const { return fErgebnis.TBWoche; }
  int TBJahr() const { return fErgebnis.TBJahr; }
  int ReNr() const { return fErgebnis.ReNr; }
  int ReJahr() const { return fErgebnis.ReJahr; }
  int EinsatzID() const { return fErgebnis.EinsatzID; }
  const TTBNrEingabe& Ergebnis() const { return fErgebnis; }
  const QString& SQLWhere() const { return fSQLWhere; }
  // The multi-number form's lines after the result kTBSuchenAlle.
  QStringList MultiZeilen() const;

  // The button "..." for several numbers; hidden when the dialog is made.
  void SetMultiButtonVisible(bool visible);
  TTBNrSelectionFrame* Frame() const;

  void OKButtonClick();
  void AbbrechenButtonClick();
  void MultiButtonClick();

  Ui::TBSuchenDialog& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FocusEdit();

  std::unique_ptr<Ui::TBSuchenDialog> fUi;
  TTBNrEingabe fErgebnis;
  QString fSQLWhere;
};

// What the main window's "Suchen" does with a confirmed search: the engagement window shows the
// booking (its search entry point). Filled by the install list once that window is there; empty,
// the user is told that the function is not yet available.
struct TTBSuchenServices
{
  // The dialog after it closed with OK (1) or kTBSuchenAlle (12).
  std::function<void(QWidget* parent, TTBSuchenDialog& dialog, int modalResult)> EinsatzAnzeigen;
};
TTBSuchenServices& TBSuchenServices();

// The main window's "Suchen": shows the one dialog with its multi-number button and hands a
// confirmed search to TBSuchenServices().EinsatzAnzeigen.
void TBSuchenAusfuehren(QWidget* parent);
