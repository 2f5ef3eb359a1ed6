#pragma once
// The field rules of the engagement dialog, apart from its widgets: the start-date list, the end
// of a typed start, the printed state of a row and what it locks, the automatic-prolongation
// notice and the customer rules for advertising and SPIO. The dialog applies what these return.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace EinsatzDaten {

// The start-date list holds 25 play-week starts; entry 5 is the next play week.
constexpr int TerminVonAnzahl = 25;
constexpr int ThisThursdayIndex = 5;

// The starts of the list: 7 days apart, beginning four weeks before the current play week, which
// starts on `spielwochenbeginn`.
QList<QDate> TerminVonListe(const QDate& spielwochenbeginn);

// The end proposed for a typed start: the first day on or after it that is the day before the
// next play-week start of a country whose play week starts `offset` days after Thursday.
QDate EndeZumStart(const QDate& start, int offset);

// A typed start date completed from `heute` and shown as "dd.mm.yyyy"; invalid when unreadable.
QDate GetippterTermin(const QString& text, const QDate& heute);

// The printed state of a row as its print jobs and invoice state leave it.
struct TDruckZustand
{
  bool Gedruckt = false;          // a booking confirmation (or fixed-price document) went out
  bool RechnungGedruckt = false;  // an invoice went out
  bool FestpreisGedruckt = false; // the fixed-price document went out
  bool Festpreis = false;         // the rate is 0
  int ReStatus = 0;
};

struct TDruckJob
{
  int Art = 0;
  bool Gedruckt = false;
};

// From the invoice state, the rate and the row's jobs, newest first. A newest job that is a
// cancellation leaves nothing printed; otherwise the newest confirmation (kind 0, 1 or 6) decides.
TDruckZustand DruckZustand(int reStatus, const TnoxSatz& lmSatz, const QList<TDruckJob>& jobsNeuesteZuerst);

// Controls that the printed state may lock in edit mode.
enum TSperrControl : unsigned {
  spFilm = 1u << 0,
  spOrt = 1u << 1,
  spTheater = 1u << 2,
  spTerminVon = 1u << 3,
  spTerminBis = 1u << 4,
  spGarantie = 1u << 5,
  spLMSatz = 1u << 6,
  spMwSt = 1u << 7,
  spSPIO = 1u << 8,
  spReklame = 1u << 9,
  spFracht = 1u << 10,
};

enum class TSperrFokus { Abbrechen, Theater, Haus };

struct TSperre
{
  unsigned Gesperrt = 0;      // TSperrControl bits
  bool GedrucktLabel = false; // "kann nicht geändert werden, da gedruckt"
  TSperrFokus Fokus = TSperrFokus::Abbrechen;
};

// What an edit of a row locks, by its printed state and TBStatusNeu. Film and town stay locked
// for every row that counts as printed.
TSperre SperreBearbeitung(const TDruckZustand& druck, int tbStatusNeu);

// The automatic-prolongation notice: empty when the panel is hidden. `anzahl` comes from
// AutoProlongationAnzahl.
QString AutoProlongationHinweis(int anzahl, int modus);
// The weeks the notice announces: for a prolongation the week before the one being entered.
int AutoProlongationAnzahl(int modus, int tbWoche, int mindestspielzeit, const QDate& terminVon,
                           const QDate& terminBis);

// Customer 7's charges by the minimum playing time: advertising (new and clone only) and SPIO;
// nothing when the text is no integer.
struct TAbgaben
{
  std::optional<TnoxBetrag> Reklame;
  std::optional<TnoxBetrag> Spio;
};
TAbgaben Kunde7Abgaben(const QString& mindestspielzeit, int modus);

// German numbers as the edits hold them (framework/util/noxBetrag.h).
using ::DeutscheZahl;
using ::ZahlText;

} // namespace EinsatzDaten
