// The filtering of the engagement window: the paths that build its condition (criteria, bookings,
// the filter dialogs, the search, the clipboard, other modules), the saved filters and the history.

#include "engagements/EinsatzFormUnit.h"

#include "ui_EinsatzForm.h"

#include "engagements/EinsatzFilterFormUnit.h"
#include "engagements/EinsatzFilterUnit.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/filter/SQLWhereUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/TBSuchenUnit.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

namespace {

// A list opened for another module's engagement.
const QString kModulSortierung = QStringLiteral(" ORDER BY Titel, Theater, Haus");

// In the order of the sort menu's captions (kSortCaptions).
const QString kSortierungen[3] = {kEinsatzSortTBNummer, kEinsatzSortTitel, kEinsatzSortTermin};

// This text is also kept as the list's condition, and the sums statement and a later change of
// sorting append it as it stands. It therefore starts with a space and WHERE and holds no ORDER
// BY.
const QString kWatchdogBedingung =
    QStringLiteral(" WHERE EinsatzID IN (SELECT DISTINCT EinsatzID FROM Watchdog WHERE Acknowledged = 0) ");
// Unlike the sort menu's booking-number order, this one runs from the oldest year upwards. It
// lasts only until the user picks a sorting, because SortierungWaehlen rebuilds the statement from
// the condition alone.
const QString kNummernSortierung = QStringLiteral(" ORDER BY TBJahr, TBNr, TBWoche");

// An empty name stands for a list without a saved filter and gives the bare title; the name "Mai"
// gives "Einsatz - Mai".
QString Caption(const QString& name)
{
  return name.isEmpty() ? QStringLiteral("Einsatz") : QStringLiteral("Einsatz - ") + name;
}

} // namespace

// ---- filtering ---------------------------------------------------------------------------------

bool TEinsatzForm::DatensaetzeFiltern(const TEinsatzKriterien& k)
{
  SummenLeeren();
  // a filter that finds nothing leaves the list as it was: its sums come back with it
  const bool found = Filtern(k);
  // On success the sums were already shown further down, by KriterienAnwenden or BuchungOeffnen.
  // Only a failure has to bring back the figures cleared above, and they are read with the
  // condition that is still in force.
  if (!found)
    SummenAnzeigen();
  return found;
}

// The result starts as false, so a step that ends with an error counts as nothing found and
// DatensaetzeFiltern puts the old sums back.
bool TEinsatzForm::Filtern(const TEinsatzKriterien& k)
{
  bool gefunden = false;
  RunStep([&] { gefunden = KriterienAnwenden(k); });
  return gefunden;
}

// A booking number of 1 or more decides alone: all other criteria are then ignored and the list
// shows that booking. Otherwise the set criteria are joined into one condition. True means that
// the list was replaced, positioned and entered in the history.
bool TEinsatzForm::KriterienAnwenden(const TEinsatzKriterien& k)
{
  if (k.TBNr >= 1) {
    // Year 0 stands for the current year, and the resolved value is used from here on, in the
    // lookup, the message and the booking's condition.
    const int jahr = k.TBJahr == 0 ? QDate::currentDate().year() : k.TBJahr;
    QString sql = QStringLiteral(" SELECT EinsatzID FROM  qryEINSATZ WHERE  TBNr = ? AND ");
    QVariantList params{k.TBNr};
    // The values must be appended in the order of the placeholders: number, then the week if one
    // is given, then the year.
    if (k.TBWoche > 0) {
      sql += QStringLiteral(" TBWoche = ? AND ");
      params.append(k.TBWoche);
    }
    // Without a week the lowest one is taken: a booking with the weeks 2, 3 and 4 is found through
    // week 2.
    sql += QStringLiteral(" TBJahr = ? ORDER BY TBWoche LIMIT 1");
    params.append(jahr);
    const int id = Lookup(sql, params);
    if (id <= 0) {
      Message(QStringLiteral("%1-%2/%3 nicht vorhanden").arg(k.TBNr).arg(k.TBWoche).arg(jahr));
      return false;
    }
    // The year passed on is the resolved one; k.TBJahr may still be 0, which would not select the
    // booking that was just found.
    return BuchungOeffnen(id, k.TBNr, jahr);
  }
  // the new condition is taken only together with the rows it finds: none leave the list as it was
  const QString condition = EinsatzKriterienBedingung(k);
  const QString listSQL = fBaseSelect + condition + fSortierung;
  // a play-week text comes from a caller's code, but runs read-only like any text from elsewhere
  const int rows = ListeOeffnen(listSQL, condition, true, !k.Spielwoche.isEmpty());
  // Only 0 needs a message here. A negative result means that ListeOeffnen has already told the
  // user why the statement was refused or failed.
  if (rows == 0)
    Message(kKeineEinsaetze);
  if (rows <= 0)
    return false;
  // No engagement has the id 0, so this goes to the first row. It must come before the history
  // entry, which takes its id from the row now current.
  Positionieren(0);
  AddToHistory(listSQL, EinsatzID(), false);
  SummenAnzeigen();
  return true;
}

// All weeks of one booking, on the given engagement.
bool TEinsatzForm::BuchungOeffnen(int einsatzID, int tbNr, int tbJahr)
{
  // The condition names number and year but no week, so a search for a single week lists the whole
  // booking, and einsatzID only decides which row is current.
  const QString condition = EinsatzBuchungBedingung(tbNr, tbJahr);
  const QString order = QStringLiteral(" ORDER BY TBWOCHE ASC");
  const QString listSQL = fBaseSelect + condition + order;
  // A booking has a handful of weeks: its sums come with its rows, so that the engagement view is
  // planned once instead of a second time for the sums statement.
  const QString mitSummen =
      fUi->SummenAnzeigenCheckBox->isChecked() ? fBaseSelectMitSummen + condition + order : QString();
  // An empty result is accepted here and replaces the list; only a refused or failed statement,
  // which is negative, leaves the old one standing.
  if (ListeOeffnen(listSQL, condition, false, false, mitSummen) < 0)
    return false;
  Positionieren(einsatzID);
  AddToHistory(listSQL, einsatzID, false);
  SummenAnzeigen();
  return true;
}

// True needs at least one row. An empty list and a failed statement both end on the first row, if
// there is one, and return false, so that the callers neither show sums nor change the page.
bool TEinsatzForm::ListeAufEinsatz(const QString& condition, const QString& orderBy, int einsatzID)
{
  if (ListeOeffnen(fBaseSelect + QLatin1Char(' ') + condition + orderBy, condition) < 1) {
    Positionieren(0);
    return false;
  }
  Positionieren(einsatzID);
  return true;
}

// The condition must bring its own WHERE, or be empty; only the space in front of it is added
// here.
bool TEinsatzForm::FilterAusSQLWhere(const QString& where, int einsatzID, const QString& orderBy)
{
  if (!ListeAufEinsatz(where, orderBy, einsatzID))
    return false;
  // Changing the page triggers RowChanged, which then reads the detail page for the engagement
  // positioned just before.
  if (einsatzID > 0)
    fUi->PageControl->setCurrentWidget(fUi->DetailPage);
  SummenAnzeigen();
  // The id 0 is only a start value: as soon as the user moves in this list, RowChanged writes the
  // row reached into the entry.
  AddToHistory(fBaseSelect + QLatin1Char(' ') + where + orderBy, 0, false);
  return true;
}

// Unlike FilterAusSQLWhere this makes no history entry and stays on the page that is showing. The
// condition may select a single engagement or a film's play week in a cinema.
bool TEinsatzForm::FilterAusETransferModul(int einsatzID, int filmID, int theaterID, const QDate& spielwoche)
{
  if (!ListeAufEinsatz(ETransferBedingung(einsatzID, filmID, theaterID, spielwoche), kModulSortierung, einsatzID))
    return false;
  SummenAnzeigen();
  return true;
}

bool TEinsatzForm::FilterAusRechnungModul(int einsatzID)
{
  if (!ListeAufEinsatz(RechnungBedingung(einsatzID), kModulSortierung, einsatzID))
    return false;
  SummenAnzeigen();
  return true;
}

// Call this after the list has been positioned, as RowChanged writes into whichever entry is
// current. The entry gets no menu actions and the slot -1, which marks it as not belonging to a
// saved filter. With saveToRegistry the statement also becomes the one that LetztenFilterAnwenden
// opens.
void TEinsatzForm::AddToHistory(const QString& sql, int id, bool saveToRegistry)
{
  fFilter->HistoryFilters().Add(
      std::make_unique<TMenuFilter>(QString(), sql, nullptr, nullptr, id, -1, fFilter->KeepCRLF()));
  UpdateHistoryActions();
  if (!saveToRegistry)
    return;
  QSettings settings = ProgramSettings();
  settings.setValue(SettingsKey(QStringLiteral("LastSQL")), sql.trimmed());
  settings.setValue(SettingsKey(QStringLiteral("LastID")), id);
}

// The database name leads the key, so that each database keeps its own last filter: a database
// "kino" gives "kino/LastSQL". Without a name the group is "Datenbank".
QString TEinsatzForm::SettingsKey(const QString& name)
{
  const QString database = noxGlobals ? noxGlobals->Datenbankname() : QString();
  return (database.isEmpty() ? QStringLiteral("Datenbank") : database) + QLatin1Char('/') + name;
}

// The first number above 0 wins, in the order booking, invoice, engagement id. No value means that
// nothing was found and the user has been told. If none of the numbers is set, the condition comes
// back empty, which SucheAnwenden opens as the whole view.
std::optional<TEinsatzForm::TSuchBedingung> TEinsatzForm::SuchBedingung(int tbNr, int tbWoche, int tbJahr,
                                                                        int einsatzID, int rechnungsnummer,
                                                                        int rechnungsjahr) const
{
  TSuchBedingung suche;
  if (tbNr > 0) {
    const int jahr = tbJahr == 0 ? QDate::currentDate().year() : tbJahr;
    QString sql = QStringLiteral(" SELECT EinsatzID FROM  Einsatz WHERE  TBNr = ? AND ");
    QVariantList params{tbNr};
    if (tbWoche > 0) {
      sql += QStringLiteral(" TBWoche = ? AND ");
      params.append(tbWoche);
    }
    // As in KriterienAnwenden, a search without a week stands on the booking's lowest week.
    sql += QStringLiteral(" TBJahr = ? ORDER BY TBWoche LIMIT 1");
    params.append(jahr);
    suche.RowID = Lookup(sql, params);
    if (suche.RowID <= 0) {
      Message(QStringLiteral("%1-%2/%3 nicht vorhanden").arg(tbNr).arg(tbWoche).arg(jahr));
      return std::nullopt;
    }
    // The integers are written into the text rather than bound, because the condition lives on as
    // text in the sums, the sorting and the history. It leaves out the week: a search for week 2
    // lists every week of the booking and stands on week 2.
    suche.Condition = QStringLiteral(" WHERE EinsatzID > 0 AND TBNR = %1 AND TBJAHR = %2").arg(tbNr).arg(jahr);
    suche.Order = QStringLiteral(" ORDER BY TBWOCHE ASC");
  } else if (rechnungsnummer > 0) {
    // One invoice can cover several engagements, so their ids are joined, for example to "12,15",
    // which becomes an IN list. Without a match the text is empty, and so is the condition made
    // from it.
    const QString ids =
        ExecSQLString(QStringLiteral("SELECT string_agg(DISTINCT EinsatzID::text, ',') FROM qryRechnung "
                                     "WHERE Rechnungsnummer = ? AND Rechnungsjahr = ?"),
                      {rechnungsnummer, rechnungsjahr});
    suche.Condition = EinsatzIDListeBedingung(ids);
    if (suche.Condition.isEmpty()) {
      Message(QStringLiteral("Rechnungsnummer ") + QString::number(rechnungsnummer)
              + (rechnungsjahr > 0 ? QStringLiteral("/") + QString::number(rechnungsjahr) : QString())
              + QStringLiteral(" nicht vorhanden"));
      return std::nullopt;
    }
    suche.Order = QStringLiteral(" ORDER BY Rechnungsnummer ASC");
  } else if (einsatzID > 0) {
    // The lookup only proves that the engagement exists, so that an unknown id gives a message and
    // not an empty list.
    suche.RowID = Lookup(QStringLiteral(" SELECT EinsatzID FROM  Einsatz WHERE  EinsatzID = ?"), {einsatzID});
    if (suche.RowID <= 0) {
      Message(QStringLiteral("EinsatzID %1 nicht vorhanden").arg(einsatzID));
      return std::nullopt;
    }
    suche.Condition = QStringLiteral(" WHERE EinsatzID = %1").arg(einsatzID);
    suche.Order = QStringLiteral(" ORDER BY EinsatzID ASC");
  }
  return suche;
}

bool TEinsatzForm::SucheAnwenden(int tbNr, int tbWoche, int tbJahr, int einsatzID, int rechnungsnummer,
                                 int rechnungsjahr)
{
  // The saved filter is left before the search runs, so the window's title loses its name even
  // when the search finds nothing.
  LeaveSavedFilter();
  std::optional<TSuchBedingung> suche;
  // Two failures end here: an error inside the step, and a search without a match, which has
  // already shown its message.
  if (!RunStep([&] { suche = SuchBedingung(tbNr, tbWoche, tbJahr, einsatzID, rechnungsnummer, rechnungsjahr); })
      || !suche)
    return false;
  const QString& condition = suche->Condition;
  const int rowID = suche->RowID;
  const QString listSQL = fBaseSelect + condition + suche->Order;
  if (ListeOeffnen(listSQL, condition) < 0)
    return false;
  Positionieren(rowID);
  // An invoice search has no single engagement to stand on; its entry then takes the row reached
  // by positioning, which is the first one.
  AddToHistory(listSQL, rowID > 0 ? rowID : EinsatzID(), false);
  SummenAnzeigen();
  FocusGrid();
  return fModel->Count() > 0;
}

// Three outcomes: no value means that nothing may change, because the lookup failed or found
// nothing; an empty text means that the lines held no booking number, and the callers then list
// the whole view; otherwise the text is the condition.
std::optional<QString> TEinsatzForm::NummernBedingung(const QStringList& zeilen)
{
  QString condition;
  const QStringList nummern = EinsatzNummernListe(zeilen);
  if (nummern.isEmpty())
    return condition;
  // The numbers are first resolved to ids, and the list is filtered by these, so the condition
  // that is kept holds whole numbers only and not the lines as they were typed.
  if (!RunStep([&] { condition = EinsatzIDListeBedingung(ExecSQLString(EinsatzNummernSQL(nummern))); }))
    return std::nullopt;
  // no match is no list: nothing changes
  if (condition.isEmpty()) {
    Message(kKeineEinsaetze);
    return std::nullopt;
  }
  return condition;
}

bool TEinsatzForm::SucheMehrereAnwenden(const QStringList& zeilen)
{
  LeaveSavedFilter();
  const std::optional<QString> condition = NummernBedingung(zeilen);
  if (!condition)
    return false;
  const QString listSQL = fBaseSelect + *condition + QStringLiteral(" ORDER BY TBJahr ASC, TBNr ASC,TBWoche ASC");
  if (ListeOeffnen(listSQL, *condition) < 0)
    return false;
  Positionieren(0);
  AddToHistory(listSQL, EinsatzID(), false);
  SummenAnzeigen();
  FocusGrid();
  return fModel->Count() > 0;
}

void TEinsatzForm::SucheActionExecute()
{
  // A set SucheDialog takes the place of the real dialog; false from it means cancelled and leaves
  // the list alone.
  if (SucheDialog) {
    TSuche suche;
    if (!SucheDialog(this, suche))
      return;
    if (suche.Mehrere)
      SucheMehrereAnwenden(suche.Zeilen);
    else
      SucheAnwenden(suche.TBNr, suche.TBWoche, suche.TBJahr, suche.EinsatzID, suche.Rechnungsnummer,
                    suche.Rechnungsjahr);
    return;
  }
  TBSucheMitMehrerenNummern([this](TTBSuchenDialog& dialog, int result) { SucheAusDialog(dialog, result); });
}

void TEinsatzForm::SucheAusDialog(const TTBSuchenDialog& dialog, int modalResult)
{
  // Only this result reads the dialog's list of lines; all others use its single fields, whose
  // precedence SuchBedingung settles.
  if (modalResult == kTBSuchenAlle)
    SucheMehrereAnwenden(dialog.MultiZeilen());
  else
    SucheAnwenden(dialog.TBNr(), dialog.TBWoche(), dialog.TBJahr(), dialog.EinsatzID(), dialog.ReNr(), dialog.ReJahr());
}

// Going through the criteria shows the whole booking, but its lookup stands on the week it finds,
// which without a week is the lowest. The second positioning moves to exactly this engagement.
void TEinsatzForm::ShowBooking(int einsatzID)
{
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
  if (!query.next())
    return;
  TEinsatzKriterien k;
  k.TBNr = query.value(0).toInt();
  k.TBWoche = query.value(1).toInt();
  k.TBJahr = query.value(2).toInt();
  DatensaetzeFiltern(k);
  Positionieren(einsatzID);
}

bool TEinsatzForm::FilterDialogAnwenden(const QString& where)
{
  // Lets the closed dialog disappear and the window repaint before the statement blocks the event
  // loop.
  QCoreApplication::processEvents();
  LeaveSavedFilter();
  // Read before the list is replaced: the history entry remembers the engagement the user came
  // from, and stepping back to the entry looks for it in the filtered list. The list itself starts
  // on its first row.
  const int vorher = EinsatzID();
  const QString listSQL = fBaseSelect + where + fSortierung;
  if (ListeOeffnen(listSQL, where) < 0)
    return false;
  AddToHistory(listSQL, vorher, true);
  Positionieren(0);
  SummenAnzeigen();
  return fModel->Count() > 0;
}

void TEinsatzForm::FilterActionExecute()
{
  QString where;
  if (FilterDialog) {
    if (FilterDialog(this, where))
      FilterDialogAnwenden(where);
    return;
  }
  // the dialog keeps its choices between uses
  if (!fFilterForm)
    fFilterForm = new TEinsatzFilterForm(this);
  if (fFilterForm->exec() != QDialog::Accepted)
    return;
  // Building the condition can fail on the dialog's entries; the message is shown and the list
  // stays as it was.
  try {
    where = fFilterForm->GetSQLWhere();
  } catch (const ENoxError& error) {
    Message(error.Message());
    return;
  }
  FilterDialogAnwenden(where);
  QApplication::restoreOverrideCursor();
}

TEinsatzFilterFormV2& TEinsatzForm::ExtFilterForm()
{
  // the criteria stay chosen between uses, as with the plain filter
  if (!fExtFilterForm)
    fExtFilterForm = new TEinsatzFilterFormV2(this);
  return *fExtFilterForm;
}

void TEinsatzForm::ExtFilterButtonClick()
{
  QString where;
  bool ok = false;
  // Making the dialog, running it and building its condition form one step, so an error in any of
  // them ends here before the list is touched. Cancelling leaves ok false.
  if (!RunStep([&] {
        TEinsatzFilterFormV2& dialog = ExtFilterForm();
        ok = ExtFilterDialogZeigen ? ExtFilterDialogZeigen(dialog) : dialog.exec() == QDialog::Accepted;
        if (ok)
          where = dialog.GetSQLWhere();
      })
      || !ok)
    return;
  FilterDialogAnwenden(where);
  QApplication::restoreOverrideCursor();
}

bool TEinsatzForm::SQLWhereAnwenden(const QString& where)
{
  // The statement selects all columns rather than the window's field list, so EinsatzSeitenSQL
  // does not split it and the list is read whole. The line break keeps the ORDER BY on a line of
  // its own, apart from whatever ends the typed text.
  if (ListeOeffnen(QStringLiteral("SELECT * FROM qryEinsatz ") + where + QLatin1Char('\n') + kNummernSortierung, where)
      < 0)
    return false;
  Positionieren(0);
  SummenAnzeigen();
  return fModel->Count() > 0;
}

void TEinsatzForm::SQLWhereBearbeitenExecute()
{
  if (!fSQLWhereForm)
    fSQLWhereForm = new TSQLWhereForm(this);
  // The user starts from the condition of the list now shown, whichever path built it.
  fSQLWhereForm->SetText(fCondition);
  if (fSQLWhereForm->exec() == QDialog::Accepted)
    SQLWhereAnwenden(fSQLWhereForm->Text());
}

bool TEinsatzForm::ZwischenablageFiltern(const QString& text)
{
  // A run of line-end characters counts as one separator, so the two characters of a Windows line
  // end do not produce an empty line.
  const std::optional<QString> condition = NummernBedingung(text.split(QRegularExpression(QStringLiteral("[\r\n]+"))));
  if (!condition)
    return false;
  const QString listSQL = fBaseSelect + *condition + kNummernSortierung;
  if (ListeOeffnen(listSQL, *condition) < 0)
    return false;
  // Written directly and not through AddToHistory: the clipboard's list can be opened again as the
  // last filter but makes no step in the history. The id 0 lets it reopen on its first row.
  QSettings settings = ProgramSettings();
  settings.setValue(SettingsKey(QStringLiteral("LastSQL")), listSQL.trimmed());
  settings.setValue(SettingsKey(QStringLiteral("LastID")), 0);
  Positionieren(0);
  SummenAnzeigen();
  return fModel->Count() > 0;
}

void TEinsatzForm::ZwischenablageExecute()
{
  ZwischenablageFiltern(QGuiApplication::clipboard()->text());
}

bool TEinsatzForm::WatchdogFiltern()
{
  if (ListeOeffnen(fBaseSelect + kWatchdogBedingung + fSortierung, kWatchdogBedingung) < 0)
    return false;
  Positionieren(0);
  SummenAnzeigen();
  return fModel->Count() > 0;
}

bool TEinsatzForm::FilterungWieBoxoffice(const QString& where, int einsatzID)
{
  if (ListeOeffnen(fBaseSelect + QLatin1Char(' ') + where + kNummernSortierung, where) < 0)
    return false;
  Positionieren(einsatzID);
  SummenAnzeigen();
  return fModel->Count() > 0;
}

void TEinsatzForm::SortierungWaehlen(int sortierung)
{
  // The value indexes both the menu items and the order texts, so anything outside 0 to 2 has to
  // stop here.
  if (sortierung < 0 || sortierung > 2)
    return;
  fSortMenu.at(size_t(sortierung))->setChecked(true);
  fSortierung = kSortierungen[sortierung];
  // Read before the list is opened again, because afterwards the current row belongs to the new
  // order.
  const int id = EinsatzID();
  // Only the condition is reused, so an order that came with a search, a module or a saved filter
  // gives way to the chosen one. The sums do not depend on the order and are not asked for again.
  if (ListeOeffnen(fBaseSelect + fCondition + fSortierung, fCondition) >= 0)
    Positionieren(id);
}

// ---- saved filters and history -----------------------------------------------------------------

void TEinsatzForm::LeaveSavedFilter(bool keepRowID)
{
  TMenuFilter* current = fFilter->MenuFilters().Current();
  if (!current)
    return;
  setWindowTitle(Caption(QString()));
  // The saved filter remembers the row the user leaves it on and returns there when loaded again.
  // This has to happen before the current index is reset.
  if (keepRowID)
    current->fId = EinsatzID();
  fFilter->MenuFilters().SetCurrentIndex(-1);
}

void TEinsatzForm::FilterSpeichern(int slot)
{
  TMenuFilter* filter = fFilter->MenuFilters().Items(slot);
  const QString name = noxFormServices().AskText(QStringLiteral("Name der Filterung:"),
                                                 QStringLiteral("Filterung speichern"), filter->Caption());
  // An empty name, as after cancelling, saves nothing and leaves the slot's old filter in place.
  if (name.isEmpty())
    return;
  THistoryFilters& history = fFilter->HistoryFilters();
  // The slot is about to hold another filter. Entries made from the old one lose name and slot, or
  // stepping back to them would title the window as if they were the saved filter.
  for (int i = 0; i < history.Count(); ++i)
    if (history.Items(i)->ExtID() == slot) {
      history.Items(i)->SetCaption(QString());
      history.Items(i)->SetExtID(-1);
    }
  LeaveSavedFilter();
  // The slot takes ownership of the new filter, so the pointer fetched at the top is not used
  // beyond this line.
  fFilter->MenuFilters().SetItem(slot, std::make_unique<TMenuFilter>(name, fListSQL, fLadenMenu.at(size_t(slot)),
                                                                     fSpeichernMenu.at(size_t(slot)), EinsatzID(), slot,
                                                                     fFilter->KeepCRLF()));
  fLadenMenu.at(size_t(slot))->setText(name);
  fSpeichernMenu.at(size_t(slot))->setText(name);
  // The list on show is the one just saved, so its history entry is tied to the slot and shows the
  // name when the user steps back to it.
  if (TMenuFilter* current = history.Current()) {
    current->SetCaption(name);
    current->SetExtID(slot);
  }
  fFilter->FillFavoriten();
  setWindowTitle(Caption(name));
}

void TEinsatzForm::FilterLaden(int slot)
{
  LeaveSavedFilter();
  TMenuFilter* filter = fFilter->MenuFilters().Items(slot);
  if (!filter || filter->SQL().isEmpty())
    return;
  // The stored text may carry an older field list; it gets the current one, which also lets a long
  // list be read in pages.
  const QString sql = EinsatzSQLUmschreiben(filter->SQL(), fBaseSelect);
  const int id = filter->fId;
  if (ListeOeffnen(sql, EinsatzBedingungAusSQL(sql)) < 0)
    return;
  // Marked as current only once the list is open; after a failure the window belongs to no saved
  // filter.
  fFilter->MenuFilters().SetCurrentIndex(slot);
  setWindowTitle(Caption(filter->Caption()));
  Positionieren(id);
  SummenAnzeigen();
  // The entry keeps the text as stored, since ShowHistoryEntry rewrites it again at each step, and
  // it carries the slot so that the title can show the filter's name.
  fFilter->HistoryFilters().Add(
      std::make_unique<TMenuFilter>(filter->Caption(), filter->SQL(), nullptr, nullptr, id, slot, fFilter->KeepCRLF()));
  UpdateHistoryActions();
}

void TEinsatzForm::UpdateHistoryActions()
{
  fHistoryPreviousAction->setEnabled(fFilter->CanPrevious());
  fHistoryNextAction->setEnabled(fFilter->CanNext());
}

void TEinsatzForm::HistoryPreviousExecute()
{
  HistoryStep(false);
}

void TEinsatzForm::HistoryNextExecute()
{
  HistoryStep(true);
}

void TEinsatzForm::HistoryStep(bool forward)
{
  // The step is checked again here, whatever state the arrows show; if it is not possible they are
  // only brought up to date.
  if (!(forward ? fFilter->CanNext() : fFilter->CanPrevious())) {
    UpdateHistoryActions();
    return;
  }
  // The direction doubles as the choice to keep the row: a step forward stores the current row in
  // the saved filter, a step back does not.
  LeaveSavedFilter(forward);
  if (forward)
    fFilter->HistoryFilters().Next();
  else
    fFilter->HistoryFilters().Previous();
  ShowHistoryEntry();
}

// Opens the entry without adding a new one, or every step would lengthen the history it moves
// through. The arrows are refreshed even when the list could not be opened.
void TEinsatzForm::ShowHistoryEntry()
{
  TMenuFilter* entry = fFilter->HistoryFilters().Current();
  if (entry) {
    setWindowTitle(Caption(entry->ExtID() < 0 ? QString() : entry->Caption()));
    const QString sql = EinsatzSQLUmschreiben(entry->SQL(), fBaseSelect);
    const int id = entry->fId;
    if (ListeOeffnen(sql, EinsatzBedingungAusSQL(sql)) >= 0) {
      Positionieren(id);
      SummenAnzeigen();
    }
  }
  UpdateHistoryActions();
}

void TEinsatzForm::LetztenFilterAnwenden()
{
  const QSettings settings = ProgramSettings();
  const QString sql = settings.value(SettingsKey(QStringLiteral("LastSQL"))).toString();
  const int id = settings.value(SettingsKey(QStringLiteral("LastID"))).toInt();
  if (sql.isEmpty())
    return;
  // Only the whole statement is stored, so the condition for the sums and the sorting is cut out
  // of it again.
  if (ListeOeffnen(sql, EinsatzBedingungAusSQL(sql)) < 0)
    return;
  Positionieren(id);
  SummenAnzeigen();
}

void TEinsatzForm::StartmodusWaehlen(int modus)
{
  if (modus < 0 || modus > 2)
    return;
  fStartMenu.at(size_t(modus))->setChecked(true);
  QSettings settings = ProgramSettings();
  // This key has no database name in it: the start mode holds for the program, while the last
  // filter is kept for each database.
  settings.setValue(QStringLiteral("Einstellungen/Programmstart/Einsatzfilter"), modus);
}

int TEinsatzForm::Startmodus()
{
  const QSettings settings = ProgramSettings();
  const QVariant value = settings.value(QStringLiteral("Einstellungen/Programmstart/Einsatzfilter"));
  bool ok = false;
  const int modus = value.toInt(&ok);
  // A missing value, a text that is no number and a number outside 0 to 2, such as 7, all lead to
  // the default below. FirstShow can therefore use the result as an index.
  if (value.isValid() && ok && modus >= 0 && modus <= 2)
    return modus;
  return noxGlobals && noxGlobals->noxKundennummer() == kKundeNordlicht ? 0 : 1;
}
