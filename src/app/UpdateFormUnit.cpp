/*
 * Shows two marked-up texts and two links read from the program settings. SetInfo converts the
 * texts to rich text for the labels, and InfoText turns the label contents back into plain text,
 * so the labels are the only place where the texts are kept.
 */
#include "app/UpdateFormUnit.h"

#include "framework/controls/TnoxMiniHtml.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_UpdateForm.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QTextDocument>

namespace {

// The captured digits move into the FONT tag and case is ignored: "<SIZE=12>Neu</size>" becomes
// "<FONT size="12">Neu</FONT>" before the mini-HTML converts it.
QString RichText(const QString& text)
{
  // The stored texts size their parts with <size=n>; the mini-HTML does that with <FONT size>.
  static const QRegularExpression kSize(QStringLiteral("<size=(\\d+)>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kSizeEnd(QStringLiteral("</size>"), QRegularExpression::CaseInsensitiveOption);
  QString html = text;
  html.replace(kSize, QStringLiteral("<FONT size=\"\\1\">")).replace(kSizeEnd, QStringLiteral("</FONT>"));
  return TnoxMiniHtml::ToRichText(html);
}

// Parsing the text as a document drops the tags and resolves entities such as "&amp;".
QString PlainText(const QString& richText)
{
  QTextDocument document;
  document.setHtml(richText);
  return document.toPlainText();
}

void SetLink(QLabel* label, const QString& address)
{
  // The address is escaped because it stands both in the href attribute and in the visible text;
  // an empty one leaves the label blank.
  label->setText(address.isEmpty() ? QString() : QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { OpenDocument(link); });
}

} // namespace

TUpdateForm::TUpdateForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::UpdateForm>())
{
  fUi->setupUi(this);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  const QSettings settings = ProgramSettings();
  SetLink(fUi->LinkLabel, settings.value(QStringLiteral("Einstellungen/SetupURL")).toString());
  SetLink(fUi->Label1, settings.value(QStringLiteral("Einstellungen/VersionshistorieURL")).toString());
}

// Defined here, where Ui::UpdateForm is a complete type, as the unique_ptr needs that to delete
// it.
TUpdateForm::~TUpdateForm() = default;

void TUpdateForm::SetInfo(const QString& upper, const QString& lower)
{
  fUi->InfoLabel->setText(RichText(upper));
  fUi->InfoLabel2->setText(RichText(lower));
}

void TUpdateForm::SetButtonCaption(const QString& caption)
{
  fUi->OKButton->setText(caption);
}

QString TUpdateForm::InfoText() const
{
  return PlainText(fUi->InfoLabel->text()) + QLatin1Char('\n') + PlainText(fUi->InfoLabel2->text());
}

QString TUpdateForm::ButtonCaption() const
{
  return fUi->OKButton->text();
}
