#pragma once
// "eTransfer - Import": reads one settlement-statement file that a cinema sent, stores the file and
// its statements with their days and ticket kinds, and assigns each statement to the engagement it
// settles where that is certain.

#include "shell/ZRDatenBasisForm.h"

#include <QtCore/QDateTime>

#include <memory>
#include <optional>

class QProgressBar;
class QTextEdit;
class QWidget;
class TeTransferZeile;

namespace Ui {
class ETransferImportPanel;
}

// The import window. Its script sees the statement about to be stored as "eTransferQuery" in the
// routine "onImport"; setting "ok" to false there keeps that statement out of the database.
class TeTransferImportForm : public TZRDatenBasisForm
{
  Q_OBJECT

public:
  explicit TeTransferImportForm(QWidget* parent = nullptr);
  ~TeTransferImportForm() override;

  // True once a file was imported in this window.
  bool HatImportiert() const { return fHatImportiert; }
  // The server's time at the start of the import, which the statements' file row carries.
  const QDateTime& ImportZeitstempel() const { return fZeitstempel; }

  // "&Import": the user picks a file (in the folder remembered under "eTransferImport"), which is
  // imported.
  void ImportButtonClick();
  // Imports the file. Afterwards "&Import" stays disabled, except after a stop before the first
  // statement (a refused file, a missing header field, a file the user chose not to overwrite).
  void ImportDatei(const QString& fileName);

  QPushButton* ImportButton() const { return OKButton(); }
  QTextEdit* ImportRichEdit() const;
  // The log as plain text, one line per line.
  QString Protokoll() const;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  TScriptValue GetUserVar(const QString& name) override;

private:
  void LogZeile(const QString& line);

  std::unique_ptr<Ui::ETransferImportPanel> fUi;
  // what the script's "eTransferQuery" reaches: the statement of the running "onImport"
  struct TZeilenZugang
  {
    TeTransferZeile* Zeile = nullptr;
  } fZugang;
  bool fHatImportiert = false;
  bool fLaeuft = false;
  int fLogZeilen = 0;
  QDateTime fZeitstempel;
};

// Shows the import window modally. The import's time stamp (the server's time at its start) when a
// file was imported, else nothing.
std::optional<QDateTime> ETransferImportStarten(QWidget* parent);
