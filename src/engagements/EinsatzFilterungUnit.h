#pragma once
// The conditions of the engagement window's list, built as text from the criteria of each filter
// path: the criteria of DatensaetzeFiltern with the status choices, one booking, number lists,
// the entry points of the eTransfer and invoice modules, and the surgery on stored list SQL (the
// rewrite to the current field list and the condition taken from it). Everything here is pure, so
// every path's text can be checked without a window. Values that come from users reach the text
// re-formatted (integers, ISO dates) or through the one quoting routine.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The criteria of DatensaetzeFiltern. Unset: -1 for the ids and the status choice, 0 for TBNr,
// TBWoche and TBJahr, an invalid date, the empty text for Spielwoche.
struct TEinsatzKriterien
{
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  // A condition the calling code composed (never user text), bracketed as it is appended.
  QString Spielwoche;
  QDate TerminVon;
  QDate TerminBis;
  int FilmID = -1;
  int BezirkID = -1;
  int OrtID = -1;
  int KonzernID = -1;
  int BetreiberID = -1;
  int TheaterID = -1;
  int TBStatusAuswahl = -1;
  int BearbeiterID = -1;
  int FassungtypID = -1;
  int BasisFassungID = -1;
  int SprachFassungID = -1;
  int FoerderkopieID = -1;
  int VerleihID = -1;
  int VerleihlandID = -1;
  int VorstellungsartID = -1;
};

// The sort orders of the menu "Sortierung".
inline const QString kEinsatzSortTBNummer = QStringLiteral(" ORDER BY TBJahr DESC, TBNr, TBWoche");
inline const QString kEinsatzSortTitel = QStringLiteral(" ORDER BY Kurztitel, Ort, Theater");
inline const QString kEinsatzSortTermin =
    QStringLiteral(" ORDER BY TerminVon DESC, Kurztitel, Bezirk, Ort, Theater, Haus");

// Appends " AND qryEinsatz.<column> = <id>" when the id is set: above 0, or 0 too where
// `nullZaehlt` (district, versions, subsidised copy, distributor, country: a row may hold key 0).
void EinsatzIDBedingung(QString& where, const char* column, int id, bool nullZaehlt);

// The text a status choice (1 to 15) appends; the empty text for any other value.
QString EinsatzStatusBedingung(int tbStatusAuswahl);

// The condition of the criteria path (no booking number): " WHERE EinsatzID > 0 " and each set
// criterion in the fixed order.
QString EinsatzKriterienBedingung(const TEinsatzKriterien& kriterien);

// All weeks of one booking.
QString EinsatzBuchungBedingung(int tbNr, int tbJahr);

// The number-list rule: each line normalised as a booking number (number-week/two-digit year),
// quoted; empty lines and lines that are no booking number are left out. A "0" line ends the list.
QStringList EinsatzNummernListe(const QStringList& zeilen);
// The statement that gives the ids of the engagements whose booking numbers are in the list, as one
// comma-separated text (empty without a match). Needs a non-empty list.
QString EinsatzNummernSQL(const QStringList& quotierteNummern);
// " WHERE EinsatzID IN (<ids>)" for a comma-separated list of whole numbers; the empty text when
// the list is empty or holds anything but whole numbers, which the callers treat as "no match".
QString EinsatzIDListeBedingung(const QString& ids);

// The condition of the eTransfer module: the given engagement or all engagements of the film,
// cinema and play week, bracketed as a whole so that later conditions apply to both.
QString ETransferBedingung(int einsatzID, int filmID, int theaterID, const QDate& spielwoche);
// The condition of the invoice register: the given engagement, or none when the id is not above 0.
QString RechnungBedingung(int einsatzID);

// Stored list SQL selects with the window's current field list: "SELECT ... FROM qryEinsatz <rest>"
// becomes baseSelect + " " + rest; other text stays as it is.
QString EinsatzSQLUmschreiben(const QString& sql, const QString& baseSelect);
// A list statement as it is read in pages: its rows without their order, and the order made total
// with the engagement's id as its last key, so that the pages neither repeat nor skip rows that tie
// on the user's keys.
struct TEinsatzSeitenSQL
{
  QString Auswahl;
  QString Ordnung;

  bool Gueltig() const { return !Auswahl.isEmpty(); }
  QString Seiten() const { return Auswahl + Ordnung; }
  QString Zaehlen() const { return QStringLiteral("SELECT count(*) FROM (") + Auswahl + QStringLiteral(") noxListe"); }
};
// A list statement that selects the window's field list (`baseSelect`) and ends in its ORDER BY,
// split for reading in pages; any other statement (its own field list, no order, a LIMIT, a set
// operation or text in quotes after its order, a comment) gives nothing: it is read whole.
TEinsatzSeitenSQL EinsatzSeitenSQL(const QString& sql, const QString& baseSelect);

// The condition of a stored list SQL: from its first "where" up to a following "order by"; empty
// without a "where".
QString EinsatzBedingungAusSQL(const QString& sql);

// The check of a condition a user typed or stored: the empty text when it is one statement, else
// the German message that refuses it.
QString EinsatzBedingungPruefen(const QString& condition);
// The message of a condition that holds more than one statement.
inline const QString kEinsatzNurEineAnweisung =
    QStringLiteral("Die Filterung darf nur aus einer Bedingung bestehen; ein zweiter SQL-Befehl ist nicht erlaubt.");
