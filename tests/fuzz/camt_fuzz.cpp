// libFuzzer target for the CAMT.053 reader and the ZIP archives of statements: whatever the bytes,
// the reader either fills the import object or raises ENoxError with a German text; anything else
// (a crash, another exception, a sanitizer report, an empty message) is a fault. Input that begins
// like a ZIP archive goes through the archive path.
//
// Built only by clang with MIRANDOL_FUZZ=ON, never in CI; the libraries are instrumented through
// the flags of the configure call:
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMIRANDOL_FUZZ=ON \
//     -DMIRANDOL_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"
//   cmake --build build/fuzz --target camt_fuzz
//   build/fuzz/tests/fuzz/camt_fuzz -max_total_time=600 -rss_limit_mb=4096 <corpus folder>
// clang 14 (Debian bookworm) cannot compile qpdf's headers, so the platform library does not build
// with it. There, only the reader and the archive code are instrumented and linked against the
// libraries of the ordinary build (whose own copies of those two files are then left out):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -DQT_NO_KEYWORDS -DQT_NO_CAST_FROM_BYTEARRAY \
//     -DQT_USE_QSTRINGBUILDER -Isrc $(pkg-config --cflags Qt6Core) tests/fuzz/camt_fuzz.cpp \
//     src/payments/statements/KontoauszugCAMT053.cpp src/platform/archive/ZipArchive.cpp \
//     <the LINK_LIBRARIES of payments_tests in build/ci/build.ninja, without gtest and testsupport> \
//     -o camt_fuzz

#include "framework/util/noxTypes.h"
#include "payments/engine/KontoauszugUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TFuzzUmgebung
{
  TFuzzUmgebung()
  {
    // the user folders (and with them the unpack folder) lie in a folder of the run's own
    qputenv("XDG_DATA_HOME", Ordner.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", Ordner.filePath(QStringLiteral("config")).toLocal8Bit());
  }
  QTemporaryDir Ordner;
  int argc = 1;
  char name[10] = "camt_fuzz";
  char* argv[1] = {name};
  QCoreApplication App{argc, argv};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static TFuzzUmgebung umgebung;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const bool archiv = bytes.startsWith("PK");
  const QString path =
      QDir(umgebung.Ordner.path()).filePath(archiv ? QStringLiteral("auszug.zip") : QStringLiteral("auszug.xml"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
      std::abort();
  }
  TKontoauszug konto;
  try {
    if (archiv)
      konto.ImportCAMT053Archive(path);
    else
      konto.ImportCAMT053File(path);
    if (archiv) {
      // an archive that was read moves to "importiert": cleared so that the next one can follow
      konto.ArchivAblegen();
      QDir(QDir(umgebung.Ordner.path()).filePath(QStringLiteral("importiert"))).removeRecursively();
    }
  } catch (const ENoxError& error) {
    if (error.Message().isEmpty())
      std::abort();
  }
  return 0;
}
