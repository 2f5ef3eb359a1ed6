// The partner login of the demo installation is restricted to distributor 8 by the database itself:
// whatever client it uses, it reads only that distributor's films, engagements and their money
// rows, also through the views, and writes nothing of another distributor; its own distributor it
// settles and pays through the program's routines. An ordinary login reads everything.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/GeldWelt.h"

#include <gmock/gmock.h>

#include <QtSql/QSqlQuery>

#include <memory>

namespace {

constexpr int kPartnerVerleih = 8;

// The owner's condition for a row of an engagement of the partner's distributor.
const char* const kEinsatzDesPartners = "EXISTS (SELECT 1 FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID "
                                        "WHERE e.EinsatzID = x.EinsatzID AND f.VerleihID = 8)";

int Anzahl(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = session.Run(sql, params);
  return query.next() ? query.value(0).toInt() : -1;
}

class TPartnerZugang : public TGeldWelt
{
protected:
  void SetUp() override
  {
    TGeldWelt::SetUp();
    // an engagement of the partner's distributor and one of distributor 1 in the same cinema, both
    // settled with an item and paid in part
    FremderFilm = FilmID;
    FilmID = Neu(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES ('Der Partnerfilm', "
                                "'Partnerfilm', 9732, ?) RETURNING FilmID"),
                 {kPartnerVerleih});
    EigenerFilm = FilmID;
    Eigener = Einsatz(kDeutschland, 0.5, "0", 5);
    FilmID = FremderFilm;
    Fremder = Einsatz(kDeutschland, 0.5, "0", 5);
    int nummer = 9801;
    for (int einsatz : {Eigener, Fremder}) {
      TGeldAbrechnung a;
      a.Kasse = "1070.00";
      a.Verrechnung = "-23.80";
      a.VerrechnungartID = 17;
      a.VerrechnungMwStID = 5;
      a.Rechnungsnummer = nummer++;
      a.Belegdatum = Heute.addDays(-30);
      Abrechnen(einsatz, a);
    }
    EinsatzBezahlen(Eigener, Heute.addDays(-20), "50.00", "0", QStringLiteral("Partnerverleih"));
    EinsatzBezahlen(Fremder, Heute.addDays(-20), "100.00", "0", QStringLiteral("Fremder Verleih"));

    Partner = std::make_unique<TnoxGlobals>();
    Partner->Connect(fDatabase->RestrictedDemoParams());
    Partner->SilentMode = true;
  }
  void TearDown() override
  {
    Partner.reset();
    TGeldWelt::TearDown();
  }

  // What the owner reads of the tables a partner must not change, in one text.
  QString Fingerabdruck() const
  {
    QString text;
    for (const char* tabelle : {"Film", "Einsatz", "Buchung", "Verrechnung", "Zahlung", "Zahlungseingang", "TBDruck",
                                "Fibu", "EinsatzBerechnet"})
      text += ExecSQLString(QStringLiteral("SELECT md5(string_agg(x::text, '|' ORDER BY x::text)) FROM %1 x")
                                .arg(QLatin1String(tabelle)));
    return text;
  }

  int FremderFilm = 0;
  int EigenerFilm = 0;
  int Eigener = 0;
  int Fremder = 0;
  std::unique_ptr<TnoxGlobals> Partner;
};

// Each table and view counts for the partner what the owner counts of distributor 8, and for the
// ordinary login all of it; the fixture holds rows of both distributors in each.
TEST_F(TPartnerZugang, PartnerReadsOnlyItsDistributorAndOrdinaryUserReadsAll)
{
  const struct
  {
    const char* Relation;
    const char* DesPartners; // the owner's condition on x
  } cases[] = {
      {"Film", "x.VerleihID = 8"},
      {"Einsatz", "EXISTS (SELECT 1 FROM Film f WHERE f.FilmID = x.FilmID AND f.VerleihID = 8)"},
      {"Buchung", kEinsatzDesPartners},
      {"Verrechnung", kEinsatzDesPartners},
      {"Zahlung", kEinsatzDesPartners},
      {"Fibu", kEinsatzDesPartners},
      {"EinsatzBerechnet", kEinsatzDesPartners},
      // dunning letters (kind 10) carry the operator in EinsatzID and belong to the distributor they name
      {"TBDruck", "CASE WHEN x.Art = 10 THEN COALESCE(x.VerleihID = 8, false) ELSE " /* engagement */
                  "EXISTS (SELECT 1 FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID "
                  "WHERE e.EinsatzID = x.EinsatzID AND f.VerleihID = 8) END"},
      {"qryEinsatz", "x.VerleihID = 8"},
      {"qryEinsatzliste", "x.VerleihID = 8"},
      // a receipt's unassigned rest is the operator's, not a distributor's
      {"qryOffenePosten", "x.UnionID = 2 OR x.VerleihID = 8"},
      {"qryFibu", "x.VerleihID = 8"},
      {"qryZahlung", kEinsatzDesPartners},
  };
  const std::unique_ptr<TnoxGlobals> demo = NewDemoSession();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Relation);
    const QString alle = QStringLiteral("SELECT count(*) FROM %1 x").arg(QLatin1String(c.Relation));
    const int gesamt = Anzahl(Session(), alle);
    const int desPartners = Anzahl(Session(), alle + QStringLiteral(" WHERE ") + QLatin1String(c.DesPartners));
    ASSERT_GT(desPartners, 0);
    ASSERT_LT(desPartners, gesamt);
    EXPECT_EQ(Anzahl(*Partner, alle), desPartners);
    EXPECT_EQ(Anzahl(*demo, alle), gesamt);
  }
}

// Another distributor's rows: what would change them changes nothing, what would write one, or move
// one of the partner's rows to another distributor, is refused.
TEST_F(TPartnerZugang, PartnerCannotWriteAnotherDistributorsRows)
{
  const int betreiber =
      Anzahl(Session(), QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {Fremder});
  const int fremderJob =
      Anzahl(Session(), QStringLiteral("SELECT max(TBDruckID) FROM TBDruck WHERE EinsatzID = ?"), {Fremder});
  ASSERT_GT(fremderJob, 0);
  const struct
  {
    QString Sql;
    bool Abgewiesen; // refused with an error rather than finding no row
  } cases[] = {
      {QStringLiteral("UPDATE Einsatz SET Notiz = 'fremd' WHERE EinsatzID = %1").arg(Fremder), false},
      {QStringLiteral("UPDATE Film SET Titel = 'fremd' WHERE FilmID = %1").arg(FremderFilm), false},
      {QStringLiteral("UPDATE Buchung SET Besucher = 1 WHERE EinsatzID = %1").arg(Fremder), false},
      {QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 1 WHERE EinsatzID = %1").arg(Fremder), false},
      {QStringLiteral("DELETE FROM Zahlung WHERE EinsatzID = %1").arg(Fremder), false},
      {QStringLiteral("DELETE FROM Verrechnung WHERE EinsatzID = %1").arg(Fremder), false},
      {QStringLiteral("DELETE FROM TBDruck WHERE EinsatzID = %1").arg(Fremder), false},
      {QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                      "VALUES (%1, current_date, 5, 1)")
           .arg(Fremder),
       true},
      {QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (%1, 1, 5)").arg(Fremder), true},
      {QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, Art2, VerleihID) VALUES (%1, 10, 0, 1)").arg(betreiber),
       true},
      {QStringLiteral("UPDATE Einsatz SET FilmID = %1 WHERE EinsatzID = %2").arg(FremderFilm).arg(Eigener), true},
      {QStringLiteral("UPDATE Film SET VerleihID = 1 WHERE FilmID = %1").arg(EigenerFilm), true},
      // the routines that run with the installation's rights ask for the engagement's distributor
      {QStringLiteral("SELECT fnRechnungsnummerSetzen(%1, 1, current_date, false)").arg(Fremder), true},
      {QStringLiteral("SELECT fnRechnungSpeichern(%1, 1, current_date, false, 8)").arg(Fremder), true},
      {QStringLiteral("SELECT fnRechnungBearbeitungFreigeben(%1)").arg(fremderJob), true},
  };
  const QString vorher = Fingerabdruck();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql.toStdString());
    if (c.Abgewiesen) {
      const auto e = ExpectThrows<ENoxDatabaseError>([&] { Partner->Run(c.Sql); });
      if (e) {
        EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
      }
    } else {
      EXPECT_EQ(Partner->Run(c.Sql).numRowsAffected(), 0);
    }
  }
  EXPECT_EQ(Fingerabdruck(), vorher);
}

// Through the program's own routines the partner settles and pays its distributor's engagement; a
// posting that would also pay another distributor's engagement is refused whole.
TEST_F(TPartnerZugang, PartnerBooksItsOwnDistributorThroughTheProgram)
{
  FilmID = EigenerFilm;
  const int neu = Einsatz(kDeutschland, 0.5, "0", 5);
  const std::unique_ptr<t_OP> eigenerPosten = Posten(neu, "50.00");
  const std::unique_ptr<t_OP> fremderPosten = Posten(Fremder, "20.00");
  const QString zahlungen = QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ?");
  {
    TUseSession alsPartner(*Partner);
    TGeldAbrechnung a;
    a.Kasse = "1070.00";
    a.Rechnungsnummer = 9803;
    a.Belegdatum = Heute.addDays(-10);
    Abrechnen(neu, a);
    const int eingang = Neu(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, "
                                           "Betrag, Verwendungszweck) SELECT BetreiberID, 1, ?, 70, 'Partner' "
                                           "FROM Einsatz WHERE EinsatzID = ? RETURNING ZahlungseingangID"),
                            {Heute, neu});
    ASSERT_GT(eingang, 0);

    const auto e = ExpectThrows<ENoxDatabaseError>([&] {
      Zuweisen(eingang, {eigenerPosten.get(), fremderPosten.get()});
    });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
    }
    EXPECT_EQ(Anzahl(Session(), zahlungen, {eingang}), 0);

    Zuweisen(eingang, {eigenerPosten.get()});
    EXPECT_EQ(Anzahl(Session(), zahlungen, {eingang}), 1);
  }
  // the settlement and the payment reached the engagement's amounts and the journal
  EXPECT_EQ(Anzahl(Session(), QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ?"), {neu}), 1);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(f.BruttoBetrag)::text FROM Fibu f JOIN Zahlung z ON "
                                         "f.GruppeID = 4 AND f.BelegID = z.ZahlungID WHERE z.EinsatzID = ?"),
                          {neu}),
            QStringLiteral("50.00"));
  GeldStimmt("nach der Zahlung des Partners");
}

} // namespace
