// The money road: engagements of a German and an Austrian cinema (a rate with a guarantee, a flat
// price, a cinema deduction, a distributor surcharge, three VAT rates) are settled and invoiced,
// one invoice is cancelled by a cancellation invoice, a bank statement pays them (in part, late
// with interest, too much), the month is closed, the operators are dunned and the film is
// settled for its licensor. Every amount is made by the program's own routines; after every step
// the journal, the bookkeeping tables, the export, the open-item lists, the letters and the
// licence rows read what the engagements' own columns say.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/MahnungFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/PaymentsInstall.h"
#include "payments/accounting/BuchungszeitraumUnit.h"
#include "payments/engine/KontoauszugUnit.h"
#include "payments/engine/KontoauszugZEUnit.h"
#include "payments/engine/MahnungLaufUnit.h"
#include "settlement/engine/MirandolClassesUnit.h"
#include "support/GeldWelt.h"
#include "support/TFormServicesRecorder.h"

#include "ui_FibuAusfuehrenFormV7.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlRecord>

#include <gtest/gtest.h>

namespace {

class TGeldweg : public TGeldWelt
{
protected:
  void SetUp() override
  {
    TGeldWelt::SetUp();
    // the dunning run reaches the query engine and its letter through the report services
    InstallDocumentsServices();
    InstallMahnungDienste();
    TGRIMData::Instance().DownloadInternalReportTemplates();
    TGRIMData::Instance().DownloadRADOFolder(noxCode(noxRADOOrdner::MahnungenKontoauszuege));
    InstallMahnungForm();
  }
  void TearDown() override
  {
    TGRIMData::Instance().Steps.MahnungReport = nullptr;
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TGeldWelt::TearDown();
  }

  // An amount as MT940 writes it: "1234,56".
  static QString Mt940Betrag(const QString& betrag)
  {
    return QString(betrag).replace(QLatin1Char('.'), QLatin1Char(','));
  }

  TFormServicesRecorder Dienste;
};

TEST_F(TGeldweg, EveryStepKeepsTheMoneyAgreeingEverywhere)
{
  const QDate beleg = Heute.addDays(-30);
  // Berlin: 50 % with a guarantee of 200,00, advertising and freight, 19 %; the cinema deducts its
  // RZ and the distributor charges a 3D surcharge
  const int berlin = Einsatz(kDeutschland, 0.5, "200.00", 5, "20.00", "15.00");
  TGeldAbrechnung a = BerlinerAbrechnung();
  a.Rechnungsnummer = 9701;
  a.Belegdatum = beleg;
  Abrechnen(berlin, a);
  // Graz: 45 % after the Austrian levies, 20 %
  const int graz = Einsatz(kOesterreich, 0.45, "0", 6, "0", "25.00");
  TGeldAbrechnung g;
  g.Kasse = "3200.00";
  g.VgnSt = "290.91";
  g.AKM = "48.00";
  g.Rechnungsnummer = 9702;
  g.Belegdatum = beleg;
  Abrechnen(graz, g);
  // a flat price of 300,00 at 7 %
  const int fest = Einsatz(kDeutschland, 0, "300.00", 1);
  TGeldAbrechnung f;
  f.Kasse = "800.00";
  f.Rechnungsnummer = 9703;
  f.Belegdatum = beleg;
  Abrechnen(fest, f);
  // an invoice that is printed and then cancelled by a cancellation invoice
  const int storno = Einsatz(kDeutschland, 0.5, "0", 5);
  TGeldAbrechnung s;
  s.Kasse = "1190.00";
  s.Rechnungsnummer = 9704;
  s.Belegdatum = beleg;
  Abrechnen(storno, s);
  EXPECT_EQ(Stand(berlin), QStringLiteral("1313.51/1313.51"));
  EXPECT_EQ(Stand(fest), QStringLiteral("321.00/321.00"));
  GeldStimmt("nach den Abrechnungen");

  RechnungGedruckt(storno, beleg);
  s.Aktion = TRechnungAktion::Stornorechnung;
  s.Rechnungsnummer = 9705;
  s.Belegdatum = beleg.addDays(2);
  Abrechnen(storno, s);
  EXPECT_EQ(Stand(storno), QStringLiteral("0.00/0.00")) << "the cancellation invoice ends the claim";
  GeldStimmt("nach der Stornorechnung");

  // the bank statement of the latest day without one: Berlin pays 1.000,00, Graz its invoice late
  // with the 12,34 interest that costs, the flat price 50,00 too much
  const QDate tag =
      ExecSQLDateTime(QStringLiteral("SELECT max(d) FROM generate_series(current_date - 30, current_date - 1, "
                                     "interval '1 day') d WHERE NOT EXISTS (SELECT 1 FROM Umsatz u "
                                     "WHERE u.Buchungsdatum::date = d::date)"))
          .date();
  const QString datum = tag.toString(QStringLiteral("yyMMdd"));
  const QString teil = QStringLiteral("1000.00");
  const QString grazBetrag = ExecSQLString(QStringLiteral("SELECT (Rechnungsbetrag + 12.34)::text FROM qryEinsatz "
                                                          "WHERE EinsatzID = ?"),
                                           {graz});
  const QString festBetrag = ExecSQLString(QStringLiteral("SELECT (Rechnungsbetrag + 50)::text FROM qryEinsatz "
                                                          "WHERE EinsatzID = ?"),
                                           {fest});
  QStringList zeilen{QStringLiteral(":20:STARTUMS"), QStringLiteral(":25:51210800/1245126199"),
                     QStringLiteral(":28C:1/1"), QStringLiteral(":60F:C%1EUR1000,00").arg(datum)};
  TnoxBetrag schluss = TnoxBetrag::FromCents(100000); // the closing balance the bank states
  for (const QString& betrag : {teil, grazBetrag, festBetrag}) {
    zeilen << QStringLiteral(":61:%1%2C%3NTRF").arg(datum, datum.mid(2), Mt940Betrag(betrag))
           << QStringLiteral(":86:166?20Filmmiete Geldweg %1").arg(Mt940Betrag(betrag));
    schluss += TnoxBetrag::FromText(betrag);
  }
  zeilen << QStringLiteral(":62F:C%1EUR%2").arg(datum, Mt940Betrag(schluss.ToText())) << QStringLiteral("-");
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("geldweg.sta"));
  {
    QFile out(datei);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(zeilen.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
  }
  TKontoauszug auszug;
  ASSERT_EQ(auszug.ImportFromFile(Session(), datei), 3) << auszug.Log().Meldung().toStdString();
  EXPECT_FALSE(Session().InTransaction()) << "the import ends its transaction";
  QMap<QString, int> eingang; // per amount the receipt made from its line
  std::vector<TUmsatzZeile> liste;
  {
    QSqlQuery umsatz = Session().Run(QStringLiteral("SELECT * FROM Umsatz WHERE Verwendungszweck LIKE "
                                                    "'%Filmmiete Geldweg%' ORDER BY UmsatzID"));
    while (umsatz.next())
      liste.push_back(UmsatzZeile(umsatz.record()));
  }
  ASSERT_EQ(liste.size(), 3u);
  for (const TUmsatzZeile& zeile : liste) {
    TTransactionScope transaktion(*noxGlobals);
    const int id = ZEAusUmsatz(Session(), zeile);
    transaktion.Commit();
    ASSERT_GT(id, 0);
    eingang.insert(zeile.Betrag.ToText(), id);
  }
  GeldStimmt("nach dem Kontoauszug");

  const auto teilPosten = Posten(berlin, "1000.00");
  Zuweisen(eingang.value(teil), {teilPosten.get()});
  const auto grazPosten = Posten(graz, grazBetrag.toLatin1().constData(), "12.34");
  Zuweisen(eingang.value(grazBetrag), {grazPosten.get()});
  const auto festPosten = Posten(fest, festBetrag.toLatin1().constData());
  Zuweisen(eingang.value(festBetrag), {festPosten.get()});
  EXPECT_EQ(Stand(berlin), QStringLiteral("1313.51/313.51"));
  EXPECT_EQ(Stand(graz).section(QLatin1Char('/'), 1), QStringLiteral("0.00")) << "the interest is paid too";
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Verrechnung WHERE EinsatzID = ? "
                                         "AND VerrechnungartID = 3"),
                          {graz}),
            QStringLiteral("-12.34"))
      << "interest is stored negative";
  EXPECT_EQ(Stand(fest), QStringLiteral("321.00/-50.00"));
  GeldStimmt("nach den Zuweisungen");

  // bookkeeping closes every month before this one
  {
    TFibuAusfuehrenFormV7 abschluss;
    auto& ui = abschluss.Controls();
    ui.BuchungenComboBox->setCurrentIndex(ui.BuchungenComboBox->count() - 1);
    ui.ZahlungenComboBox->setCurrentIndex(ui.ZahlungenComboBox->count() - 1);
    abschluss.AnwendenActionExecute();
  }
  GeldStimmt("nach dem Monatsabschluss");

  // the dunning run of the film, one letter per operator as print job
  TMahnungLaufOptionen mahnung;
  mahnung.Auswahl.FilmID = FilmID;
  mahnung.Druckjobs = true;
  mahnung.VorlageID = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND "
                                                "RADOQueryName = 'Mahnung'"),
                                 {noxCode(noxRADOOrdner::MahnungenKontoauszuege)});
  EXPECT_GE(MahnungLaufen(Session(), mahnung).Druckjobs, 1);
  GeldStimmt("nach dem Mahnlauf");

  // the licence settlement of the film's paid engagements, marked
  settlement::TLizenzabrechnung lauf(Session(), 0, FilmID, QDateTime(Heute, QTime(23, 59)), GetServerDateTime(),
                                     QStringLiteral("Geldweg"), true, false);
  EXPECT_TRUE(lauf.Execute()) << lauf.Fehler().toStdString();
  EXPECT_GT(
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE FilmID = ? AND Lizenzdatum IS NOT NULL"), {FilmID}),
      0);
  GeldStimmt("nach der Lizenzabrechnung");
  EXPECT_TRUE(Dienste.Errors.isEmpty()) << Dienste.Errors.join(u'\n').toStdString();
}

} // namespace
