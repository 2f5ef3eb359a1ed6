#pragma once
// The booking file that tells cinemas which engagements the distributor booked with them and on
// which terms: one TERM per booking (the weeks of one booking number at one screen on the same terms
// merged into it, one SW each), in Windows-1252 under an ISO-8859-1 declaration, laid out as the
// cinemas' readers expect it (LF after the declaration, CR LF elsewhere, one blank of indent per
// level, no line end after the closing root tag). Written for the engagement window's export, the
// mail of booking files to external dispatch offices and the booking confirmations that go by
// eTransfer.

#include <QtCore/QString>

class TnoxGlobals;
struct TnoxDezimal;

// Writes the booking file of the engagements that `sqlWhere` selects (a clause on the columns of
// qryEinsatz that brings its own WHERE) to `fileName` and fills `list` with one line per TERM
// ("TB | Termin | Kurztitel | Ort", lines joined by CR LF). False, with nothing written and an empty
// list, when the selection is empty. An existing file is replaced only by the complete new one: a
// file that cannot be written raises ENoxError with the reason and leaves the old file as it was.
// The selection runs read only; database errors are raised.
bool CreateETransfer(TnoxGlobals& session, const QString& sqlWhere, const QString& fileName, QString& list);

// An amount or rate in hundredths without separator, at least three digits: 12.5 gives "1250", 0
// gives "000", 0.5 gives "050", -1.5 gives "-150".
QString FormatFloatETransfer(const TnoxDezimal& value);

// The statement that reads the engagements of `sqlWhere` in the file's order, one row per week.
QString ETransferSelect(const QString& sqlWhere);
