/*
 * Shows the dispatches as a list beside the detail of the active one and carries out the actions
 * on them. The constructor sets the statements, the columns and the buttons; each change of the
 * detail record then runs DetailChanged, which fills the labels, reads the grid lines and decides
 * whether editing is allowed. Two pieces of state steer the actions: ActiveItem, the key of the
 * one dispatch to edit or delete, and ListQuerySQLWhere, the condition behind the list. The number
 * search replaces that condition, and printing and marking work on whatever it selects at that
 * moment. Database steps run inside RunStep, and where its result is tested a failure ends the
 * action before the window is changed.
 */
#include "engagements/ReklameversandDisplayUnit.h"

#include "engagements/EinsatzListeUnit.h"
#include "engagements/ReklameartDatenUnit.h"
#include "engagements/ReklameversandDatenUnit.h"
#include "engagements/ReklameversandFilterFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "shell/PostItListUnit.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"

#include "ui_ReklameversandDetailPanel.h"

#include <QtCore/QPointer>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

// FillListItem reads these columns by name, so an alias changed here must be changed there too.
// The blank at the end lets a condition without a leading blank follow, as the start condition
// does.
const QString TReklameversandForm::ListSQL =
    QStringLiteral(" SELECT ReklameversandID ID,Kurztitel,Betreiber,Theater FROM qryReklameversand ");

namespace {

// A null or unreadable date gives an empty text, so callers need no check of their own.
QString Tag(const QVariant& value)
{
  const QDate datum = value.toDate();
  return datum.isValid() ? EinsatzTagText(QDateTime(datum, QTime())) : QString();
}

} // namespace

TReklameversandForm::TReklameversandForm(QWidget* parent)
    : TnoxDisplayForm(parent), fUi(std::make_unique<Ui::ReklameversandDetailPanel>())
{
  setObjectName(QStringLiteral("ReklameversandForm"));
  setWindowTitle(QStringLiteral("Reklameversand"));
  // Closing destroys the window, so a plain pointer to it kept elsewhere dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  DisplayLabel->setText(QStringLiteral("Reklameversand"));
  resize(sizeHint());
  ListDBQuerySQL = ListSQL;
  ListVirtualQuerySQL = ListSQL;
  ListDBQuerySQLOrderBy = QStringLiteral(" ");
  ListVirtualQuerySQLOrderBy = QStringLiteral(" ");
  // the window opens empty until a filter or a search is applied
  ListQuerySQLWhere = QStringLiteral("WHERE 1=2");
  // All columns of the view are fetched, because DetailChanged and Gedruckt pick their fields from
  // this record by name.
  DetailSQL = QStringLiteral("SELECT * FROM qryReklameversand WHERE ReklameversandID = :ID");

  // The order must match FillListItem: the caption goes under the first heading, the sub-items
  // follow under the second and third.
  ListModel().SetColumns({QStringLiteral("Film"), QStringLiteral("Betreiber"), QStringLiteral("Theater")});
  ListView->header()->resizeSection(0, 120);
  ListView->header()->resizeSection(1, 100);
  ListView->header()->resizeSection(2, 100);
  // Several rows can be highlighted, which is why deleting asks RefuseMultiDelete first. Marking
  // does not look at the highlighted rows but at the list's condition.
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);

  fUi->setupUi(AddScrollingDetail());
  QFont fett = fUi->FilmLabel->font();
  fett.setBold(true);
  fUi->FilmLabel->setFont(fett);
  QTableWidget* zeilen = fUi->ZeilenGrid;
  zeilen->setColumnCount(3);
  zeilen->setHorizontalHeaderLabels({QStringLiteral("Reklame"), QStringLiteral("Anzahl"), QStringLiteral("Notiz")});
  zeilen->verticalHeader()->setVisible(false);
  zeilen->verticalHeader()->setDefaultSectionSize(30);
  zeilen->horizontalHeader()->setStretchLastSection(true);
  zeilen->setEditTriggers(QAbstractItemView::NoEditTriggers);

  BuildButtons();
  InitFilterMenus(QStringLiteral("Reklameversand.xml"));
  InitBasisForm();
}

TReklameversandForm::~TReklameversandForm() = default;

void TReklameversandForm::BuildButtons()
{
  TBSucheAction = NeueAktion("TBSucheAction", QStringLiteral("TB-Nr"));
  DruckenAction = NeueAktion("DruckenAction", QStringLiteral("Drucken"));
  MarkierenAction = NeueAktion("MarkierenAction", QStringLiteral("Markieren"));
  AufhebenAction = NeueAktion("AufhebenAction", QStringLiteral("Aufheben"));
  ReklameartenAction = NeueAktion("ReklameartenAction", QStringLiteral("Bearbeiten"));
  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { LoeschenActionExecute(); });
  connect(TBSucheAction, &QAction::triggered, this, [this] { TBSucheActionExecute(); });
  connect(DruckenAction, &QAction::triggered, this, [this] { DruckenActionExecute(); });
  connect(MarkierenAction, &QAction::triggered, this, [this] { Markieren(true); });
  connect(AufhebenAction, &QAction::triggered, this, [this] { Markieren(false); });
  connect(ReklameartenAction, &QAction::triggered, this, [this] { ReklameartenActionExecute(); });
  // a printed dispatch is not edited: the base enables the action for every active row
  connect(BearbeitenAction, &QAction::changed, this, [this] {
    // Disabling the action makes it report another change, which calls this function again from
    // within itself; the flag ends that nested call at once.
    if (!fAktualisiert && BearbeitenAction->isEnabled() && Gedruckt()) {
      fAktualisiert = true;
      BearbeitenAction->SetEnabled(false);
      fAktualisiert = false;
    }
  });
  // Cloning is not offered here, so both the action and the button of the base window are hidden.
  // The button is found by its object name, and nothing happens if there is none.
  KlonenAction->setVisible(false);
  if (auto* klonen = StammdatenGroupBox->findChild<QPushButton*>(QStringLiteral("KlonenButton")))
    klonen->setVisible(false);

  QGroupBox* suche = NewButtonBox("TBSucheGroupBox", QStringLiteral("TB"), {TBSucheAction});
  QGroupBox* drucken =
      NewButtonBox("DruckenGroupBox", QStringLiteral("Drucken"), {DruckenAction, MarkierenAction, AufhebenAction});
  QGroupBox* arten = NewButtonBox("ReklameartenGroupBox", QStringLiteral("Reklamearten"), {ReklameartenAction});
  // The base window's row is found by looking for the layout that holds StammdatenGroupBox. With
  // that box at index 0 the new boxes land at 1, 2 and 3, so they follow it in the order search,
  // print, kinds.
  for (QHBoxLayout* row : findChildren<QHBoxLayout*>()) {
    const int index = row->indexOf(StammdatenGroupBox);
    if (index >= 0) {
      row->insertWidget(index + 1, suche);
      row->insertWidget(index + 2, drucken);
      row->insertWidget(index + 3, arten);
      break;
    }
  }
}

TFilterForm* TReklameversandForm::CreateFilterForm()
{
  return new TReklameversandFilterForm(this);
}

void TReklameversandForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  // the list statement is the display's (ListSQL): its columns are taken by name
  item.Data = query.value(QStringLiteral("ID")).toInt();
  item.Caption = query.value(QStringLiteral("Kurztitel")).toString();
  item.SubItems << query.value(QStringLiteral("Betreiber")).toString()
                << query.value(QStringLiteral("Theater")).toString();
}

// Answers from the detail record already loaded, not from the database, so it is only as fresh as
// the last read of the detail. Without an active record, or with a null value, the answer is
// false.
bool TReklameversandForm::Gedruckt() const
{
  return DetailActive() && DetailRecord().value(QStringLiteral("Gedruckt")).toInt() != 0;
}

// Every field is written on each call, also when no dispatch is active, so that nothing of the
// previous one stays visible.
void TReklameversandForm::DetailChanged()
{
  const QSqlRecord& r = DetailRecord();
  const bool aktiv = DetailActive() && !r.isEmpty();
  // Without a record this returns a null value, which the conversions below turn into an empty
  // text, 0 or an invalid date. That is why most labels need no case of their own.
  auto wert = [&](const char* feld) { return aktiv ? r.value(QString::fromLatin1(feld)) : QVariant(); };
  const int einsatzID = wert("EinsatzID").toInt();
  // A null EinsatzID converts to 0 and so counts as a free dispatch.
  const bool verknuepft = einsatzID >= 1;
  fUi->BetreiberLabel->setText(wert("Betreiber").toString());
  fUi->TheaterLabel->setText(wert("Theater").toString());
  fUi->FilmLabel->setText(wert("Titel").toString());
  fUi->OrtLabel->setText(wert("Ort").toString());
  fUi->DruckdatumLabel->setText(wert("Druckdatum").toDate().toString(QStringLiteral("dd.MM.yyyy")));
  fUi->LagerLabel->setText(wert("Reklamelager").toString());
  // Three cases: empty without a record, the booking number for a linked dispatch, and a dash for
  // a free one.
  fUi->TBLabel->setText(!aktiv ? QString() : verknuepft ? wert("TBAnzeige").toString() : QStringLiteral("-"));
  // For a linked dispatch with Tage 10 the day text is followed by "(10 Tage vor Einsatz)"; a free
  // one shows the day alone.
  QString liefertermin = Tag(wert("Termin"));
  if (verknuepft)
    liefertermin += QStringLiteral(" (") + QString::number(wert("Tage").toInt()) + QStringLiteral(" Tage vor Einsatz)");
  fUi->LieferterminLabel->setText(liefertermin);
  fUi->TerminVonLabel->setText(verknuepft ? Tag(wert("TerminVon")) : QString());
  // Only the value 1 means the operator; every other value, null included, is shown as the cinema.
  fUi->LieferungLabel->setText(!aktiv                                   ? QString()
                               : wert("ReklameEmpfaenger").toInt() == 1 ? QStringLiteral("an Betreiber")
                                                                        : QStringLiteral("an Theater"));
  fUi->VerleihLabel->setText(wert("Verleih").toString());
  fUi->IDLabel->setText(aktiv ? QString::number(wert("ReklameversandID").toInt()) : QString());
  fUi->NotizMemo->setPlainText(wert("Notiz").toString());
  ZeilenAnzeigen();
  // The note panels are told only of a real record, so they keep their last film, cinema and
  // operator while nothing is active. Current() may return null, hence the check.
  if (aktiv)
    if (TPostItList* panels = TPostItList::Current()) {
      panels->SetFilmID(wert("FilmID").toInt());
      panels->SetTheaterID(wert("TheaterID").toInt());
      panels->SetBetreiberID(wert("BetreiberID").toInt());
    }
  // This also enables editing again when the user moves from a printed dispatch to an unprinted
  // one.
  BearbeitenAction->SetEnabled(aktiv && !Gedruckt());
}

void TReklameversandForm::ZeilenAnzeigen()
{
  QTableWidget* grid = fUi->ZeilenGrid;
  // The grid is emptied before the early return and before the query, so neither a missing record
  // nor a failed read leaves the lines of another dispatch on show.
  grid->setRowCount(0);
  if (!DetailActive() || ActiveItem <= 0)
    return;
  RunStep([&] {
    // The values are taken by position below: 0 is the quantity, 1 the note, 3 the name of the
    // kind. A change to the column list must be followed there.
    QSqlQuery zeilen = noxGlobals->Run(
        QStringLiteral("SELECT d.Anzahl, d.Notiz, k.ReklameartID, k.Reklameart FROM ReklameversandDetail d "
                       "JOIN Reklameart k ON k.ReklameartID = d.ReklameartID WHERE d.ReklameversandID = ? "
                       "ORDER BY k.Reklameart"),
        {ActiveItem});
    while (zeilen.next()) {
      const int row = grid->rowCount();
      grid->insertRow(row);
      auto* art = new QTableWidgetItem(zeilen.value(3).toString());
      QFont fett = art->font();
      fett.setBold(true);
      art->setFont(fett);
      grid->setItem(row, 0, art);
      grid->setItem(row, 1, new QTableWidgetItem(zeilen.value(0).toString()));
      grid->setItem(row, 2, new QTableWidgetItem(zeilen.value(1).toString()));
    }
  });
}

// ---- actions -------------------------------------------------------------------------------------

void TReklameversandForm::NeuaufnahmeActionExecute()
{
  int id = -1;
  {
    // The inner block destroys the dialog before the list is read again. The id as it stands after
    // ShowMe is the one then shown.
    TReklameversandDatenForm dialog(this);
    if (!dialog.ShowMe(id, bmNeuaufnahme, QString(), -1))
      return;
  }
  if (ShowRecordAlone(QStringLiteral("ReklameversandID"), id))
    ListView->setFocus();
}

void TReklameversandForm::BearbeitenActionExecute()
{
  int id = ActiveItem;
  // The print state is tested here as well, because this method is public and can be called
  // without the action.
  if (id <= 0 || Gedruckt())
    return;
  {
    TReklameversandDatenForm dialog(this);
    if (!dialog.ShowMe(id, bmBearbeitung, QString(), -1))
      return;
  }
  RefreshAfterEdit(id);
}

void TReklameversandForm::LoeschenActionExecute()
{
  const int id = ActiveItem;
  if (id <= 0 || RefuseMultiDelete())
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Reklameversand wirklich löschen"),
                                  QStringLiteral("Löschen")))
    return;
  // The lines go first because they carry the dispatch's key. If a step fails, the method returns
  // with ActiveItem and the list untouched.
  if (!RunStep([&] {
        // the lines go only together with their dispatch
        TTransactionScope transaction(*noxGlobals);
        ExecSQLCommand(QStringLiteral("DELETE FROM ReklameversandDetail WHERE ReklameversandID = ?"), {id});
        ExecSQLCommand(QStringLiteral("DELETE FROM Reklameversand WHERE ReklameversandID = ?"), {id});
        transaction.Commit();
      }))
    return;
  // The deleted key must not stay active; the first row is selected only if the list could be read
  // again.
  ActiveItem = -1;
  if (TryRefreshList())
    SelectRow(0);
}

void TReklameversandForm::TBSucheActionExecute()
{
  TBNummerSuchen([this](const TTBNrEingabe& eingabe) { Suchen(eingabe); });
}

bool TReklameversandForm::Suchen(const TTBNrEingabe& eingabe)
{
  const TTBNrSuche suche = TBNrSuche(eingabe, QDate::currentDate());
  // An entry that yields no condition ends the search here, with the list and its filter as they
  // were.
  if (suche.Bedingung.isEmpty())
    return false;
  // Only the first row found is used, so the sorting decides between several hits: the lowest
  // EinsatzID for an invoice number, otherwise the earliest TBWoche and within it the lowest
  // EinsatzID.
  const QString sql =
      QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE ") + suche.Bedingung
      + (suche.Rechnung ? QStringLiteral(" ORDER BY EinsatzID") : QStringLiteral(" ORDER BY TBWoche, EinsatzID"));
  int einsatzID = 0;
  if (!RunStep([&] {
        QSqlQuery query = noxGlobals->Run(sql, suche.Werte);
        if (query.next())
          einsatzID = query.value(0).toInt();
      }))
    return false;
  // Without a hit the user sees the message and keeps the current list, since the filter is
  // replaced only below this point.
  if (einsatzID <= 0) {
    noxFormServices().ShowMessage(suche.Fehlt);
    return false;
  }
  EndSavedFilterUse();
  ListQuerySQLWhere = QStringLiteral(" WHERE ReklameversandID IN  (SELECT ReklameversandID FROM Reklameversand "
                                     " WHERE EinsatzID = %1 )")
                          .arg(einsatzID);
  ActiveItem = -1;
  SetListColor(true);
  if (!TryRefreshList())
    return false;
  SelectRow(0);
  return true;
}

// Passes two conditions: the one of the whole list and one for the active dispatch alone, which is
// empty when none is active.
void TReklameversandForm::DruckenActionExecute()
{
  ModulDrucken(noxCode(noxRADOOrdner::Reklameversand), ListQuerySQLWhere,
               ActiveItem > 0 ? QStringLiteral(" WHERE ReklameversandID = ") + QString::number(ActiveItem) : QString(),
               this);
}

bool TReklameversandForm::Markieren(bool gedruckt)
{
  // Trimmed so that a condition made only of blanks counts as missing. The start condition WHERE
  // 1=2 passes the test, but it selects no row.
  const QString where = ListQuerySQLWhere.trimmed();
  // a mass update never runs without a condition of the list
  if (where.isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte schränken Sie die Auswahl zuerst mit einem Filter ein."));
    return false;
  }
  if (!noxFormServices().AskYesNo(gedruckt ? QStringLiteral("Auswahl als gedruckt markieren?")
                                           : QStringLiteral("Auswahl als ungedruckt markieren?"),
                                  QStringLiteral("Auswahl")))
    return false;
  // The list's condition is written for the columns of qryReklameversand, which the table need not
  // have. It therefore runs in a sub-select on the view, and the table is updated by key.
  const QString auswahl = QStringLiteral(" WHERE ReklameversandID IN (SELECT ReklameversandID FROM qryReklameversand ")
                          + where + QStringLiteral(")");
  // The condition is evaluated anew by the UPDATE, so it covers the rows that match now, not those
  // last shown. Marking also replaces the print date of dispatches already printed.
  if (!RunStep([&] {
        if (gedruckt)
          ExecSQLCommand(QStringLiteral("UPDATE Reklameversand SET Druckdatum = ?") + auswahl, {QDate::currentDate()});
        else
          ExecSQLCommand(QStringLiteral("UPDATE Reklameversand SET Druckdatum = NULL") + auswahl);
      }))
    return false;
  // The print date on show and the right to edit depend on the detail record. The list itself is
  // not read again here.
  RefreshDetail();
  return true;
}

void TReklameversandForm::ReklameartenActionExecute()
{
  TReklameartDatenForm dialog(this);
  dialog.exec();
  // Done whatever the dialog returned, because the grid shows the names of the kinds kept there.
  RefreshDetail();
}
