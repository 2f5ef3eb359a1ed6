// The statements and texts of the print-job window: the filter's kind boxes, print state and
// current engagement (a dunning letter whose operator id equals the engagement is not its run), the
// kind and dispatch texts, the distributor placeholders, and "Als Ungedruckt markieren" (a dunning
// letter keeps its PDF, only invoices set the invoice state back, an empty list changes nothing).

#include "documents/printjobs/TBDruckenListen.h"
#include "TBDruckenTestSupport.h"
#include "framework/db/noxImplicitSession.h"

#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <set>

namespace {

// Each test builds its jobs with the inherited Engagement and Job helpers on an emptied TBDruck
// table, so the expected sets hold just the runs of that test. The functions under test return
// statement text, and Laeufe or a local lambda runs it and reduces the rows to something
// comparable.
class TTBDruckenListenTest : public TTBDruckTest
{
protected:
  // The runs of the statement as "kind/printed".
  std::set<QString> Laeufe(const QString& sql)
  {
    // A set drops row order and merges rows with equal kind and print state, so a comparison
    // proves which combinations appear, not how often.
    std::set<QString> result;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      result.insert(query.value(QStringLiteral("Art")).toString() + QLatin1Char('/')
                    + query.value(QStringLiteral("Gedruckt")).toString());
    return result;
  }
};

TEST_F(TTBDruckenListenTest, FilterListsTheRunsOfTheCheckedKindsAndPrintState)
{
  const int einsatz = Engagement();
  const int anderer = Engagement();
  const QDateTime t(QDate(2026, 4, 1), QTime(10, 0, 0));
  // Kinds 0 and 1 share the print time t although they belong to different engagements; the later
  // printed jobs each get a time of their own, one minute apart.
  Job(einsatz, 0, t);
  Job(anderer, 1, t);
  Job(anderer, 4, t.addSecs(60));
  Job(einsatz, 8, t.addSecs(120));
  // Without a time Job stores a null Datum and no PDF, which makes this the only unprinted job and
  // the source of "8/0".
  Job(anderer, 8);
  Job(anderer, 9, t.addSecs(180));
  Job(anderer, 11, t.addSecs(240));
  // a dunning letter of the operator whose id equals the engagement's
  Job(einsatz, 10, t.addSecs(300));

  // Starts from a default filter and applies the setter, so a table row names just the switches it
  // changes.
  const auto mit = [](auto setzen) {
    TTBDruckFilter f;
    setzen(f);
    return f;
  };
  // Jobs of every listed kind are in the table for each case, so a filter that lets too much
  // through fails as well. Rechnungen covers kinds 8 and 9, while 11 answers to Gutschriften
  // alone, and a default filter lists nothing.
  const struct
  {
    const char* Name;
    TTBDruckFilter Filter;
    std::set<QString> Erwartet;
  } faelle[] = {
      {"invoices", mit([](TTBDruckFilter& f) { f.Rechnungen = true; }), {"8/1", "8/0", "9/1"}},
      {"credit notes", mit([](TTBDruckFilter& f) { f.Gutschriften = true; }), {"11/1"}},
      {"invoices and dunning",
       mit([](TTBDruckFilter& f) { f.Rechnungen = f.Mahnungen = true; }),
       {"8/1", "8/0", "9/1", "10/1"}},
      {"booking confirmations", mit([](TTBDruckFilter& f) { f.TB = true; }), {"0/1", "1/1"}},
      {"no box", TTBDruckFilter{}, {}},
      {"unprinted",
       mit([](TTBDruckFilter& f) {
         f.Rechnungen = true;
         f.Druckjobs = TDruckjobsAuswahl::Ungedruckte;
       }),
       {"8/0"}},
      {"printed",
       mit([](TTBDruckFilter& f) {
         f.Rechnungen = true;
         f.Druckjobs = TDruckjobsAuswahl::Gedruckte;
       }),
       {"8/1", "9/1"}},
      {"no current engagement",
       mit([](TTBDruckFilter& f) { f.Rechnungen = f.TB = f.Mahnungen = f.AktuellerEinsatz = true; }),
       {}},
      {"current engagement",
       mit([einsatz](TTBDruckFilter& f) {
         // The kind 1 job belongs to the other engagement but is still expected; it shares the
         // print time t with this engagement's kind 0 job. Kind 9, printed at t + 180 s, and the
         // other engagement's unprinted invoice drop out, and so does the dunning letter that
         // carries the same id.
         f.Rechnungen = f.TB = f.Mahnungen = f.Storno = f.AktuellerEinsatz = true;
         // The case before this one leaves AktEinsatzID unset and expects no rows, so a missing
         // engagement must not turn the restriction off.
         f.AktEinsatzID = einsatz;
       }),
       {"0/1", "1/1", "8/1"}},
  };
  for (const auto& fall : faelle)
    EXPECT_EQ(Laeufe(TBDruckFilterSQL(fall.Filter)), fall.Erwartet) << fall.Name;
  // The start list has no filter: the eight jobs differ in kind or print state, so none merge in
  // the set and all eight must appear.
  EXPECT_EQ(Laeufe(TBDruckListeStartSQL()).size(), 8u);
}

TEST_F(TTBDruckenListenTest, JobListOfARunKeepsTheCurrentEngagementAndOrdersDunningByName)
{
  const int einsatz = Engagement();
  const int anderer = Engagement();
  const QDateTime t(QDate(2026, 4, 1), QTime(10, 0, 0));
  // Both jobs share kind, dispatch kind and time and so belong to one run; the third job stays
  // unprinted.
  const int eigener = Job(einsatz, 0, t);
  const int fremder = Job(anderer, 0, t);
  Job(anderer, 0);
  // Collects the ids in row order, so the list comparison also checks the sorting.
  const auto ids = [](const QString& sql, const QVariantList& params) {
    QList<int> result;
    QSqlQuery query = noxGlobals->Run(sql, params);
    while (query.next())
      result << query.value(QStringLiteral("TBDruckID")).toInt();
    return result;
  };
  // TBDruckJobsSQL fills params to match the statement it returns, so the list is cleared before
  // each new statement.
  QVariantList params;
  const QString gedruckt = TBDruckJobsSQL(0, 0, t, 0, TBDruckJobOrderBy(0, 0, TTBDruckSortierung::TBNummer), params);
  // Engagement numbers its bookings upwards, here 701 and 702, so sorting by TBNummer puts the own
  // job first.
  EXPECT_EQ(ids(gedruckt, params), (QList<int>{eigener, fremder}));
  params.clear();
  // Passing params twice in one call works because ids takes it by reference and its body runs
  // after the statement has been built. An engagement id other than 0 narrows the run to that
  // engagement.
  EXPECT_EQ(ids(TBDruckJobsSQL(0, 0, t, einsatz, QString(), params), params), QList<int>{eigener});
  params.clear();
  // A null time selects the unprinted run, which holds one job.
  EXPECT_EQ(ids(TBDruckJobsSQL(0, 0, QVariant(), 0, QString(), params), params).size(), 1);

  // Dunning letters are sorted by Kurztitel whatever order is asked for, here Termin.
  EXPECT_EQ(TBDruckJobOrderBy(10, 2, TTBDruckSortierung::Termin), QStringLiteral(" ORDER BY Kurztitel"));
  EXPECT_EQ(TBDruckJobOrderBy(0, 0, TTBDruckSortierung::Empfaenger), QStringLiteral(" ORDER BY AdresseEmpfaenger"));
  // The second argument matters too: with 2 the recipient order begins with EMail, with 0 it is
  // AdresseEmpfaenger.
  EXPECT_TRUE(TBDruckJobOrderBy(0, 2, TTBDruckSortierung::Empfaenger).startsWith(QStringLiteral(" ORDER BY EMail")));
}

TEST(TTBDruckenTexteTest, KindsAndDispatchKindsShowTheirTexts)
{
  const struct
  {
    int Art, Kunde;
    const char* Text;
  } arten[] = {{0, 1, "TB Gross"}, {5, 1, "???"},          {9, 1, "Schätzrechnung"},
               {10, 1, "Mahnung"}, {10, 17, "Erinnerung"}, {11, 17, "Stornorechnung"},
               {12, 1, "12"}};
  for (const auto& a : arten)
    EXPECT_EQ(LaufArtText(a.Art, a.Kunde), QString::fromUtf8(a.Text)) << a.Art << " " << a.Kunde;
  EXPECT_EQ(LaufVersandartText(0, 3), QStringLiteral("eTransfer"));
  // The same dispatch kind 3 reads differently for kind 0 and kind 8; an unknown one such as 7
  // gives an empty text.
  EXPECT_EQ(LaufVersandartText(8, 3), QStringLiteral("E-Mail/eTransfer"));
  EXPECT_EQ(LaufVersandartText(8, 1), QStringLiteral("FAX"));
  EXPECT_EQ(LaufVersandartText(0, 7), QString());
}

TEST(TTBDruckenTexteTest, DistributorPlaceholdersReplaceTheLongNamesFirst)
{
  QSqlRecord verleih;
  // The field names lack the prefix of the placeholders: %VerleihUStNr reads UStNr, and both
  // %VerleihName and %Verleih read the field Verleih.
  const std::pair<const char*, const char*> felder[] = {
      {"Verleih", "Filmwelt GmbH"}, {"UStNr", "DE123"}, {"StNr", "27/1"},
      {"Bank", "Sparkasse"},        {"BLZ", "100"},     {"Konto", "42"}};
  for (const auto& [name, wert] : felder) {
    QSqlField feld(QLatin1String(name), QMetaType(QMetaType::QString));
    feld.setValue(QString::fromUtf8(wert));
    verleih.append(feld);
  }
  // If %Verleih were replaced first, %VerleihName would turn into "Filmwelt GmbHName" and the
  // other long names would break the same way.
  EXPECT_EQ(VerleihText(QStringLiteral("%VerleihName · %Verleih · USt %VerleihUStNr · St %VerleihStNr · "
                                       "%VerleihBank %VerleihBLZ %VerleihKonto"),
                        verleih),
            QStringLiteral("Filmwelt GmbH · Filmwelt GmbH · USt DE123 · St 27/1 · Sparkasse 100 42"));
  EXPECT_EQ(VerleihText(QString(), verleih), QString());
}

TEST_F(TTBDruckenListenTest, UnprintedMarkKeepsDunningPdfsAndResetsOnlyInvoices)
{
  const int rechnungEinsatz = Engagement();
  const int tbEinsatz = Engagement();
  // Both engagements start at 2, so a later 1 proves a reset and a remaining 2 proves that nothing
  // touched it.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReStatus = 2 WHERE EinsatzID IN (?, ?)"),
                 {rechnungEinsatz, tbEinsatz});
  const QDateTime t(QDate(2026, 4, 1), QTime(10, 0, 0));
  const int rechnung = Job(rechnungEinsatz, 8, t);
  const int tb = Job(tbEinsatz, 0, t);
  // a dunning letter of the operator whose id is that of the TB's engagement
  const int mahnung = Job(tbEinsatz, 10, t);
  // Shares engagement and print time with the invoice but is not passed on, which shows that
  // marking goes by job id and not by run or engagement.
  const int unbeteiligt = Job(rechnungEinsatz, 0, t);

  QString fehler;
  // An empty list counts as success, and the printed invoice keeps its mark.
  ASSERT_TRUE(AlsUngedrucktMarkieren({}, fehler));
  EXPECT_TRUE(Gedruckt(rechnung));

  ASSERT_TRUE(AlsUngedrucktMarkieren({rechnung, tb, mahnung}, fehler)) << fehler.toStdString();
  EXPECT_FALSE(Gedruckt(rechnung));
  EXPECT_FALSE(HatPDF(rechnung));
  EXPECT_FALSE(Gedruckt(tb));
  EXPECT_FALSE(HatPDF(tb));
  EXPECT_FALSE(Gedruckt(mahnung));
  EXPECT_TRUE(HatPDF(mahnung));
  EXPECT_TRUE(Gedruckt(unbeteiligt));
  EXPECT_EQ(ReStatus(rechnungEinsatz), 1);
  // The TB and the dunning letter both carry this id, and neither may set the state back.
  EXPECT_EQ(ReStatus(tbEinsatz), 2);
}

} // namespace
