#include "settlement/engine/BoxofficeClassUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgCopy.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QStringList kWochentage{QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                              QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};
// First key of the advisory lock of the writing step (see TBNummerUnit for the other classes).
constexpr int kSperrKlasseBoxoffice = 5116;

[[noreturn]] void Ungueltig()
{
  throw ENoxError(QStringLiteral("Ungültiger Wert"));
}

// A whole number of a field: blanks removed at both ends; anything else than an optional sign and
// digits is invalid.
int GanzeZahl(QStringView field)
{
  bool ok = false;
  const int value = field.trimmed().toInt(&ok);
  if (!ok)
    Ungueltig();
  return value;
}

// A number field of the record: blanks and leading zeros removed; empty or all zeros is invalid.
int Nummer(QStringView field)
{
  QStringView text = field.trimmed();
  while (text.startsWith(QLatin1Char('0')))
    text = text.mid(1);
  if (text.isEmpty())
    Ungueltig();
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value <= 0)
    Ungueltig();
  return value;
}

// MMDDYYYY from the 1-based position.
QDate Datum(QStringView line, int position)
{
  const int monat = GanzeZahl(line.mid(position - 1, 2));
  const int tag = GanzeZahl(line.mid(position + 1, 2));
  const int jahr = GanzeZahl(line.mid(position + 3, 4));
  const QDate date(jahr, monat, tag);
  if (!date.isValid())
    Ungueltig();
  return date;
}

// dd.MM.yyyy, written straight: the format parser of QDate::toString would run twice for every
// record of a file.
QString DatumMitPunkten(const QDate& date)
{
  int jahr = 0;
  int monat = 0;
  int tag = 0;
  date.getDate(&jahr, &monat, &tag);
  if (jahr < 1000 || jahr > 9999)
    return date.toString(QStringLiteral("dd.MM.yyyy"));
  QString text(10, Qt::Uninitialized);
  QChar* p = text.data();
  const auto ziffern = [&p](int wert, int stellen) {
    for (int teiler = stellen == 4 ? 1000 : 10; teiler > 0; teiler /= 10)
      *p++ = QLatin1Char(static_cast<char>('0' + wert / teiler % 10));
  };
  ziffern(tag, 2);
  *p++ = QLatin1Char('.');
  ziffern(monat, 2);
  *p++ = QLatin1Char('.');
  ziffern(jahr, 4);
  return text;
}

// The character of a field at `position` as text, as QString::mid would give it; an ASCII
// character as a shared copy, since every day of every record has two of them.
QString Zeichen(const QString& feld, qsizetype position)
{
  static const std::array<QString, 128> kAscii = [] {
    std::array<QString, 128> zeichen;
    for (size_t c = 0; c < zeichen.size(); ++c)
      zeichen[c] = QString(QLatin1Char(static_cast<char>(c)));
    return zeichen;
  }();
  if (position < feld.size() && feld.at(position).unicode() < kAscii.size())
    return kAscii[feld.at(position).unicode()];
  return feld.mid(position, 1);
}

QString Wochentag(const QDate& date)
{
  return kWochentage.at(date.dayOfWeek() - 1);
}

// A log file beside the box-office file, as the Windows programs of the cinemas' side read it:
// Windows-1252, CR LF after every line. Written as the lines come, in pieces, and put in place
// whole by Commit; a file that cannot be written is left out (the job log holds the same notes).
class TLogDatei
{
public:
  explicit TLogDatei(const QString& fileName) : fDatei(fileName), fOffen(fDatei.open(QIODevice::WriteOnly))
  {
    fPuffer.reserve(kStueck + kStueck / 2);
  }

  void Zeile(const QString& line)
  {
    // Latin-1 and Windows-1252 agree on every character but those of 0x80 to 0x9F
    const qsizetype start = fPuffer.size();
    fPuffer.resize(start + line.size());
    char* p = fPuffer.data() + start;
    for (const QChar c : line) {
      const char16_t u = c.unicode();
      if (u >= 0x100 || (u >= 0x80 && u < 0xA0)) {
        fPuffer.resize(start);
        fPuffer += TFilterStream::ToWindows1252(line);
        break;
      }
      *p++ = static_cast<char>(u);
    }
    fPuffer.append("\r\n", 2);
    if (fPuffer.size() >= kStueck)
      Schreiben();
  }

  bool Commit()
  {
    Schreiben();
    return fOffen && fDatei.commit();
  }

private:
  static constexpr qsizetype kStueck = 256 * 1024;

  void Schreiben()
  {
    if (fOffen)
      fDatei.write(fPuffer);
    fPuffer.resize(0);
  }

  QSaveFile fDatei;
  bool fOffen;
  QByteArray fPuffer;
};

bool SchreibeLog(const QString& fileName, const QStringList& lines)
{
  TLogDatei datei(fileName);
  for (const QString& line : lines)
    datei.Zeile(line);
  return datei.Commit();
}

// The title of a job-log entry of the run and its third line, for the run's stamp.
void StempelSetzen(TProtokoll& log, const QString& titel, const QDateTime& stempel)
{
  log.SetTitel(titel + QStringLiteral(" am ") + stempel.toString(QStringLiteral("yyyyMMdd-HHmmss")));
  QStringList lines = log.Lines();
  lines[2] = QStringLiteral("Importzeitstempel: ") + stempel.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  log.SetText(lines.join(kCrLf));
}

} // namespace

// ---- TEDITag -----------------------------------------------------------------------------------

void TEDITag::SetTag(const QDate& tag)
{
  // The names are made once per weekday and shared: an import sets seven days of every record.
  struct TNamen
  {
    QString Tag, Besucher, Kasse, Fehler, Zeitstempel;
  };
  static const std::array<TNamen, 7> kNamen = [] {
    std::array<TNamen, 7> namen;
    for (size_t d = 0; d < namen.size(); ++d) {
      const QString& w = kWochentage.at(static_cast<qsizetype>(d));
      namen[d] = {w, QStringLiteral("Bes") + w, QStringLiteral("Kasse") + w, QStringLiteral("Fehler") + w,
                  QStringLiteral("Zeitstempel") + w};
    }
    return namen;
  }();
  fTag = tag;
  const TNamen& namen = kNamen[static_cast<size_t>(tag.dayOfWeek() - 1)];
  TagFieldName = namen.Tag;
  BesucherFieldName = namen.Besucher;
  KasseFieldName = namen.Kasse;
  FehlerFieldName = namen.Fehler;
  ZeitstempelFieldName = namen.Zeitstempel;
}

// ---- TEDIZeile ---------------------------------------------------------------------------------

TEDIZeile::TEDIZeile(bool isSix) : IsSix(isSix) {}

void TEDIZeile::SetString(const QString& line)
{
  FString = line;
  EdiTag = {};
  Typ = Zeichen(line, 0);
  fTheaterNr = fFilmVersionNr = fFilmReleaseNr = 0;
  if (Typ != QLatin1String("D"))
    return;
  FEndtag = Datum(line, 27);
  FStarttag = Datum(line, 35);
  for (int i = 0; i < 7; ++i)
    EdiTag[static_cast<size_t>(i)].SetTag(FEndtag.addDays(-i));
  StarttagString = DatumMitPunkten(FStarttag);
  EndtagString = DatumMitPunkten(FEndtag);
  AnzahlTage = static_cast<int>(FStarttag.daysTo(FEndtag)) + 1;
  // seven day groups: a longer period would lose its first days
  if (AnzahlTage > 7)
    Ungueltig();
  const int kasseStart = IsSix ? 56 : 55;
  const int besucherStart = IsSix ? 133 : 132;
  KasseString = line.mid(kasseStart - 1, 77);
  BesucherString = line.mid(besucherStart - 1, 49);
  const QStringView besucher(BesucherString);
  for (int k = 0; k < AnzahlTage; ++k) {
    TEDITag& tag = EdiTag[static_cast<size_t>(k)];
    tag.Besucher = GanzeZahl(besucher.mid(7 * k, 6));
    tag.BesucherFehlerString = Zeichen(BesucherString, 7 * k + 6);
    tag.Kasse = TextToBetrag(KasseString.mid(11 * k, 10));
    tag.KasseFehlerString = Zeichen(KasseString, 11 * k + 10);
  }
  const QStringView zeile(line);
  fTheaterNr = Nummer(zeile.mid(2, 10));
  fFilmVersionNr = Nummer(zeile.mid(42, IsSix ? 6 : 5));
  fFilmReleaseNr = IsSix ? Nummer(zeile.mid(48, 7)) : 0;
}

void TEDIZeile::CheckData() const
{
  if (Typ != QLatin1String("D"))
    throw ENoxError(QStringLiteral("Allgemeiner Fehler"));
}

int TEDIZeile::TheaterNr() const
{
  CheckData();
  return fTheaterNr;
}

int TEDIZeile::FilmVersionNr() const
{
  CheckData();
  return fFilmVersionNr;
}

int TEDIZeile::FilmReleaseNr() const
{
  CheckData();
  return fFilmReleaseNr;
}

int CompareEDIZeilen(const TEDIZeile& a, const TEDIZeile& b)
{
  if (a.FilmVersionNr() != b.FilmVersionNr())
    return a.FilmVersionNr() < b.FilmVersionNr() ? -1 : 1;
  if (a.TheaterNr() != b.TheaterNr())
    return a.TheaterNr() < b.TheaterNr() ? -1 : 1;
  return 0;
}

// ---- loading -----------------------------------------------------------------------------------

bool LoadTextLines(const QString& fileName, QStringList& lines)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return false;
  QString text;
  if (data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
    const auto encoding = QStringConverter::encodingForData(data);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8), QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(data);
    if (text.startsWith(QChar(0xFEFF)))
      text.remove(0, 1);
  } else if (std::any_of(data.cbegin(), data.cend(), [](char c) { return uchar(c) >= 0x80 && uchar(c) < 0xA0; })) {
    text = TFilterStream::FromWindows1252(data);
  } else {
    // Windows-1252 is Latin-1 but for 0x80 to 0x9F: read straight, without the code-page round
    text = QString::fromLatin1(data);
  }
  text.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  return true;
}

void BoxofficeImportSperren(TnoxGlobals& session)
{
  ExecSQLString(session, QStringLiteral("SELECT pg_advisory_xact_lock(?::integer, 0)::text"), {kSperrKlasseBoxoffice});
}

// ---- TBoxofficeImport --------------------------------------------------------------------------

TBoxofficeImport::TBoxofficeImport(TnoxGlobals& session, TBoxofficeImportHooks hooks)
    : fSession(session), fHooks(std::move(hooks))
{}

void TBoxofficeImport::Fortschritt(const QString& text)
{
  if (fHooks.Fortschritt)
    fHooks.Fortschritt(text);
}

bool TBoxofficeImport::Load()
{
  Fortschritt(QStringLiteral("Lade Datei..."));
  QStringList lines;
  if (!LoadTextLines(FFileName, lines) || lines.isEmpty())
    return false;
  StringList = lines;
  if (fSession.SilentMode)
    fSession.ZRLog().append(lines.first());
  const QFileInfo info(FFileName);
  fFilePath = info.absolutePath() + QLatin1Char('/');
  FFileName = info.fileName();
  FIsSix = lines.first().mid(1, 1) == QLatin1String("6");
  EDIZeilen.IsSix = FIsSix;
  return true;
}

void TBoxofficeImport::FehlerMelden(const QString& zeile)
{
  fRentrakInfoStrings.append(zeile);
  fFehlerLog.Add(zeile);
}

bool TBoxofficeImport::Import(QDate& lpSpielwoche, int& lpAnzahl, int& lpAnzahlModifiziert, int& lpDuration)
{
  fZeitstempel = GetServerDateTime(fSession, false);
  fFehlerLog = TProtokoll(noxProtokollTyp::tptBoxofficeImportFehler, QString());
  for (const QString& line : QStringList{QStringLiteral("Fehler beim Boxoffice-Import"),
                                         QStringLiteral("Datei: ") + FFileName, QString(), QString()})
    fFehlerLog.Add(line);
  StempelSetzen(fFehlerLog, QStringLiteral("Boxoffice-Importfehler von Datei ") + FFileName, fZeitstempel);
  fImportLog = TProtokoll(noxProtokollTyp::tptBoxofficeImport, QString());
  for (const QString& line :
       QStringList{QStringLiteral("Boxoffice-Import"), QStringLiteral("Datei: ") + FFileName, QString(), QString()})
    fImportLog.Add(line);
  StempelSetzen(fImportLog, QStringLiteral("Boxoffice-Import von Datei ") + FFileName, fZeitstempel);
  fRentrakInfoStrings = {QStringLiteral("Datei: ") + FFileName, QString()};
  fLog2.clear();
  lpSpielwoche = QDate();
  lpAnzahl = lpAnzahlModifiziert = lpDuration = 0;
  const QString basis = QFileInfo(FFileName).completeBaseName();
  Logfile1 = fFilePath + basis + QStringLiteral("_log1.txt");
  Logfile2 = fFilePath + basis + QStringLiteral("_log2.txt");
  Fortschritt(QStringLiteral("Starte Import..."));
  ZeilenLesen();

  bool fehler = false;
  FilmeZuordnen(fehler);
  TheaterZuordnen(fehler);

  SchreibeLog(Logfile1, fRentrakInfoStrings);
  fFehlerLog.SaveToDB(fSession);
  if (fehler && !fSession.SilentMode && fHooks.Weiterimportieren && !fHooks.Weiterimportieren(Logfile1))
    return false;

  QElapsedTimer dauer;
  dauer.start();
  int anzahl = 0;
  bool geschrieben = true;
  bool stempelVerschoben = false;
  try {
    const QDateTime start = fZeitstempel;
    Schreiben(anzahl);
    stempelVerschoben = fZeitstempel != start;
    // another run had taken this second: both job-log entries name the stamp the figures carry
    if (stempelVerschoben)
      StempelSetzen(fImportLog, QStringLiteral("Boxoffice-Import von Datei ") + FFileName, fZeitstempel);
  } catch (const ENoxError& e) {
    geschrieben = false;
    const QString meldung = QString::fromUtf8(e.what());
    fLog2.append(QStringLiteral("Exception: ") + meldung);
    fImportLog.Add(QStringLiteral("Exception: ") + meldung);
    if (fHooks.Fehler)
      fHooks.Fehler(QStringLiteral("Die Boxoffice-Daten konnten nicht gespeichert werden; es wurde nichts "
                                   "gespeichert.\n")
                    + meldung);
  }
  lpDuration = static_cast<int>(dauer.elapsed() / 1000);
  LogsSpeichern(stempelVerschoben);
  lpAnzahl = anzahl;
  return geschrieben;
}

// First pass, from the last line to the first: data lines that cannot be read are reported and
// left out, as are lines of every other type. The records that remain, in the order of their
// numbers.
void TBoxofficeImport::ZeilenLesen()
{
  // The records are read into their final place and put in order there: a record is large, and a
  // second array of thousands of them costs more in fresh memory than all the reading.
  std::vector<TEDIZeile>& zeilen = EDIZeilen.Items();
  zeilen.clear();
  zeilen.reserve(static_cast<size_t>(StringList.size()));
  for (qsizetype i = StringList.size() - 1; i >= 0; --i) {
    TEDIZeile& zeile = zeilen.emplace_back(FIsSix);
    try {
      zeile.SetString(StringList.at(i));
    } catch (const ENoxError&) {
      zeilen.pop_back();
      if (fHooks.Hinweis)
        fHooks.Hinweis(QStringLiteral("Ungültige Zeile: ") + StringList.at(i));
      StringList.removeAt(i);
      continue;
    }
    if (zeile.Typ != QLatin1String("D")) {
      zeilen.pop_back();
      StringList.removeAt(i);
    }
  }
  // In the order of CompareEDIZeilen, the file's order among equal ones (read from the last line,
  // the later a record stands in the array the earlier it stands in the file); the numbers are
  // read once per record.
  std::vector<std::pair<int, int>> nummern;
  nummern.reserve(zeilen.size());
  for (const TEDIZeile& zeile : zeilen)
    nummern.emplace_back(zeile.FilmVersionNr(), zeile.TheaterNr());
  std::vector<size_t> ordnung(zeilen.size());
  std::iota(ordnung.rbegin(), ordnung.rend(), size_t{0});
  std::stable_sort(ordnung.begin(), ordnung.end(), [&nummern](size_t a, size_t b) { return nummern[a] < nummern[b]; });
  // each cycle of the order moved round once: position k takes the record at ordnung[k]
  std::vector<bool> fertig(zeilen.size());
  for (size_t start = 0; start < zeilen.size(); ++start) {
    if (fertig[start])
      continue;
    TEDIZeile erste = std::move(zeilen[start]);
    size_t k = start;
    for (; ordnung[k] != start; k = ordnung[k]) {
      zeilen[k] = std::move(zeilen[ordnung[k]]);
      fertig[k] = true;
    }
    zeilen[k] = std::move(erste);
    fertig[k] = true;
  }
  Fortschritt(QStringLiteral("Starte Import..."));
}

// The notes of every record into the second log file and the job log, also after a failed
// writing step. Both get each line as it is read from the records: the notes of an import of
// thousands of records run to megabytes, which neither holds whole.
void TBoxofficeImport::LogsSpeichern(bool stempelVerschoben)
{
  Fortschritt(QStringLiteral("Speichere Log-Files"));
  TLogDatei datei(Logfile2);
  for (const QString& line : fLog2)
    datei.Zeile(line);
  QString fehler;
  std::optional<TProtokollStrom> protokoll;
  try {
    if (stempelVerschoben) {
      StempelSetzen(fFehlerLog, QStringLiteral("Boxoffice-Importfehler von Datei ") + FFileName, fZeitstempel);
      fFehlerLog.SaveToDB(fSession);
    }
    protokoll.emplace(fSession, fImportLog);
  } catch (const ENoxError& e) {
    fehler = QString::fromUtf8(e.what());
  }
  static const QString kStrich(69, QLatin1Char('-'));
  const auto zeile = [&](const QString& line) {
    datei.Zeile(line);
    if (protokoll)
      protokoll->Add(line);
  };
  for (const TEDIZeile& satz : EDIZeilen.Items()) {
    zeile(kStrich);
    zeile(satz.String());
    for (const QString& line : satz.fLogStrings)
      zeile(line);
  }
  try {
    if (protokoll)
      protokoll->Finish();
  } catch (const ENoxError& e) {
    fehler = QString::fromUtf8(e.what());
  }
  // the connection may be the one that failed; the file beside the box-office file still tells
  if (!fehler.isEmpty())
    datei.Zeile(QStringLiteral("Exception: ") + fehler);
  datei.Commit();
  Fortschritt(QStringLiteral("Lade Ergebnisse..."));
}

void TBoxofficeImport::FilmeZuordnen(bool& fehler)
{
  Fortschritt(QStringLiteral("Sortiere Titel..."));
  std::vector<TEDIZeile>& zeilen = EDIZeilen.Items();
  // The films of all release numbers and version numbers, read once each.
  struct TFilm
  {
    int FilmID;
    QString Kurztitel;
    int EDINr;
    int EDINrAnalog;
  };
  QList<int> releases;
  QList<int> versionen;
  for (const TEDIZeile& zeile : zeilen) {
    releases.append(zeile.FilmReleaseNr());
    versionen.append(zeile.FilmVersionNr());
  }
  // (each query is read to its end and gone before the next one runs: a query still open on the
  // connection would take the next one's rows with it)
  QMap<int, QList<TFilm>> nachRelease;
  {
    QSqlQuery query = fSession.Run(
        QStringLiteral("SELECT DISTINCT ff.EDINr, f.FilmID, f.Kurztitel, COALESCE(f.EDINr, 0), "
                       "COALESCE(f.EDINrAnalog, 0) FROM FilmFassung ff JOIN Film f ON f.FilmID = ff.FilmID "
                       "WHERE ff.EDINr = ANY(?::integer[]) ORDER BY ff.EDINr, f.FilmID"),
        {KeyArray(releases)});
    while (query.next())
      nachRelease[query.value(0).toInt()].append(
          {query.value(1).toInt(), query.value(2).toString(), query.value(3).toInt(), query.value(4).toInt()});
  }
  QList<TFilm> nachVersion;
  {
    QSqlQuery query = fSession.Run(
        QStringLiteral("SELECT FilmID, Kurztitel, COALESCE(EDINr, 0), COALESCE(EDINrAnalog, 0) FROM Film "
                       "WHERE EDINr = ANY(?::integer[]) OR EDINrAnalog = ANY(?::integer[]) ORDER BY FilmID"),
        {KeyArray(versionen), KeyArray(versionen)});
    while (query.next())
      nachVersion.append(
          {query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt(), query.value(3).toInt()});
  }

  // the records of each pair of numbers, in order
  QHash<QPair<int, int>, QList<size_t>> paare;
  for (size_t i = 0; i < zeilen.size(); ++i)
    paare[{zeilen[i].FilmReleaseNr(), zeilen[i].FilmVersionNr()}].append(i);
  for (size_t i = 0; i < zeilen.size(); ++i) {
    TEDIZeile& zeile = zeilen[i];
    if (zeile.fProcessed)
      continue;
    const int release = zeile.FilmReleaseNr();
    const int version = zeile.FilmVersionNr();
    const QList<TFilm> treffer = nachRelease.value(release);
    if (treffer.size() > 1) {
      const QString liste = ExecSQLString(
          fSession,
          QStringLiteral("SELECT string_agg('(' || FilmNr::text || ') ' || Kurztitel, ', ' ORDER BY Kurztitel) "
                         "FROM Film WHERE FilmID IN (SELECT FilmID FROM FilmFassung WHERE EDINr = ?)"),
          {release});
      for (const QString& line : QStringList{QStringLiteral("External Release Code: ") + QString::number(release)
                                                 + QStringLiteral(" ist bei mehreren Filmen eingetragen:"),
                                             liste.trimmed()}) {
        zeile.fLogStrings.append(line);
        FehlerMelden(line);
      }
      fehler = true;
    } else if (treffer.size() == 1) {
      const TFilm& film = treffer.first();
      zeile.fFilmID = film.FilmID;
      zeile.fKurztitel = film.Kurztitel;
      if (film.EDINr != version) {
        if (film.EDINrAnalog == version)
          zeile.IsAnalog = true;
        else
          zeile.VersionsCodeUnknown = true;
      }
    } else {
      zeile.ReleaseCodeUnknown = true;
      const auto film = std::find_if(nachVersion.cbegin(), nachVersion.cend(), [version](const TFilm& f) {
        return f.EDINr == version || f.EDINrAnalog == version;
      });
      if (film == nachVersion.cend()) {
        zeile.VersionsCodeUnknown = true;
      } else {
        zeile.fFilmID = film->FilmID;
        zeile.fKurztitel = film->Kurztitel;
        zeile.IsAnalog = film->EDINr != version && film->EDINrAnalog == version;
      }
    }
    if (zeile.fFilmID > 0) {
      const QString art = zeile.VersionsCodeUnknown ? QStringLiteral("(unbekannt)")
                          : zeile.IsAnalog          ? QStringLiteral("(analog)")
                                                    : QStringLiteral("(digital)");
      zeile.fLogStrings.append(QStringLiteral("Kurztitel: ") + zeile.fKurztitel);
      zeile.fLogStrings.append(QStringLiteral("Versionscode ") + art + QLatin1Char(':') + QString::number(version)
                               + QLatin1Char('\t') + QStringLiteral("External Releasecode:") + QString::number(release)
                               + QLatin1Char(' ')
                               + (zeile.ReleaseCodeUnknown ? QStringLiteral("(Unbekannt)") : QString()));
    } else {
      const QString line = QStringLiteral("Versioncode: ") + QString::number(version)
                           + QStringLiteral(" nicht gefunden. Releasecode: ") + QString::number(release)
                           + QStringLiteral(" nicht gefunden");
      zeile.fLogStrings.append(line);
      FehlerMelden(line);
      fehler = true;
    }
    // later records of the same pair take the result over
    for (const size_t j : paare.value({release, version})) {
      TEDIZeile& spaeter = zeilen[j];
      if (j <= i || spaeter.fFilmID != 0 || spaeter.fProcessed)
        continue;
      spaeter.fFilmID = zeile.fFilmID;
      spaeter.fKurztitel = zeile.fKurztitel;
      spaeter.IsAnalog = zeile.IsAnalog;
      spaeter.VersionsCodeUnknown = zeile.VersionsCodeUnknown;
      spaeter.ReleaseCodeUnknown = zeile.ReleaseCodeUnknown;
      spaeter.fLogStrings = zeile.fLogStrings;
      spaeter.fProcessed = true;
    }
  }
}

void TBoxofficeImport::TheaterZuordnen(bool& fehler)
{
  std::vector<TEDIZeile>& zeilen = EDIZeilen.Items();
  for (TEDIZeile& zeile : zeilen)
    zeile.fProcessed = false;
  Fortschritt(QStringLiteral("Sortiere Titel..."));
  struct TTheater
  {
    int TheaterID;
    int VerleihlandID;
    QString Notiz;
  };
  QList<int> nummern;
  for (const TEDIZeile& zeile : zeilen)
    if (zeile.fFilmID > 0)
      nummern.append(zeile.TheaterNr());
  QHash<int, TTheater> theater;
  QSqlQuery query = fSession.Run(
      QStringLiteral("SELECT t.EDINr, t.TheaterID, t.Theater, o.Ort, v.VerleihlandID, v.Verleihland FROM Theater t "
                     "JOIN Adresse a ON a.AdresseID = t.AdresseID JOIN Ort o ON o.OrtID = a.OrtID "
                     "JOIN Bezirk b ON b.BezirkID = o.BezirkID JOIN Verleihland v ON v.VerleihlandID = b.VerleihlandID "
                     "WHERE t.EDINr = ANY(?::integer[]) ORDER BY t.TheaterID DESC"),
      {KeyArray(nummern)});
  while (query.next()) {
    const int nummer = query.value(0).toInt();
    // ordered from the highest key down: the first row of a number is the one kept
    theater.insert(nummer,
                   {query.value(1).toInt(), query.value(4).toInt(),
                    QStringLiteral("Theater: ") + QString::number(nummer) + QLatin1Char(' ') + query.value(5).toString()
                        + QLatin1Char('/') + query.value(3).toString() + QLatin1Char('/') + query.value(2).toString()});
  }
  // the records of each cinema number, in order
  QHash<int, QList<size_t>> kinos;
  for (size_t i = 0; i < zeilen.size(); ++i)
    kinos[zeilen[i].TheaterNr()].append(i);
  for (size_t i = 0; i < zeilen.size(); ++i) {
    TEDIZeile& zeile = zeilen[i];
    if (zeile.fFilmID <= 0 || zeile.fProcessed)
      continue;
    const int nummer = zeile.TheaterNr();
    QString notiz;
    int theaterID = 0;
    int landID = 0;
    if (const auto found = theater.constFind(nummer); found != theater.cend()) {
      theaterID = found->TheaterID;
      landID = found->VerleihlandID;
      notiz = found->Notiz;
    } else {
      notiz = QStringLiteral("Theater ") + QString::number(nummer) + QStringLiteral(" nicht gefunden.");
      FehlerMelden(notiz);
      fehler = true;
    }
    for (const size_t j : kinos.value(nummer)) {
      TEDIZeile& andere = zeilen[j];
      if (j < i || (j != i && andere.fProcessed))
        continue;
      andere.fTheaterID = theaterID;
      andere.fVerleihlandID = landID;
      andere.fLogStrings.append(notiz);
      andere.fProcessed = true;
    }
  }
}

namespace {

// What a day of a record writes (the per-day table of the import).
enum class TTagesArt { Nichts, Wert, NurFehler };

TTagesArt ArtDesTages(const TEDITag& tag)
{
  const QString flag = tag.BesucherFehlerString.trimmed();
  if (tag.Besucher > 0 || (tag.Besucher == 0 && flag == QLatin1String("Y")))
    return TTagesArt::Wert;
  static const QStringList kOhneEintrag{QStringLiteral("Y"), QStringLiteral("V"), QStringLiteral("P"),
                                        QStringLiteral("T"), QStringLiteral("U"), QStringLiteral("E")};
  if (tag.Besucher == 0 && !tag.BesucherFehlerString.isEmpty() && !kOhneEintrag.contains(flag))
    return TTagesArt::NurFehler;
  return TTagesArt::Nichts;
}

// What an engagement is looked up by: film, cinema, play-week key, release number (0 when the
// release is unknown) and whether the record is analogue.
using TSchluessel = std::tuple<int, int, QDate, int, bool>;

QString DatumText(const QDate& date)
{
  return date.toString(Qt::ISODate);
}

// Per engagement and weekday what the day rows of the run come to (table tmp_boxoffice_summe):
// W whether a row with figures is among them, N and K the sums of those rows, F the flag of the
// last of them, or without such rows the flag of the last row that carries a flag alone. Summed
// here, where the rows are at hand, rather than sent to the server one by one to be grouped.
class TWochentageSumme
{
public:
  void Add(int einsatzID, const TEDITag& tag, TTagesArt art)
  {
    TTag& t = fSummen[einsatzID][static_cast<size_t>(tag.fTag.dayOfWeek() - 1)];
    t.Belegt = true;
    const QString flag = tag.BesucherFehlerString.trimmed();
    if (art == TTagesArt::NurFehler) {
      t.LetzterFehler = flag;
      return;
    }
    t.Wert = true;
    t.Besucher += tag.Besucher;
    t.Kasse = t.Kasse + tag.Kasse;
    t.LetzterWertFehler = flag;
  }

  static QString CreateTable()
  {
    QStringList spalten{QStringLiteral("EinsatzID integer PRIMARY KEY")};
    for (const QString& w : kWochentage)
      spalten << QStringLiteral("W") + w + QStringLiteral(" boolean")
              << QStringLiteral("N") + w + QStringLiteral(" bigint")
              << QStringLiteral("K") + w + QStringLiteral(" numeric(18,2)")
              << QStringLiteral("F") + w + QStringLiteral(" text");
    return QStringLiteral("CREATE TEMP TABLE tmp_boxoffice_summe (") + spalten.join(QStringLiteral(", "))
           + QStringLiteral(") ON COMMIT DROP");
  }

  // The rows in COPY's text format, columns as CreateTable names them.
  QByteArray CopyDaten() const
  {
    QByteArray daten;
    for (const auto& [einsatzID, tage] : fSummen) {
      daten += QByteArray::number(einsatzID);
      for (const TTag& t : tage) {
        if (!t.Belegt) {
          daten += "\t\\N\t\\N\t\\N\t\\N";
          continue;
        }
        if (t.Wert)
          daten += "\tt\t" + QByteArray::number(t.Besucher) + '\t' + t.Kasse.ToText().toLatin1() + '\t'
                   + CopyText(t.LetzterWertFehler);
        else
          daten += "\tf\t\\N\t\\N\t" + CopyText(t.LetzterFehler);
      }
      daten += '\n';
    }
    return daten;
  }

private:
  struct TTag
  {
    bool Belegt = false; // a row with figures or a flag fell on the weekday
    bool Wert = false;   // one with figures
    qint64 Besucher = 0;
    TnoxBetrag Kasse;
    QString LetzterWertFehler;
    QString LetzterFehler;
  };
  std::map<int, std::array<TTag, 7>> fSummen;
};

// The weekdays of existing rows that are still empty (admissions and takings NULL): the figures
// with the run's stamp where the run has figures for them, else the flag. A weekday filled earlier
// or by hand stays as it is; rows the statement would not change are left alone.
QString WochentageUpdate()
{
  QStringList sets;
  QStringList aendern;
  for (const QString& w : kWochentage) {
    const QString frei = QStringLiteral("b.Bes%1 IS NULL AND b.Kasse%1 IS NULL").arg(w);
    const QString wert = QStringLiteral("p.W%1 AND ").arg(w) + frei;
    sets << QStringLiteral("Bes%1 = CASE WHEN %2 THEN p.N%1 ELSE b.Bes%1 END").arg(w, wert)
         << QStringLiteral("Kasse%1 = CASE WHEN %2 THEN p.K%1 ELSE b.Kasse%1 END").arg(w, wert)
         << QStringLiteral("Fehler%1 = CASE WHEN p.F%1 IS NOT NULL AND %2 THEN p.F%1 ELSE b.Fehler%1 END").arg(w, frei)
         << QStringLiteral("Zeitstempel%1 = CASE WHEN %2 THEN ?::timestamp ELSE b.Zeitstempel%1 END").arg(w, wert);
    aendern << QStringLiteral("(p.F%1 IS NOT NULL AND %2 AND (p.W%1 OR b.Fehler%1::text <> p.F%1))").arg(w, frei);
  }
  return QStringLiteral("UPDATE Boxoffice b SET ") + sets.join(QStringLiteral(", "))
         + QStringLiteral(" FROM tmp_boxoffice_summe p WHERE b.EinsatzID = p.EinsatzID AND (")
         + aendern.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The rows of the engagements that have none yet, written as the update would fill empty rows.
QString WochentageEinfuegen()
{
  QStringList spalten{QStringLiteral("EinsatzID")};
  QStringList werte{QStringLiteral("m.EinsatzID")};
  for (const QString& w : kWochentage) {
    spalten << QStringLiteral("Bes") + w << QStringLiteral("Kasse") + w << QStringLiteral("Fehler") + w
            << QStringLiteral("Zeitstempel") + w;
    werte << QStringLiteral("CASE WHEN p.W%1 THEN p.N%1 END").arg(w)
          << QStringLiteral("CASE WHEN p.W%1 THEN p.K%1 END").arg(w) << QStringLiteral("COALESCE(p.F%1, '')").arg(w)
          << QStringLiteral("CASE WHEN p.W%1 THEN ?::timestamp END").arg(w);
  }
  return QStringLiteral("INSERT INTO Boxoffice (") + spalten.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
         + werte.join(QStringLiteral(", "))
         + QStringLiteral(" FROM (SELECT DISTINCT EinsatzID FROM tmp_boxoffice_einsatz) m "
                          "LEFT JOIN tmp_boxoffice_summe p ON p.EinsatzID = m.EinsatzID ORDER BY m.EinsatzID "
                          "ON CONFLICT (EinsatzID) DO NOTHING");
}

// What the writing step works on, and what its steps hand on to each other. Made afresh for each
// attempt of the step's transaction.
struct TSchreibLauf
{
  TSchreibLauf(TnoxGlobals& session, std::vector<TEDIZeile>& zeilen, const std::vector<size_t>& schreiben)
      : Session(session), Zeilen(zeilen), Schreiben(schreiben), Notizen(zeilen.size())
  {}

  TnoxGlobals& Session;
  std::vector<TEDIZeile>& Zeilen;
  // the records with film and cinema, in their order
  const std::vector<size_t>& Schreiben;
  // the stamp the run asks for; once its row is written, the stamp it got
  QDateTime Zeitstempel;
  int LaufID = 0;
  // per record, for each of its days, the day on which the day's engagement is looked up
  std::map<size_t, std::array<QDate, 7>> Suchtage;
  // the keys an engagement is looked up by, numbered, and per number the engagement found with
  // the text the notes name it by
  std::map<TSchluessel, int> Schluessel;
  std::map<int, std::pair<int, QString>> Gefunden;
  // per record the notes of the matching, and the engagements counted
  std::vector<QStringList> Notizen;
  int Anzahl = 0;
};

// The run's row, later than every earlier run, so that "stamped by this run" means this run
// alone. (Each query of the step is read to its end before the next statement: the COPY needs the
// connection to itself.)
void LaufEintragen(TSchreibLauf& lauf, const QString& datei)
{
  QSqlQuery stempel = lauf.Session.Run(
      QStringLiteral("INSERT INTO BoxofficeImportLauf (Zeitstempel, Datei, Computer) "
                     "SELECT greatest(?::timestamp, (SELECT max(Zeitstempel) + interval '1 second' FROM "
                     "BoxofficeImportLauf)), ?, ? RETURNING BoxofficeImportLaufID, Zeitstempel"),
      {lauf.Zeitstempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), datei.left(255),
       lauf.Session.Computername().left(128)});
  while (stempel.next()) {
    lauf.LaufID = stempel.value(0).toInt();
    lauf.Zeitstempel = stempel.value(1).toDateTime();
  }
}

// The play-week offset of every record's country in the year of its start day.
void SpielwochenOffsetSetzen(TSchreibLauf& lauf)
{
  std::set<std::pair<int, int>> jahreLaender;
  for (size_t i : lauf.Schreiben)
    jahreLaender.insert({lauf.Zeilen[i].FStarttag.year(), lauf.Zeilen[i].fVerleihlandID});
  QList<int> jahre, laender;
  for (const auto& [jahr, land] : jahreLaender) {
    jahre.append(jahr);
    laender.append(land);
  }
  std::map<std::pair<int, int>, int> versatz;
  QSqlQuery q = lauf.Session.Run(QStringLiteral("SELECT j, l, fnSpielwocheOffset(j, l) FROM "
                                                "unnest(?::integer[], ?::integer[]) AS x(j, l)"),
                                 {KeyArray(jahre), KeyArray(laender)});
  while (q.next())
    versatz[{q.value(0).toInt(), q.value(1).toInt()}] = q.value(2).toInt();
  for (size_t i : lauf.Schreiben) {
    TEDIZeile& zeile = lauf.Zeilen[i];
    zeile.fSpielwocheOffset = versatz[{zeile.FStarttag.year(), zeile.fVerleihlandID}];
  }
}

// The day of every record's day on which its engagement is looked up: the first day of the
// period, and every later day on which a play week of the country starts. Returns those days with
// their countries.
std::set<std::pair<QDate, int>> SuchtageSetzen(TSchreibLauf& lauf)
{
  std::set<std::pair<QDate, int>> suchtagLaender;
  for (size_t i : lauf.Schreiben) {
    const TEDIZeile& zeile = lauf.Zeilen[i];
    const int off = zeile.fSpielwocheOffset;
    std::array<QDate, 7>& tage = lauf.Suchtage[i];
    QDate suchtag;
    for (int k = zeile.AnzahlTage - 1; k >= 0; --k) {
      const QDate tag = zeile.EdiTag[static_cast<size_t>(k)].fTag;
      if (k == zeile.AnzahlTage - 1 || (off >= -1 && off <= 1 && tag.dayOfWeek() == 4 + off))
        suchtag = tag;
      tage[static_cast<size_t>(k)] = suchtag;
      suchtagLaender.insert({suchtag, zeile.fVerleihlandID});
    }
  }
  return suchtagLaender;
}

// The play-week key of every record's day: that of the day its engagement is looked up on.
void SpielwochenSetzen(TSchreibLauf& lauf)
{
  SpielwochenOffsetSetzen(lauf);
  QStringList tage;
  QList<int> laender;
  for (const auto& [tag, land] : SuchtageSetzen(lauf)) {
    tage.append(DatumText(tag));
    laender.append(land);
  }
  std::map<std::pair<QDate, int>, QDate> spielwochen;
  QSqlQuery q = lauf.Session.Run(
      QStringLiteral("SELECT d, l, fnSpielwoche(d, l)::date FROM unnest(?::date[], ?::integer[]) AS x(d, l)"),
      {QString(QLatin1Char('{') + tage.join(QLatin1Char(',')) + QLatin1Char('}')), KeyArray(laender)});
  while (q.next())
    spielwochen[{q.value(0).toDate(), q.value(1).toInt()}] = q.value(2).toDate();
  for (size_t i : lauf.Schreiben) {
    TEDIZeile& zeile = lauf.Zeilen[i];
    for (int k = zeile.AnzahlTage - 1; k >= 0; --k)
      zeile.EdiTag[static_cast<size_t>(k)].fSpielwoche =
          spielwochen[{lauf.Suchtage[i][static_cast<size_t>(k)], zeile.fVerleihlandID}];
  }
}

// What a record's day is looked up by.
TSchluessel SchluesselDesTages(const TEDIZeile& zeile, const TEDITag& tag)
{
  const int release = zeile.ReleaseCodeUnknown ? 0 : zeile.FilmReleaseNr();
  return TSchluessel{zeile.fFilmID, zeile.fTheaterID, tag.fSpielwoche, release, zeile.IsAnalog};
}

// The day rows' keys, each under its number, into table tmp_boxoffice_schluessel.
void SchluesselSchreiben(TSchreibLauf& lauf)
{
  QByteArray daten;
  for (size_t i : lauf.Schreiben) {
    const TEDIZeile& zeile = lauf.Zeilen[i];
    for (int k = zeile.AnzahlTage - 1; k >= 0; --k) {
      const TSchluessel key = SchluesselDesTages(zeile, zeile.EdiTag[static_cast<size_t>(k)]);
      auto [it, neu] = lauf.Schluessel.emplace(key, static_cast<int>(lauf.Schluessel.size()) + 1);
      if (neu)
        daten += QByteArray::number(it->second) + '\t' + QByteArray::number(std::get<0>(key)) + '\t'
                 + QByteArray::number(std::get<1>(key)) + '\t' + DatumText(std::get<2>(key)).toLatin1() + '\t'
                 + QByteArray::number(std::get<3>(key)) + '\t' + (std::get<4>(key) ? "t" : "f") + '\n';
    }
  }
  lauf.Session.Run(
      QStringLiteral("DROP TABLE IF EXISTS tmp_boxoffice_schluessel, tmp_boxoffice_einsatz, tmp_boxoffice_summe"));
  lauf.Session.Run(QStringLiteral("CREATE TEMP TABLE tmp_boxoffice_schluessel (Schluessel integer PRIMARY KEY, "
                                  "FilmID integer, TheaterID integer, Spielwoche date, ReleaseNr integer, "
                                  "Analog boolean) ON COMMIT DROP"));
  CopyFromStdin(lauf.Session,
                QStringLiteral("COPY tmp_boxoffice_schluessel (Schluessel, FilmID, TheaterID, Spielwoche, ReleaseNr, "
                               "Analog) FROM STDIN"),
                daten);
  lauf.Session.Run(QStringLiteral("ANALYZE tmp_boxoffice_schluessel"));
}

// Per key the engagement of that film, cinema and play week: first one of the release, then one
// of the version type (analogue or not), then any; the highest booking number first. Cancelled
// engagements never match. Each comes with the text the notes name it by. For many keys one pass
// over the engagements beats a look-up per key, which the planner would choose, misjudging how few
// rows each key finds.
void EinsaetzeSuchen(TSchreibLauf& lauf)
{
  const bool viele = lauf.Schluessel.size() > 1000;
  if (viele)
    lauf.Session.Run(QStringLiteral("SET LOCAL enable_nestloop = off"));
  lauf.Session.Run(
      QStringLiteral("CREATE TEMP TABLE tmp_boxoffice_einsatz ON COMMIT DROP AS "
                     "SELECT DISTINCT ON (k.Schluessel) k.Schluessel, e.EinsatzID, "
                     "e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) || '/' "
                     "|| COALESCE(fa.Fassung, '') || '/' || to_char(e.TerminVon, 'DD.MM.') || ' - ' "
                     "|| to_char(e.TerminBis, 'DD.MM.YY') AS Text FROM tmp_boxoffice_schluessel k "
                     "JOIN Einsatz e ON e.FilmID = k.FilmID AND e.TheaterID = k.TheaterID AND e.SW = k.Spielwoche "
                     "AND e.Stornodatum IS NULL "
                     "LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr "
                     "LEFT JOIN Fassung fa ON fa.FassungID = s.FassungID "
                     "LEFT JOIN FilmFassung ff ON ff.FilmID = e.FilmID AND ff.FassungID = s.FassungID "
                     "ORDER BY k.Schluessel, CASE WHEN k.ReleaseNr > 0 AND ff.EDINr = k.ReleaseNr THEN 0 "
                     "WHEN (fa.FassungTypID = 1) = k.Analog THEN 1 ELSE 2 END, e.TBNr DESC, e.EinsatzID DESC"));
  if (viele)
    lauf.Session.Run(QStringLiteral("SET LOCAL enable_nestloop TO DEFAULT"));
  QSqlQuery q = lauf.Session.Run(QStringLiteral("SELECT Schluessel, EinsatzID, Text FROM tmp_boxoffice_einsatz"));
  while (q.next())
    lauf.Gefunden[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toString()};
}

// The notes, the count and the weekday sums, record by record as the days were looked up.
TWochentageSumme TageZuordnen(TSchreibLauf& lauf)
{
  TWochentageSumme summe;
  for (size_t i : lauf.Schreiben) {
    TEDIZeile& zeile = lauf.Zeilen[i];
    QStringList& notiz = lauf.Notizen[i];
    QStringList einsatzNotizen;
    int vorher = 0;
    for (int k = zeile.AnzahlTage - 1; k >= 0; --k) {
      TEDITag& tag = zeile.EdiTag[static_cast<size_t>(k)];
      const auto match = lauf.Gefunden.find(lauf.Schluessel[SchluesselDesTages(zeile, tag)]);
      tag.EinsatzID = match == lauf.Gefunden.end() ? 0 : match->second.first;
      if (const TTagesArt art = ArtDesTages(tag); tag.EinsatzID > 0 && art != TTagesArt::Nichts)
        summe.Add(tag.EinsatzID, tag, art);
      const bool suchtag = lauf.Suchtage[i][static_cast<size_t>(k)] == tag.fTag;
      if (suchtag && tag.EinsatzID == 0)
        notiz.append(QStringLiteral("Spielwoche ") + tag.fSpielwoche.toString(QStringLiteral("dd.MM.yyyy"))
                     + QStringLiteral(": Kein passender Einsatz gefunden."));
      if (tag.EinsatzID > 0 && tag.EinsatzID != vorher) {
        ++lauf.Anzahl;
        einsatzNotizen.append(QStringLiteral("Spielwoche ") + tag.fSpielwoche.toString(QStringLiteral("dd.MM.yyyy"))
                              + QStringLiteral(": ") + match->second.second);
        vorher = tag.EinsatzID;
      }
    }
    notiz += einsatzNotizen;
  }
  return summe;
}

// Existing rows are updated, missing ones written with their figures at once. A row another
// workstation adds in between is met by the second update. The run's row gets its count.
void SummenSchreiben(TSchreibLauf& lauf, const TWochentageSumme& summe)
{
  lauf.Session.Run(TWochentageSumme::CreateTable());
  CopyFromStdin(lauf.Session, QStringLiteral("COPY tmp_boxoffice_summe FROM STDIN"), summe.CopyDaten());
  QVariantList stempelWerte;
  const QString iso = lauf.Zeitstempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  for (int d = 0; d < 7; ++d)
    stempelWerte.append(iso);
  lauf.Session.Run(WochentageUpdate(), stempelWerte);
  lauf.Session.Run(WochentageEinfuegen(), stempelWerte);
  lauf.Session.Run(WochentageUpdate(), stempelWerte);
  lauf.Session.Run(QStringLiteral("UPDATE BoxofficeImportLauf SET Anzahl = ? WHERE BoxofficeImportLaufID = ?"),
                   {lauf.Anzahl, lauf.LaufID});
}

} // namespace

void TBoxofficeImport::Schreiben(int& anzahl)
{
  std::vector<TEDIZeile>& zeilen = EDIZeilen.Items();
  std::vector<size_t> schreiben;
  const int n = static_cast<int>(zeilen.size());
  for (int i = 0; i < n; ++i) {
    Fortschritt(QStringLiteral("Zeile ") + QString::number(i + 1) + QStringLiteral(" von ") + QString::number(n));
    TEDIZeile& zeile = zeilen[static_cast<size_t>(i)];
    if (zeile.fFilmID <= 0 || zeile.fTheaterID <= 0)
      continue;
    zeile.fLogStrings.append(QStringLiteral("Zeitraum:") + Wochentag(zeile.FStarttag) + QLatin1Char(' ')
                             + zeile.FStarttag.toString(QStringLiteral("dd.MM")) + QStringLiteral(" - ")
                             + Wochentag(zeile.FEndtag) + QLatin1Char(' ')
                             + zeile.FEndtag.toString(QStringLiteral("dd.MM.yyyy")));
    schreiben.push_back(static_cast<size_t>(i));
  }
  // The notes of the matching are added only once the figures are stored.
  std::vector<QStringList> notizen;
  int gezaehlt = 0;
  RunTransactionRetryingOnce(fSession, [&] {
    TSchreibLauf lauf(fSession, zeilen, schreiben);
    lauf.Zeitstempel = fZeitstempel;
    BoxofficeImportSperren(fSession);
    LaufEintragen(lauf, FFileName);
    SpielwochenSetzen(lauf);
    SchluesselSchreiben(lauf);
    EinsaetzeSuchen(lauf);
    SummenSchreiben(lauf, TageZuordnen(lauf));
    notizen = std::move(lauf.Notizen);
    gezaehlt = lauf.Anzahl;
    fZeitstempel = lauf.Zeitstempel;
    return true;
  });
  for (size_t i = 0; i < notizen.size(); ++i)
    zeilen[i].fLogStrings += notizen[i];
  anzahl = gezaehlt;
}
