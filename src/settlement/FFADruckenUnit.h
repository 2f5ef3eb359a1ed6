#pragma once
#include "framework/util/noxCodes.h"
// "FFA - Filter": the report to the national film board. For a month, quarter, half-year or year it
// gathers, per film, the admissions (journal group 5) and takings (group 6) of cinemas of the
// countries 0 and 1 in the period and up to its end, each also split into 2D and 3D versions, into
// the session table tmp_FFA, and prints that table through a template of the query-engine folder
// "FFA-Meldung" (800005). The table is rebuilt only when distributor, film, period or year changed
// since the last build: printing again with another template prints the same figures.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>

class QComboBox;
namespace Ui {
class FFAFilterForm;
}

inline constexpr int kFFAOrdner = noxCode(noxRADOOrdner::FFAMeldung);

// The rows a template prints: films with admissions or takings in the period.
inline const QString kFFAWhere = QStringLiteral(" WHERE  (SummeMonat <> 0 or KasseMonat <> 0.0) ");

// One reporting period of a year.
struct TFFAPeriode
{
  int Jahr = 0;
  // 1 month, 2 quarter, 3 half-year, 4 year
  int Modus = 0;
  // "Monat", "Quartal", "Halbjahr" or "Jahr"
  QString Name;
  // "Monat 3/2024", "Quartal 2/2024", "Halbjahr 1/2024", "Jahr 2024"
  QString Text;
  int ErsterMonat = 0;
  int LetzterMonat = 0;
  // What the closing check is given: the month, else the quarter, else the half-year (a year is
  // checked as its December).
  int Monat = 0;
  int Quartal = 0;
  int Halbjahr = 0;

  // yyyymm of the period's last month.
  int Buchungsmonat() const { return 100 * Jahr + LetzterMonat; }
  // The booking periods of the period, resp. all up to its end, as a condition on `spalte`.
  QString Bedingung(const QString& spalte) const;
  QString Laufend(const QString& spalte) const;
};

// The entries of "Monat:" in their order, each with its id: the months 1..12, the quarters
// 101..104, the half-years 1001 and 1002, the whole year 10000.
const QList<QPair<QString, int>>& FFAPeriodenEintraege();
// The period of an entry id in the year; raises ENoxError for an id that is no entry.
TFFAPeriode FFAPeriode(int jahr, int eintragID);
// The statements that build tmp_FFA for the period, one after the other; distributor and film 0
// restrict nothing.
QStringList FFATabelleAnweisungen(const TFFAPeriode& periode, int verleihID, int filmID);
// Fills a period list with these entries and a year list with the server's year and the eight
// before it, newest first; the server's month and year are chosen.
void ZeitraumListenFuellen(QComboBox* monat, QComboBox* jahr);
// The period text, and ", " and the distributor when one is chosen.
QString FFAUntertitel(const TFFAPeriode& periode, const QString& verleih);

class TFFAFilterFormV2 : public QDialog
{
  Q_OBJECT

public:
  explicit TFFAFilterFormV2(QWidget* parent = nullptr);
  ~TFFAFilterFormV2() override;

  Ui::FFAFilterForm& Controls() const { return *fUi; }
  // The table must be built before the next report.
  bool Dirty() const { return fDirty; }
  TFFAPeriode Periode() const;
  QString Untertitel() const;

  // "&Report": warns when the period is not closed, builds tmp_FFA when it must and prints it.
  // False when the table could not be built (the error was shown, the table stays to be built) or
  // the query engine did not print.
  bool ReportButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void PeriodenVorbelegen();
  void VorlagenLaden();
  bool TabelleAufbauen();
  bool Drucken();

  std::unique_ptr<Ui::FFAFilterForm> fUi;
  bool fDirty = true;
};

// The program module's "FFA-Meldung": the dialog, modal, freed after closing.
void ShowFFAFilterForm(QWidget* parent);
