#pragma once
// The import of bank statement files: one run reads one file (MT940 text, a CAMT.053 XML file, or a
// ZIP archive of CAMT.053 files) into statements of entries, writes them to table Umsatz through the
// session it is given and records the run in a job log, which its caller shows at the end.
//
// The readers and the writer live in their own files: KontoauszugMT940.cpp, KontoauszugCAMT053.cpp
// (with the ZIP archives) and KontoauszugUmsatz.cpp.
//
// A file of any size takes bounded memory: the readers go through it block by block, and an import
// run (ImportFromFile) keeps no entry. It reads the file once to check it and to count its entries
// per booking day, and once more inside the writer's transaction, where the rows go to the server in
// batches. A file is refused unread above its size limit, and after its first 32 KB when they do not
// show it as a statement.

#include "framework/db/ProtokollClassUnit.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class TnoxGlobals;

// The largest statement file read, in MB: a busy account's statements of a whole year in MT940 stay
// well below it, and a file beyond it is no statement.
inline constexpr qint64 kKontoauszugMaxMB = 100;
// The start of a file larger than this must show it as a statement (an MT940 account line, the
// root element of a CAMT.053 document); the file is refused before anything after it is read.
inline constexpr qint64 kKontoauszugAnfangBytes = 32 * 1024;

// The digits of an account number or bank code without blanks and leading zeros, as lookups
// compare them ("0012345678" and "12 345 678" alike, ten digits without an integer type); a null
// text when anything but digits and blanks is left, or nothing at all.
QString Ziffernfolge(const QString& text);

// The refusal of a statement whose closing balance is not its opening balance plus its entries, in
// German: `auszug` names the statement ("Der Kontoauszug Nr. 3/1 (Referenz X) der MT940-Datei"),
// `schluss` the closing balance ("der Schlusssaldo in Zeile 9").
QString SaldoGehtNichtAufText(const QString& auszug, const TnoxBetrag& anfangssaldo, const TnoxBetrag& umsaetze,
                              const QString& schluss, const TnoxBetrag& schlusssaldo);
// The warning for an MT940 statement whose balances do not add up: its entries are imported all the
// same (the balance lines are the bank's summary, not the entries), and the text names the
// difference.
QString SaldenWeichenAbText(const QString& auszug, const TnoxBetrag& anfangssaldo, const TnoxBetrag& umsaetze,
                            const QString& schluss, const TnoxBetrag& schlusssaldo);
// The refusal of a file above the size limit, naming the limit and the file.
QString KontoauszugZuGrossText(const QString& path);
// The refusal of a file that is no longer what the import read of it a moment before.
QString KontoauszugGeaendertText(const QString& path);

// One line of a statement. Dates without time; an invalid QDate is "no date".
class TEntry
{
public:
  QDate BookingDate() const { return FBookingDate; }
  QDate ValueDate() const { return FValueDate; }
  // Signed: credit positive, debit negative; exact in cents.
  TnoxBetrag Amount() const { return FAmount; }
  QString Info() const { return FInfo; }
  QString CheckSumBasis() const { return FCheckSumBasis; }

  QDate FBookingDate;
  QDate FValueDate;
  TnoxBetrag FAmount;
  QString FInfo;          // the purpose (remittance) text
  QString FCheckSumBasis; // CAMT.053 only
  // Columns of Umsatz that no reader fills; they are written empty.
  QString string20, string25, string28, string60, string61, string62, string86;
  QString AccountHolder;      // the counterparty's name
  QString AccountIBAN;        // its IBAN or account number
  QString AccountBIC;         // its BIC or bank code
  bool MustBeDeleted = false; // set by the writer for an entry it leaves out
};

// One statement of one own account, its entries in file order.
class TStatement
{
public:
  QString Bankname; // CAMT.053 only
  // The own account: the CAMT.053 IBAN, or the account part of MT940 field :25: as written.
  QString IBAN;
  QString BLZ;           // the own account's bank code (MT940 only; empty when the file gives none)
  int VerleihbankID = 0; // the distributor's bank account found by the writer
  // The entries; an import run (ImportFromFile) keeps none and reads them again as it writes.
  std::vector<std::unique_ptr<TEntry>> Entries;
  // The entries per booking day as the reader counted them: the writer of an import run locks and
  // checks the days by these.
  std::map<QDate, int> EntriesPerDay;
};

class TKontoauszug
{
public:
  TKontoauszug();

  // Reads the file (dispatch by extension), writes its statements through `session` and completes
  // the job log, saved there with the rows; the number of Umsatz rows written, 0 on failure (the
  // job log then says why and is not saved).
  int ImportFromFile(TnoxGlobals& session, const QString& aFilepath);

  // MT940: joins continuation lines, checks that the file holds one account and parses it; false
  // only when the one-account check refused the file.
  bool ImportMT940File(const QString& path);

  // CAMT.053: reads one file into the import object; raises ENoxError with a German text.
  void ImportCAMT053File(const QString& path);
  // A ZIP archive of CAMT.053 files: unpacks it into the user temp folder, reads every member and,
  // only after the statements were written, moves the archive to the folder "importiert" beside it.
  // The job log is the archive's; a refusal names the archive, and the member when one failed.
  void ImportCAMT053Archive(const QString& path);

  // Writes the statements to Umsatz through `session` in a transaction of its own, run once more
  // after a conflict with another workstation; the number of rows written (see
  // KontoauszugUmsatz.cpp). A failure of the database is logged and gives 0; a statement that cannot
  // be written raises.
  int SaveToUmsatz(TnoxGlobals& session);

  const TProtokoll& Log() const { return fLog; }
  TProtokoll& Log() { return fLog; }

  // Opens a statement file for reading; empty, the file itself. A test's stand-in counts the bytes.
  std::function<std::unique_ptr<QIODevice>(const QString& path)> DateiOeffnen;
  // The rows an import run sends to the server in one COPY.
  int ZeilenJeCopy = 10000;

  QDateTime fUniqueBookingDate; // CAMT.053: the one booking date of the statement being read
  QString ID;                   // CAMT.053: the message id
  QString Filename;
  QString Path;
  std::vector<std::unique_ptr<TStatement>> Statements;
  QDateTime Zeitstempel; // server time of the run, with milliseconds; every row written carries it
  bool NichtAlleImportiert = false;
  QString ImportFormat; // "MT940" or "CAMT.053"
  int EntryCountIn = 0;
  int EntryCountOut = 0;
  bool ArchivAblegen();           // ZIP: moves the archive read into "importiert"; call once SaveToUmsatz succeeded
  bool UmsatzGeschrieben = false; // set by SaveToUmsatz once its rows are written (none may be new)
  // MT940: the statements whose balances do not add up (SaldenWeichenAbText); their entries are read
  // all the same, and the job log holds each as a warning.
  QStringList SaldoWarnungen;

  // The file opened for reading, its size checked; raises with a German text naming the limit.
  std::unique_ptr<QIODevice> Oeffnen(const QString& path) const;
  // Whether the statements hold their entries; after an import run's reading they hold only
  // EntriesPerDay.
  bool EintraegeBehalten() const { return !fNurZaehlen; }
  // Hands every entry of the run to `eintrag` with the index of its statement, in file order: the
  // entries kept, or those of the files read once more (a file that changed meanwhile raises).
  void EintraegeDurchgehen(const std::function<void(std::size_t auszug, const TEntry& entry)>& eintrag) const;

private:
  // A file an import run read without keeping its entries: they are read from it again.
  struct TGeleseneDatei
  {
    QString Pfad;
    bool Camt = false;
    int Kodierung = 0;            // MT940: the text encoding the first reading found
    qint64 Groesse = 0;           // the size it had
    std::size_t ErsterAuszug = 0; // its first statement in Statements
    std::size_t Auszuege = 0;     // and their number
    QStringList SaldoWarnungen;   // MT940: the balances that did not add up at the first reading
  };

  // Reads one CAMT.053 file into the import object; raises with a German text, logs nothing of it.
  void CAMT053Lesen(const QString& path);
  // Reads one MT940 file into the import object; false when it holds two accounts.
  bool MT940Lesen(const QString& path);
  // The entries of one file read once more, each with the index of its statement within the file.
  using TEintragZiel = std::function<void(std::size_t auszug, std::unique_ptr<TEntry> entry)>;
  void MT940NochmalLesen(const TGeleseneDatei& datei, const TEintragZiel& eintrag) const;
  void CamtNochmalLesen(const TGeleseneDatei& datei, const TEintragZiel& eintrag) const;
  // The writer behind SaveToUmsatz and ImportFromFile: `imSelbenSchritt`, when given, runs in the
  // same transaction after the rows were written and logged, with their number, and again when the
  // transaction is run again. Every failure raises; the job log then holds what it held before
  // and, after a failed write, the lines of its last attempt, with the error level raised.
  int UmsatzSchreiben(TnoxGlobals& session, const std::function<void(int geschrieben)>& imSelbenSchritt);

  TProtokoll fLog;
  QString fAbzulegendesArchiv; // the archive ImportCAMT053Archive read, until ArchivAblegen moves it
  bool fNurZaehlen = false;    // set by ImportFromFile: the readers count the entries, keep none
  std::vector<TGeleseneDatei> fGelesen;
};

// An import as the statement window runs it: keeps the last run's import object until the next run
// (the window owns one, so the last import lives as long as the window that shows its lines).
class TKontoauszugImportData
{
public:
  // Runs the import of the file through `session` and hands its job log to `zeigen` (the window's
  // display: a dialog, or the start-up log in silent mode); the number of Umsatz rows written.
  int ImportKontoauszug(TnoxGlobals& session, const QString& aFilepath,
                        const std::function<void(const TProtokoll& log)>& zeigen);
  const TKontoauszug* LetzterImport() const { return fKontoauszug.get(); }

private:
  std::unique_ptr<TKontoauszug> fKontoauszug;
};
