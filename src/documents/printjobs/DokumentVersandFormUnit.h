#pragma once
// "Dokumente zusammenfassen und speichern": the stored documents of all engagements of the
// engagement window's filter, to look at, choose and save joined into one PDF. Only printed
// documents are listed (their stored PDF is the document of record); dunning letters, which carry
// an operator's key where the others carry the engagement, are never taken.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QPdfDocument;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace Ui {
class DokumentVersandForm;
}

// One stored document of the list.
struct TDokumentData
{
  QString ID; // the job's TBDruckID
  int Art = 0;
  QString Name;       // ReTBAnzeige: the invoice or booking display
  QString Druckdatum; // "dd.MM.yyyy hh:mm:ss"
  QString Filename;   // the local copy of the stored PDF
};

// The enumeration name of a kind of document ("TBgross", "TBklein", ...).
QString DruckartName(int art);

// The statement of the documents of the engagements `einsatzSQLWhere` selects (a WHERE clause on
// qryEinsatz, with or without the word WHERE, or empty for all): printed, not dunning letters.
QString DokumentVersandSQL(const QString& einsatzSQLWhere);

class TDokumentVersandForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  enum TFilter { FilterAlle, FilterTBs, FilterRechnungen, FilterTerminaenderungen, FilterStornos };

  explicit TDokumentVersandForm(QWidget* parent = nullptr);
  ~TDokumentVersandForm() override;

  QString EinsatzSQLWhere;

  // Reads the documents of the filter (done when the dialog is shown); false after a message when
  // the filter selects no engagement or the database failed.
  bool LadeDokumente();
  const QList<TDokumentData>& Dokumente() const { return FDokumentList; }

  void FilterRadioGroupClick();
  void DokumentListViewClick(QTreeWidgetItem* item);
  void DokumentListViewItemChecked(QTreeWidgetItem* item);
  void SelectAllButtonClick();
  void SelectNoneButtonClick();
  void SendenButtonClick();

  TFilter Filter() const;
  void SetFilter(TFilter filter);
  QTreeWidget* DokumentListView() const;
  QPdfDocument* PDFDocument() const { return fPdf; }
  QPushButton* SendenButton() const;

  // The target of the joined file (empty when cancelled), and opening a file with the desktop's
  // program; tests put in their own.
  std::function<QString()> SaveFileName;
  std::function<void(const QString& path)> OpenFile;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FillList();
  void SetAllChecked(bool checked);
  static bool PassesFilter(int art, TFilter filter);

  std::unique_ptr<Ui::DokumentVersandForm> fUi;
  QPdfDocument* fPdf = nullptr;
  QList<TDokumentData> FDokumentList;
  bool ControlsIgnoreChange = false;
  bool fGeladen = false;
};

// Opens the dialog modally for the engagements of the filter; an empty selection gets a message.
void ShowDokumentVersandForm(const QString& einsatzSQLWhere, QWidget* parent);
