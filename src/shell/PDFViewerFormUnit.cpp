/*
 * Shows a PDF in a modal dialog and lets the user save, print and zoom it. The caller sets the
 * file name, calls LoadDocument and then ShowModal, and can ask Druck afterwards how printing
 * went. Saving and printing work on the file named by fFilename, not on the loaded document, so
 * that file has to stay in place while the viewer is open. Menu entries and the close button lead
 * to the slots, and closing passes through done, which stores the geometry.
 */
#include "shell/PDFViewerFormUnit.h"

#include "framework/forms/noxFormPosition.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "ui_PDFViewerForm.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtPdf/QPdfDocument>
#include <QtPdfWidgets/QPdfView>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>

#include <cups/cups.h>

namespace {
// Stores and restores the geometry; both calls must use the same name or the position is not found
// again.
const QString FormName = QStringLiteral("PDFViewerForm");
constexpr double ZoomStep = 1.25;
} // namespace

TPDFViewerForm::TPDFViewerForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PDFViewerForm>())
{
  ui->setupUi(this);
  // The view is attached while the document is still empty; LoadDocument fills the same object
  // later. The dialog owns it as its parent.
  fDocument = new QPdfDocument(this);
  ui->PDFView->setDocument(fDocument);
  ui->PDFView->setPageMode(QPdfView::PageMode::MultiPage);
  ui->PDFView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  BuildMenu();
  connect(ui->Panel1, &QPushButton::clicked, this, &TPDFViewerForm::SchliessenMenuClick);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TPDFViewerForm::~TPDFViewerForm() = default;

void TPDFViewerForm::BuildMenu()
{
  fMenuBar = new QMenuBar(this);
  QMenu* datei = fMenuBar->addMenu(QStringLiteral("Datei"));
  SpeichernUnterMenu =
      datei->addAction(QStringLiteral("Speichern unter..."), this, &TPDFViewerForm::SpeichernUnterMenuClick);
  DruckenMenu = datei->addAction(QStringLiteral("Drucken"), this, &TPDFViewerForm::DruckenMenuClick);
  DruckenMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  SchliessenMenu = datei->addAction(QStringLiteral("Schließen"), this, &TPDFViewerForm::SchliessenMenuClick);
  SchliessenMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* anzeige = fMenuBar->addMenu(QStringLiteral("Anzeige"));
  ZoomInMenu = anzeige->addAction(QStringLiteral("Zoom In"), this, &TPDFViewerForm::ZoomInMenuClick);
  ZoomInMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
  ZoomOutMenu = anzeige->addAction(QStringLiteral("Zoom Out"), this, &TPDFViewerForm::ZoomOutMenuClick);
  ZoomOutMenu->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)));
  // The layout comes from setupUi, so the menu can be built only after it.
  layout()->setMenuBar(fMenuBar);
}

void TPDFViewerForm::LoadDocument()
{
  const QPdfDocument::Error error = fDocument->load(fFilename);
  if (error != QPdfDocument::Error::None)
    throw ENoxError(QStringLiteral("Die Datei %1 konnte nicht als PDF geöffnet werden.").arg(fFilename));
}

int TPDFViewerForm::ShowModal()
{
  RestoreFormGeometry(*this, FormName);
  return exec();
}

void TPDFViewerForm::done(int result)
{
  // Escape, the window's close box and the close button all end in done, so the geometry is stored
  // whichever way the user leaves.
  StoreFormGeometry(*this, FormName);
  QDialog::done(result);
}

void TPDFViewerForm::SpeichernUnterMenuClick()
{
  QFileDialog dialog(this, QStringLiteral("Speichern unter"), FileDialogFolder(),
                     QStringLiteral("PDF Dateien (*.pdf)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.selectFile(QFileInfo(fFilename).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString target = dialog.selectedFiles().constFirst();
  // Choosing the shown file itself leaves nothing to do, and stopping here keeps it from being
  // removed and replaced under the open viewer.
  if (QFileInfo(target).absoluteFilePath() == QFileInfo(fFilename).absoluteFilePath())
    return;
  // The dialog asked before overwriting; the old file gives way only once the copy can be made.
  const QString partial = target + QStringLiteral(".part");
  // QFile::copy refuses to overwrite, so a partial file left by an earlier attempt would make the
  // copy fail.
  QFile::remove(partial);
  const bool copied = QFile::copy(fFilename, partial);
  // The conditions run in order and stop at the first failure: a failed copy leaves the old target
  // untouched. The target must be gone before the rename, which does not overwrite either.
  if (!copied || (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
    QFile::remove(partial);
    QMessageBox::warning(this, QStringLiteral("Fehler"),
                         QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.").arg(target));
  }
}

// Printing goes to the default printer of the CUPS spooler, which renders the PDF itself; copies
// come out collated.
void TPDFViewerForm::DruckenMenuClick()
{
  const char* printer = cupsGetDefault();
  if (!printer) {
    fDruckFehler = true;
    QMessageBox::warning(this, QStringLiteral("Fehler"), QStringLiteral("Es ist kein Standarddrucker eingerichtet."));
    return;
  }
  cups_option_t* options = nullptr;
  // cupsAddOption grows the array and returns the new count, so the count and the pointer have to
  // be carried from call to call, starting with 0 and null.
  int count = cupsAddOption("multiple-document-handling", "separate-documents-collated-copies", 0, &options);
  count = cupsAddOption("Collate", "True", count, &options);
  // Both byte arrays are kept in variables because the pointers handed to CUPS must stay valid
  // during the call.
  const QByteArray file = QFile::encodeName(fFilename);
  const QByteArray title = QFileInfo(fFilename).fileName().toUtf8();
  // CUPS returns the job's number, or 0 on failure. The options are freed before the result is
  // tested, so both outcomes release them.
  const int job = cupsPrintFile(printer, file.constData(), title.constData(), count, options);
  cupsFreeOptions(count, options);
  if (job != 0) {
    fGedruckt = true;
    return;
  }
  fDruckFehler = true;
  QMessageBox::warning(
      this, QStringLiteral("Fehler"),
      QStringLiteral("Die Datei konnte nicht gedruckt werden: %1").arg(QString::fromUtf8(cupsLastErrorString())));
}

TPDFDruck TPDFViewerForm::Druck() const
{
  // One accepted print outweighs refused ones: a failure followed by a success gives Gedruckt. The
  // flags are not reset while the viewer lives.
  if (fGedruckt)
    return TPDFDruck::Gedruckt;
  return fDruckFehler ? TPDFDruck::Fehlgeschlagen : TPDFDruck::Keiner;
}

void TPDFViewerForm::SchliessenMenuClick()
{
  done(QDialog::Accepted);
}

void TPDFViewerForm::ZoomInMenuClick()
{
  Zoom(ZoomStep);
}

void TPDFViewerForm::ZoomOutMenuClick()
{
  Zoom(1.0 / ZoomStep);
}

void TPDFViewerForm::Zoom(double factor)
{
  // The view heeds the zoom factor only in Custom mode, so the first zoom ends fit-to-width. From
  // 1.0, two steps in give 1.25 and 1.5625; a step out multiplies by 0.8 and so undoes a step in.
  ui->PDFView->setZoomMode(QPdfView::ZoomMode::Custom);
  ui->PDFView->setZoomFactor(ui->PDFView->zoomFactor() * factor);
}
