/*
 * Builds the tree of engagement criteria and turns what is set in it into one SQL WHERE clause.
 * Definitionen describes the criteria as data, the constructor hands them to KriterienBaumAufbauen
 * and keeps the resulting tree in fBaum, and GetSQLWhere later asks that tree for each condition
 * by its id. A new criterion therefore needs an id, a row in Definitionen and a place in
 * GetSQLWhere, or it can be picked without having an effect. The permitted distributor ids, read
 * once at construction, narrow both the distributor and film pick lists and the final clause.
 */
#include "engagements/EinsatzFilterFormUnit.h"

#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/util/noxCodes.h"

#include <QtWidgets/QTreeWidget>

#include <vector>

namespace {

// The blanks at both ends matter: the text is appended directly to a column name, and "Sort" would
// otherwise run into COLLATE. The database connection has to know this collation or the lists that
// use it fail.
const QString kSortiert = QStringLiteral(" COLLATE noxCOLLATION ");

// List queries passed through here name their columns ID and Bezeichnung, the same pair the three
// builders below produce. A new list should keep both aliases whatever the table calls its
// columns.
QString Liste(const char* sql)
{
  return QString::fromUtf8(sql);
}

// The group number selects which set of categories is offered: 1 gives "WHERE KategorienGruppeID =
// 1", the set used for films in the table at the end of Definitionen.
QString KategorieListe(int gruppe)
{
  return QStringLiteral("SELECT KategorieID ID,Kategorie Bezeichnung FROM Kategorie WHERE KategorienGruppeID = %1 "
                        "ORDER BY Kategorie")
      .arg(gruppe);
}

// A restricted user sees only the permitted distributors and their films.
QString VerleihListe(const QString& ids)
{
  // An empty ids text means no restriction, so the condition is dropped altogether, since "IN()"
  // would not be a usable list. With ids "3,7" the middle part becomes "AND VerleihID IN(3,7) ",
  // attached to the WHERE that is already there.
  return QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM VirtualVerleih WHERE IsVerleih = 1 ")
         + (ids.isEmpty() ? QString() : QStringLiteral("AND VerleihID IN(") + ids + QStringLiteral(") "))
         + QStringLiteral("ORDER BY Sort") + kSortiert;
}

// Serves both the full and the short title: spalte picks the column that is shown under the alias
// Bezeichnung. It goes into the SQL as it stands, so it must be a column name from the code and
// not text from the user.
QString FilmListe(const char* spalte, const QString& ids)
{
  // Unlike VerleihListe there is no fixed condition here, so the restriction brings its own WHERE.
  // Sorting by the alias makes the order follow whichever title column was chosen.
  return QStringLiteral("SELECT FilmID ID,") + QString::fromLatin1(spalte)
         + QStringLiteral(" Bezeichnung FROM VirtualFilm ")
         + (ids.isEmpty() ? QString() : QStringLiteral("WHERE VerleihID IN(") + ids + QStringLiteral(") "))
         + QStringLiteral("ORDER BY Bezeichnung") + kSortiert;
}

// Returns the criteria in the order they are declared, with ids being the comma-separated
// permitted distributors or empty. Only the distributor list and the two film title lists depend
// on ids; the other rows are the same for everybody.
std::vector<TKriteriumDefinition> Definitionen(const QString& ids)
{
  using namespace EinsatzFilterID;
  using A = TFilterArt;
  using G = TnoxGlobals;
  std::vector<TKriteriumDefinition> d;
  // With a single company the criterion is left out, so the tree then has no node for Firmierung.
  // GetSQLWhere still asks for that id, which means the lookup has to cope with an id that has no
  // node.
  if (MehrereFirmen())
    d.push_back({"Firma", "Firmierung", Firmierung, A::IDListe, "FirmaID",
                 Liste("SELECT VerleihID ID,VName Bezeichnung FROM VirtualVerleih WHERE IsFirma = 1 "
                       "ORDER BY Sort COLLATE noxCOLLATION "),
                 &G::VTVerleih});
  const char* dispo = "Disposition";
  // The id identifies a criterion, not its column: Titel and Kurztitel both filter FilmID, and
  // "Belegdatum" appears in several rows. The column has to exist where GetSQLWhere places the
  // condition, which for BelegdatumZahlung is the table Zahlung, for Bundesland the table Ort and
  // for Rechnungsnummer the table TBDruck. Changing a column here therefore means checking its
  // wrapper there.
  d.insert(
      d.end(),
      {
          {dispo, "Spielwoche (Donnerstag)", Spielwoche, A::SpielwochenDatum, "Spielwoche"},
          {dispo, "TerminVon", TerminVon, A::KalenderDatum, "TerminVon"},
          {dispo, "TerminBis", TerminBis, A::KalenderDatum, "TerminBis"},
          {dispo, "TBJahr", TBJahr, A::Ganzzahl, "TBJahr"},
          {dispo, "TBWoche", TBWoche, A::Ganzzahl, "TBWoche"},
          {dispo, "Spieltage", Spieltage, A::Ganzzahl, "Mindestspielzeit"},
          {dispo, "Vorstellungsart", Vorstellungsart, A::IDListe, "VorstellungsartID",
           Liste("SELECT VorstellungsartID ID,Vorstellungsart Bezeichnung FROM VirtualVorstellungsart "
                 "ORDER BY Bezeichnung COLLATE noxCOLLATION "),
           &G::VTVorstellungsart},
          {dispo, "VPFFirma", VPFFirma, A::IDListe, "VPFFirmaID",
           Liste(
               "SELECT VPFFirmaID ID,VPFFirma Bezeichnung FROM VirtualVPFFirma ORDER BY VPFFirma COLLATE noxCOLLATION "),
           &G::VTVPFFirma},
          {dispo, "e-Delivery", EDelivery, A::JaNein, "EDelivery"},
          {dispo, "e-Delivery (Lager)", EDeliveryLager, A::IDListe, "FilmlagerID",
           Liste(
               "SELECT FilmlagerID ID,Filmlager Bezeichnung FROM VirtualFilmlager ORDER BY Filmlager COLLATE noxCOLLATION "),
           &G::VTFilmlager},
          {dispo, "VPF-BookingScheme", VPFBookingScheme, A::IDListe, "VPFBookingschemeID",
           Liste("SELECT VPFBookingschemeID ID,VPFBookingscheme Bezeichnung FROM VirtualVPFBookingscheme "
                 "ORDER BY Bezeichnung COLLATE noxCOLLATION "),
           &G::VTVPFBookingScheme},
          {dispo, "Dispo (Ext.) Kontakt", DispoExternKontakt, A::IDListe, "DispoExternKontaktID",
           Liste("SELECT KontaktID ID,Kontakt Bezeichnung FROM Kontakt WHERE KontaktID IN  (SELECT DISTINCT "
                 "DispoExternKontaktID FROM Betreiber WHERE DispoExternKontaktID > 0) ORDER BY Bezeichnung")},
          {"Film", "Verleih", Verleih, A::IDListe, "VerleihID", VerleihListe(ids), &G::VTVerleih},
          {"Film", "Titel", Titel, A::IDListe, "FilmID", FilmListe("Titel", ids), &G::VTFilm},
          {"Film", "Kurztitel", Kurztitel, A::IDListe, "FilmID", FilmListe("KurzTitel", ids), &G::VTFilm},
          {"Film", "Fassungstyp", Fassungstyp, A::IDListe, "FassungTypID",
           Liste("SELECT FassungTypID ID,FassungTyp Bezeichnung FROM VirtualFassungTyp"), &G::VTFassungTyp},
          {"Film", "Fassung", Fassung, A::IDListe, "BasisFassungID",
           Liste("SELECT DISTINCT BasisFassungID ID,BasisFassung Bezeichnung FROM VirtualFassung ORDER BY Bezeichnung"),
           &G::VTFassung},
          {"Film", "Dimension", Dimension, A::IDListe, "Dimension",
           Liste(" SELECT       2 ID, CAST('2D' as varchar) AS Bezeichnung UNION SELECT 3 ID, CAST('3D' as varchar) "
                 "AS Bezeichnung")},
          {"Film", "Sprache", Sprache, A::IDListe, "SprachFassungID",
           Liste("SELECT DISTINCT SprachFassungID AS ID, CASE WHEN SprachfassungID = 1 THEN '(ohne Angabe)' "
                 "ELSE Sprachfassung END AS Bezeichnung FROM VirtualFassung"),
           &G::VTFassung},
          {"Film", "Fassung (Detail)", FassungDetail, A::IDListe, "FassungID",
           Liste("SELECT FassungID ID,Fassung Bezeichnung FROM VirtualFassung ORDER BY FassungID"), &G::VTFassung},
          // qryEinsatz offers the id also under its umlaut name, the one this criterion has always filtered
          {"Film", "Förderkopie", Foerderkopie, A::IDListe, "FörderkopieID",
           Liste("SELECT FoerderkopieID ID,Foerderkopie Bezeichnung FROM Foerderkopie ORDER BY Foerderkopie")},
          {"Ort", "Verleihland", Verleihland, A::IDListe, "VerleihlandID",
           Liste("SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland WHERE AnzahlOrte > 0 "
                 "ORDER BY Verleihland COLLATE noxCOLLATION "),
           &G::VTVerleihland},
          {"Ort", "Bundesland", Bundesland, A::IDListe, "BundeslandID",
           Liste("SELECT BundeslandID ID,Bundesland Bezeichnung FROM Bundesland ORDER BY Bezeichnung")},
          {"Ort", "Bezirk", Bezirk, A::IDListe, "BezirkID",
           Liste("SELECT BezirkID ID,Bezirk Bezeichnung FROM VirtualBezirk WHERE AnzahlOrte > 0 "
                 "ORDER BY Bezirk COLLATE noxCOLLATION "),
           &G::VTBezirk},
          {"Ort", "Ort", Ort, A::IDListe, "OrtID",
           Liste("SELECT OrtID ID,Ort Bezeichnung FROM VirtualOrt ORDER BY Ort COLLATE noxCOLLATION "), &G::VTOrt},
          {"Ort", "Einwohner", Einwohner, A::Ganzzahl, "Einwohner"},
          {"Theater", "Konzern", Konzern, A::IDListe, "KonzernID",
           Liste("SELECT KonzernID ID,Konzern Bezeichnung FROM VirtualKonzern ORDER BY Konzern COLLATE noxCOLLATION "),
           &G::VTKonzern},
          {"Theater", "Betreiber", Betreiber, A::IDListe, "BetreiberID",
           Liste("SELECT BetreiberID ID,Betreiber Bezeichnung FROM VirtualBetreiber ORDER BY Betreiber "
                 "COLLATE noxCOLLATION "),
           &G::VTBetreiber},
          {"Theater", "Theater", Theater, A::IDListe, "TheaterID",
           Liste("SELECT TheaterID ID,Theater Bezeichnung FROM VirtualTheater ORDER BY Theater COLLATE noxCOLLATION "),
           &G::VTTheater},
          {"Theater", "Bearbeiter", Bearbeiter, A::IDListe, "BearbeiterID",
           Liste("SELECT BearbeiterID ID,Bearbeiter Bezeichnung FROM VirtualBearbeiter ORDER BY Bearbeiter "
                 "COLLATE noxCOLLATION "),
           &G::VTBearbeiter},
          {"Theater", "Betreiberkontakt", Betreiberkontakt, A::IDListe, "BetreiberkontaktID",
           Liste("SELECT KontaktID ID,Kontakt Bezeichnung FROM Kontakt WHERE KontaktID IN(SELECT KontaktID FROM "
                 "Betreiber) ORDER BY Kontakt")},
          {"Theater", "Dispokontakt", Dispokontakt, A::IDListe, "DispokontaktID",
           Liste("SELECT KontaktID ID,Kontakt Bezeichnung FROM Kontakt WHERE KOntaktID IN(SELECT DispokontaktID FROM "
                 "Theater) ORDER BY Kontakt")},
          {"Buchhaltung", "Belegdatum (Einsatz)", BelegdatumEinsatz, A::KalenderDatum, "Belegdatum"},
          {"Buchhaltung", "Lizenzdatum", Lizenzdatum, A::KalenderDatum, "Lizenzdatum"},
          {"Buchhaltung", "Fibuexportdatum", Fibuexportdatum, A::KalenderDatum, "Fibuexportdatum"},
          {"Buchhaltung", "Rechnungsbetrag", Rechnungsbetrag, A::Dezimal, "Rechnungsbetrag"},
          {"Buchhaltung", "Vollständig bezahlt am", BezahltAm, A::KalenderDatum, "Bezahltdatum"},
          {"Buchhaltung", "Belegdatum (Zahlung)", BelegdatumZahlung, A::KalenderDatum, "Belegdatum"},
          {"Buchhaltung", "Leihmietsatz", Leihmietsatz, A::Prozent, "LMSatz"},
          {"Buchhaltung", "Garantie", Garantie, A::Dezimal, "LMGarantie"},
          {"Buchhaltung", "Zahlungen", Zahlungen, A::Dezimal, "Zahlung"},
          {"Buchhaltung", "Restbetrag", Restbetrag, A::Dezimal, "Restbetrag"},
          {"Buchhaltung", "MwSt-Satz", MwStSatz, A::IDListe, "LMMwStID",
           Liste("SELECT MwStID ID,MwStSatzAnzeige Bezeichnung FROM MwSt ORDER BY MwStSatz")},
          {"Rechnungen", "Rechnungsnummer", Rechnungsnummer, A::Ganzzahl, "Rechnungsnummer"},
          {"Rechnungen", "Rechnungsjahr", Rechnungsjahr, A::Ganzzahl, "Rechnungsjahr"},
          {"Rechnungen", "Belegdatum (Rechnung)", BelegdatumRechnung, A::KalenderDatum, "Belegdatum"},
          {"Rechnungen", "Status", ReStatus, A::IDListe, "ReStatus",
           Liste("SELECT ReStatusID ID, ReStatus Bezeichnung FROM qryReStatus ORDER BY ReStatusID")},
          {"Zeitstempel", "Stornodatum", Stornodatum, A::KalenderDatum, "Stornodatum"},
          {"Zeitstempel", "Erstellung", Erstellung, A::KalenderDatum, "Erstellung"},
          {"Zeitstempel", "Letzte Bearbeitung", LetzteBearbeitung, A::KalenderDatum, "Bearbeitungsdatum"},
          {"Zeitstempel", "VPFDatum", VPFDatum, A::KalenderDatum, "VPFDatum"},
          // reported means stamped by the VPF export; the engagement keeps only the stamp
          {"Zeitstempel", "VPF Gemeldet", VPFGemeldet, A::JaNein, "CASE WHEN VPFDatum IS NULL THEN 0 ELSE 1 END",
           QString(), nullptr, true},
          {"Status", "TBStatus", TBStatus, A::Buchungsstatus, "TBStatus",
           Liste("SELECT TBStatusNeuID ID,TBStatusNeu Bezeichnung FROM qryTBStatusNeu ORDER BY TBStatusNeuID")},
      });
  // Describes one category group of the tree, which yields two criteria. Only the first id is
  // stored; the second is always ErsteGID + 1, so the number after each first id must stay
  // reserved in EinsatzFilterID.
  struct TKategorieGruppe
  {
    const char* Gruppe;
    int ErsteGID;
    const char* Feld;
    int KategorienGruppe;
  };
  // Feld names the key of the thing that carries the category, and the last number is the
  // KategorienGruppeID its list is read from. The two must match, or the user is offered
  // categories that belong to something else.
  static const TKategorieGruppe kategorien[] = {
      {"Einsatz - Kategorie", EinsatzKategorie1, "EinsatzID", 6},
      {"Einsatzserie - Kategorie", SerieKategorie1, "EinsatzserieID", 7},
      {"Film - Kategorie", FilmKategorie1, "FilmID", 1},
      {"Theater-Kategorie", TheaterKategorie1, "TheaterID", 5},
      {"Betreiber - Kategorie", BetreiberKategorie1, "BetreiberID", 4},
      {"Ort - Kategorie", OrtKategorie1, "OrtID", 2},
  };
  // Both entries of a group offer the same list. The film row, for example, produces the ids 10031
  // and 10032, each on FilmID with the categories of group 1, and GetSQLWhere has to name both
  // ids.
  for (const TKategorieGruppe& k : kategorien) {
    d.push_back({k.Gruppe, "1.)", k.ErsteGID, A::Kategorie, k.Feld, KategorieListe(k.KategorienGruppe)});
    d.push_back({k.Gruppe, "2.)", k.ErsteGID + 1, A::Kategorie, k.Feld, KategorieListe(k.KategorienGruppe)});
  }
  return d;
}

} // namespace

// The permitted ids are fetched in the initializer list because the body already needs them for
// the pick lists. They are kept for the life of the form, so the lists and the clause work from
// the same restriction.
TEinsatzFilterFormV2::TEinsatzFilterFormV2(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("EinsatzFilterFormV2")), fErlaubteVerleihIDs(ErlaubteVerleihIDs())
{
  setWindowTitle(QStringLiteral("Einsatz - Filterung"));
  const std::vector<TKriteriumDefinition> definitionen = Definitionen(fErlaubteVerleihIDs);
  fBaum = KriterienBaumAufbauen(*this, nullptr, definitionen);
  // Selects the first group so that the form opens with a current entry; the check covers a tree
  // without any items.
  if (QTreeWidgetItem* erster = TreeView()->topLevelItem(0))
    TreeView()->setCurrentItem(erster);
}

// Supplies the e-delivery condition, which is a matter of being listed in qryEDelivery_Einsatz or
// not. That is why the column named in the definition does not reach the clause: FilterSQL only
// tells whether the criterion is set, and Value decides between IN and NOT IN.
QString TEinsatzFilterFormV2::EDeliveryTeil() const
{
  const TFilterTreeItem* node = fBaum.Node(EinsatzFilterID::EDelivery);
  // An unset criterion must add nothing. Without this exit it would fall through to the "no"
  // branch and hide the engagements that have an e-delivery.
  if (!node || node->Kriterium()->FilterSQL.isEmpty())
    return QString();
  const bool wahr = node->Kriterium()->Value == QLatin1String("1");
  return wahr ? QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryEDelivery_Einsatz) ")
              : QStringLiteral(" AND EinsatzID NOT IN (SELECT EinsatzID FROM qryEDelivery_Einsatz) ");
}

// Joins the parts with AND, so an engagement has to meet each criterion that is set. Parts whose
// column belongs to the engagement row are added plainly, while the others are wrapped in a
// sub-select whose opening and closing text is passed to Teil, which keeps the wrapper tied to its
// condition.
QString TEinsatzFilterFormV2::GetSQLWhere()
{
  using namespace EinsatzFilterID;
  const TKriterienBaum& b = fBaum;
  // The 1=1 gives the first part something to attach its AND to and keeps the clause valid when
  // nothing is set. The bracket opened here is closed in the return statement, so anything added
  // must come before that.
  QString w = QStringLiteral(" WHERE (1=1 ");
  for (int gid : {Firmierung, Spielwoche, TerminVon, Lizenzdatum, Fibuexportdatum, BelegdatumEinsatz,
                  BelegdatumRechnung, Stornodatum, Erstellung, LetzteBearbeitung, VPFDatum})
    w += b.Teil(gid);
  // The brackets hold the condition together as one term, because AND binds more tightly than OR
  // and the neighbouring parts are all joined by AND.
  w += b.Teil(VPFGemeldet, QStringLiteral(" AND ("), QStringLiteral(")"));
  for (int gid : {TerminBis, TBJahr, TBWoche, Spieltage})
    w += b.Teil(gid);
  for (int gid : {TBStatus, ReStatus})
    w += b.Teil(gid, QStringLiteral(" AND ("), QStringLiteral(")"));
  // Number and year are looked up in two separate sub-selects, each matched through EinsatzID.
  // With both set, an engagement needs a row for the number and a row for the year, and these are
  // not tied to each other.
  w += b.Teil(Rechnungsnummer, QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM TBDruck WHERE "),
              QStringLiteral(")"));
  w += b.Teil(Rechnungsjahr, QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryTBDruck WHERE "),
              QStringLiteral(")"));
  for (int gid : {Verleih, Titel, Kurztitel, FassungDetail, Fassungstyp, Fassung, Sprache, Dimension, Foerderkopie,
                  Vorstellungsart, Verleihland})
    w += b.Teil(gid);
  // the engagement row carries the town, not its federal state
  w += b.Teil(Bundesland, QStringLiteral(" AND (OrtID IN (SELECT OrtID FROM Ort WHERE "), QStringLiteral(")) "));
  for (int gid : {Bezirk, Ort, Einwohner, Theater, Bearbeiter, Betreiberkontakt, Dispokontakt})
    w += b.Teil(gid);
  w += b.Teil(VPFFirma, QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryEinsatzVPF WHERE "),
              QStringLiteral(") "));
  // Built separately because its two answers need different operators, IN and NOT IN, which a
  // fixed opening and closing text cannot express.
  w += EDeliveryTeil();
  w += b.Teil(EDeliveryLager, QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryEDelivery_Einsatz WHERE "),
              QStringLiteral(") "));
  w += b.Teil(VPFBookingScheme, QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryEinsatzVPF WHERE "),
              QStringLiteral(") "));
  // the criterion's own condition (an IN list) holds for any number of chosen contacts
  w += b.Teil(DispoExternKontakt,
              QStringLiteral(" AND BetreiberID IN ( SELECT DISTINCT BetreiberID FROM Betreiber WHERE "),
              QStringLiteral(") "));
  for (int gid : {Konzern, Betreiber, Rechnungsbetrag, Zahlungen})
    w += b.Teil(gid);
  w += b.Teil(BelegdatumZahlung, QStringLiteral(" AND EinsatzID IN(SELECT EinsatzID FROM Zahlung WHERE "),
              QStringLiteral(") "));
  // paid in full: BEZ, ÜBZ or LIZ
  w += b.Teil(BezahltAm, QStringLiteral(" AND ("),
              QStringLiteral(" AND TBStatusNeu IN(%1)) ")
                  .arg(noxCodeListe(
                      {noxTBStatusNeu::Bezahlt, noxTBStatusNeu::Ueberbezahlt, noxTBStatusNeu::Lizenzabgerechnet})));
  // Each category group appears with its first id and the one after it, matching the two entries
  // made in Definitionen. Leaving out the + 1 would make the second choice of that group
  // ineffective.
  for (int gid : {Leihmietsatz, Garantie, Restbetrag, MwStSatz, FilmKategorie1, FilmKategorie1 + 1, TheaterKategorie1,
                  TheaterKategorie1 + 1, BetreiberKategorie1, BetreiberKategorie1 + 1, OrtKategorie1, OrtKategorie1 + 1,
                  EinsatzKategorie1, EinsatzKategorie1 + 1, SerieKategorie1, SerieKategorie1 + 1})
    w += b.Teil(gid);
  // The narrowed pick lists only limit what can be chosen, so the restriction is repeated here and
  // holds even with no criterion set. With ids "3,7" and nothing chosen the result is " WHERE (1=1
  // AND VerleihID IN(3,7)) ".
  if (!fErlaubteVerleihIDs.isEmpty())
    w += QStringLiteral(" AND VerleihID IN(") + fErlaubteVerleihIDs + QLatin1Char(')');
  return w + QStringLiteral(") ");
}
