#pragma once
// What the film browser does to the database and to the film titles, apart from its widgets:
// deleting a film with its box-office statistics, undoing a film's last licence run, and the
// check for similar titles.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class TnoxGlobals;

// ---- similar titles ------------------------------------------------------------------------------

// The edit distance of `a` and `b` (insert, delete and replace each cost 1) when it is at most
// `limit`, otherwise limit + 1. Texts whose lengths differ by more than the limit are not compared
// at all, and the computation stops as soon as every path has passed the limit.
int BoundedLevenshteinDistance(const QString& a, const QString& b, int limit);

// The lines "<title A>-(<distance>)-<title B>" for every ordered pair of two different positions
// whose titles, in upper case, are at most `maxDistanz` apart: both orders of a pair, in the order
// of the positions of A and then of B.
QStringList AehnlicheFilmtitel(const QStringList& titel, int maxDistanz);

// The maximum distance typed at the prompt; an unreadable entry counts as 3.
int AehnlichkeitsDistanz(const QString& eingabe);

// The text shown (and, with lines, put on the clipboard) after the check.
QString AehnlicheFilmtitelMeldung(const QStringList& zeilen, int maxDistanz);

// ---- delete ----------------------------------------------------------------------------------------

// Deletes the film and its box-office statistics in one transaction: a refused delete of the film
// keeps the statistics. Database errors propagate.
void FilmLoeschen(int filmID);

// ---- undo of the last licence run -------------------------------------------------------------

struct TLetzteLizenzabrechnung
{
  QString Titel;
  QDateTime Lizenzdatum;
  // The time stamp as the server writes it, to the millisecond: the run is matched by this text,
  // so that no conversion on this side (a local time that a clock change skips) can miss it.
  QString Zeitstempel;
};

// The film's last licence run, none when no engagement of the film carries a licence date.
std::optional<TLetzteLizenzabrechnung> LetzteLizenzabrechnung(int filmID);

// Re-runs the film's licence runs from the time stamp on with the note, on the session of the
// caller's transaction; raises on failure.
using TLizenzabrechnungenNeuBerechnen =
    std::function<void(TnoxGlobals& session, int filmID, const QString& notiz, const QDateTime& abDatum)>;

// The note the recalculation after an undo gives its runs.
inline const QString RueckgaengigNotiz = QStringLiteral("Rückgängig gemacht");

// Undoes the run `lauf` (matched to the millisecond): the accounting lines lose their licence
// stamp, the settlement lines go and the engagements lose their licence date; then the film's
// runs from that time stamp on are recalculated. All in one transaction, committed before the
// caller says so; any failure rolls everything back and propagates.
void LizenzabrechnungRueckgaengig(int filmID, const TLetzteLizenzabrechnung& lauf,
                                  const TLizenzabrechnungenNeuBerechnen& neuBerechnen);
