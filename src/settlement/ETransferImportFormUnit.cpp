/*
 * Runs the import of one eTransfer file in a modal window and lets the window's script inspect and
 * change each statement before it is stored. ImportDatei builds a set of hooks, hands them to
 * TeTransferImport and turns the result into button states, messages and the values callers read.
 * During the before-save hook fZugang points at the current row; the script's FieldByName wraps
 * that row and a field index in a TFeld, whose properties convert between script values and the
 * row's field kinds. fLaeuft keeps a second import from starting while one runs.
 */
#include "settlement/ETransferImportFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/script/noxScripterClass.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/script/TScriptClass.h"
#include "platform/script/TScriptEngine.h"
#include "settlement/engine/ETransferImportUnit.h"
#include "ui_ETransferImportForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

namespace {

using TFeldArt = TeTransferZeile::TArt;

// One field of the statement row as the script reaches it.
struct TFeld
{
  // Not owned: the row belongs to the running import, so a TFeld is valid only during the onImport
  // call that produced it.
  TeTransferZeile* Zeile = nullptr;
  int Index = 0;
};

TFeld& Feld(void* self)
{
  return *static_cast<TFeld*>(self);
}

// Converts by the field's declared kind, not by what the variant happens to hold. An invalid date
// becomes script Null instead of a day number, and amounts and rates go through their text into a
// decimal.
TScriptValue FeldWert(const TFeld& feld)
{
  const QVariant wert = feld.Zeile->Wert(feld.Index);
  switch (feld.Zeile->Art(feld.Index)) {
  case TFeldArt::Text: return TScriptValue(wert.toString());
  case TFeldArt::Ganzzahl: return TScriptValue(qint64(wert.toInt()));
  case TFeldArt::Datum:
    return wert.toDate().isValid() ? TScriptValue(DateTimeToFloat(wert.toDate().startOfDay())) : TScriptValue::Null();
  case TFeldArt::Betrag:
  case TFeldArt::Satz: return TScriptValue(ScriptDezimal(TnoxDezimal::FromText(wert.toString())));
  }
  return TScriptValue::Null();
}

// Counterpart of FeldWert: the row's kind decides the conversion, whatever type the script
// assigns. For a date the time of day is dropped.
void FeldSetzen(const TFeld& feld, const TScriptValue& value)
{
  switch (feld.Zeile->Art(feld.Index)) {
  case TFeldArt::Text: feld.Zeile->Setzen(feld.Index, value.ToString()); break;
  case TFeldArt::Ganzzahl: feld.Zeile->Setzen(feld.Index, int(value.ToInteger())); break;
  case TFeldArt::Datum: feld.Zeile->Setzen(feld.Index, FloatToDateTime(value.ToDouble()).date()); break;
  case TFeldArt::Betrag:
  // the exact text: the row rounds it to cents or millionths half away from zero
  case TFeldArt::Satz: feld.Zeile->Setzen(feld.Index, value.ToDecimal().ToText()); break;
  }
}

std::shared_ptr<TScriptClass> MakeFeldClass()
{
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TeTransferFeld"));
  scriptClass->AddProperty(
      QStringLiteral("Value"), [](void* self) { return FeldWert(Feld(self)); },
      [](void* self, const TScriptValue& value) { FeldSetzen(Feld(self), value); });
  // The typed properties wrap the same two functions as Value and add a conversion on the script's
  // side, so AsString on an amount field still ends in the decimal branch of FeldSetzen.
  scriptClass->AddProperty(
      QStringLiteral("AsString"), [](void* self) { return TScriptValue(FeldWert(Feld(self)).ToString()); },
      [](void* self, const TScriptValue& value) { FeldSetzen(Feld(self), TScriptValue(value.ToString())); },
      TScriptType(TScriptTypeKind::String));
  scriptClass->AddProperty(
      QStringLiteral("AsInteger"), [](void* self) { return TScriptValue(FeldWert(Feld(self)).ToInteger()); },
      [](void* self, const TScriptValue& value) { FeldSetzen(Feld(self), TScriptValue(value.ToInteger())); },
      TScriptType(TScriptTypeKind::Integer));
  scriptClass->AddProperty(
      QStringLiteral("AsFloat"), [](void* self) { return TScriptValue(FeldWert(Feld(self)).ToDouble()); },
      [](void* self, const TScriptValue& value) { FeldSetzen(Feld(self), TScriptValue(value.ToDouble())); },
      TScriptType(TScriptTypeKind::Double));
  return scriptClass;
}

const TScriptClass* FeldClass()
{
  // Built on first use and shared by all fields; the static pointer keeps the class alive, so the
  // raw pointer may be handed out.
  static const std::shared_ptr<TScriptClass> feldClass = MakeFeldClass();
  return feldClass.get();
}

// "eTransferQuery": the statement of the running "onImport" (FieldByName(Name).Value, also to set).
template <class TZugang>
std::shared_ptr<const TScriptClass> ZeilenClass()
{
  // The window's row holder is a private nested type that this free function cannot name, so the
  // constructor supplies it as TZugang.
  auto scriptClass = std::make_shared<TScriptClass>(QStringLiteral("TeTransferQuery"));
  scriptClass->AddMethod(QStringLiteral("FieldByName"), 1, [](void* self, TScriptArgs& args) {
    TeTransferZeile* zeile = static_cast<TZugang*>(self)->Zeile;
    // Null outside a running onImport, for example when onShow uses eTransferQuery; the script
    // then gets an error.
    if (!zeile)
      throw ENoxError(QStringLiteral("Die Abfrage hat keinen aktuellen Datensatz"));
    const QString name = args[0].ToString();
    const int index = zeile->Index(name);
    if (index < 0)
      throw ENoxError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    // The TFeld is passed both as the object the properties work on and as its shared owner, so
    // that it outlives this call while the script holds the value.
    auto feld = std::make_shared<TFeld>(TFeld{zeile, index});
    return TScriptValue::Object(FeldClass(), feld.get(), feld);
  });
  return scriptClass;
}

} // namespace

TeTransferImportForm::TeTransferImportForm(QWidget* parent)
    : TZRDatenBasisForm(parent), fUi(std::make_unique<Ui::ETransferImportPanel>())
{
  setObjectName(QStringLiteral("eTransferImportForm"));
  setWindowTitle(QStringLiteral("eTransfer - Import"));
  // the window reads no record, in whichever way it is shown
  SetModus(bmNone);
  fUi->setupUi(ContentPanel());
  ImportButton()->setText(QStringLiteral("&Import"));
  ImportButton()->setDefault(true);
  CancelButton()->setText(QStringLiteral("Schließen"));
  // "&Import" runs the import instead of the record's save
  disconnect(ImportButton(), &QPushButton::clicked, this, nullptr);
  connect(ImportButton(), &QPushButton::clicked, this, [this] { ImportButtonClick(); });

  // The scripter gets the address of fZugang, not of a row, so one registration is enough while
  // the row behind it changes with each onImport.
  PascalScripter().AddObject(QStringLiteral("eTransferQuery"), ZeilenClass<TZeilenZugang>(), &fZugang);
  // GetUserVar answers both names, compared in lower case; a further property needs a branch there
  // as well.
  AddUserProperty(QStringLiteral("HatImportiert"));
  AddUserProperty(QStringLiteral("ImportZeitstempel"));
  TnoxDefinitionList& definitionen = MutableScriptDefinitionList();
  definitionen.AddDefinition(QStringLiteral("TMSQuery"), QStringLiteral("eTransferQuery"),
                             QStringLiteral("Die Abrechnung, die gerade importiert wird (in onImport)"));
  definitionen.AddDefinition(QStringLiteral("boolean"), QStringLiteral("HatImportiert"),
                             QStringLiteral("Wahr, sobald eine Datei importiert wurde"));
  definitionen.AddDefinition(QStringLiteral("TDateTime"), QStringLiteral("ImportZeitstempel"),
                             QStringLiteral("Der Zeitstempel des Imports"));
  definitionen.AddDefinition(QString(), QStringLiteral("onImport"),
                             QStringLiteral("Vor dem Speichern jeder Abrechnung; OK := false speichert sie nicht"));
  InitBasisForm();
  ScriptButton()->setVisible(true);
  ResetButton()->hide();
}

// Defined here because unique_ptr needs the complete panel class to delete it, and the header only
// declares that class.
TeTransferImportForm::~TeTransferImportForm() = default;

QTextEdit* TeTransferImportForm::ImportRichEdit() const
{
  return fUi->ImportRichEdit;
}

QString TeTransferImportForm::Protokoll() const
{
  return fUi->ImportRichEdit->toPlainText();
}

void TeTransferImportForm::showEvent(QShowEvent* event)
{
  TZRDatenBasisForm::showEvent(event);
  // A spontaneous show comes from the window system, such as restoring a minimized window; it must
  // not forget a finished import or run onShow again.
  if (event->spontaneous())
    return;
  // the import edits no record: neither the mode's words nor the reset button belong here
  setWindowTitle(QStringLiteral("eTransfer - Import"));
  TitelLabel()->setText(QStringLiteral("Import von eTransfer-Dateien"));
  ResetButton()->hide();
  fHatImportiert = false;
  ExecuteScriptRoutine(QStringLiteral("onShow"));
}

void TeTransferImportForm::keyPressEvent(QKeyEvent* event)
{
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == ImportButton()) {
    if (ImportButton()->isEnabled())
      ImportButtonClick();
    event->accept();
    return;
  }
  TZRDatenBasisForm::keyPressEvent(event);
}

TScriptValue TeTransferImportForm::GetUserVar(const QString& name)
{
  if (name == QLatin1String("hatimportiert"))
    return TScriptValue(fHatImportiert);
  if (name == QLatin1String("importzeitstempel"))
    return fZeitstempel.isValid() ? TScriptValue(DateTimeToFloat(fZeitstempel)) : TScriptValue(0.0);
  return TZRDatenBasisForm::GetUserVar(name);
}

// Writes through a separate cursor at the document's end, wherever the user's own cursor stands.
// The first line fills the empty block that clear() leaves, and each later one opens a new block
// first, so three lines give two breaks and no blank line.
void TeTransferImportForm::LogZeile(const QString& line)
{
  QTextEdit* edit = fUi->ImportRichEdit;
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  if (fLogZeilen++ > 0)
    cursor.insertBlock();
  cursor.insertText(line);
}

void TeTransferImportForm::ImportButtonClick()
{
  if (fLaeuft)
    return;
  QFileDialog dialog(this, QStringLiteral("Öffnen"),
                     FileDialogFolder(ReadPathSetting(QStringLiteral("eTransferImport"))));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("xml-Dateien (*.xml)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString datei = dialog.selectedFiles().constFirst();
  WritePathSetting(QStringLiteral("eTransferImport"), QFileInfo(datei).absolutePath());
  ImportDatei(datei);
}

void TeTransferImportForm::ImportDatei(const QString& fileName)
{
  if (fLaeuft)
    return;
  // Guards against a second start while hooks, scripts or processEvents run inside this call; both
  // buttons are locked for the same time.
  fLaeuft = true;
  ImportButton()->setEnabled(false);
  CancelButton()->setEnabled(false);
  fUi->ImportRichEdit->clear();
  fLogZeilen = 0;
  QElapsedTimer anzeige;
  anzeige.start();
  TeTransferImportHooks hooks;
  hooks.Log = [this](const QString& line) { LogZeile(line); };
  hooks.Ueberschreiben = [](const QString& frage) {
    return noxFormServices().AskYesNo(frage, QStringLiteral("Achtung!"));
  };
  hooks.VorSpeichern = [this](TeTransferZeile& zeile) {
    // The script reaches the row only for the length of this call; afterwards FieldByName reports
    // that there is no current record.
    fZugang.Zeile = &zeile;
    const bool ok = ExecuteScriptRoutine(QStringLiteral("onImport"));
    fZugang.Zeile = nullptr;
    return ok;
  };
  hooks.Fortschritt = [this, &anzeige](int done, int total) {
    // The maximum goes first because QProgressBar ignores a value outside its range.
    fUi->FortschrittBar->setMaximum(total);
    fUi->FortschrittBar->setValue(done);
    if (!fUi->FortschrittBar->isVisible() && total > 1)
      fUi->FortschrittBar->setVisible(true);
    // the window keeps painting while a long file is read; the user's input waits for the end
    if (anzeige.elapsed() > 100) {
      // With calls at 40, 80 and 120 ms after the last restart, only the third processes events
      // and restarts the clock.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      anzeige.restart();
    }
  };
  TeTransferImportErgebnis ergebnis;
  {
    TeTransferImport import(*noxGlobals, std::move(hooks));
    ergebnis = import.Importieren(fileName);
  }
  // Taken over for every status, so the stamp alone does not show success; ETransferImportStarten
  // asks HatImportiert first.
  fZeitstempel = ergebnis.Zeitstempel;
  fUi->FortschrittBar->setVisible(false);
  CancelButton()->setEnabled(true);
  fLaeuft = false;
  // Only a stop re-enables the import button, and it returns before the error message below.
  // Status Importiert sets fHatImportiert and still leads to that message when ergebnis.Fehler is
  // filled.
  switch (ergebnis.Status) {
  case TeTransferImportErgebnis::TStatus::Abgebrochen:
    ImportButton()->setEnabled(true);
    if (!ergebnis.Abbruchgrund.isEmpty())
      noxFormServices().ShowWarning(ergebnis.Abbruchgrund, QStringLiteral("eTransfer - Import"));
    return;
  case TeTransferImportErgebnis::TStatus::Importiert: fHatImportiert = true; break;
  case TeTransferImportErgebnis::TStatus::Fehler: break;
  }
  if (!ergebnis.Fehler.isEmpty())
    ShowMessage(QStringLiteral("Beim Import dieser Datei sind Fehler aufgetreten. Bitte beachten Sie die Anzeige im "
                               "Importfenster!"));
}

std::optional<QDateTime> ETransferImportStarten(QWidget* parent)
{
  TeTransferImportForm form(parent);
  int id = 0;
  form.ShowMe(id, bmNone, QString(), -1);
  if (!form.HatImportiert())
    return std::nullopt;
  return form.ImportZeitstempel();
}
