/*
 * Lists log entries by type and time and shows the selected one in a read-only detail panel. Quick
 * filters, the filter dialog and the reset each replace ListQuerySQLWhere, drop the active item,
 * refresh the list and then call ListViewClick. For users who are not administrators, reset and
 * dialog are handled here so that the condition on Benutzer stays in the WHERE text;
 * administrators get the base class's behaviour. The quick filters show the current user's own
 * entries to administrators too.
 */
#include "shell/ProtokollForm.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "shell/ProtokollFilterForm.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

namespace {

const QString kOrderByZeit = QStringLiteral(" ORDER BY Zeitstempel DESC");

// A null time stamp converts to an invalid QDateTime and so gives an empty text.
QString FormatZeit(const QVariant& value)
{
  return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

TProtokollForm::TProtokollForm(QWidget* parent) : TnoxDisplayForm(parent)
{
  setObjectName(QStringLiteral("ProtokollForm"));
  setWindowTitle(QStringLiteral("Protokolle"));
  // FillListItem reads ID, ProtokollTypName and Zeitstempel by name, so these columns and the
  // alias must stay in the select.
  ListDBQuerySQL = QStringLiteral(
      "SELECT  ProtokollID ID, Protokolltyp, Titel, Zeitstempel, Fehlerlevel, Meldung, ProtokollTypName  FROM qryProtokoll ");
  ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY Zeitstempel DESC, Protokolltyp");
  // Reads the whole row, because DetailChanged needs Protokoll, Benutzer and Computer, which the
  // list query leaves out.
  DetailSQL = QStringLiteral("SELECT * FROM Protokoll where ProtokollID = :ID");
  ListModel().SetColumns({QStringLiteral("Protokoll-Typ"), QStringLiteral("Datum")});
  ListView->header()->resizeSection(0, 180);

  AlleHeutigenAction = NewQuickFilter("AlleHeutigenAction", QStringLiteral("Heute"), TQuickFilter::Heute);
  AlleGestrigenAction = NewQuickFilter("AlleGestrigenAction", QStringLiteral("Gestern"), TQuickFilter::Gestern);
  VonDieserWocheAction =
      NewQuickFilter("VonDieserWocheAction", QStringLiteral("Diese Woche"), TQuickFilter::DieseWoche);
  VonLetzterWocheAction =
      NewQuickFilter("VonLetzterWocheAction", QStringLiteral("Letzte Woche"), TQuickFilter::LetzteWoche);
  StammdatenGroupBox->setVisible(false);
  BuildDetailPanel();
  InitFilterMenus(QStringLiteral("ProtokollForm.xml"));
  InitBasisForm();
}

// Members are destroyed before the QWidget base deletes its remaining children, so the dialog held
// by fOwnFilterForm leaves the child list first and is not deleted twice.
TProtokollForm::~TProtokollForm() = default;

// Pairs an action with a button that triggers it, so both take the same path to ApplyQuickFilter.
// The button's object name comes from the action's: AlleHeutigenAction gives AlleHeutigenButton.
// Buttons appear in the order of the calls.
QAction* TProtokollForm::NewQuickFilter(const char* name, const QString& caption, TQuickFilter filter)
{
  auto* action = new QAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  auto* button = new QPushButton(caption, SucheGroupBox);
  button->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("Action"), QStringLiteral("Button")));
  // Otherwise Enter could press the button when the form sits in a dialog.
  button->setAutoDefault(false);
  SucheGroupBox->layout()->addWidget(button);
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
  connect(action, &QAction::triggered, this, [this, filter] { ApplyQuickFilter(filter); });
  return action;
}

void TProtokollForm::BuildDetailPanel()
{
  auto* layout = new QFormLayout(Panel);
  ZeitstempelLabel = new QLabel(Panel);
  TitelLabel = new QLabel(Panel);
  BenutzerLabel = new QLabel(Panel);
  ComputerLabel = new QLabel(Panel);
  ProtokollMemo = new QPlainTextEdit(Panel);
  MeldungMemo = new QPlainTextEdit(Panel);
  ZeitstempelLabel->setObjectName(QStringLiteral("ZeitstempelLabel"));
  TitelLabel->setObjectName(QStringLiteral("TitelLabel"));
  BenutzerLabel->setObjectName(QStringLiteral("BenutzerLabel"));
  ComputerLabel->setObjectName(QStringLiteral("ComputerLabel"));
  ProtokollMemo->setObjectName(QStringLiteral("ProtokollMemo"));
  MeldungMemo->setObjectName(QStringLiteral("MeldungMemo"));
  for (QPlainTextEdit* memo : {ProtokollMemo, MeldungMemo})
    memo->setReadOnly(true);
  MeldungMemo->setMaximumHeight(80);
  layout->addRow(QStringLiteral("Zeitstempel:"), ZeitstempelLabel);
  layout->addRow(QStringLiteral("Titel:"), TitelLabel);
  layout->addRow(QStringLiteral("Benutzer:"), BenutzerLabel);
  layout->addRow(QStringLiteral("Computer:"), ComputerLabel);
  layout->addRow(QStringLiteral("Protokoll:"), ProtokollMemo);
  layout->addRow(QStringLiteral("Meldung:"), MeldungMemo);
}

QString TProtokollForm::QuickFilterWhere(TQuickFilter filter, const QString& user)
{
  // Day and week distances as the lists count them: calendar days, and weeks from Sunday to Saturday.
  static const QString dayDistance = QStringLiteral("(CAST(localtimestamp AS date) - CAST(Zeitstempel AS date))");
  // date_trunc starts weeks on Monday, so the added day moves the start to Sunday: a Sunday counts
  // as Monday of the new week, the Saturday before it as Sunday of the old one, and the distance
  // is 7 / 7 = 1. Subtracting dates rather than week numbers keeps this right across a new year.
  static const QString weekDistance =
      QStringLiteral("((date_trunc('week', localtimestamp + interval '1 day')::date"
                     " - date_trunc('week', Zeitstempel + interval '1 day')::date) / 7)");
  QString condition;
  switch (filter) {
  case TQuickFilter::Heute: condition = dayDistance + QStringLiteral(" = 0"); break;
  case TQuickFilter::Gestern: condition = dayDistance + QStringLiteral(" = 1"); break;
  case TQuickFilter::DieseWoche: condition = weekDistance + QStringLiteral(" = 0"); break;
  case TQuickFilter::LetzteWoche: condition = weekDistance + QStringLiteral(" = 1"); break;
  }
  return QStringLiteral(" WHERE ") + condition + QStringLiteral(" AND Benutzer = ") + QuotedStr(user);
}

// Joins the dialog's condition with the user's own. A leading WHERE is cut off first, since the
// result brings its own; an empty condition leaves just the user's.
QString TProtokollForm::OwnEntriesWhere(const QString& dialogWhere, const QString& user)
{
  QString inner = dialogWhere.trimmed();
  if (inner.startsWith(QStringLiteral("WHERE"), Qt::CaseInsensitive))
    inner = inner.mid(5).trimmed();
  const QString own = QStringLiteral("Benutzer = ") + QuotedStr(user);
  if (inner.isEmpty())
    return QStringLiteral(" WHERE ") + own;
  // AND binds tighter than OR: without brackets, "a OR b" would limit only b to the user and let
  // every entry matching a through.
  return QStringLiteral(" WHERE ") + BracketedCondition(inner) + QStringLiteral(" AND ") + own;
}

// Only sets the state for the next load and runs no query, so showEvent can use it before the base
// class takes over.
void TProtokollForm::SetQuickWhere(TQuickFilter filter)
{
  ListQuerySQLWhere = QuickFilterWhere(filter, noxGlobals->Username());
  ListDBQuerySQLOrderBy = kOrderByZeit;
  SetListColor(true);
  ListView->clearSelection();
  ActiveItem = -1;
}

void TProtokollForm::ApplyQuickFilter(TQuickFilter filter)
{
  SetQuickWhere(filter);
  TryRefreshList();
  // An empty list has no first ID to ask for, so -1 stands for no selection.
  SelectListItem(ListModel().rowCount() > 0 ? ListModel().ID(0) : -1);
  ListViewClick();
}

void TProtokollForm::showEvent(QShowEvent* event)
{
  // the window opens on the user's entries of today
  if (fFirstShow)
    SetQuickWhere(TQuickFilter::Heute);
  // Cleared after the first show, so hiding and showing the window again keeps the filter chosen
  // meanwhile.
  fFirstShow = false;
  TnoxDisplayForm::showEvent(event);
}

void TProtokollForm::AuswahlAufhebenActionExecute()
{
  if (noxGlobals->UserIsZRAdmin()) {
    TnoxDisplayForm::AuswahlAufhebenActionExecute();
    return;
  }
  // Lifting the filter still leaves the user's own entries as the limit; the list colour is
  // nevertheless set as unfiltered below.
  ListQuerySQLWhere = QStringLiteral(" WHERE 1=1 AND Benutzer = ") + QuotedStr(noxGlobals->Username());
  EndSavedFilterUse();
  FormFilterManager().HistoryFilters().SetCurrentNone();
  SetCaption(QString());
  ActiveItem = -1;
  TryRefreshList();
  ListViewClick();
  SetListColor(false);
  UpdateHistoryActions();
}

void TProtokollForm::FilterAuswahlActionExecute()
{
  if (noxGlobals->UserIsZRAdmin()) {
    TnoxDisplayForm::FilterAuswahlActionExecute();
    return;
  }
  // Made on first use and kept, so later calls reopen the same instance. Cancelling leaves list
  // and filter as they were.
  if (!fOwnFilterForm)
    fOwnFilterForm = std::make_unique<TProtokollFilterForm>(this);
  if (fOwnFilterForm->exec() != QDialog::Accepted)
    return;
  ListQuerySQLWhere = OwnEntriesWhere(fOwnFilterForm->GetSQLWhere(), noxGlobals->Username());
  SetListColor(true);
  ActiveItem = -1;
  TryRefreshList();
  ListViewClick();
}

TFilterForm* TProtokollForm::CreateFilterForm()
{
  return new TProtokollFilterForm(this);
}

void TProtokollForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  item.Data = query.value(QStringLiteral("ID")).toInt();
  item.Caption = query.value(QStringLiteral("ProtokollTypName")).toString();
  item.SubItems << FormatZeit(query.value(QStringLiteral("Zeitstempel")));
}

// With an empty record each field lookup yields an invalid value and thus an empty text, so the
// panel is cleared rather than left showing the previous entry.
void TProtokollForm::DetailChanged()
{
  const QSqlRecord& row = DetailRecord();
  const auto text = [&row](const char* field) { return row.value(QString::fromLatin1(field)).toString(); };
  ZeitstempelLabel->setText(row.isEmpty() ? QString() : FormatZeit(row.value(QStringLiteral("Zeitstempel"))));
  TitelLabel->setText(text("Titel"));
  BenutzerLabel->setText(text("Benutzer"));
  ComputerLabel->setText(text("Computer"));
  ProtokollMemo->setPlainText(text("Protokoll"));
  MeldungMemo->setPlainText(text("Meldung"));
}
