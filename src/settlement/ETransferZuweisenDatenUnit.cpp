/*
 * Runs the dialog in which a user compares an imported statement with the engagements it could
 * belong to and picks one. Showing the window triggers Laden, which reads both sides from the
 * database and fills the list and fEinsaetze in step, so a list row is also an index into that
 * vector. Each change of row goes through EinsatzZeigen, which redraws the right column and
 * records the pick in fEInsatzID. Nothing here assigns the statement: the caller does that after
 * exec() returns Accepted, using EinsatzID(). The setters must therefore be called before exec().
 */
#include "settlement/ETransferZuweisenDatenUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "settlement/engine/ETransferZuweisungUnit.h"

#include "ui_ETransferZuweisenDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// Rates are stored as fractions and shown in percent.
QString Prozent(const QVariant& satz)
{
  // A null rate gives a blank label, so it stays distinct from a real rate of 0; a stored 0.5 is
  // shown as 50 percent with two decimals.
  if (satz.isNull())
    return QString();
  return TnoxValueText::FormatNumber(QStringLiteral("0.00"), TnoxDezimal::FromVariant(satz).Shifted(2));
}

} // namespace

TeTransferZuweisenDatenForm::TeTransferZuweisenDatenForm(TnoxGlobals& session, QWidget* parent)
    : TnoxBasisForm(parent), fSession(session), fUi(std::make_unique<Ui::ETransferZuweisenDatenForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  connect(fUi->OKButton, &QPushButton::clicked, this, &TeTransferZuweisenDatenForm::OKButtonClick);
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->EinsatzListe, &QListWidget::currentRowChanged, this, &TeTransferZuweisenDatenForm::EinsatzZeigen);
  InitBasisForm();
}

// Defaulted here and not in the header because unique_ptr needs the complete Ui type to delete it,
// and the header only forward-declares it.
TeTransferZuweisenDatenForm::~TeTransferZuweisenDatenForm() = default;

void TeTransferZuweisenDatenForm::SetOKCaption(const QString& caption)
{
  fUi->OKButton->setText(caption);
}

QListWidget* TeTransferZuweisenDatenForm::EinsatzListe() const
{
  return fUi->EinsatzListe;
}

QPushButton* TeTransferZuweisenDatenForm::OKButton() const
{
  return fUi->OKButton;
}

QPushButton* TeTransferZuweisenDatenForm::AbbruchButton() const
{
  return fUi->AbbruchButton;
}

// Finds the label by its object name: Wert(true, "LMSatz") looks for "TheaterLMSatzLabel",
// Wert(false, "TB") for "EinsatzTBLabel". Callers use the result without a null check, so the
// labels in the form must keep this naming.
QLabel* TeTransferZuweisenDatenForm::Wert(bool theater, const QString& zeile) const
{
  return findChild<QLabel*>((theater ? QStringLiteral("Theater") : QStringLiteral("Einsatz")) + zeile
                            + QStringLiteral("Label"));
}

void TeTransferZuweisenDatenForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; skipping them keeps the user's current selection from being reloaded away.
  if (!event->spontaneous())
    RunStep([this] { Laden(); });
}

void TeTransferZuweisenDatenForm::Laden()
{
  QListWidget* liste = fUi->EinsatzListe;
  // Holds back currentRowChanged until Laden returns, so EinsatzZeigen does not run against a
  // half-filled fEinsaetze and overwrite the preselected fEInsatzID.
  const QSignalBlocker still(liste);
  liste->clear();
  fEinsaetze.clear();

  // the condition comes from the engagement window's filter, which may hold a condition a user
  // typed: it is read in a read-only step
  const std::vector<QVariantList> zeilen = ReadOnlyRows(
      fSession, QStringLiteral("SELECT EinsatzID, TBAnzeige, Titel, TerminAnzeigeKurz, LMGarantie, LMMwStSatz, "
                               "LMSatz, COALESCE(Ort || ' - ', '') || Theater || COALESCE(' / ' || Haus, '') "
                               "AS TheaterAnzeige, TheaterID, COALESCE(TheaterFFANr, 0) FROM qryEinsatz ")
                    + fEinsatzSQLWhere + QStringLiteral(" ORDER BY TBNr, TBJahr, TBWoche"));
  // Stays -1 when the preselected engagement is not among the rows offered.
  int gewaehlt = -1;
  for (const QVariantList& z : zeilen) {
    TEinsatz e;
    // The positions follow the column order of the SELECT above; changing one means changing the
    // other.
    e.EinsatzID = z.at(0).toInt();
    e.TBAnzeige = z.at(1).toString();
    e.Titel = z.at(2).toString();
    e.Termin = z.at(3).toString();
    // Kept as QVariant so that a null reaches the display as a blank and not as 0.
    e.Garantie = z.at(4);
    e.MwStSatz = z.at(5);
    e.LMSatz = z.at(6);
    e.TheaterAnzeige = z.at(7).toString();
    e.TheaterID = z.at(8).toInt();
    e.TheaterFFANr = z.at(9).toInt();
    if (e.EinsatzID == fEInsatzID)
      gewaehlt = int(fEinsaetze.size());
    liste->addItem(e.TBAnzeige);
    fEinsaetze.push_back(std::move(e));
  }

  QSqlQuery abrechnung =
      fSession.Run(QStringLiteral("SELECT TB, TitelAnzeige, TerminAnzeigeKurz, TheaterAnzeige, LMSatz, Garantie, "
                                  "MwStSatz, FNO FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"),
                   {fAbrechnungID});
  // If the statement is not found, the left labels and fFNO keep their previous content.
  if (abrechnung.next()) {
    const QSqlRecord a = abrechnung.record();
    Wert(true, QStringLiteral("TB"))->setText(a.value(0).toString());
    Wert(true, QStringLiteral("Titel"))->setText(a.value(1).toString());
    Wert(true, QStringLiteral("Termin"))->setText(a.value(2).toString());
    Wert(true, QStringLiteral("Ort"))->setText(a.value(3).toString());
    Wert(true, QStringLiteral("LMSatz"))->setText(Prozent(a.value(4)));
    Wert(true, QStringLiteral("Garantie"))
        ->setText(a.value(5).isNull() ? QString() : TnoxBetrag::FromVariant(a.value(5)).ListText());
    Wert(true, QStringLiteral("MwStSatz"))->setText(Prozent(a.value(6)));
    // Kept for OKButtonClick, which derives the cinema's number from it.
    fFNO = a.value(7).toString();
  }

  if (!fEinsaetze.empty()) {
    // Falls back to the first row, which also makes that engagement the result of EinsatzID().
    // With an empty list this block is skipped and the preselected ID remains the result.
    if (gewaehlt < 0)
      gewaehlt = 0;
    liste->setCurrentRow(gewaehlt);
    liste->scrollToItem(liste->item(gewaehlt));
    // Called directly because the blocked list does not report the new row.
    EinsatzZeigen(gewaehlt);
  }
}

void TeTransferZuweisenDatenForm::EinsatzZeigen(int row)
{
  // The list reports row -1 when it has no current item; the last choice then stays in force.
  if (row < 0 || row >= int(fEinsaetze.size()))
    return;
  const TEinsatz& e = fEinsaetze.at(std::size_t(row));
  fEInsatzID = e.EinsatzID;
  Wert(false, QStringLiteral("TB"))->setText(e.TBAnzeige);
  Wert(false, QStringLiteral("Titel"))->setText(e.Titel);
  Wert(false, QStringLiteral("Termin"))->setText(e.Termin);
  Wert(false, QStringLiteral("Ort"))->setText(e.TheaterAnzeige);
  Wert(false, QStringLiteral("LMSatz"))->setText(Prozent(e.LMSatz));
  Wert(false, QStringLiteral("Garantie"))
      ->setText(e.Garantie.isNull() ? QString() : TnoxBetrag::FromVariant(e.Garantie).ListText());
  Wert(false, QStringLiteral("MwStSatz"))->setText(Prozent(e.MwStSatz));
}

void TeTransferZuweisenDatenForm::OKButtonClick()
{
  // The question is asked only if a row is selected, the statement yields a number above 0, and
  // the engagement's cinema exists and has number 0. Answering no skips just the update: the
  // dialog still closes as accepted.
  const int row = fUi->EinsatzListe->currentRow();
  const int nummer = ETransferTheaterFFANr(fFNO);
  if (row >= 0 && row < int(fEinsaetze.size()) && nummer > 0) {
    const TEinsatz& e = fEinsaetze.at(std::size_t(row));
    if (e.TheaterID > 0 && e.TheaterFFANr == 0
        && noxFormServices().AskYesNo(QStringLiteral("Soll die FFANr ") + fFNO.left(4)
                                          + QStringLiteral(" für das Theater ") + e.TheaterAnzeige
                                          + QStringLiteral(" übernommen werden?"),
                                      QStringLiteral("Achtung"))) {
      // another workstation may have given the cinema its number meanwhile: that one stays
      RunStep([&] {
        ExecSQLCommand(fSession, QStringLiteral("UPDATE Theater SET FFANr = ? WHERE FFANr = 0 AND TheaterID = ?"),
                       {nummer, e.TheaterID});
      });
    }
  }
  accept();
}
