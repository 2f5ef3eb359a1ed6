#pragma once
// The band report designer window: the canvas of the template being designed, the bands and
// objects to add, the fields of the session's datasets, the properties of the chosen band or object
// and a preview that the report engine paints over the real datasets. "Speichern" writes the
// dialog's working report file; closing the window saves unsaved changes there too. Only
// administrators (or the users the host names, see TReportDesignerData::Restricted) may load another
// template into it or save it under another name.
//
//   TReportDesignerForm form(parent);
//   form.SetData(data);                 // the datasets of the host (see TReportDesignerData)
//   form.LoadFile(path, templatedir);   // raises EReportError when the file cannot be read
//   form.exec();

#include "platform/report/ReportDesignerModel.h"

#include <QtCore/QList>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class ReportDesignerForm;
}

class TReport;
class TReportDesignerScene;
class TReportObjectItem;
class QTreeWidgetItem;

class TReportDesignerForm : public QDialog
{
  Q_OBJECT

public:
  explicit TReportDesignerForm(QWidget* parent = nullptr);
  ~TReportDesignerForm() override;

  // The host's data; its Restricted, when given, replaces the administrator rule.
  void SetData(TReportDesignerData data);
  // Opens the working report file (a file that does not exist yet gives an empty page);
  // EReportError when it cannot be read. `templateDir` is where "Laden..." starts.
  void LoadFile(const QString& fileName, const QString& templateDir);

  Ui::ReportDesignerForm* Panel() const { return fUi.get(); }
  TReportDesignerScene& Scene() const { return *fScene; }
  const QString& FileName() const { return fFileName; }
  // Whether "Speichern" (or closing with changes) wrote the working file.
  bool Saved() const { return fSaved; }
  // Whether loading and saving other files is held back (every user who is not an administrator).
  bool Restricted() const { return fRestricted; }

  // File choosers of "Laden..." and "Speichern unter..." (tests replace them); empty: cancelled.
  std::function<QString(QWidget* parent, const QString& folder)> ChooseOpenFile;
  std::function<QString(QWidget* parent, const QString& folder)> ChooseSaveFile;
  // The picture file of "Bild laden..." (tests replace it); empty: cancelled.
  std::function<QString(QWidget* parent, const QString& folder)> ChooseImageFile;

  bool SpeichernClick();
  void LadenClick();
  void SpeichernUnterClick();
  void BandHinzufuegenClick();
  void BandEntfernenClick();
  void ObjektHinzufuegen(int kind);
  // Embeds a picture file into the chosen image object; a file that is no picture is refused.
  void BildLadenClick();
  void FeldEinfuegen(const QString& expression);
  void ObjektUebernehmenClick();
  void BandUebernehmenClick();
  // Renders the preview of the current page; false with the reason shown in the pane.
  bool VorschauAktualisieren();
  // The expression a field item of the field list stands for ("[Query."Name"]").
  static QString FieldExpression(const QString& dataset, const QString& field);

  // Closing ("Schließen", Esc, the window's close box) saves unsaved changes into the working file;
  // the window stays open when that fails.
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void SetRestricted(bool restricted);
  void FillFields();
  void ShowCurrent();
  void ShowGeometry();
  void ShowPreviewPage();
  void VorschauBreite(bool vorschau);
  TReportObjectItem* SingleSelection() const;
  bool SaveOnClose();

  std::unique_ptr<Ui::ReportDesignerForm> fUi;
  TReportDesignerScene* fScene;
  TReportDesignerData fData;
  QString fFileName;
  QString fTemplateDir;
  bool fSaved = false;
  bool fRestricted = true;
  std::unique_ptr<TReport> fPreview;
  QTimer fPreviewTimer;
  QList<int> fSplitterSizes; // the panes' widths before the preview widened its own
};
