/*
 * Carries out the cancelling, restoring, deleting and writing off of receipts and the deleting of
 * one payment, as free functions on the receipt window passed in. Each one checks that there is
 * something to act on, asks the user and then changes the database inside RunStep. A no or a
 * failed step ends the function, so the window is read again only after a change that went
 * through. Ids are taken from the window before the question and used for the statement after it.
 */
#include "payments/module/ZahlungseingangStornoAktionen.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"

#include "ui_ZahlungseingangDetailPanel.h"

#include <QtWidgets/QLabel>

namespace {

// The questions and statements below read the id, the detail's labels and its record, so all three
// conditions must hold: a receipt is active, its detail is open and the record has been read.
bool AktiverZahlungseingang(const TZahlungseingangDisplayForm& form)
{
  return form.ActiveItem > 0 && form.DetailActive() && !form.DetailRecord().isEmpty();
}

// The receipt as the detail shows it: the question names what the user sees.
QString Belegnummer(const TZahlungseingangDisplayForm& form)
{
  return form.Detail().BelegnummerLabel->text();
}

} // namespace

// ---- actions --------------------------------------------------------------------------------------

void ZEStornierenAusfuehren(TZahlungseingangDisplayForm& form)
{
  if (form.RefuseMultiDelete() || !AktiverZahlungseingang(form))
    return;
  const int id = form.ActiveItem;
  const Ui::ZahlungseingangDetailPanel& d = form.Detail();
  const QString frage = QStringLiteral("Wollen Sie den Zahlungseingang '") + Belegnummer(form)
                        + QStringLiteral("'\nvon ") + d.BetreiberLabel->text() + QStringLiteral("\nvom ")
                        + d.BelegdatumLabel->text() + QStringLiteral(" über €") + d.BetragLabel->text()
                        + QStringLiteral("\nmit allen davon abgeleiteten Zahlungen wirklich stornieren?");
  if (!noxFormServices().AskYesNo(frage, QStringLiteral("Stornieren")))
    return;
  // The number is kept from before the step, for the message that may follow it.
  const QString beleg = Belegnummer(form);
  QStringList gedruckt;
  if (!RunStep([&] { gedruckt = ZahlungseingangStornieren(*noxGlobals, id); }))
    return;
  // An empty list means that no printed notice is affected, and the cancelling then ends without a
  // message; otherwise each notice stands on its own line.
  if (!gedruckt.isEmpty())
    noxFormServices().ShowMessage(QStringLiteral("Der Zahlungseingang '") + beleg
                                  + QStringLiteral("' ist storniert, die Verzugszinsen seiner Zahlungen sind "
                                                   "zurückgenommen.\nDiese Verzugszinsmitteilungen waren bereits "
                                                   "gedruckt und müssen von Hand berichtigt werden:\n")
                                  + gedruckt.join(QLatin1Char('\n')));
  // the list as it is now, the receipt chosen again where it is still listed, with its new state
  if (!form.TryRefreshList())
    return;
  // A cancelled receipt is no longer open and so drops out of a list of open receipts; RowOfID is
  // then negative and no row is chosen.
  if (form.ListModel().RowOfID(id) >= 0) {
    form.SelectListItem(id);
    form.ListViewClick();
  }
  form.RefreshDetail();
}

void ZEStornoAufhebenAusfuehren(TZahlungseingangDisplayForm& form)
{
  // The second condition keeps the question away from a receipt that is not cancelled.
  if (!AktiverZahlungseingang(form) || !form.Storniert())
    return;
  const int id = form.ActiveItem;
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie die Stornierung des Zahlungseingang '") + Belegnummer(form)
                                      + QStringLiteral("' aufheben?"),
                                  QStringLiteral("Storno aufheben")))
    return;
  if (!RunStep([&] { ZahlungseingangStornoAufheben(*noxGlobals, id); }))
    return;
  // The window lets go of the receipt before the list is read, so this function does not choose it
  // again as cancelling does.
  form.ActiveItem = -1;
  form.TryRefreshList();
}

void ZELoeschenAusfuehren(TZahlungseingangDisplayForm& form)
{
  if (form.RefuseMultiDelete() || !AktiverZahlungseingang(form))
    return;
  const int id = form.ActiveItem;
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Zahlungseingang '") + Belegnummer(form)
                                      + QStringLiteral("' löschen?"),
                                  QStringLiteral("Löschen")))
    return;
  if (!RunStep([&] { ZahlungseingangLoeschen(*noxGlobals, id); }))
    return;
  // The id no longer exists in the database. With -1 the check at the top of these functions
  // fails, so none of them can act on the deleted receipt.
  form.ActiveItem = -1;
  form.TryRefreshList();
}

void ZEAusbuchenAusfuehren(TZahlungseingangDisplayForm& form)
{
  if (!AktiverZahlungseingang(form))
    return;
  // The active receipt only supplies the operator: the sum, the question and the writing off cover
  // that operator's receipts, not just this one.
  const int betreiberID = form.DetailRecord().value(QStringLiteral("BetreiberID")).toInt();
  const QString betreiber = form.DetailRecord().value(QStringLiteral("Betreiber")).toString();
  std::optional<TnoxBetrag> summe;
  if (!RunStep([&] { summe = AusbuchbareRestbetraege(*noxGlobals, betreiberID); }))
    return;
  // No value means that there is no remainder within the tolerance, which is kept apart from a sum
  // that happens to be 0.
  if (!summe) {
    noxFormServices().ShowMessage(QStringLiteral("Bei ") + betreiber + QStringLiteral(" sind keine Restbeträge (bis ")
                                  + kAusbuchenToleranz + QStringLiteral("€) zum Ausbuchen vorhanden"));
    return;
  }
  // the total as the server writes it, beside the tolerance as it stands
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie sämtliche Restbeträge der Zahlungseingänge von\n")
                                      + betreiber + QStringLiteral(",\ndie kleiner oder gleich ") + kAusbuchenToleranz
                                      + QStringLiteral("€ sind (insgesamt ") + summe->ToText()
                                      + QStringLiteral("€), ausbuchen?"),
                                  QStringLiteral("Achtung!")))
    return;
  RunStep([&] { RestbetraegeAusbuchen(*noxGlobals, betreiberID); });
}

void ZEZahlungLoeschenAusfuehren(TZahlungseingangDisplayForm& form)
{
  const int row = form.AktuelleZahlung();
  // Payments of a cancelled receipt stay as they are; the row is -1 when no payment is current.
  if (row < 0 || form.Storniert())
    return;
  // The grid's row is used as the index into Zahlungen(), so both must keep the same order. The id
  // is fixed before the question is asked.
  const int zahlungID = form.Zahlungen()[static_cast<size_t>(row)].ID("ZahlungID");
  if (!noxFormServices().AskYesNo(QStringLiteral("Zahlung wirklich löschen?"), QStringLiteral("Zahlung")))
    return;
  if (!RunStep(
          [&] { ExecSQLCommand(*noxGlobals, QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ?"), {zahlungID}); }))
    return;
  // Reads the detail again so that the deleted payment does not stay on show.
  form.RefreshDetail();
}
