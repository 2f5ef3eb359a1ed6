#pragma once
// A one-line play-week picker for filter dialogs and list windows: a list of week starts around an
// initial date, the weekday of the chosen day beside it, and a pop-up menu that changes the start
// weekday or extends the list. Besides dates it understands five named weeks relative to today,
// whose condition stays relative to the server's date whenever the statement runs, so that saved
// filters keep their meaning. Hosts read the condition on the column Spielwoche of their view (the
// stored play-week key), the normalised date or the display text.

#include <QtCore/QDate>
#include <QtWidgets/QFrame>

#include <memory>

namespace Ui {
class SpielwocheSelectionFrame;
}
class QLabel;
class TnoxComboBox;

class TSpielwocheSelectionFrame : public QFrame
{
  Q_OBJECT

public:
  explicit TSpielwocheSelectionFrame(QWidget* parent = nullptr);
  ~TSpielwocheSelectionFrame() override;

  // Rebuilds the list around the date with Thursdays.
  void SetInitialDate(const QDate& date);
  QDate InitialDate() const { return FInitialDate; }
  int LandID() const { return FLandID; }
  // A different country rebuilds the list with the country's play-week start.
  void SetLandID(int landID);
  // Which week is preselected relative to the initial date's week (-1, 0 or 1); rebuilds.
  void SetStartOffset(int offset);
  int StartOffset() const { return FStartOffset; }
  int MinusWeeks() const { return FMinusWeeks; }
  void SetMinusWeeks(int weeks) { FMinusWeeks = weeks; }
  int PlusWeeks() const { return FPlusWeeks; }
  void SetPlusWeeks(int weeks) { FPlusWeeks = weeks; }
  int StartDay() const { return FStartDay; }
  // Forgets the chosen row and the country, then takes the country (always a rebuild unless -1).
  void Reset(int landID);

  // The typed or chosen date without time; invalid when nothing or no date is chosen.
  QDate CurrentDate() const;
  // The German message for a text that is neither a date of the planned years nor the beginning of
  // a named week; empty when the text can be read or nothing is chosen.
  QString Fehler() const;
  // The Thursday of the Monday-to-Sunday week of the chosen play week; invalid when nothing is chosen.
  QDate NormDate() const;
  // The named week, or NormDate as "dd.mm.yyyy"; empty when nothing is chosen.
  QString Text() const;
  // The condition on the column Spielwoche; empty when nothing is chosen.
  QString SQLWhere() const;

  // The exit-after-change handler of the combo; a host with its own handler calls this first.
  void SpielwocheComboBoxExitChange(QObject* sender);

  // The pop-up menu's items.
  void StartDayMenuClick(int startDay);
  void MehrZurueckMenuClick();
  void MehrVorwaertsMenuClick();

  TnoxComboBox* SpielwocheComboBox() const;
  QLabel* WochentagPanel() const;

private:
  void BuildList(int startDay);
  bool NothingChosen() const;
  bool NoSelectionShown() const;
  int NamedWeek() const;
  void ShowWeekday();
  int ComboOffset() const;

  std::unique_ptr<Ui::SpielwocheSelectionFrame> fUi;
  int FMinusWeeks = 25;
  int FPlusWeeks = 25;
  int FStartDay = 4;
  int FIndex = -1;
  int FLandID = -1;
  int FStartOffset = 0;
  QDate FInitialDate;
  QDate fSpielwoche;
};
