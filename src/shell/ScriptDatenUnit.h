#pragma once
// The script editor of a window ("Scripter"): edits the window's script in place in its engine,
// checks the syntax and places the cursor on the error, and lists the window's script vocabulary.
// Closing with OK leaves the new text in the engine (the caller stores it); Cancel and a failed
// syntax check on OK put the text back as it was when the editor opened.

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TScriptCodeEditor;
class TScriptEngine;
class TnoxDefinitionList;

class TScriptDatenForm : public QDialog
{
  Q_OBJECT

public:
  explicit TScriptDatenForm(QWidget* parent = nullptr);

  void SetPascalScripter(TScriptEngine* engine) { fPascalScripter = engine; }
  TScriptEngine* PascalScripter() const { return fPascalScripter; }
  void SetScriptDefinitionList(const TnoxDefinitionList* list);
  // Shows the editor modally; raises ENoxError "PascalScripter = nil" without an engine.
  int Execute();

  // The syntax check: the editor's text becomes the engine's source and is compiled.
  bool SyntaxCheck();
  void OKButtonClick();
  void AbbruchButtonClick();
  void WiederherstellenButtonClick();
  // Moves the cursor to the error (line and column counted from 1).
  void PascalScripterCompileError(const QString& message, int line, int column);
  void SortBy(int column);
  void CopyNameToClipboard();

  TScriptCodeEditor* Memo() const { return fMemo; }
  QLabel* StatusPanel() const { return fStatusPanel; }
  QTreeWidget* ListView() const { return fListView; }
  QTabWidget* PageControl() const { return fPageControl; }
  const QString& BackupText() const { return fBackupText; }
  int ColumnToSort() const { return fColumnToSort; }

public Q_SLOTS:
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BuildWidgets();
  QPushButton* AddButton(const QString& text, const char* name);
  void RestoreBackup();

  TScriptEngine* fPascalScripter = nullptr;
  const TnoxDefinitionList* fScriptDefinitionList = nullptr;
  int fColumnToSort = 0;
  QString fBackupText;
  bool fClosing = false;
  TScriptCodeEditor* fMemo = nullptr;
  QLabel* fStatusPanel = nullptr;
  QTreeWidget* fListView = nullptr;
  QTabWidget* fPageControl = nullptr;
  QLineEdit* fClipboardEdit = nullptr;
  QWidget* fButtonPanel = nullptr;
};
