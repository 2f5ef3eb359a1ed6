/*
 * Compiles Pascal-like source in a single pass into a TScriptProgram: a recursive-descent parser
 * with one token of lookahead resolves names, checks types and builds the executable nodes
 * directly. Variables become numbered slots, global ones in the program and local ones in the
 * frame of the routine being parsed. Operators on constants are evaluated on the spot. Calls to
 * routines not yet declared are noted and bound at the end by Run, which also checks that forward
 * declarations got a body. The first error throws EScriptError with its position.
 */
#include "platform/script/TScriptCompiler.h"

#include "platform/script/EScriptError.h"
#include "platform/script/TScriptLexer.h"
#include "platform/script/TScriptLibrary.h"
#include "platform/script/TScriptNodes.h"

namespace {

using TFrame = TScriptSlotExpr::TFrame;
using TToken = TScriptToken;
using TKind = TScriptTypeKind;

// What a declared name stands for. Sort decides which fields count: Value for a constant, Frame
// and Slot for a variable or parameter, Routine for a routine. Type is set for the first two; a
// routine carries its own result type.
struct TSymbol
{
  enum class TSort { Constant, Slot, Routine };
  TSort Sort = TSort::Constant;
  TScriptType Type;
  TScriptValue Value;
  TFrame Frame = TFrame::Local;
  int Slot = 0;
  // Not owned: the routine lives in fProgram->Routines.
  TScriptRoutine* Routine = nullptr;
};

// An object opened by a with statement: the local slot that holds it and its type, in whose class
// ResolveName looks for members.
struct TWith
{
  int Slot;
  TScriptType Type;
};

// A call to a name unknown when it was read. Call points to a node owned by the tree under
// construction. AsValue records whether a result was wanted, which BindCall can check once the
// routine is known.
struct TPendingCall
{
  TScriptRoutineCallExpr* Call;
  QString Name;
  bool AsValue;
};

// Describes one dimension; several are made by nesting. A dynamic array gets the bounds 0 and -1
// from its caller, those of an empty array.
TScriptType MakeArrayType(TScriptType element, bool dynamic, qint64 low, qint64 high)
{
  auto array = std::make_shared<TScriptArrayType>();
  array->Element = std::move(element);
  array->Dynamic = dynamic;
  array->Low = low;
  array->High = high;
  TScriptType type(TKind::Array);
  type.Array = std::move(array);
  return type;
}

// Gives a constant without a declared type the type of its value: `const N = 5` makes N an
// Integer.
TScriptType TypeOfValue(const TScriptValue& value)
{
  switch (value.Kind()) {
  case TScriptKind::Integer: return TKind::Integer;
  case TScriptKind::Double: return TKind::Double;
  case TScriptKind::Decimal: return TKind::Decimal;
  case TScriptKind::String: {
    TScriptType type(TKind::String);
    // A string of exactly one character also counts as a char: 'a' does, 'ab' does not.
    type.IsChar = value.AsString().size() == 1;
    return type;
  }
  case TScriptKind::Boolean: return TKind::Boolean;
  case TScriptKind::Object: {
    TScriptType type(TKind::Object);
    type.Class = value.ObjectClass();
    return type;
  }
  default: return TKind::Variant;
  }
}

class TParser
{
public:
  TParser(const TScriptRegistry& registry, const QString& source)
      : fRegistry(registry), fLibrary(ScriptLibrary()), fLexer(source), fCurrent(fLexer.Next()),
        fProgram(std::make_unique<TScriptProgram>())
  {}

  // Can be called once, since the finished program is moved out.
  std::unique_ptr<TScriptProgram> Run()
  {
    ParseProgram();
    // All routines of the script are in RoutineByName by now, so the names are looked up again.
    // The argument checks and conversions of BindCall had to wait until here because they need the
    // parameter list.
    for (const TPendingCall& pending : fPending) {
      TScriptRoutine* routine = fProgram->RoutineByName.value(pending.Name.toLower());
      if (!routine)
        Fail(QStringLiteral("Undeklarierter Bezeichner: '%1'").arg(pending.Name), pending.Call->Line,
             pending.Call->Column);
      BindCall(*pending.Call, *routine, pending.AsValue);
    }
    // A null Body marks a forward declaration that was not followed by its routine.
    for (const auto& routine : fProgram->Routines)
      if (!routine->Body)
        Fail(QStringLiteral("Ungenügende Forward-Deklaration: '%1'").arg(routine->Name), routine->Line,
             routine->Column);
    return std::move(fProgram);
  }

private:
  // ---- tokens ------------------------------------------------------------------------------

  const TScriptLexeme& Cur() const { return fCurrent; }
  bool Is(TToken token) const { return Cur().Token == token; }
  // The token is compared in its lower-case form, so `word` must be given in lower case.
  bool IsKeyword(const char* word) const
  {
    return Cur().Token == TToken::Keyword && Cur().Lower == QLatin1String(word);
  }
  // For `forward`, `out` and `on`, which arrive as identifiers and are tested just where they have
  // a meaning; elsewhere they remain usable as names.
  bool IsName(const char* word) const
  {
    return Cur().Token == TToken::Identifier && Cur().Lower == QLatin1String(word);
  }
  // Returns the current token and reads the next. Cur() then refers to the new one, so code that
  // still needs the old token must keep this result or a copy.
  TScriptLexeme Take()
  {
    TScriptLexeme taken = std::move(fCurrent);
    fCurrent = fLexer.Next();
    return taken;
  }

  // Being noreturn, it can end a function that has a result without a return statement.
  [[noreturn]] void Fail(const QString& message, int line, int column) const
  {
    throw EScriptError(message, EScriptError::TKind::Compile, line, column);
  }
  [[noreturn]] void FailHere(const QString& message) const { Fail(message, Cur().Line, Cur().Column); }

  QString Found() const
  {
    return Is(TToken::End) ? QStringLiteral("Dateiende") : QStringLiteral("'%1'").arg(Cur().Text);
  }
  [[noreturn]] void Expected(const QString& what) const
  {
    FailHere(QStringLiteral("%1 erwartet, aber %2 gefunden").arg(what, Found()));
  }
  void Expect(TToken token, const char* text)
  {
    if (!Is(token))
      Expected(QStringLiteral("'%1'").arg(QLatin1String(text)));
    Take();
  }
  void ExpectKeyword(const char* word)
  {
    if (!IsKeyword(word))
      Expected(QStringLiteral("'%1'").arg(QString::fromLatin1(word).toUpper()));
    Take();
  }
  TScriptLexeme ExpectIdentifier()
  {
    if (!Is(TToken::Identifier))
      Expected(QStringLiteral("Bezeichner"));
    return Take();
  }

  // ---- declarations ------------------------------------------------------------------------

  void ParseProgram()
  {
    // The main block is a routine like the others, created first so that fRoutine is set while the
    // declarations are read. fMain owns it until the end, which puts it last in Routines.
    auto main = std::make_unique<TScriptRoutine>();
    main->Name = QStringLiteral("(main)");
    main->Result = TKind::Void;
    fRoutine = main.get();
    fMain = std::move(main);
    if (IsKeyword("program")) {
      Take();
      ExpectIdentifier();
      Expect(TToken::Semicolon, ";");
    }
    // Sections may repeat and come in any order. Names are entered as they are read, so a variable
    // must be declared above the routine that uses it, while a routine may be called earlier by
    // way of fPending.
    for (;;) {
      if (IsKeyword("uses"))
        ParseUses();
      else if (IsKeyword("const"))
        ParseConstSection(fGlobals);
      else if (IsKeyword("var"))
        ParseVarSection(true);
      else if (IsKeyword("procedure") || IsKeyword("function"))
        ParseRoutine();
      else
        break;
    }
    if (IsKeyword("begin")) {
      const int line = Cur().Line;
      Take();
      fRoutine = fMain.get();
      fMain->Body = std::make_unique<TScriptBlockStmt>(ParseStatements({"end"}), line);
      ExpectKeyword("end");
      Expect(TToken::Dot, ".");
      // A plain pointer, taken before the next line moves the owner into Routines and leaves fMain
      // empty.
      fProgram->Main = fMain.get();
      fProgram->Routines.push_back(std::move(fMain));
      return;
    }
    // A script may consist of declarations alone; Main is then not set here.
    if (!Is(TToken::End))
      Expected(QStringLiteral("'BEGIN'"));
    fMain.reset();
  }

  // The unit names are read and dropped: what a script can use beyond its own declarations comes
  // from the registry and the library.
  void ParseUses()
  {
    Take();
    for (;;) {
      ExpectIdentifier();
      if (!Is(TToken::Comma))
        break;
      Take();
    }
    Expect(TToken::Semicolon, ";");
  }

  // Looks for duplicates in the given scope alone, so a local name may hide a global one.
  void Declare(QHash<QString, TSymbol>& scope, const TScriptLexeme& name, TSymbol symbol)
  {
    if (scope.contains(name.Lower))
      Fail(QStringLiteral("Bezeichner redefiniert: '%1'").arg(name.Text), name.Line, name.Column);
    scope.insert(name.Lower, std::move(symbol));
  }

  void ParseConstSection(QHash<QString, TSymbol>& scope)
  {
    Take();
    while (Is(TToken::Identifier)) {
      const TScriptLexeme name = Take();
      std::optional<TScriptType> declared;
      if (Is(TToken::Colon)) {
        Take();
        declared = ParseType();
      }
      Expect(TToken::Equal, "=");
      TScriptExprPtr value = ParseExpression();
      // With a declared type the value is converted first: `const X: Double = 1` gives a Double,
      // `const X = 1` an Integer.
      if (declared)
        value = Convert(std::move(value), *declared);
      const TScriptValue constant = ConstantValue(*value);
      TSymbol symbol;
      symbol.Type = declared ? *declared : TypeOfValue(constant);
      symbol.Value = constant;
      // Entered after its value has been parsed, so a constant cannot refer to itself.
      Declare(scope, name, symbol);
      Expect(TToken::Semicolon, ";");
    }
  }

  // The IsConstant test is what makes the downcast valid. Operators on constants have been folded
  // into one node by now, so `2 * 3` passes where a variable is refused.
  TScriptValue ConstantValue(const TScriptExpr& expr) const
  {
    if (!expr.IsConstant())
      Fail(QStringLiteral("Konstanter Ausdruck erwartet"), expr.Line, expr.Column);
    return static_cast<const TScriptConstExpr&>(expr).Value();
  }

  // `var a, b: Type;` in the global scope (slots of the script) or in a routine (its frame).
  void ParseVarSection(bool global)
  {
    Take();
    while (Is(TToken::Identifier)) {
      std::vector<TScriptLexeme> names{Take()};
      while (Is(TToken::Comma)) {
        Take();
        names.push_back(ExpectIdentifier());
      }
      Expect(TToken::Colon, ":");
      const TScriptType type = ParseType();
      std::optional<TScriptValue> initial;
      // An initial value is taken for a single global name. For locals and for lists such as `a,
      // b: Integer` the equal sign is left standing and fails the semicolon check below.
      if (global && Is(TToken::Equal) && names.size() == 1) {
        Take();
        initial = ConstantValue(*Convert(ParseExpression(), type));
      }
      for (const TScriptLexeme& name : names) {
        TSymbol symbol;
        symbol.Sort = TSymbol::TSort::Slot;
        symbol.Type = type;
        if (global) {
          symbol.Frame = TFrame::Global;
          // GlobalTypes and GlobalValues grow together, so one slot number is the index into both.
          symbol.Slot = int(fProgram->GlobalTypes.size());
          fProgram->GlobalTypes.push_back(type);
          fProgram->GlobalValues.push_back(initial ? *initial : ScriptDefaultValue(type));
          fProgram->GlobalSlots.insert(name.Lower, symbol.Slot);
          Declare(fGlobals, name, symbol);
        } else {
          // Frame keeps its default, TFrame::Local.
          symbol.Slot = NewSlot(type);
          Declare(fLocals, name, symbol);
        }
      }
      Expect(TToken::Semicolon, ";");
    }
  }

  // Extends the frame of fRoutine, the routine being parsed or the main block. With statements and
  // exception handlers take hidden slots here too. Numbers are not reused within a frame.
  int NewSlot(const TScriptType& type)
  {
    fRoutine->SlotTypes.push_back(type);
    return int(fRoutine->SlotTypes.size() - 1);
  }

  TScriptType ParseType()
  {
    if (IsKeyword("array")) {
      Take();
      if (!Is(TToken::LBracket)) {
        ExpectKeyword("of");
        return MakeArrayType(ParseType(), true, 0, -1);
      }
      Take();
      std::vector<std::pair<qint64, qint64>> bounds;
      for (;;) {
        // Constants are folded, so `-5` or `N + 1` can serve as a bound.
        const qint64 low = ConstantValue(*ParseSimple()).ToInteger();
        Expect(TToken::DotDot, "..");
        const qint64 high = ConstantValue(*ParseSimple()).ToInteger();
        // Allows 1 to 10000001 elements in each dimension; 1..1 is an array of one.
        if (high < low || high - low > 10000000)
          FailHere(QStringLiteral("Ungültige Array-Grenzen"));
        bounds.emplace_back(low, high);
        if (!Is(TToken::Comma))
          break;
        Take();
      }
      Expect(TToken::RBracket, "]");
      ExpectKeyword("of");
      TScriptType type = ParseType();
      // Built from the last bound outwards. For `array[1..3, 0..1] of Integer` the integers are
      // first wrapped in 0..1 and that array then in 1..3, so the first index written applies to
      // the outermost array.
      for (auto it = bounds.rbegin(); it != bounds.rend(); ++it)
        type = MakeArrayType(type, false, it->first, it->second);
      return type;
    }
    const TScriptLexeme name = ExpectIdentifier();
    // Several Pascal types share one kind: Byte and Int64 are both Integer, the date and time
    // types are Double, and Currency is Decimal.
    static const QHash<QString, TKind> names = {
        {QStringLiteral("integer"), TKind::Integer},    {QStringLiteral("int64"), TKind::Integer},
        {QStringLiteral("cardinal"), TKind::Integer},   {QStringLiteral("longint"), TKind::Integer},
        {QStringLiteral("word"), TKind::Integer},       {QStringLiteral("byte"), TKind::Integer},
        {QStringLiteral("smallint"), TKind::Integer},   {QStringLiteral("longword"), TKind::Integer},
        {QStringLiteral("double"), TKind::Double},      {QStringLiteral("extended"), TKind::Double},
        {QStringLiteral("single"), TKind::Double},      {QStringLiteral("currency"), TKind::Decimal},
        {QStringLiteral("real"), TKind::Double},        {QStringLiteral("tdatetime"), TKind::Double},
        {QStringLiteral("tdate"), TKind::Double},       {QStringLiteral("ttime"), TKind::Double},
        {QStringLiteral("string"), TKind::String},      {QStringLiteral("ansistring"), TKind::String},
        {QStringLiteral("widestring"), TKind::String},  {QStringLiteral("char"), TKind::String},
        {QStringLiteral("boolean"), TKind::Boolean},    {QStringLiteral("variant"), TKind::Variant},
        {QStringLiteral("olevariant"), TKind::Variant}, {QStringLiteral("tobject"), TKind::Object}};
    const auto it = names.constFind(name.Lower);
    if (it != names.constEnd()) {
      TScriptType type(it.value());
      // Char is a String with a flag, so it is accepted wherever a string is.
      type.IsChar = name.Lower == QLatin1String("char");
      return type;
    }
    // Classes are found by their own name, not by the key of the entry, hence the loop. The
    // built-in names above take precedence.
    for (const TScriptRegistryEntry& entry : fRegistry)
      if (entry.Class && entry.Class->Name().compare(name.Text, Qt::CaseInsensitive) == 0) {
        TScriptType type(TKind::Object);
        type.Class = entry.Class.get();
        return type;
      }
    Fail(QStringLiteral("Undeklarierter Bezeichner: '%1'").arg(name.Text), name.Line, name.Column);
  }

  void ParseRoutine()
  {
    const bool isFunction = IsKeyword("function");
    Take();
    const TScriptLexeme name = ExpectIdentifier();
    auto routine = std::make_unique<TScriptRoutine>();
    routine->Name = name.Text;
    routine->Line = name.Line;
    routine->Column = name.Column;
    routine->Result = TKind::Void;
    if (Is(TToken::LParen))
      ParseParams(*routine);
    if (isFunction) {
      Expect(TToken::Colon, ":");
      routine->Result = ParseType();
    }
    Expect(TToken::Semicolon, ";");
    // Declared before its body is parsed, so that the routine can call itself.
    TScriptRoutine* target = DeclareRoutine(std::move(routine), name);
    if (IsName("forward")) {
      Take();
      Expect(TToken::Semicolon, ";");
      return;
    }
    ParseRoutineBody(*target);
  }

  void ParseParams(TScriptRoutine& routine)
  {
    Take();
    // The condition lets `()` pass, and also a semicolon just before the closing parenthesis.
    while (!Is(TToken::RParen)) {
      bool byReference = false;
      if (IsKeyword("var") || IsName("out")) {
        byReference = true;
        Take();
      } else if (IsKeyword("const")) {
        // The word is dropped: such a parameter is treated like a plain value parameter.
        Take();
      }
      std::vector<TScriptLexeme> names{ExpectIdentifier()};
      while (Is(TToken::Comma)) {
        Take();
        names.push_back(ExpectIdentifier());
      }
      Expect(TToken::Colon, ":");
      const TScriptType type = ParseType();
      for (const TScriptLexeme& paramName : names)
        routine.Params.push_back(TScriptParam{paramName.Text, type, byReference});
      if (!Is(TToken::Semicolon))
        break;
      Take();
    }
    Expect(TToken::RParen, ")");
  }

  // A routine declared `forward` earlier gets its body now; any other repeat is an error.
  TScriptRoutine* DeclareRoutine(std::unique_ptr<TScriptRoutine> routine, const TScriptLexeme& name)
  {
    // The repeated header is discarded and the first routine returned. Calls bound to it in the
    // meantime stay valid, and the body is parsed against the first header.
    if (TScriptRoutine* earlier = fProgram->RoutineByName.value(name.Lower)) {
      if (earlier->Body || earlier->Params.size() != routine->Params.size())
        Fail(QStringLiteral("Bezeichner redefiniert: '%1'").arg(name.Text), name.Line, name.Column);
      return earlier;
    }
    TSymbol symbol;
    symbol.Sort = TSymbol::TSort::Routine;
    // This pointer and the one in RoutineByName stay valid as Routines grows, because the vector
    // moves the unique_ptr and not the routine itself.
    symbol.Routine = routine.get();
    Declare(fGlobals, name, symbol);
    TScriptRoutine* result = routine.get();
    fProgram->RoutineByName.insert(name.Lower, result);
    fProgram->Routines.push_back(std::move(routine));
    return result;
  }

  // Slots are numbered in the order parameters, result, local variables: `function F(a, b:
  // Integer): String` with a local c uses 0, 1, 2 and 3. fRoutine and fLocals are switched to the
  // routine and reset at the end, so the main block sees none of its names.
  void ParseRoutineBody(TScriptRoutine& routine)
  {
    fRoutine = &routine;
    fLocals.clear();
    routine.SlotTypes.clear();
    for (const TScriptParam& param : routine.Params) {
      TSymbol symbol;
      symbol.Sort = TSymbol::TSort::Slot;
      symbol.Type = param.Type;
      symbol.Slot = NewSlot(param.Type);
      symbol.Frame = param.ByReference ? TFrame::Reference : TFrame::Local;
      // Declare reports duplicates at a token. This one carries the position of the routine's
      // name, where a repeated parameter is then reported.
      const TScriptLexeme fake{TToken::Identifier, param.Name,    param.Name.toLower(), 0, 0.0,
                               routine.Line,       routine.Column};
      Declare(fLocals, fake, symbol);
    }
    if (routine.IsFunction()) {
      routine.ResultSlot = NewSlot(routine.Result);
      TSymbol symbol;
      symbol.Sort = TSymbol::TSort::Slot;
      symbol.Type = routine.Result;
      symbol.Slot = routine.ResultSlot;
      // Result is an ordinary local slot. An assignment to Result, one to the function's own name
      // and exit with a value all refer to it.
      fLocals.insert(QStringLiteral("result"), symbol);
    }
    for (;;) {
      if (IsKeyword("var"))
        ParseVarSection(false);
      else if (IsKeyword("const"))
        ParseConstSection(fLocals);
      else if (IsKeyword("procedure") || IsKeyword("function"))
        FailHere(QStringLiteral("Verschachtelte Routinen werden nicht unterstützt"));
      else
        break;
    }
    const int line = Cur().Line;
    ExpectKeyword("begin");
    routine.Body = std::make_unique<TScriptBlockStmt>(ParseStatements({"end"}), line);
    ExpectKeyword("end");
    Expect(TToken::Semicolon, ";");
    fLocals.clear();
    fRoutine = fMain.get();
  }

  // ---- statements --------------------------------------------------------------------------

  bool AtKeyword(std::initializer_list<const char*> words) const
  {
    for (const char* word : words)
      if (IsKeyword(word))
        return true;
    return false;
  }

  // Stops in front of the terminator and leaves it to the caller. The loop cannot stand still:
  // after an empty statement there must be a semicolon, which is taken, or a terminator, which
  // ends the list.
  std::vector<TScriptStmtPtr> ParseStatements(std::initializer_list<const char*> terminators)
  {
    std::vector<TScriptStmtPtr> statements;
    for (;;) {
      if (AtKeyword(terminators))
        return statements;
      // The message names the first terminator of the list, which is EXCEPT for an unfinished try.
      if (Is(TToken::End))
        Expected(QStringLiteral("'%1'").arg(QString::fromLatin1(*terminators.begin()).toUpper()));
      if (TScriptStmtPtr statement = ParseStatement())
        statements.push_back(std::move(statement));
      if (Is(TToken::Semicolon)) {
        Take();
        continue;
      }
      if (AtKeyword(terminators))
        return statements;
      Expected(QStringLiteral("';'"));
    }
  }

  TScriptStmtPtr ParseStatement()
  {
    const int line = Cur().Line;
    if (IsKeyword("begin")) {
      Take();
      auto block = std::make_unique<TScriptBlockStmt>(ParseStatements({"end"}), line);
      ExpectKeyword("end");
      return block;
    }
    if (IsKeyword("if"))
      return ParseIf();
    if (IsKeyword("case"))
      return ParseCase();
    if (IsKeyword("for"))
      return ParseFor();
    if (IsKeyword("while"))
      return ParseWhile();
    if (IsKeyword("repeat"))
      return ParseRepeat();
    if (IsKeyword("try"))
      return ParseTry();
    if (IsKeyword("raise"))
      return ParseRaise();
    if (IsKeyword("with"))
      return ParseWith();
    if (Is(TToken::Identifier))
      return ParseSimpleStatement();
    // An empty statement. The keyword is left for the caller to judge: `if a then else b` simply
    // has an empty then part, while a misplaced word fails in ParseStatements.
    if (Is(TToken::Semicolon) || Is(TToken::Keyword))
      return nullptr;
    Expected(QStringLiteral("Anweisung"));
  }

  // exit, break and continue arrive as ordinary identifiers, so a script or host that declares one
  // of these names takes precedence over its built-in meaning.
  bool Unshadowed(const QString& lower) const
  {
    return !fLocals.contains(lower) && !fGlobals.contains(lower) && !fRegistry.contains(lower);
  }

  TScriptStmtPtr ParseSimpleStatement()
  {
    const TScriptLexeme first = Cur();
    if (Unshadowed(first.Lower)) {
      if (first.Lower == QLatin1String("exit"))
        return ParseExit();
      if (first.Lower == QLatin1String("break") || first.Lower == QLatin1String("continue")) {
        Take();
        if (fLoopDepth == 0)
          Fail(QStringLiteral("BREAK oder CONTINUE außerhalb einer Schleife"), first.Line, first.Column);
        return std::make_unique<TScriptJumpStmt>(first.Lower == QLatin1String("break") ? TScriptFlow::Break
                                                                                       : TScriptFlow::Continue,
                                                 nullptr, nullptr, first.Line);
      }
    }
    // Passing false allows a procedure, which has no value, to stand as a statement.
    TScriptExprPtr target = ParseDesignator(false);
    if (Is(TToken::Assign)) {
      const TScriptLexeme assign = Take();
      if (!target->IsAssignable())
        Fail(QStringLiteral("Der linken Seite kann nichts zugewiesen werden"), first.Line, first.Column);
      TScriptExprPtr value = Convert(ParseExpression(), target->Type, assign.Line, assign.Column);
      return std::make_unique<TScriptAssignStmt>(std::move(target), std::move(value), first.Line);
    }
    // A bare read such as `x;` is no statement. The flag describes the designator just parsed, so
    // it must be tested before anything else is parsed.
    if (!fLastWasCall)
      Fail(QStringLiteral("Anweisung erwartet, aber Ausdruck gefunden"), first.Line, first.Column);
    return std::make_unique<TScriptCallStmt>(std::move(target), first.Line);
  }

  TScriptStmtPtr ParseExit()
  {
    const TScriptLexeme word = Take();
    TScriptExprPtr result;
    TScriptExprPtr value;
    if (Is(TToken::LParen)) {
      Take();
      if (!fRoutine->IsFunction() || fRoutine == fMain.get())
        Fail(QStringLiteral("EXIT mit Wert nur in Funktionen"), word.Line, word.Column);
      // The jump carries the result slot and the converted value with it. For a plain exit both
      // stay null.
      result = std::make_unique<TScriptSlotExpr>(TFrame::Local, fRoutine->ResultSlot, fRoutine->Result, word.Line,
                                                 word.Column);
      value = Convert(ParseExpression(), fRoutine->Result);
      Expect(TToken::RParen, ")");
    }
    return std::make_unique<TScriptJumpStmt>(TScriptFlow::Exit, std::move(result), std::move(value), word.Line);
  }

  // A Variant passes because its content is not known before the run; other types than Boolean,
  // such as Integer, are refused.
  TScriptExprPtr ParseCondition()
  {
    TScriptExprPtr condition = ParseExpression();
    if (!condition->Type.Is(TKind::Boolean) && !condition->Type.Is(TKind::Variant))
      Fail(QStringLiteral("Inkompatible Typen: 'Boolean' und '%1'").arg(condition->Type.Name()), condition->Line,
           condition->Column);
    return condition;
  }

  TScriptStmtPtr ParseIf()
  {
    const int line = Take().Line;
    TScriptExprPtr condition = ParseCondition();
    ExpectKeyword("then");
    TScriptStmtPtr thenPart = ParseStatement();
    TScriptStmtPtr elsePart;
    // An else goes to the nearest if: in `if a then if b then x else y` the inner call has already
    // taken it when the outer one looks.
    if (IsKeyword("else")) {
      Take();
      elsePart = ParseStatement();
    }
    return std::make_unique<TScriptIfStmt>(std::move(condition), std::move(thenPart), std::move(elsePart), line);
  }

  TScriptStmtPtr ParseCase()
  {
    const int line = Take().Line;
    TScriptExprPtr selector = ParseExpression();
    // What remains are integers, booleans, variants and also strings.
    if (selector->Type.Is(TKind::Double) || selector->Type.Is(TKind::Decimal) || selector->Type.Is(TKind::Object)
        || selector->Type.Is(TKind::Array))
      Fail(QStringLiteral("Ordinaltyp erforderlich"), selector->Line, selector->Column);
    ExpectKeyword("of");
    std::vector<TScriptCaseStmt::TBranch> branches;
    TScriptStmtPtr elsePart;
    while (!IsKeyword("end")) {
      if (IsKeyword("else")) {
        const int elseLine = Take().Line;
        // The else part is a list of statements and ends before `end`, which is taken after the
        // loop.
        elsePart = std::make_unique<TScriptBlockStmt>(ParseStatements({"end"}), elseLine);
        break;
      }
      TScriptCaseStmt::TBranch branch;
      for (;;) {
        // Labels must be constants that fit the selector. `1, 3..5:` gives the ranges 1 to 1 and 3
        // to 5, a single label being a range with equal ends.
        const TScriptValue low = ConstantValue(*Convert(ParseExpression(), selector->Type));
        TScriptValue high = low;
        if (Is(TToken::DotDot)) {
          Take();
          high = ConstantValue(*Convert(ParseExpression(), selector->Type));
        }
        branch.Ranges.emplace_back(low, high);
        if (!Is(TToken::Comma))
          break;
        Take();
      }
      Expect(TToken::Colon, ":");
      branch.Body = ParseStatement();
      branches.push_back(std::move(branch));
      if (!Is(TToken::Semicolon))
        break;
      Take();
    }
    ExpectKeyword("end");
    return std::make_unique<TScriptCaseStmt>(std::move(selector), std::move(branches), std::move(elsePart), line);
  }

  // fLoopDepth lets ParseSimpleStatement accept break and continue; it counts rather than flags,
  // so that the end of an inner loop does not end the outer one.
  TScriptStmtPtr ParseLoopBody()
  {
    ++fLoopDepth;
    TScriptStmtPtr body = ParseStatement();
    --fLoopDepth;
    return body;
  }

  TScriptStmtPtr ParseFor()
  {
    const int line = Take().Line;
    const TScriptLexeme name = Cur();
    TScriptExprPtr variable = ParseDesignator(false);
    // The counter must be a plain variable, which is what gives a slot node; a constant or
    // property does not qualify.
    if (!dynamic_cast<TScriptSlotExpr*>(variable.get()) || !variable->Type.Is(TKind::Integer))
      Fail(QStringLiteral("Für die Schleifenvariable '%1' ist ein Ordinaltyp erforderlich").arg(name.Text), name.Line,
           name.Column);
    Expect(TToken::Assign, ":=");
    // Both bounds must be integers: a Double is a compile error here, while a Variant gets a
    // run-time conversion.
    TScriptExprPtr from = Convert(ParseExpression(), TKind::Integer);
    bool down = false;
    if (IsKeyword("downto"))
      down = true;
    else if (!IsKeyword("to"))
      Expected(QStringLiteral("'TO'"));
    Take();
    TScriptExprPtr to = Convert(ParseExpression(), TKind::Integer);
    ExpectKeyword("do");
    TScriptStmtPtr body = ParseLoopBody();
    return std::make_unique<TScriptForStmt>(std::move(variable), std::move(from), std::move(to), down, std::move(body),
                                            line);
  }

  TScriptStmtPtr ParseWhile()
  {
    const int line = Take().Line;
    TScriptExprPtr condition = ParseCondition();
    ExpectKeyword("do");
    TScriptStmtPtr body = ParseLoopBody();
    return std::make_unique<TScriptLoopStmt>(std::move(condition), std::move(body), true, line);
  }

  // Takes a whole list of statements up to `until`, so it counts fLoopDepth itself instead of
  // using ParseLoopBody. The flag false in the node tells it from a while loop.
  TScriptStmtPtr ParseRepeat()
  {
    const int line = Take().Line;
    ++fLoopDepth;
    auto body = std::make_unique<TScriptBlockStmt>(ParseStatements({"until"}), line);
    --fLoopDepth;
    ExpectKeyword("until");
    TScriptExprPtr condition = ParseCondition();
    return std::make_unique<TScriptLoopStmt>(std::move(condition), std::move(body), false, line);
  }

  TScriptStmtPtr ParseTry()
  {
    const int line = Take().Line;
    auto body = std::make_unique<TScriptBlockStmt>(ParseStatements({"except", "finally"}), line);
    if (IsKeyword("finally")) {
      const int finallyLine = Take().Line;
      auto final = std::make_unique<TScriptBlockStmt>(ParseStatements({"end"}), finallyLine);
      ExpectKeyword("end");
      return std::make_unique<TScriptTryFinallyStmt>(std::move(body), std::move(final), line);
    }
    const int exceptLine = Cur().Line;
    ExpectKeyword("except");
    // Counts around the handler alone, not around a finally part: a raise without argument needs a
    // caught exception to pass on.
    ++fHandlerDepth;
    // Stays -1 when the handler names no variable.
    int slot = -1;
    TScriptStmtPtr handler;
    if (IsName("on"))
      handler = ParseOnHandler(slot);
    else
      handler = std::make_unique<TScriptBlockStmt>(ParseStatements({"end"}), exceptLine);
    --fHandlerDepth;
    ExpectKeyword("end");
    return std::make_unique<TScriptTryExceptStmt>(std::move(body), std::move(handler), slot, false, line);
  }

  // `on [E:] Exception do statement` — there is one exception class, so one handler.
  TScriptStmtPtr ParseOnHandler(int& slot)
  {
    Take();
    TScriptLexeme name = ExpectIdentifier();
    std::optional<TScriptLexeme> variable;
    if (Is(TToken::Colon)) {
      Take();
      // The colon decides the form: in `on E: Exception do` the first name was the variable and
      // the class follows.
      variable = name;
      name = ExpectIdentifier();
    }
    if (name.Lower != QLatin1String("exception"))
      Fail(QStringLiteral("Undeklarierter Bezeichner: '%1'").arg(name.Text), name.Line, name.Column);
    ExpectKeyword("do");
    std::optional<TSymbol> shadowed;
    if (variable) {
      TScriptType type(TKind::Object);
      slot = NewSlot(type);
      TSymbol symbol;
      symbol.Sort = TSymbol::TSort::Slot;
      // Typed Variant although the slot is an Object: a member such as E.Message is then looked up
      // by name at run time, as no script class is known for it here.
      symbol.Type = TKind::Variant;
      symbol.Slot = slot;
      // A local of the same name is put aside and restored after the handler, since fLocals holds
      // one symbol for each name.
      if (fLocals.contains(variable->Lower))
        shadowed = fLocals.value(variable->Lower);
      fLocals.insert(variable->Lower, symbol);
    }
    TScriptStmtPtr handler = ParseStatement();
    // The semicolon after the single handler is optional; the `end` that follows is taken by
    // ParseTry.
    if (Is(TToken::Semicolon))
      Take();
    if (variable) {
      fLocals.remove(variable->Lower);
      if (shadowed)
        fLocals.insert(variable->Lower, *shadowed);
    }
    return handler;
  }

  TScriptStmtPtr ParseRaise()
  {
    const TScriptLexeme word = Take();
    // Each of these tokens can follow a finished statement, so the raise has no argument and
    // passes on the exception being handled.
    if (Is(TToken::Semicolon) || AtKeyword({"end", "else", "until", "except", "finally"})) {
      if (fHandlerDepth == 0)
        Fail(QStringLiteral("RAISE ohne Argument nur in einem EXCEPT-Block"), word.Line, word.Column);
      return std::make_unique<TScriptRaiseStmt>(nullptr, word.Line);
    }
    // `Exception.Create(text)` is the one form understood. It is matched word by word; no class of
    // that name is looked up.
    const TScriptLexeme name = ExpectIdentifier();
    if (name.Lower != QLatin1String("exception"))
      Fail(QStringLiteral("Exception.Create erwartet"), name.Line, name.Column);
    Expect(TToken::Dot, ".");
    const TScriptLexeme create = ExpectIdentifier();
    if (create.Lower != QLatin1String("create"))
      Fail(QStringLiteral("Exception.Create erwartet"), create.Line, create.Column);
    Expect(TToken::LParen, "(");
    TScriptExprPtr message = Convert(ParseExpression(), TKind::String);
    Expect(TToken::RParen, ")");
    return std::make_unique<TScriptRaiseStmt>(std::move(message), word.Line);
  }

  TScriptStmtPtr ParseWith()
  {
    const int line = Take().Line;
    std::vector<std::pair<TScriptExprPtr, TScriptExprPtr>> objects;
    for (;;) {
      TScriptExprPtr object = ParseExpression();
      if (!object->Type.Is(TKind::Object) || !object->Type.Class)
        Fail(QStringLiteral("Objekt erwartet"), object->Line, object->Column);
      // The hidden slot stands for the object in the body, so that members are reached through it
      // and the expression is not repeated for each.
      const int slot = NewSlot(object->Type);
      // Pushed before the next object is parsed: in `with a, b do` the name b may already be a
      // member of a.
      fWiths.push_back(TWith{slot, object->Type});
      objects.emplace_back(std::make_unique<TScriptSlotExpr>(TFrame::Local, slot, object->Type, line, 0),
                           std::move(object));
      if (!Is(TToken::Comma))
        break;
      Take();
    }
    ExpectKeyword("do");
    TScriptStmtPtr body = ParseStatement();
    // Wraps the body from the last object to the first, so the statement for a encloses the one
    // for b. One entry of fWiths is removed for each that was pushed.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      fWiths.pop_back();
      body = std::make_unique<TScriptWithStmt>(std::move(it->first), std::move(it->second), std::move(body), line);
    }
    return body;
  }

  // ---- expressions -------------------------------------------------------------------------

  TScriptExprPtr Convert(TScriptExprPtr expr, const TScriptType& target)
  {
    // Copied first, because expr is moved away in the call below.
    const int line = expr->Line;
    const int column = expr->Column;
    return Convert(std::move(expr), target, line, column);
  }

  // Checks that a value of the expression's type may go where `target` is expected and adds the
  // run-time conversion where one is needed.
  TScriptExprPtr Convert(TScriptExprPtr expr, const TScriptType& target, int line, int column)
  {
    const TScriptType& source = expr->Type;
    if (target.Is(TKind::Variant))
      return expr;
    // integers and decimals become doubles, integers and doubles decimals where one is expected
    const bool numeric = source.IsNumeric() && target.IsNumeric() && !target.Is(TKind::Integer);
    // A Variant may be converted to any other kind. Integer as a target is left out of `numeric`,
    // so a Double or Decimal does not quietly lose its fraction but fails below.
    if (source.Is(TKind::Variant) || (numeric && source.Kind != target.Kind)) {
      // Converted at once, so that the result is still a constant and can serve as a case label or
      // initial value.
      if (expr->IsConstant())
        return Fold(std::make_unique<TScriptConvertExpr>(std::move(expr), target));
      return std::make_unique<TScriptConvertExpr>(std::move(expr), target);
    }
    // Kinds alone are compared, so nil, an Object without a class, fits a variable of any class.
    // Void is shut out, as a procedure has no value to pass on.
    if (source.Kind == target.Kind && !source.Is(TKind::Void))
      return expr;
    Fail(QStringLiteral("Inkompatible Typen: '%1' und '%2'").arg(target.Name(), source.Name()), line, column);
  }

  // Evaluates an expression of constants now.
  TScriptExprPtr Fold(TScriptExprPtr expr)
  {
    // Constants refer to no slots, so an empty context is enough. An EScriptError from the
    // evaluation becomes a compile error at the expression's position.
    TScriptContext context;
    try {
      const TScriptValue value = expr->Eval(context);
      TScriptType type = expr->Type;
      // The char flag is set anew from the result: 'a' + 'b' joins two chars into a string that is
      // none.
      if (type.Is(TKind::String))
        type.IsChar = value.AsString().size() == 1;
      return std::make_unique<TScriptConstExpr>(value, type, expr->Line, expr->Column);
    } catch (const EScriptError& e) {
      Fail(e.Message(), expr->Line, expr->Column);
    }
  }

  TScriptExprPtr ParseExpression()
  {
    // Relations bind weakest, and at most one is taken. With integers, `x = 1 and y = 2` reads as
    // x = (1 and y) and leaves the second equal sign over, so such comparisons need parentheses.
    TScriptExprPtr left = ParseSimple();
    static const QHash<int, TScriptOp> relations = {
        {int(TToken::Equal), TScriptOp::Equal},     {int(TToken::NotEqual), TScriptOp::NotEqual},
        {int(TToken::Less), TScriptOp::Less},       {int(TToken::LessEqual), TScriptOp::LessEqual},
        {int(TToken::Greater), TScriptOp::Greater}, {int(TToken::GreaterEqual), TScriptOp::GreaterEqual}};
    if (IsKeyword("in"))
      return ParseIn(std::move(left));
    const auto it = relations.constFind(int(Cur().Token));
    if (it == relations.constEnd())
      return left;
    const TScriptLexeme op = Take();
    return MakeBinary(it.value(), std::move(left), ParseSimple(), op);
  }

  TScriptExprPtr ParseIn(TScriptExprPtr value)
  {
    const TScriptLexeme op = Take();
    Expect(TToken::LBracket, "[");
    std::vector<TScriptInExpr::TRange> ranges;
    // An empty list is accepted. An entry without `..` leaves High null and means a single value.
    while (!Is(TToken::RBracket)) {
      TScriptInExpr::TRange range;
      range.Low = ParseExpression();
      CheckComparable(value->Type, range.Low->Type, op);
      if (Is(TToken::DotDot)) {
        Take();
        range.High = ParseExpression();
        CheckComparable(value->Type, range.High->Type, op);
      }
      ranges.push_back(std::move(range));
      if (!Is(TToken::Comma))
        break;
      Take();
    }
    Expect(TToken::RBracket, "]");
    return std::make_unique<TScriptInExpr>(std::move(value), std::move(ranges), op.Line, op.Column);
  }

  void CheckComparable(const TScriptType& a, const TScriptType& b, const TScriptLexeme& at) const
  {
    // Numbers of different kinds can be compared with each other; otherwise the kinds must be
    // equal. With a Variant the decision is left to the run.
    if (a.Is(TKind::Variant) || b.Is(TKind::Variant) || (a.IsNumeric() && b.IsNumeric()) || a.Kind == b.Kind)
      return;
    Fail(QStringLiteral("Inkompatible Typen: '%1' und '%2'").arg(a.Name(), b.Name()), at.Line, at.Column);
  }

  TScriptExprPtr ParseSimple()
  {
    TScriptExprPtr left = ParseTerm();
    for (;;) {
      TScriptOp op;
      if (Is(TToken::Plus))
        op = TScriptOp::Add;
      else if (Is(TToken::Minus))
        op = TScriptOp::Subtract;
      else if (IsKeyword("or"))
        op = TScriptOp::Or;
      else if (IsKeyword("xor"))
        op = TScriptOp::Xor;
      else
        return left;
      const TScriptLexeme token = Take();
      // The result is the left operand of the next round, which groups to the left: 10 - 4 - 3 is
      // (10 - 4) - 3, so 3.
      left = MakeBinary(op, std::move(left), ParseTerm(), token);
    }
  }

  // Its operands are single factors, so these operators bind tighter than those of ParseSimple: 2
  // + 3 * 4 is 14. `and` ranks with the multiplication here, `or` with the addition there.
  TScriptExprPtr ParseTerm()
  {
    TScriptExprPtr left = ParseFactor();
    for (;;) {
      TScriptOp op;
      if (Is(TToken::Star))
        op = TScriptOp::Multiply;
      else if (Is(TToken::Slash))
        op = TScriptOp::Divide;
      else if (IsKeyword("div"))
        op = TScriptOp::IntDivide;
      else if (IsKeyword("mod"))
        op = TScriptOp::Modulo;
      else if (IsKeyword("and"))
        op = TScriptOp::And;
      else if (IsKeyword("shl"))
        op = TScriptOp::Shl;
      else if (IsKeyword("shr"))
        op = TScriptOp::Shr;
      else
        return left;
      const TScriptLexeme token = Take();
      left = MakeBinary(op, std::move(left), ParseFactor(), token);
    }
  }

  // Operands that compute as exact decimals: a decimal with a decimal or an integer.
  static bool ExactPair(const TScriptType& a, const TScriptType& b)
  {
    const auto exact = [](const TScriptType& t) { return t.Is(TKind::Decimal) || t.Is(TKind::Integer); };
    // Two integers do not qualify: 7 / 2 is computed as a double, 7.0 / 2 as a decimal.
    return (a.Is(TKind::Decimal) || b.Is(TKind::Decimal)) && exact(a) && exact(b);
  }

  [[noreturn]] void FailOperands(const TScriptLexeme& op, const TScriptType& a, const TScriptType& b) const
  {
    Fail(QStringLiteral("Inkompatible Typen: '%1' und '%2'").arg(a.Name(), b.Name()), op.Line, op.Column);
  }

  // Chooses how the operator computes from the operand types; mismatches are compile errors.
  TScriptExprPtr MakeBinary(TScriptOp op, TScriptExprPtr left, TScriptExprPtr right, const TScriptLexeme& at)
  {
    const TScriptType& a = left->Type;
    const TScriptType& b = right->Type;
    const bool variant = a.Is(TKind::Variant) || b.Is(TKind::Variant);
    // The general mode, kept where a type is open until the run, but also for decimals and for
    // comparing strings.
    TScriptOpMode mode = TScriptOpMode::Variant;
    TScriptType type(TKind::Variant);
    // Relies on the six relations standing together in TScriptOp, from Equal to GreaterEqual.
    const bool comparison = op >= TScriptOp::Equal && op <= TScriptOp::GreaterEqual;
    if (comparison) {
      type = TKind::Boolean;
      if (!variant)
        CheckComparable(a, b, at);
      if (a.Is(TKind::Integer) && b.Is(TKind::Integer))
        mode = TScriptOpMode::Integer;
      else if (a.IsNumeric() && b.IsNumeric() && !ExactPair(a, b))
        mode = TScriptOpMode::Double;
      else if (a.Is(TKind::Boolean) && b.Is(TKind::Boolean))
        mode = TScriptOpMode::Boolean;
    } else if (op == TScriptOp::And || op == TScriptOp::Or || op == TScriptOp::Xor) {
      // The logical operators take two booleans or two integers; a mix of both is refused.
      if (a.Is(TKind::Boolean) && b.Is(TKind::Boolean)) {
        mode = TScriptOpMode::Boolean;
        type = TKind::Boolean;
      } else if (a.Is(TKind::Integer) && b.Is(TKind::Integer)) {
        mode = TScriptOpMode::Integer;
        type = TKind::Integer;
      } else if (!variant) {
        FailOperands(at, a, b);
      }
    } else if (op == TScriptOp::Add && (a.Is(TKind::String) || b.Is(TKind::String))) {
      // With a Variant on one side the mode stays Variant, since whether + joins or adds depends
      // on its content.
      if (!variant && !(a.Is(TKind::String) && b.Is(TKind::String)))
        FailOperands(at, a, b);
      if (!variant) {
        mode = TScriptOpMode::String;
        type = TKind::String;
      }
    } else if (op == TScriptOp::Divide) {
      if (!variant && !(a.IsNumeric() && b.IsNumeric()))
        FailOperands(at, a, b);
      // Two integers end up in the Double branch, so / gives a Double even for 6 / 2; `div` is the
      // operator that gives an Integer.
      if (variant || ExactPair(a, b)) {
        type = variant ? TKind::Variant : TKind::Decimal;
      } else {
        mode = TScriptOpMode::Double;
        type = TKind::Double;
      }
    } else if (op == TScriptOp::IntDivide || op == TScriptOp::Modulo || op == TScriptOp::Shl || op == TScriptOp::Shr) {
      if (!variant && !(a.Is(TKind::Integer) && b.Is(TKind::Integer)))
        FailOperands(at, a, b);
      if (!variant) {
        mode = TScriptOpMode::Integer;
        type = TKind::Integer;
      }
    } else {
      // Addition of numbers, subtraction and multiplication. Two integers give an Integer, a
      // Decimal with an Integer or Decimal gives a Decimal, and a Double on either side makes the
      // result a Double.
      if (!variant && !(a.IsNumeric() && b.IsNumeric()))
        FailOperands(at, a, b);
      if (ExactPair(a, b)) {
        type = TKind::Decimal;
      } else if (!variant) {
        const bool integral = a.Is(TKind::Integer) && b.Is(TKind::Integer);
        mode = integral ? TScriptOpMode::Integer : TScriptOpMode::Double;
        type = integral ? TKind::Integer : TKind::Double;
      }
    }
    const bool constant = left->IsConstant() && right->IsConstant();
    // Position and constness are read here because the next statement moves both operands away.
    const int line = left->Line;
    const int column = left->Column;
    TScriptExprPtr expr =
        std::make_unique<TScriptBinaryExpr>(op, mode, std::move(left), std::move(right), type, line, column);
    // Folding at each operator shrinks `2 * 3 + 1` step by step: first to 6, then to 7.
    return constant ? Fold(std::move(expr)) : std::move(expr);
  }

  TScriptExprPtr ParseFactor()
  {
    // A copy, because Take replaces the token that Cur() refers to.
    const TScriptLexeme token = Cur();
    switch (token.Token) {
    case TToken::Integer:
      Take();
      return std::make_unique<TScriptConstExpr>(TScriptValue(token.IntValue), TKind::Integer, token.Line, token.Column);
    case TToken::Float: {
      Take();
      // written with a decimal point, the number is the exact decimal it reads
      TScriptDecimal value;
      try {
        value = TScriptDecimal::FromText(token.Text);
      } catch (const EScriptError& e) {
        Fail(e.Message(), token.Line, token.Column);
      }
      return std::make_unique<TScriptConstExpr>(TScriptValue(value), TKind::Decimal, token.Line, token.Column);
    }
    case TToken::String: {
      Take();
      const TScriptValue value(token.Text);
      return std::make_unique<TScriptConstExpr>(value, TypeOfValue(value), token.Line, token.Column);
    }
    case TToken::LParen: {
      Take();
      TScriptExprPtr inner = ParseExpression();
      Expect(TToken::RParen, ")");
      return inner;
    }
    case TToken::LBracket: return ParseArrayConstructor();
    case TToken::Minus:
    case TToken::Plus: {
      Take();
      // The sign applies to one factor, so -2 * 3 is (-2) * 3. The recursion also takes a second
      // sign or a `not` behind it.
      TScriptExprPtr operand = ParseFactor();
      if (token.Token == TToken::Plus)
        return operand;
      if (!operand->Type.IsNumeric() && !operand->Type.Is(TKind::Variant))
        Fail(QStringLiteral("Inkompatible Typen: 'Integer' und '%1'").arg(operand->Type.Name()), token.Line,
             token.Column);
      return MakeUnary(TScriptOp::Negate, std::move(operand), token);
    }
    case TToken::Identifier: return ParseDesignator(true);
    case TToken::Keyword:
      // `not` takes one factor as well and so binds tighter than `and`: `not a and b` is (not a)
      // and b, and `not a = b` compares (not a) with b.
      if (token.Lower == QLatin1String("not")) {
        Take();
        TScriptExprPtr operand = ParseFactor();
        if (!operand->Type.Is(TKind::Boolean) && !operand->Type.Is(TKind::Integer) && !operand->Type.Is(TKind::Variant))
          Fail(QStringLiteral("Inkompatible Typen: 'Boolean' und '%1'").arg(operand->Type.Name()), token.Line,
               token.Column);
        return MakeUnary(TScriptOp::Not, std::move(operand), token);
      }
      if (token.Lower == QLatin1String("nil")) {
        Take();
        return std::make_unique<TScriptConstExpr>(TScriptValue::Object(nullptr, nullptr), TKind::Object, token.Line,
                                                  token.Column);
      }
      break;
    default: break;
    }
    Expected(QStringLiteral("Ausdruck"));
  }

  // The result has the type of the operand. Decimal and Variant operands keep the general Variant
  // mode.
  TScriptExprPtr MakeUnary(TScriptOp op, TScriptExprPtr operand, const TScriptLexeme& at)
  {
    TScriptOpMode mode = TScriptOpMode::Variant;
    if (operand->Type.Is(TKind::Integer))
      mode = TScriptOpMode::Integer;
    else if (operand->Type.Is(TKind::Double))
      mode = TScriptOpMode::Double;
    else if (operand->Type.Is(TKind::Boolean))
      mode = TScriptOpMode::Boolean;
    const TScriptType type = operand->Type;
    const bool constant = operand->IsConstant();
    TScriptExprPtr expr = std::make_unique<TScriptUnaryExpr>(op, mode, std::move(operand), type, at.Line, at.Column);
    return constant ? Fold(std::move(expr)) : std::move(expr);
  }

  // Unlike unary and binary operators, the constructor is not folded here, even when its items are
  // constants.
  TScriptExprPtr ParseArrayConstructor()
  {
    const TScriptLexeme open = Take();
    std::vector<TScriptExprPtr> items;
    while (!Is(TToken::RBracket)) {
      items.push_back(ParseExpression());
      if (!Is(TToken::Comma))
        break;
      Take();
    }
    Expect(TToken::RBracket, "]");
    return std::make_unique<TScriptArrayExpr>(std::move(items), open.Line, open.Column);
  }

  // Missing parentheses and `()` both give an empty list, so a routine without parameters can be
  // called either way.
  std::vector<TScriptExprPtr> ParseArguments()
  {
    std::vector<TScriptExprPtr> args;
    if (!Is(TToken::LParen))
      return args;
    Take();
    while (!Is(TToken::RParen)) {
      args.push_back(ParseExpression());
      if (!Is(TToken::Comma))
        break;
      Take();
    }
    Expect(TToken::RParen, ")");
    return args;
  }

  // A name with its postfixes (indexes, members, call arguments). `asValue`: the result is used
  // as a value, so a procedure is not allowed.
  TScriptExprPtr ParseDesignator(bool asValue)
  {
    const TScriptLexeme name = ExpectIdentifier();
    // Says whether the last part of the designator was a call. Arguments and indexes contain
    // designators of their own that change the flag, so the functions below set it after they have
    // parsed those.
    fLastWasCall = false;
    TScriptExprPtr expr = ResolveName(name, asValue);
    for (;;) {
      if (Is(TToken::LBracket)) {
        expr = ParseIndex(std::move(expr));
      } else if (Is(TToken::Dot)) {
        Take();
        expr = ParseMember(std::move(expr), ExpectIdentifier(), asValue);
      } else if (Is(TToken::LParen) && !fLastWasCall) {
        // Routines and methods have already taken their arguments, so a parenthesis at this point
        // follows something that cannot be called, such as a variable.
        FailHere(QStringLiteral("'%1' ist keine Routine").arg(name.Text));
      } else {
        return expr;
      }
    }
  }

  TScriptExprPtr ParseIndex(TScriptExprPtr base)
  {
    const TScriptLexeme open = Take();
    // `a[1, 2]` is built like `a[1][2]`: each round makes the element just selected the base of
    // the next.
    for (;;) {
      TScriptExprPtr index = ParseExpression();
      if (!index->Type.Is(TKind::Integer) && !index->Type.Is(TKind::Variant))
        Fail(QStringLiteral("Inkompatible Typen: 'Integer' und '%1'").arg(index->Type.Name()), index->Line,
             index->Column);
      TScriptType type(TKind::Variant);
      // An element of a string is a char. A Variant, or an array whose element type is not known,
      // gives a Variant.
      if (base->Type.Is(TKind::String)) {
        type = TKind::String;
        type.IsChar = true;
      } else if (base->Type.Is(TKind::Array) && base->Type.Array) {
        type = base->Type.Array->Element;
      } else if (!base->Type.Is(TKind::Variant) && !base->Type.Is(TKind::Array)) {
        Fail(QStringLiteral("Array-Typ erforderlich"), open.Line, open.Column);
      }
      base = std::make_unique<TScriptIndexExpr>(std::move(base), Convert(std::move(index), TKind::Integer), type,
                                                open.Line, open.Column);
      fLastWasCall = false;
      if (!Is(TToken::Comma))
        break;
      Take();
    }
    Expect(TToken::RBracket, "]");
    return base;
  }

  TScriptExprPtr ParseMember(TScriptExprPtr object, const TScriptLexeme& member, bool asValue)
  {
    const TScriptType& type = object->Type;
    // With a known class the member is found and checked now. For a Variant, or an object without
    // a class, the node keeps the name for a lookup at run time.
    if (type.Is(TKind::Object) && type.Class)
      return MemberOf(std::move(object), type.Class, member, asValue);
    if (!type.Is(TKind::Object) && !type.Is(TKind::Variant))
      Fail(QStringLiteral("Objekt erwartet vor '.%1'").arg(member.Text), member.Line, member.Column);
    // Kept separately because an empty argument list does not tell `x.Name` from `x.Name()`.
    const bool hasArgs = Is(TToken::LParen);
    std::vector<TScriptExprPtr> args = ParseArguments();
    // A member resolved at run time may turn out to be a method, so it counts as a call even
    // without arguments and `x.Close;` is accepted as a statement.
    fLastWasCall = true;
    return std::make_unique<TScriptDynamicMemberExpr>(std::move(object), member.Text, std::move(args), hasArgs,
                                                      member.Line, member.Column);
  }

  TScriptExprPtr MemberOf(TScriptExprPtr object, const TScriptClass* scriptClass, const TScriptLexeme& member,
                          bool asValue)
  {
    // A property, inherited ones included, is found before a method of the same name.
    if (auto property = scriptClass->FindProperty(member.Text)) {
      fLastWasCall = false;
      return std::make_unique<TScriptPropertyExpr>(std::move(object), std::move(property), member.Line, member.Column);
    }
    if (auto method = scriptClass->FindMethod(member.Text)) {
      std::vector<TScriptExprPtr> args = ParseArguments();
      CheckCount(int(args.size()), method->ArgCount, method->ArgCount, member);
      // Methods take a fixed number of arguments, so the count has been checked against ArgCount
      // as both limits; what is left is a procedure used inside an expression.
      if (asValue && method->Result.Is(TKind::Void))
        Fail(QStringLiteral("Prozedur '%1' liefert keinen Wert").arg(member.Text), member.Line, member.Column);
      fLastWasCall = true;
      return std::make_unique<TScriptMethodCallExpr>(std::move(object), std::move(method), std::move(args), member.Line,
                                                     member.Column);
    }
    Fail(QStringLiteral("Undeklarierter Bezeichner: '%1'").arg(member.Text), member.Line, member.Column);
  }

  void CheckCount(int given, int min, int max, const TScriptLexeme& at) const
  {
    if (given < min)
      Fail(QStringLiteral("Nicht genügend wirkliche Parameter für '%1'").arg(at.Text), at.Line, at.Column);
    // A negative max means that there is no upper limit.
    if (max >= 0 && given > max)
      Fail(QStringLiteral("Zu viele Parameter für '%1'").arg(at.Text), at.Line, at.Column);
  }

  TScriptExprPtr ResolveName(const TScriptLexeme& name, bool asValue)
  {
    // The innermost with statement comes first, so members of its object hide even local
    // variables.
    for (auto it = fWiths.rbegin(); it != fWiths.rend(); ++it) {
      const TScriptClass* scriptClass = it->Type.Class;
      if (scriptClass->FindProperty(name.Text) || scriptClass->FindMethod(name.Text))
        return MemberOf(std::make_unique<TScriptSlotExpr>(TFrame::Local, it->Slot, it->Type, name.Line, name.Column),
                        scriptClass, name, asValue);
    }
    // Inside a function its own name on the left of := means the result.
    if (fRoutine && fRoutine->IsFunction() && fRoutine != fMain.get() && Is(TToken::Assign)
        && name.Lower == fRoutine->Name.toLower() && !fLocals.contains(name.Lower))
      return std::make_unique<TScriptSlotExpr>(TFrame::Local, fRoutine->ResultSlot, fRoutine->Result, name.Line,
                                               name.Column);
    // From here the search widens: locals, globals, names registered by the host, then the
    // library. A script can therefore declare a routine named like a library function and use its
    // own.
    auto local = fLocals.constFind(name.Lower);
    if (local != fLocals.constEnd())
      return FromSymbol(local.value(), name, asValue);
    auto global = fGlobals.constFind(name.Lower);
    if (global != fGlobals.constEnd())
      return FromSymbol(global.value(), name, asValue);
    auto registered = fRegistry.constFind(name.Lower);
    if (registered != fRegistry.constEnd())
      return FromRegistry(registered.value(), name, asValue);
    if (auto function = fLibrary.value(name.Lower))
      return CallFunction(function, name, asValue);
    if (name.Lower == QLatin1String("true") || name.Lower == QLatin1String("false"))
      return std::make_unique<TScriptConstExpr>(TScriptValue(name.Lower == QLatin1String("true")), TKind::Boolean,
                                                name.Line, name.Column);
    // Use before declaration is possible for routine calls alone. A name that is assigned to,
    // indexed or followed by a dot is reported at once.
    if (Is(TToken::Assign) || Is(TToken::Dot) || Is(TToken::LBracket))
      Fail(QStringLiteral("Undeklarierter Bezeichner: '%1'").arg(name.Text), name.Line, name.Column);
    // Perhaps a routine declared further down: checked when the whole script has been read.
    auto call = std::make_unique<TScriptRoutineCallExpr>(ParseArguments(), TKind::Variant, name.Line, name.Column);
    // A misspelt variable that is merely read also lands here, as a call without arguments, and is
    // reported by Run.
    fPending.push_back(TPendingCall{call.get(), name.Text, asValue});
    fLastWasCall = true;
    return call;
  }

  TScriptExprPtr FromSymbol(const TSymbol& symbol, const TScriptLexeme& name, bool asValue)
  {
    switch (symbol.Sort) {
    // The value itself goes into the node, so nothing refers to the constant's name afterwards.
    case TSymbol::TSort::Constant:
      return std::make_unique<TScriptConstExpr>(symbol.Value, symbol.Type, name.Line, name.Column);
    case TSymbol::TSort::Slot:
      return std::make_unique<TScriptSlotExpr>(symbol.Frame, symbol.Slot, symbol.Type, name.Line, name.Column);
    default: {
      TScriptRoutine& routine = *symbol.Routine;
      auto call = std::make_unique<TScriptRoutineCallExpr>(ParseArguments(), routine.Result, name.Line, name.Column);
      BindCall(*call, routine, asValue);
      fLastWasCall = true;
      return call;
    }
    }
  }

  void BindCall(TScriptRoutineCallExpr& call, const TScriptRoutine& routine, bool asValue)
  {
    // CheckCount reports at a token; this one joins the routine's name with the position of the
    // call.
    const TScriptLexeme at{TToken::Identifier, routine.Name, QString(), 0, 0.0, call.Line, call.Column};
    std::vector<TScriptExprPtr>& args = call.Args();
    CheckCount(int(args.size()), int(routine.Params.size()), int(routine.Params.size()), at);
    if (asValue && !routine.IsFunction())
      Fail(QStringLiteral("Prozedur '%1' liefert keinen Wert").arg(routine.Name), call.Line, call.Column);
    for (size_t i = 0; i < args.size(); ++i) {
      const TScriptParam& param = routine.Params[i];
      if (!param.ByReference) {
        // The conversion may wrap the argument in a new node, hence the assignment back into the
        // call's own list.
        args[i] = Convert(std::move(args[i]), param.Type);
        continue;
      }
      if (!args[i]->IsAssignable())
        Fail(QStringLiteral("Variable erforderlich"), args[i]->Line, args[i]->Column);
      // An argument by reference gets no conversion, since the routine works on the variable
      // itself: an Integer variable is refused for a Double parameter. A Variant parameter takes a
      // variable of any type.
      if (!param.Type.Is(TKind::Variant) && args[i]->Type.Kind != param.Type.Kind)
        Fail(QStringLiteral("Die Typen der tatsächlichen und formalen Var-Parameter müssen übereinstimmen"),
             args[i]->Line, args[i]->Column);
    }
    // Comes last, so a call is bound to its routine only after its arguments have passed all
    // checks.
    call.Bind(&routine);
  }

  TScriptExprPtr FromRegistry(const TScriptRegistryEntry& entry, const TScriptLexeme& name, bool asValue)
  {
    switch (entry.Kind) {
    case TScriptRegistryEntry::TKind::Constant:
    case TScriptRegistryEntry::TKind::Object:
      // The registered value goes into the program at compile time, whereas a host variable is
      // handed on by its pointer.
      return std::make_unique<TScriptConstExpr>(entry.Value, entry.Type, name.Line, name.Column);
    case TScriptRegistryEntry::TKind::Variable:
      return std::make_unique<TScriptHostVarExpr>(entry.Pointer, entry.Type, name.Line, name.Column);
    default: return CallFunction(entry.Function, name, asValue);
    }
  }

  TScriptExprPtr CallFunction(const std::shared_ptr<const TScriptFunction>& function, const TScriptLexeme& name,
                              bool asValue)
  {
    std::vector<TScriptExprPtr> args = ParseArguments();
    CheckCount(int(args.size()), function->MinArgs, function->MaxArgs, name);
    if (asValue && function->Result.Is(TKind::Void))
      Fail(QStringLiteral("Prozedur '%1' liefert keinen Wert").arg(name.Text), name.Line, name.Column);
    TScriptType result = function->Result;
    bool allIntegers = true;
    bool anyVariant = false;
    for (size_t i = 0; i < args.size(); ++i) {
      // Arguments are checked here but, unlike in BindCall, not converted to a parameter type.
      CheckArgument(*function, int(i), *args[i]);
      allIntegers = allIntegers && args[i]->Type.Is(TKind::Integer);
      anyVariant = anyVariant || args[i]->Type.Is(TKind::Variant);
    }
    // The result follows the arguments: integers alone give Integer, any Variant gives Variant,
    // other mixes give Double, as with 2 and 1.5. Without arguments it is Integer.
    if (function->NumericResult)
      result = anyVariant ? TKind::Variant : (allIntegers ? TKind::Integer : TKind::Double);
    fLastWasCall = true;
    return std::make_unique<TScriptFunctionCallExpr>(function, std::move(args), result, name.Line, name.Column);
  }

  void CheckArgument(const TScriptFunction& function, int index, const TScriptExpr& arg) const
  {
    const QChar letter = function.ArgLetter(index);
    if (function.ByReference(index) && !arg.IsAssignable())
      Fail(QStringLiteral("Variable erforderlich"), arg.Line, arg.Column);
    const TScriptType& type = arg.Type;
    // Stands after the test for references, so a Variant expression that cannot be assigned to is
    // still refused there.
    if (type.Is(TKind::Variant))
      return;
    bool ok = true;
    switch (letter.toUpper().toLatin1()) {
    case 'I': ok = type.Is(TKind::Integer); break;
    case 'F': ok = type.IsNumeric(); break;
    case 'S': ok = type.Is(TKind::String); break;
    case 'B': ok = type.Is(TKind::Boolean); break;
    case 'A': ok = type.Is(TKind::Array); break;
    case 'O': ok = type.Is(TKind::Integer) || type.Is(TKind::String) || type.Is(TKind::Boolean); break;
    default: break;
    }
    if (!ok) {
      static const QHash<QChar, QString> expected = {
          {QLatin1Char('I'), QStringLiteral("Integer")}, {QLatin1Char('F'), QStringLiteral("Double")},
          {QLatin1Char('S'), QStringLiteral("String")},  {QLatin1Char('B'), QStringLiteral("Boolean")},
          {QLatin1Char('A'), QStringLiteral("Array")},   {QLatin1Char('O'), QStringLiteral("Ordinaltyp")}};
      Fail(QStringLiteral("Inkompatible Typen: '%1' und '%2'").arg(expected.value(letter.toUpper()), type.Name()),
           arg.Line, arg.Column);
    }
  }

  // The parser keeps references to registry and library, which must outlive it; Compile builds and
  // drops the parser within one call.
  const TScriptRegistry& fRegistry;
  const QHash<QString, std::shared_ptr<const TScriptFunction>>& fLibrary;
  // Must stay declared before fCurrent, whose initialiser already reads the first token from it.
  TScriptLexer fLexer;
  TScriptLexeme fCurrent;
  std::unique_ptr<TScriptProgram> fProgram;
  std::unique_ptr<TScriptRoutine> fMain;
  // The routine whose frame NewSlot extends; outside routine bodies this is the main block.
  TScriptRoutine* fRoutine = nullptr;
  QHash<QString, TSymbol> fGlobals;
  QHash<QString, TSymbol> fLocals;
  // The with statements open at the current position, innermost last.
  std::vector<TWith> fWiths;
  std::vector<TPendingCall> fPending;
  int fLoopDepth = 0;
  int fHandlerDepth = 0;
  bool fLastWasCall = false;
};

} // namespace

// Each call makes its own parser, so no declarations carry over from one script to the next.
std::unique_ptr<TScriptProgram> TScriptCompiler::Compile(const QString& source) const
{
  return TParser(fRegistry, source).Run();
}
