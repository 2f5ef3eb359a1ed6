/*
 * Builds the three script classes through which a script reads, sets and calls Qt controls, and
 * picks the one that suits a given object. Each property and method is a lambda that gets the
 * instance as a `void*`, turns it back into a QObject through `Self` and then works by Qt property
 * name or after a `qobject_cast` to the concrete control. The combo box and search list classes
 * take the control class as parent, so the shared properties are registered once. Each class is
 * built on first request and then shared until the program ends.
 */
#include "framework/controls/noxControlScriptClasses.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/util/noxTypes.h"
#include "platform/script/TScriptClass.h"

#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QWidget>

namespace {

// The pointer must have been a `QObject*` when it became `void*`: the cast back adjusts nothing,
// so the address of another base of the same control would give a broken object.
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
  // Writing `currentText` on a combo box that is not editable selects the entry with that text and
  // changes nothing when there is none.
  if (qobject_cast<const QComboBox*>(object))
    return "currentText";
  return "text";
}

// The property is registered for every control, so the kind is tested at run time; a control
// without a key raises an error naming it instead of returning a made-up key.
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

// The lambdas keep the `qtName` pointer, not a copy of the text, so it must outlive the class;
// string literals do.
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
  // Qt reports the effective state here: a control set visible still reads False while its window
  // is hidden. `Enabled` likewise reads False inside a disabled parent.
  AddBoolProperty(*scriptClass, QStringLiteral("Visible"), "visible");
  AddTextProperty(*scriptClass, QStringLiteral("Text"));
  // The same Qt property as `Text`, so a script may use either name on any control.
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
        // For a radio group the value is its own `Value()`; for other controls `Value` is the same
        // as `Text`.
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
        // Actions share this class but are no widgets; for them the call does nothing.
        if (auto* widget = qobject_cast<QWidget*>(Self(self)))
          widget->setFocus();
        return TScriptValue();
      },
      TScriptType(TScriptTypeKind::Void));
  return scriptClass;
}

// Gives the instance as a `T`, or raises an error naming the object; it never returns null, so
// callers use the result unchecked.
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
  // `call` is captured by value, so one template serves each parameterless member, and the
  // control's kind is checked at every call rather than at registration.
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
        // The index is passed on as it comes; its range is left to the control. `args[0]` relies
        // on the argument count of 1 declared above.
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
        // The class is tested before the instance is touched, because `Self` on an instance that
        // is no QObject would be undefined. Fetching the search list class here is possible since
        // the lambda runs after that class has been built; doing so during the build would
        // re-enter its static initialisation.
        auto* source = argumentClass && argumentClass->InheritsFrom(noxSearchListScriptClass().get())
                           ? qobject_cast<TnoxSearchList*>(Self(args[0].ObjectInstance()))
                           : nullptr;
        // Reached for an argument that is no object, one of another class, and a null instance
        // alike.
        if (!source)
          throw ENoxError(QStringLiteral("CopyItemsFrom erwartet eine Suchliste"));
        ControlOf<TnoxSearchList>(self)->CopyItemsFrom(*source);
        return TScriptValue();
      },
      TScriptType(TScriptTypeKind::Void));
  return scriptClass;
}

} // namespace

std::shared_ptr<const TScriptClass> noxControlScriptClass()
{
  // Initialised once, even with several threads, so each caller gets the same instance and classes
  // can be compared by pointer.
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

// Subclasses of the two list controls match as well. Anything else, null included, gets the
// general control class.
std::shared_ptr<const TScriptClass> noxScriptClassFor(const QObject* object)
{
  if (qobject_cast<const TnoxComboBox*>(object))
    return noxComboBoxScriptClass();
  if (qobject_cast<const TnoxSearchList*>(object))
    return noxSearchListScriptClass();
  return noxControlScriptClass();
}
