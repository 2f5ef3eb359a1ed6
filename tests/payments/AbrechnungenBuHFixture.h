#pragma once
// Journal lines for the bookkeeping settlement tests: engagements of a film of their own (so the
// demo journal never mixes in), all in the year after the server's, which no closing of the demo
// reaches. The money of an engagement comes through the program's own routines (the booking of a
// settlement, the "Zu-/Abschläge" entry of a cinema's deduction, the posting of a receipt with its
// interest), and the database's journal writer books it at the commit; a test that needs lines of
// exact amounts in exact periods inserts them in the journal's own convention (group 3 as the item
// is stored: a deduction positive, interest and surcharges negative). The windows' tests add the
// session's master-data copies and, for printing, recorded report runs and messages.

#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxReportServices.h"
#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/BuchungUnit.h"
#include "support/GeldWelt.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <memory>
#include <vector>

class TAbrechnungenBuHFixture : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Y = GetServerDate().year() + 1;
    FilmA = NeuerFilm();
    FilmB = NeuerFilm();
  }

  static int Wert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    return query.next() ? query.value(0).toInt() : 0;
  }

  // yyyymm of month `m` of the test year (m <= 0 reaches into the years before).
  int Periode(int m) const
  {
    const QDate tag = QDate(Y, 1, 1).addMonths(m - 1);
    return 100 * tag.year() + tag.month();
  }

  int NeuerFilm()
  {
    return Wert(QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID) VALUES (?, (SELECT max(FilmNr) + 1 FROM "
                               "Film), 1) RETURNING FilmID"),
                {QStringLiteral("Buchhaltungsfilm %1").arg(++fFilme)});
  }

  // An engagement of the film at the demo's cinema 9 of operator 5, company 1.
  int NeuerEinsatz(int filmID, const QDate& zahlungstermin = QDate())
  {
    return Wert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                               "FirmaID, TerminVon, TerminBis, Zahlungstermin) VALUES ((SELECT COALESCE(max(TBNr), 0) "
                               "+ 1 FROM Einsatz WHERE TBJahr = ?), 1, ?, ?, 9, 18, 5, 1, ?, ?, ?) RETURNING "
                               "EinsatzID"),
                {Y, Y, filmID, QDate(Y, 1, 1), QDate(Y, 1, 7),
                 zahlungstermin.isValid() ? QVariant(zahlungstermin) : QVariant(QMetaType(QMetaType::QDate))});
  }

  // Settles the engagement as the settlement dialog stores it: 19 % VAT, the guarantee as its film
  // rent (1 % of the takings stays below any guarantee from 1.00), the freight as its side costs,
  // the document date, and the booking through the booking routine. The journal is written at the
  // commit.
  static void Abrechnen(int einsatzID, const QDate& belegdatum, const char* filmmiete, const char* nebenkosten = "0")
  {
    TTransactionScope transaktion(*noxGlobals);
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0.01, LMGarantie = CAST(? AS numeric), Fracht = "
                                  "CAST(? AS numeric), LMMwStID = 5, Belegdatum = ? WHERE EinsatzID = ?"),
                   {QString::fromLatin1(filmmiete), QString::fromLatin1(nebenkosten), belegdatum, einsatzID});
    TBuchungWerte buchung;
    buchung.EinsatzID = einsatzID;
    buchung.Belegdatum = QDateTime(belegdatum, QTime(0, 0));
    buchung.Besucher = 80;
    buchung.Kasse = TnoxBetrag::FromCents(10000);
    buchung.MwStEnthalten = TnoxBetrag::FromCents(654);
    SaveBuchung(buchung);
    transaktion.Commit();
  }

  // A deduction of the cinema (RZ, kind 5) of `brutto` at the settlement's VAT, entered in
  // "Zu-/Abschläge" for the cinema's side, dated with the settlement. Its key.
  static int Abzug(int einsatzID, const char* brutto)
  {
    const bool still = noxGlobals->SilentMode;
    noxGlobals->SilentMode = true;
    TVerrechnungDatenForm form;
    form.SetEinsatzID(einsatzID);
    form.SetVerrechnungsmodus(TVerrechnungModus::Normal);
    form.PrepareShow(0, bmNeuaufnahme, QString(), -1);
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    QApplication::processEvents();
    form.BetragEdit()->setText(QString::fromLatin1(brutto).replace(QLatin1Char('.'), QLatin1Char(',')));
    form.SeiteRadioGroup()->SetItemIndex(0);
    form.OKButton()->click();
    noxGlobals->SilentMode = still;
    EXPECT_EQ(form.result(), QDialog::Accepted) << "the deduction was not saved";
    return form.ID();
  }

  // A receipt of the engagement's operator on `datum` that pays `betrag` on it and charges the new
  // interest `zinsen`, saved as the receipt window saves it: the receipt row and the posting in one
  // transaction, the journal written at the commit.
  static void Zahlen(int einsatzID, const QDate& datum, const char* betrag, const char* zinsen = "0")
  {
    EinsatzBezahlen(einsatzID, datum, betrag, zinsen, QStringLiteral("Buchhaltungstest"));
  }

  // One journal line in the journal's convention; amounts as text so they stay exact. No
  // settlement stands behind it, so the test leaves the end-of-test money check.
  void Zeile(int einsatzID, int periode, int gruppe, int belegart, const char* netto, const char* mwst,
             const char* brutto, int mwstID = 5)
  {
    OhneGeldPruefung("journal lines inserted by hand have no settlement, item or payment behind them");
    const QDate tag(periode / 100, periode % 100, 1);
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, BetreiberID, Belegdatum, Buchungsdatum, "
                                  "Buchungsperiode, GruppeID, BelegartID, NettoBetrag, MwSt, BruttoBetrag, MwStID) "
                                  "VALUES (?, 5, ?, ?, ?, ?, ?, CAST(? AS numeric), CAST(? AS numeric), "
                                  "CAST(? AS numeric), ?)"),
                   {einsatzID, tag, tag, periode, gruppe, belegart, QString::fromLatin1(netto),
                    QString::fromLatin1(mwst), QString::fromLatin1(brutto), mwstID});
  }

  int Y = 0;
  int FilmA = 0;
  int FilmB = 0;

private:
  int fFilme = 0;
};

// A window's test: the session silent (the closing warning goes to the log, not to a message box)
// and its master-data copies loaded as the start-up loads them, for the window's lists.
class TAbrechnungenBuHFensterFixture : public TAbrechnungenBuHFixture
{
protected:
  void SetUp() override
  {
    TAbrechnungenBuHFixture::SetUp();
    Session().SilentMode = true;
    fCaches = LoadSessionCaches(Session());
  }
  void TearDown() override
  {
    ResetReportServices();
    fCaches.reset();
    TAbrechnungenBuHFixture::TearDown();
  }

  std::unique_ptr<TVirtualTableData> fCaches;
};

// A printing window's test besides: the messages are recorded, and each report run is recorded
// instead of rendered (or fails while RADOFehler is set).
class TAbrechnungenBuHDruckFixture : public TAbrechnungenBuHFensterFixture
{
protected:
  void SetUp() override
  {
    TAbrechnungenBuHFensterFixture::SetUp();
    Recorder = std::make_unique<TFormServicesRecorder>();
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      if (RADOFehler)
        throw ENoxError(QStringLiteral("Die Vorlage konnte nicht ausgeführt werden."));
      return auftrag.Filepath;
    };
  }
  void TearDown() override
  {
    Recorder.reset();
    TAbrechnungenBuHFensterFixture::TearDown();
  }

  bool RADOFehler = false;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  std::vector<TRADOAuftrag> Auftraege;
};
