// The expression language of the templates: a small recursive-descent parser into a tree that is
// evaluated against a scope. Parsing happens when a template is read, so a faulty expression fails
// the report before anything is drawn.

#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"

// A node of the parsed tree. Literal uses only Literal, Field uses Name and Field, Variable only
// Name. Unary has one entry in Args, Binary two, and a Call as many as MakeCall admits; evaluation
// indexes Args without checking and depends on this. Operators and functions are stored in upper
// case, dataset and variable names as typed. Nodes are const once built, so copies of an
// expression share one tree.
struct TReportExprNode
{
  enum class Kind { Literal, Field, Variable, Unary, Binary, Call };
  Kind NodeKind = Kind::Literal;
  TReportValue Literal;
  QString Name;  // dataset, variable, operator or function (upper case)
  QString Field; // Field: the field name
  std::vector<std::shared_ptr<const TReportExprNode>> Args;
};

namespace {

using TNode = std::shared_ptr<const TReportExprNode>;

// Each Parse method reads from fPos and leaves it behind what it consumed. The methods call each
// other from the loosest binding to the tightest: or, and, not, comparison, sum, product, unary
// minus, primary. So "a + b * 2 > 10 and c" becomes AND(>(+(a, *(b, 2)), 10), c). A parser object
// is good for one text, as fPos is not reset.
class TParser
{
public:
  explicit TParser(const QString& text) : fText(text) {}

  TNode ParseAll()
  {
    TNode node = ParseOr();
    SkipBlanks();
    // Text left over means the expression ended early: "1 2" yields the literal 1 and then fails
    // at "2".
    if (fPos < fText.size())
      Fail(QStringLiteral("unerwartetes Zeichen \"%1\"").arg(fText[fPos]));
    return node;
  }

private:
  [[noreturn]] void Fail(const QString& what) const
  {
    throw EReportError(QStringLiteral("Fehler im Ausdruck \"%1\": %2.").arg(fText, what));
  }

  void SkipBlanks()
  {
    while (fPos < fText.size() && fText[fPos].isSpace())
      ++fPos;
  }

  // Blanks are skipped even when the token does not match, so after a failed call fPos may stand
  // further on, at the next visible character. ParsePrimary makes use of that.
  bool Accept(QStringView token)
  {
    SkipBlanks();
    if (!fText.mid(fPos).startsWith(token))
      return false;
    fPos += token.size();
    return true;
  }

  bool AcceptWord(QLatin1String word)
  {
    SkipBlanks();
    const qsizetype end = fPos + word.size();
    if (fText.mid(fPos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
      return false;
    // The word must end here, otherwise a variable named "order" would be read as "or" followed by
    // "der".
    if (end < fText.size() && (fText[end].isLetterOrNumber() || fText[end] == u'_'))
      return false;
    fPos = end;
    return true;
  }

  static TNode Make(TReportExprNode::Kind kind, const QString& name, std::vector<TNode> args)
  {
    auto node = std::make_shared<TReportExprNode>();
    node->NodeKind = kind;
    node->Name = name;
    node->Args = std::move(args);
    return node;
  }

  TNode ParseOr()
  {
    TNode left = ParseAnd();
    // The loop makes equal operators group from the left; the tree so far becomes the left operand
    // of the next node.
    while (AcceptWord(QLatin1String("or")))
      left = Make(TReportExprNode::Kind::Binary, QStringLiteral("OR"), {left, ParseAnd()});
    return left;
  }

  TNode ParseAnd()
  {
    TNode left = ParseNot();
    while (AcceptWord(QLatin1String("and")))
      left = Make(TReportExprNode::Kind::Binary, QStringLiteral("AND"), {left, ParseNot()});
    return left;
  }

  // "not" binds more loosely than a comparison, so "not a = b" means not (a = b). On the right of
  // an operator such as "=" it needs parentheses, because the levels below this one take the word
  // for a variable name.
  TNode ParseNot()
  {
    if (AcceptWord(QLatin1String("not")))
      return Make(TReportExprNode::Kind::Unary, QStringLiteral("NOT"), {ParseNot()});
    return ParseComparison();
  }

  TNode ParseComparison()
  {
    TNode left = ParseSum();
    // The two-character operators must be tried first: "<" would match the start of "<=" and leave
    // a stray "=" for the right side.
    for (const QString& op : {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("="),
                              QStringLiteral("<"), QStringLiteral(">")}) {
      // At most one comparison per level; "a < b < c" is left with "< c" and ends as an error in
      // ParseAll.
      if (Accept(op))
        return Make(TReportExprNode::Kind::Binary, op, {left, ParseSum()});
    }
    return left;
  }

  // Groups from the left, so 10 - 3 - 2 is (10 - 3) - 2 = 5. Recursing on the right side instead
  // would give 9.
  TNode ParseSum()
  {
    TNode left = ParseProduct();
    for (;;) {
      if (Accept(u"+"))
        left = Make(TReportExprNode::Kind::Binary, QStringLiteral("+"), {left, ParseProduct()});
      else if (Accept(u"-"))
        left = Make(TReportExprNode::Kind::Binary, QStringLiteral("-"), {left, ParseProduct()});
      else
        return left;
    }
  }

  TNode ParseProduct()
  {
    TNode left = ParseUnary();
    for (;;) {
      if (Accept(u"*"))
        left = Make(TReportExprNode::Kind::Binary, QStringLiteral("*"), {left, ParseUnary()});
      else if (Accept(u"/"))
        left = Make(TReportExprNode::Kind::Binary, QStringLiteral("/"), {left, ParseUnary()});
      else
        return left;
    }
  }

  // Number literals carry no sign, so -5 is a minus node over the literal 5. The minus binds
  // tighter than "*", and repeated signs such as "--5" are allowed.
  TNode ParseUnary()
  {
    if (Accept(u"-"))
      return Make(TReportExprNode::Kind::Unary, QStringLiteral("-"), {ParseUnary()});
    return ParsePrimary();
  }

  // Expects fPos behind the opening quote and leaves it behind the closing one. A doubled quote
  // stands for the character itself: 'it''s' gives it's. Texts in single quotes and field names in
  // double quotes both come through here.
  QString ParseQuoted(QChar quote)
  {
    QString value;
    for (;;) {
      if (fPos >= fText.size())
        Fail(QStringLiteral("Text ohne Ende"));
      const QChar c = fText[fPos++];
      if (c == quote) {
        if (fPos < fText.size() && fText[fPos] == quote) {
          value += quote;
          ++fPos;
          continue;
        }
        return value;
      }
      value += c;
    }
  }

  QString ParseIdentifier()
  {
    SkipBlanks();
    const qsizetype start = fPos;
    // A name may start with a digit, which matters only for a field behind a point; at the start
    // of an operand ParsePrimary has already taken digits as a number.
    while (fPos < fText.size() && (fText[fPos].isLetterOrNumber() || fText[fPos] == u'_' || fText[fPos] == u'#'))
      ++fPos;
    if (start == fPos)
      Fail(fPos < fText.size() ? QStringLiteral("unerwartetes Zeichen \"%1\"").arg(fText[fPos])
                               : QStringLiteral("unerwartetes Ende"));
    return fText.mid(start, fPos - start);
  }

  TNode ParsePrimary()
  {
    SkipBlanks();
    if (fPos >= fText.size())
      Fail(QStringLiteral("unerwartetes Ende"));
    const QChar c = fText[fPos];
    auto literal = std::make_shared<TReportExprNode>();
    // The node needs no kind set, as Literal is its default.
    if (c == u'\'') {
      ++fPos;
      literal->Literal = TReportValue::OfText(ParseQuoted(u'\''));
      return literal;
    }
    if (c.isDigit()) {
      const qsizetype start = fPos;
      // Takes digits and points greedily, so "1.2.3" reaches FromText as one piece instead of
      // being split. The decimal sign is a point in every language, since the comma separates
      // arguments. Exponents are not part of a literal here.
      while (fPos < fText.size() && (fText[fPos].isDigit() || fText[fPos] == u'.'))
        ++fPos;
      const auto number = TReportNumber::FromText(QStringView(fText).mid(start, fPos - start));
      if (!number)
        Fail(QStringLiteral("ungültige Zahl"));
      literal->Literal = TReportValue::OfNumber(*number);
      return literal;
    }
    // Parentheses leave no node; they only restart at the loosest level, and the shape of the tree
    // keeps the grouping.
    if (Accept(u"(")) {
      TNode inner = ParseOr();
      if (!Accept(u")"))
        Fail(QStringLiteral("\")\" fehlt"));
      return inner;
    }
    const QString name = ParseIdentifier();
    // Checked before calls and fields, so true and false cannot serve as names of variables,
    // datasets or functions.
    if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
      literal->Literal = TReportValue::OfBool(name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
      return literal;
    }
    if (Accept(u"(")) {
      std::vector<TNode> args;
      // An empty argument list is accepted here and judged by MakeCall: COUNT() passes, SUM() does
      // not.
      if (!Accept(u")")) {
        do
          args.push_back(ParseOr());
        while (Accept(u","));
        if (!Accept(u")"))
          Fail(QStringLiteral("\")\" fehlt"));
      }
      return MakeCall(name.toUpper(), std::move(args));
    }
    // The failed Accept above has already skipped blanks, so a space before the point is allowed.
    // After the point a quoted name must follow at once; quotes allow field names with blanks or
    // other signs.
    if (fPos < fText.size() && fText[fPos] == u'.') {
      ++fPos;
      auto field = std::make_shared<TReportExprNode>();
      field->NodeKind = TReportExprNode::Kind::Field;
      field->Name = name;
      if (fPos < fText.size() && fText[fPos] == u'"') {
        ++fPos;
        field->Field = ParseQuoted(u'"');
      } else {
        field->Field = ParseIdentifier();
      }
      return field;
    }
    // Whether the variable exists is not known while parsing; the name goes to the scope at
    // evaluation.
    auto variable = std::make_shared<TReportExprNode>();
    variable->NodeKind = TReportExprNode::Kind::Variable;
    variable->Name = name;
    return variable;
  }

  // Rejects unknown functions and wrong argument counts while parsing, which lets EvaluateCall
  // index its arguments unchecked. A new function needs a row in this table and a branch in
  // EvaluateCall; with the row alone it would be evaluated as ISNULL.
  TNode MakeCall(const QString& name, std::vector<TNode> args)
  {
    struct TArity
    {
      const char* Name;
      int Min, Max;
    };
    static const TArity known[] = {{"IIF", 3, 3},       {"SUM", 1, 1},         {"COUNT", 0, 1},          {"MIN", 1, 1},
                                   {"MAX", 1, 1},       {"FORMATFLOAT", 2, 2}, {"FORMATDATETIME", 2, 2}, {"TRIM", 1, 1},
                                   {"UPPERCASE", 1, 1}, {"ISNULL", 1, 1}};
    for (const TArity& f : known) {
      if (name == QLatin1String(f.Name)) {
        const int n = static_cast<int>(args.size());
        if (n < f.Min || n > f.Max)
          Fail(QStringLiteral("falsche Zahl von Argumenten für %1").arg(name));
        return Make(TReportExprNode::Kind::Call, name, std::move(args));
      }
    }
    Fail(QStringLiteral("unbekannte Funktion %1").arg(name));
  }

  QString fText;
  qsizetype fPos = 0;
};

TReportValue NumericOperation(const QString& op, const TReportNumber& a, const TReportNumber& b)
{
  if (op == QLatin1String("+"))
    return TReportValue::OfNumber(a + b);
  if (op == QLatin1String("-"))
    return TReportValue::OfNumber(a - b);
  if (op == QLatin1String("*"))
    return TReportValue::OfNumber(a * b);
  // Whatever is not one of the three operators above is a division, so callers may pass only the
  // four arithmetic signs.
  return TReportValue::OfNumber(a.Divided(b));
}

// Amounts of numeric columns reach the engine as their exact text, and MIN and MAX hand back the
// value they picked as it came. So "+" adds as soon as one side is a number and the other reads as
// one (SUM(...) + MAX(...) is a sum that takes the display format); it joins texts when both sides
// are texts or a text is no number ('Stufe ' + 2, Mahnstufe - 1 + '. Mahnung').
bool Concatenates(const TReportValue& a, const TReportValue& b)
{
  const bool textA = a.Kind == TReportValue::Type::Text;
  const bool textB = b.Kind == TReportValue::Type::Text;
  if (!textA && !textB)
    return false;
  if (textA && textB)
    return true;
  const TReportValue& text = textA ? a : b;
  const TReportValue& other = textA ? b : a;
  // A side that is neither text nor number, NULL included, also joins: '12' + NULL gives "12".
  // With a number, '5' + 2 is 7, while '5' + '2' is "52".
  return other.Kind != TReportValue::Type::Number || !text.AsNumber();
}

// Returns a negative, zero or positive result. NULL equals NULL and comes before everything else.
int CompareValues(const TReportValue& a, const TReportValue& b)
{
  if (a.IsNull() || b.IsNull())
    return a.IsNull() == b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  const auto na = a.AsNumber();
  const auto nb = b.AsNumber();
  // At least one side must be a real number for a numeric comparison. Two numeric texts are
  // compared as texts, so "10" comes before "9", while "10" against the number 9 is greater.
  if (na && nb && (a.Kind == TReportValue::Type::Number || b.Kind == TReportValue::Type::Number))
    return na->Compare(*nb);
  if (!a.Moment.isNull() && !b.Moment.isNull())
    return a.Moment < b.Moment ? -1 : a.Moment > b.Moment ? 1 : 0;
  // The last resort compares what both sides show in German, by character code and with regard to
  // case. A Date against a text is therefore equal only if the text is written as dd.mm.yyyy.
  return QString::compare(a.Display(false), b.Display(false));
}

TReportValue EvaluateBinary(const TReportExprNode* node, const TReportScope& scope)
{
  const QString& op = node->Name;
  // AND and OR are handled before the operands are evaluated, so the right side runs only when it
  // can still matter. This lets "n <> 0 and 10 / n > 2" avoid the division by zero.
  if (op == QLatin1String("AND"))
    return TReportValue::OfBool(TReportExpression::Evaluate(node->Args[0].get(), scope).AsBool()
                                && TReportExpression::Evaluate(node->Args[1].get(), scope).AsBool());
  if (op == QLatin1String("OR"))
    return TReportValue::OfBool(TReportExpression::Evaluate(node->Args[0].get(), scope).AsBool()
                                || TReportExpression::Evaluate(node->Args[1].get(), scope).AsBool());
  const TReportValue a = TReportExpression::Evaluate(node->Args[0].get(), scope);
  const TReportValue b = TReportExpression::Evaluate(node->Args[1].get(), scope);
  if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")) {
    // Must precede the NULL test: 'Nr. ' + NULL keeps its text, whereas 5 + NULL becomes NULL.
    if (op == QLatin1String("+") && Concatenates(a, b))
      return TReportValue::OfText(a.Display(false) + b.Display(false));
    if (a.IsNull() || b.IsNull())
      return {};
    const auto na = a.AsNumber();
    const auto nb = b.AsNumber();
    if (!na || !nb)
      throw EReportError(
          QStringLiteral("Mit \"%1\" und \"%2\" kann nicht gerechnet werden.").arg(a.Display(false), b.Display(false)));
    return NumericOperation(op, *na, *nb);
  }
  // Comparisons always give a Bool, even with NULL: NULL = NULL is true and so is NULL < 0, unlike
  // in SQL.
  const int c = CompareValues(a, b);
  if (op == QLatin1String("="))
    return TReportValue::OfBool(c == 0);
  if (op == QLatin1String("<>"))
    return TReportValue::OfBool(c != 0);
  if (op == QLatin1String("<"))
    return TReportValue::OfBool(c < 0);
  if (op == QLatin1String(">"))
    return TReportValue::OfBool(c > 0);
  if (op == QLatin1String("<="))
    return TReportValue::OfBool(c <= 0);
  return TReportValue::OfBool(c >= 0);
}

TReportValue EvaluateCall(const TReportExprNode* node, const TReportScope& scope)
{
  const QString& f = node->Name;
  // Arguments are evaluated only when arg is called. IIF thus evaluates the condition and the
  // chosen branch, and an error in the other branch does not surface.
  auto arg = [&](int i) { return TReportExpression::Evaluate(node->Args[static_cast<size_t>(i)].get(), scope); };
  if (f == QLatin1String("IIF"))
    return arg(0).AsBool() ? arg(1) : arg(2);
  // Aggregates pass the argument as a tree and not as a value, because the scope has to evaluate
  // it for row after row. The pointer is borrowed from this expression. COUNT without an argument
  // passes a null pointer.
  if (f == QLatin1String("SUM"))
    return scope.Aggregate(TReportAggregate::Sum, node->Args[0].get());
  if (f == QLatin1String("COUNT"))
    return scope.Aggregate(TReportAggregate::Count, node->Args.empty() ? nullptr : node->Args[0].get());
  if (f == QLatin1String("MIN"))
    return scope.Aggregate(TReportAggregate::Min, node->Args[0].get());
  if (f == QLatin1String("MAX"))
    return scope.Aggregate(TReportAggregate::Max, node->Args[0].get());
  // The format is the first argument and the value the second. Both functions do the same: the
  // kind of the value, not the function name, decides between date and number format.
  if (f == QLatin1String("FORMATFLOAT") || f == QLatin1String("FORMATDATETIME"))
    return TReportValue::OfText(FormatReportValue(arg(1), arg(0).Display(false), scope.English()));
  // The result is a text even for NULL, so ISNULL(TRIM(x)) is false for every x.
  if (f == QLatin1String("TRIM"))
    return TReportValue::OfText(arg(0).Display(false).trimmed());
  if (f == QLatin1String("UPPERCASE"))
    return TReportValue::OfText(arg(0).Display(false).toUpper());
  return TReportValue::OfBool(arg(0).IsNull()); // ISNULL
}

} // namespace

TReportExpression TReportExpression::Parse(const QString& text)
{
  TReportExpression expression;
  // Blank text is no error but an expression without a root, which evaluates to NULL.
  if (!text.trimmed().isEmpty())
    expression.fRoot = TParser(text).ParseAll();
  return expression;
}

TReportValue TReportExpression::Evaluate(const TReportScope& scope) const
{
  return fRoot ? Evaluate(fRoot.get(), scope) : TReportValue{};
}

// Walks the tree recursively. Data comes only from the scope and nothing is cached in the nodes,
// so the same tree can be evaluated again after the rows have moved.
TReportValue TReportExpression::Evaluate(const TReportExprNode* node, const TReportScope& scope)
{
  switch (node->NodeKind) {
  case TReportExprNode::Kind::Literal: return node->Literal;
  case TReportExprNode::Kind::Field: return scope.Field(node->Name, node->Field);
  case TReportExprNode::Kind::Variable: return scope.Variable(node->Name);
  case TReportExprNode::Kind::Unary: {
    const TReportValue v = Evaluate(node->Args[0].get(), scope);
    // NOT comes before the NULL test because it works on truth values: NULL counts as false, so
    // NOT NULL is true. Minus, in contrast, hands NULL on.
    if (node->Name == QLatin1String("NOT"))
      return TReportValue::OfBool(!v.AsBool());
    if (v.IsNull())
      return v;
    const auto n = v.AsNumber();
    if (!n)
      throw EReportError(QStringLiteral("\"%1\" ist keine Zahl.").arg(v.Display(false)));
    // Negation is 0 - n, which keeps the decimals and the overflow check of subtraction. A numeric
    // text turns into a number here.
    return TReportValue::OfNumber(TReportNumber{} - *n);
  }
  case TReportExprNode::Kind::Binary: return EvaluateBinary(node, scope);
  case TReportExprNode::Kind::Call: return EvaluateCall(node, scope);
  }
  return {};
}

// ---- text with [expressions] --------------------------------------------------------------------

TReportTextTemplate TReportTextTemplate::Parse(const QString& text)
{
  TReportTextTemplate result;
  QString literal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'[') {
      literal += c;
      continue;
    }
    // A doubled "[" stands for one literal bracket: "[[x]" yields "[x]". A "]" outside an
    // expression is plain text and needs no doubling.
    if (i + 1 < text.size() && text[i + 1] == u'[') {
      literal += c;
      ++i;
      continue;
    }
    // the closing bracket outside of quotes
    qsizetype end = i + 1;
    QChar quote;
    // Looks for the "]" that ends the expression and ignores those inside quotes, as in ['a]b']. A
    // doubled quote closes and reopens at once, so it needs no special case.
    for (; end < text.size(); ++end) {
      const QChar e = text[end];
      if (!quote.isNull()) {
        if (e == quote)
          quote = QChar();
      } else if (e == u'\'' || e == u'"') {
        quote = e;
      } else if (e == u']') {
        break;
      }
    }
    if (end >= text.size())
      throw EReportError(QStringLiteral("Fehler im Text \"%1\": \"]\" fehlt.").arg(text));
    // Each piece holds the text before an expression together with that expression: "Summe: [x]
    // EUR" becomes {"Summe: ", x} and {" EUR", none}. The literal may be empty, and "[]" is an
    // expression that shows nothing.
    result.fPieces.push_back({literal, TReportExpression::Parse(text.mid(i + 1, end - i - 1))});
    literal.clear();
    // Moves to the "]", and the ++i of the loop steps over it.
    i = end;
  }
  if (!literal.isEmpty())
    result.fPieces.push_back({literal, std::nullopt});
  return result;
}

// The format applies to the value of each expression and never to the literal text. The language
// given here governs that display, while FORMATFLOAT and FORMATDATETIME inside an expression ask
// scope.English(), so a caller must keep the two in agreement.
QString TReportTextTemplate::Evaluate(const TReportScope& scope, const QString& format, bool english) const
{
  QString out;
  for (const Piece& piece : fPieces) {
    out += piece.Literal;
    if (piece.Expression)
      out += FormatReportValue(piece.Expression->Evaluate(scope), format, english);
  }
  return out;
}
