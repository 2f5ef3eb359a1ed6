#pragma once
// The key window's work table tmp_kdmeinsatz and its key coverage status, without any window: the
// window, the key creation and the benchmark run the same statements.
//
// Coverage is judged on the earliest and latest valid day of a booking's keys only: a key ending
// before the next one starts does not lower the status. Status 0 (green) covers the whole run,
// 1 (yellow) this row's play days, 2 (red) neither, or this week's key was exported for another
// cinema.

#include <QtCore/QDate>
#include <QtCore/QString>

// Condition on the play week as the filter and the search set it.
QString KDMSpielwocheSQLWhere(const QDate& spielwoche);

// Drops and builds tmp_kdmeinsatz from the engagement rows of the condition (over qryEinsatz, Film
// and the key depot), leaving out cancelled rows. The condition is bracketed.
void KDMEinsatzTabelleErzeugen(const QString& filterSQLWhere);

// The eleven status statements for every row, or for one engagement row when einsatzID > 0.
// Nothing happens without a shown play week.
void UpdateKDMStatus(const QDate& spielwoche, int einsatzID = 0);

// Only the export marks: a row is marked when its booking has a key to be exported, not yet
// exported, starting on or before the shown play week.
void UpdateDruckenStatus(const QDate& spielwoche);

// ---- list condition ------------------------------------------------------------------------
// Result of checking a week edit: the text the edit shows afterwards (a leading number becomes
// "= n", empty becomes "> 0") and whether it is a condition the list accepts.
struct TKDMWochenBedingung
{
  QString Text;
  bool Gueltig = false;
};
TKDMWochenBedingung KDMWochenBedingungPruefen(const QString& text);

struct TKDMListenFilter
{
  QString Woche;        // condition on TBWoche, e.g. "= 4"; empty adds nothing
  QString WochenAnzahl; // condition on TatsaechlicheWochen
  bool Theaterwechsel = false;
  bool KeineGanzeSpielwoche = false;
  bool HatLuecken = false;
  bool KeineVorherigeSpielwoche = false;
  int StatusIndex = 0; // 0 "Alle", 1 "Grün", 2 "Gelb", 3 "Rot"
};
// " 1=1 " and the conditions of the filter; only checked week conditions reach it.
QString KDMEinsatzSQLWhere(const TKDMListenFilter& filter);
// " ORDER BY ..." of the sort list's index (0 to 3).
QString KDMSortierung(int sortIndex);

// ---- counters ------------------------------------------------------------------------------
struct TKDMAnzahlen
{
  int Gesamt = 0;
  int Rot = 0;
  int Gelb = 0;
  int Gruen = 0;
  int NichtExportiert = 0;
};
TKDMAnzahlen KDMAnzahlen(const QString& einsatzSQLWhere);

// ---- display texts -------------------------------------------------------------------------
// "ddd dd.mm": German short weekday and day.month.
QString KDMTagKurz(const QDate& datum);
// "ddd dd.mm.yyyy".
QString KDMTagLang(const QDate& datum);
// "ddd dd.mm - ddd dd.mm.yyyy (n Wo.)", only the start when both days are equal; n < 0 leaves the
// weeks off.
QString KDMZeitraumAnzeige(const QDate& von, const QDate& bis, int wochen);
// The note of a row: no keys, none for the week before, gaps, cinema change.
QString KDMAnmerkung(int anzahlKDM, int keineVorherigeSpielwoche, int hatLuecken, int theaterwechsel);
QString KDMSpielwochenAnzeige(int kdmSpielwochen);
QString KDMAnzahlTageAnzeige(int anzahlTage);
