// The claim of an engagement and its cancellation invoice: a credit note ends the claim in the
// transaction that queues it, wherever the claim is read (the engagement view, the journal, the
// open items, the dunning and the direct-debit selections), payments stay as the operator's credit,
// a later invoice or the deletion of the unprinted credit note revives it, and a credit note needs
// an invoice to cancel. And the journal books the invoice's own VAT.

#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "payments/engine/LastschriftUnit.h"
#include "payments/engine/MahnungLaufUnit.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "settlement/engine/AbrechnungSpeichernUnit.h"
#include "shell/EinsatzTestData.h"
#include "support/ExpectThrow.h"

#include <memory>
#include <random>
#include <vector>

namespace stornorechnung_forderung_test {

const QDate kBeleg(2031, 3, 20);
constexpr int kVerleihbank = 50;

class TStornorechnungForderungTest : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    EinsatzID = NewEinsatz(TEinsatzWoche());
    // due ten days ago: an open claim is due for dunning
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMMwStID = 5, Zahlungstermin = current_date - 10 "
                                  "WHERE EinsatzID = ?"),
                   {EinsatzID});
    // the operator pays by direct debit into the distributor's receipt account
    ExecSQLCommand(QStringLiteral("INSERT INTO Verleihbank (VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, IBAN, "
                                  "BIC, GlaeubigerID) VALUES (?, 'Testbank', 'Lastschriftkonto', 'Mirandol "
                                  "Filmverleih GmbH', 'DE89370400440532013000', 'COBADEFFXXX', 'DE98ZZZ09999999999')"),
                   {kVerleihbank});
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = ? WHERE VerleihID = 1"), {kVerleihbank});
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Einzugsermaechtigung = 1, Kundennummer = 4711, "
                                  "IBAN = 'DE02120300000000202051' WHERE BetreiberID = ?"),
                   {BetreiberID});
  }

  // The settlement dialog's values: takings 1000.00 at half, 19 % VAT, so 595.00 gross; the first
  // settlement takes over the cinema's RZ of 59.50, which leaves an invoice of 535.50.
  TAbrechnungSpeicherWerte Werte(TRechnungAktion aktion, int nummer, int einsatzID = 0) const
  {
    TAbrechnungSpeicherWerte w;
    w.Buchung.EinsatzID = einsatzID ? einsatzID : EinsatzID;
    w.Buchung.Besucher = 120;
    w.Buchung.Kasse = TnoxBetrag::FromCents(100000);
    w.Buchung.Belegdatum = QDateTime(kBeleg, QTime(0, 0));
    w.Leihmiete = TnoxSatz::FromMillionths(500000);
    w.LMMwStID = 5;
    w.HausID = HausID;
    w.VorstellungenTag = 4;
    w.Rechnungsnummer = nummer;
    w.Aktion = aktion;
    const QVariantList id{w.Buchung.EinsatzID};
    w.ReStatusBeimOeffnen = Count(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), id);
    w.ReTBDruckIDBeimOeffnen =
        Count(QStringLiteral("SELECT COALESCE(ReTBDruckID, 0) FROM Einsatz WHERE EinsatzID = ?"), id);
    return w;
  }

  // As the dialog's base runs the save: in a transaction of its own.
  static QString Speichern(const TAbrechnungSpeicherWerte& w)
  {
    TTransactionScope transaction(*noxGlobals);
    const TAbrechnungSpeicherErgebnis ergebnis = AbrechnungSpeichern(*noxGlobals, w);
    transaction.Commit();
    return ergebnis.Hinweis;
  }

  // The first settlement with its invoice under the number, printed as the print run leaves it.
  void GedruckteRechnung(int nummer)
  {
    TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Rechnung, nummer);
    w.RZ = TnoxBetrag::FromCents(5950);
    Speichern(w);
    DruckenNeuesterBeleg();
  }

  void DruckenNeuesterBeleg() const
  {
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = (SELECT max(TBDruckID) "
                                  "FROM TBDruck WHERE EinsatzID = ? AND Art IN (8, 9, 11))"),
                   {EinsatzID});
  }

  // A receipt of the operator allocated to the engagement, as the receipt window posts it.
  void Zahlen(const char* betrag) const
  {
    const int eingang = Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, "
                                              "Betrag, Verwendungszweck) VALUES (?, ?, '2031-03-25', ?, 'TB 90001-1') "
                                              "RETURNING ZahlungseingangID"),
                               {BetreiberID, kVerleihbank, QString::fromLatin1(betrag)});
    t_OP op;
    op.EinsatzID = EinsatzID;
    op.TBAnzeige = QStringLiteral("90001-1/31");
    op.ZahlungID = 0;
    op.alteZahlung = TnoxBetrag();
    op.andereZahlung = TnoxBetrag();
    op.dieseZahlung = TnoxBetrag::FromText(QString::fromLatin1(betrag));
    op.Rechnungsbetrag = TnoxBetrag();
    op.Verzugszinsbetrag = TnoxBetrag();
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = eingang;
    buchung.VerleihbankID = kVerleihbank;
    buchung.Verwendungszweck = QStringLiteral("TB 90001-1");
    buchung.Belegdatum = QDate(2031, 3, 25);
    buchung.MerkBelegdatum = buchung.Belegdatum;
    buchung.AktuellList = {&op};
    TTransactionScope transaction(*noxGlobals);
    buchung.Buchen(*noxGlobals);
    transaction.Commit();
  }

  // The claim wherever the program reads it: the engagement view (invoice, remainder, state), the
  // journal (invoice = gross of film rent and side revenues less items, remainder = that less
  // payments), the open-item list, the operator's account (a claim is a debit there), the dunning
  // run's default selection and a new direct-debit run ("-" where the engagement is not listed).
  QString Forderung() const
  {
    const QVariantList id{EinsatzID};
    const QString einsatz =
        ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Rechnungsbetrag, Restbetrag, TBStatusNeu) FROM qryEinsatz "
                                     "WHERE EinsatzID = ?"),
                      id);
    const QString journal =
        ExecSQLString(QStringLiteral("SELECT r.Rechnung || ' ' || (r.Rechnung - r.Zahlung) FROM (SELECT "
                                     "COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID IN (1, 2)), 0) "
                                     "- COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID = 3), 0) AS Rechnung, "
                                     "COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID = 4), 0) AS Zahlung "
                                     "FROM Fibu WHERE EinsatzID = ?) r"),
                      id);
    const auto liste = [&id](const QString& sql) {
      return ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(x::text, ','), '-') FROM (") + sql
                               + QStringLiteral(") l (x)"),
                           id);
    };
    const QString op = liste(QStringLiteral("SELECT OP FROM qryOffenePosten WHERE UnionID = 1 AND EinsatzID = ?"));
    const QString konto = liste(QStringLiteral("SELECT Restbetrag FROM qryKontostand WHERE Art = 0 AND EinsatzID = ?"));
    const QString mahnung = liste(QStringLiteral("SELECT Restbetrag FROM qryMahnung") + BuildMahnungSQL({})
                                  + QStringLiteral(" AND EinsatzID = ?"));
    TLastschriftlauf lauf(*noxGlobals);
    lauf.Konto = LastschriftKontoLesen(*noxGlobals, kVerleihbank);
    lauf.ZeitStempel = QDateTime(QDate(2031, 4, 1), QTime(12, 0));
    lauf.Neu(14);
    const QString lastschrift = liste(QStringLiteral("SELECT Betrag FROM tmp_Lastschriftliste WHERE EinsatzID = ?"));
    return QStringLiteral("%1 | Journal %2 | OP %3 | Konto %4 | Mahnung %5 | Lastschrift %6")
        .arg(einsatz, journal, op, konto, mahnung, lastschrift);
  }

  // The journal lines of film rent, side revenues and items that stand: neither reversals nor
  // reversed.
  int LebendeForderungszeilen() const
  {
    return Count(QStringLiteral("SELECT count(*) FROM Fibu f WHERE f.EinsatzID = ? AND f.GruppeID IN (1, 2, 3) "
                                "AND f.StornoFibuID = 0 AND NOT EXISTS (SELECT 1 FROM Fibu r "
                                "WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0)"),
                 {EinsatzID});
  }

  // The jobs of the engagement as "kind:printed" in key order (p printed, o open).
  QString Jobs() const
  {
    return ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(Art || CASE WHEN Datum IS NULL THEN 'o' ELSE 'p' "
                                        "END, ' ' ORDER BY TBDruckID), '') FROM TBDruck WHERE EinsatzID = ?"),
                         {EinsatzID});
  }

  // Switches the journal's row triggers off ("DISABLE") or on again ("ENABLE"), as a bulk load does
  // while it fills; a change made meanwhile is journaled by nobody until the first journal runs.
  static void JournalTrigger(const char* schalter)
  {
    for (const char* tabelle : {"Einsatz", "EinsatzBerechnet", "Buchung", "Verrechnung", "Zahlung"})
      ExecSQLCommand(QStringLiteral("ALTER TABLE %1 %2 TRIGGER trg_%1_fibu, %2 TRIGGER trg_%1_fibu_vormerken")
                         .arg(QString::fromLatin1(tabelle), QString::fromLatin1(schalter)));
  }

  int EinsatzID = 0;
};

const QString kOffen = QStringLiteral("535.50 335.50 5 | Journal 535.50 335.50 | OP 335.50 | Konto -335.50 | "
                                      "Mahnung 335.50 | Lastschrift 335.50");

TEST_F(TStornorechnungForderungTest, ACreditNoteEndsTheClaimEverywhereAndANewInvoiceRevivesIt)
{
  GedruckteRechnung(41);
  Zahlen("200.00");
  ASSERT_EQ(Forderung(), kOffen);
  const int liveVorher = LebendeForderungszeilen();
  ASSERT_EQ(liveVorher, 2); // the film rent and the RZ item; side revenues of 0 have no line

  QString hinweis;
  {
    TTransactionScope transaction(*noxGlobals);
    hinweis = AbrechnungSpeichern(*noxGlobals, Werte(TRechnungAktion::Stornorechnung, 50)).Hinweis;
    // the claim ends in the transaction that queues the credit note; the settlement's figures stay,
    // since the credit note prints what it takes back
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Filmmiete, MwSt, Verrechnung, Rechnungsbetrag, "
                                           "Restbetrag, RechnungStorniert) FROM EinsatzBerechnet WHERE EinsatzID = ?"),
                            {EinsatzID}),
              QStringLiteral("500.00 95.00 59.50 0.00 -200.00 t"));
    EXPECT_EQ(
        ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM qryRechnungsposition WHERE EinsatzID = ?"),
                      {EinsatzID}),
        QStringLiteral("535.50"));
    transaction.Commit();
  }
  EXPECT_EQ(hinweis,
            QStringLiteral("Die Rechnung 41/31 wird durch die Stornorechnung storniert. Unsere Forderung ist aus "
                           "den offenen Posten, dem Mahnwesen und dem Lastschrifteinzug genommen. Bereits "
                           "eingegangene Zahlungen über 200,00 EUR bleiben als Guthaben stehen, für eine "
                           "neue Rechnung oder zur Rückzahlung."));
  // what was paid is the operator's credit: overpaid, in the lists as a credit, never a debit
  EXPECT_EQ(Forderung(), QStringLiteral("0.00 -200.00 7 | Journal 0.00 -200.00 | OP -200.00 | Konto 200.00 | "
                                        "Mahnung -200.00 | Lastschrift -"));
  EXPECT_EQ(LebendeForderungszeilen(), 0);
  // admissions, takings and the payment stay in the journal
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ? AND GruppeID IN (4, 5, 6) "
                                 "AND StornoFibuID = 0"),
                  {EinsatzID}),
            3);
  // the credit note names the invoice it cancels, for the document to print
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', s.Rechnungsnummer, r.Rechnungsnummer) FROM TBDruck s "
                                         "JOIN TBDruck r ON r.TBDruckID = s.StornierteTBDruckID "
                                         "WHERE s.EinsatzID = ? AND s.Art = 11"),
                          {EinsatzID}),
            QStringLiteral("50 41"));

  // printed, the credit note leaves the engagement without invoice; a new invoice is the claim again
  DruckenNeuesterBeleg();
  EXPECT_EQ(Forderung(), QStringLiteral("0.00 -200.00 7 | Journal 0.00 -200.00 | OP -200.00 | Konto 200.00 | "
                                        "Mahnung -200.00 | Lastschrift -"));
  EXPECT_EQ(Speichern(Werte(TRechnungAktion::Rechnung, 51)), QString());
  EXPECT_EQ(Jobs(), QStringLiteral("8p 11p 8o"));
  EXPECT_EQ(Forderung(), kOffen);
  EXPECT_EQ(LebendeForderungszeilen(), liveVorher);
}

TEST_F(TStornorechnungForderungTest, DeletingTheUnprintedCreditNoteRestoresTheClaim)
{
  GedruckteRechnung(41);
  const QString hinweis = Speichern(Werte(TRechnungAktion::Stornorechnung, 50));
  EXPECT_TRUE(hinweis.endsWith(QStringLiteral("Für diesen Einsatz ist noch keine Zahlung eingegangen.")))
      << hinweis.toStdString();
  // the invoice is cancelled, not paid: a state of its own
  EXPECT_EQ(Forderung(), QStringLiteral("0.00 0.00 10 | Journal 0.00 0.00 | OP - | Konto - | Mahnung - | "
                                        "Lastschrift -"));
  // the settlement dialog's deletion of the job it shows, the unprinted credit note
  const TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::RechnungLoeschen, 50);
  ASSERT_EQ(w.ReStatusBeimOeffnen, 3);
  Speichern(w);
  EXPECT_EQ(Jobs(), QStringLiteral("8p"));
  EXPECT_EQ(Forderung(), QStringLiteral("535.50 535.50 5 | Journal 535.50 535.50 | OP 535.50 | Konto -535.50 | "
                                        "Mahnung 535.50 | Lastschrift 535.50"));
}

// A credit note names the invoice it cancels: without one left to cancel it is refused, and
// nothing of the save remains.
TEST_F(TStornorechnungForderungTest, ACreditNoteWithoutAnInvoiceToCancelIsRefused)
{
  struct TFall
  {
    const char* Name;
    bool Rechnung;  // a printed invoice
    bool Storniert; // and a printed credit note cancelling it
  };
  const TFall faelle[] = {{"no invoice yet", false, false}, {"invoice already cancelled", true, true}};
  int tbnr = 90500;
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    EinsatzID = NewEinsatz(woche);
    if (f.Rechnung)
      GedruckteRechnung(tbnr);
    if (f.Storniert) {
      Speichern(Werte(TRechnungAktion::Stornorechnung, tbnr + 1000));
      DruckenNeuesterBeleg();
    }
    const QString jobs = Jobs();
    const QString stand =
        ExecSQLString(QStringLiteral("SELECT concat_ws(' ', ReStatus, Rechnungsnummer, "
                                     "(SELECT count(*) FROM Buchung b WHERE b.EinsatzID = e.EinsatzID)) "
                                     "FROM Einsatz e WHERE EinsatzID = ?"),
                      {EinsatzID});
    TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Stornorechnung, tbnr + 2000);
    w.Buchung.Besucher = 999;
    ExpectThrowsWithMessage<ENoxError>(
        [&] { Speichern(w); },
        QStringLiteral("Für diesen Einsatz gibt es keine Rechnung, die storniert werden könnte: es wurde noch keine "
                       "Rechnung erzeugt, oder sie ist bereits storniert. Es wurde nichts gespeichert."));
    EXPECT_FALSE(noxGlobals->InTransaction());
    EXPECT_EQ(Jobs(), jobs);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', ReStatus, Rechnungsnummer, "
                                           "(SELECT count(*) FROM Buchung b WHERE b.EinsatzID = e.EinsatzID)) "
                                           "FROM Einsatz e WHERE EinsatzID = ?"),
                            {EinsatzID}),
              stand);
  }
}

// The credit note's document prints the number of the invoice it cancels, which the invoice-number
// view offers with the credit note: "number/YY", or the booking number for an invoice without one.
TEST_F(TStornorechnungForderungTest, TheInvoiceNumberViewNamesTheInvoiceACreditNoteCancels)
{
  const QDate heute = GetServerDate();
  struct TFall
  {
    int Rechnung; // the cancelled invoice's number
    int Gutschrift;
    QString Erwartet;
  };
  const QString jahr = heute.toString(QStringLiteral("yy"));
  const TFall faelle[] = {{801, 802, QStringLiteral("801/") + jahr}, {0, 803, QStringLiteral("90702-1/31")}};
  int tbnr = 90700;
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Gutschrift);
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    EinsatzID = NewEinsatz(woche);
    TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Rechnung, f.Rechnung);
    w.Buchung.Belegdatum = QDateTime(heute, QTime(0, 0));
    Speichern(w);
    DruckenNeuesterBeleg();
    w = Werte(TRechnungAktion::Stornorechnung, f.Gutschrift);
    w.Buchung.Belegdatum = QDateTime(heute, QTime(0, 0));
    Speichern(w);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Rechnungsart || ':' || StornierteRechnung, ',' "
                                           "ORDER BY Rechnungsnummer) "
                                           "FROM qryRechnungsnummernPruefung WHERE EinsatzID = ?"),
                            {EinsatzID}),
              (f.Rechnung ? QStringLiteral("Rechnung:,") : QString()) + QStringLiteral("Stornorechnung:") + f.Erwartet);
  }
}

// The film rent and the side revenues share the invoice's one VAT amount: journalled by the
// commit's writer or by the first journal of a bulk load, their gross adds up to the invoice's to
// the cent, also where VAT rounded on each of them would not.
TEST_F(TStornorechnungForderungTest, TheJournalBooksTheInvoicesVAT)
{
  struct TFall
  {
    int MwStID;
    TnoxSatz Satz;
    qint64 Kasse, Spio, Reklame, Fracht; // cents
  };
  const std::pair<int, const char*> saetze[] = {{7, "0.05"}, {1, "0.07"}, {4, "0.16"}, {5, "0.19"}};
  // drawn with a fixed seed; per rate three cases where VAT rounded per line misses the invoice's
  // by a cent and one where it does not
  std::mt19937 zufall(20310320);
  const auto cents = [&zufall](qint64 bis) { return std::uniform_int_distribution<qint64>(1, bis)(zufall); };
  std::vector<TFall> faelle;
  for (const auto& [mwstID, satzText] : saetze) {
    const TnoxSatz satz = TnoxSatz::FromText(QString::fromLatin1(satzText));
    int abweichend = 0;
    int gleich = 0;
    while (abweichend < 3 || gleich < 1) {
      const TFall f{mwstID, satz, cents(500000), cents(5000), cents(5000), cents(3000)};
      const TnoxBetrag miete = TnoxBetrag::FromCents(f.Kasse) * TnoxSatz::FromMillionths(500000);
      const TnoxBetrag neben = TnoxBetrag::FromCents(f.Spio + f.Reklame + f.Fracht);
      const bool weicht = miete * satz + neben * satz != (miete + neben) * satz;
      if (weicht && abweichend < 3) {
        ++abweichend;
        faelle.push_back(f);
      } else if (!weicht && gleich < 1) {
        ++gleich;
        faelle.push_back(f);
      }
    }
  }
  int tbnr = 90600;
  bool erstbuchung = false;
  for (const TFall& f : faelle) {
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    const int id = NewEinsatz(woche);
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(f.Satz.ToText())
                     .arg(f.Kasse)
                     .arg(f.Spio)
                     .arg(f.Reklame)
                     .arg(f.Fracht)
                     .arg(erstbuchung ? QStringLiteral("first journal") : QStringLiteral("commit"))
                     .toStdString());
    TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Rechnung, 0, id);
    w.Buchung.Kasse = TnoxBetrag::FromCents(f.Kasse);
    w.SPIO = TnoxBetrag::FromCents(f.Spio);
    w.Reklame = TnoxBetrag::FromCents(f.Reklame);
    w.Fracht = TnoxBetrag::FromCents(f.Fracht);
    w.LMMwStID = f.MwStID;
    {
      // a bulk load switches the journal's triggers off and journals afterwards
      TTransactionScope transaction(*noxGlobals);
      if (erstbuchung)
        JournalTrigger("DISABLE");
      AbrechnungSpeichern(*noxGlobals, w);
      if (erstbuchung)
        JournalTrigger("ENABLE");
      transaction.Commit();
    }
    if (erstbuchung) {
      ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ?"), {id}), 0);
      ExecSQL(QStringLiteral("SELECT fnFibuErstbuchung(ARRAY[?]::integer[])"), {id});
    }
    erstbuchung = !erstbuchung;
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', sum(f.BruttoBetrag), sum(f.MwSt), "
                                           "sum(f.NettoBetrag) + sum(f.MwSt) = sum(f.BruttoBetrag)) FROM Fibu f "
                                           "WHERE f.EinsatzID = ? AND f.GruppeID IN (1, 2)"),
                            {id}),
              ExecSQLString(QStringLiteral("SELECT concat_ws(' ', SummeBrutto, MwSt, true) FROM EinsatzBerechnet "
                                           "WHERE EinsatzID = ?"),
                            {id}));
    // the film rent's line carries its own rounded VAT
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT (f.MwSt = round(f.NettoBetrag * ?::numeric, 2))::text FROM Fibu f "
                                           "WHERE f.EinsatzID = ? AND f.GruppeID = 1"),
                            {f.Satz.ToText(), id}),
              QStringLiteral("true"));
  }
}

} // namespace stornorechnung_forderung_test
