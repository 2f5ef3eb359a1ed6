/*
 * Guards a text field on several paths: a typed character is tried on the text it would produce, a
 * paste must give a complete value, and a text change is validated without recolouring. Typing and
 * pasting both judge the whole candidate text, so input in the middle or over a selection counts
 * by its result. Leaving the field rewrites an amount the user typed in its list form before the
 * exit check runs.
 */
#include "framework/controls/TnoxEdit.h"

#include "framework/controls/TnoxControlLook.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace {

bool IsFloatKind(noxDataType type)
{
  return type == noxFloat || type == noxCurrency || type == noxPercent || type == noxDiscount;
}

// Whether the text is a German number or its beginning as typed from the left ("-", "1.", "1.00",
// "1.000,", "0,12345"): ungrouped digits or complete groups of three, then a comma with any
// decimals; or a group still being typed.
bool GermanNumberBegun(const QString& text)
{
  // The last alternative lets an unfinished group stand: "0.5" passes as the start of "0.500",
  // while "1234.5" fails because at most three digits may precede a point. Since `\d*` may match
  // nothing, a lone sign or a leading comma passes too.
  static const QRegularExpression begun(
      QStringLiteral(R"(^\s*[+-]?(?:(?:\d*|\d{1,3}(?:\.\d{3})+)(?:,\d*)?|\d{1,3}(?:\.\d{3})*\.\d{0,2})\s*$)"));
  return begun.match(text).hasMatch();
}

// An amount field holds whole cents: more decimals are refused rather than rounded away unseen.
std::optional<TnoxBetrag> AmountOf(const QString& text)
{
  const std::optional<TnoxDezimal> zahl = DeutscheZahl(text);
  // The decimals are counted before the amount is built, so "1,234" ends here with nullopt
  // although it reads as a number.
  if (!zahl || zahl->Stellen > 2)
    return std::nullopt;
  return TnoxBetrag::FromGermanText(text);
}

} // namespace

TnoxEdit::TnoxEdit(QWidget* parent)
    : QLineEdit(parent), TnoxScriptable(this), TnoxCheckedInput(this),
      fReadOnlyColor(QApplication::palette().color(QPalette::Active, QPalette::Button)),
      fReadWriteColor(TnoxControlLook::ValidBackground())
{
  connect(this, &QLineEdit::textChanged, this, [this] {
    // Validation comes first because `ShowReading` puts the `fErrorText` it leaves behind into the
    // tooltip.
    Validate(false);
    ShowReading();
  });
  TnoxControlLook::ApplyColors(this, fReadWriteColor, TnoxControlLook::ValidText());
}

void TnoxEdit::SetDataType(noxDataType type)
{
  fDataType = type;
  // Dropped text would bypass the checks of typed input.
  setAcceptDrops(type == noxNone);
}

QString TnoxEdit::Value() const
{
  // A mandatory field returns its empty text, so the default cannot hide a missing entry.
  if (text().isEmpty() && !fMandatory)
    return fDefaultValue;
  return text();
}

void TnoxEdit::SetValue(const QString& value)
{
  // Even an equal text passed to `setText` would move the caret to the end and clear the modified
  // flag.
  if (text() != value)
    setText(value);
}

std::optional<TnoxBetrag> TnoxEdit::Betrag() const
{
  if (fDataType != noxCurrency)
    return std::nullopt;
  return AmountOf(text());
}

void TnoxEdit::ShowReading()
{
  if (fDataType != noxCurrency)
    return;
  if (text().trimmed().isEmpty()) {
    setToolTip(QString());
    return;
  }
  const std::optional<TnoxBetrag> betrag = AmountOf(text());
  setToolTip(betrag ? QStringLiteral("Gelesen: %1").arg(betrag->ListText()) : fErrorText);
}

void TnoxEdit::SetReadOnlyColor(const QColor& color)
{
  fReadOnlyColor = color;
  ApplyReadOnlyColor();
}

void TnoxEdit::SetReadWriteColor(const QColor& color)
{
  fReadWriteColor = color;
  ApplyReadOnlyColor();
}

// Picks the background by the read-only state; the text is always the valid colour, so this also
// removes the invalid marking.
void TnoxEdit::ApplyReadOnlyColor()
{
  TnoxControlLook::ApplyColors(this, isReadOnly() ? fReadOnlyColor : fReadWriteColor, TnoxControlLook::ValidText());
}

// ---- validation --------------------------------------------------------------------------------

bool TnoxEdit::Validate(bool highlight)
{
  bool valid = true;
  const QString current = text();
  // An empty text is an error only here; the kind checks below skip it, so an optional field may
  // stay empty whatever its type.
  if (fMandatory && current.isEmpty()) {
    valid = false;
    fErrorText = QStringLiteral("Eingabe erforderlich");
  }
  if (valid && !current.isEmpty()) {
    if (fDataType == noxDate && !IsDate(current)) {
      valid = false;
      // Amounts must be tested before the general float branch: `IsFloatKind` includes
      // noxCurrency, and that branch would let a number with three decimals through.
      fErrorText = current + QStringLiteral(" ist kein gültiges Datum");
    } else if (fDataType == noxCurrency && !AmountOf(current)) {
      valid = false;
      // Read again only to choose the message: a readable number with too many decimals gets the
      // hint about two places, anything else the plain one.
      const std::optional<TnoxDezimal> zahl = DeutscheZahl(current);
      fErrorText = zahl && zahl->Stellen > 2
                       ? current + QStringLiteral(" ist kein gültiger Betrag: höchstens zwei Nachkommastellen")
                       : current + QStringLiteral(" ist kein gültiger Betrag");
    } else if (IsFloatKind(fDataType) && !DeutscheZahl(current)) {
      valid = false;
      fErrorText = current + QStringLiteral(" ist keine gültige Fließkommazahl");
    } else if (fDataType == noxInteger && !IsInteger(current)) {
      valid = false;
      fErrorText = current + QStringLiteral(" ist keine gültige Ganzzahl");
    } else {
      fErrorText.clear();
    }
  }
  return FinishValidation(valid, highlight);
}

void TnoxEdit::Reset()
{
  clear();
  ForgetEntry();
  // `clear` validates without highlighting, so a red marking would remain; the valid colours are
  // set here. They are those of an editable field, hence the read-only background is put back
  // afterwards.
  TnoxControlLook::ApplyValidity(this, true);
  if (isReadOnly())
    ApplyReadOnlyColor();
}

// ---- typed input -------------------------------------------------------------------------------

bool TnoxEdit::AcceptsTyped(noxDataType type, const QString& inserted, const QString& candidate)
{
  // A point is let through whatever the candidate looks like; other characters must leave a text
  // that `IsInteger` accepts.
  if (type == noxInteger)
    return inserted == QLatin1String(".") || IsInteger(candidate);
  if (IsFloatKind(type))
    return GermanNumberBegun(candidate);
  return true;
}

bool TnoxEdit::AcceptsPasted(noxDataType type, const QString& candidate)
{
  if (type == noxInteger)
    return IsInteger(candidate);
  // Stricter than typing: "1." may be typed as a beginning, but a paste has no later keystrokes to
  // complete it and must read as a number at once.
  if (IsFloatKind(type))
    return DeutscheZahl(candidate).has_value();
  return type == noxNone;
}

// Builds the text that would result from the insertion, replacing the selection if there is one.
// With "1.000" and "000" selected, typing "5" gives "1." + "5" = "1.5".
QString TnoxEdit::CandidateWith(const QString& inserted) const
{
  const QString current = text();
  int start = cursorPosition();
  int length = 0;
  if (hasSelectedText()) {
    start = selectionStart();
    length = static_cast<int>(selectedText().size());
  }
  return current.left(start) + inserted + current.mid(start + length);
}

void TnoxEdit::CopyChecked()
{
  if (hasSelectedText())
    QGuiApplication::clipboard()->setText(selectedText());
}

void TnoxEdit::PasteChecked()
{
  // Needed for Ctrl+V, which reaches this method in a read-only field as well; `setText` itself
  // ignores the read-only state.
  if (isReadOnly())
    return;
  const QString pasted = QGuiApplication::clipboard()->text();
  const QString candidate = CandidateWith(pasted);
  if (!AcceptsPasted(fDataType, candidate))
    return;
  // Worked out before `setText`, which drops the selection and moves the caret to the end. Pasting
  // two characters at position 3 leaves the caret at 5.
  const int caret = (hasSelectedText() ? selectionStart() : cursorPosition()) + static_cast<int>(pasted.size());
  setText(candidate);
  setCursorPosition(caret);
}

void TnoxEdit::keyPressEvent(QKeyEvent* event)
{
  // Focus keys go first, so that Tab and Enter are never judged as typed characters.
  if (TnoxControlLook::HandleFocusKey(this, event)) {
    event->accept();
    return;
  }
  // Plain text fields skip this and use the built-in clipboard handling of QLineEdit.
  if (IsTyped()) {
    if (event->matches(QKeySequence::Copy)) {
      CopyChecked();
      event->accept();
      return;
    }
    if (event->matches(QKeySequence::Paste)) {
      PasteChecked();
      event->accept();
      return;
    }
  }
  const QString typed = event->text();
  // Backspace, Delete and the arrows carry no printable text and shortcuts carry a modifier, so
  // they pass unchecked; deleting can therefore leave a text that only `Validate` judges.
  const bool isCharacter =
      !typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (isCharacter && !isReadOnly() && !AcceptsTyped(fDataType, typed, CandidateWith(typed))) {
    // Accepted although dropped, so that the refused key does not travel on to the parent widget.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TnoxEdit::contextMenuEvent(QContextMenuEvent* event)
{
  // The caller owns the standard menu; `exec` blocks until it closes, so the pointer may free it
  // at the end.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (IsTyped()) {
    // The menu's paste must pass the same checks as Ctrl+V.
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
      // Without removing the built-in connection the action would paste twice, once unchecked.
      disconnect(paste, &QAction::triggered, nullptr, nullptr);
      connect(paste, &QAction::triggered, this, &TnoxEdit::PasteChecked);
    }
  }
  menu->exec(event->globalPos());
}

// ---- focus and state ---------------------------------------------------------------------------

void TnoxEdit::focusInEvent(QFocusEvent* event)
{
  Entered(event);
  QLineEdit::focusInEvent(event);
}

void TnoxEdit::focusOutEvent(QFocusEvent* event)
{
  if (Left(event)) {
    // What the user typed into an amount field shows as the amount it reads ("0.500" as
    // "500,00"); text set by the window stays as it is. The text stays "modified" for the window.
    if (isModified() && !isReadOnly()) {
      if (const std::optional<TnoxBetrag> betrag = Betrag(); betrag && betrag->ListText() != text()) {
        // `setText` clears the modified flag, which is why it is set again right after.
        setText(betrag->ListText());
        setModified(true);
      }
    }
    // Comes after the rewriting, so that the check meets the text as it now stands in the field.
    CheckExit();
  }
  QLineEdit::focusOutEvent(event);
}

void TnoxEdit::changeEvent(QEvent* event)
{
  // `setReadOnly` is not virtual; this event is how the field learns of the switch and changes its
  // background.
  if (event->type() == QEvent::ReadOnlyChange)
    ApplyReadOnlyColor();
  QLineEdit::changeEvent(event);
}
