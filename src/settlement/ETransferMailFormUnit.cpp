/*
 * Sends one eTransfer file per contact by mail for a chosen play week. The constructor puts the
 * week picker into the dialog and fills the contact list, so the picker service must be set before
 * the dialog is created. The mail button checks for the mail dialog service and a valid week and
 * then runs Versenden, which for each contact writes the file, builds the mail, lets the user
 * confirm it and sends it. fModalResultSendMail carries the user's last answer from one contact to
 * the next.
 */
#include "settlement/ETransferMailFormUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/engine/ETransferExportUnit.h"
#include "shell/VerleihMailUnit.h"

#include "ui_ETransferMailForm.h"

#include <QtCore/QDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

TeTransferMailServices& ETransferMailServices()
{
  static TeTransferMailServices services;
  return services;
}

TeTransferMailForm::TeTransferMailForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::ETransferMailForm>())
{
  fUi->setupUi(this);
  connect(fUi->EMailButton, &QPushButton::clicked, this, &TeTransferMailForm::EMailButtonClick);
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

TeTransferMailForm::~TeTransferMailForm() = default;

QComboBox* TeTransferMailForm::KontaktComboBox() const
{
  return fUi->KontaktComboBox;
}

QPushButton* TeTransferMailForm::EMailButton() const
{
  return fUi->EMailButton;
}

QPushButton* TeTransferMailForm::SchliessenButton() const
{
  return fUi->SchliessenButton;
}

// Without a picker service fSpielwoche stays empty, Spielwoche() gives an invalid date and the
// mail button asks for a week.
void TeTransferMailForm::FormShow()
{
  // customer 17 sends the week that is running, everyone else the coming one
  if (const auto& spielwoche = ETransferMailServices().Spielwoche)
    fSpielwoche = spielwoche(fUi->SpielwochePanel, noxGlobals->noxKundennummer() == kKundeMainfilm);
  RunStep([this] { KontakteLaden(); });
}

void TeTransferMailForm::KontakteLaden()
{
  QComboBox* combo = fUi->KontaktComboBox;
  combo->clear();
  // The id 0 marks the entry that stands for all contacts; Versenden passes over ids below 1.
  combo->addItem(QStringLiteral("<alle Kontakte>"), 0);
  QSqlQuery kontakte = noxGlobals->Run(
      QStringLiteral("SELECT DISTINCT KontaktID AS ID, Kontakt || ' | ' || EMail AS Bezeichnung FROM Kontakt "
                     "WHERE KontaktID IN (SELECT DispoExternKontaktID FROM Betreiber WHERE DispoExternKontaktID > 0) "
                     "ORDER BY Bezeichnung"));
  while (kontakte.next())
    combo->addItem(kontakte.value(1).toString(), kontakte.value(0).toInt());
  combo->setCurrentIndex(0);
}

QDate TeTransferMailForm::Spielwoche() const
{
  return fSpielwoche ? fSpielwoche() : QDate();
}

// The same week and contact give the same path, so a repeated run targets the same file; contact
// 12 gives a name ending in _12.xml.
QString TeTransferMailForm::DateiName(const QDate& spielwoche, int kontaktID)
{
  return QDir(GetUserTempFolder())
      .filePath(spielwoche.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') + QString::number(kontaktID)
                + QStringLiteral(".xml"));
}

void TeTransferMailForm::EMailButtonClick()
{
  if (!ETransferMailServices().EMailDialog) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return;
  }
  const QDate spielwoche = Spielwoche();
  if (!spielwoche.isValid()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie eine Spielwoche."));
    return;
  }
  QStringList ohneEinsaetze;
  // Turns true only when Versenden returns false, so the answer that ends the whole run also
  // suppresses the list of contacts without engagements.
  bool beendet = false;
  // an error ends the run; what was sent before stays sent
  RunStep([&] { beendet = !Versenden(spielwoche, ohneEinsaetze); });
  if (!beendet && !ohneEinsaetze.isEmpty())
    noxFormServices().ShowMessage(QStringLiteral("Keine Einsätze gefunden für:\r\n\r\n")
                                  + ohneEinsaetze.join(QStringLiteral("\r\n")));
}

bool TeTransferMailForm::Versenden(const QDate& spielwoche, QStringList& ohneEinsaetze)
{
  TnoxGlobals& session = *noxGlobals;
  const int firma = ActiveFirmaID(session);
  QString konto;
  QString signatur;
  // Without a settings row, account and signature stay empty and the run goes on.
  QSqlQuery einstellungen = session.Run(
      QStringLiteral("SELECT EMailKonto, EMailSignature FROM qryEMailSettings WHERE VerleihID = ?"), {firma});
  if (einstellungen.next()) {
    konto = einstellungen.value(0).toString();
    signatur = einstellungen.value(1).toString();
  }
  // Reset for each run, or an earlier answer AlleSenden would send this run's mails unseen.
  fModalResultSendMail = TeTransferMailAntwort::Senden;

  QList<int> kontakte;
  QStringList texte;
  const QComboBox* combo = fUi->KontaktComboBox;
  const bool alle = combo->currentIndex() <= 0;
  // With index 3 chosen the loop runs from 3 to below 4, one entry. With index 0 or no selection
  // it covers the whole list, and the id check drops the first entry.
  for (int i = alle ? 0 : combo->currentIndex(); i < (alle ? combo->count() : combo->currentIndex() + 1); ++i)
    if (combo->itemData(i).toInt() > 0) {
      kontakte << combo->itemData(i).toInt();
      texte << combo->itemText(i);
    }

  const QString woche = spielwoche.toString(QStringLiteral("dd.MM.yyyy"));
  // The folder has to exist before CreateETransfer is given a path in it.
  QDir().mkpath(GetUserTempFolder());
  for (qsizetype k = 0; k < kontakte.size(); ++k) {
    const int kontaktID = kontakte[k];
    const QString datei = DateiName(spielwoche, kontaktID);
    const QString where = QStringLiteral(" WHERE Spielwoche = ") + SQLDate(spielwoche)
                          + QStringLiteral(" AND BetreiberID IN (SELECT BetreiberID FROM Betreiber "
                                           "WHERE DispoExternKontaktID = ")
                          + QString::number(kontaktID) + QStringLiteral(") ");
    QString liste;
    // A contact without a file gets no mail; its text sits under the same index k because both
    // lists are filled together.
    if (!CreateETransfer(session, where, datei, liste)) {
      ohneEinsaetze << texte[k];
      continue;
    }
    TeTransferMail mail;
    QSqlQuery adressen =
        session.Run(QStringLiteral("SELECT EMail, EMailCC, EMailBCC FROM Kontakt WHERE KontaktID = ?"), {kontaktID});
    if (adressen.next()) {
      mail.To = adressen.value(0).toString();
      mail.CC = adressen.value(1).toString();
      mail.BCC = adressen.value(2).toString();
    }
    mail.Versender = QStringLiteral("Diese Nachricht wird über den E-Mail-Server von <b>") + konto
                     + QStringLiteral("</b> versendet");
    mail.Subject = QStringLiteral("eTransfer Datei für Spielwoche ") + woche;
    mail.Body = QStringLiteral("Diese Datei enthält folgende TBs:\r\n\r\n") + liste + QStringLiteral("\r\n") + signatur;
    mail.Anhang = datei;
    // Once given, AlleSenden is kept, so the remaining mails skip the dialog and go out as built
    // above. Abbruch skips just this contact, and the next one brings up the dialog again.
    if (fModalResultSendMail != TeTransferMailAntwort::AlleSenden)
      fModalResultSendMail = ETransferMailServices().EMailDialog(mail, this);
    if (fModalResultSendMail == TeTransferMailAntwort::AlleAbbrechen)
      return false;
    if (fModalResultSendMail == TeTransferMailAntwort::Abbruch)
      continue;
    // Lives until the end of this pass, so the wait cursor is gone before the next dialog opens.
    TnoxWaitCursor sanduhr;
    // the mail routine reports its own failures
    SendVerleihMail(firma, mail.To, mail.CC, mail.BCC, mail.Subject, mail.Body, datei, false);
  }
  return true;
}
