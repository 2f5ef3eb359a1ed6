/*
 * Puts the engine's payment and operator takeover behind calls that report success by their return
 * value and turn an exception into a text for the user. The takeover has two steps:
 * BetreiberUebernahmeFragen settles what is to be done and returns it as a TBetreiberUebernahme,
 * then BetreiberUebernehmen writes it. The asking step lets its exceptions through, and
 * BetreiberFuerZEermitteln catches those of both steps. The caller keeps one
 * TBetreiberUebernahmeLauf over several calls, so that an "OK für Alle" also decides the
 * engagements that follow.
 */
#include "payments/module/ZahlungAusTBDialoge.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"
#include "shell/DatabaseErrorUnit.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

namespace {

// the user reads the reason of a failure after this word
const QString kFehler = QStringLiteral("Fehler: ");

} // namespace

int ZahlungAusTBerzeugen(int zahlungseingangID, int einsatzID, const QDate& buchungsdatum, QString* fehler)
{
  // The handlers only store the text. It is handed over or shown after them, when the objects of
  // the failed call have been unwound.
  QString text;
  try {
    return ZahlungAusTBSchreiben(*noxGlobals, zahlungseingangID, einsatzID, buchungsdatum);
  } catch (const ENoxError& e) {
    // nothing left is no fault of the program: it is said as it is
    text = e.Message() == kKeinRestbetragMehr ? e.Message() : kFehler + DatabaseErrorText(e);
  } catch (const std::exception& e) {
    text = kFehler + DatabaseErrorText(e);
  }
  if (fehler)
    *fehler = text;
  else
    noxFormServices().ShowMessage(text);
  return 0;
}

// ---- operator takeover ---------------------------------------------------------------------------

TBetreiberUebernahme BetreiberUebernahmeFragen(TnoxGlobals& session, int zahlungseingangID, int einsatzID,
                                               TBetreiberUebernahmeLauf& lauf, QWidget* parent)
{
  TBetreiberUebernahme ergebnis;
  ergebnis.ZahlungseingangID = zahlungseingangID;
  const QVariantList ze = ExecSQLRow(
      session, QStringLiteral("SELECT BetreiberID, Kontoinhaber FROM qryZahlungseingang WHERE ZahlungseingangID = ?"),
      {zahlungseingangID});
  // A receipt that no longer exists gives an empty row and ends here like one that already has an
  // operator. A null BetreiberID converts to 0 and so counts as no operator.
  if (ze.isEmpty() || ze.value(0).toInt() != 0)
    return ergebnis;
  const int betreiberID =
      ExecSQLInt(session, QStringLiteral("SELECT BetreiberID FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
  if (betreiberID <= 0)
    return ergebnis;
  // This is the preset that lauf.Frage receives and may change through the reference. When the
  // window is shown instead, its check box replaces the value.
  bool stammdaten = true;
  if (lauf.FuerAlle) {
    stammdaten = lauf.StammdatenFuerAlle;
  } else {
    // a question inside an open transaction would hold its locks while the user reads it
    if (session.InTransaction())
      throw ENoxError(QStringLiteral("Die Übernahme des Betreibers wird vor der Transaktion erfragt."));
    const QString betreiber =
        ExecSQLString(session, QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?"), {betreiberID});
    const QString kontoinhaber = ze.value(1).toString();
    int antwort = QDialog::Rejected;
    if (lauf.Frage) {
      antwort = lauf.Frage(betreiber, kontoinhaber, lauf.WeitereFolgen, stammdaten);
    } else {
      TZEBetreiberUebernehmenForm form(parent);
      form.BetreiberLabel()->setText(QStringLiteral("Aus TB ermittelter Betreiber: ") + betreiber);
      form.KontoinhaberLabel()->setText(QStringLiteral("Aus ZE ermittelter Kontoinhaber: ") + kontoinhaber);
      form.SetOKFuerAlleVisible(lauf.WeitereFolgen);
      antwort = form.exec();
      stammdaten = form.StammdatenCheckBox()->isChecked();
    }
    // "OK für Alle" stores the consent together with the state of the check box and then takes
    // over like a plain OK. A refusal is not stored, so the next engagement of the run asks again.
    if (antwort == kZEOKFuerAlle) {
      lauf.FuerAlle = true;
      lauf.StammdatenFuerAlle = stammdaten;
    } else if (antwort != QDialog::Accepted) {
      return ergebnis;
    }
  }
  ergebnis.BetreiberID = betreiberID;
  ergebnis.Stammdaten = stammdaten;
  return ergebnis;
}

bool BetreiberFuerZEermitteln(int zahlungseingangID, int einsatzID, TBetreiberUebernahmeLauf& lauf, QWidget* parent)
{
  QString text;
  try {
    const TBetreiberUebernahme uebernahme =
        BetreiberUebernahmeFragen(*noxGlobals, zahlungseingangID, einsatzID, lauf, parent);
    // Called without testing the ID first, so BetreiberUebernehmen also receives the answers whose
    // BetreiberID stayed 0. The return value below tells the two cases apart.
    BetreiberUebernehmen(*noxGlobals, uebernahme);
    return uebernahme.BetreiberID > 0;
  } catch (const std::exception& e) {
    text = kFehler + DatabaseErrorText(e);
  }
  noxFormServices().ShowMessage(text);
  return false;
}
