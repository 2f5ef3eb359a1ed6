#pragma once
// The print-run pipeline: the jobs of one print run (or one job) get their PDFs, are joined into one
// preview and are marked printed with one common print time. A job's PDF is rendered once, at its
// first print or dispatch, and stored with the job; from then on the stored PDF is the document of
// record. Dunning letters always use the PDF the dunning run stored.
//
// A run is all-or-nothing: every PDF is rendered to its local file first, then all uploads go in one
// transaction, and the marks in another; no question is asked while a transaction is open. Uploads
// and marks touch only jobs that are still unprinted, so a second workstation never overwrites a
// document of record; an unprinted run is held by a session advisory lock (TDrucklaufSperre) while
// it is printed or dispatched.
//
//   CreateDruckjobTempTable(globals, noxDruckart::Rechnung, where, false, false);
//   TDruckjobPipeline pipeline(globals, progress);
//   QList<TDruckjob> jobs = pipeline.Jobs(QStringLiteral("AdresseEmpfaenger"));
//   QString fehler;
//   if (!pipeline.CreateDocuments(jobs, false, fehler)) { show fehler; return; }
//   if (!pipeline.ShowPreview(jobs)) return;   // a refused print marks nothing
//   int marked = 0;
//   pipeline.MarkAsPrinted(jobs, marked);

#include "framework/db/noxGlobalsUnit.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <vector>

enum class noxDruckart;

// The session table of the run's jobs, as the windows name it.
inline const QString kDruckjobTempTable = QStringLiteral("#tempDruckjob");

// Builds tmp_tempDruckjob: one row per job of `sqlWhere` (a bare condition on TBDruck, bound with
// `params` where the caller has values) with its recipient's address and mail data. The column set
// follows the kind: booking documents go to the recipient qryTBDruck names, invoice-type documents
// and dunning letters to the operator's accounting contact. `isLimited` keeps 25 rows; `isSonderdruck`
// takes the booking-document column set whatever the kind. Database errors are raised.
void CreateDruckjobTempTable(TnoxGlobals& globals, noxDruckart art, const QString& sqlWhere, bool isLimited,
                             bool isSonderdruck, const QVariantList& params = {});

// The conditions of the three kinds of run: an unprinted run (only jobs that are not temporary),
// a printed run (its print time to the second) and a single job. Each takes its values as bound
// parameters, appended to `params`.
QString UngedruckterLaufWhere(int art, int versandart, QVariantList& params);
QString GedruckterLaufWhere(int art, int versandart, const QDateTime& datum, QVariantList& params);
QString EinzelnerJobWhere(int tbDruckID, QVariantList& params);

// One job of tmp_tempDruckjob with the document columns of its TBDruck row.
struct TDruckjob
{
  int TBDruckID = 0;
  int EinsatzID = 0;
  int Art = 0;
  int TBEmpfaenger = 0;
  int TBVersandart = 0;
  int Kompression = 0;
  QDateTime Datum;         // invalid while unprinted
  QDateTime DokumentDatum; // invalid while no PDF is stored
  bool HatDokumentPDF = false;
  int VerleihID = 0;
  int VerleihlandID = 0;
  QString VerleihKurzname;
  int KontaktID = 0; // 0 when the recipient has no contact
  int EMailKontoID = 0;
  QString AdresseEmpfaenger;
  QString AdresseStrasse;
  QString AdresseOrt;
  QString EMail;
  QString EMailCC;
  QString EMailBCC;
  QString TBAnzeige;
  int TBJahr = 0;
  int TBNr = 0;
  int TBWoche = 0;

  bool Gedruckt() const { return Datum.isValid(); }
};

// Holds an unprinted run (kind, dispatch kind) for this session while it is printed or dispatched,
// so that a second workstation cannot store or mark the same jobs. Released when it goes.
//
// The lock outlives the transactions of the run, so it is a session-level advisory lock, and it is
// held on a connection of its own: the session's connection releases every session-level advisory
// lock after each statement a user or a definition brings (rendering runs them), and a lost
// session connection must not free a run that is still being printed.
class TDrucklaufSperre
{
public:
  TDrucklaufSperre(TnoxGlobals& globals, int art, int versandart);
  ~TDrucklaufSperre();
  TDrucklaufSperre(const TDrucklaufSperre&) = delete;
  TDrucklaufSperre& operator=(const TDrucklaufSperre&) = delete;

  // False when another session holds the run; Fehler() then says why.
  bool Erhalten() const { return fErhalten; }
  QString Fehler() const;

private:
  TnoxGlobals::TOwnConnection fVerbindung;
  bool fErhalten = false;
};

// The German message for a run another workstation holds.
QString DrucklaufGesperrtText();

// The question before a run meant for electronic dispatch is marked printed after printing on
// paper; asked before any transaction begins.
inline const QString kTrotzdemGedrucktFrage = QStringLiteral(
    "Die Druckjobs sind für den elektronischen Versand vorgesehen.\nTrotzdem als 'Gedruckt' kennzeichnen?");
// The closing message of a failed "&Drucken" (1) or "&Einzelnen drucken" (2), after the reason.
inline QString PdfErstellenFehlerText(int aktion)
{
  return QStringLiteral("Fehler beim Erstellen des PDF - %1").arg(aktion);
}

// The name of a kind of document as the print windows show it ("Rechnung", "Termin" ...).
QString DruckartText(int art);

// The debug list of failed renderings: ZRDruckDebug.txt in the user data folder, one line per
// failure with its time ("dd.MM.yyyy hh:mm:ss") before the text.
QString DruckDebugDatei();
void AddDruckDebugZeile(const QString& text);

class TDruckjobPipeline
{
public:
  // `progress(position, maximum)` is called as the jobs advance; it may be empty.
  TDruckjobPipeline(TnoxGlobals& globals, std::function<void(int, int)> progress = {});

  // The rows of tmp_tempDruckjob with their TBDruck document columns, ordered by `orderBy` (a
  // column of the table, or empty for none).
  QList<TDruckjob> Jobs(const QString& orderBy) const;

  // Gives every job its PDF file `PdfFile(id)`: printed jobs and dunning letters from their stored
  // PDF, the others rendered; then, with `speichern`, stores the rendered PDFs in one transaction,
  // only into jobs still unprinted. A print that marks nothing is a preview: it passes `speichern`
  // false and changes nothing stored. False with the German reason in `fehler`, when no job was
  // changed.
  bool CreateDocuments(const QList<TDruckjob>& jobs, bool downloadTemplate, QString& fehler, bool speichern = true);
  // Renders one job to its file (the template of its kind and country); false with the reason.
  bool CreateDocument(const TDruckjob& job, bool downloadTemplate, QString& fehler);

  // Joins the job files in order into Preview.pdf and returns its path (empty after a message when
  // joining failed).
  QString PreviewFile(const QList<TDruckjob>& jobs);
  // PreviewFile shown for the user to print from. False when there was nothing to show or it could
  // not be shown, or when every print the user started from the program's viewer was refused: the
  // user has been told why, and the run must not be marked printed.
  bool ShowPreview(const QList<TDruckjob>& jobs);

  // Marks the jobs printed with the server's time to the second; false with the reason in `fehler`.
  // `marked` is the number of jobs that were still unprinted.
  bool MarkAsPrinted(const QList<TDruckjob>& jobs, int& marked, QString& fehler);
  // Gives the still unprinted jobs of `ids` the print time `datum` (to the second) in one
  // transaction; false with the reason in `fehler` (rolled back).
  bool SetPrintDate(const QList<int>& ids, const QDateTime& datum, int& marked, QString& fehler);

  // Releases the run locks CreateDocuments took (also done when the pipeline goes).
  void Freigeben();

  // The local folder of the job files (TBDruck/ under the user temp folder) and one job's file.
  static QString DokumentOrdner();
  static QString PdfFile(int tbDruckID);

  // The German report when only `actual` of `expected` jobs were still unprinted; empty when they
  // match.
  static QString AbweichungText(int expected, int actual);

  // Renders template `vorlage` for statement `sql` into `datei` (raises with the reason); the
  // query engine's print-job renderer unless replaced.
  std::function<void(int vorlage, const QString& datei, const QString& sql, bool download)> Render;
  // Receives the rendering times in mail-test mode ("CreateDocument: " + milliseconds); may be empty.
  std::function<void(const QString& zeile)> MailTestLog;

private:
  bool LeereDokumentOrdner(QString& fehler);
  bool ErstelleUndSpeichere(const QList<TDruckjob>& jobs, bool downloadTemplate, QString& fehler, bool speichern);
  bool SperreLaeufe(const QList<TDruckjob>& jobs, QString& fehler);
  bool SchreibeGespeichertesPdf(const TDruckjob& job, QString& fehler);
  bool SpeichereDokumente(const QList<TDruckjob>& gerendert, QString& fehler);
  void Fortschritt(int position, int maximum) const;

  TnoxGlobals& fGlobals;
  std::function<void(int, int)> fProgress;
  std::vector<std::unique_ptr<TDrucklaufSperre>> fSperren;
};
