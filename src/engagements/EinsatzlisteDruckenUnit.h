#pragma once
#include "framework/util/noxCodes.h"
// "Einsatzliste - Filter": prints the engagements of one play week, or of several consecutive ones,
// through a template of the query-engine folder "Einsatzlisten" (800004). The user narrows the list
// by company, distributor, film, version, country, district, chain, clerk, VPF company and
// e-delivery; "Report" builds the WHERE text over qryEinsatzliste, checks that it finds rows and
// hands title, subtitle and WHERE to the query engine, which renders the PDF and opens it. The
// dialog stays open, so that several lists can be printed in one opening.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class EinsatzlisteFilterFormV2;
}

inline constexpr int kEinsatzlistenOrdner = noxCode(noxRADOOrdner::Einsatzlisten);

// What the dialog's fields hold: the input of the WHERE text. -1 where a list shows its no-selection
// entry; 0 for "all" in the company, distributor and film boxes.
struct TEinsatzlisteAuswahl
{
  QDate Spielwoche; // the Thursday of the first play week
  int AnzahlWochen = 1;
  int FirmaID = 0;
  int VerleihID = 0;
  int FilmID = 0;
  int BezirkID = -1;
  int BearbeiterID = -1;
  int VerleihlandID = -1;
  int KonzernID = -1;
  bool KonzernSichtbar = true;
  int VPFFirmaID = -1;
  // a depot (1 or more), kKeineEDelivery, kNurEDelivery, or 0 for no choice
  int EDelivery = 0;
  bool NurErsteSpielwoche = false;
  QString ErlaubteVerleihIDs;
  // the version picker's condition (" 1=1 " and its choices)
  QString Fassung = QStringLiteral(" 1=1 ");

  static constexpr int kKeineEDelivery = -2;
  static constexpr int kNurEDelivery = -3;
};

// " WHERE (<play-week range>) " and the chosen restrictions; ids only, no user text.
QString EinsatzlisteSQLWhere(const TEinsatzlisteAuswahl& auswahl);
// "Spielwoche dd.mm.yyyy", the further weeks, then the chosen distributor and versions.
QString EinsatzlisteUntertitel(const QDate& spielwoche, int anzahlWochen, const QString& verleih,
                               const QString& fassungstyp, const QString& fassung);
// Thursday and Friday open on the current play week (0), every other weekday on the next (1).
int EinsatzlisteStartOffset(const QDate& heute);
// The Thursday the dialog opens on for that server date.
QDate EinsatzlisteStartSpielwoche(const QDate& heute);

class TEinsatzlisteFilterFormV2 : public QDialog
{
  Q_OBJECT

public:
  explicit TEinsatzlisteFilterFormV2(QWidget* parent = nullptr);
  ~TEinsatzlisteFilterFormV2() override;

  Ui::EinsatzlisteFilterFormV2& Controls() const { return *fUi; }
  TEinsatzlisteAuswahl Auswahl() const;
  QString SQLWhere() const { return EinsatzlisteSQLWhere(Auswahl()); }
  QString Untertitel() const;

  // "Report": false with "Keine Daten gefunden." when the choice finds no engagement, or when the
  // query engine could not run (its message was shown).
  bool OKButtonClick();
  void VerleihlandComboBoxChange();
  void VerleihlandComboBoxExitChange();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ListenVorbereiten();
  void SpielwocheVorbelegen();
  void VorlagenLaden();
  bool Drucken();

  std::unique_ptr<Ui::EinsatzlisteFilterFormV2> fUi;
  int fLand = 1;
  int fLandVorher = 1;
  bool fBezirkeGeleert = false;
};

// The program module's "Einsatzliste": the dialog, modal, freed after closing.
void ShowEinsatzlisteFilterForm(QWidget* parent);
