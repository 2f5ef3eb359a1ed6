#pragma once
// The accounting export's table tmp_FibuExportBuH, which a template of folder 800027 writes into
// the bookkeeping software's file: one row per engagement with the journal's amounts, the VAT
// split, operator data, cost centres and accounts. A new export selects the engagements not
// exported yet (by invoice number, document date, booking date or licence date, optionally of one
// distributor and film) and stamps their journal lines; a repeated one selects the engagements of
// an earlier export again, without new stamps. Marking records the rows as one export (FibuExport,
// Einsatz.FibuExportID), which locks the engagements for editing; resetting undoes that.
//
// One row per invoice document: every invoice, estimate invoice and credit note of the selected
// engagements with its own number, date and amounts (a credit note's negative); an engagement
// settled without a document has one row for its settlement; interest and write-offs, booked after
// the invoice, are rows of their own. The amounts are the lines the documents print:
// VerrechnungNetto/-Brutto are the settlement items as stored (a cinema deduction positive, interest
// and surcharges negative), which the invoice subtracts. Every row adds up: net and VAT of each rate
// (7, 19, 20 %, the other rates together) plus Steuerfrei (items without VAT) make
// RechnungsbetragBrutto, the document's gross. An engagement's rows add up to its claim.
//
//   TFibuExportBuHAuswahl auswahl;
//   auswahl.Modus = 4;
//   auswahl.Von = QDate(2011, 3, 1);
//   auswahl.Bis = QDate(2011, 3, 31);
//   const TFibuExportBuH gebaut = CreateFibuExportBuHTempTable(session, auswahl);
//   // gebaut.Zeilen rows, gebaut.Beschreibung "Lizenzdatum: 01.03.2011 - 31.03.2011"
//   if (gebaut.Zeilen > 0 && FibuExportMarkieren(session, gebaut.Zeitstempel, gebaut.Beschreibung) == 0)
//     ...; // another workstation marked some of them meanwhile: nothing was marked

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TnoxGlobals;

// What an export build is asked for.
struct TFibuExportBuHAuswahl
{
  // true: the engagements not exported yet, their journal lines stamped; false: those of the
  // export FibuExportID again
  bool Neu = true;
  // the earlier export; without one (<= 0) nothing is built
  int FibuExportID = 0;
  // > 0 restricts a new export to the distributor or film; their names go into the description
  int VerleihID = 0;
  QString Verleih;
  int FilmID = 0;
  QString Film;
  // 1 invoice number, 2 document date, 3 booking date, 4 licence date
  int Modus = 1;
  // mode 1: the invoice numbers of the document year
  int RechnungsnummerVon = 0;
  int RechnungsnummerBis = 0;
  int Jahr = 0;
  // modes 2 to 4: the days, both included
  QDate Von;
  QDate Bis;
};

// What a build made.
struct TFibuExportBuH
{
  // the rows of tmp_FibuExportBuH; 0 also when nothing was built
  int Zeilen = 0;
  // a new export's stamp, or the earlier export's time
  QDateTime Zeitstempel;
  // what the export is named by: a new one's choice, or the earlier one's stored description
  QString Beschreibung;
};

// Why the choice cannot be built (invoice numbers or year below 0, an unknown mode), in German;
// empty when it can. The dialog asks it before it builds.
QString FibuExportBuHAuswahlFehler(const TFibuExportBuHAuswahl& auswahl);

// Builds tmp_FibuExportBuH on `session` in one transaction (a savepoint inside the caller's); a new
// export stamps the journal lines of its engagements. The accounts of customers 15 and 24 follow
// their rules, customer 15's written back to the journal too. Raises ENoxError for an invalid
// choice before any statement runs; server errors propagate as ENoxDatabaseError and leave no stamp.
TFibuExportBuH CreateFibuExportBuHTempTable(TnoxGlobals& session, const TFibuExportBuHAuswahl& auswahl);

// The invoices, estimate invoices and cancellation invoices of the engagements the choice selects
// that still wait in the print queue, each named "number/YY (Einsatz booking number)"; the export
// waits until they are printed. Documents of other engagements do not hold it up.
QStringList FibuExportUngedruckteRechnungen(TnoxGlobals& session, const TFibuExportBuHAuswahl& auswahl);

// Records the engagements of tmp_FibuExportBuH as one new export and returns its key; 0 when
// another workstation marked some of them meanwhile, and then nothing is marked.
int FibuExportMarkieren(TnoxGlobals& session, const QDateTime& zeitstempel, const QString& beschreibung);

// Undoes an export: its engagements are free again, their journal lines keep their stamps.
void FibuExportZuruecksetzen(TnoxGlobals& session, int fibuExportID);
