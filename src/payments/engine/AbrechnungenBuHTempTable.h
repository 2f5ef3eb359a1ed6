#pragma once
// The settlement tables for bookkeeping: per engagement what the accounting journal (Fibu) holds up
// to the end of a month, quarter, half-year or year, and up to the end of the period before, with
// the differences, the open amounts by age and, in mode 3, a table of sums per film. Report
// templates, the open-item list for bookkeeping, the settlement report dialog, the journal window
// and the script functions read them.
//
// The figures come from one aggregating pass over the journal lines up to the period end, which
// yields the values at the end of the span and at the end of the previous period side by side; the
// derived values follow in the same statement. The build runs in a transaction of its own (a
// savepoint inside the caller's), so a failure leaves the tables of the last good build.
//
// Every value keeps the journal's sign and the engagement's arithmetic: Rechnungsbetrag = gross
// film rent + gross side revenues − VerrechnungBrutto, Restbetrag = Rechnungsbetrag − Zahlung, as
// the engagement's own columns have them; VerleihNetto = FilmmieteNetto − RZNetto; the VAT columns
// subtract the VAT of the items. RZ, free tickets and the other deductions are positive, interest
// (Verzugszins) and distributor surcharges negative.
//
//   TAbrechnungenBuHAuswahl auswahl;
//   auswahl.Quartal = 1;
//   auswahl.Jahr = 2024;
//   auswahl.Modus = 2;
//   auswahl.Diff = true;
//   const TAbrechnungenBuHZeitraum z = CreateAbrechnungenBuHTempTable(session, auswahl);
//   // tmp_AbrechnungenBuH holds the engagements with journal lines in the first quarter of 2024,
//   // z.Von and z.Bis its first and last period

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

class TnoxGlobals;

// The span of a build: the periods (yyyymm) it covers, the last one before it, and the last
// calendar day of its last month.
struct TAbrechnungenBuHZeitraum
{
  int Von = 0;
  int Bis = 0;
  int Vorperiode = 0;
  QDate Stichtag;
};

// The span of a month (1-12), else a quarter (1-4), else a half-year (1-2) of the year; all three
// 0 mean the whole year. Raises ENoxError for anything else.
TAbrechnungenBuHZeitraum AbrechnungenBuHZeitraum(int aMonat, int aQuartal, int aHalbjahr, int aJahr);

// What a build is asked for.
struct TAbrechnungenBuHAuswahl
{
  // The settlement table ("#AbrechnungenBuH" becomes tmp_AbrechnungenBuH); in mode 3 its film sums
  // table is its name + "Summe".
  QString Tabelle = QStringLiteral("#AbrechnungenBuH");
  // > 0 restricts to the company's engagements
  int FirmaID = 0;
  // the span as AbrechnungenBuHZeitraum takes it
  int Monat = 0;
  int Quartal = 0;
  int Halbjahr = 0;
  int Jahr = 0;
  // 1 all settlements up to the period end with the open amounts by age; 2 those with journal lines
  // in the span, with the state at the end of the previous period; 3 as 2 for every engagement of
  // the films active in the span, with film sums
  int Modus = 1;
  // 1 gross as journalled; 2 from the net sum; 3 as 1 with the cent differences corrected in the
  // invoice and remaining amounts; 4 as 1 with remaining amounts of at most 0.02 shown as paid
  int Rechenmodus = 1;
  // payment lines count as activity in the span
  bool MitZahlungen = false;
  // mode 2: the values become their differences to the previous period (mode 3 always, mode 1 never)
  bool Diff = false;
};

// Builds the settlement table of `auswahl` and, in mode 3, its film sums table on `session`; the
// span built (Von and Bis are its first and last period). Invalid choices raise ENoxError before
// any statement runs; server errors propagate as ENoxDatabaseError.
TAbrechnungenBuHZeitraum CreateAbrechnungenBuHTempTable(TnoxGlobals& session, const TAbrechnungenBuHAuswahl& auswahl);

// The session copy of one journal group's lines that the monthly evaluation shows beside its
// settlement table: the group's view and the session table made from it.
struct TAbrechnungenBuHJournal
{
  QString View;
  QString Tabelle;
};

// The monthly evaluation of the journal window, in one transaction (a savepoint inside the
// caller's): drops the tables of `journal`, builds the settlement table of `auswahl`, keeps of it
// only the engagements that `bedingung` (a WHERE clause on that table, or empty) selects and makes
// each table of `journal` from its view: the lines of those engagements in the span with
// differences (auswahl.Diff), else up to its end. A failure anywhere leaves the tables of the
// last good build. Returns the span built.
TAbrechnungenBuHZeitraum MonatsauswertungAufbauen(TnoxGlobals& session, const TAbrechnungenBuHAuswahl& auswahl,
                                                  const QString& bedingung,
                                                  const QList<TAbrechnungenBuHJournal>& journal = {});

// The film sums of a settlement table (one row per film, its name + "Summe"); then the table keeps
// only the engagements active in the span. Called by the builder in mode 3.
void CreateAbrechnungenBuHSummenTempTable(TnoxGlobals& session, int aFirmaID, const QString& SourceTablename);
