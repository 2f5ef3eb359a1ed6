#include "shell/KontaktFunktionTempTableUnit.h"

#include "framework/db/noxFunctions.h"

QString KontaktFunktionTempTableName(noxKonzernFormDisplayMode aDisplayMode)
{
  switch (aDisplayMode) {
  case kfdmKonzern: return QStringLiteral("tmp_tempKontaktFunktionKonzern");
  case kfdmBetreiber: return QStringLiteral("tmp_tempKontaktFunktionBetreiber");
  case kfdmTheater: return QStringLiteral("tmp_tempKontaktFunktionTheater");
  default: return QString();
  }
}

QString SessionTempTableName(const QString& aTablename)
{
  const QString name = aTablename.trimmed();
  if (name.startsWith(QLatin1Char('#')))
    return QStringLiteral("tmp_") + name.mid(1);
  return name;
}

void CreateKontaktFunktionTempTable(int aKonzernID, int aBetreiberID, noxKonzernFormDisplayMode aDisplayMode,
                                    int aTheaterID)
{
  ExecSQLCommand(QStringLiteral("SELECT CreateKontaktFunktionTempTable(?, ?, ?, ?)"),
                 {aKonzernID, aBetreiberID, static_cast<int>(aDisplayMode), aTheaterID});
}

void CreateKontaktFunktionWoBinIchTempTable(int aKontaktID, const QString& aTablename)
{
  ExecSQLCommand(QStringLiteral("SELECT CreateKontaktFunktionWoBinIchTempTable(?, ?)"),
                 {aKontaktID, SessionTempTableName(aTablename)});
}
