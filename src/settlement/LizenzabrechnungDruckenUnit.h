#pragma once
#include "framework/util/noxCodes.h"
// "Lizenzabrechnung": runs the licence settlement of the chosen film, or of every film of the chosen
// distributor (or of all films) in order of short title, for the payments booked up to a day, marks
// the engagements when asked, and prints the rows of this click through a template of the
// query-engine folder "Lizenzabrechnungen" (800023). The film browser opens it with its film.
// Marking is refused while the payments of that day may still change (the day is not before the
// first open payment posting day).

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class LizenzabrechnungFilterForm;
}
class QComboBox;
namespace settlement {
struct TLizenzAnzeige;
}

inline constexpr int kLizenzabrechnungOrdner = noxCode(noxRADOOrdner::Lizenzabrechnungen);

// The status label and progress bar of a dialog as a run's display; the window repaints after each
// report.
settlement::TLizenzAnzeige LizenzAnzeige(class QLabel* status, class QProgressBar* fortschritt);
// Prints licence rows through the chosen template of folder 800023, titled "Lizenzabrechnung", into
// a new temporary PDF that is opened. False when printing is not available (the user is told) or the
// run failed (the error was shown).
bool LizenzabrechnungDrucken(QComboBox* vorlage, const QString& untertitel, const QString& where);
// A date in a print's subtitle: alone for customer 4, else after `text`.
QString LizenzUntertitel(const QString& text, const QString& datum);

class TLizenzabrechnungFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TLizenzabrechnungFilterForm(QWidget* parent = nullptr);
  ~TLizenzabrechnungFilterForm() override;

  Ui::LizenzabrechnungFilterForm& Controls() const { return *fUi; }

  int FilmID = 0;
  int VerleihID = 0;
  // the licence date of the last click
  QDateTime fZeitstempel;
  // the current film's kinds
  QStringList FAbzuegeList;

  // The info text for the film: what the shared total consists of.
  static QString InfoText(int filmID);
  // "Drucken": the runs, then the print. False when nothing was run or printed.
  bool DruckenButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void InfoAktualisieren();

  std::unique_ptr<Ui::LizenzabrechnungFilterForm> fUi;
};
