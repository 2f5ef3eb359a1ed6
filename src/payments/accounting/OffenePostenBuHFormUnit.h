#pragma once
#include "framework/util/noxCodes.h"
// "Offene Posten (Buchhaltungsmodul)": the open items as the accounting journal shows them at the
// end of a chosen month, built into tmp_OffenePostenBuH by the bookkeeping settlement builder (mode
// 1, payments counted) and printed through a template of the query-engine folder 800008. The table
// is built again only when year, month, gross method or company changed since the last build.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class OffenePostenBuHForm;
}

inline constexpr int kOffenePostenBuHOrdner = noxCode(noxRADOOrdner::OffenePostenBuchhaltung);

struct TOffenePostenBuHAuswahl
{
  int FirmaID = 0;
  int VerleihID = 0;
  int FilmID = 0;
  int KonzernID = 0;
  int BetreiberID = 0;
  int Jahr = 0;
  int Monat = 0;
  bool NurFaellige = false;
  QString ErlaubteVerleihe;
};

// The condition on tmp_OffenePostenBuH; "Alle fälligen" takes the items due by the month's end.
QString OffenePostenBuHWhere(const TOffenePostenBuHAuswahl& a);
// "Alle fälligen, Stand Dez. 2024" or "Stand Dez. 2024".
QString OffenePostenBuHUntertitel(const TOffenePostenBuHAuswahl& a);

class TOffenePostenBuHForm : public QDialog
{
  Q_OBJECT

public:
  explicit TOffenePostenBuHForm(QWidget* parent = nullptr);
  ~TOffenePostenBuHForm() override;

  Ui::OffenePostenBuHForm& Controls() const { return *fUi; }
  TOffenePostenBuHAuswahl Auswahl() const;
  // The table must be built before the next print.
  bool Dirty = true;

  // "Drucken": builds the table when it must, warns for an unclosed month, prints. False when
  // nothing was printed (the reason was shown).
  bool DruckenClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<Ui::OffenePostenBuHForm> fUi;
};
