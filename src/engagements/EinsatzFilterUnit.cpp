/*
 * Turns the fields of a filter dialog into a WHERE clause over qryEinsatz and remembers the values
 * it was built from. SQLWhere reads the controls through Werte, which lets Fehler check the typed
 * fields first, then stores the result in fErgebnis and hands the plain values to
 * EinsatzFilterSQLWhere, which needs no window. The combo boxes depend on each other: changing a
 * parent box empties its dependent lists at once, and leaving it changed refills them with a
 * narrower statement. While code itself fills lists or moves a selection, fCascading is set so
 * that those changes do not count as the user's. The list statements have to be set before a list
 * is filled, so the constructor prepares the boxes first.
 */
#include "engagements/EinsatzFilterUnit.h"

#include "engagements/EinsatzEingabePruefung.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/FassungSelectionFrameUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxEnterKey.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_EinsatzFilterForm.h"

#include <QtCore/QSettings>

#include <utility>

namespace {

// ---- list sources (over the session's master-data copies) ---------------------------------------

const QString kVerleihlandSQL = QStringLiteral(
    " SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM VirtualVerleihland  WHERE AnzahlOrte > "
    "0  ORDER BY Verleihland COLLATE noxCOLLATION ");
// The row with verleihid 1 is sorted under the text 000000000 instead of its name, so that it
// leads the list rather than standing at its alphabetical place.
const QString kVerleihSQL = QStringLiteral(
    "SELECT VerleihID ID, VName AS Bezeichnung , CASE WHEN verleihid = 1 then '000000000' ELSE VName END "
    "Sort  FROM VirtualVerleih ORDER BY Sort COLLATE noxCOLLATION ");
// %1 takes the comma list of permitted distributors as it is: 3,7 gives VerleihID IN(3,7). An
// empty list would leave IN() behind, which is no valid SQL, so PrepareLists uses this statement
// only for a list with content.
const QString kVerleihEingeschraenktSQL = QStringLiteral(
    "SELECT VerleihID ID, VName AS Bezeichnung , CASE WHEN verleihid = 1 then '000000000' ELSE VName END "
    "Sort  FROM VirtualVerleih WHERE VerleihID IN(%1)  ORDER BY Sort COLLATE noxCOLLATION ");
const QString kFilmSQL = QStringLiteral(
    "SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM VirtualFilm ORDER BY Kurztitel COLLATE noxCOLLATION ");
const QString kFilmEingeschraenktSQL =
    QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM VirtualFilm  WHERE VerleihID IN(%1)  ORDER BY "
                   "Kurztitel COLLATE noxCOLLATION ");
const QString kFilmVonVerleihSQL =
    QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM VirtualFilm WHERE VerleihID = %1 ORDER BY "
                   "Kurztitel COLLATE noxCOLLATION ");
const QString kVorstellungsartSQL = QStringLiteral(
    "SELECT VorstellungsartID AS ID, Vorstellungsart AS Bezeichnung FROM VirtualVorstellungsart  ORDER BY "
    "Bezeichnung COLLATE noxCOLLATION ");
const QString kFoerderkopieSQL =
    QStringLiteral("SELECT FoerderkopieID AS ID, Foerderkopie AS Bezeichnung FROM VirtualFoerderkopie  ORDER BY "
                   "Bezeichnung COLLATE noxCOLLATION ");
const QString kBezirkSQL = QStringLiteral(
    "SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM VirtualBezirk ORDER BY Bezirk COLLATE noxCOLLATION ");
const QString kBezirkVonLandSQL =
    QStringLiteral("SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM VirtualBezirk WHERE VerleihlandID = %1  ORDER BY "
                   "Bezirk COLLATE noxCOLLATION ");
const QString kOrtSQL =
    QStringLiteral("SELECT OrtID AS ID, Ort AS Bezeichnung FROM VirtualOrt ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kOrtVonLandSQL =
    QStringLiteral("SELECT OrtID AS ID, Ort AS Bezeichnung FROM VirtualOrt WHERE VerleihlandID = %1 ORDER BY "
                   "Bezeichnung COLLATE noxCOLLATION ");
const QString kOrtVonBezirkSQL =
    QStringLiteral("SELECT OrtID AS ID, Ort AS Bezeichnung FROM VirtualOrt WHERE BezirkID = %1 ORDER BY Bezeichnung "
                   "COLLATE noxCOLLATION ");
const QString kTheaterSQL = QStringLiteral(
    "SELECT TheaterID AS ID, Theater AS Bezeichnung FROM VirtualTheater  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kTheaterVonOrtSQL =
    QStringLiteral("SELECT TheaterID AS ID, Theater AS Bezeichnung FROM VirtualTheater WHERE OrtID = %1 ORDER BY "
                   "Bezeichnung COLLATE noxCOLLATION ");
const QString kTheaterVonBezirkSQL =
    QStringLiteral("SELECT TheaterID AS ID, Theater AS Bezeichnung FROM VirtualTheater WHERE BezirkID = %1 ORDER BY "
                   "Bezeichnung COLLATE noxCOLLATION ");
const QString kKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
// The ID as second sort key gives operators of the same name a fixed order among themselves.
const QString kBetreiberSQL =
    QStringLiteral("SELECT BetreiberID AS ID, Betreiber AS Bezeichnung FROM VirtualBetreiber  ORDER BY Bezeichnung "
                   "COLLATE noxCOLLATION ,ID");
const QString kBetreiberVonKonzernSQL =
    QStringLiteral("SELECT BetreiberID AS ID, Betreiber AS Bezeichnung FROM VirtualBetreiber WHERE KonzernID = %1 "
                   "ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kBearbeiterSQL =
    QStringLiteral("SELECT BearbeiterID AS ID, Bearbeiter AS Bezeichnung FROM VirtualBearbeiter ORDER BY Bearbeiter "
                   "COLLATE noxCOLLATION ");

// The settings hold database names, not flags; EinsatzFilterDatenbanken compares them with the
// session's database.
const QString kSettingLand2 = QStringLiteral("Einstellungen/EinsatzFilterDialog/DatenbankLand2");
const QString kSettingVerleih = QStringLiteral("Einstellungen/EinsatzFilterDialog/DatenbankVerleih");

// ---- the WHERE clause ---------------------------------------------------------------------------

struct TStatusEintrag
{
  const char* Text;
  // Appended directly to a clause that already has a condition, so a non-empty text has to begin
  // with " AND ". The position in the table below is the index of the status box; moving an entry
  // changes what a stored TBStatusAuswahl means.
  const char* Bedingung;
};

// Status codes of the engagement record: 0 STO, 1 TB, 2 FIX, 3 ABR fehlt, 4 ABG, 5 OP, 6 BEZ,
// 7 ÜBZ, 8 LIZ.
const TStatusEintrag statusEintraege[] = {
    {"<alle>", ""},
    {"STO", " AND TBStatusNeu = 0"},
    {"Nicht STO", " AND TBStatusNeu <> 0"},
    {"TB / FIX", " AND Archiv = 0 AND (TBStatusNeu = 1 OR TBStatusNeu = 2)"},
    {"ABG", " AND Archiv = 0 AND TBStatusNeu = 4"},
    {"ABR-Fehlt", " AND Archiv = 0 AND TBStatusNeu = 3"},
    {"ABR-Importiert", " AND Archiv = 0 AND EinsatzID IN (SELECT EinsatzID FROM Abrechnung)"},
    {"ABR-Importiert/Fehlt", " AND (TBStatusNeu = 3 OR TBStatusNeu = 1) AND EinsatzID IN (SELECT EinsatzID FROM "
                             "Abrechnung)"},
    {"ABR-Falsch", " AND AbrechnungFehlerID > 0"},
    {"OP", " AND Archiv = 0 AND TBStatusNeu = 5"},
    {"ABR-Fehlt / OP", " AND Archiv = 0 AND (TBStatusNeu = 3 OR TBStatusNeu = 5)"},
    {"BEZ / ÜBZ", " AND Archiv = 0 AND (TBStatusNeu = 6 OR TBStatusNeu = 7)"},
    {"nur BEZ", " AND Archiv = 0 AND TBStatusNeu = 6"},
    {"nur ÜBZ", " AND Archiv = 0 AND TBStatusNeu = 7"},
    {"LIZ", " AND TBStatusNeu = 8"},
    {"SR", " AND Schaetzrechnung = 1"},
};
// Counted from the table, so the range check in EinsatzFilterStatusBedingung follows when an entry
// is added.
constexpr int statusAnzahl = int(std::size(statusEintraege));

// A week or year number as typed; empty text is no condition.
std::optional<int> Ganzzahl(const TnoxEdit* edit)
{
  const QString text = edit->text().trimmed();
  // No value is different from 0 here: EinsatzFilterSQLWhere leaves the condition out for nullopt
  // but would write TBWoche = 0 for a zero.
  if (text.isEmpty())
    return std::nullopt;
  // toInt yields 0 for text that is no number, so the text has to have passed Fehler before; Werte
  // keeps to that order.
  return text.toInt();
}

// An empty field gives an invalid date, which EinsatzFilterSQLWhere takes as no condition. The
// outcome of the conversion is not reported here; DatumFehler passes the text together with this
// date on to the check that words the message.
QDate Datum(const TnoxEdit* edit)
{
  const QString text = edit->text().trimmed();
  QDate date;
  if (!text.isEmpty())
    TryStrToDate(text, date);
  return date;
}

// An empty field is no error, since every date of the filter is optional; an empty result means
// the field is in order.
QString DatumFehler(const TnoxEdit* edit, const QString& feld)
{
  const QString text = edit->text().trimmed();
  return text.isEmpty() ? QString() : EinsatzEingabe::DatumFehler(feld, text, Datum(edit));
}

// The check is passed in as a function, so week and year share the handling of the empty field and
// differ only in the rule applied to the text.
QString NummerFehler(const TnoxEdit* edit, const QString& feld, QString (*pruefung)(const QString&, const QString&))
{
  const QString text = edit->text().trimmed();
  return text.isEmpty() ? QString() : pruefung(feld, text);
}

// Gives a box its source table and statement and allows it to stay without a choice. It fills
// nothing; the entries come with a later FillList or FillListKeepKey.
void Prepare(TnoxComboBox* combo, TnoxVirtualTable* cache, const QString& sql)
{
  combo->SetShowNoSelection(true);
  combo->SetMandatory(false);
  combo->SetVirtualTable(cache);
  combo->SetListSQL(sql);
}

} // namespace

const QStringList& EinsatzFilterStatusEintraege()
{
  // Built once at the first call and kept for the life of the program, so the returned reference
  // stays valid. The order is that of the table, which makes the box index usable as table index.
  static const QStringList eintraege = [] {
    QStringList list;
    for (const TStatusEintrag& eintrag : statusEintraege)
      list << QString::fromUtf8(eintrag.Text);
    return list;
  }();
  return eintraege;
}

QString EinsatzFilterStatusBedingung(int index)
{
  // A box without a current entry reports index -1, which adds no condition, just like entry 0.
  // Index 3, for example, gives the condition for status 1 or 2.
  if (index < 0 || index >= statusAnzahl)
    return QString();
  return QString::fromUtf8(statusEintraege[index].Bedingung);
}

// Builds the clause by appending one part for each value that is set. With TBWoche 12, FilmID 5
// and everything else at its default the result is " WHERE EinsatzID > 0 AND TBWoche = 12 AND
// qryEinsatz.FilmID = 5 AND 1=1 ".
QString EinsatzFilterSQLWhere(const TEinsatzFilterWerte& werte)
{
  // A first condition that is there in any case, so each later part can start with AND without
  // asking whether it is the first.
  QString where = QStringLiteral(" WHERE EinsatzID > 0");
  if (werte.TBWoche)
    where += QStringLiteral(" AND TBWoche = ") + QString::number(*werte.TBWoche);
  if (werte.TBJahr)
    where += QStringLiteral(" AND TBJahr = ") + QString::number(*werte.TBJahr);
  where += EinsatzFilterStatusBedingung(werte.TBStatusAuswahl);
  // Joined without brackets around it, so the picker's condition has to hold together as one term
  // beside the other AND parts.
  if (!werte.Spielwoche.trimmed().isEmpty())
    where += QStringLiteral(" AND ") + werte.Spielwoche.trimmed();
  // the engagement starts on or after the first date and ends on or before the second
  if (werte.TerminVon.isValid())
    where += QStringLiteral(" AND TerminVon >= ") + SQLDate(werte.TerminVon);
  if (werte.TerminBis.isValid())
    where += QStringLiteral(" AND TerminBis <= ") + SQLDate(werte.TerminBis);
  // The last argument says whether key 0 is a real choice. BezirkID 0 gives " AND
  // qryEinsatz.BezirkID = 0", whereas FilmID 0 adds nothing; -1 adds nothing in either case.
  EinsatzIDBedingung(where, "FilmID", werte.FilmID, false);
  EinsatzIDBedingung(where, "BezirkID", werte.BezirkID, true);
  EinsatzIDBedingung(where, "OrtID", werte.OrtID, false);
  EinsatzIDBedingung(where, "TheaterID", werte.TheaterID, false);
  EinsatzIDBedingung(where, "BetreiberID", werte.BetreiberID, false);
  EinsatzIDBedingung(where, "KonzernID", werte.KonzernID, false);
  EinsatzIDBedingung(where, "BearbeiterID", werte.BearbeiterID, false);
  EinsatzIDBedingung(where, "FoerderkopieID", werte.FoerderkopieID, true);
  EinsatzIDBedingung(where, "VerleihID", werte.VerleihID, true);
  EinsatzIDBedingung(where, "VorstellungsartID", werte.VorstellungsartID, false);
  // Index 0 is the no-selection entry, so the index has to be at least 1 as well as the key being
  // valid.
  if (werte.VerleihlandIndex >= 1 && werte.VerleihlandID >= 0)
    where += QStringLiteral(" AND qryEinsatz.VerleihlandID = ") + QString::number(werte.VerleihlandID);
  // Applies in addition to the distributor chosen above, not instead of it: a chosen distributor
  // outside the permitted list finds no rows.
  if (!werte.PermittedVerleihIDs.isEmpty())
    where += QStringLiteral(" AND qryEinsatz.VerleihID IN (") + werte.PermittedVerleihIDs + QLatin1Char(')');
  // The AND below is written in any case, so an empty version condition is replaced by 1=1 to keep
  // the clause complete.
  const QString fassung = werte.Fassung.trimmed();
  where += QStringLiteral(" AND ") + (fassung.isEmpty() ? QStringLiteral("1=1") : fassung) + QLatin1Char(' ');
  return where;
}

TEinsatzFilterDatenbanken EinsatzFilterDatenbanken()
{
  TEinsatzFilterDatenbanken datenbanken;
  // Without a session there is no database name to compare with, and both flags stay false, which
  // is the common behaviour of the dialog.
  if (!noxGlobals)
    return datenbanken;
  const QSettings settings = ProgramSettings();
  const QString land2 = settings.value(kSettingLand2).toString().trimmed();
  const QString verleih = settings.value(kSettingVerleih).toString().trimmed();
  // An empty setting means that no database is named, so it leaves the flag false without asking
  // the session.
  datenbanken.Land2 = !land2.isEmpty() && noxGlobals->IsDatabase(land2);
  datenbanken.MitVerleih = !verleih.isEmpty() && noxGlobals->IsDatabase(verleih);
  return datenbanken;
}

// ---- TEinsatzFilterForm -------------------------------------------------------------------------

TEinsatzFilterForm::TEinsatzFilterForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fUi(std::make_unique<Ui::EinsatzFilterForm>()), fDatenbanken(EinsatzFilterDatenbanken()),
      fPermittedVerleihIDs(noxGlobals ? noxGlobals->GetPermittedVerleihIDs() : QString())
{
  // Creates the controls, so it has to come before anything that reaches through fUi. The database
  // flags and the permitted distributors are already set by the initialiser list, because
  // PrepareLists and the preselection below depend on them.
  fUi->setupUi(this);
  setObjectName(QStringLiteral("EinsatzFilterForm"));
  fUi->TBStatusComboBox->addItems(EinsatzFilterStatusEintraege());
  // Entry 0 has an empty condition, so the dialog starts without narrowing by status.
  fUi->TBStatusComboBox->setCurrentIndex(0);
  PrepareLists();
  ConnectCascades();
  connect(fUi->OKButton, &QPushButton::clicked, this, &TEinsatzFilterForm::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &TEinsatzFilterForm::AbbrechenButtonClick);
  connect(fUi->ResetButton, &QPushButton::clicked, this, &TEinsatzFilterForm::ResetButtonClick);
  // Enter is the form's: every control hands it over before handling it itself
  TnoxEnterKey::Install(
      *this, *fUi->OKButton, [this] { OKButtonClick(); }, TnoxEnterKey::TReach::EveryControl);

  // The default country's key; ResetButtonClick uses the same choice and has to stay in step with
  // it.
  const int land = fDatenbanken.Land2 ? 2 : 1;
  // Index 0 of the week box is read as no week below and in VerleihlandComboBoxExitChange, so the
  // no-selection entry has to be there.
  fUi->SpielwocheSelectionFrame->SpielwocheComboBox()->SetShowNoSelection(true);
  // Filling the country list and setting its key move the index. Without the flag
  // VerleihlandComboBoxChange would run and empty the district, town and cinema lists.
  fCascading = true;
  fUi->VerleihlandComboBox->FillList();
  fUi->VerleihlandComboBox->SetItemKey(land);
  if (fDatenbanken.Land2) {
    // Only the district box is narrowed at the start; the other boxes keep the statements from
    // PrepareLists and get their entries when the dialog is shown.
    fUi->BezirkComboBox->SetListSQL(kBezirkVonLandSQL.arg(2));
    fUi->BezirkComboBox->FillList();
    fUi->BezirkComboBox->SelectItem(0);
  }
  fCascading = false;
  // The week frame learns the country only after the selection is made, and before a week is
  // preselected from its list.
  fUi->SpielwocheSelectionFrame->SetLandID(land);
  if (fDatenbanken.MitVerleih)
    fUi->SpielwocheSelectionFrame->SetStartOffset(0);
  else
    fUi->SpielwocheSelectionFrame->SpielwocheComboBox()->setCurrentIndex(0);
  fUi->FassungSelectionFrame->Initialize();
  ApplyDatabaseLayout();
}

TEinsatzFilterForm::~TEinsatzFilterForm() = default;

// Assigns each box its table and its starting statement. The cascades later replace the statements
// of the dependent boxes but leave their tables as set here.
void TEinsatzFilterForm::PrepareLists()
{
  TnoxGlobals* session = noxGlobals;
  // Takes a pointer to the session's member, so the null check stands in one place: without a
  // session each box gets a null table.
  auto cache = [session](TnoxVirtualTable* TnoxGlobals::*member) { return session ? session->*member : nullptr; };
  Ui::EinsatzFilterForm& ui = *fUi;
  const QString& permitted = fPermittedVerleihIDs;
  Prepare(ui.VerleihlandComboBox, cache(&TnoxGlobals::VTVerleihland), kVerleihlandSQL);
  Prepare(ui.VerleihComboBox, cache(&TnoxGlobals::VTVerleih),
          permitted.isEmpty() ? kVerleihSQL : kVerleihEingeschraenktSQL.arg(permitted));
  Prepare(ui.FilmComboBox, cache(&TnoxGlobals::VTFilm),
          permitted.isEmpty() ? kFilmSQL : kFilmEingeschraenktSQL.arg(permitted));
  Prepare(ui.VorstellungsartIDComboBox, cache(&TnoxGlobals::VTVorstellungsart), kVorstellungsartSQL);
  Prepare(ui.FoerderkopieComboBox, cache(&TnoxGlobals::VTFoerderkopie), kFoerderkopieSQL);
  Prepare(ui.BezirkComboBox, cache(&TnoxGlobals::VTBezirk), kBezirkSQL);
  Prepare(ui.OrtComboBox, cache(&TnoxGlobals::VTOrt), kOrtSQL);
  Prepare(ui.TheaterComboBox, cache(&TnoxGlobals::VTTheater), kTheaterSQL);
  Prepare(ui.KonzernComboBox, cache(&TnoxGlobals::VTKonzern), kKonzernSQL);
  Prepare(ui.BetreiberComboBox, cache(&TnoxGlobals::VTBetreiber), kBetreiberSQL);
  Prepare(ui.BearbeiterComboBox, cache(&TnoxGlobals::VTBearbeiter), kBearbeiterSQL);
}

void TEinsatzFilterForm::ApplyDatabaseLayout()
{
  // the distributor field only for the database that works for several distributors; the grid
  // closes the gap, so the controls below move up and the window gets lower
  fUi->VerleihLabel->setVisible(fDatenbanken.MitVerleih);
  // Hiding changes only the display; the box is still prepared, refilled and read like the others.
  fUi->VerleihComboBox->setVisible(fDatenbanken.MitVerleih);
}

// Splits each cascade into two stages. Moving through the entries only empties the dependent
// lists, so nothing from the former choice can stay selected; the new lists are loaded once, when
// the control is left.
void TEinsatzFilterForm::ConnectCascades()
{
  Ui::EinsatzFilterForm& ui = *fUi;
  auto bind = [this](TnoxComboBox* combo, void (TEinsatzFilterForm::*change)(),
                     void (TEinsatzFilterForm::*exitChange)()) {
    // The flag is looked at when the signal arrives, not when the connection is made, so setting
    // fCascading around a block silences just that block.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, change] {
      if (!fCascading)
        (this->*change)();
    });
    // Not held back by fCascading. Code that changes a parent box calls the exit handler itself
    // where the dependent lists have to follow.
    combo->OnExitChange = [this, exitChange](QObject*) { (this->*exitChange)(); };
  };
  bind(ui.VerleihlandComboBox, &TEinsatzFilterForm::VerleihlandComboBoxChange,
       &TEinsatzFilterForm::VerleihlandComboBoxExitChange);
  bind(ui.BezirkComboBox, &TEinsatzFilterForm::BezirkComboBoxChange, &TEinsatzFilterForm::BezirkComboBoxExitChange);
  bind(ui.OrtComboBox, &TEinsatzFilterForm::OrtComboBoxChange, &TEinsatzFilterForm::OrtComboBoxExitChange);
  bind(ui.KonzernComboBox, &TEinsatzFilterForm::KonzernComboBoxChange, &TEinsatzFilterForm::KonzernComboBoxExitChange);
  bind(ui.VerleihComboBox, &TEinsatzFilterForm::VerleihComboBoxChange, &TEinsatzFilterForm::VerleihComboBoxExitChange);
}

// ---- the cascades ---------------------------------------------------------------------------------

void TEinsatzFilterForm::VerleihlandComboBoxChange()
{
  // District, town and cinema all lie below the country; chain, operator and film do not depend on
  // it and stay.
  fUi->BezirkComboBox->ClearList();
  fUi->OrtComboBox->ClearList();
  fUi->TheaterComboBox->ClearList();
}

void TEinsatzFilterForm::VerleihlandComboBoxExitChange()
{
  Ui::EinsatzFilterForm& ui = *fUi;
  const int key = ui.VerleihlandComboBox->ItemKey();
  // Index 0 is the no-selection entry and -1 an empty box; in both cases the key is no country and
  // must not get into the statement.
  const bool alle = ui.VerleihlandComboBox->currentIndex() < 1;
  // Refilling the district and town boxes would otherwise call their change handlers, and the
  // district's would empty the town list again.
  fCascading = true;
  ui.BezirkComboBox->SetListSQL(alle ? kBezirkSQL : kBezirkVonLandSQL.arg(key));
  ui.OrtComboBox->SetListSQL(alle ? kOrtSQL : kOrtVonLandSQL.arg(key));
  ui.BezirkComboBox->FillList();
  ui.OrtComboBox->FillList();
  ui.BezirkComboBox->SelectItem(0);
  fCascading = false;
  // the country's play weeks; a week is chosen afterwards only when one was chosen before
  TnoxComboBox* spielwoche = ui.SpielwocheSelectionFrame->SpielwocheComboBox();
  // Has to be read before SetLandID loads the weeks of the other country, because the answer
  // concerns the selection made before.
  const bool keineWoche = spielwoche->currentIndex() == 0;
  ui.SpielwocheSelectionFrame->SetLandID(key);
  if (keineWoche)
    spielwoche->setCurrentIndex(0);
}

void TEinsatzFilterForm::BezirkComboBoxChange()
{
  fUi->OrtComboBox->ClearList();
  fUi->TheaterComboBox->ClearList();
}

// Chooses the town list by the narrowest choice available: the district, else the country, else
// all towns. The cinemas follow from the town box afterwards.
void TEinsatzFilterForm::BezirkComboBoxExitChange()
{
  Ui::EinsatzFilterForm& ui = *fUi;
  const int bezirk = ui.BezirkComboBox->ItemKey();
  if (bezirk >= 0) {
    ui.OrtComboBox->SetListSQL(kOrtVonBezirkSQL.arg(bezirk));
  } else {
    // all towns of the chosen country, or all towns
    const bool alle = ui.VerleihlandComboBox->currentIndex() < 1;
    ui.OrtComboBox->SetListSQL(alle ? kOrtSQL : kOrtVonLandSQL.arg(ui.VerleihlandComboBox->ItemKey()));
  }
  fCascading = true;
  ui.OrtComboBox->FillList();
  fCascading = false;
  // Called directly, because the fill above ran under fCascading and the user has not left the
  // town box. Without it the cinema list would stay emptied after a change of district.
  OrtComboBoxExitChange();
}

void TEinsatzFilterForm::OrtComboBoxChange()
{
  fUi->TheaterComboBox->ClearList();
}

void TEinsatzFilterForm::OrtComboBoxExitChange()
{
  FillTheater();
}

// The town outranks the district because it is the narrower choice. Town 12 in district 3 gives
// WHERE OrtID = 12; no town (-1) in district 3 gives WHERE BezirkID = 3; without either the list
// holds all cinemas. Nothing is bound to the cinema box, so the fill needs no fCascading.
void TEinsatzFilterForm::FillTheater()
{
  Ui::EinsatzFilterForm& ui = *fUi;
  const int ort = ui.OrtComboBox->ItemKey();
  const int bezirk = ui.BezirkComboBox->ItemKey();
  if (ort >= 0)
    ui.TheaterComboBox->SetListSQL(kTheaterVonOrtSQL.arg(ort));
  else if (bezirk > 0)
    ui.TheaterComboBox->SetListSQL(kTheaterVonBezirkSQL.arg(bezirk));
  else
    ui.TheaterComboBox->SetListSQL(kTheaterSQL);
  ui.TheaterComboBox->FillList();
}

void TEinsatzFilterForm::KonzernComboBoxChange()
{
  fUi->BetreiberComboBox->ClearList();
}

void TEinsatzFilterForm::KonzernComboBoxExitChange()
{
  const int konzern = fUi->KonzernComboBox->ItemKey();
  // Key 0 counts as a chain here; only a negative key brings back the full operator list. As in
  // FillTheater, no other box depends on the one being filled, so no flag is needed.
  fUi->BetreiberComboBox->SetListSQL(konzern >= 0 ? kBetreiberVonKonzernSQL.arg(konzern) : kBetreiberSQL);
  fUi->BetreiberComboBox->FillList();
}

void TEinsatzFilterForm::VerleihComboBoxChange()
{
  fUi->FilmComboBox->ClearList();
}

void TEinsatzFilterForm::VerleihComboBoxExitChange()
{
  const int verleih = fUi->VerleihComboBox->ItemKey();
  // Only keys above 0 narrow the films to one distributor.
  fUi->FilmComboBox->SetListSQL(verleih > 0 ? kFilmVonVerleihSQL.arg(verleih) : kFilmSQL);
  fUi->FilmComboBox->FillList();
}

// ---- showing, the buttons and Enter ---------------------------------------------------------------

void TEinsatzFilterForm::showEvent(QShowEvent* event)
{
  // the week chosen last time, or the one preselected, stays: the next filtering starts from the last
  FillAllKeepKey();
  QDialog::showEvent(event);
  fUi->TBWocheEdit->setFocus(Qt::OtherFocusReason);
  // With the text selected, typing replaces the week left over from the last filtering.
  fUi->TBWocheEdit->selectAll();
}

void TEinsatzFilterForm::FillAllKeepKey()
{
  // master data changed meanwhile shows up; the choices stay
  Ui::EinsatzFilterForm& ui = *fUi;
  // Each box reloads with the statement last set on it, so a town list narrowed to a district
  // stays narrowed. Without the flag, a parent box that moves its index while reloading would
  // empty lists whose keys are to be kept.
  fCascading = true;
  for (TnoxComboBox* combo : {ui.VerleihComboBox, ui.FilmComboBox, ui.VorstellungsartIDComboBox,
                              ui.FoerderkopieComboBox, ui.BezirkComboBox, ui.OrtComboBox, ui.TheaterComboBox,
                              ui.KonzernComboBox, ui.BetreiberComboBox, ui.BearbeiterComboBox, ui.VerleihlandComboBox})
    combo->FillListKeepKey();
  fCascading = false;
}

TEinsatzFilterFehler TEinsatzFilterForm::Fehler() const
{
  const Ui::EinsatzFilterForm& ui = *fUi;
  // The order of the entries is the order in which errors are reported: with a bad week and a bad
  // date only the week is named. All checks run before the loop picks the first message.
  const std::pair<QWidget*, QString> pruefungen[] = {
      {ui.TBWocheEdit, NummerFehler(ui.TBWocheEdit, QStringLiteral("TB-Woche"), &EinsatzEingabe::WocheFehler)},
      {ui.TBJahrEdit, NummerFehler(ui.TBJahrEdit, QStringLiteral("TB-Jahr"), &EinsatzEingabe::JahrFehler)},
      {ui.SpielwocheSelectionFrame->SpielwocheComboBox(), ui.SpielwocheSelectionFrame->Fehler()},
      {ui.TerminVonEdit, DatumFehler(ui.TerminVonEdit, QStringLiteral("Termin"))},
      {ui.TerminBisEdit, DatumFehler(ui.TerminBisEdit, QStringLiteral("Termin bis"))},
  };
  for (const auto& [feld, meldung] : pruefungen)
    if (!meldung.isEmpty())
      return {feld, meldung};
  // A null Feld is the sign for no error; callers test the field, not the message.
  return {};
}

// The button and the Enter key both end up here, so neither can close the dialog past the check.
void TEinsatzFilterForm::OKButtonClick()
{
  // a field that no calendar has keeps the dialog open on it, with what was typed
  if (const TEinsatzFilterFehler fehler = Fehler(); fehler.Feld) {
    noxFormServices().ShowMessage(fehler.Meldung);
    fehler.Feld->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Only closes the dialog. The clause is not built here but when SQLWhere is called afterwards.
  done(QDialog::Accepted);
}

// Clears only the values listed; the others, such as BezirkID and TerminVon, keep what the last
// SQLWhere stored. The controls are not touched, so the dialog reopens with the typed values.
void TEinsatzFilterForm::AbbrechenButtonClick()
{
  fErgebnis.TBNr = 0;
  fErgebnis.TBWoche = 0;
  fErgebnis.TBJahr = 0;
  fErgebnis.FilmID = 0;
  fErgebnis.OrtID = 0;
  fErgebnis.TheaterID = 0;
  fErgebnis.BearbeiterID = 0;
  fErgebnis.BasisFassungID = 0;
  fErgebnis.FoerderkopieID = 0;
  fErgebnis.VerleihID = 0;
  fErgebnis.strSpielwoche.clear();
  done(QDialog::Rejected);
}

// Works from the country downwards, because resetting the country reloads the lists and weeks on
// which the later selections are made.
void TEinsatzFilterForm::ResetButtonClick()
{
  Ui::EinsatzFilterForm& ui = *fUi;
  ui.TBWocheEdit->clear();
  ui.TBJahrEdit->clear();
  ui.TerminVonEdit->clear();
  ui.TerminBisEdit->clear();
  ui.TBStatusComboBox->setCurrentIndex(0);
  fCascading = true;
  ui.VerleihlandComboBox->SetListSQL(kVerleihlandSQL);
  ui.VerleihlandComboBox->FillList();
  ui.VerleihlandComboBox->SelectItem(0);
  ui.VerleihlandComboBox->SetItemKey(fDatenbanken.Land2 ? 2 : 1);
  fCascading = false;
  // Called by hand, since a selection made by code does not count as leaving the box. It must run
  // with the new country already set, as it reads the key from the box.
  VerleihlandComboBoxExitChange();
  // Set again because the handler just called ends with fCascading false; the selections below
  // would otherwise empty the lists just filled.
  fCascading = true;
  // Comes after the country handler, which keeps a week selected when one was chosen before.
  ui.SpielwocheSelectionFrame->SpielwocheComboBox()->setCurrentIndex(0);
  for (TnoxComboBox* combo :
       {ui.FilmComboBox, ui.BezirkComboBox, ui.OrtComboBox, ui.BearbeiterComboBox, ui.KonzernComboBox})
    combo->SelectItem(0);
  fCascading = false;
  KonzernComboBoxExitChange();
  // The default here is key 0, not the no-selection entry, and 0 is a real value for this column:
  // the clause then contains FoerderkopieID = 0. If the list has no such key, the box falls back
  // to its first entry.
  ui.FoerderkopieComboBox->SetItemKey(0);
  if (ui.FoerderkopieComboBox->currentIndex() < 0)
    ui.FoerderkopieComboBox->SelectItem(0);
  ui.BetreiberComboBox->SetListSQL(kBetreiberSQL);
  ui.BetreiberComboBox->FillList();
  ui.BetreiberComboBox->SelectItem(0);
  ui.FassungSelectionFrame->Reset();
}

// ---- reading the fields ---------------------------------------------------------------------------

TEinsatzFilterWerte TEinsatzFilterForm::Werte()
{
  Ui::EinsatzFilterForm& ui = *fUi;
  TEinsatzFilterWerte werte;
  // Checked before the first field is read, because the conversions below do not report errors
  // themselves. SQLWhere relies on the exception coming before it changes anything.
  if (const TEinsatzFilterFehler fehler = Fehler(); fehler.Feld)
    throw ENoxError(fehler.Meldung);
  werte.TBWoche = Ganzzahl(ui.TBWocheEdit);
  werte.TBJahr = Ganzzahl(ui.TBJahrEdit);
  werte.TerminVon = Datum(ui.TerminVonEdit);
  werte.TerminBis = Datum(ui.TerminBisEdit);
  werte.TBStatusAuswahl = ui.TBStatusComboBox->currentIndex();
  TnoxComboBox* spielwoche = ui.SpielwocheSelectionFrame->SpielwocheComboBox();
  // The frame is asked only when a week is chosen; otherwise Spielwoche stays empty and the clause
  // gets no week condition.
  if (spielwoche->currentText() != spielwoche->NoSelectionDisplayString())
    werte.Spielwoche = ui.SpielwocheSelectionFrame->SQLWhere();
  werte.FilmID = ui.FilmComboBox->ItemKey();
  werte.BezirkID = ui.BezirkComboBox->ItemKey();
  werte.OrtID = ui.OrtComboBox->ItemKey();
  werte.TheaterID = ui.TheaterComboBox->ItemKey();
  werte.BetreiberID = ui.BetreiberComboBox->ItemKey();
  werte.KonzernID = ui.KonzernComboBox->ItemKey();
  werte.BearbeiterID = ui.BearbeiterComboBox->ItemKey();
  werte.FoerderkopieID = ui.FoerderkopieComboBox->ItemKey();
  werte.VerleihID = ui.VerleihComboBox->ItemKey();
  werte.VorstellungsartID = ui.VorstellungsartIDComboBox->ItemKey();
  werte.VerleihlandIndex = ui.VerleihlandComboBox->currentIndex();
  werte.VerleihlandID = ui.VerleihlandComboBox->ItemKey();
  // Taken over as read when the dialog was created, not asked for again at each filtering.
  werte.PermittedVerleihIDs = fPermittedVerleihIDs;
  werte.Fassung = ui.FassungSelectionFrame->SQLWhere();
  return werte;
}

// Collects the values in a local object and assigns it at the end, so an exception from Werte
// leaves the earlier fErgebnis whole.
QString TEinsatzFilterForm::SQLWhere()
{
  const TEinsatzFilterWerte werte = Werte();
  TEinsatzFilterErgebnis ergebnis;
  // The result has no separate sign for an empty field: a week or year not typed becomes 0 here,
  // although the clause still tells them apart.
  ergebnis.TBWoche = werte.TBWoche.value_or(0);
  ergebnis.TBJahr = werte.TBJahr.value_or(0);
  ergebnis.strSpielwoche = werte.Spielwoche;
  ergebnis.TBStatusAuswahl = werte.TBStatusAuswahl;
  ergebnis.FilmID = werte.FilmID;
  ergebnis.BezirkID = werte.BezirkID;
  ergebnis.OrtID = werte.OrtID;
  ergebnis.TheaterID = werte.TheaterID;
  ergebnis.BetreiberID = werte.BetreiberID;
  ergebnis.KonzernID = werte.KonzernID;
  ergebnis.BearbeiterID = werte.BearbeiterID;
  ergebnis.FoerderkopieID = werte.FoerderkopieID;
  ergebnis.VerleihID = werte.VerleihID;
  ergebnis.VorstellungsartID = werte.VorstellungsartID;
  // Index 0 and an empty box both become -1, so a reader of the result needs the key only.
  ergebnis.VerleihlandID = werte.VerleihlandIndex < 1 ? -1 : werte.VerleihlandID;
  // An empty date field stays recognisable, since the start of an invalid day is an invalid date
  // and time.
  ergebnis.TerminVon = werte.TerminVon.startOfDay();
  ergebnis.TerminBis = werte.TerminBis.startOfDay();
  fErgebnis = ergebnis;
  // Built from the same werte as fErgebnis, so the clause and the stored values describe the same
  // reading.
  return EinsatzFilterSQLWhere(werte);
}
