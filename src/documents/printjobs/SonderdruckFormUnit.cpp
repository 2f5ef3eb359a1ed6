/*
 * Runs the dialog that turns a chosen document kind into print jobs for one engagement or the
 * whole filtered list. The first show loads the engagements and presets the recipient; OK then
 * takes one of three ways. Queued invoices and cancellation invoices go to the numbering path in
 * one call, other kinds for all engagements go through the print window one by one, and everything
 * else is a single job for the current engagement. The enabled state of the controls is part of
 * that decision, so Aktualisieren has to run before it is read.
 */
#include "documents/printjobs/SonderdruckFormUnit.h"

#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/SonderdruckUnit.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/core/TBDruckUnit.h"

#include "ui_SonderdruckForm.h"

#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <exception>

namespace {

// A position in the kind radio group, compared with ItemIndex and not with the value Art returns.
// Reordering the group's items means changing this number.
constexpr int kSchaetzrechnungIndex = 6;

bool IstRechnungspfad(int art)
{
  return art == static_cast<int>(noxDruckart::Rechnung) || art == static_cast<int>(noxDruckart::Stornorechnung);
}

} // namespace

TSonderdruckForm::TSonderdruckForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::SonderdruckForm>())
{
  fUi->setupUi(this);
  setWindowTitle(QStringLiteral("Sonderdruck"));
  fUi->TBArtRadioGroup->SetItemIndex(0);
  fUi->EmpfaengerRadioGroup->SetItemIndex(0);
  fUi->AnwendenRadioGroup->SetItemIndex(0);
  fUi->AnwendenRadioGroup->setEnabled(false);
  connect(fUi->TBArtRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, [this] { Aktualisieren(); });
  connect(fUi->HinzufuegenCheckBox, &QCheckBox::clicked, this, [this] { Aktualisieren(); });
  connect(fUi->OKButton, &QPushButton::clicked, this, &TSonderdruckForm::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares Ui::SonderdruckForm, and the unique_ptr
// needs the complete type to delete it.
TSonderdruckForm::~TSonderdruckForm() = default;

void TSonderdruckForm::SetEinsatzQuery(int aktEinsatzID, const QString& condition)
{
  fAktEinsatzID = aktEinsatzID;
  fCondition = condition;
}

void TSonderdruckForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunOnFirstShow(fGezeigt, [this] { FormShow(); });
}

void TSonderdruckForm::FormShow()
{
  fEinsaetze.clear();
  const QString where = fCondition.trimmed().isEmpty() ? QStringLiteral(" WHERE EinsatzID = %1").arg(fAktEinsatzID)
                                                       : BracketedWhere(fCondition);
  // The order of this list is the order in which AlleEinsaetze later creates the jobs.
  QSqlQuery liste = noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBStatus, TBAnzeige FROM qryEinsatz") + where
                                    + QStringLiteral(" ORDER BY TBJahr, TBNr, TBWoche, EinsatzID"));
  while (liste.next())
    fEinsaetze.append({liste.value(0).toInt(), liste.value(1).toInt(), liste.value(2).toString()});
  liste.finish();
  // The cinema's recipient setting; "both" (2) takes the last choice, the operator.
  const int empfaenger =
      ExecSQLInt(QStringLiteral("SELECT t.TBEmpfaenger FROM Einsatz e JOIN Theater t ON t.TheaterID = "
                                "e.TheaterID WHERE e.EinsatzID = ?"),
                 {fAktEinsatzID});
  // Settings 1 and 2 both select index 1, the operator; 0 selects index 0, the cinema.
  fUi->EmpfaengerRadioGroup->SetItemIndex(empfaenger >= 1 ? 1 : 0);
  Aktualisieren();
}

void TSonderdruckForm::Aktualisieren()
{
  // An estimated invoice is only printed at once, for the current engagement.
  const bool schaetzung = fUi->TBArtRadioGroup->ItemIndex() == kSchaetzrechnungIndex;
  fUi->HinzufuegenCheckBox->setEnabled(!schaetzung);
  fUi->AnwendenRadioGroup->setEnabled(!schaetzung && fUi->HinzufuegenCheckBox->isChecked());
}

int TSonderdruckForm::Art() const
{
  return fUi->TBArtRadioGroup->Value().toInt();
}

QString TSonderdruckForm::ArtCaption() const
{
  return fUi->TBArtRadioGroup->Items().value(fUi->TBArtRadioGroup->ItemIndex());
}

int TSonderdruckForm::Versandart(int einsatzID) const
{
  return ExecSQLInt(QStringLiteral("SELECT Theater.TBVersandart FROM Einsatz INNER JOIN Theater ON Einsatz.TheaterID = "
                                   "Theater.TheaterID WHERE EinsatzID = ?"),
                    {einsatzID});
}

void TSonderdruckForm::OKButtonClick()
{
  // Brings the enabled states up to date first, since the choices below depend on them.
  Aktualisieren();
  const int art = Art();
  const int empfaenger = fUi->EmpfaengerRadioGroup->ItemIndex() == 1 ? TBEmpfaengerBetreiber : TBEmpfaengerTheater;
  // The box can stay ticked while it is disabled for an estimated invoice, so the tick alone would
  // queue a document that may only be printed at once.
  const bool spool = fUi->HinzufuegenCheckBox->isEnabled() && fUi->HinzufuegenCheckBox->isChecked();
  const bool alle = fUi->AnwendenRadioGroup->ItemIndex() == 1;
  // the print window made for this run hosts the progress of the special print
  auto druck = std::make_unique<TTBDruckenFormV4>(this);
  // a refused count or a No leaves the window as it is
  bool abgebrochen = false;
  RunStep([&] {
    // The scope group is enabled only while the queue box is ticked and the kind is no estimated
    // invoice. An invoice printed at once therefore takes the else branch and gets no number here,
    // and a leftover choice of all engagements has no effect there.
    if (fUi->AnwendenRadioGroup->isEnabled() && (alle || IstRechnungspfad(art))) {
      if (alle && !SonderdruckAnzahlFehler(fEinsaetze.size()).isEmpty()) {
        noxFormServices().ShowMessage(SonderdruckAnzahlFehler(fEinsaetze.size()));
        abgebrochen = true;
        // This leaves only the lambda; the flag makes the method itself stop after the step.
        return;
      }
      const QString frage =
          alle ? QStringLiteral("Wollen Sie wirklich %1 Druckjobs vom Typ %2 erzeugen?")
                     .arg(fEinsaetze.size())
                     .arg(ArtCaption())
               : QStringLiteral("Wollen Sie wirklich einen Druckjob vom Typ %1 erzeugen?").arg(ArtCaption());
      if (!noxFormServices().AskYesNo(frage, QStringLiteral("Sonderdruck"))) {
        abgebrochen = true;
        return;
      }
      if (IstRechnungspfad(art)) {
        QStringList ids;
        if (alle)
          for (const TSonderdruckEinsatz& einsatz : std::as_const(fEinsaetze))
            ids << QString::number(einsatz.EinsatzID);
        else
          ids << QString::number(fAktEinsatzID);
        // Engagements 12 and 15 give " WHERE EinsatzID IN(12,15)". The called function makes its
        // own checks, asks its own questions and numbers the selection in one transaction, so the
        // ids are passed together and not in a loop.
        CreateSonderdruckRechnungenTempTable(QStringLiteral(" WHERE EinsatzID IN(") + ids.join(QLatin1Char(','))
                                                 + QLatin1Char(')'),
                                             static_cast<noxDruckart>(art));
      } else {
        // Reached only for all engagements, because a single one enters this block only with an
        // invoice kind.
        AlleEinsaetze(*druck, art, empfaenger, spool);
      }
    } else {
      druck->Sonderdruck(fAktEinsatzID, empfaenger, static_cast<noxDruckart>(art), Versandart(fAktEinsatzID), spool);
    }
  });
  if (abgebrochen)
    return;
  // The print window goes before pending events are processed, so the dialog is repainted without
  // it.
  druck.reset();
  QCoreApplication::processEvents();
  // setChecked does not emit clicked, so the scope group is disabled again only by the explicit
  // call that follows.
  fUi->HinzufuegenCheckBox->setChecked(false);
  Aktualisieren();
}

void TSonderdruckForm::AlleEinsaetze(TTBDruckenFormV4& druck, int art, int empfaenger, bool spool)
{
  for (const TSonderdruckEinsatz& einsatz : std::as_const(fEinsaetze)) {
    // Starts from the chosen kind for each engagement, so a Yes for one cancelled engagement does
    // not carry over to the next. A No still prints the chosen kind for it.
    int kind = art;
    if (einsatz.TBStatus == 0 && art != static_cast<int>(noxDruckart::Storno)
        && noxFormServices().AskYesNo(einsatz.TBAnzeige
                                          + QStringLiteral(" wurde storniert. Soll ein Storno statt eines ")
                                          + ArtCaption() + QStringLiteral(" erzeugt werden?"),
                                      QStringLiteral("Sonderdruck")))
      kind = static_cast<int>(noxDruckart::Storno);
    druck.Sonderdruck(einsatz.EinsatzID, empfaenger, static_cast<noxDruckart>(kind), Versandart(einsatz.EinsatzID),
                      spool);
  }
}

void ShowSonderdruckForm(int aktEinsatzID, const QString& condition, QWidget* parent)
{
  TSonderdruckForm form(parent);
  // Must come before exec, because showing the dialog reads the list.
  form.SetEinsatzQuery(aktEinsatzID, condition);
  form.exec();
}
