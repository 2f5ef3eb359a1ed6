/*
 * Holds one filter as plain values and converts it to and from XML. The constructor and Read both
 * store SQL through SetSQL, so line breaks are treated alike on each path. KeepCRLF must be set
 * before the text arrives, because changing it later leaves the stored SQL as it is.
 */
#include "framework/filter/TMenuFilter.h"

#include "framework/db/noxFunctions.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

TMenuFilter::TMenuFilter(const QString& aCaption, const QString& aSql, QAction* aLadenMenuItem,
                         QAction* aSpeichernMenuItem, int aID, int aExtid, bool aKeepCRLF)
    : fId(aID), fCaption(aCaption), fExtID(aExtid), fKeepCRLF(aKeepCRLF), fLadenMenuItem(aLadenMenuItem),
      fSpeichernMenuItem(aSpeichernMenuItem)
{
  // Called in the body because SetSQL reads fKeepCRLF, which the initialisers have set by then.
  SetSQL(aSql);
}

bool TMenuFilter::Compare(const TMenuFilter& other) const
{
  // Info texts, menu items and the line break flag do not count.
  return fSql.compare(other.fSql, Qt::CaseInsensitive) == 0 && fCaption == other.fCaption && fId == other.fId
         && fExtID == other.fExtID;
}

void TMenuFilter::SetSQL(const QString& value)
{
  fSql = fKeepCRLF ? value : LineBreaksToBlanks(value);
}

QString TMenuFilter::SQLWhere() const
{
  QString statement, where, orderBy, groupBy;
  SplitSQL(fSql, statement, where, orderBy, groupBy);
  // The SQL is split anew on each call, so the result follows the last SetSQL.
  return where;
}

void TMenuFilter::Read(QXmlStreamReader& reader)
{
  // Only caption and SQL are emptied first; id, extid and infos keep their values when the element
  // lacks them.
  fCaption.clear();
  fSql.clear();
  while (reader.readNextStartElement()) {
    const QString name = reader.name().toString().toLower();
    // Reads up to the end tag, so the loop goes on with the next sibling; text in nested elements
    // is included. "info3" lands in fInfo[2], a number that cannot be parsed becomes 0, and
    // unknown names are dropped.
    const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    if (name == QLatin1String("caption"))
      fCaption = value;
    else if (name == QLatin1String("sql"))
      SetSQL(value);
    else if (name == QLatin1String("id"))
      fId = value.trimmed().toInt();
    else if (name == QLatin1String("extid"))
      fExtID = value.trimmed().toInt();
    else if (name.size() == 5 && name.startsWith(QLatin1String("info")) && name.at(4) >= QLatin1Char('1')
             && name.at(4) <= QLatin1Char('4') && !value.isEmpty())
      fInfo[name.at(4).digitValue() - 1] = value;
  }
}

void TMenuFilter::Write(QXmlStreamWriter& writer) const
{
  writer.writeStartElement(QStringLiteral("filter"));
  writer.writeTextElement(QStringLiteral("caption"), fCaption);
  writer.writeTextElement(QStringLiteral("sql"), fSql);
  writer.writeTextElement(QStringLiteral("id"), QString::number(fId));
  writer.writeTextElement(QStringLiteral("extid"), QString::number(fExtID));
  for (int i = 0; i < 4; ++i)
    if (!fInfo[i].isEmpty())
      writer.writeTextElement(QStringLiteral("info%1").arg(i + 1), fInfo[i]);
  writer.writeEndElement();
}

void TMenuFilter::Reset(int aIndex)
{
  fCaption = QStringLiteral("Filter %1").arg(aIndex);
  fSql.clear();
  fId = 0;
  fExtID = 0;
  for (QString& info : fInfo)
    info.clear();
  // The QPointer turns null when the action is deleted elsewhere, so a slot may outlive its menu
  // entries.
  if (fLadenMenuItem)
    fLadenMenuItem->setText(fCaption);
  if (fSpeichernMenuItem)
    fSpeichernMenuItem->setText(fCaption);
}
