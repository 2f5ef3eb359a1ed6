/*
 * Maintains the smaller master tables in one window with a tab per table. BuildPages describes the
 * tabs as TPage records holding widgets, statements and editor, and the remaining methods work on
 * whichever record CurrentPage finds. Changing the tab fills its list, a click there runs
 * ShowDetails, which collects the values in fDetailValues, and BindDetailControls hands them to
 * the labels by field name. The accounting tab differs: it shows a grid, and its editor comes from
 * StammdatenServices. After a saved edit or a deletion the list is read anew and the details are
 * shown again.
 */
#include "masterdata/StammdatenDisplayForm.h"
#include "masterdata/BankDatenUnit.h"
#include "masterdata/BearbeiterDatenUnit.h"
#include "masterdata/BezirkDatenUnit.h"
#include "masterdata/FilmlagerDatenUnit.h"
#include "masterdata/KlassifizierungDatenUnit.h"
#include "masterdata/LandDatenUnit.h"
#include "masterdata/VPFFirmaDatenUnit.h"
#include "masterdata/VerleihDatenUnit.h"
#include "masterdata/VerleihbankDatenUnit.h"
#include "masterdata/VerleihlandDatenUnit.h"

#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxDBOptionLabel.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TListSearchFrame.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/StammdatenServices.h"
#include "shell/KategorieDatenUnit.h"

#include "ui_StammdatenDisplayForm.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

// Serves both as the message of an action without editor and as the tooltip on its button.
const QString kNotAvailable = QStringLiteral("Diese Funktion ist noch nicht verfügbar.");

// Opens an edit dialog of the framework modally and hands back whether it was saved.
template <class TForm>
TStammdatenDisplayForm::TEditor EditorOf()
{
  // The dialog exists only for the duration of the call. Since id is a reference, the key of a new
  // record gets back to NeuaufnahmeActionExecute, which selects it.
  return [](int& id, noxBearbeitungsModus mode, QWidget* parent) {
    TForm form(parent);
    return form.ShowMe(id, mode, QString(), -1);
  };
}

// "#,##0;;-": whole numbers with German thousands separators, 0 as "-".
QString AccountText(const QVariant& value)
{
  // NULL and text that is no number convert to 0 and so show "-" as well. 8400 becomes "8.400".
  const qlonglong number = value.toLongLong();
  return number == 0 ? QStringLiteral("-") : QLocale(QLocale::German, QLocale::Germany).toString(number);
}

// A value as the detail labels show it: German numbers and dates, NULL as nothing.
QVariant Shown(const QVariant& value)
{
  if (value.isNull())
    return QVariant();
  // Whole numbers and text go through unchanged; types such as dates and decimals are turned into
  // text by FieldAsString.
  switch (value.metaType().id()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::QString: return value;
  default: return FieldAsString(value);
  }
}

} // namespace

TStammdatenDisplayForm::TStammdatenDisplayForm(QWidget* parent)
    : TnoxDisplayBasisForm(parent), fUi(std::make_unique<Ui::StammdatenPanel>())
{
  setObjectName(QStringLiteral("StammdatenDisplayForm"));
  setWindowTitle(QStringLiteral("Sonstige Stammdaten"));
  // Closing deletes the form, so it must be created with new, and a pointer to it is invalid after
  // closing.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* panel = new QWidget(this);
  fUi->setupUi(panel);
  ClientLayout()->addWidget(panel);
  DisplayLabel->setText(QStringLiteral("Sonstige Stammdaten"));
  resize(900, 620);

  // Only new, edit and delete are used here.
  for (TnoxAction* action :
       {FilterAuswahlAction, AuswahlAufhebenAction, KlonenAction, Sonder1Action, Sonder2Action, Sonder3Action})
    action->setVisible(false);
  SucheGroupBox->setVisible(false);
  if (auto* klonen = StammdatenGroupBox->findChild<QPushButton*>(QStringLiteral("KlonenButton")))
    klonen->setVisible(false);
  // The menus are found by their visible titles. The Stammdaten branch creates fHistoryAction,
  // which the lines after the loop and the connect below use, so that menu has to be there.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>()) {
    if (menu->title() == QStringLiteral("Suche") || menu->title() == QStringLiteral("Sondervorgänge"))
      menu->menuAction()->setVisible(false);
    if (menu->title() == QStringLiteral("Stammdaten")) {
      menu->addSeparator();
      fHistoryAction = menu->addAction(QStringLiteral("History"));
      fHistoryAction->setObjectName(QStringLiteral("HistoryMenu"));
    }
  }
  // Without a session the user is treated as no administrator, and history and script button stay
  // hidden.
  const bool admin = noxGlobals && noxGlobals->UserIsAdmin();
  fHistoryAction->setVisible(admin);
  ScriptButton()->setVisible(admin);
  // With this policy Qt delivers right clicks to contextMenuEvent.
  setContextMenuPolicy(Qt::DefaultContextMenu);

  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { LoeschenActionExecute(); });
  connect(fHistoryAction, &QAction::triggered, this, [this] { HistoryMenuClick(); });

  // The company details are too long for the window at its usual size; the wheel over the
  // accounting grid moves its current row.
  fUi->FibuBelegartGrid->viewport()->installEventFilter(this);
  // The description takes the spare width, while the account column is only as wide as its
  // content.
  fUi->FibuBelegartGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  fUi->FibuBelegartGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  fUi->TBNummernKreisAnzeigeDBLabel->setVisible(false);
  fUi->TBNummernKreisAnzeigeLabel->setVisible(false);

  // Must precede the connect to currentChanged: PageChange calls CurrentPage, which needs at least
  // one entry in fPages.
  BuildPages();
  // The category page stays in fPages and only its tab is hidden, so the loops over the pages
  // still include it.
  fUi->StammdatenPageControl->setTabVisible(fUi->StammdatenPageControl->indexOf(fUi->KategorieTabSheet), false);
  connect(fUi->StammdatenPageControl, &QTabWidget::currentChanged, this, [this] { PageChange(); });
}

// Defined here because std::unique_ptr needs the full type of the generated panel class to delete
// it.
TStammdatenDisplayForm::~TStammdatenDisplayForm() = default;

// Adds one record per tab and then wires the lists. The order of the calls counts: the refusal
// flags are set through fPages.back() right after the page they belong to, and other methods
// recognise the accounting page by its last place.
void TStammdatenDisplayForm::BuildPages()
{
  // The lambda takes a page's parts in a fixed order: widgets, then list, detail and delete
  // statement, then editor. An empty statement or a null detail panel means that the page has
  // none.
  const auto page = [this](QWidget* sheet, QListWidget* list, TListSearchFrame* search, QWidget* detail,
                           const QString& listSQL, const QString& detailSQL, const QString& deleteSQL, TEditor editor) {
    TPage p;
    p.TabSheet = sheet;
    p.ListBox = list;
    p.SearchFrame = search;
    p.DetailPanel = detail;
    p.ListSQL = listSQL;
    p.DetailSQL = detailSQL;
    p.DeleteSQL = deleteSQL;
    p.Editor = std::move(editor);
    fPages.push_back(std::move(p));
  };
  Ui::StammdatenPanel& ui = *fUi;
  // The company statement: the town and country through the town's district, and the depot of the
  // advertising material.
  page(ui.VerleihTabSheet, ui.VerleihListBox, ui.VerleihListSearchFrame, ui.VerleihDetailPanel,
       noxGlobals ? noxGlobals->FirmaVerleihListSQL() : QString(),
       QStringLiteral(
           "SELECT VerleihID, VName, VNameZusatz, VKurzname, VStrasse, VPlz, Ort.Ort VOrt, "
           "Verleihland.VerleihlandID VLandID, Verleihland.Verleihland VLand, VTel, VFax, VKonto, VBLZ, VBank, "
           "Abrechnungsziel, Zahlungsziel, StNr, UStNr, ImNamenUndAufRechnung, UmsatzsteuerPflichtig, MinTBNr, "
           "MaxTBNr, VerzugszinsAb, VerzugszinsSatz, SMTPServer, POPServer, SMTPEMailAdress, "
           "SMTPDisplayName, SMTPUserName, FFANr, Mandantennummer, Beraternummer, Berater, FilmWirdKostenstelle, "
           "AutomatischeKonten, ZEBankID, EMailSignature, Filmlager.Filmlager, VIBAN, VBIC, Verleih.Aktiv "
           "FROM Verleih INNER JOIN Ort ON Verleih.VOrtID = Ort.OrtID "
           "INNER JOIN Bezirk ON Bezirk.BezirkID = Ort.BezirkID "
           "INNER JOIN Verleihland ON Verleihland.VerleihlandID = Bezirk.VerleihlandID "
           "LEFT JOIN Filmlager ON Verleih.ReklamelagerID = Filmlager.FilmlagerID WHERE VerleihID = :ID"),
       QStringLiteral("DELETE FROM Verleih WHERE VerleihID = :ID"), EditorOf<TVerleihDatenForm>());
  page(ui.BearbeiterTabSheet, ui.BearbeiterListBox, ui.BearbeiterListSearchFrame, ui.BearbeiterDetailPanel,
       QStringLiteral("SELECT * FROM qryBearbeiterListeStamm"),
       QStringLiteral("SELECT BearbeiterID, Bearbeiter, Telefon, Aktiv, BearbeiterChangeUID FROM Bearbeiter "
                      "WHERE BearbeiterID = :ID"),
       QStringLiteral("DELETE FROM Bearbeiter WHERE BearbeiterID = :ID"), EditorOf<TBearbeiterDatenForm>());
  // The left joins keep a district visible that has no depot or country. Detail values are keyed
  // by column name, so the depot's phone and fax get names of their own.
  page(ui.BezirkTabSheet, ui.BezirkListBox, ui.BezirkListSearchFrame, ui.BezirkDetailPanel,
       QStringLiteral("SELECT BezirkID ID, Bezirk Bezeichnung FROM Bezirk ORDER BY Bezeichnung"),
       QStringLiteral("SELECT q.*, f.Filmlager, f.Telefon AS FilmlagerTelefon, f.Fax AS FilmlagerFax, "
                      "vl.Kuerzel AS Verleihlandkuerzel FROM qryBezirk q "
                      "LEFT JOIN Filmlager f ON f.FilmlagerID = q.FilmlagerID "
                      "LEFT JOIN Verleihland vl ON vl.VerleihlandID = q.VerleihlandID WHERE q.BezirkID = :ID"),
       QStringLiteral("DELETE FROM Bezirk WHERE BezirkID = :ID"), EditorOf<TBezirkDatenForm>());
  page(ui.FilmlagerTabSheet, ui.FilmlagerListBox, ui.FilmlagerListSearchFrame, ui.FilmlagerDetailPanel,
       QStringLiteral("SELECT FilmlagerID ID, Filmlager Bezeichnung FROM Filmlager ORDER BY Bezeichnung"),
       QStringLiteral("SELECT * FROM Filmlager WHERE FilmlagerID = :ID"),
       QStringLiteral("DELETE FROM Filmlager WHERE FilmlagerID = :ID"), EditorOf<TFilmlagerDatenForm>());
  page(ui.KlassifizierungTabSheet, ui.KlassifizierungListBox, ui.KlassifizierungListSearchFrame,
       ui.KlassifizierungDetailPanel, QStringLiteral("SELECT * FROM qryKlassifizierungListe"),
       QStringLiteral("SELECT * FROM Klassifizierung WHERE KlassifizierungID = :ID"),
       QStringLiteral("DELETE FROM Klassifizierung WHERE KlassifizierungID = :ID"),
       EditorOf<TKlassifizierungDatenForm>());
  page(ui.LandTabSheet, ui.LandListBox, ui.LandListSearchFrame, ui.LandDetailPanel,
       QStringLiteral("SELECT * FROM qryLandListe"), QStringLiteral("SELECT * FROM Land WHERE LandID = :ID"),
       QStringLiteral("DELETE FROM Land WHERE LandID = :ID"), EditorOf<TLandDatenForm>());
  // Only ids above 0 are listed. There is no delete statement, and the two flags below make new
  // and delete answer with a refusal.
  page(ui.VerleihlandTabSheet, ui.VerleihlandListBox, ui.VerleihlandListSearchFrame, ui.VerleihlandDetailPanel,
       QStringLiteral("SELECT VerleihlandID ID, Verleihland Bezeichnung FROM qryVerleihland WHERE VerleihlandID > 0 "
                      "ORDER BY Verleihland"),
       QStringLiteral("SELECT * FROM qryVerleihland WHERE VerleihlandID = :ID"), QString(),
       EditorOf<TVerleihlandDatenForm>());
  fPages.back().NewRefused = true;
  fPages.back().DeleteRefused = true;
  // The DELETE repeats the list's limit to ids above 0, so a row with id 0 survives even if its id
  // were passed.
  page(ui.VPFFirmaTabSheet, ui.VPFFirmaListBox, ui.VPFFirmaListSearchFrame, ui.VPFFirmaDetailPanel,
       QStringLiteral("SELECT VPFFirmaID ID, VPFFirma Bezeichnung FROM VPFFirma WHERE VPFFirmaID > 0 ORDER BY "
                      "Bezeichnung"),
       QStringLiteral("SELECT * FROM VPFFirma WHERE VPFFirmaID = :ID"),
       QStringLiteral("DELETE FROM VPFFirma WHERE VPFFirmaID = :ID AND VPFFirmaID > 0"),
       EditorOf<TVPFFirmaDatenForm>());
  // The two numbers are joined for a single label: BLZ 12345678 and Kontonummer 4711 give
  // "12345678 / 4711". If either is NULL, the joined value is NULL too and the label stays empty.
  page(ui.VerleihbankTabSheet, ui.VerleihbankListBox, ui.VerleihbankListSearchFrame, ui.VerleihbankDetailPanel,
       QStringLiteral("SELECT * FROM qryVerleihbankListe WHERE ID > 0"),
       QStringLiteral("SELECT *, BLZ || ' / ' || Kontonummer AS BLZKontonummer FROM Verleihbank "
                      "WHERE VerleihbankID = :ID"),
       QStringLiteral("DELETE FROM Verleihbank WHERE VerleihbankID = :ID"), EditorOf<TVerleihbankDatenForm>());
  // Without a detail panel ShowDetails returns early for this page, so it needs no detail
  // statement.
  page(ui.KategorieTabSheet, ui.KategorieListBox, ui.KategorieListSearchFrame, nullptr,
       QStringLiteral("SELECT KategorieID ID, Kategorie AS Bezeichnung FROM Kategorie ORDER BY Kategorie"), QString(),
       QString(), EditorOf<TKategorieDatenForm>());
  // COALESCE is needed because joining with a NULL bank name would make the whole caption NULL.
  page(ui.BankTabSheet, ui.BankListBox, ui.BankListSearchFrame, ui.BankDetailPanel,
       QStringLiteral("SELECT BankID ID, BLZ || ' ' || COALESCE(Bank, '') Bezeichnung FROM Bank ORDER BY BLZ"),
       QStringLiteral("SELECT * FROM Bank WHERE BankID = :ID"), QStringLiteral("DELETE FROM Bank WHERE BankID = :ID"),
       EditorOf<TBankDatenForm>());
  // The accounting document types' editor comes with the accounting area, through the services.
  page(ui.FibuBelegartTabSheet, ui.FibuBelegartListBox, ui.FibuBelegartListSearchFrame, nullptr,
       QStringLiteral("SELECT 1 ID, 'Konten & Gegenkonten' Bezeichnung"),
       QStringLiteral("SELECT qryFibuBelegart.* FROM qryFibuBelegart WHERE 1 = :ID ORDER BY MwStSatz, Belegart"),
       QString(),
       [](int& id, noxBearbeitungsModus, QWidget* parent) { return StammdatenServices().BelegartDaten(id, parent); });
  // The list above holds just the fixed row 1, and the detail statement compares 1 with :ID, so
  // choosing that row returns all document types. HasEditor and BearbeitenActionExecute take the
  // last page for this one; a new page has to be added before it.
  fPages.back().NewRefused = true;

  // Wiring starts only when all pages are in place, because the click handlers keep references to
  // the elements of fPages. Adding a page later could move the elements and leave those references
  // dangling.
  for (TPage& p : fPages) {
    p.ListBox->setProperty("noxHasClickHandler", true);
    p.ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    QListWidget* list = p.ListBox;
    p.SearchFrame->Init(nullptr, list, [this](int id) { FindInList(id); });
    // Replays a click in the search frame as a click on the list, so both take the way through
    // ListBoxClick.
    p.SearchFrame->OnListBoxClick = [this, list] { Q_EMIT list->itemClicked(list->currentItem()); };
    connect(list, &QListWidget::itemClicked, this, [this, &p] { ListBoxClick(p); });
    // A change of row, for instance by keyboard, brings only the actions up to date here; the
    // details follow on a click.
    connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  }
}

QTabWidget* TStammdatenDisplayForm::PageControl() const
{
  return fUi->StammdatenPageControl;
}

QTableWidget* TStammdatenDisplayForm::FibuBelegartGrid() const
{
  return fUi->FibuBelegartGrid;
}

// Finds a page by the caption on its tab. The captions compared in this class, such as "Verleihe"
// or "Buchhaltung", must therefore match the form's texts; otherwise the result is null and the
// special handling does not apply.
TStammdatenDisplayForm::TPage* TStammdatenDisplayForm::Page(const QString& caption)
{
  for (TPage& p : fPages)
    if (PageControl()->tabText(PageControl()->indexOf(p.TabSheet)) == caption)
      return &p;
  return nullptr;
}

TStammdatenDisplayForm::TPage& TStammdatenDisplayForm::CurrentPage()
{
  for (TPage& p : fPages)
    if (p.TabSheet == PageControl()->currentWidget())
      return p;
  // Reached when the current tab belongs to none of the records; it requires that fPages is not
  // empty.
  return fPages.front();
}

QVariant TStammdatenDisplayForm::DetailValue(const QString& field) const
{
  // Keys are stored in lower case, so the spelling of DataField does not matter. An unknown field
  // gives an invalid value.
  return fDetailValues.value(field.toLower());
}

void TStammdatenDisplayForm::showEvent(QShowEvent* event)
{
  TnoxDisplayBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window. They must not throw the user back to the first tab.
  if (!event->spontaneous())
    SelectPage(PageControl(), fUi->VerleihTabSheet);
}

void TStammdatenDisplayForm::PageChange()
{
  TPage& page = CurrentPage();
  // DetailSQL belongs to the base form and is shared by all tabs, so it has to follow the tab.
  DetailSQL = page.DetailSQL;
  FillListControl(page.ListBox, page.ListSQL, false);
  // Follows each refill of a list in this class, so that the search frame works with the rows now
  // listed.
  page.SearchFrame->TransferListItems();
  if (isVisible())
    page.ListBox->setFocus();
  UpdateActions();
}

// Rereads the list like PageChange, but leaves DetailSQL and the keyboard focus as they are.
void TStammdatenDisplayForm::RefreshCurrentPage()
{
  TPage& page = CurrentPage();
  FillListControl(page.ListBox, page.ListSQL, false);
  page.SearchFrame->TransferListItems();
  UpdateActions();
}

void TStammdatenDisplayForm::ListBoxClick(TPage& page)
{
  ShowDetails(page, GetSelectedID(page.ListBox));
  UpdateActions();
}

// Gathers the values of one record, adds computed ones for companies and company accounts, and
// binds them to the panel. Computed values go into fDetailValues under names of their own, so a
// label shows them through DataField like any column.
void TStammdatenDisplayForm::ShowDetails(TPage& page, int id)
{
  // Cleared first, so that values of the previous record cannot show up under the new one.
  fDetailValues.clear();
  if (&page == Page(QStringLiteral("Buchhaltung"))) {
    FillFibuBelegartGrid(id);
    return;
  }
  if (!page.DetailPanel)
    return;
  if (id >= 0) {
    RunStep([&] {
      DetailSQL = page.DetailSQL;
      OpenDetail(id);
    });
    const QSqlRecord& record = DetailRecord();
    // Only the copy in fDetailValues is formatted; the record keeps the raw values, which the
    // calculations below need.
    for (int i = 0; i < record.count(); ++i)
      fDetailValues.insert(record.fieldName(i).toLower(), Shown(record.value(i)));

    if (&page == Page(QStringLiteral("Verleihe")) && !record.isEmpty()) {
      const auto value = [&record](const char* name) { return record.value(QString::fromLatin1(name)); };
      QString plzOrt = value("vplz").toString() + QLatin1Char(' ') + value("vort").toString();
      // The country is added only when its id is not 1: "12345 Musterstadt" stays as it is, while
      // a town of country 2 gets " / " and the country's name.
      if (value("vlandid").toInt() != 1)
        plzOrt += QStringLiteral(" / ") + value("vland").toString();
      fDetailValues.insert(QStringLiteral("vplzort"), plzOrt);
      // A lower bound below 1, or NULL, means that there is no number range and gives an empty
      // text. 1000 and 1999 give "1000-1999".
      fDetailValues.insert(QStringLiteral("tbnummernkreisanzeige"),
                           value("mintbnr").toInt() < 1
                               ? QString()
                               : value("mintbnr").toString() + QLatin1Char('-') + value("maxtbnr").toString());
      // "0.0#": at least one decimal, at most two
      QString percent = QLocale(QLocale::German, QLocale::Germany)
                            .toString(RoundDecimals(2, value("verzugszinssatz").toDouble() * 100), 'f', 2);
      // Only one zero is cut, so a decimal always remains. A rate of 0.05 becomes "5,00" and then
      // "5,0"; 0.0825 stays "8,25".
      if (percent.endsWith(QLatin1Char('0')))
        percent.chop(1);
      fDetailValues.insert(QStringLiteral("verzugszinssatzanzeige"), percent);
      // the default account for payments and direct debits
      QSqlQuery account = noxGlobals->Run(QStringLiteral("SELECT * FROM Verleihbank WHERE VerleihbankID = ?"),
                                          {value("zebankid").toInt()});
      // Without a matching account the ze_ values are never inserted, and their labels stay empty.
      if (account.next())
        for (const char* field : {"kontoname", "iban", "verleihbank", "kontoinhaber"})
          fDetailValues.insert(QStringLiteral("ze_") + QString::fromLatin1(field),
                               account.value(QString::fromLatin1(field)));
      QFont font = fUi->VNameDBLabel->font();
      // Set for active companies too, since the label is reused and would otherwise keep the
      // strike-out of an inactive one shown before. A NULL in aktiv counts as inactive.
      font.setStrikeOut(value("aktiv").toInt() == 0);
      fUi->VNameDBLabel->setFont(font);
    } else if (&page == Page(QStringLiteral("Verleihkonto"))) {
      // the short names of the companies that use this account by default, own companies first
      fDetailValues.insert(QStringLiteral("verleihliste"),
                           ExecSQLString(QStringLiteral("SELECT string_agg(VKurzname, ', ' ORDER BY IsFirma DESC, "
                                                        "VKurzname ASC) FROM Verleih WHERE ZEBankID = ?"),
                                         {id})
                               .trimmed());
    }
  }
  // Also reached with a negative id; the values are empty then, and binding them clears the
  // labels.
  BindDetailControls(page);
}

// Expects a page with a detail panel; ShowDetails has already returned for the others. The two
// label classes need separate searches because findChildren is asked for one type at a time.
void TStammdatenDisplayForm::BindDetailControls(const TPage& page)
{
  for (TnoxDBLabel* label : page.DetailPanel->findChildren<TnoxDBLabel*>())
    label->SetFieldValue(DetailValue(label->DataField()));
  for (TnoxDBOptionLabel* label : page.DetailPanel->findChildren<TnoxDBOptionLabel*>())
    label->SetFieldValue(DetailValue(label->DataField()));
}

void TStammdatenDisplayForm::FillFibuBelegartGrid(int id)
{
  QTableWidget* grid = fUi->FibuBelegartGrid;
  // Emptied before the id is checked, so a list without selection leaves an empty grid.
  grid->setRowCount(0);
  if (id < 0)
    return;
  RunStep([&] {
    QString sql = CurrentPage().DetailSQL;
    // The page statements are written with :ID for OpenDetail, whereas Run gets its values by
    // position and needs a question mark.
    sql.replace(QStringLiteral(":ID"), QStringLiteral("?"));
    QSqlQuery query = noxGlobals->Run(sql, {id});
    while (query.next()) {
      const int row = grid->rowCount();
      grid->insertRow(row);
      auto* text = new QTableWidgetItem(query.value(QStringLiteral("MwStSatzAnzeige")).toString() + QLatin1Char(' ')
                                        + query.value(QStringLiteral("Belegart")).toString());
      // The first cell carries the key of the document type; BearbeitenActionExecute reads it back
      // from there.
      text->setData(Qt::UserRole, query.value(QStringLiteral("FibuBelegartID")).toInt());
      grid->setItem(row, 0, text);
      // Column 1 takes Konto, column 2 Gegenkonto, both right-aligned so that the digits line up.
      for (int column : {1, 2}) {
        auto* item = new QTableWidgetItem(
            AccountText(query.value(column == 1 ? QStringLiteral("Konto") : QStringLiteral("Gegenkonto"))));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, column, item);
      }
    }
  });
  // Makes the first row current, so that editing has a row to work on at once.
  if (grid->rowCount() > 0)
    grid->setCurrentCell(0, 0);
}

bool TStammdatenDisplayForm::HasEditor(const TPage& page) const
{
  // This page's Editor is a lambda and therefore always set, so the service function behind it is
  // tested instead.
  if (&page == &fPages.back()) // the accounting document types
    return static_cast<bool>(StammdatenServices().BelegartDaten);
  return static_cast<bool>(page.Editor);
}

void TStammdatenDisplayForm::UpdateActions()
{
  const TPage& page = CurrentPage();
  const int id = GetSelectedID(page.ListBox);
  const bool editor = HasEditor(page);
  // New stays enabled on pages that refuse it, so that a click can explain the refusal.
  NeuaufnahmeAction->SetEnabled(page.NewRefused || editor);
  // Editing and deleting need an id above 0, so a row with id 0 can be viewed but not changed from
  // here.
  BearbeitenAction->SetEnabled(id > 0 && editor);
  LoeschenAction->SetEnabled(id > 0);
  // an editor that is not there yet says so on its buttons
  for (TnoxAction* action : {NeuaufnahmeAction, BearbeitenAction}) {
    // Empty whenever the action is available, which also removes a tip left by another tab. A page
    // that refuses new records gets none, because its click gives a message of its own.
    const QString tip = (!editor && !(action == NeuaufnahmeAction && page.NewRefused)) ? kNotAvailable : QString();
    action->setToolTip(tip);
    // The button's name is derived from the action's: "BearbeitenAction" loses its last 6
    // characters and becomes "BearbeitenButton".
    if (auto* button =
            StammdatenGroupBox->findChild<QPushButton*>(action->objectName().chopped(6) + QStringLiteral("Button")))
      button->setToolTip(tip);
  }
}

void TStammdatenDisplayForm::NeuaufnahmeActionExecute()
{
  TPage& page = CurrentPage();
  // Checked before the editor, so that a refusing page says so even when its editor is not
  // available.
  if (page.NewRefused) {
    noxFormServices().ShowMessage(QStringLiteral("Neuaufnahme nicht möglich"));
    return;
  }
  if (!HasEditor(page)) {
    noxFormServices().ShowMessage(kNotAvailable);
    return;
  }
  int id = 0;
  // A cancelled dialog leaves list and selection untouched.
  if (!page.Editor(id, bmNeuaufnahme, this))
    return;
  FillListControl(page.ListBox, page.ListSQL, false);
  page.SearchFrame->TransferListItems();
  // The refilled list has to be in place before the new id can be selected; ListBoxClick then
  // reads that selection and shows the details.
  SelectListBoxItem(page.ListBox, id);
  ListBoxClick(page);
}

void TStammdatenDisplayForm::BearbeitenActionExecute()
{
  TPage& page = CurrentPage();
  if (!HasEditor(page)) {
    noxFormServices().ShowMessage(kNotAvailable);
    return;
  }
  int id = GetSelectedID(page.ListBox);
  // The list of the accounting page only ever gives the id 1, so the document type to edit comes
  // from the grid's current row. Without such a row nothing is opened.
  if (&page == &fPages.back()) {
    const QTableWidgetItem* row = fUi->FibuBelegartGrid->item(fUi->FibuBelegartGrid->currentRow(), 0);
    if (!row)
      return;
    id = row->data(Qt::UserRole).toInt();
  }
  if (id < 0)
    return;
  if (!page.Editor(id, bmBearbeitung, this))
    return;
  FillListControl(page.ListBox, page.ListSQL, false);
  page.SearchFrame->TransferListItems();
  ListBoxClick(page);
}

void TStammdatenDisplayForm::LoeschenActionExecute()
{
  TPage& page = CurrentPage();
  if (page.DeleteRefused) {
    noxFormServices().ShowMessage(QStringLiteral("Löschen nicht möglich"));
    return;
  }
  QListWidget* list = page.ListBox;
  const int id = GetSelectedID(list);
  const QListWidgetItem* item = list->currentItem();
  // The id is needed for the statement and the item for the question, so both must be there.
  if (id < 0 || !item)
    return;
  if (noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Datensatz\r\n") + item->text()
                                     + QStringLiteral("\r\nwirklich löschen?"),
                                 QStringLiteral("Löschen"))) {
    if (!page.DeleteSQL.isEmpty()) {
      try {
        QString sql = page.DeleteSQL;
        // ExecSQLCommand takes its values by position, so the named placeholder is replaced first.
        sql.replace(QStringLiteral(":ID"), QStringLiteral("?"), Qt::CaseInsensitive);
        ExecSQLCommand(sql, {id});
      } catch (const ENoxDatabaseError& e) {
        // a row that others still refer to stays; any other refusal leaves the list as it was
        if (e.SqlState() != QStringLiteral("23503")) {
          // An error of any other kind is reported and ends the action before the list is
          // reloaded.
          noxFormServices().ShowDatabaseError(QString(), e);
          return;
        }
        // SQLSTATE 23503 stands for a foreign key violation. After the message the code goes on to
        // reload the list, in which the row is still present.
        noxFormServices().ShowMessage(
            QStringLiteral("Der Datensatz kann nicht gelöscht werden,\nda sich ein anderer Datensatz darauf bezieht."));
      }
    }
    int index = list->currentRow();
    // Picks the row to select afterwards: from index 2 on it is the row above, so 5 leads to 4,
    // while 0 and 1 keep their index. It is read before the refill, which replaces the rows.
    if (index > 1)
      --index;
    FillListControl(list, page.ListSQL, false);
    page.SearchFrame->TransferListItems();
    list->clearSelection();
    // Limits the index to the last row. An empty list gives -1, which means no current row, and
    // the selection below is skipped.
    const int row = index < list->count() ? index : list->count() - 1;
    list->setCurrentRow(row);
    if (row >= 0)
      list->item(row)->setSelected(true);
  }
  // Also runs when the question was answered with no, and then just shows the unchanged selection
  // again.
  ListBoxClick(page);
}

// Only districts and companies have a history here, and for companies a detail record must be
// open. On other tabs the call ends without a message.
void TStammdatenDisplayForm::HistoryMenuClick()
{
  TPage& page = CurrentPage();
  QString table;
  QString key;
  if (&page == Page(QStringLiteral("Bezirke"))) {
    table = QStringLiteral("Bezirk");
    key = QStringLiteral("BezirkID");
  } else if (&page == Page(QStringLiteral("Verleihe")) && DetailActive()) {
    table = QStringLiteral("Verleih");
    key = QStringLiteral("VerleihID");
  } else {
    return;
  }
  const int id = GetSelectedID(page.ListBox);
  if (id < 0)
    return;
  QString history;
  // If the history cannot be read, the clipboard is left as it was.
  if (!RunStep([&] { FormatChangeHistory(ChangeHistorySQL(table, key, id), history); }))
    return;
  const QString text =
      QString(27, QLatin1Char('-')) + QStringLiteral("\r\nTabelle ") + table + QStringLiteral(":\r\n\r\n") + history;
  QGuiApplication::clipboard()->setText(text);
  noxFormServices().ShowMessage(QStringLiteral("Daten wurden in die Zwischenablage kopiert"));
}

// Called by the search frame with the id it found. -1 stands for no match and leaves the list
// without a selection.
void TStammdatenDisplayForm::FindInList(int id)
{
  QListWidget* list = CurrentPage().ListBox;
  list->clearSelection();
  if (id != -1)
    SelectListBoxItem(list, id);
}

void TStammdatenDisplayForm::contextMenuEvent(QContextMenuEvent* event)
{
  ShowNavigationPopup(QString(), {});
  event->accept();
}

// Installed on the grid's viewport, because that is the widget that receives the wheel events of a
// table.
bool TStammdatenDisplayForm::eventFilter(QObject* watched, QEvent* event)
{
  QTableWidget* grid = fUi->FibuBelegartGrid;
  if (watched == grid->viewport() && event->type() == QEvent::Wheel) {
    // one row per wheel step: towards the user forward, away back
    const int step = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0 ? 1 : -1;
    const int row = grid->currentRow() + step;
    // At the first and last row a further step is ignored instead of wrapping round.
    if (row >= 0 && row < grid->rowCount())
      grid->setCurrentCell(row, 0);
    // Consumes the event even when the row did not change, so that neither the grid nor the area
    // around it scrolls.
    return true;
  }
  return TnoxDisplayBasisForm::eventFilter(watched, event);
}
