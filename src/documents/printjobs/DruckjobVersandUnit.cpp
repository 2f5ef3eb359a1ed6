/*
 * Sends the print jobs of a run by e-mail, one mail per recipient. The jobs are read from the
 * session table in recipient order, get their PDFs from the pipeline, and neighbours with the same
 * recipient are merged into one attachment, which is mailed and then deleted. Control runs from
 * SendTempTableJobs through VersendeJobs, NimmJob and SendeGruppe to SendDocumentMail. The
 * dispatch shares one server timestamp for file names and print dates, a preview flag and an abort
 * flag. Marking as printed follows each sent mail, while the pipeline still holds its run locks;
 * these are freed after the last group.
 */
#include "documents/printjobs/DruckjobVersandUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihMailUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>

namespace {

// Frames the list of jobs in the mail body: Kopf() writes it above the list, SendeGruppe below.
const QString kTrennlinie = QStringLiteral("=============================================");
constexpr int kAGBOrdner = noxCode(noxRADOOrdner::Geschaeftsbedingungen);
// The FassungID at which NimmJob flags the whole group as international.
constexpr int kFassungInternational = 21;

// The hourglass while the mail server is busy.
class TSanduhr
{
public:
  // Qt stacks override cursors, so each set needs exactly one restore. The class is not copyable
  // because a copy would restore a second time.
  TSanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TSanduhr() { QGuiApplication::restoreOverrideCursor(); }
  TSanduhr(const TSanduhr&) = delete;
  TSanduhr& operator=(const TSanduhr&) = delete;
};

// Two jobs go into one mail only when they reach the same person the same way; a job without
// contact is never merged, so no cinema receives another's documents.
bool GleicherEmpfaenger(const TDruckjob& a, const TDruckjob& b)
{
  // Addresses are compared trimmed and without regard to case, and the mail account must match
  // too. Two jobs with KontaktID 0 stay apart even when their addresses are equal.
  return a.KontaktID != 0 && a.KontaktID == b.KontaktID && a.EMailKontoID == b.EMailKontoID
         && a.EMail.trimmed().compare(b.EMail.trimmed(), Qt::CaseInsensitive) == 0;
}

// The leading -1 keeps the SQL valid for an empty list, as IN() would be a syntax error. The ids 4
// and 9 give "-1,4,9".
QString IdListe(const QList<int>& ids)
{
  QStringList texte{QStringLiteral("-1")};
  for (int id : ids)
    texte << QString::number(id);
  return texte.join(QLatin1Char(','));
}

// Returns the lowest matching id, or 0 when nothing matches: min() over no rows is NULL, which
// COALESCE turns into 0. AGBsDatei takes 0 as "no such terms defined".
int AGBsDefinition(const QString& name)
{
  return ExecSQLInt(QStringLiteral("SELECT COALESCE(min(RADOQueryID), 0) FROM RadoQuery "
                                   "WHERE RADOFolderID = ? AND RADOQueryName LIKE ?"),
                    {kAGBOrdner, name});
}

} // namespace

// Gives the code for the attachment name, the subject and the accounting flag passed on to
// SendVerleihMail. `betreiber` matters only for kind 10 of one customer, so callers may leave it
// empty otherwise. A kind not listed, such as 5, yields empty texts.
TVersandArtDaten VersandArtDaten(int art, int kundennummer, const QString& betreiber)
{
  switch (art) {
  case 0:
  case 1:
    return {QStringLiteral("TB"),
            kundennummer == kKundeKinoweltSued ? QStringLiteral("Terminbestätigung")
                                               : QStringLiteral("Terminbestätigungen"),
            false};
  case 2: return {QStringLiteral("KORR"), QStringLiteral("Abrechnungskorrekturen"), true};
  case 3: return {QStringLiteral("A"), QStringLiteral("Terminänderungen"), false};
  case 4: return {QStringLiteral("STO"), QStringLiteral("Stornierungen"), false};
  case 6: return {QStringLiteral("FIX"), QStringLiteral("Terminbestätigung/Rechnungen"), false};
  case 7: return {QStringLiteral("V"), QStringLiteral("Verzugszinsen"), true};
  case 8:
  case 9: return {QStringLiteral("R"), QStringLiteral("Rechnungen"), true};
  case 11: return {QStringLiteral("STR"), QStringLiteral("Stornorechnungen"), true};
  case 10: {
    // Here the code is a whole word, because NimmJob uses it as the file name without putting the
    // distributor's short name in front.
    const QString name = kundennummer == kKundeMainfilm ? QStringLiteral("Erinnerung") : QStringLiteral("Mahnung");
    QString betreff = QStringLiteral("Kontoauszug/Mahnung");
    if (kundennummer == kKundeKinoweltSued)
      betreff = QStringLiteral("Kontoauszug");
    else if (kundennummer == kKundeMainfilm)
      betreff = QStringLiteral("Erinnerung");
    else if (kundennummer == kKundeIsarfilm)
      betreff = QStringLiteral("Kontoauszug/Mahnung: ") + betreiber;
    return {name, betreff, true};
  }
  default: return {};
  }
}

// Replaces the listed characters, which cannot all stand in a file name, and appends the time to
// the minute: "A/B" at 14:07 becomes "A-B-", the date as yyMMdd, then "-1407.pdf". Groups of one
// dispatch share the timestamp and so can get the same name.
QString AnhangName(const QString& name, const QDateTime& zeitstempel)
{
  QString datei = name;
  for (const QChar zeichen : QStringLiteral("\\/*|?<>"))
    datei.replace(zeichen, QLatin1Char('-'));
  return datei + QLatin1Char('-') + zeitstempel.toString(QStringLiteral("yyMMdd-hhmm")) + QStringLiteral(".pdf");
}

QString VersandKontaktSeite()
{
  return ProgramSettings().value(QStringLiteral("EMailVersand/KontaktSeite")).toString().trimmed();
}

// The setting is kept per customer number, with a default when it is absent. The name carries no
// timestamp, so successive dunning mails reuse the same file.
QString VersandMahnungDateiname(int kundennummer)
{
  const QString vorgabe =
      kundennummer == kKundeElbufer ? QStringLiteral("Kontoauszug.pdf") : QStringLiteral("Mahnung.pdf");
  return ProgramSettings()
      .value(QStringLiteral("EMailVersand/MahnungDatei%1").arg(kundennummer), vorgabe)
      .toString()
      .trimmed();
}

// What the jobs of one mail add up to. Ids and Body grow with each job and International stays set
// once a job sets it; the addresses, subject and attachment path are overwritten, so the last job
// decides. That is harmless for To, since merged jobs have matching addresses.
struct TDruckjobVersand::TGruppe
{
  QList<int> Ids;
  QString Anhang;
  QString Xml;
  QString Body;
  QString Betreff;
  bool Buchhaltung = false;
  int VerleihID = 0;
  QString To;
  QString CC;
  QString BCC;
  bool International = false;
  int VerleihlandID = 0;
};

TDruckjobVersand::TDruckjobVersand(TnoxGlobals& globals, QWidget* window, std::function<void(int, int)> progress)
    : ShowDialog([](TTBEMailForm& dialog) { return dialog.exec(); }), fGlobals(globals), fWindow(window),
      fPipeline(std::make_unique<TDruckjobPipeline>(globals, std::move(progress)))
{
  // The callback captures this object, which owns the pipeline, so it cannot be called after the
  // log is gone.
  fPipeline->MailTestLog = [this](const QString& zeile) { MailTestLog << zeile; };
}

// Defined here because the unique_ptr needs the complete pipeline type to delete it.
TDruckjobVersand::~TDruckjobVersand() = default;

void TDruckjobVersand::Fehler(const QString& text) const
{
  noxFormServices().ShowMessage(text);
}

void TDruckjobVersand::LogZeit(const QString& text)
{
  if (fGlobals.MailTest())
    MailTestLog << text + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Truncates the file, so it holds the log of the latest dispatch only. A file that cannot be
// opened is passed over silently and does not affect the result.
void TDruckjobVersand::SpeichereMailTestLog() const
{
  if (!fGlobals.MailTest())
    return;
  // the user data folder: a fixed folder of the system is not everyone's to write
  QDir().mkpath(GetUserDataFolder());
  QFile datei(GetUserDataFolder() + QStringLiteral("zrmail.txt"));
  if (datei.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    datei.write(MailTestLog.join(QLatin1Char('\n')).toUtf8());
}

bool TDruckjobVersand::SendJobsByMail(const TDruckjobVersandAuftrag& auftrag)
{
  // Building the table raises database errors, so it runs inside RunStep. A failure ends the
  // dispatch before any PDF is rendered.
  if (!RunStep(
          [&] {
            CreateDruckjobTempTable(fGlobals, noxDruckart(auftrag.Art), auftrag.SqlWhere, auftrag.Begrenzen, false,
                                    auftrag.Params);
          },
          QStringLiteral("Fehler beim Versand: ")))
    return false;
  return SendTempTableJobs(auftrag);
}

bool TDruckjobVersand::SendTempTableJobs(const TDruckjobVersandAuftrag& auftrag)
{
  // Counter, time log and the set of loaded templates start afresh for each dispatch; Protokoll is
  // not cleared here.
  GesendeteMails = 0;
  MailTestLog.clear();
  fAGBsGeladen.clear();
  bool ok = false;
  try {
    // the order keeps each recipient's jobs together
    const QString reihenfolge = auftrag.Art == int(noxDruckart::Mahnung)
                                    ? QStringLiteral("EMailKontoID, EMail, KontaktID")
                                    : QStringLiteral("EMailKontoID, EMail, KontaktID, TBJahr, TBNr, TBWoche");
    // VersendeJobs compares only neighbouring jobs. Without this order, a recipient's jobs could
    // be scattered and go out in several mails.
    const QList<TDruckjob> jobs = fPipeline->Jobs(reihenfolge);
    LogZeit(QStringLiteral("CreateDocuments Begin: "));
    QString fehler;
    // Storing is left at its default of true, so rendered PDFs are in the database before the
    // first mail. VersendeJobs relies on this when it checks DokumentPDF.
    if (!fPipeline->CreateDocuments(jobs, true, fehler)) {
      if (!fehler.isEmpty())
        Fehler(fehler);
      Fehler(QStringLiteral("Fehler beim Erzeugen des PDF"));
      SpeichereMailTestLog();
      return false;
    }
    LogZeit(QStringLiteral("CreateDocuments End: "));
    ok = VersendeJobs(auftrag, jobs);
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(QStringLiteral("Fehler beim Versand: "), error);
    ok = false;
  }
  // Comes after the last SetPrintDate, so no other workstation can take the run between mailing
  // and marking. The catch above lets an exception reach this line too.
  fPipeline->Freigeben();
  LogZeit(QStringLiteral("Finished: "));
  SpeichereMailTestLog();
  return ok;
}

// The opening of the body, to which NimmJob adds one line per job. One customer gets a greeting
// and a contact page in front of the list heading.
QString TDruckjobVersand::Kopf() const
{
  const QString liste = kTrennlinie + QStringLiteral("\r\nEnthaltene TBs:\r\n\r\n");
  if (fGlobals.noxKundennummer() != kKundeIsarfilm)
    return liste;
  return QStringLiteral("Liebe KinobetreiberInnen, liebe DisponentInnen,\r\n\r\nanbei erhalten Sie Ihre "
                        "Buchungsinformation.\r\n\r\nBitte antworten Sie nicht auf diese E-Mail, dieses Postfach "
                        "ist nur für finale Spielfilmabrechnungen eingerichtet.\r\nRückfragen senden Sie bitte "
                        "direkt an Ihren Disponenten, die Kontaktoptionen finden Sie auf ")
         + VersandKontaktSeite() + QStringLiteral("\r\n\r\n") + liste;
}

// An empty path or a missing file counts as success, so callers need not check whether an XML was
// ever made. Only an existing file that cannot be removed, for instance because it is held open,
// gives a message and false.
bool TDruckjobVersand::Loesche(const QString& path)
{
  if (path.isEmpty() || !QFileInfo::exists(path) || QFile::remove(path))
    return true;
  Fehler(QStringLiteral("Fehler beim Versand: ") + path + QStringLiteral(" konnte nicht gelöscht werden."));
  return false;
}

// Of three jobs where the first two share a recipient, the first PDF is copied to the attachment
// and the second appended; the third starts a new group. False stops the dispatch, but mails
// already sent stay sent. An abort by the user ends the loop and still returns true.
bool TDruckjobVersand::VersendeJobs(const TDruckjobVersandAuftrag& auftrag, const QList<TDruckjob>& jobs)
{
  EMailZeitstempel = GetServerDateTime(true);
  // Each dispatch starts with the preview on; it goes off when the user confirms for all.
  EMailVorschau = true;
  EMailAbbruch = false;
  const bool mahnung = auftrag.Art == int(noxDruckart::Mahnung);
  for (qsizetype i = 0; i < jobs.size() && !EMailAbbruch;) {
    TGruppe gruppe;
    gruppe.Body = mahnung ? QString() : Kopf();
    const qsizetype erster = i;
    do {
      if (!NimmJob(gruppe, jobs[i]))
        return false;
      if (i == erster) {
        const QString datei = TDruckjobPipeline::PdfFile(jobs[i].TBDruckID);
        // QFile::copy does not overwrite, so a leftover of the same name must go first.
        if (!Loesche(gruppe.Anhang))
          return false;
        // A count above 0 means the row has no stored PDF, and the mail is held back: what is sent
        // must be on record.
        if (ExecSQLInt(
                QStringLiteral("SELECT count(TBDruckID) FROM TBDruck WHERE DokumentPDF IS NULL AND TBDruckID = ?"),
                {jobs[i].TBDruckID})
            > 0) {
          Fehler(QStringLiteral("Fehler beim Versand: ") + gruppe.Anhang
                 + QStringLiteral(" wurde in der Datenbank nicht korrekt gespeichert."));
          return false;
        }
        if (!QFileInfo::exists(datei)) {
          Fehler(QStringLiteral("Fehler beim Versand: ") + datei + QStringLiteral(" konnte nicht gefunden werden."));
          return false;
        }
        // The group works on a copy, because appending to the job's own file would alter that
        // document.
        if (!QFile::copy(datei, gruppe.Anhang)) {
          Fehler(QStringLiteral("Fehler beim Versand: ") + gruppe.Anhang
                 + QStringLiteral(" konnte nicht erstellt werden."));
          return false;
        }
      } else {
        const QString datei = TDruckjobPipeline::PdfFile(jobs[i].TBDruckID);
        if (!QFileInfo::exists(datei)) {
          Fehler(QStringLiteral("Fehler beim Versand: ") + datei + QStringLiteral(" konnte nicht gefunden werden."));
          return false;
        }
        if (!TPDFData::Instance().AppendPDF(gruppe.Anhang, datei))
          return false;
      }
      // Advancing before the test makes it compare the job just taken with the next one; the
      // bounds check must come first.
      ++i;
    } while (i < jobs.size() && GleicherEmpfaenger(jobs[i - 1], jobs[i]));
    if (!SendeGruppe(auftrag, gruppe))
      return false;
  }
  return true;
}

bool TDruckjobVersand::NimmJob(TGruppe& gruppe, const TDruckjob& job)
{
  gruppe.Ids << job.TBDruckID;
  gruppe.To = job.EMail;
  gruppe.CC = job.EMailCC;
  gruppe.BCC = job.EMailBCC;
  gruppe.VerleihID = job.VerleihID;
  const int kunde = fGlobals.noxKundennummer();
  const bool mahnung = job.Art == int(noxDruckart::Mahnung);
  QString betreiber;
  // For these dunning letters EinsatzID is used as the key of Betreiber, not of an engagement.
  if (mahnung && kunde == kKundeIsarfilm)
    betreiber = ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?"), {job.EinsatzID});
  const TVersandArtDaten daten = VersandArtDaten(job.Art, kunde, betreiber);
  gruppe.Betreff = daten.Betreff;
  gruppe.Buchhaltung = daten.Buchhaltung;
  QString name = daten.Code;
  if (!mahnung) {
    // Trimming leaves the bare code, such as "R", when the distributor has no short name.
    name = QString(fGlobals.Verleihkurzname() + QLatin1Char(' ') + daten.Code).trimmed();
    QSqlQuery einsatz = fGlobals.Run(
        QStringLiteral("SELECT TBAnzeige, TerminAnzeigeKurz, CAST(Kurztitel AS varchar(15)) AS Kurztitel, "
                       "CAST(Ort AS varchar(10)) AS Ort, FassungID, VerleihlandID FROM qryEinsatz WHERE EinsatzID = ?"),
        {job.EinsatzID});
    // If the engagement is not found, the job adds no line to the body but its PDF is still sent.
    if (einsatz.next()) {
      gruppe.Body += einsatz.value(0).toString() + QStringLiteral(" | ") + einsatz.value(1).toString()
                     + QStringLiteral(" | ") + einsatz.value(2).toString() + QStringLiteral(" | ")
                     + einsatz.value(3).toString() + QStringLiteral("\r\n");
      if (einsatz.value(4).toInt() == kFassungInternational)
        gruppe.International = true;
      gruppe.VerleihlandID = einsatz.value(5).toInt();
    }
  }
  QString datei = AnhangName(name, EMailZeitstempel);
  // Two customers use the configured name for dunning letters instead of the timestamped one.
  if (mahnung && (kunde == kKundeElbufer || kunde == kKundeLichtspiel))
    datei = VersandMahnungDateiname(kunde);
  gruppe.Anhang = GetUserTempFolder() + datei;
  QDir().mkpath(GetUserTempFolder());
  return true;
}

// Returns the path of the rendered terms, or an empty string when none are defined or rendering
// failed. Only a failure is logged, and callers go on without the terms.
QString TDruckjobVersand::AGBsDatei(const QString& name, const QString& ziel)
{
  const int id = AGBsDefinition(name);
  if (id <= 0)
    return QString();
  QString pfad = ziel;
  // the template is brought into the local cache once per dispatch
  const bool laden = !fAGBsGeladen.contains(id);
  fAGBsGeladen.insert(id);
  if (!TGRIMData::Instance().ExecRADO(id, QString(), QString(), QString(), QString(), QString(), pfad, QString(),
                                      QString(), QString(), false, laden, QString(), noxReportForm::None, nullptr)) {
    Protokoll << QStringLiteral("AGBs nicht erstellt: ") + TGRIMData::Instance().LastErrorMessage();
    return QString();
  }
  // the run may have written elsewhere than proposed: its own path is the file
  return pfad;
}

bool TDruckjobVersand::SendeGruppe(const TDruckjobVersandAuftrag& auftrag, TGruppe& gruppe)
{
  const int kunde = fGlobals.noxKundennummer();
  const bool mahnung = auftrag.Art == int(noxDruckart::Mahnung);
  // For this customer the terms become part of the PDF itself; SendDocumentMail adds the general
  // terms as a separate attachment. Missing terms do not hold the mail back, but a failed append
  // does.
  if (kunde == kKundeLichtspiel && gruppe.International) {
    const QString name =
        gruppe.VerleihlandID > 2 ? QStringLiteral("ÜbertragungAGBsIntl") : QStringLiteral("ÜbertragungAGBs");
    const QString temp = NewTempFileName();
    const QString agb = AGBsDatei(name, temp.left(temp.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".pdf"));
    if (!agb.isEmpty() && !TPDFData::Instance().AppendPDF(gruppe.Anhang, agb))
      return false;
  }
  gruppe.Xml = gruppe.Anhang.left(gruppe.Anhang.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".xml");
  bool mitXml = false;
  // the booking file of the group's engagements goes beside the PDF; a group whose engagements
  // give none goes as PDF alone
  if (const auto& eTransfer = TGRIMData::Instance().Steps.CreateETransfer; auftrag.Versandart == 3 && eTransfer)
    mitXml = eTransfer(QStringLiteral(" WHERE EinsatzID IN(SELECT EinsatzID FROM TBDruck WHERE TBDruckID IN(")
                           + IdListe(gruppe.Ids) + QStringLiteral(")) "),
                       gruppe.Xml);
  QString body = mahnung ? QString() : gruppe.Body + QStringLiteral("\r\n") + kTrennlinie;
  QString betreff = gruppe.Betreff;
  if (kunde != kKundeKinoweltSued && kunde != kKundeIsarfilm)
    betreff += mitXml ? QStringLiteral(" (PDF/XML)") : QStringLiteral(" (PDF)");
  const bool gesendet = SendDocumentMail(gruppe.VerleihID, gruppe.To, gruppe.CC, gruppe.BCC, betreff, body,
                                         gruppe.Anhang, mitXml ? gruppe.Xml : QString(), gruppe.Buchhaltung);
  if (gesendet) {
    ++GesendeteMails;
    Protokoll << QStringLiteral("Gesendet an ") + gruppe.To + QStringLiteral(": ") + betreff;
    // Marks only this group, directly after its mail. If a later group fails, those already mailed
    // keep their print date.
    if (auftrag.AlsGedrucktMarkieren && auftrag.UngedruckterLauf) {
      int markiert = 0;
      QString fehler;
      if (!fPipeline->SetPrintDate(gruppe.Ids, EMailZeitstempel, markiert, fehler)) {
        Fehler(fehler);
        return false;
      }
      // If three jobs were mailed but only two were still unprinted, the difference is logged and
      // the dispatch goes on.
      const QString abweichung = TDruckjobPipeline::AbweichungText(int(gruppe.Ids.size()), markiert);
      if (!abweichung.isEmpty())
        Protokoll << abweichung;
    }
  }
  // Also reached when the mail was declined or failed, so the next group still gets its turn. The
  // files must go because the next group may use the same names.
  return Loesche(gruppe.Anhang) && Loesche(gruppe.Xml);
}

// The texts are taken by value since the dialog may change them; edits apply to this mail only.
// Returns true only for a mail that was sent, which is what lets SendeGruppe mark the jobs.
bool TDruckjobVersand::SendDocumentMail(int verleihID, QString to, QString cc, QString bcc, QString subject,
                                        QString body, const QString& pdfFile, const QString& xmlFile, bool buchhaltung)
{
  // SendVerleihMail gets all attachments as one list separated by semicolons.
  QString anhang = pdfFile;
  if (!xmlFile.trimmed().isEmpty())
    anhang += QLatin1Char(';') + xmlFile;
  const QString agb = AGBsDatei(QStringLiteral("AGBs"), GetUserTempFolder() + QStringLiteral("Unsere AGBs.pdf"));
  if (!agb.isEmpty())
    anhang += QLatin1Char(';') + agb;

  // Without a distributor, the settings row with the lowest VerleihID is used. If no row is found,
  // the account shown is empty and no signature is added.
  QSqlQuery einstellungen =
      verleihID < 1
          ? fGlobals.Run(QStringLiteral("SELECT EMailKonto, EMailSignature FROM qryEMailSettings ORDER BY VerleihID"))
          : fGlobals.Run(QStringLiteral("SELECT EMailKonto, EMailSignature FROM qryEMailSettings WHERE VerleihID = ?"),
                         {verleihID});
  QString konto;
  if (einstellungen.next()) {
    konto = einstellungen.value(0).toString();
    body += QStringLiteral("\r\n") + einstellungen.value(1).toString();
  }
  if (fGlobals.MailTest())
    to = MailTestAddress() + QLatin1Char(';') + to;

  bool senden = true;
  // A blank recipient opens the dialog even after the user has confirmed for all, so the address
  // can be filled in.
  if (EMailVorschau || to.trimmed().isEmpty()) {
    TTBEMailForm dialog(fWindow);
    dialog.SetVersender(QStringLiteral("Diese Nachricht wird über den E-Mail-Server von <b>") + konto
                        + QStringLiteral("</b> versendet"));
    dialog.SetTo(to);
    dialog.SetCC(cc);
    dialog.SetBCC(bcc);
    dialog.SetSubject(subject);
    dialog.SetBody(body);
    dialog.SetAnhang(pdfFile);
    const int ergebnis = ShowDialog(dialog);
    to = dialog.To();
    cc = dialog.CC();
    bcc = dialog.BCC();
    subject = dialog.Subject();
    body = dialog.Body();
    // Any other result, including closing the dialog, means this mail is not sent. Only the "for
    // all" cancel also sets the abort flag, which ends the loop in VersendeJobs.
    senden = ergebnis == mrEMailOK || ergebnis == mrEMailOKFuerAlle;
    if (ergebnis == mrEMailOKFuerAlle)
      EMailVorschau = false;
    if (ergebnis == mrEMailAbbrechenFuerAlle)
      EMailAbbruch = true;
  }
  if (!senden)
    return false;
  bool ok = false;
  {
    // The inner block restores the cursor as soon as sending ends, even if it throws.
    TSanduhr sanduhr;
    ok = SendVerleihMail(verleihID, to, cc, bcc, subject, body, anhang, buchhaltung);
  }
  return ok && !EMailAbbruch;
}
