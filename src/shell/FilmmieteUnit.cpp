#include "shell/FilmmieteUnit.h"

TnoxBetrag Filmmiete(const TnoxBetrag& Kasse, const TnoxBetrag& FFA, const TnoxBetrag& MwStEnthalten,
                     const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie)
{
  const TnoxBetrag netto = Kasse - FFA - MwStEnthalten;
  const TnoxBetrag anteil = netto * LMSatz;
  // The guarantee is the floor of the rent: it is compared with the share, not with the net.
  return LMGarantie > anteil ? LMGarantie : anteil;
}
