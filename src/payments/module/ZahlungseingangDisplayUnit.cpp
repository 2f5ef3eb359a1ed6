/*
 * Shows the receipts as a list with totals, the chosen receipt with its payments, and the actions
 * on both. The list is described by SQL pieces in fields of the base class; a selection replaces
 * the condition and the orders and refreshes, and FillListItem turns the rows read into list
 * items. A change of receipt arrives in DetailChanged, which loads the payments before it sets the
 * info panels and the actions, because both depend on them. The grid's rows and fZahlungen run in
 * parallel, the row number being the index into both. AktEinsatzID carries the engagement whose
 * payment is to be chosen when the grid is filled again.
 */
#include "payments/module/ZahlungseingangDisplayUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "payments/module/ZahlungseingangStornoAktionen.h"
#include "payments/receipts/ZEManuellUnit.h"
#include "payments/receipts/ZahlungDatenFormV2Unit.h"
#include "payments/statements/KontoauszugFormUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/TBSuchenUnit.h"
#include "shell/core/VerzugszinsUnit.h"

#include "ui_ZahlungseingangDetailPanel.h"
#include "ui_ZahlungseingangSummenPanel.h"

#include <QtCore/QEvent>
#include <QtGui/QContextMenuEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <algorithm>

// Receipt 0 is the placeholder that payments typed by hand refer to, no receipt of money: no
// condition of a filter or a choice brings it into the list.
const QString TZahlungseingangDisplayForm::kListSQL =
    QStringLiteral("SELECT ZahlungseingangID ID, Stornodatum,Belegdatum, Bank, Betreiber, Betrag, Restbetrag FROM "
                   "(SELECT * FROM qryZahlungseingangListe WHERE ZahlungseingangID > 0) qryZahlungseingangListe");
// The rest can be negative as well as positive, hence the test for unequal instead of greater. A
// receipt that was written off has kind 0 and so drops out whatever its rest. The columns stand
// without a view's name because the condition is used over different statements. The constants
// built from this one are initialised in the order of their definition, so it has to stay above
// them.
const QString TZahlungseingangDisplayForm::kOffen =
    QStringLiteral("Stornodatum IS NULL AND ZahlungseingangartID > 0 AND Restbetrag <> 0.0");
// the list as it opens and "Alle offenen" show the same receipts
const QString TZahlungseingangDisplayForm::kWhereStart =
    QStringLiteral(" WHERE ZahlungseingangID > 0 AND ") + TZahlungseingangDisplayForm::kOffen + QLatin1Char(' ');
const QString TZahlungseingangDisplayForm::kWhereOffen = TZahlungseingangDisplayForm::kWhereStart;
// "today" compares the day of the last change with today's date, as the session's clock sees it
const QString TZahlungseingangDisplayForm::kWhereHeute =
    QStringLiteral(" WHERE ZahlungseingangID > 0 AND ZahlungseingangartID > 0  AND Bearbeitungsdatum::date = "
                   "localtimestamp::date");
const QString TZahlungseingangDisplayForm::kOrderBy =
    QStringLiteral(" ORDER BY Belegdatum DESC, Bank, Betreiber, Betrag");
// The order for the in-memory copy of the list: the same keys as kOrderBy, but with the operator's
// name under the collation noxCOLLATION. The two have to keep the same keys in the same sequence,
// or the list would change its order depending on which of them is applied.
const QString TZahlungseingangDisplayForm::kOrderByVirtual =
    QStringLiteral(" ORDER BY Belegdatum DESC, Bank, Betreiber COLLATE noxCOLLATION, Betrag");

// The payments of receipt ? with their engagement's figures: what the engagement had received and
// what was open before this payment, and the amount of the interest record the payment made.
const QString TZahlungseingangDisplayForm::kZahlungSQL = QStringLiteral(
    "SELECT Zahlung.ZahlungID, Zahlung.ZahlungseingangID, Zahlung.Belegdatum, Zahlung.BruttoBetrag AS Bruttobetrag, "
    "Zahlung.Notiz, Zahlung.VerrechnungID, Zahlung.EinsatzID, e.TBAnzeige, e.ReAnzeige, e.ReTBAnzeige, e.Restbetrag, "
    "e.TBStatusNeu, e.FilmID, e.FassungID, e.BezirkID, e.OrtID, e.TheaterID, e.HausID, e.TheaterKontaktID, "
    "e.DispoKontaktID, e.Spielwoche, e.Betreiber, e.BetreiberID, e.BetreiberKontaktID, e.Zahlungstermin, e.Titel, "
    "e.TerminAnzeigeKurz, e.OrtAnzeige, e.TBNr, e.TBWoche, e.TBJahr, e.Schaetzrechnung, e.FilmmieteRechnungsbetrag, "
    "e.Verzugzins, e.Rechnungsbetrag, e.Zahlung - Zahlung.BruttoBetrag AS ZahlungenBisher, "
    "e.Restbetrag + Zahlung.BruttoBetrag AS RestbetragBisher, "
    "COALESCE(Verrechnung.BruttoBetrag, 0.0) AS ZahlungVerzugszins "
    "FROM Zahlung LEFT JOIN qryEinsatz e ON e.EinsatzID = Zahlung.EinsatzID "
    "LEFT JOIN Verrechnung ON Verrechnung.VerrechnungID = Zahlung.VerrechnungID "
    "WHERE Zahlung.ZahlungseingangID = ? ORDER BY TBJahr DESC,TBNr DESC,TBWoche");

namespace {

// The list after an import, for one refresh: the open receipts of statement lines imported today.
const QString kImportSQL = QStringLiteral(
    "SELECT qryZahlungseingangListe.ZahlungseingangID ID, qryZahlungseingangListe.Stornodatum,"
    "qryZahlungseingangListe.Belegdatum, qryZahlungseingangListe.Bank, qryZahlungseingangListe.Betreiber, "
    "qryZahlungseingangListe.Betrag, qryZahlungseingangListe.Restbetrag, Zeitstempel FROM qryZahlungseingangListe"
    " INNER JOIN Umsatz on qryZahlungseingangListe.ZahlungseingangID = Umsatz.ZahlungseingangID ");
// The key is written with its view because kImportSQL joins Umsatz, which has a ZahlungseingangID
// too. The columns in kOffen come without a prefix, which works only as long as Umsatz has no
// columns of those names.
const QString kImportWhere = QStringLiteral(" WHERE qryZahlungseingangListe.ZahlungseingangID > 0 AND ")
                             + TZahlungseingangDisplayForm::kOffen
                             + QStringLiteral(" AND Zeitstempel::date = localtimestamp::date ");
// The same receipts over the list's own statement, which has no column of the statement lines: the
// condition that stays for the next refreshes (a sort, a return from the history) and that "Drucken"
// hands to the print definitions, which read qryZahlungseingang. So it names only columns both views
// have, without a view's name.
const QString kImportWhereDanach =
    QStringLiteral(" WHERE ZahlungseingangID > 0 AND ") + TZahlungseingangDisplayForm::kOffen
    + QStringLiteral(" AND ZahlungseingangID IN (SELECT u.ZahlungseingangID FROM Umsatz u WHERE u.Zeitstempel::date = "
                     "localtimestamp::date) ");
const QString kImportOrderBy =
    QStringLiteral(" ORDER BY qryZahlungseingangListe.Belegdatum DESC, qryZahlungseingangListe.Bank, "
                   "qryZahlungseingangListe.Betreiber, qryZahlungseingangListe.Betrag");

// The orders of a click on the column headers: database, in-memory copy.
const std::pair<const char*, const char*> kSortierung[] = {
    {" ORDER BY Belegdatum, Bank, Betreiber, Betrag",
     " ORDER BY Belegdatum, Bank, Betreiber COLLATE noxCOLLATION, Betrag"},
    {" ORDER BY Betreiber, Belegdatum, Bank, Betrag",
     " ORDER BY Betreiber COLLATE noxCOLLATION, Belegdatum, Bank, Betrag"},
    {" ORDER BY Betrag, Belegdatum, Bank, Betreiber", " ORDER BY Betrag, Belegdatum, Bank, Betreiber"},
    {" ORDER BY Bank, Betreiber,Betrag, Belegdatum",
     " ORDER BY Bank, Betreiber COLLATE noxCOLLATION,Betrag, Belegdatum"},
};

// The payment grid: each payment a panel of two lines, a grid row per 45 pixels of height.
constexpr int kZahlungZeilenHoehe = 45;
// The columns of the payment grid from left to right, with zsAnzahl as their number. A new column
// needs its place here, in the header labels set by BuildDetail and in the cell texts built by
// ZahlungenOeffnen, all three in the same order.
enum ZahlungSpalte { zsTB, zsFilm, zsTermin, zsZahlung, zsBisher, zsVerzugszins, zsNotiz, zsAnzahl };

// A null or invalid date gives an empty text, so callers need no check of their own.
QString Datum(const QVariant& wert)
{
  return wert.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The list's date of every row: the list holds up to a hundred thousand receipts, so this skips the
// general formatting routines and gives the same text (as TnoxBetrag::EditText does for the amount).
QString ListenDatum(const QVariant& wert)
{
  // A date that is missing or whose year does not fit four digits takes the general route through
  // Datum. Only what is left can be written digit by digit below.
  const QDate datum = wert.toDate();
  if (!datum.isValid() || datum.year() < 1 || datum.year() > 9999)
    return Datum(wert);
  // Gives the last decimal digit of its argument, so dividing first picks the place: for 2024 the
  // calls receive 2, 20, 202 and 2024 and give 2, 0, 2 and 4. Day 7 gives 0 and 7, which keeps the
  // leading zero.
  const auto ziffer = [](int zahl) { return static_cast<char>('0' + zahl % 10); };
  const int d = datum.day(), m = datum.month(), j = datum.year();
  const char text[10] = {ziffer(d / 10),  ziffer(d),      '.',      ziffer(m / 10), ziffer(m), '.', ziffer(j / 1000),
                         ziffer(j / 100), ziffer(j / 10), ziffer(j)};
  // The array has no terminating zero, so the length has to be passed.
  return QString::fromLatin1(text, 10);
}

// An empty second line leaves out the line break too, so the cell then holds a single line.
QString ZweiZeilen(const QString& oben, const QString& unten)
{
  return unten.isEmpty() ? oben : oben + QLatin1Char('\n') + unten;
}

// The amount column of the list is right-aligned.
class TRechtsDelegate : public QStyledItemDelegate
{
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
  {
    // The base class fills the option from the model and may set an alignment while doing so. The
    // column's own alignment therefore has to be set after this call.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  }
};

} // namespace

// ---- texts of the payment list --------------------------------------------------------------------

QString ZahlungStatusText(int einsatzID, int tbStatusNeu, int schaetzrechnung)
{
  // The order of the tests decides. A payment without an engagement shows nothing, and "SR" takes
  // precedence over the status. The assistant passes 0 as schaetzrechnung and so gets the status
  // for its rows. A status without an abbreviation gives "FEHLER!" so that it cannot be mistaken
  // for a payment without an engagement.
  if (einsatzID == 0)
    return QString();
  if (schaetzrechnung == 1)
    return QStringLiteral("SR");
  const QString kuerzel = TBStatusNeuKuerzel(tbStatusNeu);
  return kuerzel.isEmpty() ? QStringLiteral("FEHLER!") : kuerzel;
}

// An existing interest record wins: its amount is shown with the sign turned, and the calculated
// interest is not looked at. Otherwise interest above the minimum appears in brackets, positive
// interest up to and including the minimum gives "zu gering", and 0 or less gives "nicht fällig".
// With a minimum of 5.00, interest of exactly 5.00 is "zu gering", while 5.004 is above it and is
// shown, although two decimals make it read as 5.00.
QString ZahlungVerzugszinsText(int verrechnungID, const TnoxBetrag& verrechnungBetrag, const TnoxDezimal& zins,
                               const TnoxDezimal& minimum)
{
  if (verrechnungID != 0)
    return (-verrechnungBetrag).EditText();
  // compared at the interest's own 12 decimals, never after rounding to cents
  const auto wert = [](const TnoxDezimal& d) { return d.AtStellen(12).Wert; };
  if (wert(zins) > 0 && wert(zins) > wert(minimum))
    return QStringLiteral("(") + TnoxValueText::FormatNumber(QStringLiteral("0.00"), zins) + QStringLiteral(")");
  if (wert(zins) > 0)
    return QStringLiteral("zu gering");
  return QStringLiteral("nicht fällig");
}

// A null field reads as 0, and so does a name that the statement does not have. A misspelt column
// name therefore causes no error, only a 0.
int TZahlungZeile::ID(const char* feld) const
{
  return Daten.value(QString::fromLatin1(feld)).toInt();
}

// ---- the window ---------------------------------------------------------------------------------

TZahlungseingangDisplayForm::TZahlungseingangDisplayForm(QWidget* parent)
    : TnoxDisplayForm(parent), fUi(std::make_unique<Ui::ZahlungseingangDetailPanel>()),
      fSummen(std::make_unique<Ui::ZahlungseingangSummenPanel>())
{
  // Registers the module's compiled-in resources, which does not happen by itself when they are
  // linked from a static library. It runs before BuildDetail, which loads an image from a resource
  // path.
  Q_INIT_RESOURCE(ZahlungseingangModul);
  setObjectName(QStringLiteral("ZahlungseingangDisplayForm"));
  setWindowTitle(QStringLiteral("Zahlungseingänge"));
  // The window deletes itself when it is closed, so it has to be created with new, and a pointer
  // to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  DisplayLabel->setText(QStringLiteral("Zahlungseingänge"));
  resize(sizeHint());
  ListDBQuerySQL = kListSQL;
  ListVirtualQuerySQL = kListSQL;
  ListQuerySQLWhere = kWhereStart;
  ListDBQuerySQLOrderBy = kOrderBy;
  ListVirtualQuerySQLOrderBy = kOrderBy;
  DetailSQL = QStringLiteral("SELECT * FROM qryZahlungseingang\nwhere ZahlungseingangID=:ID");

  // BuildActions has to run first, because BuildDetail makes buttons for the actions created
  // there. AktionenAnpassen comes last and gives the actions their first state, once all the
  // buttons that follow them exist.
  BuildActions();
  BuildList();
  BuildDetail();
  SetListColor(false);
  InitFilterMenus(QStringLiteral("ZE.xml"));
  InitBasisForm();
  AktionenAnpassen();
}

TZahlungseingangDisplayForm::~TZahlungseingangDisplayForm() = default;

void TZahlungseingangDisplayForm::BuildActions()
{
  TBSucheAction = NeueAktion("TBSucheAction", QStringLiteral("TB-Nr"));
  // F2 searches by booking number here; the list's own search keeps its field
  SucheAction->setShortcut(QKeySequence());
  // Qt treats a key shared by two enabled actions of one window as ambiguous and triggers neither.
  // The shortcut of SucheAction therefore has to be cleared before F2 is given to this action.
  TBSucheAction->setShortcut(Qt::Key_F2);
  AlleOffenenAction = NeueAktion("AlleOffenenAction", QStringLiteral("Alle offenen"));
  AlleHeutigenAction = NeueAktion("AlleHeutigenAction", QStringLiteral("Alle heutigen"));
  StornierenAction = NeueAktion("StornierenAction", QStringLiteral("Stornieren"));
  StornoAufhebenAction = NeueAktion("StornoAufhebenAction", QStringLiteral("Storno aufh."));
  AusbuchenAction = NeueAktion("AusbuchenAction", QStringLiteral("Ausbuchen..."));
  ZahlungNeuTBAction = NeueAktion("ZahlungNeuTBAction", QStringLiteral("Neu aus TB-Nr."));
  ZahlungNeuOPAction = NeueAktion("ZahlungNeuOPAction", QStringLiteral("Neu aus OP Liste"));
  AssistentAction = NeueAktion("AssistentAction", QStringLiteral("Assistent..."));
  ZahlungBearbeitenAction = NeueAktion("ZahlungBearbeitenAction", QStringLiteral("Bearbeiten"));
  ZahlungLoeschenAction = NeueAktion("ZahlungLoeschenAction", QStringLiteral("Löschen"));
  VerzugszinsAction = NeueAktion("VerzugszinsAction", QStringLiteral("Verzugszins"));
  TBAnzeigenAction = NeueAktion("TBAnzeigenAction", QStringLiteral("TB anzeigen"));
  EinsatzAusgleichenAction = NeueAktion("EinsatzAusgleichenAction", QStringLiteral("Einsatz ausgl."));
  DruckenAction = NeueAktion("DruckenAction", QStringLiteral("Drucken"));
  BetrKontoauszugAction = NeueAktion("BetrKontoauszugAction", QStringLiteral("Betr. Kontoauszug"));
  ImportierenAction = NeueAktion("ImportierenAction", QStringLiteral("importieren"));

  connect(TBSucheAction, &QAction::triggered, this, [this] { TBSucheActionExecute(); });
  connect(AlleOffenenAction, &QAction::triggered, this, [this] { AlleOffenenActionExecute(); });
  connect(AlleHeutigenAction, &QAction::triggered, this, [this] { AlleHeutigenActionExecute(); });
  connect(ImportierenAction, &QAction::triggered, this, [this] { ImportierenActionExecute(); });
  connect(TBAnzeigenAction, &QAction::triggered, this, [this] { TBAnzeigenActionExecute(); });
  connect(DruckenAction, &QAction::triggered, this, [this] { DruckenActionExecute(); });
  connect(BetrKontoauszugAction, &QAction::triggered, this, [this] { BetrKontoauszugActionExecute(); });
  connect(VerzugszinsAction, &QAction::triggered, this, [this] { VerzugszinsActionExecute(); });
  connect(ZahlungBearbeitenAction, &QAction::triggered, this, [this] { ZahlungBearbeitenActionExecute(); });
  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(ZahlungNeuTBAction, &QAction::triggered, this, [this] { ZahlungNeuTBActionExecute(); });
  connect(ZahlungNeuOPAction, &QAction::triggered, this, [this] { ZahlungNeuOPActionExecute(); });
  connect(AssistentAction, &QAction::triggered, this, [this] { AssistentActionExecute(); });
  connect(EinsatzAusgleichenAction, &QAction::triggered, this, [this] { EinsatzAusgleichenActionExecute(); });
  // cancelling, restoring, deleting and writing off receipts, and deleting a payment
  connect(StornierenAction, &QAction::triggered, this, [this] { ZEStornierenAusfuehren(*this); });
  connect(StornoAufhebenAction, &QAction::triggered, this, [this] { ZEStornoAufhebenAusfuehren(*this); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { ZELoeschenAusfuehren(*this); });
  connect(AusbuchenAction, &QAction::triggered, this, [this] { ZEAusbuchenAusfuehren(*this); });
  connect(ZahlungLoeschenAction, &QAction::triggered, this, [this] { ZEZahlungLoeschenAusfuehren(*this); });
  // the framework enables edit and delete for every active row; the rules of a receipt follow
  for (TnoxAction* action : {BearbeitenAction, LoeschenAction})
    connect(action, &QAction::changed, this, [this] { AktionenAnpassen(); });

  // receipts are not copied, and there are no special actions
  for (TnoxAction* action : {KlonenAction, Sonder1Action, Sonder2Action, Sonder3Action})
    action->setVisible(false);
  // The menu is recognised by its title alone, so a different title in the framework would leave
  // it visible.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>())
    if (menu->title() == QStringLiteral("Sondervorgänge"))
      menu->menuAction()->setVisible(false);

  // the search box takes the booking-number search and the quick selections, the receipt box the
  // cancelling, restoring and writing off; their buttons follow their actions like the framework's
  const auto dazu = [this](QGroupBox* box, const QList<TnoxAction*>& actions, int position) {
    // NewButtonBox makes the buttons together with their link to the actions, and only the buttons
    // are wanted here. Each one is moved into the existing box before the temporary box is
    // deleted, since a box takes its remaining child widgets with it. A negative position appends;
    // otherwise the position counts up with each button, so that 2 puts Stornieren at place 2 and
    // Storno aufh. at place 3.
    QGroupBox* neu = NewButtonBox("", QString(), actions);
    auto* ziel = qobject_cast<QHBoxLayout*>(box->layout());
    for (QPushButton* button : neu->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      button->setParent(box);
      ziel->insertWidget(position < 0 ? ziel->count() : position++, button);
    }
    delete neu;
  };
  dazu(SucheGroupBox, {TBSucheAction, AlleOffenenAction, AlleHeutigenAction}, -1);
  StammdatenGroupBox->setTitle(QStringLiteral("Zahlungseingang"));
  if (auto* klonen = StammdatenGroupBox->findChild<QPushButton*>(QStringLiteral("KlonenButton")))
    klonen->setVisible(false);
  dazu(StammdatenGroupBox, {StornierenAction, StornoAufhebenAction}, 2);
  // Place 5 is counted with the two buttons of the previous call already in the layout. Swapping
  // the two calls would put the buttons elsewhere.
  dazu(StammdatenGroupBox, {AusbuchenAction}, 5);
  ManuellButton = new QPushButton(QStringLiteral("manuell..."), StammdatenGroupBox);
  ManuellButton->setObjectName(QStringLiteral("ManuellButton"));
  ManuellButton->hide();
  StammdatenGroupBox->layout()->addWidget(ManuellButton);
  connect(ManuellButton, &QPushButton::clicked, this, [this] { ManuellActionExecute(); });
}

void TZahlungseingangDisplayForm::BuildList()
{
  // FillListItem delivers its texts in this order, the date as caption and the rest as sub-items,
  // and ListViewColumnClick uses the column number as index into kSortierung. The right alignment
  // below is tied to column 2. Moving a column means changing all of these together.
  ListModel().SetColumns(
      {QStringLiteral("Belegdatum"), QStringLiteral("Betreiber"), QStringLiteral("Betrag"), QStringLiteral("Bank")});
  ListView->header()->resizeSection(0, 85);
  ListView->header()->resizeSection(1, 170);
  ListView->header()->resizeSection(2, 85);
  ListView->setItemDelegateForColumn(2, new TRechtsDelegate(ListView));
  ListView->header()->setSectionsClickable(true);
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { ListViewColumnClick(column); });
  // the navigation popup stands in for the list's context menu
  disconnect(ListView, &QTreeView::customContextMenuRequested, nullptr, nullptr);
  // Connected after the disconnect above, which removes every connection of this signal and would
  // take this one away as well.
  connect(ListView, &QTreeView::customContextMenuRequested, this, [this] { QuadPopupMenuPopup(); });

  // the counters below the list
  auto* summen = new QWidget(this);
  fSummen->setupUi(summen);
  // The layout around the list belongs to the base class and is found by asking each vertical
  // layout whether it holds ListView. The counters are appended to that one, and the search ends
  // there.
  for (QVBoxLayout* spalte : findChildren<QVBoxLayout*>())
    if (spalte->indexOf(ListView) >= 0) {
      spalte->addWidget(summen);
      break;
    }
}

void TZahlungseingangDisplayForm::BuildDetail()
{
  fUi->setupUi(AddScrollingDetail());
  QFont fett = fUi->BetreiberLabel->font();
  fett.setBold(true);
  for (QLabel* label : {fUi->BetreiberLabel, fUi->BetragLabel, fUi->RestbetragLabel})
    label->setFont(fett);

  QGroupBox* zahlungen = NewButtonBox("ZahlungenGroupBox", QStringLiteral("Zahlungen"),
                                      {ZahlungNeuTBAction, ZahlungNeuOPAction, AssistentAction, ZahlungBearbeitenAction,
                                       ZahlungLoeschenAction, VerzugszinsAction});
  fUi->ZahlungenKnopfLayout->addWidget(zahlungen);
  fUi->ZahlungenKnopfLayout->addStretch();
  QGroupBox* schnell = NewButtonBox("SchnellzugriffGroupBox", QStringLiteral("Schnellzugriff"),
                                    {TBAnzeigenAction, EinsatzAusgleichenAction});
  if (auto* ausgleich = schnell->findChild<QPushButton*>(QStringLiteral("EinsatzAusgleichenButton")))
    ausgleich->setVisible(false);
  QGroupBox* drucken =
      NewButtonBox("DruckenGroupBox", QStringLiteral("Drucken"), {DruckenAction, BetrKontoauszugAction});
  QGroupBox* auszug = NewButtonBox("KontoauszugGroupBox", QStringLiteral("Kontoauszug"), {ImportierenAction});
  for (QGroupBox* box : {schnell, drucken, auszug})
    fUi->WeitereKnopfLayout->addWidget(box);
  fUi->WeitereKnopfLayout->addStretch();

  QTableWidget* grid = fUi->ZahlungGrid;
  grid->setColumnCount(zsAnzahl);
  grid->setHorizontalHeaderLabels({QStringLiteral("TB / Re."), QStringLiteral("Film / Ort"),
                                   QStringLiteral("Termin / Status"), QStringLiteral("Zahlung"),
                                   QStringLiteral("bisher / Rest"), QStringLiteral("Verzugszins"),
                                   QStringLiteral("Notiz")});
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(kZahlungZeilenHoehe);
  // Every caption whole, the notes' too: no column narrower than its caption (the notes take what
  // is left, at least their caption), and the list not narrower than its columns, so that the
  // window opens with the notes in view. The default size is set first: it resizes every column.
  QHeaderView* kopf = grid->horizontalHeader();
  // The space a caption needs beside its text: the style's header margin on both sides and 8
  // pixels more.
  const int rand = 2 * kopf->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, kopf) + 8;
  kopf->setMinimumSectionSize(kopf->fontMetrics().horizontalAdvance(QStringLiteral("Notiz")) + rand);
  kopf->setDefaultSectionSize(kopf->minimumSectionSize());
  grid->setColumnWidth(zsTB, 72);
  grid->setColumnWidth(zsFilm, 140);
  grid->setColumnWidth(zsTermin, 120);
  grid->setColumnWidth(zsZahlung, 78);
  grid->setColumnWidth(zsBisher, 88);
  grid->setColumnWidth(zsVerzugszins, 85);
  int spalten = 0;
  for (int spalte = 0; spalte < zsAnzahl; ++spalte) {
    // A column keeps the width set above unless its caption needs more. With a header margin of 4,
    // rand is 16, so a caption 70 pixels wide needs 86 and widens the 72 given to zsTB, while the
    // 140 of zsFilm would stay.
    const int caption = kopf->fontMetrics().horizontalAdvance(grid->horizontalHeaderItem(spalte)->text()) + rand;
    grid->setColumnWidth(spalte, spalte == zsNotiz ? std::max(caption, kopf->minimumSectionSize())
                                                   : std::max(grid->columnWidth(spalte), caption));
    spalten += grid->columnWidth(spalte);
  }
  // stretched only now: the last column never shrinks below the width it had before
  kopf->setStretchLastSection(true);
  // The scroll bar and both frame edges are added to the sum of the columns, so that the last
  // column is not pushed out of view when the scroll bar appears.
  grid->setMinimumWidth(spalten + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid)
                        + 2 * grid->frameWidth());
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // each payment two lines, cut where a column is too narrow
  grid->setWordWrap(false);
  // The grid's resize events go to eventFilter, which adapts the height of its rows. Panel is
  // watched in the same way further down, for the position of the stamp.
  grid->installEventFilter(this);
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { ZahlungWechsel(); });

  // The stamp is a child of Panel but in no layout, so it lies over the other fields and
  // StempelPlatzieren has to position it. Mouse events pass through it to whatever is below.
  fStornoImage = new QLabel(Panel);
  fStornoImage->setObjectName(QStringLiteral("StornoImage"));
  fStornoImage->setPixmap(QPixmap(QStringLiteral(":/payments/storniert.png")));
  fStornoImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  fStornoImage->adjustSize();
  fStornoImage->setVisible(false);
  Panel->installEventFilter(this);
  StempelPlatzieren();
}

QTableWidget* TZahlungseingangDisplayForm::ZahlungGrid() const
{
  return fUi->ZahlungGrid;
}

int TZahlungseingangDisplayForm::AktuelleZahlung() const
{
  // Returns -1 when no payment is current. The row is also checked against fZahlungen, because
  // emptying the grid can report a change of the current cell at a moment when the vector is
  // already empty.
  const int row = fUi->ZahlungGrid->currentRow();
  return row >= 0 && row < static_cast<int>(fZahlungen.size()) ? row : -1;
}

bool TZahlungseingangDisplayForm::Storniert() const
{
  // False also means that no receipt is loaded. A caller that needs a valid receipt has to test
  // for an active one as well, as AktionenAnpassen does.
  return DetailActive() && !DetailRecord().isEmpty() && !DetailRecord().value(QStringLiteral("Stornodatum")).isNull();
}

// ---- list ---------------------------------------------------------------------------------------

void TZahlungseingangDisplayForm::RefreshList()
{
  // The stored column positions belong to the previous statement. Resetting them makes
  // FillListItem look them up again at the first row, which matters because the list after an
  // import uses a different statement.
  fSpalten = {};
  try {
    TnoxDisplayForm::RefreshList();
  } catch (...) {
    // The totals are brought in line with the rows that are there after the failure, and the error
    // then goes on to the caller.
    SummenAnzeigen();
    throw;
  }
  SummenAnzeigen();
  AktionenAnpassen();
}

// The two sums are read back by position, 0 for Betrag in ZahlungseingangGesamtbetrag and 1 for
// Restbetrag in ZahlungseingangRestbetrag, so their order must not change. They are fetched as
// text, which keeps the digits as the database computed them.
TnoxListPaging TZahlungseingangDisplayForm::ListPaging() const
{
  // named with its view: the list after an import joins the statement lines, which have the key too
  return {QStringLiteral("qryZahlungseingangListe.ZahlungseingangID"),
          QStringLiteral("ID"),
          {QStringLiteral("sum(Betrag)::text"), QStringLiteral("sum(Restbetrag)::text")}};
}

void TZahlungseingangDisplayForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  // the columns are looked up by name once per list: a lookup by name builds the whole record
  if (fSpalten.ID < 0) {
    const QSqlRecord spalten = query.record();
    fSpalten = {spalten.indexOf(QStringLiteral("ID")), spalten.indexOf(QStringLiteral("Belegdatum")),
                spalten.indexOf(QStringLiteral("Bank")), spalten.indexOf(QStringLiteral("Betreiber")),
                spalten.indexOf(QStringLiteral("Betrag"))};
  }
  item.Data = query.value(fSpalten.ID).toInt();
  item.Caption = ListenDatum(query.value(fSpalten.Belegdatum));
  item.SubItems << query.value(fSpalten.Betreiber).toString()
                << TnoxBetrag::FromVariant(query.value(fSpalten.Betrag)).EditText()
                << query.value(fSpalten.Bank).toString();
}

int TZahlungseingangDisplayForm::ZahlungseingangAnzahl()
{
  // The count can still be outstanding after a refresh, so CountList runs before the rows are
  // looked at. No rows object, or a count that is still negative, gives 0.
  CountList();
  const TnoxListSqlRows* zeilen = ListRows();
  return zeilen ? std::max(0, zeilen->RowCount()) : 0;
}

// the sums of exactly the rows listed: the same statement, read with them
TnoxBetrag TZahlungseingangDisplayForm::ZahlungseingangGesamtbetrag()
{
  CountList();
  const TnoxListSqlRows* zeilen = ListRows();
  return zeilen ? TnoxBetrag::FromVariant(zeilen->AggregateValues().value(0)) : TnoxBetrag();
}

TnoxBetrag TZahlungseingangDisplayForm::ZahlungseingangRestbetrag()
{
  CountList();
  const TnoxListSqlRows* zeilen = ListRows();
  return zeilen ? TnoxBetrag::FromVariant(zeilen->AggregateValues().value(1)) : TnoxBetrag();
}

void TZahlungseingangDisplayForm::SummenAnzeigen()
{
  // A negative row count means that the list has not been counted yet. The labels are then
  // emptied, and ListCounted calls this method again once the count is there. Without the early
  // return the three getters below would call CountList during the refresh itself.
  const TnoxListSqlRows* zeilen = ListRows();
  if (zeilen && zeilen->RowCount() < 0) {
    fSummen->AnzahlLabel->clear();
    fSummen->BetragSummeLabel->clear();
    fSummen->RestbetragSummeLabel->clear();
    return;
  }
  fSummen->AnzahlLabel->setText(QString::number(ZahlungseingangAnzahl()) + QStringLiteral(" Datensätze"));
  fSummen->BetragSummeLabel->setText(ZahlungseingangGesamtbetrag().ListText());
  fSummen->RestbetragSummeLabel->setText(ZahlungseingangRestbetrag().ListText());
}

void TZahlungseingangDisplayForm::ListCounted()
{
  SummenAnzeigen();
}

TFilterForm* TZahlungseingangDisplayForm::CreateFilterForm()
{
  // The window is the parent of the form and so deletes it at the latest together with itself.
  return new TZahlungseingangFilterForm(this);
}

void TZahlungseingangDisplayForm::FilterAuswahlActionExecute()
{
  // A filter is not about one engagement, so the preference for a payment of the engagement last
  // searched for is dropped. The payments shown are closed before the base class carries on with
  // the filter.
  AktEinsatzID = 0;
  ZahlungenSchliessen();
  TnoxDisplayForm::FilterAuswahlActionExecute();
}

void TZahlungseingangDisplayForm::ListViewColumnClick(int column)
{
  // The column number picks the pair of orders, one for the database and one for the in-memory
  // copy. Column 2, the amount, gives " ORDER BY Betrag, Belegdatum, Bank, Betreiber" for both.
  // Columns without an entry are ignored.
  if (column < 0 || column >= static_cast<int>(std::size(kSortierung)))
    return;
  SortList(QString::fromLatin1(kSortierung[column].first), QString::fromLatin1(kSortierung[column].second));
  ListView->setFocus();
}

// The common path of the quick selections. Condition and both orders are replaced together, so
// that no order from a column click or from an import remains. ActiveItem is cleared before the
// refresh, so the list does not return to the receipt shown earlier but starts at its first row.
// If the refresh fails, no row is selected.
void TZahlungseingangDisplayForm::Auswahl(const QString& where)
{
  EndSavedFilterUse();
  ListQuerySQLWhere = where;
  ListDBQuerySQLOrderBy = kOrderBy;
  ListVirtualQuerySQLOrderBy = kOrderByVirtual;
  SetListColor(false);
  ActiveItem = -1;
  if (TryRefreshList())
    SelectRow(0);
}

void TZahlungseingangDisplayForm::AlleOffenenActionExecute()
{
  Auswahl(kWhereOffen);
}

void TZahlungseingangDisplayForm::AlleHeutigenActionExecute()
{
  Auswahl(kWhereHeute);
}

void TZahlungseingangDisplayForm::ShowEinsatzV2(int einsatzID)
{
  // Has to be set before a row is selected: the payments are loaded then, and ZahlungenOeffnen
  // uses this ID to put the cursor on a payment of the engagement.
  AktEinsatzID = einsatzID;
  EndSavedFilterUse();
  // receipt 0 only gathers the manual payments of all engagements: it is no receipt of this one
  ListQuerySQLWhere = QStringLiteral(" WHERE ZahlungseingangID IN  (SELECT ZahlungseingangID FROM Zahlung   WHERE "
                                     "EinsatzID = %1  ) AND ZahlungseingangID > 0")
                          .arg(einsatzID);
  SetListColor(true);
  ActiveItem = -1;
  if (!TryRefreshList())
    return;
  SelectRow(0);
  // The focus moves to the payments only when one is current. If no receipt was found for the
  // engagement, it stays where it is.
  if (einsatzID > 0 && AktuelleZahlung() >= 0)
    fUi->ZahlungGrid->setFocus();
}

void TZahlungseingangDisplayForm::TBSucheActionExecute()
{
  TBNummerSuchen([this](const TTBNrEingabe& eingabe) { TBSuchen(eingabe.TBNr, eingabe.TBWoche, eingabe.TBJahr); });
}

// Parts given as 0 are filled in, the week with 1 and the year with the current one, so that 1234
// alone is searched as 1234-1 of this year. True means that the engagement exists and the list was
// switched to it. That list can still be empty when no receipt has a payment for it. A failed
// query or an unknown number leaves the list as it was.
bool TZahlungseingangDisplayForm::TBSuchen(int tbNr, int tbWoche, int tbJahr)
{
  if (tbWoche == 0)
    tbWoche = 1;
  if (tbJahr == 0)
    tbJahr = QDate::currentDate().year();
  int einsatzID = 0;
  if (!RunStep([&] {
        einsatzID = ExecSQLInt(QStringLiteral("Select EinsatzID Result FROM einsatz WHERE TBNr = ? AND TBWoche = ? "
                                              "AND TBJahr = ?"),
                               {tbNr, tbWoche, tbJahr});
      }))
    return false;
  if (einsatzID <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("%1-%2/%3 nicht vorhanden").arg(tbNr).arg(tbWoche).arg(tbJahr));
    return false;
  }
  ShowEinsatzV2(einsatzID);
  return true;
}

void TZahlungseingangDisplayForm::ImportierenActionExecute()
{
  if (KontoauszugDialog)
    KontoauszugDialog(this);
  else
    KontoauszugZeigen(this);
  EndSavedFilterUse();
  // kImportSQL replaces the list's own statement for a single refresh. The old statement is put
  // back before the result is looked at, so a failed refresh does not leave the import statement
  // behind, and the row is selected only after that.
  const QString basis = ListDBQuerySQL;
  ListDBQuerySQL = kImportSQL;
  ListQuerySQLWhere = kImportWhere;
  // Unlike statement and condition, this order stays in force after the refresh. Its column names
  // carry the prefix qryZahlungseingangListe, which fits kListSQL as well, because the subquery
  // there has that name as its alias.
  ListDBQuerySQLOrderBy = kImportOrderBy;
  ListVirtualQuerySQLOrderBy = kImportOrderBy;
  SetListColor(true);
  ActiveItem = -1;
  const bool gelesen = TryRefreshList();
  ListDBQuerySQL = basis;
  ListQuerySQLWhere = kImportWhereDanach;
  if (gelesen)
    SelectRow(0);
}

// ---- detail and payments ------------------------------------------------------------------------

void TZahlungseingangDisplayForm::DetailChanged()
{
  const QSqlRecord& r = DetailRecord();
  const bool aktiv = DetailActive() && !r.isEmpty();
  // Without a loaded receipt each field reads as null, so the same lines that fill the labels also
  // empty them. The ID needs its own test below, since a null would be shown there as 0.
  const auto wert = [&](const char* feld) { return aktiv ? r.value(QString::fromLatin1(feld)) : QVariant(); };
  const auto text = [&](const char* feld) { return wert(feld).toString(); };
  fUi->BetreiberLabel->setText(text("Betreiber"));
  fUi->BelegdatumLabel->setText(Datum(wert("Belegdatum")));
  fUi->BetragLabel->setText(aktiv ? TnoxBetrag::FromVariant(wert("Betrag")).ListText() : QString());
  fUi->RestbetragLabel->setText(aktiv ? TnoxBetrag::FromVariant(wert("Restbetrag")).ListText() : QString());
  fUi->VerleihbankLabel->setText(text("Verleihbank"));
  fUi->ZahlungseingangArtLabel->setText(text("ZahlungseingangArt"));
  fUi->BelegnummerLabel->setText(text("Belegnummer"));
  fUi->VerwendungszweckLabel->setText(text("Verwendungszweck"));
  // the payer as the statement line names it, and the operator's own bank
  QStringList konto;
  for (const char* feld : {"UmsatzKontonummer", "UmsatzBankkennung"})
    if (!text(feld).isEmpty())
      konto << text(feld);
  // The payer's name is shown only for a receipt with a statement line. The account number and
  // bank code follow in brackets as far as they are filled: both give " (12345 / 67890)", one
  // alone gives " (12345)", and with neither the brackets are left out.
  QString auftraggeber = wert("UmsatzID").toInt() > 0 ? text("Kontoinhaber") : QString();
  if (!konto.isEmpty())
    auftraggeber += QStringLiteral(" (") + konto.join(QStringLiteral(" / ")) + QLatin1Char(')');
  fUi->KontoinhaberLabel->setText(auftraggeber);
  fUi->BankAnzeigeLabel->setText(
      text("IBAN").isEmpty() ? text("BankAnzeige") : text("BankAnzeige") + QStringLiteral(", IBAN ") + text("IBAN"));
  fUi->IDLabel->setText(aktiv ? QString::number(wert("ZahlungseingangID").toInt()) : QString());

  // a receipt made from a statement line whose amount was changed later shows the line's amount
  QString original;
  // The text is set only when the two amounts differ. An empty text means that there is nothing to
  // point out, and it also hides the caption and the frame below. It stays empty when the line is
  // not found or cannot be read.
  if (const int umsatzID = wert("UmsatzID").toInt(); umsatzID >= 1)
    RunStep([&] {
      QSqlQuery zeile = noxGlobals->Run(QStringLiteral("SELECT Betrag FROM Umsatz where UmsatzID=?"), {umsatzID});
      if (zeile.next() && TnoxBetrag::FromVariant(zeile.value(0)) != TnoxBetrag::FromVariant(wert("Betrag")))
        original = TnoxBetrag::FromVariant(zeile.value(0)).ListText();
    });
  fUi->OriginalLabel->setText(original);
  for (QWidget* teil : std::initializer_list<QWidget*>{fUi->OriginalCaptionLabel, fUi->OriginalFrame})
    teil->setVisible(!original.isEmpty());

  // The payments are loaded first, because InfoPanelsSetzen takes the engagement from the current
  // payment and AktionenAnpassen enables the payment actions only when there are payments.
  ZahlungenOeffnen();
  fStornoImage->setVisible(Storniert());
  StempelPlatzieren();
  InfoPanelsSetzen();
  AktionenAnpassen();
}

void TZahlungseingangDisplayForm::ZahlungenSchliessen()
{
  // Vector and grid have to be emptied together, since the row number of one is the index into the
  // other.
  fZahlungen.clear();
  fUi->ZahlungGrid->setRowCount(0);
}

void TZahlungseingangDisplayForm::ZahlungenOeffnen()
{
  ZahlungenSchliessen();
  if (!DetailActive() || ActiveItem <= 0)
    return;
  QTableWidget* grid = fUi->ZahlungGrid;
  // Holds until the end of the method, so that neither filling the grid nor setCurrentCell calls
  // ZahlungWechsel. DetailChanged sets the info panels once when the grid is complete.
  const QSignalBlocker stumm(grid);
  RunStep([&] {
    // all rows first: the interest reads the session's rate, which would end the open result
    for (QSqlRecord& daten : ExecSQLRecords(*noxGlobals, kZahlungSQL, {ActiveItem}))
      fZahlungen.push_back({std::move(daten), {}, {}, {}, {}});
    const TnoxDezimal minimum = noxGlobals->VerzugszinsAb().ToDezimal();
    for (TZahlungZeile& zeile : fZahlungen) {
      const auto wert = [&](const char* feld) { return zeile.Daten.value(QString::fromLatin1(feld)); };
      zeile.Status =
          ZahlungStatusText(wert("EinsatzID").toInt(), wert("TBStatusNeu").toInt(), wert("Schaetzrechnung").toInt());
      const TnoxBetrag brutto = TnoxBetrag::FromVariant(wert("Bruttobetrag"));
      const int verrechnungID = wert("VerrechnungID").toInt();
      // Interest is calculated only for a payment without an interest record. With a record
      // ZahlungVerzugszinsText shows the record's amount and does not read this value, so an empty
      // one is enough.
      const TnoxDezimal zins = verrechnungID != 0 ? TnoxDezimal{}
                                                  : CalcVerzugszins(*noxGlobals, wert("Zahlungstermin").toDate(),
                                                                    wert("Belegdatum").toDate(), brutto);
      zeile.Verzugszins =
          ZahlungVerzugszinsText(verrechnungID, TnoxBetrag::FromVariant(wert("ZahlungVerzugszins")), zins, minimum);
      // What was paid before is the engagement's total less this payment. If 800 have been
      // received, 500 of them by this payment, and 200 are still open, the column shows 300 and
      // below it 200 + 500 = 700. If this payment is the only one, the difference is 0 and both
      // lines stay empty.
      if (TnoxBetrag::FromVariant(wert("ZahlungenBisher")) != TnoxBetrag()) {
        zeile.ZahlungenBisher = TnoxBetrag::FromVariant(wert("ZahlungenBisher")).ListText();
        zeile.RestbetragBisher = TnoxBetrag::FromVariant(wert("RestbetragBisher")).ListText();
      }
    }
  });
  // The number of rows comes from the vector, so that row and index agree even when the reading
  // above stopped with an error.
  grid->setRowCount(static_cast<int>(fZahlungen.size()));
  // The cursor goes to the first payment unless a payment of the engagement in AktEinsatzID is
  // found further down. With no payments the value stays -1 and no cell becomes current.
  int gesucht = fZahlungen.empty() ? -1 : 0;
  for (int row = 0; row < static_cast<int>(fZahlungen.size()); ++row) {
    const TZahlungZeile& z = fZahlungen[static_cast<size_t>(row)];
    const auto wert = [&](const char* feld) { return z.Daten.value(QString::fromLatin1(feld)); };
    const QString rechnung = wert("ReAnzeige").toString();
    const QString zellen[zsAnzahl] = {
        ZweiZeilen(wert("TBAnzeige").toString(), rechnung.isEmpty() ? QString() : QStringLiteral("Re ") + rechnung),
        ZweiZeilen(wert("Titel").toString(), wert("OrtAnzeige").toString()),
        ZweiZeilen(wert("TerminAnzeigeKurz").toString(), z.Status),
        ZweiZeilen(TnoxBetrag::FromVariant(wert("Bruttobetrag")).ListText(), Datum(wert("Belegdatum"))),
        ZweiZeilen(z.ZahlungenBisher, z.RestbetragBisher),
        z.Verzugszins,
        wert("Notiz").toString()};
    for (int spalte = 0; spalte < zsAnzahl; ++spalte) {
      auto* item = new QTableWidgetItem(zellen[spalte]);
      if (spalte == zsZahlung || spalte == zsBisher || spalte == zsVerzugszins)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(row, spalte, item);
    }
    if (AktEinsatzID > 0 && z.ID("EinsatzID") == AktEinsatzID && gesucht == 0)
      gesucht = row;
  }
  if (gesucht >= 0)
    grid->setCurrentCell(gesucht, 0);
}

void TZahlungseingangDisplayForm::ZahlungWechsel()
{
  InfoPanelsSetzen();
}

void TZahlungseingangDisplayForm::InfoPanelsSetzen()
{
  TPostItList* panels = TPostItList::Current();
  // Without a panel list or a loaded receipt nothing is changed, and the panels keep what they
  // show. A receipt without payments passes 0 as engagement together with its own operator, so the
  // panels can still follow the operator.
  if (!panels || !DetailActive() || DetailRecord().isEmpty())
    return;
  const int row = AktuelleZahlung();
  const int einsatzID = row >= 0 ? fZahlungen[static_cast<size_t>(row)].ID("EinsatzID") : 0;
  panels->SetEinsatzIDWithResync(einsatzID, DetailRecord().value(QStringLiteral("BetreiberID")).toInt());
}

void TZahlungseingangDisplayForm::AktionenAnpassen()
{
  // Changing BearbeitenAction or LoeschenAction emits their changed signal, which is connected to
  // this method. The flag stops it from calling itself again. A call before BuildActions has
  // created the actions does nothing either.
  if (fAnpassen || !ZahlungNeuTBAction)
    return;
  fAnpassen = true;
  const bool aktiv = ActiveItem > 0 && DetailActive() && !DetailRecord().isEmpty();
  const bool storniert = Storniert();
  // Editing is only switched off here and never on. The framework enables it for an active row,
  // and a receipt that is not cancelled keeps that state.
  if (storniert)
    BearbeitenAction->SetEnabled(false);
  StornierenAction->SetEnabled(aktiv && !storniert);
  ManuellButton->setEnabled(aktiv && !storniert);
  // Deleting and restoring need a cancelled receipt, and cancelling needs one that is not
  // cancelled, so the two groups are never enabled together. For deleting this matches the
  // database procedure, which refuses a receipt that has not been cancelled first.
  LoeschenAction->SetEnabled(aktiv && storniert);
  StornoAufhebenAction->SetEnabled(aktiv && storniert);
  const bool betreiber = aktiv && !DetailRecord().value(QStringLiteral("BetreiberID")).isNull();
  // Writing off covers the receipts of the operator and not just the one shown. It therefore
  // depends on the operator alone and stays enabled when the receipt shown is cancelled.
  AusbuchenAction->SetEnabled(betreiber);
  ZahlungNeuOPAction->SetEnabled(betreiber);
  ZahlungNeuTBAction->SetEnabled(aktiv);
  AssistentAction->SetEnabled(aktiv);
  EinsatzAusgleichenAction->SetEnabled(aktiv);
  // These actions work on the current payment, so they need at least one payment in the grid and a
  // receipt that is not cancelled.
  const bool zahlungen = aktiv && !fZahlungen.empty() && !storniert;
  for (TnoxAction* action : {ZahlungBearbeitenAction, ZahlungLoeschenAction, TBAnzeigenAction})
    action->SetEnabled(zahlungen);
  // the dunning functions wait for their dialogs: until then disabled, with the notice
  const TZahlungseingangServices& s = ZahlungseingangServices();
  VerzugszinsAction->SetEnabled(zahlungen && s.Verzugszins);
  VerzugszinsAction->setToolTip(s.Verzugszins ? QString() : kZENichtVerfuegbar);
  BetrKontoauszugAction->SetEnabled(betreiber && s.BetreiberKontoauszug);
  BetrKontoauszugAction->setToolTip(s.BetreiberKontoauszug ? QString() : kZENichtVerfuegbar);
  fAnpassen = false;
}

void TZahlungseingangDisplayForm::StempelPlatzieren()
{
  // Puts the stamp 16 pixels from the right edge: a panel 600 wide and an image 150 wide give x =
  // 434. In a panel too narrow for both, x is held at 0 so that the stamp does not start outside.
  // It is raised so that it stays above the fields it overlaps.
  fStornoImage->move(std::max(0, Panel->width() - fStornoImage->width() - 16), 8);
  fStornoImage->raise();
}

bool TZahlungseingangDisplayForm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Resize) {
    if (watched == Panel) {
      StempelPlatzieren();
    } else if (watched == fUi->ZahlungGrid) {
      // the grid shows as many payments as 45 pixels of its height hold, filling its height
      const int hoehe = fUi->ZahlungGrid->viewport()->height();
      // The height is shared out evenly among the rows that fit: 200 pixels hold 4 rows of 45, and
      // each becomes 50 high. A height of 30 would give 0 rows; it is counted as 1, and the row
      // keeps its 45 pixels. The lower limit of 1 also prevents a division by zero.
      const int zeilen = std::max(1, hoehe / kZahlungZeilenHoehe);
      fUi->ZahlungGrid->verticalHeader()->setDefaultSectionSize(std::max(kZahlungZeilenHoehe, hoehe / zeilen));
    }
  }
  // The resize is only observed here. The event still goes on to the base class, which may be
  // watching the same objects.
  return TnoxDisplayForm::eventFilter(watched, event);
}

// ---- actions ------------------------------------------------------------------------------------

void TZahlungseingangDisplayForm::ZahlungBearbeitenActionExecute()
{
  const int row = AktuelleZahlung();
  if (row < 0)
    return;
  const TZahlungZeile& zahlung = fZahlungen[static_cast<size_t>(row)];
  // The IDs are copied before the dialog opens. Loading the payments again rebuilds fZahlungen,
  // after which the reference to the element would no longer be valid.
  const int einsatzID = zahlung.ID("EinsatzID");
  int zahlungID = zahlung.ID("ZahlungID");
  TZahlungDatenFormV2 dialog(this);
  if (!dialog.ShowMe(zahlungID, bmBearbeitung, QString(), -1))
    return;
  // the receipt's rest and its payments as they are now, at the payment of the same engagement
  AktEinsatzID = einsatzID;
  RefreshDetail();
  ZeileNeuLesen();
  fUi->ZahlungGrid->setFocus();
}

void TZahlungseingangDisplayForm::ManuellActionExecute()
{
  int id = ActiveItem;
  if (id <= 0)
    return;
  TZEManuellForm dialog(this);
  if (!dialog.ShowMe(id, bmBearbeitung, QString(), -1))
    return;
  // Only reached when the dialog was confirmed. The detail, with the payments below it, and the
  // receipt's row in the list are then read again, since the rest appears in both places.
  RefreshDetail();
  ZeileNeuLesen();
}

void TZahlungseingangDisplayForm::NichtVerfuegbar()
{
  noxFormServices().ShowMessage(kZENichtVerfuegbar);
}

void TZahlungseingangDisplayForm::TBAnzeigenActionExecute()
{
  const int row = AktuelleZahlung();
  if (row < 0)
    return;
  const auto& anzeigen = ZahlungseingangServices().EinsatzAnzeigen;
  // The window that shows an engagement is supplied from outside through ZahlungseingangServices.
  // While none is set, the user gets the notice and nothing is called.
  if (!anzeigen) {
    NichtVerfuegbar();
    return;
  }
  const TZahlungZeile& z = fZahlungen[static_cast<size_t>(row)];
  anzeigen(z.ID("TBNr"), z.ID("TBWoche"), z.ID("TBJahr"), this);
}

void TZahlungseingangDisplayForm::DruckenActionExecute()
{
  // The condition of the list is handed on, so that the printout covers the receipts selected
  // there. A condition that stays in ListQuerySQLWhere therefore has to work for the print
  // definitions too, not only for the list's own statement.
  ModulDrucken(noxCode(noxRADOOrdner::Zahlungseingaenge), ListQuerySQLWhere, QString(), this);
}

void TZahlungseingangDisplayForm::BetrKontoauszugActionExecute()
{
  const auto& kontoauszug = ZahlungseingangServices().BetreiberKontoauszug;
  if (!kontoauszug) {
    NichtVerfuegbar();
    return;
  }
  if (!DetailActive() || DetailRecord().isEmpty())
    return;
  TPostItList* panels = TPostItList::Current();
  // The info panels are hidden while the account statement is called and shown again when the call
  // returns. If there is no panel list, both steps are skipped.
  if (panels)
    panels->HideAll();
  kontoauszug(DetailRecord().value(QStringLiteral("BetreiberID")).toInt(), this);
  if (panels)
    panels->ShowAll();
}

void TZahlungseingangDisplayForm::VerzugszinsActionExecute()
{
  const auto& verzugszins = ZahlungseingangServices().Verzugszins;
  if (!verzugszins) {
    NichtVerfuegbar();
    return;
  }
  const int row = AktuelleZahlung();
  if (row < 0)
    return;
  verzugszins(fZahlungen[static_cast<size_t>(row)].ID("ZahlungID"), this);
  // The detail is read again whatever the call did, so that an interest record made by it appears
  // in the interest column.
  RefreshDetail();
}

// Both the list's context menu signal and contextMenuEvent lead here, so the same popup opens over
// the list and over the rest of the window. Its entries are the window's own actions and so follow
// their enabled state.
void TZahlungseingangDisplayForm::QuadPopupMenuPopup()
{
  ShowNavigationPopup(QStringLiteral("ZahlungseingangPopupMenu"),
                      {{QStringLiteral("Filter-Auswahl"), FilterAuswahlAction},
                       {QStringLiteral("TB-Nr"), TBSucheAction},
                       {QStringLiteral("Neuaufnahme"), NeuaufnahmeAction},
                       {QStringLiteral("Bearbeiten"), BearbeitenAction},
                       {QStringLiteral("Stornieren"), StornierenAction}});
}

void TZahlungseingangDisplayForm::showEvent(QShowEvent* event)
{
  // The focus is set after the base class has handled the event, so that the keyboard works in the
  // list as soon as the window is visible.
  TnoxDisplayForm::showEvent(event);
  ListView->setFocus();
}

void TZahlungseingangDisplayForm::contextMenuEvent(QContextMenuEvent* event)
{
  QuadPopupMenuPopup();
  // Marks the event as handled, so that Qt does not pass it on to the parent widget, which could
  // open a second menu.
  event->accept();
}
