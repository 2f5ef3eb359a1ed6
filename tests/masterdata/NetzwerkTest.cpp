// The cinema network's data: the columns the network windows and filters read from the views and the
// in-memory copies, the shared address row, and the office contact's name that follows the record's.

#include "masterdata/NetzwerkUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <ostream>

namespace {

// ---- columns -----------------------------------------------------------------------------------------

struct TSpalten
{
  // Name of the view or in-memory copy. It is pasted into the SELECT as it stands and is also
  // named when a column is missing.
  const char* View;
  // Column names separated by a comma alone. ExpectSpalten splits at the comma and trims nothing,
  // so a blank after a comma would become part of the next name and the lookup would fail.
  const char* Spalten;
};

// The contact and town columns that the chain, operator and cinema views have in common. Those
// views therefore appear more than once in kViews, and each of their entries is checked with a
// query of its own.
const char* const kKontaktUndOrt =
    "Kontakt,Tel,Fax,eMail,Kontaktnotiz,Strasse,PLZ,Ort,Einwohner,lfdNr,Ortnotiz,BezirkID,Bezirk,Kurzname,"
    "Filmlager,FilmlagerTel,FilmlagerFax,BundeslandID,Bundesland";

// What the network windows and the chain filter read. The filters add LandID (the town's distribution
// country), OrtID and OrtartID. The open items of chains and operators (qryOffenePostenKonzern,
// OPStatistik, qryKontostand) come with the receivables.
const TSpalten kViews[] = {
    {"qryKonzern", "KonzernID,Konzern,KontaktID,SonstigerKontaktID,AdresseID,Notiz,Land"},
    {"qryKonzern", kKontaktUndOrt},
    {"qryBetreiber",
     "BetreiberID,Betreiber,KonzernID,KontaktID,BuHKontaktID,MarketingKontaktID,SocialKontaktID,DispoExternKontaktID,"
     "AdresseID,Anschriftzusatz,Notiz,Gesperrt,Organschaft,MahnungEmpfaenger,Mahnsperre,MahnungVersandart,BetreiberNr,"
     "Kundennummer,StatusID,BankID,Kontonummer,IBAN,Kontoinhaber,Einzugsermaechtigung,UStNr,OPNotiz,Skontoprozent"},
    {"qryBetreiber", kKontaktUndOrt},
    {"qryBetreiber",
     "Konzern,Mobiltelefon,Verleihland,Status,BLZ,Bank,BankAnzeige,BuHKontakt,MarketingKontakt,LandID,OrtID"},
    {"qryTheater",
     "TheaterID,Theater,BetreiberID,Betreiberwechseldatum,KontaktID,DispoKontaktID,AdresseID,Anschriftzusatz,Notiz,"
     "TheaterNr,KlassifizierungID,StatusID,ProgrammID,BearbeiterID,VPFFirmaID,EDeliveryLagerID,EDINr,FFANr,"
     "AbspielringNr,Garantie,Zone,Abrechnungsziel,Zahlungsziel,TBEmpfaenger,TBVersandart,TBFormularKlein,"
     "Kopienlieferungsart,Nachtversand,Liefersperre,Mahnsperre,Geschlossen,Vorkasse,OhneMwSt,TicketHotline,WebSite,"
     "Bahnstation,Lage,ReklameAnBetreiber"},
    {"qryTheater", kKontaktUndOrt},
    {"qryTheater",
     "Konzern,KonzernID,Betreiber,Gesperrt,Mobiltelefon,DispoKontakt,DispoTel,DispoFax,DispoeMail,DispoMobiltelefon,"
     "Verleihland,Klassifizierung,Klassifizierungkurzname,Bearbeiter,Status,Programm,VPFFirma,LandID,OrtID,OrtartID"},
    {"qryHaus",
     "HausID,TheaterID,Haus,Sitze,FFANr,Haertefall,Prolongation,RZ,RZProzent,RZBerechnungArt,RP,ErstAuffuehrung,DreiD,"
     "Digital,F35mm,DVD,BluRay,Geschlossen,DigitalText,VPFFirmaID,Dolby,THX,F16mm,F70mm,DolbySR,DTS,SRD,SDDS,"
     "Eroeffnung,FFAKopien,KlassifizierungID,TheaterFFANr,VPFFirma"},
    {"qryKonzernListe", "ID,Bezeichnung"},
    {"qryBetreiberListe", "ID,Bezeichnung"},
    {"qryTheaterListe", "ID,Bezeichnung"},
    {"qryKontakt", "KontaktID,eMail,eMailCC,eMailBCC"},
    {"qryOrt", "OrtID,Verleihland"},
    // Admissions and invoice amount follow the film-rent computation and come with it.
    {"qryEinsatz", "EinsatzID,TheaterID,TBStatusNeu,ReStatus,TerminVon,TBAnzeige,Titel,TerminAnzeige"},
    {"qryTBDruck", "Art,Datum,BetreiberID"},
    {"qryedelivery", "Modus,ExtID,Filmlager"},
};

// The copies behind the unfiltered lists of the network browser.
const TSpalten kKopien[] = {
    {"VirtualKonzern", "KonzernID,Konzern,Ort"},
    {"VirtualBetreiber", "BetreiberID,Betreiber,KonzernID,Ort"},
    {"VirtualTheater", "TheaterID,Theater,BetreiberID,KonzernID,Ort"},
    {"VirtualHaus", "HausID,Haus,TheaterID,BetreiberID,KonzernID"},
};

// Looks up each name of the list in the record, where indexOf gives -1 for a column that is not
// there. The check is an EXPECT, so one run reports all missing columns of a view instead of
// stopping at the first.
void ExpectSpalten(const QSqlRecord& record, const TSpalten& spalten)
{
  for (const QString& spalte : QString::fromLatin1(spalten.Spalten).split(QLatin1Char(',')))
    EXPECT_GE(record.indexOf(spalte), 0) << spalten.View << " has no column " << spalte.toStdString();
}

class TNetzwerkViewTest : public TDatabaseTest
{};

// The queries ask for LIMIT 0: the result has no rows but still describes its columns, so the test
// depends on the shape of the views and not on the demo data.
TEST_F(TNetzwerkViewTest, ViewsAndCopiesDeliverTheColumnsTheNetworkWindowsRead)
{
  for (const TSpalten& spalten : kViews)
    ExpectSpalten(noxGlobals->Run(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QLatin1String(spalten.View))).record(),
                  spalten);
  // The copies live in the container and are asked through RunVirtual, not through noxGlobals. The
  // connection has to be set and Preload run before their columns are read.
  TVirtualTableData caches(Session());
  caches.SetConnection(&Session());
  caches.Preload(nullptr);
  for (const TSpalten& spalten : kKopien)
    ExpectSpalten(caches.Container()
                      ->RunVirtual(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QLatin1String(spalten.View)))
                      .record(),
                  spalten);
}

// LandID is the country of the town's district, not the address's free text.
TEST_F(TNetzwerkViewTest, LandIDIsTheDistributionCountryOfTheTown)
{
  // Builds the path the views have to follow to the country: a district with VerleihlandID 2, a
  // town in it, an address in that town, and an operator and a cinema on that address. The address
  // carries a country text as well, which must play no part in the result.
  const int bezirk =
      ExecSQL(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Alpen', 2) RETURNING BezirkID"));
  const int ortart = ExecSQL(QStringLiteral("INSERT INTO Ortart (Ortart) VALUES ('Bergdorf') RETURNING OrtartID"));
  const int ort =
      ExecSQL(QStringLiteral("INSERT INTO Ort (Ort, BezirkID, OrtartID) VALUES ('Hochtal', ?, ?) RETURNING OrtID"),
              {bezirk, ortart});
  const int adresse =
      ExecSQL(QStringLiteral("INSERT INTO Adresse (Strasse, PLZ, OrtID, Land) VALUES ('x', '1', ?, 'Deutschland') "
                             "RETURNING AdresseID"),
              {ort});
  const int betreiber =
      ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber, AdresseID) VALUES ('Alpen', ?) RETURNING BetreiberID"),
              {adresse});
  const int theater =
      ExecSQL(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) VALUES ('Alpenkino', ?, ?) "
                             "RETURNING TheaterID"),
              {betreiber, adresse});
  // Both views must arrive at the district's country 2. The kind of town is checked for the cinema
  // alone, since kViews asks for OrtartID only in qryTheater.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT LandID FROM qryBetreiber WHERE BetreiberID = ?"), {betreiber}), 2);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT LandID FROM qryTheater WHERE TheaterID = ?"), {theater}), 2);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT OrtartID FROM qryTheater WHERE TheaterID = ?"), {theater}), ortart);
}

// ---- shared address rows ---------------------------------------------------------------------------

struct TAdressFall
{
  // Also becomes the last part of the test's name, so it has to be unique within the table and may
  // hold only letters, digits and underscores.
  const char* Name;
  // The holder whose editor saves. Its numeric value picks the entry from arrays ordered chain,
  // operator, cinema, and its own flag below has to be true.
  TAdresseHalter Bearbeitet;
  bool Konzern; // the holders of the shared row
  bool Betreiber;
  bool Theater;
  bool ImPlatz; // the row is changed in place
};

// googletest finds this function by the argument's type and prints the case by its name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const TAdressFall& fall, std::ostream* out)
{
  *out << fall.Name;
}

// Cases with one, two and three holders of the same row. The row is changed in place only where
// the edited record is its sole holder; as soon as a second flag is set, a new row is expected.
const TAdressFall kAdressFaelle[] = {
    {"ChainAlone", TAdresseHalter::Konzern, true, false, false, true},
    {"OperatorAlone", TAdresseHalter::Betreiber, false, true, false, true},
    {"CinemaAlone", TAdresseHalter::Theater, false, false, true, true},
    {"OperatorSharingWithItsCinema", TAdresseHalter::Betreiber, false, true, true, false},
    {"CinemaSharingWithItsOperator", TAdresseHalter::Theater, false, true, true, false},
    {"ChainSharingWithAnOperator", TAdresseHalter::Konzern, true, true, false, false},
    {"ChainOfThreeHolders", TAdresseHalter::Konzern, true, true, true, false},
    {"CinemaOfThreeHolders", TAdresseHalter::Theater, true, true, true, false},
};

// Puts an address into one text for comparing. In SQL a NULL operand makes the whole concatenation
// NULL, so an expected text that ends in an empty country also proves that the column holds empty
// text and not NULL.
const char* const kAdresse = "Strasse || '|' || PLZ || '|' || OrtID || '|' || Land";

// Gives the address tests an old and a new town, a way to create address rows, and the texts to
// expect before and after a save.
class TAdresseTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // Two towns in the same district, so that an edit changes the town too and a save that kept
    // the old OrtID would show in the address text.
    fAltOrt = ExecSQL(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Altstadt', 0) RETURNING OrtID"));
    fNeuOrt = ExecSQL(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Neustadt', 0) RETURNING OrtID"));
  }

  // Each call inserts another row with the same content. Two such rows differ only in their key,
  // which is why the tests compare keys as well as texts.
  int NeueAdresse()
  {
    return ExecSQL(QStringLiteral("INSERT INTO Adresse (Strasse, PLZ, OrtID, Land) VALUES ('Alte Str. 1', '11111', "
                                  "?, 'Altland') RETURNING AdresseID"),
                   {fAltOrt});
  }

  // The column expression is pasted into the statement because it is SQL, while the key is bound
  // as a parameter.
  QString AdresseText(int adresseID)
  {
    return ExecSQLString(QStringLiteral("SELECT %1 FROM Adresse WHERE AdresseID = ?").arg(QLatin1String(kAdresse)),
                         {adresseID});
  }

  // Has to agree with the values in NeueAdresse and with the column order in kAdresse; it is the
  // text of a row that no save has touched.
  QString AltText() const { return QStringLiteral("Alte Str. 1|11111|%1|Altland").arg(fAltOrt); }

  // Reads which address row a holder points to now, straight from its table and past the views.
  int AdresseVon(TAdresseHalter halter, int id)
  {
    // Indexed by the value of TAdresseHalter, so the order must stay chain 0, operator 1, cinema
    // 2, the same as in the arrays of the parameterised test.
    const char* sql[] = {"SELECT AdresseID FROM Konzern WHERE KonzernID = ?",
                         "SELECT AdresseID FROM Betreiber WHERE BetreiberID = ?",
                         "SELECT AdresseID FROM Theater WHERE TheaterID = ?"};
    return ExecSQL(QString::fromLatin1(sql[static_cast<int>(halter)]), {id});
  }

  // The edit a user makes: blanks around every text, another town.
  TNetzwerkAdresse Eingabe() const
  {
    // Each text differs from the old row even after trimming, so a field that was not written can
    // be told from one that was.
    return {QStringLiteral("  Neue Str. 2 "), QStringLiteral(" 22222 "), fNeuOrt, QStringLiteral(" Neuland ")};
  }

  int fAltOrt = 0;
  int fNeuOrt = 0;
};

// Runs the fixture's set-up once for each entry of kAdressFaelle, so no case sees the rows of
// another through its keys.
class TAdressRegelTest : public TAdresseTest, public ::testing::WithParamInterface<TAdressFall>
{};

// Builds the three holders as the case describes, saves one of them, and then checks the returned
// key, the text of the row, the number of rows and the holders that were not edited.
TEST_P(TAdressRegelTest, OnlyARowNoOneElseHoldsIsChangedInPlace)
{
  const TAdressFall& fall = GetParam();
  const int geteilt = NeueAdresse();
  // A holder that does not share the row has one of its own.
  auto adresse = [&](bool teilt) { return teilt ? geteilt : NeueAdresse(); };
  // Chain, operator and cinema are inserted in this order because each of the later two refers to
  // the key of the one before.
  const int konzern =
      ExecSQL(QStringLiteral("INSERT INTO Konzern (Konzern, AdresseID) VALUES ('Kette', ?) RETURNING KonzernID"),
              {adresse(fall.Konzern)});
  const int betreiber = ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID, AdresseID) "
                                               "VALUES ('Betreiber', ?, ?) RETURNING BetreiberID"),
                                {konzern, adresse(fall.Betreiber)});
  const int theater = ExecSQL(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) "
                                             "VALUES ('Kino', ?, ?) RETURNING TheaterID"),
                              {betreiber, adresse(fall.Theater)});
  // Both arrays follow the order of TAdresseHalter, so one index gives a record's key and tells
  // whether it holds the shared row.
  const int ids[] = {konzern, betreiber, theater};
  const bool halter[] = {fall.Konzern, fall.Betreiber, fall.Theater};
  const int bearbeitet = ids[static_cast<int>(fall.Bearbeitet)];
  // Counted only after all holders have their rows, so that any difference later comes from the
  // save alone.
  const int zeilen = ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse"));

  // Returns the key of the row the record holds after the save: the old key for a change in place,
  // a new one for a split.
  const int ergebnis = SaveAdresse(fall.Bearbeitet, bearbeitet, Eingabe());

  EXPECT_EQ(AdresseVon(fall.Bearbeitet, bearbeitet), ergebnis);
  // Only the chain keeps a country text of its own; operators and cinemas show their town's.
  const QString land = fall.Bearbeitet == TAdresseHalter::Konzern ? QStringLiteral("Neuland")
                       : fall.ImPlatz                             ? QStringLiteral("Altland")
                                                                  : QString();
  // ChainAlone ends in Neuland, the text entered. CinemaAlone ends in Altland, because the row is
  // kept and its country left as it was. CinemaSharingWithItsOperator gets a new row with nothing
  // after the last bar.
  EXPECT_EQ(AdresseText(ergebnis), QStringLiteral("Neue Str. 2|22222|%1|%2").arg(fNeuOrt).arg(land));
  // A change in place keeps the key and adds no row. The checks further down are about a split, so
  // the case ends here.
  if (fall.ImPlatz) {
    EXPECT_EQ(ergebnis, geteilt);
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse")), zeilen);
    return;
  }
  // A split adds exactly one row and leaves the old one as it was, in all its columns.
  EXPECT_NE(ergebnis, geteilt);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse")), zeilen + 1);
  EXPECT_EQ(AdresseText(geteilt), AltText());
  // Every other holder must still point to the shared row. For ChainOfThreeHolders these are
  // indexes 1 and 2; the edited record has moved away, and a record that never shared the row is
  // skipped.
  for (int i = 0; i < 3; ++i) {
    if (!halter[i] || i == static_cast<int>(fall.Bearbeitet))
      continue;
    EXPECT_EQ(AdresseVon(static_cast<TAdresseHalter>(i), ids[i]), geteilt) << "holder " << i;
  }
}

// Turns the case name into the test's suffix, so a single case such as ChainAlone can be picked
// with a filter instead of by its index.
std::string AdressFallName(const ::testing::TestParamInfo<TAdressFall>& info)
{
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Faelle, TAdressRegelTest, ::testing::ValuesIn(kAdressFaelle), AdressFallName);

TEST_F(TAdresseTest, ANewRecordGetsANewRowTrimmedAndOperatorsAndCinemasNoCountryText)
{
  // Both -1 and 0 stand for a record that is not stored yet: there is no holder to look up or
  // repoint, so the save just returns the key of the row it added. Equal input still gives two
  // rows, as addresses are not merged by content.
  const int kette = SaveAdresse(TAdresseHalter::Konzern, -1, Eingabe());
  const int kino = SaveAdresse(TAdresseHalter::Theater, 0, Eingabe());
  EXPECT_NE(kette, kino);
  EXPECT_EQ(AdresseText(kette), QStringLiteral("Neue Str. 2|22222|%1|Neuland").arg(fNeuOrt));
  EXPECT_EQ(AdresseText(kino), QStringLiteral("Neue Str. 2|22222|%1|").arg(fNeuOrt));
}

// Row 0 stands for "no address" for every record without one; it is never written.
TEST_F(TAdresseTest, ARecordOnTheNoneRowGetsARowOfItsOwn)
{
  // Read before the save, to compare with row 0 afterwards.
  const QString keine = AdresseText(0);
  const int betreiber =
      ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber, AdresseID) VALUES ('Ohne', 0) RETURNING BetreiberID"));
  const int neu = SaveAdresse(TAdresseHalter::Betreiber, betreiber, Eingabe());
  // A key above 0 shows that the save left the "none" row, even though the operator here may be
  // the only record the test itself put on it.
  EXPECT_GT(neu, 0);
  EXPECT_EQ(AdresseVon(TAdresseHalter::Betreiber, betreiber), neu);
  EXPECT_EQ(AdresseText(0), keine);
}

TEST_F(TAdresseTest, ARecordDeletedMeanwhileIsRefusedAndNothingWritten)
{
  // The key used below belongs to no cinema. The unchanged count shows that the refusal leaves no
  // address row behind.
  const int zeilen = ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse"));
  ExpectThrowsWithMessage<ENoxError>([&] { SaveAdresse(TAdresseHalter::Theater, 987654, Eingabe()); },
                                     QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse")), zeilen);
}

// The editors call the rule inside their save: a save that fails later takes the address back too.
TEST_F(TAdresseTest, TheRuleWritesInTheCallersTransaction)
{
  const int geteilt = NeueAdresse();
  const int betreiber = ExecSQL(
      QStringLiteral("INSERT INTO Betreiber (Betreiber, AdresseID) VALUES ('B', ?) RETURNING BetreiberID"), {geteilt});
  ExecSQL(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) VALUES ('T', ?, ?) "
                         "RETURNING TheaterID"),
          {betreiber, geteilt});
  const int zeilen = ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse"));
  {
    // The scope's destructor rolls back unless Commit was called. Inside it the save already
    // returns a new key; afterwards the added row is gone and the operator points to the shared
    // row again.
    TTransactionScope save(*noxGlobals);
    EXPECT_NE(SaveAdresse(TAdresseHalter::Betreiber, betreiber, Eingabe()), geteilt);
    // leaving the block without Commit: the save failed
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Adresse")), zeilen);
  EXPECT_EQ(AdresseVon(TAdresseHalter::Betreiber, betreiber), geteilt);
  EXPECT_EQ(AdresseText(geteilt), AltText());
}

// A second workstation that saves the other holder of a shared row waits for the first save and then
// finds the row no longer shared, so it changes the row in place instead of leaving an orphan.
TEST_F(TAdresseTest, TwoWorkstationsSavingBothHoldersLeaveNoOrphanRow)
{
  const int geteilt = NeueAdresse();
  const int betreiber = ExecSQL(
      QStringLiteral("INSERT INTO Betreiber (Betreiber, AdresseID) VALUES ('B', ?) RETURNING BetreiberID"), {geteilt});
  const int theater = ExecSQL(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) VALUES ('T', ?, ?) "
                                             "RETURNING TheaterID"),
                              {betreiber, geteilt});
  // A second database session, since a lock held by one session never blocks that same session.
  std::unique_ptr<TnoxGlobals> zweite = NewSession();
  // The first workstation's save is open and holds the row; the second one's lock request has to wait.
  const int neu = [&] {
    TTransactionScope save(*noxGlobals);
    // The operator moves to a new row, but until the commit other sessions still see it on the
    // shared one.
    const int key = SaveAdresse(TAdresseHalter::Betreiber, betreiber, Eingabe());
    {
      // From here to the end of the inner block noxGlobals means the second session. The block
      // ends before the commit, so the switch is undone by then.
      TUseSession andere(*zweite);
      // Both sessions run in one thread, so a wait without limit would never end: the commit that
      // frees the lock comes only after this call. After 200 ms the database gives up, and the
      // save throws.
      noxGlobals->Run(QStringLiteral("SET lock_timeout = '200ms'"));
      // Left without Commit, so the failed attempt is rolled back and the second session can save
      // again below.
      TTransactionScope wartet(*noxGlobals);
      EXPECT_THROW(SaveAdresse(TAdresseHalter::Theater, theater, Eingabe()), ENoxError);
    }
    // Frees the lock and makes the operator's move visible to the second session.
    save.Commit();
    return key;
  }();
  {
    TUseSession andere(*zweite);
    // The cinema is now the only holder, so the same save that failed before keeps the key and
    // writes into the row.
    EXPECT_EQ(SaveAdresse(TAdresseHalter::Theater, theater, Eingabe()), geteilt);
  }
  EXPECT_NE(neu, geteilt);
  // Street, postcode and town are the new ones; the country stays Altland because a cinema's save
  // does not write it.
  EXPECT_EQ(AdresseText(geteilt), QStringLiteral("Neue Str. 2|22222|%1|Altland").arg(fNeuOrt));
}

// ---- the office contact's name ---------------------------------------------------------------------

struct TBueroFall
{
  const char* Name;
  QString Kontakt;
  QString Datensatz;
  QString Ergebnis;
};

void PrintTo(const TBueroFall& fall, std::ostream* out)
{
  *out << fall.Name;
}

// The prefix "Büro: ", with its blank and capital letter, marks a contact name that was made from
// the record's name. "Büro: Kino am Mar" is therefore replaced, while "büro: Zentrale" is kept as
// given. An empty record name leaves the bare prefix, which still counts as made and so follows
// the next name.
const TBueroFall kBueroFaelle[] = {
    {"EmptyContactFollows", "", "Kino am Markt", "Büro: Kino am Markt"},
    {"BlankContactFollows", "   ", "Kino am Markt", "Büro: Kino am Markt"},
    {"OfficeNameFollows", "Büro: Kino am Mar", "Kino am Markt", "Büro: Kino am Markt"},
    {"OfficeNameFollowsAnEmptyRecordName", "Büro: K", "", "Büro: "},
    {"PersonStays", "Herr X", "Kino am Markt", "Herr X"},
    {"WithoutTheBlankIsAGivenName", "Büro:Zentrale", "Kino am Markt", "Büro:Zentrale"},
    {"OtherCaseIsAGivenName", "büro: Zentrale", "Kino am Markt", "büro: Zentrale"},
};

// Needs no database: the name depends only on the two texts passed in.
class TBueroTest : public ::testing::TestWithParam<TBueroFall>
{};

TEST_P(TBueroTest, TheOfficeContactFollowsTheNameUntilTheUserNamedIt)
{
  EXPECT_EQ(BueroKontaktName(GetParam().Kontakt, GetParam().Datensatz), GetParam().Ergebnis);
}

std::string BueroFallName(const ::testing::TestParamInfo<TBueroFall>& info)
{
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Faelle, TBueroTest, ::testing::ValuesIn(kBueroFaelle), BueroFallName);

} // namespace
