#pragma once
// The seven sums below the engagement list as they must read: each the sum over the rows the list
// shows, formatted as the rows show their figures.

#include "engagements/EinsatzListeUnit.h"

#include <QtCore/QStringList>

inline QStringList EinsatzSummenDerZeilen(const TEinsatzListeModel& liste)
{
  qint64 besucher = 0;
  TnoxBetrag kasse, filmmiete, nebenkosten, zahlung, restbetrag;
  for (int i = 0; i < liste.Count(); ++i) {
    const TEinsatzListenZeile& z = liste.Zeile(i);
    besucher += z.Besucher;
    kasse += z.Kasse;
    filmmiete += z.Filmmiete;
    nebenkosten += z.Nebenkosten;
    zahlung += z.Zahlung;
    restbetrag += z.Restbetrag;
  }
  return {EinsatzAnzahlText(liste.Count()), EinsatzAnzahlText(besucher),    EinsatzBetragText(kasse),
          EinsatzBetragText(filmmiete),     EinsatzBetragText(nebenkosten), EinsatzBetragText(zahlung),
          EinsatzBetragText(restbetrag)};
}
