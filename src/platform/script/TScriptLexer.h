#pragma once
// Splits a script text into tokens with their line and column (both counted from 1). Names and
// keywords ignore case: `Text` keeps the spelling, `Lower` the lower-cased form.

#include <QtCore/QString>

#include <vector>

enum class TScriptToken : quint8 {
  End, Identifier, Integer, Float, String, Keyword,
  Plus, Minus, Star, Slash, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
  Assign, LParen, RParen, LBracket, RBracket, Comma, Semicolon, Colon, Dot, DotDot
};

struct TScriptLexeme
{
  TScriptToken Token = TScriptToken::End;
  QString Text;   // as written; for strings the value
  QString Lower;  // identifiers and keywords in lower case
  qint64 IntValue = 0;
  double FloatValue = 0.0;
  int Line = 1;
  int Column = 1;
};

class TScriptLexer
{
public:
  // Raises EScriptError (compile kind) on an unterminated string or comment or a stray character.
  static std::vector<TScriptLexeme> Tokenize(const QString& source);
  static bool IsKeyword(const QString& lower);
};
