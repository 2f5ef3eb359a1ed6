#include "framework/db/ProtokollClassUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgCopy.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlQuery>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// What a streamed entry collects before it sends: large enough for few round trips, small enough
// to stay in the cache.
constexpr qsizetype kProtokollStueck = 256 * 1024;

// A text column holds no NUL character: one read from a damaged file (a record line the log quotes)
// is shown as U+FFFD, so that the entry is kept and shows where the byte was.
QString OhneNul(const QString& text)
{
  if (!text.contains(QChar(0)))
    return text;
  QString lesbar = text;
  return lesbar.replace(QChar(0), QChar::ReplacementCharacter);
}
} // namespace

TProtokoll::TProtokoll(noxProtokollTyp protokollTyp, const QString& titel) : fProtokollTyp(protokollTyp), fTitel(titel)
{}

void TProtokoll::Add(const QString& line, bool onlyOnce)
{
  if (onlyOnce && fLines.contains(line))
    return;
  fLines.append(line);
}

void TProtokoll::RaiseFehlerlevel(std::uint8_t level)
{
  if (level > fFehlerlevel)
    fFehlerlevel = level;
}

QString TProtokoll::Meldung() const
{
  if (fFehlerlevel >= noxFehlerlevelFehler)
    return fMeldung + kCrLf + fFehlergrund;
  return fMeldung;
}

QString TProtokoll::Text() const
{
  return fLines.join(QLatin1Char('\n'));
}

void TProtokoll::SetText(const QString& text)
{
  QString normalized = text;
  normalized.replace(kCrLf, QStringLiteral("\n"));
  fLines = normalized.isEmpty() ? QStringList() : normalized.split(QLatin1Char('\n'));
}

void TProtokoll::SetFehlergrund(const QString& grund)
{
  fFehlergrund = grund;
  Add(grund, true);
}

void TProtokoll::SaveToDB(TnoxGlobals& session)
{
  if (fProtokollID == 0) {
    TProtokollStrom strom(session, *this);
    strom.Finish();
    return;
  }
  session.Run(QStringLiteral("UPDATE Protokoll SET ProtokollTyp = ?, Titel = ?, Protokoll = ?, Meldung = ?, "
                             "Fehlerlevel = ? WHERE ProtokollID = ?"),
              {static_cast<int>(fProtokollTyp), OhneNul(fTitel), OhneNul(fLines.join(kCrLf)), OhneNul(fMeldung),
               static_cast<int>(fFehlerlevel), fProtokollID});
}

// The row goes by COPY: the log of an import runs to megabytes, which COPY takes as it comes, where
// a statement would carry it whole as one escaped literal.
TProtokollStrom::TProtokollStrom(TnoxGlobals& session, TProtokoll& protokoll) : fProtokoll(protokoll)
{
  fPuffer.reserve(kProtokollStueck + kProtokollStueck / 2);
  Versuchen([&] {
    // The key is drawn first, so a row another workstation inserts at the same moment can never be
    // mistaken for this entry's.
    fID = ExecSQL(session, QStringLiteral("SELECT nextval(pg_get_serial_sequence('protokoll', 'protokollid'))"));
    fCopy = std::make_unique<TCopyIn>(
        session, QStringLiteral(
                     "COPY Protokoll (ProtokollID, ProtokollTyp, Titel, Protokoll, Meldung, Fehlerlevel) FROM STDIN"));
  });
  fPuffer += QByteArray::number(fID) + '\t' + QByteArray::number(static_cast<int>(protokoll.fProtokollTyp)) + '\t'
             + CopyText(OhneNul(protokoll.fTitel)) + '\t';
  for (const QString& line : protokoll.fLines)
    Add(line);
}

TProtokollStrom::~TProtokollStrom() = default;

void TProtokollStrom::Add(const QString& line)
{
  if (fFehler)
    return;
  // the lines of the text end in CR LF, the last one without
  if (!fErsteZeile)
    fPuffer.append("\\r\\n", 4);
  fErsteZeile = false;
  AppendCopyText(fPuffer, OhneNul(line));
  if (fPuffer.size() >= kProtokollStueck)
    Senden();
}

void TProtokollStrom::Finish()
{
  fPuffer += '\t' + CopyText(OhneNul(fProtokoll.fMeldung)) + '\t'
             + QByteArray::number(static_cast<int>(fProtokoll.fFehlerlevel)) + '\n';
  Senden();
  Versuchen([this] { fCopy->Finish(); });
  fCopy.reset();
  fFehler.Werfen();
  fProtokoll.fProtokollID = fID;
}

void TProtokollStrom::Senden()
{
  Versuchen([this] { fCopy->Send(fPuffer); });
  fPuffer.resize(0);
}

template <typename Schritt>
void TProtokollStrom::Versuchen(Schritt&& schritt)
{
  // a failed COPY has already been ended; one still open is aborted
  if (!fFehler.Versuchen(std::forward<Schritt>(schritt)))
    fCopy.reset();
}
