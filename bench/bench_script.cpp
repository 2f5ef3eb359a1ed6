// The script engine on a settlement-like routine (floating-point arithmetic in a loop, text
// building, reads and writes of host variables) against the same routine in Lua 5.4 in the same
// run: ours may cost at most five times Lua's time. Compiling a script of 2,000 lines is measured
// too (goal: under 20 ms).

#include "BenchDatabase.h"

#include "platform/script/TScriptEngine.h"

#include <lua.hpp>

#include <memory>

namespace {

// The loop takes both branches: with AnteilGesamt at 1001, ProzentLizenzgeber at 0.3 and
// GarantieLizenzgeber at 200, each pass adds 6.006, so the guarantee is first exceeded on pass 34.
// The text ends as '10;20;30;40;50;'.
const char* const kPascal = R"(
procedure Lizenzabrechnung;
var
  i: Integer;
  anteil, rest: Double;
  text: String;
begin
  rest := AnteilGesamt;
  anteil := 0;
  text := '';
  for i := 1 to 50 do
  begin
    anteil := anteil + rest * ProzentLizenzgeber / 50;
    if anteil > GarantieLizenzgeber then
      anteil := anteil - 0.01
    else
      anteil := anteil + 0.01;
    if i mod 10 = 0 then
      text := text + IntToStr(i) + ';';
  end;
  AnteilLizenzgeber := anteil;
  Bemerkung := 'Lizenz: ' + text;
end;
)";

// Must stay step for step the same as kPascal, since the ratio only means something while both do
// equal work. The host values are plain Lua globals here.
const char* const kLua = R"(
function Lizenzabrechnung()
  local rest = AnteilGesamt
  local anteil = 0.0
  local text = ''
  for i = 1, 50 do
    anteil = anteil + rest * ProzentLizenzgeber / 50
    if anteil > GarantieLizenzgeber then
      anteil = anteil - 0.01
    else
      anteil = anteil + 0.01
    end
    if i % 10 == 0 then
      text = text .. tostring(i) .. ';'
    end
  end
  AnteilLizenzgeber = anteil
  Bemerkung = 'Lizenz: ' .. text
end
)";

void ScriptSettlement(benchmark::State& state)
{
  double total = 1000.0;
  double percent = 0.3;
  double guarantee = 200.0;
  double share = 0.0;
  QString remark;
  TScriptEngine engine;
  // The engine gets addresses, not values. The variables are declared before it, so they are
  // destroyed after it.
  engine.AddVariable(QStringLiteral("AnteilGesamt"), &total);
  engine.AddVariable(QStringLiteral("ProzentLizenzgeber"), &percent);
  engine.AddVariable(QStringLiteral("GarantieLizenzgeber"), &guarantee);
  engine.AddVariable(QStringLiteral("AnteilLizenzgeber"), &share);
  engine.AddVariable(QStringLiteral("Bemerkung"), &remark);
  engine.SetSource(QString::fromLatin1(kPascal));
  // Compiled once ahead of the loop, so only Run is timed.
  engine.Compile();
  for (auto _ : state) {
    // A new input for every run; the first one sees 1001.
    total += 1.0;
    engine.Run(QStringLiteral("Lizenzabrechnung"));
    benchmark::DoNotOptimize(share);
  }
}

void LuaSettlement(benchmark::State& state)
{
  // lua_close as the deleter also frees the state on the early return below.
  std::unique_ptr<lua_State, decltype(&lua_close)> lua(luaL_newstate(), &lua_close);
  luaL_openlibs(lua.get());
  // Running the chunk only defines the global function; the loop calls it. On failure the message
  // lies on top of the stack.
  if (luaL_dostring(lua.get(), kLua) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua.get(), -1));
    return;
  }
  double total = 1000.0;
  // These two stay constant, so they are set once; AnteilGesamt changes and is pushed in each
  // pass.
  lua_pushnumber(lua.get(), 0.3);
  lua_setglobal(lua.get(), "ProzentLizenzgeber");
  lua_pushnumber(lua.get(), 200.0);
  lua_setglobal(lua.get(), "GarantieLizenzgeber");
  for (auto _ : state) {
    total += 1.0;
    lua_pushnumber(lua.get(), total);
    lua_setglobal(lua.get(), "AnteilGesamt");
    lua_getglobal(lua.get(), "Lizenzabrechnung");
    // Takes the function off the stack and leaves no result; the share comes back through a
    // global.
    lua_call(lua.get(), 0, 0);
    lua_getglobal(lua.get(), "AnteilLizenzgeber");
    benchmark::DoNotOptimize(lua_tonumber(lua.get(), -1));
    // Keeps the stack level from one pass to the next.
    lua_pop(lua.get(), 1);
  }
}

// 2,000 lines: 100 routines of 20 lines each.
QString LongScript()
{
  QString source = QStringLiteral("var Summe: Double;\n");
  for (int r = 0; r < 100; ++r) {
    // The number goes into this literal before it is appended, giving distinct names from Rechne0
    // to Rechne99.
    source += QStringLiteral("function Rechne%1(a: Integer; b: Double): Double;\n"
                             "var i: Integer; s: String;\nbegin\n  Result := 0;\n  s := '';\n"
                             "  for i := 1 to a do\n  begin\n    Result := Result + b * i / 2;\n"
                             "    if i mod 3 = 0 then\n      s := s + IntToStr(i)\n    else\n"
                             "      s := s + ';';\n  end;\n  case a of\n    1: Result := Result + 1;\n"
                             "    2..5: Result := Result - 1;\n  end;\n  Summe := Summe + Result;\n"
                             "end;\n")
                  .arg(r);
  }
  return source;
}

void Compile2000Lines(benchmark::State& state)
{
  TScriptEngine engine;
  // Building the text stays outside the timed loop.
  engine.SetSource(LongScript());
  for (auto _ : state)
    engine.Compile();
}

} // namespace

BENCHMARK(ScriptSettlement)->MinTime(2.0);
BENCHMARK(LuaSettlement)->MinTime(2.0);
BENCHMARK(Compile2000Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
  // The names must match the registered cases. If Lua takes 10 microseconds, ours may take 50.
  // Compile2000Lines has no entry, so its time is not compared here.
  return RunBenchmarks(argc, argv, {{"ScriptSettlement", "LuaSettlement", 5.0}});
}
