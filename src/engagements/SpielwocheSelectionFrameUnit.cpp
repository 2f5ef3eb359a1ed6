/*
 * Lets the user choose a playing week from a list of start days, by typing a date or by the
 * beginning of a named week. BuildList fills the list around FInitialDate, and
 * SpielwocheComboBoxExitChange turns the field's text into fSpielwoche, the first day of the
 * chosen week. CurrentDate, NormDate, Text and SQLWhere read the result and first ask
 * NothingChosen, because fSpielwoche keeps its old value while nothing is chosen. Signals of the
 * box are blocked wherever the code itself changes it, and the handler is then called on purpose.
 */
#include "engagements/SpielwocheSelectionFrameUnit.h"

#include "engagements/EinsatzEingabePruefung.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"

#include "ui_SpielwocheSelectionFrame.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <iterator>

namespace {

// A week described by its distance from today, in whole weeks, so that its meaning moves on with
// the calendar.
struct TBenannteWoche
{
  const char* Name;
  int Tage; // from today
};

// In this order: a typed beginning matches the first name it begins.
const TBenannteWoche benannteWochen[] = {
    {"vorletzte Spielwoche", -14}, {"letzte Spielwoche", -7},      {"diese Spielwoche", 0},
    {"nächste Spielwoche", 7},     {"übernächste Spielwoche", 14},
};

// Monday comes first, so the index is Qt's dayOfWeek() minus 1.
const char* const kurzeTage[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

QString SpielwochenTag(const QDate& date)
{
  return date.isValid() ? QString::fromLatin1(kurzeTage[date.dayOfWeek() - 1]) : QString();
}

QString Name(int index)
{
  return QString::fromUtf8(benannteWochen[index].Name);
}

// Tries the fixed form first and then the looser reading. The result may be invalid or outside the
// planned years; ReadDate checks that, while Fehler needs the unchecked date for its message.
QDate CalendarDate(const QString& text)
{
  const QString trimmed = text.trimmed();
  QDate date = QDate::fromString(trimmed, QStringLiteral("dd.MM.yyyy"));
  if (!date.isValid())
    TryStrToDate(trimmed, date);
  return date;
}

// A date of the years the program plans; invalid otherwise.
bool ReadDate(const QString& text, QDate& date)
{
  date = CalendarDate(text);
  if (!EinsatzEingabe::DatumFehler(QString(), text, date).isEmpty())
    date = QDate();
  // Testing the date itself also turns away a text that raised no complaint but holds no date.
  return date.isValid();
}

// The first named week the text begins, -1 when none does.
int NamedWeekBegun(const QString& text)
{
  // "l" gives 1 (letzte) and "n" gives 3 (nächste), in upper or lower case. A text longer than the
  // name does not match it.
  const QString lower = text.toLower();
  for (int i = 0; i < static_cast<int>(std::size(benannteWochen)); ++i)
    if (Name(i).left(lower.size()).toLower() == lower)
      return i;
  return -1;
}

// The day of the weekday on or before the date (Monday = 1).
QDate OnOrBefore(const QDate& date, int weekday)
{
  // From a Wednesday (3) to a Thursday start (4): (3 - 4 + 7) % 7 = 6 days back. A Thursday stays
  // where it is. Adding 7 keeps the remainder from becoming negative.
  return date.addDays(-((date.dayOfWeek() - weekday + 7) % 7));
}

QDate Heute()
{
  // The server's date is preferred because the clause for a named week also counts from the
  // server's clock.
  return noxGlobals && noxGlobals->Connected() ? GetServerDate() : QDate::currentDate();
}

} // namespace

TSpielwocheSelectionFrame::TSpielwocheSelectionFrame(QWidget* parent)
    : QFrame(parent), fUi(std::make_unique<Ui::SpielwocheSelectionFrame>())
{
  fUi->setupUi(this);
  setFixedHeight(22);
  FInitialDate = Heute();
  fSpielwoche = FInitialDate;
  TnoxComboBox* combo = fUi->SpielwocheComboBox;
  const std::pair<const char*, int> tage[] = {{"Mittwoch", 3}, {"Donnerstag", 4}, {"Freitag", 5}};
  for (const auto& [text, tag] : tage) {
    auto* action = new QAction(QString::fromUtf8(text), combo);
    // The day is copied into the function, since the loop's names no longer exist when the menu is
    // clicked.
    connect(action, &QAction::triggered, this, [this, tag = tag] { StartDayMenuClick(tag); });
    combo->addAction(action);
  }
  auto* trenner = new QAction(combo);
  trenner->setSeparator(true);
  combo->addAction(trenner);
  auto* zurueck = new QAction(QStringLiteral("10 mehr zurück"), combo);
  connect(zurueck, &QAction::triggered, this, [this] { MehrZurueckMenuClick(); });
  combo->addAction(zurueck);
  auto* vorwaerts = new QAction(QStringLiteral("10 mehr vorwärts"), combo);
  connect(vorwaerts, &QAction::triggered, this, [this] { MehrVorwaertsMenuClick(); });
  combo->addAction(vorwaerts);
  combo->OnExitChange = [this](QObject* sender) { SpielwocheComboBoxExitChange(sender); };
  connect(combo, &QComboBox::activated, this, [this] { SpielwocheComboBoxExitChange(fUi->SpielwocheComboBox); });
}

TSpielwocheSelectionFrame::~TSpielwocheSelectionFrame() = default;

TnoxComboBox* TSpielwocheSelectionFrame::SpielwocheComboBox() const
{
  return fUi->SpielwocheComboBox;
}

QLabel* TSpielwocheSelectionFrame::WochentagPanel() const
{
  return fUi->WochentagPanel;
}

void TSpielwocheSelectionFrame::SetInitialDate(const QDate& date)
{
  FInitialDate = date;
  BuildList(4);
}

void TSpielwocheSelectionFrame::SetLandID(int landID)
{
  // The same country does not rebuild the list. Reset therefore sets FLandID to -1 first.
  if (landID == FLandID)
    return;
  FLandID = landID;
  // Offset -1, 0 or 1 gives start day 3, 4 or 5: Wednesday, Thursday or Friday.
  BuildList(SpielwochenOffset(FLandID, FInitialDate.startOfDay()) + 4);
}

void TSpielwocheSelectionFrame::SetStartOffset(int offset)
{
  FStartOffset = offset;
  // -1 makes BuildList work out the row from the start offset instead of keeping the present one.
  FIndex = -1;
  BuildList(SpielwochenOffset(FLandID, FInitialDate.startOfDay()) + 4);
}

void TSpielwocheSelectionFrame::Reset(int landID)
{
  FIndex = -1;
  FLandID = -1;
  SetLandID(landID);
}

bool TSpielwocheSelectionFrame::NoSelectionShown() const
{
  return fUi->SpielwocheComboBox->ShowNoSelection();
}

bool TSpielwocheSelectionFrame::NothingChosen() const
{
  const TnoxComboBox* combo = fUi->SpielwocheComboBox;
  if (combo->currentText().trimmed().isEmpty())
    return true;
  return NoSelectionShown() && combo->currentIndex() == 0;
}

// Needs the whole name, unlike NamedWeekBegun; the handler completes a typed beginning so that it
// is found here.
int TSpielwocheSelectionFrame::NamedWeek() const
{
  const QString text = fUi->SpielwocheComboBox->currentText();
  for (int i = 0; i < static_cast<int>(std::size(benannteWochen)); ++i)
    if (text == Name(i))
      return i;
  return -1;
}

void TSpielwocheSelectionFrame::ShowWeekday()
{
  const TnoxComboBox* combo = fUi->SpielwocheComboBox;
  if (NoSelectionShown() && combo->currentIndex() == 0) {
    // the weekday the list's weeks start on: any day of the list has it
    fUi->WochentagPanel->setText(QString::fromLatin1(kurzeTage[(FStartDay + 6) % 7]));
    return;
  }
  QDate date;
  fUi->WochentagPanel->setText(ReadDate(combo->currentText(), date) ? SpielwochenTag(date)
                                                                    : SpielwochenTag(fSpielwoche));
}

void TSpielwocheSelectionFrame::BuildList(int startDay)
{
  TnoxComboBox* combo = fUi->SpielwocheComboBox;
  if (startDay != -1)
    FStartDay = startDay;
  // With FMinusWeeks 10 and FStartOffset 1 the row is 10, the week of FInitialDate if no entry for
  // "no selection" stands on top. A new start day keeps the current row, and -1 leaves FIndex as
  // the caller set it.
  if (FIndex == -1)
    FIndex = FMinusWeeks + FStartOffset - 1;
  else if (startDay != -1)
    FIndex = combo->currentIndex();
  const QDate monday = FInitialDate.addDays(1 - FInitialDate.dayOfWeek());
  // With start day 4 and FMinusWeeks 10 the list begins 3 - 70 = -67 days from Monday, on the
  // Thursday ten weeks back.
  const QDate base = monday.addDays(FStartDay - 1 - 7 * FMinusWeeks);
  {
    // Keeps listeners from reacting to a half-built list; the handler is called once at the end
    // instead.
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (NoSelectionShown())
      combo->addItem(combo->NoSelectionDisplayString(), combo->NoSelectionID());
    QStringList dates;
    for (int i = 0; i < FMinusWeeks + FPlusWeeks; ++i)
      dates << base.addDays(7 * i).toString(QStringLiteral("dd.MM.yyyy"));
    combo->addItems(dates);
    combo->setCurrentIndex(FIndex < combo->count() ? FIndex : -1);
    QDate date;
    if (!ReadDate(combo->currentText(), date)) {
      if (NoSelectionShown() && combo->currentText().trimmed().isEmpty())
        combo->setCurrentIndex(0);
      else
        combo->setEditText(QString());
    }
  }
  ShowWeekday();
  SpielwocheComboBoxExitChange(combo);
}

int TSpielwocheSelectionFrame::ComboOffset() const
{
  return ExecSQL(QStringLiteral("select dbo.fnSpielwocheOffset(?, ?)"), {fSpielwoche.year(), FLandID});
}

void TSpielwocheSelectionFrame::SpielwocheComboBoxExitChange(QObject*)
{
  TnoxComboBox* combo = fUi->SpielwocheComboBox;
  const QString text = combo->currentText();
  // The index can still be 0 after the user has typed over the entry, so the text is compared too.
  const bool noSelection = NoSelectionShown() && combo->currentIndex() == 0 && text == combo->itemText(0);
  if (NoSelectionShown() && (text.trimmed().isEmpty() || noSelection)) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(0);
    ShowWeekday();
    return;
  }
  QDate date;
  const bool isDate = ReadDate(text, date);
  if (isDate) {
    fSpielwoche = date;
  } else if (const int i = NamedWeekBegun(text); i >= 0) {
    fSpielwoche = Heute().addDays(benannteWochen[i].Tage);
    const QSignalBlocker blocker(combo);
    // Setting the index to -1 empties the field, so the name has to be written after it.
    combo->setCurrentIndex(-1);
    combo->setEditText(Name(i));
    combo->lineEdit()->setCursorPosition(0); // the name's beginning tells the weeks apart
  } else {
    // neither a date nor a named week: said at once, and the text stays for correction
    fSpielwoche = Heute();
    if (const QString fehler = Fehler(); !fehler.isEmpty()) {
      noxFormServices().ShowMessage(fehler);
      combo->setFocus(Qt::OtherFocusReason);
    }
  }
  // The offset is asked for the year of fSpielwoche, so that must be set first. The date then goes
  // back to the start of its week, by the same rule as in SetLandID.
  const int offset = ComboOffset();
  fSpielwoche = OnOrBefore(fSpielwoche, offset == -1 ? 3 : offset == 1 ? 5 : 4);
  if (isDate) {
    const QString shown = fSpielwoche.toString(QStringLiteral("dd.MM.yyyy"));
    const QSignalBlocker blocker(combo);
    // A Saturday typed in a week starting on Thursday becomes the Thursday two days before. If
    // that day is in the list its row is chosen, otherwise only the text is set.
    const int index = combo->findText(shown);
    if (index >= 0)
      combo->setCurrentIndex(index);
    else
      combo->setEditText(shown);
  }
  ShowWeekday();
}

void TSpielwocheSelectionFrame::StartDayMenuClick(int startDay)
{
  BuildList(startDay);
}

void TSpielwocheSelectionFrame::MehrZurueckMenuClick()
{
  // from the row shown now, so that the same date stays chosen while the list grows at the top
  if (fUi->SpielwocheComboBox->currentIndex() >= 0)
    FIndex = fUi->SpielwocheComboBox->currentIndex();
  FMinusWeeks += 10;
  // Ten new rows on top push the chosen one down: row 12 becomes 22 and shows the same date.
  FIndex += 10;
  BuildList(-1);
}

void TSpielwocheSelectionFrame::MehrVorwaertsMenuClick()
{
  if (fUi->SpielwocheComboBox->currentIndex() >= 0)
    FIndex = fUi->SpielwocheComboBox->currentIndex();
  // New rows at the bottom do not move the others, so FIndex needs no shift.
  FPlusWeeks += 10;
  BuildList(-1);
}

QString TSpielwocheSelectionFrame::Fehler() const
{
  const QString text = fUi->SpielwocheComboBox->currentText().trimmed();
  QDate date;
  if (NothingChosen() || NamedWeekBegun(text) >= 0 || ReadDate(text, date))
    return QString();
  return EinsatzEingabe::DatumFehler(QStringLiteral("Spielwoche"), text, CalendarDate(text));
}

QDate TSpielwocheSelectionFrame::CurrentDate() const
{
  QDate date;
  // A named week gives an invalid date here, as its name is not a date; NormDate covers that case.
  if (NothingChosen() || !ReadDate(fUi->SpielwocheComboBox->currentText(), date))
    return QDate();
  return date;
}

QDate TSpielwocheSelectionFrame::NormDate() const
{
  if (NothingChosen())
    return QDate();
  // Moves to the Thursday of the same Monday-to-Sunday week: a Wednesday start goes one day
  // forward, a Friday start one back. Weeks of countries with different start days thus share one
  // key.
  return fSpielwoche.addDays(4 - fSpielwoche.dayOfWeek());
}

QString TSpielwocheSelectionFrame::Text() const
{
  if (NothingChosen())
    return QString();
  // A named week stays a name, so the text does not tie it to a date.
  const int named = NamedWeek();
  if (named >= 0)
    return Name(named);
  return NormDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString TSpielwocheSelectionFrame::SQLWhere() const
{
  if (NothingChosen())
    return QString();
  const int named = NamedWeek();
  // "letzte Spielwoche" adds -7 to the key of the current week and "nächste Spielwoche" adds 7.
  if (named >= 0)
    // relative to the server's date when the statement runs: the key of today plus whole weeks
    return QStringLiteral(" (Spielwoche = dbo.fnSpielwoche(localtimestamp, %1)::date + %2) ")
        .arg(FLandID)
        .arg(benannteWochen[named].Tage);
  return QStringLiteral(" (Spielwoche = ") + SQLDate(NormDate()) + QStringLiteral(") ");
}
