#pragma once
// One entry of the job log: a long-running job collects its lines here, raises the error level as it
// meets warnings and errors, and saves the entry as one row of table Protokoll (first save inserts,
// every later save updates the same row).

#include "framework/util/noxErsterFehler.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <memory>

class TnoxGlobals;
class TCopyIn;

enum class noxProtokollTyp : int {
  tptSystem = 0,
  tptBoxofficeImport,
  tptBoxofficeImportFehler,
  tptETransferImport,
  tptKDMExport,
  tptKontoauszugImport,
  tptDispochef,
  tptVersandliste,
  tptSEPALastschriften,
  tptAPI,
  tptAPIServerStart,
  tptAPIServerEnd,
  tptAPISessionStart,
  tptAPISessionEnd
};

// Error levels the jobs pass to RaiseFehlerlevel.
inline constexpr std::uint8_t noxFehlerlevelInfo = 0;
inline constexpr std::uint8_t noxFehlerlevelWarnung = 100;
inline constexpr std::uint8_t noxFehlerlevelFehler = 200;

class TProtokoll
{
public:
  TProtokoll() = default;
  TProtokoll(noxProtokollTyp protokollTyp, const QString& titel);

  void Add(const QString& line, bool onlyOnce = false);
  void RaiseFehlerlevel(std::uint8_t level);
  // Inserts the row on the first call and updates it on every later one, through `session` (a job
  // that writes its rows on a session saves its log there, in the same transaction). Raises
  // ENoxDatabaseError. A window saves on the program's session: SaveToDB(*noxGlobals).
  void SaveToDB(TnoxGlobals& session);

  QString Titel() const { return fTitel; }
  void SetTitel(const QString& titel) { fTitel = titel; }
  noxProtokollTyp ProtokollTyp() const { return fProtokollTyp; }
  void SetProtokollTyp(noxProtokollTyp typ) { fProtokollTyp = typ; }
  // The message; for an error followed by CR LF and the error reason.
  QString Meldung() const;
  void SetMeldung(const QString& meldung) { fMeldung = meldung; }
  QString Text() const;
  void SetText(const QString& text);
  // Stores the reason and records it once among the lines.
  void SetFehlergrund(const QString& grund);
  std::uint8_t Fehlerlevel() const { return fFehlerlevel; }
  int ProtokollID() const { return fProtokollID; }
  const QStringList& Lines() const { return fLines; }

private:
  friend class TProtokollStrom;

  QStringList fLines;
  noxProtokollTyp fProtokollTyp = noxProtokollTyp::tptSystem;
  int fProtokollID = 0;
  QString fTitel;
  QString fMeldung;
  QString fFehlergrund;
  std::uint8_t fFehlerlevel = 0;
};

// A job-log entry too large to be held as one text (the notes of an import of thousands of
// records), inserted as its lines are produced: the row with the entry's own lines first, then
// every line given to Add, sent to the server in pieces while the next ones are made. The streamed
// lines are not kept in the entry: it is saved this way once and not again. Nothing raises before
// Finish: a failure on the way (no connection, the statement refused) is kept, the later lines
// are dropped, and Finish raises it (ENoxError); the caller can thus hand every line elsewhere
// too (a log file) whatever the server says.
class TProtokollStrom
{
public:
  TProtokollStrom(TnoxGlobals& session, TProtokoll& protokoll);
  ~TProtokollStrom();
  TProtokollStrom(const TProtokollStrom&) = delete;
  TProtokollStrom& operator=(const TProtokollStrom&) = delete;

  void Add(const QString& line);
  // Ends the row; then the entry has its key.
  void Finish();

private:
  void Senden();
  template <typename Schritt>
  void Versuchen(Schritt&& schritt);

  TProtokoll& fProtokoll;
  int fID = 0;
  std::unique_ptr<TCopyIn> fCopy;
  QByteArray fPuffer;
  bool fErsteZeile = true;
  TnoxErsterFehler fFehler;
};
