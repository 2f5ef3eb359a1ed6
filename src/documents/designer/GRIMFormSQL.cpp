#include "documents/designer/GRIMFormSQL.h"

#include "documents/engine/GRIMQueryUnit.h"

#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QTextEdit>

namespace {

struct TWortliste
{
  QColor Farbe;
  QStringList Woerter;
};

const QList<TWortliste>& Wortlisten()
{
  static const QList<TWortliste> listen = {
      {QColor(0, 0, 255),
       {"SELECT", "FROM", "WHERE", "ORDER", "IS", "BY", "GROUP", "HAVING", "DESC", "ASC", "MIN", "MAX", "DISTINCT",
        "AS"}},
      {QColor(255, 0, 255),
       {"LEFT", "RIGHT", "ON", "AVG", "SUM", "COUNT", "NULL", "ISNULL", "YEAR", "MONTH", "QUARTER", "DAYOFYEAR", "DAY",
        "WEEK"}},
      {QColor(128, 128, 128), {"JOIN", "AND", "OR", "NOT", "(", ")", "=", ">", "<", "<=", ">=", "<>", "+", "-", "*"}},
  };
  return listen;
}

bool Trenner(QChar c)
{
  return c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

QString Feld(const QSqlRecord& row, const char* name)
{
  return row.value(QLatin1String(name)).toString();
}

} // namespace

QString RADOSQLAnzeigeText(const QSqlRecord& definition)
{
  if (definition.isEmpty())
    return QString();
  if (IsFreeStatementContext(definition.value(QStringLiteral("RADOContextID")).toInt()))
    return Feld(definition, "SQLNoContext");
  QStringList zeilen{QStringLiteral("SELECT"), Feld(definition, "SQLSelect"), QString(), QStringLiteral("FROM"),
                     Feld(definition, "RADOTable")};
  const std::pair<const char*, const char*> teile[] = {
      {"WHERE", "SQLWhere"}, {"GROUP BY", "SQLGroupBy"}, {"ORDER BY", "SQLOrderBy"}};
  for (const auto& [wort, feld] : teile) {
    const QString wert = Feld(definition, feld);
    if (wert.isEmpty())
      continue;
    zeilen << QString() << QString::fromLatin1(wort) << wert;
  }
  return zeilen.join(QLatin1Char('\n'));
}

QList<TRADOSQLFarbe> RADOSQLFarben(const QString& text)
{
  QList<TRADOSQLFarbe> farben;
  // Framed by one blank on each side. A coloured place is masked, so a shorter word of a later
  // list ("=" after "<=") does not colour part of it again; a place that stands inside a longer
  // word ("ON" in "MONTH") stays as it is, so the longer word is still found when its turn comes.
  QString suche = QLatin1Char(' ') + text + QLatin1Char(' ');
  for (const TWortliste& liste : Wortlisten()) {
    for (const QString& wort : liste.Woerter) {
      for (qsizetype pos = suche.indexOf(wort, 0, Qt::CaseInsensitive); pos >= 0;
           pos = suche.indexOf(wort, pos + wort.size(), Qt::CaseInsensitive)) {
        const qsizetype ende = pos + wort.size();
        if (!Trenner(suche.at(pos - 1)) || ende >= suche.size() || !Trenner(suche.at(ende)))
          continue;
        farben.append({static_cast<int>(pos - 1), static_cast<int>(wort.size()), liste.Farbe});
        suche.replace(pos, wort.size(), QString(wort.size(), QLatin1Char('#')));
      }
    }
  }
  return farben;
}

void RADOSQLAnzeigen(QTextEdit& box, const QString& text)
{
  // The document counts a line break as one position: the text is shown with "\n" breaks only.
  QString anzeige = text;
  anzeige.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box.setPlainText(anzeige);
  QTextCursor cursor(box.document());
  for (const TRADOSQLFarbe& farbe : RADOSQLFarben(anzeige)) {
    cursor.setPosition(farbe.Start);
    cursor.setPosition(farbe.Start + farbe.Length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(farbe.Farbe);
    cursor.mergeCharFormat(format);
  }
  QTextCursor anfang = box.textCursor();
  anfang.setPosition(0);
  box.setTextCursor(anfang);
}
