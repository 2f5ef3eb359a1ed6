// The passwords a workstation keeps: per database and record, a never kept one told apart from an
// emptied one, and the settings file readable by its owner alone, also after the program rewrote it.

#include "framework/util/noxArbeitsplatzKennwort.h"
#include "framework/util/noxUtilFunctions.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSettings>

namespace {

class TArbeitsplatzKennwortTest : public ::testing::Test
{
protected:
  // Both tests start out in database zr_eins; a case that needs another database calls Datenbank
  // again.
  void SetUp() override { Datenbank(QStringLiteral("zr_eins")); }
  void TearDown() override
  {
    // Kept passwords outlive a test because they lie in the settings file. Without this removal
    // the entry for Verleih 1, which both tests write, could break the first test's check that
    // nothing is kept yet.
    ProgramSettings().remove(QStringLiteral("Kennwoerter"));
    SetSessionDatabaseNameRoutine({});
  }
  static void Datenbank(const QString& name)
  {
    // The name is captured by value, since the routine is still called after this function has
    // returned and its reference is gone.
    SetSessionDatabaseNameRoutine([name] { return name; });
  }
};

TEST_F(TArbeitsplatzKennwortTest, KeptPerDatabaseAndRecord)
{
  const TArbeitsplatzKennwortSchluessel verleih{QStringLiteral("Verleih"), 1};
  EXPECT_FALSE(ArbeitsplatzKennwort(verleih).has_value());
  ArbeitsplatzKennwortSetzen(verleih, QStringLiteral("Geheim: ä#1"));
  ArbeitsplatzKennwortSetzen({QStringLiteral("Verleih"), 2}, QString());

  const struct
  {
    const char* Datenbank;
    TArbeitsplatzKennwortSchluessel Schluessel;
    std::optional<QString> Erwartet;
  } faelle[] = {
      {"zr_eins", verleih, QStringLiteral("Geheim: ä#1")},
      {"zr_eins", {QStringLiteral("Verleih"), 2}, QString()},
      {"zr_eins", {QStringLiteral("RADOQuery/FTP"), 1}, std::nullopt},
      {"zr_zwei", verleih, std::nullopt},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(std::string(fall.Datenbank) + ' ' + fall.Schluessel.Art.toStdString());
    Datenbank(QString::fromLatin1(fall.Datenbank));
    // Comparing whole optionals tells the two cases apart: record 2 must give an engaged but empty
    // text, an unknown record or database std::nullopt.
    EXPECT_EQ(ArbeitsplatzKennwort(fall.Schluessel), fall.Erwartet);
  }
  // the file does not show it as typed
  QFile datei(ProgramSettings().fileName());
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  // The search is for the plain ASCII start of the password, so the answer does not hang on how
  // the file encodes the ä.
  EXPECT_FALSE(datei.readAll().contains("Geheim"));
}

TEST_F(TArbeitsplatzKennwortTest, OnlyTheOwnerReadsTheSettingsFile)
{
  ArbeitsplatzKennwortSetzen({QStringLiteral("Verleih"), 1}, QStringLiteral("x"));
  const QString datei = ProgramSettings().fileName();
  const QFileDevice::Permissions nurEigentuemer = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // Qt also reports the rights of the current user beside those of the owner; these two bits are
  // masked out before comparing.
  EXPECT_EQ(QFile::permissions(datei) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), nurEigentuemer);
  {
    // QSettings writes its changes at the latest when it is destroyed, so this block has to end
    // before the rights are read again.
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("Einstellungen/Probe"), 1);
  }
  EXPECT_EQ(QFile::permissions(datei) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), nurEigentuemer);
  ProgramSettings().remove(QStringLiteral("Einstellungen/Probe"));
}

} // namespace
