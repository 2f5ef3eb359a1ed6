/*
 * Shows the contacts of the chain, operator or cinema set by SetRecord, with the selected contact
 * in a panel beside the list, and runs the actions that create, edit, remove or assign contacts.
 * The list is read when its page is active; otherwise fGefuellt stays false and
 * SetKontaktSeiteAktiv reads it later. Fill runs FillRows, then SelectKontakt, which ends in
 * RowChanged to load the panel. Assigning takes two steps: a contact is remembered in
 * KontaktMerk(), then added to the current record with the role last chosen for the level. Changes
 * end in NachAenderung, which refreshes the list before telling the host.
 */
#include "masterdata/KonzernKontaktFrameUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/KontaktBearbeitenNeuDialogUnit.h"
#include "masterdata/KontaktDatenV2Unit.h"
#include "masterdata/KontaktFrameUnit.h"
#include "masterdata/KontaktZuordnenDialogUnit.h"
#include "masterdata/KonzernKontaktRollenUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "shell/ShellFunctionsUnit.h"

#include "masterdata/KontaktUnit.h"
#include "ui_KonzernKontaktFrame.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

TKonzernKontaktFrame::TKonzernKontaktFrame(QWidget* parent)
    : QFrame(parent), fUi(std::make_unique<Ui::KonzernKontaktFrame>())
{
  fUi->setupUi(this);
  fUi->KontaktGrid->horizontalHeader()->resizeSection(0, 220);
  QPalette weiss = fUi->KontaktFrame->palette();
  weiss.setColor(QPalette::Window, Qt::white);
  fUi->KontaktFrame->setPalette(weiss);
  BuildRollenMenus();
  connect(fUi->BearbeitenButton, &QPushButton::clicked, this, [this] { BearbeitenButtonClick(); });
  connect(fUi->MerkenButton, &QPushButton::clicked, this, [this] { MerkenButtonClick(); });
  connect(fUi->HinzufuegenButton, &QPushButton::clicked, this, [this] { HinzufuegenButtonClick(); });
  connect(fUi->WiederholenButton, &QPushButton::clicked, this, [this] { WiederholenButtonClick(); });
  connect(fUi->NeuaufnahmeButton, &QPushButton::clicked, this, [this] { NeuaufnahmeButtonClick(); });
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { LoeschenButtonClick(); });
  // Moving between columns of one row leaves the panel alone. While fFuellen is set the signal is
  // ignored, because SelectKontakt calls RowChanged itself once the rows stand.
  connect(fUi->KontaktGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (!fFuellen && row != previous)
      RowChanged();
  });
  RunStep([&] { fUi->KontaktFrame->Init(); });
  UpdateActions();
}

TKonzernKontaktFrame::~TKonzernKontaktFrame() = default;

QTableWidget* TKonzernKontaktFrame::KontaktGrid() const
{
  return fUi->KontaktGrid;
}

TKontaktFrame* TKonzernKontaktFrame::KontaktFrame() const
{
  return fUi->KontaktFrame;
}

QGroupBox* TKonzernKontaktFrame::KontaktGroupBox() const
{
  return fUi->KontaktGroupBox;
}

QLabel* TKonzernKontaktFrame::MerkKontaktLabel() const
{
  return fUi->MerkKontaktLabel;
}

QPushButton* TKonzernKontaktFrame::BearbeitenButton() const
{
  return fUi->BearbeitenButton;
}

QPushButton* TKonzernKontaktFrame::MerkenButton() const
{
  return fUi->MerkenButton;
}

QPushButton* TKonzernKontaktFrame::HinzufuegenButton() const
{
  return fUi->HinzufuegenButton;
}

QPushButton* TKonzernKontaktFrame::WiederholenButton() const
{
  return fUi->WiederholenButton;
}

QPushButton* TKonzernKontaktFrame::NeuaufnahmeButton() const
{
  return fUi->NeuaufnahmeButton;
}

QPushButton* TKonzernKontaktFrame::LoeschenButton() const
{
  return fUi->LoeschenButton;
}

QMenu* TKonzernKontaktFrame::RollenMenu(noxKonzernFormDisplayMode level) const
{
  switch (level) {
  case kfdmKonzern: return fKonzernMenu;
  case kfdmBetreiber: return fBetreiberMenu;
  case kfdmTheater: return fTheaterMenu;
  default: return nullptr;
  }
}

void TKonzernKontaktFrame::BuildRollenMenus()
{
  fKonzernMenu = new QMenu(this);
  fKonzernMenu->setObjectName(QStringLiteral("KonzernRollenMenu"));
  fBetreiberMenu = new QMenu(this);
  fBetreiberMenu->setObjectName(QStringLiteral("BetreiberRollenMenu"));
  fTheaterMenu = new QMenu(this);
  fTheaterMenu->setObjectName(QStringLiteral("TheaterRollenMenu"));
  // The three menus must exist before this loop, since RollenMenu returns the fields just set.
  // Each role must belong to one of these three levels: for another level RollenMenu gives
  // nullptr, which is not tested here.
  for (const TKonzernKontaktRolle& rolle : KonzernKontaktRollen()) {
    QAction* item = RollenMenu(rolle.Ebene)->addAction(rolle.Menuepunkt);
    // Level and value are copied into the handler, which runs long after the loop variable is
    // gone.
    connect(item, &QAction::triggered, this,
            [this, ebene = rolle.Ebene, wert = rolle.Wert] { RolleWaehlen(ebene, wert); });
  }
}

// ---- state ---------------------------------------------------------------------------------------

bool TKonzernKontaktFrame::EbeneMitKontakten() const
{
  return fEbene == kfdmKonzern || fEbene == kfdmBetreiber || fEbene == kfdmTheater;
}

// Key of the record whose contacts are listed, picked from the three stored keys by level. A
// negative result means there is no record, and the list and the actions test for that; 0 counts
// as a key.
int TKonzernKontaktFrame::DatensatzID() const
{
  switch (fEbene) {
  case kfdmKonzern: return fKonzernID;
  case kfdmBetreiber: return fBetreiberID;
  case kfdmTheater: return fTheaterID;
  default: return -1;
  }
}

// Reads the number stored with the name in column 0. Without a current row, currentRow() is -1,
// item() gives null and the result is 0, which callers treat as no contact.
int TKonzernKontaktFrame::CurrentKontaktID() const
{
  const QTableWidgetItem* item = fUi->KontaktGrid->item(fUi->KontaktGrid->currentRow(), 0);
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

// The in-memory contacts are read under the window the page belongs to; operators and cinemas
// share the operators' name.
QString TKonzernKontaktFrame::CacheCaller() const
{
  return fEbene == kfdmKonzern ? QStringLiteral("KonzernForm") : QStringLiteral("BetreiberForm");
}

// Takes over the level and all three keys, but only the key belonging to the level decides which
// list is shown. The list is read again even for the same record, as its contacts may have
// changed.
void TKonzernKontaktFrame::SetRecord(noxKonzernFormDisplayMode level, int konzernID, int betreiberID, int theaterID)
{
  const noxKonzernFormDisplayMode vorherEbene = fEbene;
  const int vorher = DatensatzID();
  fEbene = level;
  fKonzernID = konzernID;
  fBetreiberID = betreiberID;
  fTheaterID = theaterID;
  // Must be worked out after the new keys are stored and before fGefuellt is cleared. Example: at
  // operator level with operator 17, a call that changes just the cinema key still gives 17, so
  // the selected contact is kept; operator 18 starts at the first row.
  const bool gleich = fGefuellt && vorherEbene == fEbene && vorher == DatensatzID();
  fGefuellt = false;
  if (fSeiteAktiv)
    Fill(gleich ? CurrentKontaktID() : 0);
  UpdateActions();
}

// Catches up on the reading that SetRecord or NachAenderung put off while the page was hidden. A
// list that is already filled keeps its rows and selection.
void TKonzernKontaktFrame::SetKontaktSeiteAktiv(bool aktiv)
{
  fSeiteAktiv = aktiv;
  if (fSeiteAktiv && !fGefuellt)
    Fill(0);
  UpdateActions();
}

void TKonzernKontaktFrame::UpdateActions()
{
  const bool gemerkt = noxGlobals && KontaktMerk().MerkKontaktID > 0;
  fUi->MerkKontaktLabel->setVisible(gemerkt);
  if (noxGlobals)
    fUi->MerkKontaktLabel->setText(KontaktMerk().MerkKontakt);
  const bool seite = EbeneMitKontakten() && fSeiteAktiv;
  fUi->NeuaufnahmeButton->setEnabled(seite);
  fUi->BearbeitenButton->setEnabled(seite);
  fUi->MerkenButton->setEnabled(seite);
  fUi->LoeschenButton->setEnabled(seite && fEbene == kfdmKonzern);
  fUi->BearbeitenButton->setVisible(fEbene != kfdmHaus);
  // Assigning does not need the contact page to be active, unlike the buttons above: a record and
  // a remembered contact are enough. NachAenderung therefore has to cope with a hidden page.
  const bool zuordnen = EbeneMitKontakten() && DatensatzID() >= 0 && gemerkt;
  const int* modus = KontaktMerkModus(fEbene);
  // 0 stands for no role chosen yet at this level; repeating then stays disabled, while adding is
  // possible because it offers the menu first.
  const int rolle = modus ? *modus : 0;
  fUi->HinzufuegenButton->setEnabled(zuordnen);
  fUi->WiederholenButton->setEnabled(zuordnen && rolle > 0);
  fUi->WiederholenButton->setText(KonzernKontaktWiederholenCaption(fEbene, rolle));
}

// The remembered contact is not held in this frame, so it can change while the frame is hidden;
// the buttons and the label are brought up to date on showing.
void TKonzernKontaktFrame::showEvent(QShowEvent* event)
{
  QFrame::showEvent(event);
  UpdateActions();
}

// ---- the list ------------------------------------------------------------------------------------

// Fills the list of the level's record and moves to the contact, or to the first row when the list
// does not hold it.
void TKonzernKontaktFrame::Fill(int kontaktID)
{
  RunStep([&] {
    FillRows();
    fGefuellt = true;
    SelectKontakt(kontaktID);
  });
}

void TKonzernKontaktFrame::FillRows()
{
  QTableWidget* grid = fUi->KontaktGrid;
  // Restored on every way out, including the early return below, so row changes by the user are
  // heard again afterwards.
  const QScopedValueRollback<bool> fuellen(fFuellen, true);
  grid->setRowCount(0);
  if (!EbeneMitKontakten() || DatensatzID() < 0)
    return;
  // Must run before the query, which reads the table prepared here. Only the key of the level
  // shown is passed and the others are -1: for chain 5 the call gets 5, -1, the level and -1.
  CreateKontaktFunktionTempTable(fEbene == kfdmKonzern ? fKonzernID : -1, fEbene == kfdmBetreiber ? fBetreiberID : -1,
                                 fEbene, fEbene == kfdmTheater ? fTheaterID : -1);
  QSqlQuery rows =
      noxGlobals->Run(QStringLiteral("SELECT KontaktID, Kontakt, Funktion FROM %1%2 ORDER BY SortNr, Kontakt")
                          .arg(KontaktFunktionTempTableName(fEbene),
                               fEbene == kfdmKonzern ? QStringLiteral(" WHERE KontaktID > 0") : QString()));
  while (rows.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* kontakt = new QTableWidgetItem(rows.value(1).toString());
    // CurrentKontaktID and SelectKontakt find the contact through this number, so every row needs
    // its item in column 0.
    kontakt->setData(Qt::UserRole, rows.value(0).toInt());
    grid->setItem(row, 0, kontakt);
    grid->setItem(row, 1, new QTableWidgetItem(rows.value(2).toString()));
  }
  grid->resizeRowsToContents();
}

void TKonzernKontaktFrame::SelectKontakt(int kontaktID)
{
  QTableWidget* grid = fUi->KontaktGrid;
  // An empty list gives row -1, which clears the current cell and lets RowChanged close the panel.
  int row = grid->rowCount() > 0 ? 0 : -1;
  // The search does not stop at the first hit, so a contact listed more than once is selected at
  // its last row: with the numbers 12, 7, 12 a search for 12 ends at row 2.
  for (int i = 0; i < grid->rowCount(); ++i)
    if (grid->item(i, 0)->data(Qt::UserRole).toInt() == kontaktID)
      row = i;
  {
    const QScopedValueRollback<bool> fuellen(fFuellen, true);
    grid->setCurrentCell(row, 0);
  }
  // Called directly because the signal stays silent when the row number is unchanged, although the
  // contact behind it may have been edited or replaced.
  RowChanged();
}

void TKonzernKontaktFrame::RowChanged()
{
  const int kontaktID = CurrentKontaktID();
  if (kontaktID <= 0) {
    fUi->KontaktFrame->Close();
    return;
  }
  RunStep([&] {
    if (noxGlobals && noxGlobals->VTKontakt)
      noxGlobals->VTKontakt->Sync(CacheCaller(), false);
    fUi->KontaktFrame->Open(kontaktID);
  });
  if (noxGlobals)
    KontaktMerk().CurrentKontaktID = kontaktID;
}

// ---- the box "Kontakt" ---------------------------------------------------------------------------

void TKonzernKontaktFrame::RolleWaehlen(noxKonzernFormDisplayMode level, int wert)
{
  if (int* modus = KontaktMerkModus(level))
    *modus = wert;
  fMerkModus = wert;
  UpdateActions();
}

void TKonzernKontaktFrame::MerkenButtonClick()
{
  const int row = fUi->KontaktGrid->currentRow();
  if (!EbeneMitKontakten() || row < 0 || !noxGlobals)
    return;
  // a newly remembered contact is confirmed again before its first assignment
  TKontaktZuordnenDialog::WiederAnzeigen();
  KontaktMerk().MerkKontaktID = CurrentKontaktID();
  KontaktMerk().MerkKontakt = fUi->KontaktGrid->item(row, 0)->text();
  UpdateActions();
  Q_EMIT ListeFokussieren();
}

void TKonzernKontaktFrame::HinzufuegenButtonClick()
{
  // closed without a choice, the menu leaves the level's last role in force
  if (QMenu* menu = RollenMenu(fEbene))
    menu->exec(fUi->HinzufuegenButton->mapToGlobal(QPoint(0, fUi->HinzufuegenButton->height())));
  // The menu's exec returns after the handler of the chosen entry has run, so Zuordnen already
  // sees the new role. If the menu was closed and the level has no earlier role, Zuordnen ends
  // without assigning.
  Zuordnen();
}

void TKonzernKontaktFrame::WiederholenButtonClick()
{
  Zuordnen();
}

void TKonzernKontaktFrame::Zuordnen()
{
  if (!EbeneMitKontakten() || DatensatzID() < 0 || !noxGlobals || KontaktMerk().MerkKontaktID <= 0)
    return;
  const int* modus = KontaktMerkModus(fEbene);
  if (!modus || *modus <= 0)
    return;
  if (!TKontaktZuordnenDialog::Bestaetigen(this))
    return;
  // A role number that is set but has no entry for this level ends in a message, before anything
  // is assigned.
  const TKonzernKontaktRolle* rolle = KonzernKontaktRolle(fEbene, *modus);
  if (!rolle) {
    noxFormServices().ShowMessage(QStringLiteral("Der Kontakt konnte nicht hinzugefügt werden.\n"
                                                 "Bitte wenden Sie sich an unser Support-Team unter ")
                                  + SupportMailAddress());
    return;
  }
  const int kontaktID = KontaktMerk().MerkKontaktID;
  if (!RunStep([&] { KonzernKontaktZuordnen(*rolle, kontaktID, DatensatzID()); }))
    return;
  NachAenderung(kontaktID);
  Q_EMIT ListeFokussieren();
}

void TKonzernKontaktFrame::NeuaufnahmeButtonClick()
{
  Bearbeiten(0);
}

void TKonzernKontaktFrame::BearbeitenButtonClick()
{
  if (const int kontaktID = CurrentKontaktID(); kontaktID > 0)
    Bearbeiten(kontaktID);
}

// A contact that several records use is edited for all of them only when the user says so; the
// alternative is a new contact for this record.
void TKonzernKontaktFrame::Bearbeiten(int kontaktID)
{
  if (!EbeneMitKontakten() || DatensatzID() < 0)
    return;
  int id = kontaktID;
  noxBearbeitungsModus modus = id > 0 ? bmBearbeitung : bmNeuaufnahme;
  // Cancelling leaves the step by a plain return, which is not a failure of the step; this flag
  // tells a cancelled dialog from a saved contact.
  bool gespeichert = false;
  const bool gelaufen = RunStep([&] {
    if (id > 0) {
      const TnoxAntwort antwort = TKontaktBearbeitenNeuDialog::Frage(id, this);
      if (antwort == TnoxAntwort::Abbrechen)
        return;
      // "Nein" turns the edit into a new contact: called with 12, the editor opens with 0 and
      // bmNeuaufnahme, and contact 12 is not opened for editing.
      if (antwort == TnoxAntwort::Nein) {
        id = 0;
        modus = bmNeuaufnahme;
      }
    }
    TKontaktDatenFormV2 editor(this);
    editor.SetDisplayMode(fEbene);
    if (!editor.ShowMe(id, modus, QString(), DatensatzID()))
      return;
    // the contact panel reads the copy: it shows the contact as just saved
    if (noxGlobals && noxGlobals->VTKontakt)
      noxGlobals->VTKontakt->Sync(
          CacheCaller() + (modus == bmNeuaufnahme ? QStringLiteral(".Neuaufnahme") : QStringLiteral(".Bearbeiten")),
          true);
    gespeichert = true;
  });
  if (!gelaufen || !gespeichert)
    return;
  Q_EMIT ListeFokussieren();
  NachAenderung(id);
}

void TKonzernKontaktFrame::LoeschenButtonClick()
{
  const int kontaktID = CurrentKontaktID();
  // Removal exists at chain level only, matching the enabling in UpdateActions.
  if (fEbene != kfdmKonzern || fKonzernID < 0 || kontaktID <= 0)
    return;
  if (!RunStep([&] { KonzernKontaktEntfernen(fKonzernID, kontaktID); }))
    return;
  NachAenderung(kontaktID);
  fUi->KontaktGrid->setFocus();
}

// The list shows the change, on the contact concerned when it is still listed; then the host
// shows it in its details, lists and panels.
void TKonzernKontaktFrame::NachAenderung(int kontaktID)
{
  // A hidden page is only marked as outdated and is read when it becomes active. The visible list
  // is filled before the signal, so a host that answers with SetRecord for the same record keeps
  // the contact selected here.
  if (fSeiteAktiv)
    Fill(kontaktID);
  else
    fGefuellt = false;
  UpdateActions();
  Q_EMIT KontakteGeaendert();
}
