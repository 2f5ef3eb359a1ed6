// The program's named codes against the database that stores them: every code the program names
// is one the database has (a lookup row, a label of its views, a value its checks accept), and the
// database has no code of these kinds that the program does not name. A code added or renumbered on
// one side only fails here rather than in a statement that quietly matches nothing.

#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/util/noxCodes.h"

#include <algorithm>
#include <vector>

namespace {

class TSchemaCodes : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // True when the text converts to the type: a domain's checks run on the cast.
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION pg_temp.fnPasst(p_wert text, p_typ text) RETURNS boolean "
                                  "LANGUAGE plpgsql AS $$ BEGIN EXECUTE format('SELECT %L::%s', p_wert, p_typ); "
                                  "RETURN true; EXCEPTION WHEN others THEN RETURN false; END $$"));
  }

  // The codes as the server lists them: "1,3,5", ascending.
  template <typename E, std::size_t N>
  static QString Liste(const E (&codes)[N])
  {
    std::vector<int> zahlen;
    for (const E code : codes)
      zahlen.push_back(noxCode(code));
    std::sort(zahlen.begin(), zahlen.end());
    QStringList teile;
    for (const int zahl : zahlen)
      teile << QString::number(zahl);
    return teile.join(QLatin1Char(','));
  }

  // The values from -5 to 100 that pass `bedingung` over `spalte`, ascending.
  static QString Erlaubt(const QString& spalte, const QString& bedingung)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(%1::text, ',' ORDER BY %1) FROM "
                                        "generate_series(-5, 100) %1 WHERE %2")
                             .arg(spalte, bedingung));
  }

  // The values a domain accepts.
  static QString DomainErlaubt(const QString& domain)
  {
    return Erlaubt(QStringLiteral("wert"), QStringLiteral("pg_temp.fnPasst(wert::text, '%1')").arg(domain));
  }

  // The values a table's check on one column accepts, read from the check itself.
  static QString CheckErlaubt(const QString& tabelle, const QString& spalte)
  {
    const QString check = ExecSQLString(QStringLiteral("SELECT pg_get_constraintdef(c.oid) FROM pg_constraint c "
                                                       "WHERE c.conrelid = ?::regclass AND c.contype = 'c' "
                                                       "AND pg_get_constraintdef(c.oid) ILIKE '%' || ? || '%'"),
                                        {tabelle, spalte});
    EXPECT_TRUE(check.startsWith(QStringLiteral("CHECK "))) << check.toStdString();
    return Erlaubt(spalte.toLower(), check.mid(6));
  }
};

TEST_F(TSchemaCodes, ProgramAndDatabaseNameTheSameCodes)
{
  struct TCase
  {
    const char* Was;
    QString Programm;
    QString Datenbank;
  };
  const TCase cases[] = {
      {"Verrechnungart rows", Liste(kAlleVerrechnungarten),
       ExecSQLString(QStringLiteral("SELECT string_agg(VerrechnungartID::text, ',' ORDER BY VerrechnungartID) "
                                    "FROM Verrechnungart"))},
      {"qryTBStatusNeu labels", Liste(kAlleTBStatusNeu),
       ExecSQLString(QStringLiteral("SELECT string_agg(TBStatusNeuID::text, ',' ORDER BY TBStatusNeuID) "
                                    "FROM qryTBStatusNeu"))},
      {"qryReStatus labels", Liste(kAlleReStatus),
       ExecSQLString(QStringLiteral("SELECT string_agg(ReStatusID::text, ',' ORDER BY ReStatusID) FROM qryReStatus"))},
      {"domain Rechnungsstatus", Liste(kAlleReStatus), DomainErlaubt(QStringLiteral("Rechnungsstatus"))},
      {"domain Druckart", Liste(kAlleDruckarten), DomainErlaubt(QStringLiteral("Druckart"))},
      {"check of Fibu.GruppeID", Liste(kAlleFibuGruppen),
       CheckErlaubt(QStringLiteral("fibu"), QStringLiteral("GruppeID"))},
      // the delivered system folders; a customer's own folders are numbered from 900000 on
      {"system folders", Liste(kAlleRADOOrdner),
       ExecSQLString(QStringLiteral("SELECT string_agg(RADOFolderID::text, ',' ORDER BY RADOFolderID) FROM "
                                    "RADOFolder WHERE RADOFolderID = ? OR (RADOParentFolderID = ? "
                                    "AND RADOFolderID < 900000)"),
                     {noxCode(noxRADOOrdner::System), noxCode(noxRADOOrdner::System)})},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.Datenbank, c.Programm) << c.Was;
}

// The interest kind is also found by its name, by the item dialog and by the receipt booking's
// database routines; name and number must stay one row.
TEST_F(TSchemaCodes, InterestKindIsTheRowNamedVerzugzins)
{
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT VerrechnungartID FROM Verrechnungart WHERE Verrechnungart = ?"),
                       {QStringLiteral("Verzugzins")}),
            noxCode(noxVerrechnungart::Verzugszins));
}

} // namespace
