#pragma once
// "Vorschau": the rows of the running definition's statement in a read-only grid before its outputs
// are written, with the time the statement took. "Export" lets the run go on, "Abbruch" ends it
// without output, "Zwischenablage" puts the grid on the clipboard. Floating-point values show two
// decimals, dates in German order.
//
//   InstallPreviewForm();   // the query engine's preview step

#include "framework/forms/noxBasisForm.h"

#include <memory>

class QAbstractItemModel;
struct TGRIMExportRows;
namespace Ui {
class PreviewForm;
}

class TPreviewForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  // Shows `rows`, which must outlive the window.
  explicit TPreviewForm(const TGRIMExportRows& rows, QWidget* parent = nullptr);
  ~TPreviewForm() override;

  // The time the statement took, in milliseconds; shown as "hh:mm:ss.zzz".
  void SetTimeElapsed(qint64 milliseconds);
  // The text of the elapsed time ("00:01:02.345"), also for spans of a day and more.
  static QString TimeElapsedText(qint64 milliseconds);

  // "Zwischenablage": the column names, then every row as shown, cells separated by tabs.
  void ZwischenablageButtonClick();
  QString GridText() const;

  QAbstractItemModel* Model() const;
  Ui::PreviewForm& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  std::unique_ptr<Ui::PreviewForm> fUi;
  bool fPlaced = false;
};

// Registers the preview as the query engine's preview step (TGRIMSteps::ExecutePreview).
void InstallPreviewForm();
