#include "framework/script/noxScriptObjects.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "platform/script/TScriptClass.h"

#include <QtCore/QVariant>
#include <QtGui/QAction>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QWidget>

namespace {

QObject* Self(void* self)
{
  return static_cast<QObject*>(self);
}

// The Qt property that holds what the script calls the control's text or caption.
const char* TextProperty(const QObject* object)
{
  if (qobject_cast<const QPlainTextEdit*>(object))
    return "plainText";
  if (qobject_cast<const QGroupBox*>(object))
    return "title";
  if (qobject_cast<const QComboBox*>(object))
    return "currentText";
  return "text";
}

TScriptValue FromVariant(const QVariant& value)
{
  if (value.isNull() || !value.isValid())
    return TScriptValue::Null();
  switch (value.metaType().id()) {
  case QMetaType::Bool: return TScriptValue(value.toBool());
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UInt: return TScriptValue(value.toLongLong());
  case QMetaType::Double:
  case QMetaType::Float: return TScriptValue(value.toDouble());
  case QMetaType::QDate:
  case QMetaType::QDateTime: return TScriptValue(DateTimeToFloat(value.toDateTime()));
  default: return TScriptValue(value.toString());
  }
}

int ItemKeyOf(QObject* object)
{
  if (auto* combo = qobject_cast<TnoxComboBox*>(object))
    return combo->ItemKey();
  if (auto* list = qobject_cast<TnoxSearchList*>(object))
    return list->ItemKey();
  throw ENoxError(QStringLiteral("%1 hat keine Eigenschaft ItemKey").arg(object->objectName()));
}

void SetItemKeyOf(QObject* object, int key)
{
  if (auto* combo = qobject_cast<TnoxComboBox*>(object))
    combo->SetItemKey(key);
  else if (auto* list = qobject_cast<TnoxSearchList*>(object))
    list->SetItemKey(key);
  else
    throw ENoxError(QStringLiteral("%1 hat keine Eigenschaft ItemKey").arg(object->objectName()));
}

void AddTextProperty(TScriptClass& scriptClass, const QString& name)
{
  scriptClass.AddProperty(
      name, [](void* self) { return TScriptValue(Self(self)->property(TextProperty(Self(self))).toString()); },
      [](void* self, const TScriptValue& value) {
        Self(self)->setProperty(TextProperty(Self(self)), value.ToString());
      },
      TScriptType(TScriptTypeKind::String));
}

void AddBoolProperty(TScriptClass& scriptClass, const QString& name, const char* qtName)
{
  scriptClass.AddProperty(
      name, [qtName](void* self) { return TScriptValue(Self(self)->property(qtName).toBool()); },
      [qtName](void* self, const TScriptValue& value) { Self(self)->setProperty(qtName, value.ToBoolean()); },
      TScriptType(TScriptTypeKind::Boolean));
}

std::shared_ptr<TScriptClass> MakeControlClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TControl"));
  AddBoolProperty(*scriptClass, QStringLiteral("Enabled"), "enabled");
  AddBoolProperty(*scriptClass, QStringLiteral("Visible"), "visible");
  AddTextProperty(*scriptClass, QStringLiteral("Text"));
  AddTextProperty(*scriptClass, QStringLiteral("Caption"));
  scriptClass->AddProperty(
      QStringLiteral("Hint"), [](void* self) { return TScriptValue(Self(self)->property("toolTip").toString()); },
      [](void* self, const TScriptValue& value) { Self(self)->setProperty("toolTip", value.ToString()); },
      TScriptType(TScriptTypeKind::String));
  scriptClass->AddProperty(
      QStringLiteral("ItemKey"), [](void* self) { return TScriptValue(ItemKeyOf(Self(self))); },
      [](void* self, const TScriptValue& value) { SetItemKeyOf(Self(self), int(value.ToInteger())); },
      TScriptType(TScriptTypeKind::Integer));
  scriptClass->AddProperty(
      QStringLiteral("Value"),
      [](void* self) {
        auto* group = qobject_cast<TnoxRadioGroup*>(Self(self));
        return TScriptValue(group ? group->Value() : Self(self)->property(TextProperty(Self(self))).toString());
      },
      [](void* self, const TScriptValue& value) {
        if (auto* group = qobject_cast<TnoxRadioGroup*>(Self(self)))
          group->SetValue(value.ToString());
        else
          Self(self)->setProperty(TextProperty(Self(self)), value.ToString());
      },
      TScriptType(TScriptTypeKind::String));
  scriptClass->AddMethod(
      QStringLiteral("SetFocus"), 0,
      [](void* self, TScriptArgs&) {
        if (auto* widget = qobject_cast<QWidget*>(Self(self)))
          widget->setFocus();
        return TScriptValue();
      },
      TScriptType(TScriptTypeKind::Void));
  return scriptClass;
}

template <class T>
T* ControlOf(void* self)
{
  auto* control = qobject_cast<T*>(Self(self));
  if (!control)
    throw ENoxError(QStringLiteral("%1 ist kein Steuerelement dieser Art").arg(Self(self)->objectName()));
  return control;
}

// A procedure without arguments that calls a member of the control.
template <class T>
void AddProcedure(TScriptClass& scriptClass, const char* name, void (T::*call)())
{
  scriptClass.AddMethod(
      QString::fromLatin1(name), 0,
      [call](void* self, TScriptArgs&) {
        (ControlOf<T>(self)->*call)();
        return TScriptValue();
      },
      TScriptType(TScriptTypeKind::Void));
}

template <class T>
void AddSelectItem(TScriptClass& scriptClass)
{
  scriptClass.AddMethod(
      QStringLiteral("SelectItem"), 1,
      [](void* self, TScriptArgs& args) {
        ControlOf<T>(self)->SelectItem(int(args[0].ToInteger()));
        return TScriptValue();
      },
      TScriptType(TScriptTypeKind::Void));
}

std::shared_ptr<TScriptClass> MakeComboBoxClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TnoxComboBox"), noxControlScriptClass());
  AddProcedure(*scriptClass, "Reset", &TnoxComboBox::Reset);
  AddProcedure(*scriptClass, "FillList", &TnoxComboBox::FillList);
  AddProcedure(*scriptClass, "FillListKeepKey", &TnoxComboBox::FillListKeepKey);
  AddProcedure(*scriptClass, "ClearList", &TnoxComboBox::ClearList);
  AddProcedure(*scriptClass, "ProcessItem", &TnoxComboBox::ProcessItem);
  AddSelectItem<TnoxComboBox>(*scriptClass);
  return scriptClass;
}

std::shared_ptr<TScriptClass> MakeSearchListClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TnoxSearchList"), noxControlScriptClass());
  AddProcedure(*scriptClass, "FillList", &TnoxSearchList::FillList);
  AddProcedure(*scriptClass, "RefreshList", &TnoxSearchList::RefreshList);
  AddProcedure(*scriptClass, "Reset", &TnoxSearchList::Reset);
  AddSelectItem<TnoxSearchList>(*scriptClass);
  scriptClass->AddMethod(
      QStringLiteral("CopyItemsFrom"), 1,
      [](void* self, TScriptArgs& args) {
        // only a published search list carries a QObject of that kind
        const TScriptClass* argumentClass = args[0].ObjectClass();
        auto* source = argumentClass && argumentClass->InheritsFrom(noxSearchListScriptClass().get())
                           ? qobject_cast<TnoxSearchList*>(Self(args[0].ObjectInstance()))
                           : nullptr;
        if (!source)
          throw ENoxError(QStringLiteral("CopyItemsFrom erwartet eine Suchliste"));
        ControlOf<TnoxSearchList>(self)->CopyItemsFrom(*source);
        return TScriptValue();
      },
      TScriptType(TScriptTypeKind::Void));
  return scriptClass;
}

TnoxScriptQuery* Query(void* self)
{
  return static_cast<TnoxScriptQuery*>(self);
}

std::shared_ptr<TScriptClass> MakeFieldClass()
{
  // A field object is its value, kept alive by the script value that carries it.
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TField"));
  const auto value = [](void* self) { return FromVariant(*static_cast<QVariant*>(self)); };
  scriptClass->AddProperty(QStringLiteral("Value"), value);
  scriptClass->AddProperty(
      QStringLiteral("AsString"), [](void* self) { return TScriptValue(FieldAsString(*static_cast<QVariant*>(self))); },
      {}, TScriptType(TScriptTypeKind::String));
  scriptClass->AddProperty(
      QStringLiteral("AsInteger"), [](void* self) { return TScriptValue(static_cast<QVariant*>(self)->toInt()); }, {},
      TScriptType(TScriptTypeKind::Integer));
  return scriptClass;
}

const TScriptClass* FieldClass()
{
  static const std::shared_ptr<TScriptClass> fieldClass = MakeFieldClass();
  return fieldClass.get();
}

TScriptValue FieldObject(const QVariant& value)
{
  auto field = std::make_shared<QVariant>(value);
  return TScriptValue::Object(FieldClass(), field.get(), field);
}

std::shared_ptr<TScriptClass> MakeRecordClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TDatenQuery"));
  scriptClass->AddMethod(QStringLiteral("FieldByName"), 1, [](void* self, TScriptArgs& args) {
    const auto* record = static_cast<const QSqlRecord*>(self);
    const QString name = args[0].ToString();
    if (record->indexOf(name) < 0)
      throw ENoxError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return FieldObject(record->value(name));
  });
  return scriptClass;
}

std::shared_ptr<TScriptClass> MakeQueryClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TMSQuery"));
  const TScriptType none(TScriptTypeKind::Void);
  scriptClass->AddProperty(
      QStringLiteral("SQL"), [](void* self) { return TScriptValue(Query(self)->SQL); },
      [](void* self, const TScriptValue& value) { Query(self)->SQL = value.ToString(); },
      TScriptType(TScriptTypeKind::String));
  scriptClass->AddProperty(
      QStringLiteral("Eof"), [](void* self) { return TScriptValue(Query(self)->Eof()); }, {},
      TScriptType(TScriptTypeKind::Boolean));
  scriptClass->AddProperty(
      QStringLiteral("Active"), [](void* self) { return TScriptValue(Query(self)->Active()); }, {},
      TScriptType(TScriptTypeKind::Boolean));
  const auto method = [&](const char* name, void (TnoxScriptQuery::*call)()) {
    scriptClass->AddMethod(
        QString::fromLatin1(name), 0,
        [call](void* self, TScriptArgs&) {
          (Query(self)->*call)();
          return TScriptValue();
        },
        none);
  };
  method("Open", &TnoxScriptQuery::Open);
  method("ExecSQL", &TnoxScriptQuery::ExecSQL);
  method("Close", &TnoxScriptQuery::Close);
  method("Next", &TnoxScriptQuery::Next);
  scriptClass->AddMethod(QStringLiteral("FieldByName"), 1, [](void* self, TScriptArgs& args) {
    return FieldObject(Query(self)->FieldValue(args[0].ToString()));
  });
  return scriptClass;
}

} // namespace

std::shared_ptr<const TScriptClass> noxControlScriptClass()
{
  static const std::shared_ptr<const TScriptClass> scriptClass = MakeControlClass();
  return scriptClass;
}

std::shared_ptr<const TScriptClass> noxComboBoxScriptClass()
{
  static const std::shared_ptr<const TScriptClass> scriptClass = MakeComboBoxClass();
  return scriptClass;
}

std::shared_ptr<const TScriptClass> noxSearchListScriptClass()
{
  static const std::shared_ptr<const TScriptClass> scriptClass = MakeSearchListClass();
  return scriptClass;
}

std::shared_ptr<const TScriptClass> noxScriptClassFor(const QObject* object)
{
  if (qobject_cast<const TnoxComboBox*>(object))
    return noxComboBoxScriptClass();
  if (qobject_cast<const TnoxSearchList*>(object))
    return noxSearchListScriptClass();
  return noxControlScriptClass();
}

std::shared_ptr<const TScriptClass> noxRecordScriptClass()
{
  static const std::shared_ptr<const TScriptClass> scriptClass = MakeRecordClass();
  return scriptClass;
}

std::shared_ptr<const TScriptClass> noxQueryScriptClass()
{
  static const std::shared_ptr<const TScriptClass> scriptClass = MakeQueryClass();
  return scriptClass;
}

TnoxScriptQuery::TnoxScriptQuery() = default;
TnoxScriptQuery::~TnoxScriptQuery() = default;

void TnoxScriptQuery::Open()
{
  Close();
  fQuery = std::make_unique<QSqlQuery>(noxGlobals->Run(SQL));
  fEof = !fQuery->next();
}

void TnoxScriptQuery::ExecSQL()
{
  Close();
  noxGlobals->Run(SQL);
}

void TnoxScriptQuery::Close()
{
  fQuery.reset();
  fEof = true;
}

bool TnoxScriptQuery::Active() const
{
  return fQuery != nullptr;
}

bool TnoxScriptQuery::Eof() const
{
  return fEof;
}

void TnoxScriptQuery::Next()
{
  if (fQuery && !fEof)
    fEof = !fQuery->next();
}

QVariant TnoxScriptQuery::FieldValue(const QString& name) const
{
  if (!fQuery || fEof)
    throw ENoxError(QStringLiteral("Die Abfrage hat keinen aktuellen Datensatz"));
  const int index = fQuery->record().indexOf(name);
  if (index < 0)
    throw ENoxError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
  return fQuery->value(index);
}
