// The record actions of the network browser and its account, engagement and dunning pages.

#include "masterdata/KonzernFormUnit.h"

#include "framework/controls/TnoxDBLabel.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/filter/THistoryFilters.h"
#include "framework/filter/TMenuFilter.h"
#include "framework/filter/TMenuFilters.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxCodes.h"
#include "masterdata/KonzernFilterUnit.h"
#include "masterdata/StammdatenServices.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_KonzernForm.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QUrl>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

namespace {

// Indexed by level minus one, chain 0 up to screen 3. The same word names the table and, with ID
// appended, its key column: level 2 gives Betreiber and BetreiberID. The names go into SQL text,
// so they must match the schema exactly and stay in level order.
const char* const kTable[] = {"Konzern", "Betreiber", "Theater", "Haus"};
// Three entries against four in kTable, because the print actions stop at the cinema level. A
// caller has to rule out kfdmHaus before it indexes here.
const int kReportFolder[] = {noxCode(noxRADOOrdner::Konzerne), noxCode(noxRADOOrdner::Betreiber),
                             noxCode(noxRADOOrdner::Theater)};

} // namespace

// ---- new, edit, copy, delete ----------------------------------------------------------------

void TKonzernForm::NeuaufnahmeActionExecute()
{
  const int level = fState.DisplayMode();
  if (level < kfdmKonzern || level > kfdmHaus)
    return;
  int id = -1;
  // A new record is offered the active record one level up as its parent. A chain has no level
  // above it and gets -1.
  const int above = level > kfdmKonzern ? fState.Active(level - 1) : -1;
  if (!ShowEditor(level, id, bmNeuaufnahme, QString(), above, this))
    return;
  if (level == kfdmTheater)
    noxFormServices().ShowMessage(QStringLiteral("Sie haben ein neues Theater angelegt. Bitte denken Sie daran, "
                                                 "jetzt die Häuser für dieses Theater anzulegen."));
  SyncLevel(level, QStringLiteral("Neuaufnahme"), true);
  // The entry being left remembers the record chosen under it, and going back in the history
  // restores that choice. This has to run before SelectKey below puts the new record in its place.
  if (TFormFilterManager* manager = FilterManager(level)) {
    if (TMenuFilter* current = manager->HistoryFilters().Current())
      current->fId = fState.Active(level);
    AddHistoryEntry(level);
  }
  fState.SelectKey(level, id);
  // The new key is already selected here, so the levels above can be set to its parents. ParentOf
  // gets an empty record, which leaves it level and key to go by.
  RunStep([&] { fState.FollowParents(level, [this](int l, int k) { return ParentOf(QSqlRecord(), l, k); }); });
  SelectAndShow(level, id);
  UpdateFilterMenus();
  ListBox(level)->setFocus();
}

// Edits the active record of the level on display, in the order temp table, editor, list sync,
// reselection. A failed temp table or a cancelled editor ends the action before the lists are
// touched.
void TKonzernForm::BearbeitenActionExecute()
{
  const int level = fState.DisplayMode();
  // The range check comes before Active(), and any other level yields -1. The next test turns that
  // away together with key 0, so the placeholder operator cannot be edited.
  int id = level >= kfdmKonzern && level <= kfdmHaus ? fState.Active(level) : -1;
  if (id <= 0 || !HasSelectedEntry(level))
    return;
  // One of the three ids is set, the one of the edited level, and the others are -1: editing
  // operator 7 passes -1, 7, kfdmBetreiber, -1. For a screen the step does nothing.
  if (!RunStep([&] {
        // the editors label the office contact with its roles
        if (level <= kfdmTheater)
          CreateKontaktFunktionTempTable(level == kfdmKonzern ? id : -1, level == kfdmBetreiber ? id : -1,
                                         static_cast<noxKonzernFormDisplayMode>(level), level == kfdmTheater ? id : -1);
      }))
    return;
  if (!ShowEditor(level, id, bmBearbeitung, QString(), -1, this))
    return;
  SyncLevel(level, QStringLiteral("Bearbeiten"), true);
  SelectAndShow(level, id);
  ListBox(level)->setFocus();
}

// Copies a cinema through the editor and then, if wanted, its screens. The question comes after
// the editor has been accepted, so answering no leaves the new cinema without screens.
void TKonzernForm::KlonenActionExecute()
{
  if (fState.DisplayMode() != kfdmTheater || !HasSelectedEntry(kfdmTheater))
    return;
  // The source key is kept apart because ShowEditor replaces id with the key of the copy. The
  // insert below needs both: id as the new owner, quelle to find the screens to copy.
  const int quelle = ActiveTheater();
  int id = quelle;
  if (!ShowEditor(kfdmTheater, id, bmKlonung, QString(), ActiveBetreiber(), this))
    return;
  if (noxFormServices().AskYesNo(QStringLiteral("Möchten Sie, dass auch alle Häuser des Theaters kopiert werden?"),
                                 QStringLiteral("Achtung!"))) {
    // all screens or none; the names travel as bound values
    RunStep(
        [&] {
          TTransactionScope transaction(*noxGlobals);
          noxGlobals->Run(QStringLiteral("INSERT INTO Haus (Haus, TheaterID) SELECT Haus, ? FROM Haus "
                                         "WHERE TheaterID = ? ORDER BY HausID"),
                          {id, quelle});
          transaction.Commit();
        },
        QStringLiteral("Ein unerwartetes Problem ist beim Schreiben in die Datenbank aufgetreten.\nDas Kopieren der "
                       "Häuser wird abgebrochen.\nGrund:\n"));
  }
  // Runs whether or not the screens were copied, since the new cinema exists in either case and
  // has to appear in the list.
  SyncLevel(kfdmTheater, QStringLiteral("Neuaufnahme"), true);
  fState.SelectKey(kfdmTheater, id);
  SelectAndShow(kfdmTheater, id);
  ListBox(kfdmTheater)->setFocus();
}

// Deletes the active record after a confirmation. For a cinema its screens go too, and on request
// also an operator left without cinemas. The questions are asked first, then the deletes run in
// one transaction.
void TKonzernForm::LoeschenActionExecute()
{
  const int level = fState.DisplayMode();
  const int id = level >= kfdmKonzern && level <= kfdmHaus ? fState.Active(level) : -1;
  if (id <= 0 || !HasSelectedEntry(level))
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Datensatz\n%1\nwirklich löschen?")
                                      .arg(ListBox(level)->selectedItems().first()->text()),
                                  QStringLiteral("Löschen")))
    return;
  // Stays -1 unless the user agrees to delete the operator as well. It later decides both the
  // extra DELETE and the level that is synchronised.
  int betreiber = -1;
  const bool geloescht = RunStep([&] {
    if (level == kfdmTheater) {
      QSqlQuery owner = noxGlobals->Run(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {id});
      // A missing row gives -1 and a NULL owner gives 0. Neither passes the owning > 0 test, so no
      // operator is offered for deletion.
      const int owning = owner.next() ? owner.value(0).toInt() : -1;
      // The cinema is still in the table at this point and counts itself, so a result of 1 means
      // it is the operator's last one. With 2, another cinema remains and nothing is asked.
      QSqlQuery count = noxGlobals->Run(QStringLiteral("SELECT count(*) FROM Theater WHERE BetreiberID = ?"), {owning});
      // the placeholder operator 0 is no record of its own to offer
      if (owning > 0 && count.next() && count.value(0).toInt() == 1
          && noxFormServices().AskYesNo(QStringLiteral("Der Betreiber hat kein weiteres Theater mehr. Wollen Sie "
                                                       "seinen Datensatz ebenfalls löschen?"),
                                        QStringLiteral("Löschen")))
        betreiber = owning;
    }
    // Opened after the questions, so no transaction waits on an open message box. An exception
    // before Commit leaves the block with nothing committed, and RunStep reports the failure
    // through its result.
    TTransactionScope transaction(*noxGlobals);
    // Deletes run from child to parent: screens, then the cinema, then the operator. No remaining
    // row points to one that is already gone.
    if (level == kfdmTheater)
      noxGlobals->Run(QStringLiteral("DELETE FROM Haus WHERE TheaterID = ?"), {id});
    // Table and column names cannot be bound, so they come from the fixed kTable, while the key
    // travels as a bound value. Level 1 gives DELETE FROM Konzern WHERE KonzernID = ?.
    noxGlobals->Run(QStringLiteral("DELETE FROM %1 WHERE %1ID = ?").arg(QString::fromLatin1(kTable[level - 1])), {id});
    if (betreiber > 0)
      noxGlobals->Run(QStringLiteral("DELETE FROM Betreiber WHERE BetreiberID = ?"), {betreiber});
    transaction.Commit();
  });
  // refused: the record stays and stays chosen
  if (!geloescht)
    return;
  // If the operator went too, the sync names the operator level, because that list has lost a row
  // as well.
  SyncLevel(level == kfdmTheater && betreiber > 0 ? kfdmBetreiber : level, QStringLiteral("Löschen"), true);
  // The deleted key must not stay active, or later actions would work on a record that no longer
  // exists. -1 stands for no choice.
  fState.SelectKey(level, -1);
  SelectAndShow(level, -1);
  ListBox(level)->setFocus();
}

// ---- special operations -------------------------------------------------------------------

void TKonzernForm::BetreiberwechselActionExecute()
{
  if (fState.DisplayMode() != kfdmTheater || !HasSelectedEntry(kfdmTheater))
    return;
  bool stornosOffen = false;
  // A failed query ends the action too: without an answer about open cancellation invoices the
  // operator is not changed.
  if (!RunStep([&] {
        QSqlQuery open = noxGlobals->Run(
            QStringLiteral("SELECT COUNT(*) FROM qryTBDruck where art = 11 and datum is null and betreiberid = ?"),
            {ActiveBetreiber()});
        stornosOffen = open.next() && open.value(0).toInt() > 0;
      }))
    return;
  if (stornosOffen) {
    noxFormServices().ShowWarning(QStringLiteral("Für den bisherigen Betreiber existieren noch ungedruckte "
                                                 "Stornorechnungen. Bitte drucken Sie diese noch vor dem "
                                                 "Betreiberwechsel aus!"),
                                  QStringLiteral("Betreiberwechsel nicht möglich!"));
    return;
  }
  int id = ActiveTheater();
  ShowWechsel(kfdmTheater, id, bmBearbeitung, fDetail.at(kfdmTheater).value(QStringLiteral("Theater")).toString(),
              ActiveBetreiber(), this);
  // Named at the operator level although a cinema was edited, because the change concerns which
  // operator the cinema belongs to.
  SyncLevel(kfdmBetreiber, QStringLiteral("Betreiberwechsel"), true);
  SelectAndShow(kfdmTheater, ActiveTheater());
}

// Moves the active operator to another chain. It follows the same pattern as the operator change
// of a cinema, but has no invoices to check and passes -1 where that one passes the current owner.
void TKonzernForm::KonzernwechselActionExecute()
{
  if (fState.DisplayMode() != kfdmBetreiber || !HasSelectedEntry(kfdmBetreiber))
    return;
  int id = ActiveBetreiber();
  ShowWechsel(kfdmBetreiber, id, bmBearbeitung, fDetail.at(kfdmBetreiber).value(QStringLiteral("Betreiber")).toString(),
              -1, this);
  SyncLevel(kfdmBetreiber, QStringLiteral("Konzernwechsel"), true);
  SelectAndShow(kfdmBetreiber, ActiveBetreiber());
}

// Sets both projection flags on all screens of the active cinema. art 1 gives F35mm 0 and Digital
// 1, art 2 gives F35mm 1 and Digital 0, and other values set both to 1.
void TKonzernForm::AlleHaeuserSetzen(int art)
{
  const int theater = ActiveTheater();
  if (theater <= 0)
    return;
  const int f35mm = art == 1 ? 0 : 1;
  const int digital = art == 2 ? 0 : 1;
  // A single UPDATE covers all the screens, so it needs no transaction of its own. If it fails,
  // list and detail page are left as they were.
  if (!RunStep([&] {
        noxGlobals->Run(QStringLiteral("UPDATE Haus SET F35mm = ?, Digital = ? WHERE TheaterID = ?"),
                        {f35mm, digital, theater});
      }))
    return;
  SyncLevel(kfdmHaus, QStringLiteral("AlleHaeuser"), true);
  FillDetail(kfdmHaus);
}

// The dialog is a function that another module registers in StammdatenServices. While the slot is
// empty the user gets a notice instead, and the list entry is selected again only if the dialog
// returns true.
void TKonzernForm::EDeliveryActionExecute()
{
  if (fState.DisplayMode() != kfdmTheater || ActiveTheater() <= 0)
    return;
  const auto& dialog = StammdatenServices().EDeliveryDaten;
  if (!dialog) {
    noxFormServices().ShowMessage(NochNichtVerfuegbar(QStringLiteral("Der e-Delivery-Dialog")));
    return;
  }
  if (dialog(1, ActiveTheater(), this))
    SelectListEntry(ActiveTheater());
}

// Does not look at the displayed level: the export gets the operator filter and the active
// operator whichever list is in front.
void TKonzernForm::EtikettenActionExecute()
{
  const auto& dialog = StammdatenServices().EtikettenExport;
  if (!dialog) {
    noxFormServices().ShowMessage(NochNichtVerfuegbar(QStringLiteral("Der Etiketten-Export")));
    return;
  }
  dialog(fState.Filter(kfdmBetreiber), ActiveBetreiber(), this);
}

void TKonzernForm::KontoauszugActionExecute()
{
  const auto& dialog = StammdatenServices().MahnungFilterDialog;
  if (!dialog) {
    noxFormServices().ShowMessage(NochNichtVerfuegbar(QStringLiteral("Der Kontoauszug")));
    return;
  }
  // There may be no note list, so the pointer is tested before both calls. The notes are hidden
  // while the dialog call runs and come back when it returns.
  TPostItList* panels = TPostItList::Current();
  if (panels)
    panels->HideAll();
  dialog(ActiveBetreiber(), this);
  if (panels)
    panels->ShowAll();
}

// Hands the report module two clauses, the filter of the whole list and one for the active record,
// so that either can be printed.
void TKonzernForm::DruckenAuswahlActionExecute()
{
  const int level = fState.DisplayMode();
  if (level < kfdmKonzern || level > kfdmTheater)
    return;
  // Key 0 counts as a record here, unlike in edit and delete. Operator 7 gives " WHERE BetreiberID
  // = 7", and without an active record the clause is empty.
  const QString current =
      fState.Active(level) >= 0
          ? QStringLiteral(" WHERE %1ID = %2").arg(QString::fromLatin1(kTable[level - 1])).arg(fState.Active(level))
          : QString();
  ModulDrucken(kReportFolder[level - 1], fState.Filter(level), current, this);
}

// Runs the report named Detail from the level's folder for the active record, without offering a
// choice of templates.
void TKonzernForm::DruckenAktuellenActionExecute()
{
  const int level = fState.DisplayMode();
  if (level < kfdmKonzern || level > kfdmTheater)
    return;
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(QStringLiteral(" SELECT RADOQueryID, RADOQueryName FROM RADOQuery  WHERE "
                                                     "RADOFolderID = ? AND RADOQueryName LIKE 'Detail'"),
                                      {kReportFolder[level - 1]});
    if (!query.next()) {
      noxFormServices().ShowMessage(QStringLiteral("Vorlagen für den Datenbankexport nicht gefunden"));
      // This return and the one below leave the lambda, not the method, after the user has been
      // told the reason.
      return;
    }
    const auto& exec = noxReportServices().ExecRADO;
    if (!exec) {
      noxFormServices().ShowMessage(NochNichtVerfuegbar(QStringLiteral("Das Drucken")));
      return;
    }
    TRADOAuftrag auftrag;
    auftrag.RADOQueryID = query.value(0).toInt();
    if (fState.Active(level) >= 0)
      auftrag.SQLWhere =
          QStringLiteral(" WHERE %1ID = %2").arg(QString::fromLatin1(kTable[level - 1])).arg(fState.Active(level));
    auftrag.Open = true;
    exec(auftrag);
  });
}

// ---- filters and history ------------------------------------------------------------------

void TKonzernForm::AddHistoryEntry(int level)
{
  TFormFilterManager* manager = FilterManager(level);
  if (!manager)
    return;
  // The history takes ownership of the entry. ListSQL reads the current state, so a caller that
  // has just changed the filter must have set it before coming here.
  manager->HistoryFilters().Add(std::make_unique<TMenuFilter>(QString(), fState.ListSQL(level, false), nullptr, nullptr,
                                                              fState.Active(level), -1, manager->KeepCRLF()));
}

void TKonzernForm::FilterAuswahlActionExecute()
{
  const int level = fState.DisplayMode();
  if (level < kfdmKonzern || level > kfdmTheater)
    return;
  // Created at first use and kept, so the same dialog and its state serve later calls. The parent
  // deletes it together with this window.
  if (!fFilterForm)
    fFilterForm = new TKonzernFilterForm(this);
  fFilterForm->SetModus(quint8(level));
  if (fFilterForm->exec() != QDialog::Accepted)
    return;
  // The dialog builds a clause for all three levels, and the one for the displayed level is
  // applied. At level 3 that is where[2], the cinema clause.
  const QString where[] = {fFilterForm->SQLWhereKonzern(), fFilterForm->SQLWhereBetreiber(),
                           fFilterForm->SQLWhereTheater()};
  fState.ClearFilters();
  fState.SetFilter(level, where[level - 1]);
  // Stores the chosen record in the entry being left. It must happen before SelectLevel and
  // AddHistoryEntry, since afterwards both the choice and the current entry may be different ones.
  if (TMenuFilter* current = FilterManager(level)->HistoryFilters().Current())
    current->fId = fState.Active(level);
  SelectLevel(level);
  AddHistoryEntry(level);
  UpdateFilterMenus();
}

// Gives the saved filter of a menu slot, or null when the level has no filter manager. Callers
// test for null before they use it.
TMenuFilter* TKonzernForm::SlotFilter(int level, int slot) const
{
  TFormFilterManager* manager = FilterManager(level);
  return manager ? manager->MenuFilters().Items(slot) : nullptr;
}

void TKonzernForm::FilterLaden(int slot)
{
  const int level = fState.DisplayMode();
  TMenuFilter* filter = SlotFilter(level, slot);
  if (!filter)
    return;
  fState.ClearFilters();
  fState.SetFilter(level, filter->SQLWhere());
  setWindowTitle(fCaption);
  if (filter->SQL().isEmpty())
    return;
  SelectLevel(level);
  AddHistoryEntry(level);
  // The title is always built from fCaption and not from the title on display, so filter names do
  // not pile up when several are loaded in turn.
  setWindowTitle(fCaption + QStringLiteral(" - ") + filter->Caption());
  UpdateFilterMenus();
}

// Stores the list's present SQL and active record in a menu slot under a name the user enters. An
// empty answer leaves the slot as it was.
void TKonzernForm::FilterSpeichern(int slot)
{
  const int level = fState.DisplayMode();
  TMenuFilter* filter = SlotFilter(level, slot);
  if (!filter)
    return;
  const QString name = noxFormServices().AskText(QStringLiteral("Name der Filterung:"),
                                                 QStringLiteral("Filterung speichern"), filter->Caption());
  if (name.isEmpty())
    return;
  TFormFilterManager* manager = FilterManager(level);
  THistoryFilters& history = manager->HistoryFilters();
  // The slot is about to get new contents, so history entries that carried its old name lose
  // caption and slot number. Otherwise they would show a name that now belongs to another filter.
  for (int i = 0; i < history.Count(); ++i)
    if (history.Items(i)->ExtID() == slot) {
      history.Items(i)->SetCaption(QString());
      history.Items(i)->SetExtID(-1);
    }
  filter->SetCaption(name);
  filter->fId = fState.Active(level);
  filter->SetSQL(fState.ListSQL(level, false));
  // Has to follow the loop above: the current entry may have been linked to this very slot and
  // would lose the name just given to it.
  if (TMenuFilter* current = history.Current()) {
    current->SetCaption(name);
    current->SetExtID(slot);
  }
  manager->FillFavoriten();
  setWindowTitle(fCaption + QStringLiteral(" - ") + name);
  UpdateFilterMenus();
}

// Drops filters, active records and restrictions and shows the level's full list. The history
// entries remain, but none is current any more.
void TKonzernForm::AuswahlAufhebenActionExecute()
{
  const int level = fState.DisplayMode();
  if (TFormFilterManager* manager = FilterManager(level)) {
    // The choice is saved before ClearActive wipes it, so that returning to this entry can restore
    // it.
    if (TMenuFilter* current = manager->HistoryFilters().Current())
      current->fId = fState.Active(level);
    manager->HistoryFilters().SetCurrentNone();
  }
  setWindowTitle(fCaption);
  fState.ClearFilters();
  fState.ClearActive();
  fState.ClearRestrictions();
  SelectLevel(level);
  ShowBreadcrumb();
}

// The milder counterpart of AuswahlAufhebenActionExecute: active records and restrictions go,
// while filters, window title and history position stay.
void TKonzernForm::OhneEinschraenkungActionExecute()
{
  fState.ClearActive();
  fState.ClearRestrictions();
  SelectLevel(fState.DisplayMode());
}

void TKonzernForm::HistoryPreviousActionExecute()
{
  HistorySchritt(false);
}

void TKonzernForm::HistoryNextActionExecute()
{
  HistorySchritt(true);
}

// Shared by both history buttons, with vor true for the later entry and false for the earlier one.
// The state of the entry being left is saved before the history moves.
void TKonzernForm::HistorySchritt(bool vor)
{
  const int level = fState.DisplayMode();
  TFormFilterManager* manager = FilterManager(level);
  if (!manager)
    return;
  THistoryFilters& history = manager->HistoryFilters();
  fState.ClearFilters();
  if (TMenuFilter* current = history.Current()) {
    // forward, the level keeps the current filter when there is no later one
    if (vor)
      fState.SetFilter(level, current->SQLWhere());
    // ShowHistoryFilter reads this value when the user comes back. After Next or Previous,
    // Current() would be a different entry.
    current->fId = fState.Active(level);
  }
  // Next and Previous return false when there is no entry in that direction. Then just the menus
  // are refreshed.
  if (!(vor ? history.Next() : history.Previous())) {
    UpdateFilterMenus();
    return;
  }
  ShowHistoryFilter(level, history);
}

// The history's current filter restricts the level again, with the record that was chosen under it.
void TKonzernForm::ShowHistoryFilter(int level, THistoryFilters& history)
{
  if (TMenuFilter* current = history.Current()) {
    // Filter and active record are both set before SelectLevel, which is to show the list under
    // this filter with that record chosen.
    fState.SetFilter(level, current->SQLWhere());
    fState.SetActive(level, current->fId);
    SelectLevel(level);
    setWindowTitle(current->Caption().isEmpty() ? fCaption : fCaption + QStringLiteral(" - ") + current->Caption());
  }
  UpdateFilterMenus();
}

// ---- account, engagement and dunning pages ------------------------------------------------

void TKonzernForm::FillKonto()
{
  QTreeWidget* view = fUi->KontoListView;
  // The query runs for the visible tab only, so moving through the operators costs nothing while
  // another page is open.
  if (fUi->BetreiberDetailPageControl->currentWidget() != fUi->BetreiberKontoTabSheet)
    return;
  view->clear();
  // summed in cents: a double sum loses cents once an account holds large amounts beside small ones
  TnoxBetrag saldo;
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT * from qryKontostand Where BetreiberID = ? order by Datum"), {ActiveBetreiber()});
    while (query.next()) {
      const TnoxBetrag betrag = TnoxBetrag::FromVariant(query.value(QStringLiteral("Restbetrag")));
      const int art = query.value(QStringLiteral("Art")).toInt();
      const int status = query.value(QStringLiteral("OPStatus")).toInt();
      auto* item = new QTreeWidgetItem(
          view, {query.value(QStringLiteral("Anzeige")).toString(),
                 query.value(QStringLiteral("Datum")).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                 query.value(QStringLiteral("OPStatus")).toString(), betrag.ListText(),
                 query.value(QStringLiteral("Notiz")).toString()});
      item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
      // A default QColor is invalid. Rows whose art is neither 0 nor 1 keep it that way and so
      // keep the normal background.
      QColor color;
      if (art == 1)
        color = QColor(223, 255, 223);
      else if (art == 0 && betrag >= TnoxBetrag())
        color = QColor(0, 255, 0);
      else if (art == 0)
        color = status == 30    ? QColor(255, 223, 223)
                : status == 60  ? QColor(255, 191, 191)
                : status == 90  ? QColor(255, 159, 159)
                : status == 120 ? QColor(255, 15, 0)
                                : QColor(Qt::white);
      if (color.isValid())
        for (int c = 0; c < 5; ++c)
          item->setBackground(c, color);
      saldo += betrag;
    }
  });
  // Set after the step, so an operator without entries shows a zero balance and not the one of the
  // operator before.
  fUi->SaldoLabel->setText(QStringLiteral("Saldo: ") + saldo.ListText());
}

// Checks the entered count and refills the list. False means the text was no whole number, and the
// focus is then back in the field.
bool TKonzernForm::EinsatzAnzahlGeaendert(bool top)
{
  QLineEdit* edit = top ? fUi->TopAnzahlEdit : fUi->LetzteAnzahlEdit;
  bool ok = false;
  // Called for ok alone; FillEinsaetze reads the number again. "12a" is turned away here, while
  // "-3" passes and then leads to an empty list.
  edit->text().trimmed().toInt(&ok);
  if (!ok) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte geben Sie als Anzahl eine ganze Zahl ein."));
    edit->setFocus();
    return false;
  }
  FillEinsaetze(top);
  return true;
}

// Fills one of the two engagement lists, the highest invoice amounts or the latest dates. It
// checks the count itself, because it can also run without EinsatzAnzahlGeaendert before it.
void TKonzernForm::FillEinsaetze(bool top)
{
  QWidget* page = top ? fUi->TopEinsaetzeTabSheet : fUi->LetzteEinsaetzeTabSheet;
  if (fUi->TheaterDetailPageControl->currentWidget() != page)
    return;
  QTreeWidget* view = EinsatzListView(top);
  view->clear();
  bool ok = false;
  const int anzahl = (top ? fUi->TopAnzahlEdit : fUi->LetzteAnzahlEdit)->text().trimmed().toInt(&ok);
  // a count below 1 shows nothing (a negative LIMIT is an error)
  if (!ok || anzahl < 1)
    return;
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT EinsatzID, TBAnzeige, Titel, TerminAnzeige, Besucher, Rechnungsbetrag from qryEinsatz "
                       "Where TheaterID = ?")
            + (top ? QStringLiteral(" ORDER BY Rechnungsbetrag DESC") : QStringLiteral(" ORDER BY TerminVon DESC"))
            + QStringLiteral(" LIMIT ?"),
        {ActiveTheater(), anzahl});
    while (query.next()) {
      auto* item =
          new QTreeWidgetItem(view, {query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                                     query.value(4).toString(), TnoxBetrag::FromVariant(query.value(5)).ListText()});
      // The key sits unseen in the first column, where the double click reads it back.
      item->setData(0, Qt::UserRole, query.value(0).toInt());
      item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
  });
}

// Passes the whole list to the engagement window, with the clicked row as the one to stand on and
// the same sort order as here.
void TKonzernForm::EinsatzListViewDoubleClick(bool top)
{
  QTreeWidget* view = EinsatzListView(top);
  const auto& zeigen = StammdatenServices().EinsatzFilterAusSQLWhere;
  // without an engagement window there is nothing to show them in
  if (!view->currentItem() || !zeigen)
    return;
  QStringList keys;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    keys << QString::number(view->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  // A current item means at least one row, so the IN list is never empty. Rows 4 and 9 give "
  // WHERE EinsatzID IN (4,9)".
  zeigen(QStringLiteral(" WHERE EinsatzID IN (%1)").arg(keys.join(QLatin1Char(','))),
         view->currentItem()->data(0, Qt::UserRole).toInt(),
         top ? QStringLiteral(" ORDER BY Rechnungsbetrag DESC") : QStringLiteral(" ORDER BY TerminVon DESC"));
}

void TKonzernForm::FillMahnungen()
{
  QListWidget* list = fUi->MahnungListBox;
  // Cleared before the check for an operator, so that the page does not keep the entries of the
  // one shown before.
  list->clear();
  if (ActiveBetreiber() < 0)
    return;
  RunStep([&] {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT TBDruckID, Datum FROM TBDruck WHERE EinsatzID = ? AND Art = "
                                       "10 AND Datum IS NOT NULL ORDER BY Datum DESC"),
                        {ActiveBetreiber()});
    while (query.next()) {
      auto* item =
          new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon),
                              QLatin1Char(' ') + query.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")));
      // MahnungOeffnen reads this key to fetch the stored document.
      item->setData(Qt::UserRole, query.value(0).toInt());
      list->addItem(item);
    }
  });
}

// Fetches the chosen dunning letter into the temp folder and opens it. A missing service and a
// failed download both end in the one message at the bottom, and success returns before it.
void TKonzernForm::MahnungOeffnen()
{
  QListWidgetItem* item = fUi->MahnungListBox->currentItem();
  if (!item)
    return;
  const int id = item->data(Qt::UserRole).toInt();
  // The name comes from the key, such as 812.pdf, so opening the same letter again uses the same
  // path.
  const QString file = QDir::temp().filePath(QStringLiteral("%1.pdf").arg(id));
  QString reason;
  const auto& download = noxReportServices().DownloadTBDruckDokument;
  if (!download)
    reason = NochNichtVerfuegbar(QStringLiteral("Das Lesen gespeicherter Mahnungen"));
  else if (download(id, file, reason)) {
    ShowPDF(file);
    return;
  }
  noxFormServices().ShowMessage(reason);
}

// ---- links --------------------------------------------------------------------------------

void TKonzernForm::EMailClick(int kontaktID)
{
  // A NULL contact key reads as 0, so a record without a contact ends here without a query.
  if (kontaktID <= 0)
    return;
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM qryKontakt WHERE KontaktID = ?"), {kontaktID});
    if (query.next())
      OpenMailTo(query.value(QStringLiteral("eMail")).toString(), query.value(QStringLiteral("eMailCC")).toString(),
                 query.value(QStringLiteral("eMailBCC")).toString(), QString());
  });
}

void TKonzernForm::WebSiteClick()
{
  const QString site = fDetail.at(kfdmTheater).value(QStringLiteral("WebSite")).toString().trimmed();
  // a site entered without scheme ("www.kino.de") is an address, not a file of that name in the
  // working folder, which the shell would take it for
  if (!site.isEmpty())
    OpenDocument(QUrl::fromUserInput(site).toString());
}

// Turns a mouse release on four labels into a link click. The contact key is read from fDetail at
// that moment, so it belongs to the record on display.
bool TKonzernForm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == fUi->BetreibereMailDBLabel)
      EMailClick(fDetail.at(kfdmBetreiber).value(QStringLiteral("KontaktID")).toInt());
    else if (watched == fUi->TheatereMailDBLabel)
      EMailClick(fDetail.at(kfdmTheater).value(QStringLiteral("KontaktID")).toInt());
    else if (watched == fUi->TheaterDispoeMailDBLabel)
      EMailClick(fDetail.at(kfdmTheater).value(QStringLiteral("DispoKontaktID")).toInt());
    else if (watched == fUi->TheaterWebSiteDBLabel)
      WebSiteClick();
  }
  // The event goes on to the base class even after a click was handled, so the labels still get
  // their normal mouse handling.
  return TnoxDisplayBasisForm::eventFilter(watched, event);
}
