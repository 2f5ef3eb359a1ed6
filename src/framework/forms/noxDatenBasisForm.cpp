/*
 * Binds the controls of an edit dialog to one database row: the part of a control's object name
 * before its kind word names the column. On show, FormShow resets, limits and fills the controls,
 * then loads the row; on OK, Save validates and then, in one transaction, compares, stores and
 * writes. Load, Compare and Store all run through Transfer, which visits each bound control. They
 * share fLoadedRecord (the row as shown), fRecord (the row as last read), fEditRecord (the row to
 * write) and FValues (the text remembered for each control). The order counts: Compare rereads
 * fRecord, and Store in edit mode starts from that copy.
 */
#include "framework/forms/noxDatenBasisForm.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/controls/noxFieldLabel.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTextLimits.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScriptObjects.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/script/TScriptEngine.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Guards MemoText and SetMemoText, which treat whatever is not a QPlainTextEdit as a QTextEdit
// without checking; call them only for controls that pass here.
bool IsMemo(const QWidget* control)
{
  return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

// A combo box of the "simple" style holds free text: editable and without a list source.
bool IsSimpleCombo(TnoxComboBox* box)
{
  // An editable box that has a list statement or a virtual table still counts as a list box, so
  // its key is bound and not its text.
  return box->isEditable() && box->ListSQL().isEmpty() && !box->VirtualTable();
}

// Picks the boxes that FillLists fills and whose empty list makes Transfer refuse. A box with
// SkipListAutoFill is left out of both, yet is still loaded and stored by key.
bool IsListCombo(QWidget* control)
{
  auto* box = qobject_cast<TnoxComboBox*>(control);
  return box && !IsSimpleCombo(box) && !box->SkipListAutoFill();
}

// The kind word of a bindable control; nullptr for every other widget.
const char* KindWord(const QWidget* control)
{
  // The class of the control decides, not its name. The word found here is then searched in the
  // object name, so a TnoxEdit without "Edit" in its name binds to no column.
  if (qobject_cast<const TnoxEdit*>(control))
    return "Edit";
  if (IsMemo(control))
    return "Memo";
  if (qobject_cast<const TnoxComboBox*>(control))
    return "ComboBox";
  if (qobject_cast<const TnoxSearchList*>(control))
    return "SearchList";
  if (qobject_cast<const QCheckBox*>(control))
    return "CheckBox";
  if (qobject_cast<const TnoxRadioGroup*>(control))
    return "RadioGroup";
  return nullptr;
}

// The name of a bound control in messages: its label as the user sees it, else the field name of
// the control (its name without the kind word, "LizenzBis" for "LizenzBisEdit").
QString ShownFieldName(const QWidget* control)
{
  const QString name = control->objectName();
  const char* kind = KindWord(control);
  // Unlike BoundField, a name that binds nothing is kept whole here, so that a message can still
  // name the control.
  const qsizetype at = kind ? name.indexOf(QString::fromLatin1(kind)) : -1;
  const QString field = at > 0 ? name.left(at) : name;
  const QString label = FieldLabel(control, field);
  return label.isEmpty() ? field : label;
}

QString MemoText(QWidget* control)
{
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
    return plain->toPlainText();
  return static_cast<QTextEdit*>(control)->toPlainText();
}

void SetMemoText(QWidget* control, const QString& text)
{
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
    plain->setPlainText(text);
  else
    static_cast<QTextEdit*>(control)->setPlainText(text);
}

// ---- column lengths ----

// The field a control is bound to: its name without the kind word ("LizenzBis" for
// "LizenzBisEdit"); empty for a control whose name binds nothing.
QString BoundField(const QWidget* control)
{
  const QString name = control->objectName();
  const char* kind = KindWord(control);
  // The first occurrence of the kind word counts, in exact case, and something must stand before
  // it: "NameEdit" gives "Name", "EditName" gives nothing because the word is found at 0.
  const qsizetype at = kind ? name.indexOf(QString::fromLatin1(kind)) : -1;
  return at > 0 ? name.left(at) : QString();
}

// The most characters the control's column takes; 0: no limit known.
int TextLimit(const QString& table, const QWidget* control)
{
  // Without a table name or a connection the answer is "no limit known" and not an error, so the
  // controls simply keep the lengths they had.
  if (table.isEmpty() || !noxGlobals || !noxGlobals->Connected())
    return 0;
  return TextColumnLimit(*noxGlobals, table, BoundField(control));
}

// Every bound text control keeps to its column's length: an edit and a free-text combo box take no
// more, a memo's paste brings no more (a memo typed beyond it is refused when saving). An edit that
// stores its text scrambled stores two characters for each.
void ApplyTextLimits(const QString& table, const QList<QWidget*>& controls)
{
  try {
    for (QWidget* control : controls) {
      const int limit = TextLimit(table, control);
      if (limit <= 0)
        continue;
      if (auto* edit = qobject_cast<TnoxEdit*>(control)) {
        // A column of 50 characters lets a scrambled edit take 25. The minimum keeps a tighter
        // length set elsewhere, and as this runs on every show it also makes repeated runs
        // harmless.
        edit->setMaxLength(std::min(edit->maxLength(), edit->DataType() == noxEncrypted ? limit / 2 : limit));
      } else if (auto* memo = qobject_cast<TnoxMemo*>(control)) {
        // A MaxLength of 0 means no limit here, so it needs its own case: the plain minimum of 0
        // and 200 would be 0 and drop the column's limit.
        memo->SetMaxLength(memo->MaxLength() > 0 ? std::min(memo->MaxLength(), limit) : limit);
      } else if (auto* box = qobject_cast<TnoxComboBox*>(control); box && box->lineEdit()) {
        box->lineEdit()->setMaxLength(std::min(box->lineEdit()->maxLength(), limit));
      }
    }
  } catch (const std::exception&) {
    // The catalogue could not be read: the controls stay unlimited, the server still refuses a text
    // too long, and the record's read that follows reports the connection's failure.
  }
}

// A line for each memo whose text is longer than its column takes, counted in characters as the
// server counts them; the last of them gets the focus. Empty when all fit.
QString MemosTooLongText(const QString& table, const QList<QWidget*>& controls)
{
  QString refusal;
  for (QWidget* control : controls) {
    const int limit = IsMemo(control) ? TextLimit(table, control) : 0;
    if (limit <= 0)
      continue;
    const QString text = MemoText(control);
    // A QString counts UTF-16 units, and a character beyond the basic plane takes two of them.
    // Leaving out the low surrogates counts such a pair once: one letter and one emoji have size 3
    // but length 2.
    const qsizetype length =
        text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
    if (length <= limit)
      continue;
    refusal += QStringLiteral("Der Text im Feld „%1“ ist %2 Zeichen lang; erlaubt sind %3.\n")
                   .arg(ShownFieldName(control), QLocale().toString(length), QLocale().toString(limit));
    control->setFocus();
  }
  return refusal;
}

// Uses the words FieldText gives for a Boolean, and the empty text it gives for a null, so that
// Compare can set a check box against the remembered field text.
QString CheckText(Qt::CheckState state)
{
  switch (state) {
  case Qt::Checked: return QStringLiteral("True");
  case Qt::Unchecked: return QStringLiteral("False");
  default: return QString();
  }
}

bool IsBooleanField(const QSqlRecord& record, const QString& field)
{
  return record.field(field).metaType().id() == QMetaType::Bool;
}

// A Boolean as the field takes it: yes/no columns are smallint 0/1.
QVariant BooleanValue(const QSqlRecord& record, const QString& field, bool value)
{
  if (IsBooleanField(record, field))
    return QVariant(value);
  return QVariant(value ? 1 : 0);
}

// A text is true only as "true" in any case or as a whole number other than 0: "1" and "-1" are
// true, "False" and "x" are not. QVariant's own conversion would take "x" as true, hence the
// separate branch.
bool FieldAsBoolean(const QVariant& value)
{
  if (value.metaType().id() == QMetaType::QString)
    return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value.toInt() != 0;
  return value.toBool();
}

// Walks the SQL text: `marker` gets each named parameter (":Name", ":Old_Name") without its colon,
// `other` every other character. Quoted text and "::" casts hold no parameters.
void ScanNamed(const QString& sql, const std::function<void(const QString&)>& marker,
               const std::function<void(QChar)>& other)
{
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql.at(i);
    // Inside quotes everything is passed through until the same quote character returns. A doubled
    // quote closes and at once reopens the text, so a colon after it is still taken as quoted.
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      other(c);
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      other(c);
      continue;
    }
    // A marker needs a letter or underscore after the colon and no colon before it. In "x::text"
    // the first colon fails the first test and the second colon fails the other, so the cast
    // passes unchanged.
    const bool isMarker = c == QLatin1Char(':') && i + 1 < sql.size()
                          && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))
                          && (i == 0 || sql.at(i - 1) != QLatin1Char(':'));
    if (!isMarker) {
      other(c);
      continue;
    }
    qsizetype end = i + 1;
    while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
      ++end;
    // With ":ID" starting at 10, the end is 13 and the name is the two characters from 11. Setting
    // i to 12 lets the loop go on at 13, just behind the name.
    marker(sql.mid(i + 1, end - i - 1));
    i = end - 1;
  }
}

// The prefix is reserved: ":Old_Name" reads the column Name from the old record, so a column that
// itself begins with "Old_" cannot be addressed by its own name.
bool IsOldMarker(const QString& marker)
{
  return marker.startsWith(QLatin1String("Old_"), Qt::CaseInsensitive);
}

// Binds named parameters (":Name", ":Old_Name") from the two records to "?" markers, leaving
// quoted text and "::" casts alone.
QString BindNamed(const QString& sql, const QSqlRecord& values, const QSqlRecord& old, QVariantList& params)
{
  QString result;
  // Values are appended in the order of the markers, once for each occurrence, so they line up
  // with the "?" signs. "SET A = :A WHERE ID = :Old_ID" becomes "SET A = ? WHERE ID = ?" with the
  // new A and the old ID. The list is only added to, so callers pass an empty one.
  const auto bind = [&](const QString& marker) {
    const bool isOld = IsOldMarker(marker);
    const QString name = isOld ? marker.mid(4) : marker;
    const QSqlRecord& source = isOld ? old : values;
    // A name the record lacks stops the statement before it runs, instead of quietly binding null.
    if (source.indexOf(name) < 0)
      throw ENoxError(QStringLiteral("Parameter %1 nicht gefunden").arg(marker));
    params.append(source.value(name));
    result += QLatin1Char('?');
  };
  ScanNamed(sql, bind, [&result](QChar c) { result += c; });
  return result;
}

// What the statement writes: the fields of its named parameters (not the ":Old_" ones) with the
// values the record holds for them.
QSqlRecord NamedValues(const QString& sql, const QSqlRecord& values)
{
  QSqlRecord result;
  // A name used twice is collected once. Names the record lacks are passed over here, because
  // BindNamed refuses them when the statement is bound.
  const auto collect = [&](const QString& marker) {
    if (!IsOldMarker(marker) && values.indexOf(marker) >= 0 && result.indexOf(marker) < 0)
      result.append(values.field(marker));
  };
  ScanNamed(sql, collect, [](QChar) {});
  return result;
}

} // namespace

// What one pass over the controls finds out. Transfer creates it, TransferControl adds to it
// control by control, and Transfer turns it into the result after the last one.
struct TnoxDatenBasisForm::TTransferState
{
  // Object names of bound list boxes without entries, each followed by a comma and a blank, for
  // the message.
  QString EmptyLists;
  // The row in the database no longer matches what was remembered when it was loaded.
  bool Conflict = false;
  // At least one control differs from what was remembered when it was loaded.
  bool Changed = false;
};

// BuildFrame must come first, since RegisterDatenVocabulary hands the OK button to the script
// engine. scriptOK starts as true, so a script that never sets OK has not refused anything.
TnoxDatenBasisForm::TnoxDatenBasisForm(QWidget* parent) : TnoxBasisForm(parent)
{
  BuildFrame();
  ScriptButton()->hide();
  scriptOK = true;
  RegisterDatenVocabulary();
  GetVariableList(MutableScriptDefinitionList());
}

TnoxDatenBasisForm::~TnoxDatenBasisForm() = default;

// The focus pin's picture: the desktop theme's pin, else the framework's own, so that no font has
// to carry a pin sign. Outside any namespace, as the resource's initialiser is declared there.
static QIcon PinIcon()
{
  // A resource linked in from a static library is not registered unless it is initialised by name,
  // and the fallback picture would then not be found.
  Q_INIT_RESOURCE(noxFramework);
  return QIcon::fromTheme(QStringLiteral("pin"), QIcon(QStringLiteral(":/framework/pin.png")));
}

// Builds title row, line, content panel, line and button row from top to bottom. Only the content
// panel stretches, and only its children are searched for bound controls, so the frame's own
// widgets are never taken for fields.
void TnoxDatenBasisForm::BuildFrame()
{
  // No fixed minimum size: the layout's own minimum keeps every field at its height, also where a
  // dialog opens at a size below what its content needs.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  // never narrower than this, so that the fields of a small dialog keep room for their text
  layout->addStrut(438);
  auto* titleRow = new QHBoxLayout;
  fTitelLabel = new QLabel(this);
  fTitelLabel->setObjectName(QStringLiteral("TitelLabel"));
  QFont bold = fTitelLabel->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  fTitelLabel->setFont(bold);
  fFocusControlSpeedButton = new QToolButton(this);
  fFocusControlSpeedButton->setObjectName(QStringLiteral("FocusControlSpeedButton"));
  fFocusControlSpeedButton->setCheckable(true);
  fFocusControlSpeedButton->setIcon(PinIcon());
  fFocusControlSpeedButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  fFocusControlSpeedButton->setToolTip(QStringLiteral("Fokus merken"));
  // Stays hidden until InitFocusControl shows it, which it does only in edit mode.
  fFocusControlSpeedButton->hide();
  // The signal also comes when code changes the button's state, so InitFocusControl has to block
  // it while it restores the pin.
  connect(fFocusControlSpeedButton, &QToolButton::toggled, this, [this](bool pressed) { FocusPinToggled(pressed); });
  titleRow->addWidget(fTitelLabel, 1);
  titleRow->addWidget(fFocusControlSpeedButton);
  layout->addLayout(titleRow);
  const auto bevel = [this](const char* name) {
    auto* line = new QFrame(this);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
  };
  layout->addWidget(bevel("TitelBevel"));
  fContentPanel = new QWidget(this);
  fContentPanel->setObjectName(QStringLiteral("ContentPanel"));
  layout->addWidget(fContentPanel, 1);
  layout->addWidget(bevel("ButtonBevel"));
  auto* buttons = new QHBoxLayout;
  fResetButton = new QPushButton(QStringLiteral("Alles &neu"), this);
  fResetButton->setObjectName(QStringLiteral("ResetButton"));
  fOKButton = new QPushButton(QStringLiteral("&OK"), this);
  fOKButton->setObjectName(QStringLiteral("OKButton"));
  fCancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
  fCancelButton->setObjectName(QStringLiteral("CancelButton"));
  // In a QDialog, Return would press an auto-default button. Here Return moves to the next field,
  // as keyPressEvent arranges.
  for (QPushButton* button : {fResetButton, fOKButton, fCancelButton})
    button->setAutoDefault(false);
  buttons->addWidget(fResetButton);
  buttons->addWidget(ScriptButton());
  buttons->addStretch(1);
  buttons->addWidget(fOKButton);
  buttons->addWidget(fCancelButton);
  layout->addLayout(buttons);
  connect(fOKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fCancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  connect(fResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
  auto* infoPanels = new QAction(QStringLiteral("Pöstlis an/aus"), this);
  infoPanels->setObjectName(QStringLiteral("PoestlisMenu"));
  infoPanels->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(infoPanels, &QAction::triggered, this, [this] {
    noxFormServices().ToggleInfoPanels();
    activateWindow();
  });
  // The context menu is made from the dialog's actions, so this one call gives both the shortcut
  // and the menu entry.
  addAction(infoPanels);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TnoxDatenBasisForm::RegisterDatenVocabulary()
{
  TScriptEngine& engine = PascalScripter();
  // The position in this array is the value the script sees, so the names must follow the order of
  // noxBearbeitungsModus, and a new mode needs an entry here and a higher loop bound.
  const char* const modes[] = {"bmNone", "bmNeuaufnahme", "bmBearbeitung", "bmProlongation", "bmReadOnly", "bmKlonung"};
  for (int value = 0; value < 6; ++value)
    engine.AddConstant(QString::fromLatin1(modes[value]), TScriptValue(value));
  for (const auto& [name, status] : kTBStatusNeuSkriptNamen)
    engine.AddConstant(QString::fromLatin1(name), TScriptValue(noxCode(status)));
  AddScriptObject(QStringLiteral("OKButton"), fOKButton);
  // Hands over the address of the member itself. Later reads assign to fRecord in place, so the
  // address holds as long as the form lives.
  engine.AddObject(QStringLiteral("DatenQuery"), noxRecordScriptClass(), &fRecord);
  AddUserProperty(QStringLiteral("Bearbeitungsmodus"));
  AddUserProperty(QStringLiteral("ID"));
}

TScriptValue TnoxDatenBasisForm::GetUserVar(const QString& name)
{
  // The comparison is exact and expects lower case, although the properties are registered with
  // capitals. A new property needs its name in RegisterDatenVocabulary and a branch here.
  if (name == QLatin1String("bearbeitungsmodus"))
    return TScriptValue(int(FModus));
  if (name == QLatin1String("id"))
    return TScriptValue(FID);
  return TnoxBasisForm::GetUserVar(name);
}

// Only "ok" can be written. Any other name, also one that GetUserVar could read, is reported to
// the user and then thrown, so the assignment never passes unnoticed.
void TnoxDatenBasisForm::SetUserVar(const QString& name, const TScriptValue& value)
{
  if (name == QLatin1String("ok")) {
    scriptOK = value.ToBoolean();
    return;
  }
  const QString text = QStringLiteral("Schreibgeschützte Variable in Script:") + name;
  ShowMessage(text);
  throw ENoxError(text);
}

// Gives one "control name:remembered text" entry for each loaded control, in the order of loading.
// The text may hold colons itself, so a reader has to split at the first one.
QStringList TnoxDatenBasisForm::ValueList() const
{
  QStringList list;
  for (const QString& name : FValueOrder)
    list.append(name + QLatin1Char(':') + FValues.value(name));
  return list;
}

// ---- conversions ---------------------------------------------------------------------------------

namespace {

// A number field's value × 10^power with two decimals in the user's locale, rounded exactly from the
// value's decimal text (a numeric column keeps all its digits); a text that is no number reads as the
// double it converts to.
QString TwoDecimalsText(const QVariant& value, int power)
{
  TnoxDezimal number;
  try {
    // A text that is no number lands in the catch branch: "abc" converts to the double 0 and shows
    // as zero with two decimals.
    number = TnoxDezimal::FromVariant(value);
  } catch (const ENoxError&) {
    const double d = value.toDouble();
    // Infinity and "not a number" have no decimal form, so they are shown as the locale writes
    // them and skip the rounding.
    if (!std::isfinite(d))
      return QLocale().toString(d);
    number = TnoxDezimal::FromDouble(d);
  }
  // "0.00": the locale's decimal comma without group separators, so that the edit takes the text back
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  // Shifting comes before rounding. 0.12349 with power 2 becomes 12.349 and shows as 12.35;
  // rounded first it would be 0.12 and show as 12.00.
  return RoundDecimals(2, number.Shifted(power)).AtStellen(2).ToLocaleText(locale);
}

} // namespace

// Null and the empty text give the same result, so the comparisons built on this do not tell them
// apart.
QString TnoxDatenBasisForm::FieldText(const QVariant& value)
{
  if (value.isNull())
    return QString();
  if (value.metaType().id() == QMetaType::Bool)
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return FieldAsString(value);
}

QString TnoxDatenBasisForm::EditDisplayText(noxDataType type, const QString& defaultValue, const QVariant& value)
{
  const QString text = FieldText(value);
  // A null or empty column shows the edit's default. RecordSide takes the same path, so an
  // untouched null column yields the default on both sides of Compare and counts neither as
  // conflict nor as change.
  if (text.isEmpty())
    return defaultValue;
  switch (type) {
  case noxEncrypted: return UnscrambleText(text, noxScrambleKeyStored);
  // The column holds the fraction and the edit shows the percentage: 0.19 is shown as 19.00, with
  // the locale's decimal sign. EditStoreValue shifts it back by two places.
  case noxPercent: return TwoDecimalsText(value, 2);
  case noxFloat:
  case noxCurrency: return TwoDecimalsText(value, 0);
  default: return text;
  }
}

QVariant TnoxDatenBasisForm::EditStoreValue(noxDataType type, const QString& text, QMetaType fieldType)
{
  // Scrambled text is handled before the test for emptiness, so an emptied edit of this type
  // stores the result of ScrambleText and not null.
  if (type == noxEncrypted)
    return ScrambleText(text, noxScrambleKeyStored);
  // An edit holding only blanks stores null, whatever the column type. The percent case after it
  // also ignores the column type: 19 is stored as 0.19.
  if (text.trimmed().isEmpty())
    return QVariant();
  // Decimals go to the statement as exact text (the server reads it as numeric): a double would
  // drop digits of long amounts and rates.
  if (type == noxPercent)
    return TextToDezimal(text).Shifted(-2).ToText();
  // For the remaining data types the column's type decides how the text is read, so one edit type
  // can serve integer, decimal, Boolean and date columns.
  switch (fieldType.id()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  // Whole-number columns take the nearest integer, halves going away from zero: 2.5 is stored as 3
  // and -2.5 as -3.
  case QMetaType::UInt: return QVariant::fromValue(qint64(std::llround(TextToFloat(text))));
  case QMetaType::Double:
  case QMetaType::Float: return TextToDezimal(text).ToText();
  case QMetaType::Bool: return FieldAsBoolean(text);
  case QMetaType::QDate: return ParseDateInput(text, QDate());
  case QMetaType::QDateTime: {
    // Only a text in exactly this form keeps its time of day. Otherwise the text is read as a date
    // and stands for the start of that day.
    QDateTime dateTime = QDateTime::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (!dateTime.isValid())
      dateTime = ParseDateInput(text, QDate()).startOfDay();
    return dateTime;
  }
  default: return text;
  }
}

// ---- showing -------------------------------------------------------------------------------------

void TnoxDatenBasisForm::PrepareShow(int extID, noxBearbeitungsModus extModus, const QString& extContext, int id2)
{
  // Only notes what to show. The row is read when the dialog appears, so this has to be called
  // before that.
  FModus = extModus;
  FID = extID;
  FContext = extContext;
  FID2 = id2;
}

// Runs the dialog modally. extID is written only after OK, and for a new, prolonged or cloned
// record it then holds the key of the inserted row; after a cancel the caller's value stays.
bool TnoxDatenBasisForm::ShowMe(int& extID, noxBearbeitungsModus extModus, const QString& extContext, int id2)
{
  PrepareShow(extID, extModus, extContext, id2);
  if (exec() != QDialog::Accepted)
    return false;
  extID = FID;
  return true;
}

void TnoxDatenBasisForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Loading again then would throw away what the user has typed.
  if (!event->spontaneous())
    FormShow();
}

void TnoxDatenBasisForm::hideEvent(QHideEvent* event)
{
  TnoxBasisForm::hideEvent(event);
  // As on show, minimising must not clear the fields. After a real hide the contents go but FID
  // stays, so ShowMe can still return it.
  if (!event->spontaneous())
    Reset();
}

// Limits and lists come before Load, which sets list boxes by key and notes the bound ones that
// are empty. Focus comes last, because Load enables the controls and FocusFirstControl skips
// disabled ones.
void TnoxDatenBasisForm::FormShow()
{
  Reset();
  ApplyTextLimits(FTablename, BindableControls());
  FillLists();
  ApplyCaptions();
  Transfer(TTransferStep::Load);
  FocusFirstControl();
}

namespace {

struct TModeTexts
{
  const char* Prefix;
  const char* Suffix;
};

// A value outside the enum falls back to the entry of bmNone, so the array is never read past its
// end.
const TModeTexts& ModeTexts(noxBearbeitungsModus mode)
{
  // One entry for each mode in the order of the enum values 0 to 5: the first text goes before the
  // title label, the second behind the window title.
  static const TModeTexts texts[] = {
      {"Nur lesen: ", " nur anzeigen"}, {"Neu: ", " neu aufnehmen"},      {"Bearb.: ", " bearbeiten"},
      {"Prol.: ", " verlängern"},       {"Nur lesen: ", " nur anzeigen"}, {"Klonen: ", " klonen"},
  };
  return texts[mode >= bmNone && mode <= bmKlonung ? mode : bmNone];
}

} // namespace

QString TnoxDatenBasisForm::TitlePrefix(noxBearbeitungsModus mode)
{
  return QString::fromUtf8(ModeTexts(mode).Prefix);
}

void TnoxDatenBasisForm::ApplyCaptions()
{
  // The caption is kept from the first show only. Later the window title already carries a mode
  // suffix, and taking it again would pile up as "Vertrag bearbeiten bearbeiten".
  if (FCaptionBase.isEmpty())
    FCaptionBase = windowTitle();
  QString title = FCaptionBase;
  if (!FContext.isEmpty())
    title += QStringLiteral(" (") + FContext + QLatin1Char(')');
  // With caption "Vertrag" and context "4711" in edit mode, the window reads "Vertrag bearbeiten"
  // and the label "Bearb.: Vertrag (4711)".
  const TModeTexts& mode = ModeTexts(FModus);
  setWindowTitle(FCaptionBase + QString::fromUtf8(mode.Suffix));
  fTitelLabel->setText(QString::fromUtf8(mode.Prefix) + title);
  fResetButton->setVisible(FModus == bmNeuaufnahme);
}

void TnoxDatenBasisForm::FocusFirstControl()
{
  if (FModus == bmReadOnly)
    return;
  // The controls come in the order of the widget tree, not in tab order, so the first suitable one
  // there wins.
  for (QWidget* control : BindableControls()) {
    // isHidden looks at the control's own flag, so a control whose parent is not showing still
    // qualifies.
    if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus && !control->isHidden()) {
      control->setFocus();
      return;
    }
  }
}

QList<QWidget*> TnoxDatenBasisForm::BindableControls() const
{
  // inner parts of a composite control (the search fields of a search list) belong to it
  QList<QWidget*> result;
  // The search goes down through tab pages and group boxes, and it is made anew on each call, so
  // controls added later take part without being registered.
  const QList<QWidget*> widgets = fContentPanel->findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    if (!KindWord(widget))
      continue;
    bool inner = false;
    // Climbs from the widget to the content panel. An edit inside a search list meets the list on
    // the way and is dropped; otherwise the list's search text could be bound as a field of its
    // own.
    for (QWidget* parent = widget->parentWidget(); parent && parent != fContentPanel; parent = parent->parentWidget())
      inner = inner || KindWord(parent) != nullptr;
    if (!inner)
      result.append(widget);
  }
  return result;
}

void TnoxDatenBasisForm::Reset()
{
  for (QWidget* control : BindableControls()) {
    if (auto* edit = qobject_cast<TnoxEdit*>(control))
      edit->Reset();
    else if (auto* list = qobject_cast<TnoxSearchList*>(control))
      list->Reset();
    else if (auto* group = qobject_cast<TnoxRadioGroup*>(control))
      group->SetItemIndex(0);
    else if (IsMemo(control))
      SetMemoText(control, QString());
  }
  // Forgets the rows of the previous show, so that no later step can compare with or write from
  // them.
  fRecord = QSqlRecord();
  fLoadedRecord = QSqlRecord();
  fEditRecord = QSqlRecord();
  // Both must be emptied together: Load adds a name to the order only when FValues does not know
  // it yet.
  FValues.clear();
  FValueOrder.clear();
  FUserChangedList.clear();
}

void TnoxDatenBasisForm::FillLists()
{
  // One handler serves both the "new" and the "edit" request of the lists; newFlag tells DoNewForm
  // in which mode to open the other dialog.
  const TnoxNewEvent newEvent = [this](QObject* sender, noxDatenForm form, int& id, bool newFlag,
                                       const QString& caption,
                                       int& result) { DoNewForm(sender, form, id, newFlag, caption, result); };
  for (QWidget* control : BindableControls()) {
    if (IsListCombo(control)) {
      auto* box = static_cast<TnoxComboBox*>(control);
      box->FillList();
      box->OnNew = newEvent;
    } else if (auto* list = qobject_cast<TnoxSearchList*>(control)) {
      list->FillList();
      list->OnNew = newEvent;
      list->OnEdit = newEvent;
    }
  }
}

// ---- the binding engine --------------------------------------------------------------------------

void TnoxDatenBasisForm::ReadRecord(bool forUpdate)
{
  // Inside the save the row is locked, so that no other session changes it between this check
  // and the write.
  QString sql = QuerySQL;
  // Naming the table limits the lock to its row, so rows joined in for display stay free. The
  // clause is put at the very end, so QuerySQL must be a statement that can take it there.
  if (forUpdate)
    sql += FTablename.isEmpty() ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR UPDATE OF ") + FTablename;
  QVariantList params;
  // A record of one column exists only to feed BindNamed. It serves as new and as old values, so
  // QuerySQL may use ":ID" or ":Old_ID"; any other name is refused.
  QSqlRecord idRecord;
  idRecord.append(QSqlField(QStringLiteral("ID"), QMetaType(QMetaType::Int)));
  idRecord.setValue(0, FID);
  const QString bound = BindNamed(sql, idRecord, idRecord, params);
  QSqlQuery query = noxGlobals->Run(bound, params);
  if (query.next()) {
    fRecord = query.record();
    return;
  }
  // Without a row the columns are kept with null values, so that controls still find their fields.
  // For Compare, a row deleted meanwhile then differs from every remembered text that was not
  // empty.
  fRecord = query.record();
  fRecord.clearValues();
}

QSqlRecord TnoxDatenBasisForm::EmptyRecord() const
{
  // A record read before, as for prolongation and cloning, already knows the columns. For a new
  // one the query runs with key -1 just to learn names and types; the values are cleared in either
  // case.
  QSqlRecord record = fRecord;
  if (record.isEmpty()) {
    QVariantList params;
    QSqlRecord idRecord;
    idRecord.append(QSqlField(QStringLiteral("ID"), QMetaType(QMetaType::Int)));
    idRecord.setValue(0, -1);
    record = noxGlobals->Run(BindNamed(QuerySQL, idRecord, idRecord, params), params).record();
  }
  record.clearValues();
  return record;
}

// Runs one step over all bound controls and sums it up in one result. An exception on the way is
// reported here and becomes Failed, so callers check the result and need not catch.
TnoxDatenBasisForm::TTransferResult TnoxDatenBasisForm::Transfer(TTransferStep step)
{
  FUserChangedList.clear();
  TTransferState state;
  // Relies on the enum order: values 2 to 5, from bmBearbeitung to bmKlonung, have a row to read,
  // while bmNone and bmNeuaufnahme have none.
  const bool readsRecord = FModus >= bmBearbeitung && FModus <= bmKlonung;
  try {
    if (step == TTransferStep::Load || step == TTransferStep::Compare) {
      if (readsRecord)
        ReadRecord(step == TTransferStep::Compare);
      else
        fRecord = QSqlRecord();
      // Only Load sets this copy. Compare must leave it alone, since WrittenColumnsAsLoaded later
      // holds it against the row just reread.
      if (step == TTransferStep::Load)
        fLoadedRecord = fRecord;
    }
    if (step == TTransferStep::Store) {
      // Inserting modes start from nulls, so a column of the source row without a control is not
      // carried over into the copy. Edit mode starts from the reread row, so such columns keep
      // their current value.
      if (FModus == bmNeuaufnahme || FModus == bmProlongation || FModus == bmKlonung)
        fEditRecord = EmptyRecord();
      else if (FModus == bmBearbeitung)
        fEditRecord = fRecord;
      else
        return TTransferResult::Refused;
    }
    if (step == TTransferStep::Close) {
      fRecord = QSqlRecord();
      fLoadedRecord = QSqlRecord();
    }
    for (QWidget* control : BindableControls())
      TransferControl(control, step, state);
  } catch (const std::exception&) {
    ReportCurrentError(QString());
    return TTransferResult::Failed;
  }
  // The order of these tests ranks the outcomes: a conflict comes before "unchanged", and
  // "unchanged" before empty lists. An untouched record thus ends without the message about empty
  // lists unless SaveAlways is set.
  if (step == TTransferStep::Compare && state.Conflict) {
    ReportMessage(RecordConflictText());
    return TTransferResult::Conflict;
  }
  if (step == TTransferStep::Compare && !SaveAlways && !state.Changed)
    return TTransferResult::Unchanged;
  // Applies to Load as well, so the user learns of an empty list when the dialog opens and not
  // only when saving.
  if (!state.EmptyLists.isEmpty()) {
    ReportMessage(QStringLiteral("Komponenten mit leerer Liste:\r\n") + state.EmptyLists
                  + QStringLiteral("\r\nÄnderungen werden nicht geschrieben."));
    return TTransferResult::EmptyList;
  }
  return TTransferResult::Done;
}

void TnoxDatenBasisForm::TransferControl(QWidget* control, TTransferStep step, TTransferState& state)
{
  // Done before the column is looked up, so controls without a column are locked in read-only mode
  // too.
  control->setEnabled(FModus != bmReadOnly);
  const QString name = control->objectName();
  const qsizetype at = name.indexOf(QString::fromLatin1(KindWord(control)));
  const QString field = at > 0 ? name.left(at) : QString();
  const QSqlRecord& record = step == TTransferStep::Store ? fEditRecord : fRecord;
  // A control without a matching column is left alone in each step; BeforePost is the place to
  // write its value.
  if (field.isEmpty() || record.indexOf(field) < 0)
    return;
  switch (step) {
  case TTransferStep::Load:
    LoadControl(control, field);
    if (!FValues.contains(name))
      FValueOrder.append(name);
    // edits and radio groups remember what they show, the others the field text
    FValues.insert(name, qobject_cast<TnoxEdit*>(control) || qobject_cast<TnoxRadioGroup*>(control)
                             ? ControlSide(control)
                             : FieldText(fRecord.value(field)));
    break;
  case TTransferStep::Store:
    if (FModus != bmReadOnly)
      StoreControl(control, field);
    break;
  case TTransferStep::Compare: {
    // Three texts meet here: remembered, in the row now, in the control. With "10", "12" and "10"
    // another user changed the row; with "10", "10" and "15" this user did. Both tests always run,
    // so FUserChangedList is complete even with a conflict.
    const QString remembered = FValues.value(name);
    if (remembered != RecordSide(control, fRecord.value(field)))
      state.Conflict = true;
    if (remembered != ControlSide(control)) {
      state.Changed = true;
      FUserChangedList.append(name);
    }
    break;
  }
  case TTransferStep::Close: break;
  }
  // Reached only for bound boxes, since controls without a column have left above. The check runs
  // in each step, so Compare and Store are refused as well.
  if (IsListCombo(control) && static_cast<TnoxComboBox*>(control)->ListCount() == 0)
    state.EmptyLists += name + QStringLiteral(", ");
}

void TnoxDatenBasisForm::LoadControl(QWidget* control, const QString& field)
{
  const QVariant value = fRecord.value(field);
  if (auto* edit = qobject_cast<TnoxEdit*>(control)) {
    // The text is made by the function RecordSide uses, so a value that has not changed looks the
    // same when compared later.
    edit->setText(EditDisplayText(edit->DataType(), edit->DefaultValue(), value));
  } else if (IsMemo(control)) {
    SetMemoText(control, FieldText(value));
  } else if (auto* box = qobject_cast<TnoxComboBox*>(control)) {
    if (IsSimpleCombo(box))
      box->setEditText(FieldText(value));
    else
      box->SetItemKey(value.toInt());
  } else if (auto* list = qobject_cast<TnoxSearchList*>(control)) {
    // A null key converts to 0, so the list is asked for key 0.
    list->SetItemKey(value.toInt());
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    // a null field shows grayed, so that leaving it alone writes null back
    check->setTristate(value.isNull() && FModus != bmNeuaufnahme);
    if (value.isNull())
      check->setCheckState(FModus == bmNeuaufnahme ? Qt::Unchecked : Qt::PartiallyChecked);
    else
      check->setChecked(FieldAsBoolean(value));
  } else if (auto* group = qobject_cast<TnoxRadioGroup*>(control)) {
    if (FModus != bmNeuaufnahme)
      group->SetValue(RecordSide(control, value));
  }
}

void TnoxDatenBasisForm::StoreControl(QWidget* control, const QString& field)
{
  // Clearing a record keeps its column types, so the type is known even when each value is null,
  // as for a new record.
  const QMetaType fieldType = fEditRecord.field(field).metaType();
  // A date that cannot be read is named by its field, which gets the focus to be corrected.
  const auto value = [&](noxDataType type, const QString& text) {
    try {
      return EditStoreValue(type, text, fieldType);
    } catch (const ENoxError&) {
      // Only date columns get the message with the field's name. For other columns the original
      // error goes on and is reported by Transfer.
      if (fieldType.id() != QMetaType::QDate && fieldType.id() != QMetaType::QDateTime)
        throw;
      control->setFocus();
      throw ENoxError(InvalidDateText(ShownFieldName(control)));
    }
  };
  if (auto* edit = qobject_cast<TnoxEdit*>(control)) {
    fEditRecord.setValue(field, value(edit->DataType(), edit->text()));
  } else if (IsMemo(control)) {
    // An emptied memo stores an empty text, while an emptied edit stores null through
    // EditStoreValue.
    fEditRecord.setValue(field, MemoText(control));
  } else if (auto* box = qobject_cast<TnoxComboBox*>(control)) {
    // A list box that is not valid writes nothing, so the column keeps what fEditRecord started
    // with: the current value in edit mode, null in the inserting modes.
    if (IsSimpleCombo(box))
      fEditRecord.setValue(field, value(noxNone, box->currentText()));
    else if (box->IsValid())
      fEditRecord.setValue(field, box->ItemKey());
  } else if (auto* list = qobject_cast<TnoxSearchList*>(control)) {
    fEditRecord.setValue(field, list->ItemKey());
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    // A grayed box stands for null, so a field that was null and left alone stays null.
    if (check->checkState() == Qt::PartiallyChecked)
      fEditRecord.setValue(field, QVariant());
    else
      fEditRecord.setValue(field, BooleanValue(fEditRecord, field, check->isChecked()));
  } else if (auto* group = qobject_cast<TnoxRadioGroup*>(control)) {
    // For a Boolean column "1" means true and any other group value false, the reverse of
    // RecordSide. Other columns get the value converted to their type, and an empty one becomes
    // null.
    if (IsBooleanField(fEditRecord, field))
      fEditRecord.setValue(field, group->Value() == QLatin1String("1"));
    else
      fEditRecord.setValue(field, value(noxNone, group->Value()));
  }
}

// Gives the text the control would show for this value. For edits and radio groups it must match
// ControlSide, because Load remembers the control's own text for these two and Compare tests it
// against the row.
QString TnoxDatenBasisForm::RecordSide(QWidget* control, const QVariant& value) const
{
  if (auto* edit = qobject_cast<TnoxEdit*>(control))
    return EditDisplayText(edit->DataType(), edit->DefaultValue(), value);
  if (qobject_cast<TnoxRadioGroup*>(control) && value.metaType().id() == QMetaType::Bool)
    return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  return FieldText(value);
}

// The control's present content as comparable text. List boxes and search lists answer with their
// key and not with the name shown, so a renamed entry is no change.
QString TnoxDatenBasisForm::ControlSide(QWidget* control)
{
  if (auto* edit = qobject_cast<TnoxEdit*>(control))
    return edit->text();
  if (IsMemo(control))
    return MemoText(control);
  if (auto* box = qobject_cast<TnoxComboBox*>(control))
    return IsSimpleCombo(box) ? box->currentText() : QString::number(box->ItemKey());
  if (auto* list = qobject_cast<TnoxSearchList*>(control))
    return QString::number(list->ItemKey());
  if (auto* check = qobject_cast<QCheckBox*>(control))
    return CheckText(check->checkState());
  if (auto* group = qobject_cast<TnoxRadioGroup*>(control))
    return group->Value();
  return QString();
}

// ---- saving --------------------------------------------------------------------------------------

bool TnoxDatenBasisForm::ValidateControls()
{
  // Checks all controls instead of stopping at the first error, so the message lists each faulty
  // field on a line of its own. The focus ends on the last of them.
  FErrorText.clear();
  bool valid = true;
  for (QWidget* control : BindableControls()) {
    bool ok = true;
    QString error;
    if (auto* edit = qobject_cast<TnoxEdit*>(control)) {
      ok = edit->IsValid();
      error = edit->ErrorText();
    } else if (auto* box = qobject_cast<TnoxComboBox*>(control)) {
      ok = box->IsValid();
      error = box->ErrorText();
    } else if (auto* list = qobject_cast<TnoxSearchList*>(control)) {
      ok = list->IsValid();
      error = list->ErrorText();
    }
    if (ok)
      continue;
    valid = false;
    FErrorText += ShownFieldName(control) + QStringLiteral(": ") + error + QLatin1Char('\n');
    control->setFocus();
  }
  return valid;
}

bool TnoxDatenBasisForm::Post()
{
  // The edit record must be filled before BeforePost, which may add to it or change it, and the
  // column check must come after both to see the final values.
  if (Transfer(TTransferStep::Store) != TTransferResult::Done)
    return false;
  BeforePost();
  // what BeforePost set from controls the binding does not know is written too
  if (FModus == bmBearbeitung && !WrittenColumnsAsLoaded(NamedValues(ModifySQL, fEditRecord)))
    return false;
  ApplyUpdate();
  return true;
}

// Each column the statement writes is judged by three texts. Loaded "A", now "B", to write "C" is
// a conflict; to write "B" is none, nor is writing "C" while the row still holds "A".
bool TnoxDatenBasisForm::WrittenColumnsAsLoaded(const QSqlRecord& written)
{
  for (int i = 0; i < written.count(); ++i) {
    const QString field = written.fieldName(i);
    // A column the query does not return cannot be compared and is passed over.
    if (fRecord.indexOf(field) < 0 || fLoadedRecord.indexOf(field) < 0)
      continue;
    const QString now = FieldText(fRecord.value(field));
    // a value the row holds already overwrites nothing
    if (FieldText(written.value(i)) == now)
      continue;
    if (FieldText(fLoadedRecord.value(field)) != now) {
      ReportMessage(ConflictText());
      return false;
    }
  }
  return true;
}

void TnoxDatenBasisForm::ApplyUpdate()
{
  QVariantList params;
  // Stays at -1 unless the insert returns a key; SaveOnce refuses to commit an insert into a named
  // table without one.
  fNewID = -1;
  if (FModus == bmBearbeitung) {
    // Plain names take the edited values and ":Old_" names the row as just reread, so a WHERE
    // clause can find the row by its present values.
    QSqlQuery query = noxGlobals->Run(BindNamed(ModifySQL, fEditRecord, fRecord, params), params);
    // An update that meets no row is no error for the database, so it is raised here; otherwise
    // the user's input would be lost silently.
    if (query.numRowsAffected() == 0)
      throw ENoxError(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
    return;
  }
  QString sql = InsertSQL;
  const QString key = KeyFieldName();
  // A statement with its own RETURNING clause is left as it is. It must return the key first,
  // since the first column is read as the new key.
  if (!key.isEmpty() && !sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive))
    sql += QStringLiteral(" RETURNING ") + key;
  // For a clone or prolongation the ":Old_" names read the source row. For a new record fRecord is
  // empty, so such a name in InsertSQL is refused.
  QSqlQuery query = noxGlobals->Run(BindNamed(sql, fEditRecord, fRecord, params), params);
  if (!key.isEmpty() && query.next())
    fNewID = query.value(0).toInt();
}

TnoxDatenBasisForm::TSaveResult TnoxDatenBasisForm::Save()
{
  // With nothing to save, OK simply closes the dialog: neither validation nor AfterPost runs.
  if (FModus == bmNone || FModus == bmReadOnly)
    return TSaveResult::CloseOK;
  if (!ValidateControls()) {
    ShowMessage(QStringLiteral("Fehler beim Überprüfen!\n\n") + FErrorText);
    return TSaveResult::StayOpen;
  }
  bool isValid = true;
  QString text;
  if (OnValidate)
    OnValidate(this, isValid, text);
  if (!isValid) {
    // A handler may refuse without a text; the dialog then stays open and shows no message of its
    // own.
    if (!text.isEmpty())
      ShowMessage(QStringLiteral("Fehler beim Überprüfen!\n\n") + text);
    return TSaveResult::StayOpen;
  }
  // after the dialog's own rules, which may name a field's length in their own words
  FErrorText = MemosTooLongText(FTablename, BindableControls());
  if (!FErrorText.isEmpty()) {
    ShowMessage(QStringLiteral("Fehler beim Überprüfen!\n\n") + FErrorText);
    return TSaveResult::StayOpen;
  }
  const TSaveResult result = SaveInTransaction();
  if (result != TSaveResult::CloseOK)
    return result;
  // Runs after the commit and only when the record was saved. A failure here keeps the dialog open
  // but no longer undoes the saved row.
  if (!RunStep([this] { AfterPost(); }, QStringLiteral("Datenbankfehler: ")))
    return TSaveResult::StayOpen;
  return TSaveResult::CloseOK;
}

// The one gate for messages of the save steps: queued while a transaction may hold locks, shown at
// once otherwise. A queued function runs later, so it must own what it uses.
void TnoxDatenBasisForm::Report(std::function<void()> show)
{
  if (fDeferReports)
    fDeferredReports.push_back(std::move(show));
  else
    show();
}

// Called inside a catch block: the error being handled is shown, after the prefix, once reports may be
// shown.
void TnoxDatenBasisForm::ReportCurrentError(const QString& prefix)
{
  // The pointer keeps the exception alive beyond the catch block. Throwing it again inside the
  // queued function gives the error display the original object, type included.
  const std::exception_ptr failure = std::current_exception();
  Report([failure, prefix] {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& raised) {
      noxFormServices().ShowDatabaseError(prefix, raised);
    }
  });
}

void TnoxDatenBasisForm::ReportMessage(const QString& text)
{
  Report([this, text] { ShowMessage(text); });
}

TnoxDatenBasisForm::TSaveResult TnoxDatenBasisForm::SaveInTransaction()
{
  // No dialog while the row is locked: what the steps report is shown after the transaction ended.
  fDeferReports = true;
  const TSaveResult result = SaveInTransactionDeferred();
  fDeferReports = false;
  // The queue is emptied into a local list first, so a report raised while these are shown cannot
  // alter the list being walked.
  std::vector<std::function<void()>> reports;
  reports.swap(fDeferredReports);
  for (const auto& show : reports)
    show();
  return result;
}

TnoxDatenBasisForm::TSaveResult TnoxDatenBasisForm::SaveInTransactionDeferred()
{
  // A save that lost a deadlock or a serialization failure to another workstation is rolled back
  // whole and runs once more; inside a caller's transaction nothing can be run again.
  const bool outermost = !noxGlobals->InTransaction();
  for (int attempt = 1;; ++attempt) {
    try {
      return SaveOnce();
    } catch (const ENoxError& error) {
      // The loop makes two attempts at most. The messages of the first are dropped, so the user
      // sees only what the second one reports.
      if (outermost && attempt == 1 && IsConcurrencyConflict(error)) {
        fDeferredReports.clear();
        continue;
      }
      ReportCurrentError(QStringLiteral("Datenbankfehler: \n\n"));
      return TSaveResult::StayOpen;
    } catch (const std::exception&) {
      ReportCurrentError(QStringLiteral("Datenbankfehler: \n\n"));
      return TSaveResult::StayOpen;
    }
  }
}

// One attempt at the whole save: lock, compare, write the row, write the details, commit. A return
// before Commit leaves ending the transaction to the scope's destructor.
TnoxDatenBasisForm::TSaveResult TnoxDatenBasisForm::SaveOnce()
{
  // the dialog's own transaction: a savepoint when the caller already has one open
  TTransactionScope transaction(*noxGlobals);
  // ranges before rows: the compare below locks the row until the commit
  LockBeforeCompare();
  // A new record has nothing to compare with. Prolongation and cloning do compare, against the
  // source row.
  if (FModus != bmNeuaufnahme) {
    const TTransferResult compared = Transfer(TTransferStep::Compare);
    // a record another user changed stays on the screen with what this user typed
    if (compared == TTransferResult::Conflict)
      return TSaveResult::StayOpen;
    // Unchanged, an empty list and a failed read all close the dialog as cancelled, so ShowMe
    // tells its caller that nothing was saved.
    if (compared != TTransferResult::Done)
      return TSaveResult::CloseCancel;
  }
  if (!Post())
    return TSaveResult::StayOpen;
  const bool inserts = FModus == bmNeuaufnahme || FModus == bmProlongation || FModus == bmKlonung;
  // Without a table name no key is expected, and FID keeps its value.
  if (inserts && !FTablename.isEmpty()) {
    // never commit a new row whose key is unknown
    if (fNewID <= 0) {
      transaction.Rollback();
      ReportMessage(QStringLiteral("Datenbankfehler bei GetIdentity"));
      return TSaveResult::StayOpen;
    }
    // Set before PostDetails, so that the details can refer to the new row.
    FID = fNewID;
  }
  // Belongs to the same transaction as the main row: if the details fail, the row is not committed
  // either.
  PostDetails();
  transaction.Commit();
  return TSaveResult::CloseOK;
}

// Used for the column check before writing. The conflict Transfer finds is reported with
// RecordConflictText directly and does not pass through here.
QString TnoxDatenBasisForm::ConflictText()
{
  return RecordConflictText();
}

void TnoxDatenBasisForm::OKButtonClick()
{
  const int oldID = FID;
  const TSaveResult result = Save();
  // Runs after each attempt, whatever its result, and before the dialog closes, while the controls
  // still hold their contents.
  AfterSaveAttempt();
  switch (result) {
  case TSaveResult::CloseOK: accept(); break;
  case TSaveResult::CloseCancel: CloseWithoutAsking(); break;
  case TSaveResult::StayOpen:
    if (FModus != bmBearbeitung)
      FID = oldID; // a rolled-back insert leaves no key behind
    break;
  }
}

void TnoxDatenBasisForm::CancelButtonClick()
{
  CloseWithoutAsking();
}

// Calls the base class directly, because this class's own reject would ask about unsaved input.
void TnoxDatenBasisForm::CloseWithoutAsking()
{
  TnoxBasisForm::reject();
}

void TnoxDatenBasisForm::reject()
{
  // Escape and the window's close request arrive here and are asked about; the Cancel button goes
  // through CloseWithoutAsking. A dialog not on screen closes without a question.
  if (isVisible() && HasUserInput()
      && !noxFormServices().AskYesNo(QStringLiteral("Änderungen verwerfen?"), QStringLiteral("Schließen")))
    return;
  TnoxBasisForm::reject();
}

void TnoxDatenBasisForm::ResetButtonClick()
{
  // The button shows only for a new record, where no loaded row can be lost; Reset would drop that
  // row and the remembered values too.
  Reset();
}

// ---- related records, keys, mouse, focus pin -----------------------------------------------------

void TnoxDatenBasisForm::DoValidate(QObject*, bool& isValid, QString&)
{
  isValid = true;
}

// The base knows no dialogs. A derived form has to supply them, or each "new" or "edit" request
// from a list ends with the message in DoNewForm.
std::unique_ptr<TnoxDatenBasisForm> TnoxDatenBasisForm::CreateDatenForm(noxDatenForm)
{
  return nullptr;
}

// Opens another record's dialog on top of this one. id goes in as the record to edit and comes
// back as the saved key; if no dialog can be made, id and formReturnVal stay as they were.
void TnoxDatenBasisForm::DoNewForm(QObject*, noxDatenForm newForm, int& id, bool newFlag, const QString& newFormCaption,
                                   int& formReturnVal)
{
  std::unique_ptr<TnoxDatenBasisForm> form = CreateDatenForm(newForm);
  if (!form) {
    ShowMessage(QStringLiteral("Dialog konnte nicht geöffnet werden"));
    return;
  }
  // The form turns grey while the other dialog is open, and its palette is put back afterwards.
  const QPalette palette = this->palette();
  QPalette grey = palette;
  grey.setColor(QPalette::Window, QColor(184, 184, 184));
  setPalette(grey);
  // The caption becomes the other dialog's context, so it appears in brackets in that dialog's
  // title label.
  const QString caption = newFormCaption.isEmpty() ? FCaptionBase : newFormCaption;
  formReturnVal = form->ShowMe(id, newFlag ? bmNeuaufnahme : bmBearbeitung, caption, -1) ? 1 : 0;
  setPalette(palette);
}

void TnoxDatenBasisForm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    TnoxBasisForm::keyPressEvent(event);
    return;
  }
  // Return acts like Tab, saves when the OK button has the focus, and does nothing further in a
  // memo. The event is accepted in all cases, so QDialog does not look for a default button to
  // press.
  QWidget* focus = focusWidget();
  if (focus == fOKButton)
    OKButtonClick();
  else if (!focus || !IsMemo(focus))
    focusNextChild();
  event->accept();
}

void TnoxDatenBasisForm::mousePressEvent(QMouseEvent* event)
{
  fCtrlMouse = event->modifiers().testFlag(Qt::ControlModifier);
  fShiftMouse = event->modifiers().testFlag(Qt::ShiftModifier);
  TnoxBasisForm::mousePressEvent(event);
}

void TnoxDatenBasisForm::FocusPinToggled(bool pressed)
{
  if (!noxGlobals)
    return;
  // A tool button takes the focus by Tab but not by mouse, so after a click this is still the
  // field the user was in. Releasing the pin stores an empty name, which InitFocusControl reads as
  // "no pin".
  QWidget* focus = focusWidget();
  noxGlobals->SetFocusControl(objectName(), pressed && focus ? focus->objectName() : QString());
}

void TnoxDatenBasisForm::InitFocusControl()
{
  fFocusControlSpeedButton->setVisible(FModus == bmBearbeitung);
  if (FModus != bmBearbeitung || !noxGlobals)
    return;
  const QString name = noxGlobals->GetFocusControl(objectName());
  // Setting the button would otherwise fire toggled, and FocusPinToggled would overwrite the
  // stored name with whatever has the focus now.
  const QSignalBlocker blocker(fFocusControlSpeedButton);
  fFocusControlSpeedButton->setChecked(!name.isEmpty());
  QWidget* control = name.isEmpty() ? nullptr : findChild<QWidget*>(name);
  // A stored name that no longer matches a control leaves the focus where it is.
  if (!control)
    return;
  // a control on a page in the back takes no focus: every enclosing tab page comes forward
  for (QWidget* page = control; page && page != this; page = page->parentWidget()) {
    // QTabWidget keeps its pages in an inner stack, so the tab widget is the parent of the page's
    // parent. The index test makes sure that this widget really is one of its pages.
    QWidget* stack = page->parentWidget();
    if (auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
        tabs && tabs->indexOf(page) >= 0)
      tabs->setCurrentWidget(page);
  }
  control->setFocus();
}

// Describes the script vocabulary as text only. What a script can really use is registered in
// RegisterDatenVocabulary, so a new name belongs in both places.
void TnoxDatenBasisForm::GetVariableList(TnoxDefinitionList& list)
{
  const auto add = [&list](const char* name, const char* type, const char* description) {
    // The helper takes the name first while AddDefinition wants the type first, so the order is
    // swapped here.
    list.AddDefinition(QString::fromUtf8(type), QString::fromUtf8(name), QString::fromUtf8(description));
  };
  add("TDatenForm", "TForm", "");
  add("", "", "");
  add("Bearbeitungsmodus", "int", "Bearbeitungsmodus der Datenform");
  for (const char* mode : {"bmNeuaufnahme", "bmBearbeitung", "bmKlonung", "bmProlongation", "bmReadOnly"})
    add(mode, "const int", "");
  add("OK", "boolean", "Erlaubt das Schließen des Fensters");
  add("Query", "TMSQuery", "Query für benutzerdefinierte SQL-Statements");
  add("DatenQuery", "TMSQuery", "Die Datenquery");
  add("UserName", "string", "Der Name des aktuellen Benutzers");
  add("ComputerName", "string", "Der Name des Computers");
  add("OKButton", "TButton", "Schließt das Fenster und speichert");
  add("ScriptButton", "TButton", "Öffnet den Quelltext Editor");
  add("IsMemberOf(Role : string)", "bool",
      "Stellt fest, ob der aktuelle Benutzer in der Datenbankrolle <Role> vorhanden ist");
  add("ExecSQL(SQL : string)", "integer", "Erlaubt die Ausführung eines Benutzerdefinierten SQLs");
  add("ShowMessage(Msg : string)", "", "Ruft eine MessageBox auf");
  add("MessageYesNo(Msg : string)", "bool", "Ruft eine Ja/Nein MessageBox auf");
  add("onInit", "", "");
  add("onShow", "", "");
  add("onOk", "", "Wird aufgerufen, wenn der Benutzer die Form mit OK schließt");
}
