#pragma once
// "Abschlüsse": customer 7's closing reports. The templates of folder 900027 carry their own SQL
// with placeholders "[Filter.<name>]" for a month range, a year, the distributors and a film-number
// range; the dialog fills them from its fields before each ticked template runs. Month and year are
// accepted as whole numbers only (month 1 to 12, a four-digit year), so that nothing but digits
// reaches a template's SQL.

#include "framework/forms/noxBasisReportForm.h"

#include <memory>

namespace Ui {
class QuibrantAbschlussFilter;
}

inline constexpr int kQuibrantAbschlussOrdner = 900027;

// The values of the placeholders.
struct TQuibrantAbschlussFilter
{
  QString Startmonat;
  QString Endmonat;
  QString Jahr;
  // 0 "<ohne Auswahl>", 1 "größer 10.000", 2 "kleiner 10.000"
  int FilmNr = 0;
};

// Why the months or the year cannot go into a template, or empty when they can.
QString QuibrantAbschlussEingabeFehler(const TQuibrantAbschlussFilter& filter);
// `sql` with every placeholder replaced, whatever the case of its letters.
QString QuibrantAbschlussSQL(QString sql, const TQuibrantAbschlussFilter& filter);

class TQuibrantAbschlussReportForm : public TnoxBasisReportForm
{
  Q_OBJECT

public:
  explicit TQuibrantAbschlussReportForm(QWidget* parent = nullptr);
  ~TQuibrantAbschlussReportForm() override;

  Ui::QuibrantAbschlussFilter& Controls() const { return *fUi; }
  TQuibrantAbschlussFilter Filter() const;
  // The custom-statement hook: fills the placeholders of the template's statement. Refuses months
  // or a year that are no such numbers: the user is told why, and no template runs.
  void MyFillCustomSQLs(TnoxBasisReportForm& form);

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<Ui::QuibrantAbschlussFilter> fUi;
};

// The main window's "Quibrant - Abschlüsse (ab Jahr 2018)": the dialog, modal, freed after closing.
void ShowQuibrantAbschlussReportForm(QWidget* parent);
