/*
 * Lets the user narrow a definition's SQL statement in a dialog before it is executed.
 * TGRIMQuery::DoFilter hands a copy of the statement to TGRIMFilterStep, which opens either the
 * dialog registered for the context name or the flexible filter built from the definition's XML,
 * and merges its clause into the copy. The query takes the result over only when the step
 * succeeded. At most one dialog is kept in fDialog between runs. A context dialog has to be
 * registered by name before the step looks for it.
 */
#include "documents/engine/GRIMFilterStep.h"

#include "documents/engine/GRIMQueryUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/filter/FlexiFilterFormUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/FilmFilterFormUnit.h"
#include "masterdata/KontaktFilterUnit.h"
#include "masterdata/KonzernFilterUnit.h"
#include "masterdata/OrtFilterFormUnit.h"
#include "shell/DatabaseErrorUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace {

bool IsContextDefinition(const TGRIMFilterDefinition& definition)
{
  // Both 0 and 100 mean that no context dialog is used. Such a definition goes on to the flexible
  // filter, if it has one.
  return definition.ContextID != 0 && definition.ContextID != 100;
}

// Step for a context definition: the dialog's clause joined to the stored condition.
void MergeContextWhere(TGRIMStatement& statement, const QString& dialogWhere)
{
  statement.SQLWhere = CombineWhere(statement.SQLWhere, dialogWhere);
  if (!statement.SQLWhere.isEmpty()) {
    // The keyword is taken off because the next line puts it in itself, otherwise it would stand
    // there twice. SQLWhere keeps the bare condition. The blank at the end separates it from the
    // GROUP BY or ORDER BY that follows.
    statement.SQLWhere = WithoutLeadingWhere(statement.SQLWhere);
    statement.SQL = statement.SQLSelect + QStringLiteral(" WHERE ") + statement.SQLWhere + QLatin1Char(' ');
  }
  statement.SQL += statement.SQLGroupBy + statement.SQLOrderBy;
}

// Step for a free statement: the flexible filter's clause at the marker, or joined to its WHERE.
void MergeFlexiWhere(TGRIMStatement& statement, TFilterForm& dialog)
{
  const QString dialogWhere = dialog.GetSQLWhere();
  // A marker has priority: the clause then goes exactly there, and the statement is not taken
  // apart.
  if (HasFilterMarker(statement.SQL)) {
    statement.SQL = ReplaceFilterMarker(statement.SQL, dialogWhere);
  } else {
    QString select;
    QString where;
    QString orderBy;
    QString groupBy;
    SplitSQL(statement.SQL, select, where, orderBy, groupBy);
    where = CombineWhere(where, dialogWhere);
    statement.SQL = select;
    // Joined in the order SQL demands, WHERE, GROUP BY, ORDER BY, although SplitSQL returns the
    // last two the other way round. Empty parts add no blank.
    for (const QString* part : {&where, &groupBy, &orderBy})
      if (!part->isEmpty())
        statement.SQL += QLatin1Char(' ') + *part;
  }
  // Comes last, so that parameters in the stored statement and in the clause just merged both get
  // the dialog's values.
  statement.SQL =
      ReplaceFilterParams(statement.SQL, [&dialog](const QString& name) { return dialog.GetParamByName(name); });
}

} // namespace

// ---- registry ----------------------------------------------------------------------------------

TGRIMFilterDialogs& TGRIMFilterDialogs::Instance()
{
  // Filled on first use. The registration gets the object as an argument, since calling Instance()
  // from within this initialisation would enter it a second time.
  static TGRIMFilterDialogs registry = [] {
    TGRIMFilterDialogs r;
    RegisterMasterdataFilterDialogs(r);
    return r;
  }();
  return registry;
}

void TGRIMFilterDialogs::Register(const QString& contextName, TGRIMFilterDialog dialog)
{
  // A second registration under the same name replaces the first.
  fDialogs[contextName] = std::move(dialog);
}

void TGRIMFilterDialogs::Unregister(const QString& contextName)
{
  fDialogs.erase(contextName);
}

const TGRIMFilterDialog* TGRIMFilterDialogs::Find(const QString& contextName) const
{
  const auto it = fDialogs.find(contextName);
  // The pointer refers to the registry's own entry, so it must not be kept beyond an Unregister of
  // that name. Null means that no dialog is registered.
  return it == fDialogs.end() ? nullptr : &it->second;
}

const QStringList& TGRIMFilterDialogs::KnownContexts()
{
  // A name listed here without a registered dialog stops the run with a message, while a name not
  // listed runs without a filter. The comparison is exact, including case.
  static const QStringList names = {
      QStringLiteral("Einsatz"),        QStringLiteral("Betreiber"),     QStringLiteral("Theater"),
      QStringLiteral("Buchhaltung"),    QStringLiteral("Film"),          QStringLiteral("Lizenzabrechnung"),
      QStringLiteral("Versandliste"),   QStringLiteral("Rücklaufliste"), QStringLiteral("Zahlungseingang"),
      QStringLiteral("Zahlung"),        QStringLiteral("Ort"),           QStringLiteral("Boxoffice"),
      QStringLiteral("Reklameversand"), QStringLiteral("Kontakt")};
  return names;
}

bool TGRIMFilterDialogs::IsDispatchList(const QString& contextName)
{
  // For these two contexts DoFilter also sets the prolongation marks in the database.
  return contextName == QStringLiteral("Versandliste") || contextName == QStringLiteral("Rücklaufliste");
}

void RegisterMasterdataFilterDialogs(TGRIMFilterDialogs& registry)
{
  // Operators and cinemas share the network dialog, each with the clause of its own list.
  registry.Register(QStringLiteral("Betreiber"), GRIMFilterDialogOf<TKonzernFilterForm>(
                                                     [](TKonzernFilterForm& d) { return d.SQLWhereBetreiber(); }));
  registry.Register(QStringLiteral("Theater"),
                    GRIMFilterDialogOf<TKonzernFilterForm>([](TKonzernFilterForm& d) { return d.SQLWhereTheater(); }));
  registry.Register(QStringLiteral("Film"), GRIMFilterDialogOf<TFilmFilterForm2>());
  registry.Register(QStringLiteral("Ort"), GRIMFilterDialogOf<TOrtFilterForm>());
  registry.Register(QStringLiteral("Kontakt"), GRIMFilterDialogOf<TKontaktFilterForm>());
}

// ---- the step ----------------------------------------------------------------------------------

TGRIMFilterStep::TGRIMFilterStep(QWidget* dialogParent) : fParent(dialogParent) {}

TGRIMFilterStep::~TGRIMFilterStep()
{
  // The step owns the dialog it keeps, also when there is no parent to delete it.
  FreeDialog();
}

TGRIMFilterStep& TGRIMFilterStep::Instance()
{
  static TGRIMFilterStep* step = nullptr;
  if (!step) {
    // Created on the heap so that the post routine can delete it in time. A static object would
    // live until after main and outlast the application object.
    step = new TGRIMFilterStep();
    // Widgets must go before the application object does: the post routines run first thing.
    qAddPostRoutine([] {
      delete step;
      step = nullptr;
    });
  }
  return *step;
}

QString TGRIMFilterStep::FlexiFilterFolder()
{
  return QDir(GetUserTempFolder()).filePath(QStringLiteral("FlexiFilters"));
}

void TGRIMFilterStep::FreeDialog()
{
  // Harmless without a dialog, as deleting null does nothing.
  delete fDialog.data();
  fDialog.clear();
}

TFilterForm* TGRIMFilterStep::KeepDialog(const TGRIMFilterDialog& entry)
{
  // A kept dialog of the right kind is shown again with the state it still has. One of another
  // kind is freed before the new one is created.
  if (fDialog && entry.IsInstance(*fDialog))
    return fDialog.data();
  FreeDialog();
  fDialog = entry.Create(fParent);
  return fDialog.data();
}

TFilterForm* TGRIMFilterStep::NewFlexiFilter(const TGRIMFilterDefinition& definition)
{
  // The form depends on the definition's filter, so it is built anew each time instead of being
  // reused.
  FreeDialog();
  auto* dialog = new TFlexiFilterForm(fParent);
  fDialog = dialog;
  QString filter = definition.FilterXML;
  if (definition.ID >= 1) {
    // The filter as the user last confirmed it in this program run.
    QFile saved(QDir(FlexiFilterFolder()).filePath(QString::number(definition.ID) + QStringLiteral(".xml")));
    // If no saved file can be opened, the filter stored in the definition stays in use.
    // Definitions with an ID below 1 have no file of their own.
    if (saved.open(QIODevice::ReadOnly))
      filter = QString::fromUtf8(saved.readAll());
  }
  dialog->FilterXML = filter.split(QLatin1Char('\n'));
  return dialog;
}

bool TGRIMFilterStep::Show(TFilterForm& dialog)
{
  // A ShowDialog callback takes the place of exec() and also works in silent mode, so the refusal
  // applies only without one.
  if (!ShowDialog && noxGlobals && noxGlobals->SilentMode) {
    // No dialog opens in silent mode: the run ends as if the user had cancelled.
    noxFormServices().ShowMessage(QStringLiteral("Der Filterdialog kann im stillen Modus nicht angezeigt werden."));
    return false;
  }
  const bool ok = ShowDialog ? ShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
  // Works off pending events, such as the repainting after the dialog closed, before the run goes
  // on.
  if (ok)
    QCoreApplication::processEvents();
  return ok;
}

void TGRIMFilterStep::SaveFlexiFilter(int id, const TFilterForm& dialog) const
{
  const QString folder = FlexiFilterFolder();
  if (!QDir().mkpath(folder))
    throw ENoxError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder));
  // QSaveFile replaces the old file only on commit, so a failed write leaves the last confirmed
  // filter intact. Line breaks and UTF-8 have to match what NewFlexiFilter reads.
  QSaveFile file(QDir(folder).filePath(QString::number(id) + QStringLiteral(".xml")));
  if (!file.open(QIODevice::WriteOnly) || file.write(dialog.FilterXML.join(QLatin1Char('\n')).toUtf8()) < 0
      || !file.commit())
    throw ENoxError(QStringLiteral("Der Filter kann nicht gespeichert werden: %1").arg(file.errorString()));
}

// True means the run may go on, also when there was nothing to filter and the statement is
// unchanged. False means a cancel or a reason already shown, an exception a technical failure.
bool TGRIMFilterStep::DoFilter(const TGRIMFilterDefinition& definition, TGRIMStatement& statement)
{
  // Checked first, so that the user does not fill in a filter for a run that is refused anyway.
  if (definition.UseXLSX && definition.UseXlSXTemplate && definition.XlSXTemplateNeedsActivation) {
    noxFormServices().ShowMessage(XLSXActivationMessage());
    return false;
  }

  if (IsContextDefinition(definition)) {
    const TGRIMFilterDialog* entry = TGRIMFilterDialogs::Instance().Find(definition.ContextName);
    if (!entry) {
      if (TGRIMFilterDialogs::KnownContexts().contains(definition.ContextName)) {
        noxFormServices().ShowMessage(
            QStringLiteral("Der Filterdialog für den Kontext \"%1\" ist noch nicht verfügbar.")
                .arg(definition.ContextName));
        return false;
      }
      // A context without any known dialog runs unfiltered, and a dialog left from an earlier
      // definition is released.
      FreeDialog();
      return true;
    }
    TFilterForm* dialog = KeepDialog(*entry);
    if (!Show(*dialog))
      return false;
    const QString dialogWhere = entry->Where(*dialog);
    // The marks are written before the statement is merged and run, so that its rows can already
    // show them. If this throws, the run does not start.
    if (TGRIMFilterDialogs::IsDispatchList(definition.ContextName))
      MarkProlongiert(dialogWhere);
    MergeContextWhere(statement, dialogWhere);
  } else if (definition.UseFilter && !definition.FilterXML.isEmpty()) {
    TFilterForm* dialog = NewFlexiFilter(definition);
    if (!Show(*dialog))
      return false;
    // Reached only after a confirmed dialog, so a cancel keeps the previously saved filter.
    if (definition.ID > 0)
      SaveFlexiFilter(definition.ID, *dialog);
    MergeFlexiWhere(statement, *dialog);
  } else {
    FreeDialog();
    return true;
  }
  // The merge changed SQL, so the parts are split again to agree with it before the query takes
  // them over.
  statement.Split();
  return true;
}

bool TGRIMQuery::DoFilter()
{
  // A copy, so that a cancel or an error leaves the query's own statement as it was. In both
  // initialisers the values have to follow the member order of the struct.
  TGRIMStatement statement{SQL, {}, {}, {}, {}};
  statement.Split();
  const TGRIMFilterDefinition definition{ID,        ContextID(), ContextName(),   UseFilter,
                                         FilterXML, UseXLSX,     UseXlSXTemplate, XlSXTemplateNeedsActivation};
  bool done = false;
  try {
    done = TGRIMFilterStep::Instance().DoFilter(definition, statement);
  } catch (const std::exception& error) {
    ErrorMessage = DatabaseErrorText(error);
    noxFormServices().ShowDatabaseError(QString(), error);
    // The error was shown here, so callers need not show it again.
    ErrorShown = true;
    return false;
  }
  if (!done) {
    // the user cancelled the dialog, or the step said why the definition cannot run yet
    ErrorMessage = QStringLiteral("Die Vorlage wurde ohne Filterauswahl nicht ausgeführt.");
    ErrorShown = true;
    return false;
  }
  SQL = statement.SQL;
  SQLSelect = statement.SQLSelect;
  SQLWhere = statement.SQLWhere;
  SQLGroupBy = statement.SQLGroupBy;
  SQLOrderBy = statement.SQLOrderBy;
  return true;
}

// ---- prolongation marks ------------------------------------------------------------------------

void MarkProlongiert(const QString& where)
{
  const QString condition = WithoutLeadingWhere(where);
  // A mass update never runs without a condition.
  if (condition.isEmpty())
    throw ENoxError(QStringLiteral("Die Prolongationen können ohne Auswahl der Einsätze nicht markiert werden."));
  // The condition is the user's: it is only read, and the rows it found are written by key.
  const QString keys =
      KeyArray(ReadOnlyKeys(QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE ") + BracketedCondition(condition)));
  // Opened only after the keys were read, so both updates work on the same fixed set of rows.
  TTransactionScope transaction(*noxGlobals);
  // All selected rows are cleared first, then the matching ones set, which also removes marks that
  // no longer apply. With keys 5, 7 and 9 and only 7 fulfilling the condition, all three go to 0
  // and then 7 to 1. One transaction covers both, so others do not see the state in between.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Prolongiert = 0 WHERE EinsatzID = ANY(?::integer[])"), {keys});
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Prolongiert = 1 WHERE EinsatzID = ANY(?::integer[]) "
                                "AND fnProlongiert(TBNr, TBWoche, TBJahr) > 0 AND Stornodatum IS NULL"),
                 {keys});
  transaction.Commit();
}

QString XLSXActivationMessage()
{
  return QStringLiteral("Sie haben eine XLSX Vorlage aus einer externen Datei importiert.") + QStringLiteral("\n\n")
         + QStringLiteral("Bitte aktivieren Sie die XLSX Vorlage erst unter Bearbeiten/XLSX/Aktiveren.");
}
