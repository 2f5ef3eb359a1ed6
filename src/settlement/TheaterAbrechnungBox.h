#pragma once
// The box "Abrechnung des Theaters": the cinema's own imported statement of an engagement beside
// the distributor's settlement, the terms where the two differ marked in red and bold, and the
// button "Übernehmen" that hands the statement's figures to the settlement.
//
// How the settlement dialog uses it: it places the box below its box "Abrechnung" and, while it
// opens, calls Laden with the engagement (the box hides itself when there is no statement; the
// dialog then takes HatAbrechnung for its height), publishes the statement to its script with
// AbrechnungQueryVeroeffentlichen, passes the facts that forbid a takeover to SetUebernahmeSperren
// and, after its own computation, its current terms to Hervorheben. On Uebernommen it applies the
// values it receives (screen, takings, admissions, VAT key, deductions, free tickets and the gross
// items RZ, second RZ with its rate, IKZ) to its edits and computes again; a VAT rate that table
// MwSt does not know has no key, and the dialog keeps its own. The box reads the database through
// the session and knows nothing of the dialog, so it works as well on its own.

#include "framework/util/noxBetrag.h"

#include <QtCore/QMetaType>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TheaterAbrechnungBox;
}
class QLabel;
class QPushButton;
class TScriptEngine;

// The distributor's terms the statement is compared with, as the dialog holds them now.
struct TTheaterAbrechnungVergleich
{
  int HausID = 0;
  TnoxSatz Leihmiete; // fraction
  TnoxBetrag Garantie;
  TnoxBetrag SPIO;
  TnoxBetrag Reklame;
  TnoxBetrag Fracht;
  TnoxBetrag RZBerechnet; // the dialog's computed RZ ("RZ berechn.")
  TnoxSatz LMMwStSatz;    // rate of the VAT chosen for the film rent, a fraction
};

// What a takeover hands to the dialog. RZ, RZ2 and IKZ are gross amounts of the items the save
// inserts; RZ and RZ2 are rounded to cents.
struct TTheaterAbrechnungUebernahme
{
  int HausID = 0; // 0: keep the dialog's screen
  TnoxBetrag Kasse;
  int Besucher = 0;
  TnoxSatz MwStSatz;         // the statement's VAT rate, a fraction
  std::optional<int> MwStID; // its key in table MwSt; empty when the table has no such rate
  TnoxBetrag RZNetto;        // the statement's RZ before VAT
  TnoxBetrag SPIO;
  TnoxBetrag FFA;
  TnoxBetrag Reklame;
  int Freikarten = 0;
  TnoxBetrag MwStEnthalten;
  TnoxBetrag RZ;
  TnoxBetrag RZ2;
  TnoxSatz RZ2Prozent;
  TnoxBetrag IKZ;
};
Q_DECLARE_METATYPE(TTheaterAbrechnungUebernahme)

class TTheaterAbrechnungBox : public QWidget
{
  Q_OBJECT

public:
  explicit TTheaterAbrechnungBox(QWidget* parent = nullptr);
  ~TTheaterAbrechnungBox() override;

  // Looks up the engagement's statement (the first one), reads it from qryTheaterAbrechnung and
  // shows it; without one the box is hidden and empty. Clears the marks and allows one takeover
  // again. Database errors are raised.
  void Laden(int einsatzID);
  int AbrechnungID() const { return fAbrechnungID; }
  bool HatAbrechnung() const { return fAbrechnungID > 0; }
  // The statement's row as read (empty without a statement).
  const QSqlRecord& AbrechnungQuery() const { return fAbrechnung; }
  // Publishes that row to a window script as "AbrechnungQuery" (FieldByName(Name).Value).
  void AbrechnungQueryVeroeffentlichen(TScriptEngine& engine);

  // The facts that forbid a takeover: the engagement is settled, its settlement was handed to an
  // external accounting system, its invoice is printed or cancelled.
  void SetUebernahmeSperren(bool abgerechnet, bool fibuExportiert, bool rechnungGedrucktOderStorniert);
  // Marks in red and bold every statement value that differs from the dialog's terms; clears the
  // marks of the others.
  void Hervorheben(const TTheaterAbrechnungVergleich& vergleich);
  bool IstHervorgehoben(const QString& feld) const;

  // The values a takeover hands over; looks up the VAT key (database errors are raised).
  TTheaterAbrechnungUebernahme UebernahmeWerte() const;

  QPushButton* UebernehmenButton() const;
  // The label that shows a field of TheaterAbrechnungFelder().
  QLabel* WertLabel(const QString& feld) const;

Q_SIGNALS:
  // "Übernehmen" was clicked: the button is disabled until the box is loaded again.
  void Uebernommen(const TTheaterAbrechnungUebernahme& werte);

private:
  void Uebernehmen();
  void ButtonFreigeben();
  void Markieren(const QString& feld, bool markiert);

  std::unique_ptr<Ui::TheaterAbrechnungBox> fUi;
  QSqlRecord fAbrechnung;
  int fAbrechnungID = 0;
  bool fAbgerechnet = false;
  bool fFibuExportiert = false;
  bool fRechnungGesperrt = false;
  bool fUebernommen = false;
};
