#pragma once
// Base of the dialogs that print lists and reports through the stored definitions of one query-engine
// folder: the user ticks definitions and gives a description line; each ticked definition is produced
// for the caller's selection (or, once, for the current record only), the PDF files are joined into
// one document that is shown at the end, spreadsheet and XML outputs are opened instead.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QList>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TnoxAction;
class TnoxEdit;

// One stored definition of a query-engine folder as the template lists show it.
struct TRADOVorlage
{
  int ID = 0;
  QString Name;
};
// The definitions of the folder, by name.
QList<TRADOVorlage> RADOVorlagen(int radoFolderID);
// Fills a template list with the folder's definitions (name shown, key as item data), the first one
// chosen.
void VorlagenListeFuellen(QComboBox* box, int radoFolderID);

class TnoxBasisReportForm : public TnoxBasisForm
{
  Q_OBJECT
public:
  explicit TnoxBasisReportForm(QWidget* parent = nullptr);
  ~TnoxBasisReportForm() override;

  int RADOFolderID = 0;
  QString SQLWhere() const { return FSQLWhere; }
  void SetSQLWhere(const QString& where) { FSQLWhere = where; }
  QString SQLWhereCurrent() const { return FSQLWhereCurrent; }
  void SetSQLWhereCurrent(const QString& where) { FSQLWhereCurrent = where; }
  QString CustomSQL() const { return FCustomSQL; }
  void SetCustomSQL(const QString& sql) { FCustomSQL = sql; }
  // Optional hook: gets each definition's statement in CustomSQL and may change it.
  std::function<void(TnoxBasisReportForm& form)> FillCustomSQL;

  QString scriptReportname;
  QString scriptReportFullname;
  QString BenutzerReport;

  // Reads the definitions of the folder into the list (done on every show).
  void FillVorlagen();
  void DruckenActionExecute();
  // Prints for the current record only; the selection stays as it was for later runs.
  void AktuellButtonClick();

  // The two captions keep their component names "Label1" and "Label3".
  QLabel* VorlageLabel = nullptr;
  QListWidget* VorlageListBox = nullptr;
  QLabel* BeschreibungLabel = nullptr;
  TnoxEdit* BeschreibungEdit = nullptr;
  TnoxAction* DruckenAction = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* AktuellButton = nullptr;
  QPushButton* CancelButton = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // Produces every ticked definition for `where` and hands on the outputs.
  void Print(const QString& where);
  QString Produce(int id, const QString& name, const QString& where);
  static void HandleOutputs(const QStringList& paths);

  QString FSQLWhere;
  QString FSQLWhereCurrent;
  QString FCustomSQL;
};
