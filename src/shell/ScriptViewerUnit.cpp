/*
 * Collects the stored scripts into one read-only editor, each below a title written as comment
 * lines. Every showing of the window that the program itself causes reads them again from the
 * database. LoadScripts runs two queries in turn, window scripts and then films, and passes each
 * script it keeps to AddScript.
 */
#include "shell/ScriptViewerUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/ScriptCodeEditor.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

TScriptViewerForm::TScriptViewerForm(QWidget* parent) : QDialog(parent), fMemo(new TScriptCodeEditor(this))
{
  setObjectName(QStringLiteral("ScriptViewerForm"));
  setWindowTitle(QStringLiteral("Skript Anzeige"));
  resize(780, 600);
  fMemo->setObjectName(QStringLiteral("Memo"));
  fMemo->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fMemo, 1);
  auto* buttons = new QHBoxLayout;
  auto* close = new QPushButton(QStringLiteral("&Schließen"), this);
  close->setObjectName(QStringLiteral("OKButton"));
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
}

void TScriptViewerForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Restoring a minimized window is a spontaneous event and keeps the text and the reading
  // position.
  if (!event->spontaneous())
    LoadScripts();
}

// Each append starts a new paragraph; the empty one at the end separates the script from the next
// title.
void TScriptViewerForm::AddScript(const QString& title, const QString& script)
{
  fMemo->appendPlainText(QStringLiteral("// ") + QString(41, QLatin1Char('-')));
  fMemo->appendPlainText(QStringLiteral("// ") + title);
  fMemo->appendPlainText(QStringLiteral("//") + QString(41, QLatin1Char('-')));
  fMemo->appendPlainText(script);
  fMemo->appendPlainText(QString());
}

void TScriptViewerForm::LoadScripts()
{
  // Loading again replaces the text instead of adding to it.
  fMemo->clear();
  RunStep([&] {
    // The descending ScriptID puts the newest version first within a name, and the loop keeps the
    // first row of each run. Rows Kino 9, Kino 4, Saal 2 give the scripts 9 and 2.
    QSqlQuery scripts =
        noxGlobals->Run(QStringLiteral("SELECT Script, Form, Erstellung FROM Script ORDER BY Form, ScriptID DESC"));
    QString previous;
    // Needed because previous starts out empty: without the flag, a first row with an empty name
    // would be taken for a repetition and skipped.
    bool first = true;
    while (scripts.next()) {
      const QString form = scripts.value(1).toString();
      // only the newest version of each name (names compare as the table does, without case)
      if (!first && form.compare(previous, Qt::CaseInsensitive) == 0)
        continue;
      first = false;
      previous = form;
      AddScript(form, scripts.value(0).toString());
    }
    QSqlQuery films = noxGlobals->Run(QStringLiteral("SELECT Kurztitel, Script FROM Film ORDER BY Kurztitel DESC"));
    while (films.next()) {
      // Trimming makes a script of nothing but blanks count as none, so such films get no title
      // either.
      const QString script = films.value(1).toString().trimmed();
      if (!script.isEmpty())
        AddScript(films.value(0).toString(), script);
    }
  });
}
