/*
 * Cuts script text into tokens on demand. Next skips blanks and comments, notes where the token
 * starts, and Scan picks a scanner by the first character; the scanner fills the lexeme and leaves
 * fPos behind the token. Position state is shared by all of them, but only Advance updates the
 * line data, so code that moves fPos directly must not step over a line break. Errors leave
 * through Fail as compile errors with a line and column.
 */
#include "platform/script/TScriptLexer.h"

#include "platform/script/EScriptError.h"

#include <QtCore/QSet>

TScriptLexeme TScriptLexer::Next()
{
  SkipBlanks();
  TScriptLexeme lexeme;
  // Taken after the blanks are skipped, so the position is that of the token's first character. At
  // the end of the text Scan is not called and the token keeps its default, End.
  lexeme.Line = fLine;
  lexeme.Column = Column();
  if (fPos < fText.size())
    Scan(lexeme);
  return lexeme;
}

void TScriptLexer::Advance()
{
  // Callers must make sure that fPos is inside the text. Column() counts from fLineStart: a line
  // break at 5 sets it to 6, so the character at 8 is in column 3.
  if (fText.at(fPos) == QLatin1Char('\n')) {
    ++fLine;
    fLineStart = fPos + 1;
  }
  ++fPos;
}

void TScriptLexer::Fail(const QString& message, int line, int column) const
{
  throw EScriptError(message, EScriptError::TKind::Compile, line, column);
}

void TScriptLexer::SkipBlanks()
{
  while (fPos < fText.size()) {
    const QChar c = Peek();
    if (c.isSpace()) {
      Advance();
    } else if (c == QLatin1Char('/') && Peek(1) == QLatin1Char('/')) {
      // Stops before the line break, which the next round treats as a blank.
      while (fPos < fText.size() && Peek() != QLatin1Char('\n'))
        Advance();
    } else if (c == QLatin1Char('{')) {
      SkipComment(QStringLiteral("}"));
    } else if (c == QLatin1Char('(') && Peek(1) == QLatin1Char('*')) {
      SkipComment(QStringLiteral("*)"));
    } else {
      return;
    }
  }
}

void TScriptLexer::SkipComment(const QString& close)
{
  // The opening position is kept because an unclosed comment is reported where it starts, not at
  // the end of the text.
  const int line = fLine;
  const int column = Column();
  // Moves with Advance so that line breaks inside the comment are counted. Comments do not nest:
  // the first closing mark ends them.
  while (fPos < fText.size() && !fText.mid(fPos, close.size()).startsWith(close)) {
    Advance();
  }
  if (fPos >= fText.size())
    Fail(QStringLiteral("Unerwartetes Dateiende im Kommentar"), line, column);
  fPos += close.size();
}

void TScriptLexer::Scan(TScriptLexeme& lexeme)
{
  const QChar c = Peek();
  // isLetter covers Unicode letters, so names may contain umlauts. A sign is not part of a number;
  // it comes out as its own symbol.
  if (c.isLetter() || c == QLatin1Char('_'))
    ScanName(lexeme);
  else if (c.isDigit() || c == QLatin1Char('$'))
    ScanNumber(lexeme);
  else if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
    ScanString(lexeme);
  else
    ScanSymbol(lexeme);
}

void TScriptLexer::ScanName(TScriptLexeme& lexeme)
{
  const qsizetype start = fPos;
  while (fPos < fText.size() && (Peek().isLetterOrNumber() || Peek() == QLatin1Char('_')))
    ++fPos;
  lexeme.Text = fText.mid(start, fPos - start);
  lexeme.Lower = lexeme.Text.toLower();
  lexeme.Token = TScriptLexer::IsKeyword(lexeme.Lower) ? TScriptToken::Keyword : TScriptToken::Identifier;
}

void TScriptLexer::ScanNumber(TScriptLexeme& lexeme)
{
  const qsizetype start = fPos;
  bool ok = false;
  if (Peek() == QLatin1Char('$')) {
    ++fPos;
    while (fPos < fText.size() && isxdigit(Peek().toLatin1()))
      ++fPos;
    lexeme.Token = TScriptToken::Integer;
    lexeme.Text = fText.mid(start, fPos - start);
    // The text keeps its $, which is cut off for the conversion. A lone $ leaves no digits and
    // ends in the error below.
    lexeme.IntValue = lexeme.Text.mid(1).toLongLong(&ok, 16);
  } else {
    bool isFloat = false;
    while (fPos < fText.size() && Peek().isDigit())
      ++fPos;
    // The point belongs to the number only if a digit follows. That way "1..5" gives 1, the range
    // symbol and 5.
    if (Peek() == QLatin1Char('.') && Peek(1).isDigit()) {
      isFloat = true;
      ++fPos;
      while (fPos < fText.size() && Peek().isDigit())
        ++fPos;
    }
    // Likewise an e counts as an exponent only with a digit behind it or behind its sign: "2e"
    // gives the integer 2 and then the name e.
    if ((Peek() == QLatin1Char('e') || Peek() == QLatin1Char('E'))
        && (Peek(1).isDigit() || ((Peek(1) == QLatin1Char('+') || Peek(1) == QLatin1Char('-')) && Peek(2).isDigit()))) {
      isFloat = true;
      // Passes the e and the sign or first digit, which the condition has already checked.
      fPos += 2;
      while (fPos < fText.size() && Peek().isDigit())
        ++fPos;
    }
    lexeme.Text = fText.mid(start, fPos - start);
    if (isFloat) {
      lexeme.Token = TScriptToken::Float;
      lexeme.FloatValue = lexeme.Text.toDouble(&ok);
    } else {
      lexeme.Token = TScriptToken::Integer;
      lexeme.IntValue = lexeme.Text.toLongLong(&ok);
    }
  }
  // Also reached by integers too large for 64 bits, such as 9223372036854775808.
  if (!ok)
    Fail(QStringLiteral("Ungültige Zahl: '%1'").arg(lexeme.Text), lexeme.Line, lexeme.Column);
}

// 'text' with '' for a quote, joined with #nn character codes: 'a'#13#10'b'.
void TScriptLexer::ScanString(TScriptLexeme& lexeme)
{
  lexeme.Token = TScriptToken::String;
  // Each round takes one quoted piece or one character code. The first other character ends the
  // token, so adjoining pieces form a single string.
  for (;;) {
    if (Peek() == QLatin1Char('\'')) {
      ++fPos;
      for (;;) {
        if (fPos >= fText.size() || Peek() == QLatin1Char('\n'))
          Fail(QStringLiteral("Nicht beendeter String"), lexeme.Line, lexeme.Column);
        if (Peek() == QLatin1Char('\'')) {
          // A doubled quote skips one and stores the other, so 'it''s' yields it's; a single one
          // ends the piece.
          if (Peek(1) != QLatin1Char('\''))
            break;
          ++fPos;
        }
        lexeme.Text += Peek();
        ++fPos;
      }
      ++fPos;
    } else if (Peek() == QLatin1Char('#')) {
      ++fPos;
      const qsizetype start = fPos;
      bool hex = Peek() == QLatin1Char('$');
      if (hex)
        ++fPos;
      while (fPos < fText.size() && (hex ? isxdigit(Peek().toLatin1()) != 0 : Peek().isDigit()))
        ++fPos;
      bool ok = false;
      // start lies behind the #, so the hexadecimal form has one more character, the $, to leave
      // out. #65 and #$41 both give "A".
      const uint code = fText.mid(start + (hex ? 1 : 0), fPos - start - (hex ? 1 : 0)).toUInt(&ok, hex ? 16 : 10);
      // A code must fit one UTF-16 unit; a # without digits fails here too.
      if (!ok || code > 0xFFFF)
        Fail(QStringLiteral("Ungültiges Zeichen"), lexeme.Line, lexeme.Column);
      lexeme.Text += QChar(char16_t(code));
    } else {
      return;
    }
  }
}

void TScriptLexer::ScanSymbol(TScriptLexeme& lexeme)
{
  struct TSymbol
  {
    const char* Text;
    TScriptToken Token;
  };
  // The first match wins, so longer symbols must come before their own beginnings. With "<" ahead
  // of "<=", the latter would split into two tokens.
  static const TSymbol symbols[] = {
      {":=", TScriptToken::Assign},       {"<>", TScriptToken::NotEqual}, {"<=", TScriptToken::LessEqual},
      {">=", TScriptToken::GreaterEqual}, {"..", TScriptToken::DotDot},   {"+", TScriptToken::Plus},
      {"-", TScriptToken::Minus},         {"*", TScriptToken::Star},      {"/", TScriptToken::Slash},
      {"=", TScriptToken::Equal},         {"<", TScriptToken::Less},      {">", TScriptToken::Greater},
      {"(", TScriptToken::LParen},        {")", TScriptToken::RParen},    {"[", TScriptToken::LBracket},
      {"]", TScriptToken::RBracket},      {",", TScriptToken::Comma},     {";", TScriptToken::Semicolon},
      {":", TScriptToken::Colon},         {".", TScriptToken::Dot}};
  for (const TSymbol& symbol : symbols) {
    const QLatin1String text(symbol.Text);
    if (QStringView(fText).mid(fPos, text.size()) == text) {
      lexeme.Token = symbol.Token;
      lexeme.Text = text;
      fPos += text.size();
      return;
    }
  }
  Fail(QStringLiteral("Ungültiges Zeichen: '%1'").arg(Peek()), lexeme.Line, lexeme.Column);
}

bool TScriptLexer::IsKeyword(const QString& lower)
{
  // Entries are lower case and the lookup is exact, so callers must pass the lower-cased name. A
  // word added here can no longer be used as an identifier.
  static const QSet<QString> keywords = {
      QStringLiteral("and"),    QStringLiteral("array"),     QStringLiteral("begin"),   QStringLiteral("case"),
      QStringLiteral("const"),  QStringLiteral("div"),       QStringLiteral("do"),      QStringLiteral("downto"),
      QStringLiteral("else"),   QStringLiteral("end"),       QStringLiteral("except"),  QStringLiteral("finally"),
      QStringLiteral("for"),    QStringLiteral("function"),  QStringLiteral("if"),      QStringLiteral("in"),
      QStringLiteral("mod"),    QStringLiteral("nil"),       QStringLiteral("not"),     QStringLiteral("of"),
      QStringLiteral("or"),     QStringLiteral("procedure"), QStringLiteral("program"), QStringLiteral("raise"),
      QStringLiteral("repeat"), QStringLiteral("shl"),       QStringLiteral("shr"),     QStringLiteral("then"),
      QStringLiteral("to"),     QStringLiteral("try"),       QStringLiteral("until"),   QStringLiteral("var"),
      QStringLiteral("while"),  QStringLiteral("with"),      QStringLiteral("xor"),     QStringLiteral("uses"),
      QStringLiteral("type")};
  return keywords.contains(lower);
}
