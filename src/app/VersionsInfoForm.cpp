/*
 * Fetches a web page, cuts one article out of it and shows that, or an error text or a built-in
 * note in its place. Showing the window triggers LoadPage, which records in FOpenOK whether an
 * article was displayed; OKButtonClick reads that flag before it stores the program version.
 * ArticleHtml reports an unexpected page by throwing, and LoadPage turns the exception into the
 * error text.
 */
#include "app/VersionsInfoForm.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/http/HttpGet.h"
#include "shell/ShellFunctionsUnit.h"
#include "ui_VersionsInfoForm.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>

TVersionsInfoForm::TVersionsInfoForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::VersionsInfoForm>())
{
  fUi->setupUi(this);
  connect(OKButton(), &QPushButton::clicked, this, &TVersionsInfoForm::OKButtonClick);
}

TVersionsInfoForm::~TVersionsInfoForm() = default;

QString TVersionsInfoForm::PageUrl()
{
  // Trimmed, so that an address of blanks counts as none for both OpensAtStart and LoadPage.
  return ProgramSettings().value(QStringLiteral("Einstellungen/VersionsInfoURL")).toString().trimmed();
}

QString TVersionsInfoForm::ArticleHtml(const QString& page)
{
  // The capture is greedy and crosses line breaks: it runs to the last closing blockquote of the
  // page, so quotes nested inside the article do not cut it short. The opening tag must match as
  // written, apart from case.
  static const QRegularExpression block(
      QStringLiteral("<blockquote class=\"blogcontent restore floatcontainer\">(.*)<\\/blockquote>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = block.match(page);
  if (!match.hasMatch())
    throw ENoxError(QStringLiteral("Das Format des Infoartikels hat sich geändert. Bitte informieren Sie "
                                   "<a href=\"mailto:%1\">das Support Team des Mirandols</a>!")
                        .arg(SupportMailAddress()));
  return QStringLiteral("<b>Was gibt es Neues im Mirandol?</b><br><br>") + match.captured(1).trimmed();
}

QString TVersionsInfoForm::ErrorHtml(const QString& error)
{
  // The error goes in as HTML, which keeps the mail link in ArticleHtml's message a link.
  return QStringLiteral("<b>FEHLER!</b><br><br>Beim Zugriff auf das Internet ist ein Fehler aufgetreten:<br><br><b>")
         + error
         + QStringLiteral(
             "</b><br><br>Bitte informieren Sie Ihren Systemadministrator oder probieren Sie es später noch "
             "einmal!");
}

QString TVersionsInfoForm::OwnNoteHtml()
{
  // Without a session the version is empty, and the sentence naming it is left out.
  const QString version = noxGlobals ? noxGlobals->Version() : QString();
  return QStringLiteral("<b>Was gibt es Neues im Mirandol?</b><br><br>")
         + (version.isEmpty() ? QString() : QStringLiteral("Sie arbeiten mit Mirandol %1.<br><br>").arg(version))
         + QStringLiteral("Die Neuigkeiten jeder Version stehen auf einer Seite, deren Adresse Ihr "
                          "Systemadministrator in den Einstellungen (Einstellungen/VersionsInfoURL) eintragen kann. "
                          "Solange keine Adresse eingetragen ist, öffnet sich dieses Fenster beim Start nicht.");
}

void TVersionsInfoForm::LoadPage()
{
  // Reset on every load, so that an earlier success does not count for a load that fails or has no
  // address.
  FOpenOK = false;
  const QString url = PageUrl();
  // An address that was never set is no fault: the window shows the program's own note, and
  // there is nothing the user could stop from opening again.
  NichtmehrCheckBox()->setVisible(!url.isEmpty());
  if (url.isEmpty()) {
    HTMLText()->setHtml(OwnNoteHtml());
    return;
  }
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const THttpGetResult page = HttpGet(url);
    // Restored before the result is checked, so the throw for a failed fetch does not leave the
    // wait cursor on.
    QApplication::restoreOverrideCursor();
    if (!page.Ok)
      throw ENoxError(page.Error);
    HTMLText()->setHtml(ArticleHtml(QString::fromUtf8(page.Body)));
    // Reached only when ArticleHtml has found the article; a throw from it skips this line.
    FOpenOK = true;
  } catch (const ENoxError& error) {
    HTMLText()->setHtml(ErrorHtml(error.Message()));
  }
}

void TVersionsInfoForm::OKButtonClick()
{
  // The tick alone is not enough: after a failed load nothing is stored, so the user does not
  // silence news that was never shown.
  if (NichtmehrCheckBox()->isChecked() && FOpenOK && noxGlobals)
    ProgramSettings().setValue(QStringLiteral("lastinfoversion"), noxGlobals->Version());
  done(QDialog::Accepted);
}

// QDialog sends Escape and the window's close box here, so a ticked box counts then too and the
// result is Accepted. done() does not call reject(), hence no recursion.
void TVersionsInfoForm::reject()
{
  OKButtonClick();
}

void TVersionsInfoForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // A window given back by the window manager (after minimising) keeps its page.
  if (!event->spontaneous())
    LoadPage();
}

QTextBrowser* TVersionsInfoForm::HTMLText() const
{
  return fUi->HTMLText;
}

QCheckBox* TVersionsInfoForm::NichtmehrCheckBox() const
{
  return fUi->NichtmehrCheckBox;
}

QPushButton* TVersionsInfoForm::OKButton() const
{
  return fUi->OKButton;
}
