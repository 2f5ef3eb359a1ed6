// The journal list as the journal window prints it: two engagements of one booking period are
// settled and paid by the program's own routines; as the demo login the window is filtered to the
// period and then to one booking number, and "Drucken" runs the template "Journalliste" through
// the print dialog and the query engine into a PDF, read back as a person reads it. A second
// engagement is settled with a surcharge, paid and its rest written off: its list names every line,
// sums it per kind with the sign of what it does to the claim, and ends on the claim's balance.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/accounting/FibuFormUnit.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "platform/report/PdfProbe.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "support/GeldWelt.h"
#include "support/MahnbriefText.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/UrlCatcher.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

// What the printed list says: its booking rows' three euro amounts, the visitor counts of the rows
// that hold one, and the line of the grand total.
struct TJournalliste
{
  QList<QList<TnoxBetrag>> Zeilen; // Netto, MwSt, Brutto
  QStringList Besucher;            // the counts as printed ("1.765")
  QString Gesamt;                  // "Saldo der Forderungen ..." simplified
  QStringList Summen;              // the sum lines, simplified
  QString Text;
};

TJournalliste JournallisteLesen(const QString& pdf)
{
  static const QRegularExpression betrag(QStringLiteral("(?<![\\d.,])-?\\d{1,3}(?:\\.\\d{3})*,\\d{2}(?![\\d,])"));
  // a row whose only number after the note is a whole count: a visitor line
  static const QRegularExpression anzahl(QStringLiteral("\\s{2,}(\\d{1,3}(?:\\.\\d{3})*)\\s*$"));
  TJournalliste liste;
  liste.Text = PdfText(pdf);
  for (const QString& zeile : liste.Text.split(QLatin1Char('\n'))) {
    const QString anfang = zeile.trimmed();
    if (anfang.startsWith(QLatin1String("Summe")) || anfang.startsWith(QLatin1String("Gesamt"))
        || anfang.startsWith(QLatin1String("Saldo")) || zeile.contains(QLatin1String("Buchungen"))) {
      if (anfang.startsWith(QLatin1String("Saldo der Forderungen")))
        liste.Gesamt = zeile.simplified();
      liste.Summen << zeile.simplified();
      continue;
    }
    if (zeile.contains(QLatin1String("Seite")) || zeile.contains(QLatin1String("Buchungsperiode")))
      continue;
    QList<TnoxBetrag> werte;
    for (auto it = betrag.globalMatch(zeile); it.hasNext();)
      werte << *MahnbriefBetrag(it.next().captured(0));
    if (!werte.isEmpty())
      liste.Zeilen << werte;
    else if (const auto treffer = anzahl.match(zeile); treffer.hasMatch() && zeile.contains(QLatin1Char('.')))
      liste.Besucher << treffer.captured(1);
  }
  return liste;
}

QString EuroText(const TnoxBetrag& betrag)
{
  return ZahlText(TnoxDezimal::FromText(betrag.ToText()), QStringLiteral("#,##0.00"));
}

class TJournallisteDruck : public TGeldWelt
{
protected:
  void SetUp() override
  {
    TGeldWelt::SetUp();
    // the print dialog is driven here; the PDF goes to the desktop, which the test catches
    noxGlobals->SilentMode = false;
    InstallDocumentsServices();
  }
  void TearDown() override
  {
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    fCaches.reset();
    fAdmin.reset();
    TGeldWelt::TearDown();
  }

  // From here on the test's session is the demo login, an ordinary user: the definition's
  // statement runs as that user's statements run.
  void AlsDemo()
  {
    fAdmin = std::move(fSession);
    fSession = NewDemoSession();
    noxGlobals = fSession.get();
    ASSERT_FALSE(noxGlobals->UserIsAdmin());
    fCaches = LoadSessionCaches(Session());
  }

  // "TB-Nr" of the window for the booking number of engagement `einsatzID`.
  static bool TBSuchen(TFibuForm& form, int einsatzID)
  {
    const QVariantList tb = ExecSQLRow(
        *noxGlobals, QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
    TTBNrEingabe eingabe;
    eingabe.TBNr = tb[0].toInt();
    eingabe.TBWoche = tb[1].toInt();
    eingabe.TBJahr = tb[2].toInt();
    return form.TBSuchen(eingabe);
  }

  // "Drucken" of the window with the template "Journalliste" ticked; the PDF handed to the desktop.
  QString Drucken(TFibuForm& form)
  {
    TFormServicesRecorder meldungen;
    TUrlCatcher desktop(QStringLiteral("file"));
    TModalDriver drucken([](TModulReportForm* dialog) {
      const QList<QListWidgetItem*> vorlagen =
          dialog->VorlageListBox->findItems(QStringLiteral("Journalliste"), Qt::MatchExactly);
      ASSERT_EQ(vorlagen.size(), 1);
      vorlagen.first()->setCheckState(Qt::Checked);
      dialog->OKButton->click();
      dialog->CancelButton->click();
    });
    form.DruckenActionExecute();
    EXPECT_TRUE(drucken.Shown());
    EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
    EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
    if (desktop.Opened.size() != 1) {
      ADD_FAILURE() << "no PDF was shown";
      return QString();
    }
    return desktop.Opened.first().toLocalFile();
  }

  std::unique_ptr<TnoxGlobals> fAdmin;
  std::unique_ptr<TVirtualTableData> fCaches;
};

TEST_F(TJournallisteDruck, ABookingFoundByNumberPrintsItsOwnLinesWithEuroTotalsAndItsVisitorsApart)
{
  const QDate beleg = Heute.addDays(-3);
  const int gesucht = Einsatz(kDeutschland, 0.5, "200.00", 5);
  TGeldAbrechnung a;
  a.Kasse = "2380.00";
  a.MwStEnthalten = "380.00";
  a.Besucher = 1765;
  a.Rechnungsnummer = 9801;
  a.Belegdatum = beleg;
  Abrechnen(gesucht, a);
  EinsatzBezahlen(gesucht, beleg.addDays(1), "500.00", "0", QStringLiteral("Teilzahlung 9801"));
  // another booking of the same period, which the search leaves out
  const int anderer = Einsatz(kOesterreich, 0.45, "0", 6);
  TGeldAbrechnung g;
  g.Kasse = "3200.00";
  g.VgnSt = "290.91";
  g.Besucher = 412;
  g.Rechnungsnummer = 9802;
  g.Belegdatum = beleg;
  Abrechnen(anderer, g);
  GeldStimmt("nach den Abrechnungen");

  const int periode =
      ExecSQLInt(QStringLiteral("SELECT max(Buchungsperiode) FROM Fibu WHERE EinsatzID = ?"), {gesucht});
  ASSERT_EQ(
      ExecSQLInt(QStringLiteral("SELECT min(Buchungsperiode) FROM Fibu WHERE EinsatzID IN (?, ?)"), {gesucht, anderer}),
      periode);
  const QVariantList soll = ExecSQLRow(
      *noxGlobals,
      // items and payments print with the sign of what they do to the claim
      QStringLiteral("SELECT count(*), COALESCE(sum(w * NettoBetrag) FILTER (WHERE GruppeID <> 5), 0)::text, "
                     "COALESCE(sum(w * MwSt) FILTER (WHERE GruppeID <> 5), 0)::text, "
                     "COALESCE(sum(w * BruttoBetrag) FILTER (WHERE GruppeID <> 5), 0)::text, "
                     "count(*) FILTER (WHERE GruppeID <> 5), "
                     "COALESCE(sum(w * BruttoBetrag) FILTER (WHERE GruppeID <= 4), 0)::text "
                     "FROM qryFibu CROSS JOIN LATERAL (SELECT CASE WHEN GruppeID IN (3, 4) THEN -1 ELSE 1 "
                     "END AS w) x WHERE EinsatzID = ?"),
      {gesucht});
  ASSERT_GT(soll[4].toInt(), 2);

  AlsDemo();
  TFibuForm form;
  // the whole period first, as a user starts; then the booking number
  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE Buchungsperiode = ") + QString::number(periode)));
  ASSERT_TRUE(TBSuchen(form, gesucht));

  const QString pdf = Drucken(form);
  ASSERT_FALSE(pdf.isEmpty());
  const TJournalliste liste = JournallisteLesen(pdf);
  SCOPED_TRACE(liste.Gesamt.toStdString());
  // the booking's lines and no other: the euro lines and the one visitor line
  EXPECT_EQ(liste.Zeilen.size(), soll[4].toInt()) << liste.Text.toStdString();
  EXPECT_EQ(liste.Besucher, QStringList{QStringLiteral("1.765")});
  TnoxBetrag netto, mwst, brutto;
  for (const QList<TnoxBetrag>& zeile : liste.Zeilen) {
    ASSERT_EQ(zeile.size(), 3);
    netto += zeile[0];
    mwst += zeile[1];
    brutto += zeile[2];
  }
  // the totals are the euros of the printed lines, as the journal holds them
  EXPECT_EQ(netto.ToText(), soll[1].toString());
  EXPECT_EQ(mwst.ToText(), soll[2].toString());
  EXPECT_EQ(brutto.ToText(), soll[3].toString());
  // the list ends on the balance of the claim, which is what the engagement still owes
  EXPECT_EQ(TnoxBetrag::FromText(soll[5].toString()).ToText(),
            ExecSQLString(QStringLiteral("SELECT COALESCE(Restbetrag, 0)::text FROM qryEinsatz WHERE EinsatzID = ?"),
                          {gesucht}));
  EXPECT_TRUE(liste.Gesamt.endsWith(QLatin1Char(' ') + EuroText(TnoxBetrag::FromText(soll[5].toString()))))
      << liste.Gesamt.toStdString();
  EXPECT_TRUE(liste.Summen.contains(QStringLiteral("Gesamt Besucher: 1 Buchung(en) 1.765")))
      << liste.Summen.join(u'|').toStdString();
  const QImage seite = PdfPageImage(pdf, 1, 80);
  EXPECT_GT(InkShare(seite), 0.002);
  KeepScreenshot(seite, QStringLiteral("journalliste-buchung.png"));
}

// An engagement settled with a surcharge that raises its invoice, paid in part and its rest written
// off, each through the program's own routines. The list names every line, sums it per kind with
// the sign of what it does to the claim (the surcharge raises it, the payment and the write-off
// lower it), fills the payment's account from its bank, keeps takings and admissions apart and
// ends on the claim's balance, 0,00 here.
TEST_F(TJournallisteDruck, EachKindIsNamedAndSummedWithTheSignOfWhatItDoesToTheClaim)
{
  const QDate beleg = Heute.addDays(-3);
  const int einsatz = Einsatz(kDeutschland, 0.5, "200.00", 5);
  TGeldAbrechnung a;
  a.Kasse = "2380.00";
  a.MwStEnthalten = "380.00";
  a.Besucher = 412;
  a.Verrechnung = "-50.00"; // a surcharge of the distributor: it raises the invoice
  a.VerrechnungartID = 13;
  a.Rechnungsnummer = 9811;
  a.Belegdatum = beleg;
  Abrechnen(einsatz, a);
  const TnoxBetrag rechnung = TnoxBetrag::FromText(
      ExecSQLString(QStringLiteral("SELECT Rechnungsbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz}));
  const TnoxBetrag rest = TnoxBetrag::FromText(QStringLiteral("14.04"));
  const TnoxBetrag gezahlt = rechnung - rest;
  {
    // the receipt pays all but 14,04 and writes that rest off, as "Ausbuchen" in the receipt window
    const int bank = ExecSQLInt(QStringLiteral("SELECT min(VerleihbankID) FROM Verleihbank WHERE VerleihbankID > 0"));
    TTransactionScope transaktion(*noxGlobals);
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = ExecSQLInt(
        QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, "
                       "Verwendungszweck) SELECT BetreiberID, ?, ?, CAST(? AS numeric), 'Re 9811' FROM Einsatz "
                       "WHERE EinsatzID = ? RETURNING ZahlungseingangID"),
        {bank, beleg.addDays(1), gezahlt.ToText(), einsatz});
    buchung.VerleihbankID = bank;
    buchung.Verwendungszweck = QStringLiteral("Re 9811");
    buchung.Belegdatum = beleg.addDays(1);
    buchung.MerkBelegdatum = buchung.Belegdatum;
    t_OP posten;
    posten.EinsatzID = einsatz;
    posten.dieseZahlung = gezahlt;
    posten.auszubuchen = true;
    buchung.AktuellList = {&posten};
    buchung.Ausbuchungen = {&posten};
    ASSERT_EQ(buchung.Buchen(*noxGlobals).Ausgebucht, 1);
    transaktion.Commit();
  }
  GeldStimmt("nach Zahlung und Ausbuchung");
  ASSERT_TRUE(Stand(einsatz).endsWith(QStringLiteral("/0.00"))) << Stand(einsatz).toStdString();
  // the invoice's film rent and side costs as the journal holds them
  const TnoxBetrag mieteUndKosten = TnoxBetrag::FromText(ExecSQLString(
      QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Fibu WHERE EinsatzID = ? AND GruppeID IN (1, 2)"),
      {einsatz}));
  ASSERT_EQ(mieteUndKosten + TnoxBetrag::FromText(QStringLiteral("50.00")), rechnung);
  const QString bankName = ExecSQLString(
      QStringLiteral("SELECT Verleihbank FROM Verleihbank WHERE VerleihbankID = (SELECT min(VerleihbankID) FROM "
                     "Verleihbank WHERE VerleihbankID > 0)"));
  const QString bankKonto = ExecSQLString(
      QStringLiteral("SELECT FibuKonto FROM Verleihbank WHERE VerleihbankID = (SELECT min(VerleihbankID) FROM "
                     "Verleihbank WHERE VerleihbankID > 0)"));
  ASSERT_FALSE(bankKonto.isEmpty());

  AlsDemo();
  TFibuForm form;
  ASSERT_TRUE(TBSuchen(form, einsatz));
  const QString pdf = Drucken(form);
  ASSERT_FALSE(pdf.isEmpty());
  const TJournalliste liste = JournallisteLesen(pdf);
  const std::string text = liste.Text.toStdString();

  const QString zahlung = QStringLiteral("Zahlung ") + bankName;
  const TnoxBetrag null;
  const struct
  {
    QString Art;
    TnoxBetrag Brutto;
  } faelle[] = {
      {QStringLiteral("Diverses (Zuschlag)"), TnoxBetrag::FromText(QStringLiteral("50.00"))},
      {QStringLiteral("Ausbuchung (Abzug)"), null - rest},
      {zahlung, null - gezahlt},
      {QStringLiteral("Kasse"), TnoxBetrag::FromText(QStringLiteral("2380.00"))},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Art.toStdString());
    const QString kopf = QStringLiteral("Summe ") + fall.Art + QStringLiteral(": 1 Buchung(en) ");
    QString zeile;
    for (const QString& summe : liste.Summen)
      if (summe.startsWith(kopf))
        zeile = summe;
    ASSERT_FALSE(zeile.isEmpty()) << liste.Summen.join(u'|').toStdString();
    EXPECT_TRUE(zeile.endsWith(QLatin1Char(' ') + EuroText(fall.Brutto))) << zeile.toStdString();
  }
  // film rent and side costs with the surcharge make the invoice; the balance is what is owed
  TnoxBetrag rechnungGedruckt;
  for (const QString& art : {QStringLiteral("Filmmiete"), QStringLiteral("Nebenerlöse")})
    for (const QString& summe : liste.Summen)
      if (summe.startsWith(QStringLiteral("Summe ") + art + QStringLiteral(": ")))
        rechnungGedruckt += *MahnbriefBetrag(summe.section(QLatin1Char(' '), -1));
  EXPECT_EQ(rechnungGedruckt + TnoxBetrag::FromText(QStringLiteral("50.00")), rechnung) << text;
  EXPECT_TRUE(liste.Summen.contains(QStringLiteral("Gesamt Besucher: 1 Buchung(en) 412")))
      << liste.Summen.join(u'|').toStdString();
  EXPECT_TRUE(liste.Gesamt.endsWith(QStringLiteral(" 0,00"))) << liste.Gesamt.toStdString();
  // every line says what it is, and the payment's line carries its bank's account
  for (const QString& art : {QStringLiteral("Filmmiete"), QStringLiteral("Diverses (Zuschlag)"),
                             QStringLiteral("Ausbuchung (Abzug)"), zahlung, QStringLiteral("Kasse")})
    EXPECT_GE(liste.Text.count(art), 3) << art.toStdString(); // its heading, its line and its sum
  bool kontoGedruckt = false;
  for (const QString& zeile : liste.Text.split(QLatin1Char('\n')))
    if (!zeile.trimmed().startsWith(QLatin1String("Summe")) && zeile.contains(zahlung))
      kontoGedruckt = kontoGedruckt || zeile.contains(QLatin1Char(' ') + bankKonto + QLatin1Char(' '));
  EXPECT_TRUE(kontoGedruckt) << text;
  // no grand total over unlike things
  EXPECT_FALSE(liste.Text.contains(QStringLiteral("Gesamt:"))) << text;
  const QImage seite = PdfPageImage(pdf, 1, 80);
  KeepScreenshot(seite, QStringLiteral("journalliste-arten.png"));
}

} // namespace
