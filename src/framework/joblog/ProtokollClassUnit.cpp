/*
 * Gathers the lines, message, error reason and error level of a job in memory and stores them as
 * one row. The lines are a list, joined with LF for display and CRLF for the database. SaveToDB
 * may be called repeatedly: the first call inserts and keeps the key, later calls update that row.
 */
#include "framework/joblog/ProtokollClassUnit.h"

#include "framework/db/noxGlobalsUnit.h"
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
  // The level can rise but not fall: after 2, a call with 1 leaves 2.
  if (level > fFehlerlevel)
    fFehlerlevel = level;
}

QString TProtokoll::Meldung() const
{
  // Below the error level the reason stays out of the message, though SetFehlergrund has already
  // put it among the lines.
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
  // Splitting an empty text would give one empty line, so it is turned into an empty list instead.
  fLines = normalized.isEmpty() ? QStringList() : normalized.split(QLatin1Char('\n'));
}

void TProtokoll::SetFehlergrund(const QString& grund)
{
  fFehlergrund = grund;
  Add(grund, true);
}

void TProtokoll::SaveToDB()
{
  // The key comes back from the insert itself, so a row another workstation inserts at the same
  // moment can never be mistaken for this entry's.
  const QVariantList values{static_cast<int>(fProtokollTyp), fTitel, fLines.join(kCrLf), fMeldung,
                            static_cast<int>(fFehlerlevel)};
  // Key 0 marks an entry without a row yet.
  if (fProtokollID == 0) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("INSERT INTO Protokoll (ProtokollTyp, Titel, Protokoll, Meldung, Fehlerlevel) "
                                       "VALUES (?, ?, ?, ?, ?) RETURNING ProtokollID"),
                        values);
    if (!query.next())
      throw ENoxError(QStringLiteral("Der Protokolleintrag wurde nicht angelegt."));
    fProtokollID = query.value(0).toInt();
    return;
  }
  QVariantList params = values;
  params.append(fProtokollID);
  noxGlobals->Run(QStringLiteral("UPDATE Protokoll SET ProtokollTyp = ?, Titel = ?, Protokoll = ?, Meldung = ?, "
                                 "Fehlerlevel = ? WHERE ProtokollID = ?"),
                  params);
}
