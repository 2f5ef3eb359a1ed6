/*
 * Shows the box-office figures of engagements as a filtered, owner-drawn list and runs the row
 * actions on them. Filtering builds fSQLWhere and fSQLOrderBy, ListeOeffnen reads the rows into
 * the model and keeps the full text in fListSQL, and Positionieren ends in RowChanged, which
 * refreshes the side panels and the enabled actions. Saved and history filters hold that text and
 * feed it back through GespeichertenFilterAnwenden. SpielwocheOffset shifts the seven day columns
 * for header labels and delegate alike. Queries run inside RunStep, and fOeffnet silences
 * selection signals while the list is filled.
 */
#include "settlement/BoxofficeFormUnit.h"

#include "settlement/BoxofficeDatenFormUnit.h"
#include "settlement/BoxofficeFilterUnit.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "settlement/BoxofficeServices.h"

#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxMiniHtml.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxMainToolBarBinding.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ListenFensterUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ProlongationUnit.h"
#include "shell/StornoUnit.h"

#include "ui_BoxofficeForm.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableWidget>

#include <algorithm>
#include <tuple>

namespace {

// The index is the weekday number called "tag" throughout: 0 is Thursday, 3 is Sunday, 6 is
// Wednesday. It stays with the weekday even when the columns are shifted.
const char* const kTagNamen[7] = {"Donnerstag", "Freitag", "Samstag", "Sonntag", "Montag", "Dienstag", "Mittwoch"};
// The trailing space matters: ZeileNeuLesen appends its WHERE directly behind this text.
const QString kBoxofficeSelect = QStringLiteral("SELECT * FROM qryBoxoffice ");
const QString kKeineErgebnisse = QStringLiteral("Die gewählten Filterkriterien haben keine Ergebnisse gebracht");

// The names in <#...> are fields of the row and are filled in by BoxofficeLabelHtml; the other
// tags pass through it unchanged to TnoxMiniHtml.
const QString kLabelVorlage =
    QStringLiteral("<i><#Kurztitel></i><br><#TBWoche><IND x=\"120\"><#LMSatz><br><#Ort><br><#Theater>-<i><#Haus></i>");
const QString kLabelVorlageKunde7 =
    QStringLiteral("<i><#Titel></i><br><#TBNr>-<b><#TBWoche></b>-<#TBJahr><IND x=\"120\"><#LMSatz><br><#Ort>-<#"
                   "Theater><br><i><#Haus></i>");

struct TSortEintrag
{
  const char* Order;
  const char* Panel;
};
// The position in this table is the sort index kept in Sortierung, so reordering the entries
// changes what an index means. BoxofficeSortierung checks against the fixed bound 5, which has to
// move along with the number of entries.
const TSortEintrag kSortierungen[6] = {
    {" ORDER BY Titel, Ort, Theater ", "Titel - Ort - Theater"},
    {" ORDER BY Titel, Bezirkkurzname, Ort, Theater ", "Titel - Bezirkkurzname - Ort - Theater"},
    {" ORDER BY Titel, Konzern, Ort, Theater", "Titel - Konzern - Ort - Theater"},
    {" ORDER BY Konzern, Ort, Theater, Titel", "Konzern - Ort - Theater - Titel"},
    {" ORDER BY Ort, Theater, Titel", "Ort - Theater - Titel"},
    {" ORDER BY Bezirkkurzname, Ort, Theater, Titel", "Bezirkkurzname - Ort - Theater - Titel"},
};

// A null value or a field the record does not have gives an empty string, so callers need no check
// of their own.
QString Wert(const QSqlRecord& r, const QString& feld)
{
  return r.value(feld).toString();
}

QString Anzahl(const QVariant& v)
{
  return ZahlText(TnoxDezimal::FromVariant(v), QStringLiteral("0"));
}

// The text starts with AND, so it can only follow a condition that is already there. The key is an
// int and needs no quoting.
QString Schluessel(const char* spalte, int key)
{
  return QStringLiteral(" AND ") + QLatin1String(spalte) + QStringLiteral(" = ") + QString::number(key);
}

} // namespace

// ---- what a row shows ----------------------------------------------------------------------------

int BoxofficeSpaltenTag(int spalte, int offset)
{
  // Only a shift by one day either way is accepted; a different offset counts as no shift.
  const int o = offset == 1 || offset == -1 ? offset : 0;
  // The remainder of a negative number is negative in C++, hence the second step. Column 0 with
  // offset -1 gives -1, then 6, which is Wednesday; column 6 with offset 1 gives 7, then 0, which
  // is Thursday.
  return ((spalte + o) % 7 + 7) % 7;
}

// Names in column order from left to right. Offset 1 starts with Freitag and ends with Donnerstag;
// offset -1 starts with Mittwoch.
QStringList BoxofficeTagNamen(int offset)
{
  QStringList namen;
  for (int spalte = 0; spalte < 7; ++spalte)
    namen << QString::fromLatin1(kTagNamen[BoxofficeSpaltenTag(spalte, offset)]);
  return namen;
}

// Builds the field names from a prefix and the weekday's short form, so tag must be a weekday
// number from 0 to 6 and not a column. A figure of 120 with the flag "x" becomes "120x".
QString BoxofficeTagText(const QSqlRecord& zeile, int tag, bool kasse)
{
  const QString kuerzel = QString::fromLatin1(kBoxofficeTage[tag]);
  const QVariant wert = zeile.value((kasse ? QStringLiteral("Kasse") : QStringLiteral("Bes")) + kuerzel);
  const QString flag = zeile.value(QStringLiteral("Fehler") + kuerzel).toString().trimmed();
  // Null means there is no figure, so only the flag remains, which may be empty too. A reported
  // zero is not null and goes on through the number formatting.
  if (wert.isNull())
    return flag;
  return (kasse ? TnoxBetrag::FromVariant(wert).ListText() : Anzahl(wert)) + flag;
}

// Closed is tested first, so a row that is both closed and prolonged shows only ABGESCHLOSSEN.
// UpdateActions relies on the empty result to tell that a row may still be prolonged.
QString BoxofficeMarkerText(const QSqlRecord& zeile)
{
  if (FeldZahl(zeile, "Abgeschlossen") != 0)
    return QStringLiteral("ABGESCHLOSSEN");
  if (FeldZahl(zeile, "Prolongiert") != 0)
    return QStringLiteral("Prolongiert");
  return {};
}

// Walks through the placeholders of the template, copying the markup between them as it stands and
// putting the row's values in their place. pos holds the end of the last placeholder, and the rest
// of the template is appended after the loop.
QString BoxofficeLabelHtml(const QSqlRecord& zeile, bool kunde7)
{
  // Static, so the pattern is compiled once and not for each painted row.
  static const QRegularExpression feld(QStringLiteral(R"(<#([A-Za-z_][A-Za-z0-9_]*)>)"));
  const QString& vorlage = kunde7 ? kLabelVorlageKunde7 : kLabelVorlage;
  QString text;
  qsizetype pos = 0;
  for (const QRegularExpressionMatch& m : feld.globalMatch(vorlage)) {
    text += vorlage.mid(pos, m.capturedStart() - pos);
    const QString name = m.captured(1);
    // LMSatz is stored as a fraction and shown as a percentage: 0.475 with the point moved two
    // places reads 47.5%.
    const QString wert =
        name == QLatin1String("LMSatz")
            ? ZahlText(TnoxDezimal::FromVariant(zeile.value(name)).Shifted(2), QStringLiteral("0.0")) + QLatin1Char('%')
            : Wert(zeile, name);
    // Only the values are escaped, not the template. A title containing & or < would otherwise be
    // taken for markup and spoil the label.
    text += wert.toHtmlEscaped();
    pos = m.capturedEnd();
  }
  text += vorlage.mid(pos);
  return TnoxMiniHtml::ToRichText(text);
}

// ---- the filter ----------------------------------------------------------------------------------

QString BoxofficeFilterBedingung(const TBoxofficeFilterWerte& w)
{
  // keys are numbers read from the lists; the play-week condition is the picker's own
  QString where = QStringLiteral(" WHERE (") + w.SpielwocheSQLWhere + QStringLiteral(" AND VerleihlandID = ")
                  + QString::number(w.VerleihlandID);
  // For this and most other keys a negative value means nothing was chosen and 0 still counts as a
  // key. Each chosen criterion narrows the list further, as they are all joined with AND.
  if (w.FilmID >= 0)
    where += Schluessel("FilmID", w.FilmID);
  if (w.BezirkID >= 0)
    where += Schluessel("BezirkID", w.BezirkID);
  // Unlike the other keys, a town of 0 also means no choice.
  if (w.OrtID > 0)
    where += Schluessel("OrtID", w.OrtID);
  if (w.KonzernID >= 0)
    where += Schluessel("KonzernID", w.KonzernID);
  if (w.BearbeiterID >= 0)
    where += Schluessel("BearbeiterID", w.BearbeiterID);
  if (w.FilmlagerID >= 0)
    // the depot of the play week chosen in the dialog, not of a list shown before
    where += QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryVersandlisteBasis WHERE FilmlagerID = ")
             + QString::number(w.FilmlagerID) + QStringLiteral(" AND ") + w.SpielwocheSQLWhere + QStringLiteral(") ");
  // Status 2 is the one SummenAnzeigen counts as recorded, so this leaves the rows that are still
  // to be entered.
  if (w.NurFehlendeZahlen)
    where += QStringLiteral(" AND BoxofficeStatus <> 2 ");
  if (w.OffeneAusblenden)
    where += QStringLiteral(" AND Prolongiert = 0 AND Abgeschlossen = 0 ");
  // An empty list adds no condition, since IN() without values is not valid SQL.
  if (!w.ErlaubteVerleihIDs.isEmpty())
    where += QStringLiteral(" AND VerleihID IN(") + w.ErlaubteVerleihIDs + QStringLiteral(") ");
  // Closes the bracket opened behind WHERE. With country 1, film 12 and nothing else chosen the
  // result is " WHERE (", the play-week condition, then " AND VerleihlandID = 1 AND FilmID = 12)".
  return where + QLatin1Char(')');
}

// Both output texts are set in either case, so a caller may ignore the result. An index outside 0
// to 5 gives a usable default order, with an error text for the panel and false.
bool BoxofficeSortierung(int index, QString& orderBy, QString& panelText)
{
  if (index < 0 || index > 5) {
    orderBy = QStringLiteral(" ORDER BY Kurztitel, Ort, Theater, Haus");
    panelText = QStringLiteral("Allgemeiner Fehler");
    return false;
  }
  orderBy = QString::fromLatin1(kSortierungen[index].Order);
  panelText = QString::fromLatin1(kSortierungen[index].Panel);
  return true;
}

// ---- the list ------------------------------------------------------------------------------------

QVariant TBoxofficeListModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid() || index.row() >= Count())
    return {};
  const QSqlRecord& zeile = Zeile(index.row());
  // The delegate paints the row from the record itself, so this text is not what is seen; the
  // view's keyboard search goes by it.
  if (role == Qt::DisplayRole)
    return Wert(zeile, QStringLiteral("Kurztitel"));
  if (role == Qt::ToolTipRole)
    return Wert(zeile, QStringLiteral("TheaterAnzeige"));
  return {};
}

// Draws a row from left to right: the label, the week's sums, the marker and the seven day cells.
// Sums and day cells have two lines each, visitors above and takings below.
void TBoxofficeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  // The record is read directly from the list model, so the view must hold that model itself. With
  // a proxy in between the cast gives null and the row stays unpainted.
  const auto* model = qobject_cast<const TBoxofficeListModel*>(index.model());
  if (!model)
    return;
  const QSqlRecord& z = model->Zeile(index.row());
  painter->save();
  const QPalette& pal = option.palette;
  // The colour lookup is an optional service; where it is not set, each row takes the palette's
  // button colour.
  const auto& farbe = BoxofficeServices().FassungFarbe;
  const QRect r =
      PaintListPanel(painter, option, farbe ? farbe(FeldZahl(z, "FassungID")) : pal.color(QPalette::Button), 8);

  // the label
  QTextDocument label;
  label.setDefaultFont(option.font);
  label.setHtml(BoxofficeLabelHtml(z, fKunde7));
  // The width makes the text wrap at 290 pixels. With its start at 14 the label ends at 304, just
  // before the sums, which begin at 310.
  label.setTextWidth(290);
  painter->save();
  painter->translate(r.left() + 14, r.top() + 1);
  // The clip is given in the translated coordinates, so it starts at 0,0. It keeps a long label
  // from running into the sums or the next row; the restore below lifts both clip and translation.
  painter->setClipRect(QRect(0, 0, 290, r.height() - 2));
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, pal.color(QPalette::WindowText));
  label.documentLayout()->draw(painter, context);
  painter->restore();

  painter->setPen(pal.color(QPalette::WindowText));
  // Half of the row height less a margin of 4 at top and bottom. A row 68 high gives two lines of
  // 30, starting at 4 and 34.
  const int halbe = (r.height() - 8) / 2;
  const int oben = r.top() + 4;
  const int unten = oben + halbe;
  // the week's sums, empty while no figures were reported
  const bool mitZahlen = FeldZahl(z, "BoxofficeStatus") >= 1;
  QFont fett = option.font;
  fett.setBold(true);
  painter->setFont(fett);
  painter->drawText(QRect(r.left() + 310, oben, 90, halbe), Qt::AlignRight | Qt::AlignVCenter,
                    mitZahlen ? Anzahl(z.value(QStringLiteral("SummeBesucher"))) : QString());
  painter->drawText(QRect(r.left() + 310, unten, 90, halbe), Qt::AlignRight | Qt::AlignVCenter,
                    mitZahlen ? TnoxBetrag::FromVariant(z.value(QStringLiteral("SummeKasse"))).ListText() : QString());
  // the marker of a prolonged or closed row
  painter->setFont(option.font);
  // Back in the plain font, which is the one SpaltenMasse measures the marker with. The text is
  // shortened only if its field is still too narrow.
  if (const QString marker = BoxofficeMarkerText(z); !marker.isEmpty()) {
    painter->setPen(FeldZahl(z, "Abgeschlossen") != 0 ? QColor(Qt::red) : QColor(0, 128, 0));
    const QRect feld = MarkerFeld(r);
    painter->drawText(feld, Qt::AlignCenter, painter->fontMetrics().elidedText(marker, Qt::ElideRight, feld.width()));
  }
  // the day cells in the columns of the play week; each keeps the figures of its weekday
  for (int spalte = 0; spalte < 7; ++spalte) {
    // The column decides where a cell stands, the weekday decides which fields it shows. Mixing up
    // the two would put figures under the wrong header once the offset is not 0.
    const int tag = BoxofficeSpaltenTag(spalte, fOffset);
    // Counted from the edge of the viewport and not from r.left(), with the same formula
    // SpaltenAnordnen uses for the header labels, so that cells and headers line up.
    const int x = fPanelLeft + spalte * fTagBreite;
    painter->setPen(pal.color(QPalette::Midlight));
    painter->drawLine(x - 2, r.top() + 3, x - 2, r.bottom() - 3);
    // The test is on the weekday, so the red stays with Sunday whichever column it takes.
    painter->setPen(tag == 3 ? QColor(160, 0, 0) : pal.color(QPalette::WindowText));
    painter->drawText(QRect(x, oben, fTagBreite - 8, halbe), Qt::AlignRight | Qt::AlignVCenter,
                      BoxofficeTagText(z, tag, false));
    painter->drawText(QRect(x, unten, fTagBreite - 8, halbe), Qt::AlignRight | Qt::AlignVCenter,
                      BoxofficeTagText(z, tag, true));
  }
  painter->restore();
}

// The size does not depend on the row, so all rows have the same height. After a setter has
// changed a measure the view must lay out its items again to notice it.
QSize TBoxofficeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
  return {fPanelLeft + 7 * fTagBreite, fZeilenHoehe};
}

QRect TBoxofficeDelegate::MarkerFeld(const QRect& zeile) const
{
  // fPanelLeft counts from the viewport and the row may be set in, so the row's left edge is
  // subtracted. The field thus ends at fPanelLeft - 6, four pixels before the line of the first
  // day column.
  return {zeile.left() + MarkerLinks, zeile.top(), fPanelLeft - zeile.left() - MarkerLinks - 6, zeile.height()};
}

// ---- the window ----------------------------------------------------------------------------------

TBoxofficeForm::TBoxofficeForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::BoxofficeForm>())
{
  setObjectName(QStringLiteral("BoxofficeForm"));
  // The window deletes itself once closed, so a pointer kept elsewhere does not outlive closing.
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->setupUi(this);
  setWindowTitle(fFormCaption);
  ScriptButton()->hide();
  fModel = new TBoxofficeListModel(this);
  fDelegate = new TBoxofficeDelegate(this);
  // The customer number picks the label template once for the whole life of the window; without
  // noxGlobals the general template is used.
  fDelegate->SetKunde7(noxGlobals && noxGlobals->noxKundennummer() == kKundeRheinfilm);
  fListe = new TnoxRecordListCursor(*fUi->BoxofficeGrid, *fModel, this);
  fUi->BoxofficeGrid->setItemDelegate(fDelegate);
  // Needs the delegate, because the measures are handed to it. showEvent runs it again.
  SpaltenMasse();
  // A view gets a new selection model whenever its model is set, so this connection has to come
  // after the list has its model. While fOeffnet is set the signal is ignored, as the rows are
  // just being exchanged and Positionieren calls RowChanged itself.
  connect(fUi->BoxofficeGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!fOeffnet)
      RowChanged();
  });
  QTableWidget* wochen = fUi->WochenergebnisGrid;
  wochen->setColumnCount(6);
  wochen->setHorizontalHeaderLabels({QStringLiteral("Woche:"), QStringLiteral("Status:"), QStringLiteral("Wochenende:"),
                                     QString(), QStringLiteral("Gesamt"), QString()});
  wochen->verticalHeader()->hide();
  wochen->setEditTriggers(QAbstractItemView::NoEditTriggers);
  wochen->setSelectionBehavior(QAbstractItemView::SelectRows);
  wochen->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  wochen->verticalHeader()->setDefaultSectionSize(wochen->fontMetrics().height() + 4);
  // The panel is filled only when it is switched on; afterwards RowChanged keeps it current for as
  // long as the box is checked.
  connect(fUi->WochenergebnisseCheckBox, &QCheckBox::toggled, this, [this](bool an) {
    fUi->WochenergebnisseGroupBox->setVisible(an);
    if (an)
      RunStep([this] { WochenergebnisseAnzeigen(); });
  });
  connect(fUi->KontaktCheckBox, &QCheckBox::toggled, this, [this](bool an) {
    fUi->KontaktGroupBox->setVisible(an);
    if (an)
      RunStep([this] { KontaktAnzeigen(); });
  });
  // SummenAnzeigen wraps its own query in RunStep, unlike the two panels above, so it is called
  // directly.
  connect(fUi->SummenCheckBox, &QCheckBox::toggled, this, [this](bool an) {
    fUi->SummenGroupBox->setVisible(an);
    if (an)
      SummenAnzeigen();
  });
  // The order matters: the menus take up the actions made here, and the slot actions made by
  // BuildMenus are handed to the filter manager below.
  BuildActions();
  BuildMenus();
  fFilter = std::make_unique<TFormFilterManager>(this);
  // a damaged file: the store starts empty and the next save replaces it
  RunStep([this] { fFilter->Load(QStringLiteral("boxoffice.xml")); });
  fFilter->BindSlotActions(fLadenMenu, fSpeichernMenu);
  fToolBar = std::make_unique<TnoxMainToolBarBinding>(
      QStringLiteral("BoxofficeToolBar"), QList<QList<QAction*>>{{HistoryPreviousAction, HistoryNextAction}});
  fToolBar->ShowHistoryArrows(HistoryPreviousAction, HistoryNextAction);
  SpaltenAnordnen();
  InitBasisForm();
  // Comes last because it touches actions and the current row; with no filter yet it leaves the
  // filter-dependent actions disabled.
  UpdateActions();
}

TBoxofficeForm::~TBoxofficeForm() = default;

void TBoxofficeForm::BuildActions()
{
  // Creates an action, ties it to its key, its button and the method to run, and stores it in the
  // member passed by reference. UpdateActions is handed along with each one.
  const auto neu = [this](TnoxAction*& action, const char* name, const char* caption, const char* hint,
                          const QKeySequence& key, QPushButton* button, void (TBoxofficeForm::*ausfuehren)()) {
    action = ShortcutButtonAction(this, name, caption, key, button, ausfuehren, &TBoxofficeForm::UpdateActions);
    // The hints contain umlauts and are decoded as UTF-8. An empty hint makes QAction return its
    // own text as the tooltip, which the button then receives.
    action->setToolTip(QString::fromUtf8(hint));
    // without a hint of its own the button shows the caption as its hint
    if (button)
      button->setToolTip(action->toolTip());
  };
  Ui::BoxofficeForm& ui = *fUi;
  neu(FilterAction, "FilterAction", "Filter", "Einsätze filtern", QKeySequence(Qt::SHIFT | Qt::Key_F2), ui.FilterButton,
      &TBoxofficeForm::FilterActionExecute);
  neu(BearbeitungAction, "BearbeitungAction", "Bearbeitung", "Boxofficedaten bearbeiten", QKeySequence(Qt::Key_F4),
      ui.BearbeitungButton, &TBoxofficeForm::BearbeitungActionExecute);
  neu(ProlongationAction, "ProlongationAction", "Prolongation", "Einsatz prolongieren",
      QKeySequence(Qt::SHIFT | Qt::Key_F3), ui.ProlongationButton, &TBoxofficeForm::ProlongationActionExecute);
  neu(StornierenAction, "StornierenAction", "Stornieren", "Einsatz stornieren", {}, ui.StornierenButton,
      &TBoxofficeForm::StornierenActionExecute);
  neu(MassenProlAction, "MassenProlAction", "Massen-Prol.", "Massenprolongation", {}, ui.MassenProlButton,
      &TBoxofficeForm::MassenProlActionExecute);
  neu(SperrenAction, "SperrenAction", "Prolongation sperren", "", {}, ui.SperrenButton,
      &TBoxofficeForm::SperrenActionExecute);
  neu(AufhebenAction, "AufhebenAction", "Sperre aufheben", "", {}, ui.AufhebenButton,
      &TBoxofficeForm::AufhebenActionExecute);
  neu(DruckenAction, "DruckenAction", "Drucken", "", {}, ui.DruckenButton, &TBoxofficeForm::DruckenActionExecute);
  neu(StartenAction, "StartenAction", "Starten", "EDI Import", {}, ui.ImportStartenButton,
      &TBoxofficeForm::ImportStarten);
  // what the export should write is not settled: the entry and the button are there and do nothing
  XMLExportAction = new TnoxAction(QStringLiteral("nach XML exportieren"), this);
  XMLExportAction->setObjectName(QStringLiteral("XMLExportAction"));
  HistoryPreviousAction = new TnoxAction(QStringLiteral("Previous"), this);
  HistoryPreviousAction->setObjectName(QStringLiteral("HistoryPreviousAction"));
  HistoryNextAction = new TnoxAction(QStringLiteral("Next"), this);
  HistoryNextAction->setObjectName(QStringLiteral("HistoryNextAction"));
  connect(HistoryPreviousAction, &QAction::triggered, this, [this] { HistoryStep(false); });
  connect(HistoryNextAction, &QAction::triggered, this, [this] { HistoryStep(true); });
}

void TBoxofficeForm::BuildMenus()
{
  fMenuBar = new QMenuBar(this);
  fMenuBar->setObjectName(QStringLiteral("BoxofficeMenuBar"));
  layout()->setMenuBar(fMenuBar);
  QMenu* boxoffice = fMenuBar->addMenu(QStringLiteral("Boxoffice"));
  boxoffice->setObjectName(QStringLiteral("BoxofficeMenu"));
  boxoffice->addActions({FilterAction, ProlongationAction, MassenProlAction, BearbeitungAction, XMLExportAction});
  QMenu* filterung = fMenuBar->addMenu(QStringLiteral("Filter laden/speichern"));
  filterung->setObjectName(QStringLiteral("FilterLadenSpeichernMenu"));
  QMenu* speichern = filterung->addMenu(QStringLiteral("Speichern"));
  QMenu* laden = filterung->addMenu(QStringLiteral("Laden"));
  // Slot 0 answers to key 1 and slot 9 to key 0, so the keys follow the captions Filter 1 to
  // Filter 10. Ctrl loads a slot, Ctrl with Shift saves to it.
  static const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                 Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
  for (int i = 0; i < 10; ++i) {
    const QString caption = QStringLiteral("Filter %1").arg(i + 1);
    QAction* save = speichern->addAction(caption);
    save->setObjectName(QStringLiteral("FilterSpeichern%1Menu").arg(i + 1));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | keys[i]));
    QAction* load = laden->addAction(caption);
    load->setObjectName(QStringLiteral("FilterLaden%1Menu").arg(i + 1));
    load->setShortcut(QKeySequence(Qt::CTRL | keys[i]));
    for (QAction* item : {load, save}) {
      // The shortcut works only while the focus is inside this form, so several such windows in
      // one main window do not compete for the same keys. For this the action must also be added
      // to the form itself, as the next line does.
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(item);
    }
    connect(load, &QAction::triggered, this, [this, i] {
      FilterLaden(i);
      UpdateActions();
    });
    connect(save, &QAction::triggered, this, [this, i] { FilterSpeichern(i); });
    // The index in both arrays is the slot number that FilterLaden and FilterSpeichern receive.
    fLadenMenu.at(size_t(i)) = load;
    fSpeichernMenu.at(size_t(i)) = save;
  }
}

QAction* TBoxofficeForm::MenuAction(const QString& objectName) const
{
  return findChild<QAction*>(objectName);
}

// Callers take a result of 0 or less as having no current row and do nothing then.
int TBoxofficeForm::EinsatzID() const
{
  return FeldZahl(AktuelleZeile(), "EinsatzID");
}

// The labels are sorted by position, because the order of the children does not change when
// SpaltenAnordnen moves the headers. The result is therefore what is read from left to right.
QStringList TBoxofficeForm::TagKoepfe() const
{
  QStringList koepfe;
  QList<QLabel*> labels = fUi->HeaderPanel->findChildren<QLabel*>();
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  for (QLabel* label : labels)
    koepfe << label->text();
  return koepfe;
}

QString TBoxofficeForm::Text(const char* objectName) const
{
  const auto* label = findChild<QLabel*>(QString::fromLatin1(objectName));
  return label ? label->text() : QString();
}

// A non-empty fSQLWhere is the sign that a filter has been applied. Prolongation also depends on
// the current row, which must be neither closed nor prolonged, so this has to run after each
// change of row.
void TBoxofficeForm::UpdateActions()
{
  const bool gefiltert = !fSQLWhere.isEmpty();
  BearbeitungAction->SetEnabled(gefiltert);
  MassenProlAction->SetEnabled(gefiltert);
  StornierenAction->SetEnabled(gefiltert);
  ProlongationAction->SetEnabled(gefiltert && BoxofficeMarkerText(AktuelleZeile()).isEmpty());
}

void TBoxofficeForm::Meldung(const QString& text) const
{
  noxFormServices().ShowMessage(text);
}

// ---- showing and closing -------------------------------------------------------------------------

void TBoxofficeForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // The set-up below runs on the first showing only; hiding and showing again must not move the
  // window back or disable the way forward in the history.
  if (fShown)
    return;
  fShown = true;
  // the fonts are settled now that the window shows
  SpaltenMasse();
  // Inside an MDI area the parent is the frame, and it is the frame that has to be moved, not the
  // form within it.
  if (auto* frame = qobject_cast<QWidget*>(parentWidget()); frame && frame->inherits("QMdiSubWindow"))
    frame->move(10, 10);
  HistoryNextAction->setEnabled(false);
  HistoryPreviousAction->setEnabled(fFilter->CanPrevious());
}

void TBoxofficeForm::closeEvent(QCloseEvent* event)
{
  // Saved before the base class handles the closing. A failure stays inside RunStep and does not
  // keep the window open.
  RunStep([this] { fFilter->Save(); });
  TnoxBasisForm::closeEvent(event);
}

bool TBoxofficeForm::event(QEvent* event)
{
  // The base class handles the event first and its result is returned unchanged; the rest is only
  // added on activation, when another window may have set the shared notes, toolbar and favourites
  // to its own state.
  const bool result = TnoxBasisForm::event(event);
  if (event->type() == QEvent::WindowActivate) {
    if (TPostItList* panels = TPostItList::Current(); panels && EinsatzID() > 0)
      panels->SetEinsatzIDWithResync(EinsatzID(), 0);
    ShowMainToolbar(this);
    fFilter->FillFavoriten();
  }
  return result;
}

void TBoxofficeForm::wheelEvent(QWheelEvent* event)
{
  fListe->Rad(event);
}

void TBoxofficeForm::contextMenuEvent(QContextMenuEvent* event)
{
  // Created on first use and then kept; as a child of the form it is deleted with it.
  if (!fPopupMenuForm)
    fPopupMenuForm = new TPopupMenuForm(this);
  fPopupMenuForm->SetCallingForm(this);
  fPopupMenuForm->show();
  event->accept();
}

// ---- the list ------------------------------------------------------------------------------------

bool TBoxofficeForm::ListeOeffnen(const QString& sql, int einsatzID)
{
  std::vector<QSqlRecord> zeilen;
  // The rows are first gathered in a vector. If the query fails, the list shown before and
  // fListSQL stay as they were, and false tells the caller not to go on.
  if (!RunStep([&] {
        QSqlQuery query = noxGlobals->Run(sql);
        while (query.next())
          zeilen.push_back(query.record());
      }))
    return false;
  // Filling the model moves the current row about; the flag keeps the panels from querying for
  // rows that are about to go.
  fOeffnet = true;
  fModel->Fill(std::move(zeilen));
  // Set only after success, so it always belongs to the rows shown. Saved filters, history entries
  // and reloads take their text from here.
  fListSQL = sql;
  fOeffnet = false;
  Positionieren(einsatzID);
  return true;
}

// The move itself is silenced and RowChanged called once afterwards. That also covers a target
// that is already current, for which the view sends no signal although its data may be new.
void TBoxofficeForm::Positionieren(int einsatzID)
{
  fOeffnet = true;
  fListe->GeheZu(einsatzID);
  fOeffnet = false;
  RowChanged();
}

void TBoxofficeForm::WocheAusZeile(const QSqlRecord& zeile)
{
  // An empty record, as from an empty list, leaves country, play week and offset untouched.
  if (zeile.isEmpty())
    return;
  VerleihlandID = FeldZahl(zeile, "VerleihlandID");
  Spielwoche = zeile.value(QStringLiteral("Spielwoche")).toDate();
  // Reset first, so that an invalid date or a failed query leaves the unshifted week and not the
  // shift of the list before.
  SpielwocheOffset = 0;
  if (Spielwoche.isValid())
    RunStep([this] {
      SpielwocheOffset = ExecSQLInt(QStringLiteral("SELECT dbo.fnSpielwocheOffset(?, ?) AS Result"),
                                    {Spielwoche.year(), VerleihlandID});
    });
}

// Reads one row again by its key without the filter. A row that no longer meets the filter after a
// change thus stays in the list with its new values until the next reload.
void TBoxofficeForm::ZeileNeuLesen(int einsatzID)
{
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(kBoxofficeSelect + QStringLiteral("WHERE EinsatzID = ?"), {einsatzID});
    if (query.next())
      fModel->Update(query.record());
  });
  RowChanged();
}

void TBoxofficeForm::RowChanged()
{
  // Only panels that are switched on are queried, which keeps moving through the list cheap. The
  // two methods have no RunStep of their own and rely on this one.
  RunStep([this] {
    if (fUi->WochenergebnisseCheckBox->isChecked())
      WochenergebnisseAnzeigen();
    if (fUi->KontaktCheckBox->isChecked())
      KontaktAnzeigen();
  });
  if (TPostItList* panels = TPostItList::Current(); panels && EinsatzID() > 0)
    panels->SetEinsatzID(EinsatzID());
  UpdateActions();
}

// Must be called inside a RunStep, as a failing query is not handled here. The panel is emptied
// first, so that without a current row nothing of the previous one remains.
void TBoxofficeForm::WochenergebnisseAnzeigen()
{
  QTableWidget* grid = fUi->WochenergebnisGrid;
  grid->setRowCount(0);
  fUi->BesucherGesamtLabel->clear();
  fUi->KasseGesamtLabel->clear();
  const int einsatzID = EinsatzID();
  if (einsatzID <= 0)
    return;
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT EinsatzID, TBWoche, BoxofficeStatus, SummeBesucherDoSo, SummeKasseDoSo, SummeBesucher, "
                     "SummeKasse, BesucherGesamtSumme, KasseGesamtSumme FROM dbo.procBoxofficeWochenergebnis(?)"),
      {einsatzID});
  int aktuell = -1;
  while (query.next()) {
    const QSqlRecord r = query.record();
    // Below status 1 no figures were reported, so the cells stay blank and do not show a zero.
    const bool ok = FeldZahl(r, "BoxofficeStatus") >= 1;
    const int row = grid->rowCount();
    grid->insertRow(row);
    const QString texte[6] = {
        Wert(r, QStringLiteral("TBWoche")),
        ok ? QStringLiteral("ok") : QString(),
        ok ? Anzahl(r.value(QStringLiteral("SummeBesucherDoSo"))) : QString(),
        ok ? TnoxBetrag::FromVariant(r.value(QStringLiteral("SummeKasseDoSo"))).ListText() : QString(),
        ok ? Anzahl(r.value(QStringLiteral("SummeBesucher"))) : QString(),
        ok ? TnoxBetrag::FromVariant(r.value(QStringLiteral("SummeKasse"))).ListText() : QString()};
    for (int spalte = 0; spalte < 6; ++spalte) {
      auto* item = new QTableWidgetItem(texte[spalte]);
      item->setTextAlignment(spalte == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(row, spalte, item);
    }
    // The result also holds other weeks; the row of the engagement chosen in the list is
    // remembered and selected after the loop.
    if (FeldZahl(r, "EinsatzID") == einsatzID)
      aktuell = row;
    // The overall totals come along with each row, so the labels end up with those of the last
    // one.
    fUi->BesucherGesamtLabel->setText(Anzahl(r.value(QStringLiteral("BesucherGesamtSumme"))));
    fUi->KasseGesamtLabel->setText(TnoxBetrag::FromVariant(r.value(QStringLiteral("KasseGesamtSumme"))).ListText());
  }
  if (aktuell >= 0)
    grid->selectRow(aktuell);
}

// Must be called inside a RunStep. For each of the three contacts both labels are cleared before
// the key is tested, so a row without that contact shows none.
void TBoxofficeForm::KontaktAnzeigen()
{
  const QSqlRecord zeile = AktuelleZeile();
  const std::tuple<const char*, QLabel*, QLabel*> kontakte[] = {
      {"BetreiberKontaktID", fUi->BetreiberKontaktLabel, fUi->BetreiberTelLabel},
      {"TheaterKontaktID", fUi->TheaterKontaktLabel, fUi->TheaterTelLabel},
      {"DispoKontaktID", fUi->DispoKontaktLabel, fUi->DispoTelLabel}};
  for (const auto& [feld, name, tel] : kontakte) {
    name->clear();
    tel->clear();
    const int id = FeldZahl(zeile, feld);
    if (id <= 0)
      continue;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Kontakt, Tel FROM Kontakt WHERE KontaktID = ?"), {id});
    if (query.next()) {
      name->setText(query.value(0).toString());
      tel->setText(query.value(1).toString());
    }
  }
}

// Does nothing while the panel is switched off; the box's toggled signal calls it again later. The
// sums are computed by the database under the same condition as the list.
void TBoxofficeForm::SummenAnzeigen()
{
  if (!fUi->SummenCheckBox->isChecked())
    return;
  QVariantList werte;
  RunStep([&] {
    werte = ExecSQLRow(*noxGlobals,
                       QStringLiteral(" SELECT  SUM(SummeBesucher) AS SummeBesucher,  SUM(SummeKasse) AS SummeKasse, "
                                      "COUNT(EinsatzID) AS AnzahlEinsaetze, COUNT(EinsatzID) FILTER (WHERE "
                                      "BoxofficeStatus = 2) AS Erfasst FROM qryBoxoffice ")
                           + fSQLWhere,
                       {});
  });
  // The sizes are checked because a failed query leaves werte empty.
  const qint64 anzahl = werte.size() > 2 ? werte.at(2).toLongLong() : 0;
  const qint64 erfasst = werte.size() > 3 ? werte.at(3).toLongLong() : 0;
  fUi->SummeBesucherLabel->setText(werte.size() > 0 ? Anzahl(werte.at(0)) : QString());
  fUi->SummeKasseLabel->setText(werte.size() > 1 ? TnoxBetrag::FromVariant(werte.at(1)).ListText() : QString());
  fUi->AnzahlLabel->setText(QString::number(anzahl));
  TnoxDezimal prozent;
  // Without rows there is nothing to divide by, so the message is shown instead. Otherwise 17
  // recorded of 24 give 70.83, rounded to one place as 70.8.
  if (anzahl == 0)
    Meldung(kKeineErgebnisse);
  else
    prozent = TnoxDezimal::FromDouble(RoundDecimals(1, 100.0 * double(erfasst) / double(anzahl)));
  fUi->ErfasstLabel->setText(ZahlText(prozent, QStringLiteral("0.0")) + QStringLiteral(" %"));
  SpaltenAnordnen();
}

void TBoxofficeForm::SpaltenMasse()
{
  // the marker in the list's font, with room to either side
  const QFontMetrics liste(fUi->BoxofficeGrid->font());
  int marker = 0;
  for (const QString& text : {QStringLiteral("ABGESCHLOSSEN"), QStringLiteral("Prolongiert")})
    marker = std::max(marker, liste.horizontalAdvance(text));
  // At least 500, or as far as the marker needs: its start, its text and 16 pixels to spare, of
  // which MarkerFeld uses 6 on the right.
  fPanelLeft = std::max(500, TBoxofficeDelegate::MarkerLinks + marker + 16);
  // a day column as wide as its header needs for the longest weekday, frame and indent included
  const QLabel* muster = fUi->DoHeaderLabel;
  const QFontMetrics kopf(muster->font());
  int tag = 0;
  // The longest name is sought among all seven, so the offset does not matter here and the width
  // holds for each arrangement of the columns.
  for (const QString& name : BoxofficeTagNamen(0))
    tag = std::max(tag, kopf.horizontalAdvance(name));
  const int tagBreite = std::max(TBoxofficeDelegate::MindestTagBreite,
                                 tag + 2 * muster->frameWidth() + kopf.horizontalAdvance(QLatin1Char('x')) + 2);
  // four lines of the label in the list's font, with the text's margins
  const int zeilenHoehe = std::max(TBoxofficeDelegate::MindestZeilenHoehe, 4 * liste.lineSpacing() + 10);
  // All three measures go to the delegate before SpaltenAnordnen reads the column width back and
  // has the list laid out again.
  fDelegate->SetPanelLeft(fPanelLeft);
  fDelegate->SetTagBreite(tagBreite);
  fDelegate->SetZeilenHoehe(zeilenHoehe);
  fUi->HeaderPanel->setMinimumWidth(fPanelLeft + 7 * tagBreite);
  fUi->HeaderPanel->setFixedHeight(std::max(22, kopf.height() + 2 * muster->frameWidth() + 4));
  // the list shows the whole row beside its scroll bar, which is always there
  QListView* grid = fUi->BoxofficeGrid;
  // The width holds a full row, the frame and the scroll bar; the height holds seven rows.
  grid->setMinimumSize(fPanelLeft + 7 * tagBreite + 2 * grid->frameWidth()
                           + grid->verticalScrollBar()->sizeHint().width(),
                       7 * zeilenHoehe + 4);
  SpaltenAnordnen();
}

void TBoxofficeForm::SpaltenAnordnen()
{
  const QStringList namen = BoxofficeTagNamen(SpielwocheOffset);
  const int breite = fDelegate->TagBreite();
  for (int tag = 0; tag < 7; ++tag) {
    // Each weekday needs a label in the form named after its short form, such as DoHeaderLabel;
    // the result is used without a check.
    auto* kopf =
        fUi->HeaderPanel->findChild<QLabel*>(QString::fromLatin1(kBoxofficeTage[tag]) + QStringLiteral("HeaderLabel"));
    // the header of the weekday moves to the column the weekday takes
    int spalte = 0;
    // The seven columns take seven different weekdays, so the search always ends. With offset 1
    // Thursday is found in column 6, with offset -1 in column 1.
    while (BoxofficeSpaltenTag(spalte, SpielwocheOffset) != tag)
      ++spalte;
    kopf->setGeometry(fPanelLeft + spalte * breite, 0, breite - 2, fUi->HeaderPanel->height());
    kopf->setText(namen.at(spalte));
  }
  fDelegate->SetSpaltenOffset(SpielwocheOffset);
  // The view does not notice changed measures in the delegate, so it is made to ask for the sizes
  // again; the update then repaints the rows with the new offset.
  fUi->BoxofficeGrid->doItemsLayout();
  fUi->BoxofficeGrid->viewport()->update();
}

// ---- filtering -----------------------------------------------------------------------------------

TBoxofficeFilterForm& TBoxofficeForm::FilterForm()
{
  // the dialog keeps its choices while the window is open
  if (!fFilterForm)
    fFilterForm = new TBoxofficeFilterForm(this);
  return *fFilterForm;
}

void TBoxofficeForm::FilterActionExecute()
{
  TBoxofficeFilterForm* dialog = nullptr;
  // Creating the dialog runs as a step of its own; if it fails there is nothing to show.
  if (!RunStep([&] { dialog = &FilterForm(); }))
    return;
  // If FilterDialogZeigen is set, it takes the place of the modal dialog and its result decides
  // whether the choices are applied.
  const bool ok = FilterDialogZeigen ? FilterDialogZeigen(*dialog) : dialog->exec() == QDialog::Accepted;
  if (ok)
    FilterAnwenden(*dialog);
  fUi->BoxofficeGrid->setFocus();
}

void TBoxofficeForm::FilterAnwenden(const TBoxofficeFilterForm& dialog)
{
  QString filmText;
  QString bezirkText;
  if (!RunStep([&] {
        // If number, week and year are all given, the one engagement they name is looked up and
        // the other criteria are ignored. As soon as one of them is missing, the filter is built
        // from the criteria.
        if (dialog.TBNr() < 1 || dialog.TBWoche() < 1 || dialog.TBJahr() < 1) {
          TBoxofficeFilterWerte w;
          w.SpielwocheSQLWhere = dialog.SpielwocheSQLWhere();
          w.VerleihlandID = dialog.VerleihlandID();
          w.FilmID = dialog.FilmID();
          w.BezirkID = dialog.BezirkID();
          w.OrtID = dialog.OrtID();
          w.KonzernID = dialog.KonzernID();
          w.BearbeiterID = dialog.BearbeiterID();
          w.FilmlagerID = dialog.FilmlagerID();
          w.NurFehlendeZahlen = dialog.NurFehlendeZahlen();
          w.OffeneAusblenden = dialog.OffeneAusblenden();
          w.ErlaubteVerleihIDs = noxGlobals->GetPermittedVerleihIDs();
          fSQLWhere = BoxofficeFilterBedingung(w);
          if (w.FilmID >= 0)
            filmText = ExecSQLString(QStringLiteral("SELECT Titel FROM Film WHERE FilmID = ?"), {w.FilmID});
          if (w.BezirkID >= 0)
            bezirkText = ExecSQLString(QStringLiteral("SELECT Bezirk FROM Bezirk WHERE BezirkID = ?"), {w.BezirkID});
          // a town names the place more closely than its district
          if (w.OrtID > 0)
            bezirkText.clear();
        } else {
          const int id = ExecSQLInt(
              QStringLiteral("SELECT EinsatzID AS Result FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND TBJahr = ?"),
              {dialog.TBNr(), dialog.TBWoche(), dialog.TBJahr()});
          fSQLWhere = QStringLiteral(" WHERE EinsatzID = ") + QString::number(id);
        }
      }))
    return;
  // Reached only if the step above went through, so the panels are not changed for a filter that
  // could not be built.
  VerleihlandID = dialog.VerleihlandID();
  fUi->FilmPanel->setText(filmText);
  fUi->BezirkPanel->setText(bezirkText);
  Sortierung = dialog.Sortierung();
  QString panel;
  // The result is ignored on purpose of the fallback: an unknown index still sets an order and a
  // text for the panel.
  BoxofficeSortierung(Sortierung, fSQLOrderBy, panel);
  fUi->SortPanel->setText(panel);
  // The row left behind is noted in the current history entry before the list is replaced, because
  // EinsatzID() reads the current row. HistoryStep later returns to it.
  if (TMenuFilter* current = fFilter->HistoryFilters().Current())
    current->fId = EinsatzID();
  LeaveSavedFilter();
  if (!ListeOeffnen(kBoxofficeSelect + QLatin1Char('\n') + fSQLWhere + QLatin1Char('\n') + fSQLOrderBy, 0))
    return;
  // The first row stands for the whole list, as the filter covers one country and its play week.
  // An empty list passes an empty record, which changes nothing.
  WocheAusZeile(fModel->Count() > 0 ? fModel->Zeile(0) : QSqlRecord());
  fUi->SpielwochePanel->setText(dialog.SpielwocheText());
  SummenAnzeigen();
  // Comes last because the entry copies fListSQL, the current row and the panel texts, which must
  // all belong to the new filter by now.
  AddToHistory();
}

void TBoxofficeForm::FilterausEinsatzModul(int aEinsatzID, int aFilmID, const QDate& aSpielwoche, int aTheaterID)
{
  // Selects by film, theatre and play week, so other engagements of the same film in that theatre
  // and week appear too; the one asked for is made current. The sort order in force is kept.
  fSQLWhere = QStringLiteral(" WHERE FilmID =") + QString::number(aFilmID) + QStringLiteral(" AND TheaterID = ")
              + QString::number(aTheaterID) + QStringLiteral(" AND Spielwoche = ") + SQLDate(aSpielwoche);
  ListeOeffnen(kBoxofficeSelect + QLatin1Char('\n') + fSQLWhere + QLatin1Char('\n') + fSQLOrderBy, aEinsatzID);
  UpdateActions();
}

void TBoxofficeForm::FilterausEinsatz(int einsatzID)
{
  QVariantList werte;
  if (!RunStep([&] {
        werte = ExecSQLRow(*noxGlobals, QStringLiteral("SELECT FilmID, SW, TheaterID FROM Einsatz WHERE EinsatzID = ?"),
                           {einsatzID});
      })
      || werte.size() < 3)
    return;
  FilterausEinsatzModul(einsatzID, werte.at(0).toInt(), werte.at(1).toDate(), werte.at(2).toInt());
}

void TBoxofficeForm::AddToHistory()
{
  auto eintrag =
      std::make_unique<TMenuFilter>(QString(), fListSQL, nullptr, nullptr, EinsatzID(), -1, fFilter->KeepCRLF());
  // The numbers 1 to 4 are fixed places for play week, film, district and sorting. FilterSpeichern
  // writes them the same way and GespeichertenFilterAnwenden reads them back, so the three must
  // agree.
  eintrag->SetInfo(1, fUi->SpielwochePanel->text());
  eintrag->SetInfo(2, fUi->FilmPanel->text());
  eintrag->SetInfo(3, fUi->BezirkPanel->text());
  eintrag->SetInfo(4, fUi->SortPanel->text());
  fFilter->HistoryFilters().Add(std::move(eintrag));
  UpdateHistoryActions();
}

void TBoxofficeForm::UpdateHistoryActions()
{
  HistoryPreviousAction->setEnabled(fFilter->CanPrevious());
  HistoryNextAction->setEnabled(fFilter->CanNext());
}

// Detaches the window from the saved slot it shows and takes the slot's name out of the title.
// Without a current slot, marked by -1, nothing happens.
void TBoxofficeForm::LeaveSavedFilter()
{
  if (fFilter->MenuFilters().CurrentIndex() < 0)
    return;
  fFilter->MenuFilters().SetCurrentIndex(-1);
  setWindowTitle(fFormCaption);
}

void TBoxofficeForm::GespeichertenFilterAnwenden(const TMenuFilter& filter)
{
  // the stored text gives the condition and the order; the window's own SELECT reads them
  QString statement, where, orderBy, groupBy;
  SplitSQL(filter.SQL(), statement, where, orderBy, groupBy);
  // The condition is put directly behind the SELECT, so it has to come back from SplitSQL with its
  // WHERE.
  fSQLWhere = QLatin1Char(' ') + where;
  // A stored text without an order keeps the one in force.
  if (!orderBy.isEmpty())
    fSQLOrderBy = QLatin1Char(' ') + orderBy;
  fUi->SpielwochePanel->setText(filter.Info(1));
  fUi->FilmPanel->setText(filter.Info(2));
  fUi->BezirkPanel->setText(filter.Info(3));
  fUi->SortPanel->setText(filter.Info(4));
  if (!ListeOeffnen(kBoxofficeSelect + QLatin1Char('\n') + fSQLWhere + QLatin1Char('\n') + fSQLOrderBy, filter.fId))
    return;
  // Here the current row is used and not the first, as the list was just placed on the row stored
  // with the filter.
  WocheAusZeile(AktuelleZeile());
  SummenAnzeigen();
  UpdateHistoryActions();
}

void TBoxofficeForm::FilterSpeichern(int slot)
{
  TMenuFilter* filter = fFilter->MenuFilters().Items(slot);
  const QString name = noxFormServices().AskText(QStringLiteral("Name der Filterung:"),
                                                 QStringLiteral("Filterung speichern"), filter->Caption());
  // An empty name leaves the slot as it is; only the favourites are filled again.
  if (!name.isEmpty()) {
    THistoryFilters& history = fFilter->HistoryFilters();
    // The slot is about to get a new content, so history entries still tied to it lose name and
    // number. Otherwise stepping back would show the slot's name over a different filter.
    for (int i = 0; i < history.Count(); ++i)
      if (history.Items(i)->ExtID() == slot + 1) {
        history.Items(i)->SetCaption(QString());
        history.Items(i)->SetExtID(-1);
      }
    LeaveSavedFilter();
    auto neu = std::make_unique<TMenuFilter>(name, fListSQL, fLadenMenu.at(size_t(slot)),
                                             fSpeichernMenu.at(size_t(slot)), EinsatzID(), 0, fFilter->KeepCRLF());
    neu->SetInfo(1, fUi->SpielwochePanel->text());
    neu->SetInfo(2, fUi->FilmPanel->text());
    neu->SetInfo(3, fUi->BezirkPanel->text());
    neu->SetInfo(4, fUi->SortPanel->text());
    // The new filter is handed over here, and neu must not be used afterwards.
    fFilter->MenuFilters().SetItem(slot, std::move(neu));
    fLadenMenu.at(size_t(slot))->setText(name);
    fSpeichernMenu.at(size_t(slot))->setText(name);
    // The current history entry is the filter just saved, so it takes the name along. ExtID is the
    // slot plus one: slot 0 gives 1, while -1 means no slot.
    if (TMenuFilter* current = history.Current()) {
      current->SetCaption(name);
      current->SetExtID(slot + 1);
    }
    fFilter->MenuFilters().SetCurrentIndex(slot);
    setWindowTitle(fFormCaption + QStringLiteral(" - ") + name);
  }
  fFilter->FillFavoriten();
}

void TBoxofficeForm::FilterLaden(int slot)
{
  LeaveSavedFilter();
  const TMenuFilter* filter = fFilter->MenuFilters().Items(slot);
  // An empty slot changes nothing in the list.
  if (!filter || filter->SQL().isEmpty())
    return;
  GespeichertenFilterAnwenden(*filter);
}

void TBoxofficeForm::HistoryStep(bool forward)
{
  THistoryFilters& history = fFilter->HistoryFilters();
  // Noted before the step, so that coming back to this entry finds the same row again.
  if (TMenuFilter* current = history.Current())
    current->fId = EinsatzID();
  // At the end of the history only the arrows are brought up to date.
  if (!(forward ? fFilter->CanNext() : fFilter->CanPrevious())) {
    UpdateHistoryActions();
    return;
  }
  LeaveSavedFilter();
  if (forward)
    history.Next();
  else
    history.Previous();
  if (const TMenuFilter* entry = history.Current()) {
    // An entry tied to a saved filter shows its name in the title, one without shows the plain
    // caption.
    setWindowTitle(entry->ExtID() < 0 ? fFormCaption : fFormCaption + QStringLiteral(" - ") + entry->Caption());
    GespeichertenFilterAnwenden(*entry);
  }
  UpdateHistoryActions();
  UpdateActions();
}

// ---- the row actions -----------------------------------------------------------------------------

QString TBoxofficeForm::TBText(const QSqlRecord& zeile, int woche) const
{
  return QStringLiteral("Der Einsatz mit der TBNr:\n\n\t") + Wert(zeile, QStringLiteral("FilmNr")) + QLatin1Char('/')
         + Wert(zeile, QStringLiteral("TBNr")) + QLatin1Char('-') + QString::number(woche) + QLatin1Char('/')
         + Wert(zeile, QStringLiteral("TBJahr")) + QStringLiteral("\n\n");
}

void TBoxofficeForm::BearbeitungActionExecute()
{
  const int einsatzID = EinsatzID();
  if (einsatzID <= 0)
    return;
  bool ok = false;
  RunStep([&] {
    TBoxofficeDatenForm form(this);
    // Whether figures already exist decides between editing and a new entry.
    const bool vorhanden =
        ExecSQLInt(QStringLiteral("SELECT COUNT(EinsatzID) AS Result FROM Boxoffice WHERE EinsatzID = ?"), {einsatzID})
        != 0;
    form.fEinsatzID = einsatzID;
    form.fSpielwocheOffset = SpielwocheOffset;
    // ShowMe works on a copy, so the row read again below is surely the one the editing began
    // with.
    int id = einsatzID;
    ok = form.ShowMe(id, vorhanden ? bmBearbeitung : bmNeuaufnahme, QString(), -1);
  });
  if (ok) {
    ZeileNeuLesen(einsatzID);
    SummenAnzeigen();
  }
  fUi->BoxofficeGrid->setFocus();
}

void TBoxofficeForm::ProlongationActionExecute()
{
  // A copy of the row, so the values stay the same while messages or dialogs are open.
  const QSqlRecord zeile = AktuelleZeile();
  const int einsatzID = FeldZahl(zeile, "EinsatzID");
  if (einsatzID <= 0)
    return;
  const int nr = FeldZahl(zeile, "TBNr");
  const int woche = FeldZahl(zeile, "TBWoche");
  const int jahr = FeldZahl(zeile, "TBJahr");
  RunStep([&] {
    // A prolongation is the same number and year one week later. From week 7 it looks for week 8,
    // and an existing one ends the action.
    if (ExecSQLInt(QStringLiteral(
                       " SELECT Count(EinsatzID) AS RESULT FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND TBJahr = ?"),
                   {nr, woche + 1, jahr})
        != 0) {
      Meldung(TBText(zeile, woche + 1) + QStringLiteral("ist bereits vorhanden.\nProlongation nicht möglich!"));
      return;
    }
    // Asked from the table and not from the row, which may have been read before someone closed
    // the engagement. The returns leave only the lambda, so the focus still goes back to the list.
    if (ExecSQLInt(QStringLiteral(
                       " SELECT Abgeschlossen AS RESULT FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND TBJahr = ?"),
                   {nr, woche, jahr})
        != 0) {
      Meldung(TBText(zeile, woche) + QStringLiteral(" wurde bereits abgeschlossen.\nProlongation nicht möglich!"));
      return;
    }
    const auto& prolongation = BoxofficeServices().Prolongation;
    if (!prolongation) {
      BoxofficeFunktionNichtVerfuegbar();
      return;
    }
    if (prolongation(einsatzID, nr, woche + 1, jahr, this))
      ZeileNeuLesen(einsatzID);
  });
  fUi->BoxofficeGrid->setFocus();
}

void TBoxofficeForm::StornierenActionExecute()
{
  const int einsatzID = EinsatzID();
  if (einsatzID <= 0)
    return;
  bool storniert = false;
  RunStep([&] { storniert = StornoEinsatz(einsatzID); });
  // A cancellation can change which rows belong to the list, so it is read anew as a whole and not
  // just in one row.
  if (storniert)
    ListeOeffnen(fListSQL, einsatzID);
}

void TBoxofficeForm::MassenProlActionExecute()
{
  // Without a filter the condition would cover every engagement in the view.
  if (fSQLWhere.isEmpty())
    return;
  const auto& massen = BoxofficeServices().Massenprolongation;
  if (!massen) {
    BoxofficeFunktionNichtVerfuegbar();
    return;
  }
  // the window's condition is handed over as a value, over the engagements it lists
  massen(QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM qryBoxoffice ") + fSQLWhere + QStringLiteral("\n)"),
         fSQLOrderBy, this);
  // The current row is read before the list is replaced and is looked up again afterwards.
  ListeOeffnen(fListSQL, EinsatzID());
}

void TBoxofficeForm::SperrenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  const int einsatzID = FeldZahl(zeile, "EinsatzID");
  if (einsatzID <= 0)
    return;
  const int woche = FeldZahl(zeile, "TBWoche");
  RunStep([&] {
    // The check gets the row's own week, while the message names the next one, which is the
    // prolongation found.
    if (ExistsProlongation(FeldZahl(zeile, "TBNr"), woche, FeldZahl(zeile, "TBJahr"))) {
      Meldung(TBText(zeile, woche + 1) + QStringLiteral("ist bereits vorhanden.\nAbschließen nicht möglich!"));
      return;
    }
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {einsatzID});
    // Reached only if the update went through. Reading the row again renews its marker, and
    // RowChanged then sets the Prolongation action to match.
    ZeileNeuLesen(einsatzID);
  });
}

// The counterpart of SperrenActionExecute; it needs no check for a following week, as it only
// takes the mark away.
void TBoxofficeForm::AufhebenActionExecute()
{
  const int einsatzID = EinsatzID();
  if (einsatzID <= 0)
    return;
  RunStep([&] {
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 0 WHERE EinsatzID = ?"), {einsatzID});
    ZeileNeuLesen(einsatzID);
  });
}

void TBoxofficeForm::DruckenActionExecute()
{
  const auto& drucken = BoxofficeServices().Drucken;
  if (!drucken) {
    BoxofficeFunktionNichtVerfuegbar();
    return;
  }
  // The condition and the play-week text are handed over, not the rows, so the printing reads its
  // data itself.
  drucken(fSQLWhere, fUi->SpielwochePanel->text().trimmed(), this);
}

void TBoxofficeForm::ImportStarten()
{
  // If the import reports false, list and sums stay as they are.
  if (!BoxofficeImportStarten(this))
    return;
  // the imported figures show with the next filter; until then the list and its sums stay empty
  fModel->Clear();
  for (QLabel* summe : {fUi->SummeBesucherLabel, fUi->SummeKasseLabel, fUi->AnzahlLabel, fUi->ErfasstLabel})
    summe->clear();
  UpdateActions();
}
