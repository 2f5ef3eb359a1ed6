/*
 * Ties the new-user dialog together through one QAction: a change in an entry field runs the
 * password rule again, the rule sets the action's enabled state, and the OK button copies that
 * state and sends its clicks back through the action, which accepts the dialog. The password is
 * handed out trimmed, the same form the rule tested.
 */
#include "app/NeuenBenutzeranlegenForm.h"

#include "ui_NeuenBenutzeranlegenForm.h"

#include <QtGui/QAction>

#include <algorithm>

TNeuenBenutzeranlegenForm::TNeuenBenutzeranlegenForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::NeuenBenutzeranlegenForm>()), fOKAction(new QAction(this))
{
  ui->setupUi(this);
  fOKAction->setObjectName(QStringLiteral("OKAction"));
  fOKAction->setText(ui->OKButton->text());
  connect(fOKAction, &QAction::changed, this, [this] { ui->OKButton->setEnabled(fOKAction->isEnabled()); });
  connect(fOKAction, &QAction::triggered, this, &QDialog::accept);
  connect(ui->OKButton, &QPushButton::clicked, fOKAction, &QAction::trigger);
  for (QLineEdit* edit : {ui->NameEdit, ui->PasswortEdit1, ui->PasswortEdit2})
    connect(edit, &QLineEdit::textChanged, this, &TNeuenBenutzeranlegenForm::ActionList1Update);
  // No text has changed yet, so the first state is set here. It has to follow the connections
  // above, or the button would miss the action's change to disabled.
  ActionList1Update();
}

TNeuenBenutzeranlegenForm::~TNeuenBenutzeranlegenForm() = default;

bool TNeuenBenutzeranlegenForm::PasswortRegelErfuellt(const QString& passwort1, const QString& passwort2)
{
  const QString p1 = passwort1.trimmed();
  const QString p2 = passwort2.trimmed();
  // Length counts after trimming: " abc123" and "abc123" pass, while "abc12 " shrinks to 5
  // characters and fails.
  if (p1.size() != 6 || p2.size() != 6 || p1 != p2)
    return false;
  // Compared by range rather than QChar::isDigit, which would also accept digits of other scripts.
  return std::any_of(p1.begin(), p1.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString TNeuenBenutzeranlegenForm::Name() const
{
  return ui->NameEdit->text().trimmed();
}

QString TNeuenBenutzeranlegenForm::Passwort() const
{
  return ui->PasswortEdit1->text().trimmed();
}

QLineEdit* TNeuenBenutzeranlegenForm::NameEdit() const
{
  return ui->NameEdit;
}

QLineEdit* TNeuenBenutzeranlegenForm::PasswortEdit1() const
{
  return ui->PasswortEdit1;
}

QLineEdit* TNeuenBenutzeranlegenForm::PasswortEdit2() const
{
  return ui->PasswortEdit2;
}

QPushButton* TNeuenBenutzeranlegenForm::OKButton() const
{
  return ui->OKButton;
}

void TNeuenBenutzeranlegenForm::ActionList1Update()
{
  fOKAction->setEnabled(PasswortRegelErfuellt(ui->PasswortEdit1->text(), ui->PasswortEdit2->text()));
}
