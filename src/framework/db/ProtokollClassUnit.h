#pragma once
// One entry of the job log: a long-running job collects its lines here, raises the error level as it
// meets warnings and errors, and saves the entry as one row of table Protokoll (first save inserts,
// every later save updates the same row).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

class TnoxGlobals;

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
  // ENoxDatabaseError.
  void SaveToDB(TnoxGlobals& session);
  // The same on the program's session.
  void SaveToDB();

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
  QStringList fLines;
  noxProtokollTyp fProtokollTyp = noxProtokollTyp::tptSystem;
  int fProtokollID = 0;
  QString fTitel;
  QString fMeldung;
  QString fFehlergrund;
  std::uint8_t fFehlerlevel = 0;
};
