/*
 * Makes query results reachable from scripts. Accessors receive their instance as an untyped
 * pointer and cast it back, so the host must pair the record class with a QSqlRecord and the query
 * class with a TnoxScriptQuery. Both FieldByName methods end in FieldObject, whose field objects
 * deliver Value through FromVariant. A script sets SQL, calls Open to land on the first row and
 * calls Next until Eof.
 */
#include "framework/script/noxScriptObjects.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "platform/script/TScriptClass.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

TScriptValue FromVariant(const QVariant& value)
{
  // A NULL from the database can still carry its column type, so it is caught before the switch,
  // where an integer NULL would turn into 0.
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
  // A plain date becomes a date-time at midnight first, so both types take the same conversion.
  case QMetaType::QDateTime: return TScriptValue(DateTimeToFloat(value.toDateTime()));
  default: return TScriptValue(value.toString());
  }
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
  // toInt gives 0 for NULL and for text that is no number, without an error; Value keeps NULL
  // distinct.
  scriptClass->AddProperty(
      QStringLiteral("AsInteger"), [](void* self) { return TScriptValue(static_cast<QVariant*>(self)->toInt()); }, {},
      TScriptType(TScriptTypeKind::Integer));
  return scriptClass;
}

const TScriptClass* FieldClass()
{
  // The static keeps the class alive until the program ends, because FieldObject hands out only a
  // raw pointer to it.
  static const std::shared_ptr<TScriptClass> fieldClass = MakeFieldClass();
  return fieldClass.get();
}

TScriptValue FieldObject(const QVariant& value)
{
  // The copy detaches the field from its source, so it keeps its value after the query has moved
  // on or closed. The pointer goes in twice, as the instance and as its owner.
  auto field = std::make_shared<QVariant>(value);
  return TScriptValue::Object(FieldClass(), field.get(), field);
}

std::shared_ptr<TScriptClass> MakeRecordClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TDatenQuery"));
  scriptClass->AddMethod(QStringLiteral("FieldByName"), 1, [](void* self, TScriptArgs& args) {
    const auto* record = static_cast<const QSqlRecord*>(self);
    const QString name = args[0].ToString();
    // QSqlRecord answers an unknown name with an invalid variant, which would reach the script as
    // Null; the check turns a misspelt name into an error.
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
  // Adapts a parameterless member function to a script method. The member pointer is captured by
  // value, since the inner lambda outlives this call.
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
  // Closing first means that if Run raises, the query is inactive and at its end instead of still
  // showing the old rows.
  Close();
  fQuery = std::make_unique<QSqlQuery>(noxGlobals->Run(SQL));
  // A fresh result stands before its first row, so this step both reaches that row and detects an
  // empty result, for which Eof is true at once.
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
  // Before Open, after Close and past the last row there is no row to read; raising keeps that
  // apart from a field that is NULL.
  if (!fQuery || fEof)
    throw ENoxError(QStringLiteral("Die Abfrage hat keinen aktuellen Datensatz"));
  const int index = fQuery->record().indexOf(name);
  if (index < 0)
    throw ENoxError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
  return fQuery->value(index);
}
