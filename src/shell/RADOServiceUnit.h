#pragma once
// What the shell's routines need of the query engine: the dispatch-list temp table and the run of
// a stored query definition (export, mail, open). The documents subsystem registers its
// implementation at start-up; until then there is none and callers report that nothing was sent.

#include <QtCore/QString>

enum class noxReportForm { None, Any, Versandliste, VersandlisteVorschau };

// One run of a stored definition; empty texts keep the definition's own values.
struct TRADOAuftrag
{
  int RADOQueryID = 0;
  QString Title;
  QString Subtitle;
  QString SQLSelect;
  QString SQLWhere;
  QString SQLOrderBy;
  QString Filepath; // the output file; after the run the path written
  QString EMailTo;
  QString EMailCC;
  QString EMailSubject;
  bool Open = false;
  bool DownloadTemplateFiles = false;
  QString SQLKomplett;
  noxReportForm ReportForm = noxReportForm::None;
};

class TRADOService
{
public:
  virtual ~TRADOService() = default;
  // Builds the session table tmp_Versandliste (mode 0 dispatch list, otherwise return list) for
  // the WHERE clause; the number of rows. Database errors are raised.
  virtual int CreateVersandlisteTempTable(int mode, const QString& where) = 0;
  // Runs the definition; false with the reason in LastError().
  virtual bool ExecRADO(TRADOAuftrag& auftrag) = 0;
  virtual QString LastError() const = 0;
};

// The registered query engine, or none. The service is not owned.
TRADOService* RADOService();
void SetRADOService(TRADOService* service);
