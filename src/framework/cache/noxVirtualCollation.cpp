/*
 * Gives SQLite a German, case-insensitive text comparison under the name noxCOLLATION. A collation
 * belongs to one connection, so it must be registered there before SQL that names it runs.
 */
#include "framework/cache/noxVirtualCollation.h"

#include "framework/cache/noxSqliteStatement.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>

#include <sqlite3.h>

namespace {

// Built once on first use and then shared, because sorting calls the comparison very often.
const QCollator& GermanCollator()
{
  static const QCollator collator = [] {
    QCollator c(QLocale(QLocale::German, QLocale::Germany));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

// SQLite hands both texts as native UTF-16 with their length in bytes.
int CompareUtf16(void*, int lengthA, const void* a, int lengthB, const void* b)
{
  // Byte lengths become character counts: 12 bytes are 6 UTF-16 units.
  const QStringView viewA(static_cast<const QChar*>(a), lengthA / 2);
  const QStringView viewB(static_cast<const QChar*>(b), lengthB / 2);
  return noxCollationFunction(viewA, viewB);
}

} // namespace

int noxCollationFunction(QStringView a, QStringView b)
{
  return GermanCollator().compare(a, b);
}

void VirtualQueryRegisterCollations(const QSqlDatabase& db)
{
  sqlite3* handle = SqliteHandle(db);
  if (sqlite3_create_collation_v2(handle, "noxCOLLATION", SQLITE_UTF16, nullptr, CompareUtf16, nullptr) != SQLITE_OK)
    throw ENoxError(QStringLiteral("Die Sortierfolge noxCOLLATION lässt sich nicht anmelden: ")
                    + QString::fromUtf8(sqlite3_errmsg(handle)));
}
