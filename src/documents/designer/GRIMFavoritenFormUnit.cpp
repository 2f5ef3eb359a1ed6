/*
 * Keeps the user's favourite definitions in a list widget, runs the chosen one, and applies or
 * empties saved filters of the active list window. The constructor lends its filter list to
 * TFormFilterManager, restores position and visibility flag and loads the favourites; the
 * destructor withdraws the list. While the window lives, the list widget is the only store of the
 * favourites, with each id as item data under Qt::UserRole. Adding and deleting work on it
 * directly, and closeEvent writes it to the settings.
 */
#include "documents/designer/GRIMFavoritenFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxFormPosition.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_GRIMFavoritenForm.h"

#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>

namespace {

const QString kFormName = QStringLiteral("RADOFavoritenForm");
const QString kShowKey = QStringLiteral("Forms/RADOFavoritenForm_Show");

} // namespace

std::function<TGRIMFavoritenForm*()>& GRIMFavoritenFenster()
{
  // Built at the first call and returned by reference, so the program can assign its function here
  // and callers must test it for empty.
  static std::function<TGRIMFavoritenForm*()> fenster;
  return fenster;
}

TGRIMFavoritenForm::TGRIMFavoritenForm(QWidget* parent)
    : QDialog(parent, Qt::Tool), fUi(std::make_unique<Ui::GRIMFavoritenForm>())
{
  fUi->setupUi(this);
  setObjectName(kFormName);
  fUi->FilterListView->clear();
  fUi->FilterListView->header()->resizeSection(0, 160);
  // The manager now holds a pointer to a widget this window owns; the destructor has to take it
  // back.
  TFormFilterManager::SetFavoritenList(fUi->FilterListView);
  connect(fUi->RADOListBox, &QListWidget::itemDoubleClicked, this, [this] { Ausfuehren(); });
  connect(fUi->FilterListView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { FilterAnwenden(fUi->FilterListView->indexOfTopLevelItem(item)); });
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { LoeschenButtonClick(); });
  connect(fUi->HilfeButton, &QPushButton::clicked, this, [this] { HilfeButtonClick(); });

  int left = -1;
  int top = -1;
  LoadFormPosition(kFormName, left, top);
  // The position is applied only when both coordinates are 0 or above. The start values of -1
  // leave the placing to Qt.
  if (left >= 0 && top >= 0)
    PlaceFormInside(*this, QPoint(left, top));
  const QSettings settings = ProgramSettings();
  // Only recorded here; whoever makes the window asks SollSichtbarSein and shows it.
  if (settings.contains(kShowKey))
    fSichtbar = settings.value(kShowKey).toInt() > 0;
  Laden();
}

TGRIMFavoritenForm::~TGRIMFavoritenForm()
{
  // Another window may have registered its own list since; that one must stay.
  if (TFormFilterManager::FavoritenList() == fUi->FilterListView)
    TFormFilterManager::SetFavoritenList(nullptr);
}

QString TGRIMFavoritenForm::FavoritenText(const QList<int>& ids)
{
  QString text;
  for (int id : ids)
    text += QString::number(id) + QLatin1Char(',');
  return text + QLatin1Char('0');
}

QList<int> TGRIMFavoritenForm::FavoritenIDs(const QString& text)
{
  QList<int> ids;
  for (const QString& teil : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int id = teil.trimmed().toInt(&ok);
    // "12, 7,abc,7,0" gives 12 and 7: trimming accepts " 7", "abc" is no number, the second 7 is a
    // duplicate, and the closing 0 is not above 0.
    if (ok && id > 0 && !ids.contains(id))
      ids.append(id);
  }
  return ids;
}

QString TGRIMFavoritenForm::FavoritenSchluessel()
{
  return QStringLiteral("Favoriten/") + (noxGlobals ? noxGlobals->Datenbankname() : QString())
         + QStringLiteral("/RADO");
}

void TGRIMFavoritenForm::Laden()
{
  const QSettings settings = ProgramSettings();
  if (!settings.contains(FavoritenSchluessel()))
    return;
  const QList<int> ids = FavoritenIDs(settings.value(FavoritenSchluessel()).toString());
  if (ids.isEmpty())
    return;
  // a definition deleted meanwhile gives no row and is no longer listed
  try {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT RADOQueryID, RADOQueryName FROM RADOQuery "
                                                     "WHERE RADOQueryID = ANY(?::integer[])"),
                                      {KeyArray(ids)});
    while (query.next()) {
      auto* item = new QListWidgetItem(query.value(1).toString());
      item->setData(Qt::UserRole, query.value(0).toInt());
      fUi->RADOListBox->addItem(item);
    }
  } catch (const std::exception&) {
    // without its favourites the window still works; the list stays empty
    fUi->RADOListBox->clear();
  }
}

QList<int> TGRIMFavoritenForm::IDs() const
{
  QList<int> ids;
  for (int row = 0; row < fUi->RADOListBox->count(); ++row)
    ids.append(fUi->RADOListBox->item(row)->data(Qt::UserRole).toInt());
  return ids;
}

void TGRIMFavoritenForm::Add(int RADOQueryID)
{
  // A duplicate is dropped silently. Database errors are not caught in this method; the definition
  // browser calls it inside RunStep.
  if (IDs().contains(RADOQueryID))
    return;
  const QVariantList row = ExecSQLRow(
      *noxGlobals, QStringLiteral("SELECT RadoQueryName FROM RADOQuery WHERE RADOQueryID = ?"), {RADOQueryID});
  if (row.isEmpty())
    return;
  auto* item = new QListWidgetItem(row.at(0).toString());
  item->setData(Qt::UserRole, RADOQueryID);
  fUi->RADOListBox->addItem(item);
}

void TGRIMFavoritenForm::Ausfuehren()
{
  const QListWidgetItem* item = fUi->RADOListBox->currentItem();
  if (!item)
    return;
  TGRIMData& engine = TGRIMData::Instance();
  QString pfad;
  const bool ok =
      engine.ExecRADO(item->data(Qt::UserRole).toInt(), QString(), QString(), QString(), QString(), QString(), pfad,
                      QString(), QString(), QString(), true, true, QString(), noxReportForm::None, nullptr, true, true);
  // Shows the engine's message only if the engine has not shown it already; a failure without text
  // stays silent.
  if (!ok && !engine.LastErrorShown() && !engine.LastErrorMessage().isEmpty())
    noxFormServices().ShowMessage(engine.LastErrorMessage());
}

void TGRIMFavoritenForm::FilterAnwenden(int row)
{
  // the active list window's own slot action, the one its Ctrl+digit triggers
  TFormFilterManager* manager = TFormFilterManager::FavoritenManager();
  // Rows of the tree and entries of MenuFilters are matched by position, so a row beyond the
  // manager's count has no filter.
  if (!manager || row < 0 || row >= manager->MenuFilters().Count())
    return;
  if (QAction* laden = manager->MenuFilters().Items(row)->LadenMenuItem())
    laden->trigger();
}

void TGRIMFavoritenForm::LoeschenButtonClick()
{
  if (fUi->PageControl->currentWidget() == fUi->RADOPage) {
    // Deleting the item also takes it out of the list widget, and with no current item the delete
    // does nothing. The settings learn of it in closeEvent.
    delete fUi->RADOListBox->currentItem();
    return;
  }
  QTreeWidgetItem* item = fUi->FilterListView->currentItem();
  TFormFilterManager* manager = TFormFilterManager::FavoritenManager();
  const int row = item ? fUi->FilterListView->indexOfTopLevelItem(item) : -1;
  if (!manager || row < 0 || row >= manager->MenuFilters().Count())
    return;
  TMenuFilter* filter = manager->MenuFilters().Items(row);
  // Reset counts slots from 1, the tree from 0: row 0 passes 1. The caption is read afterwards,
  // because Reset may change it.
  filter->Reset(row + 1);
  item->setText(0, filter->Caption());
}

void TGRIMFavoritenForm::HilfeButtonClick()
{
  HandbuchOeffnen();
}

void TGRIMFavoritenForm::closeEvent(QCloseEvent* event)
{
  QSettings settings = ProgramSettings();
  // the favourites are the user's own record, kept whatever the option for window data says
  settings.setValue(FavoritenSchluessel(), FavoritenText(IDs()));
  if (!noxGlobals || noxGlobals->FormdatenSpeichern) {
    StoreFormPosition(*this, kFormName);
    // The close event arrives before the window is hidden, so a visible window stores 1. Closing
    // it again at the end of the program, when it is already hidden, stores 0, and that last value
    // counts.
    settings.setValue(kShowKey, isVisible() ? 1 : 0);
  }
  // closing hides the window; the program keeps it until it ends
  event->accept();
}
