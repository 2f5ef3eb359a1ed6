#pragma once
// The box-office file of the data service and its import. The file is fixed-column text: one data
// record ("D" in column 1) per cinema, film release and period of up to seven days, with takings
// and admissions per day and a one-letter flag per value. TEDIZeile reads one record, TEDITag
// holds one day of it, TEDIZeilen the records of a file. TBoxofficeImport finds film, cinema and,
// day by day, the engagement of every record and writes the figures into table Boxoffice.
//
// Column layout (1-based), standard variant / six-digit variant:
//   1        record type                 3-12   cinema number
//   27-34    end date   (MMDDYYYY)       35-42  start date (MMDDYYYY)
//   43-47 /  43-48   version number      - / 49-55  release number (standard: always 0)
//   55-131 / 56-132  takings, 7 groups of 10 characters + flag, the first group the last day
//   132-180 / 133-181 admissions, 7 groups of 6 characters + flag
// The variant of the whole file is taken from character 2 of its first line ("6": six-digit).

#include "framework/db/ProtokollClassUnit.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <vector>

class TnoxGlobals;

// One day of a record.
struct TEDITag
{
  QDate fTag;
  // "Mo" … "So" and the Boxoffice columns of that weekday ("BesMo", "KasseMo", "FehlerMo",
  // "ZeitstempelMo"); set with the day by SetTag.
  QString TagFieldName;
  QString BesucherFieldName;
  QString KasseFieldName;
  QString FehlerFieldName;
  QString ZeitstempelFieldName;
  int Besucher = 0;
  TnoxBetrag Kasse;
  // the flags of the day, one character each; empty only when the line ends before them
  QString BesucherFehlerString;
  QString KasseFehlerString;
  // what the import found for the day: the engagement (0 none) and the key of its play week
  int EinsatzID = 0;
  QDate fSpielwoche;

  void SetTag(const QDate& tag);
};

// One line of the file. Assigning the line parses it; a data line that cannot be read raises
// ENoxError, and the import reports it as an invalid line and leaves it out.
class TEDIZeile
{
public:
  explicit TEDIZeile(bool isSix);

  QString String() const { return FString; }
  // Stores and parses the line. A line of another type stops after the type. A data line is
  // invalid (ENoxError) when a date part or an admissions value of the period is no whole number,
  // a date does not exist, the cinema or version number (or the release number of the six-digit
  // variant) is empty, all zeros or no number, or the period is longer than seven days.
  void SetString(const QString& line);

  QString Typ;
  QDate FStarttag;
  QDate FEndtag;
  QString StarttagString;
  QString EndtagString;
  int AnzahlTage = 0; // end - start + 1; 0 or less: the record has no days
  QString KasseString;
  QString BesucherString;
  bool IsSix = false;
  // element i is the day end - i
  std::array<TEDITag, 7> EdiTag;

  // The three numbers of a data line; a line of another type raises "Allgemeiner Fehler".
  int TheaterNr() const;
  int FilmVersionNr() const;
  int FilmReleaseNr() const;

  // what the import found
  int fFilmID = 0;
  QString fKurztitel;
  bool IsAnalog = false;
  bool VersionsCodeUnknown = false;
  bool ReleaseCodeUnknown = false;
  int fTheaterID = 0;
  int fVerleihlandID = 0;
  int fSpielwocheOffset = 0;
  bool fProcessed = false;
  QStringList fLogStrings; // the record's notes for the second log file

private:
  void CheckData() const;

  QString FString;
  int fTheaterNr = 0;
  int fFilmVersionNr = 0;
  int fFilmReleaseNr = 0;
};

// The order of the records: by version number, then by cinema number (negative, 0 or positive).
int CompareEDIZeilen(const TEDIZeile& a, const TEDIZeile& b);

// The records of one file, and the file's variant.
class TEDIZeilen
{
public:
  bool IsSix = false;

  void Add(const TEDIZeile& zeile) { fItems.push_back(zeile); }
  TEDIZeile& Get(int index) { return fItems.at(static_cast<size_t>(index)); }
  void Put(int index, const TEDIZeile& zeile) { fItems.at(static_cast<size_t>(index)) = zeile; }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }
  std::vector<TEDIZeile>& Items() { return fItems; }

private:
  std::vector<TEDIZeile> fItems;
};

// The lines of a text file: a byte-order mark selects UTF-8 or UTF-16, any other file is
// Windows-1252. Line ends CR LF, LF or CR; a final line end adds no empty line. False when the
// file cannot be read.
bool LoadTextLines(const QString& fileName, QStringList& lines);

// Holds the lock that serialises the writing steps of all box-office imports, until the end of
// the session's open transaction.
void BoxofficeImportSperren(TnoxGlobals& session);

// What a run reports to whoever started it; each may be empty.
struct TBoxofficeImportHooks
{
  // The step the run is at.
  std::function<void(const QString& schritt)> Fortschritt;
  // A note that does not stop the run (a data line that cannot be read and is left out).
  std::function<void(const QString& text)> Hinweis;
  // Why the figures were not stored; nothing of them was written.
  std::function<void(const QString& text)> Fehler;
  // Asked when numbers of the file have no assignment and the session is not silent: true goes
  // on. Without it the run goes on.
  std::function<bool(const QString& logfile1)> Weiterimportieren;
};

// One import of a box-office file on the session it is given: Create, set FileName, Load, when
// that succeeded Import.
class TBoxofficeImport
{
public:
  explicit TBoxofficeImport(TnoxGlobals& session, TBoxofficeImportHooks hooks = {});
  TBoxofficeImport(const TBoxofficeImport&) = delete;
  TBoxofficeImport& operator=(const TBoxofficeImport&) = delete;

  // The full path before Load, the bare file name after it.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  // The file's folder with a trailing separator, set by Load.
  QString FilePath() const { return fFilePath; }
  bool IsSix() const { return FIsSix; }

  // Reads the file and its variant; false when it is missing, unreadable or empty. In silent mode
  // the file's first line goes to the session's start-up log.
  bool Load();
  // Runs the import. False when the user cancelled at the question about numbers without an
  // assignment, or when writing failed: then nothing was written and the hook Fehler was told.
  // lpAnzahl: the engagements the file held data for; lpDuration: whole seconds the writing took;
  // lpSpielwoche and lpAnzahlModifiziert are set to zero.
  bool Import(QDate& lpSpielwoche, int& lpAnzahl, int& lpAnzahlModifiziert, int& lpDuration);

  QStringList StringList;
  TEDIZeilen EDIZeilen;
  QStringList& RentrakInfoStrings() { return fRentrakInfoStrings; }
  TProtokoll fFehlerLog;
  TProtokoll fImportLog;
  QString Logfile1;
  QString Logfile2;
  // The import's stamp: the server's time of the start, whole seconds; once written, the stamp
  // of the run (later than every earlier run's).
  QDateTime Zeitstempel() const { return fZeitstempel; }

private:
  void Fortschritt(const QString& text);
  void ZeilenLesen();
  void FilmeZuordnen(bool& fehler);
  void TheaterZuordnen(bool& fehler);
  void Schreiben(int& anzahl);
  void LogsSpeichern(bool stempelVerschoben);
  void FehlerMelden(const QString& zeile);

  TnoxGlobals& fSession;
  TBoxofficeImportHooks fHooks;
  QString FFileName;
  QString fFilePath;
  bool FIsSix = false;
  QStringList fRentrakInfoStrings;
  QStringList fLog2; // what the second log file tells before the records' notes
  QDateTime fZeitstempel;
};
