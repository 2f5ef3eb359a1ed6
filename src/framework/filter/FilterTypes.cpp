/*
 * Supplies the operators, captions and period names that filter criteria offer, as shared
 * constants. Each list is a static inside its own function, filled on the first call and handed
 * out by reference or pointer, so callers share one read-only copy. A criterion kind leads through
 * StandardOperatorList to its operators, and OperatorCaption goes the other way, from a stored
 * token back to the caption. Captions are display text only; the tokens from TFilterOp are what
 * selections store.
 */
#include "framework/filter/FilterTypes.h"

namespace {

// Takes the tokens by address and copies them when a list function first runs, not while the
// program's globals are being set up. Captions go through fromUtf8 because of words such as
// "größer", whose umlauts Latin-1 decoding would break.
TFilterOperatorList MakeList(std::initializer_list<std::pair<const char*, const QString*>> entries)
{
  TFilterOperatorList list;
  for (const auto& [caption, token] : entries)
    list.append({QString::fromUtf8(caption), *token});
  return list;
}

const TFilterOperatorList& GleichListe()
{
  static const TFilterOperatorList list =
      MakeList({{"gleich", &TFilterOp::Gleich}, {"ungleich", &TFilterOp::Ungleich}});
  return list;
}

const TFilterOperatorList& GleichOderLeerListe()
{
  static const TFilterOperatorList list = MakeList({{"gleich", &TFilterOp::Gleich},
                                                    {"ungleich", &TFilterOp::Ungleich},
                                                    {"ohne Datum (is null)", &TFilterOp::OhneDatum}});
  return list;
}

const TFilterOperatorList& IntegerListe()
{
  static const TFilterOperatorList list = MakeList({{"gleich", &TFilterOp::Gleich},
                                                    {"ungleich", &TFilterOp::Ungleich},
                                                    {"zwischen", &TFilterOp::Zwischen},
                                                    {"in Liste", &TFilterOp::InListe},
                                                    {"kleiner, gleich", &TFilterOp::KleinerGleich},
                                                    {"größer, gleich", &TFilterOp::GroesserGleich}});
  return list;
}

const TFilterOperatorList& DezimalListe()
{
  static const TFilterOperatorList list = MakeList({{"gleich", &TFilterOp::Gleich},
                                                    {"ungleich", &TFilterOp::Ungleich},
                                                    {"zwischen", &TFilterOp::Zwischen},
                                                    {"kleiner, gleich", &TFilterOp::KleinerGleich},
                                                    {"größer, gleich", &TFilterOp::GroesserGleich}});
  return list;
}

// The same token may read differently per list: "<=" is "kleiner gleich" here and "kleiner,
// gleich" in the number lists. The token "in" means a period and is distinct from "in Liste".
const TFilterOperatorList& DatumListe()
{
  static const TFilterOperatorList list = MakeList({{"in Periode", &TFilterOp::InPeriode},
                                                    {"zwischen", &TFilterOp::Zwischen},
                                                    {"gleich", &TFilterOp::Gleich},
                                                    {"kleiner gleich", &TFilterOp::KleinerGleich},
                                                    {"größer gleich", &TFilterOp::GroesserGleich},
                                                    {"ohne Datum (is null)", &TFilterOp::OhneDatum}});
  return list;
}

// Here "=" reads "ist" instead of "gleich", which is why OperatorCaption needs the list as well as
// the token.
const TFilterOperatorList& JaNeinListe()
{
  static const TFilterOperatorList list = MakeList({{"ist", &TFilterOp::Gleich}});
  return list;
}

QStringList Perioden(std::initializer_list<const char*> names)
{
  QStringList list;
  for (const char* name : names)
    list << QString::fromUtf8(name);
  return list;
}

} // namespace

// Betrag ends in the default branch, and so does a number without an enumerator that
// FilterArtOfCode let through, such as 99. Callers must therefore expect a null pointer, and must
// not delete the lists they get.
const TFilterOperatorList* StandardOperatorList(TFilterArt kind)
{
  switch (kind) {
  case TFilterArt::Text:
  case TFilterArt::Buchungsstatus:
  case TFilterArt::Parameter:
  case TFilterArt::IDListe:
  case TFilterArt::Kategorie: return &GleichListe();
  case TFilterArt::Ganzzahl: return &IntegerListe();
  case TFilterArt::JaNein: return &JaNeinListe();
  case TFilterArt::Dezimal:
  case TFilterArt::Prozent: return &DezimalListe();
  case TFilterArt::SpielwochenDatum:
  case TFilterArt::KalenderDatum: return &DatumListe();
  case TFilterArt::Zeitstempel: return &GleichOderLeerListe();
  default: return nullptr;
  }
}

// Tokens are compared exactly. With DezimalListe, "zw." gives "zwischen", while "in Liste" is not
// offered there and comes back unchanged.
QString OperatorCaption(const TFilterOperatorList& list, const QString& token)
{
  for (const TFilterOperator& op : list)
    if (op.Token == token)
      return op.Caption;
  return token;
}

// The last four names must stay spelled exactly as in IsSpezPeriode, otherwise they are no longer
// recognised as periods that need a typed value.
const QStringList& SpielwochenPerioden()
{
  static const QStringList list =
      Perioden({"dieser Spielwoche", "letzter Spielwoche", "vorletzter Spielwoche", "nächster Spielwoche",
                "übernächster Spielwoche", "diesem Monat", "letztem Monat", "vorletztem Monat", "nächstem Monat",
                "diesem Quartal", "letztem Quartal", "vorletztem Quartal", "diesem Jahr", "letztem Jahr",
                "vorletztem Jahr", "Woche(spez.)", "Monat(spez.)", "Quartal(spez.)", "Jahr(spez.)"});
  return list;
}

const QStringList& KalenderPerioden()
{
  static const QStringList list = Perioden({"Heute",           "Gestern",
                                            "Vorgestern",      "dieser Woche",
                                            "letzter Woche",   "vorletzter Woche",
                                            "nächste Woche",   "diesem Monat",
                                            "letztem Monat",   "vorletztem Monat",
                                            "nächstem Monat",  "diesem Quartal",
                                            "letztem Quartal", "vorletztem Quartal",
                                            "diesem Jahr",     "letztem Jahr",
                                            "vorletztem Jahr", "Woche(spez.)",
                                            "Monat(spez.)",    "Quartal(spez.)",
                                            "Jahr(spez.)"});
  return list;
}

// An exact, case-sensitive match: "Monat(spez.)" is true, "monat(spez.)" and "diesem Monat" are
// false.
bool IsSpezPeriode(const QString& periode)
{
  return periode == QLatin1String("Woche(spez.)") || periode == QLatin1String("Monat(spez.)")
         || periode == QLatin1String("Quartal(spez.)") || periode == QLatin1String("Jahr(spez.)");
}
