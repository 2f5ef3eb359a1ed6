// The settlement from the engagement window in the started program: "Abrechnung" opens the
// settlement dialog on the row's engagement instead of saying that the function is not available;
// a cancelled dialog neither reads the row again nor warns, a saved settlement of a licence-settled
// engagement is read again and warned about.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "settlement/AbrechnungDatenUnit.h"
#include "support/ModalDriver.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

class TAbrechnungModulTest : public TStartedProgramTest
{
protected:
  // A licence-settled engagement of a cinema of its own, built here.
  static int LizenzabgerechneterEinsatz()
  {
    const auto insert = [](const QString& sql, const QVariantList& params = {}) {
      QSqlQuery query = noxGlobals->Run(sql, params);
      query.next();
      return query.value(0).toInt();
    };
    const int bezirk = insert(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Prüfbezirk', 1) "
                                             "RETURNING BezirkID"));
    const int ort =
        insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Prüfstadt', ?) RETURNING OrtID"), {bezirk});
    const int adresse = insert(
        QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Hauptstraße 9', ?) RETURNING AdresseID"), {ort});
    const int betreiber =
        insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Prüfkino GmbH') RETURNING BetreiberID"));
    const int theater = insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, Abrechnungsziel, "
                                              "TBFormularKlein) VALUES ('Prüfkino', ?, ?, 10, 0) RETURNING TheaterID"),
                               {betreiber, adresse});
    const int haus =
        insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Saal 1', 90) RETURNING HausID"),
               {theater});
    const int film = insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                           "('Prüffilm', 'Prüffilm', 98765, 1) RETURNING FilmID"));
    return insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Lizenzdatum, LizBearbeiten) "
                                 "VALUES (98765, 1, 2031, ?, ?, ?, ?, '2031-03-06', '2031-03-12', 0.45, 150, 1, "
                                 "'2031-06-01', 1) RETURNING EinsatzID"),
                  {film, theater, haus, betreiber});
  }
};

TEST_F(TAbrechnungModulTest, TheEngagementWindowOpensTheSettlementOnItsRow)
{
  ASSERT_TRUE(Start());
  const int einsatz = LizenzabgerechneterEinsatz();
  QWidget fenster;
  TEinsatzZeile zeile;
  zeile.EinsatzID = einsatz;
  zeile.TBStatusNeu = 8;
  zeile.LizBearbeiten = true;
  zeile.Lizenzabgerechnet = 1;
  QStringList aufrufe;
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [&] { return zeile; };
  kontext.ReRead = [&] { aufrufe << QStringLiteral("ReRead"); };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);
  aktionen.Aktualisieren();

  int gesehen = 0;
  QString titel;
  TModalDriver driver([&](TAbrechnungDatenFormV2* form) {
    gesehen = form->ID();
    titel = form->TitelLabel()->text();
    EXPECT_EQ(form->parentWidget(), &fenster);
    form->CancelButtonClick();
  });
  aktionen.AbrechnungAction->trigger();
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(gesehen, einsatz);
  EXPECT_EQ(titel, QStringLiteral("Abrechnungsdaten: 98765-1/31"));
  // cancelled: nothing read again, no licence warning
  EXPECT_TRUE(aufrufe.isEmpty());

  TModalSequence folge;
  folge
      .Then([](TAbrechnungDatenFormV2* form) {
        form->findChild<QLineEdit*>(QStringLiteral("BesucherEdit"))->setText(QStringLiteral("100"));
        form->findChild<QLineEdit*>(QStringLiteral("KasseEdit"))->setText(QStringLiteral("1070,00"));
        form->OKClick();
      })
      .ThenOk();
  aktionen.AbrechnungAction->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&folge] { return folge.Done(); }, 5000));
  ASSERT_EQ(folge.Shown().size(), 2) << folge.Shown().join(QStringLiteral(" / ")).toStdString();
  EXPECT_TRUE(folge.Shown().at(1).startsWith(QStringLiteral("Meldung: Achtung!"))) << folge.Shown().at(1).toStdString();
  EXPECT_TRUE(folge.Shown().at(1).contains(QStringLiteral("bereits Lizenzabgerechnet wurde")));
  EXPECT_EQ(aufrufe, QStringList{QStringLiteral("ReRead")});
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Besucher || '/' || Kasse FROM Buchung WHERE EinsatzID = ?"), {einsatz}),
      QStringLiteral("100/1070.00"));
}

} // namespace
