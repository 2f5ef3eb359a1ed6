#pragma once
// The XML writer of the query engine, over the rows of the running definition's export statement
// (TGRIMData::RADOExportQuery). Two shapes:
//
// - Plain (ExportXML): one element per row, one child per field named like the field in lower case,
//   values in en-US form (Boolean "1"/"0", floats "0.0#####", amounts "0.00##", dates
//   "yyyy-MM-dd", times "HH:mm:ss", date-times "yyyy-MM-ddTHH:mm:ss"); UTF-8 with byte-order mark
//   and CR LF line ends; with a schema the NULL fields are left out and an XSD describes the shape.
//
// - From a template (ExportXMLFromTemplate), an XML text stored with the definition:
//     <template name="Buchungen" [type="maccsbox7"] [xsi:noNamespaceSchemaLocation=".." xmlns:xsi=".."]>
//       <header><rows [name=".."] [elementnames_case="lower|upper"]>
//         <row name="Kopf"><cells><cell name="Stand" var="stichtag"/></cells></row></rows></header>
//       <data [elementnames_case=".."]><rows [name=".."] [elementnames_case=".."]>
//         <row name="Buchung" [elementnames_case=".."]><cells [fields=""]>
//           <cell name=".." value=".." var=".." field=".." type="integer|currency|float|date|time|datetime"/>
//         </cells></row></rows></data>
//     </template>
//   The header is filled from the first row, the data rows once per row. A template of `type`
//   "maccsbox7" writes the zipped booking files of ExportMaccsbox7 instead, one of type
//   "pain.008.001.08" the SEPA direct-debit file of ExportSepaLastschrift.
//
// Every failure raises ENoxError (or EZipError) with a German reason, so the export run fails and
// nothing is delivered.

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The settings key (under ProgramSettings) of the web host that the booking files' schema location
// names; without it the files point to kMaccsbox7DefaultSchemaHost.
inline const QString kMaccsbox7SchemaHostKey = QStringLiteral("Einstellungen/Maccsbox7SchemaHost");
inline const QString kMaccsbox7DefaultSchemaHost = QStringLiteral("www.brasko.de");

class TXMLData
{
public:
  // Writes the plain XML file `OutFilename` (replacing it); `RowsName` is the root element's name
  // ("ROWS" when empty), `RowName` the row element's ("ROW" when empty). With `GenerateXSD` also
  // the schema beside it (extension ".xsd"). Over 1000 rows a progress window shows the rows
  // written, except in silent mode. Raises ENoxError with "<file>: <reason>".
  void ExportXML(const QString& OutFilename, const QString& RowsName, const QString& RowName, bool GenerateXSD);

  // Writes `OutFilename` in the shape the template text gives, or the booking files when the
  // template's `type` is "maccsbox7". Raises ENoxError: an ill-formed template, one without
  // `template` root or root name, an unknown `type`, a field the rows do not have, a value its
  // cell's `type` cannot read, a failing write. A variable that is not declared gives empty text.
  void ExportXMLFromTemplate(const QString& Template, const QString& OutFilename);

  // The maccsbox7 booking files: beside `OutFilename` one XML file per distributor code,
  // "booking_<code>_<yyyyMMddHHmmss>.xml", and the archive of them with the name of `OutFilename`
  // and the extension ".zip"; `OutFilename` itself is not written. The rows must come sorted by
  // distributor code, then contract (booking year and number). Raises ENoxError or EZipError.
  void ExportMaccsbox7(const QString& OutFilename);

  // The schema location the booking files name: the host of the setting kMaccsbox7SchemaHostKey
  // (or the default) with the path "/xmlschemes/maccsbox7.xsd".
  static QString Maccsbox7SchemaLocation();
};

// Writes `bytes` to `path`, replacing the file; raises ENoxError "<file>: <reason>" when the file
// cannot be created or a write or the final flush is refused (a full disk).
void WriteXMLFile(const QString& path, const QByteArray& bytes);

// The text without the control characters that XML 1.0 cannot carry (tab, CR and LF stay): a stray
// one from the database would make the whole file ill-formed for its reader.
QString XMLCharacters(const QString& text);

// Registers the writer as the export run's XML step; called once by the documents area's install.
void InstallXMLData();
