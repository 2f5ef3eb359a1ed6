#include "framework/db/ProtokollClassUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgCopy.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlQuery>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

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

void TProtokoll::SaveToDB()
{
  SaveToDB(*noxGlobals);
}

void TProtokoll::SaveToDB(TnoxGlobals& session)
{
  const QString text = fLines.join(kCrLf);
  if (fProtokollID == 0) {
    // The key is drawn first, so a row another workstation inserts at the same moment can never be
    // mistaken for this entry's. The row goes by COPY: the log of an import runs to megabytes,
    // which COPY takes as it is, where a statement would carry it as an escaped literal.
    const int id =
        ExecSQL(session, QStringLiteral("SELECT nextval(pg_get_serial_sequence('protokoll', 'protokollid'))"));
    const QByteArray row = QByteArray::number(id) + '\t' + QByteArray::number(static_cast<int>(fProtokollTyp)) + '\t'
                           + CopyText(fTitel) + '\t' + CopyText(text) + '\t' + CopyText(fMeldung) + '\t'
                           + QByteArray::number(static_cast<int>(fFehlerlevel)) + '\n';
    CopyFromStdin(session,
                  QStringLiteral("COPY Protokoll (ProtokollID, ProtokollTyp, Titel, Protokoll, Meldung, Fehlerlevel) "
                                 "FROM STDIN"),
                  row);
    fProtokollID = id;
    return;
  }
  session.Run(QStringLiteral("UPDATE Protokoll SET ProtokollTyp = ?, Titel = ?, Protokoll = ?, Meldung = ?, "
                             "Fehlerlevel = ? WHERE ProtokollID = ?"),
              {static_cast<int>(fProtokollTyp), fTitel, text, fMeldung, static_cast<int>(fFehlerlevel), fProtokollID});
}
