// The memory of a bank-statement import, each in a process of its own so that its peak (VmHWM) is
// the import's alone: a valid MT940 file of 50 MB read and written to Umsatz may take at most
// three times the file's size; 50 MB of random bytes must be refused after at most its first 64 KB
// (the bytes the process read, its few database replies included) and below 100 MB. The child is
// this program, started with kKindArgument and the file's path; it prints its peak in KB, the rows
// written and the bytes read.

#include "BenchDatabase.h"
#include "BenchStatements.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/engine/KontoauszugUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr qint64 kDateiGroesse = 50LL * 1024 * 1024;
const QString kSpeicherBLZ = QStringLiteral("88776655");
const QString kSpeicherKonto = QStringLiteral("0001122334455");

QTemporaryDir& Ordner()
{
  static QTemporaryDir ordner;
  return ordner;
}

// The benchmark's own account, made once per run; its key.
int Bankkonto()
{
  static const int id = [] {
    ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz WHERE VBLZ = ? AND VKonto = ?"), {kSpeicherBLZ, kSpeicherKonto});
    return ExecSQL(QStringLiteral("INSERT INTO Verleihbank (Verleihbank, BLZ, Kontonummer) VALUES ('Benchbank "
                                  "Speicher', ?, ?) RETURNING VerleihbankID"),
                   {kSpeicherBLZ, kSpeicherKonto});
  }();
  return id;
}

// Statements of 20 entries each on the benchmark's account, every entry with a reference of its
// own, until the file has 50 MB.
const QString& MT940Datei()
{
  static const QString pfad = [] {
    const QString datei = Ordner().filePath(QStringLiteral("gross.sta"));
    QFile out(datei);
    if (!out.open(QIODevice::WriteOnly))
      std::abort();
    QTextStream stream(&out);
    for (int auszug = 0; out.size() < kDateiGroesse; ++auszug) {
      stream << ":20:STARTUMS" << auszug << "\r\n:25:" << kSpeicherBLZ << '/' << kSpeicherKonto << "\r\n:28C:" << auszug
             << "/1\r\n:60F:C230101EUR1000,00\r\n";
      qint64 schlussCent = 100000; // the statement must add up: opening balance plus its credits
      for (int eintrag = 0; eintrag < 20; ++eintrag) {
        const int cent = 1700 * (eintrag + 1) + (auszug * 7 + eintrag) % 100;
        stream << ":61:2312290102CR" << cent / 100 << ',' << QString::number(cent % 100).rightJustified(2, u'0')
               << "NTRFNONREF//" << eintrag << "\r\n:86:166?00GUTSCHRIFT?20EREF+" << auszug << '-' << eintrag
               << "?21SVWZ+RE " << 4711 + auszug % 1000 << " TB 12-34?22Miete für März\r\n?30BANKDEFF?31DE0212030000"
               << QString::number(auszug % 100000000).rightJustified(8, u'0') << "?32Müller Straße GmbH\r\n";
        schlussCent += cent;
      }
      stream << ":62F:C230102EUR" << schlussCent / 100 << ','
             << QString::number(schlussCent % 100).rightJustified(2, u'0') << "\r\n-\r\n";
      stream.flush();
    }
    stream.flush();
    return datei;
  }();
  return pfad;
}

// 50 MB of random bytes under a statement file's name.
const QString& ZufallsDatei()
{
  static const QString pfad = [] {
    const QString datei = Ordner().filePath(QStringLiteral("zufall.sta"));
    QFile out(datei);
    if (!out.open(QIODevice::WriteOnly))
      std::abort();
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 geschrieben = 0; geschrieben < kDateiGroesse; geschrieben += block.size()) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      out.write(block);
    }
    return datei;
  }();
  return pfad;
}

// What the child reported.
struct TKindErgebnis
{
  bool Ok = false;
  double SpeicherMB = 0;
  int Zeilen = 0;
  double GelesenKB = 0;
  QString Meldung;
};

TKindErgebnis ImKindprozess(const QString& datei)
{
  QProcess kind;
  kind.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kKindArgument), datei});
  TKindErgebnis e;
  if (!kind.waitForFinished(30 * 60 * 1000) || kind.exitCode() != 0)
    return e;
  const QList<QByteArray> werte = kind.readAllStandardOutput().trimmed().split(' ');
  if (werte.size() < 3)
    return e;
  e.Ok = true;
  e.SpeicherMB = werte[0].toDouble() / 1024;
  e.Zeilen = werte[1].toInt();
  e.GelesenKB = werte[2].toDouble() / 1024;
  e.Meldung = QString::fromUtf8(kind.readAllStandardError()).trimmed();
  return e;
}

void MT940Speicher(benchmark::State& state)
{
  const int konto = Bankkonto();
  const QString& datei = MT940Datei();
  TKindErgebnis e;
  for (auto _ : state) {
    ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz WHERE VerleihbankID = ?"), {konto});
    e = ImKindprozess(datei);
  }
  ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz WHERE VerleihbankID = ?"), {konto});
  if (!e.Ok || e.Zeilen == 0) {
    const QString text = QStringLiteral("Der Import hat nichts geschrieben: ") + e.Meldung;
    const std::string meldung = text.toStdString();
    state.SkipWithError(meldung.c_str());
  }
  state.counters["MT940SpeicherMB"] = e.SpeicherMB;
  state.counters["MT940DateiMB"] = double(QFile(datei).size()) / (1024 * 1024);
  state.counters["Zeilen"] = e.Zeilen;
}

void ZufallSpeicher(benchmark::State& state)
{
  const QString& datei = ZufallsDatei();
  TKindErgebnis e;
  for (auto _ : state)
    e = ImKindprozess(datei);
  if (!e.Ok || e.Zeilen != 0)
    state.SkipWithError("Die Zufallsdatei wurde nicht abgewiesen.");
  else
    std::printf("Abweisung: %s\n", qPrintable(e.Meldung.left(300)));
  state.counters["ZufallSpeicherMB"] = e.SpeicherMB;
  state.counters["Grenze100MB"] = 100;
  state.counters["ZufallGelesenKB"] = e.GelesenKB;
  state.counters["Grenze64KB"] = 64;
}

// The bytes this process has read so far, from files and its database connection alike.
qint64 GelesenBytes()
{
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray& zeile : io.readAll().split('\n'))
    if (zeile.startsWith("rchar:"))
      return zeile.mid(6).trimmed().toLongLong();
  return 0;
}

// The peak memory of this program in KB. Not ru_maxrss: the kernel carries the parent's peak over
// into a child it starts, and the benchmark's parent holds the rows of the other cases by then. The
// high-water mark of the process's own memory (VmHWM) starts afresh with the program.
qint64 SpitzeKB()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& zeile : status.readAll().split('\n'))
      if (zeile.startsWith("VmHWM:"))
        return zeile.mid(6).trimmed().split(' ').value(0).toLongLong();
  rusage nutzung{};
  getrusage(RUSAGE_SELF, &nutzung);
  return nutzung.ru_maxrss;
}

} // namespace

int KontoauszugImportImKind(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TBenchSession session;
  noxGlobals->SilentMode = true;
  const QString datei = QString::fromLocal8Bit(argv[2]);
  const qint64 vorher = GelesenBytes();
  TKontoauszug auszug;
  int zeilen = 0;
  try {
    zeilen = auszug.ImportFromFile(*noxGlobals, datei);
  } catch (const std::exception& fehler) {
    std::fprintf(stderr, "%s\n", fehler.what());
  }
  const qint64 gelesen = GelesenBytes() - vorher;
  std::fprintf(stderr, "%s\n", qPrintable(auszug.Log().Meldung()));
  std::printf("%lld %d %lld\n", static_cast<long long>(SpitzeKB()), zeilen, static_cast<long long>(gelesen));
  return 0;
}

BENCHMARK(MT940Speicher)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ZufallSpeicher)->Iterations(1)->Unit(benchmark::kSecond);
