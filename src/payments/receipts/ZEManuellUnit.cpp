/*
 * Spreads the rest of one saved receipt over open items by hand and strikes out payments it made
 * before. All items live in fListe; AnsichtFuellen rebuilds both trees from it, and a row keeps
 * just its EinsatzID, through which the handlers find the item again. Opening loads the old
 * payments, Suchen fetches open items, and allocating, writing off or marking for deletion changes
 * the items in memory and refills the trees. ControlsIgnoreChange mutes the handlers while code,
 * not the user, changes the controls. On saving, BeforePost compares the stored amounts,
 * PostDetails hands the lists to the posting, and AfterPost shows what that reported.
 */
#include "payments/receipts/ZEManuellUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxRunStep.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "payments/receipts/ZEZuweisenUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"

#include "ui_ZEManuellForm.h"

#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

// the manual allocation searches nothing: no colours for found rows
const TZEZeilenFarben kZEManuellFarben{QColor(255, 0, 0), QColor(240, 233, 233), QColor(233, 240, 233), QColor(),
                                       QColor()};

// Column 0 of each row holds the EinsatzID under this role. Rows keep the ID and not a t_OP
// pointer, so a row never refers to an item the list has dropped.
constexpr int kZEManuellEinsatzRolle = Qt::UserRole + 1;
// the check box column comes before the columns of the items
constexpr int kErsteSpalte = 1;

} // namespace

// The callbacks in `teile` are copied into the signal connections, so the local struct may go out
// of scope at the end of the constructor.
TZEManuellForm::TZEManuellForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::ZEManuellPanel>()), fListe(*noxGlobals)
{
  setObjectName(QStringLiteral("ZEManuellForm"));
  fUi->setupUi(ContentPanel());
  TZEFensterTeile teile = ZEFensterTeile(*fUi);
  // ZEFensterTeile leaves Betreiber null, and ZEFensterEinrichten dereferences it, so it has to be
  // set before that call.
  teile.Betreiber = fUi->xBetreiberIDComboBox;
  // the page of what the receipt paid comes first; each row of both pages has its check box
  teile.Listen.insert(teile.Listen.begin(), fUi->ZahlungListView);
  // Shifts the column widths by one, in step with kErsteSpalte; the two must agree.
  teile.Haken = true;
  teile.Ausgleichen = [this](noxZuweisungsmodus modus) { OPsAusgleichen(modus); };
  teile.Ausbuchen = [this] { AusbuchenUmschalten(fUi->OPListView); };
  teile.SpalteGeklickt = [this](int spalte) { SpalteGeklickt(spalte); };
  fAktionen = ZEFensterEinrichten(this, teile);

  // The save locks the receipt's own row, so the dialog reads the table; operator, bank and the
  // statement line's account holder come as the receipt views show them.
  QuerySQL = QStringLiteral(
      "SELECT Zahlungseingang.*, "
      "(SELECT b.Betreiber FROM Betreiber b WHERE b.BetreiberID = Zahlungseingang.BetreiberID) AS Betreiber, "
      "(SELECT vb.Verleihbank FROM Verleihbank vb WHERE vb.VerleihbankID = Zahlungseingang.VerleihbankID) "
      " AS Verleihbank, "
      "COALESCE((SELECT NULLIF(u.Kontoinhaber, '') FROM Umsatz u "
      " WHERE u.ZahlungseingangID = Zahlungseingang.ZahlungseingangID AND Zahlungseingang.ZahlungseingangID > 0 "
      " ORDER BY u.UmsatzID LIMIT 1), 'in Importdatei nicht definiert') AS Kontoinhaber "
      "FROM Zahlungseingang WHERE ZahlungseingangID = :ID");
  // The row's own update carries no amounts; the allocation goes through the posting in
  // PostDetails.
  ModifySQL = QStringLiteral("UPDATE Zahlungseingang SET Belegdatum = :Belegdatum, "
                             "ZahlungseingangArtID = :ZahlungseingangArtID "
                             "WHERE ZahlungseingangID = :OLD_ZahlungseingangID");
  SetTablename(QStringLiteral("Zahlungseingang"));

  // the box offers the sets, but the search keeps its own
  fUi->AnzeigeFilterComboBox->insertItem(0, QStringLiteral("<spezifische TB-Nummern>"));
  // The insert at 0 moved the filters down by one, so index 2 is the entry that was at index 1
  // before.
  fUi->AnzeigeFilterComboBox->setCurrentIndex(2);

  // the payment page marks payments for deletion with the save; writing off is the open-item page's
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { LoeschungVorsehen(true); });
  connect(fUi->LoeschungAufhebenButton, &QPushButton::clicked, this, [this] { LoeschungVorsehen(false); });

  // itemSelectionChanged names no tree, so the lambda captures it. itemChanged also fires for
  // texts, colours and fonts, which is why the trees are filled under ControlsIgnoreChange.
  for (QTreeWidget* view : {fUi->ZahlungListView, fUi->OPListView}) {
    connect(view, &QTreeWidget::itemSelectionChanged, this, [this, view] { AuswahlGeaendert(view); });
    connect(view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { HakenGeaendert(item); });
  }

  fUi->xBetreiberIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      Suchen();
  };
  // editingFinished comes on Enter and again when the edit loses the focus. The modified flag is
  // cleared before the search, so the same text is not searched a second time.
  connect(fUi->TBNrEdit, &QLineEdit::editingFinished, this, [this] {
    if (!ControlsIgnoreChange && fUi->TBNrEdit->isModified()) {
      fUi->TBNrEdit->setModified(false);
      Suchen();
    }
  });
  InitBasisForm();
}

TZEManuellForm::~TZEManuellForm() = default;

// ---- accessors ------------------------------------------------------------------------------------

QTabWidget* TZEManuellForm::SeitenTabWidget() const
{
  return fUi->SeitenTabWidget;
}
QTreeWidget* TZEManuellForm::ZahlungListView() const
{
  return fUi->ZahlungListView;
}
QPushButton* TZEManuellForm::LoeschenButton() const
{
  return fUi->LoeschenButton;
}
QPushButton* TZEManuellForm::LoeschungAufhebenButton() const
{
  return fUi->LoeschungAufhebenButton;
}
QTreeWidget* TZEManuellForm::OPListView() const
{
  return fUi->OPListView;
}
TnoxComboBox* TZEManuellForm::BetreiberComboBox() const
{
  return fUi->xBetreiberIDComboBox;
}
QComboBox* TZEManuellForm::AnzeigeFilterComboBox() const
{
  return fUi->AnzeigeFilterComboBox;
}
QLineEdit* TZEManuellForm::TBNrEdit() const
{
  return fUi->TBNrEdit;
}
TnoxEdit* TZEManuellForm::RestbetragEdit() const
{
  return fUi->RestbetragEdit;
}
TnoxComboBox* TZEManuellForm::ZahlungseingangartIDComboBox() const
{
  return fUi->ZahlungseingangartIDComboBox;
}
QCheckBox* TZEManuellForm::DirektCheckBox() const
{
  return fUi->DirektCheckBox;
}
QCheckBox* TZEManuellForm::VZCheckBox() const
{
  return fUi->VZCheckBox;
}
QLabel* TZEManuellForm::MarkSummeLabel() const
{
  return fUi->MarkSummeLabel;
}

// The amounts as the dialog loaded them. BeforePost compares these same values with the database,
// so they must not be replaced by figures calculated here.
TnoxBetrag TZEManuellForm::GespeicherterBetrag() const
{
  return TnoxBetrag::FromVariant(Record().value(QStringLiteral("Betrag")));
}

TnoxBetrag TZEManuellForm::GespeicherterRestbetrag() const
{
  return TnoxBetrag::FromVariant(Record().value(QStringLiteral("Restbetrag")));
}

// The pointers are borrowed from the list's smart pointers and are good only while the list keeps
// the items; callers fetch them anew for each use and do not store them.
std::vector<t_OP*> TZEManuellForm::ZahlungZeilen() const
{
  std::vector<t_OP*> rows;
  for (const auto& op : fListe.AltList())
    rows.push_back(op.get());
  return rows;
}

// Items that already got an amount stand before the ones merely found, so an allocated row moves
// to the upper part of the page at the next refill.
std::vector<t_OP*> TZEManuellForm::OPZeilen() const
{
  std::vector<t_OP*> rows;
  for (const auto* liste : {&fListe.AktuellList(), &fListe.OPList()})
    for (const auto& op : *liste)
      rows.push_back(op.get());
  return rows;
}

// ---- opening --------------------------------------------------------------------------------------

void TZEManuellForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Running Oeffnen then would discard the allocation not yet saved.
  if (event->spontaneous())
    return;
  ControlsIgnoreChange = true;
  RunStep([this] { Oeffnen(); });
  ControlsIgnoreChange = false;
  AnsichtFuellen();
  // a receipt with nothing left to allocate opens on what it paid
  fUi->SeitenTabWidget->setCurrentWidget(GespeicherterRestbetrag() <= TnoxBetrag() ? fUi->ZahlungenTab : fUi->OPTab);
}

// Brings the dialog to its starting state. With both boxes checked, a complete allocation that the
// amount covers runs without the dialog, and targets include the interest charged so far.
void TZEManuellForm::Oeffnen()
{
  fUi->ZahlungseingangartIDComboBox->setEnabled(false);
  fUi->DirektCheckBox->setChecked(true);
  fUi->VZCheckBox->setChecked(true);
  fListe.AktuellVerwerfen();
  fListe.LoadAltList(ID(), TZEZahlungsdatum::Erfassung);
}

// ---- search and lists -----------------------------------------------------------------------------

void TZEManuellForm::Suchen()
{
  // Needs an operator or a booking number; with neither, it returns before touching the list.
  // Operator key 0 and text "  " search nothing, while key 0 and text "12" search with BetreiberID
  // -1.
  TZEManuellSuche suche;
  suche.BetreiberID = fUi->xBetreiberIDComboBox->ItemKey() > 0 ? fUi->xBetreiberIDComboBox->ItemKey() : -1;
  suche.TBText = fUi->TBNrEdit->text();
  if (suche.BetreiberID <= 0 && suche.TBText.trimmed().isEmpty())
    return;
  suche.Statusliste = kZEAnzeigeFilterStart;
  suche.ZahlungseingangID = ID();
  suche.AktuellesJahr = QDate::currentDate().year();
  fUi->OPListView->clear();
  // The result of RunStep is not used: the trees are refilled from whatever fListe holds
  // afterwards.
  RunStep([&] { fListe.SucheOPs(suche); });
  AnsichtFuellen();
}

// Rebuilds a tree and keeps its highlighting by EinsatzID. The IDs are read before clear() deletes
// the rows, and an ID missing from `rows` loses its highlight. Callers must hold
// ControlsIgnoreChange, because setting texts, checks and selection here would otherwise run the
// change handlers on a half-filled tree.
void TZEManuellForm::Fuellen(QTreeWidget* view, const std::vector<t_OP*>& rows)
{
  const QSet<int> hervorgehoben = Hervorgehoben(view);
  view->clear();
  for (const t_OP* op : rows) {
    auto* item = new QTreeWidgetItem(view);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(0, kZEManuellEinsatzRolle, op->EinsatzID);
    const QStringList texte = ZEZeilenTexte(*op);
    const QColor farbe = ZEZeilenfarbe(*op, kZEManuellFarben);
    for (int i = 0; i < texte.size(); ++i) {
      const int spalte = kErsteSpalte + i;
      item->setText(spalte, texte[i]);
      // Texts 5 to 9 are right-aligned, which with the check box column in front are tree columns
      // 6 to 10.
      if (spalte >= kErsteSpalte + 5 && spalte <= kErsteSpalte + 9)
        item->setTextAlignment(spalte, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int spalte = 0; spalte < view->columnCount(); ++spalte) {
      item->setBackground(spalte, farbe.isValid() ? QBrush(farbe) : QBrush());
      if (op->loeschen) {
        QFont schrift = item->font(spalte);
        schrift.setStrikeOut(true);
        item->setFont(spalte, schrift);
      }
    }
    const bool markiert = hervorgehoben.contains(op->EinsatzID);
    item->setCheckState(0, markiert ? Qt::Checked : Qt::Unchecked);
    item->setSelected(markiert);
  }
  // The arrow shows the sort state kept in fListe. The enum value counts the items' columns, so
  // value 2 marks tree column 3.
  view->header()->setSortIndicator(kErsteSpalte + int(fListe.SortierteSpalte()),
                                   fListe.Absteigend() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The order matters: the remainder is calculated before the actions, which are enabled by it. The
// flag is a plain bool and ends up false here, so a caller that holds it must not rely on it after
// this call.
void TZEManuellForm::AnsichtFuellen()
{
  ControlsIgnoreChange = true;
  Fuellen(fUi->ZahlungListView, ZahlungZeilen());
  Fuellen(fUi->OPListView, OPZeilen());
  ControlsIgnoreChange = false;
  RestbetragAktualisieren();
  AktionenAktualisieren();
}

// The selection decides, not the check boxes, which merely mirror it. Rows sharing an EinsatzID
// count once.
QSet<int> TZEManuellForm::Hervorgehoben(const QTreeWidget* view) const
{
  QSet<int> ids;
  for (const QTreeWidgetItem* item : view->selectedItems())
    ids.insert(item->data(0, kZEManuellEinsatzRolle).toInt());
  return ids;
}

void TZEManuellForm::AuswahlGeaendert(QTreeWidget* view)
{
  if (ControlsIgnoreChange)
    return;
  // a highlighted row is a checked one
  ControlsIgnoreChange = true;
  // Goes through all rows, not just the current one, because a click can also deselect others,
  // whose checks must go too.
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = view->topLevelItem(i);
    item->setCheckState(0, item->isSelected() ? Qt::Checked : Qt::Unchecked);
  }
  ControlsIgnoreChange = false;
  // `op` is null when the list does not know the ID; InfoPanelsZeigen copes with that. The
  // operator passed is the receipt's own, not the one chosen in the search box.
  if (QTreeWidgetItem* item = view->currentItem()) {
    const int einsatzID = item->data(0, kZEManuellEinsatzRolle).toInt();
    const t_OP* op = fListe.Finden(einsatzID);
    InfoPanelsZeigen(op, einsatzID, Record().value(QStringLiteral("BetreiberID")).toInt());
  }
  AktionenAktualisieren();
}

// The selection is changed without the guard on purpose: the tree's itemSelectionChanged then runs
// AuswahlGeaendert, which brings the other checks, the info panels and the actions up to date.
void TZEManuellForm::HakenGeaendert(QTreeWidgetItem* item)
{
  if (ControlsIgnoreChange)
    return;
  // and checking a row highlights it
  item->setSelected(item->checkState(0) == Qt::Checked);
}

// Starts from the full amount, not from the stored rest, so it can be recalculated at any time.
// With 100.00 received, 60.00 paid before and 25.00 allocated now, 15.00 remain; marking the old
// payment for deletion makes it 75.00.
void TZEManuellForm::RestbetragAktualisieren()
{
  fRestbetrag = GespeicherterBetrag() - TZahlungseingangOPListe::Zugewiesen(ZahlungZeilen())
                - TZahlungseingangOPListe::Zugewiesen(OPZeilen());
  fUi->RestbetragEdit->setText(ZEBetragText(fRestbetrag));
}

// Considers the open-item page alone; highlighted payments on the other page have no effect.
// fRestbetrag must be current when this runs.
void TZEManuellForm::AktionenAktualisieren()
{
  const std::vector<t_OP*> rows = OPZeilen();
  const QSet<int> hervorgehoben = Hervorgehoben(fUi->OPListView);
  ZEAktionenFreigeben(fAktionen, TZahlungseingangOPListe::Aktionen(rows, hervorgehoben, fRestbetrag));
  fUi->MarkSummeLabel->setText(QStringLiteral("mark. Summe: ")
                               + ZEBetragText(TZahlungseingangOPListe::OVZSumme(rows, hervorgehoben)));
}

// The check box column does not sort. Tree column 3 becomes TZESpalte value 2, and the clamp keeps
// columns beyond the last within the enum. Both pages are refilled, as they share one sort state.
void TZEManuellForm::SpalteGeklickt(int spalte)
{
  if (spalte < kErsteSpalte)
    return;
  fListe.SpalteGeklickt(static_cast<TZESpalte>(std::clamp(spalte - kErsteSpalte, 0, int(TZESpalte::Ausbuchen))));
  AnsichtFuellen();
}

// ---- allocation and write-off ---------------------------------------------------------------------

void TZEManuellForm::OPsAusgleichen(noxZuweisungsmodus modus)
{
  // what the receipt paid before stays paid: the marked items share the rest of the amount
  const TnoxBetrag ohneAlte = GespeicherterBetrag() - TZahlungseingangOPListe::Zugewiesen(ZahlungZeilen());
  // Both figures are passed: with 100.00 received, 60.00 paid before and 25.00 allocated in this
  // session, fRestbetrag is 15.00 and ohneAlte 40.00.
  const TZEBedarf bedarf = TZahlungseingangOPListe::Bedarf(OPZeilen(), Hervorgehoben(fUi->OPListView), modus,
                                                           fUi->VZCheckBox->isChecked(), fRestbetrag, ohneAlte);
  if (bedarf.Beteiligte.empty())
    return;
  // A shortfall only warns. The run goes on, but OPsZuweisen then opens its dialog even if the
  // direct box is checked.
  if (bedarf.Fehlbetrag)
    ShowMessage(TZahlungseingangDatenForm::kRestsummeReichtNicht);
  TZEZuweisungsLauf lauf;
  lauf.Modus = modus;
  lauf.Direkt = fUi->DirektCheckBox->isChecked();
  lauf.MVZ = fUi->VZCheckBox->isChecked();
  lauf.Belegdatum = Record().value(QStringLiteral("Belegdatum")).toDate();
  if (OPsZuweisen(fListe, bedarf, lauf, this))
    AnsichtFuellen();
  fUi->OPListView->setFocus();
}

void TZEManuellForm::LoeschungVorsehen(bool vorsehen)
{
  bool geaendert = false;
  for (int einsatzID : Hervorgehoben(fUi->ZahlungListView)) {
    t_OP* op = fListe.Finden(einsatzID);
    // Takes only payments already stored, and skips those in the wanted state, so a repeated click
    // causes no refill.
    if (op && op->alt && op->ZahlungID > 0 && op->loeschen != vorsehen) {
      op->LoeschungVorsehen(vorsehen);
      geaendert = true;
    }
  }
  if (geaendert)
    AnsichtFuellen();
}

void TZEManuellForm::AusbuchenUmschalten(QTreeWidget* view)
{
  const QSet<int> hervorgehoben = Hervorgehoben(view);
  // The write-off is for a single item; the check also makes the dereference of begin() below
  // valid.
  if (hervorgehoben.size() != 1)
    return;
  t_OP* op = fListe.Finden(*hervorgehoben.begin());
  if (op && AusbuchungUmschalten(*op))
    AnsichtFuellen();
}

// ---- saving ---------------------------------------------------------------------------------------

void TZEManuellForm::BeforePost()
{
  // another workstation's posting since the dialog was opened: this allocation is on old figures
  TZahlungseingangBuchung::PruefeUnveraendert(*noxGlobals, ID(), GespeicherterBetrag(), GespeicherterRestbetrag());
  EditRecord().setValue(QStringLiteral("Belegdatum"), Record().value(QStringLiteral("Belegdatum")).toDate());
  // The box is disabled in Oeffnen, so this hands back the kind it shows; the UPDATE needs a value
  // for each of its parameters.
  EditRecord().setValue(QStringLiteral("ZahlungseingangArtID"), fUi->ZahlungseingangartIDComboBox->ItemKey());
}

void TZEManuellForm::PostDetails()
{
  // the allocation is stored with the receipt row or not at all
  TZahlungseingangBuchung buchung;
  buchung.ZahlungseingangID = ID();
  buchung.VerleihbankID = Record().value(QStringLiteral("VerleihbankID")).toInt();
  buchung.Verwendungszweck = Record().value(QStringLiteral("Verwendungszweck")).toString();
  buchung.Belegdatum = Record().value(QStringLiteral("Belegdatum")).toDate();
  // The date cannot be changed in this dialog, so the remembered date equals the current one.
  buchung.MerkBelegdatum = buchung.Belegdatum;
  BuchungslistenUebergeben(fListe, 0, buchung);
  // The errors are kept for AfterPost, because a message box here would hold the transaction open
  // while it waits for the user. Each save overwrites the list, so nothing carries over from an
  // earlier one.
  fDruckfehler = buchung.Buchen(*noxGlobals).Druckfehler;
}

void TZEManuellForm::AfterPost()
{
  if (!fDruckfehler.isEmpty())
    ShowMessage(TZahlungseingangDatenForm::kMitteilungenFehlen + fDruckfehler.join(QStringLiteral("\n")));
}
