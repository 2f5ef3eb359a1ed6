#pragma once
// The statements and display texts of the print-job window, kept apart from its widgets: the
// filtered run list, the job list of one run with its sort orders, the texts of kinds and dispatch
// kinds, the distributor letter texts with their placeholders, and "Als Ungedruckt markieren".

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

class QSqlRecord;

// "Druckjobs" of the filter panel.
enum class TDruckjobsAuswahl { Alle, Ungedruckte, Gedruckte };

// The filter panel as the user set it.
struct TTBDruckFilter
{
  TDruckjobsAuswahl Druckjobs = TDruckjobsAuswahl::Alle;
  bool TB = false;                   // booking confirmations and fixed prices: 0, 1, 6
  bool Storno = false;               // 4
  bool Termin = false;               // 3
  bool Abrechnungskorrektur = false; // 2
  bool Verzugszins = false;          // 7
  bool Rechnungen = false;           // 8, 9
  bool Mahnungen = false;            // 10
  bool Gutschriften = false;         // 11
  bool AktuellerEinsatz = false;     // only runs in which a job of AktEinsatzID was printed
  int AktEinsatzID = 0;
};

// The run list as it opens: newest first, archived runs left out; runs of one time and kind by
// dispatch kind.
QString TBDruckListeStartSQL();
// The run list of the filter; no kind box checked asks only for kind -1, so the list is empty.
QString TBDruckFilterSQL(const TTBDruckFilter& filter);

// "Sortierung in Ansicht".
enum class TTBDruckSortierung { TBNummer, Termin, Titel, Empfaenger };

// Order clause of a run's job list: dunning letters always by Kurztitel.
QString TBDruckJobOrderBy(int art, int versandart, TTBDruckSortierung sortierung);
// The job list of a run (printed when `druckdatum` is valid), with its parameters appended to
// `params`; `aktEinsatzID` > 0 keeps the current engagement's jobs only.
QString TBDruckJobsSQL(int art, int versandart, const QVariant& druckdatum, int aktEinsatzID, const QString& orderBy,
                       QVariantList& params);

// Texts of the run list (the kind as the run list names it; the pipeline has its own names for
// its messages).
QString LaufArtText(int art, int kundennummer);
QString LaufVersandartText(int art, int versandart);
// The caption of the print-job window while a run of the kind is current ("Drucken -
// Rechnungen"); a kind of no run, or -1 for no run, names the print jobs in general.
QString DruckFensterTitel(int art, int kundennummer);

// A distributor's letter text (Extratext2, Footer) with its placeholders replaced from the
// distributor record; "%Verleih" last, since the other names begin with it.
QString VerleihText(const QString& text, const QSqlRecord& verleih);

// Returns the jobs to unprinted in one transaction: print time and stored PDF go, except that a
// dunning letter keeps its PDF (only the dunning run renders it); engagements whose invoice or
// estimate invoice becomes unprinted get ReStatus 1. An empty list changes nothing. False with
// the database error in `fehler`, everything rolled back.
bool AlsUngedrucktMarkieren(const QList<int>& tbDruckIDs, QString& fehler);
