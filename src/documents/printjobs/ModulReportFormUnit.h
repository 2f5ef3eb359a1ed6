#pragma once
// "Drucken", the print dialog of the module windows: the framework's report-template dialog whose
// templates are the query-engine definitions of the system folder of the calling window. The
// caller sets RADOFolderID, the WHERE clause of its list and, where it has one, that of its
// current record, shows the dialog modally and frees it.
//
//   TModulReportForm dialog(this);
//   dialog.RADOFolderID = ModulReportFolderID(TModulReportAufrufer::Film);
//   dialog.SetSQLWhere(listWhere);
//   dialog.SetSQLWhereCurrent(ModulReportWhereCurrent(TModulReportAufrufer::Film, filmID));
//   dialog.exec();

#include "framework/forms/noxBasisReportForm.h"

enum class TModulReportAufrufer {
  Reklameversand,
  Boxoffice,
  Buchungsjournal,
  BuchungsjournalBuchhaltung, // the journal in its mode of settlements for bookkeeping
  Zahlungseingang,
  Film,
  Konzern,
  Betreiber,
  Theater,
  Kontakt,
};

// The system folder of the calling window's templates.
int ModulReportFolderID(TModulReportAufrufer aufrufer);
// The WHERE clause of the caller's current record (" WHERE FilmID = 12"), empty for the callers
// that print their list only, or when there is no current record (id below 1).
QString ModulReportWhereCurrent(TModulReportAufrufer aufrufer, int id);

class TModulReportForm : public TnoxBasisReportForm
{
  Q_OBJECT

public:
  explicit TModulReportForm(QWidget* parent = nullptr);
};
