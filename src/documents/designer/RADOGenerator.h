#pragma once
// The starting templates and generated templates of the definition editor: the texts the XML, JSON
// and XLSX outputs read, made from the columns a statement returns, and the starting texts of the
// filter and variable pages. Also the statements the editor tries a definition with. Plain text
// routines, so the editor and its tests share them.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QSqlField;
class QSqlRecord;
struct TXLSXSettings;

// What a template says about a result column.
enum class TRADOSpaltenArt { Integer, Boolean, Float, Datum, DatumZeit, Text };

struct TRADOSpalte
{
  QString Name;
  TRADOSpaltenArt Art = TRADOSpaltenArt::Text;
};

// The kind of a column of the session's result: integers, Boolean, binary floating point and the
// money type as numbers; exact decimals, GUIDs, times and every text as text (a GUID is no number).
TRADOSpaltenArt RADOSpaltenArt(const QSqlField& field);
QList<TRADOSpalte> RADOSpalten(const QSqlRecord& record);

// "Template erzeugen" of the XML page: header rows and one data cell per column.
QStringList RADOXMLTemplate(const QList<TRADOSpalte>& spalten);
// The XML template a ticked "Template verwenden" starts with.
QStringList RADOXMLStartTemplate();
// "Template" of the JSON page: one field per column with its data type.
QStringList RADOJsonTemplate(const QList<TRADOSpalte>& spalten);
// The XLSX layout a ticked XLSX output starts with.
QStringList RADOXLSXStartTemplate();
// "XLSX erzeugen": the layout of the wizard's choices over the columns; `name` is the definition's
// name (page header and title of the formatted table).
QStringList RADOXLSXTemplate(const QList<TRADOSpalte>& spalten, const TXLSXSettings& settings, const QString& name);
// The filter definition a ticked "Erweiterte Filterung aktivieren" starts with.
QStringList RADOFilterStartTemplate();
// The variables text a ticked "Variablen verwenden" starts with.
QStringList RADOVarsStartTemplate();

// The parts of a context definition as the editor shows them.
struct TRADOStatementTeile
{
  QString Table;
  QString Select;
  QString Where;
  QString GroupBy;
  QString OrderBy;
};
// The statement of a context definition a test run executes: "SELECT <list or *> FROM <table>
// WHERE 1=1" with the condition bracketed and the GROUP BY and ORDER BY lists given.
QString RADOTestStatement(const TRADOStatementTeile& teile);
// The same statement in the form the generators and the report designer read (leading blank).
QString RADODesignerStatement(const TRADOStatementTeile& teile);

// The tested SQL of the filter page: the dialog's condition `dialogWhere` put into the free
// statement (at "[filter]" when it has one, else joined with its own condition), then each
// "[filter.<name>]" placeholder with a value replaced by the value `valueOf` gives.
QString RADOGefilterteSQL(const QString& sql, const QString& dialogWhere,
                          const std::function<QString(const QString& name)>& valueOf);

// The next free "Neuer Export (n)" of folder `folderID`: n counts from the number of stored
// definitions + 1 upwards until the name is not taken in the folder.
QString RADONeuerExportName(int folderID);
