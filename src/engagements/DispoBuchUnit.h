#pragma once
// "DispoBuch": the timeline of one film's engagements over a window of play weeks, one row per
// print (copy). The rows are computed here from the engagement rows of qryEinsatz (the stored
// Kopienummer is not used): the engagements are grouped by district, the weeks of one booking
// chained, and rows are merged in three passes (same cinema, same town, same district) as long as
// version and dates allow one print to travel from one engagement to the next.
//
// The packing is a pure routine over plain entries (DispoBuchPacken) so that it can be checked
// without window and database; the drawing (TDispoBuchZeichnung, DispoBuchZeichnungUnit) paints
// the rows into images that the window only blits.
//
// The program module keeps the one window and opens it with the engagement window's current film
// and play date, the key window with one booking (ShowDispoBuchFuerEinsatz).

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace Ui {
class DispoBuchForm;
}
class QAction;
class QMenu;
struct TDispoZeichnung;

enum eDispoFilterMode { dfmFilterung = 0, dfmTBNummer = 1 };

// One loaded engagement row.
struct Einsatz
{
  int EinsatzID = 0;
  int FassungID = 0;
  QString FassungText;
  int BezirkID = 0;
  QString Bezirk;
  int OrtID = 0;
  QString Ort;
  QDate TerminVon;
  QDate TerminBis;
  int TheaterID = 0;
  QString Theater;
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  QString Notiz;
  int BetreiberID = 0;
  int HausID = 0;
  QString Haus;
  int BearbeiterID = 0;
  // Always 0: the copy number is the row's position.
  int KopieNummer = 0;
};

using TDispoZeile = QList<Einsatz>;

// What the packing gives: the district groups (load order) and the copy rows (sorted; row i is
// copy i + 1, its entries ordered by TerminVon).
struct TDispoPackung
{
  QList<TDispoZeile> ELL;
  QList<TDispoZeile> DLL;
  QDate ErsterTerminVon;  // the earliest first play day
  QDate LetzterTerminBis; // the latest last play day
};

// Groups, chains, packs and sorts the entries (in load order) into copy rows.
TDispoPackung DispoBuchPacken(const QList<Einsatz>& el);

// The week counts around a reference play week for a booking shown from the key window: whole
// weeks from the play-week start of the first day to the reference week, and from it to the
// play-week start of the last day.
struct TDispoWochen
{
  int WochenVorher = 0;
  int WochenNachher = 0;
  QDate Tageoffset; // the play-week start of the first day
};
TDispoWochen DispoWochenUmReferenz(const QDate& ersterTerminVon, const QDate& letzterTerminBis,
                                   const QDate& referenzSpielwoche);

// The cells, margins and days of a drawing (DrawDispoBook): cell sizes and margins in pixels, the
// first day shown and the number of days, and the weeks shown before and after the reference week.
struct TDispoZeichenParameter
{
  int Zellbreite = 20;
  int Zellhoehe = 20;
  int LeftMargin = 25;
  int TopMargin = 20;
  int RightMargin = 25;
  int BottomMargin = 25;
  QDate Tageoffset{}; // first day shown
  int AnzahlDispoTage = 21;
  int WochenVorher = 1;
  int WochenNachher = 2;
};

// The defaults file "dispobuchdefaults.txt": name=value lines.
using TDispoDefaults = QMap<QString, QString>;
TDispoDefaults LoadDispoDefaults(const QString& fileName);
bool SaveDispoDefaults(const QString& fileName, const TDispoDefaults& defaults);

// What the dispo book needs from windows it cannot include: the engagement window's current film
// and play date (set by src/app once the engagement window exists), and the one dispo book that
// the program module keeps in the main window. Empty members: no engagement window (film 0, no
// date), and no dispo book to open (the user is told that the function is not yet available).
class TDispoBuchForm;

struct TDispoBuchServices
{
  std::function<int()> AktuellerFilm;
  std::function<QDate()> AktuellesSpieldatum;
  // Creates (when absent), places and shows the one dispo book and gives it.
  std::function<TDispoBuchForm*()> FensterZeigen;
};
TDispoBuchServices& DispoBuchServices();

class TDispoBuchForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TDispoBuchForm(QWidget* parent = nullptr);
  ~TDispoBuchForm() override;

  // The per-user defaults file.
  static QString DefaultsFilename();

  int FilmID() const { return FFilmID; }
  void SetFilmID(int value);
  QDate Spieldatum() const { return FSpieldatum; }
  void SetSpieldatum(const QDate& value);
  int EinsatzID() const { return FEinsatzID; }
  void SetEinsatzID(int value);
  int BezirkID() const { return FBezirkID; }
  void SetBezirkID(int value);
  int FassungID() const { return FFassungID; }
  void SetFassungID(int value);
  int BearbeiterID() const { return FBearbeiterID; }
  void SetBearbeiterID(int value);
  QString ExternalTBNr() const { return FExternalTBNr; }
  void SetExternalTBNr(const QString& value);
  QDate ExternalSpielwoche() const { return FExternalSpielwoche; }
  void SetExternalSpielwoche(const QDate& value) { FExternalSpielwoche = value; }
  eDispoFilterMode FilterModus() const { return FFilterModus; }
  void SetFilterModus(eDispoFilterMode value);

  // Initialises the controls from the defaults; displays when a play date is set.
  void AfterShow();
  // "Anzeigen!": loads, packs and draws.
  void Button1Click();
  // "<- heute"
  void HeuteButtonClick();
  // "Pöstlis an/aus"
  void PoestlisActionExecute();
  // A double-click at a body position (image coordinates).
  void BodyDoubleClick(int x, int y);

  // The controls and the last drawing, for tests and the bench.
  Ui::DispoBuchForm* Formular() const;
  const TDispoZeichnung* Zeichnung() const;
  QMenu* PopupMenu() const { return fPopupMenu; }
  const QList<TDispoZeile>& Zeilen() const { return DLL; }

  TDispoDefaults Defaults;
  // What the window draws with: four weeks until the week counts are read.
  TDispoZeichenParameter Parameter{.AnzahlDispoTage = 28};
  int AnzahlDispoWochen = 4;

protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

private:
  void PrepareLists();
  void ConnectControls();
  void BuildPopupMenu();
  void ReadDefaultsFile();
  void WriteDefaultsFile();
  void Aktivierung();
  void WochenLesen();
  void AnzeigenFilterung();
  void AnzeigenTBNummer();
  void LoadDispoRows(const QString& sql, const QVariantList& params, bool buchung);
  void ReferenzwocheUebernehmen(const TDispoPackung& packung, const Einsatz& erster);
  void ClearDisplay();
  void DrawDispoBook();
  void BuildLegends();
  void ScrollToReferenceWeek();
  void ZoomBarChange(bool horizontal);

  std::unique_ptr<Ui::DispoBuchForm> fUi;
  std::unique_ptr<TDispoZeichnung> fZeichnung;
  QList<Einsatz> EL;
  QList<TDispoZeile> ELL;
  QList<TDispoZeile> DLL;
  QList<QWidget*> LegendLabels;
  QList<QWidget*> LegendSwatches;
  QMenu* fPopupMenu = nullptr;
  QMenu* fModuleMenu = nullptr;
  QAction* fPoestlisAction = nullptr;
  int FFilmID = 0;
  QDate FSpieldatum;
  int FEinsatzID = 0;
  int FBezirkID = 0;
  int FFassungID = 0;
  int FBearbeiterID = 0;
  eDispoFilterMode FFilterModus = dfmFilterung;
  QDate FExternalSpielwoche;
  QString FExternalTBNr;
  bool FClean = true;
  bool ControlsIgnoreChange = false;
  bool fInAnzeige = false;
  // An activation right after an explicit AfterShow does not repeat it.
  bool fFrischInitialisiert = false;
  bool fAktivierungVerbunden = false;
};

// The program module's entry: the engagement window's current film and play date, then AfterShow.
void DispoBuchModulOeffnen(TDispoBuchForm* form);

// The key window's "Einsatz in Dispobuch": the booking given as TB-number text ("TBNr,,TBJahr")
// around the reference play week, in mode "TB-Nummer"; the one dispo book (through
// DispoBuchServices().FensterZeigen) is created when absent, displays and comes to the front.
void ShowDispoBuchFuerEinsatz(const QDate& referenzSpielwoche, const QString& tbNrText);
