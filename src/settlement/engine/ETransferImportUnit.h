#pragma once
// The reading and storing of a cinema's settlement-statement file (eTransfer): the file is checked
// and decoded before anything is parsed, then read by a strict XML parser into a small element tree.
// The import stores the file row with its header, and per statement (`ABR`) an `Abrechnung` row with
// its days, shows and ticket kinds, each statement in a transaction of its own, and links the
// statement to the engagement it settles where that is certain.
//
// The window (ETransferImportFormUnit.h) only adds the file choice, the log display and the script
// hook; benchmarks and tests run the import through TeTransferImport directly.

#include "framework/util/noxBetrag.h"

#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QVariant>

#include <functional>
#include <utility>
#include <vector>

class TnoxGlobals;

// ---- reading ------------------------------------------------------------------------------------

// Files above this size are refused before a byte of them is read.
inline constexpr qint64 kETransferMaxDateigroesse = 64LL * 1024 * 1024;

// One element of the file: its name as written, its text (entities decoded, surrounding blanks
// removed) and its child elements in document order.
struct TeTransferKnoten
{
  QString Name;
  QString Text;
  std::vector<TeTransferKnoten> Kinder;

  // The first child of that name in any letter case; nullptr when there is none.
  const TeTransferKnoten* Kind(const QString& name) const;
  // The first child of exactly that name; nullptr when there is none.
  const TeTransferKnoten* KindExakt(const QString& name) const;
  // The text of Kind(name); empty when there is no such child.
  QString Wert(const QString& name) const;
  bool HatWert(const QString& name) const { return !Wert(name).isEmpty(); }
};

// The file's bytes as text. The byte-order mark and the declared encoding hold; windows-1252 and
// iso-8859-15 are converted with iconv; a file without declaration that is no valid UTF-8 is read
// as Windows-1252. Refuses (ENoxError with a German text naming line and column where there is one)
// UTF-16 without byte-order mark, an encoding the bytes contradict and unknown encodings.
QString ETransferDekodieren(const QByteArray& bytes);
// The document element with everything below it. Refuses a document type declaration (and with it
// every entity declaration) and every well-formedness error, naming line and column.
TeTransferKnoten ETransferParsen(const QString& text);
// Reads the file: its size is checked first (refused above kETransferMaxDateigroesse), then its bytes.
QByteArray ETransferDateiLesen(const QString& fileName);

// ---- value readings -----------------------------------------------------------------------------

// A decimal integer with optional sign; missing, empty, not a number or out of range gives 0.
int ETransferGanzzahl(const QString& text);
// A signed whole number of hundredths ("1250" is 12,50, "-5" is -0,05); unreadable gives 0.
TnoxBetrag ETransferBetrag(const QString& text);
// Hundredths of a percent ("1900" is 0,19); unreadable gives 0.
TnoxSatz ETransferSatz(const QString& text);
// The integer of the value's digits, every other character dropped ("AB-123 45" is 12345).
int ETransferEDI(const QString& text);
// "yyyymmdd"; an invalid date for anything else (the caller decides what that means).
QDate ETransferDatum(const QString& text);
// The last six characters of a film-board number ("DE00012302" is "012302").
QString ETransferFNO(const QString& text);

// Booking number, week and year of a booking-number text ("1234/2/25" is 1234, 2, 2025); all three
// 0 when the text cannot be split.
struct TeTransferTB
{
  int Nr = 0;
  int Woche = 0;
  int Jahr = 0;
};
TeTransferTB ETransferTBZerlegen(const QString& tb);

// The header's time: hours and minutes, and seconds when the text has exactly six characters; an
// invalid time when it cannot be read.
QTime ETransferZeit(const QString& text);

// ---- the statement row --------------------------------------------------------------------------

// The `Abrechnung` row a statement becomes, open for change by the window's script before it is
// stored. Amounts and rates are kept exact; a script that sets one gets it rounded to cents or
// millionths by the shared rounding routine.
class TeTransferZeile
{
public:
  enum class TArt { Text, Ganzzahl, Datum, Betrag, Satz };

  TeTransferZeile();
  int Anzahl() const { return int(fSpalten.size()); }
  const QString& Name(int index) const { return fSpalten[size_t(index)].Name; }
  TArt Art(int index) const { return fSpalten[size_t(index)].Art; }
  // -1 for a column the row does not have (names in any case).
  int Index(const QString& name) const;
  QVariant Wert(const QString& name) const;
  QVariant Wert(int index) const { return fSpalten[size_t(index)].Wert; }
  void Setzen(const QString& name, const QVariant& value);
  void Setzen(int index, const QVariant& value);
  // The value as bound to the insert: amounts and rates as exact text.
  QVariant Parameter(int index) const;

private:
  struct TSpalte
  {
    QString Name;
    TArt Art;
    QVariant Wert;
  };
  std::vector<TSpalte> fSpalten;
};

// ---- the import ---------------------------------------------------------------------------------

struct TeTransferImportHooks
{
  // One line of the import log (an empty text is an empty line).
  std::function<void(const QString& line)> Log;
  // The overwrite question of a file imported before; asked while no transaction is open. True for Yes.
  std::function<bool(const QString& question)> Ueberschreiben;
  // Runs before a statement is stored, no transaction open; false keeps it (with its days and
  // tickets) out of the database.
  std::function<bool(TeTransferZeile& row)> VorSpeichern;
  // After each element of the document: done of total.
  std::function<void(int done, int total)> Fortschritt;
};

struct TeTransferImportErgebnis
{
  enum class TStatus {
    // the file was read to its end (statements may have failed: see Fehler)
    Importiert,
    // refused or stopped before a statement was stored: the user may choose another file
    Abgebrochen,
    // a critical error ended the import
    Fehler
  };
  TStatus Status = TStatus::Abgebrochen;
  // The server's time at the start of the import, without milliseconds.
  QDateTime Zeitstempel;
  // The file rows written by this import.
  QList<int> DateiIDs;
  // The statements stored.
  QList<int> AbrechnungIDs;
  // The error lines listed under "Aufgetretene Fehler".
  QStringList Fehler;
  // Why an early stop stopped (a refusal of the file, a missing header field); empty otherwise.
  QString Abbruchgrund;
};

class TeTransferImport
{
public:
  TeTransferImport(TnoxGlobals& session, TeTransferImportHooks hooks);
  // Imports one file.
  TeTransferImportErgebnis Importieren(const QString& fileName);

  // The question of a file imported before, as the user reads it.
  static QString UeberschreibenFrage(const QString& sender, const QString& edate, const QString& etime);

private:
  struct TLauf;
  struct TABR;
  bool Kopf(TLauf& lauf, const TeTransferKnoten& head);
  void Abrechnung(TLauf& lauf, const TeTransferKnoten& knoten, int xmlIndex);
  bool ABRLesen(TLauf& lauf, TABR& abr);
  bool EinsatzSuchen(TLauf& lauf, TABR& abr);
  void ZuweisungPruefen(TLauf& lauf, TABR& abr);
  void Hinweise(TLauf& lauf, TABR& abr);
  static TeTransferZeile Zeile(const TLauf& lauf, const TABR& abr);
  void ABRFehler(TLauf& lauf, const TABR& abr, const QString& text);
  void ABRNotiz(TLauf& lauf, TABR& abr, const QString& text);
  int Film(int filmNr, int edi);
  std::pair<int, int> Theater(const QString& fno);
  void Speichern(TLauf& lauf, const TeTransferKnoten& abr, TeTransferZeile& row, const QString& tb);
  void MeldungenSpeichern(const TLauf& lauf);
  void Log(TLauf& lauf, const QString& line);

  TnoxGlobals& fSession;
  TeTransferImportHooks fHooks;
  QHash<qint64, int> fFilme;
  QHash<QString, std::pair<int, int>> fTheater;
};
