/*
 * Pure rules for an engagement's dates, printed state, locks and charges: values go in, values
 * come out, with no widgets and no queries. DruckZustand condenses the invoice state and the print
 * jobs into a TDruckZustand, and SperreBearbeitung turns that and the status into lock bits, so
 * they run in that order. AutoProlongationAnzahl likewise supplies the number that
 * AutoProlongationHinweis puts into words.
 */
#include "engagements/EinsatzDatenRegeln.h"

#include "framework/forms/noxBearbeitungsModus.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ProlongationUnit.h"

#include <QtCore/QLocale>

namespace EinsatzDaten {

QList<QDate> TerminVonListe(const QDate& spielwochenbeginn)
{
  QList<QDate> liste;
  const QDate erster = spielwochenbeginn.addDays(-28);
  for (int i = 0; i < TerminVonAnzahl; ++i)
    liste.append(erster.addDays(7 * i));
  return liste;
}

// Counts forward from the start itself, so a start on the last day also ends on it. With offset 0
// the last day is 3, Wednesday: a Saturday start ends on the following Wednesday, five days in
// all. The start must be valid, since an invalid QDate reports weekday 0 and the loop would never
// match.
QDate EndeZumStart(const QDate& start, int offset)
{
  // Thursday is day 4; the day before a start shifted by the offset is day 3 + offset, kept in 1..7
  const int letzterTag = ((3 + offset - 1) % 7 + 7) % 7 + 1;
  QDate ende = start;
  while (ende.dayOfWeek() != letzterTag)
    ende = ende.addDays(1);
  return ende;
}

QDate GetippterTermin(const QString& text, const QDate& heute)
{
  QString punkte = text.trimmed();
  punkte.replace(QLatin1Char(','), QLatin1Char('.'));
  if (punkte.isEmpty())
    return QDate();
  // a text with points is a day, a month and maybe a year: "32.13.2012" is no 20 December
  if (punkte.contains(QLatin1Char('.'))) {
    QDate datum;
    TryStrToDate(punkte, datum, heute);
    return datum;
  }
  try {
    return ParseDateInput(punkte, heute);
  } catch (const ENoxError&) {
    return QDate();
  }
}

TDruckZustand DruckZustand(int reStatus, const TnoxSatz& lmSatz, const QList<TDruckJob>& jobsNeuesteZuerst)
{
  TDruckZustand zustand;
  zustand.ReStatus = reStatus;
  zustand.Festpreis = lmSatz == TnoxSatz();
  // An invoice outranks the jobs, which are then not looked at.
  if (reStatus != 0) {
    zustand.Gedruckt = true;
    zustand.RechnungGedruckt = true;
    return zustand;
  }
  if (jobsNeuesteZuerst.isEmpty() || jobsNeuesteZuerst.first().Art == 4)
    return zustand;
  for (const TDruckJob& job : jobsNeuesteZuerst) {
    // Jobs of other kinds are passed over: with kinds 3, 6, 0 the 6 decides, printed or not, and
    // the 0 is never reached.
    if (job.Art != 0 && job.Art != 1 && job.Art != 6)
      continue;
    zustand.Gedruckt = job.Gedruckt;
    zustand.FestpreisGedruckt = job.Gedruckt && job.Art == 6;
    break;
  }
  return zustand;
}

TSperre SperreBearbeitung(const TDruckZustand& druck, int tbStatusNeu)
{
  TSperre sperre;
  if (!druck.Gedruckt && tbStatusNeu < 4)
    return sperre;
  constexpr unsigned betraege = spGarantie | spLMSatz | spMwSt | spSPIO | spReklame | spFracht;
  sperre.Gesperrt = spFilm;
  if (druck.Gedruckt || druck.RechnungGedruckt || druck.FestpreisGedruckt)
    sperre.Gesperrt |= spOrt;
  if (druck.RechnungGedruckt) {
    sperre.GedrucktLabel = true;
    sperre.Gesperrt |= spTheater | betraege;
    sperre.Fokus = TSperrFokus::Haus;
    return sperre;
  }
  // A fixed-price row whose document has not gone out skips this block: it keeps the film lock,
  // plus the town once anything is printed.
  if (!druck.Festpreis || druck.FestpreisGedruckt) {
    if (tbStatusNeu >= 4) {
      sperre.Gesperrt |= spTheater | spTerminVon | spTerminBis | betraege;
    } else if (druck.FestpreisGedruckt) {
      sperre.GedrucktLabel = true;
      sperre.Gesperrt |= spTheater | spTerminVon | spTerminBis | (betraege & ~spGarantie);
    } else if (druck.Gedruckt && tbStatusNeu == 2) {
      sperre.GedrucktLabel = true;
      sperre.Gesperrt |= spTheater | betraege;
    }
  }
  sperre.Fokus = (sperre.Gesperrt & spTheater) ? TSperrFokus::Haus : TSperrFokus::Theater;
  return sperre;
}

int AutoProlongationAnzahl(int modus, int tbWoche, int mindestspielzeit, const QDate& terminVon, const QDate& terminBis)
{
  const int woche = modus == bmProlongation ? tbWoche - 1 : tbWoche;
  return GetAutoProlongationWeeks(woche, mindestspielzeit, modus, terminVon, terminBis);
}

QString AutoProlongationHinweis(int anzahl, int modus)
{
  if (anzahl <= 0)
    return QString();
  if (anzahl != 1)
    return QStringLiteral("Einsatz wird automatisch %1 Wochen prolongiert").arg(anzahl);
  if (modus == bmProlongation)
    return QStringLiteral("Einsatz wird 1 Woche prolongiert");
  return QStringLiteral("Einsatz wird automatisch 1 Woche prolongiert");
}

TAbgaben Kunde7Abgaben(const QString& mindestspielzeit, int modus)
{
  TAbgaben abgaben;
  bool ok = false;
  const int tage = mindestspielzeit.trimmed().toInt(&ok);
  if (!ok)
    return abgaben;
  // Up to 0 days give 0,00, 1 to 7 give 5,00 and more give 7,50. In other modes the field stays
  // unset and the caller leaves its edit alone.
  if (modus == bmNeuaufnahme || modus == bmKlonung)
    abgaben.Reklame = TnoxBetrag::FromCents(tage <= 0 ? 0 : tage > 7 ? 750 : 500);
  abgaben.Spio = TnoxBetrag::FromCents(75);
  return abgaben;
}

} // namespace EinsatzDaten
