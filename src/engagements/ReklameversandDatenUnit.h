#pragma once
// "Reklameversand": one advertising-material dispatch, free (its own delivery date) or linked to an
// engagement (delivered a number of days before the engagement's first day), with one quantity and
// note per kind of material. A new dispatch takes the film's default quantities; town, operator,
// film, delivery date, recipient and days can be pinned for the next new dispatches of the session.
// The dispatch and its lines are written in the dialog's one save transaction; a printed dispatch
// is shown but cannot be saved.

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QDate>

#include <memory>

// What the advertising dispatch dialog remembers of the last entry for the next, for the session:
// each value only while its field was marked to be kept (-1 or an invalid date: not kept).
struct TReklameMerker
{
  int ReklameTage = -1;
  QDate ReklameTermin;
  int ReklameOrtID = -1;
  int ReklameBetreiberID = -1;
  int ReklameFilmID = -1;
  int ReklameEmpfaenger = -1;
};
inline TnoxSessionMemory<TReklameMerker> ReklameMerker;

namespace Ui {
class ReklameversandDatenPanel;
} // namespace Ui
class QToolButton;

class TReklameversandDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TReklameversandDatenForm(QWidget* parent = nullptr);
  ~TReklameversandDatenForm() override;

  // 0 for a free dispatch; the opener sets it for a new dispatch of an engagement.
  int EinsatzID = 0;

  Ui::ReklameversandDatenPanel& Controls() const { return *fUi; }

  // What the user's leaving of a list does: the town narrows operators and cinemas, the operator
  // the cinemas, the cinema chooses its operator, the film loads its default quantities.
  void OrtGewaehlt();
  void BetreiberGewaehlt();
  void TheaterVerlassen();
  void FilmGewaehlt();
  // "Als Standard für Film speichen": the grid becomes the film's defaults, in a transaction of its
  // own that stays when the dialog is cancelled.
  void StandardButtonClick();

  // The grid's quantity of a kind as typed, and its note (row by kind name).
  int GridZeile(const QString& reklameart) const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;
  bool Post() override;

private:
  struct TZeile
  {
    int ReklameartID = 0;
    int Anzahl = 0;
    QString Notiz;
  };

  void Anzeigen();
  void NeuAnzeigen();
  void BearbeitungAnzeigen();
  void GridAufbauen();
  void GridFuellen(const QString& sql, int id);
  void EinsatzLesen();
  void EinsatzAnzeigen();
  void LayoutSetzen(bool verknuepft);
  void LieferdatumAnzeigen();
  void FokusSetzen();
  void TheaterGeaendert();
  void PinGeaendert(QToolButton* button, bool gedrueckt);
  // The grid's lines; false with the message text when a quantity is not a whole number above 0.
  bool ZeilenLesen(std::vector<TZeile>& zeilen, QString& fehler) const;
  void ZeilenSchreiben(int reklameversandID, const std::vector<TZeile>& zeilen) const;

  std::unique_ptr<Ui::ReklameversandDatenPanel> fUi;
  bool ControlsIgnoreChange = false;
  QDate fTerminVon;
  QDate fSpielwoche;
  QString fTBAnzeige;
  int fEinsatzOrtID = 0;
  int fEinsatzBetreiberID = 0;
  int fEinsatzTheaterID = 0;
  int fEinsatzFilmID = 0;
};
