/*
 * Shows the contacts as a list with the selected contact's details and the places where it is
 * used, and runs creating, editing, deleting, remembering, printing and copying of e-mail
 * addresses. A selection arrives in DetailChanged, which fills the labels from the detail record
 * and lets ShowKontakt load the contact panel and the where-used grid. Handlers that write
 * synchronise the shared contact table first and then refresh the view. ListQuerySQLWhere holds
 * the list's condition, which printing and the address export reuse, so both follow the list
 * rather than the selected row.
 */
#include "masterdata/KontaktFormUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMessageDialogUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/KontaktFilterUnit.h"
#include "masterdata/KontaktFrameUnit.h"
#include "masterdata/KontaktUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_KontaktForm.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace {

// Rows of the where-used grid that show without scrolling.
constexpr int kFunktionZeilen = 5;

} // namespace

// The alias ID and the names Kontakt and Email are what FillListItem reads; a statement that
// replaces this one must return the same three names.
const QString TKontaktForm::ListSQL = QStringLiteral(" SELECT KontaktID ID,Kontakt,Email FROM Kontakt ");
// Also the fallback wherever a condition is empty, in RefreshList and in KontaktEMailAdressen, so
// records with an id of zero or less stay out in both cases.
const QString TKontaktForm::ListBedingung = QStringLiteral(" WHERE KontaktID > 0 ");

// The cast to citext makes DISTINCT ignore case, so two spellings of an address that differ only
// in capitals give one row. Trimming comes first, so blanks around an address do not make a second
// row either. The test against '' also drops contacts whose address is NULL.
QString KontaktEMailSQL(const QString& aListBedingung)
{
  // A condition with OR at its top would otherwise take only its last part with the own test.
  // Addresses of blanks only are no addresses.
  return QStringLiteral(" SELECT DISTINCT CAST(Trim(eMail) AS citext) AS eMail FROM qryKontakt")
         + CombineWhere(aListBedingung, QStringLiteral("WHERE Trim(EMail) > ''")) + QStringLiteral(" ORDER BY eMail");
}

// Each address is followed by a semicolon, the last one too: two rows give "a;b;". Without a
// matching address the result is empty. Database errors are not caught here; the button's handler
// runs this inside RunStep.
QString KontaktEMailAdressen(const QString& aListBedingung)
{
  const QString bedingung = aListBedingung.trimmed().isEmpty() ? TKontaktForm::ListBedingung : aListBedingung;
  QSqlQuery query = noxGlobals->Run(KontaktEMailSQL(bedingung));
  QString adressen;
  while (query.next())
    adressen += query.value(0).toString() + QLatin1Char(';');
  return adressen;
}

// The order matters: BuildDetail creates the contact panel and the grid, so KontaktFrame() has no
// widget to return before it, and the panel's Init can only follow. The list statement and its
// condition are set before InitBasisForm runs.
TKontaktForm::TKontaktForm(QWidget* parent) : TnoxDisplayForm(parent), fUi(std::make_unique<Ui::KontaktDetailPanel>())
{
  setObjectName(QStringLiteral("KontaktForm"));
  setWindowTitle(QStringLiteral("Kontakte"));
  DisplayLabel->setText(QStringLiteral("Kontakte"));
  resize(sizeHint());
  ListDBQuerySQL = ListSQL;
  ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY Kontakt");
  ListQuerySQLWhere = ListBedingung;
  // The labels pick their values from this record by field name. A label bound to a column that is
  // not selected here would stay blank, because QSqlRecord returns an invalid value for an unknown
  // name.
  DetailSQL = QStringLiteral(
      "SELECT KontaktID, Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, EMailBCC, Notiz, Anrede, KontaktChangeUID "
      "FROM Kontakt WHERE KontaktID = :ID");

  BuildList();
  BuildDetail();
  BuildButtons();
  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { LoeschenActionExecute(); });
  connect(Sonder1Action, &QAction::triggered, this, [this] { Sonder1ActionExecute(); });
  InitFilterMenus(QStringLiteral("Kontakt.xml"));
  KontaktFrame()->Init();
  InitBasisForm();
}

TKontaktForm::~TKontaktForm() = default;

TKontaktFrame* TKontaktForm::KontaktFrame() const
{
  return fUi->KontaktFrame;
}

QTableWidget* TKontaktForm::FunktionGrid() const
{
  return fUi->KontaktFunktionDBGrid;
}

void TKontaktForm::BuildList()
{
  // The name must stay the first column: deleting and remembering read it from the list as column
  // 0.
  ListModel().SetColumns({QStringLiteral("Kontakt"), QStringLiteral("E-Mail")});
  ListView->header()->resizeSection(0, 200);
}

void TKontaktForm::BuildDetail()
{
  // The details sit on the white panel of the detail page.
  fUi->setupUi(AddScrollingDetail());

  // the contact panel takes the detail panel's colour
  KontaktFrame()->setAutoFillBackground(true);
  // Changes a copy of the panel's own palette, so only the background differs and the other
  // colours stay as they were.
  QPalette palette = KontaktFrame()->palette();
  palette.setColor(QPalette::Window, Panel->palette().color(QPalette::Window));
  KontaktFrame()->setPalette(palette);

  QTableWidget* grid = FunktionGrid();
  grid->horizontalHeader()->resizeSection(0, 240);
  // Header, five rows and the frame at top and bottom. With a header of 24, rows of 30 and a frame
  // of 1 pixel that is 24 + 150 + 2 = 176. The height is fixed, so further rows are reached by
  // scrolling.
  grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height()
                       + kFunktionZeilen * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
}

void TKontaktForm::BuildButtons()
{
  // Copying contacts, categories and the two other special actions do not exist here.
  for (TnoxAction* action : {KlonenAction, Sonder2Action, Sonder3Action})
    action->setVisible(false);
  // The buttons are looked up by object name and skipped when absent, so a button missing from the
  // base form does no harm.
  for (const char* name : {"KlonenButton", "Sonder2Button", "Sonder3Button"})
    if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name)))
      button->setVisible(false);
  Sonder1Action->setText(QStringLiteral("Kontakt merken"));
  // Nothing is selected yet; DetailChanged enables the action as soon as a contact is active.
  Sonder1Action->SetEnabled(false);
  SondervorgaengeGroupBox->setVisible(true);

  auto* drucken = new QGroupBox(QStringLiteral("Drucken"), this);
  drucken->setObjectName(QStringLiteral("DruckenGroupBox"));
  auto* layout = new QHBoxLayout(drucken);
  DruckenButton = new QPushButton(QStringLiteral("Auswahl"), drucken);
  DruckenButton->setObjectName(QStringLiteral("DruckenButton"));
  EMailDruckenButton = new QPushButton(QStringLiteral("E-Mail Adressen"), drucken);
  EMailDruckenButton->setObjectName(QStringLiteral("EMailDruckenButton"));
  for (QPushButton* button : {DruckenButton, EMailDruckenButton}) {
    // In a dialog an auto-default button can react to the Enter key; switching this off leaves
    // printing and copying to a deliberate click.
    button->setAutoDefault(false);
    layout->addWidget(button);
  }
  connect(DruckenButton, &QPushButton::clicked, this, [this] { DruckenButtonClick(); });
  connect(EMailDruckenButton, &QPushButton::clicked, this, [this] { EMailDruckenButtonClick(); });
  // Looks for the row that holds the special actions and puts the print box directly to their
  // right. indexOf returns -1 for layouts without that box, including the print box's own, so
  // these are passed over.
  for (QHBoxLayout* row : findChildren<QHBoxLayout*>()) {
    const int index = row->indexOf(SondervorgaengeGroupBox);
    if (index >= 0) {
      row->insertWidget(index + 1, drucken);
      break;
    }
  }
}

void TKontaktForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  // the list statement is built elsewhere (from the database or the session's copy): read by name
  item.Data = query.value(QStringLiteral("ID")).toInt();
  item.Caption = query.value(QStringLiteral("Kontakt")).toString();
  item.SubItems << query.value(QStringLiteral("Email")).toString();
}

TFilterForm* TKontaktForm::CreateFilterForm()
{
  return new TKontaktFilterForm(this);
}

// A cleared filter leaves the condition empty; it is set back before the base builds the list, and
// printing and the address export then see the same condition.
void TKontaktForm::RefreshList()
{
  if (ListQuerySQLWhere.trimmed().isEmpty())
    ListQuerySQLWhere = ListBedingung;
  TnoxDisplayForm::RefreshList();
}

// Runs for an empty selection too: the labels are then set to an invalid value, which clears what
// the previous contact left behind.
void TKontaktForm::DetailChanged()
{
  Sonder1Action->SetEnabled(ActiveItem > 0);
  const QSqlRecord& row = DetailRecord();
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    label->SetFieldValue(row.isEmpty() ? QVariant() : row.value(label->DataField()));
  // Id 0 stands for nothing to show, also when a contact is active but the details are not.
  // RunStep keeps an error while loading from leaving this handler.
  RunStep([&] { ShowKontakt(ActiveItem > 0 && DetailActive() ? ActiveItem : 0); });
}

// Loads the panel and the grid for one contact, or empties both for an id of zero or less. The
// shared table is synchronised before the panel opens, so that a contact just added elsewhere can
// be found in it.
void TKontaktForm::ShowKontakt(int aKontaktID)
{
  if (aKontaktID <= 0) {
    KontaktFrame()->Close();
    FunktionGrid()->setRowCount(0);
    return;
  }
  // a contact another workstation made shows in the list at once; the panel's copy may lag
  if (noxGlobals && noxGlobals->VTKontakt)
    noxGlobals->VTKontakt->Sync(objectName(), false);
  KontaktFrame()->Open(aKontaktID);
  FillFunktionGrid(aKontaktID);
}

// The rows go first, so if a query below fails the grid is empty instead of showing the previous
// contact's uses. The helper has to fill KontaktFunktionTable for this contact before the SELECT
// reads it.
void TKontaktForm::FillFunktionGrid(int aKontaktID)
{
  QTableWidget* grid = FunktionGrid();
  grid->setRowCount(0);
  CreateKontaktFunktionWoBinIchTempTable(aKontaktID, KontaktFunktionTable);
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT Bezeichnung, Funktion FROM %1 ORDER BY Bezeichnung").arg(KontaktFunktionTable));
  while (query.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    // The column numbers of the query are also those of the grid, so the SELECT list must keep the
    // order Bezeichnung, Funktion.
    for (int column = 0; column < 2; ++column)
      grid->setItem(row, column, new QTableWidgetItem(query.value(column).toString()));
  }
}

// Returns the text as the label shows it, not the raw value of the record. Case is ignored, so
// "email" finds the label bound to "eMail"; a field without a label gives an empty string.
QString TKontaktForm::DetailText(const QString& field) const
{
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    if (label->DataField().compare(field, Qt::CaseInsensitive) == 0)
      return label->text();
  return QString();
}

void TKontaktForm::showEvent(QShowEvent* event)
{
  TnoxDisplayForm::showEvent(event);
  // contacts carry no categories: the base's category line stays out of the details
  if (ActiveKategorieDisplayFrame)
    ActiveKategorieDisplayFrame->setVisible(false);
  ShowCurrentKontakt();
}

void TKontaktForm::Activated()
{
  TnoxDisplayForm::Activated();
  ShowCurrentKontakt();
}

// Moves the list to the contact held as current in the session, both on showing and on activating
// the form. If there is none, or the present filter hides it, the selection stays as it is.
void TKontaktForm::ShowCurrentKontakt()
{
  const int id = noxGlobals ? KontaktMerk().CurrentKontaktID : 0;
  if (id <= 0 || ListModel().RowOfID(id) < 0)
    return;
  SelectListItem(id);
  // Selecting the row is followed by the click handler, so the details load the same way as after
  // a click by the user.
  ListViewClick();
  ListView->setFocus();
}

// Call it after a write and before refreshing the view. The source name combines form and action,
// for example "KontaktForm.Neuaufnahme".
void TKontaktForm::SyncKontakte(const QString& aktion)
{
  if (noxGlobals && noxGlobals->VTKontakt)
    noxGlobals->VTKontakt->Sync(objectName() + QLatin1Char('.') + aktion, true);
}

void TKontaktForm::NeuaufnahmeActionExecute()
{
  // ShowMe puts the new contact's key here when the dialog is saved, and the list is then shown
  // for that record alone. The inner block destroys the editor before the table and the list are
  // refreshed.
  int id = 0;
  {
    TKontaktDatenForm editor(this);
    if (!editor.ShowMe(id, bmNeuaufnahme, QString(), -1))
      return;
  }
  SyncKontakte(QStringLiteral("Neuaufnahme"));
  ShowRecordAlone(QStringLiteral("KontaktID"), id);
}

void TKontaktForm::BearbeitenActionExecute()
{
  // A copy, because ShowMe can write to its argument and the form's active id must not change
  // through the dialog.
  int id = ActiveItem;
  if (id <= 0)
    return;
  {
    TKontaktDatenForm editor(this);
    if (!editor.ShowMe(id, bmBearbeitung, QString(), -1))
      return;
  }
  SyncKontakte(QStringLiteral("Bearbeiten"));
  // the row shows the contact's new name and address
  RefreshAfterEdit(id);
}

// Checks come before the question and the question before the delete, so a refused or failed step
// leaves contact, memory and list untouched. A contact that is still a main contact somewhere is
// refused with a message, without asking the user first.
void TKontaktForm::LoeschenActionExecute()
{
  const int id = ActiveItem;
  // Kept from before the delete, since the id is no longer in the list afterwards. If row 4 is
  // deleted, row 4 is selected again after the refresh, which is then the contact that followed.
  const int row = ListModel().RowOfID(id);
  if (id <= 0 || row < 0)
    return;
  bool hauptkontakt = false;
  // If the check itself fails, the delete stops here; otherwise the flag would still be false and
  // the contact would pass as free.
  if (!RunStep([&] { hauptkontakt = KontaktHauptkontaktAnzahl(id) > 0; }))
    return;
  if (hauptkontakt) {
    noxFormServices().ShowMessage(KontaktHauptkontaktMeldung);
    return;
  }
  if (RefuseMultiDelete())
    return;
  if (!noxFormServices().AskYesNo(
          QStringLiteral("Wollen Sie den Kontakt '%1' wirklich löschen?").arg(ListModel().Text(row, 0)),
          QStringLiteral("Löschen")))
    return;
  if (!RunStep([&] { KontaktLoeschen(id); }))
    return;
  // the memory goes only with the contact: a delete that failed leaves it to be assigned
  if (noxGlobals && KontaktMerk().MerkKontaktID == id) {
    KontaktMerk().MerkKontaktID = -1;
    KontaktMerk().MerkKontakt.clear();
  }
  SyncKontakte(QStringLiteral("Löschen"));
  // The deleted id must not stay active while the list is being rebuilt.
  ActiveItem = -1;
  if (!TryRefreshList())
    return;
  // With no current record left, the selection is cleared and with it the details; otherwise the
  // remembered position is used.
  if (ListQueryCurrentID() < 0)
    AuswahlAufhebenActionExecute();
  else
    SelectRow(row);
}

// Stores id and name together so that the contact can be assigned elsewhere later. The name is the
// one shown in the list, so the contact must have a row there.
void TKontaktForm::Sonder1ActionExecute()
{
  const int row = ListModel().RowOfID(ActiveItem);
  if (ActiveItem <= 0 || row < 0 || !noxGlobals)
    return;
  KontaktMerk().MerkKontaktID = ActiveItem;
  KontaktMerk().MerkKontakt = ListModel().Text(row, 0);
  // the hourglass tells that something happened when the notice below is switched off
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Each override cursor needs exactly one restore. The function captures nothing of the form, so
  // it can still run after the form has closed, and a dialog that runs its own event loop does not
  // hold it up.
  QTimer::singleShot(500, [] { QApplication::restoreOverrideCursor(); });
  ShowContextDialog(TnoxMessageDialogContext::KontaktGemerkt, 0);
}

void TKontaktForm::DruckenButtonClick()
{
  // Passes two conditions, one for the whole list and one for the active contact: with contact 7
  // active the second is " WHERE KontaktID = 7", without an active contact it is empty.
  ModulDrucken(KontaktReportFolderID, ListQuerySQLWhere,
               ActiveItem > 0 ? QStringLiteral(" WHERE KontaktID = %1").arg(ActiveItem) : QString(), this);
}

// Copies the addresses of all contacts that meet the list's condition, whichever row is selected.
// If reading fails, the clipboard keeps its content and no success message appears.
void TKontaktForm::EMailDruckenButtonClick()
{
  QString adressen;
  if (!RunStep([&] { adressen = KontaktEMailAdressen(ListQuerySQLWhere); }))
    return;
  QGuiApplication::clipboard()->setText(adressen);
  noxFormServices().ShowMessage(QStringLiteral("E-Mail Adressen wurden in die Zwischenablage kopiert."));
}
