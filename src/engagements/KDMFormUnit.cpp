/*
 * Shows the engagements of one play week with their keys (KDM) and lets the user create, edit,
 * delete, reset and export those keys. A filter or a search sets the play week and an SQL
 * condition; from both the table tmp_kdmeinsatz is built, given its status values and read into
 * the engagement model, narrowed by the header controls. A change of the current engagement row
 * then loads its keys, fills the detail box and sets which actions are enabled. Work that writes
 * keys goes to the database first, after which the lists are read again and the engagement is
 * found by its EinsatzID, because a reload loses the selection. Database work runs inside RunStep,
 * whose result tells the caller whether to go on.
 */
#include "engagements/KDMFormUnit.h"

#include "engagements/DispoBuchUnit.h"
#include "engagements/KDMDatenUnit.h"
#include "engagements/KDMDruckenUnitV2.h"
#include "engagements/KDMErzeugenUnit.h"
#include "engagements/KDMFilterFormUnit.h"
#include "engagements/KDMMultiDatenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/VirtualTableProgressForm.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ListenFensterUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"
#include "shell/core/SpielwocheUnit.h"

#include "ui_KDMForm.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegularExpressionValidator>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>

#include <vector>

// ---- the two lists -------------------------------------------------------------------------

// Rows read once from a query; each column computes its text and colours from the row.
class TKDMTabellenModell : public QAbstractTableModel
{
public:
  // The function is called for whatever role the view asks for, so it has to return an empty
  // QVariant for roles it has no value for.
  struct TSpalte
  {
    // Stays empty for the narrow colour columns.
    QString Titel;
    std::function<QVariant(const QSqlRecord&, int role)> Wert;
  };

  explicit TKDMTabellenModell(std::vector<TSpalte> spalten) : fSpalten(std::move(spalten)) {}

  // Replaces the rows by the query's result. The model reset also drops the view's current row
  // without sending currentRowChanged, so callers must select a row again and clear or reload
  // whatever depends on it.
  void Laden(const QString& sql, const QVariantList& params = {})
  {
    // Collected in a local first: if the query throws, the old rows stay and no reset is left half
    // done.
    std::vector<QSqlRecord> zeilen;
    QSqlQuery query = noxGlobals->Run(sql, params);
    while (query.next())
      zeilen.push_back(query.record());
    beginResetModel();
    fZeilen = std::move(zeilen);
    endResetModel();
  }
  // Like Laden this resets the view, so its current row is gone afterwards.
  void Leeren()
  {
    beginResetModel();
    fZeilen.clear();
    endResetModel();
  }
  // The reference holds until the next Laden or Leeren. A row out of range makes at() throw, and
  // −1 turns into a huge index, so the row must be checked before the call.
  const QSqlRecord& Zeile(int row) const { return fZeilen.at(std::size_t(row)); }
  int Anzahl() const { return int(fZeilen.size()); }

  // A valid parent means a cell, and cells of a table have no children; the same goes for the
  // columns.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Anzahl(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(fSpalten.size()); }
  QVariant data(const QModelIndex& index, int role) const override
  {
    if (!index.isValid() || index.row() >= Anzahl())
      return {};
    return fSpalten.at(std::size_t(index.column())).Wert(Zeile(index.row()), role);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    // Other roles and the vertical header get nothing, so the rows show no numbers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
      return fSpalten.at(std::size_t(section)).Titel;
    return {};
  }

private:
  std::vector<TSpalte> fSpalten;
  std::vector<QSqlRecord> fZeilen;
};

namespace {

// The status and export bars keep their colour on the selected row too.
class TFarbbalkenDelegate : public QStyledItemDelegate
{
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // The base class is left out on purpose of the colour: it would paint the selection over it.
    // The rectangle shrinks by one pixel per side, so the bars of neighbouring rows stay apart.
    painter->fillRect(option.rect.adjusted(1, 1, -1, -1), index.data(Qt::BackgroundRole).value<QColor>());
  }
};

// The colours, given in the Windows order 0x00BBGGRR.
const QColor kGruen(0, 128, 0);       // 0x008000
const QColor kGelb(255, 255, 0);      // 0x00FFFF
const QColor kRot(255, 0, 0);         // 0x0000FF
// The bar for an export still to come, in both lists.
const QColor kAqua(0, 255, 255);      // 0xFFFF00
const QColor kSilber(192, 192, 192);  // 0xC0C0C0
// Background of a week edit whose text is no valid condition, see WochenEditPruefen.
const QColor kHellrot(255, 204, 204); // 0xCCCCFF

// A missing or null field gives an invalid QDate, which compares as earlier than a valid one.
QDate Datum(const QSqlRecord& r, const char* feld)
{
  return r.value(QLatin1String(feld)).toDate();
}
// TBNr 123 of TBJahr 2024 gives "123/2024".
QString TBAnzeige(const QSqlRecord& r)
{
  return QString::number(FeldZahl(r, "TBNr")) + QLatin1Char('/') + QString::number(FeldZahl(r, "TBJahr"));
}
// The second week of five gives "TBWoche 2/5".
QString WocheAnzeige(const QSqlRecord& r)
{
  return QStringLiteral("TBWoche ") + QString::number(FeldZahl(r, "TBWoche")) + QLatin1Char('/')
         + QString::number(FeldZahl(r, "TBWochen"));
}
QString TerminAnzeige(const QSqlRecord& r)
{
  return KDMZeitraumAnzeige(Datum(r, "GesamtTerminVon"), Datum(r, "GesamtTerminBis"),
                            FeldZahl(r, "TatsaechlicheWochen"));
}
// The span the keys of an engagement cover, empty while there is no key. daysTo leaves out the
// last day, so the weeks are rounded up: Thursday to the next Wednesday is 6 days, (6 + 6) / 7 = 1
// week; one week longer is 13 days, 19 / 7 = 2 weeks.
QString KDMGesamtAnzeige(const QSqlRecord& r)
{
  if (FeldZahl(r, "AnzahlKDM") == 0)
    return QString();
  const QDate von = Datum(r, "KDMGesamtDatumVon");
  const QDate bis = Datum(r, "KDMGesamtDatumBis");
  const qint64 tage = von.daysTo(bis);
  return KDMTagKurz(von) + QStringLiteral(" - ") + KDMTagLang(bis) + QStringLiteral(" (")
         + QString::number((tage + 6) / 7) + QStringLiteral(" Wo.)");
}

// Answers the display role and leaves the other roles empty, so text columns keep the view's own
// font, colours and alignment.
QVariant Anzeige(int role, const QString& text)
{
  return role == Qt::DisplayRole ? QVariant(text) : QVariant();
}

} // namespace

// ---- the window ----------------------------------------------------------------------------

TKDMForm::TKDMForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::KDMForm>())
{
  // Closing destroys the window together with the dialogs it owns, so what is to outlast it, such
  // as the sort order, has to be stored in closeEvent.
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->setupUi(this);
  ScriptButton()->hide();
  QFont fett = fUi->SpielwocheLabel->font();
  fett.setBold(true);
  fUi->SpielwocheLabel->setFont(fett);
  // Models and actions must exist before UpdateActions at the end of the constructor, which reads
  // the current row and switches the actions.
  BuildLists();
  BuildActions();
  fUi->FilterLabel->setText(KDMFilterTextOhneFilter());
  // Limits the characters that can be typed, not their order: "<=3" and "3<" both pass here.
  // Whether the text makes a condition is decided in WochenEditPruefen.
  const auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9<=> ]*")), this);
  for (QLineEdit* edit : {fUi->WocheEdit, fUi->WocheAnzahlEdit}) {
    edit->setValidator(validator);
    edit->installEventFilter(this);
    // As eventFilter swallows Enter, the signal comes when the focus leaves the edit.
    connect(edit, &QLineEdit::editingFinished, this, [this] { RequeryEinsatzList(); });
  }
  connect(fUi->StatusComboBox, &QComboBox::currentIndexChanged, this, [this] { RequeryEinsatzList(); });
  for (QCheckBox* box :
       {fUi->VorwocheCheckBox, fUi->GanzeWocheCheckBox, fUi->TheaterwechselCheckBox, fUi->LueckenCheckBox})
    connect(box, &QCheckBox::toggled, this, [this] { RequeryEinsatzList(); });
  connect(fUi->SortComboBox, &QComboBox::currentIndexChanged, this, [this] { RequeryEinsatzList(); });
  connect(fUi->VorherigeButton, &QPushButton::clicked, this, [this] { ChangeSpielwoche(-1); });
  connect(fUi->NaechsteButton, &QPushButton::clicked, this, [this] { ChangeSpielwoche(1); });
  // Kept as a function member, so the question LueckenActionExecute asks can be replaced from
  // outside that method. "Nein" is the default button, because a yes can write keys for many
  // engagements at once.
  LueckenFrage = [this](const QString& html) {
    TnoxBasisMsgDialogForm frage(this);
    frage.setWindowTitle(QStringLiteral("ACHTUNG"));
    frage.resize(350, 250);
    frage.HTMLabel->setText(html);
    frage.OKButton->setText(QStringLiteral("Ja"));
    frage.CancelButton->setText(QStringLiteral("Nein"));
    frage.CancelButton->setDefault(true);
    frage.MerkenCheckBox->hide();
    return frage.ShowModal() == noxModalResult::OK;
  };
  // The signals are connected already, so without the flag setting the two boxes would call
  // RequeryEinsatzList.
  fControlsIgnoreChange = true;
  const int sortierung = ProgramSettings().value(QStringLiteral("Einstellungen/KDMSortIndex"), 0).toInt();
  // A stored index outside 0 to 3 falls back to the first sort order; 7 and −1 both give 0.
  fUi->SortComboBox->setCurrentIndex(sortierung >= 0 && sortierung < 4 ? sortierung : 0);
  fUi->StatusComboBox->setCurrentIndex(0);
  fControlsIgnoreChange = false;
  // Details and grids stay hidden until there is a list: LoadEinsatzTable shows the grids,
  // DetailsAnzeigen the box.
  fUi->DetailGroupBox->hide();
  fUi->EinsatzGrid->hide();
  fUi->KDMGrid->hide();
  InitBasisForm();
  UpdateActions();
}

// Defined here, where Ui::KDMForm and TKDMTabellenModell are complete types, as deleting them
// through the smart pointers needs.
TKDMForm::~TKDMForm() = default;

// Sets the columns of both lists. Their positions are used elsewhere: StatusFarbe reads engagement
// column 0, ExportFarbe column 1, and rows are selected through column 2, the first one with text.
// A column put in front of these has to be followed up there.
void TKDMForm::BuildLists()
{
  using S = TKDMTabellenModell::TSpalte;
  // The column function outlives this method, so it holds its own copy of f.
  const auto text = [](const char* titel, std::function<QString(const QSqlRecord&)> f) {
    return S{QString::fromUtf8(titel), [f](const QSqlRecord& r, int role) { return Anzeige(role, f(r)); }};
  };
  std::vector<S> einsatz;
  einsatz.push_back({QString(), [](const QSqlRecord& r, int role) -> QVariant {
                       if (role == Qt::BackgroundRole) {
                         const int status = FeldZahl(r, "Status");
                         // 0 is green, 1 yellow and anything else red. The labels in ShowAnzahlen
                         // word the colours: keys complete, keys missing in the future, no key for
                         // the current play week.
                         return status == 0 ? kGruen : status == 1 ? kGelb : kRot;
                       }
                       return role == Qt::ToolTipRole ? QVariant(QStringLiteral("Status des Einsatzes")) : QVariant();
                     }});
  einsatz.push_back({QString(), [](const QSqlRecord& r, int role) -> QVariant {
                       if (role == Qt::BackgroundRole)
                         return FeldZahl(r, "Drucken") == 1 ? kAqua : QColor(Qt::white);
                       return role == Qt::ToolTipRole ? QVariant(QStringLiteral("Exportstatus des Einsatzes"))
                                                      : QVariant();
                     }});
  einsatz.push_back(text("TB", TBAnzeige));
  einsatz.push_back(text("Titel", [](const QSqlRecord& r) -> QString { return FeldText(r, "Titel"); }));
  einsatz.push_back(text("Ort", [](const QSqlRecord& r) -> QString {
    // "(+)" marks an engagement that changes theatres; AnwendenActionExecute refuses to create
    // keys for it.
    return (FeldZahl(r, "Theaterwechsel") > 0 ? QStringLiteral("(+) ") : QString()) + FeldText(r, "OrtAnzeige");
  }));
  einsatz.push_back(text("Fassung", [](const QSqlRecord& r) -> QString { return FeldText(r, "Fassung"); }));
  einsatz.push_back(text("Woche", WocheAnzeige));
  einsatz.push_back(text("Termin", TerminAnzeige));
  einsatz.push_back(text("KDM-Lager", [](const QSqlRecord& r) -> QString { return FeldText(r, "KDMLager"); }));
  einsatz.push_back(text("Vorstellung", [](const QSqlRecord& r) -> QString {
    // The kind with ID 1 is left blank, so the column stands out just where an engagement differs
    // from it.
    return FeldZahl(r, "VorstellungsartID") == 1 ? QString() : FeldText(r, "Vorstellungsart");
  }));
  fEinsatzModell = std::make_unique<TKDMTabellenModell>(std::move(einsatz));

  // the key list: silver texts for keys not to be exported, the date bold for the shown week
  const auto schluessel = [this](const char* titel, std::function<QString(const QSqlRecord&)> f, bool fettDatum) {
    return S{QString::fromUtf8(titel), [this, f, fettDatum](const QSqlRecord& r, int role) -> QVariant {
               if (role == Qt::DisplayRole)
                 return f(r);
               if (role == Qt::ForegroundRole)
                 return FeldZahl(r, "Drucken") == 0 ? kSilber : QColor(Qt::black);
               if (role == Qt::FontRole && fettDatum && fSpielwoche.isValid()) {
                 QFont font;
                 // Both ends count: a key valid from the 4th to the 17th is bold for the play week
                 // starting on the 11th, and still for one starting on the 17th.
                 font.setBold(Datum(r, "DatumVon") <= fSpielwoche && fSpielwoche <= Datum(r, "DatumBis"));
                 return font;
               }
               return {};
             }};
  };
  std::vector<S> kdm;
  kdm.push_back({QString(), [](const QSqlRecord& r, int role) -> QVariant {
                   // Needs both: the key is meant for export and has no Druckdatum yet. Resetting
                   // the export clears that date, so the bar comes back.
                   if (role == Qt::BackgroundRole)
                     return FeldZahl(r, "Drucken") != 0 && r.value(QStringLiteral("Druckdatum")).isNull()
                                ? kAqua
                                : QColor(Qt::white);
                   return {};
                 }});
  kdm.push_back(schluessel(
      "Gültig",
      [](const QSqlRecord& r) -> QString {
        // With Art 0 the key runs from date to date; the other kinds name the play week they
        // belong to.
        if (FeldZahl(r, "Art") == 0)
          return KDMTagKurz(Datum(r, "DatumVon")) + QStringLiteral(" - ") + KDMTagLang(Datum(r, "DatumBis"));
        return QStringLiteral("SW: ") + KDMTagLang(Datum(r, "Spielwoche"));
      },
      true));
  kdm.push_back(schluessel(
      "Wochen",
      [](const QSqlRecord& r) -> QString {
        // Art 0 shows the stored number of weeks; 1 and 2 go by the days played, and any other
        // value counts as entered by hand.
        switch (FeldZahl(r, "Art")) {
        case 0: return QString::number(FeldZahl(r, "Wochen")) + QStringLiteral(" Wo.");
        case 1: return QStringLiteral(" (Spieltage)");
        case 2: return QStringLiteral(" (Spieltage +1)");
        default: return QStringLiteral(" (Manuelle Eingabe)");
        }
      },
      false));
  kdm.push_back(schluessel(
      "ID", [](const QSqlRecord& r) -> QString { return QStringLiteral("ID: ") + FeldText(r, "KDMID"); }, false));
  kdm.push_back(schluessel(
      "Exportiert für",
      [this](const QSqlRecord& r) -> QString {
        // Compares the key with the engagement selected in the other grid, so these cells depend
        // on that selection. ExportTheaterID 0 stands for no export. An engagement in theatre 7
        // shows the town for a key exported to theatre 12, but nothing for one exported to 7,
        // unless it changes theatres.
        const QSqlRecord zeile = AktuelleZeile();
        const int export_ = FeldZahl(r, "ExportTheaterID");
        const bool anderes = export_ > 0 && export_ != FeldZahl(zeile, "TheaterID");
        return anderes || FeldZahl(zeile, "Theaterwechsel") > 0 ? FeldText(r, "OrtAnzeige") : QString();
      },
      false));
  fKDMModell = std::make_unique<TKDMTabellenModell>(std::move(kdm));

  // A view does not take over its model; both stay with the window's pointers, which lets
  // SchleifeAusfuehren detach and attach them.
  fUi->EinsatzGrid->setModel(fEinsatzModell.get());
  fUi->KDMGrid->setModel(fKDMModell.get());
  for (QTableView* grid : {fUi->EinsatzGrid, fUi->KDMGrid}) {
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // Column 0 is a bar without text to measure, so it is taken out of the sizing by content and
    // held at 14 pixels.
    grid->horizontalHeader()->resizeSection(0, 14);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  }
  // One delegate serves three columns. Views do not own delegates, hence the window as parent.
  auto* balken = new TFarbbalkenDelegate(this);
  fUi->EinsatzGrid->setItemDelegateForColumn(0, balken);
  fUi->EinsatzGrid->setItemDelegateForColumn(1, balken);
  fUi->KDMGrid->setItemDelegateForColumn(0, balken);
  fUi->EinsatzGrid->horizontalHeader()->resizeSection(1, 14);
  fUi->EinsatzGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  // Has to follow setModel, which gives the view a new selection model; a connection made earlier
  // would hang on the old one.
  connect(fUi->EinsatzGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { EinsatzAfterScroll(); });
  // Wheel events arrive at the viewport, not at the grid itself.
  fUi->EinsatzGrid->viewport()->installEventFilter(this);
}

void TKDMForm::BuildActions()
{
  // Fills the action member by reference and ties the action to its button and method. An empty
  // key means no shortcut. UpdateActions is handed over with each action, so the enabled states
  // can follow what the action changed.
  const auto neu = [this](TnoxAction*& action, const char* name, const char* caption, const QKeySequence& key,
                          QPushButton* button, void (TKDMForm::*ausfuehren)()) {
    action = ShortcutButtonAction(this, name, caption, key, button, ausfuehren, &TKDMForm::UpdateActions);
  };
  Ui::KDMForm& ui = *fUi;
  neu(SucheAction, "SucheAction", "Suche", Qt::Key_F2, ui.SucheButton, &TKDMForm::SucheActionExecute);
  neu(FilterAction, "FilterAction", "Filter", Qt::CTRL | Qt::Key_F2, ui.FilterButton, &TKDMForm::FilterActionExecute);
  neu(NeuaufnahmeAction, "NeuaufnahmeAction", "Erzeugen", Qt::Key_F3, ui.NeuaufnahmeButton,
      &TKDMForm::NeuaufnahmeActionExecute);
  neu(BearbeitungAction, "BearbeitungAction", "Bearbeitung", Qt::Key_F4, ui.BearbeitungButton,
      &TKDMForm::BearbeitungActionExecute);
  neu(LoeschenAction, "LoeschenAction", "Letzten löschen", {}, ui.LoeschenButton, &TKDMForm::LoeschenActionExecute);
  neu(LueckeAction, "LueckeAction", "Lücke füllen", {}, ui.LueckeButton, &TKDMForm::LueckeActionExecute);
  neu(NeuExportierenAction, "NeuExportierenAction", "Export zurücksetzen", {}, ui.NeuExportierenButton,
      &TKDMForm::NeuExportierenActionExecute);
  neu(EinstellungenAction, "EinstellungenAction", "Einstellungen", {}, ui.EinstellungenButton,
      &TKDMForm::EinstellungenActionExecute);
  neu(AnwendenAction, "AnwendenAction", "Anwenden (F5)", Qt::Key_F5, ui.AnwendenButton,
      &TKDMForm::AnwendenActionExecute);
  neu(AlleAnwendenAction, "AlleAnwendenAction", "Für alle anwenden", {}, ui.AlleAnwendenButton,
      &TKDMForm::AlleAnwendenActionExecute);
  neu(LueckenAction, "LueckenAction", "Lücken füllen", {}, ui.LueckenButton, &TKDMForm::LueckenActionExecute);
  neu(ExportAction, "ExportAction", "Export", {}, ui.ExportButton, &TKDMForm::ExportActionExecute);
  neu(DispoBuchAction, "DispoBuchAction", "Einsatz in Dispobuch", {}, ui.DispoBuchButton,
      &TKDMForm::DispoBuchActionExecute);
  // Help has no button here and is reached by its key.
  neu(HilfeAction, "HilfeAction", "Hilfe", Qt::Key_F1, nullptr, &TKDMForm::HilfeActionExecute);
}

// ---- showing and closing -------------------------------------------------------------------

void TKDMForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // opened without a list, the window asks for its filter first
  if (!fListeOffen && !fInAktivierung && !QCoreApplication::closingDown()) {
    // Blocks a second request while one is queued or its dialog is open, since further show events
    // can arrive in the meantime.
    fInAktivierung = true;
    // Queued, so the window finishes showing before the modal dialog opens. With this as context,
    // the call is dropped if the window is destroyed before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Asked again, because a list may have been opened or the window hidden between queueing
          // and running.
          if (!fListeOffen && isVisible())
            FilterAction->trigger();
          fInAktivierung = false;
          // closing the modal filter dialog hands the work area back to the window active before
          if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        },
        Qt::QueuedConnection);
  }
}

void TKDMForm::closeEvent(QCloseEvent* event)
{
  // The constructor reads the value back under the same key.
  ProgramSettings().setValue(QStringLiteral("Einstellungen/KDMSortIndex"), fUi->SortComboBox->currentIndex());
  TnoxBasisForm::closeEvent(event);
}

bool TKDMForm::event(QEvent* event)
{
  // the main window shows the toolbar that belongs to the active module window
  if (event->type() == QEvent::WindowActivate)
    ShowMainToolbar(this);
  return TnoxBasisForm::event(event);
}

bool TKDMForm::eventFilter(QObject* watched, QEvent* event)
{
  // Enter moves on from a week edit (Shift+Enter back) and is swallowed
  if (event->type() == QEvent::KeyPress && (watched == fUi->WocheEdit || watched == fUi->WocheAnzahlEdit)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Shift makes the argument false, which moves the focus back. Losing the focus is also what
      // makes the edit report its change and reload the list.
      focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  // the wheel steps the engagement list by one row, so each row's keys and details show in turn
  if (event->type() == QEvent::Wheel && watched == fUi->EinsatzGrid->viewport()) {
    // One wheel event moves one row, however large its delta. Turning down gives a negative delta
    // and so the next row.
    const int schritt = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0 ? 1 : -1;
    // Without a current row the index is −1: turning down selects row 0, turning up gives −2 and
    // is ignored. The event is swallowed in either case, so the grid does not scroll by itself as
    // well.
    const int row = fUi->EinsatzGrid->currentIndex().row() + schritt;
    if (row >= 0 && row < fEinsatzModell->Anzahl())
      fUi->EinsatzGrid->setCurrentIndex(fEinsatzModell->index(row, 2));
    return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}

// ---- the list ------------------------------------------------------------------------------

TKDMListenFilter TKDMForm::ListenFilter() const
{
  // A snapshot of the header controls. The week texts are taken as they stand; RequeryEinsatzList
  // has them checked and tidied first.
  TKDMListenFilter filter;
  filter.Woche = fUi->WocheEdit->text();
  filter.WochenAnzahl = fUi->WocheAnzahlEdit->text();
  filter.Theaterwechsel = fUi->TheaterwechselCheckBox->isChecked();
  filter.KeineGanzeSpielwoche = fUi->GanzeWocheCheckBox->isChecked();
  filter.HatLuecken = fUi->LueckenCheckBox->isChecked();
  filter.KeineVorherigeSpielwoche = fUi->VorwocheCheckBox->isChecked();
  filter.StatusIndex = fUi->StatusComboBox->currentIndex();
  return filter;
}

QString TKDMForm::EinsatzSQLWhere() const
{
  // List and counts both use this condition, so the labels count the rows the list shows.
  return KDMEinsatzSQLWhere(ListenFilter());
}

QString TKDMForm::SpielwocheText() const
{
  // "-" stands until a filter or a search has set a week.
  return fSpielwoche.isValid() ? KDMTagLang(fSpielwoche) : QStringLiteral("-");
}

// Loads the list and its counts as one step: if loading fails, the counts are not touched.
// ohneNeuaufbau keeps the existing table and works out its status again; nurDrucken refreshes the
// export state alone and takes precedence.
void TKDMForm::EinsatzListeLaden(bool ohneNeuaufbau, bool nurDrucken)
{
  RunStep([&] {
    LoadEinsatzTable(ohneNeuaufbau, nurDrucken);
    ShowAnzahlen();
  });
}

// Has no RunStep of its own, so it must be called within one; LueckeActionExecute uses this to
// join it with the creation of a key.
void TKDMForm::LoadEinsatzTable(bool ohneNeuaufbau, bool nurDrucken)
{
  fUi->EinsatzGrid->hide();
  fUi->KDMGrid->hide();
  fUi->EinsatzGrid->setEnabled(false);
  fUi->KDMGrid->setEnabled(false);
  // The parentheses keep an OR inside either condition from reaching across the AND.
  if (!ohneNeuaufbau && !nurDrucken)
    KDMEinsatzTabelleErzeugen(QStringLiteral("(") + fSpielwocheSQLWhere + QStringLiteral(") AND (") + fSQLWhere
                              + QLatin1Char(')'));
  if (!nurDrucken) {
    // Must run before the table is read below, as the header filter and the rows shown depend on
    // the status values.
    UpdateKDMStatus(fSpielwoche);
  } else {
    // Keeps EinsatzAfterScroll from loading keys and details while the export state is being
    // written.
    fIgnoreAfterScroll = true;
    UpdateDruckenStatus(fSpielwoche);
    fIgnoreAfterScroll = false;
  }
  // The reset in Laden sends no row change, so the keys of the former engagement would otherwise
  // remain.
  fKDMModell->Leeren();
  fEinsatzModell->Laden(QStringLiteral("SELECT * FROM tmp_kdmeinsatz WHERE ") + EinsatzSQLWhere()
                        + KDMSortierung(fUi->SortComboBox->currentIndex()));
  // Set once the rows have been read: a first load that fails leaves the window without a list,
  // and the actions that need one stay off.
  fListeOffen = true;
  fUi->EinsatzGrid->setEnabled(true);
  fUi->KDMGrid->setEnabled(true);
  fUi->EinsatzGrid->show();
  fUi->KDMGrid->show();
  fUi->SpielwocheLabel->setText(SpielwocheText());
  // Selecting the first row runs EinsatzAfterScroll, which fills keys, details and actions. An
  // empty list sends no such signal, so callers refresh the details themselves.
  if (fEinsatzModell->Anzahl() > 0)
    fUi->EinsatzGrid->setCurrentIndex(fEinsatzModell->index(0, 2));
}

// Checks one week edit. A bad text turns the edit light red and takes the focus back; a good one
// is replaced by its tidied form.
bool TKDMForm::WochenEditPruefen(QLineEdit* edit)
{
  const TKDMWochenBedingung geprueft = KDMWochenBedingungPruefen(edit->text());
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, geprueft.Gueltig ? QApplication::palette().color(QPalette::Base) : kHellrot);
  edit->setPalette(palette);
  if (!geprueft.Gueltig) {
    edit->setFocus();
    return false;
  }
  // setText does not send editingFinished, so writing the text back starts no further reload.
  if (edit->text() != geprueft.Text)
    edit->setText(geprueft.Text);
  return true;
}

// Reads the list again after a change in the header. The rows come from the table already built,
// so neither the table nor the status is worked out anew.
void TKDMForm::RequeryEinsatzList()
{
  if (fControlsIgnoreChange)
    return;
  // The second edit is checked after the first has passed, so the focus goes to the first wrong
  // one.
  const bool woche = WochenEditPruefen(fUi->WocheEdit);
  if (!woche || !WochenEditPruefen(fUi->WocheAnzahlEdit))
    return;
  if (fListeOffen) {
    // Remembered before the reload, which loses the current row.
    const int einsatzID = AktuelleEinsatzID();
    if (!RunStep([this] {
          fEinsatzModell->Laden(QStringLiteral("SELECT * FROM tmp_kdmeinsatz WHERE ") + EinsatzSQLWhere()
                                + KDMSortierung(fUi->SortComboBox->currentIndex()));
        })) {
      fControlsIgnoreChange = true;
      fUi->WocheEdit->clear();
      fUi->WocheAnzahlEdit->clear();
      fControlsIgnoreChange = false;
      RequeryEinsatzList();
      return;
    }
    fKDMModell->Leeren();
    // The engagement may no longer meet the new conditions; then the first row takes its place.
    // Either selection loads the keys cleared above.
    if (!EinsatzWaehlen(einsatzID) && fEinsatzModell->Anzahl() > 0)
      fUi->EinsatzGrid->setCurrentIndex(fEinsatzModell->index(0, 2));
    fUi->EinsatzGrid->setFocus();
  }
  RunStep([this] { ShowAnzahlen(); });
}

void TKDMForm::ShowAnzahlen()
{
  if (!fListeOffen)
    return;
  // Counted by the database with the list's own condition. The total also serves as the end of the
  // progress bar in SchleifeAusfuehren.
  fAnzahlen = KDMAnzahlen(EinsatzSQLWhere());
  GesamtAnzahl = fAnzahlen.Gesamt;
  fUi->GesamtLabel->setText(QStringLiteral("Einsätze: ") + QString::number(fAnzahlen.Gesamt));
  fUi->GruenLabel->setText(QStringLiteral("Alle Schlüssel erzeugt: ") + QString::number(fAnzahlen.Gruen));
  fUi->RotLabel->setText(QStringLiteral("Kein Schlüssel für die aktuelle Spielwoche: ")
                         + QString::number(fAnzahlen.Rot));
  fUi->GelbLabel->setText(QStringLiteral("Fehlende Schlüssel in der Zukunft: ") + QString::number(fAnzahlen.Gelb));
  fUi->DruckenLabel->setText(QStringLiteral("Noch nicht exportiert: ") + QString::number(fAnzahlen.NichtExportiert));
}

// ---- rows ----------------------------------------------------------------------------------

int TKDMForm::EinsatzAnzahl() const
{
  return fEinsatzModell->Anzahl();
}

// A row out of range, such as the −1 of an invalid index, gives an empty record; callers test
// isEmpty() instead of checking the row.
QSqlRecord TKDMForm::EinsatzZeile(int row) const
{
  return row >= 0 && row < fEinsatzModell->Anzahl() ? fEinsatzModell->Zeile(row) : QSqlRecord();
}

// Returns a copy, so the values stay usable after a dialog or a reload has replaced the model's
// rows.
QSqlRecord TKDMForm::AktuelleZeile() const
{
  return EinsatzZeile(fUi->EinsatzGrid->currentIndex().row());
}

int TKDMForm::AktuelleEinsatzID() const
{
  return FeldZahl(AktuelleZeile(), "EinsatzID");
}

// Looks for the ID, not the row number, as filter and sort order move the rows. False means the
// engagement is not listed, and the selection is left as it was; IDs below 1 match nothing.
bool TKDMForm::EinsatzWaehlen(int einsatzID)
{
  for (int row = 0; row < fEinsatzModell->Anzahl(); ++row)
    if (einsatzID > 0 && FeldZahl(fEinsatzModell->Zeile(row), "EinsatzID") == einsatzID) {
      fUi->EinsatzGrid->setCurrentIndex(fEinsatzModell->index(row, 2));
      return true;
    }
  return false;
}

int TKDMForm::KDMAnzahl() const
{
  return fKDMModell->Anzahl();
}

QSqlRecord TKDMForm::KDMZeile(int row) const
{
  return row >= 0 && row < fKDMModell->Anzahl() ? fKDMModell->Zeile(row) : QSqlRecord();
}

QString TKDMForm::EinsatzText(int row, int column) const
{
  // Goes through the model like the grid does, so the text is the one on screen; a cell that does
  // not exist gives an empty string.
  return fEinsatzModell->data(fEinsatzModell->index(row, column), Qt::DisplayRole).toString();
}

QColor TKDMForm::StatusFarbe(int row) const
{
  // A row that does not exist gives an invalid colour.
  return fEinsatzModell->data(fEinsatzModell->index(row, 0), Qt::BackgroundRole).value<QColor>();
}

QColor TKDMForm::ExportFarbe(int row) const
{
  return fEinsatzModell->data(fEinsatzModell->index(row, 1), Qt::BackgroundRole).value<QColor>();
}

QTableView* TKDMForm::EinsatzGrid() const
{
  return fUi->EinsatzGrid;
}

QTableView* TKDMForm::KDMGrid() const
{
  return fUi->KDMGrid;
}

// Brings all that depends on the current engagement up to date. Runs on a change of the current
// row and is called directly where that signal may not come, as after a reload with no match.
void TKDMForm::EinsatzAfterScroll()
{
  if (fIgnoreAfterScroll)
    return;
  const QSqlRecord zeile = AktuelleZeile();
  // TBNr 123 of TBJahr 2024 becomes "123,,2024", the form passed on to the dispo book. Without a
  // row it is empty, which DispoBuchActionExecute takes as nothing to open.
  fTBNr = zeile.isEmpty() ? QString()
                          : QString::number(FeldZahl(zeile, "TBNr")) + QStringLiteral(",,")
                                + QString::number(FeldZahl(zeile, "TBJahr"));
  // The result is not looked at: details and actions are refreshed even if the keys could not be
  // read.
  RunStep([this] { KDMListeOeffnen(); });
  DetailsAnzeigen();
  UpdateActions();
}

void TKDMForm::KDMListeOeffnen()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty()) {
    fKDMModell->Leeren();
    return;
  }
  // Keys hang on TBNr and TBJahr, not on the EinsatzID, so the weeks of one booking show the same
  // keys. The order matters: LoeschenActionExecute takes the bottom row for the last key.
  fKDMModell->Laden(QStringLiteral("SELECT * FROM qryKDM WHERE TBJahr = ? AND TBNr = ? ORDER BY Spielwoche"),
                    {FeldZahl(zeile, "TBJahr"), FeldZahl(zeile, "TBNr")});
  // The newest key becomes current, which editing and resetting then work on.
  if (fKDMModell->Anzahl() > 0)
    fUi->KDMGrid->setCurrentIndex(fKDMModell->index(fKDMModell->Anzahl() - 1, 1));
}

void TKDMForm::DetailsAnzeigen()
{
  const QSqlRecord r = AktuelleZeile();
  fUi->DetailGroupBox->setVisible(!r.isEmpty());
  if (r.isEmpty())
    return;
  // The label text is markup, so the note is escaped before it is added. "Termin" covers this
  // engagement and passes −1 instead of a week count; "Gesamte Spielzeit" covers the whole run
  // with its weeks.
  fUi->DetailLabel->setText(QStringLiteral("<b>") + TBAnzeige(r) + QStringLiteral("</b><br>") + WocheAnzeige(r)
                            + QStringLiteral("<br>Spieltage: ") + KDMAnzahlTageAnzeige(FeldZahl(r, "AnzahlTage"))
                            + QStringLiteral("<br>Termin: ")
                            + KDMZeitraumAnzeige(Datum(r, "TerminVon"), Datum(r, "TerminBis"), -1)
                            + QStringLiteral("<br>Gesamte Spielzeit: ") + TerminAnzeige(r) + QStringLiteral("<br>KDM: ")
                            + KDMGesamtAnzeige(r) + QStringLiteral("<br>")
                            + KDMAnmerkung(FeldZahl(r, "AnzahlKDM"), FeldZahl(r, "KeineVorherigeSpielwoche"),
                                           FeldZahl(r, "HatLuecken"), FeldZahl(r, "Theaterwechsel"))
                                  .toHtmlEscaped());
}

// Called after the keys of one engagement have changed. The status is worked out for that
// engagement alone, but the list is read in full, since the new status can change which rows pass
// the filter and their order.
void TKDMForm::ZeileAktualisieren(int einsatzID)
{
  RunStep([this, einsatzID] {
    UpdateKDMStatus(fSpielwoche, einsatzID);
    fEinsatzModell->Laden(QStringLiteral("SELECT * FROM tmp_kdmeinsatz WHERE ") + EinsatzSQLWhere()
                          + KDMSortierung(fUi->SortComboBox->currentIndex()));
    // Under a filter for red rows, an engagement that just got its key drops out of the list; its
    // keys must then go as well.
    if (!EinsatzWaehlen(einsatzID))
      fKDMModell->Leeren();
    // Called directly, because no row change is sent when the engagement was not found; details
    // and actions have to follow all the same.
    EinsatzAfterScroll();
    ShowAnzahlen();
  });
  fUi->EinsatzGrid->setFocus();
}

// ---- filter, search, weeks -----------------------------------------------------------------

TKDMFilterForm* TKDMForm::FilterForm()
{
  // Created at the first call and owned by the window, which deletes it.
  if (!fFilterForm)
    fFilterForm = new TKDMFilterForm(this);
  return fFilterForm;
}

TKDMMultiDatenForm* TKDMForm::MultiDatenForm()
{
  // The pointer stays null until the settings are first opened. The apply actions test the member
  // for that and must not call this method to ask, as it would create the dialog.
  if (!fMultiDatenForm)
    fMultiDatenForm = new TKDMMultiDatenForm(this);
  return fMultiDatenForm;
}

void TKDMForm::FilterActionExecute()
{
  if (FilterForm()->exec() != QDialog::Accepted)
    return;
  FilterAnwenden();
}

void TKDMForm::FilterAnwenden()
{
  TKDMFilterForm* filter = FilterForm();
  // Without a week the present list and its conditions stay as they are.
  if (!filter->Spielwoche().isValid())
    return;
  // 0 stands for a filtered list, 1 for a search result; ChangeSpielwoche steps differently for
  // the two.
  fFilterModus = 0;
  fSpielwoche = filter->Spielwoche();
  fSpielwocheSQLWhere = KDMSpielwocheSQLWhere(fSpielwoche);
  fSQLWhere = filter->SQLWhere();
  EinsatzListeLaden(false);
  // Needed for an empty result: no row change comes then, and the box would keep the details of
  // the former engagement.
  DetailsAnzeigen();
  fUi->EinsatzGrid->setFocus();
  fUi->FilterLabel->setText(filter->FilterText());
}

void TKDMForm::SucheActionExecute()
{
  TBNummerSuchen([this](const TTBNrEingabe& eingabe) { Suchen(eingabe); });
}

// Finds the first digital engagement that fits the entry and lists its booking in the play week of
// that engagement. If nothing is found, week, conditions and list stay untouched.
bool TKDMForm::Suchen(const TTBNrEingabe& eingabe)
{
  const TTBNrSuche suche = TBNrSuche(eingabe, QDate::currentDate());
  // An entry that yields no condition ends the search without a message.
  if (suche.Bedingung.isEmpty())
    return false;
  // keys exist for digital versions only
  const QString sql =
      QStringLiteral("SELECT EinsatzID, Spielwoche, TBNr, TBWoche, TBJahr FROM qryEinsatz WHERE ") + suche.Bedingung
      + QStringLiteral(" AND FassungTypID = 2")
      + (suche.Rechnung ? QStringLiteral(" ORDER BY TBJahr, TBNr, TBWoche") : QStringLiteral(" ORDER BY TBWoche"));
  const QString fehlt = suche.Fehlt + QStringLiteral(" oder keine digitale Fassung");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool gefunden = false;
  const bool ok = RunStep([&] {
    QSqlQuery query = noxGlobals->Run(sql, suche.Werte);
    // The ordering decides which hit counts: the lowest TBWoche or, for an invoice search, the
    // lowest year, number and week.
    if (!query.next())
      return;
    gefunden = true;
    fFilterModus = 1;
    // The columns are read by their place in the SELECT above: 1 is Spielwoche, 2 is TBNr and 4 is
    // TBJahr.
    fSpielwoche = query.value(1).toDate();
    fSpielwocheSQLWhere = KDMSpielwocheSQLWhere(fSpielwoche);
    fSQLWhere = QStringLiteral(" qryEinsatz.TBNr = ") + QString::number(query.value(2).toInt())
                + QStringLiteral(" AND qryEinsatz.TBJahr = ") + QString::number(query.value(4).toInt());
  });
  // Put back before a message can appear, so the user does not face it with a wait cursor.
  QApplication::restoreOverrideCursor();
  if (!ok)
    return false;
  if (!gefunden) {
    noxFormServices().ShowMessage(fehlt);
    return false;
  }
  // A status or check box left from before could hide the engagement just found.
  AuswahlZuruecksetzen();
  EinsatzListeLaden(false);
  DetailsAnzeigen();
  fUi->EinsatzGrid->setFocus();
  return true;
}

// Moves one week back (−1) or on (1). A filtered list moves by the calendar and tries to stay on
// the same booking; a search result follows the booking's own weeks and stops at its first and
// last.
void TKDMForm::ChangeSpielwoche(int richtung)
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty() && fFilterModus == 1)
    return;
  // From TBWoche 3 a step on looks for week 4 of the same booking, a step back for week 2.
  const int ziel = FeldZahl(zeile, "TBWoche") + richtung;
  if (fFilterModus == 1 && ziel == 0)
    return;
  int waehlen = 0;
  // With no row, or before the booking's first week, there is no engagement to look for, and the
  // date alone moves by 7 days.
  if (zeile.isEmpty() || ziel < 1) {
    fSpielwoche = fSpielwoche.addDays(7 * richtung);
  } else {
    QDate gefunden;
    if (!RunStep([&] {
          QSqlQuery query = noxGlobals->Run(
              QStringLiteral(
                  "SELECT EinsatzID, Spielwoche FROM qryEinsatz WHERE TBNr = ? AND TBJahr = ? AND TBWoche = ?"),
              {FeldZahl(zeile, "TBNr"), FeldZahl(zeile, "TBJahr"), ziel});
          if (query.next()) {
            waehlen = query.value(0).toInt();
            gefunden = query.value(1).toDate();
          }
        }))
      return;
    // A search result ends here when the booking has no such week; a filtered list goes on without
    // a row to select.
    if (waehlen == 0 && fFilterModus == 1)
      return;
    // A search takes the play week stored with the engagement found, which need not be 7 days away
    // if the booking has a break.
    fSpielwoche = fFilterModus == 1 ? gefunden : fSpielwoche.addDays(7 * richtung);
  }
  fSpielwocheSQLWhere = KDMSpielwocheSQLWhere(fSpielwoche);
  EinsatzListeLaden(false);
  // If the booking is not in the new week, no row stays selected, not even the first one that
  // loading picked. The direct call clears keys and details also where the current row did not
  // change, as in an empty list.
  if (waehlen == 0 || !EinsatzWaehlen(waehlen)) {
    fUi->EinsatzGrid->setCurrentIndex({});
    EinsatzAfterScroll();
  }
  fUi->EinsatzGrid->setFocus();
}

// ---- keys ----------------------------------------------------------------------------------

void TKDMForm::NeuaufnahmeActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty())
    return;
  TKDMDatenForm dialog(this);
  dialog.TBNr = FeldZahl(zeile, "TBNr");
  dialog.TBJahr = FeldZahl(zeile, "TBJahr");
  int id = 0;
  // The list is read again only if the dialog reports success; the focus goes back to it either
  // way, so the keyboard keeps working there.
  if (dialog.ShowMe(id, bmNeuaufnahme, QString(), 0))
    ZeileAktualisieren(FeldZahl(zeile, "EinsatzID"));
  fUi->EinsatzGrid->setFocus();
}

void TKDMForm::BearbeitungActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  // Without a current key the last one is taken. With no keys at all this gives −1, for which
  // KDMZeile returns an empty record, and the method ends below.
  const int row = fUi->KDMGrid->currentIndex().isValid() ? fUi->KDMGrid->currentIndex().row() : KDMAnzahl() - 1;
  const QSqlRecord schluessel = KDMZeile(row);
  if (zeile.isEmpty() || schluessel.isEmpty())
    return;
  TKDMDatenForm dialog(this);
  dialog.TBNr = FeldZahl(zeile, "TBNr");
  dialog.TBJahr = FeldZahl(zeile, "TBJahr");
  int id = FeldZahl(schluessel, "KDMID");
  if (dialog.ShowMe(id, bmBearbeitung, QString(), 0))
    ZeileAktualisieren(FeldZahl(zeile, "EinsatzID"));
  fUi->EinsatzGrid->setFocus();
}

void TKDMForm::LoeschenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty() || KDMAnzahl() == 0)
    return;
  // only the last key goes, so the remaining keys stay contiguous
  fUi->KDMGrid->setCurrentIndex(fKDMModell->index(KDMAnzahl() - 1, 1));
  // Taken from the row just selected, so the key highlighted while the question is open is the one
  // deleted.
  const int kdmID = FeldZahl(KDMZeile(KDMAnzahl() - 1), "KDMID");
  if (!noxFormServices().AskYesNo(QStringLiteral("Letzten Schlüssel löschen?"), QStringLiteral("Achtung")))
    return;
  if (RunStep([kdmID] { ExecSQLCommand(QStringLiteral("DELETE FROM KDM WHERE KDMID = ?"), {kdmID}); }))
    ZeileAktualisieren(FeldZahl(zeile, "EinsatzID"));
}

void TKDMForm::NeuExportierenActionExecute()
{
  const int row = fUi->KDMGrid->currentIndex().isValid() ? fUi->KDMGrid->currentIndex().row() : KDMAnzahl() - 1;
  const QSqlRecord schluessel = KDMZeile(row);
  if (schluessel.isEmpty())
    return;
  const int kdmID = FeldZahl(schluessel, "KDMID");
  if (!noxFormServices().AskYesNo(QStringLiteral("Export zurücksetzen für den Schlüssel ") + QString::number(kdmID),
                                  QStringLiteral("Schlüssel bearbeiten")))
    return;
  // Puts the key back to the state before its export: with no Druckdatum it shows as due again if
  // it is marked for export, and with ExportTheaterID 0 it no longer counts as exported to another
  // theatre.
  if (RunStep([kdmID] {
        ExecSQLCommand(QStringLiteral("UPDATE KDM SET Druckdatum = NULL, ExportDatum = NULL, ExportEinsatzID = 0, "
                                      "ExportTheaterID = 0 WHERE KDMID = ?"),
                       {kdmID});
      }))
    ZeileAktualisieren(AktuelleEinsatzID());
}

void TKDMForm::EinstellungenActionExecute()
{
  TKDMMultiDatenForm* vorgabe = MultiDatenForm();
  // Set each time, because the dialog is kept while the window's week can change between two
  // openings.
  vorgabe->SetSpielwoche(fSpielwoche);
  if (vorgabe->exec() != QDialog::Accepted) {
    // Cancelling also withdraws settings accepted earlier; applying needs a new OK.
    fAnwendenEnabled = false;
    return;
  }
  fAnwendenEnabled = true;
  fUi->VorgabeLabel->setText(vorgabe->VorgabeText());
}

namespace {
// Reads the dialog's values at the moment of applying and counts from the play week shown.
TKDMVorgabe VorgabeLesen(const TKDMMultiDatenForm& form, const QDate& spielwoche, int theaterwechsel)
{
  TKDMVorgabe vorgabe;
  vorgabe.Laenger = form.Laenger();
  vorgabe.Wochen = form.Wochen();
  vorgabe.Bezugsdatum = spielwoche;
  vorgabe.Art = form.Art();
  vorgabe.Drucken = form.Exportieren();
  vorgabe.Theaterwechsel = theaterwechsel;
  return vorgabe;
}
} // namespace

void TKDMForm::AnwendenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty() || !fMultiDatenForm || !fAnwendenEnabled)
    return;
  const bool wechsel = FeldZahl(zeile, "Theaterwechsel") != 0;
  const bool luecken = FeldZahl(zeile, "HatLuecken") != 0;
  // Both reasons are checked before leaving, so an engagement that has both gets two messages.
  if (wechsel)
    noxFormServices().ShowMessage(
        QStringLiteral("Kann nicht erzeugt werden, da der Einsatz in wechselnden Thaatern spielt."));
  if (luecken)
    noxFormServices().ShowMessage(
        QStringLiteral("Kann nicht erzeugt werden, da der Einsatz keine fortlaufenden Spielwochen hat."));
  if (wechsel || luecken)
    return;
  // Theaterwechsel is 0 by now, as other values were turned away above.
  const TKDMVorgabe vorgabe = VorgabeLesen(*fMultiDatenForm, fSpielwoche, FeldZahl(zeile, "Theaterwechsel"));
  const int einsatzID = FeldZahl(zeile, "EinsatzID");
  if (RunStep([&] { CreateKDMFromPreset(einsatzID, fSpielwoche, vorgabe); }))
    ZeileAktualisieren(einsatzID);
}

// Runs one step per listed engagement behind a progress window, with both grids detached, then
// loads the list again. The step must work from the row it is given: while the grids have no
// model, AktuelleZeile returns an empty record.
void TKDMForm::SchleifeAusfuehren(const QString& text, const std::function<void(const QSqlRecord&)>& schritt)
{
  // the rows as listed now: the loop's keys change their status, not the list
  std::vector<QSqlRecord> zeilen;
  for (int row = 0; row < fEinsatzModell->Anzahl(); ++row)
    zeilen.push_back(fEinsatzModell->Zeile(row));
  auto fortschritt = std::make_unique<TVirtualTableProgressForm>(this);
  if (auto* info = fortschritt->findChild<QLabel*>(QStringLiteral("InfoLabel")))
    info->setText(text);
  // The total of the last count, which matches the listed rows as long as ShowAnzahlen ran after
  // they were loaded.
  fortschritt->ProgressBar()->setMaximum(GesamtAnzahl);
  fortschritt->ProgressBar()->setValue(0);
  fortschritt->show();
  // Without models the grids neither repaint nor load keys while events are handled between the
  // steps.
  fUi->EinsatzGrid->setModel(nullptr);
  fUi->KDMGrid->setModel(nullptr);
  fUi->DetailGroupBox->hide();
  int letzte = 0;
  // Used on success and on failure. Attaching the model gives the grid a new selection model, so
  // the row change must be connected again; without that, scrolling would no longer load keys and
  // details.
  const auto abschliessen = [&] {
    fortschritt.reset();
    fUi->EinsatzGrid->setModel(fEinsatzModell.get());
    fUi->KDMGrid->setModel(fKDMModell.get());
    connect(fUi->EinsatzGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { EinsatzAfterScroll(); });
    fUi->DetailGroupBox->show();
  };
  try {
    for (const QSqlRecord& zeile : zeilen) {
      fortschritt->ProgressBar()->setValue(fortschritt->ProgressBar()->value() + 1);
      letzte = FeldZahl(zeile, "EinsatzID");
      schritt(zeile);
      // Lets the progress window repaint between two engagements.
      QCoreApplication::processEvents();
    }
  } catch (const std::exception& error) {
    // keys written before the failure stay: each was committed on its own
    abschliessen();
    // Comes after the grids are back and the progress window is gone, so the message does not
    // stand behind it.
    noxFormServices().ShowDatabaseError(QString(), error);
    // The table is kept and its status worked out anew, so keys written up to the error show in
    // the list.
    EinsatzListeLaden(true);
    return;
  }
  abschliessen();
  EinsatzListeLaden(true);
  // Goes to the engagement handled last; callers wanting another one select it afterwards.
  EinsatzWaehlen(letzte);
  fUi->EinsatzGrid->setFocus();
}

void TKDMForm::AlleAnwendenActionExecute()
{
  if (!fMultiDatenForm || !fAnwendenEnabled || !fListeOffen)
    return;
  if (!noxFormServices().AskYesNo(
          QStringLiteral("Diese Vorgang ändert möglicherweise sehr viele Datensätze. Trotzdem weiter?"),
          QStringLiteral("Mehrere Schlüssel erstellen")))
    return;
  // Skipped engagements are noted and reported once after the loop, not one message per row.
  bool uebersprungen = false;
  SchleifeAusfuehren(QStringLiteral("KDM Erzeugung"), [&](const QSqlRecord& zeile) {
    if (FeldZahl(zeile, "Theaterwechsel") != 0 || FeldZahl(zeile, "HatLuecken") != 0) {
      uebersprungen = true;
      return;
    }
    // Green rows have their keys, so yellow and red ones are treated. The action for a single
    // engagement is enabled for red alone.
    if (FeldZahl(zeile, "Status") != 0)
      CreateKDMFromPreset(FeldZahl(zeile, "EinsatzID"), fSpielwoche,
                          VorgabeLesen(*fMultiDatenForm, fSpielwoche, FeldZahl(zeile, "Theaterwechsel")));
  });
  if (uebersprungen)
    noxFormServices().ShowMessage(
        QStringLiteral("Es konnte nicht für alle Einsätze KDMs erzeugt werden, weil wechselnde Theater oder nicht "
                       "fortlaufende Spielwochen vorliegen."));
}

// Goes back to the Thursday on or before today: Thursday is day 4, (4 + 3) % 7 = 0 days; Friday
// gives 1; Wednesday gives (3 + 3) % 7 = 6. If that lies before the shown play week, it moves on
// by one week, and by no more than one, however far ahead the shown week is. An invalid play week
// leaves the Thursday as it is.
QDate KDMLueckeBezugsdatum(const QDate& heute, const QDate& spielwoche)
{
  QDate bezug = heute.addDays(-((heute.dayOfWeek() + 3) % 7));
  if (spielwoche.isValid() && bezug < spielwoche)
    bezug = bezug.addDays(7);
  return bezug;
}

namespace {
// A gap key: whole weeks, not exported, up to the week before the reference week.
TKDMVorgabe LueckenVorgabe(const QDate& bezug)
{
  TKDMVorgabe vorgabe;
  // The remaining values are the defaults of TKDMVorgabe, so a change to those defaults changes
  // the gap keys too.
  vorgabe.Bezugsdatum = bezug;
  return vorgabe;
}
} // namespace

void TKDMForm::LueckeActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty() || FeldZahl(zeile, "KeineVorherigeSpielwoche") != 1)
    return;
  const int einsatzID = FeldZahl(zeile, "EinsatzID");
  // Key and reload share one step: if the key cannot be created, the list is not loaded again. The
  // date comes from the server, not from this computer.
  RunStep([&] {
    CreateKDMFromPreset(einsatzID, fSpielwoche, LueckenVorgabe(KDMLueckeBezugsdatum(GetServerDate(), fSpielwoche)));
    LoadEinsatzTable(true, false);
  });
  // Loading selected the first row, so the engagement is chosen again.
  EinsatzWaehlen(einsatzID);
  fUi->EinsatzGrid->setFocus();
}

void TKDMForm::LueckenActionExecute()
{
  if (!fListeOffen)
    return;
  QDate bezug = AktuellerSpielwochenbeginn(1).date();
  const QString datum = bezug.toString(QStringLiteral("dd.MM.yyyy"));
  QString text;
  // If the running week is the shown one or later, the gaps are filled up to it. If the shown week
  // is still ahead, the running week itself is filled, and the text warns that it can then get no
  // further key.
  if (bezug >= fSpielwoche) {
    text = QStringLiteral("Alle Lücken bis zur laufenden Spielwoche (") + datum + QStringLiteral(") ")
           + QStringLiteral("werden mit einem Schlüssel gefüllt, der nicht exportiert wird.");
  } else {
    text = QStringLiteral("Alle Lücken <b>einschließlich der laufenden Spielwoche</B> (") + datum + QStringLiteral(") ")
           + QStringLiteral("werden mit einem Schlüssel gefüllt, der nicht exportiert wird. <BR><BR>")
           + QStringLiteral("Sie können dann für <b>die laufende Spielwoche keine Schlüssel</b> mehr erzeugen!<BR><BR>")
           + QStringLiteral("Diese Aktion kann nicht rückgängig gemacht werden.");
    // Moved on after the text has been built, so the question names the running week while the
    // keys use the following one as reference.
    bezug = bezug.addDays(7);
  }
  if (!LueckenFrage(QStringLiteral("<FONT face=\"Segoe UI\" size=\"10\">") + text + QStringLiteral("</FONT>")))
    return;
  // SchleifeAusfuehren ends on the last row it handled; the user's own row is restored from this
  // ID.
  const int aktuell = AktuelleEinsatzID();
  SchleifeAusfuehren(QStringLiteral("KDMs werden für Vorwochen erzeugt"), [&](const QSqlRecord& zeile) {
    // Fills red rows that lack the week before; the others pass through the loop unchanged.
    if (FeldZahl(zeile, "Status") == 2 && FeldZahl(zeile, "KeineVorherigeSpielwoche") != 0)
      CreateKDMFromPreset(FeldZahl(zeile, "EinsatzID"), fSpielwoche, LueckenVorgabe(bezug));
  });
  EinsatzWaehlen(aktuell);
}

// ---- export, dispo book, help ----------------------------------------------------------------

void TKDMForm::AuswahlZuruecksetzen()
{
  // Each of these controls would otherwise reload the list on its own; the caller loads it once
  // afterwards. The flag ends as false, so this must not be called from within another block that
  // relies on it. The two week edits keep their text.
  fControlsIgnoreChange = true;
  fUi->StatusComboBox->setCurrentIndex(0);
  for (QCheckBox* box :
       {fUi->VorwocheCheckBox, fUi->GanzeWocheCheckBox, fUi->TheaterwechselCheckBox, fUi->LueckenCheckBox})
    box->setChecked(false);
  fControlsIgnoreChange = false;
}

void TKDMForm::ExportActionExecute()
{
  // Status and check boxes are cleared and the list read again first, so they do not narrow it
  // while the export dialog is open.
  AuswahlZuruecksetzen();
  RequeryEinsatzList();
  TKDMDruckenFormV2 export_(this);
  export_.fSpielwoche = fSpielwoche;
  export_.exec();
  // Runs whatever the dialog returned and refreshes the export state alone, leaving the table and
  // the key status as they are.
  EinsatzListeLaden(false, true);
}

void TKDMForm::DispoBuchActionExecute()
{
  if (!fTBNr.isEmpty())
    ShowDispoBuchFuerEinsatz(fSpielwoche, fTBNr);
}

void TKDMForm::HilfeActionExecute()
{
  HandbuchOeffnen();
}

// ---- enabling ------------------------------------------------------------------------------

void TKDMForm::UpdateActions()
{
  // Derives the enabled states from three things: whether a list is open, the current row and its
  // keys. Search, filter, dispo book and help are not switched here, so they stay available
  // without a list.
  const QSqlRecord zeile = AktuelleZeile();
  const bool offen = fListeOffen;
  // Refers to the keys of the selected engagement, and the export depends on it as well.
  const bool schluessel = offen && KDMAnzahl() > 0;
  // Needs a red row and settings confirmed with OK.
  AnwendenAction->setEnabled(offen && fMultiDatenForm && fAnwendenEnabled && FeldZahl(zeile, "Status") == 2
                             && !zeile.isEmpty());
  AlleAnwendenAction->setEnabled(offen && fAnwendenEnabled);
  fUi->HeaderPanel->setEnabled(offen);
  NeuaufnahmeAction->setEnabled(offen && !zeile.isEmpty());
  EinstellungenAction->setEnabled(offen);
  LueckenAction->setEnabled(offen);
  LueckeAction->setEnabled(offen && FeldZahl(zeile, "KeineVorherigeSpielwoche") == 1);
  BearbeitungAction->setEnabled(schluessel);
  LoeschenAction->setEnabled(schluessel);
  ExportAction->setEnabled(schluessel);
  // Stays on without a key too; its method then returns at once.
  NeuExportierenAction->setEnabled(true);
}
