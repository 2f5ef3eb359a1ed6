#pragma once
// The program's own PDF viewer: shows one file modally, with saving a copy, printing and zoom, and
// remembers its position and size.

#include <QtWidgets/QDialog>

#include <memory>

// What became of the prints the user started in a viewer: none started, at least one handed to the
// spooler, or only refused ones (the viewer said why). ShowPDF also answers Fehlgeschlagen for a
// file the viewer could not show.
enum class TPDFDruck { Keiner, Gedruckt, Fehlgeschlagen };

class QAction;
class QMenuBar;
class QPdfDocument;
namespace Ui {
class PDFViewerForm;
}

class TPDFViewerForm : public QDialog
{
  Q_OBJECT

public:
  explicit TPDFViewerForm(QWidget* parent = nullptr);
  ~TPDFViewerForm() override;

  QString Filename() const { return fFilename; }
  void SetFilename(const QString& fileName) { fFilename = fileName; }
  // Loads Filename; raises ENoxError when the file cannot be read as a PDF.
  void LoadDocument();
  // Takes the remembered position and size, then shows the document modally.
  int ShowModal();
  QPdfDocument* Document() const { return fDocument; }
  // The outcome of the prints started in this viewer so far.
  TPDFDruck Druck() const;

  QAction* SpeichernUnterMenu = nullptr;
  QAction* DruckenMenu = nullptr;
  QAction* SchliessenMenu = nullptr;
  QAction* ZoomInMenu = nullptr;
  QAction* ZoomOutMenu = nullptr;

public Q_SLOTS:
  void done(int result) override;

private Q_SLOTS:
  void SpeichernUnterMenuClick();
  void DruckenMenuClick();
  void SchliessenMenuClick();
  void ZoomInMenuClick();
  void ZoomOutMenuClick();

private:
  void BuildMenu();
  void Zoom(double factor);

  std::unique_ptr<Ui::PDFViewerForm> ui;
  QPdfDocument* fDocument = nullptr;
  QMenuBar* fMenuBar = nullptr;
  QString fFilename;
  bool fGedruckt = false;
  bool fDruckFehler = false;
};
