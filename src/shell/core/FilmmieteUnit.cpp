#include "shell/core/FilmmieteUnit.h"

TnoxBetrag FilmmieteAusBasis(const TnoxBetrag& basis, const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie)
{
  // The guarantee is the floor of the rent: it is compared with the share, not with the basis.
  // Comparing with the share rounded to cents decides as the exact share would, because the
  // guarantee is whole cents.
  const TnoxBetrag anteil = basis * LMSatz;
  return LMGarantie > anteil ? LMGarantie : anteil;
}

TnoxBetrag Filmmiete(const TnoxBetrag& Kasse, const TnoxBetrag& FFA, const TnoxBetrag& MwStEnthalten,
                     const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie)
{
  return FilmmieteAusBasis(Kasse - FFA - MwStEnthalten, LMSatz, LMGarantie);
}
