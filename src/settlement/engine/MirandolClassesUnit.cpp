/*
 * Splits the income of a film's engagements between distributor and licensor, and records each
 * run. TLizenzabrechnung::Execute wraps a run in one transaction: engagements are collected in a
 * temporary table, their journal rows stamped and summed, and the shares written by one update.
 * Films with a guarantee, a minimum or a script then pass row by row through TEinsatz, which
 * applies the script or LizenzRegeln. Those rows share one set of running totals, so their order
 * matters. Marking and the totals row come last, since they need the final shares. A recalculation
 * repeats earlier runs from the oldest to the newest.
 */
#include "settlement/engine/MirandolClassesUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/core/LizenzSperreUnit.h"

#include <QtCore/QHash>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <exception>
#include <optional>

namespace settlement {

namespace {

// Rates are fractions held in millionths: this is 1, or 100 percent, and 400000 millionths would
// be 40 percent.
const TnoxSatz kEins = TnoxSatz::FromMillionths(1000000);

int Flag(int value)
{
  // A script or a row may deliver any integer, such as -1; the rules and the stored columns get
  // just 0 or 1.
  return value != 0 ? 1 : 0;
}

// Journal sums of a licence row, each in a net and a gross column (<Name>Netto, <Name>Brutto): the
// journal group and the kind of settlement item within that group (none: all of them).
struct TFibuSumme
{
  // The stem must match the table's columns: with Netto or Brutto added it names both the column
  // of the temporary sums and the one in Lizenzabrechnung.
  const char* Name;
  noxFibuGruppe Gruppe;
  std::optional<noxVerrechnungart> Belegart;
};

// The last entry names no kind, so its sum already contains RZ, VPF and the other kinds of that
// group and must not be added to them. An entry added here enters the summing query and the update
// without further code.
const TFibuSumme kSummen[] = {
    {"Theater", noxFibuGruppe::Kasse, {}},
    {"Filmmiete", noxFibuGruppe::Filmmiete, {}},
    {"Nebenkosten", noxFibuGruppe::Nebenkosten, {}},
    {"RZ", noxFibuGruppe::Verrechnung, noxVerrechnungart::RZ},
    {"VPF", noxFibuGruppe::Verrechnung, noxVerrechnungart::VPF},
    {"Zuschlag3D", noxFibuGruppe::Verrechnung, noxVerrechnungart::Zuschlag3D},
    {"BumaGima", noxFibuGruppe::Verrechnung, noxVerrechnungart::BumaGima},
    {"BumaSecam", noxFibuGruppe::Verrechnung, noxVerrechnungart::BumaSecam},
    {"Skonto", noxFibuGruppe::Verrechnung, noxVerrechnungart::Skonto},
    {"Verrechnung", noxFibuGruppe::Verrechnung, {}},
};

// The totals row's sums, in the table's column order, over qryLizenzabrechnungV2.
const char* const kSummeAESpalten[][2] = {
    {"SummeTheaterBrutto", "TheaterBrutto"},
    {"SummeTheaterNetto", "TheaterNetto"},
    {"SummeFilmmieteNetto", "FilmmieteNetto"},
    {"SummeFilmmieteBrutto", "FilmmieteBrutto"},
    {"SummeNebenkostenNetto", "NebenkostenNetto"},
    {"SummeNebenkostenBrutto", "NebenkostenBrutto"},
    {"SummeVerrechnungNetto", "VerrechnungNetto"},
    {"SummeVerrechnungBrutto", "VerrechnungBrutto"},
    {"SummeRZNetto", "RZNetto"},
    {"SummeRZBrutto", "RZBrutto"},
    {"SummeVPFNetto", "VPFNetto"},
    {"SummeVPFBrutto", "VPFBrutto"},
    {"SummeZuschlag3DNetto", "Zuschlag3DNetto"},
    {"SummeZuschlag3DBrutto", "Zuschlag3DBrutto"},
    {"SummeBumaSecamNetto", "BumaSecamNetto"},
    {"SummeBumaSecamBrutto", "BumaSecamBrutto"},
    {"SummeBumaGimaNetto", "BumaGimaNetto"},
    {"SummeBumaGimaBrutto", "BumaGimaBrutto"},
    {"SummeRechnungsbetragNetto", "RechnungsbetragNetto"},
    {"SummeRechnungsbetragBrutto", "RechnungsbetragBrutto"},
    {"SummeLMGarantie", "LMGarantie"},
    {"SummeAnteilGesamt", "AnteilGesamt"},
    {"SummeVerleihBrutto", "VerleihBrutto"},
    {"SummeAnteilLizenzgeber", "AnteilLizenzgeber"},
    {"SummeAnteilVerleih", "AnteilVerleih"},
    {"SummeFrachtNetto", "FrachtNetto"},
    {"SummeFrachtBrutto", "FrachtBrutto"},
    {"SummeDiversNetto", "DiversNetto"},
    {"SummeDiversBrutto", "DiversBrutto"},
    {"SummeVerzugszins", "Verzugszins"},
    {"SummeVerzugszinsBrutto", "VerzugszinsBrutto"},
    {"SummeAusbuchung", "Ausbuchung"},
    {"SummeAusbuchungBrutto", "AusbuchungBrutto"},
    {"SummeFreikartenNetto", "FreikartenNetto"},
    {"SummeFreikartenBrutto", "FreikartenBrutto"},
    {"SummeSkontoNetto", "SkontoNetto"},
    {"SummeSkontoBrutto", "SkontoBrutto"},
};

// A column name of the licence table built from a kind's stem: a quoted identifier in the lower
// case in which the table's columns were created.
QString SpaltenName(const QString& stamm, const QString& endung)
{
  QString name = (stamm + endung).toLower();
  // A quote inside the stem is doubled, so the whole text stays one identifier: a"b with Netto
  // becomes "a""bnetto".
  name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + name + QLatin1Char('"');
}

// "Second" comparisons of licence dates: stored values may carry milliseconds.
const QString kSekunde = QStringLiteral("date_trunc('second', CAST(? AS timestamp))");

// The placeholders must match the parameter list built in Ausfuehren: licence date and film for a
// recalculation; paid-up-to date, film and, if above 0, the company for a first run.
QString SelectionSQL(bool neuberechnen, int firmaID)
{
  const QString spalten =
      QStringLiteral("INSERT INTO tmp_LizExecute (EinsatzID, FirmaReihenfolge, TBJahr, TBNr, TBWoche, FilmID, "
                     "Bezahltdatum, LMSatz, LMGarantie) SELECT q.EinsatzID, q.FirmaReihenfolge, q.TBJahr, q.TBNr, "
                     "q.TBWoche, q.FilmID, q.Bezahltdatum, q.LMSatz, q.LMGarantie FROM qryEinsatz q ");
  // A recalculation finds its engagements by the licence date the earlier run left on them, and
  // the join drops those without a licence row. It returns before the company filter, so firmaID
  // has no effect here.
  if (neuberechnen)
    return spalten
           + QStringLiteral("JOIN Lizenzabrechnung l ON l.EinsatzID = q.EinsatzID WHERE date_trunc('second', "
                            "q.Lizenzdatum) = ")
           + kSekunde + QStringLiteral(" AND q.FilmID = ?");
  // "Before the date plus one day" includes the whole last day: with 31 March, a payment stamped
  // 31 March 23:59 is still selected. Engagements without a paid date fail the comparison and stay
  // out.
  QString sql = spalten
                + QStringLiteral("WHERE (q.TBStatusNeu = 6 OR (q.TBStatusNeu <> 8 AND q.NurVerzugszins <> 0)) "
                                 "AND q.Bezahltdatum < CAST(? AS date) + 1 AND q.FilmID = ?");
  if (firmaID > 0)
    sql += QStringLiteral(" AND q.FirmaID = ?");
  return sql;
}

} // namespace

// ---- the rules ----------------------------------------------------------------------------------

TLizenzAnteile LizenzRegeln(const TLizenzBedingungen& b)
{
  // The rules are tried from top to bottom and the first that fits decides, so their order is part
  // of the result.
  const TnoxBetrag g = b.AnteilGesamt;
  const TnoxSatz p = b.ProzentLizenzgeber;
  // The distributor's rate is the complement of the licensor's: 0.4 for the licensor leaves 0.6.
  const TnoxSatz q = TnoxSatz::FromMillionths(kEins.Millionths() - p.Millionths());
  const TnoxBetrag gv = b.GarantieVerleih;
  const TnoxBetrag gl = b.GarantieLizenzgeber;
  const bool w1 = b.GarantieNurErsteWoche != 0;
  const bool fa = b.Festanteil != 0;
  const TnoxBetrag null;
  // Both helpers fix one share and give the other side the remainder, so the two shares add up to
  // the total to the cent, whatever was rounded.
  const auto verleih = [&g](const TnoxBetrag& v) { return TLizenzAnteile{v, g - v}; };
  const auto lizenzgeber = [&g](const TnoxBetrag& l) { return TLizenzAnteile{g - l, l}; };

  // With neither a percentage nor a guarantee the licensor has no claim, and the distributor keeps
  // the total.
  if (p == TnoxSatz() && gl == null)
    return verleih(g);
  // At 100 percent the licensor gets the total, provided no distributor's guarantee applies: there
  // is none, or it counts for the first week alone and this is a later one.
  if (p == kEins && (gv == null || (gv > null && w1 && b.TBWoche > 1)))
    return lizenzgeber(g);
  // A total below the minimum stays with the distributor. The comparison is strict, so a total
  // exactly equal to the minimum goes on to the split.
  if (b.Mindestnetto > g)
    return verleih(g);
  // A guarantee above the total takes all there is: with a total of 800 and a guarantee of 1000
  // the distributor gets 800 and the licensor 0.
  if (gv > g && (!w1 || b.TBWoche == 1))
    return verleih(g);
  // the distributor's guarantee of the first week does not count in later weeks
  if (w1 && b.TBWoche != 1)
    return verleih(RoundDecimals(2, g * q));
  // With Festanteil the guarantee comes off first and just the rest is split. For a total of 1000,
  // a guarantee of 200 and a licensor's rate of 0.4 that is 800 * 0.6 + 200 = 680; without it,
  // 1000 * 0.6 = 600.
  const TnoxBetrag v = fa ? RoundDecimals(2, (g - gv) * q) + gv : RoundDecimals(2, g * q);
  const TnoxBetrag l = g - v;
  // The percentage split meets both guarantees and stands as it is.
  if (gv <= v && gl <= l)
    return verleih(v);
  // The distributor is raised to the guarantee at the licensor's expense: a split of 400 to 600
  // with a distributor's guarantee of 500 becomes 500 to 500, even if the licensor's guarantee was
  // 550.
  if (gv > v && gl <= l)
    return verleih(gv);
  // The licensor is raised to the guarantee unless too little would remain for the distributor.
  // Take a total of 1000, a split of 700 to 300 and a licensor's guarantee of 400, which leaves
  // 600. A distributor's guarantee of 500 fits, giving 600 to 400; one of 650 does not, giving 650
  // to 350.
  if (gv <= v && gl > l)
    return gv > g - gl ? verleih(gv) : lizenzgeber(gl);
  // both guarantees unmet: the distributor's wins
  return verleih(gv);
}

// ---- one engagement ---------------------------------------------------------------------------

const QString TEinsatz::kRoutine = QStringLiteral("Lizenzabrechnung");

// Without a row the vocabulary is registered over the fields' default values, and the totals
// reference points at the object's own set instead of a run's.
TEinsatz::TEinsatz(const QString& script) : TnoxScripterClass(script), fSummen(fEigeneSummen), fScript(script)
{
  RegisterVocabulary();
}

// The object keeps a reference to summen, so the totals must outlive it. Row and totals have to be
// in place before RegisterVocabulary, which hands the script converted values and not the fields
// themselves.
TEinsatz::TEinsatz(const QSqlRecord& row, const QString& script, bool aInitializeClassVars, TLizenzLaufSummen& summen)
    : TnoxScripterClass(script), fSummen(summen), fScript(script)
{
  Laden(row);
  // Just the first engagement of a run takes its starting totals from the row; later ones must
  // continue the totals their predecessors left.
  if (aInitializeClassVars) {
    fSummen.AnteilGesamtBisher = TnoxBetrag::FromVariant(row.value(QStringLiteral("AnteilGesamtBisher")));
    fSummen.AnteilLizenzgeberBisher = TnoxBetrag::FromVariant(row.value(QStringLiteral("AnteilLizenzgeberBisher")));
  }
  RegisterVocabulary();
}

TEinsatz::~TEinsatz() = default;

std::unique_ptr<TEinsatz> TEinsatz::Create(TnoxGlobals& session, int id, const QString& script,
                                           bool aInitializeClassVars, TLizenzLaufSummen& summen)
{
  QSqlQuery query = session.Run(QStringLiteral("SELECT * FROM qryLizenzabrechnungV2 WHERE EinsatzID = ?"), {id});
  // Taken before next(), the record has the field names but no values. If the engagement has no
  // licence row, the fields load as zero or empty instead of failing.
  QSqlRecord row = query.record();
  if (query.next())
    row = query.record();
  auto einsatz = std::make_unique<TEinsatz>(row, script, aInitializeClassVars, summen);
  // Set explicitly because an empty record would have left the key at 0.
  einsatz->EinsatzID = id;
  return einsatz;
}

void TEinsatz::Laden(const QSqlRecord& row)
{
  // The fields by name, indexed once: a row of the licence view has over a hundred fields, and the
  // record's own look-up by name compares them one by one, case-folded, for every value read.
  QHash<QString, int> spalten;
  spalten.reserve(row.count());
  for (int i = 0; i < row.count(); ++i)
    spalten.insert(row.fieldName(i).toCaseFolded(), i);
  const auto wert = [&row, &spalten](const char* name) {
    // Names are folded to one case on both sides, as the server reports unquoted columns in lower
    // case. A column the row lacks gives an invalid variant, which reads as 0 or an empty text.
    const auto spalte = spalten.constFind(QString::fromLatin1(name).toCaseFolded());
    return spalte == spalten.constEnd() ? QVariant() : row.value(*spalte);
  };
  const auto betrag = [&wert](const char* name) { return TnoxBetrag::FromVariant(wert(name)); };
  // the admissions are counts that the journal keeps in an amount column
  const auto anzahl = [&betrag](const char* name) { return int(betrag(name).Cents() / 100); };
  EinsatzID = wert("EinsatzID").toInt();
  TBNr = wert("TBNr").toInt();
  TBWoche = wert("TBWoche").toInt();
  TBJahr = wert("TBJahr").toInt();
  FilmID = wert("FilmID").toInt();
  FilmNr = wert("FilmNr").toInt();
  TerminVon = wert("TerminVon").toDateTime();
  TerminBis = wert("TerminBis").toDateTime();
  BezahltDatum = wert("Bezahltdatum").toDateTime();
  LMGarantie = betrag("LMGarantie");
  LMSatz = TnoxSatz::FromVariant(wert("LMSatz"));
  fBesucher = anzahl("Besucher");
  fBesucherBisher = anzahl("BesucherBisher");
  // The gross takings come from the column Kasse, and the script also knows them by that name.
  fTheaterBrutto = betrag("Kasse");
  fTheaterBruttoBisher = betrag("TheaterBruttoBisher");
  fTheaterNetto = betrag("TheaterNetto");
  fTheaterNettoBisher = betrag("TheaterNettoBisher");
  FilmmieteNetto = betrag("FilmmieteNetto");
  FilmmieteBrutto = betrag("FilmmieteBrutto");
  NebenkostenNetto = betrag("NebenkostenNetto");
  NebenkostenBrutto = betrag("NebenkostenBrutto");
  fRZNetto = betrag("RZNetto");
  fRZBrutto = betrag("RZBrutto");
  fVPFNetto = betrag("VPFNetto");
  fVPFBrutto = betrag("VPFBrutto");
  fZuschlag3DNetto = betrag("Zuschlag3DNetto");
  fZuschlag3DBrutto = betrag("Zuschlag3DBrutto");
  fBumaGimaNetto = betrag("BumaGimaNetto");
  fBumaGimaBrutto = betrag("BumaGimaBrutto");
  fBumaSecamNetto = betrag("BumaSecamNetto");
  fBumaSecamBrutto = betrag("BumaSecamBrutto");
  RechnungsbetragNetto = betrag("RechnungsbetragNetto");
  RechnungsbetragBrutto = betrag("RechnungsbetragBrutto");
  fAnteilGesamt = betrag("AnteilGesamt");
  VerleihBrutto = betrag("VerleihBrutto");
  fProzentLizenzgeber = TnoxSatz::FromVariant(wert("ProzentLizenzgeber"));
  GarantieLizenzgeber = betrag("GarantieLizenzgeber");
  GarantieVerleih = betrag("GarantieVerleih");
  Mindestnetto = betrag("Mindestnetto");
  GarantieNurErsteWoche = wert("GarantieNurErsteWoche").toInt();
  Festanteil = wert("Festanteil").toInt();
  Bemerkung = wert("Bemerkung").toString();
}

// The quoted names are the language in which the films' scripts are written, so renaming one
// breaks scripts that use it. Constants carry the engagement's figures into the script; variables
// are bound to members, through which ScriptAusfuehren gets the answers back.
void TEinsatz::RegisterVocabulary()
{
  AddBooleanVariable(QStringLiteral("Handled"), Handled);
  AddIntegerConstant(QStringLiteral("EinsatzID"), EinsatzID);
  AddIntegerConstant(QStringLiteral("TBNr"), TBNr);
  AddIntegerConstant(QStringLiteral("TBWoche"), TBWoche);
  AddIntegerConstant(QStringLiteral("TBJahr"), TBJahr);
  AddIntegerConstant(QStringLiteral("FilmNr"), FilmNr);
  // A missing date reaches the script as 0.0, so a script can test for it.
  AddFloatConstant(QStringLiteral("TerminVon"), TerminVon.isValid() ? DateTimeToFloat(TerminVon) : 0.0);
  AddFloatConstant(QStringLiteral("TerminBis"), TerminBis.isValid() ? DateTimeToFloat(TerminBis) : 0.0);
  AddDecimalConstant(QStringLiteral("AnteilGesamtBisher"), fSummen.AnteilGesamtBisher.ToDezimal());
  AddDecimalConstant(QStringLiteral("AnteilLizenzgeberBisher"), fSummen.AnteilLizenzgeberBisher.ToDezimal());
  AddIntegerConstant(QStringLiteral("Besucher"), fBesucher);
  AddIntegerConstant(QStringLiteral("BesucherBisher"), fBesucherBisher);
  AddDecimalConstant(QStringLiteral("TheaterNetto"), fTheaterNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("Kasse"), fTheaterBrutto.ToDezimal());
  AddDecimalConstant(QStringLiteral("TheaterBruttoBisher"), fTheaterBruttoBisher.ToDezimal());
  AddDecimalConstant(QStringLiteral("TheaterNettoBisher"), fTheaterNettoBisher.ToDezimal());
  // Filmmiete and the deductions below are net amounts, whereas Rechnungsbetrag further down is
  // the gross one.
  AddDecimalConstant(QStringLiteral("Filmmiete"), FilmmieteNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("Nebenkosten"), NebenkostenNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("RZ"), fRZNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("VPF"), fVPFNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("3D"), fZuschlag3DNetto.ToDezimal());
  // the script's name of the column pair BumaSecam
  AddDecimalConstant(QStringLiteral("BumaSacem"), fBumaSecamNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("BumaGima"), fBumaGimaNetto.ToDezimal());
  AddDecimalConstant(QStringLiteral("Rechnungsbetrag"), RechnungsbetragBrutto.ToDezimal());
  // The script works on separate decimal members, because the object's own amounts and rates have
  // types of their own that are converted before and after the run.
  AddDecimalVariable(QStringLiteral("AnteilGesamt"), vAnteilGesamt);
  AddDecimalVariable(QStringLiteral("AnteilLizenzgeber"), vAnteilLizenzgeber);
  AddDecimalVariable(QStringLiteral("ProzentLizenzgeber"), vProzentLizenzgeber);
  AddDecimalVariable(QStringLiteral("GarantieVerleih"), vGarantieVerleih);
  AddDecimalVariable(QStringLiteral("GarantieLizenzgeber"), vGarantieLizenzgeber);
  // The script's Mindestbetrag is read back into Mindestnetto.
  AddDecimalVariable(QStringLiteral("Mindestbetrag"), vMindestbetrag);
  AddIntegerVariable(QStringLiteral("GarantieNurErsteWoche"), vGarantieNurErsteWoche);
  AddIntegerVariable(QStringLiteral("Festanteil"), vFestanteil);
  AddStringVariable(QStringLiteral("Bemerkung"), vBemerkung);
}

bool TEinsatz::ScriptAusfuehren()
{
  // the script sets the terms it wants; the film's own do not apply
  Festanteil = 0;
  GarantieNurErsteWoche = 0;
  fProzentLizenzgeber = TnoxSatz();
  GarantieVerleih = TnoxBetrag();
  GarantieLizenzgeber = TnoxBetrag();
  Mindestnetto = TnoxBetrag();
  // The script starts from the computed total and the existing remark, with the terms at zero.
  // Whatever it leaves untouched is read back with these values.
  vAnteilGesamt = ScriptDezimal(fAnteilGesamt.ToDezimal());
  vAnteilLizenzgeber = {};
  vProzentLizenzgeber = {};
  vGarantieVerleih = {};
  vGarantieLizenzgeber = {};
  vMindestbetrag = {};
  vGarantieNurErsteWoche = 0;
  vFestanteil = 0;
  vBemerkung = Bemerkung;
  try {
    PascalScripter().Compile();
    // A script that compiles but lacks the expected routine is reported like an error, so the
    // engagement is not settled without its rules.
    if (!PascalScripter().RoutineExists(kRoutine)) {
      fFehler = QStringLiteral("Das Script des Films hat keine Routine \"%1\".").arg(kRoutine);
      return false;
    }
    PascalScripter().Run(kRoutine);
    // amounts to the cent and the rate to the millionth, rounded half away from zero
    fAnteilGesamt = TnoxBetrag::FromDezimal(NoxDezimal(vAnteilGesamt));
    // Counts in the end only if the script sets Handled; otherwise LizenzRegeln computes the share
    // anew.
    fAnteilLizenzgeber = TnoxBetrag::FromDezimal(NoxDezimal(vAnteilLizenzgeber));
    fProzentLizenzgeber = TnoxSatz::FromDezimal(NoxDezimal(vProzentLizenzgeber));
    GarantieVerleih = TnoxBetrag::FromDezimal(NoxDezimal(vGarantieVerleih));
    GarantieLizenzgeber = TnoxBetrag::FromDezimal(NoxDezimal(vGarantieLizenzgeber));
    Mindestnetto = TnoxBetrag::FromDezimal(NoxDezimal(vMindestbetrag));
    GarantieNurErsteWoche = vGarantieNurErsteWoche;
    Festanteil = vFestanteil;
    Bemerkung = vBemerkung;
  } catch (const EScriptError& error) {
    // Script and framework errors become a text and a false result, to which Einzeln adds the
    // engagement's number. Other exceptions pass through up to Execute.
    fFehler = QStringLiteral("Script - Error: ") + error.Message();
    return false;
  } catch (const ENoxError& error) {
    fFehler = QStringLiteral("Script - Error: ") + error.Message();
    return false;
  }
  return true;
}

bool TEinsatz::Lizenzabrechnen()
{
  // Cleared first so that a Handled from an earlier call cannot switch off the rules.
  Handled = false;
  fFehler.clear();
  GarantieNurErsteWoche = Flag(GarantieNurErsteWoche);
  Festanteil = Flag(Festanteil);
  fAnteilVerleih = TnoxBetrag();
  fAnteilLizenzgeber = TnoxBetrag();
  // Without a script, the terms loaded from the row apply as they are.
  if (!fScript.trimmed().isEmpty()) {
    if (!ScriptAusfuehren())
      return false;
    // Repeated because the script may have written other integers into the two flags.
    GarantieNurErsteWoche = Flag(GarantieNurErsteWoche);
    Festanteil = Flag(Festanteil);
  }
  if (Handled) {
    // The script has fixed the licensor's share, and the distributor gets the remainder of the
    // total, which the script may also have changed.
    fAnteilVerleih = fAnteilGesamt - fAnteilLizenzgeber;
  } else {
    TLizenzBedingungen b;
    b.AnteilGesamt = fAnteilGesamt;
    b.ProzentLizenzgeber = fProzentLizenzgeber;
    b.GarantieVerleih = GarantieVerleih;
    b.GarantieLizenzgeber = GarantieLizenzgeber;
    b.Mindestnetto = Mindestnetto;
    b.GarantieNurErsteWoche = GarantieNurErsteWoche;
    b.Festanteil = Festanteil;
    b.TBWoche = TBWoche;
    // Reached without a script, or with one that just set terms: the rules turn total, rates and
    // guarantees into the two shares.
    const TLizenzAnteile anteile = LizenzRegeln(b);
    fAnteilVerleih = anteile.Verleih;
    fAnteilLizenzgeber = anteile.Lizenzgeber;
  }
  // The totals grow only after success and then include this engagement: 1000 and 400 before, 500
  // and 200 here, so the next script sees 1500 and 600.
  fSummen.AnteilGesamtBisher += fAnteilGesamt;
  fSummen.AnteilLizenzgeberBisher += fAnteilLizenzgeber;
  return true;
}

// Belongs directly after Lizenzabrechnen: the to-date values come from the shared totals, which
// the run's next engagement changes. It just updates, so the row must exist, which Ausfuehren
// ensures.
void TEinsatz::LizenzabrechnungToDB(TnoxGlobals& session) const
{
  ExecSQLCommand(session,
                 QStringLiteral("UPDATE Lizenzabrechnung SET AnteilGesamtBisher = ?, AnteilLizenzgeberBisher = ?, "
                                "AnteilGesamt = ?, VerleihBrutto = ?, AnteilLizenzgeber = ?, ProzentLizenzgeber = ?, "
                                "GarantieVerleih = ?, GarantieNurErsteWoche = ?, GarantieLizenzgeber = ?, "
                                "Mindestnetto = ?, Bemerkung = ?, Festanteil = ? WHERE EinsatzID = ?"),
                 {fSummen.AnteilGesamtBisher.ToVariant(), fSummen.AnteilLizenzgeberBisher.ToVariant(),
                  fAnteilGesamt.ToVariant(), VerleihBrutto.ToVariant(), fAnteilLizenzgeber.ToVariant(),
                  fProzentLizenzgeber.ToVariant(), GarantieVerleih.ToVariant(), GarantieNurErsteWoche,
                  GarantieLizenzgeber.ToVariant(), Mindestnetto.ToVariant(), Bemerkung, Festanteil, EinsatzID});
}

// ---- the run ----------------------------------------------------------------------------------

TLizenzabrechnung::TLizenzabrechnung(TnoxGlobals& session, int aFirmaID, int aFilmID, const QDateTime& aMaxBezahltdatum,
                                     const QDateTime& aStempel, const QString& aGrundWarum, bool aMarkieren,
                                     bool aNeuberechnen)
    : fSession(session), fFilmID(aFilmID), fFirmaID(aFirmaID), fMarkieren(aMarkieren),
      fMaxBezahltdatum(aMaxBezahltdatum), fNeuberechnen(aNeuberechnen), fGrundWarum(aGrundWarum)
{
  // Cuts the stamp to whole seconds, so 14:05:09.730 becomes 14:05:09. The licence dates written
  // from it then equal those that the queries truncate to the second.
  const QTime zeit = aStempel.time();
  fZeitstempel = QDateTime(aStempel.date(), QTime(zeit.hour(), zeit.minute(), zeit.second()));
  QSqlQuery film = fSession.Run(QStringLiteral("SELECT Script, Kurztitel, LizVerrechnungart, GarantieVerleih, "
                                               "GarantieLizenzgeber, Mindestnetto FROM Film WHERE FilmID = ?"),
                                {aFilmID});
  if (!film.next())
    throw ENoxError(QStringLiteral("Den Film mit der Nummer %1 gibt es nicht.").arg(aFilmID));
  fScript = film.value(0).toString();
  fKurztitel = film.value(1).toString();
  // "3, 7,,9" becomes 3, 7 and 9: empty and blank entries are dropped here, while entries that are
  // no numbers are caught in Verrechnungsarten.
  for (const QString& art : film.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!art.trimmed().isEmpty())
      FAbzuegeList << art.trimmed();
  const TnoxBetrag null;
  // With no guarantee, no minimum and no script, the percentage share from the one update is
  // final, and the pass through the single engagements can be left out.
  FLizenzabrechnungFastLane = TnoxBetrag::FromVariant(film.value(3)) == null
                              && TnoxBetrag::FromVariant(film.value(4)) == null
                              && TnoxBetrag::FromVariant(film.value(5)) == null && fScript.trimmed().isEmpty();
}

TLizenzabrechnung::~TLizenzabrechnung() = default;

void TLizenzabrechnung::Status(const QString& text) const
{
  // The callback is optional, so a run can do without a display; Fortschritt tests its own in the
  // same way.
  if (Anzeige.Status)
    Anzeige.Status(text);
}

void TLizenzabrechnung::Fortschritt(int position, int maximum) const
{
  if (Anzeige.Fortschritt)
    Anzeige.Fortschritt(position, maximum);
}

QList<int> TLizenzabrechnung::Verrechnungsarten() const
{
  QList<int> arten;
  for (const QString& art : FAbzuegeList) {
    bool ok = false;
    const int id = art.toInt(&ok);
    // A bad entry stops the run. Skipping it would leave out a deduction and settle the film on
    // too high a total.
    if (!ok)
      throw ENoxError(QStringLiteral("Die Liste der Verrechnungsarten des Films \"%1\" enthält \"%2\", das ist keine "
                                     "Nummer einer Verrechnungsart.")
                          .arg(fKurztitel, art));
    arten << id;
  }
  return arten;
}

// The shared total and its gross counterpart: the net film rent less the columns of the film's
// kinds (a deduction is stored positive, a surcharge negative), and the licensor's percentage of the
// total, as assignments of the update that writes the sums: a column among the sums (`summen`, in
// lower case) is taken from them (s), any other from the row (l). The stems come from Verrechnungart
// only and enter the statement as quoted identifiers.
QString TLizenzabrechnung::AnteilGesamtSetzen(const QStringList& summen) const
{
  const auto spalte = [&summen](const QString& stamm, const QString& endung) -> QString {
    const QString name = SpaltenName(stamm, endung);
    // In an update the row's own columns still show their old values, so a sum that the same
    // statement writes must be taken from the new sums (s).
    const bool summe = summen.contains((stamm + endung).toLower());
    return QStringLiteral("COALESCE(") + (summe ? QStringLiteral("s.") : QStringLiteral("l.")) + name
           + QLatin1Char(')');
  };
  QString netto = spalte(QStringLiteral("Filmmiete"), QStringLiteral("Netto"));
  QString brutto = spalte(QStringLiteral("Filmmiete"), QStringLiteral("Brutto"));
  for (const int art : Verrechnungsarten()) {
    const QString stamm = ExecSQLString(
        fSession, QStringLiteral("SELECT COALESCE(Feldname, '') FROM Verrechnungart WHERE VerrechnungartID = ?"),
        {art});
    // A kind without a column stem cannot be deducted, so the run ends with a message that names
    // the film and the kind.
    if (stamm.trimmed().isEmpty())
      throw ENoxError(QStringLiteral("Die Verrechnungsart %1 des Films \"%2\" hat keine Spalten in der "
                                     "Lizenzabrechnung. Bitte prüfen Sie die Abzüge des Films.")
                          .arg(art)
                          .arg(fKurztitel));
    // The minus sign serves both directions: a film rent of 1000 with a deduction of 50 and a
    // surcharge stored as -30 gives 1000 - 50 + 30 = 980.
    netto += QStringLiteral(" - ") + spalte(stamm.trimmed(), QStringLiteral("Netto"));
    brutto += QStringLiteral(" - ") + spalte(stamm.trimmed(), QStringLiteral("Brutto"));
  }
  // The net expression appears twice because an update cannot read the AnteilGesamt it is just
  // setting. A total of 980 at a rate of 0.4 gives the licensor 392.00.
  return QStringLiteral(", AnteilGesamt = ") + netto + QStringLiteral(", VerleihBrutto = ") + brutto
         + QStringLiteral(", AnteilLizenzgeber = round((") + netto
         + QStringLiteral(") * COALESCE(fi.ProzentLizenzgeber, 0), 2)");
}

bool TLizenzabrechnung::Execute()
{
  fFehler.clear();
  fAnzahl = 0;
  Status(fKurztitel);
  Fortschritt(0, 10);
  bool gefunden = false;
  try {
    TTransactionScope transaction(fSession);
    Ausfuehren(gefunden);
    transaction.Commit();
  } catch (const std::exception& error) {
    // The text is kept in the object because LizenzabrechnungenNeuBerechnen asks for it after
    // catching the exception. The count returns to 0, since the transaction was not committed.
    fFehler = ExceptionText(error);
    fAnzahl = 0;
    Status(QStringLiteral("Liz.abr. Fehler"));
    Fortschritt(0, 10);
    // the window shows it; a database error keeps its state so that its text is translated there
    if (dynamic_cast<const ENoxError*>(&error))
      throw;
    // Other exceptions are raised again as ENoxError, the one type that the recalculation catches.
    throw ENoxError(fFehler);
  }
  // Returns before the status is cleared, so the notice that no engagements were found stays
  // visible. The transaction has been committed by then, including the empty totals row of a
  // recalculation.
  if (!gefunden)
    return false;
  Status(QString());
  Fortschritt(0, 10);
  return true;
}

void TLizenzabrechnung::Ausfuehren(bool& gefunden)
{
  // One run of a film at a time: the second workstation waits here and then selects only what the
  // first one left.
  LockLizenzlaufFilm(fSession, fFilmID);
  ExecSQLCommand(fSession,
                 QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 0 WHERE LizBearbeiten = 1 AND FilmID = ?"),
                 {fFilmID});
  // ON COMMIT DROP acts only when the transaction ends, so a table left by an earlier run within
  // the same transaction has to go first.
  ExecSQLCommand(fSession, QStringLiteral("DROP TABLE IF EXISTS tmp_LizExecute"));
  // The primary key admits an engagement once; a selection that delivered one twice would fail
  // here instead of counting it double.
  ExecSQLCommand(fSession, QStringLiteral("CREATE TEMP TABLE tmp_LizExecute (EinsatzID integer PRIMARY KEY, "
                                          "FirmaReihenfolge citext, TBJahr integer, TBNr integer, TBWoche integer, "
                                          "FilmID integer, Bezahltdatum timestamp(3), LMSatz numeric(18,6), "
                                          "LMGarantie numeric(18,2)) ON COMMIT DROP"));
  fJetzt = GetServerDateTime(fSession);
  QVariantList parameter;
  // The order follows the placeholders in SelectionSQL, and the company is appended under the same
  // condition under which its filter is added.
  if (fNeuberechnen)
    parameter = {fZeitstempel, fFilmID};
  else
    parameter = {fMaxBezahltdatum.date(), fFilmID};
  if (!fNeuberechnen && fFirmaID > 0)
    parameter << fFirmaID;
  ExecSQLCommand(fSession, SelectionSQL(fNeuberechnen, fFirmaID), parameter);
  // the planner knows nothing of a new temporary table: without its figures it joins thousands of
  // engagements as if they were a handful
  ExecSQLCommand(fSession, QStringLiteral("ANALYZE tmp_LizExecute"));
  Fortschritt(1, 10);
  const int anzahl = ExecSQL(fSession, QStringLiteral("SELECT count(*) FROM tmp_LizExecute"));
  if (anzahl == 0) {
    Status(QStringLiteral("Keine Einsätze gefunden"));
    // A first run without engagements leaves no totals row; a recalculation leaves one with zeros.
    if (fNeuberechnen)
      LeereSumme(fJetzt);
    return;
  }
  gefunden = true;
  // Journal rows that a recalculation picks up are stamped with the server's present time, not
  // with the date of the run being repeated.
  const QDateTime stempel = fNeuberechnen ? fJetzt : fZeitstempel;
  // a first run takes every journal row of its engagements; a recalculation only those journalled
  // since the run it repeats
  ExecSQLCommand(fSession,
                 QStringLiteral("UPDATE Fibu SET Lizenzstempel = ? WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                "tmp_LizExecute)")
                     + (fNeuberechnen ? QStringLiteral(" AND Lizenzstempel IS NULL") : QString()),
                 {stempel});
  Fortschritt(3, 10);
  // Gives engagements without a licence row one filled with zeros, so the update below reaches the
  // whole selection. Existing rows are kept and overwritten there.
  ExecSQLCommand(fSession, QStringLiteral("INSERT INTO Lizenzabrechnung (EinsatzID, ProzentLizenzgeber, AnteilGesamt, "
                                          "AnteilLizenzgeber, GarantieVerleih, GarantieLizenzgeber, "
                                          "GarantieNurErsteWoche, Mindestnetto, Festanteil, Bemerkung) "
                                          "SELECT x.EinsatzID, 0, 0, 0, 0, 0, 0, 0, 0, '' FROM tmp_LizExecute x "
                                          "WHERE NOT EXISTS (SELECT 1 FROM Lizenzabrechnung l WHERE l.EinsatzID = "
                                          "x.EinsatzID)"));
  Fortschritt(5, 10);
  QString summen, setzen;
  QStringList summenSpalten;
  // Extends three lists in step: the aggregate for the temporary table, the assignment for the
  // update, and the lower-case name by which AnteilGesamtSetzen recognises a fresh sum. For
  // RZNetto these are a filtered sum named RZNetto, "RZNetto = s.RZNetto" and "rznetto".
  const auto summe = [&](const QString& spalte, const char* betrag, const QString& bedingung) {
    summen += QStringLiteral(", COALESCE(sum(f.%1) FILTER (WHERE %2), 0) AS %3")
                  .arg(QLatin1String(betrag), bedingung, spalte);
    setzen += QStringLiteral(", %1 = s.%1").arg(spalte);
    summenSpalten << spalte.toLower();
  };
  // the admissions are a count that the journal keeps in the gross amount
  summe(QStringLiteral("Besucher"), "BruttoBetrag",
        QStringLiteral("f.GruppeID = %1").arg(noxCode(noxFibuGruppe::Besucher)));
  for (const TFibuSumme& s : kSummen) {
    // A kind of settlement item narrows the group further; without one, the whole group is summed.
    const QString bedingung =
        QStringLiteral("f.GruppeID = %1").arg(noxCode(s.Gruppe))
        + (s.Belegart ? QStringLiteral(" AND f.BelegartID = %1").arg(noxCode(*s.Belegart)) : QString());
    summe(QLatin1String(s.Name) + QStringLiteral("Netto"), "NettoBetrag", bedingung);
    summe(QLatin1String(s.Name) + QStringLiteral("Brutto"), "BruttoBetrag", bedingung);
  }
  // The journal's sums of the run's engagements and the VAT key of the newest stamped row of film
  // rent or side costs, read once into a table of their own (the newest row is the one with the
  // highest key: the maximum of [key, value] carries its value). Read in the same statement as the
  // film's terms, the server planned them from figures that still showed the journal unstamped and
  // looked up the newest row of every engagement through all stamped rows: a run of 20,000
  // engagements did not end in ten minutes.
  ExecSQLCommand(fSession, QStringLiteral("DROP TABLE IF EXISTS tmp_LizSummen"));
  // Just stamped journal rows are summed, so the stamping above must come first. In a
  // recalculation this takes in the rows of the earlier run as well as those stamped a moment ago.
  ExecSQLCommand(fSession,
                 QStringLiteral("CREATE TEMP TABLE tmp_LizSummen ON COMMIT DROP AS SELECT f.EinsatzID") + summen
                     + QStringLiteral(", (max(ARRAY[f.FibuID, f.MwStID]) FILTER (WHERE f.GruppeID IN (")
                     + noxCodeListe({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten})
                     + QStringLiteral(")))[2] AS MwStID FROM Fibu f WHERE f.EinsatzID IN (SELECT EinsatzID FROM "
                                      "tmp_LizExecute) AND f.Lizenzstempel IS NOT NULL GROUP BY f.EinsatzID"));
  ExecSQLCommand(fSession, QStringLiteral("ALTER TABLE tmp_LizSummen ADD PRIMARY KEY (EinsatzID)"));
  ExecSQLCommand(fSession, QStringLiteral("ANALYZE tmp_LizSummen"));
  // The sums, the film's terms, the VAT key, the invoice amounts and the shares from them, in one
  // pass.
  ExecSQLCommand(fSession,
                 QStringLiteral("UPDATE Lizenzabrechnung l SET LMSatz = x.LMSatz, LMGarantie = x.LMGarantie, "
                                "Bezahltdatum = x.Bezahltdatum, Zeitstempel = ?, "
                                "RechnungsbetragBrutto = round((s.FilmmieteNetto + s.NebenkostenNetto) * (1 + "
                                "COALESCE(mw.MwStSatz, 0)) - s.VerrechnungBrutto, 2), "
                                "RechnungsbetragNetto = s.FilmmieteNetto + s.NebenkostenNetto - s.VerrechnungNetto, "
                                "ProzentLizenzgeber = COALESCE(fi.ProzentLizenzgeber, 0), "
                                "GarantieVerleih = COALESCE(fi.GarantieVerleih, 0), "
                                "GarantieLizenzgeber = COALESCE(fi.GarantieLizenzgeber, 0), "
                                "GarantieNurErsteWoche = fi.GarantieNurErsteWoche, "
                                "Mindestnetto = COALESCE(fi.Mindestnetto, 0), Festanteil = fi.Festanteil, "
                                "LMMwStID = COALESCE(s.MwStID, 0), LMMwStSatz = COALESCE(mw.MwStSatz, 0)")
                     + setzen + AnteilGesamtSetzen(summenSpalten)
                     + QStringLiteral(" FROM tmp_LizExecute x JOIN Film fi ON fi.FilmID = x.FilmID "
                                      "LEFT JOIN tmp_LizSummen s ON s.EinsatzID = x.EinsatzID "
                                      "LEFT JOIN MwSt mw ON mw.MwStID = s.MwStID WHERE l.EinsatzID = x.EinsatzID"),
                 {fZeitstempel});
  Fortschritt(9, 10);
  // Stands after the update that writes the run's figures and before Einzeln, which reads the
  // to-date columns of the first row as its starting totals.
  ExecSQLCommand(fSession, QStringLiteral("CALL procBerechneLizBisher(?, ?)"), {fFilmID, fZeitstempel});
  Fortschritt(10, 10);
  Status(QStringLiteral("Übertrag in die BuH ausgeführt"));
  // Replaces the plain percentage shares wherever guarantees, a minimum or a script can change
  // them.
  if (!FLizenzabrechnungFastLane)
    Einzeln();
  fAnzahl = anzahl;
  // Comes after the single pass because the totals row sums the shares as they stand in the
  // database.
  if (fMarkieren)
    Markieren();
}

void TLizenzabrechnung::Einzeln()
{
  Status(QStringLiteral("Berechne Lizenzdaten"));
  // every row of the run in one read, in the run's order
  QSqlQuery zeilen = fSession.Run(QStringLiteral("SELECT v.* FROM qryLizenzabrechnungV2 v JOIN tmp_LizExecute x ON "
                                                 "x.EinsatzID = v.EinsatzID ORDER BY x.FirmaReihenfolge, x.TBJahr, "
                                                 "x.TBNr, x.TBWoche, x.EinsatzID"));
  // The rows are collected first, so the query is finished before the loop writes to the same
  // table through the same session.
  std::vector<QSqlRecord> rows;
  while (zeilen.next())
    rows.push_back(zeilen.record());
  zeilen.finish();
  const int anzahl = int(rows.size());
  Fortschritt(0, anzahl);
  // One set of totals for the whole loop; the objects hold a reference to it, and the flag i == 0
  // lets the first one fill it.
  TLizenzLaufSummen summen;
  for (int i = 0; i < anzahl; ++i) {
    TEinsatz einsatz(rows[size_t(i)], fScript, i == 0, summen);
    // One failed engagement ends the run: the exception leaves the transaction uncommitted, so no
    // engagement of the run stays half settled. The message starts with its number, week and year,
    // as in 12-3/2024.
    if (!einsatz.Lizenzabrechnen())
      throw ENoxError(QStringLiteral("Lizenzabrechnung von %1-%2/%3: %4")
                          .arg(einsatz.TBNr)
                          .arg(einsatz.TBWoche)
                          .arg(einsatz.TBJahr)
                          .arg(einsatz.Fehler()));
    einsatz.LizenzabrechnungToDB(fSession);
    Fortschritt(i + 1, anzahl);
  }
}

void TLizenzabrechnung::Markieren()
{
  Status(QStringLiteral("Markiere Einsätze als Lizenzabgerechnet"));
  // Must precede the insert below, which finds the engagements by this very licence date.
  ExecSQLCommand(fSession,
                 QStringLiteral("UPDATE Einsatz SET Lizenzdatum = ? WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                "tmp_LizExecute)"),
                 {fZeitstempel});
  QString spalten, werte;
  // Column names and sums are built from the same table in one loop, so their positions in the
  // insert always correspond.
  for (const auto& spalte : kSummeAESpalten) {
    spalten += QStringLiteral(", ") + QLatin1String(spalte[0]);
    werte += QStringLiteral(", COALESCE(sum(%1), 0)").arg(QLatin1String(spalte[1]));
  }
  // Sums what now carries this licence date for the film; differing percentages are joined into
  // one text with semicolons. The parameters follow the placeholders: in a recalculation
  // Zeitstempel is the present time, while the licence date remains that of the repeated run. An
  // invalid paid date is passed as a typed NULL.
  ExecSQLCommand(
      fSession,
      QStringLiteral("INSERT INTO LizenzabrechnungSummeAE (FilmID, FirmaID, Zeitstempel, Lizenzdatum, GrundWarum, "
                     "BezahltDatum, AnzahlEinsaetze, SummeBesucher")
          + spalten
          + QStringLiteral(", ProzenteLizenzgeber, Benutzer, Computer, LizVerrechnungart, Script) "
                           "SELECT FilmID, CAST(? AS integer), CAST(? AS timestamp), Lizenzdatum, CAST(? AS text), "
                           "CAST(? AS timestamp), count(EinsatzID), COALESCE(sum(Besucher), 0)::integer")
          + werte
          + QStringLiteral(
              ", string_agg(DISTINCT ProzentLizenzgeber::text, ';' ORDER BY ProzentLizenzgeber::text), "
              "session_user, fnHostName(), CAST(? AS text), CAST(? AS text) FROM qryLizenzabrechnungV2 WHERE date_trunc('second', "
              "Lizenzdatum) = ")
          + kSekunde + QStringLiteral(" AND FilmID = ? GROUP BY Lizenzdatum, FilmID"),
      {fFirmaID, fNeuberechnen ? fJetzt : fZeitstempel, fGrundWarum,
       fMaxBezahltdatum.isValid() ? QVariant(fMaxBezahltdatum) : QVariant(QMetaType::fromType<QDateTime>()),
       FAbzuegeList.join(QLatin1Char(',')), fScript, fZeitstempel, fFilmID});
}

// A recalculation that found nothing still records that it ran.
void TLizenzabrechnung::LeereSumme(const QDateTime& jetzt)
{
  // The zeros are counted off against the same column table that Markieren uses, so a column added
  // there is covered here too.
  QString spalten, nullen;
  for (const auto& spalte : kSummeAESpalten) {
    spalten += QStringLiteral(", ") + QLatin1String(spalte[0]);
    nullen += QStringLiteral(", 0");
  }
  // Keeps the licence date of the repeated run beside the present time, so the row can be matched
  // to the run it stands for.
  ExecSQLCommand(
      fSession,
      QStringLiteral("INSERT INTO LizenzabrechnungSummeAE (FilmID, FirmaID, Zeitstempel, Lizenzdatum, "
                     "GrundWarum, BezahltDatum, AnzahlEinsaetze, SummeBesucher")
          + spalten + QStringLiteral(", ProzenteLizenzgeber, LizVerrechnungart, Script) VALUES (?, ?, ?, ?, ?, ?, 0, 0")
          + nullen + QStringLiteral(", '0', ?, ?)"),
      {fFilmID, fFirmaID, jetzt, fZeitstempel, fGrundWarum,
       fMaxBezahltdatum.isValid() ? QVariant(fMaxBezahltdatum) : QVariant(QMetaType::fromType<QDateTime>()),
       FAbzuegeList.join(QLatin1Char(',')), fScript});
}

// ---- recalculation --------------------------------------------------------------------------

QList<TLizenzLauf> LizenzLaeufe(TnoxGlobals& session, int filmID, const QDateTime& abLizenzdatum, bool neuesteZuerst)
{
  // the totals rows are the film's own: another film settled under the same licence date has its own
  const QString richtung = neuesteZuerst ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
  // The left join keeps licence dates that have no totals row, with an empty paid date. Without a
  // start date the comparison uses -infinity and so takes in the film's whole past.
  QSqlQuery query = session.Run(
      QStringLiteral("SELECT DISTINCT e.Lizenzdatum, s.BezahltDatum FROM Einsatz e "
                     "LEFT JOIN LizenzabrechnungSummeAE s ON s.Lizenzdatum = e.Lizenzdatum AND s.FilmID = e.FilmID "
                     "WHERE e.Lizenzdatum IS NOT NULL AND e.Lizenzdatum >= COALESCE(CAST(? AS timestamp), "
                     "'-infinity') AND e.FilmID = ? ORDER BY e.Lizenzdatum")
          + richtung + QStringLiteral(", s.BezahltDatum") + richtung,
      {abLizenzdatum.isValid() ? QVariant(abLizenzdatum) : QVariant(QMetaType::fromType<QDateTime>()), filmID});
  QList<TLizenzLauf> laeufe;
  while (query.next())
    laeufe.append({query.value(0).toDateTime(), query.value(1).toDateTime()});
  return laeufe;
}

TLizenzNeuberechnung LizenzabrechnungenNeuBerechnen(TnoxGlobals& session, int filmID, const QString& grund,
                                                    const TLizenzAnzeige& anzeige, const QDateTime& abLizenzdatum)
{
  TLizenzNeuberechnung ergebnis;
  for (const TLizenzLauf& lauf : LizenzLaeufe(session, filmID, abLizenzdatum, false)) {
    // Counted before the attempt, so a failed run is included: if the second of three runs fails,
    // Laeufe is 2 and Fehler has one entry.
    ++ergebnis.Laeufe;
    // Company 0 means no restriction, and the two flags at the end ask for marking and for
    // recalculation. The run's own licence date becomes the stamp, by which its engagements are
    // found again.
    TLizenzabrechnung abrechnung(session, 0, filmID, lauf.Bezahltdatum, lauf.Lizenzdatum, grund, true, true);
    abrechnung.Anzeige = anzeige;
    // each run's to-date values are the sums of the runs before it: after a failed run the later
    // ones keep their figures rather than being settled on top of the old ones
    try {
      // Each run commits by itself, so runs finished before a failure keep their new figures. The
      // result is not needed, as a run without engagements has already recorded its empty totals
      // row.
      abrechnung.Execute();
    } catch (const ENoxError&) {
      ergebnis.Fehler << lauf.Lizenzdatum.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(": ")
                             + abrechnung.Fehler();
      break;
    }
  }
  return ergebnis;
}

} // namespace settlement
