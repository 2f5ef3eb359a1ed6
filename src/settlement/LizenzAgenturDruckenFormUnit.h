#pragma once
#include "framework/util/noxCodes.h"
// "Lizenz-& Agenturabrechnung": the licensor's and the distributor's shares and the agency amounts
// of the engagements whose licence was settled in a month, quarter, half-year or year, for a
// company, distributor, film and distribution country. The query engine's licence builder puts them
// into the session tables tmp_LizEinsatz, tmp_LizSumme and tmp_LizSummeGroupMwSt, which the
// templates of folder 800025 read. The tables are built again only when company, distributor,
// country, year or period changed since the last build: another film or template only changes the
// condition or the template of the next print.

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class LizenzAgenturDruckenForm;
}

inline constexpr int kLizAgenturOrdner = noxCode(noxRADOOrdner::LizenzAgenturbericht);

// Everything a print is made from.
struct TLizAgenturAuswahl
{
  int Kundennummer = 0;
  int FirmaCount = 0;
  int FirmaID = 0; // 0 for none, as VerleihID and FilmID
  QString Firma;
  int VerleihID = 0;
  int FilmID = 0;
  int VerleihlandID = -1; // -1 for none
  QString Verleihland;
  int Jahr = 0;
  int Zeitraum = 0;         // the key of the period entry: 1..12, 101..104, 1001, 1002 or 10000
  QString ErlaubteVerleihe; // a restricted user's distributor ids, empty for everyone else
  int VorlageID = -1;
};

// What the licence builder is given: the month, else the quarter, else the half-year (0 where not
// used; all three 0 for the whole year).
struct TLizAgenturZeitraum
{
  int Monat = 0;
  int Quartal = 0;
  int Halbjahr = 0;
  // "Monat 3/2022", "Quartal 2/2021", "Halbjahr 1/2021" or "Jahr 2021"
  QString Text;
};
TLizAgenturZeitraum LizAgenturZeitraum(int jahr, int zeitraum);

QString LizAgenturTitel(const TLizAgenturAuswahl& auswahl);
QString LizAgenturUntertitel(const TLizAgenturAuswahl& auswahl);
// " WHERE 1=1 " and the chosen company, distributor and film, and a restricted user's
// distributors; some customers' templates join tmp_LizSumme with other tables and get the column
// names qualified.
QString LizAgenturWhere(const TLizAgenturAuswahl& auswahl);

class TLizDorvasseForm : public QDialog
{
  Q_OBJECT

public:
  explicit TLizDorvasseForm(QWidget* parent = nullptr);
  ~TLizDorvasseForm() override;

  Ui::LizenzAgenturDruckenForm& Controls() const { return *fUi; }
  // The session tables must be built before the next print.
  bool Dirty() const { return fDirty; }
  TLizAgenturAuswahl Auswahl() const;

  // "&OK": builds the tables when they must be, then prints through the chosen template. False
  // when nothing was printed (the reason was shown); the button is enabled again in every case.
  bool OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool Drucken();
  bool TabellenAufbauen(const TLizAgenturAuswahl& auswahl);

  std::unique_ptr<Ui::LizenzAgenturDruckenForm> fUi;
  bool fDirty = true;
};

// The program module's "Lizenz/Agentur": the dialog, modal, freed after closing.
void ShowLizDorvasseForm(QWidget* parent);
