// Views the info panels and the network browser read: an operator's account and its open items by
// age, the chain's open items, the dispatch list with the depot of each print, the box-office list,
// and the settlement figures of the engagement view.

#include "SchemaFixture.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"

#include <QtCore/QSet>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <vector>

namespace {

class TSchemaPanelView : public TSchemaTest
{
protected:
  // The view delivers at least these columns (names compared without case).
  static void ExpectColumns(const QString& view, const char* columns)
  {
    // LIMIT 0 fetches no rows, yet the result still describes its columns, so the check works on
    // an empty view.
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
    const QSqlRecord record = query.record();
    QSet<QString> present;
    for (int i = 0; i < record.count(); ++i)
      present.insert(record.fieldName(i).toLower());
    // The expected names come as one string separated by spaces. Columns the view has beyond them
    // are not reported.
    for (const QString& column : QString::fromLatin1(columns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      EXPECT_TRUE(present.contains(column.toLower())) << view.toStdString() << " lacks " << column.toStdString();
  }

  // A settled engagement of the test cinema, due `tage` days ago (negative: in the future), with
  // this rest still open.
  int OffenerPosten(int tbNr, int tage, const QString& rest)
  {
    const int key = NewEinsatz(fFilmID, fCinema, tbNr, 1, QStringLiteral("2026-03-05"));
    // Counts back from the server's date, so the age stays right on whatever day the test runs: 10
    // gives ten days ago, -5 five days ahead.
    ExecSQLCommand(
        QStringLiteral("UPDATE Einsatz SET Zahlungstermin = current_date - CAST(? AS integer) WHERE EinsatzID = ?"),
        {tage, key});
    // The booking makes the engagement a settled one, which keeps it out of the count of missing
    // settlements.
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 100, 900)"), {key});
    // Written after the booking, so the open amount is the test's own figure and not one derived
    // from the takings. It is an update because the row exists by now without this helper
    // inserting it. The amounts travel as text and are cast, which keeps the cents exact.
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzBerechnet SET Rechnungsbetrag = CAST(? AS numeric),"
                                  " Restbetrag = CAST(? AS numeric) WHERE EinsatzID = ?"),
                   {rest, rest, key});
    return key;
  }

  QString OPZeile(int betreiberID) const
  {
    // Joins the classes from youngest to oldest and the count of missing settlements into one
    // string, so a single comparison covers the row. A null in one column would make the whole
    // string null, so the zeros must be real values.
    return ExecSQLString(QStringLiteral("SELECT OP0 || '|' || OP1 || '|' || OP30 || '|' || OP60 || '|' || OP90 || '|'"
                                        " || OP120 || '|' || AbrechnungFehlt FROM OPStatistik WHERE BetreiberID = ?"),
                         {betreiberID});
  }
};

TEST_F(TSchemaPanelView, AgeClassesOfOpenItems)
{
  // A class bears the number of its first day and runs to the day before the next: 29 days give
  // class 1, 30 give class 30. Items due today or later, or with no date, fall into class 0.
  const struct
  {
    QVariant Tage; // days since the payment date; null: none
    int Klasse;
  } cases[] = {{QVariant(), 0}, {-10, 0}, {0, 0},   {1, 1},    {29, 1},    {30, 30},  {59, 30},
               {60, 60},        {89, 60}, {90, 90}, {119, 90}, {120, 120}, {400, 120}};
  // The current date is passed as the reference day too, so the difference is exactly the number
  // of days in the case.
  for (const auto& c : cases)
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT fnOPStatus(current_date - CAST(? AS integer), current_date)"), {c.Tage}),
              c.Klasse)
        << c.Tage.toString().toStdString();
}

TEST_F(TSchemaPanelView, AccountOpenItemsByAgeAndChainTotal)
{
  ExpectColumns(QStringLiteral("OPStatistik"), "BetreiberID OP0 OP1 OP30 OP60 OP90 OP120 AbrechnungFehlt Datum");
  ExpectColumns(QStringLiteral("qryKontostand"), "BetreiberID Anzeige Art OPStatus Datum Restbetrag Notiz");
  ExpectColumns(QStringLiteral("qryOffenePostenKonzern"), "KonzernID OPGesamt");

  // an operator without open items has its row of zeros
  EXPECT_EQ(OPZeile(fCinema.BetreiberID), QStringLiteral("0.00|0.00|0.00|0.00|0.00|0.00|0"));

  // The two items that are 10 days old share a class and add up, 200.50 + 0.50 = 201.00. The
  // overpaid one counts with its minus sign under 120.
  OffenerPosten(960, -5, QStringLiteral("100.00"));
  OffenerPosten(961, 10, QStringLiteral("200.50"));
  OffenerPosten(962, 10, QStringLiteral("0.50"));
  OffenerPosten(963, 45, QStringLiteral("300.00"));
  OffenerPosten(964, 200, QStringLiteral("-20.00")); // overpaid
  OffenerPosten(965, 75, QStringLiteral("0.00"));    // paid: no item
  // Its 999.00 would stand out in class 90, where 0.00 is expected once the engagement is
  // cancelled.
  const int storniert = OffenerPosten(966, 95, QStringLiteral("999.00"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = current_date WHERE EinsatzID = ?"), {storniert});
  // played, by share of takings and neither booked nor licence-settled: the settlement is missing
  NewEinsatz(fFilmID, fCinema, 967, 1, QStringLiteral("2026-03-05"));
  // With LMSatz 0 nothing is settled by share of takings, so this one must not count as missing.
  // The same goes for the next one, whose dates lie in 2099. Of the three without a booking, 967
  // alone makes up the 1 at the end of the row.
  const int festpreis = NewEinsatz(fFilmID, fCinema, 968, 1, QStringLiteral("2026-03-05"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0 WHERE EinsatzID = ?"), {festpreis});
  const int spaeter = NewEinsatz(fFilmID, fCinema, 969, 1, QStringLiteral("2099-03-05"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abrechnungstermin = '2099-03-20' WHERE EinsatzID = ?"), {spaeter});

  EXPECT_EQ(OPZeile(fCinema.BetreiberID), QStringLiteral("100.00|201.00|300.00|0.00|0.00|-20.00|1"));
  // The row carries the time it was read, so a range of one minute is checked instead of a fixed
  // value.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Datum BETWEEN localtimestamp - interval '1 minute' AND localtimestamp"
                                   " FROM OPStatistik WHERE BetreiberID = ?"),
                    {fCinema.BetreiberID}));

  // the account: items as debits with their class, receipts with a rest as credits
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Belegdatum, Betrag, Belegnummer,"
                     " Verwendungszweck, ZahlungseingangArtID) VALUES (?, '2026-03-20', 80, 'K-7', 'Rest', 1)"),
      {fCinema.BetreiberID});
  // The account turns the sign of the items: a rest of 300.00 stands as -300.00 and the overpaid
  // -20.00 as 20.00. The receipt of 80 keeps its sign under Art 1. Paid, cancelled and unbooked
  // engagements do not appear.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Art || ':' || OPStatus || ':' || Restbetrag, ' '"
                                         " ORDER BY Art, Restbetrag) FROM qryKontostand WHERE BetreiberID = ?"),
                          {fCinema.BetreiberID}),
            QStringLiteral("0:30:-300.00 0:1:-200.50 0:0:-100.00 0:1:-0.50 0:120:20.00 1:0:80.00"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Anzeige || ' / ' || Notiz FROM qryKontostand WHERE Art = 1"
                                         " AND BetreiberID = ?"),
                          {fCinema.BetreiberID}),
            QStringLiteral("Zahlung K-7 / Guthaben: Rest"));
  // The label is built from TBNr, TBWoche and the last two digits of TBJahr.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Anzeige FROM qryKontostand WHERE Art = 0 AND OPStatus = 30"
                                         " AND BetreiberID = ?"),
                          {fCinema.BetreiberID}),
            QStringLiteral("OP 963-1/26"));

  // the chain: the items of the operators that belong to it now
  const int konzern =
      InsertKey(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Testkette') RETURNING KonzernID"));
  // A chain without operators still has its row, with 0.00 instead of no result.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT OPGesamt::text FROM qryOffenePostenKonzern WHERE KonzernID = ?"), {konzern}),
      QStringLiteral("0.00"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET KonzernID = ? WHERE BetreiberID = ?"),
                 {konzern, fCinema.BetreiberID});
  // 100.00 + 201.00 + 300.00 - 20.00 = 581.00. The receipt of 80 is not part of this total.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT OPGesamt::text FROM qryOffenePostenKonzern WHERE KonzernID = ?"), {konzern}),
      QStringLiteral("581.00"));
}

TEST_F(TSchemaPanelView, DispatchListNamesTheDepotOfEachPrint)
{
  ExpectColumns(
      QStringLiteral("qryVersandliste"),
      "EinsatzID Spielwoche VerleihID VerleihlandID FilmlagerID FassungTypID BasisFassungID TBWoche"
      " InVersandlisteAnzeigen InVersandliste InRuecklaufliste FilmID FassungID TBNr TBJahr Versandnotiz"
      " eDeliveryKuerzel FilmNr Kurztitel Titel Ort Theater Haus Terminanzeige TerminanzeigeKurz TerminVon"
      " TerminBis BezirkID Bezirk Filmlager FilmlagerTelefon FilmlagerFax FassungText Notiz Ruecknotiz"
      " SpielwocheTerminVon SpielwocheTerminBis VKurzname Verleihland EDIFilmNr EDITheaterNr TheaterHausFFANr");
  // The short name is cut from the first three letters, so Digitallager becomes Dig and Disklager
  // becomes Dis. The expected list further down relies on that.
  const auto lager = [](const char* name, int versandart) {
    return InsertKey(QStringLiteral("INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel, Versandart) VALUES (?, ?, ?)"
                                    " RETURNING FilmlagerID"),
                     {QString::fromLatin1(name), QString::fromLatin1(name).left(3), versandart});
  };
  const int analog = lager("Analoglager", 0);
  const int digital = lager("Digitallager", 1);
  const int disk = lager("Disklager", 1);
  const int bezirk = lager("Bezirkslager", 0);
  ExecSQLCommand(
      QStringLiteral("UPDATE Film SET FilmlagerID = ?, DigitallagerID = ?, DisklagerID = ? WHERE FilmID = ?"),
      {analog, digital, disk, fFilmID});
  // The district is reached from the cinema through its address and town. Its depot is the one
  // used when the film names none.
  ExecSQLCommand(QStringLiteral("UPDATE Bezirk SET FilmlagerID = ? WHERE BezirkID = (SELECT o.BezirkID FROM Theater t"
                                " JOIN Adresse a USING (AdresseID) JOIN Ort o USING (OrtID) WHERE t.TheaterID = ?)"),
                 {bezirk, fCinema.TheaterID});
  // Has no depots of its own, so its disk version must end up at the depot of the cinema's
  // district.
  const int ohneDisk = NewFilm(900002);

  // version of the series (demo versions: 5 analogue, 1 digital, 6 disk) -> depot of the print
  const struct
  {
    int Film;
    int TBNr;
    int FassungID;
    int Lager;
  } cases[] = {
      {fFilmID, 970, 5, analog}, {fFilmID, 971, 1, digital}, {fFilmID, 972, 6, disk}, {ohneDisk, 973, 6, bezirk}};
  for (const auto& c : cases) {
    const int key = NewEinsatz(c.Film, fCinema, c.TBNr, 1, QStringLiteral("2026-03-05"));
    // The version belongs to the series, not to the engagement. The series row comes into being
    // with the engagement, so this update has to follow NewEinsatz.
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = ? WHERE TBNr = ? AND TBJahr = 2026"),
                   {c.FassungID, c.TBNr});
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT FilmlagerID FROM qryVersandliste WHERE EinsatzID = ?"), {key}), c.Lager)
        << c.TBNr;
  }

  // a cinema's e-delivery depots by their short names; cancelled weeks are not on the list
  const int key = NewEinsatz(fFilmID, fCinema, 974, 1, QStringLiteral("2026-03-05"));
  // Disk is inserted before digital, yet the list must read Dig, Dis: the names are sorted and do
  // not follow the order of entry.
  ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (1, ?, ?), (1, ?, ?)"),
                 {fCinema.TheaterID, disk, fCinema.TheaterID, digital});
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT eDeliveryKuerzel || '|' || Spielwoche || '|' || TerminanzeigeKurz"
                                         " || '|' || SpielwocheTerminVon || '|' || SpielwocheTerminBis"
                                         " FROM qryVersandliste WHERE EinsatzID = ?"),
                          {key}),
            QStringLiteral("Dig, Dis|2026-03-05|05.03. - 11.03.26|2026-03-05|2026-03-11"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = current_date WHERE EinsatzID = ?"), {key});
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM qryVersandliste WHERE EinsatzID = ?"), {key}), 0);

  // in Austria the play week starts on Friday; its key stays the Thursday
  const TCinema wien = NewCinema(QStringLiteral("Wienkino"), 2);
  ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2"));
  // 2026-03-06 is a Friday. With the offset of 1 the week still has the key 2026-03-05, and its
  // first day is that key plus one.
  const int austria = NewEinsatz(fFilmID, wien, 975, 1, QStringLiteral("2026-03-06"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Spielwoche || '|' || SpielwocheTerminVon || '|' || VerleihlandID"
                                         " FROM qryVersandliste WHERE EinsatzID = ?"),
                          {austria}),
            QStringLiteral("2026-03-05|2026-03-06|2"));
}

// The dispatch list reads the e-delivery depots from the engagement's film, cinema and series
// itself; it must name exactly the depots qryEDelivery_Einsatz gives for the engagement.
TEST_F(TSchemaPanelView, DispatchListNamesTheEDeliveryDepotsOfTheRule)
{
  const auto lager = [](const char* name, const char* kuerzel) {
    return InsertKey(QStringLiteral("INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel) VALUES (?, ?)"
                                    " RETURNING FilmlagerID"),
                     {QString::fromLatin1(name), QString::fromLatin1(kuerzel)});
  };
  const int nord = lager("Nordlager", "NL");
  const int sued = lager("Suedlager", "SL");
  const int ohneKuerzel = lager("Lager ohne Kuerzel", "");
  const struct
  {
    // Names the case in failure messages and also serves as the name of the cinema created for it.
    const char* Fall;
    std::vector<int> FilmLager;
    std::vector<int> KinoLager;
    // Stands for EDeliveryOverride of the series. When set, no depots are listed even though both
    // film and cinema have some.
    bool Override;
    const char* Kuerzel;
  } cases[] = {
      {"keine", {}, {}, false, ""},
      {"nur Kino", {}, {sued, nord}, false, "NL, SL"},
      {"Film vor Kino", {sued}, {nord}, false, "SL"},
      {"Film ohne Kuerzel verdeckt Kino", {ohneKuerzel}, {nord}, false, ""},
      {"Serie mit Festplatte", {nord}, {sued}, true, ""},
  };
  // Gives each case its own series, and its own film number through tbNr * 1000, so no case trips
  // over the unique rules or sees the depots of another.
  int tbNr = 940;
  for (const auto& c : cases) {
    const int film = NewFilm(tbNr * 1000);
    const TCinema kino = NewCinema(QString::fromLatin1(c.Fall));
    // Modus tells whose key ExtID holds: 0 goes with the film here, 1 with the cinema below.
    for (const int l : c.FilmLager)
      ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (0, ?, ?)"), {film, l});
    for (const int l : c.KinoLager)
      ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (1, ?, ?)"),
                     {kino.TheaterID, l});
    const int key = NewEinsatz(film, kino, tbNr, 1, QStringLiteral("2026-03-05"));
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET EDeliveryOverride = ? WHERE TBNr = ? AND TBJahr = 2026"),
                   {c.Override ? 1 : 0, tbNr});
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT eDeliveryKuerzel FROM qryVersandliste WHERE EinsatzID = ?"), {key}),
              QString::fromLatin1(c.Kuerzel))
        << c.Fall;
    // Reads the depots by a second route and expects the same text. string_agg over no rows gives
    // null, so COALESCE turns that into the empty text the view shows.
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(DISTINCT l.FilmlagerKuerzel, ', ' ORDER BY"
                                           " l.FilmlagerKuerzel), '') FROM qryEDelivery_Einsatz d JOIN Filmlager l"
                                           " USING (FilmlagerID) WHERE d.EinsatzID = ? AND l.FilmlagerKuerzel <> ''"),
                            {key}),
              QString::fromLatin1(c.Kuerzel))
        << c.Fall;
    ++tbNr;
  }
}

// A country's play week starts by the offset of that year, else by the country's default.
TEST_F(TSchemaPanelView, DispatchListShiftsThePlayWeekByTheCountrysOffset)
{
  const TCinema wien = NewCinema(QStringLiteral("Wienkino"), 2);
  ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2"));
  // Applies to 2027 alone, so the 2026 case still gets the default of 1 set just above.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO SpielwochenOffset (VerleihlandID, Jahr, OffsetTage) VALUES (2, 2027, -1)"));
  const struct
  {
    int TBNr;
    const char* Termin;
    const char* Erwartet; // Spielwoche|SpielwocheTerminVon|SpielwocheTerminBis
  } cases[] = {{950, "2026-03-06", "2026-03-05|2026-03-06|2026-03-12"},
               {951, "2027-03-03", "2027-03-04|2027-03-03|2027-03-09"}};
  // In 2026 the key 03-05 plus 1 gives 03-06; in 2027 the key 03-04 minus 1 gives 03-03, and the
  // end moves along to 03-09. NewEinsatz writes TBJahr 2026 for both, so the offset must follow
  // the play date and not TBJahr.
  for (const auto& c : cases) {
    const int key = NewEinsatz(fFilmID, wien, c.TBNr, 1, QString::fromLatin1(c.Termin));
    EXPECT_EQ(
        ExecSQLString(QStringLiteral("SELECT Spielwoche || '|' || SpielwocheTerminVon || '|' || SpielwocheTerminBis"
                                     " FROM qryVersandliste WHERE EinsatzID = ?"),
                      {key}),
        QString::fromLatin1(c.Erwartet))
        << c.TBNr;
  }
}

TEST_F(TSchemaPanelView, BoxOfficeListOfFollowedFilms)
{
  ExpectColumns(QStringLiteral("qryBoxoffice"),
                "EinsatzID FilmID FilmNr Titel Kurztitel TBNr TBWoche TBJahr TBStatusNeu Terminanzeige TerminVon"
                " TerminBis Spielwoche BesDo BesFr BesSa BesSo BesMo BesDi BesMi KasseDo KasseFr KasseSa KasseSo"
                " KasseMo KasseDi KasseMi FehlerDo FehlerFr FehlerSa FehlerSo FehlerMo FehlerDi FehlerMi SummeBesucher"
                " SummeKasse BoxofficeStatus LMSatz Ort OrtID OrtBezirkAnzeige Bezirkkurzname BezirkID Theater"
                " TheaterID TheaterAnzeige Haus HausID BetreiberID KonzernBetreiberAnzeige BetreiberKontaktID"
                " TheaterKontaktID DispoKontaktID VerleihlandID Verleihland VerleihlandKuerzel Prolongiert"
                " Abgeschlossen FassungID FassungText KonzernID Konzern BearbeiterID VerleihID");
  // Inserted while the film is not yet followed, so the list must not have it. Once Boxoffice is
  // set on the film, the same engagement appears, as the first case below expects.
  const int ohne = NewEinsatz(fFilmID, fCinema, 980, 1, QStringLiteral("2026-03-05"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM qryBoxoffice WHERE EinsatzID = ?"), {ohne}), 0);
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 1 WHERE FilmID = ?"), {fFilmID});

  // Three consecutive weeks of one series, with figures for all days, for one day and for none.
  // Their order matters for the prolongation checked below.
  const int komplett = NewEinsatz(fFilmID, fCinema, 981, 1, QStringLiteral("2026-03-05"));
  const int teilweise = NewEinsatz(fFilmID, fCinema, 981, 2, QStringLiteral("2026-03-12"));
  const int keine = NewEinsatz(fFilmID, fCinema, 981, 3, QStringLiteral("2026-03-19"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi,"
                                " KasseDo, KasseFr, KasseSa, KasseSo, KasseMo, KasseDi, KasseMi, FehlerSa)"
                                " VALUES (?, 1, 2, 3, 4, 5, 6, 7, 10, 20, 30, 40, 50, 60, 70.5, 'S')"),
                 {komplett});
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesSa, KasseSa) VALUES (?, 9, 90)"), {teilweise});
  const struct
  {
    int EinsatzID;
    const char* Expected; // status|admissions|takings|prolonged|Saturday's flag
  } cases[] = {
      {ohne, "0|0|0.00|0|"}, {komplett, "2|28|280.50|1|S"}, {teilweise, "1|9|90.00|1|"}, {keine, "0|0|0.00|0|"}};
  // The complete week sums to 28 admissions and 280.50 takings. Status 2 goes with figures for all
  // seven days, 1 with some and 0 with none. The first two weeks of series 981 count as prolonged
  // because a later week exists; the third week and the single engagement do not.
  for (const auto& c : cases) {
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT BoxofficeStatus || '|' || SummeBesucher || '|' || SummeKasse || '|'"
                                           " || Prolongiert || '|' || FehlerSa FROM qryBoxoffice WHERE EinsatzID = ?"),
                            {c.EinsatzID}),
              QString::fromLatin1(c.Expected))
        << c.EinsatzID;
    // the status is the one the weekly results of the series give
    EXPECT_TRUE(Holds(QStringLiteral("SELECT b.BoxofficeStatus = w.BoxofficeStatus FROM qryBoxoffice b"
                                     " JOIN dbo.procBoxofficeWochenergebnis(?) w USING (EinsatzID)"
                                     " WHERE b.EinsatzID = ?"),
                      {c.EinsatzID, c.EinsatzID}));
  }
  // a cancelled later week does not prolong
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = current_date WHERE EinsatzID = ?"), {keine});
  // With week 3 cancelled, week 2 is the last one that counts, so its flag goes from 1 to 0.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Prolongiert FROM qryBoxoffice WHERE EinsatzID = ?"), {teilweise}), 0);
  // The screen name comes from NewCinema, and the chain text belongs to the default key 0, which
  // means no chain.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT TheaterAnzeige || '|' || KonzernBetreiberAnzeige || '|' || TBStatusNeu"
                                         " FROM qryBoxoffice WHERE EinsatzID = ?"),
                          {komplett}),
            QStringLiteral("Testkino - Saal 1|(kein Konzern) / Testkino|1"));
}

TEST_F(TSchemaPanelView, EngagementViewCarriesItsSettlementFigures)
{
  const int key = NewEinsatz(fFilmID, fCinema, 990, 1, QStringLiteral("2026-03-05"));
  // Kept in a variable because the same query runs before and after the figures are written.
  const QString figures = QStringLiteral("SELECT Besucher || '|' || Kasse || '|' || Filmmiete || '|' || Rechnungsbetrag"
                                         " || '|' || eDeliveryOverride || '|' || Spielwoche FROM qryEinsatz"
                                         " WHERE EinsatzID = ?");
  // Before a booking exists the figures must read as zeros. A null in one of them would wipe out
  // the whole joined string.
  EXPECT_EQ(ExecSQLString(figures, {key}), QStringLiteral("0|0.00|0.00|0.00|0|2026-03-05"));
  // the newest booking counts
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 10, 100), (?, 12, 130.5)"),
                 {key, key});
  // Set by hand after the bookings, so these two amounts do not hang on how the rent is computed.
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzBerechnet SET Filmmiete = 55.20, Rechnungsbetrag = 65.69"
                                " WHERE EinsatzID = ?"),
                 {key});
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET EDeliveryOverride = 1 WHERE TBNr = 990 AND TBJahr = 2026"));
  // 12 and 130.50 come from the second booking alone; adding both up would give 22 and 230.50.
  EXPECT_EQ(ExecSQLString(figures, {key}), QStringLiteral("12|130.50|55.20|65.69|1|2026-03-05"));
}

} // namespace
