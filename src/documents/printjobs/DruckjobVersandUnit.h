#pragma once
// Dispatch of print runs by e-mail and eTransfer: instead of printing, the jobs of a run are sent to
// their recipients. Every job gets its PDF through the print-run pipeline; the jobs are grouped by
// recipient (mail account, contact and address; a job without contact is never merged with
// another), each group's PDFs are joined into one attachment, an eTransfer run adds the booking
// file of the group's engagements, and each mail lists the contained documents. The user checks
// every mail in the mail dialog until "OK für Alle"; a sent group's jobs get the dispatch's common
// time stamp as print time, a group not sent stays in the queue.
//
//   TDruckjobVersand versand(*noxGlobals, window);
//   versand.SendJobsByMail({art, versandart, where, params, begrenzen, markieren, true});

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>

class QWidget;
class TDruckjobPipeline;
class TTBEMailForm;
class TnoxGlobals;
struct TDruckjob;

// The run the window sends.
struct TDruckjobVersandAuftrag
{
  int Art = 0;
  int Versandart = 2; // 2 e-mail, 3 eTransfer
  // Condition on TBDruck and its bound values (the run or the job the window shows).
  QString SqlWhere;
  QVariantList Params;
  // "Anzahl der zu druckenden TBs auf 25 begrenzen"
  bool Begrenzen = false;
  // "Nach Ausdruck als gedruckt markieren"
  bool AlsGedrucktMarkieren = true;
  // The run is still unprinted; a printed run is sent again without new marks.
  bool UngedruckterLauf = true;
};

// What a kind of document is sent as: the code in the attachment's name, the subject and whether
// the accounting sender sends it.
struct TVersandArtDaten
{
  QString Code;
  QString Betreff;
  bool Buchhaltung = false;
};
// For the session's customer number; dunning letters (10) carry their whole file name as code.
TVersandArtDaten VersandArtDaten(int art, int kundennummer, const QString& betreiber = QString());

// The attachment name of a group: short name and code with \ / * | ? < > as "-", then "-" and the
// time stamp as yymmdd-hhMM and ".pdf".
QString AnhangName(const QString& name, const QDateTime& zeitstempel);

// Settings of the dispatch (group EMailVersand): the contact web page named in the header of
// customer 25, and the fixed attachment names of dunning letters of customers 9 and 16.
QString VersandKontaktSeite();
QString VersandMahnungDateiname(int kundennummer);

class TDruckjobVersand
{
public:
  // `window` is the parent of the mail dialogs and messages; `progress(position, maximum)` follows
  // the rendering.
  TDruckjobVersand(TnoxGlobals& globals, QWidget* window, std::function<void(int, int)> progress = {});
  ~TDruckjobVersand();
  TDruckjobVersand(const TDruckjobVersand&) = delete;
  TDruckjobVersand& operator=(const TDruckjobVersand&) = delete;

  // Sends the run; false when it ended with an error message (groups sent until then stay sent).
  bool SendJobsByMail(const TDruckjobVersandAuftrag& auftrag);
  // The same for the jobs already in tmp_tempDruckjob (SendJobsByMail builds it from the run).
  bool SendTempTableJobs(const TDruckjobVersandAuftrag& auftrag);
  // Sends one group's mail: attachments (PDF; XML when given; the terms of business when folder
  // 800007 holds them), the dialog while EMailVorschau is on or To is empty, then the mail server.
  // True when the server took the mail; false when not sent or cancelled for all.
  bool SendDocumentMail(int verleihID, QString to, QString cc, QString bcc, QString subject, QString body,
                        const QString& pdfFile, const QString& xmlFile, bool buchhaltung);

  TDruckjobPipeline& Pipeline() { return *fPipeline; }

  // The dispatch state.
  QDateTime EMailZeitstempel;
  bool EMailVorschau = true;
  bool EMailAbbruch = false;

  // Shows the mail dialog and returns its result; tests put in one that answers.
  std::function<int(TTBEMailForm& dialog)> ShowDialog;
  // The run's log: what was sent, what is not available.
  QStringList Protokoll;
  // The mail-test timing log, saved as zrmail.txt in the user data folder.
  QStringList MailTestLog;
  int GesendeteMails = 0;

private:
  struct TGruppe;
  bool VersendeJobs(const TDruckjobVersandAuftrag& auftrag, const QList<TDruckjob>& jobs);
  bool NimmJob(TGruppe& gruppe, const TDruckjob& job);
  bool SendeGruppe(const TDruckjobVersandAuftrag& auftrag, TGruppe& gruppe);
  QString Kopf() const;
  QString AGBsDatei(const QString& name, const QString& ziel);
  bool Loesche(const QString& path);
  void Fehler(const QString& text) const;
  void LogZeit(const QString& text);
  void SpeichereMailTestLog() const;

  TnoxGlobals& fGlobals;
  QWidget* fWindow;
  std::unique_ptr<TDruckjobPipeline> fPipeline;
  QSet<int> fAGBsGeladen;
};
