#pragma once
// The JSON writer of the query engine: the rows of the running definition's export statement as one
// compact array with an object per row and a member per field, in the statement's column order.
// The REST transfer sends this file element by element, so members keep their order and numbers
// stay numbers.
//
// An optional JSON template (an XML text of the definition) chooses the fields, their member names
// and their value kinds:
//   <template><fields>
//     <field name="EinsatzID" jsonname="BuchungID"/>
//     <field name="TerminVon" datatype="date"/>
//     <field name="Notiz" visible="false"/>
//   </fields></template>
// With a template only the listed fields are written, still in the statement's order.

#include <QtCore/QString>

class TJsonData
{
public:
  // Writes the export rows (TGRIMData::RADOExportQuery) to `OutFilename`, replacing the file, as
  // UTF-8 without byte-order mark. `aXMLSpec` is the template; empty or blank means none. Raises
  // ENoxError with the reason: an ill-formed template, a value its `datatype` cannot read, a
  // failing write.
  void ExportJson(const QString& OutFilename, const QString& aXMLSpec);
};

// Registers the writer as the export run's JSON step; called once by the documents area's install.
void InstallJsonData();
