#pragma once
// What the query designer knows and builds: a fixed set of database objects (views over the
// program's records, each shown under a plain name), the columns each may offer, the relations
// along which chosen objects are joined, and a design made of objects, joins, columns and
// conditions that becomes one SELECT statement with the objects' real names. The designer reads
// nothing of the database catalogue: the columns come from a "SELECT * FROM object" that reads no
// rows.
//
//   TQueryBuilderMetadata meta;
//   meta.Load();                              // raises the database error for a missing object
//   TQueryDesign design;
//   design.AddObject(meta, "Einsatz");        // by shown or real name
//   design.AddObject(meta, "Film");           // joined along a relation: FilmID
//   design.AddField(meta, "tblFilm", "Titel");
//   QString sql = design.SQL(meta);           // raises ENoxError with the German reason
//   auto back = TQueryDesign::FromSQL(meta, sql);   // only for what the designer wrote itself

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct TQueryBuilderRelation
{
  QString Object;
  QString Column;
  QString Related;
  QString RelatedColumn;
};

struct TQueryBuilderColumn
{
  QString Name;
  QMetaType Type;
};

struct TQueryBuilderObject
{
  QString Name;    // the database object
  QString Caption; // shown as
  QList<TQueryBuilderColumn> Columns;
  QList<TQueryBuilderRelation> Relations; // those whose Object is this one

  const TQueryBuilderColumn* FindColumn(const QString& column) const;
};

class TQueryBuilderMetadata
{
public:
  // The objects in the order the designer lists them, with their shown names.
  static const QList<QPair<QString, QString>>& ObjectNames();
  static const QList<TQueryBuilderRelation>& Relations();
  // Whether a column of `object` is offered: the version and kind of show columns only by the
  // engagements.
  static bool IsOfferedColumn(const QString& object, const QString& column);

  // Reads the columns of every object on the session; raises the database error of the first
  // object that cannot be read.
  void Load();
  // For tests and for callers that bring their own columns.
  void AddObject(const QString& name, const QString& caption, const QList<TQueryBuilderColumn>& columns);

  const QList<TQueryBuilderObject>& Objects() const { return fObjects; }
  // By real or shown name, in any case; nullptr when unknown.
  const TQueryBuilderObject* Find(const QString& nameOrCaption) const;

private:
  QList<TQueryBuilderObject> fObjects;
};

enum class TQueryJoinArt { Inner, Left, Right, Full };
enum class TQuerySortierung { Keine, Aufsteigend, Absteigend };
enum class TQueryAggregat { Keine, Anzahl, Summe, Minimum, Maximum, Durchschnitt };

// "INNER JOIN" ...; "COUNT" ...; the shown texts of the choices.
// A text of the query builder's captions and messages, written in UTF-8 in the source.
QString QueryBuilderTr(const char* text);
QString JoinKeyword(TQueryJoinArt art);
QString AggregatFunction(TQueryAggregat aggregat);
const QStringList& JoinArtTexte();
const QStringList& SortierungTexte();
const QStringList& AggregatTexte();
// The condition operators, as they stand in the statement.
const QStringList& QueryOperatoren();

// A chosen object; every one after the first is joined to an object chosen before it.
struct TQuerySource
{
  QString Object;
  TQueryJoinArt JoinArt = TQueryJoinArt::Inner;
  QString JoinColumn;  // of this object
  QString OtherObject; // chosen before
  QString OtherColumn;
};

struct TQueryField
{
  QString Object;
  QString Column;
  bool Output = true;
  QString Alias;
  TQuerySortierung Sortierung = TQuerySortierung::Keine;
  TQueryAggregat Aggregat = TQueryAggregat::Keine;
};

struct TQueryCondition
{
  QString Object;
  QString Column;
  QString Operator = QStringLiteral("=");
  QString Value;
};

class TQueryDesign
{
public:
  // Adds an object (by real or shown name) joined along the first relation to an object already
  // chosen; without one the join columns stay empty for the user to choose. False with the reason
  // for an unknown or already chosen object.
  bool AddObject(const TQueryBuilderMetadata& meta, const QString& nameOrCaption, QString* reason = nullptr);
  // Removes a chosen object with its columns and conditions; joins that led to it lose their link.
  void RemoveObject(const QString& object);
  // Adds a column of a chosen object as output.
  bool AddField(const TQueryBuilderMetadata& meta, const QString& object, const QString& column,
                QString* reason = nullptr);

  // The statement: raises ENoxError with the German reason (no output column, a join without its
  // columns, a value that does not fit its column).
  QString SQL(const TQueryBuilderMetadata& meta) const;

  // The design behind a statement this designer wrote; nothing for any other statement.
  static std::optional<TQueryDesign> FromSQL(const TQueryBuilderMetadata& meta, const QString& sql);

  QList<TQuerySource> Sources;
  QList<TQueryField> Fields;
  QList<TQueryCondition> Conditions;
};
