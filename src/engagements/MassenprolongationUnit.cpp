/*
 * Builds and runs a modal list in which engagements are marked for one more week and then created
 * in the database one after another. ListeAufbauen fills two vectors of equal order, the raw
 * records and the TEinsatz rows, which the model shows by reference and the delegate paints. The
 * actions change the current row in memory, except closing and reopening, which write at once;
 * Ausfuehren hands the planned rows to ProlongEinsatz and reads the list again. SetListSQL has to
 * come before the window is shown, because showEvent reads the list. Aktualisieren derives the
 * counters, the OK button and the actions from the row states.
 */
#include "engagements/MassenprolongationUnit.h"

#include "engagements/EinsatzListeUnit.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "engagements/MassenprolongationDatenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/PostItListUnit.h"
#include "shell/ProlongationUnit.h"

#include "ui_MassenprolongationForm.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtGui/QShowEvent>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>

#include <exception>

using engagements::TEinsatz;

namespace {

// Four lines per panel; six panels fill the grid.
constexpr int kPanelHoehe = 78;
// Used with kPanelHoehe for the fixed grid height: 6 * 78 = 468 pixels plus the frame.
constexpr int kSichtbareZeilen = 6;

// Delegate and actions look these columns up by name, so a renamed column reads as empty or 0
// instead of failing. The subselect refers to qryEinsatz by its own name, so the FROM clause must
// use that view without an alias.
const char* const kListenFelder =
    "EinsatzID, TBNr, TBWoche, TBJahr, TBAnzeige, FilmID, Titel, TerminAnzeige, TerminVon, TerminBis, Ortanzeige, "
    "OrtID, Ort, TheaterID, Theater, VorstellungsartID, "
    "(SELECT v.Vorstellungsart FROM qryVorstellungsart v WHERE v.VorstellungsartID = qryEinsatz.VorstellungsartID) "
    "AS Vorstellungsart, HausID, Haus, LMSatz, LMGarantie, SPIO, FassungID, Notiz, Versandnotiz, Ruecknotiz, "
    "BezirkID, BetreiberID, BetreiberKontaktID, TheaterKontaktID, DispoKontaktID, Spielwoche";

QLocale Deutsch()
{
  // A fixed German locale keeps the decimal comma whatever the system's settings are; group
  // separators are left out.
  QLocale deutsch(QLocale::German, QLocale::Germany);
  deutsch.setNumberOptions(QLocale::OmitGroupSeparator);
  return deutsch;
}

QString ProzentText(const TnoxSatz& satz)
{
  // A rate is held in millionths of the whole, so dividing by 10000 gives percent: 0.5 is 500000
  // millionths, becomes 50.0 and prints as "50,0".
  return Deutsch().toString(double(satz.Millionths()) / 10000.0, 'f', 1);
}

QString Feld(const QSqlRecord& zeile, const char* name)
{
  // NULL gives an empty string, so an engagement without a screen simply paints an empty cell.
  return zeile.value(QLatin1String(name)).toString();
}

int FeldInt(const QSqlRecord& zeile, const char* name)
{
  // NULL becomes 0, the same value the ID fields of TEinsatz start with.
  return zeile.value(QLatin1String(name)).toInt();
}

QString ZeitraumText(const QDate& von, const QDate& bis)
{
  // An invalid date formats as an empty string, so two unset dates would leave only the hyphen;
  // paint therefore asks the status before it calls this.
  return von.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-') + bis.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The rows of the window as the grid lists them; the window owns the data, the model only shows it.
class TMassenprolongationModel : public QAbstractListModel
{
public:
  // Keeps references to the window's vectors, not copies. The window may refill them between
  // NeuBeginnen and NeuBeenden, but both must stay the same length, because one row number indexes
  // both.
  TMassenprolongationModel(const std::vector<QSqlRecord>& zeilen, const std::vector<TEinsatz>& einsaetze,
                           QObject* parent)
      : QAbstractListModel(parent), fZeilen(zeilen), fEinsaetze(einsaetze)
  {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override
  {
    // A list has no children: a valid parent must report 0 rows.
    return parent.isValid() ? 0 : int(fEinsaetze.size());
  }
  QVariant data(const QModelIndex& index, int role) const override
  {
    // Only the display text comes from here; the delegate reads everything it paints through Zeile
    // and Einsatz.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
      return {};
    return Feld(fZeilen[size_t(index.row())], "TBAnzeige");
  }
  // No range check here or in Einsatz: the row must come from a valid index of this model.
  const QSqlRecord& Zeile(int row) const { return fZeilen[size_t(row)]; }
  const TEinsatz& Einsatz(int row) const { return fEinsaetze[size_t(row)]; }
  // The window's rows are replaced between the two calls.
  void NeuBeginnen() { beginResetModel(); }
  // Has to follow each NeuBeginnen, even after a failed read, or the view stays in the middle of a
  // reset. The reset also clears the current index, so CurrentRow is -1 until a row is set again.
  void NeuBeenden() { endResetModel(); }
  // Both corners are the same index, so just this one panel is repainted.
  void Geaendert(int row) { Q_EMIT dataChanged(index(row), index(row)); }

private:
  const std::vector<QSqlRecord>& fZeilen;
  const std::vector<TEinsatz>& fEinsaetze;
};

namespace {

// One engagement as a panel: the listed week on the first two lines, the planned or existing next
// week and its notes below; the bar in the version's colour.
class TMassenprolongationDelegate : public QStyledItemDelegate
{
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    // The height is constant, which lets the grid's fixed height hold whole panels; 900 stands in
    // while the view has no width yet.
    return {option.rect.width() > 0 ? option.rect.width() : 900, kPanelHoehe};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // The cast holds only while the delegate sits directly on a TMassenprolongationModel; a proxy
    // model in between would break it.
    const auto* model = static_cast<const TMassenprolongationModel*>(index.model());
    const QSqlRecord& z = model->Zeile(index.row());
    const TEinsatz& e = model->Einsatz(index.row());
    painter->save();
    const QRect r = PaintEinsatzPanel(painter, option, FassungFarbe(e.FassungID));
    // Four equal text lines with 2 pixels spare at top and bottom: a panel rectangle 76 high gives
    // (76 - 4) / 4 = 18 per line.
    const int hoehe = (r.height() - 4) / 4;
    const int x0 = r.left() + 12;
    const QColor text = option.palette.color(QPalette::WindowText);
    QFont fett = option.font;
    fett.setBold(true);
    // Draws one cell: line number, offset from x0 and width in pixels. The text is shortened with
    // the metrics of the font set at that moment, so the font must be chosen before the call.
    auto zelle = [&](int zeile, int x, int breite, const QString& wert) {
      painter->drawText(QRect(x0 + x, r.top() + 2 + zeile * hoehe, breite, hoehe), Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(wert, Qt::ElideRight, breite));
    };
    painter->setPen(text);
    painter->setFont(fett);
    zelle(0, 0, 90, Feld(z, "TBAnzeige"));
    zelle(0, 95, 330, Feld(z, "Titel"));
    zelle(0, 430, 220, Feld(z, "TerminAnzeige"));
    // Red for closed, green for an existing next week, blue for a planned one. An open row also
    // takes blue, but its status text is empty.
    painter->setPen(e.ProlongationStatus == engagements::psAbgeschlossen ? QColor(Qt::red)
                    : e.ProlongationStatus == engagements::psProlongiert ? QColor(0, 128, 0)
                                                                         : QColor(0, 0, 160));
    zelle(0, 660, 120, engagements::ProlongationStatusText(e.ProlongationStatus));
    painter->setPen(text);
    painter->setFont(option.font);
    zelle(1, 0, 200, Feld(z, "Ort"));
    zelle(1, 205, 220, Feld(z, "Theater"));
    zelle(1, 430, 120, Feld(z, "Haus"));
    zelle(1, 555, 100, ProzentText(TnoxSatz::FromVariant(z.value(QStringLiteral("LMSatz")))) + QStringLiteral(" %"));
    zelle(1, 660, 120,
          TnoxBetrag::FromVariant(z.value(QStringLiteral("LMGarantie"))).EditText() + QStringLiteral(" €"));
    // The status decides, not the dates, because Aufheben leaves TerminVonNeu and TerminBisNeu in
    // the row.
    const bool geplant =
        e.ProlongationStatus == engagements::psVorgesehen || e.ProlongationStatus == engagements::psProlongiert;
    zelle(2, 0, 200, geplant ? QStringLiteral("Neu: ") + ZeitraumText(e.TerminVonNeu, e.TerminBisNeu) : QString());
    zelle(2, 205, 220, e.TheaterNeu);
    zelle(2, 430, 120, e.HausNeu);
    // An open row holds a rate of 0, and "0,0 %" would read like a planned fixed price, so rate
    // and guarantee stay blank there.
    if (e.ProlongationStatus != engagements::psOffen) {
      zelle(2, 555, 100, ProzentText(e.LeihmieteNeu) + QStringLiteral(" %"));
      zelle(2, 660, 120, e.GarantieNeu.EditText() + QStringLiteral(" €"));
    }
    zelle(2, 785, 150, e.VorstellungsartNeu);
    zelle(3, 0, 200, engagements::MassenprolongationNotizText(e.Notiz));
    zelle(3, 205, 220, engagements::MassenprolongationNotizText(e.Versandnotiz));
    zelle(3, 430, 220, engagements::MassenprolongationNotizText(e.Ruecknotiz));
    // Gives back the pen and font saved above, so they do not leak into the next panel.
    painter->restore();
  }
};

} // namespace

namespace engagements {

QString ProlongationStatusText(int status)
{
  // psOffen and unknown values fall into the default and show no text.
  switch (status) {
  case psVorgesehen: return QStringLiteral("Vorgesehen");
  case psProlongiert: return QStringLiteral("Prolongiert");
  case psAbgeschlossen: return QStringLiteral("Abgeschlossen");
  default: return {};
  }
}

QString MassenprolongationNotizText(const QString& notiz)
{
  // 18 characters still appear whole; from 19 on, the first 18 and the dots are shown, so a cut
  // note is 21 long.
  return notiz.size() >= 19 ? notiz.left(18) + QStringLiteral("...") : notiz;
}

} // namespace engagements

QString MassenprolongationListSQL(const QString& where, const QString& orderBy)
{
  // Anchored at the start and ended by a word boundary: "WHERE OrtID = 3" becomes "OrtID = 3",
  // while a column whose name merely begins with "where" stays intact.
  static const QRegularExpression whereWort(QStringLiteral("^where\\b"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression orderWort(QStringLiteral("^order\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
  const QString bedingung = where.trimmed().remove(whereWort).trimmed();
  // Also catches a lone "WHERE", which is empty once the word is removed. The empty result makes
  // ListeAufbauen and Ausfuehren skip the database.
  if (bedingung.isEmpty())
    return {};
  QString ordnung = orderBy.trimmed();
  // A bare column list gets the keyword, "Titel" becoming "ORDER BY Titel"; a text that already
  // has it passes unchanged, and an empty one leaves the order to the database.
  if (!ordnung.isEmpty() && !orderWort.match(ordnung).hasMatch())
    ordnung = QStringLiteral("ORDER BY ") + ordnung;
  // Without the brackets, an OR in the caller's condition would bind more weakly than the AND
  // behind it and let closed engagements through. Since closed ones are filtered out here, status
  // psAbgeschlossen arises only while the window is open.
  return QStringLiteral("SELECT ") + QLatin1String(kListenFelder) + QStringLiteral(" FROM qryEinsatz WHERE ")
         + BracketedCondition(bedingung) + QStringLiteral(" AND TBStatusNeu > 0 AND Abgeschlossen = 0 ") + ordnung;
}

// ---- window --------------------------------------------------------------------------------------

TMassenprolongationForm::TMassenprolongationForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::MassenprolongationForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  // The vectors are still empty at this point; the model sees later rows through its references.
  fModel = new TMassenprolongationModel(fZeilen, fEinsaetze, this);
  QListView* grid = fUi->EinsatzGrid;
  grid->setModel(fModel);
  grid->setItemDelegate(new TMassenprolongationDelegate(grid));
  // frameWidth counts twice, for the top and the bottom edge.
  grid->setFixedHeight(kSichtbareZeilen * kPanelHoehe + 2 * grid->frameWidth());
  // Wheel events arrive at the viewport, not at the list view itself, so the filter has to sit
  // there.
  grid->viewport()->installEventFilter(this);
  // Must come after setModel, which gives the view a new selection model; a connection to the
  // earlier one would never fire.
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { CurrentChanged(current); });

  // Creates an action that belongs to the window. Adding it to the window makes its shortcut work
  // without a menu; an empty QKeySequence means no shortcut.
  auto aktion = [this](const char* name, const char* caption, const QKeySequence& taste) {
    auto* action = new TnoxAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(taste);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
  };
  ProlongationAction = aktion("ProlongationAction", "Prolongation", Qt::Key_F3);
  BearbeitenAction = aktion("BearbeitenAction", "Prol. und Bearbeiten", Qt::Key_F4);
  AufhebenAction = aktion("AufhebenAction", "Aufheben", Qt::Key_F5);
  AbschliessenAction = aktion("AbschliessenAction", "Abschließen", QKeySequence());
  SperrungAufhebenAction = aktion("SperrungAufhebenAction", "Sperrung aufheben", QKeySequence());
  // Pairs each action with its method, so that all five share the same error handling and the same
  // steps afterwards.
  const std::pair<TnoxAction*, void (TMassenprolongationForm::*)()> ausfuehrung[] = {
      {ProlongationAction, &TMassenprolongationForm::ProlongationActionExecute},
      {BearbeitenAction, &TMassenprolongationForm::BearbeitenActionExecute},
      {AufhebenAction, &TMassenprolongationForm::AufhebenActionExecute},
      {AbschliessenAction, &TMassenprolongationForm::AbschliessenActionExecute},
      {SperrungAufhebenAction, &TMassenprolongationForm::SperrungAufhebenActionExecute}};
  for (const auto& [action, execute] : ausfuehrung)
    connect(action, &QAction::triggered, this, [this, execute] {
      // the row keeps its status; what the database said is shown
      RunStep([&] { (this->*execute)(); });
      // Runs after a failed step too, so buttons and counters match the row as it now stands. The
      // focus then returns from the clicked button to the grid, where the arrow keys work again.
      Aktualisieren();
      FocusGrid();
    });
  BindButton(fUi->ProlongationButton, ProlongationAction);
  BindButton(fUi->BearbeitenButton, BearbeitenAction);
  BindButton(fUi->AufhebenButton, AufhebenAction);
  BindButton(fUi->AbschliessenButton, AbschliessenAction);
  BindButton(fUi->SperrungAufhebenButton, SperrungAufhebenAction);
  // OK does not close the window: it stays open on the freshly read list.
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { Ausfuehren(); });
  connect(fUi->CancelButton, &QPushButton::clicked, this, &TMassenprolongationForm::reject);
  // With no rows yet, this switches off the OK button and the five actions. It needs the actions
  // created above.
  Aktualisieren();
  InitBasisForm();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TMassenprolongationForm::~TMassenprolongationForm() = default;

// The button keeps its own caption ("Prolongation sperren") and follows the action's state.
void TMassenprolongationForm::BindButton(QPushButton* button, TnoxAction* action)
{
  BindButtonEnabling(button, action);
}

void TMassenprolongationForm::SetListSQL(const QString& where, const QString& orderBy)
{
  fListSQL = MassenprolongationListSQL(where, orderBy);
}

QWidget* TMassenprolongationForm::Grid() const
{
  return fUi->EinsatzGrid;
}

QWidget* TMassenprolongationForm::OKButton() const
{
  return fUi->OKButton;
}

int TMassenprolongationForm::CurrentRow() const
{
  // There is no current index in an empty list or just after a model reset; callers test for -1
  // before they index the vectors.
  const QModelIndex current = fUi->EinsatzGrid->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TMassenprolongationForm::SetCurrentRow(int row)
{
  // Moving to another row runs CurrentChanged before this returns, including its database query
  // once fCheck4Abgeschlossen is set.
  fUi->EinsatzGrid->setCurrentIndex(fModel->index(row));
}

void TMassenprolongationForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window. Reading the list then would drop the plans.
  if (!event->spontaneous())
    ListeAufbauen();
}

void TMassenprolongationForm::ListeAufbauen()
{
  // Switched off while rows are replaced, so that selecting the first row below does not query the
  // closed flag or move the post-it list.
  fCheck4Abgeschlossen = false;
  fModel->NeuBeginnen();
  fEinsaetze.clear();
  fZeilen.clear();
  // The exception is kept instead of leaving at once, because NeuBeenden has to run in any case.
  // Rows read before the failure stay listed.
  std::exception_ptr fehler;
  try {
    if (!fListSQL.isEmpty()) {
      ZeilenLesen();
      NaechsteWochenLesen();
    }
  } catch (...) {
    fehler = std::current_exception();
  }
  fModel->NeuBeenden();
  // shown once the grid knows its rows again: the message box lets it paint
  if (fehler) {
    RunStep([&] { std::rethrow_exception(fehler); });
  }
  // Selects without the closed check, as the flag is still off; the planning actions make that
  // check themselves before they change the row.
  if (!fEinsaetze.empty())
    SetCurrentRow(0);
  fUi->EinsatzGrid->setEnabled(true);
  Aktualisieren();
  // From here on, each change of the current row reads the closed flag again.
  fCheck4Abgeschlossen = true;
}

void TMassenprolongationForm::ZeilenLesen()
{
  // Sets only what the list supplies; the other fields keep their defaults, so each row starts as
  // psOffen until NaechsteWochenLesen finds a next week.
  QSqlQuery query = noxGlobals->Run(fListSQL);
  while (query.next()) {
    const QSqlRecord zeile = query.record();
    TEinsatz einsatz;
    einsatz.EinsatzID = FeldInt(zeile, "EinsatzID");
    einsatz.FassungID = FeldInt(zeile, "FassungID");
    einsatz.TerminVon = zeile.value(QStringLiteral("TerminVon")).toDate();
    einsatz.TerminBis = zeile.value(QStringLiteral("TerminBis")).toDate();
    // Both vectors grow together, which keeps record i and engagement i the same row.
    fZeilen.push_back(zeile);
    fEinsaetze.push_back(einsatz);
  }
}

// The next week of every listed engagement in one statement; a cancelled next week counts as one.
void TMassenprolongationForm::NaechsteWochenLesen()
{
  if (fEinsaetze.empty())
    return;
  QStringList ids;
  // Leads from an EinsatzID back to its row, since the result comes in no fixed order. It relies
  // on an ID being listed once: insert keeps only the latest index.
  QHash<int, size_t> zeileVon;
  for (size_t i = 0; i < fEinsaetze.size(); ++i) {
    ids.append(QString::number(fEinsaetze[i].EinsatzID));
    zeileVon.insert(fEinsaetze[i].EinsatzID, i);
  }
  // The IDs travel as one array parameter, such as "{12,15}". Engagements without a following week
  // in the same TBNr and TBJahr drop out of the join and stay open; where several exist, the
  // lowest EinsatzID counts. The LEFT JOIN keeps a next week that has no screen.
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral(
          "SELECT s.EinsatzID AS QuelleID, n.LMSatz, n.LMGarantie, n.HausID, h.Haus, n.TerminVon, n.TerminBis "
          "FROM Einsatz s "
          "JOIN LATERAL (SELECT x.LMSatz, x.LMGarantie, x.HausID, x.TerminVon, x.TerminBis FROM Einsatz x "
          "WHERE x.TBNr = s.TBNr AND x.TBWoche = s.TBWoche + 1 AND x.TBJahr = s.TBJahr "
          "ORDER BY x.EinsatzID LIMIT 1) n ON true "
          "LEFT JOIN Haus h ON h.HausID = n.HausID "
          "WHERE s.EinsatzID = ANY (CAST(? AS integer[]))"),
      {QString(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'))});
  while (query.next()) {
    // QuelleID is one of the IDs passed in, so the lookup finds its row.
    TEinsatz& e = fEinsaetze[zeileVon.value(query.value(0).toInt())];
    e.ProlongationStatus = engagements::psProlongiert;
    e.LeihmieteNeu = TnoxSatz::FromVariant(query.value(1));
    e.GarantieNeu = TnoxBetrag::FromVariant(query.value(2));
    e.HausNeuID = query.value(3).toInt();
    e.HausNeu = query.value(4).toString();
    e.TerminVonNeu = query.value(5).toDate();
    e.TerminBisNeu = query.value(6).toDate();
  }
}

void TMassenprolongationForm::CurrentChanged(const QModelIndex& current)
{
  // An invalid index arrives when the selection is lost, for instance as the list empties; then
  // only the buttons and counters are refreshed.
  if (current.isValid() && fCheck4Abgeschlossen) {
    const int row = current.row();
    RunStep([&] { IstAbgeschlossen(row); });
    // Current() may give null, in which case there is no post-it list to move to this engagement.
    if (TPostItList* panels = TPostItList::Current())
      panels->SetEinsatzIDWithResync(fEinsaetze[size_t(row)].EinsatzID, 0);
  }
  Aktualisieren();
}

bool TMassenprolongationForm::IstAbgeschlossen(int row)
{
  TEinsatz& e = fEinsaetze[size_t(row)];
  // Asks the database again instead of the listed record, because someone else may have closed the
  // engagement since the list was read.
  e.Abgeschlossen =
      ExecSQL(QStringLiteral("SELECT Abgeschlossen AS Result FROM Einsatz WHERE EinsatzID = ?"), {e.EinsatzID}) != 0;
  // Closing overrides a plan: a planned row becomes psAbgeschlossen and Ausfuehren passes over it.
  // If the flag is not set, the status is left as it was.
  if (e.Abgeschlossen) {
    e.ProlongationStatus = engagements::psAbgeschlossen;
    ZeileGeaendert(row);
  }
  return e.Abgeschlossen;
}

void TMassenprolongationForm::ProlongationActionExecute()
{
  const int row = CurrentRow();
  // The closed check comes before any field is changed, so a row closed meanwhile gets no plan.
  if (row < 0 || IstAbgeschlossen(row))
    return;
  const QSqlRecord& z = fZeilen[size_t(row)];
  TEinsatz& e = fEinsaetze[size_t(row)];
  // Asks for the rate of the following run week: a row listed with TBWoche 3 asks for week 4 and
  // passes its present rate along.
  e.LeihmieteNeu = GetFilmLeihmietsatz(FeldInt(z, "FilmID"), FeldInt(z, "TBWoche") + 1,
                                       TnoxSatz::FromVariant(z.value(QStringLiteral("LMSatz"))));
  // a fixed price carries its price over; a share of the box office starts without a guarantee
  e.GarantieNeu =
      e.LeihmieteNeu == TnoxSatz() ? TnoxBetrag::FromVariant(z.value(QStringLiteral("LMGarantie"))) : TnoxBetrag();
  // Cinema, kind of performance and screen come unchanged from the listed week.
  e.TheaterNeuID = FeldInt(z, "TheaterID");
  e.TheaterNeu = Feld(z, "Theater");
  e.VorstellungsartNeuID = FeldInt(z, "VorstellungsartID");
  e.VorstellungsartNeu = Feld(z, "Vorstellungsart");
  e.HausNeuID = FeldInt(z, "HausID");
  e.HausNeu = Feld(z, "Haus");
  // Removes notes left from an earlier plan of this row.
  e.Notiz.clear();
  e.Versandnotiz.clear();
  e.Ruecknotiz.clear();
  Vorsehen(row);
}

void TMassenprolongationForm::BearbeitenActionExecute()
{
  const int row = CurrentRow();
  if (row < 0 || IstAbgeschlossen(row))
    return;
  TEinsatz& e = fEinsaetze[size_t(row)];
  TMassenprolongationDatenForm dialog(this);
  int id = e.EinsatzID;
  // Cancelling leaves the row exactly as it was, since its fields are assigned only below.
  if (!dialog.ShowMe(id, bmBearbeitung, QString(), 0))
    return;
  // The values are copied while the dialog still exists; it is destroyed at the end of this
  // method.
  e.LeihmieteNeu = dialog.Leihmiete;
  e.GarantieNeu = dialog.Garantie;
  e.TheaterNeuID = dialog.TheaterID;
  e.TheaterNeu = dialog.Theater;
  e.VorstellungsartNeuID = dialog.VorstellungsartID;
  e.VorstellungsartNeu = dialog.Vorstellungsart;
  e.HausNeuID = dialog.HausID;
  e.HausNeu = dialog.Haus;
  e.Notiz = dialog.Notiz;
  e.Versandnotiz = dialog.Versandnotiz;
  e.Ruecknotiz = dialog.Ruecknotiz;
  Vorsehen(row);
}

void TMassenprolongationForm::Vorsehen(int row)
{
  TEinsatz& e = fEinsaetze[size_t(row)];
  e.ProlongationStatus = engagements::psVorgesehen;
  // Starts from the listed week each time, not from the last plan, so planning a row again after
  // Aufheben does not push it a second week ahead.
  e.TerminVonNeu = e.TerminVon;
  e.TerminBisNeu = e.TerminBis;
  ShiftTerminOneWeek(e.TerminVonNeu, e.TerminBisNeu);
  ZeileGeaendert(row);
}

void TMassenprolongationForm::AufhebenActionExecute()
{
  const int row = CurrentRow();
  if (row < 0)
    return;
  TEinsatz& e = fEinsaetze[size_t(row)];
  // Changes memory only; a planned week has not reached the database yet, so there is nothing to
  // delete.
  e.ProlongationStatus = engagements::psOffen;
  e.LeihmieteNeu = TnoxSatz();
  e.GarantieNeu = TnoxBetrag();
  e.HausNeuID = 0;
  e.HausNeu.clear();
  e.VorstellungsartNeuID = 0;
  e.VorstellungsartNeu.clear();
  ZeileGeaendert(row);
}

void TMassenprolongationForm::AbschliessenActionExecute()
{
  const int row = CurrentRow();
  if (row < 0)
    return;
  const QSqlRecord& z = fZeilen[size_t(row)];
  TEinsatz& e = fEinsaetze[size_t(row)];
  // Looks in the database, not at the row's status, so a next week created elsewhere after the
  // list was read also prevents closing.
  if (ExistsProlongation(FeldInt(z, "TBNr"), FeldInt(z, "TBWoche"), FeldInt(z, "TBJahr"))) {
    noxFormServices().ShowMessage(
        QStringLiteral("Einsatz wurde bereits prolongiert und kann nicht abgeschlossen werden"));
    return;
  }
  // Takes effect at once, without waiting for OK. If the statement throws, the lines below are
  // skipped and the row keeps its old state.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {e.EinsatzID});
  e.Abgeschlossen = true;
  e.ProlongationStatus = engagements::psAbgeschlossen;
  ZeileGeaendert(row);
}

void TMassenprolongationForm::SperrungAufhebenActionExecute()
{
  const int row = CurrentRow();
  if (row < 0)
    return;
  TEinsatz& e = fEinsaetze[size_t(row)];
  // Also written immediately. The row returns to psOffen and not to an earlier plan, so it has to
  // be planned again.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 0 WHERE EinsatzID = ?"), {e.EinsatzID});
  e.Abgeschlossen = false;
  e.ProlongationStatus = engagements::psOffen;
  ZeileGeaendert(row);
}

// Each planned row in a transaction of its own (ProlongEinsatz): a row that fails or was closed or
// prolonged meanwhile costs only itself, and its message shows once its transaction has ended.
void TMassenprolongationForm::Ausfuehren()
{
  if (fListSQL.isEmpty())
    return;
  for (const TEinsatz& e : fEinsaetze) {
    // Open, closed and already prolonged rows are passed over.
    if (e.ProlongationStatus != engagements::psVorgesehen)
      continue;
    // Takes the planned values, not the listed ones; only the EinsatzID comes from the listed week
    // and names the source.
    TProlongation p;
    p.EinsatzID = e.EinsatzID;
    p.TheaterID = e.TheaterNeuID;
    p.HausID = e.HausNeuID;
    p.VorstellungsartID = e.VorstellungsartNeuID;
    p.LMSatz = e.LeihmieteNeu;
    p.LMGarantie = e.GarantieNeu;
    p.TerminVon = e.TerminVonNeu;
    p.TerminBis = e.TerminBisNeu;
    p.Notiz = e.Notiz;
    p.Versandnotiz = e.Versandnotiz;
    p.Ruecknotiz = e.Ruecknotiz;
    ProlongEinsatz(p);
    // Lets the window repaint and handle waiting events between two rows, as a long run would
    // otherwise look frozen.
    QCoreApplication::processEvents();
  }
  // Replaces the plans with what the database now holds: a listed row whose week was created shows
  // as prolonged, and one that failed comes back open, without its plan.
  ListeAufbauen();
}

void TMassenprolongationForm::ZeileGeaendert(int row)
{
  // Repaints the panel only; the counters follow when the caller's path reaches Aktualisieren.
  fModel->Geaendert(row);
}

void TMassenprolongationForm::Aktualisieren()
{
  // Counted afresh each time, so no running totals have to be kept in step with the actions.
  int vorgesehen = 0;
  int prolongiert = 0;
  for (const TEinsatz& e : fEinsaetze) {
    vorgesehen += e.ProlongationStatus == engagements::psVorgesehen ? 1 : 0;
    prolongiert += e.ProlongationStatus == engagements::psProlongiert ? 1 : 0;
  }
  fUi->VorgesehenLabel->setText(QString::number(vorgesehen) + QLatin1Char(' '));
  fUi->ProlongiertLabel->setText(QString::number(prolongiert) + QLatin1Char(' '));
  // Planned and existing next weeks together against all rows: 3 planned and 2 prolonged out of 10
  // show "5 von 10".
  fUi->GesamtLabel->setText(QString::number(vorgesehen + prolongiert) + QStringLiteral(" von ")
                            + QString::number(Count()));
  // reject reads this enabled state as the sign that plans are waiting, so it must be refreshed
  // after each status change.
  fUi->OKButton->setEnabled(vorgesehen > 0);
  const int row = CurrentRow();
  // -1 stands for no current row; it equals none of the statuses and lies below the range tested
  // for closing, so all five actions go off.
  const int status = row >= 0 ? fEinsaetze[size_t(row)].ProlongationStatus : -1;
  ProlongationAction->SetEnabled(status == engagements::psOffen);
  BearbeitenAction->SetEnabled(status == engagements::psOffen);
  AufhebenAction->SetEnabled(status == engagements::psVorgesehen);
  // Relies on the numeric order of the enum, 0 to 2. A prolonged row is included, and the action
  // then answers with a message instead of closing it.
  AbschliessenAction->SetEnabled(status >= engagements::psOffen && status <= engagements::psProlongiert);
  SperrungAufhebenAction->SetEnabled(status == engagements::psAbgeschlossen);
}

void TMassenprolongationForm::FocusGrid()
{
  fUi->EinsatzGrid->setFocus();
}

// The wheel moves the current row by one, as the arrow keys do.
bool TMassenprolongationForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == fUi->EinsatzGrid->viewport() && event->type() == QEvent::Wheel) {
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // A negative delta goes one row down, a positive one up, whatever its size; 0, as from
    // sideways scrolling, keeps the row. With no current row, -1 + 1 leads to the first.
    const int row = CurrentRow() + (delta < 0 ? 1 : delta > 0 ? -1 : 0);
    // Stops at both ends without wrapping round.
    if (row >= 0 && row < Count())
      SetCurrentRow(row);
    // Consumes the event even at the ends, so the view does not scroll on its own as well.
    return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}

void TMassenprolongationForm::reject()
{
  // An enabled OK button means at least one row is planned; without plans the window closes with
  // no question.
  if (fUi->OKButton->isEnabled()
      && !noxFormServices().AskYesNo(
          QStringLiteral("Sie haben die Prolongationen noch nicht ausgeführt!\nTrotzdem schließen?"),
          QStringLiteral("ACHTUNG")))
    return;
  TnoxBasisForm::reject();
}

void MassenprolongationOeffnen(const QString& where, const QString& orderBy, QWidget* parent)
{
  TMassenprolongationForm form(parent);
  // Must precede exec, whose show event reads the list with this statement.
  form.SetListSQL(where, orderBy);
  form.exec();
}
