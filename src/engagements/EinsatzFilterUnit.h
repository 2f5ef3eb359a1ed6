#pragma once
// The fixed-field filter dialog of the engagement window: one field for each common way of narrowing
// the engagement list (booking week and year, country, play week, dates, status, distributor, film,
// version, subsidised copy, kind of performance, district, town, cinema, clerk, chain, operator).
// The window creates it once, shows it for every filtering and, after OK, reads `SQLWhere`, a WHERE
// clause over qryEinsatz. Between openings the dialog keeps every value; "Alles neu" is the only way
// back to the defaults.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

namespace Ui {
class EinsatzFilterForm;
}
class TnoxComboBox;
class TnoxEdit;
class TSpielwocheSelectionFrame;
class TFassungSelectionFrame;

// What the dialog's fields hold, already read: the input of the WHERE clause.
struct TEinsatzFilterWerte
{
  std::optional<int> TBWoche;
  std::optional<int> TBJahr;
  int TBStatusAuswahl = 0;
  // The play-week picker's condition; empty when no week is chosen.
  QString Spielwoche;
  // Invalid: the date field is empty.
  QDate TerminVon;
  QDate TerminBis;
  // The combo boxes' keys, -1 for no selection.
  int FilmID = -1;
  int BezirkID = -1;
  int OrtID = -1;
  int TheaterID = -1;
  int BetreiberID = -1;
  int KonzernID = -1;
  int BearbeiterID = -1;
  int FoerderkopieID = -1;
  int VerleihID = -1;
  int VorstellungsartID = -1;
  // The country combo's index (0 the no-selection entry) and key.
  int VerleihlandIndex = -1;
  int VerleihlandID = -1;
  // The distributors a restricted user may see (a comma list); empty for everyone else.
  QString PermittedVerleihIDs;
  // The version picker's condition, " 1=1 " followed by its own conditions.
  QString Fassung = QStringLiteral(" 1=1 ");
};

// The 16 entries of the status box, in their order; the index is what counts.
const QStringList& EinsatzFilterStatusEintraege();
// The condition the status entry appends (each begins with " AND "); empty for "<alle>" and for an
// index outside the list.
QString EinsatzFilterStatusBedingung(int index);
// The WHERE clause (beginning with " WHERE ") over qryEinsatz for the values: integers in decimal,
// dates as ISO literals. Needs neither window nor database.
QString EinsatzFilterSQLWhere(const TEinsatzFilterWerte& werte);

// The values the last reading of SQLWhere found; read by the window after OK. Cancel zeroes some
// of them (see AbbrechenButtonClick) and leaves the controls as they are.
struct TEinsatzFilterErgebnis
{
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  QString strSpielwoche;
  int TBStatusAuswahl = 0;
  int FilmID = 0;
  int BezirkID = 0;
  int OrtID = 0;
  int TheaterID = 0;
  int BetreiberID = 0;
  int KonzernID = 0;
  int BearbeiterID = 0;
  int FoerderkopieID = 0;
  int VerleihID = 0;
  int VorstellungsartID = 0;
  int VerleihlandID = 0;
  QDateTime TerminVon;
  QDateTime TerminBis;
  // The version condition comes from the frame as text; these stay 0.
  int FassungtypID = 0;
  int BasisFassungID = 0;
  int SprachFassungID = 0;
};

// The two customer databases for which the dialog differs, by the session's database name (case
// does not matter); both empty by default, so that every database behaves alike.
//   Einstellungen/EinsatzFilterDialog/DatenbankLand2:    default country 2, districts of country 2
//   Einstellungen/EinsatzFilterDialog/DatenbankVerleih:  distributor field shown, the current play
//                                                        week preselected
struct TEinsatzFilterDatenbanken
{
  bool Land2 = false;
  bool MitVerleih = false;
};
TEinsatzFilterDatenbanken EinsatzFilterDatenbanken();

// The first field of the filter that cannot be read, with its German message; no field when all can.
struct TEinsatzFilterFehler
{
  QWidget* Feld = nullptr;
  QString Meldung;
};

class TEinsatzFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TEinsatzFilterForm(QWidget* parent = nullptr);
  ~TEinsatzFilterForm() override;

  // The WHERE clause for the fields; rewrites Ergebnis. A week, year or date text that does not
  // read raises ENoxError with a German message, and nothing else changes.
  QString SQLWhere();
  QString GetSQLWhere() { return SQLWhere(); }
  // The fields read into values (raises like SQLWhere).
  TEinsatzFilterWerte Werte();
  const TEinsatzFilterErgebnis& Ergebnis() const { return fErgebnis; }
  TEinsatzFilterFehler Fehler() const;

  // The buttons' handlers.
  void OKButtonClick();
  void AbbrechenButtonClick();
  void ResetButtonClick();

  // The cascades: a change empties the dependent lists, leaving the control changed fills them.
  void VerleihlandComboBoxChange();
  void VerleihlandComboBoxExitChange();
  void BezirkComboBoxChange();
  void BezirkComboBoxExitChange();
  void OrtComboBoxChange();
  void OrtComboBoxExitChange();
  void KonzernComboBoxChange();
  void KonzernComboBoxExitChange();
  void VerleihComboBoxChange();
  void VerleihComboBoxExitChange();

  Ui::EinsatzFilterForm& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void PrepareLists();
  void ApplyDatabaseLayout();
  void ConnectCascades();
  void FillAllKeepKey();
  void FillTheater();

  std::unique_ptr<Ui::EinsatzFilterForm> fUi;
  TEinsatzFilterDatenbanken fDatenbanken;
  TEinsatzFilterErgebnis fErgebnis;
  QString fPermittedVerleihIDs;
  bool fCascading = false;
};
