/*
 * Shows a job-log entry in a dialog whose widgets are built once in the constructor and filled
 * from fLog whenever the dialog is made visible. The caller sets fLog before that and keeps the
 * entry alive while the dialog may read it. The line view starts hidden and is revealed by its
 * button.
 */
#include "framework/joblog/ProtokollMessageDialog.h"

#include "framework/db/ProtokollClassUnit.h"

#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

TProtokollMessageDialog::TProtokollMessageDialog(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Info"));
  TitelLabel = new QLabel(this);
  TitelLabel->setObjectName(QStringLiteral("TitelLabel"));
  // Created without a parent because setWidget below hands the label to the scroll area, which
  // then owns it.
  MeldungLabel = new QLabel;
  MeldungLabel->setObjectName(QStringLiteral("MeldungLabel"));
  MeldungLabel->setWordWrap(true);
  MeldungLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* meldung = new QScrollArea(this);
  meldung->setObjectName(QStringLiteral("MeldungScrollArea"));
  meldung->setFrameShape(QFrame::NoFrame);
  // Lets the label follow the width of the scroll area, so the word wrap adapts when the window is
  // resized.
  meldung->setWidgetResizable(true);
  meldung->setWidget(MeldungLabel);
  ProtokollMemo = new QPlainTextEdit(this);
  ProtokollMemo->setObjectName(QStringLiteral("ProtokollMemo"));
  ProtokollMemo->setReadOnly(true);
  ProtokollMemo->setVisible(false);
  ProtokollButton = new QPushButton(QStringLiteral("Protokoll anzeigen"), this);
  ProtokollButton->setObjectName(QStringLiteral("ProtokollButton"));
  // Push buttons in a dialog are auto-default, so a focused one would take the Enter key; this
  // leaves Enter to OK.
  ProtokollButton->setAutoDefault(false);
  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(ProtokollButton, &QPushButton::clicked, this, [this] { ProtokollButtonClick(); });
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TitelLabel);
  layout->addWidget(meldung);
  // The stretch factor gives the spare height to the line view once it is visible.
  layout->addWidget(ProtokollMemo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ProtokollButton);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  layout->addLayout(buttons);
}

void TProtokollMessageDialog::setVisible(bool visible)
{
  // Without an entry the widgets keep their current texts. Hiding does not touch them either.
  if (visible && fLog) {
    TitelLabel->setText(fLog->Titel());
    MeldungLabel->setText(fLog->Meldung());
    ProtokollMemo->setPlainText(fLog->Text());
  }
  QDialog::setVisible(visible);
}

void TProtokollMessageDialog::ProtokollButtonClick()
{
  if (ProtokollMemo->isVisible())
    return;
  ProtokollMemo->setVisible(true);
  if (const QScreen* display = screen())
    resize(display->size().width() / 2, display->size().height() / 2);
  ProtokollButton->setVisible(false);
}
