#pragma once
// The spreadsheet writer of the query engine: the rows of the running definition's export
// statement (TGRIMData::RADOExportQuery) laid out by the definition's XML layout into a workbook.
//
//   <template><workbook>
//     <worksheets group="VerleihID">            a new sheet whenever VerleihID changes
//       <worksheet group="TheaterID">           a new block (footer, header) whenever TheaterID changes
//         <name>Kino</name>  <field>Verleih</field>  <pageheader>&amp;CKinos</pageheader>
//         <header repeat="false"><rows><row style="h3" beginprinttitle="true"><cells>
//           <cell text="Kino"/><cell text="Besucher" width="3000"/></cells></row></rows></header>
//         <data name="Daten" tablename="Tabelle"><rows><row oddcolor="#EEEEEE"><cells>
//           <cell field="Theater"/><cell field="Besucher" name="Besucher"/></cells></row></rows></data>
//         <footer><rows><row border="top"><cells>
//           <cell text="Summe"/><cell formula="SUM([#above])" format="integer"/></cells></row></rows></footer>
//   </worksheet></worksheets></workbook></template>
//
// A `workbook` with a `format` attribute is replaced by the default layout that CreateFormatAuto
// makes from the fields (one column per field, a caption row, optional footer functions).
//
// The interpreter fills a TWorkbookModel that the new-workbook writer (libxlsxwriter) or, with a
// template workbook, the template merger saves. There is no formula parser: formulas are written
// as text after their placeholders are resolved, with a check of brackets and quotes. Column
// widths are estimated from the texts (QFontMetrics, factor 1.1) where a GUI is running.

#include "documents/outputs/SheetModel.h"

#include <QtCore/QString>

#include <utility>
#include <vector>

// One element of the layout document: its attributes, its own text and its child elements.
struct TLayoutElement
{
  QString Name;
  std::vector<std::pair<QString, QString>> Attributes;
  QString Text;
  std::vector<TLayoutElement> Children;

  // The first child of that name (names compared with case), or nullptr.
  const TLayoutElement* Child(QStringView name) const;
  TLayoutElement* Child(QStringView name);
  bool HasAttribute(QStringView name) const;
  QString Attribute(QStringView name) const;
  void SetAttribute(const QString& name, const QString& value);
  TLayoutElement& Add(const QString& name);

  // Reads a layout text; raises ENoxError (German) when it is no well-formed XML.
  static TLayoutElement Parse(const QString& xml);
};

class TFlexcellData
{
public:
  // Writes the workbook `outfilename` (replacing it only by a complete file) from the layout
  // `xmlspec` and the export rows; starts from the workbook `templatefilename` when it is not
  // empty. Raises ENoxError with the German reason; nothing is written then.
  void ExportXLSX(const QString& xmlspec, const QString& outfilename, const QString& templatefilename);

  // Replaces `document` (a parsed layout whose workbook asks for `format`) by the default layout
  // made from the export rows' fields and the workbook's `fields` list.
  void CreateFormatAuto(TLayoutElement& document);
};

// Registers the writer as the export run's XLSX step; called once by the documents area's install.
void InstallFlexcellData();
