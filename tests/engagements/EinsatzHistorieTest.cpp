// The engagement window's history page lists an engagement's versions in the order they were
// written, also when their time stamps share a millisecond or the server's clock stepped back.

#include "EinsatzRecordTestSupport.h"
#include "framework/db/noxImplicitSession.h"

#include "engagements/EinsatzSeitenUnit.h"

namespace {

class TEinsatzHistorieTest : public TEinsatzRecordTest
{};

TEST_F(TEinsatzHistorieTest, VersionsComeInWriteOrderWhateverTheirTimeStamps)
{
  const struct
  {
    const char* Fall;
    // the time stamp every history row of the engagement gets, by its kind of change
    const char* Anlage;
    const char* Aenderung;
  } faelle[] = {
      {"one millisecond", "2026-03-05 10:00:00.123", "2026-03-05 10:00:00.123"},
      {"clock stepped back", "2026-03-05 10:00:09.000", "2026-03-05 10:00:01.000"},
  };
  const TKino kino = NewKino(1);
  int tbNr = 300;
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fall);
    const int einsatz = NewEinsatz(kino, ++tbNr, 1, 2026, QDate(2026, 3, 5));
    for (const char* notiz : {"eins", "zwei", "drei"})
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Notiz = ? WHERE EinsatzID = ?"),
                     {QString::fromLatin1(notiz), einsatz});
    ExecSQLCommand(QStringLiteral("UPDATE backup.Einsatz SET Zeitstempel = CASE Typ WHEN 'I' THEN ?::timestamp "
                                  "ELSE ?::timestamp END, Computer = CASE Typ WHEN 'I' THEN 'anlage' ELSE 'pflege' END "
                                  "WHERE EinsatzID = ?"),
                   {QString::fromLatin1(fall.Anlage), QString::fromLatin1(fall.Aenderung), einsatz});

    TEinsatzSeiten seiten(nullptr, Session());
    seiten.ZeigeEinsatz(einsatz, false);
    const QString text = seiten.HistoryText();
    // the creation is the insert's row
    EXPECT_TRUE(text.section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral("/anlage)"))) << text.toStdString();
    // newest first, each change against the version written before it
    const qsizetype drei = text.indexOf(QStringLiteral("notiz: drei (zwei)"));
    const qsizetype zwei = text.indexOf(QStringLiteral("notiz: zwei (eins)"));
    const qsizetype eins = text.indexOf(QStringLiteral("notiz: eins ("));
    EXPECT_GE(drei, 0) << text.toStdString();
    EXPECT_GT(zwei, drei) << text.toStdString();
    EXPECT_GT(eins, zwei) << text.toStdString();
    // the history row's own key is no field of the engagement
    EXPECT_FALSE(text.contains(QStringLiteral("historieid"), Qt::CaseInsensitive));
  }
}

} // namespace
