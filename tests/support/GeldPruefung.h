#pragma once
// The check that an engagement's money reads the same wherever the program shows it. The reference
// is the engagement's computed invoice amount and remainder (qryEinsatz, from EinsatzBerechnet);
// against it stand
//   the journal       invoice = Σ gross of groups 1 and 2 − Σ gross of group 3, remainder = invoice
//                     − Σ gross of group 4, over all the engagement's lines, reversals included
//   the bookkeeping   the settlement table of CreateAbrechnungenBuHTempTable (all settlements up to
//   tables            the newest journal period, gross as journalled, with payments); its remainder
//                     is also what "Offene Posten (BuH)" lists
//   the export        RechnungsbetragBrutto of the export table (CreateFibuExportBuHTempTable), summed
//                     over the engagement's rows (documents, credit notes, later items), built
//                     for every engagement not yet exported inside a transaction that is rolled back
//                     (the build stamps the journal)
//   the open items    the open-item view: an engagement with a remainder appears with it, one without
//                     does not
//   the letters       the figures of stored dunning letters (once the letter's text can be read)
//   the licence       a licence-settled engagement's licence row: its film rent is the engagement's,
//                     and the shares of distributor and licensor add up to the shared total
// The engagements looked at are those with a settlement, journal lines, items or payments.
//
//   const QStringList unterschiede = GeldPruefung(session);
//   // "6803-1/26: Rechnungsbetrag qryEinsatz 1.190,00 ≠ Journal 1.189,99", one line per difference
//
// The check reads only what is committed when the session has no transaction open; it changes
// nothing that stays (its own temporary tables aside). It opens no window, so the test programs
// without widgets run it too.

#include <QtCore/QString>
#include <QtCore/QStringList>

class TnoxGlobals;

QStringList GeldPruefung(TnoxGlobals& session);

// The same on a new session of the database that `params` names, as the end of a test runs it.
struct TnoxConnectionParams;
QStringList GeldPruefungDatenbank(const TnoxConnectionParams& params);

// What the differences look like in a failure message: a heading and one line each.
QString GeldPruefungText(const QStringList& unterschiede);
