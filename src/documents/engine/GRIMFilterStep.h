#pragma once
// The filter step of a query-engine run started by hand: the filter dialog that belongs to the
// definition's context (or the flexible filter of a free statement) is shown, and the chosen
// condition is merged into the statement. Dispatch-list contexts also mark the prolonged
// engagements of the selection.
//
// The dialogs are found in a registry keyed by context name. The master-data dialogs ("Betreiber",
// "Theater", "Film", "Ort", "Kontakt") are registered here; every other area registers the dialogs
// of its contexts. A context the program knows whose dialog is not registered yet does not run.

#include "documents/engine/GRIMStatement.h"
#include "framework/filter/FilterFormUnit.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>

class QWidget;

// What the filter step reads of a definition.
struct TGRIMFilterDefinition
{
  int ID = 0;
  int ContextID = 0;
  QString ContextName;
  bool UseFilter = false;
  QString FilterXML;
  bool UseXLSX = false;
  bool UseXlSXTemplate = false;
  bool XlSXTemplateNeedsActivation = false;
};

// One context's filter dialog: how to make it, how to tell a kept instance of it, and which of its
// clauses the definition's condition is joined with.
struct TGRIMFilterDialog
{
  std::function<TFilterForm*(QWidget* parent)> Create;
  std::function<bool(const TFilterForm& dialog)> IsInstance;
  std::function<QString(TFilterForm& dialog)> Where;
};

// A dialog of class T; its clause is GetSQLWhere unless `where` reads another one.
template <class T>
TGRIMFilterDialog GRIMFilterDialogOf(std::function<QString(T&)> where = {})
{
  TGRIMFilterDialog entry;
  entry.Create = [](QWidget* parent) -> TFilterForm* { return new T(parent); };
  entry.IsInstance = [](const TFilterForm& dialog) { return qobject_cast<const T*>(&dialog) != nullptr; };
  entry.Where = [where](TFilterForm& dialog) { return where ? where(static_cast<T&>(dialog)) : dialog.GetSQLWhere(); };
  return entry;
}

class TGRIMFilterDialogs
{
public:
  // The program's registry, with the master-data dialogs registered.
  static TGRIMFilterDialogs& Instance();

  // Replaces an earlier registration of the same name.
  void Register(const QString& contextName, TGRIMFilterDialog dialog);
  void Unregister(const QString& contextName);
  // The registered dialog of the context (names compared exactly); none when not registered.
  const TGRIMFilterDialog* Find(const QString& contextName) const;

  // The context names that have a filter dialog in the program, registered or not.
  static const QStringList& KnownContexts();
  // "Versandliste" and "Rücklaufliste".
  static bool IsDispatchList(const QString& contextName);

private:
  std::map<QString, TGRIMFilterDialog> fDialogs;
};

// Registers the dialogs of the master-data contexts; Instance() calls it once.
void RegisterMasterdataFilterDialogs(TGRIMFilterDialogs& registry);

// The step itself. One instance (the module's) keeps the last filter dialog between runs, so a
// second run of the same context offers the last criteria again.
class TGRIMFilterStep
{
public:
  explicit TGRIMFilterStep(QWidget* dialogParent = nullptr);
  ~TGRIMFilterStep();
  TGRIMFilterStep(const TGRIMFilterStep&) = delete;
  TGRIMFilterStep& operator=(const TGRIMFilterStep&) = delete;

  // The program's step; it and its dialog are freed when the application object goes.
  static TGRIMFilterStep& Instance();

  // Shows the filter dialog of the definition and merges its condition into `statement` (whose
  // parts are split afresh at the end). False when the user cancelled, when the definition may not
  // run yet (an imported XLSX template not activated, a context whose dialog is not registered),
  // true otherwise, also when there is no dialog. A failing prolongation marking rolls back whole
  // and raises.
  bool DoFilter(const TGRIMFilterDefinition& definition, TGRIMStatement& statement);

  // The kept dialog; none after a run without dialog.
  TFilterForm* KeptDialog() const { return fDialog.data(); }
  // Folder of the saved flexible filters: FlexiFilters in the user temp folder.
  static QString FlexiFilterFolder();

  // Replaces showing the dialog modally: returns whether it ended with OK. Without it, silent mode
  // shows no dialog and the step ends as cancelled.
  std::function<bool(TFilterForm& dialog)> ShowDialog;

private:
  TFilterForm* KeepDialog(const TGRIMFilterDialog& entry);
  TFilterForm* NewFlexiFilter(const TGRIMFilterDefinition& definition);
  bool Show(TFilterForm& dialog);
  void SaveFlexiFilter(int id, const TFilterForm& dialog) const;

  void FreeDialog();

  QWidget* fParent;
  QPointer<TFilterForm> fDialog;
};

// Within one transaction: every engagement of qryEinsatz that `where` (a clause beginning with
// WHERE) selects loses its prolongation mark, and those fnProlongiert reports as prolonged and
// that are not cancelled get it again. Any failure rolls both updates back and raises.
void MarkProlongiert(const QString& where);

// The two-line refusal for a definition whose imported XLSX template is not activated.
QString XLSXActivationMessage();
