#pragma once
// A read-through of every stored script ("Skript Anzeige"): the current version of each window
// script, then the settlement script of every film that has one.

#include <QtWidgets/QDialog>

class TScriptCodeEditor;

class TScriptViewerForm : public QDialog
{
  Q_OBJECT

public:
  explicit TScriptViewerForm(QWidget* parent = nullptr);

  // Reads the scripts into the memo (done when the window is shown).
  void LoadScripts();
  TScriptCodeEditor* Memo() const { return fMemo; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void AddScript(const QString& title, const QString& script);

  TScriptCodeEditor* fMemo;
};
