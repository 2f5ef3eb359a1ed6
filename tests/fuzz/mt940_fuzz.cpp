// libFuzzer target of the MT940 reader: any bytes as a statement file must either be read into one
// statement of valid entries or be refused with ENoxError; never a crash, a hang or another error.
//
//   cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DMIRANDOL_FUZZ=ON \
//         -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined
//   cmake --build build/fuzz --target mt940_fuzz && build/fuzz/tests/fuzz/mt940_fuzz -max_total_time=600

#include "payments/engine/KontoauszugUnit.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// The reader takes a path: every input is written to the same file in the temp folder.
const QString& InputPath()
{
  static const QString path = QDir::temp().filePath(
      QStringLiteral("mt940_fuzz_%1.sta").arg(QString::number(QCoreApplication::applicationPid())));
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  {
    QFile file(InputPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  TKontoauszug auszug;
  try {
    if (!auszug.ImportMT940File(InputPath())) {
      if (!auszug.Statements.empty())
        std::abort(); // a refused file must leave nothing to write
      return 0;
    }
  } catch (const ENoxError&) {
    if (!auszug.Statements.empty())
      std::abort();
    return 0;
  }
  if (auszug.Statements.size() != 1 || auszug.Statements.front()->IBAN.isEmpty())
    std::abort();
  int entries = 0;
  for (const auto& entry : auszug.Statements.front()->Entries) {
    if (!entry->ValueDate().isValid() || !entry->BookingDate().isValid()
        || std::llabs(entry->BookingDate().daysTo(entry->ValueDate())) > 366)
      std::abort();
    ++entries;
  }
  if (entries != auszug.EntryCountIn)
    std::abort();
  return 0;
}
