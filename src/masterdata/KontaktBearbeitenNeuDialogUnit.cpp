/*
 * Turns a button, a link in the question text or a cancelled dialog into one of three answers.
 * Frage is the way in: it answers at once where no question is needed, otherwise it sets
 * KontaktID, runs the dialog and lets Antwort translate the result code. Showing the dialog fills
 * the grid for KontaktID by way of a temporary table, so the key must be set before that.
 */
#include "masterdata/KontaktBearbeitenNeuDialogUnit.h"

#include "framework/forms/noxRunStep.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "masterdata/KontaktUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"

#include "ui_KontaktBearbeitenNeuDialog.h"

#include <QtGui/QShowEvent>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

namespace {

// Codes for done(). They start at 1 to stay clear of QDialog::Rejected, which is 0 and must come
// out as Abbrechen.
enum TErgebnis { ErgebnisBearbeiten = 1, ErgebnisNeu = 2 };

} // namespace

// CustomizeWindowHint drops the default window decorations and only the title is asked for again,
// so the window has no close button of its own.
TKontaktBearbeitenNeuDialog::TKontaktBearbeitenNeuDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fUi(std::make_unique<Ui::KontaktBearbeitenNeuDialog>())
{
  fUi->setupUi(this);
  fUi->KontaktGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Wheel events over the rows go to the viewport, not to the table, so the filter has to sit
  // there.
  fUi->KontaktGrid->viewport()->installEventFilter(this);
  connect(fUi->BearbeitenButton, &QPushButton::clicked, this, [this] { BearbeitenButtonClick(); });
  connect(fUi->NeuButton, &QPushButton::clicked, this, [this] { NeuButtonClick(); });
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->FrageLabel, &QLabel::linkActivated, this, [this](const QString& link) { LinkActivated(link); });
}

TKontaktBearbeitenNeuDialog::~TKontaktBearbeitenNeuDialog() = default;

QTableWidget* TKontaktBearbeitenNeuDialog::KontaktGrid() const
{
  return fUi->KontaktGrid;
}

QLabel* TKontaktBearbeitenNeuDialog::FrageLabel() const
{
  return fUi->FrageLabel;
}

QCheckBox* TKontaktBearbeitenNeuDialog::NichtMehrAnzeigenCheckBox() const
{
  return fUi->NichtMehrAnzeigenCheckBox;
}

QPushButton* TKontaktBearbeitenNeuDialog::BearbeitenButton() const
{
  return fUi->BearbeitenButton;
}

QPushButton* TKontaktBearbeitenNeuDialog::NeuButton() const
{
  return fUi->NeuButton;
}

QPushButton* TKontaktBearbeitenNeuDialog::AbbrechenButton() const
{
  return fUi->AbbrechenButton;
}

// Anything but the two codes counts as Abbrechen, including Escape and a dialog that was never
// run.
TnoxAntwort TKontaktBearbeitenNeuDialog::Antwort() const
{
  switch (result()) {
  case ErgebnisBearbeiten: return TnoxAntwort::Ja;
  case ErgebnisNeu: return TnoxAntwort::Nein;
  default: return TnoxAntwort::Abbrechen;
  }
}

// A key of 0 or less also gives Ja without a question, so callers must be ready for Ja without a
// contact to edit.
TnoxAntwort TKontaktBearbeitenNeuDialog::Frage(int aKontaktID, QWidget* parent)
{
  if (aKontaktID <= 0 || !KontaktIstGemeinsam(aKontaktID) || KontaktOhneFrageBearbeiten(aKontaktID))
    return TnoxAntwort::Ja;
  TKontaktBearbeitenNeuDialog dialog(parent);
  dialog.KontaktID = aKontaktID;
  dialog.exec();
  return dialog.Antwort();
}

void TKontaktBearbeitenNeuDialog::BearbeitenButtonClick()
{
  // Leaving the box clear stores -1 and so forgets a contact remembered earlier; NeuButtonClick
  // leaves the memory as it is.
  if (noxGlobals)
    KontaktMerk().MerkBearbeitenKontaktID = fUi->NichtMehrAnzeigenCheckBox->isChecked() ? KontaktID : -1;
  done(ErgebnisBearbeiten);
}

void TKontaktBearbeitenNeuDialog::NeuButtonClick()
{
  done(ErgebnisNeu);
}

// The link targets in the label's text must match these two words exactly; any other link does
// nothing.
void TKontaktBearbeitenNeuDialog::LinkActivated(const QString& link)
{
  if (link == QLatin1String("Bearbeiten"))
    BearbeitenButtonClick();
  else if (link == QLatin1String("Neu"))
    NeuButtonClick();
}

void TKontaktBearbeitenNeuDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored;
  // they must not move the focus or load the list again.
  if (event->spontaneous())
    return;
  fUi->BearbeitenButton->setFocus();
  RunStep([&] { LoadVerwendung(); });
}

void TKontaktBearbeitenNeuDialog::LoadVerwendung()
{
  QTableWidget* grid = fUi->KontaktGrid;
  grid->setRowCount(0);
  // Must run before the SELECT, which reads the table filled here.
  CreateKontaktFunktionWoBinIchTempTable(KontaktID, KontaktWoBinIchFormTable);
  QSqlQuery rows = noxGlobals->Run(
      QStringLiteral("SELECT Bezeichnung, Funktion FROM %1 ORDER BY Bezeichnung").arg(KontaktWoBinIchFormTable));
  while (rows.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0, new QTableWidgetItem(rows.value(0).toString()));
    grid->setItem(row, 1, new QTableWidgetItem(rows.value(1).toString()));
  }
  grid->resizeRowsToContents();
}

// One row per notch of the wheel, however the desktop sets its scrolling.
bool TKontaktBearbeitenNeuDialog::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != fUi->KontaktGrid->viewport() || event->type() != QEvent::Wheel)
    return QDialog::eventFilter(watched, event);
  // Qt reports 120 per notch, positive away from the user: 240 gives 2 and moves the bar two steps
  // up, -120 gives -1 and moves it one step down. setValue keeps the bar within its range.
  const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
  QScrollBar* bar = fUi->KontaktGrid->verticalScrollBar();
  bar->setValue(bar->value() - notches);
  // Marks the event as handled; otherwise the table would scroll a second time by the desktop's
  // setting.
  return true;
}
