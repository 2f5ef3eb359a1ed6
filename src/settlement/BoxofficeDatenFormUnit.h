#pragma once
// "Boxoffice": the admissions and takings of one engagement for the seven days of its play week,
// typed or corrected by hand. An edit dialog over the engagement's row of Boxoffice that writes only
// the fourteen value columns; the flags and time stamps of the import stay as they are. The days
// are laid out in the order of the country's play week; for a week that starts on Thursday the days
// the engagement plays are white, the others grey, and the focus goes to the first empty day after
// the last one filled.

#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <array>
#include <memory>

namespace Ui {
class BoxofficeDatenPanel;
}
class QFrame;
class TnoxEdit;

// The short names of day index 0 (Thursday) to 6 (Wednesday), as the day columns of Boxoffice
// end ("BesDo", "KasseDo") and as the window's day panels are named.
extern const char* const kBoxofficeTage[7];

// Day index 0 (Thursday) to 6 (Wednesday) of a date.
int BoxofficeTagIndex(const QDate& tag);
// The day whose admissions take the focus: the first empty day after the last filled one within the
// days played (`von` to `bis`), wrapping to the first day played.
int BoxofficeFokusTag(const QDate& von, const QDate& bis, const std::array<bool, 7>& gefuellt);
// Position 0 to 6 of day index `tag` when the play week starts `offset` days after Thursday.
int BoxofficePanelPosition(int tag, int offset);
// The warning for the admission price of a day's admissions and takings as typed; empty when both
// are not above 0 or the price is between 5 (exclusive) and 25 (inclusive).
QString BoxofficePreisWarnung(const QString& besucher, const QString& kasse);

class TBoxofficeDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TBoxofficeDatenForm(QWidget* parent = nullptr);
  ~TBoxofficeDatenForm() override;

  // Set by the caller before showing: the engagement and the play-week offset of its country.
  int fEinsatzID = 0;
  int fSpielwocheOffset = 0;

  // The admissions and takings edits and the panel of day index 0 (Thursday) to 6 (Wednesday).
  TnoxEdit* BesEdit(int tag) const;
  TnoxEdit* KasseEdit(int tag) const;
  QFrame* TagPanel(int tag) const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  void Anordnen();
  void PreisPruefen(int tag);

  std::unique_ptr<Ui::BoxofficeDatenPanel> fUi;
  std::array<TnoxEdit*, 7> fBes{};
  std::array<TnoxEdit*, 7> fKasse{};
  std::array<QFrame*, 7> fPanels{};
};
