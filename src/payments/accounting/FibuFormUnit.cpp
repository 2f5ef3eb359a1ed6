/*
 * Shows accounting lines in six groups, one tab with a grid and a totals label per group, next to
 * tabs for settlements. A filter or a number search produces a WHERE clause; TabellenFuellen uses
 * it to copy the six views into temp tables, and ListenLesen then reads these into the list models
 * and sums them. FibuGruppen drives it all, and its order fixes tab index, group id and the
 * position in the lists, grids and labels. SQLWhere holds the condition last set, while
 * fGezeigtWhere names the lines really read and is what DruckWhere hands out. Old temp tables must
 * be dropped before new ones are created, and the grids must be built before the actions that hang
 * on them.
 */
#include "payments/accounting/FibuFormUnit.h"

#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "payments/accounting/BuchungszeitraumUnit.h"
#include "payments/accounting/FibuFilterFormUnit.h"
#include "payments/accounting/FibuServices.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"

#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "shell/PostItListUnit.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"

#include "ui_FibuForm.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace {

using A = TFibuSpaltenArt;

// QString::number ignores the locale and sets no thousands separators, so the text fits into SQL
// as well as into labels and cells.
QString FibuNummer(int n)
{
  return QString::number(n);
}

// The positions count: MitBelegart inserts behind the fifth entry. A new column before Termin
// would shift its place.
const std::vector<TFibuSpalte> kStandardSpalten = {
    {"TBAnzeige", "TB-Nr", A::Text},          {"Buchungsdatum", "Buchungsdatum", A::Datum},
    {"Kurztitel", "Kurztitel", A::Text},      {"Betreiber", "Betreiber", A::Text},
    {"TerminanzeigeKurz", "Termin", A::Text}, {"MwStSatzAnzeige", "MwSt-Satz", A::Text},
    {"NettoBetrag", "Netto", A::Betrag},      {"MwSt", "MwSt", A::Betrag},
    {"BruttoBetrag", "Brutto", A::Betrag},    {"BelegID", "Beleg", A::Zahl},
};

// Works on a copy, so the standard columns stay as they are. Index 5 puts Belegart between
// TerminanzeigeKurz and MwStSatzAnzeige, which makes eleven columns out of ten.
std::vector<TFibuSpalte> MitBelegart(const char* titel)
{
  std::vector<TFibuSpalte> spalten = kStandardSpalten;
  spalten.insert(spalten.begin() + 5, {"Belegart", titel, A::Text});
  return spalten;
}

// Turns one database value into cell text according to the column's kind. The record is searched
// by field name, so the order of columns in the view does not matter.
QString Wert(const QSqlRecord& zeile, const TFibuSpalte& spalte)
{
  const QVariant wert = zeile.value(QLatin1String(spalte.Feld));
  // NULL becomes an empty cell; without this test a missing BelegID would show as 0. A field name
  // that the record does not have ends here too, because value() then returns an invalid variant.
  if (wert.isNull())
    return {};
  switch (spalte.Art) {
  case A::Datum: return wert.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  case A::Betrag: return TnoxBetrag::FromVariant(wert).ListText();
  case A::Anzahl: return ZahlText(TnoxDezimal::FromVariant(wert), QStringLiteral("0"));
  case A::Zahl: return FibuNummer(wert.toInt());
  case A::Text: break;
  }
  return wert.toString();
}

// Builds the line below a grid from the one row of SummenSQL. The count always appears, net and
// VAT only where the group asks for them, and the last figure is always read from BruttoBetrag.
QString SummenText(const TFibuGruppe& gruppe, const QSqlRecord& summe)
{
  // In the visitors group BruttoBetrag carries a head count, so it is formatted as a plain number
  // and not as money.
  const auto betrag = [&](const char* feld) {
    const QVariant wert = summe.value(QLatin1String(feld));
    return gruppe.Besucher ? ZahlText(TnoxDezimal::FromVariant(wert), QStringLiteral("0"))
                           : TnoxBetrag::FromVariant(wert).ListText();
  };
  QString text = FibuNummer(summe.value(QStringLiteral("Anzahl")).toInt()) + QStringLiteral(" Buchung(en)");
  if (gruppe.NettoSumme)
    text += QStringLiteral("     Netto: ") + betrag("NettoBetrag");
  if (gruppe.MwStSumme)
    text += QStringLiteral("     MwSt: ") + betrag("MwSt");
  text +=
      (gruppe.Besucher ? QStringLiteral("     Besucher: ") : QStringLiteral("     Brutto: ")) + betrag("BruttoBetrag");
  return text;
}

// The text ends with the table name so that ListenLesen can append a condition directly. The
// aliases repeat the column names, which lets SummenText read the sums under the same names as the
// lines. With no GROUP BY there is exactly one row, even for an empty table: the count is then 0
// and the sums are NULL.
QString SummenSQL(const TFibuGruppe& gruppe)
{
  return QStringLiteral("SELECT COUNT(FibuID) Anzahl, SUM(NettoBetrag) NettoBetrag, SUM(MwSt) MwSt, "
                        "SUM(BruttoBetrag) BruttoBetrag FROM ")
         + QLatin1String(gruppe.Tabelle);
}

} // namespace

// GruppeID must equal the position plus one, because AktiveGruppe calculates it from the tab
// index. Page names must end in "Page", since BuildPages cuts off the last four characters. The
// table is built on the first call and shared by all callers afterwards.
const std::array<TFibuGruppe, 6>& FibuGruppen()
{
  static const std::array<TFibuGruppe, 6> gruppen = {{
      {1, "FilmmietenPage", "Filmmieten", "qryFibuFilmmieten", "tmp_FibuFilmmieten", kStandardSpalten, true, true,
       false, TFibuGruppe::UngleichNull},
      {2, "NebenkostenPage", "Nebenerlöse", "qryFibuNebenerloese", "tmp_FibuNebenerloese", kStandardSpalten, true, true,
       false, TFibuGruppe::AbEins},
      {3, "VerrechungenPage", "Zuschläge/Abzüge", "qryFibuVerrechnungen", "tmp_FibuVerrechnungen",
       MitBelegart("Verrechnungsart"), true, true, false, TFibuGruppe::AbEins},
      {4,
       "ZahlungenPage",
       "Zahlungen",
       "qryFibuZahlungen",
       "tmp_FibuZahlungen",
       {{"TBAnzeige", "TB-Nr", A::Text},
        {"Buchungsdatum", "Buchungsdatum", A::Datum},
        {"Kurztitel", "Kurztitel", A::Text},
        {"Betreiber", "Betreiber", A::Text},
        {"TerminanzeigeKurz", "Termin", A::Text},
        {"Belegart", "Verleihbank", A::Text},
        {"BruttoBetrag", "Betrag", A::Betrag},
        {"BelegID", "Beleg", A::Zahl}},
       false,
       false,
       false,
       TFibuGruppe::AbEins},
      {5,
       "BesucherPage",
       "Besucher",
       "qryFibuBesucher",
       "tmp_FibuBesucher",
       {{"TBAnzeige", "TB-Nr", A::Text},
        {"Titel", "Titel", A::Text},
        {"BruttoBetrag", "Besucher", A::Anzahl},
        {"Buchungsdatum", "Buchungsdatum", A::Datum},
        {"OrtAnzeige", "Ort", A::Text},
        {"TerminanzeigeKurz", "Termin", A::Text}},
       false,
       false,
       true,
       TFibuGruppe::KeineMarke},
      {6,
       "KassePage",
       "Kasse",
       "qryFibuKasse",
       "tmp_FibuKasse",
       {{"TBAnzeige", "TB-Nr", A::Text},
        {"Kurztitel", "Kurztitel", A::Text},
        {"BruttoBetrag", "Brutto", A::Betrag},
        {"Buchungsdatum", "Buchungsdatum", A::Datum},
        {"NettoBetrag", "Netto", A::Betrag},
        {"OrtAnzeige", "Ort", A::Text},
        {"TerminanzeigeKurz", "Termin", A::Text}},
       true,
       false,
       false,
       TFibuGruppe::KeineMarke},
  }};
  return gruppen;
}

// ---- the lists -----------------------------------------------------------------------------------

TFibuListModel::TFibuListModel(const TFibuGruppe& gruppe, QObject* parent)
    : QAbstractTableModel(parent), fGruppe(gruppe)
{}

// The reset makes attached views forget their current row, and their selection models send no
// signal for it. Callers therefore select a row again or call UpdateActions themselves.
void TFibuListModel::Fill(std::vector<QSqlRecord> zeilen)
{
  beginResetModel();
  fZeilen = std::move(zeilen);
  endResetModel();
}

// Decides by the group's rule whether a line counts as cancelled. NULL reads as 0 and never
// counts. A StornoFibuID of -1 would count under UngleichNull but not under AbEins, and groups
// with KeineMarke have no cancelled lines at all.
bool TFibuListModel::Storniert(int row) const
{
  const int storno = Zeile(row).value(QStringLiteral("StornoFibuID")).toInt();
  switch (fGruppe.Storno) {
  case TFibuGruppe::UngleichNull: return storno != 0;
  case TFibuGruppe::AbEins: return storno >= 1;
  case TFibuGruppe::KeineMarke: break;
  }
  return false;
}

// Qt asks table models for the children of cells too; answering 0 for a valid parent keeps the
// list flat.
int TFibuListModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : Count();
}

int TFibuListModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : int(fGruppe.Spalten.size());
}

QVariant TFibuListModel::data(const QModelIndex& index, int role) const
{
  // The row is checked against the present count, so an index kept from a longer list gives an
  // empty value instead of reading past the end.
  if (!index.isValid() || index.row() >= Count())
    return {};
  const TFibuSpalte& spalte = fGruppe.Spalten.at(size_t(index.column()));
  switch (role) {
  case Qt::DisplayRole: return Wert(Zeile(index.row()), spalte);
  case Qt::TextAlignmentRole:
    return spalte.Art == A::Text || spalte.Art == A::Datum ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                           : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  case Qt::ForegroundRole:
    // Only the gross amount turns red, the rest of the line keeps its colour. Cancelled lines
    // remain in the list and in the totals, as SummenSQL does not leave them out.
    if (qstrcmp(spalte.Feld, "BruttoBetrag") == 0 && Storniert(index.row()))
      return QColor(Qt::red);
    return {};
  default: return {};
  }
}

QVariant TFibuListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= columnCount())
    return {};
  return QString::fromUtf8(fGruppe.Spalten.at(size_t(section)).Titel);
}

// ---- the window ----------------------------------------------------------------------------------

const QString TFibuForm::kCaption = QStringLiteral("Buchhaltung");
// The clauses begin with a blank because they are appended directly to a table or view name.
const QString TFibuForm::kStartWhere = QStringLiteral(" WHERE Buchungsdatum = (SELECT MAX(Buchungsdatum) FROM Fibu) ");
const QString TFibuForm::kStartOrderBy =
    QStringLiteral(" ORDER BY Buchungsdatum DESC, TBJahr DESC,TBNr DESC,TBWoche,FibuID DESC");
// A condition that no row meets. AuswahlGeaendert stores it so that SQLWhere no longer describes
// lines that have been cleared away.
const QString TFibuForm::kLeer = QStringLiteral(" WHERE 1=2");

// The order of the steps matters: BuildActions attaches its menu entry to the grids, so both page
// builders run before it. The closing UpdateActions sets the state that earlier calls had to skip
// while the action did not exist.
TFibuForm::TFibuForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::FibuForm>())
{
  setObjectName(QStringLiteral("FibuForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->setupUi(this);
  setWindowTitle(kCaption);
  HandbuchHilfeknopf(this);
  // Only the fields are set here; no line is read until TabellenFuellen runs.
  SQLWhere = kStartWhere;
  SQLOrderBy = kStartOrderBy;
  BuildPages();
  BuildAbrechnungPages();
  BuildActions();
  FillCombos();
  InitBasisForm();
  RunStep([this] { ExecuteScriptRoutine(QStringLiteral("OnInit")); });
  // the script button stands below the window's own buttons
  fUi->AuswahlLayout->insertWidget(fUi->AuswahlLayout->count() - 1, ScriptButton());
  ScriptButton()->show();
  AktEinsatzID = 0;
  ModusRadioGroupClick();
  fFilter = std::make_unique<TFormFilterManager>(this);
  // a damaged file: the store starts empty and the next save replaces it
  RunStep([this] { fFilter->Load(QStringLiteral("buh.xml")); });
  UpdateActions();
}

TFibuForm::~TFibuForm()
{
  // the settlement dialog is shared with the program module: its settings end with this window
  AbrechnungenBuHFormFreigeben();
}

// Appends one tab per group in the order of FibuGruppen and pushes model, grid and label into
// three parallel vectors. AktiveGruppe relies on these tabs coming before the settlement tabs.
void TFibuForm::BuildPages()
{
  for (const TFibuGruppe& gruppe : FibuGruppen()) {
    auto* page = new QWidget(fUi->PageControl);
    page->setObjectName(QLatin1String(gruppe.Page));
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QTableView(page);
    // Cuts "Page" off the name: FilmmietenPage gives FilmmietenGrid here and FilmmietenSummeLabel
    // below.
    grid->setObjectName(QLatin1String(gruppe.Page).chopped(4) + QStringLiteral("Grid"));
    auto* model = new TFibuListModel(gruppe, this);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    // With this policy a right click on the grid offers the actions added to the grid itself,
    // which BuildActions does later, and not the form's own popup from contextMenuEvent.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* summe = new QLabel(page);
    summe->setObjectName(QLatin1String(gruppe.Page).chopped(4) + QStringLiteral("SummeLabel"));
    summe->setText(QStringLiteral("0 Buchung(en)"));
    layout->addWidget(grid);
    layout->addWidget(summe);
    fUi->PageControl->addTab(page, QString::fromUtf8(gruppe.Caption));
    fListen.push_back(model);
    fGrids.push_back(grid);
    fSummen.push_back(summe);
    const int id = gruppe.GruppeID;
    // This has to follow setModel, which gives the grid a new selection model; a later setModel
    // would lose the connection. The id is captured by value, so the handler knows its group
    // whichever tab is in front.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, id] { ZeileGewechselt(id); });
  }
  fUi->PageControl->setCurrentIndex(0);
  connect(fUi->PageControl, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
}

// Creates the actions and ties them to buttons and methods. The helper takes the action pointer by
// reference and fills the member, so UpdateActions can test it for null until then.
void TFibuForm::BuildActions()
{
  const auto neu = [this](TnoxAction*& action, const char* name, const char* caption, QAbstractButton* button,
                          void (TFibuForm::*ausfuehren)()) {
    action = ButtonAction(this, name, caption, button, ausfuehren, &TFibuForm::UpdateActions);
  };
  Ui::FibuForm& ui = *fUi;
  neu(FilterAuswahlAction, "FilterAuswahlAction", "Filter", ui.FilterButton, &TFibuForm::FilterAuswahlActionExecute);
  neu(TBAction, "TBAction", "TB-Nr", ui.TBButton, &TFibuForm::TBActionExecute);
  TBAction->setShortcut(QKeySequence(Qt::Key_F2));
  // F2 works only while the focus is in the widget that carries the action or in one of its
  // children, so other windows can use the same key.
  TBAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  neu(DruckenAction, "DruckenAction", "Drucken", ui.DruckenButton, &TFibuForm::DruckenActionExecute);
  neu(FibuAusfuehrenAction, "FibuAusfuehrenAction", "Abschließen...", ui.FibuAusfuehrenButton,
      &TFibuForm::FibuAusfuehrenActionExecute);
  neu(Sonder1Action, "Sonder1Action", "Buchungsdatum zurücksetzen", ui.Sonder1Button, &TFibuForm::Sonder1ActionExecute);
  // It has no button, hence the nullptr; users reach it through the context menus of the grids it
  // is added to below.
  neu(EinsatzImEinsatzModulAnzeigenAction, "EinsatzImEinsatzModulAnzeigenAction",
      "Diesen Einsatz im Einsatz Modul anzeigen", nullptr, &TFibuForm::EinsatzImEinsatzModulAnzeigenMenuClick);
  for (QTableView* grid : fGrids)
    grid->addAction(EinsatzImEinsatzModulAnzeigenAction);
  fAbrechnungenGrid->addAction(EinsatzImEinsatzModulAnzeigenAction);
  connect(ui.MonatsauswertungButton, &QPushButton::clicked, this, [this] { MonatsauswertungButtonClick(); });
  connect(ui.EinschraenkenButton, &QPushButton::clicked, this, [this] { EinschraenkenButtonClick(); });
  // Starts the same search as TBAction. TBSuchen decides by the current mode whether lists are
  // reloaded or the settlement list just moves to the hit.
  connect(ui.AbrechnungTBButton, &QPushButton::clicked, this, [this] { TBActionExecute(); });
  connect(ui.AktuelleTBButton, &QPushButton::clicked, this, [this] { AktuelleTBButtonClick(); });
  connect(ui.AufhebenButton, &QPushButton::clicked, this, [this] { AufhebenButtonClick(); });
  ExportAction = new TnoxAction(QStringLiteral("Ausführen"), this);
  ExportAction->setObjectName(QStringLiteral("ExportAction"));
  ExportAction->SetScriptable(true);
  addAction(ExportAction);
  // clicked comes from the user, not from setChecked, so code can set the buttons without
  // switching the mode. It also comes once per click, where toggled would report both buttons.
  for (QRadioButton* knopf : {ui.StandardRadioButton, ui.AbrechnungenRadioButton})
    connect(knopf, &QRadioButton::clicked, this, [this] { ModusRadioGroupClick(); });
}

// Sets up the two selection boxes. The company box shows only from two companies on; with one
// company it stays hidden and its list is not loaded.
void TFibuForm::FillCombos()
{
  Ui::FibuForm& ui = *fUi;
  const bool mehrereFirmen = noxGlobals && noxGlobals->FirmaCount >= 2;
  ui.FirmaLabel->setVisible(mehrereFirmen);
  ui.FirmaIDComboBox->setVisible(mehrereFirmen);
  ui.FirmaIDComboBox->SetShowNoSelection(true);
  ui.VerleihIDComboBox->SetShowNoSelection(true);
  if (noxGlobals) {
    QString verleih = noxGlobals->VerleihListSQL();
    if (noxGlobals->VTVerleih) {
      // The blanks belong to the search text, so only the table name itself is swapped and longer
      // names that begin with Verleih stay untouched.
      verleih.replace(QStringLiteral(" FROM Verleih "), QStringLiteral(" FROM VirtualVerleih "), Qt::CaseInsensitive);
      verleih += QStringLiteral(" COLLATE noxCOLLATION ");
      ui.VerleihIDComboBox->SetVirtualTable(noxGlobals->VTVerleih);
      ui.FirmaIDComboBox->SetVirtualTable(noxGlobals->VTVerleih);
      ui.FirmaIDComboBox->SetListSQL(
          QStringLiteral("SELECT VerleihID ID, VName AS Bezeichnung   FROM VirtualVerleih WHERE IsFirma = 1  ORDER BY "
                         "Sort COLLATE noxCOLLATION "));
    } else {
      // before the caches are loaded the server's table serves
      ui.FirmaIDComboBox->SetListSQL(
          QStringLiteral("SELECT VerleihID ID, VName AS Bezeichnung FROM Verleih WHERE IsFirma = 1 ORDER BY VName"));
    }
    ui.VerleihIDComboBox->SetListSQL(verleih);
    RunStep([&ui, mehrereFirmen] {
      if (mehrereFirmen)
        ui.FirmaIDComboBox->FillList();
      ui.VerleihIDComboBox->FillList();
    });
  }
  // The preset comes before the handlers are attached, so it does not count as a change by the
  // user.
  ui.FirmaIDComboBox->SelectItem(0);
  ui.VerleihIDComboBox->SelectItem(0);
  for (TnoxComboBox* box : {ui.FirmaIDComboBox, ui.VerleihIDComboBox}) {
    box->OnExitChange = [this](QObject*) { AuswahlGeaendert(); };
    // activated reports a choice made by the user, not an index set in code. The cursor reset
    // below uses currentIndexChanged because it has to follow both.
    connect(box, &QComboBox::activated, this, [this] { AuswahlGeaendert(); });
    // a name longer than the box shows its beginning, not its end
    QLineEdit* edit = box->lineEdit();
    const auto anfang = [edit] { edit->setCursorPosition(0); };
    connect(box, &QComboBox::currentIndexChanged, edit, anfang);
    connect(edit, &QLineEdit::editingFinished, edit, anfang);
    anfang();
  }
}

void TFibuForm::UpdateActions()
{
  // the tabs are built before the actions
  if (!EinsatzImEinsatzModulAnzeigenAction)
    return;
  // A record without fields stands for "no line selected". A selected line whose values are all
  // NULL still has fields and keeps the action enabled.
  EinsatzImEinsatzModulAnzeigenAction->SetEnabled(!AktuelleZeile().isEmpty());
}

// ---- showing -------------------------------------------------------------------------------------

void TFibuForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Show events come again whenever the window was hidden and reappears; the script and the query
  // for rights must run only the first time.
  if (fShown)
    return;
  fShown = true;
  RunStep([this] { ExecuteScriptRoutine(QStringLiteral("OnShow")); });
  // reopening booking periods is offered to whom the database lets reopen them, by its own rule
  bool darf = false;
  // The cast turns PostgreSQL's boolean into 0 or 1 for the integer helper. If the step fails
  // before the assignment, darf stays false and the action is disabled and hidden.
  RunStep([&darf] { darf = ExecSQLInt(QStringLiteral("SELECT fnIstAdministrator()::int")) != 0; });
  Sonder1Action->SetEnabled(darf);
  Sonder1Action->setVisible(darf);
}

bool TFibuForm::event(QEvent* event)
{
  const bool result = TnoxBasisForm::event(event);
  // Activation is reported each time the window comes to the front, so the toolbar call is
  // repeated on every return to it.
  if (event->type() == QEvent::WindowActivate)
    ShowMainToolbar(this);
  return result;
}

// The wheel moves the selection from line to line instead of scrolling. On a settlement tab the
// settlement grid is moved. Without a current line RadZeile receives -1 as the starting row.
void TFibuForm::wheelEvent(QWheelEvent* event)
{
  QTableView* grid = AktiveGruppe() > 0 ? Grid(AktiveGruppe()) : fAbrechnungenGrid;
  const int count = grid->model()->rowCount();
  if (count == 0)
    return;
  const int row = RadZeile(event, grid->currentIndex().row(), count);
  grid->selectRow(row);
  event->accept();
}

void TFibuForm::contextMenuEvent(QContextMenuEvent* event)
{
  // The popup is not kept in a member: it deletes itself on closing, so each call creates a new
  // one.
  auto* popup = new TPopupMenuForm(this);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->SetCallingForm(this);
  popup->show();
  event->accept();
}

// Translates the tab index into a group id: 0 gives 1 and 5 gives 6. The settlement tabs from
// index 6 on, and -1 for no tab, give 0, which callers take to mean the settlement list.
int TFibuForm::AktiveGruppe() const
{
  const int index = fUi->PageControl->currentIndex();
  return index >= 0 && index < int(FibuGruppen().size()) ? index + 1 : 0;
}

// The reverse of AktiveGruppe for ids 1 to 6. The settlement tabs have no id of their own and
// cannot be reached this way.
void TFibuForm::SetAktiveGruppe(int gruppe)
{
  fUi->PageControl->setCurrentIndex(gruppe - 1);
}

QSqlRecord TFibuForm::AktuelleZeile() const
{
  const int gruppe = AktiveGruppe();
  if (gruppe == 0) {
    // both settlement tabs show the settlement list's engagement
    const int row = fAbrechnungenGrid->currentIndex().row();
    return row >= 0 && row < fAbrechnungen->Count() ? fAbrechnungen->Zeile(row) : QSqlRecord();
  }
  const int row = Grid(gruppe)->currentIndex().row();
  // Without a current line the row is -1, and the caller gets a record without fields.
  return row >= 0 && row < Liste(gruppe).Count() ? Liste(gruppe).Zeile(row) : QSqlRecord();
}

// The group comes as a parameter because ListenLesen selects the first line in hidden tabs too;
// the active tab would then be the wrong one to ask.
void TFibuForm::ZeileGewechselt(int gruppe)
{
  UpdateActions();
  const int row = Grid(gruppe)->currentIndex().row();
  if (row < 0 || row >= Liste(gruppe).Count())
    return;
  const int einsatzID = Liste(gruppe).Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
  // A line without an engagement, where NULL reads as 0, leaves the panels where they are, as does
  // a missing panel list.
  if (TPostItList* panels = TPostItList::Current(); panels && einsatzID > 0)
    panels->SetEinsatzIDWithResync(einsatzID, 0);
}

// ---- the lists -----------------------------------------------------------------------------------

void TFibuForm::ListenSchliessen()
{
  // Empties the display only: the temp tables and SQLWhere keep their state. Clearing
  // fGezeigtWhere keeps DruckWhere from returning lines no longer shown, and UpdateActions is
  // called by hand because a model reset does not signal a row change.
  for (size_t i = 0; i < fListen.size(); ++i) {
    fListen[i]->Clear();
    fSummen[i]->setText(QStringLiteral("0 Buchung(en)"));
  }
  fGezeigtWhere.clear();
  UpdateActions();
}

// The pg_temp prefix limits the DROP to this session's temp tables, so a permanent table of the
// same name cannot be hit. IF EXISTS covers the first run, when there is nothing to drop.
void TFibuForm::TabellenLoeschen()
{
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmp_AbrechnungenBuHModul"));
  for (const TFibuGruppe& gruppe : FibuGruppen())
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + QLatin1String(gruppe.Tabelle));
}

// CREATE TEMP TABLE fails if the name is taken, so dropping comes first. The condition is used up
// in creating the tables; reading therefore passes an empty one and takes every row.
void TFibuForm::TabellenFuellen(const QString& where, const QString& orderBy)
{
  TabellenLoeschen();
  TabellenAnlegen(where);
  ListenLesen(QString(), orderBy);
}

// Takes a snapshot of the views: lines booked later do not appear until the next fill. The same
// condition goes to all six views, so it may only use columns that every one of them has.
void TFibuForm::TabellenAnlegen(const QString& where)
{
  for (const TFibuGruppe& gruppe : FibuGruppen())
    ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE ") + QLatin1String(gruppe.Tabelle)
                   + QStringLiteral(" AS SELECT * FROM ") + QLatin1String(gruppe.View) + QLatin1Char(' ') + where);
}

// Reads lines and totals from the existing temp tables. A condition passed here narrows the
// display without building the tables again.
void TFibuForm::ListenLesen(const QString& where, const QString& orderBy)
{
  // Cleared first, so that if a query fails halfway DruckWhere returns nothing rather than the
  // condition of the previous display.
  fGezeigtWhere.clear();
  QStringList gezeigt;
  for (const TFibuGruppe& gruppe : FibuGruppen()) {
    // Collects one subquery per group for the IN list below, such as SELECT FibuID FROM
    // pg_temp.tmp_FibuKasse. UNION ALL is enough there because duplicates do not change an IN
    // test. The finished condition holds only in this session and while the temp tables exist.
    gezeigt << QStringLiteral("SELECT FibuID FROM pg_temp.") + QLatin1String(gruppe.Tabelle) + where;
    std::vector<QSqlRecord> zeilen;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT * FROM ") + QLatin1String(gruppe.Tabelle) + where + orderBy);
    while (query.next())
      zeilen.push_back(query.record());
    // The totals get the same condition as the lines but no ORDER BY, since PostgreSQL rejects
    // sorting a single aggregate row by an ungrouped column.
    QSqlQuery summe = noxGlobals->Run(SummenSQL(gruppe) + where);
    summe.next();
    // Filling comes before the column widths are measured and before the first row is selected;
    // the reset would undo an earlier selection.
    Liste(gruppe.GruppeID).Fill(std::move(zeilen));
    Grid(gruppe.GruppeID)->resizeColumnsToContents();
    Summe(gruppe.GruppeID)->setText(SummenText(gruppe, summe.record()));
    if (Liste(gruppe.GruppeID).Count() > 0)
      Grid(gruppe.GruppeID)->selectRow(0);
  }
  // the lines as read, not the filter again: a line journalled since does not slip into the print
  fGezeigtWhere = QStringLiteral(" WHERE FibuID IN (") + gezeigt.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
  UpdateActions();
}

// Empty when no list has a line, and also after a read that broke off, because ListenLesen sets
// the condition only at its end.
QString TFibuForm::DruckWhere() const
{
  int zeilen = 0;
  for (const TFibuListModel* liste : fListen)
    zeilen += liste->Count();
  return zeilen > 0 ? fGezeigtWhere : QString();
}

bool TFibuForm::DoFilter(const QString& aSQLWhere)
{
  const TnoxWaitCursor warten;
  fUi->DisplayLabel->setText(kCaption);
  AbrechnungenSchliessen();
  ListenSchliessen();
  // Stored before the fill, so the new condition stands even if filling fails. TBSuchen does it
  // the other way round and stores its condition only after success.
  SQLWhere = aSQLWhere;
  AbrechnungenKnoepfe(false, false);
  AbrechnungsTabsZeigen(false);
  // a failure is shown once; the tabs stay closed
  if (RunStep([this] { TabellenFuellen(SQLWhere, SQLOrderBy); }))
    return true;
  ListenSchliessen();
  return false;
}

// Joins the dialog's condition with the company and Verleih choice. AND binds more tightly than
// OR: unbracketed, "a = 1 OR b = 2 AND FirmaID = 3" would let lines with a = 1 from every company
// through.
QString TFibuForm::MitFirmaUndVerleih(const QString& where)
{
  const QString firmaVerleih = FirmaVerleihBedingung();
  if (firmaVerleih.isEmpty())
    return where;
  // the dialog's condition is taken whole: what follows cannot become part of an OR inside it
  static const QRegularExpression kWhere(QStringLiteral("^\\s*where\\b"), QRegularExpression::CaseInsensitiveOption);
  QString bedingung = where;
  bedingung.remove(kWhere);
  // The appended part needs a condition in front of it, so an empty filter becomes 1=1.
  if (bedingung.trimmed().isEmpty())
    bedingung = QStringLiteral("1=1");
  return QStringLiteral(" WHERE ") + BracketedCondition(bedingung) + firmaVerleih;
}

// Created on first use and reused afterwards; as its parent, this window deletes it. If
// construction fails the pointer stays null and the next call tries again.
TFibuFilterForm& TFibuForm::FilterForm()
{
  if (!fFilterForm)
    fFilterForm = new TFibuFilterForm(this);
  return *fFilterForm;
}

void TFibuForm::FilterAuswahlActionExecute()
{
  TFibuFilterForm* dialog = nullptr;
  if (!RunStep([&] { dialog = &FilterForm(); }))
    return;
  // If FilterDialogZeigen is set it takes the place of the modal dialog, and its result counts
  // like accepting or cancelling.
  const bool ok = FilterDialogZeigen ? FilterDialogZeigen(*dialog) : dialog->exec() == QDialog::Accepted;
  if (!ok)
    return;
  DoFilter(MitFirmaUndVerleih(dialog->GetSQLWhere()));
}

// The lines shown were read under the old choice, so they are removed at once. Nothing is read
// again here; that takes a new filter or search.
void TFibuForm::AuswahlGeaendert()
{
  ListenSchliessen();
  SQLWhere = kLeer;
}

// ---- searching -----------------------------------------------------------------------------------

void TFibuForm::TBActionExecute()
{
  TBNummerSuchen([this](const TTBNrEingabe& eingabe) { TBSuchen(eingabe); });
}

// Searches by TB number or, if none is given, by invoice number, and returns false if neither is
// given or nothing is found. In settlement mode it only moves the selection, otherwise it refills
// all lists.
bool TFibuForm::TBSuchen(const TTBNrEingabe& e)
{
  QString bedingung;
  if (e.TBNr > 0) {
    // A missing week becomes 1 and a missing year the current one: number 12 alone, entered in
    // 2024, gives TBNr = 12 AND TBWoche = 1 AND TBJahr = 2024.
    const int woche = e.TBWoche > 0 ? e.TBWoche : 1;
    const int jahr = e.TBJahr > 0 ? e.TBJahr : QDate::currentDate().year();
    bedingung = QStringLiteral(" WHERE TBNr = ") + FibuNummer(e.TBNr) + QStringLiteral(" AND TBWoche = ")
                + FibuNummer(woche) + QStringLiteral(" AND TBJahr = ") + FibuNummer(jahr);
  } else if (e.ReNr > 0) {
    QList<int> ids;
    if (!RunStep([&] {
          // invoice numbers start again every year: a given year narrows the search
          QSqlQuery query =
              noxGlobals->Run(QStringLiteral("SELECT EinsatzID From qryRechnung  WHERE Rechnungsnummer = ?")
                                  + (e.ReJahr > 0 ? QStringLiteral(" AND Rechnungsjahr = ?") : QString()),
                              e.ReJahr > 0 ? QVariantList{e.ReNr, e.ReJahr} : QVariantList{e.ReNr});
          while (query.next())
            if (!ids.contains(query.value(0).toInt()))
              ids.append(query.value(0).toInt());
        }))
      return false;
    if (ids.isEmpty()) {
      noxFormServices().ShowMessage(QStringLiteral("Rechnungsnummer ") + FibuNummer(e.ReNr)
                                    + (e.ReJahr > 0 ? QStringLiteral("/") + FibuNummer(e.ReJahr) : QString())
                                    + QStringLiteral(" nicht vorhanden"));
      return false;
    }
    // The list cannot be empty here, which matters because PostgreSQL does not accept "in ()".
    // Engagements 7 and 9 give " WHERE EinsatzID in (7,9)".
    QStringList liste;
    for (const int id : std::as_const(ids))
      liste << FibuNummer(id);
    bedingung = QStringLiteral(" WHERE EinsatzID in (") + liste.join(QLatin1Char(',')) + QLatin1Char(')');
  } else {
    return false;
  }

  const TnoxWaitCursor warten;
  if (AbrechnungsModus()) {
    // the evaluation stays: the settlement list moves to the engagement found
    int einsatzID = 0;
    if (!RunStep([&] {
          QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID Result FROM Einsatz ") + bedingung);
          // Several engagements can match; the loop stops at the first one that is in the
          // settlement list. If none is, the selection stays where it was.
          while (einsatzID == 0 && query.next())
            if (fAbrechnungen->Suchen(query.value(0).toInt()) >= 0)
              einsatzID = query.value(0).toInt();
        }))
      return false;
    if (einsatzID == 0)
      return false;
    fAbrechnungenGrid->selectRow(fAbrechnungen->Suchen(einsatzID));
    return true;
  }
  const bool ok = RunStep([&] {
    const int verleih =
        ExecSQLInt(QStringLiteral("SELECT VerleihID Result FROM qryEinsatz ") + bedingung + QStringLiteral(" LIMIT 1"));
    const int firma = fUi->FirmaIDComboBox->ItemKey();
    // bedingung is captured by reference, so the company part also ends up in SQLWhere after the
    // step. The query for the Verleih above runs without it.
    if (noxGlobals->FirmaCount > 1 && firma > 0)
      bedingung += QStringLiteral(" AND FirmaID = ") + FibuNummer(firma);
    // Must come before the lists are filled: if the box reports the change, AuswahlGeaendert
    // clears the lists and resets SQLWhere, and both are set anew afterwards.
    if (verleih > 0 && fUi->VerleihIDComboBox->ItemKey() != verleih)
      fUi->VerleihIDComboBox->SetItemKey(verleih);
    ListenSchliessen();
    AbrechnungenKnoepfe(false, false);
    AbrechnungsTabsZeigen(false);
    TabellenFuellen(bedingung, QStringLiteral(" ORDER BY FibuID DESC"));
  });
  // Filling may have stopped after some of the groups, so all lists are cleared rather than left
  // half new.
  if (!ok) {
    ListenSchliessen();
    return false;
  }
  // printing prints what the lists now show
  SQLWhere = bedingung;
  return true;
}

// ---- the other actions ---------------------------------------------------------------------------

void TFibuForm::FibuAusfuehrenActionExecute()
{
  BuchungszeitraumAbschliessen(this);
  QApplication::processEvents();
  // The lists are snapshots from before the closing, so they are emptied. This happens whatever
  // the outcome, as no result is checked.
  ListenSchliessen();
}

void TFibuForm::Sonder1ActionExecute()
{
  BuchungszeitraumZuruecksetzen(this);
}

void TFibuForm::EinsatzImEinsatzModulAnzeigenMenuClick()
{
  // The record can come from a booking list or from the settlement list, so both must supply TBNr,
  // TBWoche and TBJahr.
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty())
    return;
  // The display function is a slot that may be unset; the user then gets a message instead of a
  // call to an empty function.
  if (!FibuServices().EinsatzAnzeigen) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return;
  }
  RunStep([&] {
    FibuServices().EinsatzAnzeigen(zeile.value(QStringLiteral("TBNr")).toInt(),
                                   zeile.value(QStringLiteral("TBWoche")).toInt(),
                                   zeile.value(QStringLiteral("TBJahr")).toInt(), this);
  });
}
