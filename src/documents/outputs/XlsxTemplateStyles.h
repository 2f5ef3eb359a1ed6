#pragma once
// The cell formats of a template workbook (xl/styles.xml) and the formats the merger derives from
// them: a model cell starts from the format its template cell had and gets the model's changes on
// top. What the template holds stays at its index, because every sheet of the workbook refers to
// it; derived fonts, fills, borders, number formats and cell formats are appended, each only once.

#include "documents/outputs/SheetModel.h"
#include "documents/outputs/XlsxXmlTree.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <map>

class TXlsxTemplateStyles
{
public:
  // Raises ENoxError when the part is no well-formed XML. An empty `part` (a package without
  // styles) starts from the formats a new workbook has.
  TXlsxTemplateStyles(const QByteArray& part, const QString& partName);

  // The index of the cell format that is `baseXf` changed by `format`; `baseXf` itself when the
  // change is empty. An index the template does not have counts as 0.
  int CellFormat(int baseXf, const TSheetCellFormat& format);
  bool Changed() const { return fChanged; }
  QByteArray Save() const;

  // The number format id for a code: a built-in id, the template's own id for the same code, or
  // a new one.
  int NumberFormatId(const QString& code);

private:
  struct TList
  {
    TXmlNode* Node = nullptr;
    QHash<QString, int> Index; // serialized entry -> first index, for reuse
    int Count = 0;
  };
  TList& List(QStringView name);
  int Append(TList& list, TXmlNode entry);
  const TXmlNode* Entry(TList& list, int index);

  TXmlNode fRoot;
  TList fFonts, fFills, fBorders, fCellXfs;
  TXmlNode* fNumFmts = nullptr;
  std::map<QString, int> fNumFmtIds;
  int fNextNumFmtId = 164;
  std::map<QString, int> fDerived; // base xf + change -> index
  bool fChanged = false;
};
