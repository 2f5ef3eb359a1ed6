/*
 * Shows and edits a document date, which comes from the caller, from the user's picker or from a
 * date pinned in noxGlobals for the session. The setters store their values and call Redraw, which
 * alone works out from lock, mode and pinned date which controls are shown. The two signal
 * handlers carry user actions back, into the session for the pin and into the frame for the
 * picker. FControlsIgnoreChange keeps them quiet while Redraw sets the controls itself.
 */
#include "framework/filter/TDatumFrameV2.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FilterTypes.h"

#include "ui_FilterDatumFrame.h"

#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

namespace {

QDate PinnedDate()
{
  // An invalid date stands for "nothing pinned", also when there is no session object.
  return noxGlobals ? noxGlobals->Belegdatum() : QDate();
}

} // namespace

TDatumFrameV2::TDatumFrameV2(QWidget* parent) : QWidget(parent), fUi(std::make_unique<Ui::FilterDatumFrame>())
{
  fUi->setupUi(this);
  // a picture, not a sign of a font: workstations without an emoji font showed an empty box
  fUi->BelegLockImage->setPixmap(
      QIcon::fromTheme(QStringLiteral("object-locked"), QIcon(QStringLiteral(":/framework/lock.png"))).pixmap(16, 16));
  connect(fUi->BelegdatumSpeedButton, &QToolButton::toggled, this, [this](bool pressed) { PinToggled(pressed); });
  connect(fUi->BelegdatumDateTimePicker, &QDateEdit::dateChanged, this, [this](const QDate& d) { PickerChanged(d); });
}

TDatumFrameV2::~TDatumFrameV2() = default;

void TDatumFrameV2::Init(int aModus, const QDate& aBelegdatum, const QColor& aBackgroundColor, bool aIsZahlung)
{
  FModus = aModus;
  FBelegdatum = aBelegdatum;
  FGegebenesDatum = aBelegdatum;
  fIsZahlung = aIsZahlung;
  // Without this a child widget does not paint the window colour set in its palette.
  setAutoFillBackground(true);
  QPalette own = palette();
  own.setColor(QPalette::Window, aBackgroundColor);
  setPalette(own);
  Redraw();
}

void TDatumFrameV2::InitZahlungGesperrt(const QDate& aBelegdatum, const QColor& aBackgroundColor)
{
  Init(ModusNeuaufnahme, aBelegdatum, aBackgroundColor, true);
  // The date is set before the lock on purpose to keep in mind: on a frame not yet locked, a date
  // pinned in the session still wins over the given one. With the two calls swapped, the given
  // date would win.
  SetBelegdatum(aBelegdatum);
  SetBelegdatumGesperrt(true);
}

QDate TDatumFrameV2::Belegdatum()
{
  const QDate pinned = PinnedDate();
  // The pinned date counts only for new records. Otherwise the picker is read directly, and the
  // result is stored so that a later Redraw shows the same day.
  FBelegdatum = FModus == ModusNeuaufnahme && pinned.isValid() ? pinned : fUi->BelegdatumDateTimePicker->date();
  return FBelegdatum;
}

void TDatumFrameV2::SetBelegdatum(const QDate& date)
{
  const QDate pinned = PinnedDate();
  // The given date is taken when the frame is locked, when an existing record is edited or when
  // nothing is pinned; an invalid one becomes the server's date. In the remaining case the pinned
  // date replaces it.
  if (FBelegdatumGesperrt || FModus != ModusNeuaufnahme || !pinned.isValid())
    FBelegdatum = date.isValid() ? date : GetServerDate();
  else
    FBelegdatum = pinned;
  FGegebenesDatum = FBelegdatum;
  Redraw();
}

void TDatumFrameV2::SetBelegdatumGesperrt(bool value)
{
  // An unchanged state returns early and saves the database queries that Redraw makes.
  if (value == FBelegdatumGesperrt)
    return;
  FBelegdatumGesperrt = value;
  Redraw();
}

bool TDatumFrameV2::BelegdatumGepinnt() const
{
  return !fUi->BelegdatumSpeedButton->isHidden();
}

QDate TDatumFrameV2::ShownDate(const QDate& serverDate) const
{
  return FBelegdatum.isValid() ? FBelegdatum : serverDate;
}

void TDatumFrameV2::Redraw()
{
  // Setting the date or the pin below emits the same signals as a user action. Unblocked, they
  // would call Redraw again or overwrite the session's pinned date.
  FControlsIgnoreChange = true;
  const QDate serverDate = GetServerDate();
  QDateEdit* picker = fUi->BelegdatumDateTimePicker;
  // the user picks no day after today; a later day the record brings (a bank's value date) stays
  // as it is, for the picker would otherwise move it to today unseen
  picker->setMaximumDate(FGegebenesDatum.isValid() && FGegebenesDatum > serverDate ? FGegebenesDatum : serverDate);
  const QDate closed = ExecSQLDateTime(fIsZahlung ? QStringLiteral("SELECT MinBuchungsdatumZahlung FROM DB")
                                                  : QStringLiteral("SELECT MinBuchungsdatum FROM DB"))
                           .date();
  // The database holds the first day still open, so the label names the day before: 1 April gives
  // "closed up to" 31 March. Without a date the label stays empty.
  fUi->BuHAbschlussLabel->setText(closed.isValid() ? QStringLiteral("Abgeschlossen bis ")
                                                         + closed.addDays(-1).toString(kFilterDatumFormat)
                                                   : QString());
  const QDate pinned = PinnedDate();
  QToolButton* pin = fUi->BelegdatumSpeedButton;
  if (FBelegdatumGesperrt) {
    picker->setEnabled(false);
    picker->hide();
    pin->hide();
    fUi->BelegLockImage->show();
    picker->setDate(ShownDate(serverDate));
  } else {
    fUi->BelegLockImage->hide();
    if (FModus != ModusNeuaufnahme) {
      pin->hide();
      picker->setDate(ShownDate(serverDate));
      picker->setEnabled(true);
      picker->show();
    } else if (!pinned.isValid()) {
      pin->show();
      pin->setChecked(false);
      picker->setEnabled(true);
      picker->show();
      picker->setDate(ShownDate(serverDate));
    } else {
      pin->show();
      pin->setChecked(true);
      // A pinned date replaces the frame's own date as well, so both agree once the pin is
      // released.
      FBelegdatum = pinned;
      picker->setDate(pinned);
      picker->setEnabled(false);
      picker->hide();
    }
  }
  fUi->BelegdatumLabel->setText(picker->date().toString(kFilterDatumFormat));
  // The label stands in for the hidden picker. isHidden reflects the explicit hide above even
  // while the surrounding dialog is not on screen yet, which isVisible would not.
  fUi->BelegdatumLabel->setVisible(picker->isHidden());
  FControlsIgnoreChange = false;
}

void TDatumFrameV2::PinToggled(bool pressed)
{
  if (FControlsIgnoreChange || !noxGlobals)
    return;
  QDateEdit* picker = fUi->BelegdatumDateTimePicker;
  if (pressed) {
    // Pinning stores the picker's current day for the session; releasing stores an invalid date,
    // which PinnedDate's callers read as none.
    noxGlobals->SetBelegdatum(picker->date());
    fUi->BelegdatumLabel->setText(picker->date().toString(kFilterDatumFormat));
    fUi->BelegdatumLabel->show();
    picker->hide();
    picker->setEnabled(false);
  } else {
    noxGlobals->SetBelegdatum(QDate());
    fUi->BelegdatumLabel->hide();
    picker->show();
    picker->setEnabled(true);
  }
  // Pending events are delivered before the handler returns, so other handlers may run at this
  // point.
  QApplication::processEvents();
}

void TDatumFrameV2::PickerChanged(const QDate& date)
{
  if (FControlsIgnoreChange)
    return;
  FBelegdatum = date;
  Redraw();
}
