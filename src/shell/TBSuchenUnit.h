#pragma once
// "TB Nummer suchen": the modal search by booking number, engagement key or invoice number that
// many windows share. The program module keeps one dialog for the session, made on first use
// (TBSuchenDialog()); a caller that offers the search for several numbers shows the button "..."
// before showing the dialog and, on the result kTBSuchenAlle, reads the lines of the multi-number
// form's memo.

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
  // The dialog's multi-number form, made on first use and kept with the dialog.
  TTBSuchenMultiForm* MultiForm();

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
  QPointer<TTBSuchenMultiForm> fMultiForm;
};

// The one dialog, and what the main window's "Suchen" does with a confirmed search: the engagement
// window shows the booking (its search entry point). Filled by the install list; empty, the user
// is told that the function is not yet available.
struct TTBSuchenServices
{
  // The program's one dialog, made on first use and kept with its last entry.
  std::function<TTBSuchenDialog*()> Dialog;
  // The dialog after it closed with OK (1) or kTBSuchenAlle (12).
  std::function<void(QWidget* parent, TTBSuchenDialog& dialog, int modalResult)> EinsatzAnzeigen;
};
TTBSuchenServices& TBSuchenServices();

// The one dialog (TBSuchenServices().Dialog); nullptr, the user told, while there is none.
TTBSuchenDialog* TBSuchenDialog();

// Shows the one dialog with its button for several numbers; after OK or the several-numbers answer
// `anwenden` gets the dialog and its result.
void TBSucheMitMehrerenNummern(const std::function<void(TTBSuchenDialog& dialog, int modalResult)>& anwenden);

// The search for one number of a window: shows the one dialog without its button for several
// numbers and, after OK, hands what was accepted to the window's `suchen`. Cancel searches nothing.
void TBNummerSuchen(const std::function<void(const TTBNrEingabe& eingabe)>& suchen);

// The main window's "Suchen": shows the one dialog with its multi-number button and hands a
// confirmed search to TBSuchenServices().EinsatzAnzeigen.
void TBSuchenAusfuehren(QWidget* parent);
