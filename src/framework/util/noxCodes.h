#pragma once
// The codes that the data stores as plain numbers, named: the kinds of settlement item, the
// engagement and invoice states, the groups of the accounting journal, the print-job kinds and the
// system folders of the query engine. The numbers are the database's (its lookup rows, checks and
// views); a rule or a statement that depends on a code names it here, never as a bare number.
// Customers are named in noxKunden.h.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <type_traits>
#include <utility>

// The stored number of a code.
template <typename E>
requires std::is_enum_v<E>
constexpr int noxCode(E code)
{
  return static_cast<int>(code);
}

// "3,5": the codes as the list of an IN (...) in a statement the program builds itself. The list
// comes from the program's own codes, never from input, and is never empty.
template <typename E>
QString noxCodeListe(std::initializer_list<E> codes)
{
  QStringList teile;
  for (const E code : codes)
    teile << QString::number(noxCode(code));
  return teile.join(QLatin1Char(','));
}

// Kinds of settlement item (table Verrechnungart, Verrechnung.VerrechnungartID; in the journal the
// BelegartID of group 3). The installation delivers these rows; kinds that users add get ids
// from 21 on. Each kind's Feldname names its column pair in Lizenzabrechnung.
enum class noxVerrechnungart {
  RZ2 = 1,         // "RZ2": the second RZ item of a settlement
  Verzugszins = 3, // "Verzugzins": interest on arrears, stored negative; looked up by this name
  RZ = 5,          // "RZ": the RZ item of a settlement (the screen's RZ max. / RZ proz.)
  Ausbuchung = 10, // "Ausbuchung": write-off that leaves the remainder at 0,00
  IKZ = 11,        // "IKZ": the IKZ item of a settlement
  Freikarten = 12, // "Freikarten": free tickets
  Diverses = 13,   // "Diverses": any other item
  Skonto = 15,     // "Skonto": cash discount of the operator
  VPF = 16,        // "VPF": virtual print fees
  Zuschlag3D = 17, // "3D-Zuschlag": 3D surcharge
  BumaSecam = 19,  // "BumaSecam"
  BumaGima = 20,   // "BumaGima"
};
inline constexpr noxVerrechnungart kAlleVerrechnungarten[] = {
    noxVerrechnungart::RZ2, noxVerrechnungart::Verzugszins, noxVerrechnungart::RZ,        noxVerrechnungart::Ausbuchung,
    noxVerrechnungart::IKZ, noxVerrechnungart::Freikarten,  noxVerrechnungart::Diverses,  noxVerrechnungart::Skonto,
    noxVerrechnungart::VPF, noxVerrechnungart::Zuschlag3D,  noxVerrechnungart::BumaSecam, noxVerrechnungart::BumaGima};

// The current state of an engagement (qryEinsatz.TBStatusNeu, labelled by qryTBStatusNeu). The
// states that depend on today (AbrechnungFehlt, OffenerPosten) are computed by the view, never
// stored.
enum class noxTBStatusNeu {
  Storniert = 0,         // "STO": cancelled
  TB = 1,                // "TB": booked, not yet settled
  Festpreis = 2,         // "FIX": flat price not yet settled
  AbrechnungFehlt = 3,   // "ABR-F": settlement overdue (Abrechnungstermin passed)
  Abgerechnet = 4,       // "ABG": settled, remainder open and not yet due
  OffenerPosten = 5,     // "OP": settled, remainder open and due (Zahlungstermin passed)
  Bezahlt = 6,           // "BEZ": paid, remainder 0
  Ueberbezahlt = 7,      // "ÜBZ": overpaid, remainder below 0
  Lizenzabgerechnet = 8, // "LIZ": licence settled
  // 9 is no state
  RechnungStorniert = 10, // "RE-STO": a cancellation invoice ended the claim, nothing to return
};
inline constexpr noxTBStatusNeu kAlleTBStatusNeu[] = {
    noxTBStatusNeu::Storniert,        noxTBStatusNeu::TB,           noxTBStatusNeu::Festpreis,
    noxTBStatusNeu::AbrechnungFehlt,  noxTBStatusNeu::Abgerechnet,  noxTBStatusNeu::OffenerPosten,
    noxTBStatusNeu::Bezahlt,          noxTBStatusNeu::Ueberbezahlt, noxTBStatusNeu::Lizenzabgerechnet,
    noxTBStatusNeu::RechnungStorniert};
// The list label of a state ("STO" … "RE-STO", as qryTBStatusNeu names them); empty for a number
// that is no state.
inline QString TBStatusNeuKuerzel(int status)
{
  switch (status) {
  case noxCode(noxTBStatusNeu::Storniert): return QStringLiteral("STO");
  case noxCode(noxTBStatusNeu::TB): return QStringLiteral("TB");
  case noxCode(noxTBStatusNeu::Festpreis): return QStringLiteral("FIX");
  case noxCode(noxTBStatusNeu::AbrechnungFehlt): return QStringLiteral("ABR-F");
  case noxCode(noxTBStatusNeu::Abgerechnet): return QStringLiteral("ABG");
  case noxCode(noxTBStatusNeu::OffenerPosten): return QStringLiteral("OP");
  case noxCode(noxTBStatusNeu::Bezahlt): return QStringLiteral("BEZ");
  case noxCode(noxTBStatusNeu::Ueberbezahlt): return QStringLiteral("ÜBZ");
  case noxCode(noxTBStatusNeu::Lizenzabgerechnet): return QStringLiteral("LIZ");
  case noxCode(noxTBStatusNeu::RechnungStorniert): return QStringLiteral("RE-STO");
  default: return QString();
  }
}
// The window scripts' constants of the states.
inline constexpr std::pair<const char*, noxTBStatusNeu> kTBStatusNeuSkriptNamen[] = {
    {"tbsStorniert", noxTBStatusNeu::Storniert},
    {"tbsTB", noxTBStatusNeu::TB},
    {"tbsFestpreis", noxTBStatusNeu::Festpreis},
    {"tbsAbrechnungFehlt", noxTBStatusNeu::AbrechnungFehlt},
    {"tbsAbgerechnet", noxTBStatusNeu::Abgerechnet},
    {"tbsOffenerPosten", noxTBStatusNeu::OffenerPosten},
    {"tbsBezahlt", noxTBStatusNeu::Bezahlt},
    {"tbsUeberbezahlt", noxTBStatusNeu::Ueberbezahlt},
    {"tbsLizenzabgerechnet", noxTBStatusNeu::Lizenzabgerechnet},
    {"tbsRechnungStorniert", noxTBStatusNeu::RechnungStorniert}};

// The invoice state of an engagement (Einsatz.ReStatus, labelled by qryReStatus), kept by the
// database from the engagement's newest invoice document.
enum class noxReStatus {
  OhneRechnung = 0,     // "ohne Rechnung": no invoice document
  Ungedruckt = 1,       // "ungedruckt": invoice or estimate invoice queued, not yet printed
  Gedruckt = 2,         // "gedruckt": invoice or estimate invoice printed
  StornoUngedruckt = 3, // "Storno ungedruckt": cancellation invoice queued, not yet printed
};
inline constexpr noxReStatus kAlleReStatus[] = {noxReStatus::OhneRechnung, noxReStatus::Ungedruckt,
                                                noxReStatus::Gedruckt, noxReStatus::StornoUngedruckt};

// The groups of the accounting journal (Fibu.GruppeID). Groups 1, 2, 5 and 6 have one item per
// engagement, groups 3 and 4 one per document (BelegID).
enum class noxFibuGruppe {
  Filmmiete = 1,   // "Filmmiete": film rent of the settlement
  Nebenkosten = 2, // "Nebenkosten": side revenues of the settlement
  Verrechnung = 3, // "Verrechnung": settlement items, BelegartID = the item's Verrechnungart
  Zahlung = 4,     // "Zahlung": payments, BelegartID = the bank account (Verleihbank)
  Besucher = 5,    // "Besucher": admissions, the count standing in BruttoBetrag
  Kasse = 6,       // "Kasse": box-office takings
};
inline constexpr noxFibuGruppe kAlleFibuGruppen[] = {noxFibuGruppe::Filmmiete,   noxFibuGruppe::Nebenkosten,
                                                     noxFibuGruppe::Verrechnung, noxFibuGruppe::Zahlung,
                                                     noxFibuGruppe::Besucher,    noxFibuGruppe::Kasse};

// Document kinds, the values of TBDruck.Art.
enum class noxDruckart {
  TBgross = 0,              // "TB groß": booking confirmation, full form
  TBklein = 1,              // "TB klein": booking confirmation, short form
  Abrechnungskorrektur = 2, // "Abrechnungskorrektur": correction of a settlement
  Terminaenderung = 3,      // "Terminänderung": change of the engagement's dates
  Storno = 4,               // "Storno": cancellation notice
  Unbelegt5 = 5,            // no document
  Festpreis = 6,            // "Festpreis": fixed-price confirmation
  Verzugszinsen = 7,        // "Verzugszinsen": interest on arrears
  Rechnung = 8,             // "Rechnung": invoice
  Schaetzrechnung = 9,      // "Schätzrechnung": estimate invoice
  Mahnung = 10,             // "Mahnung": dunning letter: EinsatzID holds the operator, written by the dunning run
  Stornorechnung = 11,      // "Stornorechnung": cancellation invoice
};
inline constexpr noxDruckart kAlleDruckarten[] = {
    noxDruckart::TBgross,         noxDruckart::TBklein,       noxDruckart::Abrechnungskorrektur,
    noxDruckart::Terminaenderung, noxDruckart::Storno,        noxDruckart::Unbelegt5,
    noxDruckart::Festpreis,       noxDruckart::Verzugszinsen, noxDruckart::Rechnung,
    noxDruckart::Schaetzrechnung, noxDruckart::Mahnung,       noxDruckart::Stornorechnung};

// The system folders of the query engine (RADOFolder below "System" 800000) whose templates the
// program looks up by folder.
enum class noxRADOOrdner {
  System = 800000,                   // "System": the delivered folders
  Versandlisten = 800001,            // "Versandlisten": dispatch lists
  Ruecklauflisten = 800002,          // "Rücklauflisten": return lists
  EinzugslisteOffenePosten = 800003, // "Einzugsliste offene Posten": collection list of open items
  Einsatzlisten = 800004,            // "Einsatzlisten": engagement lists
  FFAMeldung = 800005,               // "FFA-Meldung": film-board report
  VPFExport = 800006,                // "VPF-Export"
  Geschaeftsbedingungen = 800007,    // "Geschäftsbedingungen": terms of business
  OffenePostenBuchhaltung = 800008,  // "Offene Posten Buchhaltung": open items for accounting
  KDMListen = 800009,                // "KDM-Listen": key lists
  Druckauftraege = 800010,           // "Druckaufträge": print-job documents
  MahnungenKontoauszuege = 800011,   // "Mahnungen und Kontoauszüge": dunning letters and statements
  AbrechnungenBuchhaltung = 800012,  // "Abrechnungen Buchhaltung": settlements for accounting
  Boxoffice = 800014,                // "Boxoffice"
  Journal = 800015,                  // "Journal": the accounting journal
  Zahlungseingaenge = 800016,        // "Zahlungseingänge": receipts
  Reklameversand = 800017,           // "Reklameversand": advertising dispatch
  Filme = 800018,                    // "Filme": films
  Konzerne = 800020,                 // "Konzerne": groups
  Betreiber = 800021,                // "Betreiber": operators
  Theater = 800022,                  // "Theater": cinemas
  Lizenzabrechnungen = 800023,       // "Lizenzabrechnungen": licence settlements
  Monatsauswertung = 800024,         // "Monatsauswertung": monthly evaluation
  LizenzAgenturbericht = 800025,     // "Lizenz- und Agenturbericht": licence and agency report
  Listen = 800026,                   // "Listen": lists
  FibuExport = 800027,               // "Fibu-Export": accounting export
  Datenbankexport = 800028,          // "Datenbankexport": database export
  Beispiele = 800030,                // "Beispiele": examples, replaced by updates
  Kontakte = 800039,                 // "Kontakte": contacts
  Lastschriftlaeufe = 800040,        // "Lastschriftläufe": direct-debit runs
};
inline constexpr noxRADOOrdner kAlleRADOOrdner[] = {
    noxRADOOrdner::System,
    noxRADOOrdner::Versandlisten,
    noxRADOOrdner::Ruecklauflisten,
    noxRADOOrdner::EinzugslisteOffenePosten,
    noxRADOOrdner::Einsatzlisten,
    noxRADOOrdner::FFAMeldung,
    noxRADOOrdner::VPFExport,
    noxRADOOrdner::Geschaeftsbedingungen,
    noxRADOOrdner::OffenePostenBuchhaltung,
    noxRADOOrdner::KDMListen,
    noxRADOOrdner::Druckauftraege,
    noxRADOOrdner::MahnungenKontoauszuege,
    noxRADOOrdner::AbrechnungenBuchhaltung,
    noxRADOOrdner::Boxoffice,
    noxRADOOrdner::Journal,
    noxRADOOrdner::Zahlungseingaenge,
    noxRADOOrdner::Reklameversand,
    noxRADOOrdner::Filme,
    noxRADOOrdner::Konzerne,
    noxRADOOrdner::Betreiber,
    noxRADOOrdner::Theater,
    noxRADOOrdner::Lizenzabrechnungen,
    noxRADOOrdner::Monatsauswertung,
    noxRADOOrdner::LizenzAgenturbericht,
    noxRADOOrdner::Listen,
    noxRADOOrdner::FibuExport,
    noxRADOOrdner::Datenbankexport,
    noxRADOOrdner::Beispiele,
    noxRADOOrdner::Kontakte,
    noxRADOOrdner::Lastschriftlaeufe,
};
