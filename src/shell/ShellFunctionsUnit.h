#pragma once
// Small shared routines of the program shell: opening files and web addresses through the desktop,
// PDFs in the program's own viewer, a prepared mail, the per-user working folders, messages that
// go to a box or, in silent mode, to the start-up log, and the context questions whose answers the
// user may let the program remember. Window positions: see framework/noxFormPosition.h.

#include "framework/forms/noxFormPosition.h"
#include "shell/core/ShellCoreServices.h"

#include <QtCore/QString>

class QUrl;
enum class TnoxMessageDialogContext;
enum class TPDFDruck; // shell/PDFViewerFormUnit.h

// ---- documents -------------------------------------------------------------------------------
// Hands a file path or web address to the desktop, which chooses the program. When the desktop has
// no program for it, a PDF opens in the program's own viewer (outside silent mode); otherwise the
// user is told that nothing could open it and, for a file, where the file lies.
void OpenDocument(const QString& pathOrAddress);
// A PDF in the internal viewer while that option is on; every other file, and every file while the
// option is off, goes to the desktop as in OpenDocument. Returns what became of the prints the user
// started in the internal viewer (Fehlgeschlagen also when the viewer could not show the file);
// TPDFDruck::Keiner when the file went elsewhere.
TPDFDruck ShowPDF(const QString& fileName);
// The mail address for the mail program: recipient, then cc, bcc and Subject for the non-empty
// (trimmed) ones, every text percent-encoded so that "&", "#", "?" and umlauts arrive unchanged.
QUrl MailToUrl(const QString& recipient, const QString& cc, const QString& bcc, const QString& subject);
void OpenMailTo(const QString& recipient, const QString& cc, const QString& bcc, const QString& subject);
// The support team's mail address: the setting Einstellungen/SupportEMail, "support@brasko.de"
// while it is not set.
QString SupportMailAddress();
// Tells the user that a change to a licence-settled engagement leaves its licence settlement as it
// was, and whom to write to for a correction. Shown by every window after such a change.
void LizenzabrechnungWarnung();
// Runs the query-engine report that checks the invoice numbers (with its filter dialog), as the
// settlement dialog and the bookkeeping export offer it; a missing report names the support address.
void RechnungsnummernReportOeffnen();

// ---- folders ---------------------------------------------------------------------------------
// Empties the temp folder and creates the working folders below the user's data and temp folders.
// The first folder that cannot be created stops it with "Fehler beim Erstellen von <folder>" and
// false.
bool EnsureLocalFolders();

// ---- messages --------------------------------------------------------------------------------
// A plain message box; in silent mode the text becomes one line of the start-up log (and syslog).
void ShowMessageOrLog(const QString& text);
// The same with the error box.
void ShowErrorOrLog(const QString& text);
// LogMessage, the start-up log itself: shell/core/ShellCoreServices.h.

// ---- context questions -----------------------------------------------------------------------
// Shows the context's dialog for the item unless an answer is remembered for it; returns the modal
// result (1 yes, 2 no, 0 none). A context without dialog gives 0. In silent mode no dialog opens:
// the remembered answer (or 0) is returned and the question is logged.
int ShowContextDialog(int context, int itemID);
int ShowContextDialog(TnoxMessageDialogContext context, int itemID);
// Forgets the remembered answer of the item, so that the question is asked again.
void ResetContextDialog(int context, int itemID);
void ResetContextDialog(TnoxMessageDialogContext context, int itemID);
