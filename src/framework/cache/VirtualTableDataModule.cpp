/*
 * Creates the copies of the master-data tables and publishes them through the session. The table
 * kCaches drives this: the constructor makes one TnoxVirtualTable per entry, owned by FVTList, and
 * stores a raw pointer in the matching TnoxGlobals field, which the destructor clears again.
 * SetConnection passes the database connection to tables and container, and RunStartupPreload
 * starts the loading and then has the companies counted. VerleihCount, ActiveFirmaID and the two
 * lists of deductions are answered from the copies.
 */
#include "framework/cache/VirtualTableDataModule.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace {

// Describes one copy as data. A further copy takes an entry in kCaches and a field in TnoxGlobals;
// the loops in constructor and destructor need no change. Each query returns its key column under
// the alias ID.
struct TCacheDefinition
{
  // The name by which SQL on the copies addresses the table, as in SELECT COUNT(*) FROM
  // VirtualVerleih.
  const char* Name;
  const char* Table; // empty: loaded once per run, never refreshed
  const char* Key;
  const char* Sql;
  // Pointer to member: names the session field that receives the copy, so that fSession.*Field
  // works for every entry alike.
  TnoxVirtualTable* TnoxGlobals::*Field;
};

// The copies in creation order. Texts are joined with "||" on PostgreSQL; "¦" separates the parts of
// the combined display columns.
const TCacheDefinition kCaches[] = {
    {"VirtualAdresse", "Adresse", "AdresseID", "SELECT AdresseID ID, * FROM qryAdresse  ORDER BY AdresseID",
     &TnoxGlobals::VTAdresse},
    {"VirtualBearbeiter", "Bearbeiter", "BearbeiterID",
     "SELECT BearbeiterID ID, BearbeiterID, Bearbeiter, Telefon, Aktiv, BearbeiterChangeUID from Bearbeiter  "
     "ORDER BY Bearbeiter,BearbeiterID",
     &TnoxGlobals::VTBearbeiter},
    {"VirtualBetreiber", "Betreiber", "BetreiberID",
     "SELECT BetreiberID ID, BetreiberID, KonzernID, Konzern,  Betreiber,Kundennummer,BetreiberNr,Gesperrt,"
     "Anschriftzusatz,  PLZ,OrtID,Ort,Land,Strasse, KontaktID,Kontakt,BuHKontaktID,BuHKontakt,MarketingKontaktID,"
     "Tel,Fax,eMail, CAST(Betreiber || ' ¦ ' || Ort || ' ¦ ' || Strasse AS varchar(255)) BetreiberMitAdresse  "
     "FROM qryBetreiber  ORDER BY Betreiber,BetreiberID",
     &TnoxGlobals::VTBetreiber},
    {"VirtualBezirk", "Bezirk", "BezirkID", "SELECT BezirkID ID, * FROM qryBezirk  ORDER BY Bezirk,BezirkID",
     &TnoxGlobals::VTBezirk},
    {"VirtualFassung", "Fassung", "FassungID", "SELECT FassungID ID, * FROM qryFassung  ORDER BY FassungSortierung",
     &TnoxGlobals::VTFassung},
    {"VirtualFassungTyp", "", "FassungtypID",
     "SELECT FassungtypID ID, * FROM qryFassungtyp ORDER BY Fassungtyp,FassungtypID", &TnoxGlobals::VTFassungTyp},
    {"VirtualFilm", "Film", "FilmID",
     " SELECT FilmID ID, VerleihID, FilmID,FilmNr, Aktiv,  Titel,Kurztitel,Originaltitel,Beifilm,Laenge,Land,"
     "Bundesstart, LizenzBis,FSKText,FFAGemeldet,Feiertagsfrei,Boxoffice, DefaultLMSatz,LMGarantie, "
     "Cast(FassungenEinschraenken as integer) FassungenEinschraenken,  ProlongationWochen  FROM qryFilm  "
     "ORDER BY Kurztitel,FilmID",
     &TnoxGlobals::VTFilm},
    {"VirtualFilmlager", "Filmlager", "FilmlagerID",
     "SELECT FilmlagerID ID, * from Filmlager  ORDER BY Filmlager,FilmlagerID", &TnoxGlobals::VTFilmlager},
    {"VirtualFoerderkopie", "Foerderkopie", "FoerderkopieID",
     "SELECT FoerderkopieID ID, * from Foerderkopie  ORDER BY Foerderkopie,FoerderkopieID",
     &TnoxGlobals::VTFoerderkopie},
    {"VirtualHaus", "Haus", "HausID",
     "SELECT HausID ID, HausID, Haus, Sitze,Haertefall,RZProzent,RP,Geschlossen,  DreiD,Digital,DigitalText,F35mm,"
     "DVD,BluRay,RZ, KonzernID, BetreiberID, TheaterID  FROM qryHaus  ORDER BY TheaterID, Haus, HausID",
     &TnoxGlobals::VTHaus},
    {"VirtualKontakt", "Kontakt", "KontaktID",
     "SELECT KontaktID ID,CAST(Kontakt || ' ¦ ' || EMail || ' ¦ ' || Tel AS varchar(255)) KontaktTelefonEMail, * "
     "from qryKontakt  ORDER BY Kontakt, KontaktID",
     &TnoxGlobals::VTKontakt},
    {"VirtualKonzern", "Konzern", "KonzernID", "SELECT KonzernID ID, * FROM qryKonzern  ORDER BY Konzern, KonzernID",
     &TnoxGlobals::VTKonzern},
    {"VirtualOrt", "Ort", "OrtID", "SELECT OrtID ID, * from qryOrt  ORDER BY Ort,OrtID", &TnoxGlobals::VTOrt},
    {"VirtualTheater", "Theater", "TheaterID",
     " SELECT TheaterID ID, TheaterID, Theater,BetreiberID,KonzernID,BezirkID,OrtID, Anschriftzusatz,PLZ,Ort,"
     "Strasse,Land, KontaktID, Kontakt,Tel,DispokontaktID, Dispokontakt, DispoTel,Zone,Bearbeiter,VPFFirma,Gesperrt,"
     "Garantie, Liefersperre,Geschlossen, BearbeiterID,VPFFirmaID,Vorkasse,FFANr,EDINr,AbspielringNr,  "
     "CAST(Theater || ' ¦ ' || Ort AS varchar(255)) TheaterMitOrt  FROM qryTheater  ORDER BY Theater,TheaterID",
     &TnoxGlobals::VTTheater},
    {"VirtualVerleih", "Verleih", "VerleihID",
     " SELECT VerleihID ID,VerleihID, VName, VKurzname, Aktiv, IsFirma, IsActiveFirma, IsVerleih, "
     "CAST(UmsatzSteuerPflichtig AS INTEGER) UmsatzSteuerPflichtig, CASE WHEN IsFirma = 1 then '000000'  "
     "ELSE VName END Sort  FROM Verleih ORDER BY Sort, VerleihID",
     &TnoxGlobals::VTVerleih},
    {"VirtualVerleihland", "Verleihland", "VerleihlandID",
     "SELECT VerleihlandID ID,VerleihlandID,Verleihland,Kuerzel,AnzahlOrte,Notiz,SpielwocheAnfangText,"
     "ImmerMitRechnung  FROM qryVerleihland ORDER BY Verleihland,VerleihlandID",
     &TnoxGlobals::VTVerleihland},
    {"VirtualVerrechnungart", "Verrechnungart", "VerrechnungartID",
     "SELECT VerrechnungartID ID, * FROM Verrechnungart  ORDER BY Verrechnungart,VerrechnungartID",
     &TnoxGlobals::VTVerrechnungart},
    {"VirtualVorstellungsart", "", "VorstellungsartID",
     "SELECT VorstellungsartID ID, * FROM qryVorstellungsart  ORDER BY Vorstellungsart,VorstellungsartID",
     &TnoxGlobals::VTVorstellungsart},
    {"VirtualVPFBookingScheme", "", "VPFBookingSchemeID", "SELECT VPFBookingSchemeID ID, * FROM qryVPFBookingScheme",
     &TnoxGlobals::VTVPFBookingScheme},
    {"VirtualVPFFirma", "VPFFirma", "VPFFirmaID",
     "SELECT VPFFirmaID ID, VPFFirmaID, VPFFirma FROM VPFFirma ORDER BY VPFFirma,VPFFirmaID", &TnoxGlobals::VTVPFFirma},
};

} // namespace

// The session is kept by reference and written to again in the destructor, so it has to outlive
// this object.
TVirtualTableData::TVirtualTableData(TnoxGlobals& session, QObject* parent)
    : QObject(parent), fSession(session), FContainer(std::make_unique<TnoxVirtualTableContainer>())
{
  fSession.VirtualTableContainer = FContainer.get();
  for (const TCacheDefinition& cache : kCaches) {
    // The conversion from UTF-8 matters for the "¦" in the combined display columns, which is not
    // ASCII.
    FVTList.push_back(std::make_unique<TnoxVirtualTable>(QString::fromUtf8(cache.Name), FContainer.get(),
                                                         QString::fromUtf8(cache.Key), QString::fromUtf8(cache.Sql),
                                                         QString::fromUtf8(cache.Table)));
    // The copies live on the heap behind unique_ptr, so this pointer stays valid when FVTList
    // grows in later rounds.
    fSession.*cache.Field = FVTList.back().get();
  }
}

// The body runs before the members are destroyed, so the session loses its pointers while the
// copies still exist. VerleihCount recognises this state by the null container.
TVirtualTableData::~TVirtualTableData()
{
  for (const TCacheDefinition& cache : kCaches)
    fSession.*cache.Field = nullptr;
  fSession.VirtualTableContainer = nullptr;
}

// Copies and container are switched together, so that none of them is left on the former
// connection.
void TVirtualTableData::SetConnection(const TnoxGlobals* connection)
{
  for (const auto& copy : FVTList)
    copy->SetConnection(connection);
  FContainer->SetConnection(connection);
}

// Counts in the copy VirtualVerleih, not in the database table, which is why RunStartupPreload
// calls it after the preload.
void TVirtualTableData::FillGlobals()
{
  fSession.FirmaCount =
      FContainer->ExecVirtualSQL(QStringLiteral("SELECT COUNT(*) FROM VirtualVerleih WHERE IsFirma = 1"));
}

qint64 TVirtualTableData::GetVirtualTableDataSize() const
{
  qint64 size = 0;
  for (const auto& copy : FVTList)
    size += copy->Size();
  return size;
}

void TVirtualTableData::Preload(const TnoxProgress& progress)
{
  FContainer->GlobalSync(fSession.VTAdresse, QStringLiteral("MainForm Preload"), progress, true);
}

// Without a progress window, by request or because no such service is set, the preload gets an
// empty progress callback. FillGlobals follows in both cases.
void TVirtualTableData::RunStartupPreload(bool silent)
{
  const auto& withProgressWindow = noxCoreServices().WithProgressWindow;
  if (silent || !withProgressWindow)
    Preload(nullptr);
  else
    withProgressWindow([this](const TnoxProgress& progress) { Preload(progress); });
  FillGlobals();
}

// Gives 0 as long as no TVirtualTableData has put its container into the session, and again after
// that object is gone.
int VerleihCount(const TnoxGlobals& session)
{
  if (!session.VirtualTableContainer)
    return 0;
  return session.VirtualTableContainer->ExecVirtualSQL(
      QStringLiteral("SELECT COUNT(*) FROM VirtualVerleih WHERE IsVerleih = 1"));
}

int ActiveFirmaID(const TnoxGlobals& session)
{
  return ExecSQLVirtualTable(QStringLiteral("SELECT VerleihID FROM VirtualVerleih WHERE IsActiveFirma = 1"),
                             session.VTVerleih);
}

// Filled at the first call and then kept, so a later change to Verrechnungart does not bring a new
// read here. While the table has no rows the list stays empty and each call reads again.
const QStringList& TVirtualTableData::AbzuegeFeldnamenList()
{
  if (FAbzuegeFeldnamenList.isEmpty())
    FillAbzuegeFeldnamenList();
  return FAbzuegeFeldnamenList;
}

// Tests the field-name list although it returns the other one: FillAbzuegeFeldnamenList sets both
// with the same number of entries, so one test covers both.
const QStringList& TVirtualTableData::AbzuegeAnzeigenamenList()
{
  if (FAbzuegeFeldnamenList.isEmpty())
    FillAbzuegeFeldnamenList();
  return FAbzuegeAnzeigenamenList;
}

// Reads both lists in one pass into local variables and assigns them at the end, so a failed query
// leaves the members as they were and the two stay equal in length.
void TVirtualTableData::FillAbzuegeFeldnamenList()
{
  auto query = CreateVirtualQuery(
      fSession.VTVerrechnungart,
      QStringLiteral("SELECT VerrechnungArtID ID, Verrechnungart, Feldname FROM VirtualVerrechnungArt"),
      QStringLiteral("noxGlobals.FillAbzuegeFeldnamenList"));
  if (!query->exec())
    throw ENoxError(QStringLiteral("Die Abzugsarten lassen sich nicht lesen: ") + query->lastError().text());
  QStringList feldnamen;
  QStringList anzeigenamen;
  while (query->next()) {
    // Entries have the form ID=value. A row with ID 7, Verrechnungart A and Feldname B gives "7=B"
    // in feldnamen and "7=A" in anzeigenamen, at the same position.
    const QString id = query->value(0).toString();
    feldnamen.append(id + QLatin1Char('=') + query->value(2).toString());
    anzeigenamen.append(id + QLatin1Char('=') + query->value(1).toString());
  }
  FAbzuegeFeldnamenList = feldnamen;
  FAbzuegeAnzeigenamenList = anzeigenamen;
}
