/*
 * Holds the metadata and rules behind the query designer: which tables, columns and relations it
 * offers, and how a design becomes a SELECT statement and back. TQueryBuilderMetadata::Load reads
 * the columns from the database; the design's methods then resolve names against that metadata and
 * store its spelling. SQL validates the design and writes the text, throwing ENoxError with a
 * message for the user. FromSQL tokenizes and parses a statement, then calls SQL on the result and
 * accepts it only if the tokens agree, so a change to the written form must be made in both
 * methods.
 */
#include "documents/designer/QueryBuilderModel.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

QString QueryBuilderTr(const char* text)
{
  // The literals in this source contain umlauts and German quotation marks, so they must be
  // decoded as UTF-8.
  return QString::fromUtf8(text);
}

namespace {

// ---- statement text: tokens ----------------------------------------------------------------------

enum class TTokenArt { Word, String, Quoted, Symbol };

struct TToken
{
  TTokenArt Art;
  QString Text; // strings and quoted names without their quotes

  // Only a Word can be a keyword, so a string 'AND' or an alias "AND" is never taken for one.
  bool Is(const char* word) const
  {
    return Art == TTokenArt::Word && Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool IsSymbol(const char* symbol) const { return Art == TTokenArt::Symbol && Text == QLatin1String(symbol); }
  // Words ignore case, so "select" equals "SELECT" in FromSQL's final comparison. Strings, quoted
  // names and symbols must match exactly, since a change of case there would change the value or
  // the alias.
  bool operator==(const TToken& other) const
  {
    if (Art != other.Art)
      return false;
    return Art == TTokenArt::Word ? Text.compare(other.Text, Qt::CaseInsensitive) == 0 : Text == other.Text;
  }
};

bool IsWordChar(QChar c)
{
  // The dot counts as a word character, so "tblFilm.FilmID" arrives as one token, which FromSQL
  // splits. An unquoted number becomes a Word as well and is thus not accepted as a condition's
  // value.
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// The tokens of a statement; nothing when it holds a character the designer never writes (a
// comment, a parameter, an unclosed quote).
std::optional<QList<TToken>> Tokens(const QString& sql)
{
  QList<TToken> tokens;
  qsizetype i = 0;
  const qsizetype n = sql.size();
  while (i < n) {
    const QChar c = sql.at(i);
    if (c.isSpace()) {
      ++i;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      QString text;
      ++i;
      bool closed = false;
      while (i < n) {
        if (sql.at(i) == c) {
          // A doubled quote stands for one quote inside the text: 'a''b' gives a'b. Without this
          // look ahead the text would end at the first of the two.
          if (i + 1 < n && sql.at(i + 1) == c) {
            text += c;
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        text += sql.at(i++);
      }
      if (!closed)
        return std::nullopt;
      // The kind of quote must survive although the quotes are dropped, because FromSQL takes
      // values only as String and aliases only as Quoted.
      tokens.append({c == QLatin1Char('\'') ? TTokenArt::String : TTokenArt::Quoted, text});
    } else if (IsWordChar(c)) {
      const qsizetype start = i;
      while (i < n && IsWordChar(sql.at(i)))
        ++i;
      tokens.append({TTokenArt::Word, sql.mid(start, i - start)});
    } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
      QString symbol(c);
      // Takes the longer symbol first, so "<=", ">=" and "<>" stay one token; otherwise "<=" would
      // fall apart into "<" and "=" and match no operator.
      if (i + 1 < n
          && (sql.at(i + 1) == QLatin1Char('=') || (c == QLatin1Char('<') && sql.at(i + 1) == QLatin1Char('>'))))
        symbol += sql.at(++i);
      ++i;
      tokens.append({TTokenArt::Symbol, symbol});
    } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char('=')) {
      tokens.append({TTokenArt::Symbol, QString(c)});
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return tokens;
}

// ---- values --------------------------------------------------------------------------------------

enum class TWertArt { Text, Ganzzahl, Zahl, Datum, Zeitpunkt };

TWertArt WertArtOf(const QMetaType& type)
{
  // Integer types are tested through the shared helper first. A type that none of the cases names
  // counts as text, so its values pass without a format check.
  if (IsIntegerType(type.id()))
    return TWertArt::Ganzzahl;
  switch (type.id()) {
  case QMetaType::Double:
  case QMetaType::Float: return TWertArt::Zahl;
  case QMetaType::QDate: return TWertArt::Datum;
  case QMetaType::QDateTime: return TWertArt::Zeitpunkt;
  default: return TWertArt::Text;
  }
}

bool HatWert(const QString& op)
{
  // The two operators that stand alone; after any other one SQL writes a literal.
  return op != QLatin1String("IS NULL") && op != QLatin1String("IS NOT NULL");
}

// The literal of a value typed by the user: numbers with "." as decimal point, dates as ISO
// literals, everything through the one quoting routine.
QString Literal(const QString& value, TWertArt art, const QString& op, const QString& shown)
{
  // The trimmed text is used for numbers and dates only. Text and LIKE values keep their outer
  // spaces, since these can matter in a comparison.
  const QString v = value.trimmed();
  // Never returns: a call throws, so the code after each check can rely on a valid value.
  auto refuse = [&](const char* what) {
    throw ENoxError(QueryBuilderTr("Der Wert „") + value + QueryBuilderTr("“ für ") + shown + QueryBuilderTr(" ist ")
                    + QueryBuilderTr(what) + QueryBuilderTr(". Die Abfrage wurde nicht geändert."));
  };
  // Also true for NOT LIKE. It comes before the value kinds because a pattern is passed on as
  // typed, with its wildcards, and makes sense for text columns only.
  if (op.contains(QLatin1String("LIKE"))) {
    if (art != TWertArt::Text)
      throw ENoxError(QueryBuilderTr("Der Vergleich ") + op + QueryBuilderTr(" passt nur zu Textspalten, nicht zu ")
                      + shown + QueryBuilderTr(". Die Abfrage wurde nicht geändert."));
    return QuotedStr(value);
  }
  switch (art) {
  case TWertArt::Ganzzahl: {
    // Digits with an optional minus sign and no thousands separators, so "1234" passes and "1.234"
    // is refused.
    static const QRegularExpression ganzzahl(QStringLiteral("^-?\\d+$"));
    if (!ganzzahl.match(v).hasMatch())
      refuse("keine ganze Zahl");
    // Numbers are quoted too. FromSQL relies on that, as it reads a condition's value only from a
    // String token.
    return QuotedStr(v);
  }
  case TWertArt::Zahl: {
    // Either groups of exactly three digits after each dot or plain digits, then optional decimals
    // after a comma. "1.234,56" and "1234,56" pass; "1.5" is refused, so a dot meant as a decimal
    // point is not silently dropped.
    static const QRegularExpression zahl(QStringLiteral("^-?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    if (!zahl.match(v).hasMatch())
      refuse("keine Zahl (Beispiel: 1.234,56)");
    QString number = v;
    // The dots have to go before the comma becomes one: "1.234,56" turns into "1234,56" and then
    // "1234.56". In the other order the decimal point would be removed as well.
    number.remove(QLatin1Char('.'));
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return QuotedStr(number);
  }
  case TWertArt::Datum: {
    // One-letter day and month formats accept both "1.2.2024" and "01.02.2024"; either is written
    // as '2024-02-01'.
    const QDate date = QDate::fromString(v, QStringLiteral("d.M.yyyy"));
    if (!date.isValid())
      refuse("kein Datum (Beispiel: 31.12.2024)");
    return QuotedStr(date.toString(QStringLiteral("yyyy-MM-dd")));
  }
  case TWertArt::Zeitpunkt: {
    // Tries seconds, then minutes, then the bare date, which means midnight: "31.12.2024 18:30"
    // gives '2024-12-31 18:30:00' and "31.12.2024" gives '2024-12-31 00:00:00'. An unreadable date
    // makes the last attempt invalid too.
    QDateTime time = QDateTime::fromString(v, QStringLiteral("d.M.yyyy H:mm:ss"));
    if (!time.isValid())
      time = QDateTime::fromString(v, QStringLiteral("d.M.yyyy H:mm"));
    if (!time.isValid())
      time = QDateTime(QDate::fromString(v, QStringLiteral("d.M.yyyy")), QTime(0, 0));
    if (!time.isValid())
      refuse("kein Zeitpunkt (Beispiel: 31.12.2024 18:30)");
    return QuotedStr(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }
  case TWertArt::Text: break;
  }
  return QuotedStr(value);
}

// The user's value behind a literal the designer wrote (the inverse of Literal).
QString ValueOf(const QString& literal, TWertArt art, const QString& op)
{
  // Matches the same test in Literal, which writes patterns without conversion.
  if (op.contains(QLatin1String("LIKE")))
    return literal;
  switch (art) {
  case TWertArt::Zahl: {
    // Thousands separators are not restored: 1234.56 comes back as "1234,56", which Literal turns
    // into 1234.56 again.
    QString text = literal;
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
  }
  case TWertArt::Datum: {
    const QDate date = QDate::fromString(literal, QStringLiteral("yyyy-MM-dd"));
    // A literal in another form is returned as it is. Literal then refuses it or writes it
    // differently, and FromSQL rejects the statement.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : literal;
  }
  case TWertArt::Zeitpunkt: {
    const QDateTime time = QDateTime::fromString(literal, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : literal;
  }
  default: return literal;
  }
}

QString QuotedAlias(const QString& alias)
{
  QString text = alias;
  // The null character cannot stand in a quoted name, and an inner quote has to be doubled or it
  // would end the name: a"b becomes "a""b".
  text.remove(QChar(0));
  text.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Names the designer spells as the program does; the server reports every name in lower case.
QString Spelling(const QString& column)
{
  // Built once, on the first call. The relations supply most names; the three listed here occur in
  // none of them but are known to IsOfferedColumn. A column found in neither keeps the spelling
  // the server reports.
  static const QStringList names = [] {
    QStringList list{QStringLiteral("FassungID"), QStringLiteral("FassungTypID"), QStringLiteral("VorstellungsartID")};
    for (const TQueryBuilderRelation& relation : TQueryBuilderMetadata::Relations())
      list << relation.Column << relation.RelatedColumn;
    return list;
  }();
  for (const QString& name : names)
    if (name.compare(column, Qt::CaseInsensitive) == 0)
      return name;
  return column;
}

QString Ref(const QString& object, const QString& column)
{
  return object + QLatin1Char('.') + column;
}

QString FieldExpression(const TQueryField& field)
{
  // Used for both the output list and ORDER BY, so an aggregated column is sorted by its
  // aggregate, as in COUNT(tblEinsatz.EinsatzID). FromSQL pairs the two places by object, column
  // and aggregate.
  const QString ref = Ref(field.Object, field.Column);
  return field.Aggregat == TQueryAggregat::Keine
             ? ref
             : AggregatFunction(field.Aggregat) + QLatin1Char('(') + ref + QLatin1Char(')');
}

} // namespace

// ---- metadata ------------------------------------------------------------------------------------

const TQueryBuilderColumn* TQueryBuilderObject::FindColumn(const QString& column) const
{
  // Returns a pointer into this object's own list, valid only while that list is unchanged, and
  // null for an unknown column.
  for (const TQueryBuilderColumn& c : Columns)
    if (c.Name.compare(column, Qt::CaseInsensitive) == 0)
      return &c;
  return nullptr;
}

const QList<QPair<QString, QString>>& TQueryBuilderMetadata::ObjectNames()
{
  // Each pair is the real table name and the caption shown to the user. Load follows this order,
  // and so does the tree. Find accepts either name, so no entry may use a name or caption that
  // already belongs to another.
  static const QList<QPair<QString, QString>> names = {
      {QStringLiteral("tblEinsatz"), QStringLiteral("Einsatz")},
      {QStringLiteral("tblEinsatzkategorie"), QStringLiteral("EinsatzKategorie")},
      {QStringLiteral("tblEinsatzseriekategorie"), QStringLiteral("EinsatzserieKategorie")},
      {QStringLiteral("tblEinsatzNotiz"), QStringLiteral("EinsatzNotiz")},
      {QStringLiteral("tblAbrechnung"), QStringLiteral("Abrechnung")},
      {QStringLiteral("tblEinsatzVPFInfo"), QStringLiteral("EinsatzVPFInfo")},
      {QStringLiteral("tblFilm"), QStringLiteral("Film")},
      {QStringLiteral("tblFilmKategorie"), QStringLiteral("FilmKategorie")},
      {QStringLiteral("tblBetreiber"), QStringLiteral("Betreiber")},
      {QStringLiteral("tblBetreiberKategorie"), QStringLiteral("BetreiberKategorie")},
      {QStringLiteral("tblHaus"), QStringLiteral("Haus")},
      {QStringLiteral("tblTheater"), QStringLiteral("Theater")},
      {QStringLiteral("tblTheaterKategorie"), QStringLiteral("TheaterKategorie")},
      {QStringLiteral("tblOrt"), QStringLiteral("Ort")},
      {QStringLiteral("tblBoxoffice"), QStringLiteral("Boxoffice")},
      {QStringLiteral("tblLizenzabrechnung"), QStringLiteral("Lizenzabrechnung")},
      {QStringLiteral("tblFilmlager"), QStringLiteral("Filmlager")},
      {QStringLiteral("tblKDMErsteller"), QStringLiteral("KDMErsteller")},
      {QStringLiteral("tblVPFFirma"), QStringLiteral("VPFFirma")},
      {QStringLiteral("tblVerleih"), QStringLiteral("Verleih")},
      {QStringLiteral("tblFibu"), QStringLiteral("Fibu")},
      {QStringLiteral("tblVerrechnungDetail"), QStringLiteral("VerrechnungDetail")},
      {QStringLiteral("tblZahlung"), QStringLiteral("Zahlung")},
  };
  return names;
}

const QList<TQueryBuilderRelation>& TQueryBuilderMetadata::Relations()
{
  auto r = [](const char* object, const char* column, const char* related, const char* relatedColumn) {
    return TQueryBuilderRelation{QString::fromLatin1(object), QString::fromLatin1(column), QString::fromLatin1(related),
                                 QString::fromLatin1(relatedColumn)};
  };
  // Each entry reads object.column = related.column. One direction is enough for joining, because
  // TQueryDesign::AddObject looks both ways; the pairs listed twice, such as tblEinsatz and
  // tblEinsatzNotiz, name the same columns both times.
  static const QList<TQueryBuilderRelation> relations = {
      r("tblEinsatz", "FilmID", "tblFilm", "FilmID"),
      r("tblEinsatz", "FilmlagerID", "tblFilmlager", "FilmlagerID"),
      r("tblEinsatz", "KDMErstellerID", "tblKDMErsteller", "KDMErstellerID"),
      r("tblEinsatz", "EinsatzID", "tblAbrechnung", "EinsatzID"),
      r("tblEinsatz", "BetreiberID", "tblBetreiber", "BetreiberID"),
      r("tblEinsatz", "TheaterID", "tblTheater", "TheaterID"),
      r("tblEinsatz", "HausID", "tblHaus", "HausID"),
      r("tblEinsatz", "EinsatzID", "tblBoxoffice", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblLizenzabrechnung", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblEinsatzVPFInfo", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblEinsatzNotiz", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblVerrechnungDetail", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblZahlung", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblEinsatzkategorie", "EinsatzID"),
      r("tblEinsatz", "EinsatzID", "tblEinsatzseriekategorie", "EinsatzID"),
      r("tblFilm", "VerleihID", "tblVerleih", "VerleihID"),
      r("tblFilm", "FilmID", "tblFilmKategorie", "FilmID"),
      r("tblBetreiber", "OrtID", "tblOrt", "OrtID"),
      r("tblBetreiber", "BetreiberID", "tblBetreiberKategorie", "BetreiberID"),
      r("tblTheater", "BetreiberID", "tblBetreiber", "BetreiberID"),
      r("tblTheater", "OrtID", "tblOrt", "OrtID"),
      r("tblTheater", "TheaterID", "tblTheaterKategorie", "TheaterID"),
      r("tblHaus", "TheaterID", "tblTheater", "TheaterID"),
      r("tblFibu", "EinsatzID", "tblEinsatz", "EinsatzID"),
      r("tblFibu", "BetreiberID", "tblBetreiber", "BetreiberID"),
      r("tblEinsatzNotiz", "EinsatzID", "tblEinsatz", "EinsatzID"),
      r("tblEinsatzkategorie", "EinsatzID", "tblEinsatz", "EinsatzID"),
      r("tblEinsatzseriekategorie", "EinsatzID", "tblEinsatz", "EinsatzID"),
  };
  return relations;
}

bool TQueryBuilderMetadata::IsOfferedColumn(const QString& object, const QString& column)
{
  // tblEinsatz offers all its columns; the three below are withheld for every other object,
  // whatever their case.
  if (object.compare(QLatin1String("tblEinsatz"), Qt::CaseInsensitive) == 0)
    return true;
  for (const char* hidden : {"FassungID", "FassungTypID", "VorstellungsartID"})
    if (column.compare(QLatin1String(hidden), Qt::CaseInsensitive) == 0)
      return false;
  return true;
}

void TQueryBuilderMetadata::Load()
{
  // Emptied first, so that loading again does not list the objects twice. Pointers handed out by
  // Find or FindColumn before are no longer valid after this.
  fObjects.clear();
  for (const auto& [name, caption] : ObjectNames()) {
    // the names come from the fixed list above, never from a user
    const QSqlRecord record =
        noxGlobals->Run(QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" LIMIT 0")).record();
    QList<TQueryBuilderColumn> columns;
    // The type is kept with the name because it later decides how a condition's value is checked
    // and written.
    for (int i = 0; i < record.count(); ++i)
      columns.append({Spelling(record.fieldName(i)), record.field(i).metaType()});
    AddObject(name, caption, columns);
  }
}

void TQueryBuilderMetadata::AddObject(const QString& name, const QString& caption,
                                      const QList<TQueryBuilderColumn>& columns)
{
  // Columns that are not offered never enter the metadata, so neither the tree nor FromSQL can
  // find them, and a statement that uses one is not recognised as a design.
  TQueryBuilderObject object;
  object.Name = name;
  object.Caption = caption;
  for (const TQueryBuilderColumn& column : columns)
    if (IsOfferedColumn(name, column.Name))
      object.Columns.append(column);
  // Holds only the relations listed under this object. The search for a join uses the complete
  // list instead, as the relation may be listed under the partner.
  for (const TQueryBuilderRelation& relation : Relations())
    if (relation.Object.compare(name, Qt::CaseInsensitive) == 0)
      object.Relations.append(relation);
  fObjects.append(object);
}

const TQueryBuilderObject* TQueryBuilderMetadata::Find(const QString& nameOrCaption) const
{
  // Accepts the real name or the caption in any case: "tblFilm" and "film" find the same object.
  // Callers store the Name of the result, so designs hold real names only. The pointer is valid
  // until the list changes.
  for (const TQueryBuilderObject& object : fObjects)
    if (object.Name.compare(nameOrCaption, Qt::CaseInsensitive) == 0
        || object.Caption.compare(nameOrCaption, Qt::CaseInsensitive) == 0)
      return &object;
  return nullptr;
}

// ---- choices -------------------------------------------------------------------------------------

QString JoinKeyword(TQueryJoinArt art)
{
  switch (art) {
  case TQueryJoinArt::Left: return QStringLiteral("LEFT JOIN");
  case TQueryJoinArt::Right: return QStringLiteral("RIGHT JOIN");
  case TQueryJoinArt::Full: return QStringLiteral("FULL JOIN");
  // Leaves the switch for the default below, so a value outside the enum would be written as an
  // inner join too.
  case TQueryJoinArt::Inner: break;
  }
  return QStringLiteral("INNER JOIN");
}

QString AggregatFunction(TQueryAggregat aggregat)
{
  switch (aggregat) {
  case TQueryAggregat::Anzahl: return QStringLiteral("COUNT");
  case TQueryAggregat::Summe: return QStringLiteral("SUM");
  case TQueryAggregat::Minimum: return QStringLiteral("MIN");
  case TQueryAggregat::Maximum: return QStringLiteral("MAX");
  case TQueryAggregat::Durchschnitt: return QStringLiteral("AVG");
  case TQueryAggregat::Keine: break;
  }
  // Empty for "no aggregate"; FieldExpression tests for that case itself and never asks for it.
  return QString();
}

const QStringList& JoinArtTexte()
{
  // The position of a text is the value the form casts to TQueryJoinArt, so a reordering here
  // would change the meaning of the choice.
  static const QStringList texte{
      QueryBuilderTr("nur passende Zeilen (INNER)"), QueryBuilderTr("alle Zeilen des Objekts davor (LEFT)"),
      QueryBuilderTr("alle Zeilen dieses Objekts (RIGHT)"), QueryBuilderTr("alle Zeilen beider Seiten (FULL)")};
  return texte;
}

const QStringList& SortierungTexte()
{
  // The empty first entry means unsorted. As with the joins, the position is cast to the enum, and
  // the same holds for the aggregates below.
  static const QStringList texte{QString(), QueryBuilderTr("aufsteigend"), QueryBuilderTr("absteigend")};
  return texte;
}

const QStringList& AggregatTexte()
{
  static const QStringList texte{QString(),
                                 QueryBuilderTr("Anzahl"),
                                 QueryBuilderTr("Summe"),
                                 QueryBuilderTr("Minimum"),
                                 QueryBuilderTr("Maximum"),
                                 QueryBuilderTr("Durchschnitt")};
  return texte;
}

const QStringList& QueryOperatoren()
{
  // Here the text itself is stored in the condition, so the order is free. SQL accepts only
  // operators from this list, and FromSQL spells LIKE and IS exactly as they stand here.
  static const QStringList operatoren{
      QStringLiteral("="),       QStringLiteral("<>"),         QStringLiteral("<"),    QStringLiteral("<="),
      QStringLiteral(">"),       QStringLiteral(">="),         QStringLiteral("LIKE"), QStringLiteral("NOT LIKE"),
      QStringLiteral("IS NULL"), QStringLiteral("IS NOT NULL")};
  return operatoren;
}

// ---- design --------------------------------------------------------------------------------------

bool TQueryDesign::AddObject(const TQueryBuilderMetadata& meta, const QString& nameOrCaption, QString* reason)
{
  // The object may be given by caption; what is stored below is its real name, and all later
  // comparisons depend on that.
  const TQueryBuilderObject* object = meta.Find(nameOrCaption);
  // Callers who do not want the message may pass null for reason; the result is false either way.
  auto fail = [reason](const QString& text) {
    if (reason)
      *reason = text;
    return false;
  };
  if (!object)
    return fail(QueryBuilderTr("Das Objekt „") + nameOrCaption + QueryBuilderTr("“ ist unbekannt."));
  // Each object can be chosen once. The statement has no table aliases, so a second use of the
  // same table could not be told apart.
  for (const TQuerySource& source : Sources)
    if (source.Object == object->Name)
      return fail(QueryBuilderTr("Das Objekt „") + object->Caption + QueryBuilderTr("“ ist bereits gewählt."));
  TQuerySource source;
  source.Object = object->Name;
  // the first relation in either direction between the new object and one chosen before
  for (const TQuerySource& chosen : Sources) {
    for (const TQueryBuilderRelation& relation : TQueryBuilderMetadata::Relations()) {
      // The relation can be listed under either partner. When tblFilm is added to tblEinsatz, the
      // entry under tblEinsatz matches as toNew, so the new object's join column is the entry's
      // RelatedColumn and the partner's is its Column.
      const bool fromNew = relation.Object.compare(object->Name, Qt::CaseInsensitive) == 0
                           && relation.Related.compare(chosen.Object, Qt::CaseInsensitive) == 0;
      const bool toNew = relation.Related.compare(object->Name, Qt::CaseInsensitive) == 0
                         && relation.Object.compare(chosen.Object, Qt::CaseInsensitive) == 0;
      if (!fromNew && !toNew)
        continue;
      source.OtherObject = chosen.Object;
      source.JoinColumn = fromNew ? relation.Column : relation.RelatedColumn;
      source.OtherColumn = fromNew ? relation.RelatedColumn : relation.Column;
      break;
    }
    // Ends the outer loop as well, so the object chosen earliest wins: with tblTheater and then
    // tblBetreiber chosen, tblOrt is joined to tblTheater although both are related to it.
    if (!source.OtherObject.isEmpty())
      break;
  }
  // An object without any relation is added all the same, with an empty join. SQL refuses the
  // design until the user has picked the columns.
  Sources.append(source);
  return true;
}

void TQueryDesign::RemoveObject(const QString& object)
{
  Sources.removeIf([&](const TQuerySource& s) { return s.Object == object; });
  Fields.removeIf([&](const TQueryField& f) { return f.Object == object; });
  Conditions.removeIf([&](const TQueryCondition& c) { return c.Object == object; });
  for (int i = 0; i < Sources.size(); ++i) {
    TQuerySource& source = Sources[i];
    // The first source is written into FROM without a join, so whatever source now stands at the
    // front must not keep one.
    if (i == 0 || source.OtherObject == object) {
      source.OtherObject.clear();
      source.OtherColumn.clear();
      source.JoinColumn.clear();
    }
  }
}

bool TQueryDesign::AddField(const TQueryBuilderMetadata& meta, const QString& object, const QString& column,
                            QString* reason)
{
  const TQueryBuilderObject* o = meta.Find(object);
  // Covers an unknown object and an unknown column in one check; both get the same message.
  const TQueryBuilderColumn* c = o ? o->FindColumn(column) : nullptr;
  if (!c) {
    if (reason)
      *reason =
          QueryBuilderTr("Die Spalte „") + object + QLatin1Char('.') + column + QueryBuilderTr("“ ist unbekannt.");
    return false;
  }
  // The object itself need not be chosen here; callers see to that. Adding a column again is
  // allowed, for instance to show both its minimum and its maximum.
  TQueryField field;
  field.Object = o->Name;
  field.Column = c->Name;
  Fields.append(field);
  return true;
}

QString TQueryDesign::SQL(const TQueryBuilderMetadata& meta) const
{
  // Returns a reference into the metadata or throws, so the code below never handles a missing
  // object.
  auto object = [&](const QString& name) -> const TQueryBuilderObject& {
    const TQueryBuilderObject* o = meta.Find(name);
    if (!o)
      throw ENoxError(QueryBuilderTr("Das Objekt „") + name + QueryBuilderTr("“ ist unbekannt."));
    return *o;
  };
  auto column = [&](const QString& objectName, const QString& columnName) -> const TQueryBuilderColumn& {
    const TQueryBuilderObject& o = object(objectName);
    const TQueryBuilderColumn* c = o.FindColumn(columnName);
    if (!c)
      throw ENoxError(QueryBuilderTr("Die Spalte „") + o.Caption + QLatin1Char('.') + columnName
                      + QueryBuilderTr("“ ist unbekannt."));
    return *c;
  };
  if (Sources.isEmpty())
    throw ENoxError(QueryBuilderTr("Bitte wählen Sie ein Objekt."));
  // every name as the metadata spells it, so that the same design always gives the same text
  QList<TQueryField> fields = Fields;
  // Works on a copy because the method is const; the design itself keeps the names it was given.
  for (TQueryField& field : fields) {
    field.Object = object(field.Object).Name;
    field.Column = column(field.Object, field.Column).Name;
  }
  QStringList items;
  bool grouped = false;
  for (const TQueryField& field : fields) {
    // A column that is not put out still counts below if it is sorted by.
    if (!field.Output)
      continue;
    QString item = FieldExpression(field);
    // A blank alias counts as none. FromSQL sees the trimmed form, so a foreign statement with AS
    // " x " would be rewritten as "x" and not be recognised.
    if (!field.Alias.trimmed().isEmpty())
      item += QStringLiteral(" AS ") + QuotedAlias(field.Alias.trimmed());
    items << item;
    // Only an aggregate that is put out turns the statement into a grouped one.
    grouped = grouped || field.Aggregat != TQueryAggregat::Keine;
  }
  if (items.isEmpty())
    throw ENoxError(QueryBuilderTr("Bitte wählen Sie mindestens eine Spalte für die Ausgabe."));
  QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", "));
  sql += QStringLiteral("\nFROM ") + object(Sources.first().Object).Name;
  for (int i = 1; i < Sources.size(); ++i) {
    const TQuerySource& source = Sources.at(i);
    const TQueryBuilderObject& o = object(source.Object);
    // Raised for an object that AddObject could not relate, and for one whose join was cleared.
    if (source.JoinColumn.isEmpty() || source.OtherObject.isEmpty() || source.OtherColumn.isEmpty())
      throw ENoxError(QueryBuilderTr("Für „") + o.Caption
                      + QueryBuilderTr("“ fehlt die Verknüpfung: bitte wählen Sie die Spalten, über die es mit einem "
                                       "anderen Objekt verbunden wird."));
    bool before = false;
    // An ON clause can only name tables already introduced, so the partner must come earlier in
    // the list. The order of the sources therefore matters beyond its display.
    for (int j = 0; j < i; ++j)
      before = before || Sources.at(j).Object == source.OtherObject;
    if (!before)
      throw ENoxError(QueryBuilderTr("„") + o.Caption
                      + QueryBuilderTr("“ kann nur mit einem Objekt verbunden werden, das davor steht."));
    const QString own = column(source.Object, source.JoinColumn).Name;
    const QString other = object(source.OtherObject).Name;
    const QString otherColumn = column(source.OtherObject, source.OtherColumn).Name;
    sql += QLatin1Char('\n') + JoinKeyword(source.JoinArt) + QLatin1Char(' ') + o.Name + QStringLiteral(" ON ")
           + Ref(o.Name, own) + QStringLiteral(" = ") + Ref(other, otherColumn);
  }
  QStringList conditions;
  for (const TQueryCondition& condition : Conditions) {
    const TQueryBuilderColumn& c = column(condition.Object, condition.Column);
    // The operator goes into the text unquoted, so nothing outside the fixed list may get through.
    if (!QueryOperatoren().contains(condition.Operator))
      throw ENoxError(QueryBuilderTr("Unbekannter Vergleich „") + condition.Operator + QueryBuilderTr("“."));
    QString text = Ref(object(condition.Object).Name, c.Name) + QLatin1Char(' ') + condition.Operator;
    if (HatWert(condition.Operator))
      text += QLatin1Char(' ')
              + Literal(condition.Value, WertArtOf(c.Type), condition.Operator,
                        object(condition.Object).Caption + QLatin1Char('.') + c.Name);
    // Every condition stands in its own parentheses, even a single one; FromSQL expects exactly
    // that.
    conditions << QLatin1Char('(') + text + QLatin1Char(')');
  }
  if (!conditions.isEmpty())
    sql += QStringLiteral("\nWHERE ") + conditions.join(QStringLiteral(" AND "));
  // Every plain column must be grouped by as soon as one is aggregated. With tblOrt.OrtID and
  // COUNT(tblHaus.HausID) put out, the text gets GROUP BY tblOrt.OrtID; with aggregates alone
  // there is no clause.
  if (grouped) {
    // the columns put out, then those only sorted by
    QStringList groups;
    for (const TQueryField& field : fields)
      if (field.Aggregat == TQueryAggregat::Keine && field.Output)
        groups << Ref(field.Object, field.Column);
    for (const TQueryField& field : fields)
      if (field.Aggregat == TQueryAggregat::Keine && !field.Output && field.Sortierung != TQuerySortierung::Keine)
        groups << Ref(field.Object, field.Column);
    if (!groups.isEmpty())
      sql += QStringLiteral("\nGROUP BY ") + groups.join(QStringLiteral(", "));
  }
  // The order of the fields is also the sort priority: the first sorted field in the list sorts
  // first. Ascending is written without a keyword, as it is the SQL default.
  QStringList order;
  for (const TQueryField& field : fields)
    if (field.Sortierung != TQuerySortierung::Keine)
      order << FieldExpression(field)
                   + (field.Sortierung == TQuerySortierung::Absteigend ? QStringLiteral(" DESC") : QString());
  if (!order.isEmpty())
    sql += QStringLiteral("\nORDER BY ") + order.join(QStringLiteral(", "));
  return sql;
}

std::optional<TQueryDesign> TQueryDesign::FromSQL(const TQueryBuilderMetadata& meta, const QString& sql)
{
  const std::optional<QList<TToken>> parsed = Tokens(sql);
  // Text that cannot be split into the designer's tokens, or holds none, is given up at once.
  if (!parsed || parsed->isEmpty())
    return std::nullopt;
  const QList<TToken>& t = *parsed;
  // The read position, shared by all the lambdas below. A failed match of word or symbol leaves it
  // alone, so alternatives can be tried in turn; a failed ref may have moved it, but then parsing
  // ends.
  qsizetype i = 0;
  auto at = [&](qsizetype k) -> const TToken* { return k < t.size() ? &t.at(k) : nullptr; };
  auto word = [&](const char* w) {
    if (at(i) && at(i)->Is(w)) {
      ++i;
      return true;
    }
    return false;
  };
  auto symbol = [&](const char* s) {
    if (at(i) && at(i)->IsSymbol(s)) {
      ++i;
      return true;
    }
    return false;
  };
  struct TRef
  {
    QString Object;
    QString Column;
  };
  auto ref = [&]() -> std::optional<TRef> {
    const TToken* token = at(i);
    // Exactly one dot is required: "tblFilm.FilmID" qualifies, while a bare column or a name with
    // a schema in front does not.
    if (!token || token->Art != TTokenArt::Word || token->Text.count(QLatin1Char('.')) != 1)
      return std::nullopt;
    ++i;
    const QString objectName = token->Text.section(QLatin1Char('.'), 0, 0);
    const QString columnName = token->Text.section(QLatin1Char('.'), 1, 1);
    const TQueryBuilderObject* o = meta.Find(objectName);
    const TQueryBuilderColumn* c = o ? o->FindColumn(columnName) : nullptr;
    if (!c)
      return std::nullopt;
    return TRef{o->Name, c->Name};
  };
  auto expression = [&](TQueryField& field) {
    static const QList<QPair<const char*, TQueryAggregat>> functions = {{"COUNT", TQueryAggregat::Anzahl},
                                                                        {"SUM", TQueryAggregat::Summe},
                                                                        {"MIN", TQueryAggregat::Minimum},
                                                                        {"MAX", TQueryAggregat::Maximum},
                                                                        {"AVG", TQueryAggregat::Durchschnitt}};
    for (const auto& [name, aggregat] : functions) {
      // The parenthesis is checked together with the name, so a word like MIN without one falls
      // through to the plain reference below.
      if (at(i) && at(i)->Is(name) && at(i + 1) && at(i + 1)->IsSymbol("(")) {
        i += 2;
        const auto r = ref();
        if (!r || !symbol(")"))
          return false;
        field.Object = r->Object;
        field.Column = r->Column;
        field.Aggregat = aggregat;
        return true;
      }
    }
    const auto r = ref();
    if (!r)
      return false;
    field.Object = r->Object;
    field.Column = r->Column;
    return true;
  };

  TQueryDesign design;
  QList<TQueryField> selected;
  // From here on the clauses are read in the order SQL writes them; a statement with any other
  // order is not recognised.
  if (!word("SELECT"))
    return std::nullopt;
  do {
    TQueryField field;
    if (!expression(field))
      return std::nullopt;
    if (word("AS")) {
      // The designer writes its aliases in double quotes, so an unquoted one marks a foreign
      // statement.
      if (!at(i) || at(i)->Art != TTokenArt::Quoted)
        return std::nullopt;
      field.Alias = t.at(i++).Text;
    }
    selected << field;
  } while (symbol(","));
  if (!word("FROM") || !at(i) || at(i)->Art != TTokenArt::Word)
    return std::nullopt;
  {
    const TQueryBuilderObject* first = meta.Find(t.at(i++).Text);
    // Find would also accept the caption. The comparison insists on the real table name, as FROM
    // Film is not what the designer writes.
    if (!first || first->Name.compare(t.at(i - 1).Text, Qt::CaseInsensitive) != 0)
      return std::nullopt;
    // The kind of join has no effect on the first source; Inner merely fills the member.
    design.Sources.append({first->Name, TQueryJoinArt::Inner, {}, {}, {}});
  }
  static const QList<QPair<const char*, TQueryJoinArt>> joins = {{"INNER", TQueryJoinArt::Inner},
                                                                 {"LEFT", TQueryJoinArt::Left},
                                                                 {"RIGHT", TQueryJoinArt::Right},
                                                                 {"FULL", TQueryJoinArt::Full}};
  for (;;) {
    std::optional<TQueryJoinArt> art;
    for (const auto& [name, value] : joins)
      if (at(i) && at(i)->Is(name))
        art = value;
    // No join keyword means the list of joins is over, and the same token is then tried as WHERE.
    if (!art)
      break;
    ++i;
    if (!word("JOIN") || !at(i))
      return std::nullopt;
    const TQueryBuilderObject* o = meta.Find(t.at(i++).Text);
    if (!o || !word("ON"))
      return std::nullopt;
    const auto left = ref();
    if (!left || !symbol("="))
      return std::nullopt;
    const auto right = ref();
    if (!right)
      return std::nullopt;
    // Only the column of the left side is kept. If it names a table other than the joined one, SQL
    // writes the joined one in its place, and the final comparison rejects the statement.
    design.Sources.append({o->Name, *art, left->Column, right->Object, right->Column});
  }
  if (word("WHERE")) {
    do {
      if (!symbol("("))
        return std::nullopt;
      const auto r = ref();
      if (!r)
        return std::nullopt;
      TQueryCondition condition;
      condition.Object = r->Object;
      condition.Column = r->Column;
      // The conditional consumes NOT if it is there; the NULL that must follow is checked below
      // for both forms.
      if (word("IS"))
        condition.Operator = word("NOT") ? QStringLiteral("IS NOT NULL") : QStringLiteral("IS NULL");
      else if (word("NOT"))
        condition.Operator = QStringLiteral("NOT LIKE");
      else if (word("LIKE"))
        condition.Operator = QStringLiteral("LIKE");
      else if (at(i) && at(i)->Art == TTokenArt::Symbol)
        condition.Operator = t.at(i++).Text;
      else
        return std::nullopt;
      if (condition.Operator.startsWith(QLatin1String("IS"))) {
        if (!word("NULL"))
          return std::nullopt;
      } else {
        if (condition.Operator == QLatin1String("NOT LIKE") && !word("LIKE"))
          return std::nullopt;
        if (!at(i) || at(i)->Art != TTokenArt::String)
          return std::nullopt;
        // Not checked for null, since ref has just found this object and column in the same
        // metadata.
        const TQueryBuilderColumn* c = meta.Find(r->Object)->FindColumn(r->Column);
        // Stored in the form the user would type, because the grid shows it and SQL sends it
        // through Literal again: '2024-12-31' in a date column becomes "31.12.2024".
        condition.Value = ValueOf(t.at(i++).Text, WertArtOf(c->Type), condition.Operator);
      }
      if (!symbol(")"))
        return std::nullopt;
      design.Conditions << condition;
    } while (word("AND"));
  }
  if (word("GROUP")) {
    // follows from the columns; checked below by writing the statement again
    while (at(i) && !at(i)->Is("ORDER"))
      ++i;
  }
  // The index of the first selected column not yet placed. Output order and sort order are merged
  // into one field list: SELECT A, B, C with ORDER BY B, X, C gives A, B sorted, X sorted but not
  // put out, C sorted. SQL turns that list back into both clauses.
  qsizetype next = 0;
  if (word("ORDER")) {
    if (!word("BY"))
      return std::nullopt;
    do {
      TQueryField field;
      if (!expression(field))
        return std::nullopt;
      field.Sortierung = word("DESC") ? TQuerySortierung::Absteigend : TQuerySortierung::Aufsteigend;
      qsizetype match = -1;
      // Searches only from next on, since earlier columns already have their place in the list.
      for (qsizetype k = next; k < selected.size() && match < 0; ++k)
        if (selected.at(k).Object == field.Object && selected.at(k).Column == field.Column
            && selected.at(k).Aggregat == field.Aggregat)
          match = k;
      if (match < 0) {
        // Sorted by but not found among the remaining output columns, so it becomes a field
        // without output at this point of the sort order.
        field.Output = false;
        design.Fields << field;
        // In a do-while loop continue jumps to the condition, so the comma is still consumed and
        // the next sort item is read.
        continue;
      }
      // Columns before the match are unsorted; they go in first so that the output order is kept.
      for (; next < match; ++next)
        design.Fields << selected.at(next);
      design.Fields << selected.at(match);
      design.Fields.last().Sortierung = field.Sortierung;
      next = match + 1;
    } while (symbol(","));
  }
  // The rest is unsorted. Without an ORDER BY clause, next is still 0 and this places every
  // column.
  for (; next < selected.size(); ++next)
    design.Fields << selected.at(next);
  // Tokens left over, such as a LIMIT clause, belong to nothing the designer writes.
  if (i != t.size())
    return std::nullopt;
  // Only a statement the designer writes exactly so is its own.
  try {
    // The final test that makes the lenient steps above acceptable: the design is written out
    // again and compared token by token. Line breaks, spacing and the case of words may differ; a
    // different GROUP BY list or a caption in place of a table name may not.
    const std::optional<QList<TToken>> again = Tokens(design.SQL(meta));
    if (!again || *again != t)
      return std::nullopt;
  } catch (const std::exception&) {
    // A design that SQL refuses, for example for an unknown operator, is not the designer's own;
    // the caller then falls back to text mode instead of showing an error.
    return std::nullopt;
  }
  return design;
}
