/*
 * Runs the modal dialog in which a script engine's source is edited and compiled. The engine has
 * to be set before Execute; showEvent then copies its source into the editor and keeps a backup
 * for comparing and restoring. SyntaxCheck writes the editor's text into the engine before
 * compiling, so the engine already holds the new text when OK succeeds, and the ways out that
 * discard edits have to put the backup back. fClosing marks that the closing question is settled.
 */
#include "shell/ScriptDatenUnit.h"

#include "framework/forms/noxFormServices.h"
#include "framework/script/noxDefinitionList.h"
#include "framework/util/noxTypes.h"
#include "platform/script/TScriptEngine.h"
#include "shell/ScriptCodeEditor.h"

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Rows sort by the text of the sort column without regard to case.
class TVariableItem : public QTreeWidgetItem
{
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // An item outside a tree has no sort column and compares by column 0. Names that differ only in
  // case count as equal.
  bool operator<(const QTreeWidgetItem& other) const override
  {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

} // namespace

TScriptDatenForm::TScriptDatenForm(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("ScriptDatenForm"));
  setWindowTitle(QStringLiteral("Scripter"));
  resize(780, 560);
  // Creates the widgets the lines below use; their pointers are null until then.
  BuildWidgets();
  fMemo->clear();
  fStatusPanel->clear();
  fPageControl->setCurrentIndex(0);
}

// Needs fButtonPanel as the parent, so BuildWidgets creates the panel first. Without
// setAutoDefault(false), Enter elsewhere in the dialog could press one of these buttons.
QPushButton* TScriptDatenForm::AddButton(const QString& text, const char* name)
{
  auto* button = new QPushButton(text, fButtonPanel);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

void TScriptDatenForm::BuildWidgets()
{
  auto* layout = new QVBoxLayout(this);
  fPageControl = new QTabWidget(this);
  fPageControl->setObjectName(QStringLiteral("PageControl"));
  fMemo = new TScriptCodeEditor(fPageControl);
  fMemo->setObjectName(QStringLiteral("Memo"));
  fPageControl->addTab(fMemo, QStringLiteral("Quelltext"));
  fListView = new QTreeWidget(fPageControl);
  fListView->setObjectName(QStringLiteral("ListView"));
  fListView->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Typ"), QStringLiteral("Beschreibung")});
  fListView->setRootIsDecorated(false);
  fListView->setColumnWidth(0, 120);
  fListView->setColumnWidth(1, 150);
  fListView->header()->setSectionsClickable(true);
  fListView->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d8d8d8; "
                                          "border-bottom: 1px solid #d8d8d8; }"));
  fListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(fListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
  // Mirrors the name of the current row into the hidden edit, from which CopyNameToClipboard takes
  // it. When no row is current the item is null and the edit becomes empty.
  connect(fListView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { fClipboardEdit->setText(item ? item->text(0) : QString()); });
  auto* copyAction = new QAction(QStringLiteral("Name -> Zwischenablage"), fListView);
  copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // Limits Ctrl+C to the list while it has the focus, so that the editor keeps its own copy
  // shortcut.
  copyAction->setShortcutContext(Qt::WidgetShortcut);
  connect(copyAction, &QAction::triggered, this, [this] { CopyNameToClipboard(); });
  auto* separator = new QAction(fListView);
  separator->setSeparator(true);
  auto* byName = new QAction(QStringLiteral("sortieren nach Name"), fListView);
  connect(byName, &QAction::triggered, this, [this] { SortBy(0); });
  auto* byType = new QAction(QStringLiteral("sortieren nach Typ"), fListView);
  connect(byType, &QAction::triggered, this, [this] { SortBy(1); });
  fListView->addActions({copyAction, separator, byName, byType});
  fPageControl->addTab(fListView, QStringLiteral("Variablen"));
  layout->addWidget(fPageControl, 1);

  fStatusPanel = new QLabel(this);
  fStatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  fStatusPanel->setFrameShape(QFrame::Panel);
  fStatusPanel->setFrameShadow(QFrame::Sunken);
  fStatusPanel->setMinimumHeight(fStatusPanel->fontMetrics().height() + 8);
  layout->addWidget(fStatusPanel);
  fClipboardEdit = new QLineEdit(this);
  fClipboardEdit->setObjectName(QStringLiteral("ClipboardEdit"));
  fClipboardEdit->hide();

  fButtonPanel = new QWidget(this);
  auto* buttons = new QHBoxLayout(fButtonPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  QPushButton* syntax = AddButton(QStringLiteral("&Syntax"), "SyntaxButton");
  QPushButton* restore = AddButton(QStringLiteral("Wiederherstellen"), "WiederherstellenButton");
  QPushButton* ok = AddButton(QStringLiteral("&OK"), "OKButton");
  QPushButton* cancel = AddButton(QStringLiteral("Abbrechen"), "AbbruchButton");
  buttons->addWidget(syntax);
  buttons->addWidget(restore);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addWidget(fButtonPanel);
  connect(syntax, &QPushButton::clicked, this, [this] { SyntaxCheck(); });
  connect(restore, &QPushButton::clicked, this, [this] { WiederherstellenButtonClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { AbbruchButtonClick(); });
}

// Copies the entries into rows once; later changes of the list show up only when it is set again.
// Null leaves the present rows standing.
void TScriptDatenForm::SetScriptDefinitionList(const TnoxDefinitionList* list)
{
  fScriptDefinitionList = list;
  if (!list)
    return;
  fListView->clear();
  for (const TnoxDefinition& entry : list->Items())
    new TVariableItem(fListView, {entry.name, entry._type, entry.description});
}

int TScriptDatenForm::Execute()
{
  // Checked before the dialog opens, because SyntaxCheck and RestoreBackup use the engine without
  // testing it.
  if (!fPascalScripter)
    throw ENoxError(QStringLiteral("PascalScripter = nil"));
  return exec();
}

void TScriptDatenForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored; loading the source again then would throw away the user's edits.
  if (event->spontaneous() || !fPascalScripter)
    return;
  // The same form can be shown again, and a flag left from the last closing would let Esc skip the
  // question about changes.
  fClosing = false;
  fMemo->setPlainText(fPascalScripter->Source());
  // Taken from the editor and not from the engine, because the editor turns every line break into
  // a plain newline. A source with CR LF would otherwise differ from the editor's text without any
  // edit, and Cancel would ask for nothing.
  fBackupText = fMemo->toPlainText();
  SortBy(0);
}

// sortItems also sets the tree's sort column, which TVariableItem reads when comparing. The order
// stays ascending, so a second click on the same header does not reverse it.
void TScriptDatenForm::SortBy(int column)
{
  fColumnToSort = column;
  fListView->sortItems(column, Qt::AscendingOrder);
}

void TScriptDatenForm::CopyNameToClipboard()
{
  QGuiApplication::clipboard()->setText(fClipboardEdit->text());
}

void TScriptDatenForm::PascalScripterCompileError(const QString&, int line, int column)
{
  // With the variables page in front the editor is hidden and the cursor stays put; SyntaxCheck
  // still shows the message in the status panel.
  if (!fMemo->isVisible() || !fMemo->isEnabled())
    return;
  fMemo->GotoPosition(line - 1, column);
  fMemo->setFocus();
}

// The engine keeps the editor's text even when compiling fails, so a caller that gives up has to
// restore the backup. The error handler is installed before Compile, which reports the position
// through it; the exception brings the text for the status panel.
bool TScriptDatenForm::SyntaxCheck()
{
  fPascalScripter->SetSource(fMemo->toPlainText());
  fPascalScripter->SetCompileErrorHandler(
      [this](const QString& message, int line, int column) { PascalScripterCompileError(message, line, column); });
  try {
    fPascalScripter->Compile();
  } catch (const EScriptError& error) {
    fStatusPanel->setText(error.Message());
    return false;
  }
  fStatusPanel->setText(QStringLiteral("Syntax OK"));
  return true;
}

// Resets editor, engine and status together, so that no message about the discarded text remains.
void TScriptDatenForm::RestoreBackup()
{
  fMemo->setPlainText(fBackupText);
  fPascalScripter->SetSource(fBackupText);
  fStatusPanel->clear();
}

void TScriptDatenForm::OKButtonClick()
{
  if (SyntaxCheck()) {
    accept();
    return;
  }
  // Answering no keeps the dialog open with the faulty text, ready for correction.
  if (!noxFormServices().AskYesNo(
          QStringLiteral("Syntax Error in Script: Trotzdem schließen? (Wird nicht gespeichert)"),
          QStringLiteral("Syntax Error in Script")))
    return;
  RestoreBackup();
  fClosing = true;
  // Calls the base class by name: the dialog ends as cancelled without passing through the
  // override that asks about changes.
  QDialog::reject();
}

void TScriptDatenForm::AbbruchButtonClick()
{
  // Only a text that differs from the backup raises the question; answering no returns to the
  // editor with the edits intact.
  if (fMemo->toPlainText() != fBackupText) {
    if (!noxFormServices().AskYesNo(QStringLiteral("Änderungen verwerfen?"), QStringLiteral("Schließen")))
      return;
    fPascalScripter->SetSource(fBackupText);
  }
  fClosing = true;
  QDialog::reject();
}

// Without an engine there is no script to compare, so the dialog closes at once.
void TScriptDatenForm::reject()
{
  // Esc and the window's close button ask like "Abbrechen"
  if (fClosing || !fPascalScripter) {
    QDialog::reject();
    return;
  }
  AbbruchButtonClick();
}

void TScriptDatenForm::WiederherstellenButtonClick()
{
  // The dialog stays open and the backup is kept, so this can be repeated after further edits.
  if (noxFormServices().AskYesNo(QStringLiteral("Änderungen rückgängig machen?"), QStringLiteral("Wiederherstellen")))
    RestoreBackup();
}
