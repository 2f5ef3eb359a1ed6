#pragma once
// One criterion of a filter dialog: the column or expression it restricts, its kind, its operators
// and value list, and the condition built from its selections (see FilterSQL.h).

#include "framework/filter/FilterTypes.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>

class TFilterStream;
class TnoxVirtualTable;

// The ids of the criteria of one dialog; shared by the dialog and its criteria so that a criterion
// can take its id back whenever it is freed.
using TFilterDupCheck = std::shared_ptr<QSet<int>>;

class TFilterKriterium
{
public:
  static constexpr qint32 StreamTag = 2;
  static constexpr qint32 OperatorTag = 5;

  // All defaults; used for criteria read back from a preset stream.
  TFilterKriterium();
  // The full constructor. An operator list given is the criterion's own and comes with its value
  // list (or none); without one the kind's standard list is used and the value list, when none is
  // given, is read by Reload. A duplicate id shows a message; the criterion is created anyway.
  TFilterKriterium(int gid, const QString& feldname, const QString& sql, std::optional<TFilterDatenList> daten,
                   std::optional<TFilterOperatorList> operatoren, TFilterDupCheck duplicateChecker, TFilterArt typ,
                   TnoxVirtualTable* virtualTable, bool singleData, bool mandatory = false,
                   bool checkDuplicates = true);
  ~TFilterKriterium();
  TFilterKriterium(const TFilterKriterium&) = delete;
  TFilterKriterium& operator=(const TFilterKriterium&) = delete;

  // Refills the value list from SQL (on the cache when one is set); database errors propagate.
  void Reload();

  const TFilterOperatorList& Operatoren() const;
  bool HasOwnOperatoren() const { return fEigeneOperatoren.has_value(); }
  void SetOperatoren(const TFilterOperatorList& list) { fEigeneOperatoren = list; }

  void SaveToStream(TFilterStream& stream) const;
  void LoadFromStream(TFilterStream& stream);

  TnoxVirtualTable* fVirtualTable = nullptr;
  int GUID = 0;
  QString Bezeichnung;
  QString Feldname;
  QString SQL;
  TFilterArt ftType{};
  bool SingleData = false;
  bool Mandatory = false;
  bool Locked = false;
  bool IsParam = false;
  QString Data;
  int DataID = 0;
  bool Dependency = false;
  QString OperatorToken;
  QString FilterSQL;
  QString FilterIDs;
  QString NotFilterIDs;
  QString Value;
  QString fDisplay;
  TFilterDupCheck DuplicateChecker;
  TFilterDatenList DatenStringList;
  bool AutoGetSQLWhere = true;

private:
  void ReadRows(class QSqlQuery& query);

  const TFilterOperatorList* fStandardOperatoren = nullptr;
  std::optional<TFilterOperatorList> fEigeneOperatoren;
};
