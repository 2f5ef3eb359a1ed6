#pragma once
// "RADO - Query": the edit dialog of one query-engine definition (a row of RADOQuery). Its pages
// hold the statement (parts over a context's view, or a free statement), the script, the export
// target and the settings of each output and delivery. The author can try the definition before
// saving (test runs over the unsaved values), have the XML, JSON and XLSX templates written from the
// statement's columns, edit the report template and the template workbook in working files under
// the user temp folder, and pass the definition on as an archive. OK stores controls and working
// files in one transaction; Cancel leaves the database as it was.

#include "documents/designer/RADOArchiv.h"
#include "framework/forms/noxDatenBasisForm.h"

#include <functional>
#include <memory>

namespace Ui {
class XMLExportDatenPanel;
} // namespace Ui

class TFilterForm;
class TGRIMQuery;
class TXLSXAssistantForm;

class TXMLExportDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TXMLExportDatenForm(QWidget* parent = nullptr);
  ~TXMLExportDatenForm() override;

  // The folder a new definition goes into (the browser's active folder).
  int FolderID = 0;

  Ui::XMLExportDatenPanel& Controls() const { return *fUi; }
  const QString& ReportFileName() const { return fReportFileName; }
  const QString& XLSXTemplateFileName() const { return fXLSXTemplateFileName; }
  bool XLSXTemplateNeedsActivation() const { return fXLSXTemplateNeedsActivation; }
  bool QueryBuilderActive() const { return fQueryBuilderActive; }
  int ContextID() const;

  // ---- the dialog's operations (the buttons call them) ---------------------------------------
  void FeldlisteFuellen();
  // Takes field `feld` into the part whose button is down (context sub-page).
  void FeldUebernehmen(const QString& feld);
  void FelderInZwischenablage();
  // The filter page's "Testen": false when the dialog was cancelled.
  bool FilterTesten();
  void ScriptTesten();
  void FTPTesten();
  enum class TTestArt { SQL, XML, XLSX, Json, Report };
  // A test run over the unsaved values; true when the export succeeded.
  bool TestLauf(TTestArt art);
  void XMLTemplateErzeugen();
  void JsonTemplateErzeugen();
  void XLSXErzeugen();
  void XLSXTemplateBearbeiten();
  void ReportDesigner();
  void FontZuweisen();
  void QueryDesigner();
  // "Speichern unter...": asks for the file, then ArchivSpeichernNach.
  void ArchivSpeichern();
  void ArchivSpeichernNach(const QString& cabFile);
  // "Laden....": asks for the file, then ImportCABFile.
  void ArchivLaden();
  bool ImportCABFile(const QString& aFilename);
  // What an archive of the dialog's present values carries.
  TRADOArchivDaten ArchivDaten() const;

  // The SQL a designer and the generators read (see RADOGenerator.h).
  QString DesignerStatement();

  // ---- what tests replace ------------------------------------------------------------------
  // Shows a modal dialog (filter dialog, XLSX wizard); true when it closed with OK.
  std::function<bool(QDialog& dialog)> ShowDialog;
  // A file dialog: the chosen path or empty; `save` asks for a file to write.
  std::function<QString(const QString& caption, const QString& folder, const QString& filter, bool save)> ChooseFile;

protected:
  void showEvent(QShowEvent* event) override;
  // F1 opens the manual, as the title bar's help button does.
  void keyPressEvent(QKeyEvent* event) override;
  void BeforePost() override;
  // Keeps the FTP and the REST password on this workstation, never in the row.
  void AfterPost() override;

private:
  void Verbinden();
  void NeuVorbereiten();
  void BearbeitungVorbereiten();
  void KontextSeitenSchalten(int contextID);
  void QueryDesignerSchalten(bool aktiv);
  void RechteAnwenden();
  // The archive's script into the controls for an administrator; true when it is there now (for
  // another user only when the stored script is the archive's already).
  bool SkriptUebernehmen(const TGRIMQuery& archiv);
  // For a user who is not an administrator: the row to write keeps the stored script.
  void SkriptSchuetzen(QSqlRecord& row) const;
  void XLSXAktivierungAnzeigen();
  // The visibility rules of the "use" check boxes; `klick` fills an empty memo with its start.
  void UseXMLGeklickt(bool klick);
  void UseXMLTemplateGeklickt(bool klick);
  void UseJsonGeklickt();
  void UseXLSXGeklickt(bool klick);
  void UseFilterGeklickt(bool klick);
  void UseVarsGeklickt(bool klick);
  void SichtbarkeitAnwenden();
  void EMailLaengePruefen();
  // The test definition built from the dialog's unsaved values.
  std::unique_ptr<TGRIMQuery> TestDefinition();
  // The filter step of a test: false when cancelled or refused.
  bool TestFilter(TGRIMQuery& query);
  // Runs the script page's events as a run does, so the designer sees the session's tables and
  // the statement as the script leaves it.
  void ScriptVorDesigner(QString& statement);
  bool ShowModal(QDialog& dialog);
  QString Datei(const QString& caption, const QString& folder, const QString& filter, bool save);
  static bool Leer(const QString& text) { return text.trimmed().isEmpty(); }

  std::unique_ptr<Ui::XMLExportDatenPanel> fUi;
  QString fReportFileName;
  QString fXLSXTemplateFileName;
  bool fXLSXTemplateNeedsActivation = false;
  bool fQueryBuilderActive = false;
};

// The designer of a dunning-letter template (folder 800011) on the working report file and the
// statement; true when it saved.
bool XMLExportDatenDesignMahnung(const QString& reportFile, const QString& statement);
