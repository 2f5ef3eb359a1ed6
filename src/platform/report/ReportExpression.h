#pragma once
// Values, expressions and display formats of report templates (README.md, "Expressions" and
// "Display formats"). Numbers are exact decimals: an amount read from a numeric column as text is
// summed and rounded without passing through a double.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <optional>
#include <vector>

// Wert × 10^-Scale. Rounds half away from zero, the program's one rule for amounts.
struct TReportNumber
{
  __int128 Value = 0;
  int Scale = 0;

  static std::optional<TReportNumber> FromText(QStringView text); // "-1234.50", "1e3"
  static TReportNumber FromInteger(qint64 value) { return {value, 0}; }
  static TReportNumber FromDouble(double value); // the shortest decimal that reads back as it
  TReportNumber Rescaled(int scale) const;       // padded, or rounded half away from zero
  double ToDouble() const;
  int Compare(const TReportNumber& other) const;
  TReportNumber operator+(const TReportNumber& other) const;
  TReportNumber operator-(const TReportNumber& other) const;
  TReportNumber operator*(const TReportNumber& other) const;
  TReportNumber Divided(const TReportNumber& other) const; // raises on division by zero
};

struct TReportValue
{
  enum class Type { Null, Number, Text, Bool, Date, DateTime, Bytes };
  Type Kind = Type::Null;
  TReportNumber Number;
  QString Text;
  bool Flag = false;
  QDateTime Moment; // Date: the date at midnight
  QByteArray Bytes;

  static TReportValue FromVariant(const QVariant& value);
  static TReportValue OfNumber(const TReportNumber& n)
  {
    TReportValue v;
    v.Kind = Type::Number;
    v.Number = n;
    return v;
  }
  static TReportValue OfText(const QString& s)
  {
    TReportValue v;
    v.Kind = Type::Text;
    v.Text = s;
    return v;
  }
  static TReportValue OfBool(bool b)
  {
    TReportValue v;
    v.Kind = Type::Bool;
    v.Flag = b;
    return v;
  }
  bool IsNull() const { return Kind == Type::Null; }
  // The number this value reads as (a numeric text too); nullopt for anything else.
  std::optional<TReportNumber> AsNumber() const;
  bool AsBool() const;
  // The value shown without display format: numbers with their decimals in the language's signs,
  // dates as dd.mm.yyyy, NULL as empty.
  QString Display(bool english) const;
};

enum class TReportAggregate { Sum, Count, Min, Max };

struct TReportExprNode;

// What an expression reads while it is evaluated: the datasets at their current rows, the
// variables, and the rows an aggregate runs over.
class TReportScope
{
public:
  virtual ~TReportScope() = default;
  virtual TReportValue Field(const QString& dataset, const QString& field) const = 0;
  virtual TReportValue Variable(const QString& name) const = 0;
  virtual TReportValue Aggregate(TReportAggregate kind, const TReportExprNode* inner) const = 0;
  // The language of the object being evaluated: FormatFloat and FormatDateTime write in it.
  virtual bool English() const { return false; }
};

class TReportExpression
{
public:
  // Raises EReportError ("Fehler im Ausdruck ...") when the text is no expression.
  static TReportExpression Parse(const QString& text);
  TReportValue Evaluate(const TReportScope& scope) const;
  static TReportValue Evaluate(const TReportExprNode* node, const TReportScope& scope);
  bool IsEmpty() const { return !fRoot; }

private:
  std::shared_ptr<const TReportExprNode> fRoot;
};

// A text object's content: literal pieces and [expressions].
class TReportTextTemplate
{
public:
  static TReportTextTemplate Parse(const QString& text); // raises EReportError
  QString Evaluate(const TReportScope& scope, const QString& format, bool english) const;

private:
  struct Piece
  {
    QString Literal;
    std::optional<TReportExpression> Expression;
  };
  std::vector<Piece> fPieces;
};

// Display formats: "#,##0.00" for numbers, "dd.mm.yyyy" for dates; German signs unless english.
QString FormatReportNumber(const TReportNumber& number, const QString& format, bool english);
QString FormatReportDate(const QDateTime& moment, const QString& format, bool english);
// A value through a display format; an empty format shows it plainly.
QString FormatReportValue(const TReportValue& value, const QString& format, bool english);
