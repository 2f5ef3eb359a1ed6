#pragma once
// The film rent of a settlement, shared by the data module and the settlement.

#include "framework/util/noxBetrag.h"

// The rule of the film rent: the guarantee when it is larger than basis × rate, else basis × rate,
// exact and rounded to cents half away from zero. A guarantee equal to the share gives the share.
TnoxBetrag FilmmieteAusBasis(const TnoxBetrag& basis, const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie);

// The same with the basis Kasse − FFA − MwStEnthalten.
TnoxBetrag Filmmiete(const TnoxBetrag& Kasse, const TnoxBetrag& FFA, const TnoxBetrag& MwStEnthalten,
                     const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie);
