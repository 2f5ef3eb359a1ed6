#include "settlement/engine/AbrechnungSpeichernUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "shell/core/RechnungsnummerUnit.h"

#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>

namespace {

// The engagement as it stands under the row lock: what the save decides by.
struct TGesperrt : TAbrechnungEinsatzSpalten
{
  int ReStatus = 0;
  int ReTBDruckID = 0;
  QDate Belegdatum;
  int TBEmpfaenger = 0;
  int AbrechnungFehlerID = 0; // of the newest booking
};

const QString kRechnungGeaendert =
    QStringLiteral("Die Rechnung dieses Einsatzes wurde in der Zwischenzeit an einer anderen Arbeitsstation "
                   "gedruckt, gelöscht oder neu erzeugt. Es wurde nichts gespeichert. Bitte öffnen Sie die "
                   "Abrechnung erneut.");

TGesperrt Sperren(const TnoxGlobals& session, int einsatzID)
{
  QSqlQuery query = session.Run(
      QStringLiteral("SELECT e.ReStatus, COALESCE(e.ReTBDruckID, 0), e.LMSatz, e.LMGarantie, e.Spio, e.Reklame, "
                     "e.Fracht, e.Zweifelhaft, e.LMMwStID, e.Belegdatum, e.HausID, COALESCE(e.VorstellungenTag, 0), "
                     "e.Mahnstufe, COALESCE(e.AbrechnungNotiz, ''), e.Rechnungsnummer, e.TBEmpfaenger, "
                     "COALESCE((SELECT b.AbrechnungFehlerID FROM Buchung b WHERE b.EinsatzID = e.EinsatzID "
                     "ORDER BY b.BuchungID DESC LIMIT 1), 0) "
                     "FROM Einsatz e WHERE e.EinsatzID = ? FOR UPDATE"),
      {einsatzID});
  if (!query.next())
    throw ENoxError(QStringLiteral("Der Einsatz ist nicht mehr vorhanden; die Abrechnung wurde nicht gespeichert."));
  TGesperrt g;
  g.ReStatus = query.value(0).toInt();
  g.ReTBDruckID = query.value(1).toInt();
  g.Leihmiete = TnoxSatz::FromVariant(query.value(2));
  g.Garantie = TnoxBetrag::FromVariant(query.value(3));
  g.SPIO = TnoxBetrag::FromVariant(query.value(4));
  g.Reklame = TnoxBetrag::FromVariant(query.value(5));
  g.Fracht = TnoxBetrag::FromVariant(query.value(6));
  g.Zweifelhaft = query.value(7).toInt() != 0;
  g.LMMwStID = query.value(8).toInt();
  g.Belegdatum = query.value(9).toDate();
  g.HausID = query.value(10).toInt();
  g.VorstellungenTag = query.value(11).toInt();
  g.Mahnstufe = query.value(12).toInt();
  g.AbrechnungNotiz = query.value(13).toString();
  g.Rechnungsnummer = query.value(14).toInt();
  g.TBEmpfaenger = query.value(15).toInt();
  g.AbrechnungFehlerID = query.value(16).toInt();
  return g;
}

// What the dialog showed must still hold where the chosen action builds on it; another
// workstation's print run, deletion or invoice in between would otherwise be overwritten.
void StandPruefen(const TGesperrt& g, const TAbrechnungSpeicherWerte& werte)
{
  if (werte.Aktion != TRechnungAktion::Keine
      && (g.ReStatus != werte.ReStatusBeimOeffnen || g.ReTBDruckID != werte.ReTBDruckIDBeimOeffnen))
    throw ENoxError(kRechnungGeaendert);
  if (g.AbrechnungFehlerID != werte.AbrechnungFehlerIDBeimOeffnen)
    throw ENoxError(QStringLiteral("Die Abrechnung dieses Einsatzes wurde in der Zwischenzeit an einer anderen "
                                   "Arbeitsstation geändert. Es wurde nichts gespeichert. Bitte öffnen Sie die "
                                   "Abrechnung erneut."));
}

// The invoice the cancellation invoice just queued cancels, as the print job's insert trigger
// linked it (the newest invoice or estimate invoice no cancellation invoice cancels yet), named
// for the user. Without such an invoice there is nothing to cancel, and the whole save is refused.
QString StornierteRechnung(const TnoxGlobals& session, int einsatzID)
{
  const QVariantList zeile =
      ExecSQLRow(session,
                 QStringLiteral("SELECT fnRechnungsbelegAnzeige(StornierteTBDruckID)::text FROM TBDruck WHERE "
                                "EinsatzID = ? AND fnIstStornorechnungsart(Art) ORDER BY TBDruckID DESC LIMIT 1"),
                 {einsatzID});
  if (zeile.isEmpty() || zeile.value(0).isNull())
    throw ENoxError(QStringLiteral("Für diesen Einsatz gibt es keine Rechnung, die storniert werden könnte: es wurde "
                                   "noch keine Rechnung erzeugt, oder sie ist bereits storniert. Es wurde nichts "
                                   "gespeichert."));
  return zeile.value(0).toString();
}

// What the user learns once the cancellation invoice is queued: the claim is gone everywhere, the
// money received stays.
QString StornoHinweis(const TnoxGlobals& session, int einsatzID, const QString& rechnung)
{
  QSqlQuery query =
      session.Run(QStringLiteral("SELECT COALESCE(Zahlung, 0) FROM EinsatzBerechnet WHERE EinsatzID = ?"), {einsatzID});
  const TnoxBetrag gezahlt = query.next() ? TnoxBetrag::FromVariant(query.value(0)) : TnoxBetrag();
  QString text = QStringLiteral("Die Rechnung %1 wird durch die Stornorechnung storniert. Unsere Forderung ist aus den "
                                "offenen Posten, dem Mahnwesen und dem Lastschrifteinzug genommen.")
                     .arg(rechnung);
  if (gezahlt != TnoxBetrag())
    text += QStringLiteral(" Bereits eingegangene Zahlungen über %1 EUR bleiben als Guthaben stehen, für eine neue "
                           "Rechnung oder zur Rückzahlung.")
                .arg(ZahlText(gezahlt.ToDezimal(), QStringLiteral("0.00")));
  else
    text += QStringLiteral(" Für diesen Einsatz ist noch keine Zahlung eingegangen.");
  return text;
}

bool ErzeugtRechnungsbeleg(TRechnungAktion aktion)
{
  return aktion == TRechnungAktion::Rechnung || aktion == TRechnungAktion::Schaetzrechnung
         || aktion == TRechnungAktion::Stornorechnung;
}

// The print job of a settlement error for the cinema: every job of the error still waiting takes
// the new text (the cinema and its operator may each have one); without one it is queued. A
// removed error takes its unprinted jobs along; printed ones are history.
void FehlerDruckjob(TnoxGlobals& session, const TGesperrt& g, const TAbrechnungSpeicherWerte& werte)
{
  const int einsatzID = werte.Buchung.EinsatzID;
  const int fehlerID = werte.Buchung.AbrechnungFehlerID;
  if (fehlerID > 0 && fehlerID != g.AbrechnungFehlerID) {
    const QString text = ExecSQLString(
        session, QStringLiteral("SELECT AbrechnungFehler FROM AbrechnungFehler WHERE AbrechnungFehlerID = ?"),
        {fehlerID});
    QSqlQuery update = session.Run(
        QStringLiteral("UPDATE TBDruck SET Drucktext = ? WHERE Datum IS NULL AND Art = ? AND EinsatzID = ?"),
        {text, noxCode(noxDruckart::Abrechnungskorrektur), einsatzID});
    if (update.numRowsAffected() == 0)
      QueueTBDruck(session, einsatzID, 0, g.TBEmpfaenger, noxDruckart::Abrechnungskorrektur, text);
  } else if (fehlerID <= 0 && g.AbrechnungFehlerID > 0) {
    ExecSQLCommand(session, QStringLiteral("DELETE FROM TBDruck WHERE Datum IS NULL AND Art = ? AND EinsatzID = ?"),
                   {noxCode(noxDruckart::Abrechnungskorrektur), einsatzID});
  }
}

bool EinsatzUnveraendert(const TGesperrt& g, const TAbrechnungSpeicherWerte& w)
{
  const TAbrechnungEinsatzSpalten& gesperrt = g;
  const TAbrechnungEinsatzSpalten& neu = w;
  return gesperrt == neu && g.Belegdatum == w.Buchung.Belegdatum.date();
}

// The engagement's settlement columns. A printed invoice keeps its number and document date: they
// are on the paper the cinema holds.
void EinsatzSchreiben(TnoxGlobals& session, const TGesperrt& g, const TAbrechnungSpeicherWerte& w)
{
  if (EinsatzUnveraendert(g, w) && !ErzeugtRechnungsbeleg(w.Aktion))
    return;
  const int einsatzID = w.Buchung.EinsatzID;
  const QDate belegdatum = w.Buchung.Belegdatum.date();
  const bool rechnungGedruckt = g.ReStatus == noxCode(noxReStatus::Gedruckt);
  QVariantList params = {w.Leihmiete.ToVariant(),
                         w.Garantie.ToVariant(),
                         w.SPIO.ToVariant(),
                         w.Reklame.ToVariant(),
                         w.Zweifelhaft ? 1 : 0,
                         w.Fracht.ToVariant(),
                         w.LMMwStID,
                         w.HausID,
                         w.Mahnstufe,
                         w.VorstellungenTag,
                         w.AbrechnungNotiz};
  QString sql = QStringLiteral("UPDATE Einsatz SET LMSatz = ?, LMGarantie = ?, Spio = ?, Reklame = ?, Zweifelhaft = ?, "
                               "Fracht = ?, LMMwStID = ?, HausID = ?, Mahnstufe = ?, VorstellungenTag = ?, "
                               "AbrechnungNotiz = ?");
  if (!rechnungGedruckt) {
    // the numbering routine alone writes the number: one given anew (or moved to another year's
    // range) must not be another engagement's; number 0 stands for the booking number
    RechnungsnummerEintragen(session, einsatzID, w.Rechnungsnummer, belegdatum);
  }
  sql += QStringLiteral(" WHERE EinsatzID = ?");
  params << einsatzID;
  ExecSQLCommand(session, sql, params);
}

void RechnungAusfuehren(TnoxGlobals& session, const TGesperrt& g, const TAbrechnungSpeicherWerte& w,
                        TAbrechnungSpeicherErgebnis& ergebnis)
{
  const int einsatzID = w.Buchung.EinsatzID;
  const QDate belegdatum = w.Buchung.Belegdatum.date();
  switch (w.Aktion) {
  case TRechnungAktion::Keine: return;
  case TRechnungAktion::BearbeitungFreigeben: {
    // the printed job becomes unprinted again and loses its stored document; users may not touch
    // a printed invoice document themselves, the database's release routine does it for them
    if (ExecSQL(session, QStringLiteral("SELECT fnRechnungBearbeitungFreigeben(?)"), {g.ReTBDruckID}) == 0)
      throw ENoxError(kRechnungGeaendert);
    return;
  }
  case TRechnungAktion::Rechnung:
  case TRechnungAktion::Schaetzrechnung: {
    const noxDruckart art =
        w.Aktion == TRechnungAktion::Rechnung ? noxDruckart::Rechnung : noxDruckart::Schaetzrechnung;
    if (!RechnungsDruckjobErzeugen(session, einsatzID, art, w.Rechnungsnummer, belegdatum))
      throw ENoxError(kRechnungGeaendert);
    return;
  }
  case TRechnungAktion::RechnungLoeschen: {
    // only while it is still unprinted: a printed invoice has left the house
    QSqlQuery loeschen =
        session.Run(QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID = ? AND Datum IS NULL"), {g.ReTBDruckID});
    if (loeschen.numRowsAffected() == 0)
      throw ENoxError(kRechnungGeaendert);
    return;
  }
  case TRechnungAktion::Stornorechnung: {
    if (!RechnungsDruckjobErzeugen(session, einsatzID, noxDruckart::Stornorechnung, w.Rechnungsnummer, belegdatum)) {
      ergebnis.Hinweis = QStringLiteral("Die Stornorechnung wurde nicht erzeugt, weil für diesen Einsatz noch ein "
                                        "ungedruckter Rechnungsbeleg in den Druckjobs steht. Belegdatum und "
                                        "Rechnungsnummer sind unverändert; die übrige Abrechnung wurde gespeichert.");
      return;
    }
    ergebnis.Hinweis = StornoHinweis(session, einsatzID, StornierteRechnung(session, einsatzID));
    return;
  }
  }
}

void Verrechnung(const TnoxGlobals& session, int einsatzID, const QDate& belegdatum, const TnoxBetrag& brutto,
                 int mwstID, int verrechnungartID)
{
  if (brutto == TnoxBetrag())
    return;
  ExecSQLCommand(session,
                 QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, "
                                "VerrechnungartID) VALUES (?, ?, ?, ?, ?)"),
                 {einsatzID, belegdatum, brutto.ToVariant(), mwstID, verrechnungartID});
}

// The new item typed in the dialog and the items taken over from the cinema's statement, with the
// gross amounts as the dialog holds them (already in cents).
void Verrechnungen(const TnoxGlobals& session, const TAbrechnungSpeicherWerte& w)
{
  const int einsatzID = w.Buchung.EinsatzID;
  const QDate belegdatum = w.Buchung.Belegdatum.date();
  Verrechnung(session, einsatzID, belegdatum, w.NeueVerrechnung, w.NeueVerrechnungMwStID, w.NeueVerrechnungartID);
  Verrechnung(session, einsatzID, belegdatum, w.RZ, w.LMMwStID, noxCode(noxVerrechnungart::RZ));
  if (w.RZ2 != TnoxBetrag()) {
    // a rate the VAT table does not know gives the item no VAT key
    const int mwstID =
        ExecSQL(session, QStringLiteral("SELECT MwStID FROM MwSt WHERE MwStSatz = ?"), {w.RZ2Prozent.ToVariant()});
    Verrechnung(session, einsatzID, belegdatum, w.RZ2, mwstID, noxCode(noxVerrechnungart::RZ2));
  }
  Verrechnung(session, einsatzID, belegdatum, w.IKZ, w.LMMwStID, noxCode(noxVerrechnungart::IKZ));
}

} // namespace

void RechnungsnummernbereichSperren(TnoxGlobals& session, const TAbrechnungSpeicherWerte& werte)
{
  const QDate belegdatum = werte.Buchung.Belegdatum.date();
  // without a document date there is no range; the save refuses a number that needs one itself
  if (belegdatum.isValid())
    LockRechnungsnummerRange(session, werte.Buchung.EinsatzID, belegdatum);
}

QSqlRecord AbrechnungGeschriebeneWerte(const TAbrechnungSpeicherWerte& w)
{
  QSqlRecord werte;
  const auto feld = [&werte](const char* name, const QVariant& wert) {
    QSqlField spalte(QString::fromLatin1(name), wert.metaType());
    spalte.setValue(wert);
    werte.append(spalte);
  };
  const TBuchungWerte& b = w.Buchung;
  feld("Belegdatum", b.Belegdatum.date());
  feld("Rechnungsnummer", w.Rechnungsnummer);
  feld("Leihmiete", w.Leihmiete.ToVariant());
  feld("Garantie", w.Garantie.ToVariant());
  feld("Spio", w.SPIO.ToVariant());
  feld("Reklame", w.Reklame.ToVariant());
  feld("Fracht", w.Fracht.ToVariant());
  feld("Zweifelhaft", w.Zweifelhaft ? 1 : 0);
  feld("LMMwStID", w.LMMwStID);
  feld("HausID", w.HausID);
  feld("Mahnstufe", w.Mahnstufe);
  feld("VorstellungenTag", w.VorstellungenTag);
  feld("AbrechnungNotiz", w.AbrechnungNotiz);
  feld("Buchungsdatum", b.Belegdatum);
  feld("Besucher", b.Besucher);
  feld("Kasse", b.Kasse.ToVariant());
  feld("FFA", b.FFA.ToVariant());
  feld("FFAausNetto", b.FFAausNetto ? 1 : 0);
  feld("MwStEnthalten", b.MwStEnthalten.ToVariant());
  feld("VgnSt", b.VgnSt.ToVariant());
  feld("AKM", b.AKM.ToVariant());
  feld("Investschilling", b.Investschilling.ToVariant());
  feld("Theaterabgaben", b.Theaterabgaben.ToVariant());
  feld("Theaterzuschlag", b.Theaterzuschlag.ToVariant());
  feld("AbrechnungFehlerID", b.AbrechnungFehlerID);
  feld("Schaetzrechnung", b.Schaetzrechnung ? 1 : 0);
  feld("Freikarten", b.Freikarten);
  return werte;
}

bool RechnungsDruckjobErzeugen(TnoxGlobals& session, int einsatzID, noxDruckart art, int rechnungsnummer,
                               const QDate& belegdatum)
{
  QString ablehnung;
  if (SetRechnungsnummer(session, art, einsatzID, rechnungsnummer, belegdatum, &ablehnung))
    return true;
  if (!ablehnung.isEmpty())
    throw ENoxError(ablehnung);
  return false;
}

TAbrechnungSpeicherErgebnis AbrechnungSpeichern(TnoxGlobals& session, const TAbrechnungSpeicherWerte& werte)
{
  const int einsatzID = werte.Buchung.EinsatzID;
  TAbrechnungSpeicherErgebnis ergebnis;
  TTransactionScope transaction(session);
  // ranges before rows, as the numbering routines lock them
  RechnungsnummernbereichSperren(session, werte);
  // From here on no other workstation changes the engagement, its invoice jobs or its bookings
  // through a settlement until the caller commits.
  const TGesperrt gesperrt = Sperren(session, einsatzID);
  StandPruefen(gesperrt, werte);
  SaveBuchung(session, werte.Buchung);
  FehlerDruckjob(session, gesperrt, werte);
  EinsatzSchreiben(session, gesperrt, werte);
  RechnungAusfuehren(session, gesperrt, werte, ergebnis);
  Verrechnungen(session, werte);
  transaction.Commit();
  return ergebnis;
}
