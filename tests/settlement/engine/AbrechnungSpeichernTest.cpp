// Saving a settlement: the invoice actions and the states they lead to, the print jobs of a
// settlement error, the invoice number's check, the items taken over from the cinema's statement,
// and two workstations saving the same engagement.

#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "settlement/engine/AbrechnungSpeichernUnit.h"
#include "shell/EinsatzTestBasis.h"
#include "shell/core/DatabaseErrorText.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"

namespace {

const QDate kBeleg(2031, 3, 20);

const QString kRechnungGeaendert =
    QStringLiteral("Die Rechnung dieses Einsatzes wurde in der Zwischenzeit an einer anderen Arbeitsstation "
                   "gedruckt, gelöscht oder neu erzeugt. Es wurde nichts gespeichert. Bitte öffnen Sie die "
                   "Abrechnung erneut.");

class TAbrechnungSpeichern : public TEinsatzTestBasis
{
protected:
  void SetUp() override
  {
    TEinsatzTestBasis::SetUp();
    EinsatzID = NewEinsatz(TEinsatzWoche());
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMMwStID = 1 WHERE EinsatzID = ?"), {EinsatzID});
    FehlerA = Insert(QStringLiteral("INSERT INTO AbrechnungFehler (AbrechnungFehler) VALUES ('Besucherzahl fehlt') "
                                    "RETURNING AbrechnungFehlerID"));
    FehlerB = Insert(QStringLiteral("INSERT INTO AbrechnungFehler (AbrechnungFehler) VALUES ('Kasse unleserlich') "
                                    "RETURNING AbrechnungFehlerID"));
  }

  // The values of the dialog for the engagement as it stands now: the same rent terms, a booking,
  // and the invoice state and settlement error it shows at opening.
  TAbrechnungSpeicherWerte Werte(TRechnungAktion aktion = TRechnungAktion::Keine, int nummer = 0) const
  {
    TAbrechnungSpeicherWerte w;
    w.Buchung.EinsatzID = EinsatzID;
    w.Buchung.Besucher = 120;
    w.Buchung.Kasse = TnoxBetrag::FromCents(100000);
    w.Buchung.Belegdatum = QDateTime(kBeleg, QTime(0, 0));
    w.Leihmiete = TnoxSatz::FromMillionths(500000);
    w.LMMwStID = 1;
    w.HausID = HausID;
    w.VorstellungenTag = 4;
    w.Rechnungsnummer = nummer;
    w.Aktion = aktion;
    w.ReStatusBeimOeffnen = Count(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {EinsatzID});
    w.ReTBDruckIDBeimOeffnen =
        Count(QStringLiteral("SELECT ReTBDruckID FROM Einsatz WHERE EinsatzID = ?"), {EinsatzID});
    w.AbrechnungFehlerIDBeimOeffnen = Count(QStringLiteral("SELECT AbrechnungFehlerID FROM Buchung WHERE EinsatzID = ? "
                                                           "ORDER BY BuchungID DESC LIMIT 1"),
                                            {EinsatzID});
    w.Buchung.AbrechnungFehlerID = w.AbrechnungFehlerIDBeimOeffnen;
    return w;
  }

  // As the dialog's base runs it: in a transaction of its own that a failure rolls back whole.
  static TAbrechnungSpeicherErgebnis Speichern(const TAbrechnungSpeicherWerte& w, TnoxGlobals& session = *noxGlobals)
  {
    TTransactionScope transaction(session);
    TAbrechnungSpeicherErgebnis ergebnis = AbrechnungSpeichern(session, w);
    transaction.Commit();
    return ergebnis;
  }

  // The engagement's invoice columns and note, and the number of its bookings, jobs and items.
  QString Zustand() const
  {
    return ExecSQLString(
        QStringLiteral("SELECT 'ReStatus ' || e.ReStatus || ', Nr ' || e.Rechnungsnummer || ', Beleg ' || "
                       "COALESCE(e.Belegdatum::text, '-') || ', Notiz ' || COALESCE(e.AbrechnungNotiz, '') || "
                       "', LM ' || e.LMSatz || ', Buchungen ' || (SELECT count(*) FROM Buchung b WHERE b.EinsatzID "
                       "= e.EinsatzID) || ', Jobs ' || (SELECT count(*) FROM TBDruck t WHERE t.EinsatzID = "
                       "e.EinsatzID) || ', Posten ' || (SELECT count(*) FROM Verrechnung v WHERE v.EinsatzID = "
                       "e.EinsatzID) FROM Einsatz e WHERE e.EinsatzID = ?"),
        {EinsatzID});
  }

  // The jobs of the engagement as "kind:printed" in key order (p printed, o open).
  QString Jobs(int einsatzID = 0) const
  {
    return ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(Art || CASE WHEN Datum IS NULL THEN 'o' ELSE 'p' "
                                        "END, ' ' ORDER BY TBDruckID), '') FROM TBDruck WHERE EinsatzID = ?"),
                         {einsatzID ? einsatzID : EinsatzID});
  }

  static void Drucken(int job)
  {
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp, DokumentPDF = '\\x25504446'::bytea "
                                  "WHERE TBDruckID = ?"),
                   {job});
  }

  int ReTBDruckID() const
  {
    return Count(QStringLiteral("SELECT ReTBDruckID FROM Einsatz WHERE EinsatzID = ?"), {EinsatzID});
  }

  // A printed invoice of the engagement under the number, as a first settlement leaves it.
  int GedruckteRechnung(int nummer = 41)
  {
    Speichern(Werte(TRechnungAktion::Rechnung, nummer));
    const int job = ReTBDruckID();
    Drucken(job);
    return job;
  }

  int ZweiterEinsatz() const
  {
    TEinsatzWoche w;
    w.TBNr = 90002;
    return NewEinsatz(w);
  }

  int EinsatzID = 0;
  int FehlerA = 0;
  int FehlerB = 0;
};

TEST_F(TAbrechnungSpeichern, InvoiceIsQueuedUnderItsNumberAndDeletedAgain)
{
  const TAbrechnungSpeicherErgebnis ergebnis = Speichern(Werte(TRechnungAktion::Rechnung, 41));
  EXPECT_EQ(ergebnis.Hinweis, QString());
  EXPECT_EQ(Zustand(), QStringLiteral("ReStatus 1, Nr 41, Beleg 2031-03-20, Notiz , LM 0.500000, Buchungen 1, Jobs 1, "
                                      "Posten 0"));
  const int job = ReTBDruckID();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Art || '/' || TBEmpfaenger || '/' || Rechnungsnummer || '/' || "
                                         "Belegdatum FROM TBDruck WHERE TBDruckID = ?"),
                          {job}),
            QStringLiteral("8/1/41/2031-03-20"));

  Speichern(Werte(TRechnungAktion::RechnungLoeschen, 41));
  EXPECT_EQ(Zustand(), QStringLiteral("ReStatus 0, Nr 41, Beleg 2031-03-20, Notiz , LM 0.500000, Buchungen 1, Jobs 0, "
                                      "Posten 0"));

  Speichern(Werte(TRechnungAktion::Schaetzrechnung, 41));
  EXPECT_EQ(Jobs(), QStringLiteral("9o"));
}

TEST_F(TAbrechnungSpeichern, PrintedInvoiceIsCancelledOrReleased)
{
  struct TCase
  {
    const char* Name;
    TRechnungAktion Aktion;
    int Gedruckt; // the number of the printed invoice
    int Nummer;   // the number the dialog shows on OK
    const char* Zustand;
    const char* Jobs;
    const char* Hinweis;
  };
  const TCase cases[] = {
      // the cancellation invoice is a document of its own, with the number and date chosen for it;
      // the user learns which invoice's claim it ends
      {"cancellation", TRechnungAktion::Stornorechnung, 41, 50,
       "ReStatus 3, Nr 50, Beleg 2031-03-21, Notiz , LM 0.500000, Buchungen 1, Jobs 2, Posten 0", "8p 11o",
       "Die Rechnung 41/31 wird durch die Stornorechnung storniert. Unsere Forderung ist aus den offenen Posten, dem "
       "Mahnwesen und dem Lastschrifteinzug genommen. Für diesen Einsatz ist noch keine Zahlung eingegangen."},
      {"release", TRechnungAktion::BearbeitungFreigeben, 42, 42,
       "ReStatus 1, Nr 42, Beleg 2031-03-20, Notiz , LM 0.500000, Buchungen 1, Jobs 1, Posten 0", "8o", ""},
  };
  int tbnr = 90100;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    EinsatzID = NewEinsatz(woche);
    const int job = GedruckteRechnung(c.Gedruckt);
    TAbrechnungSpeicherWerte w = Werte(c.Aktion, c.Nummer);
    ASSERT_EQ(w.ReStatusBeimOeffnen, 2);
    if (c.Aktion == TRechnungAktion::Stornorechnung)
      w.Buchung.Belegdatum = QDateTime(kBeleg.addDays(1), QTime(0, 0));
    EXPECT_EQ(Speichern(w).Hinweis, QString::fromUtf8(c.Hinweis));
    EXPECT_EQ(Zustand(), QString::fromUtf8(c.Zustand));
    EXPECT_EQ(Jobs(), QString::fromLatin1(c.Jobs));
    if (c.Aktion == TRechnungAktion::Stornorechnung)
      EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Rechnungsnummer || '/' || Belegdatum::text FROM TBDruck "
                                             "WHERE EinsatzID = ? AND Art = 11 AND StornierteTBDruckID = ?"),
                              {EinsatzID, job}),
                QStringLiteral("50/2031-03-21"));
    else
      EXPECT_EQ(
          Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ? AND DokumentPDF IS NULL"), {job}), 1);
  }
}

// An ordinary user cannot turn a printed invoice back into an unprinted one by hand, nor give it
// another number; the settlement's release for editing does it for him, and so does the
// cancellation invoice for the new number.
TEST_F(TAbrechnungSpeichern, OrdinaryUserReleasesOrCancelsAPrintedInvoiceOnlyThroughTheSettlement)
{
  const std::unique_ptr<TnoxGlobals> demo = NewDemoSession();
  const struct
  {
    const char* Name;
    TRechnungAktion Aktion;
    const char* Jobs;
  } cases[] = {
      {"release", TRechnungAktion::BearbeitungFreigeben, "8o"},
      {"cancellation", TRechnungAktion::Stornorechnung, "8p 11o"},
  };
  int tbnr = 90150;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    EinsatzID = NewEinsatz(woche);
    const int job = GedruckteRechnung(GetNextRechnungsnummer(*noxGlobals, 1, kBeleg));
    const QString vorher = Zustand();
    EXPECT_THROW(
        demo->Run(QStringLiteral("UPDATE TBDruck SET Datum = NULL, DokumentPDF = NULL WHERE TBDruckID = ?"), {job}),
        ENoxDatabaseError);
    EXPECT_THROW(demo->Run(QStringLiteral("SELECT fnRechnungsnummerSetzen(?, 0, ?, false)"), {EinsatzID, kBeleg}),
                 ENoxDatabaseError);
    EXPECT_EQ(Zustand(), vorher);
    TAbrechnungSpeicherWerte w = Werte(c.Aktion, ExecSQL(QStringLiteral("SELECT Rechnungsnummer FROM Einsatz "
                                                                        "WHERE EinsatzID = ?"),
                                                         {EinsatzID}));
    if (c.Aktion == TRechnungAktion::Stornorechnung)
      w.Rechnungsnummer = 0; // the credit note carries the booking number
    EXPECT_NO_THROW(Speichern(w, *demo));
    EXPECT_EQ(Jobs(), QString::fromLatin1(c.Jobs));
  }
}

TEST_F(TAbrechnungSpeichern, PrintedInvoiceKeepsItsNumberAndDocumentDate)
{
  GedruckteRechnung();
  TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Keine, 99);
  w.Buchung.Belegdatum = QDateTime(kBeleg.addDays(5), QTime(0, 0));
  w.AbrechnungNotiz = QStringLiteral("Nachzahlung vereinbart");
  w.Leihmiete = TnoxSatz::FromMillionths(475000);
  Speichern(w);
  EXPECT_EQ(Zustand(), QStringLiteral("ReStatus 2, Nr 41, Beleg 2031-03-20, Notiz Nachzahlung vereinbart, LM 0.475000, "
                                      "Buchungen 1, Jobs 1, Posten 0"));
  // the booking follows the dialog's date, the invoice does not
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Belegdatum::date::text FROM Buchung WHERE EinsatzID = ?"), {EinsatzID}),
      QStringLiteral("2031-03-25"));
}

// An unchanged engagement is not written: its history gains no row. What counts as unchanged is
// the row under the lock, not what the dialog once read.
TEST_F(TAbrechnungSpeichern, UnchangedEngagementIsNotWritten)
{
  Speichern(Werte(TRechnungAktion::Keine, 12));
  const auto history = [this] {
    return Count(QStringLiteral("SELECT count(*) FROM backup.Einsatz WHERE EinsatzID = ?"), {EinsatzID});
  };
  const int before = history();
  TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Keine, 12);
  w.Buchung.Besucher = 130;
  Speichern(w);
  EXPECT_EQ(history(), before);
  EXPECT_EQ(Count(QStringLiteral("SELECT Besucher FROM Buchung WHERE EinsatzID = ?"), {EinsatzID}), 130);
  w.Mahnstufe = 1;
  Speichern(w);
  EXPECT_EQ(history(), before + 1);
}

TEST_F(TAbrechnungSpeichern, SecondInvoiceOfAnotherWorkstationIsRefusedWhole)
{
  // both dialogs opened on the engagement without an invoice
  TAbrechnungSpeicherWerte ihre = Werte(TRechnungAktion::Rechnung, 41);
  ihre.Buchung.Besucher = 100;
  TAbrechnungSpeicherWerte unsere = Werte(TRechnungAktion::Rechnung, 42);
  unsere.Buchung.Besucher = 200;
  unsere.NeueVerrechnung = TnoxBetrag::FromCents(-2500);
  unsere.NeueVerrechnungMwStID = 5;
  unsere.NeueVerrechnungartID = 13;
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) { AbrechnungSpeichern(session, ihre); });
    ExpectThrowsWithMessage<ENoxError>([&] { Speichern(unsere); }, kRechnungGeaendert);
    andere.Join();
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_EQ(Zustand(), QStringLiteral("ReStatus 1, Nr 41, Beleg 2031-03-20, Notiz , LM 0.500000, Buchungen 1, Jobs 1, "
                                      "Posten 0"));
  EXPECT_EQ(Count(QStringLiteral("SELECT Besucher FROM Buchung WHERE EinsatzID = ?"), {EinsatzID}), 100);
  EXPECT_FALSE(noxGlobals->InTransaction());
}

// Another workstation printed, deleted or replaced the invoice job after the dialog opened: the
// action chosen for the job it showed is refused and nothing of the save remains.
TEST_F(TAbrechnungSpeichern, ActionOnAJobChangedMeanwhileIsRefused)
{
  struct TCase
  {
    const char* Name;
    bool Gedruckt; // the state the dialog showed: printed (2) or unprinted (1)
    TRechnungAktion Aktion;
    const char* Anderswo; // what the other workstation does, with :job for the shown job
    const char* JobsDanach;
  };
  const TCase cases[] = {
      {"delete, printed meanwhile", false, TRechnungAktion::RechnungLoeschen,
       "UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = :job", "8p"},
      {"delete, replaced meanwhile", false, TRechnungAktion::RechnungLoeschen,
       "DELETE FROM TBDruck WHERE TBDruckID = :job; INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) "
       "SELECT EinsatzID, 9, 1 FROM Einsatz WHERE ReTBDruckID IS NULL AND EinsatzID = :einsatz",
       "9o"},
      {"release, released meanwhile", true, TRechnungAktion::BearbeitungFreigeben,
       "UPDATE TBDruck SET Datum = NULL WHERE TBDruckID = :job", "8o"},
      {"cancel, cancelled meanwhile", true, TRechnungAktion::Stornorechnung,
       "INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (:einsatz, 11, 1)", "8p 11o"},
  };
  int tbnr = 90200;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    EinsatzID = NewEinsatz(woche);
    const int nummer = woche.TBNr;
    Speichern(Werte(TRechnungAktion::Rechnung, nummer));
    const int job = ReTBDruckID();
    if (c.Gedruckt)
      Drucken(job);
    TAbrechnungSpeicherWerte w = Werte(c.Aktion, nummer);
    w.AbrechnungNotiz = QStringLiteral("geändert");
    {
      THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
        const QStringList statements = QString::fromLatin1(c.Anderswo).split(QStringLiteral("; "));
        for (QString sql : statements)
          session.Run(sql.replace(QStringLiteral(":job"), QString::number(job))
                          .replace(QStringLiteral(":einsatz"), QString::number(EinsatzID)));
      });
      ExpectThrowsWithMessage<ENoxError>([&] { Speichern(w); }, kRechnungGeaendert);
      andere.Join();
      EXPECT_TRUE(andere.Waited());
    }
    EXPECT_EQ(Jobs(), QString::fromLatin1(c.JobsDanach));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND COALESCE(AbrechnungNotiz, '') "
                                   "= ''"),
                    {EinsatzID}),
              1);
  }
}

TEST_F(TAbrechnungSpeichern, SettlementErrorChangedMeanwhileIsRefused)
{
  TAbrechnungSpeicherWerte w = Werte();
  std::unique_ptr<TnoxGlobals> andere = NewSession();
  {
    TUseSession use(*andere);
    TAbrechnungSpeicherWerte ihre = Werte();
    ihre.Buchung.AbrechnungFehlerID = FehlerA;
    Speichern(ihre, *andere);
  }
  ExpectThrowsWithMessage<ENoxError>(
      [&] { Speichern(w); },
      QStringLiteral("Die Abrechnung dieses Einsatzes wurde in der Zwischenzeit an einer anderen Arbeitsstation "
                     "geändert. Es wurde nichts gespeichert. Bitte öffnen Sie die Abrechnung erneut."));
  EXPECT_EQ(Jobs(), QStringLiteral("2o"));
}

// Recipient 2 queues the error notice for the cinema and its operator: a changed error rewrites
// both, a removed one takes both along, and what was printed stays.
TEST_F(TAbrechnungSpeichern, SettlementErrorJobsOfBothRecipientsFollowTheError)
{
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBEmpfaenger = 2 WHERE EinsatzID = ?"), {EinsatzID});
  const auto texte = [this] {
    return ExecSQLString(QStringLiteral("SELECT string_agg(TBEmpfaenger || ':' || Drucktext || CASE WHEN Datum IS NULL "
                                        "THEN '' ELSE '(p)' END, ' | ' ORDER BY TBDruckID) FROM TBDruck "
                                        "WHERE EinsatzID = ? AND Art = 2"),
                         {EinsatzID});
  };
  TAbrechnungSpeicherWerte w = Werte();
  w.Buchung.AbrechnungFehlerID = FehlerA;
  Speichern(w);
  EXPECT_EQ(texte(), QStringLiteral("0:Besucherzahl fehlt | 1:Besucherzahl fehlt"));

  w = Werte();
  w.Buchung.AbrechnungFehlerID = FehlerB;
  Speichern(w);
  EXPECT_EQ(texte(), QStringLiteral("0:Kasse unleserlich | 1:Kasse unleserlich"));

  w = Werte();
  w.Buchung.AbrechnungFehlerID = 0;
  Speichern(w);
  EXPECT_EQ(texte(), QString());

  w = Werte();
  w.Buchung.AbrechnungFehlerID = FehlerB;
  Speichern(w);
  // the cinema's notice went out; the operator's did not
  Drucken(Count(QStringLiteral("SELECT TBDruckID FROM TBDruck WHERE EinsatzID = ? AND Art = 2 AND TBEmpfaenger = 0"),
                {EinsatzID}));
  w = Werte();
  w.Buchung.AbrechnungFehlerID = 0;
  Speichern(w);
  EXPECT_EQ(texte(), QStringLiteral("0:Kasse unleserlich(p)"));
}

// A job that cannot be queued fails the save: the booking, the engagement and the items stay as
// they were, and the caller learns why.
TEST_F(TAbrechnungSpeichern, FailingJobCommitsNothing)
{
  struct TCase
  {
    const char* Name;
    TRechnungAktion Aktion;
    bool Fehler;
    bool Gedruckt;
  };
  const TCase cases[] = {
      {"invoice", TRechnungAktion::Rechnung, false, false},
      {"estimate invoice", TRechnungAktion::Schaetzrechnung, false, false},
      {"settlement error", TRechnungAktion::Keine, true, false},
      {"cancellation invoice", TRechnungAktion::Stornorechnung, false, true},
  };
  int tbnr = 90300;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEinsatzWoche woche;
    woche.TBNr = ++tbnr;
    EinsatzID = NewEinsatz(woche);
    if (c.Gedruckt)
      GedruckteRechnung();
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_kaputt() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'Schritt gestört'; END $$"));
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_kaputt BEFORE INSERT ON TBDruck FOR EACH ROW EXECUTE "
                                  "FUNCTION test_kaputt()"));
    const QString vorher = Zustand();
    TAbrechnungSpeicherWerte w = Werte(c.Aktion, c.Gedruckt ? 0 : 41);
    w.Buchung.Besucher = 300;
    w.NeueVerrechnung = TnoxBetrag::FromCents(1500);
    w.NeueVerrechnungartID = 13;
    if (c.Fehler)
      w.Buchung.AbrechnungFehlerID = FehlerA;
    try {
      Speichern(w);
      ADD_FAILURE() << "saved";
    } catch (const ENoxError& e) {
      EXPECT_TRUE(DatabaseErrorText(e).contains(QStringLiteral("Schritt gestört"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(noxGlobals->InTransaction());
    EXPECT_EQ(Zustand(), vorher);
    EXPECT_NE(Count(QStringLiteral("SELECT COALESCE(max(Besucher), 0) FROM Buchung WHERE EinsatzID = ?"), {EinsatzID}),
              300);
    ExecSQLCommand(QStringLiteral("DROP FUNCTION test_kaputt() CASCADE"));
  }
}

TEST_F(TAbrechnungSpeichern, NumberOfAnotherEngagementsInvoiceIsRefused)
{
  const int zweiter = ZweiterEinsatz();
  const int fremd = NewJob(zweiter, 8, kBeleg);
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Rechnungsnummer = 77, Belegdatum = ? WHERE TBDruckID = ?"),
                 {QDate(2031, 1, 15), fremd});
  const QString vergeben = QStringLiteral("Die Rechnungsnummer 77 ist im Jahr 2031 bereits vergeben.");
  for (const TRechnungAktion aktion : {TRechnungAktion::Keine, TRechnungAktion::Rechnung}) {
    const QString vorher = Zustand();
    ExpectThrowsWithMessage<ENoxError>([&] { Speichern(Werte(aktion, 77)); }, vergeben);
    EXPECT_EQ(Zustand(), vorher);
  }
  // a cancellation invoice that gives the engagement the number for its next invoice
  GedruckteRechnung();
  const QString vorher = Zustand();
  ExpectThrowsWithMessage<ENoxError>([&] { Speichern(Werte(TRechnungAktion::Stornorechnung, 77)); }, vergeben);
  EXPECT_EQ(Zustand(), vorher);
  // a printed invoice keeps its number: the dialog's number is not stored, so nothing to refuse
  EXPECT_NO_THROW(Speichern(Werte(TRechnungAktion::Keine, 77)));
}

// Number 0 lets the document show the booking number: any number of engagements may use it.
TEST_F(TAbrechnungSpeichern, InvoicesWithoutNumberOfTheirOwn)
{
  const int zweiter = ZweiterEinsatz();
  Speichern(Werte(TRechnungAktion::Rechnung, 0));
  EinsatzID = zweiter;
  EXPECT_NO_THROW(Speichern(Werte(TRechnungAktion::Rechnung, 0)));
  EXPECT_EQ(Jobs(zweiter), QStringLiteral("8o"));
}

TEST_F(TAbrechnungSpeichern, NumberInAnotherYearIsFree)
{
  const int fremd = NewJob(ZweiterEinsatz(), 8, kBeleg);
  ExecSQLCommand(
      QStringLiteral("UPDATE TBDruck SET Rechnungsnummer = 77, Belegdatum = '2030-12-01' WHERE TBDruckID = ?"),
      {fremd});
  Speichern(Werte(TRechnungAktion::Rechnung, 77));
  EXPECT_EQ(Jobs(), QStringLiteral("8o"));
}

// The newest invoice job is printed while an older one still waits: no second open invoice document
// may arise. A release meets the database's guard and says so in German; a cancellation invoice is
// not queued, and the user is told that its number and date were kept.
TEST_F(TAbrechnungSpeichern, OpenOlderInvoiceDocumentBlocksReleaseAndCancellation)
{
  // numbered before its documents are queued, as the numbering routines do it: a printed invoice
  // keeps its number
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 41, Belegdatum = ? WHERE EinsatzID = ?"),
                 {kBeleg, EinsatzID});
  const int aelter = NewJob(EinsatzID, 9);
  const int neuer = NewJob(EinsatzID, 8, kBeleg);
  ASSERT_EQ(ReTBDruckID(), neuer);
  ASSERT_NE(aelter, neuer);

  const QString vorher = Zustand();
  try {
    Speichern(Werte(TRechnungAktion::BearbeitungFreigeben, 41));
    ADD_FAILURE() << "released";
  } catch (const ENoxError& e) {
    EXPECT_EQ(DatabaseErrorText(e),
              QStringLiteral("Für diesen Einsatz steht bereits eine ungedruckte Rechnung, Schätzrechnung oder "
                             "Stornorechnung in den Druckjobs. Ein Einsatz kann nur einen ungedruckten "
                             "Rechnungsbeleg haben."));
  }
  EXPECT_EQ(Zustand(), vorher);

  TAbrechnungSpeicherWerte w = Werte(TRechnungAktion::Stornorechnung, 50);
  w.Buchung.Belegdatum = QDateTime(kBeleg.addDays(3), QTime(0, 0));
  w.AbrechnungNotiz = QStringLiteral("Storno offen");
  EXPECT_TRUE(Speichern(w).Hinweis.startsWith(QStringLiteral("Die Stornorechnung wurde nicht erzeugt")));
  EXPECT_EQ(Zustand(), QStringLiteral("ReStatus 2, Nr 41, Beleg 2031-03-20, Notiz Storno offen, LM 0.500000, "
                                      "Buchungen 1, Jobs 2, Posten 0"));
}

TEST_F(TAbrechnungSpeichern, ItemsTakenOverFromTheStatementAndTheNewItem)
{
  const auto posten = [this] {
    return ExecSQLString(QStringLiteral("SELECT string_agg(VerrechnungartID || ':' || BruttoBetrag || ':' || MwStID || "
                                        "':' || Belegdatum, ' | ' ORDER BY VerrechnungartID, VerrechnungID) "
                                        "FROM Verrechnung WHERE EinsatzID = ?"),
                         {EinsatzID});
  };
  TAbrechnungSpeicherWerte w = Werte();
  w.RZ = TnoxBetrag::FromCents(10700);
  w.RZ2 = TnoxBetrag::FromCents(5950);
  w.RZ2Prozent = TnoxSatz::FromMillionths(190000);
  w.IKZ = TnoxBetrag::FromCents(-1234);
  w.NeueVerrechnung = TnoxBetrag::FromCents(-2500);
  w.NeueVerrechnungMwStID = 5;
  w.NeueVerrechnungartID = 13;
  Speichern(w);
  EXPECT_EQ(posten(), QStringLiteral("1:59.50:5:2031-03-20 | 5:107.00:1:2031-03-20 | 11:-12.34:1:2031-03-20 | "
                                     "13:-25.00:5:2031-03-20"));

  // a second rate the VAT table does not know; the booking is overwritten, not doubled
  ExecSQLCommand(QStringLiteral("DELETE FROM Verrechnung WHERE EinsatzID = ?"), {EinsatzID});
  w = Werte();
  w.Buchung.Besucher = 250;
  w.RZ2 = TnoxBetrag::FromCents(3966);
  w.RZ2Prozent = TnoxSatz::FromMillionths(123000);
  Speichern(w);
  EXPECT_EQ(posten(), QStringLiteral("1:39.66:0:2031-03-20"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Besucher::text, ',') FROM Buchung WHERE EinsatzID = ?"),
                          {EinsatzID}),
            QStringLiteral("250"));
}

} // namespace
