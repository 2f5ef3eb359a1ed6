#include "settlement/ETransferZuweisenDialoge.h"

#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "settlement/ETransferZuweisenDatenUnit.h"
#include "settlement/engine/ETransferZuweisungUnit.h"

namespace {

// The batch offer: the dialog shows only the engagement; on OK the batch is made.
TeTransferZuweisenErgebnis StapelAnbieten(TnoxGlobals& session, int abrechnungID, int einsatzID, QWidget* parent)
{
  TeTransferZuweisenDatenForm dialog(session, parent);
  dialog.SetEinsatzSQLWhere(QStringLiteral(" WHERE EinsatzID = ") + QString::number(einsatzID));
  dialog.SetEinsatzID(einsatzID);
  dialog.SetAbrechnungID(abrechnungID);
  dialog.SetOKCaption(QStringLiteral("OK, Stapel machen"));
  if (dialog.exec() != QDialog::Accepted)
    return {};
  TeTransferZuweisenErgebnis ergebnis;
  if (RunStep([&] { ergebnis.MasterID = ETransferStapelMachen(session, abrechnungID, einsatzID); }))
    ergebnis.Art = TeTransferZuweisung::Stapel;
  return ergebnis;
}

} // namespace

TeTransferZuweisenErgebnis ETransferZuweisen(TnoxGlobals& session, int abrechnungID, int zielEinsatzID,
                                             const QString& einsatzWhere, QWidget* parent)
{
  if (abrechnungID < 1 || zielEinsatzID < 1)
    return {};
  int vorhanden = 0;
  bool stapelMoeglich = false;
  if (!RunStep([&] {
        vorhanden = ETransferAbrechnungDesEinsatzes(session, zielEinsatzID);
        if (vorhanden > 0 && vorhanden != abrechnungID)
          stapelMoeglich = ETransferStapelMoeglich(session, abrechnungID, vorhanden);
      }))
    return {};
  if (vorhanden == abrechnungID)
    return {};
  if (vorhanden > 0) {
    // an engagement with a statement that cannot form a batch with this one takes no other
    if (!stapelMoeglich)
      return {};
    return StapelAnbieten(session, abrechnungID, zielEinsatzID, parent);
  }

  int gewaehlt = 0;
  {
    TeTransferZuweisenDatenForm dialog(session, parent);
    dialog.SetEinsatzSQLWhere(einsatzWhere);
    dialog.SetEinsatzID(zielEinsatzID);
    dialog.SetAbrechnungID(abrechnungID);
    dialog.SetOKCaption(QStringLiteral("OK"));
    if (dialog.exec() != QDialog::Accepted)
      return {};
    gewaehlt = dialog.EinsatzID();
  }

  // the engagement chosen in the dialog gets the same check as the target: it may carry a
  // statement already, or another workstation may have assigned one to it meanwhile
  int belegt = 0;
  if (!RunStep([&] {
        belegt = ETransferZuordnen(session, abrechnungID, gewaehlt);
        if (belegt > 0)
          stapelMoeglich = ETransferStapelMoeglich(session, abrechnungID, belegt);
      }))
    return {};
  if (belegt == 0) {
    RunStep([&] {
      ETransferErneutUeberpruefen(session, QStringLiteral(" WHERE AbrechnungID = ") + QString::number(abrechnungID));
    });
    return {TeTransferZuweisung::Zugewiesen, 0};
  }
  if (!stapelMoeglich) {
    noxFormServices().ShowWarning(ETransferKeinStapelText(), QStringLiteral("Zuweisen"));
    return {};
  }
  return StapelAnbieten(session, abrechnungID, gewaehlt, parent);
}
