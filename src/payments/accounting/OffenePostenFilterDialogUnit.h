#pragma once
#include "framework/util/noxCodes.h"
// "Offene Posten - Filter": the collection list of what operators still owe, from the live data
// (view qryOffenePosten), by age of the open items, for chains, operators, districts and clerks,
// printed through a template of the query-engine folder 800003. The dialog stays open after
// printing.

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class OffenePostenFilterDialog;
}

inline constexpr int kOffenePostenOrdner = noxCode(noxRADOOrdner::EinzugslisteOffenePosten);

// Everything the condition is made from; 0 stands for "none chosen" in every id.
struct TOffenePostenAuswahl
{
  int Auswahl = 0;  // 0 "Offene Posten", 1 "Abrechnung fehlt"
  int Zeitraum = 1; // 0 "Alle", 1 "Alle Fälligen", 2-5 older than 30, 60, 90, 120 days
  int KonzernID = 0;
  int BetreiberID = 0;
  int FirmaID = 0;
  int VerleihID = 0;
  int FilmID = 0;
  int BezirkID = 0;
  int BearbeiterID = 0;
  bool OhneZweifelhafte = false;
  bool OhneMahnsperre = false;
  bool OhneZahlungseingang = false;
  bool NurEinzugsermaechtigung = false;
  QString ErlaubteVerleihe{}; // a restricted user's distributor ids, empty for everyone else
};

// The condition on qryOffenePosten, " WHERE 1=1 " and the parts in their fixed order.
QString OffenePostenWhere(const TOffenePostenAuswahl& a);
// "Offene Posten" or "Abrechnung fehlt".
QString OffenePostenTitel(int auswahl);
// The period's text, and ", " and the distributor when one is chosen.
QString OffenePostenUntertitel(int zeitraum, const QString& verleih);

class TOffenePostenFilterDialog : public QDialog
{
  Q_OBJECT

public:
  explicit TOffenePostenFilterDialog(QWidget* parent = nullptr);
  ~TOffenePostenFilterDialog() override;

  Ui::OffenePostenFilterDialog& Controls() const { return *fUi; }
  TOffenePostenAuswahl Auswahl() const;

  // "&Report": runs the chosen template over the condition; false when nothing was printed.
  bool ReportButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BetreiberFuellen();

  std::unique_ptr<Ui::OffenePostenFilterDialog> fUi;
};
