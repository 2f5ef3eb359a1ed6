#pragma once
// "Datenbank nach XML exportieren": every definition of system folder 800028 is one table of the
// database, run through the query engine with a plain XML output (root "ROWS", rows "ROW", with its
// schema when asked) into a folder the user chooses; the file is named after the definition. A
// definition that fails is logged with its reason and the run goes on with the next. One export per
// opening: afterwards "&Export" stays off. The folder is remembered under the path setting DB2XML.
//
//   TDB2XMLForm form(parent);
//   form.exec();

#include "framework/forms/noxBasisForm.h"

#include <functional>
#include <memory>

namespace Ui {
class DB2XMLForm;
}

class TDB2XMLForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TDB2XMLForm(QWidget* parent = nullptr);
  ~TDB2XMLForm() override;

  // "&Export": the folder, the question, then one run per definition.
  void ExportButtonClick();

  // The save dialog whose file name only chooses the folder: the chosen file or empty when
  // cancelled. Tests replace it.
  std::function<QString(QWidget* parent, const QString& folder)> ChooseFile;
  Ui::DB2XMLForm& Controls() const { return *fUi; }

private:
  void AddLog(const QString& line);
  // Runs one definition into `folder`; true when the file was written, else `error` says why.
  bool ExportDefinition(int id, const QString& name, const QString& folder, QString& error);

  std::unique_ptr<Ui::DB2XMLForm> fUi;
};

// The save dialog of the export: opens in `folder` with the file name "Ordner wählen (Dateiname
// wird ignoriert)" and asks before a file would be replaced.
QString DB2XMLChooseFile(QWidget* parent, const QString& folder);
