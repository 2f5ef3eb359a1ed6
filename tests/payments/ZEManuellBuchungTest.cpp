// What OK of the manual allocation stores, on money made by the program's own routines: interest
// on arrears only when its list was confirmed (Esc and the close button charge none), and the
// payments marked "für Löschung vorsehen" deleted with the save, their journal lines reversed,
// nothing written off; a payment the closed period holds stops the whole save.

#include "payments/receipts/VerzugszinsListeUnit.h"
#include "payments/receipts/ZEManuellUnit.h"
#include "payments/receipts/ZahlungZuweisenUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/GeldWelt.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestAmounts.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <string>

namespace {

class TZEManuellBuchung : public TGeldWelt
{
protected:
  void SetUp() override
  {
    TGeldWelt::SetUp();
    noxGlobals->SilentMode = false; // the dialogs under test are shown
  }

  static void Zinssatz(const char* satz)
  {
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = ?::numeric, VerzugszinsAb = 0 "
                                  "WHERE VerleihID = 1"),
                   {QString::fromLatin1(satz)});
  }

  // A flat price of 300,00 at 7 %, settled and invoiced on `beleg`: 321,00 due four weeks ago.
  int Rechnung(const QDate& beleg)
  {
    const int einsatz = Einsatz(kDeutschland, 0, "300.00", 1);
    TGeldAbrechnung a;
    a.Kasse = "800.00";
    a.Rechnungsnummer = ++fRechnungsnummer;
    a.Belegdatum = beleg;
    Abrechnen(einsatz, a);
    return einsatz;
  }

  // A receipt of the engagement's operator that nothing is allocated from yet.
  static int Eingang(int einsatzID, const QDate& datum, const char* betrag)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck) "
                       "SELECT BetreiberID, (SELECT min(VerleihbankID) FROM Verleihbank WHERE VerleihbankID > 0), ?, "
                       "CAST(? AS numeric), 'manuell' FROM Einsatz WHERE EinsatzID = ? RETURNING ZahlungseingangID"),
        {datum, QString::fromLatin1(betrag), einsatzID});
  }

  static std::unique_ptr<TZEManuellForm> Oeffnen(int zahlungseingangID)
  {
    auto form = std::make_unique<TZEManuellForm>();
    form->PrepareShow(zahlungseingangID, bmBearbeitung, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  static QTreeWidgetItem* Zeile(const QTreeWidget* view, int einsatzID)
  {
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (view->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt() == einsatzID)
        return view->topLevelItem(i);
    return nullptr;
  }

  // Finds the engagement by its booking number and marks it.
  static void Markieren(TZEManuellForm& form, int einsatzID)
  {
    const QVariantList tb = ExecSQLRow(
        *noxGlobals, QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
    form.TBNrEdit()->setText(
        QStringLiteral("%1-%2-%3").arg(tb.value(0).toInt()).arg(tb.value(1).toInt()).arg(tb.value(2).toInt() % 100));
    form.Suchen();
    QTreeWidgetItem* zeile = Zeile(form.OPListView(), einsatzID);
    ASSERT_NE(zeile, nullptr);
    form.OPListView()->clearSelection();
    zeile->setCheckState(0, Qt::Checked);
  }

  // Allocates the engagement completely ("direkt" is ticked, so no allocation dialog shows).
  static void Ausgleichen(TZEManuellForm& form, int einsatzID)
  {
    Markieren(form, einsatzID);
    ASSERT_TRUE(form.KomplettOVZAction()->isEnabled());
    form.KomplettOVZAction()->trigger();
  }

  static void LoeschungMarkieren(TZEManuellForm& form, int einsatzID, QPushButton* button)
  {
    form.ZahlungListView()->clearSelection();
    Zeile(form.ZahlungListView(), einsatzID)->setCheckState(0, Qt::Checked);
    button->click();
  }

  static int Anzahl(const char* sql, int id) { return ExecSQLInt(QString::fromLatin1(sql), {id}); }

  TFormServicesRecorder Dienste;

private:
  int fRechnungsnummer = 9760;
};

} // namespace

// The interest of a late payment is computed before its list is shown. Leaving the list any other
// way than by OK takes it back: the allocation's OK then posts the payment alone, with no interest
// row and no interest notice for the cinema.
TEST_F(TZEManuellBuchung, OnlyAConfirmedInterestListChargesInterest)
{
  Zinssatz("0.08"); // 321,00 twenty-six days late: 1,83 interest
  const struct
  {
    std::string Weg;
    std::function<void(TVerzugszinsListeForm*)> Verlassen;
    int Zinsen; // interest rows and notices expected
  } faelle[] = {
      {"OK", [](TVerzugszinsListeForm* liste) { liste->OKButton()->click(); }, 1},
      {"Esc", [](TVerzugszinsListeForm* liste) { QTest::keyClick(liste->Grid(), Qt::Key_Escape); }, 0},
      {"close button", [](TVerzugszinsListeForm* liste) { liste->close(); }, 0},
      {"Keinen VZ erzeugen!", [](TVerzugszinsListeForm* liste) { liste->KeinenVZButton()->click(); }, 0},
  };
  for (const auto& f : faelle) {
    const int einsatz = Rechnung(Heute.addDays(-30));
    const int eingang = Eingang(einsatz, Heute.addDays(-2), "321.00");
    auto form = Oeffnen(eingang);
    bool gezeigt = false;
    {
      TModalDriver zinsliste([&](TVerzugszinsListeForm* liste) {
        gezeigt = true;
        ASSERT_EQ(liste->OPList().size(), 1u);
        EXPECT_EQ(liste->OPList().front()->VZneu, Cents(183));
        f.Verlassen(liste);
      });
      Ausgleichen(*form, einsatz);
    }
    ASSERT_TRUE(gezeigt) << f.Weg;
    EXPECT_EQ(form->Liste().Finden(einsatz)->VZneu, f.Zinsen ? Cents(183) : Cents(0)) << f.Weg;

    form->OKButtonClick();
    EXPECT_FALSE(form->isVisible()) << f.Weg;
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, ',') FROM Zahlung "
                                           "WHERE ZahlungseingangID = ? AND EinsatzID = ?"),
                            {eingang, einsatz}),
              QStringLiteral("321.00"))
        << f.Weg;
    EXPECT_EQ(Anzahl("SELECT count(*) FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 3", einsatz),
              f.Zinsen)
        << f.Weg;
    EXPECT_EQ(Anzahl("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 7", einsatz), f.Zinsen) << f.Weg;
    EXPECT_EQ(Anzahl("SELECT count(*) FROM Zahlung WHERE EinsatzID = ? AND VerrechnungID > 0", einsatz), f.Zinsen)
        << f.Weg;
    GeldStimmt(f.Weg.c_str());
  }
  EXPECT_TRUE(Dienste.Errors.isEmpty()) << Dienste.Errors.join(QStringLiteral("\n")).toStdString();
}

// "für Löschung vorsehen" frees the payment's amount at once, "Löschung aufheben" takes the mark
// back; OK deletes the marked payment with the save: its journal line is reversed, nothing is
// written off and nothing is asked.
TEST_F(TZEManuellBuchung, APaymentMarkedForDeletionIsDeletedWithTheSave)
{
  Zinssatz("0");
  const int einsatz = Rechnung(Heute.addDays(-30));
  EinsatzBezahlen(einsatz, Heute.addDays(-2), "100.00", "0", QStringLiteral("Teilzahlung"));
  const int eingang = Anzahl("SELECT max(ZahlungseingangID) FROM Zahlung WHERE EinsatzID = ?", einsatz);
  const int zahlung = Anzahl("SELECT max(ZahlungID) FROM Zahlung WHERE EinsatzID = ?", einsatz);
  ASSERT_EQ(Stand(einsatz), QStringLiteral("321.00/221.00"));

  auto form = Oeffnen(eingang);
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("0,00"));
  LoeschungMarkieren(*form, einsatz, form->LoeschenButton());
  EXPECT_TRUE(form->Liste().Finden(einsatz)->loeschen);
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("100,00"));
  EXPECT_TRUE(Zeile(form->ZahlungListView(), einsatz)->font(1).strikeOut());
  LoeschungMarkieren(*form, einsatz, form->LoeschungAufhebenButton());
  EXPECT_FALSE(form->Liste().Finden(einsatz)->loeschen);
  EXPECT_EQ(form->Liste().Finden(einsatz)->dieseZahlung, Cents(10000));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("0,00"));
  EXPECT_FALSE(Zeile(form->ZahlungListView(), einsatz)->font(1).strikeOut());
  LoeschungMarkieren(*form, einsatz, form->LoeschenButton());

  form->OKButtonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Dienste.Questions.isEmpty()) << Dienste.Questions.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(Dienste.Errors.isEmpty()) << Dienste.Errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(Anzahl("SELECT count(*) FROM Zahlung WHERE ZahlungID = ?", zahlung), 0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT count(*) || ' ' || sum(BruttoBetrag)::text || ' ' || "
                                         "count(*) FILTER (WHERE StornoFibuID <> 0) FROM Fibu "
                                         "WHERE GruppeID = 4 AND BelegID = ?"),
                          {zahlung}),
            QStringLiteral("2 0.00 1"));
  EXPECT_EQ(Anzahl("SELECT count(*) FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 10", einsatz), 0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                          {eingang}),
            QStringLiteral("100.00"));
  EXPECT_EQ(Stand(einsatz), QStringLiteral("321.00/321.00"));
  GeldStimmt("nach der Löschung");
}

// A payment the journal holds in a closed payment period cannot be deleted: the database refuses,
// the user reads why, the dialog stays open and nothing of the save is stored, not even the
// allocation of the freed amount to another invoice.
TEST_F(TZEManuellBuchung, AClosedPeriodsPaymentStopsTheWholeSave)
{
  Zinssatz("0");
  const QDate vormonat = QDate(Heute.year(), Heute.month(), 1).addDays(-1);
  const int alt = Rechnung(vormonat.addDays(-20));
  const int neu = Rechnung(vormonat.addDays(-20));
  EinsatzBezahlen(alt, vormonat, "100.00", "0", QStringLiteral("Teilzahlung"));
  const int eingang = Anzahl("SELECT max(ZahlungseingangID) FROM Zahlung WHERE EinsatzID = ?", alt);
  const int zahlung = Anzahl("SELECT max(ZahlungID) FROM Zahlung WHERE EinsatzID = ?", alt);
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = ? WHERE DBID = 1"),
                 {QDate(Heute.year(), Heute.month(), 1)});

  auto form = Oeffnen(eingang);
  LoeschungMarkieren(*form, alt, form->LoeschenButton());
  // the freed 100,00 go to the other invoice
  Markieren(*form, neu);
  ASSERT_TRUE(form->AlteZuerstAction()->isEnabled());
  {
    TModalDriver zuweisen([](TZahlungZuweisenForm* dialog) { dialog->OKButton()->click(); });
    form->AlteZuerstAction()->trigger();
  }
  ASSERT_EQ(form->Liste().Finden(neu)->dieseZahlung, Cents(10000));
  form->OKButtonClick();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Dienste.Errors.size(), 1);
  EXPECT_TRUE(Dienste.Errors[0].contains(QStringLiteral("abgeschlossenen Buchungszeitraum")))
      << Dienste.Errors[0].toStdString();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT BruttoBetrag::text FROM Zahlung WHERE ZahlungID = ?"), {zahlung}),
            QStringLiteral("100.00"));
  EXPECT_EQ(Anzahl("SELECT count(*) FROM Fibu WHERE GruppeID = 4 AND BelegID = ?", zahlung), 1);
  EXPECT_EQ(Anzahl("SELECT count(*) FROM Zahlung WHERE EinsatzID = ?", neu), 0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                          {eingang}),
            QStringLiteral("0.00"));
  form->CancelButtonClick();
  GeldStimmt("nach der Ablehnung");
}
