/*
 * Shows engagements in a sortable grid, read from the open items of one operator or from one
 * invoice number, and hands the picked row back through public fields. The inputs must be set
 * before the form is shown, because showing it resets the pick, sets up the date frame and runs
 * the query for the mode. OK copies the current row's booking number and engagement into the
 * result fields and closes the form. The grid rows carry raw numbers beside their formatted texts,
 * so that a click on a header sorts by value.
 */
#include "payments/receipts/OffenePostenListeUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "shell/TBNumberUnit.h"

#include "ui_OffenePostenListeForm.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <tuple>

namespace {

// The open items of one operator as the collection list counts them (cancelled engagements are no
// open item); the display columns come from the engagement view, the age from the end of the play
// period.
const QString kOPListeBetreiberSQL = QStringLiteral(
    "SELECT e.TBAnzeige, e.TBStatus, fnTBStatusText(e.TBStatus) TBStatusText, e.Titel, e.TerminAnzeigeKurz, "
    "e.OrtAnzeige, e.Betreiber, op.Rechnungsbetrag, op.OP Restbetrag, localtimestamp::date - op.TerminBis OPTage, "
    "op.EinsatzID FROM qryOffenePosten op JOIN qryEinsatz e ON e.EinsatzID = op.EinsatzID "
    "WHERE op.UnionID = 1 AND op.OP > 0.0 AND op.BetreiberID = ?");

// The engagements of one invoice, each once however many documents carry the number.
const QString kRechnungSQL = QStringLiteral(
    "SELECT qryEinsatz.ReTBAnzeige TBAnzeige, qryEinsatz.TBStatus, fnTBStatusText(qryEinsatz.TBStatus) TBStatusText, "
    "qryEinsatz.Titel, qryEinsatz.TerminAnzeigeKurz, qryEinsatz.OrtAnzeige, qryEinsatz.Betreiber, "
    "qryEinsatz.Rechnungsbetrag, qryEinsatz.Restbetrag, localtimestamp::date - qryEinsatz.TerminBis OPTage, "
    "qryEinsatz.EinsatzID FROM qryEinsatz WHERE qryEinsatz.EinsatzID IN (SELECT qryRechnung.EinsatzID FROM qryRechnung "
    "WHERE qryRechnung.Rechnungsnummer = ? AND qryRechnung.Rechnungsjahr = ?)");

// The tuple puts the year first, then the number, then the week, because tuples compare from left
// to right: number 900 of one year comes before number 5 of the next. `gelesen` passes on whether
// the text could be parsed.
std::tuple<int, int, int> TBSchluessel(const QString& text, bool& gelesen)
{
  int nr = 0;
  int woche = 0;
  int jahr = 0;
  gelesen = ParseTBNumber(text, nr, woche, jahr);
  return {jahr, nr, woche};
}

// Only the end of the period counts: "28.04. - 03.05.24" gives (24, 5, 3), and the start date is
// matched but dropped. The year must have one or two digits and stand at the end of the text; a
// text of another shape leaves `gelesen` false and returns zeros.
std::tuple<int, int, int> TerminSchluessel(const QString& text, bool& gelesen)
{
  static const QRegularExpression muster(
      QStringLiteral(R"(\d{1,2}\.\d{1,2}\.\s*-\s*(?<tag>\d{1,2})\.(?<monat>\d{1,2})\.(?<jahr>\d{1,2})$)"));
  const QRegularExpressionMatch m = muster.match(text);
  gelesen = m.hasMatch();
  if (!gelesen)
    return {};
  return {m.captured(QStringLiteral("jahr")).toInt(), m.captured(QStringLiteral("monat")).toInt(),
          m.captured(QStringLiteral("tag")).toInt()};
}

// Reads both texts with the same key function and compares the keys. If either cannot be read the
// answer is false in both directions, which a sort takes as "equal".
template <typename Schluessel>
bool Vor(const QString& a, const QString& b, Schluessel schluessel)
{
  bool gelesenA = false;
  bool gelesenB = false;
  const auto ka = schluessel(a, gelesenA);
  const auto kb = schluessel(b, gelesenB);
  return gelesenA && gelesenB && ka < kb;
}

// A row of the grid: the booking number and the play period sort by their own order, the amounts
// and days as numbers, the rest as text.
class TOPZeile : public QTreeWidgetItem
{
public:
  using QTreeWidgetItem::QTreeWidgetItem;

  // Called by the tree while it sorts, so the column is the tree's current sort column; a row that
  // is in no tree compares by column 0. Amounts compare by the cents stored under Qt::UserRole:
  // 1000.00 is 100000 and comes after 200.00 with 20000, where a text comparison would put it
  // first. A new numeric column needs both a case here and its UserRole value in Fuellen.
  bool operator<(const QTreeWidgetItem& other) const override
  {
    const int spalte = treeWidget() ? treeWidget()->sortColumn() : 0;
    switch (spalte) {
    case TOffenePostenListeForm::sTB: return TBAnzeigeVor(text(spalte), other.text(spalte));
    case TOffenePostenListeForm::sTermin: return TerminAnzeigeVor(text(spalte), other.text(spalte));
    case TOffenePostenListeForm::sRechnungsbetrag:
    case TOffenePostenListeForm::sRestbetrag:
    case TOffenePostenListeForm::sOPTage:
    case TOffenePostenListeForm::sEinsatzID:
      return data(spalte, Qt::UserRole).toLongLong() < other.data(spalte, Qt::UserRole).toLongLong();
    default: return QTreeWidgetItem::operator<(other);
    }
  }
};

} // namespace

bool TBAnzeigeVor(const QString& a, const QString& b)
{
  return Vor(a, b, TBSchluessel);
}

bool TerminAnzeigeVor(const QString& a, const QString& b)
{
  return Vor(a, b, TerminSchluessel);
}

TOffenePostenListeForm::TOffenePostenListeForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::OffenePostenListeForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  QTreeWidget* grid = fUi->OPGrid;
  grid->setColumnHidden(sEinsatzID, true);
  // One width for each visible column in the order of TSpalte; the hidden sEinsatzID comes last in
  // the enum and has none.
  const int breiten[] = {80, 50, 120, 200, 110, 90, 60};
  for (int spalte = 0; spalte < int(std::size(breiten)); ++spalte)
    grid->setColumnWidth(spalte, breiten[spalte]);
  grid->setSortingEnabled(true);
  grid->header()->setSortIndicatorShown(true);
  connect(fUi->OKButton, &QPushButton::clicked, this, &TOffenePostenListeForm::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  // A double click counts as OK only while the button is enabled, so it cannot get round a
  // disabled OK.
  connect(grid, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (fUi->OKButton->isEnabled())
      OKButtonClick();
  });
  InitBasisForm();
}

TOffenePostenListeForm::~TOffenePostenListeForm() = default;

QTreeWidget* TOffenePostenListeForm::OPGrid() const
{
  return fUi->OPGrid;
}

QPushButton* TOffenePostenListeForm::OKButton() const
{
  return fUi->OKButton;
}

TDatumFrameV2* TOffenePostenListeForm::DatumFrame() const
{
  return fUi->DatumFrame;
}

QDate TOffenePostenListeForm::Buchungsdatum() const
{
  return fUi->DatumFrame->Belegdatum();
}

void TOffenePostenListeForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance when the window is restored.
  // Filling again then would throw away the user's current row.
  if (event->spontaneous())
    return;
  // Cleared on each showing, so that leaving without OK reports no engagement rather than the one
  // picked last time.
  EinsatzID = 0;
  fUi->DatumFrame->InitZahlungGesperrt(Belegdatum, palette().color(QPalette::Window));
  // The frame is initialised in both modes but visible only for an operator's items, so
  // Buchungsdatum reads an initialised frame in invoice mode too.
  fUi->DatumFrame->setVisible(Modus == mBetreiber);
  fUi->VerwendungszweckMemo->setPlainText(VerwendungsZweck);
  fUi->OPGrid->clear();
  RunStep([this] { Fuellen(); });
  // Depends on the grid having been cleared before the query: an empty result leaves OK disabled.
  fUi->OKButton->setEnabled(fUi->OPGrid->topLevelItemCount() > 0);
  if (QTreeWidgetItem* erste = fUi->OPGrid->topLevelItem(0))
    fUi->OPGrid->setCurrentItem(erste);
  fUi->OPGrid->setFocus();
}

void TOffenePostenListeForm::Fuellen()
{
  QTreeWidget* grid = fUi->OPGrid;
  // Sorting must be off while rows are added, otherwise setting the sort column's text could move
  // a row while its other cells are still being filled.
  grid->setSortingEnabled(false);
  // Both statements deliver the same column names, so one loop serves both modes. A column added
  // to one of them is needed in the other as well.
  QSqlQuery query = Modus == mRechnung ? noxGlobals->Run(kRechnungSQL, {ReNr, ReJahr})
                                       : noxGlobals->Run(kOPListeBetreiberSQL, {BetreiberID});
  const auto betrag = [&](const char* feld) { return TnoxBetrag::FromVariant(query.value(QString::fromLatin1(feld))); };
  while (query.next()) {
    auto* zeile = new TOPZeile(grid);
    zeile->setText(sTB, query.value(QStringLiteral("TBAnzeige")).toString());
    zeile->setText(sStatus, query.value(QStringLiteral("TBStatusText")).toString());
    zeile->setText(sTermin, query.value(QStringLiteral("TerminAnzeigeKurz")).toString());
    zeile->setText(sTitel, query.value(QStringLiteral("Titel")).toString());
    for (const auto& [spalte, feld] : {std::pair{sRechnungsbetrag, "Rechnungsbetrag"}, {sRestbetrag, "Restbetrag"}}) {
      const TnoxBetrag wert = betrag(feld);
      zeile->setText(spalte, TnoxValueText::FormatNumber(QStringLiteral("#,##0.00"), wert.ToDezimal()));
      zeile->setData(spalte, Qt::UserRole, wert.Cents());
      zeile->setTextAlignment(spalte, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Today minus the last day of the play period: a period that ended ten days ago gives 10, one
    // that ends tomorrow gives -1.
    const int tage = query.value(QStringLiteral("OPTage")).toInt();
    zeile->setText(sOPTage, QString::number(tage));
    zeile->setData(sOPTage, Qt::UserRole, tage);
    zeile->setTextAlignment(sOPTage, Qt::AlignRight | Qt::AlignVCenter);
    const int einsatzID = query.value(QStringLiteral("EinsatzID")).toInt();
    zeile->setText(sEinsatzID, QString::number(einsatzID));
    zeile->setData(sEinsatzID, Qt::UserRole, einsatzID);
  }
  // the rows stay in the order read until a header is clicked
  grid->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Switching sorting on sorts at once by the indicated column, so the indicator has to be at -1
  // before this call.
  grid->setSortingEnabled(true);
}

void TOffenePostenListeForm::OKButtonClick()
{
  QTreeWidgetItem* zeile = fUi->OPGrid->currentItem();
  // Without a current row the form stays open and the results keep their values.
  if (!zeile)
    return;
  // Set to 0 before parsing, since the parser's return value is not looked at here and an earlier
  // pick must not remain.
  TBNr = 0;
  TBWoche = 0;
  TBJahr = 0;
  ParseTBNumber(zeile->text(sTB), TBNr, TBWoche, TBJahr);
  bool gelesen = false;
  const int id = zeile->text(sEinsatzID).toInt(&gelesen);
  EinsatzID = gelesen ? id : 0;
  done(QDialog::Accepted);
}
