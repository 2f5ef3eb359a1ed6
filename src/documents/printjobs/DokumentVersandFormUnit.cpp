/*
 * Turns an engagement filter into a list of local PDF copies and joins the ticked ones into one
 * file. ShowDokumentVersandForm counts the engagements, hands the filter to the dialog and runs
 * it; the first show triggers LadeDokumente, which queries the jobs, downloads their PDFs to
 * temporary files and fills FDokumentList. The tree shows a filtered part of that list, and each
 * row stores its index into the list, so clicking, ticking and saving find the file whatever the
 * filter hides. ControlsIgnoreChange mutes the item signals while code changes the rows. The
 * destructor deletes the temporary copies.
 */
#include "documents/printjobs/DokumentVersandFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_DokumentVersandForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QShowEvent>
#include <QtPdf/QPdfDocument>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>

namespace {

// The engagement filter as a bare condition: the window hands over its WHERE clause.
QString Bedingung(const QString& einsatzSQLWhere)
{
  // "  where EinsatzID = 7 " becomes "EinsatzID = 7". An empty filter becomes "true", so that the
  // text can follow a WHERE in both statements that use it.
  QString bedingung = einsatzSQLWhere.trimmed();
  if (bedingung.startsWith(QStringLiteral("WHERE"), Qt::CaseInsensitive))
    bedingung = bedingung.mid(5).trimmed();
  return bedingung.isEmpty() ? QStringLiteral("true") : bedingung;
}

// The extension is swapped for .pdf, and a taken name gets a counter: "abc.tmp" gives "abc.pdf",
// then "abc-1.pdf". Nothing is created here, so the name has to be used before the next one is
// asked for.
QString NeueTempPdf()
{
  const QString temp = NewTempFileName();
  const QString stamm = temp.left(temp.lastIndexOf(QLatin1Char('.')));
  QString name = stamm + QStringLiteral(".pdf");
  for (int zaehler = 1; QFileInfo::exists(name); ++zaehler)
    name = stamm + QLatin1Char('-') + QString::number(zaehler) + QStringLiteral(".pdf");
  return name;
}

} // namespace

// The position in the array is the value of the kind, so the order is fixed: 8 gives "Rechnung". A
// value outside 0 to 11 comes back as its number, 14 as "14".
QString DruckartName(int art)
{
  static const char* const namen[] = {
      "TBgross",       "TBklein",  "Abrechnungskorrektur", "Terminaenderung", "Storno",        "Unbelegt5", "Festpreis",
      "Verzugszinsen", "Rechnung", "Schaetzrechnung",      "Mahnung",         "Stornorechnung"};
  return art >= 0 && art < int(std::size(namen)) ? QString::fromLatin1(namen[art]) : QString::number(art);
}

// LadeDokumente reads the columns by position, so their order here must match its value(0) to
// value(3). The condition is pasted in as text and has to be valid for qryEinsatz.
QString DokumentVersandSQL(const QString& einsatzSQLWhere)
{
  // dunning letters hold an operator's key in EinsatzID: they would match unrelated engagements
  return QStringLiteral("SELECT q.ReTBAnzeige AS Anzeige, d.TBDruckID, d.Art, d.Datum "
                        "FROM TBDruck d INNER JOIN qryTBDruck q ON d.TBDruckID = q.TBDruckID "
                        "WHERE d.Art <> 10 AND d.Datum IS NOT NULL "
                        "AND d.EinsatzID IN (SELECT EinsatzID FROM qryEinsatz WHERE ")
         + Bedingung(einsatzSQLWhere) + QStringLiteral(") ORDER BY d.TBDruckID");
}

TDokumentVersandForm::TDokumentVersandForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::DokumentVersandForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("DokumentVersandForm"));
  ScriptButton()->hide();
  fPdf = new QPdfDocument(this);
  fUi->PDFView->setDocument(fPdf);
  fUi->PDFView->setPageMode(QPdfView::PageMode::MultiPage);
  fUi->PDFView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  fUi->DokumentListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Changing the choice toggles two buttons, one off and one on. Reacting to the one switched on
  // rebuilds the list once.
  for (QRadioButton* radio :
       {fUi->AlleRadio, fUi->TBsRadio, fUi->RechnungenRadio, fUi->TerminaenderungenRadio, fUi->StornosRadio})
    connect(radio, &QRadioButton::toggled, this, [this](bool an) {
      if (an)
        FilterRadioGroupClick();
    });
  connect(fUi->DokumentListView, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { DokumentListViewClick(item); });
  // The signal also comes for changes made by code, which is why the handler looks at
  // ControlsIgnoreChange.
  connect(fUi->DokumentListView, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { DokumentListViewItemChecked(item); });
  connect(fUi->SelectAllButton, &QPushButton::clicked, this, &TDokumentVersandForm::SelectAllButtonClick);
  connect(fUi->SelectNoneButton, &QPushButton::clicked, this, &TDokumentVersandForm::SelectNoneButtonClick);
  connect(fUi->SendenButton, &QPushButton::clicked, this, &TDokumentVersandForm::SendenButtonClick);
  // An empty result means cancelled, and SendenButtonClick then stops without a message.
  SaveFileName = [this] {
    QFileDialog dialog(this, QString(), FileDialogFolder(), QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Adds the extension when the user types none: "Versand" is saved as "Versand.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // the question about an existing file is the dialog's own, with its answers
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().constFirst()
                                                                                   : QString();
  };
  OpenFile = [](const QString& path) { OpenDocument(path); };
  InitBasisForm();
}

TDokumentVersandForm::~TDokumentVersandForm()
{
  // The viewer may still hold one of the copies open, and Windows refuses to delete an open file.
  // As a child object fPdf would otherwise be closed only after this body.
  fPdf->close();
  for (const TDokumentData& dokument : FDokumentList)
    QFile::remove(dokument.Filename);
}

QTreeWidget* TDokumentVersandForm::DokumentListView() const
{
  return fUi->DokumentListView;
}

QPushButton* TDokumentVersandForm::SendenButton() const
{
  return fUi->SendenButton;
}

TDokumentVersandForm::TFilter TDokumentVersandForm::Filter() const
{
  if (fUi->TBsRadio->isChecked())
    return FilterTBs;
  if (fUi->RechnungenRadio->isChecked())
    return FilterRechnungen;
  if (fUi->TerminaenderungenRadio->isChecked())
    return FilterTerminaenderungen;
  if (fUi->StornosRadio->isChecked())
    return FilterStornos;
  return FilterAlle;
}

// The filter value is the index into the array, so the buttons must stand in the order of TFilter.
// Checking a button that was off fires toggled and so refills the list.
void TDokumentVersandForm::SetFilter(TFilter filter)
{
  QRadioButton* const radios[] = {fUi->AlleRadio, fUi->TBsRadio, fUi->RechnungenRadio, fUi->TerminaenderungenRadio,
                                  fUi->StornosRadio};
  radios[filter]->setChecked(true);
}

void TDokumentVersandForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for example after minimizing. The flag
  // keeps a later show from downloading everything again. EinsatzSQLWhere must be set before the
  // first show.
  if (!event->spontaneous() && !fGeladen) {
    fGeladen = true;
    LadeDokumente();
  }
}

bool TDokumentVersandForm::LadeDokumente()
{
  // Stays set until the list is filled; both the error exit and the normal one clear it.
  ControlsIgnoreChange = true;
  for (const TDokumentData& dokument : FDokumentList)
    QFile::remove(dokument.Filename);
  FDokumentList.clear();
  try {
    QDir().mkpath(GetUserTempFolder());
    // all rows first: the downloads run their own statements on the session
    QList<TDokumentData> jobs;
    QSqlQuery rows = noxGlobals->Run(DokumentVersandSQL(EinsatzSQLWhere));
    while (rows.next()) {
      TDokumentData dokument;
      dokument.ID = rows.value(1).toString();
      dokument.Art = rows.value(2).toInt();
      dokument.Name = rows.value(0).toString();
      dokument.Druckdatum = rows.value(3).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
      jobs << dokument;
    }
    rows.finish();
    for (TDokumentData& dokument : jobs) {
      dokument.Filename = NeueTempPdf();
      QString grund;
      // a job without stored document is left out
      if (TGRIMData::Instance().DownloadTBDruckDokument(dokument.ID.toInt(), dokument.Filename, grund))
        FDokumentList << dokument;
    }
  } catch (const std::exception& error) {
    ControlsIgnoreChange = false;
    noxFormServices().ShowDatabaseError(QString(), error);
    return false;
  }
  FillList();
  ControlsIgnoreChange = false;
  return true;
}

// Kinds 2, 5 and 7 belong to no group and appear only under FilterAlle.
bool TDokumentVersandForm::PassesFilter(int art, TFilter filter)
{
  switch (filter) {
  case FilterTBs: return art == 0 || art == 1 || art == 6;
  case FilterRechnungen: return art == 8 || art == 9 || art == 11;
  case FilterTerminaenderungen: return art == 3;
  case FilterStornos: return art == 4;
  case FilterAlle: break;
  }
  return true;
}

void TDokumentVersandForm::FillList()
{
  // LadeDokumente calls with the flag already set, a radio button with it clear. Putting the old
  // value back serves both.
  const bool vorher = ControlsIgnoreChange;
  ControlsIgnoreChange = true;
  QTreeWidget* liste = fUi->DokumentListView;
  liste->clear();
  const TFilter filter = Filter();
  for (qsizetype i = 0; i < FDokumentList.size(); ++i) {
    const TDokumentData& dokument = FDokumentList[i];
    if (!PassesFilter(dokument.Art, filter))
      continue;
    auto* zeile =
        new QTreeWidgetItem(liste, {dokument.ID, DruckartName(dokument.Art), dokument.Name, dokument.Druckdatum});
    // The index into FDokumentList, not the row. With kinds 0, 8, 3, 9 and the invoice filter,
    // rows 0 and 1 hold 1 and 3.
    zeile->setData(0, Qt::UserRole, int(i));
    zeile->setFlags(zeile->flags() | Qt::ItemIsUserCheckable);
    // Without a check state the item shows no box, even with the flag. Every refill starts
    // unticked, so changing the filter drops the ticks.
    zeile->setCheckState(0, Qt::Unchecked);
  }
  for (int spalte = 0; spalte < liste->columnCount(); ++spalte)
    liste->resizeColumnToContents(spalte);
  ControlsIgnoreChange = vorher;
}

void TDokumentVersandForm::FilterRadioGroupClick()
{
  FillList();
}

void TDokumentVersandForm::DokumentListViewClick(QTreeWidgetItem* item)
{
  if (!item)
    return;
  const int index = item->data(0, Qt::UserRole).toInt();
  fPdf->close();
  fPdf->load(FDokumentList[index].Filename);
  fUi->DokumentListView->setFocus();
}

void TDokumentVersandForm::DokumentListViewItemChecked(QTreeWidgetItem* item)
{
  if (ControlsIgnoreChange || !item)
    return;
  // Ticking also selects the row; unticking leaves the selection as it is.
  if (item->checkState(0) == Qt::Checked)
    item->setSelected(true);
}

// Reaches only the rows the current filter shows. With the signals muted, the rows are ticked
// without being selected.
void TDokumentVersandForm::SetAllChecked(bool checked)
{
  ControlsIgnoreChange = true;
  QTreeWidget* liste = fUi->DokumentListView;
  for (int i = 0; i < liste->topLevelItemCount(); ++i)
    liste->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  ControlsIgnoreChange = false;
}

void TDokumentVersandForm::SelectAllButtonClick()
{
  SetAllChecked(true);
}

void TDokumentVersandForm::SelectNoneButtonClick()
{
  SetAllChecked(false);
}

void TDokumentVersandForm::SendenButtonClick()
{
  QStringList dateien;
  QTreeWidget* liste = fUi->DokumentListView;
  // The pages of the joined file follow the order of the rows.
  for (int i = 0; i < liste->topLevelItemCount(); ++i) {
    QTreeWidgetItem* zeile = liste->topLevelItem(i);
    if (zeile->checkState(0) == Qt::Checked)
      dateien << FDokumentList[zeile->data(0, Qt::UserRole).toInt()].Filename;
  }
  if (dateien.isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie mindestens ein Dokument in der Liste aus."));
    return;
  }
  RunStep([&] {
    const QString gesamt = GetUserTempFolder() + QStringLiteral("Dokumentversand.pdf");
    // The list holds full paths, so the folder argument stays empty. The join is done before the
    // target is asked for; cancelling leaves the joined file in the temporary folder.
    TPDFData::Instance().MergePDFs(gesamt, QString(), dateien.join(QLatin1Char(',')));
    const QString ziel = SaveFileName();
    if (ziel.isEmpty())
      return;
    if (QFileInfo::exists(ziel)) {
      if (noxFormServices().AskYesNo(QStringLiteral("Diese Datei existiert bereits. Wollen Sie sie überschreiben?"),
                                     QStringLiteral("Achtung!"))) {
        // QFile::copy does not overwrite. The new content is first copied beside the target, so a
        // failed copy leaves the old file untouched.
        const QString neu = ziel + QStringLiteral(".neu");
        // A leftover from an earlier attempt would make the copy fail.
        QFile::remove(neu);
        if (!QFile::copy(gesamt, neu) || !QFile::remove(ziel) || !QFile::rename(neu, ziel))
          throw ENoxError(QStringLiteral("Die Datei ") + ziel + QStringLiteral(" konnte nicht überschrieben werden."));
      }
    } else if (!QFile::copy(gesamt, ziel)) {
      throw ENoxError(QStringLiteral("Die Datei ") + ziel + QStringLiteral(" konnte nicht gespeichert werden."));
    }
    OpenFile(ziel);
  });
}

void ShowDokumentVersandForm(const QString& einsatzSQLWhere, QWidget* parent)
{
  int einsaetze = 0;
  // Counting first spares opening a dialog that could list nothing. A failed count ends here as
  // well.
  if (!RunStep([&] {
        einsaetze = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE ") + Bedingung(einsatzSQLWhere));
      }))
    return;
  if (einsaetze == 0) {
    noxFormServices().ShowMessage(QStringLiteral("Die Filterung des Einsatzmoduls enthält keine Einsätze."));
    return;
  }
  TDokumentVersandForm dialog(parent);
  // Must come before exec, since the show event already reads it.
  dialog.EinsatzSQLWhere = einsatzSQLWhere;
  dialog.exec();
}
