/*
 * Merges a workbook model into a copy of an XLSX template. OpenTemplate reads the package and
 * parses the content types, the workbook and its relationships into a TTemplatePackage;
 * SaveXlsxFromTemplate edits those trees in memory, collects changed parts in `replaced` and added
 * ones in `newParts`, and then copies the archive entry by entry. The model is checked before the
 * template is opened, and the out file is first touched once every changed part has been built.
 * One TXlsxTemplateStyles is shared by all written sheets, so the style part can be saved only
 * after the last of them.
 */
#include "documents/outputs/XlsxTemplateWorkbook.h"

#include "documents/outputs/XlsxTemplateSheet.h"
#include "documents/outputs/XlsxTemplateStyles.h"
#include "documents/outputs/XlsxXmlTree.h"
#include "framework/util/noxTypes.h"
#include "platform/archive/ZipArchive.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

const QString kRelationshipNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// Built from the constant above, which must stay defined first: objects of one source file are
// initialised in the order of their definitions.
const QString kRelationshipTypes = kRelationshipNamespace + QLatin1Char('/');
const QString kStrictRelationshipTypes = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships/");
const QString kStrictMainNamespace = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
const QString kPackageRelationshipNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kWorksheetContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kStylesContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");

// The children of a workbook that the schema puts after definedNames and after calcPr.
const std::vector<QStringView> kAfterDefinedNames = {
    u"calcPr",        u"oleSize",       u"customWorkbookViews", u"pivotCaches",       u"smartTagPr",
    u"smartTagTypes", u"webPublishing", u"fileRecoveryPr",      u"webPublishObjects", u"extLst"};
// Drops the first entry, so calcPr has to stay at the head of the list above.
const std::vector<QStringView> kAfterCalcPr(kAfterDefinedNames.begin() + 1, kAfterDefinedNames.end());

// An entry of the workbook's sheet list whose relationship is already resolved to a part the
// archive contains.
struct TTemplateSheet
{
  QString Name;
  QString Part; // package path, e.g. xl/worksheets/sheet1.xml
  QString Type; // relationship type without its namespace: worksheet, chartsheet ...
};

// The template as far as the merger reads it; the package parts it changes are held parsed.
struct TTemplatePackage
{
  QString File;
  // Stays open until the out file is written, because the unchanged parts are read from it only
  // then. As a unique_ptr it also makes the package movable but not copyable.
  std::unique_ptr<TZipReader> Zip;
  QString WorkbookPart;
  QString WorkbookRelsPart;
  TXmlNode ContentTypes;
  TXmlNode Workbook;
  TXmlNode WorkbookRels;
  QString RelationshipPrefix; // "r:" as the workbook declares it
  // In workbook order and without gaps: OpenTemplate raises an error rather than skip a sheet, so
  // an index here is also the position that localSheetId counts.
  std::vector<TTemplateSheet> Sheets;
  // Empty when the workbook has no styles relationship; SaveXlsxFromTemplate then creates the part
  // and enters its path here.
  QString StylesPart;
  QString CalcChainPart;
};

// Puts the template's path around a reason raised deeper in the merge, where the message may name
// only a part of the package.
ENoxError TemplateError(const TTemplatePackage& package, const QString& reason)
{
  return ENoxError(QStringLiteral("Die Vorlage %1 kann nicht verwendet werden: %2")
                       .arg(QDir::toNativeSeparators(package.File), reason));
}

// A relationship target relative to the folder of the part that holds the relationship; a
// leading "/" means the package root.
QString ResolveTarget(const QString& sourcePart, const QString& target)
{
  if (target.startsWith(QLatin1Char('/')))
    return QDir::cleanPath(target.mid(1));
  const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
  // cleanPath also folds "..": seen from xl/workbook.xml, the target ../custom/a.xml becomes
  // xl/../custom/a.xml and then custom/a.xml, the form in which archive entries are looked up.
  return QDir::cleanPath(folder + target);
}

// xl/workbook.xml gives xl/_rels/workbook.xml.rels. For a part in the package root `slash` is -1,
// so the folder is empty and the whole name follows _rels/.
QString RelationshipsPartOf(const QString& part)
{
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A type outside the usual namespace gives an empty string, which matches none of the names the
// callers compare with.
QString RelationshipType(const QString& type)
{
  return type.startsWith(kRelationshipTypes) ? type.mid(kRelationshipTypes.size()) : QString();
}

TXmlNode ReadPart(const TTemplatePackage& package, const QString& part)
{
  return ParseXmlPart(package.Zip->Read(part), part);
}

// The prefix ("r:") under which `element` declares the relationships namespace, else `inherited`.
QString RelationshipPrefix(const TXmlNode& element, const QString& inherited)
{
  // Only prefixed declarations count, since an attribute without a prefix never takes the default
  // namespace. Cutting the 6 characters of "xmlns:" from "xmlns:rel" leaves "rel", returned as
  // "rel:".
  for (const auto& [name, value] : element.Attributes)
    if (name.startsWith(QStringLiteral("xmlns:")) && value == kRelationshipNamespace)
      return name.mid(6) + QLatin1Char(':');
  return inherited;
}

bool IsCompoundFile(const QString& file)
{
  // encrypted workbooks and the old binary format are OLE compound files, not ZIP archives
  QFile f(file);
  // A file that cannot be opened or is shorter than 8 bytes gives false, which leaves the error
  // message to the ZIP reader.
  return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

// The checks run from the outside in, so that the message fits the first thing that is wrong:
// file, container format, archive, package, workbook. A package that is returned has a workbook
// with a sheet list, and the part of each listed sheet exists.
TTemplatePackage OpenTemplate(const QString& file)
{
  TTemplatePackage package;
  package.File = file;
  if (!QFileInfo(file).isFile())
    throw ENoxError(QStringLiteral("Die Vorlage %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(file)));
  if (IsCompoundFile(file))
    throw ENoxError(QStringLiteral("Die Vorlage %1 ist verschlüsselt oder im alten XLS-Format gespeichert; als Vorlage "
                                   "dient nur eine unverschlüsselte XLSX-Arbeitsmappe.")
                        .arg(QDir::toNativeSeparators(file)));
  try {
    package.Zip = std::make_unique<TZipReader>(file);
  } catch (const EZipError& error) {
    throw ENoxError(QStringLiteral("Die Vorlage %1 ist keine XLSX-Arbeitsmappe: %2")
                        .arg(QDir::toNativeSeparators(file), error.Message()));
  }
  const QString noWorkbook =
      QStringLiteral("Die Vorlage %1 ist keine XLSX-Arbeitsmappe: sie enthält keine Arbeitsmappe.")
          .arg(QDir::toNativeSeparators(file));
  if (!package.Zip->Contains(QStringLiteral("[Content_Types].xml"))
      || !package.Zip->Contains(QStringLiteral("_rels/.rels")))
    throw ENoxError(noWorkbook);

  try {
    package.ContentTypes = ReadPart(package, QStringLiteral("[Content_Types].xml"));
    // The workbook is found through the root relationships and not at a fixed path, because a
    // package may keep it under another name or folder.
    const TXmlNode rootRels = ReadPart(package, QStringLiteral("_rels/.rels"));
    for (const TXmlNode* relationship : rootRels.Elements(u"Relationship")) {
      const QString type = relationship->Attribute(QStringLiteral("Type"));
      if (type.startsWith(kStrictRelationshipTypes) && type.endsWith(QStringLiteral("/officeDocument")))
        throw ENoxError(
            QStringLiteral("Die Vorlage %1 ist im Format \"Strict Open XML\" gespeichert; als Vorlage dient "
                           "nur eine XLSX-Arbeitsmappe im üblichen Format.")
                .arg(QDir::toNativeSeparators(file)));
      if (RelationshipType(type) == u"officeDocument")
        package.WorkbookPart = ResolveTarget(QString(), relationship->Attribute(QStringLiteral("Target")));
    }
    if (package.WorkbookPart.isEmpty() || !package.Zip->Contains(package.WorkbookPart))
      throw ENoxError(noWorkbook);
    package.Workbook = ReadPart(package, package.WorkbookPart);
    // Compared without the prefix, so a root written as x:workbook is accepted as well.
    if (package.Workbook.LocalName() != u"workbook")
      throw ENoxError(noWorkbook);
    // The second test for the strict format, for a package whose root relationship has the usual
    // type while the workbook element declares the strict namespace.
    for (const auto& [name, value] : package.Workbook.Attributes)
      if (value == kStrictMainNamespace)
        throw ENoxError(
            QStringLiteral("Die Vorlage %1 ist im Format \"Strict Open XML\" gespeichert; als Vorlage dient "
                           "nur eine XLSX-Arbeitsmappe im üblichen Format.")
                .arg(QDir::toNativeSeparators(file)));
    package.RelationshipPrefix = RelationshipPrefix(package.Workbook, QString());

    package.WorkbookRelsPart = RelationshipsPartOf(package.WorkbookPart);
    // Without a relationships part an empty list stands in, so that addRelationship has a root to
    // append to.
    if (package.Zip->Contains(package.WorkbookRelsPart))
      package.WorkbookRels = ReadPart(package, package.WorkbookRelsPart);
    else
      package.WorkbookRels = ParseXmlPart(
          QByteArray("<Relationships xmlns=\"") + kPackageRelationshipNamespace.toUtf8() + "\"/>", QString());
    std::map<QString, std::pair<QString, QString>> relationships; // id -> type, part
    for (const TXmlNode* relationship : package.WorkbookRels.Elements(u"Relationship")) {
      // An external target lies outside the package, so resolving it to a part would give a path
      // that means nothing here.
      if (relationship->Attribute(QStringLiteral("TargetMode")) == u"External")
        continue;
      const QString type = RelationshipType(relationship->Attribute(QStringLiteral("Type")));
      const QString part = ResolveTarget(package.WorkbookPart, relationship->Attribute(QStringLiteral("Target")));
      relationships[relationship->Attribute(QStringLiteral("Id"))] = {type, part};
      if (type == u"styles")
        package.StylesPart = part;
      else if (type == u"calcChain")
        package.CalcChainPart = part;
    }

    const TXmlNode* sheets = package.Workbook.Child(u"sheets");
    if (!sheets)
      throw ENoxError(noWorkbook);
    // the namespace may be declared on the workbook, on the list or on each sheet
    const QString listPrefix = RelationshipPrefix(*sheets, package.RelationshipPrefix);
    for (const TXmlNode* sheet : sheets->Elements(u"sheet")) {
      // The innermost declaration wins: the sheet's own, then the list's, then the workbook's. A
      // missing id attribute reads as an empty string, finds no relationship and ends in the error
      // below.
      const auto relationship =
          relationships.find(sheet->Attribute(RelationshipPrefix(*sheet, listPrefix) + QStringLiteral("id")));
      if (relationship == relationships.end() || !package.Zip->Contains(relationship->second.second))
        throw ENoxError(QStringLiteral("Die Vorlage %1 ist beschädigt: zum Blatt \"%2\" fehlt sein Inhalt.")
                            .arg(QDir::toNativeSeparators(file), sheet->Attribute(QStringLiteral("name"))));
      package.Sheets.push_back(
          {sheet->Attribute(QStringLiteral("name")), relationship->second.second, relationship->second.first});
    }
  } catch (const EZipError& error) {
    throw ENoxError(QStringLiteral("Die Vorlage %1 kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(file), error.Message()));
  }
  return package;
}

// The exact spelling is tried over all sheets before case is ignored, so an exact match wins even
// if it stands later in the list. Returns -1 when neither pass finds the name.
int FindTemplateSheet(const TTemplatePackage& package, const QString& name)
{
  for (size_t i = 0; i < package.Sheets.size(); ++i)
    if (package.Sheets[i].Name == name)
      return static_cast<int>(i);
  // sheet names are unique without regard to case in a workbook
  for (size_t i = 0; i < package.Sheets.size(); ++i)
    if (package.Sheets[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

void CheckNewSheetName(const QString& name)
{
  static const QString forbidden = QStringLiteral(":\\/?*[]");
  // The length counts UTF-16 units, so a character outside the basic plane uses two of the 31. A
  // name of blanks alone is refused too.
  bool ok = !name.trimmed().isEmpty() && name.size() <= 31 && !name.startsWith(QLatin1Char('\''))
            && !name.endsWith(QLatin1Char('\''));
  // Control characters below 0x20 are refused along with the forbidden signs.
  for (const QChar c : name)
    ok = ok && !forbidden.contains(c) && c.unicode() >= 0x20;
  if (!ok)
    throw ENoxError(QStringLiteral("Der Blattname \"%1\" ist in einer Arbeitsmappe nicht zulässig: er muss 1 bis 31 "
                                   "Zeichen lang sein, ohne : \\ / ? * [ ] und nicht mit ' beginnen oder enden.")
                        .arg(name));
}

// A name that is not yet among `taken` (compared without regard to case): `stem` + 1, 2, ...
QString FreeName(const QString& stem, const QString& suffix, const std::set<QString>& taken)
{
  // The entries of `taken` must be in lower case, since only the candidate is folded here. With
  // sheet1.xml and sheet2.xml taken, n = 3 gives sheet3.xml. The caller has to add the result to
  // `taken` before it asks again.
  for (int n = 1;; ++n) {
    const QString name = stem + QString::number(n) + suffix;
    if (!taken.contains(name.toLower()))
      return name;
  }
}

// The new element takes the parent's prefix and so lands in the same namespace: below x:sheets a
// "sheet" becomes x:sheet.
TXmlNode NewElement(const TXmlNode& parent, const QString& localName,
                    std::vector<std::pair<QString, QString>> attributes)
{
  TXmlNode node;
  node.Name = parent.Prefix() + localName;
  node.Attributes = std::move(attributes);
  return node;
}

// A defined name a spreadsheet program accepts: a letter, "_" or "\" first, then letters, digits,
// "_" and "."; never a cell reference (A1, XFD1048576, R1C1) and never "R" or "C". The built-in
// names ("_xlnm.Print_Titles") pass.
void CheckDefinedName(const QString& name)
{
  // One first character and up to 254 more make the limit of 255.
  static const QRegularExpression form(QStringLiteral(R"(^[\p{L}_\\][\p{L}\p{N}_.\\]{0,254}$)"));
  static const QRegularExpression a1(QStringLiteral(R"(^([A-Za-z]{1,3})([0-9]{1,7})$)"));
  // Both halves are optional, so this one pattern covers R, C, RC, R5, C12 and R1C1. It would
  // match an empty text too, which `form` has already refused.
  static const QRegularExpression r1c1(QStringLiteral(R"(^([Rr][0-9]*)?([Cc][0-9]*)?$)"));
  bool ok = form.match(name).hasMatch() && !r1c1.match(name).hasMatch();
  // Letters and digits are a cell reference only if that cell exists in the sheet. TAX2024 is
  // refused: T, A, X give 20, then 20 * 26 + 1 = 521, then 521 * 26 + 24 = 13570, a column within
  // 16384. XFE1 passes, because its column is 16385.
  if (const QRegularExpressionMatch reference = a1.match(name); ok && reference.hasMatch()) {
    int column = 0;
    for (const QChar c : reference.captured(1).toUpper())
      column = column * 26 + (c.unicode() - u'A' + 1);
    const int row = reference.captured(2).toInt();
    ok = column > 16384 || row < 1 || row > 1048576;
  }
  if (!ok)
    throw ENoxError(
        QStringLiteral("Der Name \"%1\" ist in einer Arbeitsmappe nicht zulässig: er beginnt mit einem "
                       "Buchstaben oder _, enthält nur Buchstaben, Ziffern, _ und . und ist kein Zellbezug.")
            .arg(name));
}

// What the model asks that no workbook can hold is refused before the template is touched, so
// that the message names the layout's fault and not the template.
void CheckModel(const TWorkbookModel& model)
{
  for (const TSheet& sheet : model.Sheets) {
    // A template sheet is looked up by its name later, so the rules for new names do not apply to
    // it.
    if (!sheet.FromTemplate)
      CheckNewSheetName(sheet.Name);
    if (!sheet.Untouched)
      CheckXlsxSheetCells(sheet);
  }
  for (const TSheetDefinedName& name : model.DefinedNames) {
    if (name.Name.isEmpty() || name.Range.isEmpty())
      throw ENoxError(QStringLiteral("Ein Name der Arbeitsmappe hat keinen Text oder keinen Bereich."));
    CheckDefinedName(name.Name);
    // print titles and the other built-in names always belong to one sheet
    if (name.Name.startsWith(QStringLiteral("_xlnm."), Qt::CaseInsensitive) && name.LocalSheet < 0)
      throw ENoxError(
          QStringLiteral("Der Name \"%1\" muss zu einem Blatt gehören; die Angabe des Blatts fehlt.").arg(name.Name));
    // LocalSheet counts the model's sheets, not the workbook's. This bound is what lets
    // MergeDefinedNames index `workbookIndex` with it unchecked.
    if (name.LocalSheet >= static_cast<int>(model.Sheets.size()))
      throw ENoxError(
          QStringLiteral("Der Name \"%1\" gehört zu einem Blatt, das die Arbeitsmappe nicht hat.").arg(name.Name));
  }
}

// The model's names in the workbook's list: a template name of the same text and scope gets the
// model's range, every other template name stays.
void MergeDefinedNames(TXmlNode& workbook, const TWorkbookModel& model, const std::vector<int>& workbookIndex)
{
  if (model.DefinedNames.empty())
    return;
  // InsertChild may move the workbook's other children, so pointers to them taken before this call
  // must not be used after it.
  TXmlNode* names = workbook.Child(u"definedNames");
  if (!names)
    names = &workbook.InsertChild(QStringLiteral("definedNames"), kAfterDefinedNames);
  for (const TSheetDefinedName& name : model.DefinedNames) {
    // Turns the model's sheet number into the workbook's: if model sheet 0 is the template's third
    // sheet, the scope is "2". A name for the whole workbook has an empty scope, which equals the
    // empty text that a missing localSheetId reads as.
    const QString scope = name.LocalSheet < 0 ? QString() : QString::number(workbookIndex[name.LocalSheet]);
    TXmlNode* entry = nullptr;
    for (TXmlNode* existing : names->Elements(u"definedName"))
      if (existing->Attribute(QStringLiteral("name")).compare(name.Name, Qt::CaseInsensitive) == 0
          && existing->Attribute(QStringLiteral("localSheetId")) == scope) {
        entry = existing;
        break;
      }
    if (!entry) {
      names->Children.push_back(
          NewElement(*names, QStringLiteral("definedName"), {{QStringLiteral("name"), name.Name}}));
      // Taken after the push, because growing the list can move its entries.
      entry = &names->Children.back();
      if (!scope.isEmpty())
        entry->SetAttribute(QStringLiteral("localSheetId"), scope);
    }
    // The attribute is removed as well as set, so that a reused template entry does not keep its
    // old visibility.
    if (name.Hidden)
      entry->SetAttribute(QStringLiteral("hidden"), QStringLiteral("1"));
    else
      entry->RemoveAttribute(QStringLiteral("hidden"));
    TXmlNode text;
    text.Text = name.Range;
    // Replaces the whole content, so nothing of the template's former range remains.
    entry->Children = {text};
  }
}

} // namespace

// Runs the same opening checks as the export. Chart and macro sheets are listed too, since the
// type is not looked at.
QStringList XlsxTemplateSheetNames(const QString& templatefile)
{
  const TTemplatePackage package = OpenTemplate(templatefile);
  QStringList names;
  for (const TTemplateSheet& sheet : package.Sheets)
    names << sheet.Name;
  return names;
}

void SaveXlsxFromTemplate(const TWorkbookModel& model, const QString& templatefile, const QString& outfile)
{
  CheckModel(model);
  TTemplatePackage package = OpenTemplate(templatefile);

  // Which template sheet each model sheet writes, and where in the workbook it stands: the
  // template's sheets keep their places, added sheets follow the last.
  std::vector<int> workbookIndex(model.Sheets.size(), -1);
  // Held in lower case to compare without regard to case. Added names join the set, so two new
  // sheets with the same name are refused like a clash with the template.
  std::set<QString> sheetNames;
  for (const TTemplateSheet& sheet : package.Sheets)
    sheetNames.insert(sheet.Name.toLower());
  // the model's dates are day numbers counted from 1900: in a workbook counting from 1904 they
  // would show four years and a day late
  if (const TXmlNode* properties = package.Workbook.Child(u"workbookPr")) {
    // Both spellings of a true XML boolean are tested. A model that writes into no sheet passes,
    // because it brings no day numbers into the workbook.
    const QString date1904 = properties->Attribute(QStringLiteral("date1904"));
    const bool writes =
        std::any_of(model.Sheets.begin(), model.Sheets.end(), [](const TSheet& sheet) { return !sheet.Untouched; });
    if (writes && (date1904 == u"1" || date1904 == u"true"))
      throw ENoxError(QStringLiteral("Die Vorlage %1 zählt Datumswerte ab 1904. Bitte in der Vorlage die Option "
                                     "\"1904-Datumswerte verwenden\" ausschalten und sie neu speichern.")
                          .arg(QDir::toNativeSeparators(templatefile)));
  }
  int added = 0;
  for (size_t i = 0; i < model.Sheets.size(); ++i) {
    const TSheet& sheet = model.Sheets[i];
    if (sheet.FromTemplate) {
      const int index = FindTemplateSheet(package, sheet.Name);
      if (index < 0)
        throw ENoxError(QStringLiteral("Die Vorlage %1 enthält kein Tabellenblatt \"%2\".")
                            .arg(QDir::toNativeSeparators(templatefile), sheet.Name));
      // Only writing needs a worksheet; a chart sheet that the model leaves untouched is accepted.
      if (!sheet.Untouched && package.Sheets[index].Type != u"worksheet")
        throw ENoxError(QStringLiteral("Das Blatt \"%2\" der Vorlage %1 ist kein Tabellenblatt (sondern ein "
                                       "Diagramm- oder Makroblatt) und kann nicht beschrieben werden.")
                            .arg(QDir::toNativeSeparators(templatefile), sheet.Name));
      workbookIndex[i] = index;
    } else {
      if (sheetNames.contains(sheet.Name.toLower()))
        throw ENoxError(QStringLiteral("Die Arbeitsmappe enthält bereits ein Blatt \"%1\".").arg(sheet.Name));
      sheetNames.insert(sheet.Name.toLower());
      // With three template sheets, the added ones get 3, 4 and so on. The later loop must append
      // the new sheet entries in this same order, or the scopes of the defined names would point
      // to other sheets.
      workbookIndex[i] = static_cast<int>(package.Sheets.size()) + added++;
    }
  }

  std::map<QString, QByteArray> replaced; // part -> new content
  // Parts the archive does not have yet. They need a list of their own, because the copy loop
  // visits only the template's entries.
  std::vector<std::pair<QString, QByteArray>> newParts;
  try {
    // In lower case as FreeName expects, since part names in a package are equivalent when they
    // differ only in case.
    std::set<QString> partNames;
    for (const QString& name : package.Zip->Names())
      partNames.insert(name.toLower());

    TXlsxTemplateStyles styles(package.StylesPart.isEmpty() ? QByteArray() : package.Zip->Read(package.StylesPart),
                               package.StylesPart.isEmpty() ? QStringLiteral("xl/styles.xml") : package.StylesPart);

    TXmlNode* sheetsNode = package.Workbook.Child(u"sheets");
    // Holds the highest sheetId in use and is raised before each use: with ids 1, 2 and 7 the
    // first added sheet gets 8. These ids are independent of a sheet's position.
    int nextSheetId = 0;
    for (const TXmlNode* sheet : std::as_const(*sheetsNode).Elements(u"sheet"))
      nextSheetId = std::max(nextSheetId, sheet->Attribute(QStringLiteral("sheetId")).toInt());
    std::set<QString> relationshipIds;
    for (const TXmlNode* relationship : std::as_const(package.WorkbookRels).Elements(u"Relationship"))
      relationshipIds.insert(relationship->Attribute(QStringLiteral("Id")).toLower());
    // For a workbook in the package root lastIndexOf gives -1, the length becomes 0 and the folder
    // stays empty.
    const QString workbookFolder = package.WorkbookPart.left(package.WorkbookPart.lastIndexOf(QLatin1Char('/')) + 1);

    // Must be called once per new part, as each call appends an entry under a fresh id. The target
    // starts with "/" and so counts from the package root, whatever folder the workbook is in.
    auto addRelationship = [&](const QString& type, const QString& part) {
      const QString id = FreeName(QStringLiteral("rId"), QString(), relationshipIds);
      relationshipIds.insert(id.toLower());
      package.WorkbookRels.Children.push_back(NewElement(package.WorkbookRels, QStringLiteral("Relationship"),
                                                         {{QStringLiteral("Id"), id},
                                                          {QStringLiteral("Type"), kRelationshipTypes + type},
                                                          {QStringLiteral("Target"), QLatin1Char('/') + part}}));
      return id;
    };
    // Declares the content type of a single part, since the package's default for the xml
    // extension does not identify it as a sheet or style sheet.
    auto addOverride = [&](const QString& part, const QString& contentType) {
      package.ContentTypes.Children.push_back(NewElement(
          package.ContentTypes, QStringLiteral("Override"),
          {{QStringLiteral("PartName"), QLatin1Char('/') + part}, {QStringLiteral("ContentType"), contentType}}));
    };

    for (size_t i = 0; i < model.Sheets.size(); ++i) {
      const TSheet& sheet = model.Sheets[i];
      if (sheet.FromTemplate) {
        if (!sheet.Untouched) {
          const QString& part = package.Sheets[static_cast<size_t>(workbookIndex[i])].Part;
          replaced[part] = WriteXlsxTemplateSheet(package.Zip->Read(part), part, sheet, styles);
        }
        continue;
      }
      const QString part =
          FreeName(workbookFolder + QStringLiteral("worksheets/sheet"), QStringLiteral(".xml"), partNames);
      partNames.insert(part.toLower());
      // There is no template content for an added sheet, hence the empty source.
      newParts.emplace_back(part, WriteXlsxTemplateSheet({}, part, sheet, styles));
      const QString id = addRelationship(QStringLiteral("worksheet"), part);
      TXmlNode entry = NewElement(
          *sheetsNode, QStringLiteral("sheet"),
          {{QStringLiteral("name"), sheet.Name}, {QStringLiteral("sheetId"), QString::number(++nextSheetId)}});
      // The prefix has to be declared on an element around the new entry. If each template sheet
      // declares it for itself, neither the list nor the workbook offers one, and the entry brings
      // its own declaration.
      QString prefix = RelationshipPrefix(*sheetsNode, package.RelationshipPrefix);
      if (prefix.isEmpty()) {
        prefix = QStringLiteral("r:");
        entry.SetAttribute(QStringLiteral("xmlns:r"), kRelationshipNamespace);
      }
      entry.SetAttribute(prefix + QStringLiteral("id"), id);
      sheetsNode->Children.push_back(std::move(entry));
      addOverride(part, kWorksheetContentType);
    }

    if (package.StylesPart.isEmpty()) {
      package.StylesPart = FreeName(workbookFolder + QStringLiteral("styles"), QStringLiteral(".xml"), partNames);
      // Saved without asking Changed(): the template has no style part, so the formats that the
      // written cells refer to would otherwise be nowhere in the package.
      newParts.emplace_back(package.StylesPart, styles.Save());
      addRelationship(QStringLiteral("styles"), package.StylesPart);
      addOverride(package.StylesPart, kStylesContentType);
    } else if (styles.Changed()) {
      replaced[package.StylesPart] = styles.Save();
    }

    MergeDefinedNames(package.Workbook, model, workbookIndex);

    // The cached results of the written sheets are gone: the calculation chain would name cells
    // that hold no formula any more, so it goes and the workbook is recalculated when opened.
    if (!package.CalcChainPart.isEmpty()) {
      // The relationship and the content type entry have to go together with the part, which the
      // copy loop skips; either one left behind would refer to a part that is not there.
      std::erase_if(package.WorkbookRels.Children, [&](const TXmlNode& relationship) {
        return relationship.IsElement()
               && RelationshipType(relationship.Attribute(QStringLiteral("Type"))) == u"calcChain";
      });
      std::erase_if(package.ContentTypes.Children, [&](const TXmlNode& entry) {
        // PartName starts with "/", so it is resolved to the archive's spelling before the
        // comparison: /xl/calcChain.xml becomes xl/calcChain.xml.
        return entry.IsElement() && entry.LocalName() == u"Override"
               && ResolveTarget(QString(), entry.Attribute(QStringLiteral("PartName"))) == package.CalcChainPart;
      });
    }
    TXmlNode* calc = package.Workbook.Child(u"calcPr");
    if (!calc)
      calc = &package.Workbook.InsertChild(QStringLiteral("calcPr"), kAfterCalcPr);
    // Only this attribute is set; other calculation settings of the template stay.
    calc->SetAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));

    // The three trees are serialised last, after the sheets, styles, names and calculation chain
    // have made their changes to them.
    replaced[package.WorkbookPart] = WriteXmlPart(package.Workbook);
    replaced[package.WorkbookRelsPart] = WriteXmlPart(package.WorkbookRels);
    replaced[QStringLiteral("[Content_Types].xml")] = WriteXmlPart(package.ContentTypes);
    // The copy loop would never meet a relationships part that the template lacks, so it is added
    // as a new one.
    if (!package.Zip->Contains(package.WorkbookRelsPart))
      newParts.emplace_back(package.WorkbookRelsPart, replaced[package.WorkbookRelsPart]);
  } catch (const EZipError& error) {
    throw ENoxError(QStringLiteral("Die Vorlage %1 kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(templatefile), error.Message()));
  } catch (const ENoxError& error) {
    throw TemplateError(package, error.Message());
  }

  // libzip writes the archive to a temporary file beside `outfile` and renames it when complete:
  // a failure leaves an existing file as it was.
  try {
    TZipWriter writer(outfile);
    // Keeps the template's order of entries, with a changed part written at its old place.
    for (const QString& name : package.Zip->Names()) {
      // Entries ending in "/" are folders without content.
      if (name.endsWith(QLatin1Char('/')) || name == package.CalcChainPart)
        continue;
      const auto content = replaced.find(name);
      if (content != replaced.end()) {
        writer.Add(name, content->second);
        continue;
      }
      QByteArray data;
      // Caught here on its own, so that a template that fails to read is not reported by the outer
      // handler as an out file that cannot be written.
      try {
        data = package.Zip->Read(name);
      } catch (const EZipError& error) {
        throw ENoxError(QStringLiteral("Die Vorlage %1 kann nicht gelesen werden: %2")
                            .arg(QDir::toNativeSeparators(templatefile), error.Message()));
      }
      writer.Add(name, data);
    }
    for (const auto& [name, content] : newParts)
      writer.Add(name, content);
    // Has to come after the last Add, as it completes the archive.
    writer.Commit();
  } catch (const EZipError& error) {
    throw ENoxError(QStringLiteral("Die Arbeitsmappe %1 kann nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(outfile), error.Message()));
  }
}
