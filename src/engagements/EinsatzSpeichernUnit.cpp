/*
 * Saves one engagement from its dialog input, whether new, edited, prolonged or cloned. Speichern
 * reads the stored row, checks the input, asks the questions and only then opens the transaction;
 * messages that arise while writing are collected and shown after the commit. TWerte carries the
 * parsed values, the source row and the decisions from step to step. A refusal inside the writing
 * is thrown as EAbweisung, so the transaction is rolled back before the user sees the text. An
 * edit is compared with what the dialog loaded, once before the questions and again under row
 * locks.
 */
#include "engagements/EinsatzSpeichernUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxBearbeitungsModus.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMessageDialogUnit.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ProlongationUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/StornoUnit.h"
#include "shell/TBNummerUnit.h"
#include "shell/core/BuchungUnit.h"
#include "shell/core/SpielwocheUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

const QString kAchtung = QStringLiteral("Achtung");
const QString kFestpreisFehler = QStringLiteral("Fehler beim Abspeichern der Festpreis-Abrechnung");
const QString kTBDruckWarnung = QStringLiteral("Warnung: Fehler beim Schreiben in die Datenbank\nDie Daten in der "
                                               "Tabelle TBDruck sind möglicherweise nicht konsistent");

// A refusal found inside the transaction: rolled back first, then shown.
class EAbweisung : public std::runtime_error
{
public:
  // The base class keeps only bytes, so the QString is held as well and the umlauts reach the
  // message unchanged.
  explicit EAbweisung(const QString& text) : std::runtime_error(text.toStdString()), Text(text) {}
  QString Text;
};

// These three modes insert a row and take a number for it; a mode not named here goes the way of
// an update. The mode of the input decides, not whether a source row was read.
bool NeueZeile(int modus)
{
  return modus == bmNeuaufnahme || modus == bmProlongation || modus == bmKlonung;
}

QString DatumText(const QDate& datum)
{
  return datum.toString(QStringLiteral("dd.MM.yyyy"));
}

// Text in another form gives an invalid QDate instead of an error, so the caller has to test
// isValid().
QDate Datum(const QString& text)
{
  return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// A German number typed into an edit as an amount or a rate (its value × 10^power), rounded half
// away from zero to its places; nullopt when the text is no number or does not fit.
template <class T>
std::optional<T> Exakt(const QString& text, int power = 0)
{
  // With power -2 a typed percentage becomes a fraction: "47,5" is read as 47.5 and shifted to
  // 0.475. Amounts use power 0 and keep their value.
  const std::optional<TnoxDezimal> wert = DeutscheZahl(text);
  if (!wert)
    return std::nullopt;
  try {
    return T::FromDezimal(wert->Shifted(power));
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

// A strict integer as the edits hold it; the text of the conversion error otherwise.
std::optional<int> Ganzzahl(const QString& text)
{
  // An empty text or one such as "12,5" leaves ok false and gives nullopt, so a typing error is
  // never taken for 0.
  bool ok = false;
  const int wert = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(wert) : std::nullopt;
}

} // namespace

// The row edited, or the source of a prolongation or clone, as the save compares against it.
struct TEinsatzSpeichern::TQuelle
{
  // Stays false for a new engagement, which has no source. The comparisons for a changed cinema or
  // changed dates depend on it, as they would otherwise compare the input with empty defaults.
  bool Vorhanden = false;
  int TBNr = 0, TBWoche = 0, TBJahr = 0;
  int TheaterID = 0, BetreiberID = 0, TBEmpfaenger = 0, FassungID = 0;
  QDate TerminVon, TerminBis;
  TnoxSatz LMSatz;
  QString Seriennotiz, DCPOrderID;
  bool EDeliveryOverride = false;
  EinsatzDaten::TDruckZustand Druck;
  TEinsatzStand Stand;
};

// The working values of one save. Pruefen fills the parsed input, Speichern the change flags,
// Rueckfragen the answers and Schreiben the numbers, form and recipient, so a step may only read
// what an earlier one has set.
struct TEinsatzSpeichern::TWerte
{
  QDate Von, Bis, Spielwoche;
  int Land = 0;
  TnoxSatz LMSatz;
  TnoxBetrag Garantie, Reklame, Spio, Fracht;
  int Mindestspielzeit = 0, VorstellungenTag = 0, AnzahlTrailer = 0;
  TQuelle Quelle;
  TEinsatzStand Geladen; // edit: what the row must still hold when it is written
  bool TheaterGewechselt = false, TermineGewechselt = false, ZuFestpreis = false, VomFestpreis = false;
  bool Terminaenderung = false; // the user wants the date-change notice
  int AutoWochen = 0;           // weeks the automatic prolongation adds
  int TBNr = 0, TBWoche = 0, TBJahr = 0;
  int Druckart = 0;
  int Empfaenger = 0;
};

// What is shown once the transaction is over.
struct TEinsatzSpeichern::TNachCommit
{
  // Filled while the transaction is open and shown by Nachher, because a message box in between
  // would keep the row locks until the user answers it.
  QStringList Meldungen;
  QList<TnoxMessageDialogContext> Kontexte;
  bool AutoProlongationFehler = false;
};

TEinsatzSpeichern::TEinsatzSpeichern(const TEinsatzEingabe& eingabe) : fEingabe(eingabe) {}

// Counts only engagements with TBStatusNeu above 0. The id in `ausser` is left out, so an edited
// row can be excluded from its own count.
int TEinsatzSpeichern::EinsaetzeInSpielwoche(int filmID, int fassungID, const QDate& spielwoche, int ausser)
{
  return ExecSQL(QStringLiteral("SELECT count(EinsatzID) FROM qryEinsatz WHERE Spielwoche = ? AND FilmID = ? "
                                "AND TBStatusNeu > 0 AND FassungID = ? AND EinsatzID <> ?"),
                 {spielwoche, filmID, fassungID, ausser});
}

namespace {

// The cinema's warnings; the cinema stays valid.
void TheaterWarnungen(int theaterID)
{
  // The order of the four columns must match the order of the texts below, since the loop uses one
  // index for both. Several warnings can appear one after the other, and a cinema that is not
  // found gives none.
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Geschlossen, Liefersperre, Vorkasse, COALESCE(Gesperrt, 0) "
                                                   "FROM qryTheater WHERE TheaterID = ?"),
                                    {theaterID});
  if (!query.next())
    return;
  const char* const texte[] = {
      "Achtung! Dieses Theater ist geschlossen", "Achtung! Dieses Theater hat eine Liefersperre",
      "Achtung! Dieses Theater nur gegen Vorkasse", "Achtung! Der Betreiber dieses Theater ist geperrt"};
  for (int i = 0; i < 4; ++i)
    if (query.value(i).toInt() != 0)
      noxFormServices().ShowMessage(QString::fromUtf8(texte[i]));
}

// Passes the print jobs newest first, each with its kind and whether it has a print date, together
// with the invoice status and the rate. The evaluation relies on this order, so keep the
// descending sort.
EinsatzDaten::TDruckZustand LadeDruckZustand(int einsatzID, int reStatus, const TnoxSatz& lmSatz)
{
  QList<EinsatzDaten::TDruckJob> jobs;
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT Art, CASE WHEN Datum IS NULL THEN 0 ELSE 1 END AS Gedruckt "
                                     "FROM TBDruck WHERE EinsatzID = ? AND Art <> 10 ORDER BY TBDruckID DESC"),
                      {einsatzID});
  while (query.next())
    jobs.append({query.value(0).toInt(), query.value(1).toInt() == 1});
  return EinsatzDaten::DruckZustand(reStatus, lmSatz, jobs);
}

} // namespace

// Returns false in every case, so that a check can show its message, remember the field at fault
// and leave in one statement.
bool TEinsatzSpeichern::Refuse(const QString& text, TEinsatzFeld feld)
{
  fFehlerFeld = feld;
  noxFormServices().ShowMessage(text);
  return false;
}

// Stops at the first invalid field, so the order of the checks decides which message the user
// sees. The values already parsed stay in w, but a false result ends the save before anything uses
// them.
bool TEinsatzSpeichern::Pruefen(TWerte& w)
{
  const TEinsatzEingabe& e = fEingabe;
  if (e.FilmID <= 0)
    return Refuse(QStringLiteral("Kein gültiger Film"), TEinsatzFeld::Film);
  if (e.OrtID <= 0)
    return Refuse(QStringLiteral("Kein gültiger Ort"), TEinsatzFeld::Ort);
  if (e.TheaterID <= 0)
    return Refuse(QStringLiteral("Kein gültiges Theater"), TEinsatzFeld::Theater);
  TheaterWarnungen(e.TheaterID);
  if (e.HausID <= 0)
    return Refuse(QStringLiteral("Kein gültiges Haus"), TEinsatzFeld::Haus);
  if (e.FassungID <= 0)
    return Refuse(QStringLiteral("Keine gültige Fassung"), TEinsatzFeld::Fassung);
  if (e.VorstellungsartID <= 0)
    return Refuse(QStringLiteral("Keine gültige Vorstellungsart"), TEinsatzFeld::Vorstellungsart);
  // Each entry holds references to the typed text and to the member of w that receives it, so the
  // loop below writes straight into w. A further amount needs only one more entry here.
  const struct
  {
    const QString& Text;
    TnoxBetrag& Wert;
    const char* Meldung;
    TEinsatzFeld Feld;
  } betraege[] = {{e.LMGarantie, w.Garantie, "Keine gültige Garantie", TEinsatzFeld::Garantie},
                  {e.Reklame, w.Reklame, "Keine gültige Reklame", TEinsatzFeld::Reklame},
                  {e.Spio, w.Spio, "Keine gültige SPIO", TEinsatzFeld::Spio},
                  {e.Fracht, w.Fracht, "Keine gültige Fracht", TEinsatzFeld::Fracht}};
  for (const auto& betrag : betraege) {
    const std::optional<TnoxBetrag> wert = Exakt<TnoxBetrag>(betrag.Text);
    if (!wert)
      return Refuse(QString::fromUtf8(betrag.Meldung), betrag.Feld);
    betrag.Wert = *wert;
  }
  w.Von = Datum(e.TerminVon);
  w.Bis = Datum(e.TerminBis);
  if (!w.Von.isValid())
    return Refuse(InvalidDateText(QStringLiteral("Termin von")), TEinsatzFeld::TerminVon);
  if (!w.Bis.isValid())
    return Refuse(InvalidDateText(QStringLiteral("Termin bis")), TEinsatzFeld::TerminBis);
  if (w.Bis < w.Von)
    return Refuse(QStringLiteral("Der Endtermin darf nicht vor dem Starttermin liegen"), TEinsatzFeld::TerminVon);
  // The period must lie within the playing week in which it starts. If that week begins on
  // Thursday the 5th, the latest end is Wednesday the 11th, six days later; an end on the 12th is
  // refused.
  const QDate wochenbeginn = Spielwochenbeginn(e.VerleihlandID, w.Von.startOfDay()).date();
  if (w.Bis > wochenbeginn.addDays(6))
    return Refuse(QStringLiteral("Spielzeit überschreitet eine Spielwoche"), TEinsatzFeld::TerminVon);
  const struct
  {
    const QString& Text;
    int& Wert;
    TEinsatzFeld Feld;
  } zahlen[] = {{e.Mindestspielzeit, w.Mindestspielzeit, TEinsatzFeld::Mindestspielzeit},
                {e.VorstellungenTag, w.VorstellungenTag, TEinsatzFeld::VorstellungenTag},
                {e.AnzahlTrailer, w.AnzahlTrailer, TEinsatzFeld::AnzahlTrailer}};
  // Here the message quotes the typed text, so it has to be built before the number is stored. An
  // empty field is refused as well, not read as 0.
  for (const auto& zahl : zahlen) {
    const std::optional<int> wert = Ganzzahl(zahl.Text);
    if (!wert)
      return Refuse(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(zahl.Text.trimmed()), zahl.Feld);
    zahl.Wert = *wert;
  }
  const std::optional<TnoxSatz> satz = Exakt<TnoxSatz>(e.LMSatz, -2); // typed in percent
  if (!satz)
    return Refuse(QStringLiteral("Keine gültige Leihmiete"), TEinsatzFeld::LMSatz);
  w.LMSatz = *satz;
  // The country comes from the cinema's town, and the playing week below is worked out for that
  // country. The copy check in Warnungen later counts by this week.
  w.Land = ExecSQL(QStringLiteral("SELECT qryOrt.VerleihlandID Result FROM qryTheater INNER JOIN qryOrt "
                                  "ON qryTheater.OrtID = qryOrt.OrtID WHERE TheaterID = ?"),
                   {e.TheaterID});
  w.Spielwoche = ExecSQLDateTime(QStringLiteral("SELECT dbo.fnSpielwoche(?, ?) Spielwoche"), {w.Von, w.Land}).date();
  // One million millionths is the fraction 1, that is 100 percent. A typed "100" therefore passes,
  // while "100,01" becomes 1.0001 and is refused.
  if (w.LMSatz > TnoxSatz::FromMillionths(1000000))
    return Refuse(QStringLiteral("Leihmiete größer als 100"), TEinsatzFeld::LMSatz);
  return true;
}

namespace {

// The first live engagement that overlaps the period under `bedingung`, as the warning names it.
QString Ueberschneidung(const QString& bedingung, const QVariantList& schluessel, const QDate& von, const QDate& bis)
{
  QVariantList params = schluessel;
  // The end is bound before the start, because the statement compares TerminVon with the new end
  // and TerminBis with the new start. The keys stand first, in the order of the placeholders in
  // `bedingung`.
  params << bis << von;
  // Both ends count as occupied: a stored period from the 5th to the 11th overlaps a new one from
  // the 11th to the 12th, since 5 <= 12 and 11 >= 11. The condition goes into the statement as
  // text, its key values are bound.
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBAnzeige, TerminAnzeige, Titel FROM qryEinsatz "
                                                   "WHERE %1 AND TerminVon <= ? AND TerminBis >= ? AND TBStatusNeu > 0 "
                                                   "ORDER BY TerminVon, EinsatzID LIMIT 1")
                                        .arg(bedingung),
                                    params);
  if (!query.next() || query.value(0).toInt() == 0)
    return QString();
  // The text starts with a blank line and ends with the question, so the caller only puts its own
  // sentence in front. An empty result means that there is no overlap and nothing to ask.
  return QStringLiteral("\n\n") + query.value(3).toString() + QLatin1Char('\n') + query.value(1).toString()
         + QLatin1Char('\n') + query.value(2).toString() + QStringLiteral("\n\nWollen Sie fortfahren?");
}

bool Frage(const QString& text)
{
  return noxFormServices().AskYesNo(text, kAchtung);
}

} // namespace

// Asks whatever the user may override; the first refusal ends the save with nothing written. It
// needs the values parsed by Pruefen and, for a clone, the dates of the source.
bool TEinsatzSpeichern::Warnungen(const TWerte& w)
{
  const TEinsatzEingabe& e = fEingabe;
  const bool neu = NeueZeile(e.Modus);
  // Edits are left out: the overlap query excludes no id, so an edited row would be reported as a
  // conflict with itself.
  if (neu) {
    const QString haus = Ueberschneidung(QStringLiteral("HausID = ?"), {e.HausID}, w.Von, w.Bis);
    if (!haus.isEmpty()
        && !Frage(QStringLiteral("Für dieses Haus wurde in diesem Zeitraum bereits ein Termin erfasst") + haus))
      return false;
  }
  // A clone is asked only about the house above, not about the same film in the same cinema.
  if (e.Modus == bmNeuaufnahme || e.Modus == bmProlongation) {
    const QString film =
        Ueberschneidung(QStringLiteral("TheaterID = ? AND FilmID = ?"), {e.TheaterID, e.FilmID}, w.Von, w.Bis);
    if (!film.isEmpty() && !Frage(QStringLiteral("Der Film läuft bereits zu diesem Termin in diesem Theater") + film))
      return false;
  }
  // A clone that keeps the dates of its source skips the release and licence questions. Every
  // other mode, and a clone with a new start or end, goes through both.
  const bool termineGeprueft = e.Modus != bmKlonung || w.Von != w.Quelle.TerminVon || w.Bis != w.Quelle.TerminBis;
  if (termineGeprueft) {
    const QDate bundesstart =
        ExecSQLDateTime(QStringLiteral(" SELECT Bundesstart FROM Film WHERE FilmID = ?"), {e.FilmID}).date();
    // Without a release date there is nothing to compare, so the question is dropped. A start on
    // the release day itself passes.
    if (bundesstart.isValid() && w.Von < bundesstart
        && !Frage(QStringLiteral("Termin liegt vor Bundesstart! Trotzdem weiter?")))
      return false;
    // a film without a licence end has none to run past: warning of its expiry would be false
    const QDate lizenzBis =
        ExecSQLDateTime(QStringLiteral(" SELECT LizenzBis FROM Film WHERE FilmID = ?"), {e.FilmID}).date();
    // The last day of the licence is still allowed. Answer 2 is the one that stops the save; any
    // other lets it go on.
    if (lizenzBis.isValid() && w.Bis > lizenzBis
        && ShowContextDialog(TnoxMessageDialogContext::TerminLizenz, e.FilmID) == 2) {
      ResetContextDialog(TnoxMessageDialogContext::TerminLizenz, e.FilmID);
      return false;
    }
  }
  if (noxGlobals->noxKundennummer() != kKundeNordlicht) {
    // A count of 0 copies, or a version that has no row for this film, switches the limit off
    // instead of forbidding the engagement.
    const int kopien = ExecSQL(QStringLiteral("SELECT COALESCE(Anzahl,0) Result FROM FilmFassung WHERE FassungID = ? "
                                              "AND FilmID = ?"),
                               {e.FassungID, e.FilmID});
    // an edited row is already part of the count; it must not count twice
    const int ausser = e.Modus == bmBearbeitung ? e.ID : 0;
    // The 1 stands for the engagement being saved. With 3 copies and 2 other engagements in the
    // week the sum is 3 and nothing is asked; with 3 others it is 4 and the question appears.
    if (kopien > 0 && EinsaetzeInSpielwoche(e.FilmID, e.FassungID, w.Spielwoche, ausser) + 1 > kopien
        && !Frage(QStringLiteral("Anzahl der vorhandenen Kopien in dieser Spielwoche für gewählte Fassung "
                                 "überschritten.\nTrotzdem weiter?\n\nBitte überprüfen Sie die Verteilung der Kopien "
                                 "geg.falls im Dispobuch")))
      return false;
  }
  return true;
}

// The questions that belong to the writing: all asked before the transaction begins.
bool TEinsatzSpeichern::Rueckfragen(TWerte& w)
{
  // No answer here stops the save: the answers only set Terminaenderung and AutoWochen, and the
  // result is true on every path.
  const TEinsatzEingabe& e = fEingabe;
  if (e.Modus == bmBearbeitung && w.TermineGewechselt && w.Quelle.Druck.Gedruckt)
    w.Terminaenderung =
        noxFormServices().AskYesNo(QStringLiteral("Soll der Kunde eine Terminänderung erhalten?"), kAchtung);
  // The week number from which the automatic prolongation is worked out: a prolongation of week 2
  // counts as week 3, an edit keeps its own week and a new or cloned engagement starts at 1. The
  // number finally stored is fixed later, in Schreiben.
  const int woche = e.Modus == bmProlongation ? w.Quelle.TBWoche + 1 : e.Modus == bmBearbeitung ? w.Quelle.TBWoche : 1;
  const int wochen = GetAutoProlongationWeeks(woche, w.Mindestspielzeit, e.Modus, w.Von, w.Bis);
  if (noxGlobals->AutoProlongation() && wochen > 0 && NeueZeile(e.Modus)) {
    // A "yes" is remembered in the globals, so the question does not come back with the next save
    // while that flag is set.
    if (!noxGlobals->AutoProlongationApproved) {
      const bool ja = noxFormServices().AskYesNo(
          QStringLiteral("Wollen Sie die automatische Prolongation anhand der Spieltage verwenden?\r\n\r\nWenn Sie "
                         "\"Nein\" klicken, wird die Funktion deaktiviert.\r\nSie können diese Funktion jederzeit im "
                         "Menü \"Konfiguration\" ein- und ausschalten."),
          QStringLiteral("Frage"));
      if (ja)
        noxGlobals->AutoProlongationApproved = true;
      else
        noxGlobals->SetAutoProlongation(false);
    }
    // Asked again because a "no" just above has switched the function off; AutoWochen then stays 0
    // and Schreiben adds no weeks.
    if (noxGlobals->AutoProlongation())
      w.AutoWochen = wochen;
  }
  return true;
}

namespace {

// An empty text is stored as NULL. The null carries the string type, so that the database driver
// still knows what it binds.
QVariant TextOderNull(const QString& text)
{
  return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Looks for a term in days, first at the cinema, then at the distributor, and last takes the
// default. The column name is set into the statement as text and must therefore be a fixed name
// from the code.
int Tage(const char* spalte, int vorgabe, int theaterID)
{
  const QString name = QString::fromLatin1(spalte);
  const int tage =
      ExecSQL(QStringLiteral(" SELECT %1 AS RESULT FROM Theater WHERE TheaterID = ?").arg(name), {theaterID});
  if (tage != 0)
    return tage;
  // Only a NULL here falls back to the default: with 0 at the cinema and NULL in this row,
  // Abrechnungsziel gives 14 days.
  return ExecSQL(QStringLiteral("SELECT COALESCE(%1,%2) FROM Verleih WHERE VerleihID = 1").arg(name).arg(vorgabe));
}

} // namespace

// Inserts or updates the row and returns its id. The numbers, the recipient and the final
// Abgeschlossen must be settled before the call, since they are written here.
int TEinsatzSpeichern::ZeileSchreiben(TWerte& w)
{
  const TEinsatzEingabe& e = fEingabe;
  const bool neu = NeueZeile(e.Modus);
  // A new engagement, a prolongation or a changed cinema takes the operator the cinema has today.
  // An edit or clone that stays at its cinema keeps the operator of its source, even when the
  // cinema has changed hands since.
  const int betreiberID =
      (neu && e.Modus != bmKlonung) || w.TheaterGewechselt
          ? ExecSQL(QStringLiteral(" SELECT BetreiberID AS RESULT FROM Theater WHERE TheaterID = ?"), {e.TheaterID})
          : w.Quelle.BetreiberID;
  // the columns the dialog owns; the document date only a new row takes from here, an edit leaves
  // it to invoicing and to the switches of a fixed price
  const QList<std::pair<const char*, QVariant>> spalten{{"FilmID", e.FilmID},
                                                        {"TheaterID", e.TheaterID},
                                                        {"HausID", e.HausID},
                                                        {"BetreiberID", betreiberID},
                                                        {"TerminVon", w.Von},
                                                        {"TerminBis", w.Bis},
                                                        {"LMSatz", w.LMSatz.ToVariant()},
                                                        {"LMGarantie", w.Garantie.ToVariant()},
                                                        {"LMMwStID", e.MwStID},
                                                        {"Spio", w.Spio.ToVariant()},
                                                        {"Reklame", w.Reklame.ToVariant()},
                                                        {"Fracht", w.Fracht.ToVariant()},
                                                        {"Notiz", TextOderNull(e.Notiz.trimmed())},
                                                        {"VorstellungenTag", w.VorstellungenTag},
                                                        {"Mindestspielzeit", w.Mindestspielzeit},
                                                        {"FoerderkopieID", e.FoerderkopieID},
                                                        {"VorfuehrungGesperrt", e.VorfuehrungGesperrt ? 1 : 0},
                                                        {"Versandnotiz", TextOderNull(e.Versandnotiz.trimmed())},
                                                        {"HatReklame", e.HatReklame ? 1 : 0},
                                                        {"AnzahlTrailer", w.AnzahlTrailer},
                                                        {"Ruecknotiz", TextOderNull(e.Ruecknotiz.trimmed())},
                                                        {"Abgeschlossen", e.Abgeschlossen ? 1 : 0},
                                                        {"VorstellungsartID", e.VorstellungsartID},
                                                        {"VPFBookingSchemeID", e.VPFBookingSchemeID},
                                                        {"InVersandlisteAnzeigen", e.InVersandlisteAnzeigen ? 1 : 0}};
  // the due dates follow the end and the cinema's terms; an edit that changes neither keeps them
  const bool faelligkeiten = neu || w.TermineGewechselt || w.TheaterGewechselt;
  // A lambda, so that the terms are looked up only when the dates are written. With the default
  // terms an end on 11 March gives 25 March for the settlement and 10 April for the payment.
  const auto faellig = [&] {
    return QList<std::pair<const char*, QVariant>>{
        {"Abrechnungstermin", w.Bis.addDays(Tage("Abrechnungsziel", 14, e.TheaterID))},
        {"Zahlungstermin", w.Bis.addDays(Tage("Zahlungsziel", 30, e.TheaterID))}};
  };
  QStringList namen;
  QVariantList params;
  // Names and values are appended in the same step, which keeps both lists equally long and in the
  // same order. The placeholders are matched by position alone, so nothing may be added to one
  // list only.
  const auto dazu = [&](const QList<std::pair<const char*, QVariant>>& liste) {
    for (const auto& [name, wert] : liste) {
      namen << QString::fromLatin1(name);
      params << wert;
    }
  };
  dazu(spalten);
  if (faelligkeiten)
    dazu(faellig());
  if (!neu) {
    QStringList sets;
    for (const QString& name : namen)
      sets << name + QStringLiteral(" = ?");
    // The id belongs to the WHERE clause and must come last, after the values of all SET columns.
    params << e.ID;
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET %1 WHERE EinsatzID = ?").arg(sets.join(QStringLiteral(", "))),
                   params);
    return e.ID;
  }
  // These columns are written only on insert, so an edit never touches the number or the creation
  // date. A rate of 0 means a fixed price, which gets its document date at once; a percentage
  // starts without one.
  dazu({{"TBJahr", w.TBJahr},
        {"TBNr", w.TBNr},
        {"TBWoche", w.TBWoche},
        {"TBStatus", 3},
        {"Erstellung", QDate::currentDate()},
        {"TBEmpfaenger", w.Empfaenger},
        {"Belegdatum",
         w.LMSatz == TnoxSatz() ? QVariant(QDate::currentDate()) : QVariant(QMetaType::fromType<QDate>())}});
  QStringList marken;
  for (qsizetype i = 0; i < params.size(); ++i)
    marken << QStringLiteral("?");
  // RETURNING hands back the new id with the insert itself, so no second query has to look for the
  // row.
  QSqlQuery query = noxGlobals->Run(QStringLiteral("INSERT INTO Einsatz (%1) VALUES (%2) RETURNING EinsatzID")
                                        .arg(namen.join(QStringLiteral(", ")), marken.join(QStringLiteral(", "))),
                                    params);
  query.next();
  return query.value(0).toInt();
}

// Switching between a percentage and a fixed price inside the transaction.
void TEinsatzSpeichern::Festpreiswechsel(TWerte& w)
{
  // Runs after the row has been updated, so a refusal thrown here takes that update back as well.
  // At most one of the two switches is set, and with neither the method does nothing.
  const int id = fEinsatzID;
  if (w.VomFestpreis) {
    // The print state was read again under the row lock, so an invoice printed while the questions
    // were open is noticed here.
    if (w.Quelle.Druck.FestpreisGedruckt)
      throw EAbweisung(QStringLiteral("Der Einsatz wurde bereits als Festpreisrechnung gedruckt.\n\nSie müssen den "
                                      "Einsatz stornieren, und neu erfassen."));
    // Only jobs without a print date go, so the record of printed documents remains. Bookings and
    // the document date are removed too, because they belong to the fixed price that no longer
    // applies.
    ExecSQLCommand(QStringLiteral(" DELETE FROM TBDruck WHERE EinsatzID = ? AND Datum IS NULL AND Art = %1")
                       .arg(noxCode(noxDruckart::Festpreis)),
                   {id});
    ExecSQLCommand(QStringLiteral(" DELETE FROM Buchung WHERE EinsatzID = ?"), {id});
    ExecSQLCommand(QStringLiteral(" DELETE FROM DispoDiff WHERE EinsatzID = ?"), {id});
    ExecSQLCommand(QStringLiteral(" UPDATE Einsatz SET Belegdatum = NULL WHERE EinsatzID = ?"), {id});
    return;
  }
  if (!w.ZuFestpreis)
    return;
  if (ExecSQL(QStringLiteral("SELECT Abgerechnet FROM qryEinsatz WHERE EinsatzID = ?"), {id}) != 0)
    throw EAbweisung(QStringLiteral("Dieser Einsatz wurde bereits abgerechnet und kann nicht mehr in eine "
                                    "Festpreis-Rechnung umgewandelt werden.\r\nStornieren Sie den Einsatz und erfassen "
                                    "Sie ihn neu"));
  // Unlike the switch above, this removes waiting jobs of every kind, since a waiting confirmation
  // would still show the percentage. Druckjobs then writes the new booking and queues the new
  // form.
  ExecSQLCommand(QStringLiteral(" DELETE FROM TBDruck WHERE EinsatzID = ? AND Datum IS NULL"), {id});
  ExecSQLCommand(QStringLiteral(" DELETE FROM Buchung WHERE EinsatzID = ?"), {id});
  ExecSQLCommand(QStringLiteral(" DELETE FROM DispoDiff WHERE EinsatzID = ?"), {id});
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Belegdatum = ? WHERE EinsatzID = ?"), {QDate::currentDate(), id});
}

namespace {

void FestpreisBuchung(int einsatzID, bool ffaAusNetto)
{
  TBuchungWerte werte;
  werte.EinsatzID = einsatzID;
  werte.FFAausNetto = ffaAusNetto;
  werte.Belegdatum = GetServerDate().startOfDay();
  try {
    // The cause of a failure is replaced by one fixed text. Thrown as a refusal it ends the whole
    // save, so no fixed price is stored without its booking.
    SaveBuchung(werte);
  } catch (const std::exception&) {
    throw EAbweisung(kFestpreisFehler);
  }
}

} // namespace

// Writes the fixed-price booking and queues the forms. For a new row every failure stops the save;
// for an edit only the booking does, while a failure around the notice or the new confirmation
// becomes a warning.
void TEinsatzSpeichern::Druckjobs(TWerte& w, TNachCommit& nachher)
{
  const TEinsatzEingabe& e = fEingabe;
  const int id = fEinsatzID;
  const noxDruckart art = static_cast<noxDruckart>(w.Druckart);
  if (NeueZeile(e.Modus)) {
    if (w.LMSatz == TnoxSatz())
      FestpreisBuchung(id, true);
    // Clears waiting confirmations first, so that the job queued below is the only one. This also
    // happens when the user wants no print.
    ExecSQLCommand(QStringLiteral(" DELETE FROM TBDruck WHERE Datum IS NULL AND Art IN (%1) AND EinsatzID = ?")
                       .arg(noxCodeListe({noxDruckart::TBgross, noxDruckart::TBklein, noxDruckart::Festpreis})),
                   {id});
    if (e.Drucken) {
      try {
        QueueTBDruck(id, 0, w.Empfaenger, art, QString());
      } catch (const std::exception&) {
        throw EAbweisung(QStringLiteral("Fehler beim Erzeugen des Druckjobs"));
      }
    }
    return;
  }
  // An edit queues a new confirmation only when it switches between percentage and fixed price;
  // other changes leave the waiting jobs to be printed with the new data.
  bool neueBestaetigung = w.VomFestpreis;
  if (w.ZuFestpreis) {
    FestpreisBuchung(id, false);
    neueBestaetigung = true;
  }
  // The new cinema may use the other form size, so confirmations still waiting are changed to it.
  // A fixed price is left out because its form does not depend on the size.
  if (w.TheaterGewechselt && w.LMSatz != TnoxSatz())
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Art = ? WHERE Datum IS NULL AND Art IN (%1) AND EinsatzID = ?")
                       .arg(noxCodeListe({noxDruckart::TBgross, noxDruckart::TBklein})),
                   {w.Druckart, id});
  // the date-change notice and a re-issued confirmation may fail without undoing the edit
  const auto tolerated = [&](const std::function<void()>& schritt) {
    // The inner scope limits the damage: rolling it back undoes only this step, and the edit
    // around it can still be committed. The warning waits in `nachher` until then.
    TTransactionScope savepoint(*noxGlobals);
    try {
      schritt();
      savepoint.Commit();
    } catch (const std::exception&) {
      savepoint.Rollback();
      nachher.Meldungen.append(kTBDruckWarnung);
    }
  };
  // Must come before the new confirmation, because it deletes every waiting job of the engagement
  // and would take that one along. The notice carries the old period, which w.Quelle still holds
  // although the row already has the new one.
  if (w.Terminaenderung)
    tolerated([&] {
      ExecSQLCommand(QStringLiteral(" DELETE FROM TBDruck WHERE Datum IS NULL AND EinsatzID = ?"), {id});
      QueueTBDruck(id, 0, w.Empfaenger, noxDruckart::Terminaenderung,
                   DatumText(w.Quelle.TerminVon) + QLatin1Char('-') + DatumText(w.Quelle.TerminBis));
    });
  if (neueBestaetigung)
    tolerated([&] { QueueTBDruck(id, 0, w.Empfaenger, art, QString()); });
}

void TEinsatzSpeichern::SerienWerte(const TWerte& w, TNachCommit& nachher)
{
  // These values belong to the series, which all weeks with the same TBNr and TBJahr share, so a
  // change here shows in the other weeks too.
  const TEinsatzEingabe& e = fEingabe;
  const bool neu = NeueZeile(e.Modus);
  const QString notiz = e.Seriennotiz.trimmed();
  const struct
  {
    const char* Spalte;
    QVariant Wert;
    bool Geaendert;
    TnoxMessageDialogContext Kontext;
  } werte[] = {
      {"EDeliveryOverride", e.EDelivery ? 1 : 0, e.EDelivery != w.Quelle.EDeliveryOverride,
       TnoxMessageDialogContext::EinsatzSerieEDelivery},
      {"FassungID", e.FassungID, e.FassungID != w.Quelle.FassungID, TnoxMessageDialogContext::EinsatzSerieFassung},
      {"Notiz", TextOderNull(notiz), notiz != w.Quelle.Seriennotiz, TnoxMessageDialogContext::EinsatzSerieNotiz},
  };
  for (const auto& wert : werte) {
    // An edit writes only what differs from the source and tells the user about each value
    // written. A new row writes all three without a notice.
    if (!neu && !wert.Geaendert)
      continue;
    // a series value that cannot be written does not stop the save
    if (TryExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET %1 = ? WHERE TBNr = ? AND TBJahr = ?")
                              .arg(QString::fromLatin1(wert.Spalte)),
                          {wert.Wert, w.TBNr, w.TBJahr})
        && !neu)
      nachher.Kontexte.append(wert.Kontext);
  }
}

void TEinsatzSpeichern::Schreiben(TWerte& w, TNachCommit& nachher)
{
  const TEinsatzEingabe& e = fEingabe;
  // If an exception leaves this method before Commit, the scope rolls everything back while
  // unwinding, so the handlers in Speichern show their message with no transaction open.
  TTransactionScope transaction(*noxGlobals);
  if (e.Modus == bmBearbeitung) {
    // no lost update: the row is written only while it still holds what the dialog showed
    LadeQuelle(e.ID, w.Quelle, true);
    // The source was just read again under lock, so this comparison is final: from here to the
    // commit nobody else can change the row or its series.
    Unveraendert(e.ID, w.Geladen, w.Quelle.Stand);
  }
  if (e.Modus == bmNeuaufnahme || e.Modus == bmKlonung) {
    // A new or cloned engagement opens a number of its own in the year of its first day, starting
    // with week 1.
    w.TBJahr = w.Von.year();
    w.TBNr = NaechsteTBNr(*noxGlobals, w.TBJahr);
    w.TBWoche = 1;
  } else if (e.Modus == bmProlongation) {
    // A prolongation stays in the number and year of its source and takes the next week in that
    // number. It need not be the source's week plus one if later weeks exist already.
    w.TBNr = w.Quelle.TBNr;
    w.TBJahr = w.Quelle.TBJahr;
    w.TBWoche = NaechsteTBWoche(*noxGlobals, w.TBNr, w.TBJahr);
  } else {
    w.TBNr = w.Quelle.TBNr;
    w.TBJahr = w.Quelle.TBJahr;
    w.TBWoche = w.Quelle.TBWoche;
  }
  if (e.Abgeschlossen && ExistsProlongation(w.TBNr, w.TBWoche, w.TBJahr)) {
    nachher.Meldungen.append(QStringLiteral("Einsatz ist bereits prolongiert und kann nicht abgeschlossen werden"));
    // `e` refers to fEingabe, so ZeileSchreiben sees the cleared flag and stores 0. Speichern puts
    // the user's input back if the save fails after this.
    fEingabe.Abgeschlossen = false;
  }
  const int klein =
      ExecSQL(QStringLiteral(" SELECT TBFormularKlein AS Result FROM Theater WHERE TheaterID = ?"), {e.TheaterID});
  // A rate of 0 always takes the fixed-price form; otherwise the cinema's setting gives 0, or 1
  // for the small form. Druckjobs turns this number into a noxDruckart.
  w.Druckart = w.LMSatz == TnoxSatz() ? int(noxDruckart::Festpreis) : klein == 0 ? 0 : 1;
  // A new row takes the recipient from the cinema, an edit keeps the one stored in the row.
  w.Empfaenger = NeueZeile(e.Modus) ? ExecSQL(QStringLiteral(" SELECT TBEmpfaenger AS Result FROM qryTheater WHERE "
                                                             "TheaterID = ?"),
                                              {e.TheaterID})
                                    : w.Quelle.TBEmpfaenger;
  // Every later step works on fEinsatzID, so the row must be written before them.
  fEinsatzID = ZeileSchreiben(w);
  // The new row is already part of the count, so 1 is the normal result and 2 means the number
  // exists twice. The engagement is saved all the same; the user only gets the message.
  if (noxGlobals->noxKundennummer() == kKundeRheinfilm && NeueZeile(e.Modus)
      && ExecSQL(QStringLiteral("SELECT Count(EinsatzID) Result FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND "
                                "TBJahr = ?"),
                 {w.TBNr, w.TBWoche, w.TBJahr})
             > 1)
    nachher.Meldungen.append(
        QStringLiteral("Diese TB - Nummer wurde doppelt vergeben. Dies ist manuell zu korrigieren"));
  // Has to run before Druckjobs: it deletes the old bookings and waiting jobs, and in the reverse
  // order it would delete the ones just created.
  if (e.Modus == bmBearbeitung)
    Festpreiswechsel(w);
  SerienWerte(w, nachher);
  Druckjobs(w, nachher);
  // The id is bound twice, once for the new row and once for the test that keeps a second
  // assignment from being added. A failure does not stop the save.
  if (noxGlobals->noxKundennummer() == kKundeDonaufilm && e.FilmID == 433 && NeueZeile(e.Modus))
    TryExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID, Typ) SELECT 2001, ?, 0 "
                                     "WHERE NOT EXISTS (SELECT 1 FROM KategorieZuordnung WHERE KategorieID = 2001 "
                                     "AND ZuordnungID = ?)"),
                      {fEinsatzID, fEinsatzID});
  // the prolongation runs under its own savepoint: when it fails the engagement stays
  if (w.AutoWochen > 0 && !ProlongEinsatzWeeks(fEinsatzID, w.AutoWochen))
    nachher.AutoProlongationFehler = true;
  // The last step, so the row, its series, booking, print jobs and added weeks become visible to
  // other workstations together.
  transaction.Commit();
}

// Runs only after a successful commit. The message boxes can stay open as long as the user likes,
// since no lock is held any more.
void TEinsatzSpeichern::Nachher(const TWerte& w, const TNachCommit& nachher)
{
  for (const QString& meldung : nachher.Meldungen)
    noxFormServices().ShowMessage(meldung);
  for (TnoxMessageDialogContext kontext : nachher.Kontexte)
    ShowContextDialog(kontext, 0);
  if (nachher.AutoProlongationFehler)
    noxFormServices().ShowMessage(
        QStringLiteral("Die automatischen Prolongationen konnte nicht durchgeführt werden.\r\nBitte führen Sie die "
                       "Prolongationen händisch durch."));
  // Sent after the commit, so an edit that was rolled back sends nothing. It applies only to an
  // edit that moved the dates of an engagement which already has an order id.
  if (fEingabe.Modus == bmBearbeitung && w.TermineGewechselt && !w.Quelle.DCPOrderID.isEmpty())
    SendVersandlisteToFilmlager(fEinsatzID);
}

namespace {

// The engagement's columns that the dialog shows or that the save decides by, then those of the
// series (named as SerienSpalten() names them). Columns that other work keeps up to date
// (dispatch and return lists, licence flags, the document date of invoicing) are left out, so
// that such work never stops an edit.
const char* const kStandSpalten[] = {"FilmID",
                                     "TheaterID",
                                     "HausID",
                                     "BetreiberID",
                                     "TerminVon",
                                     "TerminBis",
                                     "LMSatz",
                                     "LMGarantie",
                                     "LMMwStID",
                                     "Spio",
                                     "Reklame",
                                     "Fracht",
                                     "Notiz",
                                     "Versandnotiz",
                                     "Ruecknotiz",
                                     "VorstellungenTag",
                                     "Mindestspielzeit",
                                     "FoerderkopieID",
                                     "VorfuehrungGesperrt",
                                     "HatReklame",
                                     "AnzahlTrailer",
                                     "Abgeschlossen",
                                     "VorstellungsartID",
                                     "VPFBookingSchemeID",
                                     "InVersandlisteAnzeigen",
                                     "Abrechnungstermin",
                                     "Zahlungstermin",
                                     "Stornodatum",
                                     "ReStatus",
                                     "Seriennotiz",
                                     "FassungID",
                                     "SerieEDelivery"};
constexpr int kSerieAb = 29; // the first series column of kStandSpalten
// Indexes 0 to 28 belong to the engagement row and 29 to 31 to the series. A new row column goes
// before "Seriennotiz" and kSerieAb rises with it; if the number is forgotten, the build stops
// here.
static_assert(std::size(kStandSpalten) == kSerieAb + 3);

// Looks at the type and not at the content: a text such as "12.50" is no number here. Gleich
// therefore asks both sides and converts as soon as one of them is a number.
bool IstZahl(const QVariant& wert)
{
  switch (wert.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Bool: return true;
  default: return false;
  }
}

// Two reads of one column: numbers by value (a numeric column may come as text or as a number),
// dates by day, everything else by its text.
bool Gleich(const QVariant& a, const QVariant& b)
{
  // NULL equals only NULL. A column that went from NULL to 0 or to an empty text counts as
  // changed.
  if (a.isNull() || b.isNull())
    return a.isNull() == b.isNull();
  // Both sides are brought to six places, so the text "12.50" and the number 12.5 are equal, where
  // a comparison of texts would report a change nobody made.
  if (IstZahl(a) || IstZahl(b)) {
    try {
      return TnoxDezimal::FromVariant(a).AtStellen(6).Wert == TnoxDezimal::FromVariant(b).AtStellen(6).Wert;
    } catch (const ENoxError&) {
      return false; // a text that is no number differs from every number
    }
  }
  // One date is enough to compare by day, so a timestamp at midnight equals the plain date. Two
  // times on the same day count as equal too.
  if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime
      || b.typeId() == QMetaType::QDateTime)
    return a.toDate() == b.toDate();
  return a.toString() == b.toString();
}

// Who last wrote the engagement, and when, from its history; empty when that is not known.
QString LetzteAenderung(int einsatzID)
{
  // Each part brings its own leading blank, because the result is set directly behind
  // "Zwischenzeit" in the message. With nothing known the sentence still reads correctly. An error
  // gives an empty text, so a failed lookup cannot take the place of the refusal.
  try {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Zeitstempel, Benutzer, Computer FROM backup.einsatz "
                                                     "WHERE EinsatzID = ? ORDER BY HistorieID DESC LIMIT 1"),
                                      {einsatzID});
    if (!query.next())
      return QString();
    const QDateTime zeit = query.value(0).toDateTime();
    const QString benutzer = query.value(1).toString().trimmed();
    const QString computer = query.value(2).toString().trimmed();
    QString text;
    if (!benutzer.isEmpty())
      text += QStringLiteral(" von ") + benutzer;
    if (!computer.isEmpty())
      text += QStringLiteral(" (") + computer + QLatin1Char(')');
    if (zeit.isValid())
      text += QStringLiteral(" am ") + zeit.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" um ")
              + zeit.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Uhr");
    return text;
  } catch (const std::exception&) {
    return QString();
  }
}

} // namespace

QString TEinsatzSpeichern::SerienSpalten()
{
  // Notiz gets another name because e.* brings a column of that name from the engagement. A
  // missing series or a NULL is read as an empty text or 0, so the two forms do not count as a
  // difference.
  return QStringLiteral("COALESCE(s.Notiz, '') AS Seriennotiz, s.FassungID, "
                        "COALESCE(s.EDeliveryOverride, 0) AS SerieEDelivery");
}

TEinsatzStand TEinsatzSpeichern::Stand(const QSqlRecord& zeile)
{
  // The values follow the order of kStandSpalten, since two states are compared by index alone. A
  // column that the record lacks gives an invalid value, which counts as NULL, so the query must
  // deliver all of them.
  TEinsatzStand stand;
  for (const char* spalte : kStandSpalten)
    stand.Werte << zeile.value(QString::fromLatin1(spalte));
  return stand;
}

TEinsatzStand TEinsatzSpeichern::StandLesen(int einsatzID)
{
  // Reads without locks and goes through LadeQuelle, so the state comes from the same query as the
  // one it is later compared with. An id without a row throws.
  TQuelle quelle;
  LadeQuelle(einsatzID, quelle, false);
  return quelle.Stand;
}

// Refuses the edit when a shown column differs from what the dialog loaded; names who changed
// the engagement row last, and when, where the difference lies in the row itself.
void TEinsatzSpeichern::Unveraendert(int einsatzID, const TEinsatzStand& geladen, const TEinsatzStand& jetzt)
{
  // Without two loaded states there is nothing to compare, and the edit goes on.
  if (!geladen.Geladen() || !jetzt.Geladen())
    return;
  bool zeile = false, serie = false;
  // The index tells where a difference lies: 9 (Spio) marks the row, 30 (FassungID) the series.
  // The loop does not stop at the first hit, as both may have changed.
  for (int i = 0; i < geladen.Werte.size() && i < jetzt.Werte.size(); ++i)
    if (!Gleich(geladen.Werte.at(i), jetzt.Werte.at(i)))
      (i < kSerieAb ? zeile : serie) = true;
  if (!zeile && !serie)
    return;
  // When both differ, the row's message is used. The history that is asked covers the engagement
  // only, so the message for the series names nobody.
  const QString was =
      zeile ? QStringLiteral("Der Einsatz wurde in der Zwischenzeit%1 geändert.").arg(LetzteAenderung(einsatzID))
            : QStringLiteral("Die Serie des Einsatzes wurde in der Zwischenzeit geändert.");
  throw EAbweisung(was
                   + QStringLiteral("\n\nIhre Änderungen wurden nicht gespeichert. Bitte brechen Sie ab und "
                                    "öffnen Sie den Einsatz erneut."));
}

// The row edited, or the source of a prolongation or clone. With `sperren` the row and then its
// series stay locked to the end of the transaction, in that order, and are read once both locks
// are held, so that a change another workstation holds open is waited for and then seen.
void TEinsatzSpeichern::LadeQuelle(int einsatzID, TQuelle& q, bool sperren)
{
  // Locking in one fixed order keeps two saves from each holding what the other waits for. The
  // locks last only as long as a transaction is open, so `sperren` belongs inside one.
  if (sperren) {
    QSqlQuery sperre =
        noxGlobals->Run(QStringLiteral("SELECT TBNr, TBJahr FROM Einsatz WHERE EinsatzID = ? FOR UPDATE"), {einsatzID});
    if (sperre.next())
      ExecSQLCommand(QStringLiteral("SELECT 1 FROM EinsatzSerie WHERE TBNr = ? AND TBJahr = ? FOR UPDATE"),
                     {sperre.value(0), sperre.value(1)});
  }
  // The outer join keeps an engagement that has no series row; its series values then come as the
  // defaults of SerienSpalten().
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT e.*, %1 FROM Einsatz e LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr "
                                     "AND s.TBJahr = e.TBJahr WHERE e.EinsatzID = ?")
                          .arg(SerienSpalten()),
                      {einsatzID});
  // This is no refusal but an ordinary error, so Speichern shows it as a database error.
  if (!query.next())
    throw ENoxError(QStringLiteral("Der Einsatz %1 wurde nicht gefunden.").arg(einsatzID));
  const QSqlRecord r = query.record();
  // A NULL column becomes 0 here, while the state stored at the end keeps the difference between
  // NULL and 0.
  const auto zahl = [&r](const char* spalte) { return r.value(QString::fromLatin1(spalte)).toInt(); };
  q.Vorhanden = true;
  q.TBNr = zahl("TBNr");
  q.TBWoche = zahl("TBWoche");
  q.TBJahr = zahl("TBJahr");
  q.TheaterID = zahl("TheaterID");
  q.BetreiberID = zahl("BetreiberID");
  q.TBEmpfaenger = zahl("TBEmpfaenger");
  q.FassungID = zahl("FassungID");
  q.TerminVon = r.value(QStringLiteral("TerminVon")).toDate();
  q.TerminBis = r.value(QStringLiteral("TerminBis")).toDate();
  q.LMSatz = TnoxSatz::FromVariant(r.value(QStringLiteral("LMSatz")));
  q.Seriennotiz = r.value(QStringLiteral("Seriennotiz")).toString();
  q.DCPOrderID = r.value(QStringLiteral("DCPOrderID")).toString();
  q.EDeliveryOverride = zahl("SerieEDelivery") != 0;
  q.Druck = LadeDruckZustand(einsatzID, zahl("ReStatus"), q.LMSatz);
  q.Stand = Stand(r);
}

// Returns true once the engagement is committed. On false nothing was stored and the message has
// been shown, with fFehlerFeld naming the field when a check in Pruefen failed.
bool TEinsatzSpeichern::Speichern()
{
  fFehlerFeld = TEinsatzFeld::Keines;
  TWerte w;
  TNachCommit nachher;
  // Schreiben may clear Abgeschlossen in fEingabe. The copy lets both handlers restore what the
  // user entered, so that a second attempt starts from the same input.
  const TEinsatzEingabe eingabe = fEingabe;
  try {
    // A new engagement has no source; for a prolongation or clone the id in the input is that of
    // the source.
    if (fEingabe.Modus != bmNeuaufnahme)
      LadeQuelle(fEingabe.ID, w.Quelle, false);
    if (fEingabe.Modus == bmBearbeitung) {
      // What the dialog showed is the better basis, as it also reveals changes made while the
      // dialog was open. If the input carries none, the row just read is used and only changes
      // from now on are found.
      w.Geladen = fEingabe.Geladen.Geladen() ? fEingabe.Geladen : w.Quelle.Stand;
      // a change made meanwhile is told before any question is asked
      Unveraendert(fEingabe.ID, w.Geladen, w.Quelle.Stand);
    }
    if (!Pruefen(w))
      return false;
    const bool alt = w.Quelle.Vorhanden;
    // These flags are set once, before the questions, because the questions and the later writing
    // both depend on them. For prolongations and clones they compare with the source.
    w.TheaterGewechselt = alt && fEingabe.TheaterID != w.Quelle.TheaterID;
    w.TermineGewechselt = alt && (w.Von != w.Quelle.TerminVon || w.Bis != w.Quelle.TerminBis);
    // A default rate is 0, and a rate of 0 is how a fixed price is recognised. Going from 0.475 to
    // 0 sets ZuFestpreis, going from 0 to 0.475 sets VomFestpreis, and two percentages set
    // neither.
    const TnoxSatz festpreis;
    w.ZuFestpreis = fEingabe.Modus == bmBearbeitung && w.Quelle.LMSatz > festpreis && w.LMSatz == festpreis;
    w.VomFestpreis = fEingabe.Modus == bmBearbeitung && w.Quelle.LMSatz == festpreis && w.LMSatz > festpreis;
    // The second group of questions comes only after every warning was accepted. All of them come
    // before Schreiben, so no transaction waits for the user.
    if (!Warnungen(w) || !Rueckfragen(w))
      return false;
    Schreiben(w, nachher);
  } catch (const EAbweisung& abweisung) {
    // EAbweisung derives from std::runtime_error, so its handler must stand before the general
    // one; otherwise a refusal would be shown as a database error.
    fEingabe = eingabe;
    noxFormServices().ShowMessage(abweisung.Text);
    return false;
  } catch (const std::exception& error) {
    fEingabe = eingabe;
    noxFormServices().ShowDatabaseError(QString(), error);
    return false;
  }
  // Stands outside the try block because the data are already committed and the handlers above are
  // meant for a save that failed.
  Nachher(w, nachher);
  return true;
}
