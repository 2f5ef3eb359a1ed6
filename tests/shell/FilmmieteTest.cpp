// The film rent: the guarantee when it is larger than the distributor's share of the net, else the
// share, in cents rounded half away from zero.

#include "shell/core/FilmmieteUnit.h"

#include <gtest/gtest.h>

namespace {

TEST(Filmmiete, GuaranteeOrShareOfTheNet)
{
  struct TCase
  {
    const char *Kasse, *FFA, *MwSt, *Satz, *Garantie, *Expected;
  };
  const TCase cases[] = {
      {"1000", "0", "100", "0.5", "300", "450.00"},
      // the guarantee is compared with the share (450), not with the net (900)
      {"1000", "0", "100", "0.5", "600", "600.00"},
      {"1000", "0", "100", "0.5", "900", "900.00"},
      {"1000", "0", "100", "0.5", "450", "450.00"},
      {"1000", "25.50", "100", "0.5", "0", "437.25"},
      // odd cents: half a cent rounds away from zero
      {"10.01", "0", "0", "0.5", "0", "5.01"},
      {"100.03", "0", "0", "0.333333", "0", "33.34"},
      {"12.34", "0.01", "0", "0.475", "0", "5.86"}, // 5.856750
      // a negative net gives a negative share; the guarantee still bounds it from below
      {"-10.01", "0", "0", "0.5", "-10", "-5.01"},
      {"100", "50", "70", "0.5", "0", "0.00"},
      {"100", "50", "70", "0.5", "-100", "-10.00"},
  };
  for (const auto& c : cases) {
    const TnoxBetrag rent =
        Filmmiete(TnoxBetrag::FromText(QString::fromLatin1(c.Kasse)), TnoxBetrag::FromText(QString::fromLatin1(c.FFA)),
                  TnoxBetrag::FromText(QString::fromLatin1(c.MwSt)), TnoxSatz::FromText(QString::fromLatin1(c.Satz)),
                  TnoxBetrag::FromText(QString::fromLatin1(c.Garantie)));
    EXPECT_EQ(rent.ToText(), QString::fromLatin1(c.Expected))
        << c.Kasse << " - " << c.FFA << " - " << c.MwSt << " at " << c.Satz << ", guarantee " << c.Garantie;
  }
}

} // namespace
