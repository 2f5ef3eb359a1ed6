#include "payments/engine/KontoauszugUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/util/noxTypes.h"
#include "shell/core/DatabaseErrorText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

namespace {

QString SaldoRechnungText(const QString& auszug, const TnoxBetrag& anfangssaldo, const TnoxBetrag& umsaetze,
                          const QString& schluss, const TnoxBetrag& schlusssaldo)
{
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  const auto text = [&](const TnoxBetrag& betrag) { return betrag.ToDezimal().ToLocaleText(deutsch); };
  return QStringLiteral("%1 geht nicht auf: Anfangssaldo %2 und Umsätze %3 ergeben %4, %5 lautet %6.")
      .arg(auszug, text(anfangssaldo), text(umsaetze), text(anfangssaldo + umsaetze), schluss, text(schlusssaldo));
}

} // namespace

QString SaldoGehtNichtAufText(const QString& auszug, const TnoxBetrag& anfangssaldo, const TnoxBetrag& umsaetze,
                              const QString& schluss, const TnoxBetrag& schlusssaldo)
{
  return SaldoRechnungText(auszug, anfangssaldo, umsaetze, schluss, schlusssaldo)
         + QStringLiteral(" Die Datei wird nicht importiert.");
}

QString SaldenWeichenAbText(const QString& auszug, const TnoxBetrag& anfangssaldo, const TnoxBetrag& umsaetze,
                            const QString& schluss, const TnoxBetrag& schlusssaldo)
{
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  TnoxBetrag abweichung = schlusssaldo - (anfangssaldo + umsaetze);
  if (abweichung < TnoxBetrag())
    abweichung = TnoxBetrag() - abweichung;
  return SaldoRechnungText(auszug, anfangssaldo, umsaetze, schluss, schlusssaldo)
         + QStringLiteral(" Die Salden weichen um %1 € ab; die Umsätze wurden trotzdem importiert. Bitte prüfen Sie "
                          "den Kontoauszug.")
               .arg(abweichung.ToDezimal().ToLocaleText(deutsch));
}

QString KontoauszugZuGrossText(const QString& path)
{
  return QStringLiteral("Die Datei ist größer als %1 MB: \"%2\". So groß ist kein Kontoauszug; die Datei wird nicht "
                        "importiert.")
      .arg(kKontoauszugMaxMB)
      .arg(QDir::toNativeSeparators(path));
}

QString KontoauszugGeaendertText(const QString& path)
{
  return QStringLiteral("Die Datei \"%1\" wurde während des Imports verändert. Es wurde nichts importiert.")
      .arg(QDir::toNativeSeparators(path));
}

TKontoauszug::TKontoauszug() : fLog(noxProtokollTyp::tptKontoauszugImport, QString()) {}

std::unique_ptr<QIODevice> TKontoauszug::Oeffnen(const QString& path) const
{
  std::unique_ptr<QIODevice> device;
  if (DateiOeffnen) {
    device = DateiOeffnen(path);
  } else {
    // unbuffered: the readers read in blocks of their own, and not a byte more than they ask for
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                          .arg(QDir::toNativeSeparators(path), file->errorString()));
    device = std::move(file);
  }
  if (device->size() > kKontoauszugMaxMB * 1024 * 1024)
    throw ENoxError(KontoauszugZuGrossText(path));
  return device;
}

void TKontoauszug::EintraegeDurchgehen(
    const std::function<void(std::size_t auszug, const TEntry& entry)>& eintrag) const
{
  if (EintraegeBehalten()) {
    for (std::size_t s = 0; s < Statements.size(); ++s)
      for (const auto& entry : Statements[s]->Entries)
        eintrag(s, *entry);
    return;
  }
  for (const TGeleseneDatei& datei : fGelesen) {
    // the same entries per day as the first reading counted, or the file was changed meanwhile
    std::vector<std::map<QDate, int>> proTag(datei.Auszuege);
    const TEintragZiel weiter = [&](std::size_t auszug, std::unique_ptr<TEntry> entry) {
      if (auszug >= proTag.size())
        throw ENoxError(KontoauszugGeaendertText(datei.Pfad));
      ++proTag[auszug][entry->BookingDate()];
      eintrag(datei.ErsterAuszug + auszug, *entry);
    };
    if (datei.Camt)
      CamtNochmalLesen(datei, weiter);
    else
      MT940NochmalLesen(datei, weiter);
    for (std::size_t s = 0; s < datei.Auszuege; ++s)
      if (proTag[s] != Statements[datei.ErsterAuszug + s]->EntriesPerDay)
        throw ENoxError(KontoauszugGeaendertText(datei.Pfad));
  }
}

int TKontoauszug::ImportFromFile(TnoxGlobals& session, const QString& aFilepath)
{
  try {
    const QFileInfo file(aFilepath);
    // a file that is not there is a failure, not an import of nothing
    if (!file.exists())
      throw ENoxError(QStringLiteral("Datei nicht gefunden: ") + aFilepath);
    const QString extension = file.suffix().toLower();
    // the entries are counted as the file is read, and read from it again as they are written
    fNurZaehlen = true;
    if (extension == QLatin1String("zip"))
      ImportCAMT053Archive(aFilepath);
    else if (extension == QLatin1String("xml"))
      ImportCAMT053File(aFilepath);
    else if (!ImportMT940File(aFilepath))
      // a file of two accounts is refused whole: nothing of it may reach Umsatz as if it were read
      throw ENoxError(QStringLiteral("Kontoauszug enthält Daten zu mehreren Banken"));

    Zeitstempel = GetServerDateTime(session, true);
    // The rows and the job log that tells of them are kept together or not at all, in the one
    // transaction that the writer runs once more after a conflict with another workstation; inside
    // a caller's transaction this is a savepoint and the caller decides.
    const int written = UmsatzSchreiben(session, [this, &session](int geschrieben) {
      // balances that do not add up are said where the user reads the result, not only in its lines
      fLog.SetMeldung(
          QString::number(geschrieben) + QStringLiteral(" Datensätze importiert.")
          + (SaldoWarnungen.isEmpty() ? QString() : QStringLiteral("\n\n") + SaldoWarnungen.join(QLatin1Char('\n'))));
      fLog.SaveToDB(session);
    });
    // An archive leaves only once its statements are in: after a failed write the user can import
    // it again from where it lies. A failed move adds its warning to the saved log.
    if (extension == QLatin1String("zip") && UmsatzGeschrieben && !ArchivAblegen())
      fLog.SaveToDB(session);
    return written;
  } catch (const std::exception& error) {
    const QString text = DatabaseErrorText(error);
    fLog.Add(text, true);
    fLog.SetMeldung(QStringLiteral("Fehler beim Verarbeiten der Datei: ") + text
                    + QStringLiteral(" - Import nicht möglich."));
    fLog.RaiseFehlerlevel(noxFehlerlevelFehler);
    return 0;
  }
}

int TKontoauszugImportData::ImportKontoauszug(TnoxGlobals& session, const QString& aFilepath,
                                              const std::function<void(const TProtokoll& log)>& zeigen)
{
  fKontoauszug.reset();
  fKontoauszug = std::make_unique<TKontoauszug>();
  const int written = fKontoauszug->ImportFromFile(session, aFilepath);
  if (zeigen)
    zeigen(fKontoauszug->Log());
  return written;
}
