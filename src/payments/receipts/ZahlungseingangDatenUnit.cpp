/*
 * Runs the dialog in which one incoming payment is entered or edited and its amount is spread over
 * open items. On showing, Oeffnen fills the fields and LoadOPList reads the items into fListe,
 * which holds the working state; the tree is just a drawing of it made by AnsichtFuellen. User
 * actions change items in fListe, redraw the view and then recompute the rest as amount minus
 * allocated sums. On saving, BeforePost checks the stored figures, PostDetails books the
 * allocation and AfterPost reports what could not be printed. ControlsIgnoreChange is raised while
 * code changes controls, so that handlers testing it do not take this for user input.
 */
#include "payments/receipts/ZahlungseingangDatenUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"
#include "payments/receipts/ZEZuweisenUnit.h"
#include "payments/receipts/ZahlungseingangPinsUnit.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_ZahlungseingangDatenForm.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

const QString TZahlungseingangDatenForm::kRestsummeReichtNicht =
    QStringLiteral("Zur Verfügung stehende Restsumme reicht nicht für den kompletten Ausgleich!\r\n"
                   "Bitte entsprechend anpassen!");
const QString TZahlungseingangDatenForm::kBetragZurueckgesetzt =
    QStringLiteral("Summe der abgeleiteten Zahlungen ist größer als der eingegebene Betrag.\r\n"
                   "Betrag wird zurückgesetzt.");
// Ends with a line break because AfterPost appends the failed notices directly, one per line.
const QString TZahlungseingangDatenForm::kMitteilungenFehlen =
    QStringLiteral("Die Zahlungen sind gebucht, aber diese Verzugszinsmitteilungen konnten nicht in die Druckliste "
                   "übernommen werden:\n");

namespace {

// Shared by the rows and the legend labels, so a changed colour shows up in both places.
const TZEZeilenFarben kZEDatenFarben{QColor(128, 0, 0), QColor(240, 185, 185), QColor(185, 240, 185),
                                     QColor(217, 217, 240), QColor(240, 240, 217)};

// Data role on column 0 that holds a row's EinsatzID. It ties a tree row to its item in fListe
// even when the visible text of that column is replaced by a mark.
constexpr int kZEDatenEinsatzRolle = Qt::UserRole + 1;

// Paints a legend label through a style sheet. QColor::name gives the hex form, so QColor(240,
// 185, 185) becomes #f0b9b9.
void Farbfeld(QLabel* label, const QColor& farbe)
{
  label->setAutoFillBackground(true);
  label->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(farbe.name()));
}

} // namespace

// noxGlobals must already be set when the form is built, because the item list takes it by
// dereference in the initialiser list.
TZahlungseingangDatenForm::TZahlungseingangDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::ZahlungseingangDatenPanel>()), fListe(*noxGlobals)
{
  setObjectName(QStringLiteral("ZahlungseingangDatenForm"));
  fUi->setupUi(ContentPanel());
  // The shared window setup gets the form's widgets and the three callbacks in one structure; the
  // actions it returns in fAktionen are later enabled or disabled by AktionenAktualisieren.
  TZEFensterTeile teile = ZEFensterTeile(*fUi);
  teile.Betreiber = fUi->BetreiberIDComboBox;
  teile.Ausgleichen = [this](noxZuweisungsmodus modus) { OPsAusgleichen(modus); };
  teile.Ausbuchen = [this] { AusbuchenUmschalten(); };
  teile.SpalteGeklickt = [this](int spalte) { SpalteGeklickt(spalte); };
  fAktionen = ZEFensterEinrichten(this, teile);

  // The save locks the receipt's own row, so the dialog reads the table; kind, bank and the
  // statement line come as the receipt views show them.
  QuerySQL = QStringLiteral(
      "SELECT Zahlungseingang.*, "
      "(SELECT za.ZahlungseingangArt FROM ZahlungseingangArt za "
      " WHERE za.ZahlungseingangArtID = Zahlungseingang.ZahlungseingangArtID) AS ZahlungseingangArt, "
      "(SELECT vb.Verleihbank FROM Verleihbank vb WHERE vb.VerleihbankID = Zahlungseingang.VerleihbankID) "
      " AS Verleihbank, "
      "COALESCE((SELECT min(u.UmsatzID) FROM Umsatz u WHERE u.ZahlungseingangID = Zahlungseingang.ZahlungseingangID "
      " AND Zahlungseingang.ZahlungseingangID > 0), 0) AS UmsatzID, "
      "COALESCE((SELECT min(p.ZahlungID) FROM Zahlung p "
      " WHERE p.ZahlungseingangID = Zahlungseingang.ZahlungseingangID), 0) AS ZahlungID "
      "FROM Zahlungseingang WHERE ZahlungseingangID = :ID");
  // Columns that QuerySQL derives by subquery, such as Verleihbank, UmsatzID and ZahlungID, are
  // absent from the insert and the update; these write the receipt's own fields.
  InsertSQL = QStringLiteral(
      "INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Verwendungszweck, Betrag, Belegdatum, Restbetrag, "
      "Belegnummer, ZahlungseingangArtID) VALUES (:BetreiberID, :VerleihbankID, :Verwendungszweck, :Betrag, "
      ":Belegdatum, :Restbetrag, :Belegnummer, :ZahlungseingangArtID)");
  ModifySQL = QStringLiteral(
      "UPDATE Zahlungseingang SET BetreiberID = :BetreiberID, VerleihbankID = :VerleihbankID, "
      "Verwendungszweck = :Verwendungszweck, Betrag = :Betrag, Belegdatum = :Belegdatum, Restbetrag = :Restbetrag, "
      "Belegnummer = :Belegnummer, ZahlungseingangArtID = :ZahlungseingangArtID "
      "WHERE ZahlungseingangID = :OLD_ZahlungseingangID");
  SetTablename(QStringLiteral("Zahlungseingang"));

  fUi->VerleihbankIDComboBox->SetListSQL(kZEVerleihbankListeSQL);
  fUi->VerleihIDComboBox->SetListSQL(
      QStringLiteral("SELECT VerleihID ID, VKurzname Bezeichnung FROM Verleih ORDER BY VKurzname"));
  fUi->VerleihIDComboBox->SetShowNoSelection(true);

  fUi->AnzeigeFilterComboBox->setCurrentIndex(2);

  OKButton()->setText(QStringLiteral("&OK, Schließen"));
  fUi->OKNeuButton->hide();

  fMarkiereEinzelnAction =
      ZEAktion(this, QStringLiteral("markierte (Strg+M)"), Qt::CTRL | Qt::Key_M, fUi->MarkiereEinzelnButton);
  fMarkiereAlleAction = ZEAktion(this, QStringLiteral("alle (Strg+A)"), Qt::CTRL | Qt::Key_A, fUi->MarkiereAlleButton);
  fMarkiereKeinenAction =
      ZEAktion(this, QStringLiteral("keinen (Strg+K)"), Qt::CTRL | Qt::Key_K, fUi->MarkiereKeinenButton);
  fMarkiereInvertiertAction =
      ZEAktion(this, QStringLiteral("invertiert"), Qt::CTRL | Qt::Key_I, fUi->MarkiereInvertiertButton);
  // the mode-2 button and the marking group stay hidden; their keys work
  fUi->KomplettMVZButton->hide();
  fUi->MarkierenGroupBox->hide();

  connect(fMarkiereEinzelnAction, &QAction::triggered, this, [this] { MarkiereEinzeln(); });
  connect(fMarkiereAlleAction, &QAction::triggered, this, [this] { MarkiereAlle(); });
  connect(fMarkiereKeinenAction, &QAction::triggered, this, [this] { MarkiereKeinen(); });
  connect(fMarkiereInvertiertAction, &QAction::triggered, this, [this] { MarkiereInvertiert(); });

  QTreeWidget* view = fUi->OPListView;
  view->installEventFilter(this);
  // Remembers the current row's EinsatzID so that AnsichtFuellen can select it again after a
  // rebuild. The early return matters: without it, clearing and refilling the tree could overwrite
  // LastSelected with another row.
  connect(view, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (ControlsIgnoreChange)
      return;
    if (QTreeWidgetItem* item = fUi->OPListView->currentItem()) {
      LastSelected = item->data(0, kZEDatenEinsatzRolle).toInt();
      InfoPanelsZeigen(fListe.Finden(LastSelected), LastSelected, BetreiberID());
    }
    SummenAktualisieren();
  });

  // QComboBox::activated reports choices made by the user, not setCurrentIndex, so presetting the
  // filter in code does not trigger a load.
  connect(fUi->AnzeigeFilterComboBox, &QComboBox::activated, this, [this](int index) { AnzeigeFilterGewaehlt(index); });
  connect(fUi->VerwendungszweckReButton, &QPushButton::clicked, this, [this] { LoadOPList(); });
  connect(fUi->BetragSucheButton, &QPushButton::clicked, this, [this] { LoadOPList(); });
  connect(fUi->RueckueberweisenButton, &QPushButton::clicked, this, [this] { RueckueberweisenClick(); });
  connect(fUi->OriginalButton, &QPushButton::clicked, this, [this] { OriginalClick(); });
  connect(fUi->BankSpeedButton, &QToolButton::toggled, this, [this](bool pressed) { BankPin(pressed); });
  connect(fUi->BelegnummerSpeedButton, &QToolButton::toggled, this, [this](bool pressed) { BelegnummerPin(pressed); });
  fUi->BetreiberIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      BetreiberGeaendert();
  };
  // A different choice here needs no database access: the items are already in fListe, and Ansicht
  // merely picks others from them.
  connect(fUi->VerleihIDComboBox, &QComboBox::activated, this, [this] {
    if (!ControlsIgnoreChange)
      AnsichtFuellen();
  });
  fUi->BetragEdit->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      BetragVerlassen();
  };
  // Qt emits editingFinished on Enter and again when the focus leaves. Clearing the modified flag
  // first makes one edit lead to one recalculation, and setText from code clears the flag as well.
  connect(fUi->BetragstoleranzEdit, &QLineEdit::editingFinished, this, [this] {
    if (!ControlsIgnoreChange && fUi->BetragstoleranzEdit->isModified()) {
      fUi->BetragstoleranzEdit->setModified(false);
      BetragVerlassen();
    }
  });

  // the posting is not connected yet: OK first checks whether an allocation is waiting
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });

  Farbfeld(fUi->AltFarbeLabel, kZEDatenFarben.Alt);
  Farbfeld(fUi->AktuellFarbeLabel, kZEDatenFarben.Zugewiesen);
  Farbfeld(fUi->ZweckFarbeLabel, kZEDatenFarben.Zweck);
  Farbfeld(fUi->BetragFarbeLabel, kZEDatenFarben.Betrag);
  InitBasisForm();
}

TZahlungseingangDatenForm::~TZahlungseingangDatenForm() = default;

// ---- accessors ------------------------------------------------------------------------------------

QTreeWidget* TZahlungseingangDatenForm::OPListView() const
{
  return fUi->OPListView;
}
TnoxComboBox* TZahlungseingangDatenForm::BetreiberIDComboBox() const
{
  return fUi->BetreiberIDComboBox;
}
TnoxComboBox* TZahlungseingangDatenForm::VerleihbankIDComboBox() const
{
  return fUi->VerleihbankIDComboBox;
}
TnoxComboBox* TZahlungseingangDatenForm::VerleihIDComboBox() const
{
  return fUi->VerleihIDComboBox;
}
TnoxComboBox* TZahlungseingangDatenForm::ZahlungseingangartIDComboBox() const
{
  return fUi->ZahlungseingangartIDComboBox;
}
TnoxEdit* TZahlungseingangDatenForm::BetragEdit() const
{
  return fUi->BetragEdit;
}
TnoxEdit* TZahlungseingangDatenForm::RestbetragEdit() const
{
  return fUi->RestbetragEdit;
}
TnoxEdit* TZahlungseingangDatenForm::BelegnummerEdit() const
{
  return fUi->BelegnummerEdit;
}
TnoxMemo* TZahlungseingangDatenForm::VerwendungszweckMemo() const
{
  return fUi->VerwendungszweckMemo;
}
QLineEdit* TZahlungseingangDatenForm::BetragstoleranzEdit() const
{
  return fUi->BetragstoleranzEdit;
}
QComboBox* TZahlungseingangDatenForm::AnzeigeFilterComboBox() const
{
  return fUi->AnzeigeFilterComboBox;
}
QCheckBox* TZahlungseingangDatenForm::DirektCheckBox() const
{
  return fUi->DirektCheckBox;
}
QCheckBox* TZahlungseingangDatenForm::VZCheckBox() const
{
  return fUi->VZCheckBox;
}
QToolButton* TZahlungseingangDatenForm::BankSpeedButton() const
{
  return fUi->BankSpeedButton;
}
QToolButton* TZahlungseingangDatenForm::BelegnummerSpeedButton() const
{
  return fUi->BelegnummerSpeedButton;
}
QPushButton* TZahlungseingangDatenForm::RueckueberweisenButton() const
{
  return fUi->RueckueberweisenButton;
}
QPushButton* TZahlungseingangDatenForm::OriginalButton() const
{
  return fUi->OriginalButton;
}
QPushButton* TZahlungseingangDatenForm::VerwendungszweckReButton() const
{
  return fUi->VerwendungszweckReButton;
}
QPushButton* TZahlungseingangDatenForm::BetragSucheButton() const
{
  return fUi->BetragSucheButton;
}
QLabel* TZahlungseingangDatenForm::OriginalLabel() const
{
  return fUi->OriginalLabel;
}
QLabel* TZahlungseingangDatenForm::ImportiertLabel() const
{
  return fUi->ImportiertLabel;
}
QLabel* TZahlungseingangDatenForm::MarkSummeLabel() const
{
  return fUi->MarkSummeLabel;
}
TDatumFrameV2* TZahlungseingangDatenForm::DatumFrame() const
{
  return fUi->DatumFrame;
}

// Limited to the VerleihID chosen in the combo box, as the view is.
std::vector<t_OP*> TZahlungseingangDatenForm::Auszubuchen() const
{
  return fListe.Auszubuchen(VerleihID());
}

// Gives 0 for a new receipt until the insert has produced a key. PostDetails depends on the NewID
// branch, since it needs the key while the form is still in new-entry mode.
int TZahlungseingangDatenForm::ZahlungseingangID() const
{
  // inside the save the inserted key is known before the dialog takes it over
  if (NewID() > 0)
    return NewID();
  return Modus() == bmBearbeitung ? ID() : 0;
}

int TZahlungseingangDatenForm::VerleihbankID() const
{
  return fUi->VerleihbankIDComboBox->ItemKey();
}

QString TZahlungseingangDatenForm::Verwendungszweck() const
{
  return fUi->VerwendungszweckMemo->toPlainText();
}

QDate TZahlungseingangDatenForm::Belegdatum() const
{
  return fUi->DatumFrame->Belegdatum();
}

TnoxBetrag TZahlungseingangDatenForm::Betragstoleranz() const
{
  return TextToBetrag(fUi->BetragstoleranzEdit->text().trimmed());
}

int TZahlungseingangDatenForm::BetreiberID() const
{
  return fUi->BetreiberIDComboBox->ItemKey();
}

void TZahlungseingangDatenForm::SetBetreiberID(int id)
{
  fUi->BetreiberIDComboBox->SetItemKey(id);
}

int TZahlungseingangDatenForm::VerleihID() const
{
  return fUi->VerleihIDComboBox->ItemKey();
}

TnoxBetrag TZahlungseingangDatenForm::Betrag() const
{
  return TextToBetrag(fUi->BetragEdit->text());
}

void TZahlungseingangDatenForm::SetBetrag(const TnoxBetrag& betrag)
{
  BetragAnzeigen(fUi->BetragEdit, betrag);
}

// The parts are parsed from fTBNr on every call, here and in the two methods below, so there is no
// second copy to keep in step when fTBNr changes.
int TZahlungseingangDatenForm::TBNr() const
{
  return ZETBTeileLesen(fTBNr, QDate::currentDate().year()).TBNr;
}

int TZahlungseingangDatenForm::TBWoche() const
{
  return ZETBTeileLesen(fTBNr, QDate::currentDate().year()).TBWoche;
}

int TZahlungseingangDatenForm::TBJahr() const
{
  return ZETBTeileLesen(fTBNr, QDate::currentDate().year()).TBJahr;
}

// Looks at the rows of the current view, so a mark on an item hidden by the VerleihID choice does
// not count.
bool TZahlungseingangDatenForm::Selektiert() const
{
  const std::vector<t_OP*> rows = Ansicht();
  return std::any_of(rows.begin(), rows.end(), [](const t_OP* op) { return op->selektiert; });
}

// Tells whether saving would have anything to book besides the receipt row. Both item lists are
// searched in full, without the VerleihID restriction that applies to Auszubuchen.
bool TZahlungseingangDatenForm::ZuweisungZuBuchen() const
{
  // Items in this list count as soon as an amount, new interest or a write-off is set on them.
  for (const auto& op : fListe.AktuellList())
    if (op->dieseZahlung != TnoxBetrag() || op->VZneu != TnoxBetrag() || op->auszubuchen)
      return true;
  // Items paid earlier already carry an amount, so the test is for a difference: alteZahlung
  // 100.00 with dieseZahlung 100.00 is nothing to book, while dieseZahlung 80.00 is.
  for (const auto& op : fListe.AltList())
    if (op->dieseZahlung != op->alteZahlung || op->VZneu != TnoxBetrag() || op->auszubuchen)
      return true;
  if (!Auszubuchen().empty())
    return true;
  // a moved document date moves the earlier payments with it
  return Modus() == bmBearbeitung && !fListe.AltList().empty() && Belegdatum() != fMerkBelegdatum;
}

// Comes from the loaded record, not from the edit field, so it keeps the stored figure while the
// user types. BetragVerlassen falls back to it and BeforePost compares against it.
TnoxBetrag TZahlungseingangDatenForm::GespeicherterBetrag() const
{
  return TnoxBetrag::FromVariant(Record().value(QStringLiteral("Betrag")));
}

TnoxBetrag TZahlungseingangDatenForm::GespeicherterRestbetrag() const
{
  return TnoxBetrag::FromVariant(Record().value(QStringLiteral("Restbetrag")));
}

// The pointers lead to the items kept by fListe, so setting selektiert or dieseZahlung through
// them changes the list itself and shows up at the next call. Row i of the tree corresponds to
// element i here.
std::vector<t_OP*> TZahlungseingangDatenForm::Ansicht() const
{
  return fListe.Ansicht(VerleihID());
}

void TZahlungseingangDatenForm::BetragAnzeigen(QLineEdit* edit, const TnoxBetrag& betrag)
{
  edit->setText(ZEBetragText(betrag));
}

// ---- opening --------------------------------------------------------------------------------------

void TZahlungseingangDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Opening again at that point would reset the user's entries.
  if (event->spontaneous())
    return;
  // Must be set before Oeffnen toggles the pin buttons: BankPin and BelegnummerPin return early
  // while it is true, so restoring a pin is not handled as a click on it.
  ControlsIgnoreChange = true;
  // If opening fails, allocation, action update and focus are skipped, because they rely on a
  // loaded item list.
  const bool ok = RunStep([this] { Oeffnen(); });
  ControlsIgnoreChange = false;
  if (!ok)
    return;
  if (Modus() == bmNeuaufnahme) {
    // a handed-over booking number is allocated at once
    if (!Hervorgehoben().isEmpty() || Selektiert())
      OPsAusgleichen(noxZuweisungsmodus::zmKomplettMVZ);
  }
  AktionenAktualisieren();
  Fokussieren();
}

// Works in layers whose order counts: remembered values first, then the values of the chosen mode,
// and last the locks for a receipt with a statement line. Later layers overrule earlier ones.
void TZahlungseingangDatenForm::Oeffnen()
{
  // A reference to the values remembered for this session object. AfterPost stores the tolerance
  // there, and the next opening picks it up here.
  TZahlungseingangMerk& merk = ZahlungseingangMerker.For(*noxGlobals);
  fUi->DatumFrame->setAutoFillBackground(true);
  fUi->DirektCheckBox->setChecked(true);
  fUi->VZCheckBox->setChecked(true);
  BetragAnzeigen(fUi->BetragstoleranzEdit, merk.MerkBetragstoleranz);
  // Has to be set together with the combo index below, because that call does not reach
  // AnzeigeFilterGewaehlt. The two must stand for the same filter entry.
  fAnzeigeFilter = kZEAnzeigeFilterStart;
  fUi->AnzeigeFilterComboBox->setCurrentIndex(2);
  fListe.AktuellVerwerfen();

  // A pinned bank is preset and its box is locked. The edit branch further down undoes this for an
  // existing receipt.
  if (merk.MerkBankID > 0) {
    fUi->BankSpeedButton->setChecked(true);
    fUi->VerleihbankIDComboBox->SetItemKey(merk.MerkBankID);
    fUi->VerleihbankIDComboBox->setEnabled(false);
  }
  if (!merk.MerkBelegnummer.trimmed().isEmpty()) {
    fUi->BelegnummerSpeedButton->setChecked(true);
    fUi->BelegnummerEdit->setText(merk.MerkBelegnummer);
    fUi->BelegnummerEdit->setEnabled(false);
  }
  if (Modus() == bmNeuaufnahme)
    fUi->ZahlungseingangartIDComboBox->SetItemKey(1);

  // QuerySQL delivers 0 when no statement line belongs to the receipt. That value decides whether
  // the original amount is offered and whether bank, date and amount are locked.
  const int umsatzID = Record().value(QStringLiteral("UmsatzID")).toInt();
  if (umsatzID >= 1) {
    FOriginalUmsatzBetrag = TnoxBetrag::FromVariant(
        ExecSQLRow(*noxGlobals, QStringLiteral("SELECT Betrag FROM Umsatz WHERE UmsatzID = ?"), {umsatzID}).value(0));
    fUi->OriginalLabel->setText(
        QStringLiteral("Original: ")
        + TnoxValueText::FormatNumber(QStringLiteral("#,##0.00"), FOriginalUmsatzBetrag.ToDezimal()));
    // The label appears when the saved amount has moved away from the statement line: with 100.00
    // on the statement and 70.00 saved it shows the original 100.00, with equal amounts it stays
    // hidden.
    fUi->OriginalLabel->setVisible(GespeicherterBetrag() != FOriginalUmsatzBetrag);
    // Sending money back makes sense while part of the receipt is unallocated, so a stored rest of
    // zero hides the button.
    fUi->RueckueberweisenButton->setVisible(GespeicherterRestbetrag() > TnoxBetrag());
    fUi->RueckueberweisenButton->setEnabled(GespeicherterRestbetrag() > TnoxBetrag());
  } else {
    FOriginalUmsatzBetrag = TnoxBetrag();
    fUi->OriginalLabel->hide();
    fUi->RueckueberweisenButton->hide();
  }
  // isVisibleTo asks whether the label would show if the form did, so the answer does not depend
  // on whether the window is already on screen. isVisible would be false under a hidden parent.
  fUi->OriginalButton->setVisible(fUi->OriginalLabel->isVisibleTo(this));
  // an imported receipt keeps the bank, amount and date of its statement line
  fUi->ImportiertLabel->setVisible(umsatzID != 0);

  if (Modus() == bmBearbeitung) {
    // The date as loaded is kept beside the editable one. ZuweisungZuBuchen compares the two, and
    // PostDetails hands both to the posting.
    fMerkBelegdatum = Record().value(QStringLiteral("Belegdatum")).toDate();
    fUi->DatumFrame->Init(bmBearbeitung, fMerkBelegdatum, palette().color(QPalette::Button), true);
    // An existing receipt shows its own bank and number, so the pins restored above are released
    // and their values overwritten. As the pin handlers are muted here, the remembered values
    // survive for the next new receipt.
    fUi->BankSpeedButton->setChecked(false);
    fUi->BelegnummerSpeedButton->setChecked(false);
    fUi->BelegnummerEdit->setText(Record().value(QStringLiteral("Belegnummer")).toString());
    fUi->VerleihbankIDComboBox->SetItemKey(Record().value(QStringLiteral("VerleihbankID")).toInt());
    fUi->ZahlungseingangartIDComboBox->SetItemKey(Record().value(QStringLiteral("ZahlungseingangArtID")).toInt());
    fUi->VerleihbankIDComboBox->setEnabled(true);
    fUi->BelegnummerEdit->setEnabled(true);
    // payments of this receipt in a closed payment period lock the date
    const int gesperrt =
        ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung JOIN Fibu ON Zahlung.ZahlungID = Fibu.BelegID "
                               "AND Fibu.GruppeID = ? WHERE Zahlung.ZahlungseingangID = ? "
                               "AND Fibu.Buchungsdatum < (SELECT MinBuchungsdatumZahlung FROM DB)"),
                {noxCode(noxFibuGruppe::Zahlung), ID()});
    if (gesperrt != 0)
      fUi->DatumFrame->SetBelegdatumGesperrt(true);
    // Has to run before the check below, which needs the receipt's earlier payments in AltList.
    LoadOPList();
    // Once payments exist for a known operator, the operator can no longer be changed. A receipt
    // with payments but no operator keeps the box open so that one can still be chosen.
    if (!fListe.AltList().empty() && BetreiberID() > 0)
      fUi->BetreiberIDComboBox->setEnabled(false);
  } else if (Modus() == bmNeuaufnahme) {
    fMerkBelegdatum = QDate();
    fUi->DatumFrame->Init(bmNeuaufnahme, GetServerDate(*noxGlobals), palette().color(QPalette::Button), true);
    // With a booking number handed over, bank, operator and amount come from that booking.
    // Otherwise the form starts with an empty allocation.
    if (!fTBNr.trimmed().isEmpty())
      NeuMitTBNr();
    else {
      // a pinned bank stays
      if (GetVerleihCount(*noxGlobals) < 2 && ZahlungseingangMerker.For(*noxGlobals).MerkBankID < 1)
        fUi->VerleihbankIDComboBox->SetItemKey(GetZEBankID(*noxGlobals, ActiveFirmaID(*noxGlobals)));
      LoadOPList();
    }
  }
  // Must follow the mode branches: the edit branch enables the bank box again, so setting this
  // lock any earlier would lose it.
  if (umsatzID != 0) {
    fUi->DatumFrame->SetBelegdatumGesperrt(true);
    fUi->VerleihbankIDComboBox->setEnabled(false);
    fUi->BankSpeedButton->setEnabled(false);
    fUi->BetragEdit->setEnabled(false);
  }
  RestbetragAktualisieren();
}

// Prepares a new receipt from a booking number: finds the booking's operator and bank, loads the
// operator's items, then marks the matching item and proposes its full rest as the amount.
// showEvent sees the mark and runs the allocation.
void TZahlungseingangDatenForm::NeuMitTBNr()
{
  const TZETBTeile teile = ZETBTeileLesen(fTBNr, QDate::currentDate().year());
  QString sql = QStringLiteral("SELECT EinsatzID, BetreiberID, Restbetrag, VerleihID, ZEBankID FROM qryEinsatz "
                               "WHERE TBNr = ? AND TBJahr = ?");
  QVariantList params{teile.TBNr, teile.TBJahr};
  // The week narrows the search when the number contains one. Without it several rows can match,
  // and the sort order makes the lowest week and then the lowest EinsatzID win.
  if (teile.TBWoche > 0) {
    sql += QStringLiteral(" AND TBWoche = ?");
    params.append(teile.TBWoche);
  }
  QSqlQuery query = noxGlobals->Run(sql + QStringLiteral(" ORDER BY TBWoche, EinsatzID"), params);
  // When nothing matches, the three members keep their former values and are used as they are
  // below.
  if (query.next()) {
    FBetreiberID = query.value(QStringLiteral("BetreiberID")).toInt();
    FVerleihID = query.value(QStringLiteral("VerleihID")).toInt();
    FZEBankID = query.value(QStringLiteral("ZEBankID")).toInt();
  }
  fUi->BetreiberIDComboBox->SetItemKey(FBetreiberID);
  const int merkBank = ZahlungseingangMerker.For(*noxGlobals).MerkBankID;
  // A pinned bank takes precedence over the bank of the booking.
  fUi->VerleihbankIDComboBox->SetItemKey(merkBank >= 1 ? merkBank : FZEBankID);
  // The operator must be set before this call, since LoadOPList passes the combo box's key on as a
  // search parameter.
  LoadOPList();
  for (t_OP* op : Ansicht()) {
    if (op->TBNr != teile.TBNr || op->TBJahr != teile.TBJahr)
      continue;
    if (teile.TBWoche > 0 && op->TBWoche != teile.TBWoche)
      continue;
    op->selektiert = true;
    // Read once, before dieseZahlung is changed, so that the receipt amount and the allocation get
    // the same figure: an open rest of 250.00 gives an amount of 250.00 and a payment of 250.00.
    const TnoxBetrag rest = op->Restbetrag();
    SetBetrag(rest);
    BetragAnzeigen(fUi->RestbetragEdit, TnoxBetrag());
    op->dieseZahlung = rest;
    // One item is enough; further rows with the same number stay unmarked, and the amount covers
    // the first match alone.
    break;
  }
  AnsichtFuellen();
}

// Puts the cursor on the first field that still needs input, from date through bank, number and
// operator to the amount. With date and bank pinned it starts at the number; once those are
// settled and an amount is present, it goes to the item list.
void TZahlungseingangDatenForm::Fokussieren()
{
  QWidget* ziel = nullptr;
  if (!fUi->DatumFrame->BelegdatumGepinnt() && !fUi->DatumFrame->BelegdatumGesperrt())
    ziel = fUi->DatumFrame;
  else if (!fUi->BankSpeedButton->isChecked() && fUi->VerleihbankIDComboBox->isEnabled())
    ziel = fUi->VerleihbankIDComboBox;
  else if (!fUi->BelegnummerSpeedButton->isChecked() && fUi->BelegnummerEdit->isEnabled())
    ziel = fUi->BelegnummerEdit;
  else if (BetreiberID() <= 0 && fUi->BetreiberIDComboBox->isEnabled())
    ziel = fUi->BetreiberIDComboBox;
  else if (!fUi->BetragEdit->text().isEmpty())
    ziel = fUi->OPListView;
  else
    ziel = fUi->BetragEdit;
  ziel->setFocus();
}

// ---- lists ----------------------------------------------------------------------------------------

void TZahlungseingangDatenForm::LoadOPList()
{
  // Gathers the search values from the form and reloads fListe. The result of the step is not
  // tested, so the view is redrawn afterwards from whatever the list then holds.
  RunStep([this] {
    TZELadeParameter p;
    p.ZahlungseingangID = Modus() == bmBearbeitung ? ID() : 0;
    p.Verwendungszweck = Verwendungszweck();
    // The stored rest is passed, not the one on screen, so an unsaved allocation does not
    // influence the search.
    p.GespeicherterRestbetrag = GespeicherterRestbetrag();
    p.Betragstoleranz = Betragstoleranz();
    p.AnzeigeFilter = fAnzeigeFilter;
    p.BetreiberID = BetreiberID();
    fUi->OPListView->clear();
    fListe.LoadOPList(p);
  });
  AnsichtFuellen();
}

QColor TZahlungseingangDatenForm::Zeilenfarbe(const t_OP& op)
{
  return ZEZeilenfarbe(op, kZEDatenFarben);
}

// The row must already exist in the tree, as topLevelItem returns null outside its range. The
// method serves new rows as well as existing ones that are redrawn after a mark.
void TZahlungseingangDatenForm::ZeileSchreiben(int row, const t_OP& op)
{
  QTreeWidgetItem* item = fUi->OPListView->topLevelItem(row);
  item->setData(0, kZEDatenEinsatzRolle, op.EinsatzID);
  const QStringList texte = ZEZeilenTexte(op);

  const QColor farbe = Zeilenfarbe(op);
  for (int spalte = 0; spalte < texte.size(); ++spalte) {
    item->setText(spalte, texte[spalte]);
    if (spalte >= 5 && spalte <= 9)
      item->setTextAlignment(spalte, Qt::AlignRight | Qt::AlignVCenter);
    // An empty brush is set on purpose when there is no colour: on a redrawn row it removes the
    // one from its previous state. The foreground below works the same way, turning white text
    // back to normal.
    item->setBackground(spalte, farbe.isValid() ? QBrush(farbe) : QBrush());
    item->setForeground(spalte, op.selektiert ? QBrush(Qt::white) : QBrush());
  }
}

// Rebuilds the tree from fListe and brings selection, rest and sums up to date. Call it after a
// change to items that may alter their order or membership in the view.
void TZahlungseingangDatenForm::AnsichtFuellen()
{
  ControlsIgnoreChange = true;
  QTreeWidget* view = fUi->OPListView;
  view->clear();
  const std::vector<t_OP*> rows = Ansicht();
  QTreeWidgetItem* auswahl = nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Constructing the item with the tree as parent appends it and gives the tree ownership, so
    // its row number equals i and clear deletes it later.
    auto* item = new QTreeWidgetItem(view);
    ZeileSchreiben(int(i), *rows[i]);
    if (rows[i]->EinsatzID == LastSelected)
      auswahl = item;
  }
  // The order comes from fListe, not from the tree. The header arrow is therefore set by hand to
  // match.
  view->header()->setSortIndicator(int(fListe.SortierteSpalte()),
                                   fListe.Absteigend() ? Qt::DescendingOrder : Qt::AscendingOrder);
  if (auswahl) {
    view->setCurrentItem(auswahl);
    view->scrollToItem(auswahl);
  }
  ControlsIgnoreChange = false;
  // The rest comes first, because SummenAktualisieren ends in AktionenAktualisieren, which reads
  // fRestbetrag.
  RestbetragAktualisieren();
  SummenAktualisieren();
}

// Collects the rows highlighted in the tree. This is separate from the selektiert mark, which
// lives in the item and survives a rebuild of the view.
QSet<int> TZahlungseingangDatenForm::Hervorgehoben() const
{
  QSet<int> ids;
  for (const QTreeWidgetItem* item : fUi->OPListView->selectedItems())
    ids.insert(item->data(0, kZEDatenEinsatzRolle).toInt());
  return ids;
}

// With an amount of 250.00 and 180.00 allocated in the view the rest is 70.00. Member and edit
// field are set together, since some methods read one and some the other.
void TZahlungseingangDatenForm::RestbetragAktualisieren()
{
  fRestbetrag = Betrag() - TZahlungseingangOPListe::Zugewiesen(Ansicht());
  BetragAnzeigen(fUi->RestbetragEdit, fRestbetrag);
}

void TZahlungseingangDatenForm::SummenAktualisieren()
{
  const std::vector<t_OP*> rows = Ansicht();
  const QSet<int> hervorgehoben = Hervorgehoben();
  fMVZSumme = TZahlungseingangOPListe::MVZSumme(rows, hervorgehoben);
  fOVZSumme = TZahlungseingangOPListe::OVZSumme(rows, hervorgehoben);
  fUi->MarkSummeLabel->setText(QStringLiteral("mark. Summe: ") + ZEBetragText(fOVZSumme));
  AktionenAktualisieren();
}

void TZahlungseingangDatenForm::AktionenAktualisieren()
{
  ZEAktionenFreigeben(fAktionen, TZahlungseingangOPListe::Aktionen(Ansicht(), Hervorgehoben(), fRestbetrag));
}

void TZahlungseingangDatenForm::AnzeigeFilterGewaehlt(int index)
{
  // The combo index is used directly as a position in the filter table, so the entries of both
  // must stay in the same order. The check also covers -1, which Qt uses for no choice.
  if (index < 0 || index >= int(ZEAnzeigeFilter().size()))
    return;
  fAnzeigeFilter = ZEAnzeigeFilter()[std::size_t(index)].Statusliste;
  LoadOPList();
}

void TZahlungseingangDatenForm::SpalteGeklickt(int spalte)
{
  // Clamping keeps the cast within the enumeration: a column of -1 becomes 0, and one beyond the
  // last becomes Ausbuchen.
  fListe.SpalteGeklickt(static_cast<TZESpalte>(std::clamp(spalte, 0, int(TZESpalte::Ausbuchen))));
  AnsichtFuellen();
}

// ---- allocation -----------------------------------------------------------------------------------

void TZahlungseingangDatenForm::OPsAusgleichen(noxZuweisungsmodus modus)
{
  // Bedarf works out which marked or highlighted items take part and whether the money suffices.
  // It gets the rest from the text field, so that field must be current before this method is
  // called.
  const TZEBedarf bedarf =
      TZahlungseingangOPListe::Bedarf(Ansicht(), Hervorgehoben(), modus, fUi->VZCheckBox->isChecked(),
                                      TextToBetrag(fUi->RestbetragEdit->text()), Betrag());
  if (bedarf.Beteiligte.empty())
    return;
  // The message does not stop the run; the allocation goes on with what Bedarf determined.
  if (bedarf.Fehlbetrag)
    ShowMessage(kRestsummeReichtNicht);

  // The ids are copied before the allocation touches the list, so the operator dialog below does
  // not depend on the item pointers still being valid.
  std::vector<int> beteiligte;
  for (const t_OP* op : bedarf.Beteiligte)
    beteiligte.push_back(op->EinsatzID);
  TZEZuweisungsLauf lauf;
  lauf.Modus = modus;
  lauf.Direkt = fUi->DirektCheckBox->isChecked();
  lauf.MVZ = fUi->VZCheckBox->isChecked();
  lauf.Belegdatum = Belegdatum();
  // The view is rebuilt just when the allocation reports success; otherwise the rows stay as
  // drawn.
  if (OPsZuweisen(fListe, bedarf, lauf, this))
    AnsichtFuellen();

  // Without an operator on the receipt, the user is offered those of the items involved.
  // Cancelling leaves the operator empty and keeps the allocation.
  if (BetreiberID() <= 0) {
    TZEBetreiberUebernehmenFormV2 uebernehmen(this);
    for (int einsatzID : beteiligte)
      uebernehmen.AddEinsatzID(einsatzID);
    if (uebernehmen.exec() == QDialog::Accepted && uebernehmen.SelectedBetreiberID() > 0) {
      // Keeps BetreiberGeaendert from answering this assignment; it would put the allocation just
      // made back into the open lists.
      ControlsIgnoreChange = true;
      SetBetreiberID(uebernehmen.SelectedBetreiberID());
      ControlsIgnoreChange = false;
    }
  }
  fUi->OPListView->setFocus();
  AktionenAktualisieren();
}

void TZahlungseingangDatenForm::BetreiberGeaendert()
{
  // what was allocated belongs to the former operator's items: it goes back to the open lists
  fListe.AktuellVerwerfen();
  LoadOPList();
}

void TZahlungseingangDatenForm::BetragVerlassen()
{
  if (Betrag() - TZahlungseingangOPListe::Zugewiesen(Ansicht()) < TnoxBetrag()) {
    ShowMessage(kBetragZurueckgesetzt);
    SetBetrag(GespeicherterBetrag());
  }
  RestbetragAktualisieren();
  AktionenAktualisieren();
}

// ---- marks and write-off --------------------------------------------------------------------------

void TZahlungseingangDatenForm::MarkiereEinzeln()
{
  // Adds marks to the highlighted rows and leaves earlier marks on other rows alone. The affected
  // ids go to MarkierungZeigen, which redraws without reordering.
  const QSet<int> hervorgehoben = Hervorgehoben();
  QSet<int> geaendert;
  for (t_OP* op : Ansicht())
    if (hervorgehoben.contains(op->EinsatzID)) {
      op->selektiert = true;
      geaendert.insert(op->EinsatzID);
    }
  MarkierungZeigen(geaendert);
}

void TZahlungseingangDatenForm::MarkiereAlle()
{
  QSet<int> geaendert;
  for (t_OP* op : Ansicht()) {
    op->selektiert = true;
    geaendert.insert(op->EinsatzID);
  }
  MarkierungZeigen(geaendert);
}

void TZahlungseingangDatenForm::MarkiereKeinen()
{
  QSet<int> geaendert;
  for (t_OP* op : Ansicht()) {
    op->selektiert = false;
    geaendert.insert(op->EinsatzID);
  }
  MarkierungZeigen(geaendert);
}

void TZahlungseingangDatenForm::MarkiereInvertiert()
{
  QSet<int> geaendert;
  for (t_OP* op : Ansicht()) {
    // Works on the stored mark, so highlighted rows play no part here.
    op->selektiert = !op->selektiert;
    geaendert.insert(op->EinsatzID);
  }
  MarkierungZeigen(geaendert);
}

void TZahlungseingangDatenForm::MarkierungZeigen(const QSet<int>& geaendert)
{
  // the rows stay where they are: a marked row shows "A" instead of its booking number until the
  // view is filled again
  const std::vector<t_OP*> rows = Ansicht();
  QTreeWidget* view = fUi->OPListView;
  ControlsIgnoreChange = true;
  // The second bound covers the case that the list now yields fewer items than the tree has rows.
  // Matching by position works because marking does not refill the tree.
  for (int i = 0; i < view->topLevelItemCount() && i < int(rows.size()); ++i) {
    const t_OP& op = *rows[std::size_t(i)];
    // Saved before ZeileSchreiben overwrites it. Rows not touched by this call get it back, which
    // preserves an A set by an earlier marking.
    const QString text = view->topLevelItem(i)->text(0);
    ZeileSchreiben(i, op);
    // For a row in geaendert, a set mark gives A and a removed one gives an empty cell.
    view->topLevelItem(i)->setText(
        0, geaendert.contains(op.EinsatzID) ? (op.selektiert ? QStringLiteral("A") : QString()) : text);
  }
  ControlsIgnoreChange = false;
  RestbetragAktualisieren();
  SummenAktualisieren();
}

void TZahlungseingangDatenForm::AusbuchenUmschalten()
{
  const QSet<int> hervorgehoben = Hervorgehoben();
  // Write-off applies to a single item, so no highlighted row or several of them end the method
  // without a message.
  if (hervorgehoben.size() != 1)
    return;
  t_OP* op = fListe.Finden(*hervorgehoben.begin());
  if (!op)
    return;
  // When the switch does not take place, the item is unchanged and the view needs no rebuild.
  if (!AusbuchungUmschalten(*op))
    return;
  AnsichtFuellen();
}

// ---- statement amount -----------------------------------------------------------------------------

void TZahlungseingangDatenForm::RueckueberweisenClick()
{
  // Lowers the amount by the unallocated part: 100.00 stored with a rest of 30.00 becomes 70.00,
  // leaving a rest of 0.00. This changes the form; the table follows when the receipt is saved.
  SetBetrag(GespeicherterBetrag() - GespeicherterRestbetrag());
  BetragAnzeigen(fUi->RestbetragEdit, TnoxBetrag());
  fRestbetrag = TnoxBetrag();
  fUi->OriginalLabel->show();
  fUi->OriginalButton->show();
  // The two buttons exclude each other: this click offers the way back to the original amount, and
  // OriginalClick enables this button again.
  fUi->RueckueberweisenButton->setEnabled(false);
}

void TZahlungseingangDatenForm::OriginalClick()
{
  SetBetrag(FOriginalUmsatzBetrag);
  // The rest is what the statement line has beyond the saved amount: 100.00 on the statement and
  // 70.00 saved give 30.00.
  fRestbetrag = FOriginalUmsatzBetrag - GespeicherterBetrag();
  BetragAnzeigen(fUi->RestbetragEdit, fRestbetrag);
  fUi->OriginalLabel->hide();
  fUi->OriginalButton->hide();
  fUi->RueckueberweisenButton->setEnabled(true);
}

// ---- pins -----------------------------------------------------------------------------------------

void TZahlungseingangDatenForm::BankPin(bool gedrueckt)
{
  // Oeffnen toggles the button in code as well, and just a click by the user should change the
  // pin.
  if (ControlsIgnoreChange)
    return;
  ZEBankPin(gedrueckt, *fUi->VerleihbankIDComboBox);
}

void TZahlungseingangDatenForm::BelegnummerPin(bool gedrueckt)
{
  if (ControlsIgnoreChange)
    return;
  ZEBelegnummerPin(gedrueckt, *fUi->BelegnummerEdit);
}

// ---- saving ---------------------------------------------------------------------------------------

void TZahlungseingangDatenForm::OKClick()
{
  OKButtonClick();
}

void TZahlungseingangDatenForm::BeforePost()
{
  // another workstation's posting since the form was opened changed the receipt's rest: this
  // allocation was made on old figures and is not stored
  if (Modus() == bmBearbeitung) {
    TZahlungseingangBuchung::PruefeUnveraendert(*noxGlobals, ID(), GespeicherterBetrag(), GespeicherterRestbetrag());
    // The receipt row is written before its payments: a lower amount with lower payments is
    // checked once the posting has written them. An amount below what the payments assign then
    // refuses the save with the database's message, and the dialog keeps what was typed.
    TZahlungseingangBuchung::SummenPruefungAufschieben(*noxGlobals);
  }
  // Date and kind are put into the record by hand here, before the insert or update takes them as
  // parameters.
  EditRecord().setValue(QStringLiteral("Belegdatum"), Belegdatum());
  EditRecord().setValue(QStringLiteral("ZahlungseingangArtID"), fUi->ZahlungseingangartIDComboBox->ItemKey());
  // Taken from the record about to be written, so the member matches the operator that is stored.
  FBetreiberID = EditRecord().value(QStringLiteral("BetreiberID")).toInt();
}

void TZahlungseingangDatenForm::PostDetails()
{
  // the allocation is stored with the receipt row or not at all
  TZahlungseingangBuchung buchung;
  // The receipt row must be written by now, because a new receipt's key comes from that insert.
  buchung.ZahlungseingangID = ZahlungseingangID();
  buchung.VerleihbankID = VerleihbankID();
  buchung.Verwendungszweck = Verwendungszweck();
  buchung.Belegdatum = Belegdatum();
  buchung.MerkBelegdatum = MerkBelegdatum();
  // Hands over the items and the write-offs, limited by the same VerleihID as the view.
  BuchungslistenUebergeben(fListe, VerleihID(), buchung);
  // Kept in a member because the message belongs after the save, in AfterPost. Each save replaces
  // it, so notices from an earlier attempt are not shown again.
  fDruckfehler = buchung.Buchen(*noxGlobals).Druckfehler;
}

void TZahlungseingangDatenForm::AfterPost()
{
  // Stored after a successful save, so a tolerance typed into a cancelled dialog is not carried
  // over to the next one.
  ZahlungseingangMerker.For(*noxGlobals).MerkBetragstoleranz = Betragstoleranz();
  // the payments stand; only their interest notices are missing from the print list
  if (!fDruckfehler.isEmpty())
    ShowMessage(kMitteilungenFehlen + fDruckfehler.join(QStringLiteral("\n")));
}

bool TZahlungseingangDatenForm::eventFilter(QObject* watched, QEvent* event)
{
  // Returning true consumes the key press, so F2 never reaches the tree, where Qt may treat it as
  // the command to edit a cell.
  if (watched == fUi->OPListView && event->type() == QEvent::KeyPress
      && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2)
    return true;
  return TnoxDatenBasisForm::eventFilter(watched, event);
}
