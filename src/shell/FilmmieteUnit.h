#pragma once
// The film rent of a settlement, shared by the data module and the settlement.

#include "framework/util/noxBetrag.h"

// Net = Kasse − FFA − MwStEnthalten; the film rent is the guarantee when it is larger than
// net × rate, else net × rate, exact and rounded to cents half away from zero.
TnoxBetrag Filmmiete(const TnoxBetrag& Kasse, const TnoxBetrag& FFA, const TnoxBetrag& MwStEnthalten,
                     const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie);
