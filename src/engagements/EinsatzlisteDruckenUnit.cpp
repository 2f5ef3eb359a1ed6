/*
 * Turns the choices of a filter dialog into a WHERE text over qryEinsatzliste and a subtitle, then
 * prints with them. The free functions compute text and dates from their arguments alone, while
 * the dialog class reads its controls into a TEinsatzlisteAuswahl and passes that on. The
 * constructor fixes the country first, because the district list and the play-week picker are both
 * set up from it. Showing the dialog then fills the distributor and film frame and the templates.
 * A click on OK runs Drucken, which checks the week, probes for rows and starts the report.
 */
#include "engagements/EinsatzlisteDruckenUnit.h"

#include "engagements/EinsatzFilterUnit.h"
#include "engagements/FassungSelectionFrameUnit.h"
#include "engagements/KriterienFilterUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "masterdata/VerleihFilmFrame.h"
#include "shell/PostItListUnit.h"

#include "ui_EinsatzlisteFilterFormV2.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QLineEdit>

namespace {

const QString kVerleihlandSQL = QStringLiteral(
    " SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM VirtualVerleihland  WHERE AnzahlOrte > 0"
    "  ORDER BY Verleihland COLLATE noxCOLLATION ");
const QString kBezirkSQL = QStringLiteral(
    "SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM VirtualBezirk ORDER BY Bezirk COLLATE noxCOLLATION ");
// %1 takes the country key through arg(), so this text must not reach a list without it;
// kBezirkSQL is the form for no country.
const QString kBezirkVonLandSQL =
    QStringLiteral("SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM VirtualBezirk WHERE VerleihlandID = %1  ORDER BY "
                   "Bezirk COLLATE noxCOLLATION ");
const QString kKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kBearbeiterSQL =
    QStringLiteral("SELECT BearbeiterID AS ID, Bearbeiter AS Bezeichnung FROM VirtualBearbeiter ORDER BY Bearbeiter "
                   "COLLATE noxCOLLATION ");
const QString kVPFFirmaSQL = QStringLiteral(
    "SELECT VPFFirmaID ID, VPFFirma Bezeichnung FROM VirtualVPFFirma  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
// the two fixed entries sort before the depots through their second column
const QString kEDeliverySQL = QStringLiteral(
    " SELECT -2 ID, '- Keine E-Delivery' Bezeichnung, '1' Bezeichnung2  UNION SELECT -3 ID, '- Nur E-Delivery' "
    "Bezeichnung, '2' Bezeichnung2  UNION SELECT FilmlagerID ID, Filmlager Bezeichnung, Filmlager Bezeichnung2  FROM "
    "Filmlager WHERE FilmlagerID IN (SELECT DISTINCT FilmlagerID FROM eDelivery )  ORDER BY Bezeichnung2");
const QString kKeineEinsatzDaten = QStringLiteral("Keine Daten gefunden.");

QString Datum(const QDate& date)
{
  return SQLDate(date);
}

// Key 0 counts as a real key here and restricts the list; only negative values mean no choice. The
// company, distributor and film boxes use 0 for "all" and are therefore tested separately with >
// 0.
void Schluessel(QString& where, const char* spalte, int key)
{
  if (key >= 0)
    where += QStringLiteral(" AND ") + QLatin1String(spalte) + QStringLiteral(" = ") + QString::number(key);
}

// The key of a list whose first entry is the no-selection entry; -1 while that one shows.
int Gewaehlt(TnoxComboBox* combo)
{
  return combo->currentIndex() > 0 ? combo->ItemKey() : -1;
}

// Sets up one list and fills it. The cache is a pointer to a member of TnoxGlobals, so each caller
// names its table without needing noxGlobals to exist; with either one null, the combo gets no
// virtual table.
void Vorbereiten(TnoxComboBox* combo, TnoxVirtualTable* TnoxGlobals::*cache, const QString& sql, bool keineAuswahl)
{
  combo->SetShowNoSelection(keineAuswahl);
  combo->SetMandatory(false);
  combo->SetVirtualTable(cache && noxGlobals ? noxGlobals->*cache : nullptr);
  combo->SetListSQL(sql);
  combo->FillList();
  // Puts the no-selection entry in front, the position that Gewaehlt reads as -1.
  if (keineAuswahl)
    combo->setCurrentIndex(0);
}

// Hides the info panels for the duration of a report, also when it fails.
class TPanelsVerborgen
{
public:
  TPanelsVerborgen() : fPanels(TPostItList::Current())
  {
    if (fPanels)
      fPanels->HideAll();
  }
  // Showing the panels from the destructor covers each way out of the scope, early returns
  // included.
  ~TPanelsVerborgen()
  {
    if (fPanels)
      fPanels->ShowAll();
  }
  // A copy would show the panels again when it is destroyed, while the report of the first object
  // may still be running.
  TPanelsVerborgen(const TPanelsVerborgen&) = delete;
  TPanelsVerborgen& operator=(const TPanelsVerborgen&) = delete;

private:
  // Looked up once and not owned; null when there is no current panel list, and then both ends do
  // nothing.
  TPostItList* fPanels;
};

} // namespace

// Every restriction is appended with a leading " AND ", so the play-week bracket must come first
// and is always written.
QString EinsatzlisteSQLWhere(const TEinsatzlisteAuswahl& a)
{
  const QDate& d = a.Spielwoche;
  QString w = QStringLiteral(" WHERE (");
  // Counts of 1 or less take the single-week form. For Thursday 06.06.2024 it needs Spielwoche
  // equal to that day and TerminVon strictly between 02.06. and 16.06. With 3 weeks only
  // Spielwoche counts, from 06.06. to 20.06. inclusive, since 7 * (3 - 1) = 14 days.
  if (a.AnzahlWochen <= 1)
    // engagements of the week that start no more than four days before its Thursday
    w += QStringLiteral("TerminVon > ") + Datum(d.addDays(-4)) + QStringLiteral(" AND TerminVon < ")
         + Datum(d.addDays(10)) + QStringLiteral(" AND Spielwoche = ") + Datum(d) + QLatin1Char(' ');
  else
    w += QStringLiteral("Spielwoche >= ") + Datum(d) + QStringLiteral(" AND Spielwoche <= ")
         + Datum(d.addDays(7 * (a.AnzahlWochen - 1))) + QLatin1Char(' ');
  w += QStringLiteral(") ");
  if (a.FirmaID > 0)
    w += QStringLiteral(" AND FirmaID = ") + QString::number(a.FirmaID);
  if (a.VerleihID > 0)
    w += QStringLiteral(" AND VerleihID = ") + QString::number(a.VerleihID);
  // 0 is "<alle Filme>": no film chosen lists every film
  if (a.FilmID > 0)
    w += QStringLiteral(" AND FilmID = ") + QString::number(a.FilmID);
  Schluessel(w, "BezirkID", a.BezirkID);
  Schluessel(w, "BearbeiterID", a.BearbeiterID);
  Schluessel(w, "VerleihlandID", a.VerleihlandID);
  // A hidden chain box must not restrict the list by a value the user cannot see.
  if (a.KonzernSichtbar)
    Schluessel(w, "KonzernID", a.KonzernID);
  Schluessel(w, "VPFFirmaID", a.VPFFirmaID);
  // The three branches exclude each other: a depot key of 1 or more, -2 for engagements without
  // e-delivery, -3 for those with it. The value 0 matches none and adds nothing.
  if (a.EDelivery >= 1)
    w += QStringLiteral(" AND EinsatzID IN  (SELECT EinsatzID FROM qryEdelivery_Einsatz WHERE "
                        "qryEdelivery_Einsatz.FilmlagerID = ")
         + QString::number(a.EDelivery) + QLatin1Char(')');
  else if (a.EDelivery == TEinsatzlisteAuswahl::kKeineEDelivery)
    w += QStringLiteral(" AND EinsatzID NOT IN  (SELECT EinsatzID FROM qryEdelivery_Einsatz)");
  else if (a.EDelivery == TEinsatzlisteAuswahl::kNurEDelivery)
    w += QStringLiteral(" AND EinsatzID IN  (SELECT EinsatzID FROM qryEdelivery_Einsatz)");
  if (a.NurErsteSpielwoche)
    w += QStringLiteral(" AND TBWoche = 1 ");
  // Inserted as it stands between the brackets, so it has to be a comma-separated id list; empty
  // means no restriction by permitted distributors.
  if (!a.ErlaubteVerleihIDs.isEmpty())
    w += QStringLiteral(" AND VerleihID IN(") + a.ErlaubteVerleihIDs + QLatin1Char(')');
  // Trimming serves only the test for emptiness. A blank condition becomes 1=1, because the text
  // would otherwise end in a dangling AND.
  const QString fassung = a.Fassung.trimmed();
  return w + QStringLiteral(" AND ") + (fassung.isEmpty() ? QStringLiteral("1=1") : a.Fassung);
}

// For 06.06.2024, 3 weeks, distributor "A" and no version this gives "Spielwoche 06.06.2024(+2
// Wochen), A".
QString EinsatzlisteUntertitel(const QDate& spielwoche, int anzahlWochen, const QString& verleih,
                               const QString& fassungstyp, const QString& fassung)
{
  QString text = QStringLiteral("Spielwoche ") + spielwoche.toString(QStringLiteral("dd.MM.yyyy"));
  // The number shown is that of the further weeks, so 2 gives the singular "+ 1 Woche", and 1 or
  // less adds nothing.
  if (anzahlWochen == 2)
    text += QStringLiteral("(+ 1 Woche)");
  else if (anzahlWochen > 2)
    text += QStringLiteral("(+") + QString::number(anzahlWochen - 1) + QStringLiteral(" Wochen)");
  for (const QString* teil : {&verleih, &fassungstyp, &fassung})
    if (!teil->isEmpty())
      text += QStringLiteral(", ") + *teil;
  return text;
}

int EinsatzlisteStartOffset(const QDate& heute)
{
  const int tag = heute.dayOfWeek();
  return tag == Qt::Thursday || tag == Qt::Friday ? 0 : 1;
}

// Wednesday 05.06.2024 has offset 1, moves to 12.06. and falls back six days to Thursday 06.06.
// Friday 07.06. has offset 0 and falls back one day to the same Thursday.
QDate EinsatzlisteStartSpielwoche(const QDate& heute)
{
  // the Thursday on or before the day one week on for the next play week
  const QDate tag = heute.addDays(7 * EinsatzlisteStartOffset(heute));
  // Adding 7 before the modulo keeps the step back non-negative: Monday gives (1 - 4 + 7) % 7 = 4
  // days, where -3 would move forward.
  return tag.addDays(-((tag.dayOfWeek() - Qt::Thursday + 7) % 7));
}

// ---- the dialog -----------------------------------------------------------------------------------

TEinsatzlisteFilterFormV2::TEinsatzlisteFilterFormV2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fUi(std::make_unique<Ui::EinsatzlisteFilterFormV2>())
{
  fUi->setupUi(this);
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  // The country box is handled in two stages: each index change only empties the districts, and
  // the refill waits for the exit handler, so stepping through countries does not query for each
  // one.
  connect(fUi->VerleihlandComboBox, &QComboBox::currentIndexChanged, this, [this] { VerleihlandComboBoxChange(); });
  fUi->VerleihlandComboBox->OnExitChange = [this](QObject*) { VerleihlandComboBoxExitChange(); };
  // the version picker's cascade and the play-week picker's own exit handling are the frames' own
  fLand = EinsatzFilterDatenbanken().Land2 ? 2 : 1;
  ListenVorbereiten();
  SpielwocheVorbelegen();
  fUi->FassungSelectionFrame->Initialize();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TEinsatzlisteFilterFormV2::~TEinsatzlisteFilterFormV2() = default;

void TEinsatzlisteFilterFormV2::ListenVorbereiten()
{
  Ui::EinsatzlisteFilterFormV2& ui = *fUi;
  {
    // Filling and preselecting would otherwise emit currentIndexChanged, whose handler empties the
    // districts and sets fBezirkeGeleert.
    const QSignalBlocker blocker(ui.VerleihlandComboBox);
    Vorbereiten(ui.VerleihlandComboBox, &TnoxGlobals::VTVerleihland, kVerleihlandSQL, false);
    ui.VerleihlandComboBox->SetItemKey(fLand);
  }
  // Records which country the district list below belongs to, so leaving the country box unchanged
  // causes no reload.
  fLandVorher = fLand;
  Vorbereiten(ui.BezirkComboBox, &TnoxGlobals::VTBezirk, kBezirkVonLandSQL.arg(fLand), true);
  Vorbereiten(ui.BearbeiterComboBox, &TnoxGlobals::VTBearbeiter, kBearbeiterSQL, true);
  Vorbereiten(ui.KonzernIDComboBox, &TnoxGlobals::VTKonzern, kKonzernSQL, true);
  ui.KonzernIDComboBox->setVisible(true);
  ui.KonzernLabel->setVisible(true);
  Vorbereiten(ui.VPFFirmaComboBox, &TnoxGlobals::VTVPFFirma, kVPFFirmaSQL, true);
  // No cache is passed, so this list depends on its SQL alone.
  Vorbereiten(ui.EDeliveryComboBox, nullptr, kEDeliverySQL, true);
}

void TEinsatzlisteFilterFormV2::SpielwocheVorbelegen()
{
  TSpielwocheSelectionFrame* picker = fUi->SpielwocheSelectionFrame;
  picker->SetLandID(fLand);
  // The server's date decides, not the clock of the workstation.
  const int offset = EinsatzlisteStartOffset(GetServerDate());
  picker->SetStartOffset(offset);
  TnoxComboBox* combo = picker->SpielwocheComboBox();
  combo->setEditText(offset == 0 ? QStringLiteral("diese Spielwoche") : QStringLiteral("nächste Spielwoche"));
  // The text was set by code and no user leaves the box, so the exit handling is called directly.
  picker->SpielwocheComboBoxExitChange(combo);
}

void TEinsatzlisteFilterFormV2::VorlagenLaden()
{
  VorlagenListeFuellen(fUi->FormularComboBox, kEinsatzlistenOrdner);
}

// Runs on every show event, so the frame is initialized and the templates are loaded again each
// time.
void TEinsatzlisteFilterFormV2::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunStep([&] {
    TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
    frame->Initialize(true);
    if (MehrereFirmen() && frame->FirmaIDComboBox()->count() > 0) {
      frame->FirmaIDComboBox()->setCurrentIndex(0);
      // Called by hand after the index is set in code, as for a user leaving the company box.
      frame->FirmaIDComboBoxExitChange();
    }
    VorlagenLaden();
    frame->SetFocus();
  });
}

void TEinsatzlisteFilterFormV2::VerleihlandComboBoxChange()
{
  fUi->BezirkComboBox->ClearList();
  // Remembers that the list is empty even if the user returns to the country it was filled for.
  fBezirkeGeleert = true;
}

void TEinsatzlisteFilterFormV2::VerleihlandComboBoxExitChange()
{
  const int index = fUi->VerleihlandComboBox->currentIndex();
  const int key = index < 0 ? -1 : fUi->VerleihlandComboBox->ItemKey();
  // Going from country 1 to 2 and back to 1 leaves the key equal to fLandVorher but the districts
  // emptied; the flag forces the refill in that case.
  if (key == fLandVorher && !fBezirkeGeleert)
    return;
  fLandVorher = key;
  fBezirkeGeleert = false;
  fUi->BezirkComboBox->SetListSQL(key < 0 ? kBezirkSQL : kBezirkVonLandSQL.arg(key));
  fUi->BezirkComboBox->FillList();
  fUi->BezirkComboBox->setCurrentIndex(0);
  // With no country chosen, all districts are listed and the play-week picker keeps its previous
  // country.
  if (key >= 0)
    fUi->SpielwocheSelectionFrame->SetLandID(key);
}

TEinsatzlisteAuswahl TEinsatzlisteFilterFormV2::Auswahl() const
{
  Ui::EinsatzlisteFilterFormV2& ui = *fUi;
  TEinsatzlisteAuswahl a;
  a.Spielwoche = ui.SpielwocheSelectionFrame->NormDate();
  a.AnzahlWochen = ui.AnzahlWochenSpinEdit->value();
  a.FirmaID = ui.VerleihFilmFrame->FirmaID();
  a.VerleihID = ui.VerleihFilmFrame->VerleihID();
  a.FilmID = ui.VerleihFilmFrame->FilmID();
  a.BezirkID = Gewaehlt(ui.BezirkComboBox);
  a.BearbeiterID = Gewaehlt(ui.BearbeiterComboBox);
  // the country list has no no-selection entry: the chosen country always restricts
  a.VerleihlandID = ui.VerleihlandComboBox->currentIndex() >= 0 ? ui.VerleihlandComboBox->ItemKey() : -1;
  a.KonzernID = Gewaehlt(ui.KonzernIDComboBox);
  // isHidden() tells whether the box itself was hidden; isVisible() would also be false while the
  // dialog is not on screen.
  a.KonzernSichtbar = !ui.KonzernIDComboBox->isHidden();
  a.VPFFirmaID = Gewaehlt(ui.VPFFirmaComboBox);
  // No choice is 0 here instead of the -1 from Gewaehlt, since the negative keys of this list
  // carry meaning.
  a.EDelivery = ui.EDeliveryComboBox->currentIndex() > 0 ? ui.EDeliveryComboBox->ItemKey() : 0;
  a.NurErsteSpielwoche = ui.NurErsteSpielwocheCheckBox->isChecked();
  a.ErlaubteVerleihIDs = ErlaubteVerleihIDs();
  a.Fassung = ui.FassungSelectionFrame->SQLWhere();
  return a;
}

QString TEinsatzlisteFilterFormV2::Untertitel() const
{
  Ui::EinsatzlisteFilterFormV2& ui = *fUi;
  // The first entry of the version boxes stands for no choice, so its text stays out of the
  // subtitle.
  const auto text = [](const TnoxComboBox* combo) {
    return combo->currentIndex() > 0 ? combo->currentText() : QString();
  };
  const QString verleih =
      ui.VerleihFilmFrame->VerleihID() > 0 ? ui.VerleihFilmFrame->VerleihIDComboBox()->currentText() : QString();
  return EinsatzlisteUntertitel(ui.SpielwocheSelectionFrame->NormDate(), ui.AnzahlWochenSpinEdit->value(), verleih,
                                text(ui.FassungSelectionFrame->FassungtypComboBox()),
                                text(ui.FassungSelectionFrame->FassungComboBox()));
}

bool TEinsatzlisteFilterFormV2::OKButtonClick()
{
  const TPanelsVerborgen panels;
  bool gedruckt = false;
  // The result starts as false and stays so if the step ends before Drucken returns.
  RunStep([&] { gedruckt = Drucken(); });
  return gedruckt;
}

bool TEinsatzlisteFilterFormV2::Drucken()
{
  if (!fUi->SpielwocheSelectionFrame->NormDate().isValid()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte eine Spielwoche wählen."));
    return false;
  }
  // Built once, so that the row check and the report work on the same condition.
  const QString where = SQLWhere();
  // The inner LIMIT 1 lets the database stop at the first match, so the count is 0 or 1 and not
  // the number of engagements.
  if (ExecSQL(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM qryEinsatzliste ") + where
              + QStringLiteral(" LIMIT 1) AS gefunden"))
      == 0) {
    noxFormServices().ShowMessage(kKeineEinsatzDaten);
    return false;
  }
  // Without a selected template, 0 is passed on as its key.
  const int vorlage = fUi->FormularComboBox->currentIndex() < 0 ? 0 : fUi->FormularComboBox->currentData().toInt();
  return ListeDrucken(vorlage, QStringLiteral("Einsatzliste"), Untertitel(), where);
}

void ShowEinsatzlisteFilterForm(QWidget* parent)
{
  TEinsatzlisteFilterFormV2 dialog(parent);
  // The result of exec() is not needed, since printing happens inside the dialog while it is open.
  dialog.exec();
}
