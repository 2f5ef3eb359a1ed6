/*
 * Builds and stores a run of SEPA direct debits and sends its pre-notifications. The items live in
 * the temporary table tmp_Lastschriftliste of the session's connection: Neu fills it from open
 * engagements, Laden from a stored run, and the later steps work on that table. Execution dates
 * are moved to banking days first, and the texts, which name those dates, are written after them.
 * Speichern drops items that have changed since, marks the engagements and copies the rest to
 * Lastschrift; only then does PrenotificationsSenden find anything to send. The run's time stamp,
 * exact to the second, ties list and stored rows together.
 */
#include "payments/engine/LastschriftUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTextArray.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "shell/core/DatabaseErrorText.h"
#include "shell/core/SepaRegelnUnit.h"

#include <QtSql/QSqlQuery>

namespace {

const QString kDatumFormat = QStringLiteral("dd.MM.yyyy");

// The columns the list and the stored run share (the stored run has BetreiberEMail besides, which
// only sending fills).
const QString kLaufSpalten = QStringLiteral(
    "Zeitstempel, Zeile, Druckdatum, Prenotificationdatum, Prenotification, Ausfuehrungsdatum, Mandatsreferenz, "
    "VerleihbankID, VerleihbankKontoname, Verleihbank, VerleihbankKontoinhaber, VerleihbankIBAN, VerleihbankBIC, "
    "GlaeubigerID, EinsatzID, TBStatus, Rechnungsbetrag, BetreiberBankKontoinhaber, BetreiberID, Betreiber, "
    "BetreiberKundennummer, TBAnzeige, Verwendungszweck, Zahlungstermin, BetreiberBankAnzeige, BetreiberBank, "
    "BetreiberIBAN, BetreiberBIC, Betrag");

// Time stamps travel as text: the driver would send a QDateTime with a zone the column drops.
QString StempelText(const QDateTime& stempel)
{
  // An invalid time stamp gives an empty text, which LastschriftlisteMarkieren reads as "take the
  // server's time". A run must therefore have its time stamp before it is saved.
  return stempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The account of a row that begins with VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, IBAN,
// BIC and GlaeubigerID; the prenotification text stays as it is.
void LastschriftKontoAusZeile(const QSqlQuery& zeile, TLastschriftKonto& konto)
{
  // Fields are read by position because the two callers' columns differ in name: Kontoname in
  // Verleihbank is VerleihbankKontoname in the list. Any further column must come after these
  // seven.
  konto.VerleihbankID = zeile.value(0).toInt();
  konto.Verleihbank = zeile.value(1).toString();
  konto.Kontoname = zeile.value(2).toString();
  konto.Kontoinhaber = zeile.value(3).toString();
  konto.IBAN = zeile.value(4).toString();
  konto.BIC = zeile.value(5).toString();
  konto.GlaeubigerID = zeile.value(6).toString();
}

// Sends one mail through the caller's routine, under the wait cursor.
bool Gesendet(const TPrenotificationSchritte& schritte, int firma, const TLastschriftMail& mail)
{
  // Lives only until this call returns, so the dialog for the next mail does not open under the
  // wait cursor.
  const TnoxWaitCursor warten;
  return schritte.Senden(firma, mail);
}

} // namespace

TLastschriftKonto LastschriftKontoLesen(TnoxGlobals& session, int verleihbankID)
{
  TLastschriftKonto konto;
  // Set before the query so that an unknown key still comes back in the result, with the other
  // fields left at their defaults.
  konto.VerleihbankID = verleihbankID;
  QSqlQuery q =
      session.Run(QStringLiteral("SELECT VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, IBAN, BIC, GlaeubigerID, "
                                 "PrenotificationText FROM Verleihbank WHERE VerleihbankID = ?"),
                  {verleihbankID});
  if (q.next()) {
    LastschriftKontoAusZeile(q, konto);
    konto.PrenotificationText = q.value(7).toString();
  }
  return konto;
}

QString LastschriftStandardText()
{
  // The names in braces must match the list in TPrenotificationVorlage, where upper and lower case
  // count as equal. A name not found there goes out in the mail as plain text.
  return QStringLiteral("Sehr geehrter Kunde,\r\n"
                        "\r\n"
                        "Die Forderung von {Betrag} € für {Verwendungszweck} ziehen wir mit der SEPA-Lastschrift \r\n"
                        "zum Mandat {Mandatsreferenz} zu der \r\n"
                        "Gläubiger-Identifikationsnummer {GläubigerID} von Ihrem Konto \r\n"
                        "{IBAN}  \r\n"
                        "zum {Ausführungsdatum} ein. \r\n"
                        "\r\n"
                        "Wir bitten Sie, rechtzeitig für Kontodeckung zu sorgen.\r\n"
                        "\r\n"
                        "Mit freundlichen Grüßen\r\n"
                        "{Kontoinhaber}");
}

// Cuts the text once into pieces, each a stretch of fixed text and the index of the value that
// follows it, so that a run does not search the template again for every row. "Betrag {Betrag} an
// {iban}" becomes ("Betrag ", 3), (" an ", 5) and ("", -1), where -1 means that no value follows.
TPrenotificationVorlage::TPrenotificationVorlage(const TLastschriftKonto& konto)
    : GlaeubigerID(konto.GlaeubigerID), Kontoinhaber(konto.Kontoinhaber)
{
  // A text of nothing but blanks counts as empty and gives the standard text. Otherwise the
  // account's text is used as written, with its outer blanks and line breaks.
  const QString text =
      konto.PrenotificationText.trimmed().isEmpty() ? LastschriftStandardText() : konto.PrenotificationText;
  // in the order of the values Text() fills in
  static const QString platzhalter[] = {QStringLiteral("{GläubigerID}"),      QStringLiteral("{Kontoinhaber}"),
                                        QStringLiteral("{Verwendungszweck}"), QStringLiteral("{Betrag}"),
                                        QStringLiteral("{Mandatsreferenz}"),  QStringLiteral("{IBAN}"),
                                        QStringLiteral("{Ausführungsdatum}")};
  qsizetype von = 0;
  for (;;) {
    qsizetype naechste = -1;
    int wert = -1;
    // Every placeholder is looked up from the current position and the leftmost hit wins, so a
    // template may name them in any order, repeat them or omit them.
    for (int i = 0; i < int(std::size(platzhalter)); ++i) {
      const qsizetype stelle = text.indexOf(platzhalter[i], von, Qt::CaseInsensitive);
      if (stelle >= 0 && (naechste < 0 || stelle < naechste)) {
        naechste = stelle;
        wert = i;
      }
    }
    // Without a further placeholder the length is -1, which makes mid() take everything to the
    // end. This last piece is added even when empty, so a template has at least one.
    Stuecke.append({text.mid(von, naechste < 0 ? -1 : naechste - von), wert});
    // Counts the fixed text only. TexteSetzen adds an allowance for the values when it sizes its
    // buffer.
    fLaenge += Stuecke.last().Text.size();
    if (naechste < 0)
      break;
    von = naechste + platzhalter[wert].size();
  }
}

QString TPrenotificationVorlage::Text(const QString& verwendungszweck, const TnoxDezimal& betrag,
                                      const QString& mandatsreferenz, const QString& iban,
                                      const QDate& ausfuehrungsdatum) const
{
  QString text;
  Schreiben(text, verwendungszweck, betrag, mandatsreferenz, iban, ausfuehrungsdatum);
  return text;
}

void TPrenotificationVorlage::Schreiben(QString& text, const QString& verwendungszweck, const TnoxDezimal& betrag,
                                        const QString& mandatsreferenz, const QString& iban,
                                        const QDate& ausfuehrungsdatum) const
{
  // The order must be that of the placeholder list in the constructor, because a piece knows its
  // value only by index. Swapping two entries on one side alone would put, say, the IBAN where the
  // reference belongs.
  const QString werte[] = {GlaeubigerID,
                           Kontoinhaber,
                           verwendungszweck,
                           TnoxBetrag::FromDezimal(betrag).KurzText(),
                           mandatsreferenz,
                           iban,
                           ausfuehrungsdatum.isValid() ? ausfuehrungsdatum.toString(kDatumFormat) : QString()};
  text.resize(0); // keeps the buffer
  // Values are appended and not searched again: a purpose that itself contains "{IBAN}" appears in
  // the mail with these characters.
  for (const TStueck& stueck : Stuecke) {
    text += stueck.Text;
    if (stueck.Wert >= 0)
      text += werte[stueck.Wert];
  }
}

void TLastschriftlauf::FensterSetzen()
{
  // Both ends count from the run's date, not from today, so a reloaded run gets the window of its
  // own day. A run made on a Monday with Vorlauf 5 lands on Saturday and moves to the next banking
  // day, normally Monday; the upper end, 15 days on, is a Tuesday.
  MinDatum = NaechsterBankarbeitstag(ZeitStempel.date().addDays(Vorlauf));
  MaxDatum = NaechsterBankarbeitstag(ZeitStempel.date().addDays(15));
}

void TLastschriftlauf::BankarbeitstageSetzen()
{
  // Holds the moves of the latest call only; VerschobenText would otherwise name dates the list no
  // longer has.
  Verschoben.clear();
  QList<QDate> tage;
  {
    // The block ends the query before the updates below start on the same connection. Reading
    // distinct dates means one UPDATE per date, however many items share it.
    QSqlQuery q = fSession->Run(QStringLiteral(
        "SELECT DISTINCT Ausfuehrungsdatum FROM tmp_Lastschriftliste WHERE Ausfuehrungsdatum IS NOT NULL"));
    while (q.next())
      tage.append(q.value(0).toDate());
  }
  for (const QDate& tag : std::as_const(tage)) {
    // A banking day comes back unchanged. A date moved here is thus never moved a second time,
    // even when its target also occurs in the list.
    const QDate neu = NaechsterBankarbeitstag(tag);
    if (neu == tag)
      continue;
    Verschoben.insert(tag, neu);
    ExecSQLCommand(*fSession,
                   QStringLiteral("UPDATE tmp_Lastschriftliste SET Ausfuehrungsdatum = ? WHERE Ausfuehrungsdatum = ?"),
                   {neu, tag});
  }
}

QString TLastschriftlauf::VerschobenText() const
{
  // Gives one hint per moved date, not per item, and an empty text when no date had to move.
  QStringList zeilen;
  for (auto tag = Verschoben.cbegin(); tag != Verschoben.cend(); ++tag)
    zeilen << BankarbeitstagHinweis(tag.key(), tag.value());
  return zeilen.join(QLatin1Char('\n'));
}

int TLastschriftlauf::Neu(int vorlauf)
{
  Vorlauf = vorlauf;
  // A time stamp that is already set is kept. Otherwise the time comes from the server, so the
  // workstation's clock has no say in the run's identity.
  if (!ZeitStempel.isValid())
    ZeitStempel = GetServerDateTime(*fSession, false);
  // the time stamp identifies the run to the second
  ZeitStempel = ZeitStempel.addMSecs(-ZeitStempel.time().msec());
  // Needs the lead time and the time stamp set above.
  FensterSetzen();
  Zahlungszielmodus = false;
  // The middle part of every reference. Customer number 1234, a run at 10:15:00 on 3 March 2025
  // and the operator's second item give "00001234/20250303101500/002"; a customer number of nine
  // digits stays whole and makes the reference longer.
  const QString stempel = ZeitStempel.toString(QStringLiteral("yyyyMMddHHmmss"));
  const bool mitTitel = fSession->noxKundennummer() == kKundeMainfilm;
  // The table outlives this object on the connection, so a list left by an earlier run must go
  // first. The new one takes engagements of the chosen account whose Spielwoche began more than
  // seven days before the time stamp, with an open remainder, a direct debit authorisation and no
  // earlier mark. The parameters are bound by position: the account's fields, time stamp, date,
  // reference part and title switch, then account and time stamp again for the WHERE clause.
  ExecSQLCommand(*fSession, QStringLiteral("DROP TABLE IF EXISTS tmp_Lastschriftliste"));
  // Overpaid engagements (a negative remainder) are no debits; the numbering per operator follows
  // the list's own order, so that references and rows agree. Customer number and item number are
  // padded, never cut: cut, two operators or two items would share a reference.
  ExecSQLCommand(
      *fSession,
      QStringLiteral(
          "CREATE TEMP TABLE tmp_Lastschriftliste AS "
          "SELECT ?::integer AS VerleihbankID, ?::citext AS Verleihbank, ?::citext AS VerleihbankKontoname, "
          "?::citext AS VerleihbankKontoinhaber, ?::citext AS VerleihbankIBAN, ?::citext AS VerleihbankBIC, "
          "?::citext AS GlaeubigerID, e.EinsatzID, ?::timestamp(0) AS Zeitstempel, NULL::timestamp(3) AS Druckdatum, "
          "?::date AS Ausfuehrungsdatum, NULL::date AS PrenotificationDatum, e.Restbetrag::numeric(18,2) AS Betrag, "
          "(row_number() OVER (ORDER BY e.BetreiberID, e.EinsatzID))::integer AS Zeile, "
          "(lpad(b.Kundennummer::text, greatest(8, length(b.Kundennummer::text)), '0') || '/' || ?::text || '/' "
          " || lpad((row_number() OVER einzeln)::text, greatest(3, length((row_number() OVER einzeln)::text)), '0'))"
          "  ::citext AS Mandatsreferenz, "
          "b.BetreiberID, b.Betreiber::citext AS Betreiber, b.Kundennummer AS BetreiberKundennummer, "
          "b.Kontoinhaber::citext AS BetreiberBankKontoinhaber, b.BankAnzeige::citext AS BetreiberBankAnzeige, "
          "b.Bank::citext AS BetreiberBank, b.IBAN::citext AS BetreiberIBAN, bk.BIC::citext AS BetreiberBIC, "
          "k.EMail::citext AS BetreiberEMail, NULL::citext AS Prenotification, e.TBStatus, e.Rechnungsbetrag, "
          "e.TBAnzeige, left(CASE WHEN ?::integer = 1 THEN e.TBAnzeige || ' / ' || left(e.Titel, 60) || ' / ' "
          "  || to_char(e.Spielwoche, 'DD/MM/YYYY') ELSE e.TBAnzeige END, 120)::citext AS Verwendungszweck, "
          "e.Zahlungstermin "
          "FROM qryEinsatz e "
          "JOIN qryBetreiber b ON b.BetreiberID = e.BetreiberID "
          "LEFT JOIN Bank bk ON bk.BankID = b.BankID "
          "LEFT JOIN Kontakt k ON k.KontaktID = b.BuHKontaktID AND b.BuHKontaktID > 0 "
          "WHERE e.ZEBankID = ? AND e.Spielwoche + interval '7 days' < ?::timestamp(0) AND e.Restbetrag > 0 "
          "  AND b.Einzugsermaechtigung = 1 AND e.LastschriftDruckDatum IS NULL "
          "WINDOW einzeln AS (PARTITION BY e.BetreiberID ORDER BY e.EinsatzID)"),
      {Konto.VerleihbankID, Konto.Verleihbank, Konto.Kontoname, Konto.Kontoinhaber, Konto.IBAN, Konto.BIC,
       Konto.GlaeubigerID, StempelText(ZeitStempel), ZeitStempel.date().addDays(Vorlauf), stempel, mitTitel ? 1 : 0,
       Konto.VerleihbankID, StempelText(ZeitStempel)});
  // The table starts with the plain calendar date and without texts. The dates must be final
  // before the texts are written, because each text quotes its item's date.
  BankarbeitstageSetzen();
  TexteSetzen();
  return ExecSQL(*fSession, QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste"));
}

int TLastschriftlauf::Laden(const QDateTime& zeitstempel)
{
  ZeitStempel = zeitstempel;
  ExecSQLCommand(*fSession, QStringLiteral("DROP TABLE IF EXISTS tmp_Lastschriftliste"));
  // the account, dates, references and texts as they were stored: a repeat must show the account
  // the run collects to, whatever account is chosen now
  ExecSQLCommand(
      *fSession,
      QStringLiteral(
          "CREATE TEMP TABLE tmp_Lastschriftliste AS "
          "SELECT VerleihbankID, Verleihbank, VerleihbankKontoname, VerleihbankKontoinhaber, VerleihbankIBAN, "
          "VerleihbankBIC, GlaeubigerID, EinsatzID, Zeitstempel, Druckdatum, Ausfuehrungsdatum, "
          "Prenotificationdatum AS PrenotificationDatum, Betrag, Zeile, Mandatsreferenz, BetreiberID, Betreiber, "
          "BetreiberKundennummer, BetreiberBankKontoinhaber, BetreiberBankAnzeige, BetreiberBank, BetreiberIBAN, "
          "BetreiberBIC, BetreiberEMail, Prenotification, TBStatus, Rechnungsbetrag, TBAnzeige, Verwendungszweck, "
          "Zahlungstermin "
          "FROM Lastschrift WHERE Zeitstempel = ?::timestamp(0) ORDER BY Zeile"),
      {StempelText(zeitstempel)});
  // The account is taken from the rows just loaded, and the grouping reduces them to one. When no
  // run has this time stamp the query gives nothing and Konto keeps its old values.
  QSqlQuery konto =
      fSession->Run(QStringLiteral("SELECT VerleihbankID, Verleihbank, VerleihbankKontoname, VerleihbankKontoinhaber, "
                                   "VerleihbankIBAN, VerleihbankBIC, GlaeubigerID, min(Ausfuehrungsdatum) "
                                   "FROM tmp_Lastschriftliste GROUP BY 1, 2, 3, 4, 5, 6, 7 LIMIT 1"));
  if (konto.next())
    LastschriftKontoAusZeile(konto, Konto);
  FensterSetzen();
  // The stored dates are shown as they are. Neither the banking days nor the texts are worked out
  // again, so no move is reported for a loaded run.
  Verschoben.clear();
  return ExecSQL(*fSession, QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste"));
}

void TLastschriftlauf::AusfuehrungsdatenSetzen(bool zahlungsziel)
{
  Zahlungszielmodus = zahlungsziel;
  FensterSetzen();
  // The plain calendar day, not MinDatum: the move to a banking day is left to
  // BankarbeitstageSetzen, which also records it for the user.
  const QDate fruehester = ZeitStempel.date().addDays(Vorlauf);
  // Each item gets its own date here, but none earlier than the lead time allows. If the earliest
  // day is the 8th, an item due on the 6th or without a due date gets the 8th, and one due on the
  // 20th keeps the 20th. Such a late date may lie beyond MaxDatum, which ZuSpaet counts.
  if (zahlungsziel)
    ExecSQLCommand(*fSession,
                   QStringLiteral("UPDATE tmp_Lastschriftliste SET Ausfuehrungsdatum = CASE "
                                  "WHEN Zahlungstermin IS NULL OR Zahlungstermin::date < ? THEN ? "
                                  "ELSE Zahlungstermin::date END"),
                   {fruehester, fruehester});
  else
    ExecSQLCommand(*fSession, QStringLiteral("UPDATE tmp_Lastschriftliste SET Ausfuehrungsdatum = ?"), {fruehester});
  // Both branches overwrite every date, so switching back and forth leaves nothing of the earlier
  // choice; the moves are then found afresh.
  BankarbeitstageSetzen();
  // the texts name the execution date: they follow every change of it
  TexteSetzen();
}

void TLastschriftlauf::TexteSetzen()
{
  const TPrenotificationVorlage vorlage(Konto);
  // Row numbers and texts are filled in step: unnest pairs the two arrays by position, and an
  // entry missing in one would give the following rows the wrong text.
  QList<int> zeilen;
  TnoxTextArray texte;
  {
    QSqlQuery q = fSession->Run(
        QStringLiteral("SELECT Zeile, Verwendungszweck, Betrag, Mandatsreferenz, BetreiberIBAN, Ausfuehrungsdatum "
                       "FROM tmp_Lastschriftliste ORDER BY Zeile"));
    // the driver knows the number of rows: the texts' buffer is made once
    texte.Reserve((vorlage.Laenge() + 160) * qMax(q.size(), 0));
    // One buffer for all rows: Schreiben empties it without giving up its memory.
    QString text;
    while (q.next()) {
      zeilen.append(q.value(0).toInt());
      vorlage.Schreiben(text, q.value(1).toString(), TnoxDezimal::FromVariant(q.value(2)), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toDate());
      texte.Add(text);
    }
  }
  if (zeilen.isEmpty())
    return;
  // One statement for all rows; the texts travel as one bound array. The reading query is gone by
  // now: with its result still open the connection would be busy, and the driver would splice the
  // megabytes of texts into its statement instead of binding them.
  ExecSQLCommand(*fSession,
                 QStringLiteral("UPDATE tmp_Lastschriftliste l SET Prenotification = left(v.t, 1024) "
                                "FROM unnest(?::integer[], ?::text[]) AS v(z, t) WHERE l.Zeile = v.z"),
                 {KeyArray(zeilen), texte.TakeText()});
}

int TLastschriftlauf::ZuSpaet() const
{
  // MaxDatum must belong to the current run, which FensterSetzen sees to in Neu, Laden and
  // AusfuehrungsdatenSetzen. An item without a date is not counted, since the comparison with NULL
  // is not true.
  return ExecSQL(*fSession, QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste WHERE Ausfuehrungsdatum > ?"),
                 {MaxDatum});
}

int TLastschriftlauf::OhneMandatsreferenz() const
{
  // A new list can have such items: an operator without a customer number makes the whole joined
  // reference NULL, because || with a NULL part gives NULL.
  return ExecSQL(*fSession, QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste WHERE Mandatsreferenz IS NULL "
                                           "OR btrim(Mandatsreferenz) = ''"));
}

bool TLastschriftlauf::Speichern(QString& fehler)
{
  fehler.clear();
  Ausgelassen.clear();
  // Filled inside the transaction and copied to the member only after success, so that a failed
  // save does not leave a list of omitted items behind.
  QList<TLastschriftAusgelassen> ausgelassen;
  try {
    const bool gespeichert = RunTransactionRetryingOnce(*fSession, [&] {
      // Must come before the INSERT: it removes changed items from the list, and what remains is
      // exactly what gets stored and collected. If the transaction is run again, the rows deleted
      // from the temporary table are back, as PostgreSQL rolls that table back too.
      ausgelassen = LastschriftlisteMarkieren(*fSession, StempelText(ZeitStempel));
      // Returning false ends the attempt without a stored run; the user then gets the reason for
      // each item left out.
      if (ExecSQL(*fSession, QStringLiteral("SELECT count(*) FROM tmp_Lastschriftliste")) == 0)
        return false;
      // The same column list serves as target and as source, so the order cannot drift apart. A
      // column added to it must exist in both tables.
      ExecSQLCommand(*fSession, QStringLiteral("INSERT INTO Lastschrift (") + kLaufSpalten + QStringLiteral(") SELECT ")
                                    + kLaufSpalten + QStringLiteral(" FROM tmp_Lastschriftliste"));
      return true;
    });
    if (!gespeichert) {
      fehler = LastschriftAusgelassenText(kLastschriftNichtsUebrigText, ausgelassen);
      return false;
    }
    Ausgelassen = ausgelassen;
    return true;
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
    return false;
  }
}

QList<TLastschriftAusgelassen> LastschriftlisteMarkieren(TnoxGlobals& session, const QString& stempel)
{
  // A posting locks the derived amounts of the engagements it pays, and waits here or is waited
  // for: the remainders read below are final until the commit. The engagements' rows follow, so
  // that another list or run marking them meanwhile is waited for too.
  session.Run(QStringLiteral("SELECT EinsatzID FROM EinsatzBerechnet WHERE EinsatzID IN "
                             "(SELECT EinsatzID FROM tmp_Lastschriftliste) ORDER BY EinsatzID FOR UPDATE"));
  // The weaker lock still lets others insert rows that refer to these engagements by foreign key.
  // Both locking queries go by ascending key, so two runs over the same items wait for each other
  // instead of locking crosswise.
  session.Run(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE EinsatzID IN "
                             "(SELECT EinsatzID FROM tmp_Lastschriftliste) ORDER BY EinsatzID FOR NO KEY UPDATE"));
  QList<TLastschriftAusgelassen> ausgelassen;
  QList<int> ids;
  {
    // Returns only the items that no longer hold: engagement gone, already marked, or remainder
    // different from the listed amount. A missing row in EinsatzBerechnet counts as remainder 0,
    // and the amounts come as text so that they stay exact.
    QSqlQuery q = session.Run(QStringLiteral(
        "SELECT l.EinsatzID, l.TBAnzeige::text, e.EinsatzID IS NULL, e.LastschriftDruckDatum, "
        "COALESCE(eb.Restbetrag, 0)::text, l.Betrag::text "
        "FROM tmp_Lastschriftliste l LEFT JOIN Einsatz e ON e.EinsatzID = l.EinsatzID "
        "LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = l.EinsatzID "
        "WHERE e.EinsatzID IS NULL OR e.LastschriftDruckDatum IS NOT NULL OR COALESCE(eb.Restbetrag, 0) <> l.Betrag "
        "ORDER BY l.EinsatzID"));
    while (q.next()) {
      ids.append(q.value(0).toInt());
      const TnoxBetrag rest = TnoxBetrag::FromVariant(q.value(4));
      QString grund;
      // The order matters. A missing engagement has no mark to look at, and a marked one is
      // reported as marked even if its remainder changed as well. For a listed amount of 250, a
      // remainder of 0 or less counts as paid, while 100 is reported as changed from 250.
      if (q.value(2).toBool())
        grund = QStringLiteral("nicht mehr vorhanden");
      else if (!q.value(3).isNull())
        grund = QStringLiteral("inzwischen für eine andere Lastschrift markiert (")
                + q.value(3).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QLatin1Char(')');
      else if (rest <= TnoxBetrag())
        grund = QStringLiteral("inzwischen bezahlt (Restbetrag ") + rest.ListText() + QLatin1Char(')');
      else
        grund = QStringLiteral("Restbetrag inzwischen ") + rest.ListText() + QStringLiteral(" statt ")
                + TnoxBetrag::FromVariant(q.value(5)).ListText();
      ausgelassen.append({q.value(1).toString(), grund});
    }
  }
  // Runs before the marking below, which takes its engagements from the list: an item still in it
  // would be marked although it is not collected.
  if (!ids.isEmpty())
    ExecSQLCommand(session, QStringLiteral("DELETE FROM tmp_Lastschriftliste WHERE EinsatzID = ANY(?::integer[])"),
                   {KeyArray(ids)});
  // Speichern passes the run's time stamp, so that mark and stored run carry the same time.
  // Without one the server's localtimestamp is used, which is fixed at the start of the
  // transaction and hence equal for all engagements marked together.
  const QString zeit = stempel.isEmpty() ? QStringLiteral("localtimestamp") : QStringLiteral("?::timestamp(0)");
  ExecSQLCommand(session,
                 QStringLiteral("UPDATE Einsatz SET LastschriftDruckDatum = ") + zeit
                     + QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM tmp_Lastschriftliste) "
                                      "AND LastschriftDruckDatum IS NULL"),
                 stempel.isEmpty() ? QVariantList() : QVariantList{stempel});
  return ausgelassen;
}

QList<TLastschriftAusgelassen> LastschriftlisteGedrucktMarkieren(TnoxGlobals& session)
{
  QList<TLastschriftAusgelassen> ausgelassen;
  // LastschriftlisteMarkieren relies on its locks lasting until the commit, so it needs this
  // transaction around it. Afterwards the list holds only the items that were marked, and the
  // caller learns of the others from the result. A second attempt replaces the result of the
  // first.
  RunTransactionRetryingOnce(session, [&] {
    ausgelassen = LastschriftlisteMarkieren(session, QString());
    return true;
  });
  return ausgelassen;
}

QString LastschriftAusgelassenText(const QString& einleitung, const QList<TLastschriftAusgelassen>& ausgelassen)
{
  // Each item adds a line of its display text, a colon and the reason; with an empty list the
  // introduction stands alone.
  QString text = einleitung;
  for (const TLastschriftAusgelassen& a : ausgelassen)
    text += QLatin1Char('\n') + a.TBAnzeige + QStringLiteral(": ") + a.Grund;
  return text;
}

QList<TLastschriftlauf::TPrenotification> TLastschriftlauf::OffenePrenotifications() const
{
  // Only the items of the stored run whose pre-notification has not gone out: a second press
  // (after a failed export, or with mails skipped or refused the first time) sends the rest only.
  // An item reloaded from the stored run has no address until sent: it is proposed as in the list.
  QList<TPrenotification> offen;
  // The inner join to Lastschrift makes saving a precondition: before Speichern no row matches and
  // the result is empty. An address kept in the list goes before the contact's, and an empty one
  // counts as missing. An item with neither is still returned, with an empty recipient.
  QSqlQuery q = fSession->Run(QStringLiteral(
      "SELECT l.Zeile, l.Zeitstempel, COALESCE(NULLIF(l.BetreiberEMail, ''), k.EMail), l.Mandatsreferenz, "
      "l.Prenotification "
      "FROM tmp_Lastschriftliste l "
      "JOIN Lastschrift s ON s.Zeitstempel = l.Zeitstempel AND s.Zeile = l.Zeile "
      "LEFT JOIN Betreiber b ON b.BetreiberID = l.BetreiberID "
      "LEFT JOIN Kontakt k ON k.KontaktID = b.BuHKontaktID AND b.BuHKontaktID > 0 "
      "WHERE s.Prenotificationdatum IS NULL ORDER BY l.Zeile"));
  while (q.next()) {
    TPrenotification p{q.value(0).toInt(), q.value(1).toDateTime(), {}};
    p.Mail.To = q.value(2).toString();
    p.Mail.Subject = QStringLiteral("SEPA Lastschriftankündigung ") + q.value(3).toString();
    p.Mail.Body = q.value(4).toString();
    offen.append(p);
  }
  return offen;
}

void TLastschriftlauf::PrenotificationVermerken(const TPrenotification& p) const
{
  // List and stored run are updated together, so that the list does not show a notification as
  // sent that the stored run still counts as open.
  TTransactionScope scope(*fSession);
  ExecSQLCommand(*fSession, QStringLiteral("UPDATE tmp_Lastschriftliste SET PrenotificationDatum = ? WHERE Zeile = ?"),
                 {ZeitStempel.date(), p.Zeile});
  // Stores the recipient and text the mail holds at this point, cut to 255 and 1024 characters.
  // The last condition keeps an entry already made, for instance from another workstation, from
  // being overwritten.
  ExecSQLCommand(*fSession,
                 QStringLiteral("UPDATE Lastschrift SET BetreiberEMail = left(?, 255), PrenotificationDatum = ?, "
                                "Prenotification = left(?, 1024) WHERE Zeitstempel = ?::timestamp(0) AND Zeile = ? "
                                "AND Prenotificationdatum IS NULL"),
                 {p.Mail.To, ZeitStempel.date(), p.Mail.Body, StempelText(p.Zeitstempel), p.Zeile});
  scope.Commit();
}

TPrenotificationErgebnis TLastschriftlauf::PrenotificationsSenden(const TPrenotificationSchritte& schritte)
{
  TPrenotificationErgebnis ergebnis;
  // Both routines come from the caller and are needed for every mail. Without them nothing is read
  // or sent, and the caller gets a notice and the mark for an aborted run.
  if (!schritte.MailDialog || !schritte.Senden) {
    ergebnis.Hinweis = QStringLiteral("Diese Funktion ist noch nicht verfügbar.");
    ergebnis.Abgebrochen = true;
    return ergebnis;
  }
  QList<TPrenotification> offen = OffenePrenotifications();
  // the active company's record sends, with its accounting sender
  const int firma = ExecSQL(
      *fSession, QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1 ORDER BY VerleihID LIMIT 1"));
  bool alle = false;
  for (int i = 0; i < offen.size(); ++i) {
    TPrenotification& p = offen[i];
    // Once the user has agreed for all, the dialog is not shown again and the answer is supplied
    // here. It is the same value each time, so the flag set below stays true to the end.
    const int antwort = alle ? int(lmOKFuerAlle) : schritte.MailDialog(p.Mail);
    // Mails sent before this point stay sent and recorded. The rest remain open and are offered
    // again at the next call.
    if (antwort == lmAbbrechenFuerAlle) {
      ergebnis.Abgebrochen = true;
      break;
    }
    alle = antwort == lmOKFuerAlle;
    // Any answer other than the two kinds of OK skips this one mail only. It is not recorded, so
    // it too comes up again.
    if (antwort != lmOK && !alle) {
      ++ergebnis.Uebersprungen;
    } else if (Gesendet(schritte, firma, p.Mail)) {
      // Counts mails the send routine accepted. One it refused appears in neither count and stays
      // open.
      ++ergebnis.Gesendet;
      // The mail is already out and cannot be called back, so a failure to record it is passed to
      // the caller's error routine and the loop goes on with the next item.
      try {
        PrenotificationVermerken(p);
      } catch (const std::exception& error) {
        if (schritte.Fehler)
          schritte.Fehler(error);
      }
    }
    // Reported after skipped and refused mails as well, so an uncancelled run over three items
    // ends at 3 of 3.
    if (schritte.Fortschritt)
      schritte.Fortschritt(i + 1, int(offen.size()));
  }
  return ergebnis;
}

QString TLastschriftlauf::Titel() const
{
  // Shows the seconds because two runs may differ in nothing else.
  return QStringLiteral("Lastschrift am ") + ZeitStempel.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}
