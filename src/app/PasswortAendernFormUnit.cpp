/*
 * Changes the password of the login the session runs under. Each round of PasswortAendern opens a
 * fresh dialog, whose OK button follows the password rule, then proves the old password, builds
 * the verifier on the client and has the server alter the role. A database error starts another
 * round, while cancelling or any other failure ends with false. PasswortAendern needs noxGlobals
 * to be set; the dialog alone also works without it.
 */
#include "app/PasswortAendernFormUnit.h"

#include "app/LoginUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/VerleihDataUnit.h"

#include "ui_PasswortAendernForm.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <libpq-fe.h>

#include <algorithm>

TPasswortAendernForm::TPasswortAendernForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::PasswortAendernForm>())
{
  fUi->setupUi(this);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->Edit1, &QLineEdit::textChanged, this, &TPasswortAendernForm::UpdateOK);
  connect(fUi->Edit2, &QLineEdit::textChanged, this, &TPasswortAendernForm::UpdateOK);
  UpdateOK();
}

TPasswortAendernForm::~TPasswortAendernForm() = default;

// With superuser set, "abcdef" is enough. Otherwise "abcdefg1" passes, "abcdefgh" fails for want
// of a digit and "abcdef1" for its 7 characters.
bool TPasswortAendernForm::PasswortGueltig(const QString& passwort, const QString& bestaetigung, bool superuser)
{
  const QString a = passwort.trimmed();
  if (a != bestaetigung.trimmed())
    return false;
  if (superuser)
    return a.size() >= 6;
  const bool digit =
      std::any_of(a.begin(), a.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  return a.size() >= 8 && digit;
}

QString TPasswortAendernForm::Passwort() const
{
  return fUi->Edit1->text().trimmed();
}

void TPasswortAendernForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  fUi->Edit1->setFocus();
}

void TPasswortAendernForm::UpdateOK()
{
  // Without session globals the login counts as an ordinary one, so the stricter rule applies.
  const bool superuser =
      noxGlobals && noxGlobals->Username().compare(QStringLiteral("postgres"), Qt::CaseInsensitive) == 0;
  fUi->OKButton->setEnabled(PasswortGueltig(fUi->Edit1->text(), fUi->Edit2->text(), superuser));
}

bool PasswortAendern(TVerleihData& data)
{
  TnoxGlobals& session = *noxGlobals;
  const bool hosted = (session.ZRDatacenter() || session.ZRDemo())
                      && data.fUserName.compare(QStringLiteral("postgres"), Qt::CaseInsensitive) != 0;
  for (;;) {
    TPasswortAendernForm form(QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
      return false;
    // The suffix is added after the dialog's check, so the rule covers only the typed part and the
    // role's real password is longer than what the user entered.
    const QString passwort = form.Passwort() + (hosted ? kHostedPasswordSuffix : QString());
    // the server's refusal (the old password no longer valid, the new one against its rules) is
    // shown, and the dialog opens again
    bool abgewiesen = false;
    const bool geaendert = RunStep([&] {
      try {
        // PostgreSQL has no clause for the old password: a second connection proves it.
        const QSqlDatabase& connection = session.Connection();
        // The second connection repeats the session's own parameters, including the password it
        // was opened with. It runs before the role is altered, so a refusal here leaves the old
        // password in force.
        TnoxConnectionParams params;
        params.Host = connection.hostName();
        params.Port = connection.port();
        params.Database = connection.databaseName();
        params.User = connection.userName();
        params.Password = connection.password();
        params.ComputerName = session.Computername();
        CheckConnection(params);

        const QByteArray clear = passwort.toUtf8();
        const QByteArray user = connection.userName().toUtf8();
        // The algorithm is named explicitly, so libpq need not ask the server for its setting. The
        // result is allocated by libpq; null means failure, with the reason in the connection's
        // error message.
        char* verifier =
            PQencryptPasswordConn(session.PgConnection(), clear.constData(), user.constData(), "scram-sha-256");
        if (!verifier)
          throw ENoxError(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden: ")
                          + QString::fromUtf8(PQerrorMessage(session.PgConnection())).trimmed());
        // The text is copied first, because the buffer is gone after PQfreemem.
        const QString text = QString::fromUtf8(verifier);
        PQfreemem(verifier);
        session.Run(
            ExecSQLString(QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', session_user, ?::text)"), {text}));
      } catch (const ENoxDatabaseError& error) {
        // Set before the rethrow, since after RunStep only this flag tells a database error from
        // other failures, such as a missing verifier.
        abgewiesen = true;
        throw ENoxError(LoginRefusalText(error.SqlState(), error.ServerText(), session.Connection().databaseName()));
      }
    });
    if (geaendert) {
      noxFormServices().ShowMessage(QStringLiteral("Das Passwort wurde erfolgreich geändert\r\nBitte starten Sie "
                                                   "Mirandol erneut."));
      return true;
    }
    if (!abgewiesen)
      return false;
  }
}
