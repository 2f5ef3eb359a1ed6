/*
 * Joins a window to its Pascal script and its remembered position. The constructor creates the
 * engine, the script's query object and the script action; InitBasisForm then publishes the
 * controls and the vocabulary, loads the source and places the window. ExecuteScriptRoutine
 * compiles and runs one routine, and the script answers through scriptOK and scriptHandled, which
 * the engine and the window share. Editing goes from ScriptActionExecute to SaveScript, which adds
 * a row to the table that NewestStoredScript reads.
 */
#include "framework/forms/noxBasisForm.h"

#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxDBOptionLabel.h"
#include "framework/controls/TnoxDBText.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxLabel.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxOptionLabel.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/controls/noxControlScriptClasses.h"
#include "framework/controls/noxHeaderCaptions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormPosition.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScriptObjects.h"
#include "framework/script/noxScripterClass.h"
#include "framework/util/noxTypes.h"
#include "platform/script/TScriptEngine.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QPushButton>

#include <array>

namespace {

// Pairs a word for the editor's list with the test that recognises the control class.
struct TScriptableKind
{
  const char* Word;
  bool (*Is)(QObject*);
};

// Wraps the cast in a plain function, so that kControlKinds can hold one pointer for each class.
template <class T>
bool IsKind(QObject* object)
{
  return qobject_cast<T*>(object) != nullptr;
}

// Tested in this order: the first kind that fits names the component in the editor's list.
const std::array<TScriptableKind, 11> kControlKinds{{
    {"Edit", IsKind<TnoxEdit>},
    {"ComboBox", IsKind<TnoxComboBox>},
    {"SearchList", IsKind<TnoxSearchList>},
    {"RadioGroup", IsKind<TnoxRadioGroup>},
    {"Label", IsKind<TnoxLabel>},
    {"OptionLabel", IsKind<TnoxOptionLabel>},
    {"DBOptionLabel", IsKind<TnoxDBOptionLabel>},
    {"DBLabel", IsKind<TnoxDBLabel>},
    {"DBText", IsKind<TnoxDBText>},
    {"Memo", IsKind<TnoxMemo>},
    {"CheckBox", IsKind<TnoxCheckBox>},
}};

// Gives null when no kind fits, and RegisterScriptableComponents then leaves the component out.
const char* KindWord(QObject* object)
{
  for (const TScriptableKind& kind : kControlKinds)
    if (kind.Is(object))
      return kind.Word;
  return nullptr;
}

} // namespace

TnoxBasisForm::TnoxBasisForm(QWidget* parent)
    : QDialog(parent), fScripter(std::make_unique<TnoxScripterClass>(QString())),
      fUserQuery(std::make_unique<TnoxScriptQuery>())
{
  fScriptAction = new TnoxAction(QStringLiteral("Script..."), this);
  fScriptAction->setObjectName(QStringLiteral("ScriptAction"));
  fScriptAction->SetScriptName(QStringLiteral("ScriptAction"));
  fScriptAction->SetScriptDescription(QStringLiteral("Öffnet das Scriptbearbeitungsfenster"));
  fScriptAction->SetScriptable(true);
  connect(fScriptAction, &QAction::triggered, this, [this] { ScriptActionExecute(); });
  fScriptButton = new QPushButton(fScriptAction->text(), this);
  fScriptButton->setObjectName(QStringLiteral("ScriptButton"));
  connect(fScriptButton, &QPushButton::clicked, fScriptAction, &QAction::trigger);
  connect(fScriptAction, &QAction::changed, fScriptButton,
          [this] { fScriptButton->setEnabled(fScriptAction->isEnabled()); });
  // compile errors outside the editor open no dialog of their own; the caller reports them
  PascalScripter().SetCompileErrorHandler([](const QString&, int, int) {});
  PascalScripter().SetMessageHandler([this](const QString& text) { ShowMessage(text); });
  KeepCaptionsWholeIn(*this);
}

TnoxBasisForm::~TnoxBasisForm()
{
  // A window that never finished InitBasisForm leaves the stored position alone.
  if (fInitialised)
    StoreFormPosition(*this, ScriptName());
}

QString TnoxBasisForm::ScriptNameOf(const QString& componentName)
{
  static const QRegularExpression versionSuffix(QStringLiteral("V[1-9]$"));
  // Exactly one digit from 1 to 9 counts: "KundenV2" becomes "Kunden", while "KundenV12" and
  // "KundenV0" stay whole. The match is therefore two characters long, which is what gets cut off.
  if (componentName.contains(versionSuffix))
    return componentName.left(componentName.size() - 2);
  return componentName;
}

TScriptEngine& TnoxBasisForm::PascalScripter()
{
  return fScripter->PascalScripter();
}

void TnoxBasisForm::InitBasisForm()
{
  RegisterScriptableComponents();
  RegisterVocabulary();
  LoadScript();
  FFormCaption = windowTitle();
  LoadFormPosition(ScriptName(), FFormLeft, FFormTop);
  // Both fields start at -1; if either is still negative, no move is made and Qt places the
  // window.
  if (FFormLeft >= 0 && FFormTop >= 0)
    PlaceFormInside(*this, QPoint(FFormLeft, FFormTop));
  // Set last, because the destructor takes it as the sign that the position may be stored.
  fInitialised = true;
}

void TnoxBasisForm::RegisterScriptableComponents()
{
  // The search is recursive, so controls nested in panels or tabs are found too. Components
  // created after this call are not published, unless the window passes them to AddScriptObject
  // itself.
  const QList<QObject*> components = findChildren<QObject*>();
  for (QObject* component : components) {
    // Actions are handled first and always leave the loop here, scriptable or not, as
    // kControlKinds has no entry for them.
    if (auto* action = qobject_cast<TnoxAction*>(component)) {
      if (action->Scriptable()) {
        fScriptDefinitionList.AddDefinition(QStringLiteral("Action"), action->ScriptName(),
                                            action->ScriptDescription());
        AddScriptObject(action->ScriptName(), action);
      }
      continue;
    }
    const char* word = KindWord(component);
    // TnoxScriptable is a second base beside the Qt class and not a QObject, so qobject_cast
    // cannot reach it and dynamic_cast is needed.
    auto* scriptable = dynamic_cast<TnoxScriptable*>(component);
    if (!word || !scriptable || !scriptable->Scriptable())
      continue;
    fScriptDefinitionList.AddDefinition(QString::fromLatin1(word), scriptable->ScriptName(),
                                        scriptable->ScriptDescription());
    AddScriptObject(scriptable->ScriptName(), component);
  }
}

void TnoxBasisForm::RegisterVocabulary()
{
  TScriptEngine& engine = PascalScripter();
  engine.AddObject(QStringLiteral("Query"), noxQueryScriptClass(), fUserQuery.get());
  AddScriptObject(QStringLiteral("ScriptButton"), fScriptButton);
  // Passed by address: what the script assigns to OK or Handled lands in the window's fields, and
  // the reset in ExecuteScriptRoutine reaches the script. The fields must therefore live as long
  // as the engine may run.
  engine.AddVariable(QStringLiteral("OK"), &scriptOK);
  engine.AddVariable(QStringLiteral("Handled"), &scriptHandled);
  // Both names are read once, at registration, and are empty without a session; IsMemberOf below
  // asks the session at each call.
  engine.AddConstant(QStringLiteral("username"), TScriptValue(noxGlobals ? noxGlobals->Username() : QString()));
  engine.AddConstant(QStringLiteral("computername"), TScriptValue(noxGlobals ? noxGlobals->Computername() : QString()));
  engine.AddFunction(
      QStringLiteral("IsMemberOf"), 1,
      [](TScriptArgs& args) { return TScriptValue(noxGlobals && noxGlobals->IsMemberOf(args[0].ToString())); },
      TScriptType(TScriptTypeKind::Boolean));
  engine.AddFunction(
      QStringLiteral("MessageYesNo"), 1,
      [](TScriptArgs& args) {
        // The script gets an integer, 1 for Yes and 0 for No, not a boolean.
        return TScriptValue(noxFormServices().AskYesNo(args[0].ToString(), QStringLiteral("Information")) ? 1 : 0);
      },
      TScriptType(TScriptTypeKind::Integer));
}

void TnoxBasisForm::AddScriptObject(const QString& name, QObject* object)
{
  PascalScripter().AddObject(name, noxScriptClassFor(object), object);
}

void TnoxBasisForm::AddUserProperty(const QString& name)
{
  // GetUserVar compares in lower case, so the key is lowered once here, while the engine gets the
  // name as written.
  const QString key = name.toLower();
  PascalScripter().AddFunction(name, 0, [this, key](TScriptArgs&) { return GetUserVar(key); });
}

// An override should answer its own names and hand the rest to this method, which knows the two
// flags and ends the run for anything else.
TScriptValue TnoxBasisForm::GetUserVar(const QString& name)
{
  if (name == QLatin1String("ok"))
    return TScriptValue(scriptOK);
  if (name == QLatin1String("handled"))
    return TScriptValue(scriptHandled);
  const QString text = QStringLiteral("Unbekannte Variable in Script:") + name;
  ShowMessage(text);
  throw ENoxError(text);
}

void TnoxBasisForm::SetUserVar(const QString& name, const TScriptValue& value)
{
  // Only the two flags can be written; any other name is reported as read-only and raises an
  // error.
  if (name == QLatin1String("ok")) {
    scriptOK = value.ToBoolean();
    return;
  }
  if (name == QLatin1String("handled")) {
    scriptHandled = value.ToBoolean();
    return;
  }
  const QString text = QStringLiteral("Schreibgeschützte Variable in Script:") + name;
  ShowMessage(text);
  throw ENoxError(text);
}

void TnoxBasisForm::ShowMessage(const QString& text) const
{
  noxFormServices().ShowMessage(text);
}

bool TnoxBasisForm::ExecuteScriptRoutine(const QString& routineName)
{
  // Both flags are reset before each run, so that an answer left by an earlier routine cannot
  // decide this one.
  scriptOK = true;
  scriptHandled = false;
  RunStep(
      [&] {
        TScriptEngine& engine = PascalScripter();
        try {
          // Compiling comes before the lookup, so a faulty script is reported even when it lacks
          // the routine asked for.
          engine.Compile();
          if (engine.RoutineExists(routineName))
            engine.Run(routineName);
        } catch (const EScriptError& error) {
          // the message as the script engine wrote it; its what() would add line and column
          throw ENoxError(error.Message());
        }
      },
      QStringLiteral("Fehler beim Verarbeiten der Scriptroutine ") + routineName + QStringLiteral(" in Formular ")
          + objectName() + QStringLiteral(":\n"));
  return scriptOK;
}

QString TnoxBasisForm::NewestStoredScript() const
{
  // the plain name or the name with one version digit; the highest ScriptID is the current version
  const QString name = ScriptName();
  // The name is escaped so that its characters match literally. For "Kunden" the pattern is
  // ^KundenV[1-9]$, which ignores case and accepts "KUNDENV2" but not "KUNDENV12".
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT Script FROM Script WHERE Form = ? OR Form::text ~* ? ORDER BY ScriptID DESC LIMIT 1"),
      {QVariant(name),
       QVariant(QString(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral("V[1-9]$")))});
  // No row gives an empty text, which LoadScript replaces with the template.
  return query.next() ? query.value(0).toString() : QString();
}

QString TnoxBasisForm::ScriptTemplate() const
{
  const QStringList lines{QStringLiteral("// Scriptcode für: ") + ScriptName(),
                          QString(),
                          QStringLiteral("procedure onInit;"),
                          QStringLiteral("begin"),
                          QStringLiteral("end;"),
                          QString(),
                          QStringLiteral("procedure onShow;"),
                          QStringLiteral("begin"),
                          QStringLiteral("end;"),
                          QString()};
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TnoxBasisForm::LoadScript()
{
  QString source;
  RunStep([&] { source = NewestStoredScript(); });
  if (source.trimmed().isEmpty())
    source = ScriptTemplate();
  PascalScripter().SetSource(source);
}

bool TnoxBasisForm::SaveScript()
{
  // Compiling first keeps a source that does not compile out of the table.
  TScriptEngine& engine = PascalScripter();
  try {
    engine.Compile();
  } catch (const EScriptError&) {
    return false; // the editor has shown the compile status
  }
  return RunStep(
      [&] {
        // A change in leading or trailing blanks alone makes no new version. With nothing stored
        // yet the comparison is against an empty text, so even the untouched template is inserted.
        if (NewestStoredScript().trimmed() == engine.Source().trimmed())
          return;
        // Rows are added and not updated, so older versions stay in the table.
        noxGlobals->Run(QStringLiteral("INSERT INTO Script (Form, Script) VALUES (?, ?)"),
                        {QVariant(ScriptName().toUpper()), QVariant(engine.Source())});
      },
      QStringLiteral("Das Script wurde nicht gespeichert.\n\n"));
}

void TnoxBasisForm::ScriptActionExecute()
{
  TScriptEngine& engine = PascalScripter();
  const bool confirmed = noxFormServices().EditScript(this, engine, fScriptDefinitionList);
  // Puts the quiet handler back whatever the editor installed, and does so before SaveScript
  // compiles again.
  engine.SetCompileErrorHandler([](const QString&, int, int) {});
  if (confirmed)
    SaveScript();
}

bool TnoxBasisForm::ExecuteSQL(const QString& sql)
{
  try {
    noxGlobals->Run(sql);
    return true;
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(QString(), error);
    // Raised again with its original type, so the caller's remaining steps do not run; false is
    // never returned.
    throw;
  }
}

void TnoxBasisForm::SetAdminActionPermissions()
{
  const QList<TnoxAction*> actions = findChildren<TnoxAction*>();
  // Actions that are not scriptable keep their permission. SetPermitted brings back the enabled
  // state last asked for, so a granted action can still be disabled.
  for (TnoxAction* action : actions)
    if (action->Scriptable())
      action->SetPermitted(true);
}

int TnoxBasisForm::RadZeile(const QWheelEvent* event, int row, int count)
{
  // One event moves one row, however large its delta. With 5 rows, row 4 stays at 4 because 5 < 5
  // fails; an empty list with row -1 stays at -1 because 0 < 0 fails.
  if (event->angleDelta().y() < 0 && row + 1 < count)
    return row + 1;
  if (event->angleDelta().y() > 0 && row > 0)
    return row - 1;
  return row;
}
