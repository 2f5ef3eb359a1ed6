/*
 * Offers the engagements found through the booking numbers in a receipt's reference text and, on
 * OK, turns the ticked rows into payments of that receipt. The caller sets the public input fields
 * before showing the window, because showEvent copies them into the labels and the date frame and
 * then reads the rows. Each row carries its EinsatzID as user data in column 0, and OKButtonClick
 * takes only that ID and the tick from the list. The IDs of the payments made stay readable
 * through NeueZahlungen after the dialog has closed.
 */
#include "payments/module/ZEAssistentUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "shell/TBNumberUnit.h"

#include "ui_ZEAssistentForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

TZEAssistentForm::TZEAssistentForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ZEAssistentForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  const int breiten[] = {28, 50, 80, 220, 200, 90};
  for (int spalte = 0; spalte < int(std::size(breiten)); ++spalte)
    fUi->EinsatzListView->setColumnWidth(spalte, breiten[spalte]);
  connect(fUi->OKButton, &QPushButton::clicked, this, &TZEAssistentForm::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
}

TZEAssistentForm::~TZEAssistentForm() = default;

QTreeWidget* TZEAssistentForm::EinsatzListView() const
{
  return fUi->EinsatzListView;
}

TDatumFrameV2* TZEAssistentForm::DatumFrame() const
{
  return fUi->DatumFrame;
}

void TZEAssistentForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Filling the list again at that point would lose the ticks already set.
  if (event->spontaneous())
    return;
  fUi->KontoinhaberLabel->setText(Kontoinhaber);
  fUi->VerwendungszweckLabel->setText(Verwendungszweck);
  fUi->BetragLabel->setText(TnoxValueText::FormatNumber(QStringLiteral("#,##0.00"), Restbetrag.ToDezimal()));
  fUi->DatumFrame->InitZahlungGesperrt(Belegdatum, palette().color(QPalette::Window));
  RunStep([this] { Fuellen(); });
}

void TZEAssistentForm::Fuellen()
{
  QTreeWidget* liste = fUi->EinsatzListView;
  liste->clear();
  // only the booking numbers in the text: without one the statements would search by amount
  if (TBNumberToList(Verwendungszweck).isEmpty())
    return;
  QStringList abfragen;
  TBQueriesFromVerwendungszweck(Verwendungszweck, abfragen);
  for (const QString& abfrage : abfragen) {
    // Only the first row of each query is used, and a query that finds nothing adds no row to the
    // list.
    QSqlQuery query = noxGlobals->Run(abfrage);
    if (!query.next())
      continue;
    const int einsatzID = query.value(QStringLiteral("EinsatzID")).toInt();
    auto* zeile = new QTreeWidgetItem(
        liste, {QString(), ZahlungStatusText(einsatzID, query.value(QStringLiteral("TBStatusNeu")).toInt(), 0),
                query.value(QStringLiteral("TBAnzeige")).toString(), query.value(QStringLiteral("Titel")).toString(),
                query.value(QStringLiteral("Betreiber")).toString(),
                TnoxValueText::FormatNumber(QStringLiteral("0.00"),
                                            TnoxDezimal::FromVariant(query.value(QStringLiteral("Restbetrag"))))});
    zeile->setData(0, Qt::UserRole, einsatzID);
    zeile->setCheckState(0, Qt::Unchecked);
    zeile->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TZEAssistentForm::OKButtonClick()
{
  // Cleared before the checks, so that after an OK that stops early the caller does not read
  // payments of an earlier one.
  fNeueZahlungen.clear();
  QList<int> einsaetze;
  for (int i = 0; i < fUi->EinsatzListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* zeile = fUi->EinsatzListView->topLevelItem(i);
    if (zeile->checkState(0) == Qt::Checked)
      einsaetze.append(zeile->data(0, Qt::UserRole).toInt());
  }
  // The receipt can disappear while the dialog is open, so it is looked up once more before
  // anything is paid. If the query fails or the receipt is gone, the method returns without
  // closing the dialog and the ticks stay.
  bool vorhanden = false;
  if (!RunStep([&] {
        vorhanden = ExecSQL(QStringLiteral("SELECT count(*) FROM qryZahlungseingang WHERE ZahlungseingangID = ?"),
                            {ZahlungseingangID})
                    > 0;
      }))
    return;
  if (!vorhanden) {
    noxFormServices().ShowMessage(QStringLiteral("Der Zahlungseingang ist nicht mehr vorhanden."));
    return;
  }
  const QDate datum = fUi->DatumFrame->Belegdatum();
  for (int i = 0; i < einsaetze.size(); ++i) {
    const int zahlungID = ZahlungAusTBerzeugen(ZahlungseingangID, einsaetze[i], datum);
    // 0 stands for a payment that failed and whose message has already been shown. It is left out
    // of the result, and the loop goes on.
    if (zahlungID > 0)
      fNeueZahlungen.append(zahlungID);
    // Set before the call, because the question reads it to decide whether to offer "OK für Alle":
    // with three ticked rows it is true for i = 0 and 1 and false for i = 2.
    Lauf.WeitereFolgen = i + 1 < einsaetze.size();
    BetreiberFuerZEermitteln(ZahlungseingangID, einsaetze[i], Lauf, this);
  }
  done(QDialog::Accepted);
}
