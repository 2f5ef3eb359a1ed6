/*
 * Builds a filter criterion with its operators and value list, and stores it in or restores it
 * from a preset stream. The constructor either takes an own operator list or uses the standard
 * list of the kind, and calls Reload when a value list is still needed; Reload runs the SQL on the
 * cache or the database and ReadRows turns the rows into entries. The stream methods work strictly
 * by position and leave the value list out, so a restored criterion has none until Reload is
 * called.
 */
#include "framework/filter/TFilterKriterium.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/TFilterStream.h"

#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

const QString crlf = QStringLiteral("\r\n");

// Only the captions are stored, one per line; on reading, each line supplies both values of its
// operator.
QString OperatorText(const TFilterOperatorList& list)
{
  QString text;
  for (const TFilterOperator& op : list)
    text += op.Caption + crlf;
  return text;
}

TFilterOperatorList OperatorListFromText(const QString& text)
{
  TFilterOperatorList list;
  for (const QString& line : text.split(crlf, Qt::SkipEmptyParts))
    list.append({line, line});
  return list;
}

QVariant FieldValue(const QSqlQuery& query, const QString& name)
{
  const int index = query.record().indexOf(name);
  // QSqlQuery would answer an unknown column with an empty value, so a wrong query is reported
  // here by name instead.
  if (index < 0)
    throw ENoxError(QStringLiteral("Feld %1 nicht gefunden").arg(name));
  return query.value(index);
}

} // namespace

TFilterKriterium::TFilterKriterium() = default;

TFilterKriterium::TFilterKriterium(int gid, const QString& feldname, const QString& sql,
                                   std::optional<TFilterDatenList> daten, std::optional<TFilterOperatorList> operatoren,
                                   TFilterDupCheck duplicateChecker, TFilterArt typ, TnoxVirtualTable* virtualTable,
                                   bool singleData, bool mandatory, bool checkDuplicates)
    : fVirtualTable(virtualTable), GUID(gid), Feldname(feldname), SQL(sql), ftType(typ), SingleData(singleData),
      Mandatory(mandatory)
{
  if (checkDuplicates) {
    // Without a set from the caller the criterion gets one of its own, in which no other criterion
    // can collide with it.
    DuplicateChecker = duplicateChecker ? std::move(duplicateChecker) : std::make_shared<QSet<int>>();
    if (DuplicateChecker->contains(gid))
      noxFormServices().ShowMessage(
          QStringLiteral("Doppelte Filter ID %1 bei Filterkriterium %2").arg(gid).arg(feldname));
    else
      DuplicateChecker->insert(gid);
  }
  // An own operator list ends the construction here: SQL is not run, a missing value list stays
  // empty and SingleData stays as passed.
  if (operatoren) {
    fEigeneOperatoren = std::move(operatoren);
    DatenStringList = daten.value_or(TFilterDatenList());
    return;
  }
  fStandardOperatoren = StandardOperatorList(typ);
  if (typ == TFilterArt::Text || typ == TFilterArt::JaNein)
    SingleData = true;
  // A given list prevents the query even when it is empty; only a missing one leads to Reload.
  if (daten)
    DatenStringList = *daten;
  else
    Reload();
}

TFilterKriterium::~TFilterKriterium()
{
  // Only an id this criterion registered itself is taken back.
  if (DuplicateChecker)
    DuplicateChecker->remove(GUID);
}

const TFilterOperatorList& TFilterKriterium::Operatoren() const
{
  // Static because a reference is returned; it serves criteria that have neither list, such as a
  // default-constructed one.
  static const TFilterOperatorList none;
  if (fEigeneOperatoren)
    return *fEigeneOperatoren;
  return fStandardOperatoren ? *fStandardOperatoren : none;
}

void TFilterKriterium::Reload()
{
  // Cleared before anything can fail or return, so old entries never remain beside a new SQL text.
  DatenStringList.clear();
  if (SQL.isEmpty())
    return;
  if (fVirtualTable) {
    // The table is synchronised first, so that the query on its container reads the refreshed
    // rows.
    fVirtualTable->Sync(QStringLiteral("Filterkriterium "), false);
    QSqlQuery query = fVirtualTable->Container()->RunVirtual(SQL);
    ReadRows(query);
    return;
  }
  QSqlQuery query = noxGlobals->Run(SQL);
  ReadRows(query);
}

void TFilterKriterium::ReadRows(QSqlQuery& query)
{
  const QLocale german(QLocale::German, QLocale::Germany);
  const QString bezeichnung = QStringLiteral("Bezeichnung");
  while (query.next()) {
    // The kind decides which columns the SQL must deliver; a missing one raises ENoxError through
    // FieldValue. Kinds without an identifier store 0.
    switch (ftType) {
    case TFilterArt::Text: DatenStringList.append({FieldValue(query, bezeichnung).toString(), 0}); break;
    case TFilterArt::Ganzzahl: {
      const int number = FieldValue(query, QStringLiteral("RESULT")).toInt();
      // The text is grouped the German way while the number stays plain: 1234 becomes the entry
      // "1.234" with the value 1234.
      DatenStringList.append({german.toString(number), number});
      break;
    }
    case TFilterArt::Dezimal: throw ENoxError(QStringLiteral("ftDouble not an allowed type"));
    case TFilterArt::Buchungsstatus:
    case TFilterArt::IDListe:
    case TFilterArt::Kategorie:
      DatenStringList.append(
          {FieldValue(query, bezeichnung).toString(), FieldValue(query, QStringLiteral("ID")).toInt()});
      break;
    case TFilterArt::Zeitstempel:
      DatenStringList.append(
          {FieldValue(query, bezeichnung).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")), 0});
      break;
    // Kinds without a value list stop at the first row and leave the list empty.
    default: return;
    }
  }
  // These two entries do not come from the query and are added after its rows, even when it
  // returned none.
  if (ftType == TFilterArt::Buchungsstatus) {
    DatenStringList.append({QStringLiteral("Nicht STO"), 100});
    DatenStringList.append({QStringLiteral("Nicht LIZ"), 108});
  }
}

void TFilterKriterium::SaveToStream(TFilterStream& stream) const
{
  stream.WriteInt(StreamTag);
  stream.WriteInt(GUID);
  stream.WriteText(Bezeichnung);
  stream.WriteText(Feldname);
  stream.WriteText(SQL);
  stream.WriteByte(quint8(FilterArtCode(ftType)));
  stream.WriteBool(SingleData);
  stream.WriteBool(Mandatory);
  stream.WriteBool(Locked);
  // SingleData takes two places in the record. Both must be written and read, or every later field
  // would shift.
  stream.WriteBool(SingleData);
  stream.WriteText(Data);
  stream.WriteInt(DataID);
  stream.WriteText(OperatorToken);
  stream.WriteText(FilterSQL);
  stream.WriteText(FilterIDs);
  stream.WriteText(Value);
  stream.WriteInt(OperatorTag);
  stream.WriteText(fEigeneOperatoren ? OperatorText(*fEigeneOperatoren) : QString());
}

void TFilterKriterium::LoadFromStream(TFilterStream& stream)
{
  // The leading StreamTag must have been consumed already, as reading starts with the id.
  GUID = stream.ReadInt();
  Bezeichnung = stream.ReadText();
  Feldname = stream.ReadText();
  SQL = stream.ReadText();
  ftType = FilterArtOfCode(stream.ReadByte());
  SingleData = stream.ReadBool();
  Mandatory = stream.ReadBool();
  Locked = stream.ReadBool();
  SingleData = stream.ReadBool();
  Data = stream.ReadText();
  DataID = stream.ReadInt();
  OperatorToken = stream.ReadText();
  FilterSQL = stream.ReadText();
  FilterIDs = stream.ReadText();
  Value = stream.ReadText();
  stream.ExpectTag(OperatorTag);
  const QString operatorText = stream.ReadText();
  // Both sources are cleared first, so nothing from an earlier state survives. An empty text means
  // no own list, and the standard list then depends on the kind read above.
  fEigeneOperatoren.reset();
  fStandardOperatoren = nullptr;
  if (!operatorText.isEmpty())
    fEigeneOperatoren = OperatorListFromText(operatorText);
  else
    fStandardOperatoren = StandardOperatorList(ftType);
}
