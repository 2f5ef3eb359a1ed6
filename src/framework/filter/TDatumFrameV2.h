#pragma once
// The document-date picker of payment and settlement dialogs: shows the document date, can pin
// one date for the whole session so that every new document gets it, can be locked, and shows up
// to which day the bookkeeping is closed.

#include <QtCore/QDate>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class FilterDatumFrame;
}

class TDatumFrameV2 : public QWidget
{
  Q_OBJECT

public:
  // The edit dialog's mode that creates a new record (bmNeuaufnahme).
  static constexpr int ModusNeuaufnahme = 1;

  explicit TDatumFrameV2(QWidget* parent = nullptr);
  ~TDatumFrameV2() override;

  void Init(int aModus, const QDate& aBelegdatum, const QColor& aBackgroundColor, bool aIsZahlung);
  // A new payment of a receipt: the frame set to the date (as SetBelegdatum takes it) and locked.
  void InitZahlungGesperrt(const QDate& aBelegdatum, const QColor& aBackgroundColor);
  // New documents take the date pinned in the session; otherwise the picker's date.
  QDate Belegdatum();
  void SetBelegdatum(const QDate& date);
  bool BelegdatumGesperrt() const { return FBelegdatumGesperrt; }
  void SetBelegdatumGesperrt(bool value);
  bool BelegdatumGepinnt() const;

private:
  void Redraw();
  void PinToggled(bool pressed);
  void PickerChanged(const QDate& date);
  QDate ShownDate(const QDate& serverDate) const;

  std::unique_ptr<Ui::FilterDatumFrame> fUi;
  QDate FBelegdatum;
  // the date the caller set: the picker's limit is today or this day, whichever is later
  QDate FGegebenesDatum;
  int FModus = 0;
  bool fIsZahlung = false;
  bool FBelegdatumGesperrt = false;
  bool FControlsIgnoreChange = false;
};
