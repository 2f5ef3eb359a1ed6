#pragma once
// Splits a script text into tokens with their line and column (both counted from 1). Names and
// keywords ignore case: `Text` keeps the spelling, `Lower` the lower-cased form.

#include <QtCore/QString>

enum class TScriptToken : quint8 {
  End,
  Identifier,
  Integer,
  Float,
  String,
  Keyword,
  Plus,
  Minus,
  Star,
  Slash,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Assign,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Comma,
  Semicolon,
  Colon,
  Dot,
  DotDot
};

struct TScriptLexeme
{
  TScriptToken Token = TScriptToken::End;
  QString Text;  // as written; for strings the value
  QString Lower; // identifiers and keywords in lower case
  qint64 IntValue = 0;
  double FloatValue = 0.0;
  int Line = 1;
  int Column = 1;
};

// Reads one token at a time, so that a long script needs no token list in memory.
class TScriptLexer
{
public:
  explicit TScriptLexer(const QString& source) : fText(source) {}
  // The next token; at the end of the text a token `End`, again on every further call. Raises
  // EScriptError (compile kind) on an unterminated string or comment or a stray character.
  TScriptLexeme Next();
  static bool IsKeyword(const QString& lower);

private:
  QChar Peek(qsizetype ahead = 0) const { return fPos + ahead < fText.size() ? fText.at(fPos + ahead) : QChar(); }
  int Column() const { return int(fPos - fLineStart) + 1; }
  void Advance();
  [[noreturn]] void Fail(const QString& message, int line, int column) const;
  void SkipBlanks();
  void SkipComment(const QString& close);
  void Scan(TScriptLexeme& lexeme);
  void ScanName(TScriptLexeme& lexeme);
  void ScanNumber(TScriptLexeme& lexeme);
  void ScanString(TScriptLexeme& lexeme);
  void ScanSymbol(TScriptLexeme& lexeme);

  QString fText;
  qsizetype fPos = 0;
  qsizetype fLineStart = 0;
  int fLine = 1;
};
