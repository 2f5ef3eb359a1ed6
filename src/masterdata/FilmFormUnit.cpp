/*
 * Shows the film master data as a list with detail pages and starts the work on the active film:
 * editing, deletion, rate scale, licence settlement, VPF rows and printing. A selection loads the
 * row of `FilmDetailSQL`; `DetailChanged` spreads it over the labels and refills the grids.
 * `ActiveItem` holds the film the handlers act on, with zero or less meaning none. Dialogs of
 * other areas come as callables from `StammdatenServices` and are tested before use. After a
 * change the handlers first sync the virtual table, where list data changed, and then refresh what
 * is shown.
 */
#include "masterdata/FilmFormUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/display/noxMainToolBarBinding.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/FilmDialoge.h"
#include "masterdata/FilmFilterFormUnit.h"
#include "masterdata/FilmFormDaten.h"
#include "masterdata/StammdatenServices.h"
#include "shell/PostItListUnit.h"

#include "framework/util/noxKunden.h"
#include "ui_FilmForm.h"
#include "ui_FilmSonstigesPage.h"

#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

namespace {

// Says that the settlement or engagement area has not set `dienst` yet; true when it has.
template <typename TDienst>
bool Verfuegbar(const TDienst& dienst, const QString& funktion)
{
  // The service is a callable that stays empty until its owner sets it, and calling an empty
  // `std::function` throws. Handlers therefore leave when this returns false, after the user has
  // been told which function is not available.
  if (dienst)
    return true;
  noxFormServices().ShowMessage(NochNichtVerfuegbar(funktion));
  return false;
}

// A stored fraction as the detail pages show rates: percent with up to two decimals ("42,5 %").
QVariant ProzentText(const QVariant& wert)
{
  // Null stays null so that a missing rate leaves its label blank and does not read as a rate of
  // zero.
  if (wert.isNull())
    return QVariant();
  return QString(TnoxValueText::FormatNumber(QStringLiteral("#,##0.##"), TnoxDezimal::FromVariant(wert).Shifted(2))
                 + QStringLiteral(" %"));
}

// The text cell of a read-only list; a non-zero `id` travels with it in `Qt::UserRole`. A cell
// without one yields 0 when read back with `toInt()`.
QTableWidgetItem* Zelle(const QVariant& wert, int id = 0)
{
  auto* item = new QTableWidgetItem(wert.toString());
  if (id != 0)
    item->setData(Qt::UserRole, id);
  return item;
}

} // namespace

// The same columns and aliases as `ListDBSQL`, because `FillListItem` reads either result by name:
// a column renamed here has to be renamed there too. Both end in a space, as conditions and the
// sort order are appended as text.
const QString TFilmForm::ListVirtualSQL =
    QStringLiteral("SELECT FilmID ID, FilmNr, Titel, Kurztitel, Land FROM VirtualFilm ");
const QString TFilmForm::ListDBSQL = QStringLiteral("SELECT FilmID ID, FilmNr, Titel, Kurztitel, Land FROM qryFilm ");

// The film's row with the texts the detail pages show: trailer time "m:ss", the analogue and
// digital version codes ("-" for none), the depots' names, the e-delivery depots and the names of
// the deduction kinds that the licence settlement counts, in the order of the stored list.
const QString TFilmForm::FilmDetailSQL = QStringLiteral(
    "SELECT q.FilmID, q.Titel, q.Kurztitel, q.Originaltitel, q.FilmNr, q.VKurzname, q.Beifilm, q.Laenge, "
    "q.Bildformat, q.Tonformat, q.FSKText, q.FBW, q.DefaultLMSatz, q.Feiertagsfrei, q.LMGarantie, q.Land, "
    "q.Bundesstart, q.LizenzBis AS Lizenzbis, q.Boxoffice, q.EDINr, q.EDINrAnalog, q.ProzentLizenzgeber, "
    "q.Festanteil, q.GarantieVerleih, q.Mindestnetto, q.GarantieLizenzgeber, q.GarantieNurErsteWoche, q.Notiz, "
    "q.Trailerlaenge, q.Trailerdauer, q.TrailerFSK, q.AnzahlKopien, q.AnzahlKopienOmU, q.AnzahlKopienOV, "
    "q.VerleihID, q.EDelivery, q.Aktiv, q.LizVerrechnungart, "
    "'ID: ' || q.FilmID AS FilmIDText, "
    "CASE WHEN q.Festanteil = 1 THEN 'Festanteil' ELSE 'Garantie' END AS FestanteilText, "
    "CASE WHEN q.GarantieNurErsteWoche = 1 THEN 'Nur erste Woche' ELSE '' END AS GarantieNurErsteWocheText, "
    "(CASE q.TrailerFSK WHEN 1 THEN 'ab 0' WHEN 2 THEN 'ab 6' WHEN 3 THEN 'ab 12' WHEN 4 THEN 'ab 16' "
    "WHEN 5 THEN 'ab 18' WHEN 6 THEN 'ab 8' WHEN 7 THEN 'ab 10' WHEN 8 THEN 'ab 14' ELSE '?' END) AS TrailerFSKText, "
    "CASE WHEN q.Trailerdauer IS NOT NULL THEN (q.Trailerdauer / 60) || ':' || lpad((q.Trailerdauer % 60)::text, 2, "
    "'0') END AS TrailerdauerAnzeige, "
    "(CASE WHEN COALESCE(q.EDINrAnalog, 0) = 0 THEN '-' ELSE q.EDINrAnalog::text END) || '/' || "
    "(CASE WHEN COALESCE(q.EDINr, 0) = 0 THEN '-' ELSE q.EDINr::text END) AS RentrakVersionCode, "
    "fa.Filmlager AS Analog, fd.Filmlager AS Digital, fs.Filmlager AS Disk, fk.Filmlager AS KDM, "
    "(SELECT string_agg(e.Filmlager, ', ' ORDER BY e.Filmlager) FROM (SELECT DISTINCT Filmlager FROM qryEdelivery "
    "WHERE Modus = 0 AND ExtID = q.FilmID) e) AS EDeliveryLager, "
    "(SELECT string_agg(v.Verrechnungart, ', ' ORDER BY array_position(l.Liste, v.VerrechnungartID::text)) "
    "FROM Verrechnungart v, (SELECT string_to_array(replace(q.LizVerrechnungart, ' ', ''), ',') AS Liste) l "
    "WHERE v.VerrechnungartID::text = ANY (l.Liste)) AS Abzuege "
    "FROM qryFilm q "
    "LEFT JOIN Filmlager fa ON fa.FilmlagerID = q.FilmlagerID "
    "LEFT JOIN Filmlager fd ON fd.FilmlagerID = q.DigitallagerID "
    "LEFT JOIN Filmlager fs ON fs.FilmlagerID = q.DisklagerID "
    "LEFT JOIN Filmlager fk ON fk.FilmlagerID = q.KDMLagerID "
    "WHERE q.FilmID = :ID");

// The build steps depend on each other. The pages create the buttons that `BuildActions` binds,
// and menus and toolbar take the actions made there. `UpdateLizActions` runs on every selection
// change and uses both licence actions without a test, so nothing may select a list row before
// `BuildActions` is through.
TFilmForm::TFilmForm(QWidget* parent)
    : TnoxDisplayForm(parent), fUi(std::make_unique<Ui::FilmDetailPanel>()),
      fSonstigesUi(std::make_unique<Ui::FilmSonstigesPanel>())
{
  setObjectName(QStringLiteral("FilmForm"));
  setWindowTitle(QStringLiteral("Stammdaten: Filme"));
  DisplayLabel->setText(QStringLiteral("Filme"));
  resize(sizeHint());
  ListVirtualQuerySQL = ListVirtualSQL;
  // Only the statement on the session's copy names the collation `noxCOLLATION`; the one sent to
  // the database sorts with the server's own rules. `ListViewColumnClick` keeps the same
  // distinction.
  ListVirtualQuerySQLOrderBy = QStringLiteral(" ORDER BY Titel COLLATE noxCOLLATION");
  ListDBQuerySQL = ListDBSQL;
  ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY Titel");
  DetailSQL = FilmDetailSQL;
  KategoriengruppeID = 1;

  BuildList();
  BuildPages();
  BuildActions();
  BuildMenus();
  // Without a session there is no film table to attach, which is why `SyncFilme` tests
  // `VirtualTable()` before using it.
  if (noxGlobals)
    SetVirtualTable(noxGlobals->VTFilm);
  InitFilterMenus(QStringLiteral("Film.xml"));
  BindMainToolBar();
  InitBasisForm();
  // Sets the starting state of the licence actions, which so far no selection change has had to
  // set.
  UpdateLizActions();
}

// Defined here because the `unique_ptr` members need the complete `Ui` classes to delete them, and
// those come from the headers included above.
TFilmForm::~TFilmForm() = default;

// ---- building ------------------------------------------------------------------------------------

void TFilmForm::BuildList()
{
  // The column order is relied on elsewhere: `FillListItem` puts the number in the caption and the
  // title in the first sub-item, and `ListViewColumnClick` takes index 1 for the title.
  ListModel().SetColumns({QStringLiteral("Film-Nr"), QStringLiteral("Titel")});
  ListView->header()->resizeSection(0, 70);
  ListView->header()->setSectionsClickable(true);
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { ListViewColumnClick(column); });
  // A second selected row need not change the active film, but it must switch the licence actions
  // off, so the selection itself is watched as well as the detail row.
  connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateLizActions(); });
  // the navigation popup stands in for the list's context menu
  disconnect(ListView, &QTreeView::customContextMenuRequested, nullptr, nullptr);
  // Connected after the disconnect above, which removes every receiver of this signal; in the
  // other order the popup would be cut off too.
  connect(ListView, &QTreeView::customContextMenuRequested, this, [this] { QuadPopupMenuPopup(); });
}

void TFilmForm::BuildPages()
{
  fUi->setupUi(AddScrollingDetail());
  fUi->FassungenGrid->horizontalHeader()->resizeSection(0, 220);
  fUi->FassungenGrid->verticalHeader()->setDefaultSectionSize(20);

  // "Sonstiges" carries the VPF rows, the rate scale and the licensor terms on the same white panel.
  SonstigesPage = new QWidget;
  SonstigesPage->setObjectName(QStringLiteral("SonstigesPage"));
  auto* pageLayout = new QVBoxLayout(SonstigesPage);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(SonstigesPage);
  scroll->setObjectName(QStringLiteral("SonstigesScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setAutoFillBackground(true);
  // The scroll area and the widget inside it both take the palette of `Panel` and fill their own
  // background; otherwise the default window colour would show through on this tab.
  scroll->setPalette(Panel->palette());
  scroll->setBackgroundRole(QPalette::Window);
  auto* sonstiges = new QWidget;
  sonstiges->setAutoFillBackground(true);
  sonstiges->setPalette(Panel->palette());
  // The panel gets its layout before `setWidget`, as `QScrollArea` requires: a layout added
  // afterwards would leave the content without a proper size. The scroll area then owns the panel.
  fSonstigesUi->setupUi(sonstiges);
  scroll->setWidget(sonstiges);
  pageLayout->addWidget(scroll);
  PageControl1->addTab(SonstigesPage, QStringLiteral("Sonstiges"));
  fSonstigesUi->VPFGrid->horizontalHeader()->resizeSection(0, 200);
  fSonstigesUi->VPFGrid->verticalHeader()->setDefaultSectionSize(20);

  connect(fSonstigesUi->VPFNeuButton, &QPushButton::clicked, this, [this] { VPFNeuButtonClick(); });
  connect(fSonstigesUi->VPFBearbeitenButton, &QPushButton::clicked, this, [this] { VPFBearbeitenButtonClick(); });
  connect(fSonstigesUi->VPFLoeschenButton, &QPushButton::clicked, this, [this] { VPFLoeschenButtonClick(); });
  connect(fSonstigesUi->LizNeuDruckenButton, &QPushButton::clicked, this, [this] { LizNeuDruckenButtonClick(); });
  connect(fUi->EDeliveryButton, &QPushButton::clicked, this, [this] { Button5Click(); });
}

void TFilmForm::BuildActions()
{
  // These two actions are shared by the buttons on the "Sonstiges" page, the menu, the toolbar and
  // the popup tiles. Enabling is therefore set on the action alone, in `UpdateLizActions`, and not
  // on each control.
  LizBearbeitenAction = new TnoxAction(QStringLiteral("Bearbeiten"), this);
  LizBearbeitenAction->setObjectName(QStringLiteral("LizBearbeitenAction"));
  LizAusfuehrenAction = new TnoxAction(QStringLiteral("Ausführen"), this);
  LizAusfuehrenAction->setObjectName(QStringLiteral("LizAusfuehrenAction"));
  BindButtonEnabling(fSonstigesUi->LizBearbeitenButton, LizBearbeitenAction);
  BindButtonEnabling(fSonstigesUi->LizAusfuehrenButton, LizAusfuehrenAction);

  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { LoeschenActionExecute(); });
  connect(Sonder1Action, &QAction::triggered, this, [this] { Sonder1ActionExecute(); });
  connect(Sonder2Action, &QAction::triggered, this, [this] { Sonder2ActionExecute(); });
  connect(Sonder3Action, &QAction::triggered, this, [this] { Sonder3ActionExecute(); });
  connect(LizBearbeitenAction, &QAction::triggered, this, [this] { LizBearbeitenActionExecute(); });
  connect(LizAusfuehrenAction, &QAction::triggered, this, [this] { LizAusfuehrenActionExecute(); });

  // The three generic special actions of the base form get their meaning here: the rate scale, the
  // check for similar titles and the undo of the last licence run. The handlers connected above
  // keep the neutral names.
  Sonder1Action->setText(QStringLiteral("LMstaffel..."));
  Sonder2Action->setText(QStringLiteral("Ähnliche Titel..."));
  Sonder3Action->setText(QStringLiteral("Letzte Lizenzabrechnung rückgängig"));
  // Cloning is not offered for films. The action and its button are hidden separately, and the
  // button is looked up by object name, so a form without it is accepted.
  KlonenAction->setVisible(false);
  if (auto* klonen = StammdatenGroupBox->findChild<QPushButton*>(QStringLiteral("KlonenButton")))
    klonen->setVisible(false);
  SondervorgaengeGroupBox->setTitle(QStringLiteral("Leihmietsatz"));
  SondervorgaengeGroupBox->setVisible(true);
  KategorienGroupBox->setVisible(true);

  auto* drucken = new QGroupBox(QStringLiteral("Drucken"), this);
  drucken->setObjectName(QStringLiteral("DruckenGroupBox"));
  auto* layout = new QHBoxLayout(drucken);
  DruckenButton = new QPushButton(QStringLiteral("Auswahl"), drucken);
  DruckenButton->setObjectName(QStringLiteral("DruckenButton"));
  DruckenButton->setAutoDefault(false);
  layout->addWidget(DruckenButton);
  connect(DruckenButton, &QPushButton::clicked, this, [this] { DruckenButtonClick(); });
  // The base form lays out its group boxes, so the row is found by searching for the layout that
  // holds `SondervorgaengeGroupBox`; `indexOf` gives -1 for the others. With the box at index 2,
  // for example, the print box goes in at 3, directly to its right. A widget sits in one layout
  // only, so the search stops at the first hit.
  for (QHBoxLayout* row : findChildren<QHBoxLayout*>()) {
    const int index = row->indexOf(SondervorgaengeGroupBox);
    if (index >= 0) {
      row->insertWidget(index + 1, drucken);
      break;
    }
  }
}

void TFilmForm::BuildMenus()
{
  // The entries go into menus the base form has already built, recognised by their visible titles.
  // Changing such a title there means changing it here: the connections after the loop need both
  // `LizZurueckSetzenMenu` and `AlleFassungenMenu` to have been created.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>()) {
    if (menu->title() == QStringLiteral("Sondervorgänge")) {
      menu->addSeparator();
      QMenu* lizenz = menu->addMenu(QStringLiteral("Lizenzabrechnung"));
      lizenz->addActions({LizBearbeitenAction, LizAusfuehrenAction});
      LizZurueckSetzenMenu = lizenz->addAction(QStringLiteral("Lizenzabrechnungen neu berechnen..."));
      LizZurueckSetzenMenu->setObjectName(QStringLiteral("LizZurueckSetzenMenu"));
    }
    if (menu->title() == QStringLiteral("Stammdaten")) {
      menu->addSeparator();
      AlleFassungenMenu = menu->addAction(QStringLiteral("Alle im Programm verfügbaren Fassungen"));
      AlleFassungenMenu->setObjectName(QStringLiteral("AlleFassungenMenu"));
    }
  }
  connect(LizZurueckSetzenMenu, &QAction::triggered, this, [this] { LizZurueckSetzenMenuClick(); });
  connect(AlleFassungenMenu, &QAction::triggered, this, [this] { AlleFassungenMenuClick(); });

  // The rights are read once while the form is built, so menus and buttons keep this visibility as
  // long as the form lives. `Sonder3ActionExecute` and `AlleFassungenMenuClick` ask `IsAdmin`
  // again when they run.
  const bool admin = IsAdmin();
  const bool zrAdmin = noxGlobals && noxGlobals->UserIsZRAdmin();
  Sonder3Action->setVisible(admin);
  if (auto* button = findChild<QPushButton*>(QStringLiteral("Sonder3Button")))
    button->setVisible(admin);
  // one installation lets its product administrators recalculate too
  LizZurueckSetzenMenu->setVisible(admin || (noxGlobals && noxGlobals->noxKundennummer() == kKundeMainfilm && zrAdmin));
  AlleFassungenMenu->setVisible(admin);
  ScriptButton()->setVisible(zrAdmin);
}

bool TFilmForm::IsAdmin() const
{
  // Without a session nobody counts as administrator.
  return noxGlobals && noxGlobals->UserIsAdmin();
}

void TFilmForm::BindMainToolBar()
{
  // Each inner list is one group of buttons, in the order shown. The actions must exist by now,
  // since the binding takes the pointers as they are.
  fToolBar = std::make_unique<TnoxMainToolBarBinding>(
      QStringLiteral("FilmToolBar"), QList<QList<QAction*>>{{HistoryPreviousAction, HistoryNextAction},
                                                            {FilterAuswahlAction, AuswahlAufhebenAction},
                                                            {NeuaufnahmeAction, BearbeitenAction, LoeschenAction},
                                                            {LizAusfuehrenAction, LizBearbeitenAction}});
  fToolBar->ShowHistoryArrows(HistoryPreviousAction, HistoryNextAction);
}

void TFilmForm::BindPopupTiles()
{
  // The tiles are matched by caption, so these texts must equal those of the popup form. A missing
  // tile or caption is passed over and simply gets no action. "Bearbeiten" occurs in both tables
  // and means the film in the first and its licence terms in the second.
  const std::pair<const char*, QAction*> film[] = {{"Filter-Auswahl", FilterAuswahlAction},
                                                   {"Neuaufnahme", NeuaufnahmeAction},
                                                   {"Bearbeiten", BearbeitenAction},
                                                   {"Löschen", LoeschenAction}};
  if (TnoxPopupMenu* tile = fPopupMenuForm->Menu(QStringLiteral("FilmPopupMenu")))
    for (const auto& [caption, action] : film)
      if (TnoxPopupMenuItem* item = tile->Item(QString::fromUtf8(caption)))
        item->SetAction(action);
  const std::pair<const char*, QAction*> lizenz[] = {{"Ausführen", LizAusfuehrenAction},
                                                     {"Bearbeiten", LizBearbeitenAction}};
  if (TnoxPopupMenu* tile = fPopupMenuForm->Menu(QStringLiteral("Film2PopupMenu")))
    for (const auto& [caption, action] : lizenz)
      if (TnoxPopupMenuItem* item = tile->Item(QString::fromUtf8(caption)))
        item->SetAction(action);
}

// ---- list and details ------------------------------------------------------------------------------

QTableWidget* TFilmForm::VPFGrid() const
{
  return fSonstigesUi->VPFGrid;
}

QTableWidget* TFilmForm::FassungenGrid() const
{
  return fUi->FassungenGrid;
}

QListWidget* TFilmForm::LMStaffelListBox() const
{
  return fSonstigesUi->LMStaffelListBox;
}

TnoxDBLabel* TFilmForm::TitelLabel() const
{
  return fUi->TitelDBLabel;
}

void TFilmForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  // the list statement is built elsewhere (from the database or the session's copy): read by name
  item.Data = query.value(QStringLiteral("ID")).toInt();
  // The caption fills the first column and the sub-item the second. The ID is kept in `Data` and
  // not displayed.
  item.Caption = query.value(QStringLiteral("FilmNr")).toString();
  item.SubItems << query.value(QStringLiteral("Titel")).toString();
}

TFilterForm* TFilmForm::CreateFilterForm()
{
  return new TFilmFilterForm2(this);
}

void TFilmForm::showEvent(QShowEvent* event)
{
  TnoxDisplayForm::showEvent(event);
  // Whenever the form is shown again it starts on the detail page, even if it was left on
  // "Sonstiges".
  PageControl1->setCurrentWidget(DetailPage);
}

// Brings everything beside the list in line with the current detail row. An empty row is a normal
// case: it blanks the labels and empties the grids, so nothing of the previous film stays visible.
void TFilmForm::DetailChanged()
{
  const QSqlRecord& row = DetailRecord();
  // Labels are filled generically: each names its column in `DataField()`, so a new label needs
  // only a matching column in `FilmDetailSQL` and no code here.
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    label->SetFieldValue(row.isEmpty() ? QVariant() : row.value(label->DataField()));
  // These two columns hold fractions. The loop above has already set the raw value, so this pass
  // has to come second to replace 0.425 with "42,5 %".
  for (TnoxDBLabel* label : {fUi->DefaultLMSatzDBLabel, fSonstigesUi->ProzentLizenzgeberDBLabel})
    label->SetFieldValue(row.isEmpty() ? QVariant() : ProzentText(row.value(label->DataField())));
  // an inactive film's title is struck out
  QFont font = TitelLabel()->font();
  // `toInt()` turns a null into 0, so a film whose `Aktiv` is not filled is struck out as well.
  // Without a row the title is never struck out, which also resets the font after an inactive
  // film.
  font.setStrikeOut(!row.isEmpty() && row.value(QStringLiteral("Aktiv")).toInt() == 0);
  TitelLabel()->setFont(font);
  // -1 stands for no film: `FillFilmLists` then only clears, and the note panels are left as they
  // are.
  const int filmID = DetailActive() ? ActiveItem : -1;
  RunStep([&] { FillFilmLists(filmID); });
  if (filmID > 0)
    if (TPostItList* panels = TPostItList::Current())
      panels->SetFilmIDWithResync(filmID);
  UpdateLizActions();
}

void TFilmForm::FillFilmLists(int filmID)
{
  // Everything is cleared before the ID is tested, so that a call without a film still removes the
  // old entries.
  LMStaffelListBox()->clear();
  FassungenGrid()->setRowCount(0);
  FillVPFGrid(filmID);
  if (filmID <= 0)
    return;
  // One line per week of the rate scale. The stored value is a fraction: week 3 with 0.425 becomes
  // 42.5 and is shown with at least one and at most two decimals, as "W3: 42,5".
  QSqlQuery staffel = noxGlobals->Run(
      QStringLiteral("SELECT Woche, Leihmietsatz FROM FilmLeihmietsatz WHERE FilmID = ? ORDER BY Woche"), {filmID});
  while (staffel.next())
    LMStaffelListBox()->addItem(
        QStringLiteral("W%1: %2")
            .arg(staffel.value(0).toInt())
            .arg(TnoxValueText::FormatNumber(QStringLiteral("0.0#"), staffel.value(1).toDouble() * 100.0)));
  QSqlQuery fassungen = noxGlobals->Run(QStringLiteral("SELECT q.Fassung, f.Anzahl FROM FilmFassung f "
                                                       "JOIN qryFassung q ON q.FassungID = f.FassungID "
                                                       "WHERE f.FilmID = ? ORDER BY q.Fassung"),
                                        {filmID});
  QTableWidget* grid = FassungenGrid();
  while (fassungen.next()) {
    const int zeile = grid->rowCount();
    grid->insertRow(zeile);
    grid->setItem(zeile, 0, Zelle(fassungen.value(0)));
    grid->setItem(zeile, 1, Zelle(fassungen.value(1)));
  }
}

// Also called on its own by `ReloadVPFGrid` after a VPF row was added, changed or deleted, so it
// clears the grid itself and does not count on `FillFilmLists`.
void TFilmForm::FillVPFGrid(int filmID)
{
  QTableWidget* grid = VPFGrid();
  grid->setRowCount(0);
  if (filmID <= 0)
    return;
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT fv.FilmVPFID, vf.VPFFirma, bs.VPFBookingScheme FROM FilmVPF fv "
                                     "JOIN VPFFirma vf ON vf.VPFFirmaID = fv.VPFFirmaID "
                                     "JOIN qryVPFBookingScheme bs ON bs.VPFBookingSchemeID = fv.VPFBookingSchemeID "
                                     "WHERE fv.FilmID = ? ORDER BY vf.VPFFirma"),
                      {filmID});
  while (query.next()) {
    const int zeile = grid->rowCount();
    grid->insertRow(zeile);
    // The first cell carries the `FilmVPFID`. Editing and deleting read it from column 0, so it
    // has to move with them if the columns are rearranged.
    grid->setItem(zeile, 0, Zelle(query.value(1), query.value(0).toInt()));
    grid->setItem(zeile, 1, Zelle(query.value(2)));
  }
  // Preselecting the first row gives the edit and delete buttons a target straight away. After a
  // reload the selection returns to the top.
  if (grid->rowCount() > 0)
    grid->selectRow(0);
}

void TFilmForm::UpdateLizActions()
{
  // A licence run concerns exactly one film. With several rows selected there may still be an
  // active film, so the number of selected rows is tested in addition to `ActiveItem`.
  const bool einFilm = DetailActive() && ActiveItem > 0 && ListView->selectionModel()->selectedRows().size() == 1;
  LizBearbeitenAction->SetEnabled(einFilm);
  LizAusfuehrenAction->SetEnabled(einFilm);
}

QString TFilmForm::DetailText(const QString& field) const
{
  // Returns the text as displayed, not the database value: a rate comes back as "42,5 %". The
  // first label bound to the field wins, upper and lower case are ignored, and an unknown field
  // gives an empty string.
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    if (label->DataField().compare(field, Qt::CaseInsensitive) == 0)
      return label->text();
  return QString();
}

void TFilmForm::SyncFilme(const QString& aktion)
{
  // The text passed along names form and action, for example "FilmForm.Bearbeiten"; its first part
  // is the object name set in the constructor.
  if (VirtualTable())
    VirtualTable()->Sync(objectName() + QLatin1Char('.') + aktion, true);
}

void TFilmForm::ShowSonstiges()
{
  PageControl1->setCurrentWidget(SonstigesPage);
}

void TFilmForm::ListViewColumnClick(int column)
{
  // The second column displays `Titel` but sorts by `Kurztitel`, so the order can differ from the
  // titles seen. Every other column sorts by number. The first argument is for the database
  // statement, the second for the session's copy.
  if (column == 1)
    SortList(QStringLiteral(" ORDER BY Kurztitel"), QStringLiteral(" ORDER BY Kurztitel COLLATE noxCOLLATION"));
  else
    SortList(QStringLiteral(" ORDER BY FilmNr"), QStringLiteral(" ORDER BY FilmNr"));
}

// ---- the film and its dialogs -----------------------------------------------------------------

void TFilmForm::NeuaufnahmeActionExecute()
{
  // The dialog writes the new film's ID back into `id`; it is needed below to show the film and to
  // record it in the history.
  int id = -1;
  if (!ShowFilmDaten(this, id, bmNeuaufnahme))
    return;
  // Must come before `ShowRecordAlone`: the list may be read from the session's copy, which does
  // not know the new film until it is synced.
  SyncFilme(QStringLiteral("Neuaufnahme"));
  // the filter left behind keeps the film that was active, the list now shows the new one
  THistoryFilters& history = FormFilterManager().HistoryFilters();
  if (TMenuFilter* current = history.Current())
    current->fId = ActiveItem;
  if (!ShowRecordAlone(QStringLiteral("FilmID"), id))
    return;
  // Added only once the list shows the new film, because `ListQueryStatement()` has to be the
  // statement for that film alone. Going back in the history then leads to the earlier filter with
  // its own film.
  history.Add(std::make_unique<TMenuFilter>(QString(), ListQueryStatement(), nullptr, nullptr, id, -1,
                                            FormFilterManager().KeepCRLF()));
  UpdateHistoryActions();
  ListView->setFocus();
  PageControl1->setCurrentWidget(DetailPage);
}

void TFilmForm::BearbeitenActionExecute()
{
  int id = ActiveItem;
  if (id <= 0 || !ShowFilmDaten(this, id, bmBearbeitung))
    return;
  // Synced before the refresh, otherwise the row could be read again from the copy with its old
  // number and title.
  SyncFilme(QStringLiteral("Bearbeiten"));
  // the row shows the film's new number and title
  RefreshAfterEdit(id);
}

void TFilmForm::LoeschenActionExecute()
{
  // The callback receives the ID to delete. `FilmLoeschen` throws on a database error, so the sync
  // after it is reached only when the film is really gone.
  if (DeleteActiveRecord(QStringLiteral("Wollen Sie den Film '%1' wirklich löschen"), 1, [this](int id) {
        FilmLoeschen(id);
        SyncFilme(QStringLiteral("Löschen"));
      }))
    PageControl1->setCurrentWidget(DetailPage);
}

void TFilmForm::Sonder1ActionExecute()
{
  if (ActiveItem <= 0)
    return;
  ShowFilmLeihmietsatz(this, ActiveItem);
  // the scale may have been saved before a later step was cancelled: read it again either way
  RefreshDetail();
  ShowSonstiges();
}

void TFilmForm::Sonder2ActionExecute()
{
  const QString eingabe = noxFormServices().AskText(
      QStringLiteral("Bitte geben Sie die maximale Distanz für die Ähnlichkeitsprüfung ein (Standard = 3): "),
      QStringLiteral("Eingabe erforderlich!"), QStringLiteral("3"));
  // An empty answer ends the check, whether the prompt was cancelled or its text removed.
  // Unreadable text such as "abc" passes here and is turned into 3 by `AehnlichkeitsDistanz`.
  if (eingabe.isEmpty())
    return;
  const int distanz = AehnlichkeitsDistanz(eingabe);
  QStringList titel;
  if (!RunStep([&] {
        // The order of this query decides the order of the report lines; `FilmID` settles it
        // between equal titles. Those are reported too, with distance 0.
        QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Titel FROM Film ORDER BY Titel ASC, FilmID"));
        while (query.next())
          titel << query.value(0).toString();
      }))
    return;
  // Both directions of a pair are listed: "Alien" and "Aliens" are one insertion apart and give
  // two lines, each with distance 1. Each title is compared with all others, so the work grows
  // with the square of the number of films.
  const QStringList zeilen = AehnlicheFilmtitel(titel, distanz);
  const QString meldung = AehnlicheFilmtitelMeldung(zeilen, distanz);
  // Without a match the clipboard keeps what the user had in it.
  if (!zeilen.isEmpty())
    QGuiApplication::clipboard()->setText(meldung);
  noxFormServices().ShowMessage(meldung);
}

void TFilmForm::Sonder3ActionExecute()
{
  if (!IsAdmin() || ActiveItem <= 0)
    return;
  // the recalculation belongs to the undo: without it nothing may start
  const auto& neuBerechnen = StammdatenServices().LizenzabrechnungenNeuBerechnen;
  if (!Verfuegbar(neuBerechnen, QStringLiteral("Letzte Lizenzabrechnung rückgängig")))
    return;
  // Question, undo and recalculation all use this copy, so they concern the same film even if the
  // active one changes while a message is open.
  const int filmID = ActiveItem;
  // `RunStep` also succeeds when there was no run to undo or the user said no. Only this flag
  // tells these cases from a completed undo, and the success message depends on it.
  bool rueckgaengig = false;
  const bool gelaufen = RunStep([&] {
    const std::optional<TLetzteLizenzabrechnung> letzte = LetzteLizenzabrechnung(filmID);
    if (!letzte) {
      noxFormServices().ShowMessage(QStringLiteral("Bislang keine Lizenzabrechnung vorhanden."));
      return;
    }
    if (!noxFormServices().AskYesNo(
            QStringLiteral("Soll die Lizenzabrechnung für %1 vom %2 wirklich rückgängig gemacht werden?")
                .arg(letzte->Titel, letzte->Lizenzdatum.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
            QStringLiteral("Lizenzabrechnung rückggängig")))
      return;
    // The whole record goes along, not just the date from the question: that shows seconds, while
    // the run is matched by its time stamp to the millisecond. The call returns after the commit,
    // so the flag is set only for a lasting change.
    LizenzabrechnungRueckgaengig(filmID, *letzte, neuBerechnen);
    rueckgaengig = true;
  });
  if (!gelaufen || !rueckgaengig)
    return;
  noxFormServices().ShowMessage(QStringLiteral("Die letzte Lizenzabrechnung wurde rückgängig gemacht."));
  RefreshDetail();
}

void TFilmForm::LizBearbeitenActionExecute()
{
  if (ActiveItem <= 0 || !DetailActive())
    return;
  // The detail row is read again only if the dialog reports a change; the page with the licensor
  // terms comes to the front in either case.
  if (ShowLizenzDaten(this, ActiveItem))
    RefreshDetail();
  ShowSonstiges();
}

void TFilmForm::LizAusfuehrenActionExecute()
{
  if (ActiveItem <= 0 || !DetailActive())
    return;
  const auto& dialog = StammdatenServices().LizenzabrechnungFilter;
  if (!Verfuegbar(dialog, QStringLiteral("Ausführen")))
    return;
  // The distributor comes from the loaded detail row, which is why an active detail is required
  // above. The dialog's outcome is not asked for, so the detail is read again every time.
  dialog(DetailRecord().value(QStringLiteral("VerleihID")).toInt(), ActiveItem, this);
  RefreshDetail();
}

void TFilmForm::LizNeuDruckenButtonClick()
{
  if (ActiveItem <= 0)
    return;
  const auto& dialog = StammdatenServices().LizenzDruckWiederholen;
  if (!Verfuegbar(dialog, QStringLiteral("Neu drucken")))
    return;
  // Counts the film's engagements that carry a licence date. With at least one, the reprint dialog
  // opens for this film; with none it gets -1 in place of the film.
  int abgerechnet = 0;
  if (!RunStep([&] {
        abgerechnet =
            ExecSQL(QStringLiteral("SELECT count(EinsatzID) FROM Einsatz WHERE Lizenzdatum IS NOT NULL AND FilmID = ?"),
                    {ActiveItem});
      }))
    return;
  dialog(abgerechnet > 0 ? ActiveItem : -1, this);
}

void TFilmForm::LizZurueckSetzenMenuClick()
{
  // The visibility set in `BuildMenus` doubles as the permission, so the rule for who may
  // recalculate is kept in one place.
  if (ActiveItem <= 0 || !LizZurueckSetzenMenu->isVisible())
    return;
  const auto& dialog = StammdatenServices().LizenzabrechnungNeuBerechnen;
  if (!Verfuegbar(dialog, QStringLiteral("Lizenzabrechnungen neu berechnen")))
    return;
  dialog(ActiveItem, this);
}

void TFilmForm::VPFNeuButtonClick()
{
  // -1 marks a row that does not exist yet; the film it will belong to is passed separately as the
  // last argument.
  int vpfID = -1;
  if (ActiveItem > 0 && ShowFilmVPFDaten(this, vpfID, bmNeuaufnahme, ActiveItem))
    ReloadVPFGrid();
  ShowSonstiges();
}

void TFilmForm::VPFBearbeitenButtonClick()
{
  // `currentRow()` is -1 when no row is current, as in an empty grid; `item()` would then give a
  // null pointer, hence the test before it is used.
  const int zeile = VPFGrid()->currentRow();
  if (ActiveItem > 0 && zeile >= 0) {
    int vpfID = VPFGrid()->item(zeile, 0)->data(Qt::UserRole).toInt();
    if (ShowFilmVPFDaten(this, vpfID, bmBearbeitung, ActiveItem))
      ReloadVPFGrid();
  }
  ShowSonstiges();
}

void TFilmForm::ReloadVPFGrid()
{
  // Reads just the VPF rows again; labels, rate scale and versions do not depend on them.
  RunStep([&] { FillVPFGrid(ActiveItem); });
}

void TFilmForm::VPFLoeschenButtonClick()
{
  const int zeile = VPFGrid()->currentRow();
  if (ActiveItem > 0 && zeile >= 0
      && noxFormServices().AskYesNo(QStringLiteral("Datensatz löschen?"), QStringLiteral("Löschen"))) {
    // The result is not looked at because the grid is reloaded in either case and shows what is
    // actually stored, whether the row was deleted or not.
    RunStep([&] {
      ExecSQLCommand(QStringLiteral("DELETE FROM FilmVPF WHERE FilmVPFID = ?"),
                     {VPFGrid()->item(zeile, 0)->data(Qt::UserRole).toInt()});
    });
    ReloadVPFGrid();
  }
  ShowSonstiges();
}

void TFilmForm::Button5Click()
{
  if (ActiveItem <= 0)
    return;
  const auto& dialog = StammdatenServices().EDeliveryDaten;
  if (!Verfuegbar(dialog, QStringLiteral("eDelivery")))
    return;
  // The names of the e-delivery depots are part of `FilmDetailSQL`, so a change in the dialog
  // needs a fresh detail row.
  if (dialog(0, ActiveItem, this))
    RefreshDetail();
}

void TFilmForm::DruckenButtonClick()
{
  // Reports get two conditions: the one behind the current list and one for the active film alone,
  // such as " WHERE FilmID = 12". The second is empty when no film is active.
  ModulDrucken(FilmReportFolderID, ListQuerySQLWhere,
               ActiveItem > 0 ? QStringLiteral(" WHERE FilmID = %1").arg(ActiveItem) : QString(), this);
}

void TFilmForm::AlleFassungenMenuClick()
{
  if (!IsAdmin())
    return;
  const auto& dialog = StammdatenServices().FassungenDialog;
  if (!Verfuegbar(dialog, QStringLiteral("Alle im Programm verfügbaren Fassungen")))
    return;
  dialog(this);
  // The versions are cached in a table of their own, so that one is synced and not the film table.
  // The dialog reports no result, so this happens after every visit.
  if (noxGlobals && noxGlobals->VTFassung)
    noxGlobals->VTFassung->Sync(objectName() + QStringLiteral(".AlleFassungen"), true);
}

// ---- navigation popup ------------------------------------------------------------------------

void TFilmForm::QuadPopupMenuPopup()
{
  // The popup is built on first use and then kept, so its tiles are bound only once. The form is
  // its parent and deletes it.
  if (!fPopupMenuForm) {
    fPopupMenuForm = new TPopupMenuForm(this);
    BindPopupTiles();
  }
  fPopupMenuForm->SetCallingForm(this);
  fPopupMenuForm->show();
}

void TFilmForm::contextMenuEvent(QContextMenuEvent* event)
{
  // Covers right clicks outside the list, which raises the same popup through its own signal.
  // Accepting the event keeps it from travelling on to the parent widget.
  QuadPopupMenuPopup();
  event->accept();
}
