/*
 * Runs the print window on two linked lists: fListeSQL fills the run list, the current run decides
 * which jobs are read, and the print and mail buttons build an SQL condition from the current run
 * or job. Raw keys sit in item roles of column 0, because the visible texts cannot be turned back
 * into kind, dispatch kind or full print time. Work that may change the queue ends by reopening
 * the run list, which restores the user's place. AktEinsatzID has to be set before the window is
 * shown, since the first show reads the lists. Sonderdruck needs neither list and works on a
 * hidden window.
 */
#include "documents/printjobs/TBDruckenFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/printjobs/DruckjobVersandUnit.h"
#include "documents/printjobs/SonderdruckUnit.h"
#include "documents/printjobs/TBExportUnit.h"
#include "framework/controls/noxWidgetFunctions.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/core/TBDruckUnit.h"

#include "ui_TBDruckenFormV4.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtCore/QTextStream>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QStandardItemModel>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <exception>

namespace {

// The first four roles belong to column 0 of the run list, kIDRole to column 0 of the job list.
// AktuellerLauf, LaufZeile and JobIDs read these values and not the cell texts, which for example
// show the print time without its seconds.
constexpr int kArtRole = Qt::UserRole + 1;
constexpr int kVersandartRole = Qt::UserRole + 2;
constexpr int kDruckdatumRole = Qt::UserRole + 3;
constexpr int kAnzahlRole = Qt::UserRole + 4;
constexpr int kIDRole = Qt::UserRole + 5;

// FormShow reads this group and key and SchliessenButtonClick writes them, so both have to go on
// using the same pair.
const char* const kSettingsGruppe = "TBDruck";
const char* const kBegrenzen = "Begrenzen";

// Shows the hourglass for the lifetime of the object.
class THourglass
{
public:
  // Qt keeps override cursors on a stack, so these objects may be nested: OpenDruckjobsListe holds
  // one while DruckjobsListeAfterScroll adds its own.
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time for a single set and take away the hourglass of
  // an outer object.
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// A Wednesday such as 5 June 2024, 14:05, becomes "Mi 05.06.24 14:05". An invalid time, which
// marks the unprinted run, gives an empty text.
QString Druckdatumtext(const QDateTime& datum)
{
  if (!datum.isValid())
    return QString();
  // the short day name without the full stop Qt's German locale gives it ("Mi", not "Mi.")
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  QString tag = deutsch.dayName(datum.date().dayOfWeek(), QLocale::ShortFormat);
  if (tag.endsWith(QLatin1Char('.')))
    tag.chop(1);
  return tag + QLatin1Char(' ') + datum.toString(QStringLiteral("dd.MM.yy hh:mm"));
}

// The caller owns the new item until it goes into a model with appendRow; from then on the model
// deletes it.
QStandardItem* Zelle(const QString& text)
{
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  return item;
}

// Sets the minimum height so that `zeilen` rows fit under the header. With a font height of 16 a
// row takes 22, so 8 rows need 176 plus the header and 4 for the frame.
void StellePlatz(QTableView* view, int zeilen)
{
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->setMinimumHeight(view->horizontalHeader()->sizeHint().height()
                         + zeilen * view->verticalHeader()->defaultSectionSize() + 4);
  view->horizontalHeader()->setStretchLastSection(true);
}

// Moves the list by one row, not beyond its ends.
void EineZeile(QTableView* view, int schritt)
{
  const int zeilen = view->model() ? view->model()->rowCount() : 0;
  if (zeilen == 0)
    return;
  const int jetzt = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
  // At row 6 of 7 a step of +1 is bounded to min(7, 6) = 6, so nothing moves and no jobs are read
  // again. The second test below still makes the only row of a list current when no row was.
  const int neu = qBound(0, jetzt + schritt, zeilen - 1);
  if (neu != jetzt || !view->currentIndex().isValid())
    view->setCurrentIndex(view->model()->index(neu, 0));
}

// All rows of the statement, read before any of them is shown: showing a row may move a list and
// run the next statement on the session's connection.
QList<QSqlRecord> Zeilen(const QString& sql, const QVariantList& params = {})
{
  QList<QSqlRecord> zeilen;
  QSqlQuery query = noxGlobals->Run(sql, params);
  while (query.next())
    zeilen.append(query.record());
  return zeilen;
}

} // namespace

// Builds the panel and both empty models but reads no list; that waits for FormShow, so a window
// made only for Sonderdruck does not load the queue. The models are children of the window and are
// deleted with it.
TTBDruckenFormV4::TTBDruckenFormV4(QWidget* parent)
    : TZRDatenBasisForm(parent), fUi(std::make_unique<Ui::TBDruckenPanel>()), fLaeufe(new QStandardItemModel(this)),
      fJobs(new QStandardItemModel(this))
{
  setObjectName(QStringLiteral("TBDruckenFormV4"));
  setWindowTitle(QStringLiteral("Drucken - Terminbestätigungen"));
  fUi->setupUi(ContentPanel());
  OKButton()->hide();
  CancelButton()->hide();
  ResetButton()->hide();
  FocusControlSpeedButton()->hide();
  // The name has to be known before the first show, because FormShow reads this file and the
  // destructor may write it.
  LeerTBListFileName = DruckDebugDatei();
  fUi->EMailButton->setVisible(true);
  fUi->DruckMarkierenCheckBox->setEnabled(true);
  fUi->NavBar->setCurrentWidget(fUi->DruckenPanel);
  fLaeufe->setHorizontalHeaderLabels(
      {QStringLiteral("Druckdatum"), QStringLiteral("Art"), QStringLiteral("Anzahl"), QStringLiteral("Versand")});
  fJobs->setHorizontalHeaderLabels(
      {QStringLiteral("TB"), QStringLiteral("Titel"), QStringLiteral("Ort"), QStringLiteral("Termin")});
  // setModel creates the selection model that Verbinden connects to, so it has to come first.
  // Setting another model later would create a new selection model without that connection.
  fUi->DruckjobsListeGrid->setModel(fLaeufe);
  fUi->DruckjobsGrid->setModel(fJobs);
  StellePlatz(fUi->DruckjobsListeGrid, 8);
  StellePlatz(fUi->DruckjobsGrid, 7);
  // Wheel events arrive at the viewport of a table view and not at the view itself, so the filter
  // has to be installed there.
  fUi->DruckjobsListeGrid->viewport()->installEventFilter(this);
  fUi->DruckjobsGrid->viewport()->installEventFilter(this);
  // The first list shows the start selection; FilterButtonClick replaces this statement, and each
  // reopening uses whichever is set.
  fListeSQL = TBDruckListeStartSQL();
  setMinimumSize(1240, 600);
  Verbinden();
}

// Defined here and not in the header, because fUi can only delete the panel where its full type is
// known. Growth is measured against LeerTBListCount, the number of lines FormShow read: 5 read and
// 6 now rewrites the file with all 6.
TTBDruckenFormV4::~TTBDruckenFormV4()
{
  // The debug list outlives the window only when it grew; a failed save loses nothing else.
  if (LeerTBList.size() > LeerTBListCount && QDir().mkpath(QFileInfo(LeerTBListFileName).absolutePath())) {
    QFile datei(LeerTBListFileName);
    if (datei.open(QIODevice::WriteOnly | QIODevice::Text)) {
      QTextStream out(&datei);
      for (const QString& zeile : std::as_const(LeerTBList))
        out << zeile << '\n';
    }
  }
}

// The buttons and boxes are connected by `clicked`, which Qt sends for user actions but not for
// setChecked. The code can therefore set a box, as FormShow does with the limit, without closing
// or reloading a list.
void TTBDruckenFormV4::Verbinden()
{
  Ui::TBDruckenPanel& ui = *fUi;
  connect(ui.SchliessenButton, &QPushButton::clicked, this, &TTBDruckenFormV4::SchliessenButtonClick);
  connect(ui.FilterButton, &QPushButton::clicked, this, &TTBDruckenFormV4::FilterButtonClick);
  connect(ui.UngedrucktButton, &QPushButton::clicked, this, &TTBDruckenFormV4::UngedrucktButtonClick);
  connect(ui.DruckenButton, &QPushButton::clicked, this, &TTBDruckenFormV4::DruckenButtonClick);
  connect(ui.EinzelnenDruckenButton, &QPushButton::clicked, this, &TTBDruckenFormV4::EinzelnenDruckenButtonClick);
  connect(ui.EMailButton, &QPushButton::clicked, this, &TTBDruckenFormV4::EMailButtonClick);
  connect(ui.AllePDFButton, &QPushButton::clicked, this, &TTBDruckenFormV4::AllePDFButtonClick);
  connect(ui.ZwischenablageButton, &QPushButton::clicked, this, &TTBDruckenFormV4::ZwischenablageButtonClick);
  // Mouse, keyboard and the wheel step of eventFilter all end in this signal, so the jobs follow
  // the current run however it was changed.
  connect(ui.DruckjobsListeGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { DruckjobsListeAfterScroll(); });
  for (QRadioButton* sortierung :
       {ui.TBNummerRadioButton, ui.TerminRadioButton, ui.TitelRadioButton, ui.EmpfaengerRadioButton})
    connect(sortierung, &QRadioButton::clicked, this, [this] { DruckjobsListeAfterScroll(); });
  // "Stornierungen" leaves the lists open, as it always did.
  for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
           ui.AlleRadioButton, ui.UngedruckteRadioButton, ui.GedruckteRadioButton, ui.TBCheckBox, ui.TerminCheckBox,
           ui.AbrechungskorrekturCheckBox, ui.VerzugszinsCheckBox, ui.RechnungenCheckBox, ui.MahnungenCheckBox,
           ui.GutschriftenCheckbox})
    connect(box, &QAbstractButton::clicked, this, [this] { SchliesseListen(); });
  // This box has its own handler because it also switches the box for dunning letters, besides
  // closing the lists.
  connect(ui.AktuellerEinsatzCheckBox, &QCheckBox::clicked, this, [this] { AktuellerEinsatzCheckBoxClick(); });
}

// The window binds no record: the edit dialog's loading and resetting of its check boxes and memo
// on show and hide are skipped.
void TTBDruckenFormV4::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  RunOnFirstShow(fGezeigt, [this] { FormShow(); });
}

// Prepares the window at its first show. The update has to run before the list is opened: runs are
// grouped by dispatch kind, so a job with an outdated kind would appear in the wrong run. IS
// DISTINCT FROM also catches a null on one side and leaves rows that already agree untouched.
void TTBDruckenFormV4::FormShow()
{
  // Booking documents follow their cinema's current dispatch kind until they are printed.
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET TBVersandart = Theater.TBVersandart FROM Einsatz, Theater "
                                "WHERE TBDruck.EinsatzID = Einsatz.EinsatzID AND Einsatz.TheaterID = Theater.TheaterID "
                                "AND TBDruck.Datum IS NULL AND TBDruck.Art IN (%1) "
                                "AND TBDruck.TBVersandart IS DISTINCT FROM Theater.TBVersandart")
                     .arg(noxCodeListe({noxDruckart::TBgross, noxDruckart::TBklein, noxDruckart::Terminaenderung,
                                        noxDruckart::Storno})));
  OpenDruckjobsListe();
  try {
    TGRIMData::Instance().DownloadRADOFolder(noxCode(noxRADOOrdner::Druckauftraege));
  } catch (const std::exception&) {
    // a template missing from the cache is reported by the rendering that needs it
  }
  QSettings settings = ProgramSettings();
  settings.beginGroup(QLatin1String(kSettingsGruppe));
  // Without a stored value the box keeps the state given by the form design.
  if (settings.contains(QLatin1String(kBegrenzen)))
    fUi->LimitCheckBox->setChecked(settings.value(QLatin1String(kBegrenzen)).toBool());
  // The count is taken right after loading, so that the destructor can tell lines added in this
  // window from those already in the file.
  QFile debug(LeerTBListFileName);
  if (debug.open(QIODevice::ReadOnly | QIODevice::Text)) {
    LeerTBList = QString::fromUtf8(debug.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    LeerTBListCount = LeerTBList.size();
  }
  fUi->ExportLogMemo->hide();
  fUi->ExportiereLabel->hide();
  // Only the first distributor record by VerleihID is kept. If there is none, fVerleih stays empty
  // and VerleihFeldText returns an empty text for each field.
  QSqlQuery verleih = noxGlobals->Run(QStringLiteral("SELECT * FROM qryVerleih ORDER BY VerleihID"));
  if (verleih.next())
    fVerleih = verleih.record();
  // Hiding the button is only the visible half; UngedrucktButtonClick checks for the administrator
  // again before it changes anything.
  const bool admin = noxGlobals->UserIsAdmin();
  fUi->UngedrucktButton->setVisible(admin);
  fUi->UngedrucktButton->setEnabled(admin);
  TitelAnpassen();
}

// The record is used twice: it supplies the text of the field and then the values for the
// placeholders inside that text. An unknown field gives an empty text.
QString TTBDruckenFormV4::VerleihFeldText(const QString& feld) const
{
  const int index = fVerleih.indexOf(feld);
  return index < 0 ? QString() : VerleihText(fVerleih.value(index).toString(), fVerleih);
}

// Remembers the current run and job, rebuilds the run list, picks a run, loads its jobs and then
// picks a job. The order matters: clearing the model loses the current row, and the job can only
// be looked up once the jobs of the new current run are loaded.
void TTBDruckenFormV4::OpenDruckjobsListe()
{
  const THourglass hourglass;
  // A reopened list stays where the user was, so that the next click hits the same run.
  const TDruckLauf vorher = AktuellerLauf();
  const int vorherZeile = fUi->DruckjobsListeGrid->currentIndex().row();
  const int vorherJob = AktuellerJob();
  const int vorherJobZeile = fUi->DruckjobsGrid->currentIndex().row();
  // The rows are read before the old ones are removed, so a statement that throws leaves the old
  // list on screen.
  const QList<QSqlRecord> zeilen = Zeilen(fListeSQL);
  // Without the blocker, emptying and refilling the list would fire currentRowChanged and query
  // jobs for runs on their way out. The jobs are loaded once by the direct call further down
  // instead.
  const QSignalBlocker blocker(fUi->DruckjobsListeGrid->selectionModel());
  fLaeufe->removeRows(0, fLaeufe->rowCount());
  const int kunde = noxGlobals->noxKundennummer();
  for (const QSqlRecord& r : zeilen) {
    const int art = r.value(QStringLiteral("Art")).toInt();
    const int versandart = r.value(QStringLiteral("TBVersandart")).toInt();
    const QDateTime datum = r.value(QStringLiteral("Druckdatum")).toDateTime();
    QList<QStandardItem*> zeile{Zelle(Druckdatumtext(datum)), Zelle(LaufArtText(art, kunde)),
                                Zelle(r.value(QStringLiteral("Anzahl")).toString()),
                                Zelle(LaufVersandartText(art, versandart))};
    // The keys go on column 0 only; readers therefore go to column 0 of the row, whichever cell is
    // current.
    zeile[0]->setData(art, kArtRole);
    zeile[0]->setData(versandart, kVersandartRole);
    zeile[0]->setData(datum, kDruckdatumRole);
    zeile[0]->setData(r.value(QStringLiteral("Anzahl")).toInt(), kAnzahlRole);
    fLaeufe->appendRow(zeile);
  }
  fUi->DruckjobsListeGrid->resizeColumnsToContents();
  bool gleicherLauf = false;
  // An empty list gives -1. Then no run is current and the call below just clears the jobs.
  const int zeile = LaufZeile(vorher, vorherZeile, gleicherLauf);
  if (zeile >= 0)
    fUi->DruckjobsListeGrid->setCurrentIndex(fLaeufe->index(zeile, 0));
  // This call makes the first job current, so the search for the earlier job has to come after it.
  DruckjobsListeAfterScroll();
  // the job the user was on; one that left the run (printed and marked) gives its row to the next
  int jobZeile = -1;
  for (int i = 0; i < fJobs->rowCount() && vorherJob > 0; ++i)
    if (fJobs->index(i, 0).data(kIDRole).toInt() == vorherJob)
      jobZeile = i;
  // The row is reused only inside the same run, because a row number means nothing in another one.
  // If the job in row 6 of 7 has gone, min(6, 5) = 5 selects the new last job; an emptied job list
  // gives -1.
  if (jobZeile < 0 && gleicherLauf && vorherJobZeile >= 0)
    jobZeile = std::min(vorherJobZeile, int(fJobs->rowCount()) - 1);
  // Row 0 needs no call, as loading the jobs has already made it current.
  if (jobZeile > 0)
    fUi->DruckjobsGrid->setCurrentIndex(fJobs->index(jobZeile, 0));
}

int TTBDruckenFormV4::LaufZeile(const TDruckLauf& lauf, int zeile, bool& gleicherLauf) const
{
  gleicherLauf = false;
  const int anzahl = fLaeufe->rowCount();
  if (anzahl == 0)
    return -1;
  // No run was current before, for instance at the first opening or after a filter emptied the
  // lists, so the first run is taken.
  if (!lauf.Gueltig)
    return 0;
  // The unprinted run can match with its date as well, because Qt treats two invalid times as
  // equal.
  auto passt = [&](int i, bool mitDatum) {
    const QModelIndex erste = fLaeufe->index(i, 0);
    return erste.data(kArtRole).toInt() == lauf.Art && erste.data(kVersandartRole).toInt() == lauf.TBVersandart
           && (!mitDatum || erste.data(kDruckdatumRole).toDateTime() == lauf.Druckdatum);
  };
  for (int i = 0; i < anzahl; ++i)
    if (passt(i, true)) {
      gleicherLauf = true;
      return i;
    }
  // A run printed whole is gone from the unprinted ones: the newest run of its kind and dispatch
  // kind is the one just printed.
  for (int i = 0; i < anzahl; ++i)
    if (passt(i, false))
      return i;
  // Neither the run nor one of its kind is left, so the nearest existing row is taken: row 5 in a
  // list that now has 3 runs becomes row 2.
  return std::clamp(zeile, 0, anzahl - 1);
}

// Called at the end of FormShow and, once the window has been shown, at each change of the current
// run. In mail test mode the caption says so and the kind of the run is left out.
void TTBDruckenFormV4::TitelAnpassen()
{
  if (noxGlobals && noxGlobals->MailTest())
    setWindowTitle(QStringLiteral("Drucken - MAILTEST"));
  else {
    // Without a current run, -1 lies outside the table of titles, so DruckFensterTitel returns its
    // general caption "Drucken - Druckaufträge".
    const TDruckLauf lauf = AktuellerLauf();
    setWindowTitle(DruckFensterTitel(lauf.Gueltig ? lauf.Art : -1, noxGlobals ? noxGlobals->noxKundennummer() : 0));
  }
  // The title line says what the user does here: opening the window already marks the queue, so
  // whoever sees it works the queue off.
  TitelLabel()->setText(TitlePrefix(bmBearbeitung) + windowTitle());
}

// Callers have to test Gueltig first: without a current row the other fields keep their defaults,
// and Art = 0 is also the code of a real kind.
TDruckLauf TTBDruckenFormV4::AktuellerLauf() const
{
  TDruckLauf lauf;
  const QModelIndex index = fUi->DruckjobsListeGrid->currentIndex();
  if (!index.isValid())
    return lauf;
  const QModelIndex erste = fLaeufe->index(index.row(), 0);
  lauf.Gueltig = true;
  lauf.Art = erste.data(kArtRole).toInt();
  lauf.TBVersandart = erste.data(kVersandartRole).toInt();
  lauf.Druckdatum = erste.data(kDruckdatumRole).toDateTime();
  lauf.Anzahl = erste.data(kAnzahlRole).toInt();
  return lauf;
}

// 0 means that no job is current; EinzelnenDruckenButtonClick and OpenDruckjobsListe both rely on
// it.
int TTBDruckenFormV4::AktuellerJob() const
{
  const QModelIndex index = fUi->DruckjobsGrid->currentIndex();
  return index.isValid() ? fJobs->index(index.row(), 0).data(kIDRole).toInt() : 0;
}

// Returns the jobs as listed, not a selection. While the box for the current engagement is checked
// the list holds only that engagement's jobs, and so does the result.
QList<int> TTBDruckenFormV4::JobIDs() const
{
  QList<int> ids;
  for (int i = 0; i < fJobs->rowCount(); ++i)
    ids << fJobs->index(i, 0).data(kIDRole).toInt();
  return ids;
}

// The booking number is the fallback when none of the other three buttons is checked.
TTBDruckSortierung TTBDruckenFormV4::Sortierung() const
{
  if (fUi->TerminRadioButton->isChecked())
    return TTBDruckSortierung::Termin;
  if (fUi->TitelRadioButton->isChecked())
    return TTBDruckSortierung::Titel;
  if (fUi->EmpfaengerRadioButton->isChecked())
    return TTBDruckSortierung::Empfaenger;
  return TTBDruckSortierung::TBNummer;
}

// Reloads the job list for the current run. It serves a change of run, a change of sorting and the
// end of OpenDruckjobsListe, and it clears the old jobs first so that each early return leaves an
// empty list.
void TTBDruckenFormV4::DruckjobsListeAfterScroll()
{
  fJobs->removeRows(0, fJobs->rowCount());
  const TDruckLauf lauf = AktuellerLauf();
  if (fGezeigt)
    TitelAnpassen();
  // TBDruckJobOrderBy sorts dunning letters by Kurztitel whatever is chosen, so the sort buttons
  // would have no effect there.
  fUi->SortierungGroupBox->setEnabled(!lauf.Gueltig || lauf.Art != static_cast<int>(noxDruckart::Mahnung));
  // Codes 2 and 3 are the kinds that LaufVersandartText shows as e-mail and eTransfer; letters and
  // faxes cannot be mailed from here.
  fUi->EMailButton->setEnabled(lauf.Gueltig && (lauf.TBVersandart == 2 || lauf.TBVersandart == 3));
  if (!lauf.Gueltig)
    return;
  const THourglass hourglass;
  QVariantList params;
  // For TBDruckJobsSQL 0 means "no engagement condition". A checked box without an engagement
  // would therefore list the whole run, which the return further down prevents.
  const int einsatz = fUi->AktuellerEinsatzCheckBox->isChecked() ? qMax(AktEinsatzID, 0) : 0;
  const QString sql =
      TBDruckJobsSQL(lauf.Art, lauf.TBVersandart, lauf.Gedruckt() ? QVariant(lauf.Druckdatum) : QVariant(), einsatz,
                     TBDruckJobOrderBy(lauf.Art, lauf.TBVersandart, Sortierung()), params);
  // "Für aktuellen Einsatz gedruckt" without a current engagement lists nothing.
  if (fUi->AktuellerEinsatzCheckBox->isChecked() && AktEinsatzID <= 0)
    return;
  const QList<QSqlRecord> zeilen = Zeilen(sql, params);
  for (const QSqlRecord& r : zeilen) {
    QList<QStandardItem*> zeile{Zelle(r.value(QStringLiteral("TBAnzeige")).toString()),
                                Zelle(r.value(QStringLiteral("Kurztitel")).toString()),
                                Zelle(r.value(QStringLiteral("OrtAnzeige")).toString()),
                                Zelle(r.value(QStringLiteral("TerminAnzeige")).toString())};
    zeile[0]->setData(r.value(QStringLiteral("TBDruckID")).toInt(), kIDRole);
    fJobs->appendRow(zeile);
  }
  fUi->DruckjobsGrid->resizeColumnsToContents();
  if (fJobs->rowCount() > 0)
    fUi->DruckjobsGrid->setCurrentIndex(fJobs->index(0, 0));
}

// The lists no longer match the changed boxes, so they are emptied until the user filters again.
// fListeSQL stays as it was; the boxes for kinds and print state take effect only through
// FilterButtonClick.
void TTBDruckenFormV4::SchliesseListen()
{
  fLaeufe->removeRows(0, fLaeufe->rowCount());
  fJobs->removeRows(0, fJobs->rowCount());
}

// Dunning letters carry their operator in EinsatzID and cannot be matched to an engagement, so
// their box is cleared and locked while this one is checked. Unchecking unlocks it but does not
// restore its earlier state.
void TTBDruckenFormV4::AktuellerEinsatzCheckBoxClick()
{
  SchliesseListen();
  fUi->MahnungenCheckBox->setChecked(false);
  fUi->MahnungenCheckBox->setEnabled(!fUi->AktuellerEinsatzCheckBox->isChecked());
}

// Turns the boxes into a statement and keeps it in fListeSQL, so that reopening the list after a
// print or a mailing keeps the filter. The lists are closed first; with no current run left, the
// reopened list starts at its first run.
void TTBDruckenFormV4::FilterButtonClick()
{
  const Ui::TBDruckenPanel& ui = *fUi;
  TTBDruckFilter filter;
  filter.Druckjobs = ui.UngedruckteRadioButton->isChecked() ? TDruckjobsAuswahl::Ungedruckte
                     : ui.GedruckteRadioButton->isChecked() ? TDruckjobsAuswahl::Gedruckte
                                                            : TDruckjobsAuswahl::Alle;
  filter.TB = ui.TBCheckBox->isChecked();
  filter.Storno = ui.StornoCheckBox->isChecked();
  filter.Termin = ui.TerminCheckBox->isChecked();
  filter.Abrechnungskorrektur = ui.AbrechungskorrekturCheckBox->isChecked();
  filter.Verzugszins = ui.VerzugszinsCheckBox->isChecked();
  filter.Rechnungen = ui.RechnungenCheckBox->isChecked();
  filter.Mahnungen = ui.MahnungenCheckBox->isChecked();
  filter.Gutschriften = ui.GutschriftenCheckbox->isChecked();
  filter.AktuellerEinsatz = ui.AktuellerEinsatzCheckBox->isChecked();
  filter.AktEinsatzID = AktEinsatzID;
  FilterSQL = TBDruckFilterSQL(filter);
  SchliesseListen();
  fListeSQL = FilterSQL;
  OpenDruckjobsListe();
}

void TTBDruckenFormV4::UngedrucktButtonClick()
{
  if (!noxGlobals->UserIsAdmin())
    return;
  if (!noxFormServices().AskYesNo(
          QStringLiteral("Wollen Sie wirklich die gewählten Druckjobs als Ungedruckt markieren?"),
          QStringLiteral("ACHTUNG!!!")))
    return;
  const TDruckLauf lauf = AktuellerLauf();
  // Only a printed run supplies ids. For an unprinted run, or none, the list stays empty,
  // AlsUngedrucktMarkieren reports success without touching the database, and the list is just
  // reopened.
  const QList<int> ids = lauf.Gueltig && lauf.Gedruckt() ? JobIDs() : QList<int>();
  QString fehler;
  if (!AlsUngedrucktMarkieren(ids, fehler))
    noxFormServices().ShowDatabaseError(QString(), ENoxError(fehler));
  OpenDruckjobsListe();
}

// The maximum is at least 1, because a QProgressBar with the range 0 to 0 shows a busy animation
// instead of a position. The pipeline blocks the event loop, so pending events are processed here
// to let the bar repaint.
void TTBDruckenFormV4::Fortschritt(int position, int maximum)
{
  fUi->ProgressBar->setMaximum(qMax(maximum, 1));
  fUi->ProgressBar->setValue(position);
  QCoreApplication::processEvents();
}

// The common path of both print buttons: fill the temporary table, create the documents, show
// them, ask if needed, mark as printed. A return inside the step ends only the step; the progress
// bar is still reset and listeOeffnen decides about the reopening.
void TTBDruckenFormV4::DruckeJobs(const QString& where, const QVariantList& params, const QString& orderBy,
                                  bool ganzerLauf, const QString& fehlerText)
{
  // The pipeline holds an unprinted run for this session while it stores and marks; a run another
  // workstation holds comes back as its reason.
  const TDruckLauf lauf = AktuellerLauf();
  // documents that were not made, or a No to marking them, leave the list of jobs closed
  bool listeOeffnen = true;
  RunStep([&] {
    // The condition reaches the pipeline through this table alone, since Jobs receives nothing but
    // the sort order; the table has to be filled first. The limit applies to whole runs only,
    // never to a single job.
    CreateDruckjobTempTable(*noxGlobals, static_cast<noxDruckart>(lauf.Art), where,
                            ganzerLauf && fUi->LimitCheckBox->isChecked(), false, params);
    TDruckjobPipeline pipeline(*noxGlobals, [this](int position, int maximum) { Fortschritt(position, maximum); });
    const QList<TDruckjob> jobs = pipeline.Jobs(orderBy);
    QString fehler;
    // a print that will not be marked printed is a preview: its documents are shown, not stored
    const bool markieren = fUi->DruckMarkierenCheckBox->isChecked() && !lauf.Gedruckt();
    if (!pipeline.CreateDocuments(jobs, false, fehler, markieren)) {
      if (!fehler.isEmpty())
        noxFormServices().ShowMessage(fehler);
      noxFormServices().ShowMessage(fehlerText);
      listeOeffnen = false;
      return;
    }
    // a print that failed leaves the run unprinted, without a question: the user has seen why
    if (!pipeline.ShowPreview(jobs))
      return;
    // For a run that is already printed `markieren` is false whatever the box says, so a reprint
    // does not mark its jobs again.
    if (markieren) {
      // Paper is the normal way for dispatch kind 0, the letter. For the other kinds a printout
      // does not mean the document went out, so the user is asked first.
      if (lauf.TBVersandart != 0 && !noxFormServices().AskYesNo(kTrotzdemGedrucktFrage, windowTitle())) {
        listeOeffnen = false;
        return;
      }
      int markiert = 0;
      // A failure shows its reason. A success can still differ from the number of jobs, and
      // AbweichungText then supplies a text; an empty one means there is nothing to report.
      if (!pipeline.MarkAsPrinted(jobs, markiert, fehler))
        noxFormServices().ShowMessage(fehler);
      else if (const QString abweichung = TDruckjobPipeline::AbweichungText(jobs.size(), markiert);
               !abweichung.isEmpty())
        noxFormServices().ShowMessage(abweichung);
    }
  });
  fUi->ProgressBar->setValue(0);
  if (listeOeffnen)
    OpenDruckjobsListe();
}

// The condition comes from the kind, dispatch kind and print time of the run, not from the rows on
// the right. The box for the current engagement shortens the job list but not what is printed
// here.
void TTBDruckenFormV4::DruckenButtonClick()
{
  const TDruckLauf lauf = AktuellerLauf();
  if (!lauf.Gueltig)
    return;
  QVariantList params;
  const QString where = lauf.Gedruckt() ? GedruckterLaufWhere(lauf.Art, lauf.TBVersandart, lauf.Druckdatum, params)
                                        : UngedruckterLaufWhere(lauf.Art, lauf.TBVersandart, params);
  // Whole runs are printed by recipient address, whichever sorting is chosen for the list.
  DruckeJobs(where, params, QStringLiteral("AdresseEmpfaenger"), true,
             QStringLiteral("Fehler beim Erstellen des PDF - 1"));
}

// Uses the same path as a whole run, with a condition for one id, no sort order and no limit.
void TTBDruckenFormV4::EinzelnenDruckenButtonClick()
{
  const int job = AktuellerJob();
  if (job <= 0)
    return;
  QVariantList params;
  const QString where = EinzelnerJobWhere(job, params);
  DruckeJobs(where, params, QString(), false, QStringLiteral("Fehler beim Erstellen des PDF - 2"));
}

void TTBDruckenFormV4::EMailButtonClick()
{
  const TDruckLauf lauf = AktuellerLauf();
  if (!lauf.Gueltig)
    return;
  TDruckjobVersandAuftrag auftrag;
  auftrag.Art = lauf.Art;
  auftrag.Versandart = lauf.TBVersandart;
  // The condition writes its values straight into auftrag.Params, so text and parameters travel
  // together in the order.
  auftrag.SqlWhere = lauf.Gedruckt() ? GedruckterLaufWhere(lauf.Art, lauf.TBVersandart, lauf.Druckdatum, auftrag.Params)
                                     : UngedruckterLaufWhere(lauf.Art, lauf.TBVersandart, auftrag.Params);
  auftrag.Begrenzen = fUi->LimitCheckBox->isChecked();
  // The wish to mark and the state of the run are handed over separately; DruckeJobs, in contrast,
  // combines them itself before it prints.
  auftrag.AlsGedrucktMarkieren = fUi->DruckMarkierenCheckBox->isChecked();
  auftrag.UngedruckterLauf = !lauf.Gedruckt();
  {
    // The inner block destroys the sender before the progress bar is reset and the list is read
    // again.
    TDruckjobVersand versand(*noxGlobals, this, [this](int position, int maximum) { Fortschritt(position, maximum); });
    versand.SendJobsByMail(auftrag);
  }
  fUi->ProgressBar->setValue(0);
  OpenDruckjobsListe();
}

// A save dialog serves as the folder chooser: the file name is dropped, so "D:/Export/x.pdf"
// exports to "D:/Export". Cancelling gives an empty name and ends here.
void TTBDruckenFormV4::AllePDFButtonClick()
{
  const QString vorher = ReadPathSetting(QStringLiteral("PDFExport"));
  const QString vorschlag =
      QDir(FileDialogFolder(vorher)).filePath(QStringLiteral("Ordner wählen (Dateiname wird ignoriert)"));
  const QString datei = QFileDialog::getSaveFileName(this, QStringLiteral("Gedruckte Dokumente als PDF exportieren"),
                                                     vorschlag, QStringLiteral("PDF (*.pdf)"));
  if (datei.isEmpty())
    return;
  Exportieren(QFileInfo(datei).absolutePath());
}

void TTBDruckenFormV4::Exportieren(const QString& zielordner)
{
  Ui::TBDruckenPanel& ui = *fUi;
  // mkpath also succeeds for a folder that already exists, so only a folder that cannot be made
  // stops the export. The path is stored as the next suggestion after that, never a failed one.
  if (!QDir().mkpath(zielordner)) {
    noxFormServices().ShowMessage(
        QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(zielordner)));
    return;
  }
  WritePathSetting(QStringLiteral("PDFExport"), zielordner);
  ui.ExportiereLabel->show();
  ui.ExportLogMemo->clear();
  ui.ExportLogMemo->show();
  ui.ExportLogMemo->setReadOnly(true);
  ui.HTMLabel->hide();
  // The export reports its progress as text; events are processed so that the label repaints while
  // the export keeps the event loop busy.
  TTBExport export_([this](const QString& text) {
    fUi->ExportiereLabel->setText(text);
    QCoreApplication::processEvents();
  });
  try {
    const QString logDatei = export_.Run(zielordner, noxGlobals->Verleihkurzname());
    for (const QString& zeile : export_.Log())
      ui.ExportLogMemo->appendPlainText(zeile);
    ui.ExportLogMemo->appendPlainText(QStringLiteral("Log gespeichert unter:"));
    ui.ExportLogMemo->appendPlainText(QDir::toNativeSeparators(logDatei));
  } catch (const std::exception& error) {
    // The log up to the error is shown as well, so the user can see how far the export got before
    // the message appears.
    for (const QString& zeile : export_.Log())
      ui.ExportLogMemo->appendPlainText(zeile);
    noxFormServices().ShowDatabaseError(QString(), error);
  }
  ui.ExportLogMemo->setReadOnly(false);
  ui.ExportiereLabel->hide();
}

void TTBDruckenFormV4::ZwischenablageButtonClick()
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(fUi->ExportLogMemo->toPlainText());
}

// The limit box is stored on this way out only; leaving the window by its frame keeps the earlier
// setting. accept() ends the modal loop in ShowTBDruckenForm.
void TTBDruckenFormV4::SchliessenButtonClick()
{
  QSettings settings = ProgramSettings();
  settings.beginGroup(QLatin1String(kSettingsGruppe));
  settings.setValue(QLatin1String(kBegrenzen), fUi->LimitCheckBox->isChecked());
  accept();
}

void TTBDruckenFormV4::hideEvent(QHideEvent* event)
{
  TnoxBasisForm::hideEvent(event);
}

// Makes the wheel step through rows instead of scrolling. The pointer's position decides first,
// and the viewport that received the event only when the pointer is over neither list.
bool TTBDruckenFormV4::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Wheel) {
    // The list under the pointer moves by one row; towards the user is the next row.
    QTableView* liste = nullptr;
    if (IsMouseOverControl(fUi->DruckjobsGrid))
      liste = fUi->DruckjobsGrid;
    else if (IsMouseOverControl(fUi->DruckjobsListeGrid))
      liste = fUi->DruckjobsListeGrid;
    else if (watched == fUi->DruckjobsGrid->viewport())
      liste = fUi->DruckjobsGrid;
    else if (watched == fUi->DruckjobsListeGrid->viewport())
      liste = fUi->DruckjobsListeGrid;
    if (liste) {
      // Only the sign counts: -120 and -240 both move one row down. A purely horizontal turn has a
      // y of 0 and moves nothing, but is still consumed.
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (delta != 0)
        EineZeile(liste, delta < 0 ? 1 : -1);
      return true;
    }
  }
  return TZRDatenBasisForm::eventFilter(watched, event);
}

// Prints outside the lists and never calls MarkAsPrinted. An id above 0 only says that the job was
// found or created: it is also returned when rendering failed or when the temporary job has been
// deleted again.
int TTBDruckenFormV4::Sonderdruck(int aEinsatzID, int aTBEmpfaenger, noxDruckart aDruckArt, int aTBVersandart,
                                  bool aSpool)
{
  bool neu = false;
  const int job = SonderdruckJob(aEinsatzID, aTBEmpfaenger, aDruckArt, aTBVersandart, aSpool, neu);
  // A spooled job just stays in the queue, to be worked off later with its run.
  if (job <= 0 || aSpool)
    return job;
  bool erstellt = false;
  QString fehler;
  try {
    QVariantList params;
    const QString where = EinzelnerJobWhere(job, params);
    CreateDruckjobTempTable(*noxGlobals, aDruckArt, where, false, false, params);
    TDruckjobPipeline pipeline(*noxGlobals, [this](int position, int maximum) { Fortschritt(position, maximum); });
    const QList<TDruckjob> jobs = pipeline.Jobs(QString());
    erstellt = pipeline.CreateDocuments(jobs, true, fehler);
    if (erstellt)
      pipeline.ShowPreview(jobs);
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
  }
  // The temporary job goes whatever happened; a job that was queued before stays with its PDF.
  if (neu) {
    RunStep([&] { SonderdruckJobLoeschen(job); });
  }
  if (!erstellt) {
    if (!fehler.isEmpty())
      noxFormServices().ShowMessage(fehler);
    noxFormServices().ShowMessage(QStringLiteral("Fehler beim Erstellen des PDF - 3"));
  }
  return job;
}

void ShowTBDruckenForm(int aktEinsatzID, QWidget* parent)
{
  TTBDruckenFormV4 form(parent);
  // Set before exec(), because showing the window runs FormShow, which already reads jobs.
  form.AktEinsatzID = aktEinsatzID;
  form.exec();
}
