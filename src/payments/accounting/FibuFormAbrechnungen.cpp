// The journal window's mode "Abrechnungen": the monthly evaluation of settlements, its two tabs,
// the restriction and the printing of the evaluation.

#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "payments/accounting/FibuFormUnit.h"
#include "payments/accounting/MonatsauswertungBuHRestrictFormUnit.h"
#include "payments/engine/AbrechnungenBuHTempTable.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxCodes.h"
#include "shell/PostItListUnit.h"

#include "ui_FibuForm.h"

#include <QtGui/QColor>
#include <QtGui/QKeyEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The template folder that DruckenActionExecute passes on for the evaluation; the journal print
// uses another one.
constexpr int kAuswertungOrdner = noxCode(noxRADOOrdner::Monatsauswertung);
// The evaluation's table as the statements here address it. BuildAbrechnungenBuH hands the builder
// the same table in its "#" spelling, and SQLRechnungen and SQLRechnungenSumme spell it out once
// more, so a rename has to reach all of them.
const QString kModulTabelle = QStringLiteral("tmp_AbrechnungenBuHModul");
// Starts with a space because it is glued directly behind the statement or its WHERE clause.
const QString kSortierung = QStringLiteral(" ORDER BY TBJahr,TBNr,TBWoche");

// Decides how WertText formats a value and, in the list, on which side of the cell it stands.
enum class TArt { Text, Periode, Betrag, Anzahl };

// Describes one value for the list or the detail page. The previous period's value has no entry of
// its own: its field name is formed by appending "Bisher".
struct TAbrechnungSpalte
{
  // Name of the result column, and on the detail page also the stem of the label's object name.
  const char* Feld;
  // Caption shown to the user, decoded as UTF-8 where it is used.
  const char* Titel;
  TArt Art;
  // Red when it differs from the previous period's value.
  bool Vergleich;
};

// The index in this array is the model's column number: count, header, cell text and colour all
// read it, so reordering the entries reorders the list. An entry with Vergleich set needs a
// "Bisher" column in the table as well.
const TAbrechnungSpalte kListenSpalten[] = {
    {"TBAnzeige", "TB-Nr", TArt::Text, false},
    {"Titel", "Titel", TArt::Text, false},
    {"Betreiber", "Betreiber", TArt::Text, false},
    {"Periode", "Periode", TArt::Periode, false},
    {"Besucher", "Besucher", TArt::Anzahl, true},
    {"Kasse", "Kasse", TArt::Betrag, true},
    {"FilmmieteNetto", "Filmmiete (Netto)", TArt::Betrag, true},
    {"RZNetto", "RZ (Netto)", TArt::Betrag, true},
    {"Rechnungsbetrag", "Rechnungsbetrag", TArt::Betrag, true},
    {"Zahlung", "Zahlungen", TArt::Betrag, true},
    {"Restbetrag", "Restbetrag", TArt::Betrag, true},
};

// The values of the detail page, each beside its previous period's.
const TAbrechnungSpalte kDetailWerte[] = {
    {"Kasse", "Kasse", TArt::Betrag, false},
    {"Besucher", "Besucher", TArt::Anzahl, false},
    {"FilmmieteNetto", "Filmmiete (Netto)", TArt::Betrag, false},
    {"NebenkostenNetto", "Nebenkosten (netto)", TArt::Betrag, false},
    {"RZNetto", "RZ (Netto)", TArt::Betrag, false},
    {"SonstigeVerrechnungNetto", "Sonstige Zu./Ab.(netto)", TArt::Betrag, false},
    {"Verzugszins", "Verzugszins", TArt::Betrag, false},
    {"Netto", "Netto", TArt::Betrag, false},
    {"Brutto", "Brutto", TArt::Betrag, false},
    {"VerrechnungNetto", "Verrechnung (netto)", TArt::Betrag, false},
    {"VerrechnungBrutto", "Verrechnung (brutto)", TArt::Betrag, false},
    {"MwSt7", "MwSt 7%", TArt::Betrag, false},
    {"MwSt19", "MwSt 19%", TArt::Betrag, false},
    {"Rechnungsbetrag", "Rechnungsbetrag", TArt::Betrag, false},
    {"Zahlung", "Zahlungen", TArt::Betrag, false},
    {"Restbetrag", "Restbetrag", TArt::Betrag, false},
};

// Shown from top to bottom in this order on the detail page. "Periode" is the one entry that
// AbrechnungGewechselt formats as a period; the others are shown as plain text.
const char* const kKopfFelder[] = {"TBAnzeige", "Titel", "OrtAnzeige", "TerminAnzeigeKurz", "Periode", "Betreiber"};

// Turns a database value into display text. The list, its totals and the detail page share it, so
// the same value looks alike in all three places.
QString WertText(const QVariant& wert, TArt art)
{
  // NULL becomes an empty text and not "0.00", which keeps a missing value apart from a real zero.
  if (wert.isNull())
    return {};
  // There is no default branch: a kind without a case of its own would end up as plain text below.
  switch (art) {
  case TArt::Betrag: return ZahlText(TnoxDezimal::FromVariant(wert), QStringLiteral("0.00"));
  case TArt::Anzahl: return ZahlText(TnoxDezimal::FromVariant(wert), QStringLiteral("0"));
  case TArt::Periode: {
    // A period is stored as year * 100 + month: 202403 gives 202403 / 100 = 2024 and 202403 % 100
    // = 3, padded to "2024/03". Zero or less means no period and gives an empty text.
    const int periode = wert.toInt();
    return periode > 0 ? QStringLiteral("%1/%2").arg(periode / 100).arg(periode % 100, 2, 10, QLatin1Char('0'))
                       : QString();
  }
  case TArt::Text: break;
  }
  return wert.toString();
}

// Makes a QString of a field name from the tables above, ready for appending "Bisher" or "Label".
// Latin-1 is enough because these names are plain ASCII.
QString FeldName(const char* name)
{
  return QLatin1String(name);
}

// "!" when the cent difference is not 0.
QString CentAnzeige(const QVariant& cent)
{
  return TnoxBetrag::FromVariant(cent).Cents() == 0 ? QString() : QStringLiteral("!");
}

} // namespace

// The trailing space lets a WHERE clause or the sort order follow directly.
const QString TFibuForm::SQLRechnungen = QStringLiteral("SELECT * FROM tmp_AbrechnungenBuHModul ");
// Without GROUP BY the query returns exactly one row even when nothing matches. The count is then
// 0 and the sums are NULL, which WertText shows as empty. COALESCE makes a single missing value
// count as 0.
const QString TFibuForm::SQLRechnungenSumme = QStringLiteral(
    " SELECT   Count(EinsatzID) Anzahl,  SUM(COALESCE(Besucher,0)) Besucher, SUM(COALESCE(Kasse,0.0)) Kasse,  "
    "SUM(COALESCE(FilmmieteNetto,0.0)) FilmmieteNetto, SUM(COALESCE(Rechnungsbetrag,0.0)) Rechnungsbetrag,  "
    "SUM(COALESCE(Zahlung,0.0)) Zahlung,  SUM(COALESCE(Restbetrag,0.0)) Restbetrag   FROM tmp_AbrechnungenBuHModul ");

// ---- the settlement list -------------------------------------------------------------------------

void TFibuAbrechnungenModel::Fill(std::vector<QSqlRecord> zeilen)
{
  // The reset tells the view that all rows are replaced; it also drops the current row and the
  // selection, so the caller has to select again.
  beginResetModel();
  fZeilen = std::move(zeilen);
  endResetModel();
}

// Finds the row of an engagement by a linear search and returns the first match, or -1 when a
// restriction has left it out of the list.
int TFibuAbrechnungenModel::Suchen(int einsatzID) const
{
  for (int row = 0; row < Count(); ++row)
    if (Zeile(row).value(QStringLiteral("EinsatzID")).toInt() == einsatzID)
      return row;
  return -1;
}

// Tells whether a cell differs from the previous period, for the red colour in data(). A Kasse of
// 120.50 beside a KasseBisher of 120.00 counts as changed.
bool TFibuAbrechnungenModel::Geaendert(int row, int column) const
{
  const TAbrechnungSpalte& spalte = kListenSpalten[column];
  const QSqlRecord& zeile = Zeile(row);
  // A PeriodeBisher of 0 or NULL means there is no earlier state. Without this test, first-time
  // settlements would turn red in all compared columns.
  if (!spalte.Vergleich || zeile.value(QStringLiteral("PeriodeBisher")).toInt() <= 0)
    return false;
  // every value has at most two decimals (admissions none)
  return TnoxBetrag::FromVariant(zeile.value(FeldName(spalte.Feld)))
         != TnoxBetrag::FromVariant(zeile.value(FeldName(spalte.Feld) + QStringLiteral("Bisher")));
}

int TFibuAbrechnungenModel::rowCount(const QModelIndex& parent) const
{
  // The list is flat: Qt asks with a valid parent for the children of a cell, and there are none.
  return parent.isValid() ? 0 : Count();
}

int TFibuAbrechnungenModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : int(std::size(kListenSpalten));
}

QVariant TFibuAbrechnungenModel::data(const QModelIndex& index, int role) const
{
  // The row is checked against the current count, so an index from before the list shrank gives an
  // empty value.
  if (!index.isValid() || index.row() >= Count())
    return {};
  const TAbrechnungSpalte& spalte = kListenSpalten[index.column()];
  switch (role) {
  case Qt::DisplayRole: return WertText(Zeile(index.row()).value(FeldName(spalte.Feld)), spalte.Art);
  // Amounts and counts stand on the right so that their digits line up; texts and periods stand on
  // the left.
  case Qt::TextAlignmentRole:
    return spalte.Art == TArt::Betrag || spalte.Art == TArt::Anzahl ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  // An empty QVariant leaves the view's normal text colour in place.
  case Qt::ForegroundRole: return Geaendert(index.row(), index.column()) ? QVariant(QColor(Qt::red)) : QVariant();
  default: return {};
  }
}

QVariant TFibuAbrechnungenModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  // Roles other than the display text fall back to the view's defaults.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= columnCount())
    return {};
  return QString::fromUtf8(kListenSpalten[section].Titel);
}

// ---- the two tabs --------------------------------------------------------------------------------

void TFibuForm::BuildAbrechnungPages()
{
  // Both pages are built in code and owned by their Qt parents. The list widgets are kept in
  // members, while the detail labels are found again later through their object names, which makes
  // those names part of the logic.
  fAbrechnungenPage = new QWidget(fUi->PageControl);
  fAbrechnungenPage->setObjectName(QStringLiteral("AbrechnungenPage"));
  auto* listLayout = new QVBoxLayout(fAbrechnungenPage);
  fAbrechnungen = new TFibuAbrechnungenModel(this);
  fAbrechnungenGrid = new QTableView(fAbrechnungenPage);
  fAbrechnungenGrid->setObjectName(QStringLiteral("RechnungenGrid"));
  fAbrechnungenGrid->setModel(fAbrechnungen);
  fAbrechnungenGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  fAbrechnungenGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  fAbrechnungenGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fAbrechnungenGrid->setAlternatingRowColors(true);
  fAbrechnungenGrid->verticalHeader()->hide();
  fAbrechnungenGrid->horizontalHeader()->setStretchLastSection(true);
  // The context menu consists of the actions added to the grid itself.
  fAbrechnungenGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  fAbrechnungenSumme = new QLabel(fAbrechnungenPage);
  fAbrechnungenSumme->setObjectName(QStringLiteral("RechnungenSummeLabel"));
  listLayout->addWidget(fAbrechnungenGrid);
  listLayout->addWidget(fAbrechnungenSumme);
  fUi->PageControl->addTab(fAbrechnungenPage, QStringLiteral("Abrechnungen"));
  // Must come after setModel, which creates the selection model. Setting another model later would
  // bring a new selection model and silently lose this connection.
  connect(fAbrechnungenGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { AbrechnungGewechselt(); });

  fAbrechnungPage = new QWidget(fUi->PageControl);
  fAbrechnungPage->setObjectName(QStringLiteral("AbrechnungPage"));
  auto* detail = new QVBoxLayout(fAbrechnungPage);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  // The names given here have to match the ones AbrechnungWert puts together: field plus "Label"
  // for the current value, field plus "BisherLabel" for the previous one.
  const auto wertLabel = [this](const QString& name) {
    auto* label = new QLabel(fAbrechnungPage);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  };
  // Running grid row: the six header fields take rows 0 to 5, the previous operator row 6, the
  // "davor" heading row 7, and the values start at row 8.
  int zeile = 0;
  for (const char* feld : kKopfFelder) {
    auto* wert = new QLabel(fAbrechnungPage);
    wert->setObjectName(FeldName(feld) + QStringLiteral("Label"));
    wert->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grid->addWidget(wert, zeile++, 0, 1, 4);
  }
  auto* betreiberBisher = new QLabel(fAbrechnungPage);
  betreiberBisher->setObjectName(QStringLiteral("BetreiberBisherLabel"));
  grid->addWidget(betreiberBisher, zeile++, 0, 1, 4);
  auto* davor = new QLabel(QStringLiteral("davor"), fAbrechnungPage);
  davor->setObjectName(QStringLiteral("DavorLabel"));
  davor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Column 2 is the one that holds the previous values, so the heading stands directly above them.
  grid->addWidget(davor, zeile++, 2);
  // Caption in column 0, current value in column 1, previous value in column 2.
  for (const TAbrechnungSpalte& wert : kDetailWerte) {
    grid->addWidget(new QLabel(QString::fromUtf8(wert.Titel) + QLatin1Char(':'), fAbrechnungPage), zeile, 0);
    grid->addWidget(wertLabel(FeldName(wert.Feld) + QStringLiteral("Label")), zeile, 1);
    grid->addWidget(wertLabel(FeldName(wert.Feld) + QStringLiteral("BisherLabel")), zeile, 2);
    // The cent mark belongs beside the remaining amount and takes column 3 of that row. qstrcmp
    // compares the characters; == would compare the pointers.
    if (qstrcmp(wert.Feld, "Restbetrag") == 0) {
      auto* cent = new QLabel(fAbrechnungPage);
      cent->setObjectName(QStringLiteral("CentAnzeigeLabel"));
      cent->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
      grid->addWidget(cent, zeile, 3);
    }
    ++zeile;
  }
  // The empty column 4 takes the spare width, which keeps the captions and both value columns
  // close together.
  grid->setColumnStretch(4, 1);
  detail->addLayout(grid);
  auto* hinweis =
      new QLabel(QStringLiteral("Scrollen mit Bild rauf/runter Tasten (vorher in den Abrechnungsbereich klicken)"),
                 fAbrechnungPage);
  hinweis->setObjectName(QStringLiteral("HinweisLabel"));
  detail->addWidget(hinweis);
  detail->addStretch();
  // A plain QWidget takes no focus by itself. With click focus the page receives the key events,
  // ignores them and so passes them up to keyPressEvent of the form.
  fAbrechnungPage->setFocusPolicy(Qt::ClickFocus);
  fUi->PageControl->addTab(fAbrechnungPage, QStringLiteral("Abrechnung"));
  // Both tabs have to be added before this call, which looks up their index. They stay hidden
  // until the mode is chosen.
  AbrechnungsTabsZeigen(false);
}

// Finds a value label by its name: "Kasse" with bisher set leads to "KasseBisherLabel". The result
// is null for a field without a label, and AbrechnungGewechselt uses it directly, so its fields
// must come from the same tables the page is built from.
QLabel* TFibuForm::AbrechnungWert(const QString& feld, bool bisher) const
{
  return fAbrechnungPage->findChild<QLabel*>(feld + (bisher ? QStringLiteral("BisherLabel") : QStringLiteral("Label")));
}

void TFibuForm::AbrechnungsTabsZeigen(bool zeigen)
{
  QTabWidget* tabs = fUi->PageControl;
  // Leaves a page that is about to be hidden for the first tab; otherwise Qt would choose the next
  // current tab on its own.
  if (!zeigen && (tabs->currentWidget() == fAbrechnungenPage || tabs->currentWidget() == fAbrechnungPage))
    tabs->setCurrentIndex(0);
  // Hiding keeps the pages and their contents, so the tabs can return without being rebuilt.
  tabs->setTabVisible(tabs->indexOf(fAbrechnungenPage), zeigen);
  tabs->setTabVisible(tabs->indexOf(fAbrechnungPage), zeigen);
}

// Sets the four buttons for three situations: (false, false) without an evaluation, (true, false)
// with the whole list, and (true, true) with a narrowed list that can be lifted.
void TFibuForm::AbrechnungenKnoepfe(bool evaluiert, bool aufheben)
{
  fUi->EinschraenkenButton->setEnabled(evaluiert);
  fUi->AbrechnungTBButton->setEnabled(evaluiert);
  fUi->AktuelleTBButton->setEnabled(evaluiert);
  fUi->AufhebenButton->setEnabled(evaluiert && aufheben);
}

// Fills the detail page from the current row of the list. It runs on a change of row and is also
// called directly after the list was read or closed.
void TFibuForm::AbrechnungGewechselt()
{
  const int row = fAbrechnungenGrid->currentIndex().row();
  // Without a current row an empty record stands in. Its values are all null, so the texts become
  // empty and the numbers 0, which clears the page without a separate branch.
  const QSqlRecord zeile = row >= 0 && row < fAbrechnungen->Count() ? fAbrechnungen->Zeile(row) : QSqlRecord();
  for (const char* feld : kKopfFelder)
    AbrechnungWert(FeldName(feld))
        ->setText(WertText(zeile.value(FeldName(feld)), qstrcmp(feld, "Periode") == 0 ? TArt::Periode : TArt::Text));
  // the previous state only where the engagement was settled before
  const bool bisher = zeile.value(QStringLiteral("AbrechnungBisher")).toInt() > 0;
  // The previous value is written even when its label is hidden, so no text of the row before
  // remains in it.
  for (const TAbrechnungSpalte& wert : kDetailWerte) {
    AbrechnungWert(FeldName(wert.Feld))->setText(WertText(zeile.value(FeldName(wert.Feld)), wert.Art));
    QLabel* vorher = AbrechnungWert(FeldName(wert.Feld), true);
    vorher->setText(WertText(zeile.value(FeldName(wert.Feld) + QStringLiteral("Bisher")), wert.Art));
    vorher->setVisible(bisher);
  }
  fAbrechnungPage->findChild<QLabel*>(QStringLiteral("DavorLabel"))->setVisible(bisher);
  fAbrechnungPage->findChild<QLabel*>(QStringLiteral("CentAnzeigeLabel"))
      ->setText(CentAnzeige(zeile.value(QStringLiteral("Cent"))));
  const int betreiberBisher = zeile.value(QStringLiteral("BetreiberIDBisher")).toInt();
  QLabel* betreiber = fAbrechnungPage->findChild<QLabel*>(QStringLiteral("BetreiberBisherLabel"));
  betreiber->setText(QStringLiteral("Betreiber davor: ") + zeile.value(QStringLiteral("BetreiberBisher")).toString());
  // Shown only after a change of operator: 12 before and 15 now shows it, while 0 before, or the
  // same id twice, hides it.
  betreiber->setVisible(betreiberBisher > 0 && betreiberBisher != zeile.value(QStringLiteral("BetreiberID")).toInt());
  UpdateActions();
  const int einsatzID = zeile.value(QStringLiteral("EinsatzID")).toInt();
  // The notes panels follow the selected engagement. With an empty list the id is 0 and they are
  // not told.
  if (TPostItList* panels = TPostItList::Current(); panels && einsatzID > 0)
    panels->SetEinsatzIDWithResync(einsatzID, 0);
}

void TFibuForm::keyPressEvent(QKeyEvent* event)
{
  // the detail page pages through the engagements
  if (fUi->PageControl->currentWidget() == fAbrechnungPage
      && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) && fAbrechnungen->Count() > 0) {
    // From row 5, Page Down goes to 6 and Page Up to 4. Without a current row the index is -1, and
    // either key ends on row 0 after the clamp.
    const int row = fAbrechnungenGrid->currentIndex().row() + (event->key() == Qt::Key_PageDown ? 1 : -1);
    // std::clamp needs a lower bound no greater than the upper one, which the test for a non-empty
    // list above ensures. Selecting the row in the grid refreshes the detail page through the
    // connected signal.
    fAbrechnungenGrid->selectRow(std::clamp(row, 0, fAbrechnungen->Count() - 1));
    event->accept();
    return;
  }
  TnoxBasisForm::keyPressEvent(event);
}

// ---- the lists -----------------------------------------------------------------------------------

void TFibuForm::AbrechnungenSchliessen()
{
  // Empties the display but not the temporary tables. The detail page is refreshed by hand,
  // because a selection model that is reset emits no signal for the lost row.
  fAbrechnungen->Clear();
  fAbrechnungenSumme->setText(QStringLiteral("Einsätze: 0"));
  AbrechnungGewechselt();
}

// Reads rows and totals from the evaluation's table. `where` is empty or a complete clause with a
// leading space; both queries get the same one, so the totals match the rows shown.
void TFibuForm::AbrechnungenLesen(const QString& where, bool sortiert)
{
  std::vector<QSqlRecord> zeilen;
  QSqlQuery query = noxGlobals->Run(SQLRechnungen + where + (sortiert ? kSortierung : QString()));
  while (query.next())
    zeilen.push_back(query.record());
  // Run before the model is filled, so that rows and totals change together. The sort order is
  // left out since the result is a single row.
  QSqlQuery summe = noxGlobals->Run(SQLRechnungenSumme + where);
  summe.next();
  const auto wert = [&summe](const char* feld, TArt art) { return WertText(summe.value(FeldName(feld)), art); };
  // The rows are moved and `zeilen` must not be used afterwards; the count is taken from the model
  // from here on.
  fAbrechnungen->Fill(std::move(zeilen));
  fAbrechnungenGrid->resizeColumnsToContents();
  fAbrechnungenSumme->setText(
      QStringLiteral("Einsätze: ") + QString::number(summe.value(QStringLiteral("Anzahl")).toInt())
      + QStringLiteral("     Besucher: ") + wert("Besucher", TArt::Anzahl) + QStringLiteral("     Kasse: ")
      + wert("Kasse", TArt::Betrag) + QStringLiteral("     Filmmiete: ") + wert("FilmmieteNetto", TArt::Betrag)
      + QStringLiteral("     Rechnungsbetrag ") + wert("Rechnungsbetrag", TArt::Betrag)
      + QStringLiteral("     Zahlungen: ") + wert("Zahlung", TArt::Betrag) + QStringLiteral("     Restbetrag: ")
      + wert("Restbetrag", TArt::Betrag));
  if (fAbrechnungen->Count() > 0)
    fAbrechnungenGrid->selectRow(0);
  // Needed for an empty result: no row is selected then, no signal arrives, and the detail page
  // would keep the old engagement.
  AbrechnungGewechselt();
}

// ---- the evaluation ------------------------------------------------------------------------------

bool TFibuForm::AbrechnungsModus() const
{
  // The radio button itself holds the mode; there is no second flag to keep in step.
  return fUi->AbrechnungenRadioButton->isChecked();
}

void TFibuForm::ModusRadioGroupClick()
{
  Ui::FibuForm& ui = *fUi;
  const bool abrechnungen = AbrechnungsModus();
  ui.SucheGroupBox->setVisible(!abrechnungen);
  ui.AbrechnungenGroupBox->setVisible(abrechnungen);
  ui.ZeitraumGroupBox->setVisible(!abrechnungen);
  AbrechnungsTabsZeigen(abrechnungen);
  // In this mode the company comes from the evaluation dialog, which writes it into the box.
  ui.FirmaIDComboBox->setEnabled(!abrechnungen);
  // the lists close; the settings and the tables stay for the next run
  AbrechnungenSchliessen();
  ListenSchliessen();
  AbrechnungenKnoepfe(false, false);
}

// Each part starts with AND, so the result can only follow an existing WHERE clause. Company 3 and
// distributor 7 give " AND FirmaID = 3 AND VerleihID = 7"; without a choice the text is empty.
QString TFibuForm::FirmaVerleihBedingung() const
{
  QString bedingung;
  const int firma = fUi->FirmaIDComboBox->ItemKey();
  if (noxGlobals && noxGlobals->FirmaCount > 1 && firma > 0)
    bedingung += QStringLiteral(" AND FirmaID = ") + QString::number(firma);
  if (const int verleih = fUi->VerleihIDComboBox->ItemKey(); verleih > 0)
    bedingung += QStringLiteral(" AND VerleihID = ") + QString::number(verleih);
  return bedingung;
}

void TFibuForm::MonatsauswertungButtonClick()
{
  TAbrechnungenBuHForm* dialog = AbrechnungenBuHFormInstanz();
  dialog->DruckModus = false;
  if (dialog->exec() != QDialog::Accepted)
    return;
  const TnoxWaitCursor warten;
  Ui::FibuForm& ui = *fUi;
  // Forgets the engagement remembered from the previous evaluation, so that lifting a restriction
  // does not jump to it.
  AktEinsatzID = 0;
  // Has to happen before the condition and the build below, since both read the company from this
  // box and not from the dialog.
  ui.FirmaIDComboBox->SetItemKey(dialog->FirmaID());
  ui.FirmaIDComboBox->setEnabled(false);
  AbrechnungenSchliessen();
  ListenSchliessen();
  AbrechnungenKnoepfe(false, false);
  AbrechnungsTabsZeigen(true);
  ui.PageControl->setCurrentWidget(fAbrechnungenPage);

  // The settings are copied into the form because export and printing build the table again later
  // without opening the dialog.
  AktPeriodeJahr = dialog->Jahr;
  AktPeriodeMonat = dialog->Monat;
  AktPeriodeQuartal = dialog->Quartal;
  AktPeriodeHalbjahr = dialog->Halbjahr;
  AktModus = dialog->fModus;
  AktRechenmodus = dialog->Rechenmodus;
  AktAuswahl = dialog->Auswahl;
  AktDiff = dialog->Diff;
  AktMitZahlungen = dialog->MitZahlungen;
  ui.DisplayLabel->setText(kCaption + QStringLiteral(" - ") + dialog->AnzeigeString);

  // Kept as a member: BuildAbrechnungenBuH applies it to each table it builds, so a printed
  // evaluation has the same filter as the list.
  FAbrechnungenFilterSQLWhere = dialog->SQLWhere + FirmaVerleihBedingung();
  // 1 keeps engagements without an earlier settlement, 2 those with one; other values add no
  // condition.
  if (AktAuswahl == 1)
    FAbrechnungenFilterSQLWhere += QStringLiteral(" AND AbrechnungBisher = 0 ");
  else if (AktAuswahl == 2)
    FAbrechnungenFilterSQLWhere += QStringLiteral(" AND AbrechnungBisher = 1 ");

  // a failing build is shown; the lists stay closed
  const bool ok = RunStep([this] {
    // The build comes first because both lists read the tables it creates. They need no condition
    // here, as the build has already removed what the filter excludes.
    BuildAbrechnungenBuH(false);
    SQLOrderBy = QStringLiteral(" ORDER BY TBJahr,TBNr,TBWoche,Buchungsdatum ");
    AbrechnungenLesen(QString(), true);
    ListenLesen(QString(), SQLOrderBy);
  });
  if (!ok) {
    // The settlement list may already be filled when reading the journal lists fails, so both are
    // closed again.
    AbrechnungenSchliessen();
    ListenSchliessen();
    return;
  }
  AbrechnungenKnoepfe(true, false);
}

// Builds the evaluation from the stored settings in one transaction: create the table, delete what
// the filter excludes, and for the module's table also create the journal tables from what is
// left.
void TFibuForm::BuildAbrechnungenBuH(bool aExport)
{
  const QString tabelle = aExport ? QStringLiteral("tmp_AbrechnungenBuH") : kModulTabelle;
  const int firma = fUi->FirmaIDComboBox->ItemKey();
  TTransactionScope transaktion(*noxGlobals);
  // printing builds a table of its own: the evaluation's tables stay for the restriction
  if (!aExport)
    TabellenLoeschen();
  // Stays 0 until the commit, so a failed build leaves no period span that does not belong to any
  // table.
  FGefiltertePeriodeVon = 0;
  FGefiltertePeriodeBis = 0;
  // The company is passed as its key, or as -1 when none is chosen. The returned span bounds the
  // journal lines below.
  const TAbrechnungenBuHZeitraum spanne = CreateAbrechnungenBuHTempTable(
      *noxGlobals, {.Tabelle = aExport ? QStringLiteral("#AbrechnungenBuH") : QStringLiteral("#AbrechnungenBuHModul"),
                    .FirmaID = firma > 0 ? firma : -1,
                    .Monat = AktPeriodeMonat,
                    .Quartal = AktPeriodeQuartal,
                    .Halbjahr = AktPeriodeHalbjahr,
                    .Jahr = AktPeriodeJahr,
                    .Modus = AktModus,
                    .Rechenmodus = AktRechenmodus,
                    .MitZahlungen = AktMitZahlungen,
                    .Diff = AktDiff});
  const int von = spanne.Von;
  const int bis = spanne.Bis;
  // The filter says what to keep, so the statement deletes the engagements outside it. It relies
  // on EinsatzID being filled: a NULL in the subselect would make NOT IN match nothing, and
  // nothing would be deleted.
  ExecSQLCommand(QStringLiteral("DELETE FROM ") + tabelle
                 + QStringLiteral(" WHERE EinsatzID NOT IN(SELECT EinsatzID FROM ") + tabelle + QLatin1Char(' ')
                 + FAbrechnungenFilterSQLWhere + QLatin1Char(')'));
  // Follows the delete, because the journal lines are chosen through the engagements still in the
  // table. With a span of 202401 to 202403, differences take the lines of these periods, and
  // without them all lines up to 202403.
  if (!aExport) {
    // with differences the lines of the span, else every line up to its end
    TabellenAnlegen(
        QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM ") + kModulTabelle + QStringLiteral(") AND (")
        + (AktDiff ? QStringLiteral("Buchungsperiode >= ") + QString::number(von) + QStringLiteral(" AND ") : QString())
        + QStringLiteral("Buchungsperiode <= ") + QString::number(bis) + QLatin1Char(')'));
  }
  transaktion.Commit();
  FGefiltertePeriodeVon = von;
  FGefiltertePeriodeBis = bis;
}

void TFibuForm::EinschraenkenButtonClick()
{
  TMonatsauswertungBuHRestrictForm* dialog = MonatsauswertungBuHRestrictFormInstanz();
  if (dialog->exec() != QDialog::Accepted)
    return;
  const TnoxWaitCursor warten;
  AktEinsatzID = 0;
  // The dialog's part has to be a complete WHERE clause, since AND terms are appended and the text
  // is used both behind the list query and inside the subselect for the journal.
  const QString r = dialog->Bedingung() + FirmaVerleihBedingung();
  // the table stays whole: only the lists are narrowed
  if (RunStep([&] {
        AbrechnungenLesen(r, true);
        ListenLesen(QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM ") + kModulTabelle + QLatin1Char(' ') + r
                        + QLatin1Char(')'),
                    SQLOrderBy);
      }))
    AbrechnungenKnoepfe(true, true);
}

void TFibuForm::AktuelleTBButtonClick()
{
  const int row = fAbrechnungenGrid->currentIndex().row();
  if (row < 0 || row >= fAbrechnungen->Count())
    return;
  // Read before the lists are loaded, because AbrechnungenLesen replaces the rows and with them
  // the current one.
  const int einsatzID = fAbrechnungen->Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
  const QString t = QStringLiteral(" WHERE EinsatzID =") + QString::number(einsatzID);
  if (RunStep([&] {
        // The same condition serves both reads, as both select by EinsatzID.
        AbrechnungenLesen(t, false);
        ListenLesen(t, SQLOrderBy);
      })) {
    // Remembered only after both lists were read, so that AufhebenButtonClick can return to this
    // engagement in the whole list.
    AktEinsatzID = einsatzID;
    // without lifting it the user could not get back to the whole list
    AbrechnungenKnoepfe(true, true);
  }
}

void TFibuForm::AufhebenButtonClick()
{
  if (!RunStep([this] {
        // Reading without a condition restores the whole evaluation; its own filter still holds,
        // since the excluded engagements are no longer in the table.
        AbrechnungenLesen(QString(), true);
        ListenLesen(QString(), SQLOrderBy);
      }))
    return;
  if (AktEinsatzID > 0) {
    // AbrechnungenLesen has put the selection on the first row; this moves it back to the
    // engagement that was shown alone. If it is not found, the first row stays selected.
    if (const int row = fAbrechnungen->Suchen(AktEinsatzID); row >= 0)
      fAbrechnungenGrid->selectRow(row);
    AktEinsatzID = 0;
  }
  AbrechnungenKnoepfe(true, false);
}

void TFibuForm::RADOExportButtonClick()
{
  if (RunStep([this] { BuildAbrechnungenBuH(true); }))
    noxFormServices().ShowMessage(
        QStringLiteral("Die Ergebnisse wurden in die temporäre Tabelle #AbrechnungenBuHModul übertragen und können "
                       "jetzt in RADO Abfragen ausgewertet werden. Einschränkungen wurden nicht berücksichtigt."));
}

void TFibuForm::DruckenActionExecute()
{
  // The mode decides what is printed: the journal lines of the tabs straight away, or the
  // evaluation after a new build.
  if (!AbrechnungsModus()) {
    // the print is the lines the tabs show; customers with the separate report library print the
    // journal the same way here
    const QString where = DruckWhere();
    // An empty condition means there is nothing to print, so the user is asked to choose entries
    // first.
    if (where.isEmpty()) {
      noxFormServices().ShowMessage(
          QStringLiteral("Die Liste zeigt keine Buchungen. Bitte zuerst mit \"Filter\" oder \"TB-Nr\" die "
                         "Buchungen wählen, die gedruckt werden sollen."));
      return;
    }
    ModulDrucken(noxCode(noxRADOOrdner::Journal), where, QString(), this);
    return;
  }
  // MonatsauswertungButtonClick fills AktModus from the dialog. While it is 0 there are no
  // settings from which the build could work.
  if (AktModus == 0) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte zuerst mit \"Filter-Auswahl\" eine Auswertung wählen."));
    return;
  }
  // the whole evaluation: a restriction of the lists does not reach the printed table
  if (RunStep([this] { BuildAbrechnungenBuH(true); }))
    ModulDrucken(kAuswertungOrdner, QString(), QString(), this);
}
