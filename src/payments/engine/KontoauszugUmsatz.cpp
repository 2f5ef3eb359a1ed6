// Writing the statements of one import run to table Umsatz.
//
// Each statement is mapped to one of the distributor's own accounts (Verleihbank); a booking day
// that the account already has in Umsatz blocks every entry of that day. Lookup, check and insert
// run in one transaction, and the check runs under a lock per (own account, booking day): two
// workstations importing the same statement at once write its lines once, the second finding the
// first one's rows. The rows go to the server in COPYs of a bounded number of rows each, all in the
// one transaction; an import run reads its entries from the file again as it writes them.

#include "payments/engine/KontoauszugUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgCopy.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace {

// First key of the two-key advisory locks on (own account, booking day).
constexpr int kSperrKlasseUmsatz = 6001;

// A statement or entry that cannot be written as it stands: the run ends, nothing is written.
class EUngueltigerUmsatz : public ENoxError
{
public:
  using ENoxError::ENoxError;
};

struct TEigenesKonto
{
  int VerleihbankID = 0; // 0: not found
  QString Name;
};

// The own account of a statement. A CAMT.053 statement names its IBAN; an MT940 statement its
// bank code and account number, compared as digits so that "0012345678" finds "12 345 678" and
// ten-digit numbers need no integer type. A master row whose number is not made of digits is
// passed over, and a statement whose own is not finds nothing: neither may stand for an account.
TEigenesKonto EigenesKonto(TnoxGlobals& session, const TStatement& statement, bool camt)
{
  const auto gefunden = [](QSqlQuery query) -> TEigenesKonto {
    if (!query.next())
      return {};
    return {query.value(0).toInt(), query.value(1).toString()};
  };
  if (camt) {
    // an empty IBAN would find every account that has none
    if (statement.IBAN.trimmed().isEmpty())
      return {};
    return gefunden(session.Run(QStringLiteral("SELECT VerleihbankID, Verleihbank FROM Verleihbank WHERE IBAN = ? "
                                               "ORDER BY VerleihbankID LIMIT 1"),
                                {statement.IBAN}));
  }
  const QString blz = Ziffernfolge(statement.BLZ);
  const QString konto = Ziffernfolge(statement.IBAN);
  if (blz.isNull() || konto.isNull())
    return {};
  return gefunden(session.Run(
      QStringLiteral("SELECT VerleihbankID, Verleihbank FROM Verleihbank "
                     "WHERE replace(BLZ, ' ', '') ~ '^[0-9]+$' AND replace(Kontonummer, ' ', '') ~ '^[0-9]+$' "
                     "AND ltrim(replace(BLZ, ' ', ''), '0') = ? AND ltrim(replace(Kontonummer, ' ', ''), '0') = ? "
                     "ORDER BY VerleihbankID LIMIT 1"),
      {blz, konto}));
}

// The second key of the lock of one account and day: the account in the upper, the day (counted
// from 1970, good until 2149) in the lower 16 bits. Accounts above 65535 share keys with others,
// which only makes them wait for each other now and then.
int SperrSchluessel(int verleihbankID, const QDate& tag)
{
  static const qint64 kNullTag = QDate(1970, 1, 1).toJulianDay();
  const auto tagNr = static_cast<std::uint32_t>(tag.toJulianDay() - kNullTag) & 0xFFFFu;
  return static_cast<int>((static_cast<std::uint32_t>(verleihbankID) << 16) | tagNr);
}

// Characters as the server counts them for the column checks: a character outside the basic plane
// is one, not two.
qsizetype Zeichen(const QString& text)
{
  return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

QString DatumText(const QDate& datum)
{
  return datum.toString(QStringLiteral("dd.MM.yyyy"));
}

QString EintragName(const TStatement& statement, std::size_t nummer, const TEntry& entry)
{
  return QStringLiteral("Eintrag %1 des Kontoauszugs zum Konto %2 (Buchungsdatum %3, Betrag %4)")
      .arg(nummer + 1)
      .arg(statement.IBAN, DatumText(entry.BookingDate()),
           entry.Amount().ToDezimal().ToLocaleText(QLocale(QLocale::German, QLocale::Germany)));
}

// One column of a row of table Umsatz after its first ones (time stamp, receipt, own account,
// checksum): a text with its width in the table, or, with width 0, a value already in the COPY's
// text form.
struct TUmsatzSpalte
{
  const char* Name;
  qsizetype Breite;
  QString Wert;
};

// The columns of one entry's row, in the order of the COPY: the one list of names and values.
std::vector<TUmsatzSpalte> UmsatzSpalten(const QString& importFormat, const TStatement& statement, const TEntry& entry)
{
  return {
      {"string20", 255, entry.string20},
      {"string25", 255, entry.string25},
      {"string28", 255, entry.string28},
      {"string60", 255, entry.string60},
      {"string61", 255, entry.string61},
      {"string62", 255, entry.string62},
      {"string86", 1024, entry.string86},
      {"VBLZ", 80, statement.BLZ},
      {"VKonto", 80, statement.IBAN},
      {"Buchungsdatum", 0, entry.BookingDate().toString(Qt::ISODate)},
      {"ValutaDatum", 0, entry.ValueDate().isValid() ? entry.ValueDate().toString(Qt::ISODate) : QStringLiteral("\\N")},
      {"Betrag", 0, entry.Amount().ToText()},
      {"Verwendungszweck", 512, entry.Info()},
      {"Kontoinhaber", 255, entry.AccountHolder},
      {"Bankkennung", 50, entry.AccountBIC},
      {"Kontonummer", 50, entry.AccountIBAN},
      {"ImportFormat", 10, importFormat},
  };
}

// Refuses a row whose text the column cannot hold, or that holds a character the server never
// stores, before anything is sent: the user learns which entry and which column.
void PruefeTexte(const std::vector<TUmsatzSpalte>& spalten, const TStatement& statement, std::size_t nummer,
                 const TEntry& entry)
{
  for (const TUmsatzSpalte& spalte : spalten) {
    if (spalte.Breite == 0)
      continue;
    const qsizetype laenge = Zeichen(spalte.Wert);
    if (laenge > spalte.Breite)
      throw EUngueltigerUmsatz(QStringLiteral("%1: Der Text für die Spalte %2 ist %3 Zeichen lang, erlaubt sind %4. "
                                              "Es wurde nichts importiert.")
                                   .arg(EintragName(statement, nummer, entry), QLatin1String(spalte.Name))
                                   .arg(laenge)
                                   .arg(spalte.Breite));
    if (spalte.Wert.contains(QChar(0)))
      throw EUngueltigerUmsatz(QStringLiteral("%1: Der Text für die Spalte %2 enthält ein Nullzeichen. "
                                              "Es wurde nichts importiert.")
                                   .arg(EintragName(statement, nummer, entry), QLatin1String(spalte.Name)));
  }
}

// What one attempt found and wrote; applied to the import object only when it was committed, so
// that a second attempt after a conflict starts from the object as it was.
struct TErgebnis
{
  struct TLogSchritt
  {
    QString Text;
    std::uint8_t Level = noxFehlerlevelInfo;
    bool Fehlergrund = false;
  };
  std::vector<TLogSchritt> Log;
  std::vector<int> VerleihbankIDs;        // per statement, 0 when no own account was found
  std::vector<std::set<QDate>> Weglassen; // per statement: the booking days whose entries are left out
  int Geschrieben = 0;

  void Zeile(const QString& text, std::uint8_t level = noxFehlerlevelInfo) { Log.push_back({text, level, false}); }
  void Grund(const QString& text, std::uint8_t level) { Log.push_back({text, level, true}); }
};

using TKontoTag = std::pair<int, QDate>;

// The reason shown with the run's result: every booking day left out, in one sentence, so that the
// message names them all however many there are.
QString SchonImportiertText(const std::set<QDate>& tage)
{
  if (tage.size() == 1)
    return QStringLiteral("Für das Buchungsdatum %1 sind bereits Umsätze vorhanden. Umsätze zu diesem Datum werden "
                          "nicht importiert.")
        .arg(DatumText(*tage.begin()));
  QStringList daten;
  for (const QDate& tag : tage)
    daten << DatumText(tag);
  const QString letzter = daten.takeLast();
  return QStringLiteral("Für die Buchungsdaten %1 und %2 sind bereits Umsätze vorhanden. Umsätze zu diesen Daten "
                        "werden nicht importiert.")
      .arg(daten.join(QStringLiteral(", ")), letzter);
}

// One attempt of the writer: the run it writes, on its session, and what each step finds for the
// next.
struct TSchreibLauf
{
  TSchreibLauf(TnoxGlobals& session, const TKontoauszug& auszug) : Session(session), Auszug(auszug) {}

  TnoxGlobals& Session;
  const TKontoauszug& Auszug;
  bool Camt = false;
  std::vector<TEigenesKonto> Konten; // per statement
  std::set<TKontoTag> Tage;          // every own account and booking day of the run
  std::set<TKontoTag> Vorhanden;     // those that Umsatz holds already
  TErgebnis Ergebnis;
};

// The entries of the statement: those it keeps, or as many as the reader counted.
std::size_t AuszugEintraege(const TKontoauszug& auszug, const TStatement& statement)
{
  if (auszug.EintraegeBehalten())
    return statement.Entries.size();
  std::size_t anzahl = 0;
  for (const auto& [tag, eintraege] : statement.EntriesPerDay)
    anzahl += std::size_t(eintraege);
  return anzahl;
}

// The booking days of the statement's entries.
std::set<QDate> AuszugBuchungstage(const TKontoauszug& auszug, const TStatement& statement)
{
  std::set<QDate> tage;
  if (auszug.EintraegeBehalten())
    for (const auto& entry : statement.Entries)
      tage.insert(entry->BookingDate());
  else
    for (const auto& [tag, eintraege] : statement.EntriesPerDay)
      tage.insert(tag);
  return tage;
}

// The own account of every statement that has entries, and the days to lock: every booking day of
// every statement whose account was found.
void KontenUndTageFinden(TSchreibLauf& lauf)
{
  const std::size_t anzahl = lauf.Auszug.Statements.size();
  lauf.Konten.assign(anzahl, {});
  lauf.Ergebnis.VerleihbankIDs.assign(anzahl, 0);
  lauf.Ergebnis.Weglassen.assign(anzahl, {});
  for (std::size_t s = 0; s < anzahl; ++s) {
    const TStatement& statement = *lauf.Auszug.Statements[s];
    if (AuszugEintraege(lauf.Auszug, statement) == 0)
      continue;
    lauf.Konten[s] = EigenesKonto(lauf.Session, statement, lauf.Camt);
    lauf.Ergebnis.VerleihbankIDs[s] = lauf.Konten[s].VerleihbankID;
    if (lauf.Konten[s].VerleihbankID == 0)
      continue;
    for (std::size_t e = 0; e < statement.Entries.size(); ++e)
      if (!statement.Entries[e]->BookingDate().isValid())
        throw EUngueltigerUmsatz(QStringLiteral("Eintrag %1 des Kontoauszugs zum Konto %2 hat kein gültiges "
                                                "Buchungsdatum. Es wurde nichts importiert.")
                                     .arg(e + 1)
                                     .arg(statement.IBAN));
    for (const QDate& tag : AuszugBuchungstage(lauf.Auszug, statement))
      lauf.Tage.insert({lauf.Konten[s].VerleihbankID, tag});
  }
}

// Locks the days in ascending key order, so that two runs never wait for each other crosswise; the
// server evaluates the locking call of each row after the sort.
void TageSperren(const TSchreibLauf& lauf)
{
  std::set<int> schluessel;
  for (const auto& [id, tag] : lauf.Tage)
    schluessel.insert(SperrSchluessel(id, tag));
  if (schluessel.empty())
    return;
  lauf.Session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(?::integer, k) FROM unnest(?::integer[]) AS t(k) "
                                  "ORDER BY k"),
                   {kSperrKlasseUmsatz, KeyArray(QList<int>(schluessel.cbegin(), schluessel.cend()))});
}

// The days already imported, asked once for all statements.
void VorhandeneTageLesen(TSchreibLauf& lauf)
{
  if (lauf.Tage.empty())
    return;
  QStringList ids;
  QStringList daten;
  for (const auto& [id, tag] : lauf.Tage) {
    ids << QString::number(id);
    daten << tag.toString(Qt::ISODate);
  }
  QSqlQuery query = lauf.Session.Run(QStringLiteral("SELECT DISTINCT u.VerleihbankID, u.Buchungsdatum FROM Umsatz u "
                                                    "JOIN unnest(?::integer[], ?::date[]) AS k(id, tag) "
                                                    "ON u.VerleihbankID = k.id AND u.Buchungsdatum = k.tag"),
                                     {QString(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}')),
                                      QString(QLatin1Char('{') + daten.join(QLatin1Char(',')) + QLatin1Char('}'))});
  while (query.next())
    lauf.Vorhanden.insert({query.value(0).toInt(), query.value(1).toDate()});
}

// The duplicate rule, statement by statement in file order: every entry of a day already imported
// is left out. A day that an earlier statement of this run writes for the same account counts as
// imported too: an archive that holds one file twice writes it once.
void DoppelteTageWeglassen(TSchreibLauf& lauf)
{
  std::set<TKontoTag> geschrieben;
  std::set<QDate> abgelehnt;
  for (std::size_t s = 0; s < lauf.Auszug.Statements.size(); ++s) {
    const int id = lauf.Konten[s].VerleihbankID;
    if (id == 0)
      continue;
    std::set<QDate> neu;
    for (const QDate& tag : AuszugBuchungstage(lauf.Auszug, *lauf.Auszug.Statements[s])) {
      if (lauf.Vorhanden.count({id, tag}) || geschrieben.count({id, tag})) {
        abgelehnt.insert(tag);
        lauf.Ergebnis.Weglassen[s].insert(tag);
      } else {
        neu.insert(tag);
      }
    }
    for (const QDate& tag : neu)
      geschrieben.insert({id, tag});
  }
  if (!abgelehnt.empty())
    lauf.Ergebnis.Grund(SchonImportiertText(abgelehnt), noxFehlerlevelFehler);
}

// One entry as a row of the COPY into Umsatz, after its texts were checked; `kopf` holds its
// first columns (time stamp, receipt, own account, checksum).
void EintragZeile(QByteArray& daten, const QByteArray& kopf, const TKontoauszug& auszug, const TStatement& statement,
                  std::size_t nummer, const TEntry& entry)
{
  const std::vector<TUmsatzSpalte> spalten = UmsatzSpalten(auszug.ImportFormat, statement, entry);
  PruefeTexte(spalten, statement, nummer, entry);
  daten += kopf;
  for (const TUmsatzSpalte& spalte : spalten) {
    daten += '\t';
    if (spalte.Breite > 0)
      AppendCopyText(daten, spalte.Wert);
    else
      daten += spalte.Wert.toLatin1();
  }
  daten += '\n';
}

// The job log's line for statement `s`: its import, or that its account is unknown; the first
// columns of its rows (time stamp, receipt, own account, checksum), empty when none is written.
QByteArray AuszugAnkuendigen(TSchreibLauf& lauf, std::size_t s, const QByteArray& zeitstempel)
{
  const TStatement& statement = *lauf.Auszug.Statements[s];
  const TEigenesKonto& konto = lauf.Konten[s];
  if (AuszugEintraege(lauf.Auszug, statement) == 0)
    return {};
  if (konto.VerleihbankID == 0) {
    lauf.Ergebnis.Zeile(statement.IBAN
                            + QStringLiteral(" bei Stammdaten/Verleihbanken nicht gefunden. Kontoauszug wird nicht "
                                             "importiert."),
                        noxFehlerlevelWarnung);
    return {};
  }
  // a statement whose every entry was left out is not announced
  if (lauf.Ergebnis.Weglassen[s] == AuszugBuchungstage(lauf.Auszug, statement))
    return {};
  lauf.Ergebnis.Zeile(
      statement.BLZ.isEmpty()
          ? QStringLiteral("Importiere Umsätze für %1 (%2)").arg(konto.Name, statement.IBAN)
          : QStringLiteral("Importiere Umsätze für %1 (%2 / %3)").arg(konto.Name, statement.BLZ, statement.IBAN));
  return zeitstempel + "\t0\t" + QByteArray::number(konto.VerleihbankID) + "\t0";
}

void UmsatzCopy(const TSchreibLauf& lauf, const QByteArray& daten)
{
  static const QString befehl = []() -> QString {
    QStringList namen{QStringLiteral("Zeitstempel"), QStringLiteral("ZahlungseingangID"),
                      QStringLiteral("VerleihbankID"), QStringLiteral("crc32")};
    for (const TUmsatzSpalte& spalte : UmsatzSpalten(QString(), TStatement(), TEntry()))
      namen << QLatin1String(spalte.Name);
    return QStringLiteral("COPY Umsatz (") + namen.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN");
  }();
  CopyFromStdin(lauf.Session, befehl, daten);
}

// The rows of every statement that are not left out, in COPYs of ZeilenJeCopy rows: the entries are
// read once more as they go, and no more than one COPY's rows are held.
void ZeilenSchreiben(TSchreibLauf& lauf)
{
  const QByteArray zeitstempel = lauf.Auszug.Zeitstempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
  const std::size_t anzahl = lauf.Auszug.Statements.size();
  std::vector<QByteArray> kopf(anzahl);
  for (std::size_t s = 0; s < anzahl; ++s)
    kopf[s] = AuszugAnkuendigen(lauf, s, zeitstempel);
  const int jeCopy = std::max(1, lauf.Auszug.ZeilenJeCopy);
  std::vector<std::size_t> nummer(anzahl, 0);
  QByteArray daten;
  int zeilen = 0;
  lauf.Auszug.EintraegeDurchgehen([&](std::size_t s, const TEntry& entry) {
    const std::size_t e = nummer[s]++;
    if (kopf[s].isEmpty() || lauf.Ergebnis.Weglassen[s].count(entry.BookingDate()))
      return;
    EintragZeile(daten, kopf[s], lauf.Auszug, *lauf.Auszug.Statements[s], e, entry);
    ++lauf.Ergebnis.Geschrieben;
    if (++zeilen == jeCopy) {
      UmsatzCopy(lauf, daten);
      daten.clear();
      zeilen = 0;
    }
  });
  if (!daten.isEmpty())
    UmsatzCopy(lauf, daten);
}

TErgebnis Schreiben(TnoxGlobals& session, const TKontoauszug& auszug)
{
  TSchreibLauf lauf(session, auszug);
  lauf.Camt = auszug.ImportFormat == QLatin1String("CAMT.053");
  KontenUndTageFinden(lauf);
  TageSperren(lauf);
  VorhandeneTageLesen(lauf);
  DoppelteTageWeglassen(lauf);
  ZeilenSchreiben(lauf);
  return std::move(lauf.Ergebnis);
}

void Protokollieren(TProtokoll& log, const TErgebnis& ergebnis)
{
  for (const TErgebnis::TLogSchritt& schritt : ergebnis.Log) {
    if (schritt.Fehlergrund)
      log.SetFehlergrund(schritt.Text);
    else
      log.Add(schritt.Text);
    log.RaiseFehlerlevel(schritt.Level);
  }
}

// A committed attempt's findings into the import object: each statement's own account, the entries
// left out removed, the statements without an own account dropped, and the number of rows written.
void ErgebnisUebernehmen(TKontoauszug& auszug, const TErgebnis& ergebnis)
{
  for (std::size_t s = 0; s < auszug.Statements.size(); ++s) {
    TStatement& statement = *auszug.Statements[s];
    statement.VerleihbankID = ergebnis.VerleihbankIDs[s];
    const std::set<QDate>& weglassen = ergebnis.Weglassen[s];
    if (weglassen.empty())
      continue;
    auszug.NichtAlleImportiert = true;
    for (const auto& entry : statement.Entries)
      entry->MustBeDeleted = weglassen.count(entry->BookingDate()) > 0;
    std::erase_if(statement.Entries, [](const std::unique_ptr<TEntry>& entry) { return entry->MustBeDeleted; });
    for (const QDate& tag : weglassen)
      statement.EntriesPerDay.erase(tag);
  }
  // statements without an own account are not imported
  const auto ohneKonto = std::remove_if(
      auszug.Statements.begin(), auszug.Statements.end(), [&](const std::unique_ptr<TStatement>& statement) {
        return statement->VerleihbankID == 0 && AuszugEintraege(auszug, *statement) > 0;
      });
  if (ohneKonto != auszug.Statements.end()) {
    auszug.NichtAlleImportiert = true;
    auszug.Statements.erase(ohneKonto, auszug.Statements.end());
  }
  auszug.EntryCountOut = ergebnis.Geschrieben;
}

} // namespace

QString Ziffernfolge(const QString& text)
{
  QString ziffern = text;
  ziffern.remove(QLatin1Char(' '));
  if (ziffern.isEmpty())
    return {};
  for (const QChar c : ziffern)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return {};
  qsizetype fuehrend = 0;
  while (fuehrend < ziffern.size() && ziffern.at(fuehrend) == QLatin1Char('0'))
    ++fuehrend;
  return ziffern.mid(fuehrend); // not null even when empty: "000" is the number 0
}

int TKontoauszug::SaveToUmsatz(TnoxGlobals& session)
{
  try {
    return UmsatzSchreiben(session, {});
  } catch (const EUngueltigerUmsatz& e) {
    fLog.Add(e.Message());
    throw;
  } catch (const ENoxError& e) {
    fLog.SetFehlergrund(QStringLiteral("Fehler beim Schreiben in die Datenbank: ") + e.Message());
    return 0;
  }
}

int TKontoauszug::UmsatzSchreiben(TnoxGlobals& session, const std::function<void(int geschrieben)>& imSelbenSchritt)
{
  TErgebnis ergebnis;
  // every attempt logs from where the run stood: a conflict's attempt leaves no line behind, and
  // the job log's row that a rolled-back attempt inserted counts as not saved
  const TProtokoll logVorher = fLog;
  try {
    if (!Zeitstempel.isValid())
      Zeitstempel = GetServerDateTime(session, true);
    // Inside a caller's transaction this is a savepoint of it: a failure undoes only the rows of
    // this call, and the caller commits or rolls back.
    RunTransactionRetryingOnce(session, [&] {
      fLog = logVorher;
      ergebnis = {};
      ergebnis = Schreiben(session, *this);
      Protokollieren(fLog, ergebnis);
      fLog.Add(QStringLiteral("%1 von %2 Datensätzen weggeschrieben.").arg(ergebnis.Geschrieben).arg(EntryCountIn));
      if (imSelbenSchritt)
        imSelbenSchritt(ergebnis.Geschrieben);
      return true;
    });
  } catch (const EUngueltigerUmsatz&) {
    fLog = logVorher;
    fLog.RaiseFehlerlevel(noxFehlerlevelFehler);
    EntryCountOut = 0;
    throw;
  } catch (const ENoxError&) {
    fLog = logVorher;
    Protokollieren(fLog, ergebnis);
    fLog.RaiseFehlerlevel(noxFehlerlevelFehler);
    EntryCountOut = 0;
    throw;
  }

  UmsatzGeschrieben = true;
  ErgebnisUebernehmen(*this, ergebnis);
  return EntryCountOut;
}
