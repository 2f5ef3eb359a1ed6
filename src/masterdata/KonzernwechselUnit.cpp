/*
 * Moves one operator to the chain picked in the search list, by a single UPDATE inside the edit
 * dialog's save. OK validates, asks and then enters the inherited OKButtonClick, in whose course
 * Post writes and AfterPost turns the dialog's key into the chain's. A failed write travels
 * through fFehler from Post back to OKButtonWithQuestion, which reports it once the inherited call
 * has returned.
 */
#include "masterdata/KonzernwechselUnit.h"

#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/NetzwechselUnit.h"

#include "ui_KonzernwechselForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QDateEdit>

#include <utility>

TKonzernwechselForm::TKonzernwechselForm(QWidget* parent)
    : TNetzwechselForm(parent, false), fUi(std::make_unique<Ui::KonzernwechselPanel>())
{
  setObjectName(QStringLiteral("KonzernwechselForm"));
  setWindowTitle(QStringLiteral("Konzernwechsel"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Betreiber WHERE BetreiberID = :ID");
  SetTablename(QStringLiteral("Betreiber"));
  fUi->KonzernIDSearchList->SetListSQL(QStringLiteral("SELECT * FROM qryKonzernListe"));
  InitBasisForm();
}

TKonzernwechselForm::~TKonzernwechselForm() = default;

TnoxSearchList* TKonzernwechselForm::KonzernIDSearchList() const
{
  return fUi->KonzernIDSearchList;
}

QDateEdit* TKonzernwechselForm::DateTimePicker() const
{
  return fUi->DateTimePicker;
}

void TKonzernwechselForm::OKButtonWithQuestion()
{
  fFehler = nullptr;
  if (Modus() != bmBearbeitung) {
    OKButtonClick();
    return;
  }
  // Checked before the question, so nobody confirms a change that the input rules would then
  // refuse.
  if (!ValidateControls()) {
    ShowMessage(QStringLiteral("Fehler beim Überprüfen!\n\n") + ErrorText());
    return;
  }
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Konzern wirklich wechseln?"),
                                  QStringLiteral("Konzernwechsel"))) {
    reject();
    return;
  }
  OKButtonClick();
  // Empty after a successful write, but also when the save stopped for another reason than the
  // UPDATE; the dialog is then left as the inherited call left it.
  if (!fFehler)
    return;
  // the frame has rolled the transaction back by now
  const std::exception_ptr fehler = std::exchange(fFehler, nullptr);
  RunStep([&] { std::rethrow_exception(fehler); });
  reject();
}

// Inside the frame's transaction, after the operator row was re-read, locked and found unchanged.
// Only the operator row is written; its cinemas take the chain from it and stamp their screens.
bool TKonzernwechselForm::Post()
{
  fKonzernID = fUi->KonzernIDSearchList->ItemKey();
  try {
    noxGlobals->Run(QStringLiteral("UPDATE Betreiber SET KonzernID = ? WHERE BetreiberID = ?"), {fKonzernID, ID()});
  } catch (const std::exception&) {
    // Kept instead of shown, as the transaction is still open here and a message box would hold
    // the row lock until it is answered.
    fFehler = std::current_exception();
    return false;
  }
  return true;
}

void TKonzernwechselForm::AfterPost()
{
  // From here on ID() is the chain's key and no longer the operator's, so code that needs the
  // operator must run earlier.
  SetID(fKonzernID);
  SyncNetzKopien(objectName() + QStringLiteral(".Konzernwechsel"));
}
