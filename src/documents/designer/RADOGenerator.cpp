/*
 * Builds the XML, JSON and XLSX template texts, the starting texts of the editor's pages and the
 * statements used to try out a definition. RADOSpalten turns the fields of a result into name and
 * kind pairs, and the generators walk that list in column order to write one text line per
 * element. Each generator returns plain lines without line breaks, which the caller joins.
 * RADOXLSXTemplate opens the document itself and hands over to one of two layout helpers, which
 * close it. Apart from RADONeuerExportName, which queries the database, the routines depend on
 * their arguments alone and keep no state between calls.
 */
#include "documents/designer/RADOGenerator.h"

#include "documents/engine/GRIMStatement.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/export/XLSXSettings.h"

#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>

namespace {

// Type numbers of the server's catalogue for the result columns a template distinguishes.
enum : int {
  // RADOSpaltenArt compares these numbers with the type number a field reports. A type that is
  // missing here is not an error: it ends up as Text as long as its number is above zero.
  kBool = 16,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kMoney = 790,
  kDate = 1082,
  kTimestamp = 1114,
  kTimestampTz = 1184,
};

QString Quoted(const QString& text)
{
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Decides which columns of the simple layout may carry a sum. Exact decimals arrive here as Text
// from RADOSpaltenArt, so they get no SUM footer.
bool IsNumber(TRADOSpaltenArt art)
{
  return art == TRADOSpaltenArt::Integer || art == TRADOSpaltenArt::Float;
}

// The cell format of a column in the XLSX layout; empty without automatic formatting.
QString XLSXFormat(TRADOSpaltenArt art, const TXLSXSettings& settings)
{
  // The callers put the returned attribute between blanks, so an empty string still leaves a
  // well-formed element.
  if (!settings.AutoFormat)
    return QString();
  switch (art) {
  case TRADOSpaltenArt::Integer: return QStringLiteral("format=\"integer\"");
  case TRADOSpaltenArt::Float:
    // The currency choice applies to Float columns alone; an Integer column keeps the integer
    // format even when Currency is set.
    return settings.Currency ? QStringLiteral("format=\"currency\"") : QStringLiteral("format=\"float\"");
  case TRADOSpaltenArt::Datum:
  case TRADOSpaltenArt::DatumZeit: return QStringLiteral("format=\"datetime\"");
  default: return QStringLiteral("format=\"text\"");
  }
}

// Writes the layout in which the workbook formats itself: one field line per column, in the order
// of the result. The outer template element is opened by RADOXLSXTemplate and closed here, so the
// two must be changed together.
QStringList XLSXEinfach(const QList<TRADOSpalte>& spalten, const TXLSXSettings& settings)
{
  QStringList lines;
  lines << QStringLiteral(" <workbook format=\"auto\" worksheet=\"") + settings.WorksheetName.trimmed()
               + QStringLiteral("\" table=\"") + settings.TableName.trimmed() + QStringLiteral("\">")
        << QStringLiteral("  <fields>");
  for (qsizetype i = 0; i < spalten.size(); ++i) {
    const TRADOSpalte& spalte = spalten.at(i);
    QString text = XLSXFormat(spalte.Art, settings);
    // The row count takes the first column and wins over a sum there. With columns Nr (Integer)
    // and Betrag (Float) and both choices set, Nr gets ROWS and Betrag gets SUM; without the
    // count, Nr gets SUM as well.
    if (settings.Anzahl && i == 0)
      text += QStringLiteral(" footer=\"ROWS\"");
    else if (settings.Summen && IsNumber(spalte.Art))
      text += QStringLiteral(" footer=\"SUM\"");
    lines << QStringLiteral("      <field name=\"") + spalte.Name + QStringLiteral("\" ") + text
                 + QStringLiteral(" caption =\"") + spalte.Name + QStringLiteral("\" visible=\"true\"/>");
  }
  lines << QStringLiteral("    </fields>") << QStringLiteral(" </workbook>") << QStringLiteral("</template>");
  return lines;
}

// Writes the fully laid out worksheet in the fixed order header, data, footer. The three parts
// hold one cell per shown column and must leave out the same column, or the captions and sums
// would stand over and under the wrong values. Like XLSXEinfach it ends with the closing tag of
// the template element that RADOXLSXTemplate opened.
QStringList XLSXFormatiert(const QList<TRADOSpalte>& spalten, const TXLSXSettings& settings, const QString& name)
{
  const bool g1 = settings.GroupWorksheets;
  const bool g2 = settings.GroupWorksheet;
  // Without grouping inside the worksheet the heading field is ignored, and an empty name makes
  // ohneKopf accept each column.
  const QString kopf = g2 ? settings.WorksheetHeaderField : QString();
  // True for a column that stays in the table. The heading field is shown in a row of its own
  // above the group, so it is dropped from the table; the comparison ignores case, so a setting
  // "kunde" removes the column "Kunde".
  const auto ohneKopf = [&](const TRADOSpalte& spalte) {
    return kopf.isEmpty() || spalte.Name.compare(kopf, Qt::CaseInsensitive) != 0;
  };
  QStringList lines;
  lines << QStringLiteral(" <workbook>");
  lines << (g1 ? QStringLiteral(" <worksheets group=\"") + settings.WorksheetsGroupField + QStringLiteral("\">")
               : QStringLiteral(" <worksheets>"));
  lines << (g2 ? QStringLiteral("  <worksheet group=\"") + settings.WorksheetGroupField + QStringLiteral("\">")
               : QStringLiteral("  <worksheet>"));
  // With one worksheet per group the sheet is named by the content of a field; otherwise it gets
  // the fixed name from the settings.
  lines << (g1 ? QStringLiteral("    <field>") + settings.WorksheetsGroupNameField + QStringLiteral("</field>")
               : QStringLiteral("    <name>") + settings.WorksheetName + QStringLiteral("</name>"));
  // The ampersands are escaped because the line is XML text; once parsed, the footer codes read
  // &D, &P and &N.
  lines << QStringLiteral("    <pageheader>") + name + QStringLiteral("</pageheader>")
        << QStringLiteral("    <pagefooter>ausgedruckt am &amp;D - &amp;P von &amp;N</pagefooter>");
  lines << QStringLiteral("    <header>") << QStringLiteral("     <rows>")
        << (g2 ? QStringLiteral("      <row style=\"h1\" repeat=\"false\">")
               : QStringLiteral("      <row style=\"h1\">"))
        << QStringLiteral("       <cells>") << QStringLiteral("        <cell text=\"") + name + QStringLiteral("\"/>")
        << QStringLiteral("       </cells>") << QStringLiteral("      </row>");
  // When the worksheet is grouped, the title row and this caption row are marked as not repeating,
  // while the row with the group's heading field below is marked as repeating.
  lines << QStringLiteral("      <row color=\"#cceeff\" border=\"bottom\" height=\"50\" style=\"h3\"")
               + (g2 ? QStringLiteral(" repeat=\"false\">") : QStringLiteral(">"))
        << QStringLiteral("       <cells>");
  for (const TRADOSpalte& spalte : spalten)
    if (ohneKopf(spalte))
      lines << QStringLiteral("        <cell text=\"") + spalte.Name + QStringLiteral("\"/>");
  lines << QStringLiteral("       </cells>") << QStringLiteral("      </row>");
  if (g2)
    lines << QStringLiteral("      <row style=\"h3\" repeat=\"true\">") << QStringLiteral("       <cells>")
          << QStringLiteral("        <cell field=\"") + kopf + QStringLiteral("\"/>")
          << QStringLiteral("       </cells>") << QStringLiteral("      </row>");
  lines << QStringLiteral("     </rows>") << QStringLiteral("    </header>")
        << (settings.TableName.isEmpty()
                ? QStringLiteral("    <data>")
                : QStringLiteral("    <data tablename=\"") + settings.TableName + QStringLiteral("\">"))
        << QStringLiteral("     <rows>")
        << QStringLiteral("       <row oddcolor=\"#eeffee\" height=\"20\" valign=\"center\">")
        << QStringLiteral("       <cells>");
  // Marks the first column that is shown, not the first of the list. With Kunde, Nr, Betrag and
  // the heading field Kunde, the width goes to Nr.
  bool erste = true;
  for (const TRADOSpalte& spalte : spalten) {
    if (!ohneKopf(spalte))
      continue;
    QString format = XLSXFormat(spalte.Art, settings);
    // A width of 0 or less means no setting, and the attribute is left out.
    if (erste && settings.Col1Width > 0)
      format += QStringLiteral(" width=\"") + QString::number(settings.Col1Width) + QLatin1Char('"');
    erste = false;
    lines << QStringLiteral("        <cell field=\"") + spalte.Name + QStringLiteral("\" ") + format
                 + QStringLiteral("/>");
  }
  lines << QStringLiteral("       </cells>") << QStringLiteral("       </row>") << QStringLiteral("      </rows>")
        << QStringLiteral("   </data>");
  lines << QStringLiteral("   <footer>") << QStringLiteral("     <rows>")
        << QStringLiteral("      <row border=\"top\" color=\"ddddff\">") << QStringLiteral("       <cells>");
  // Set again because the data loop has used it up; the footer needs its own search for the first
  // shown column.
  erste = true;
  for (const TRADOSpalte& spalte : spalten) {
    if (!ohneKopf(spalte))
      continue;
    // The footer names its cells in lower case, while the data cells above keep the spelling of
    // the result.
    const QString c = spalte.Name.toLower();
    const QString anfang = QStringLiteral("        <cell fieldname=\"") + c + QLatin1Char('"');
    // As in the simple layout the row count comes first, so a numeric first column shows the
    // number of rows instead of its sum. A column with neither still gets a cell, which keeps the
    // later sums under their columns.
    if (erste && settings.Anzahl)
      lines << anfang + QStringLiteral(" formula=\"ROWS([#ABOVE])\" format=\"integer\"/>");
    else if (settings.Summen && spalte.Art == TRADOSpaltenArt::Integer)
      lines << anfang + QStringLiteral(" formula=\"SUM([#ABOVE])\" format=\"integer\"/>");
    else if (settings.Summen && spalte.Art == TRADOSpaltenArt::Float)
      lines << anfang + QStringLiteral(" formula=\"SUM([#ABOVE])\" format=\"")
                   + (settings.Currency ? QStringLiteral("currency") : QStringLiteral("float"))
                   + QStringLiteral("\"/>");
    else
      lines << anfang + QStringLiteral("/>");
    erste = false;
  }
  lines << QStringLiteral("       </cells>") << QStringLiteral("     </row>");
  if (settings.ExtraFooterRow)
    lines << QStringLiteral("     <row/>");
  lines << QStringLiteral("    </rows>") << QStringLiteral("   </footer>") << QStringLiteral("   </worksheet>")
        << QStringLiteral("  </worksheets>") << QStringLiteral(" </workbook>") << QStringLiteral("</template>");
  return lines;
}

} // namespace

// Looks at the catalogue number first and at the value type of the field second. The order matters
// for types whose value type says less than the number: an exact decimal has a positive number
// that is not listed, so it becomes Text before its value type is looked at.
TRADOSpaltenArt RADOSpaltenArt(const QSqlField& field)
{
  switch (field.typeID()) {
  case kInt2:
  case kInt4:
  case kInt8:
  case kOid: return TRADOSpaltenArt::Integer;
  case kBool: return TRADOSpaltenArt::Boolean;
  case kFloat4:
  case kFloat8:
  case kMoney: return TRADOSpaltenArt::Float;
  case kDate: return TRADOSpaltenArt::Datum;
  case kTimestamp:
  case kTimestampTz: return TRADOSpaltenArt::DatumZeit;
  default: break;
  }
  if (field.typeID() > 0)
    return TRADOSpaltenArt::Text; // exact decimals, GUIDs, times, texts
  // a result without catalogue numbers: by the value type alone
  switch (field.metaType().id()) {
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong: return TRADOSpaltenArt::Integer;
  case QMetaType::Bool: return TRADOSpaltenArt::Boolean;
  case QMetaType::Double:
  case QMetaType::Float: return TRADOSpaltenArt::Float;
  case QMetaType::QDate: return TRADOSpaltenArt::Datum;
  case QMetaType::QDateTime: return TRADOSpaltenArt::DatumZeit;
  default: return TRADOSpaltenArt::Text;
  }
}

// Keeps the order and number of the result's columns, so position i of the list is column i of the
// record. An empty record gives an empty list, and the generators then write a template without
// fields.
QList<TRADOSpalte> RADOSpalten(const QSqlRecord& record)
{
  QList<TRADOSpalte> spalten;
  for (int i = 0; i < record.count(); ++i)
    spalten.append({record.fieldName(i), RADOSpaltenArt(record.field(i))});
  return spalten;
}

// Each column becomes a data cell that shows the name as the statement spells it and reads the
// field in lower case: KundeNr gives the name "KundeNr" and the field "kundenr". The header row is
// fixed example content.
QStringList RADOXMLTemplate(const QList<TRADOSpalte>& spalten)
{
  QStringList lines = {QStringLiteral("<template name=\"EXPORT\">"),
                       QStringLiteral(" <header>"),
                       QStringLiteral("  <rows name=\"INFO\">"),
                       QStringLiteral("  <row>"),
                       QStringLiteral("   <cells>"),
                       QStringLiteral("    <cell name=\"Verleih\" value=\"Verleihname\"/>"),
                       QStringLiteral("    <cell name=\"Sender\" value=\"Mirandol\"/>"),
                       QStringLiteral("   </cells>"),
                       QStringLiteral("   </row>"),
                       QStringLiteral("  </rows>"),
                       QStringLiteral(" </header>"),
                       QStringLiteral(" <data>"),
                       QStringLiteral("  <rows name=\"ROWS\">"),
                       QStringLiteral("   <row name=\"ROW\">"),
                       QStringLiteral("     <cells>")};
  for (const TRADOSpalte& spalte : spalten)
    lines << QStringLiteral("           <cell name=") + Quoted(spalte.Name) + QStringLiteral(" field=")
                 + Quoted(spalte.Name.toLower()) + QStringLiteral("/>");
  lines << QStringLiteral("     </cells>") << QStringLiteral("   </row>") << QStringLiteral("  </rows>")
        << QStringLiteral(" </data>") << QStringLiteral("</template>");
  return lines;
}

QStringList RADOXMLStartTemplate()
{
  // the header and the data each hold one row of two empty cells; only the data row is named
  const auto zeilen = [](const QString& rows, const QString& row, const QString& zelle) -> QStringList {
    // The return type is spelled out on the lambda because a braced list alone gives the compiler
    // no type to deduce. The cell line is passed in ready-made since its indentation differs
    // between header and data.
    return {QStringLiteral("  <rows name=\"%1\">").arg(rows),
            QStringLiteral("   ") + row,
            QStringLiteral("    <cells>"),
            zelle,
            zelle,
            QStringLiteral("    </cells>"),
            QStringLiteral("   </row>"),
            QStringLiteral("  </rows>")};
  };
  return QStringList{QStringLiteral("<template name=\"Export\">"), QStringLiteral(" <header>")}
         + zeilen(QStringLiteral("Header"), QStringLiteral("<row>"), QStringLiteral("     <cell/>"))
         + QStringList{QStringLiteral(" </header>"), QStringLiteral(" <data>")}
         + zeilen(QStringLiteral("Rows"), QStringLiteral("<row name=\"Row\">"), QStringLiteral("      <cell/>"))
         + QStringList{QStringLiteral(" </data>"), QStringLiteral("</template>")};
}

QStringList RADOJsonTemplate(const QList<TRADOSpalte>& spalten)
{
  QStringList lines = {QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<template version=\"1\">"),
                       QStringLiteral("  <fields>")};
  for (const TRADOSpalte& spalte : spalten) {
    QString typ;
    // There is no default branch: a kind added to TRADOSpaltenArt would leave typ empty and write
    // an empty datatype until it gets its own case here.
    switch (spalte.Art) {
    case TRADOSpaltenArt::Integer: typ = QStringLiteral("integer"); break;
    case TRADOSpaltenArt::Boolean: typ = QStringLiteral("boolean"); break;
    case TRADOSpaltenArt::Float: typ = QStringLiteral("float"); break;
    case TRADOSpaltenArt::Datum: typ = QStringLiteral("date"); break;
    case TRADOSpaltenArt::DatumZeit: typ = QStringLiteral("datetime"); break;
    case TRADOSpaltenArt::Text: typ = QStringLiteral("string"); break;
    }
    lines << QStringLiteral("      <field name=") + Quoted(spalte.Name) + QStringLiteral(" datatype=") + Quoted(typ)
                 + QStringLiteral(" jsonname =") + Quoted(spalte.Name) + QStringLiteral(" visible=\"true\"/>");
  }
  lines << QStringLiteral("  </fields>") << QStringLiteral("</template>");
  return lines;
}

QStringList RADOXLSXStartTemplate()
{
  return {QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), QStringLiteral("<template version=\"1\">"),
          QStringLiteral("<workbook format=\"auto\"/>"), QStringLiteral("</template>")};
}

QStringList RADOXLSXTemplate(const QList<TRADOSpalte>& spalten, const TXLSXSettings& settings, const QString& name)
{
  QStringList lines = {QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<template version=\"1\">")};
  // Any TabelleArt other than 0 gives the formatted layout. Only that one uses the definition's
  // name. Both helpers add the closing template tag, so nothing may be appended after this line.
  lines << (settings.TabelleArt == 0 ? XLSXEinfach(spalten, settings) : XLSXFormatiert(spalten, settings, name));
  return lines;
}

QStringList RADOFilterStartTemplate()
{
  QStringList lines = {QStringLiteral("<FILTERFORM>"), QStringLiteral(" <GROUPS>"), QStringLiteral("  <GROUP>"),
                       QStringLiteral("    <CAPTION>Neue Gruppe</CAPTION>"), QStringLiteral("    <FILTERS>")};
  // The two filters are empty forms to fill in; they differ in their id alone.
  for (const char* id : {"1", "2"})
    lines << QStringLiteral("     <FILTER id=\"") + QLatin1String(id) + QStringLiteral("\">")
          << QStringLiteral("      <CAPTION></CAPTION>") << QStringLiteral("      <FIELD></FIELD>")
          << QStringLiteral("      <TYPE></TYPE>") << QStringLiteral("      <MANDATORY>0</MANDATORY>")
          << QStringLiteral("      <ISPARAM>0</ISPARAM>") << QStringLiteral("     </FILTER>");
  lines << QStringLiteral("    </FILTERS>") << QStringLiteral("  </GROUP>") << QStringLiteral(" </GROUPS>")
        << QStringLiteral(" <PRESETS>") << QStringLiteral("  <PRESET>") << QStringLiteral("   <FILTERS>")
        << QStringLiteral("   </FILTERS>") << QStringLiteral("  </PRESET>") << QStringLiteral(" </PRESETS>")
        << QStringLiteral("</FILTERFORM>");
  return lines;
}

QStringList RADOVarsStartTemplate()
{
  return {QStringLiteral("<vars>"), QStringLiteral(" <var name=\"\" field =\"\" function=\"\" type=\"string\"/>"),
          QStringLiteral("</vars>")};
}

// The constant condition 1=1 lets the user's condition follow with AND, so no case without a WHERE
// is needed. Table T with the condition a=1 OR b=2 gives SELECT * FROM T WHERE 1=1 AND (a=1 OR
// b=2). The table name is inserted as given and must not be empty.
QString RADOTestStatement(const TRADOStatementTeile& teile)
{
  QString sql = QStringLiteral("SELECT ") + (teile.Select.trimmed().isEmpty() ? QStringLiteral("*") : teile.Select)
                + QStringLiteral(" FROM ") + teile.Table + QStringLiteral(" WHERE 1=1 ");
  // The brackets keep an OR in the user's condition together; parts that hold nothing but blanks
  // count as absent here and below.
  if (!teile.Where.trimmed().isEmpty())
    sql += QStringLiteral(" AND (") + teile.Where + QLatin1Char(')');
  if (!teile.GroupBy.trimmed().isEmpty())
    sql += QStringLiteral(" GROUP BY ") + teile.GroupBy;
  if (!teile.OrderBy.trimmed().isEmpty())
    sql += QStringLiteral(" ORDER BY ") + teile.OrderBy;
  return sql;
}

QString RADODesignerStatement(const TRADOStatementTeile& teile)
{
  return QLatin1Char(' ') + RADOTestStatement(teile);
}

QString RADOGefilterteSQL(const QString& sql, const QString& dialogWhere,
                          const std::function<QString(const QString& name)>& valueOf)
{
  QString result;
  // A marker decides the place of the dialog's condition; without one the statement is taken
  // apart, so that the condition lands before GROUP BY and ORDER BY instead of at the end.
  if (HasFilterMarker(sql)) {
    result = ReplaceFilterMarker(sql, dialogWhere);
  } else {
    QString select;
    QString where;
    QString orderBy;
    QString groupBy;
    // SplitSQL hands back ORDER BY before GROUP BY, while the loop below joins them in the order
    // SQL demands. The parts are joined by a blank alone, so each has to bring its own keyword.
    SplitSQL(sql, select, where, orderBy, groupBy);
    where = CombineWhere(where, dialogWhere);
    result = select;
    for (const QString* part : {&where, &groupBy, &orderBy})
      if (!part->isEmpty())
        result += QLatin1Char(' ') + *part;
  }
  // Runs last, so placeholders inside the dialog's condition are filled in as well as those of the
  // statement.
  return ReplaceFilterParams(result, valueOf);
}

QString RADONeuerExportName(int folderID)
{
  // The count spans the definitions of all folders and is just a starting point. With 7 stored
  // definitions the search starts at 8, and if the folder already has "Neuer Export (8)" it goes
  // on to 9. The name is not reserved: it is taken once the new definition is saved.
  int n = ExecSQL(QStringLiteral("SELECT COUNT(RADOQueryID) + 1 FROM RADOQuery"));
  // names are unique within a folder (any case): the first free number from there on
  while (ExecSQL(QStringLiteral("SELECT COUNT(*) FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName = ?"),
                 {folderID, QStringLiteral("Neuer Export (%1)").arg(n)})
         > 0)
    ++n;
  return QStringLiteral("Neuer Export (%1)").arg(n);
}
