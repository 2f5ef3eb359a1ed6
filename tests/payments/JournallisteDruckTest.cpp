// The journal list as the journal window prints it: two engagements of one booking period are
// settled and paid by the program's own routines; as the demo login the window is filtered to the
// period and then to one booking number, and "Drucken" runs the template "Journalliste" through
// the print dialog and the query engine into a PDF, read back as a person reads it.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/accounting/FibuFormUnit.h"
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
  QString Gesamt;                  // "Gesamt: ..." simplified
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
    if (zeile.contains(QLatin1String("Buchungen"))) {
      if (zeile.trimmed().startsWith(QLatin1String("Gesamt:")))
        liste.Gesamt = zeile.simplified();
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
  const QVariantList soll =
      ExecSQLRow(*noxGlobals,
                 QStringLiteral("SELECT count(*), COALESCE(sum(NettoBetrag) FILTER (WHERE GruppeID <> 5), 0)::text, "
                                "COALESCE(sum(MwSt) FILTER (WHERE GruppeID <> 5), 0)::text, "
                                "COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID <> 5), 0)::text, "
                                "count(*) FILTER (WHERE GruppeID <> 5) FROM qryFibu WHERE EinsatzID = ?"),
                 {gesucht});
  ASSERT_GT(soll[4].toInt(), 2);

  AlsDemo();
  TFibuForm form;
  // the whole period first, as a user starts; then the booking number
  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE Buchungsperiode = ") + QString::number(periode)));
  const QVariantList tb = ExecSQLRow(
      *noxGlobals, QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {gesucht});
  TTBNrEingabe eingabe;
  eingabe.TBNr = tb[0].toInt();
  eingabe.TBWoche = tb[1].toInt();
  eingabe.TBJahr = tb[2].toInt();
  ASSERT_TRUE(form.TBSuchen(eingabe));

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
  EXPECT_EQ(liste.Gesamt, QStringLiteral("Gesamt: %1 Buchungen %2 %3 %4 1.765")
                              .arg(soll[0].toInt())
                              .arg(EuroText(netto), EuroText(mwst), EuroText(brutto)));
  const QImage seite = PdfPageImage(pdf, 1, 80);
  EXPECT_GT(InkShare(seite), 0.002);
  KeepScreenshot(seite, QStringLiteral("journalliste-buchung.png"));
}

} // namespace
