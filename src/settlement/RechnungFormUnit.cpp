/*
 * Lists invoices as panels and previews the PDF of the current one. The quick buttons, the number
 * and date searches and the filter dialog put a WHERE clause in fSQLWhere, from which
 * Aktualisieren rebuilds tmp_Rechnung; the booking search reads qryRechnung directly. fQuelle
 * remembers which source is shown, so that NeuLesen can repeat it after editing, printing or
 * reactivation. A row change starts a timer, after which Vorschau loads the stored document or
 * renders a stamped draft. While a list is being replaced, fControlsIgnoreChange keeps row changes
 * from starting that timer.
 */
#include "settlement/RechnungFormUnit.h"

#include "settlement/AbrechnungDatenUnit.h"
#include "settlement/RechnungFilterFormUnit.h"
#include "settlement/RechnungServices.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/pdf/PDFStamp.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TBNumberUnit.h"
#include "shell/TBSuchenUnit.h"

#include "ui_RechnungForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtPdf/QPdfDocument>
#include <QtPdfWidgets/QPdfView>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListView>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <utility>

namespace {

QString Nummer(int n)
{
  return QString::number(n);
}

// A rendered document below this size holds no invoice: the renderer failed half-way.
constexpr qint64 kMindestGroesse = 2000;

const TPDFStamp kWasserzeichen{QStringLiteral("Entwurf"), 38, 0.3, 10};

// The orders of the sort list, by key.
QString Ordnung(int schluessel)
{
  // The keys are the item data of SortierungComboBox. Key 1 has no case of its own and falls to
  // the default, as does an unknown key; ascending Gedruckt puts the unprinted invoices, which
  // hold 0, first.
  switch (schluessel) {
  case 2: return QStringLiteral(" ORDER BY Rechnungsdatum DESC, Rechnungsnummer DESC");
  case 3: return QStringLiteral(" ORDER BY Betreiber,Rechnungsdatum DESC, Rechnungsnummer DESC");
  default: return QStringLiteral(" ORDER BY Gedruckt, Rechnungsdatum DESC, Rechnungsnummer DESC");
  }
}

// The names of the invoice kinds in the message about a missing template.
QString Artname(int art)
{
  switch (art) {
  case 8: return QStringLiteral("Rechnung");
  case 9: return QStringLiteral("Schätzrechnung");
  case 11: return QStringLiteral("Stornorechnung");
  default: return QStringLiteral("Druckart ") + Nummer(art);
  }
}

// The invoice numbers of a message, at most 30 of them and then how many more there are.
QString RechnungenAufzaehlung(const QStringList& rechnungen)
{
  // With 32 numbers the text names the first 30 and ends in " und 2 weitere"; with exactly 30
  // nothing is added.
  constexpr qsizetype kHoechstens = 30;
  QString text = rechnungen.mid(0, kHoechstens).join(QStringLiteral(", "));
  if (rechnungen.size() > kHoechstens)
    text += QStringLiteral(" und %1 weitere").arg(rechnungen.size() - kHoechstens);
  return text;
}

// Completes a typed year: empty gives the year of heute, "24" gives 2024, "2024" stays as it is.
// The result 0 means no usable year, which Datum turns into an invalid date.
int Jahr(const QString& text, const QDate& heute)
{
  if (text.isEmpty())
    return heute.year();
  if (text.size() == 2)
    return 2000 + text.toInt();
  // three digits name no year
  return text.size() == 4 ? text.toInt() : 0;
}

QDate Datum(const QString& tag, const QString& monat, const QString& jahr, const QDate& heute)
{
  const int j = Jahr(jahr, heute);
  // QDate checks the calendar itself, so 30.2. comes back invalid just like a year of 0; the
  // caller has to ask isValid.
  return j > 0 ? QDate(j, monat.toInt(), tag.toInt()) : QDate();
}

} // namespace

// ---- the searches ---------------------------------------------------------------------------------

std::optional<TRechnungsnummernBereich> RechnungsnummernLesen(const QString& text)
{
  // The whole text must fit the pattern, not a part of it. "120-130/2024" gives Von 120, Bis 130
  // and Jahr 2024. Eight digits are the limit, so the largest number, 99999999, still fits into an
  // int.
  static const QRegularExpression muster(QRegularExpression::anchoredPattern(
      QStringLiteral(R"((?<von>\d{1,8})\s*(?:-\s*(?<bis>\d{1,8}))?(?:\/(?<jahr>\d{4}))?)")));
  const QRegularExpressionMatch treffer = muster.match(text.trimmed());
  if (!treffer.hasMatch())
    return std::nullopt;
  TRechnungsnummernBereich bereich;
  bereich.Von = treffer.captured(u"von").toInt();
  const QString bis = treffer.captured(u"bis");
  // A single number is a range of one: "120" gives 120 to 120. Without a year the empty capture
  // converts to 0, which RechnungsnummerSuchen takes as any year.
  bereich.Bis = bis.isEmpty() ? bereich.Von : bis.toInt();
  bereich.Jahr = treffer.captured(u"jahr").toInt();
  return bereich;
}

// Tells two failures apart: nullopt means the text does not have the form of a date, while Gueltig
// false means it has the form but names no real day, such as "31.2.2024". DatumSuchen shows a
// message for the second case.
std::optional<TDatumsbereich> DatumsbereichLesen(const QString& text, const QDate& heute)
{
  // The second date is optional and each year is optional on its own. With heute in 2025, "3.4.24
  // - 10.4" runs from 3 April 2024 to 10 April 2025, since the second date does not take over the
  // year of the first.
  static const QRegularExpression muster(QRegularExpression::anchoredPattern(
      QStringLiteral(R"((?<tagvon>\d{1,2})\.(?<monatvon>\d{1,2})(?:\.(?<jahrvon>\d{2,4}))?)"
                     R"((?:\s*-\s*(?<tagbis>\d{1,2})\.(?<monatbis>\d{1,2})(?:\.(?<jahrbis>\d{2,4}))?)?)")));
  // "3.4." ends with the period of a date without year
  QString eingabe = text.trimmed();
  if (eingabe.endsWith(QLatin1Char('.')))
    eingabe.chop(1);
  const QRegularExpressionMatch treffer = muster.match(eingabe);
  if (!treffer.hasMatch())
    return std::nullopt;
  TDatumsbereich bereich;
  bereich.Von = Datum(treffer.captured(u"tagvon"), treffer.captured(u"monatvon"), treffer.captured(u"jahrvon"), heute);
  // A single date is a range of one day, so both bounds are equal.
  bereich.Bis =
      treffer.captured(u"tagbis").isEmpty()
          ? bereich.Von
          : Datum(treffer.captured(u"tagbis"), treffer.captured(u"monatbis"), treffer.captured(u"jahrbis"), heute);
  bereich.Gueltig = bereich.Von.isValid() && bereich.Bis.isValid();
  return bereich;
}

QString RechnungOrtText(const QString& ort, const QString& landKuerzel)
{
  // A German place, or one without a country, stands alone; "Wien" with "AT" becomes "Wien (AT)".
  if (landKuerzel.isEmpty() || landKuerzel.compare(QLatin1String("DE"), Qt::CaseInsensitive) == 0)
    return ort;
  return ort + QStringLiteral(" (") + landKuerzel + QLatin1Char(')');
}

// ---- the panel -----------------------------------------------------------------------------------

const QString TRechnungDelegate::kMarkeHinweis = QStringLiteral("Exportstatus des Einsatzes");

QRect TRechnungDelegate::MarkeRect(const QRect& panel)
{
  // The marker lies in the right margin that paint leaves free: the text ends 32 pixels before the
  // edge of the panel and the marker starts about 20 pixels before it. paint and helpEvent both
  // take the rectangle from here, so drawing and tooltip stay together.
  return {panel.right() - 20, panel.top() + 8, 12, 12};
}

void TRechnungDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  const auto* model = qobject_cast<const TnoxRecordListModel*>(index.model());
  // An index can outlive the rows it was made for, so the row is checked against the model before
  // the record is read.
  if (!model || index.row() >= model->Count())
    return;
  const QSqlRecord& z = model->Zeile(index.row());
  painter->save();
  const QRect r = option.rect.adjusted(2, 2, -2, -2);
  const bool selected = option.state & QStyle::State_Selected;
  // white panels, the current one in the info colour
  painter->fillRect(r, selected ? QColor(255, 255, 225) : QColor(Qt::white));
  painter->setPen(selected ? option.palette.color(QPalette::Highlight) : option.palette.color(QPalette::Mid));
  // A rectangle drawn with a pen reaches one pixel beyond its right and lower edge, hence the
  // reduced size, which keeps the frame inside the filled area.
  painter->drawRect(r.adjusted(0, 0, -1, -1));

  QFont fett = option.font;
  fett.setBold(true);
  const QFontMetrics fm(option.font);
  const QFontMetrics fmFett(fett);
  const int zh = std::max(fm.height(), fmFett.height());
  const int links = r.left() + 8;
  const int breite = r.width() - 40;
  const int halb = breite / 2;
  const int oben = r.top() + std::max(2, (r.height() - 3 * zh) / 2);
  const QColor text = option.palette.color(QPalette::Text);
  painter->setPen(text);
  // Sets the font, then cuts the text with an ellipsis at the width of its field, measured in that
  // same font; measuring bold text in the normal font would let it run out of the field.
  const auto schreiben = [&](const QFont& font, const QRect& feld, Qt::Alignment align, const QString& wert) {
    painter->setFont(font);
    painter->drawText(feld, align | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(wert, Qt::ElideRight, feld.width()));
  };
  schreiben(fett, QRect(links, oben, halb, zh), Qt::AlignLeft, FeldText(z, "ReTBAnzeige"));
  schreiben(option.font, QRect(links + halb, oben, breite - halb, zh), Qt::AlignRight, FeldText(z, "TBAnzeige"));
  schreiben(fett, QRect(links, oben + zh, breite, zh), Qt::AlignLeft, FeldText(z, "Betreiber"));
  const QDate datum = z.value(QStringLiteral("Rechnungsdatum")).toDate();
  const QString datumText = datum.isValid() ? datum.toString(QStringLiteral("dd.MM.yyyy")) : QString();
  // The date gets the width it needs plus 8 pixels, and the place is shortened to what is left.
  // Without a valid date the place has nearly the whole line.
  const int datumBreite = fm.horizontalAdvance(datumText) + 8;
  schreiben(option.font, QRect(links, oben + 2 * zh, breite - datumBreite, zh), Qt::AlignLeft,
            RechnungOrtText(FeldText(z, "Ort"), FeldText(z, "LandKuerzel")));
  schreiben(option.font, QRect(links + breite - datumBreite, oben + 2 * zh, datumBreite, zh), Qt::AlignRight,
            datumText);
  if (FeldZahl(z, "Gedruckt") > 0) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(option.palette.color(QPalette::Dark));
    painter->setBrush(QColor(0, 255, 255));
    painter->drawEllipse(MarkeRect(r));
  }
  painter->restore();
}

// The height grows with the font: three lines of the taller of normal and bold, plus 8 pixels, but
// at least PanelHoehe. paint measures its lines in the same way, so the two have to change
// together.
QSize TRechnungDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
  QFont fett = option.font;
  fett.setBold(true);
  const int zh = std::max(QFontMetrics(option.font).height(), QFontMetrics(fett).height());
  return {PanelBreite, std::max(PanelHoehe, 3 * zh + 8)};
}

// Shows the hint only over the marker of a printed invoice, the condition under which paint draws
// it. The panel is shrunk by the same 2 pixels as in paint, and the 12 pixel marker is widened to
// 16 to make it easier to hit. Other events go to the base class.
bool TRechnungDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
  const auto* model = qobject_cast<const TnoxRecordListModel*>(index.model());
  if (event->type() == QEvent::ToolTip && model && index.row() < model->Count()
      && FeldZahl(model->Zeile(index.row()), "Gedruckt") > 0
      && MarkeRect(option.rect.adjusted(2, 2, -2, -2)).adjusted(-2, -2, 2, 2).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), kMarkeHinweis, view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- the window ----------------------------------------------------------------------------------

const QString TRechnungForm::kCaption = QStringLiteral("Rechnungen");
// Also serves as a marker: NeuLesen compares fQuelle with this text to decide whether the
// temporary table has to be built again.
const QString TRechnungForm::kSQL = QStringLiteral("SELECT * FROM tmp_Rechnung");
const QString TRechnungForm::kStartOrderBy =
    QStringLiteral(" ORDER BY Gedruckt, Rechnungsdatum DESC,Rechnungsnummer DESC,Rechnungsjahr DESC");
const QString TRechnungForm::kPfadExport = QStringLiteral("RechnungenPDFExport");
const QString TRechnungForm::kNichtGedrucktGrund =
    QStringLiteral("Noch nicht gedruckt: der Export enthält nur gedruckte Rechnungen mit ihrem gespeicherten PDF.");
const QString TRechnungForm::kUngueltigesDatum = QStringLiteral("Ungültiges Datum");
const QString TRechnungForm::kKeinEinsatz = QStringLiteral("Zu dieser Rechnung wurde kein passender Einsatz gefunden.");

// The order matters here. The sort list and the year group are filled before ConnectControls, so
// that filling them starts no query, and BuildActions comes before the first UpdateActions, which
// uses the action pointers. No list is read yet; the first showEvent does that.
TRechnungForm::TRechnungForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::RechnungForm>())
{
  setObjectName(QStringLiteral("RechnungForm"));
  // Closing the window deletes it, so a pointer kept elsewhere does not remain valid after the
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->setupUi(this);
  setWindowTitle(kCaption);
  ScriptButton()->hide();
  fSQLOrderBy = kStartOrderBy;
  fQuelle = kSQL;

  fModel = new TnoxRecordListModel(QStringLiteral("RechnungID"), this);
  fListe = new TnoxRecordListCursor(*fUi->ControlGrid, *fModel, this);
  fUi->ControlGrid->setItemDelegate(new TRechnungDelegate(this));
  // ten panels and the scroll bar
  fUi->ControlGrid->setFixedWidth(TRechnungDelegate::PanelBreite + 2 * fUi->ControlGrid->frameWidth()
                                  + fUi->ControlGrid->verticalScrollBar()->sizeHint().width() + 4);

  fPDFDokument = new QPdfDocument(this);
  fUi->PDFViewer->setDocument(fPDFDokument);
  fUi->PDFViewer->setPageMode(QPdfView::PageMode::MultiPage);
  fUi->PDFViewer->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  // The enabled state of the viewer is part of the preview state: VorschauAktiv reads it,
  // VorschauAus clears it and VorschauLaden sets it.
  fUi->PDFViewer->setEnabled(false);
  fTimer = new QTimer(this);
  // Each start of a running timer begins the 500 ms again. Someone moving quickly through ten
  // panels therefore causes one preview, for the panel where the movement stops.
  fTimer->setSingleShot(true);
  fTimer->setInterval(500);
  connect(fTimer, &QTimer::timeout, this, [this] { Vorschau(); });

  fUi->SortierungComboBox->addItem(QStringLiteral("Gedruckt, Rechnungsdatum, Rechnungsnummer"), 1);
  fUi->SortierungComboBox->addItem(QStringLiteral("Rechnungsdatum, Rechnungsnummer"), 2);
  fUi->SortierungComboBox->addItem(QStringLiteral("Betreiber,Rechnungsdatum, Rechnungsnummer"), 3);

  // the session's distributors from the cache; no choice at start
  TnoxComboBox* verleih = fUi->VerleihIDComboBox;
  if (noxGlobals && noxGlobals->VTVerleih) {
    QString sql = noxGlobals->VerleihListSQL();
    // The spaces around the name keep the replacement away from longer table names that merely
    // begin with Verleih.
    sql.replace(QStringLiteral(" FROM Verleih "), QStringLiteral(" FROM VirtualVerleih "), Qt::CaseInsensitive);
    verleih->SetListSQL(sql + QStringLiteral(" COLLATE noxCOLLATION "));
    verleih->SetVirtualTable(noxGlobals->VTVerleih);
  } else if (noxGlobals) {
    // before the caches are loaded the server's table serves
    verleih->SetListSQL(noxGlobals->VerleihListSQL());
  }
  verleih->SetShowNoSelection(true);
  RunStep([verleih] { verleih->FillList(); });
  verleih->SelectItem(0);

  // The ids are given explicitly, 0 for all years and 1 to 3 for the year buttons. JahrAuswahl
  // returns these ids and JahrWaehlen takes them.
  fJahrGruppe = new QButtonGroup(this);
  fJahrGruppe->setExclusive(true);
  const QList<QAbstractButton*> jahre = {fUi->AlleButton, fUi->Jahr1Button, fUi->Jahr2Button, fUi->Jahr3Button};
  for (int i = 0; i < jahre.size(); ++i)
    fJahrGruppe->addButton(jahre[i], i);
  // The buttons are found by object name and stored in month order, so index 0 is January.
  // Renaming one in the form breaks this lookup. They are in no exclusive group, because the state
  // with no month down is allowed.
  for (int monat = 1; monat <= 12; ++monat)
    fMonatKnoepfe.append(findChild<QAbstractButton*>(QStringLiteral("Monat%1Button").arg(monat)));

  BuildActions();
  ConnectControls();
  fUi->AuswahlScrollArea->setFixedWidth(fUi->AuswahlPanel->sizeHint().width()
                                        + fUi->AuswahlScrollArea->verticalScrollBar()->sizeHint().width());
  InitBasisForm();
  UpdateActions();
}

// Timer and document are child objects that Qt deletes only after the members of this class, fUi
// among them, are gone. Stopping and closing them here keeps a late preview from reaching the
// controls and releases the PDF file.
TRechnungForm::~TRechnungForm()
{
  fTimer->stop();
  fPDFDokument->close();
}

// Ties each button to its action and method, and hands UpdateActions to every one of these actions
// as the common update routine.
void TRechnungForm::BuildActions()
{
  const auto neu = [this](TnoxAction*& action, const char* name, const char* caption, QAbstractButton* button,
                          void (TRechnungForm::*ausfuehren)()) {
    action = ButtonAction(this, name, caption, button, ausfuehren, &TRechnungForm::UpdateActions);
  };
  Ui::RechnungForm& ui = *fUi;
  neu(TBSucheAction, "TBSucheAction", "TB Suche", ui.TBSucheButton, &TRechnungForm::TBSucheActionExecute);
  neu(EinsatzAnzeigenAction, "EinsatzAnzeigenAction", "Einsatz anzeigen", ui.EinsatzAnzeigenButton,
      &TRechnungForm::EinsatzAnzeigenActionExecute);
  neu(FilterAction, "FilterAction", "Filter", ui.FilterButton, &TRechnungForm::FilterActionExecute);
  neu(BearbeitenAction, "BearbeitenAction", "Bearbeiten", ui.BearbeitenButton, &TRechnungForm::BearbeitenActionExecute);
  neu(DruckenAction, "DruckenAction", "Drucken", ui.DruckenButton, &TRechnungForm::DruckenActionExecute);
  neu(PDFExportAction, "PDFExportAction", "PDF Export", ui.PDFExportButton, &TRechnungForm::PDFExportActionExecute);
}

void TRechnungForm::ConnectControls()
{
  // idClicked and clicked come from a real click or from click(), not from setChecked. Code can
  // therefore change the button states without starting a query through these connections.
  connect(fJahrGruppe, &QButtonGroup::idClicked, this, [this] { SchnellFilter(); });
  for (QAbstractButton* knopf : std::as_const(fMonatKnoepfe))
    connect(knopf, &QAbstractButton::clicked, this, [this, knopf](bool unten) {
      // none or one month down
      if (unten)
        for (QAbstractButton* anderer : std::as_const(fMonatKnoepfe))
          if (anderer != knopf)
            anderer->setChecked(false);
      SchnellFilter();
    });
  fUi->RechnungsnummerEdit->OnExitChange = [this](QObject*) {
    RechnungsnummerSuchen(fUi->RechnungsnummerEdit->text());
  };
  fUi->DatumEdit->OnExitChange = [this](QObject*) { DatumSuchen(fUi->DatumEdit->text()); };
  fUi->VerleihIDComboBox->OnExitChange = [this](QObject*) { SchnellFilter(); };
  connect(fUi->SortierungComboBox, &QComboBox::currentIndexChanged, this,
          [this] { Sortieren(fUi->SortierungComboBox->currentData().toInt()); });
  // The connection hangs on the selection model the view has at this moment, so the list model
  // must already be attached. A later setModel on the view would bring a new selection model and
  // leave RowChanged without calls.
  connect(fUi->ControlGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { RowChanged(); });
}

int TRechnungForm::RechnungID() const
{
  return FeldZahl(AktuelleZeile(), "RechnungID");
}

int TRechnungForm::JahrAuswahl() const
{
  return fJahrGruppe->checkedId();
}

// Returns 1 to 12 for the month whose button is down, or 0 when the list is not limited to a
// month.
int TRechnungForm::MonatAuswahl() const
{
  for (int i = 0; i < fMonatKnoepfe.size(); ++i)
    if (fMonatKnoepfe[i]->isChecked())
      return i + 1;
  return 0;
}

void TRechnungForm::JahrWaehlen(int button)
{
  if (QAbstractButton* knopf = fJahrGruppe->button(button))
    knopf->click();
}

void TRechnungForm::MonatWaehlen(int monat)
{
  if (monat >= 1 && monat <= fMonatKnoepfe.size())
    fMonatKnoepfe[monat - 1]->click();
}

// Showing and editing need a current row, while the PDF export works on the whole list and needs
// only one row in it.
void TRechnungForm::UpdateActions()
{
  const bool zeileDa = !AktuelleZeile().isEmpty();
  EinsatzAnzeigenAction->SetEnabled(zeileDa);
  BearbeitenAction->SetEnabled(zeileDa);
  PDFExportAction->SetEnabled(fModel->Count() > 0);
}

// ---- showing -------------------------------------------------------------------------------------

void TRechnungForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Qt sends a show event again whenever the window reappears. The placing, the connection and the
  // first query belong to the first one only; repeating them would connect the reload twice and
  // discard the user's filter.
  if (fShown)
    return;
  fShown = true;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // at its remembered place, else at 10/10
    frame->move(FFormLeft >= 0 && FFormTop >= 0 ? QPoint(FFormLeft, FFormTop) : QPoint(10, 10));
    // invoices printed elsewhere appear as printed when the user comes back to the window
    connect(frame, &QMdiSubWindow::aboutToActivate, this, [this] {
      // Without a list there is nothing to repeat, and during a running reload a second one would
      // get in its way. The current invoice is passed along so that the user stays on it.
      if (!fListSQL.isEmpty() && !fControlsIgnoreChange)
        NeuLesen(RechnungID());
    });
  }
  // The buttons carry the current year and the two before it: in 2025 they read 2023, 2024 and
  // 2025. SchnellFilter takes the year from the caption, so the captions have to be set before it
  // runs.
  const int jahr = QDate::currentDate().year();
  fUi->Jahr1Button->setText(Nummer(jahr - 2));
  fUi->Jahr2Button->setText(Nummer(jahr - 1));
  fUi->Jahr3Button->setText(Nummer(jahr));
  // The flag makes SchnellFilter return at once while the button is preset, so the single call
  // below does the first reading.
  fKnoepfeSetzen = true;
  fUi->Jahr3Button->setChecked(true);
  fKnoepfeSetzen = false;
  SchnellFilter();
}

void TRechnungForm::wheelEvent(QWheelEvent* event)
{
  // Wheel movement that no control has consumed moves through the invoice list.
  fListe->Rad(event);
}

// ---- the list ------------------------------------------------------------------------------------

QString TRechnungForm::VerleihBedingung()
{
  const int verleih = fUi->VerleihIDComboBox->ItemKey();
  // The text begins with AND, so it can only be added to a clause that already has a WHERE. With
  // no distributor chosen it is empty.
  return verleih > 0 ? QStringLiteral(" AND VerleihID = ") + Nummer(verleih) : QString();
}

// Puts the quick buttons back to all years and no month, for searches that bring their own
// condition. Checking AlleButton releases the year buttons, since the group is exclusive.
void TRechnungForm::KnoepfeZuruecksetzen()
{
  fKnoepfeSetzen = true;
  fUi->AlleButton->setChecked(true);
  for (QAbstractButton* knopf : std::as_const(fMonatKnoepfe))
    knopf->setChecked(false);
  fKnoepfeSetzen = false;
}

void TRechnungForm::SchnellFilter()
{
  if (fKnoepfeSetzen)
    return;
  // A quick filter replaces a number or date search, so their fields are emptied and do not show a
  // condition that no longer applies.
  fUi->RechnungsnummerEdit->clear();
  fUi->DatumEdit->clear();
  // The condition 1=1 lets every further part begin with AND. Year 2024, month 3 and distributor 7
  // give Rechnungsjahr = 2024, Rechnungsmonat = 3 and VerleihID = 7, joined by AND; with nothing
  // chosen the clause is still valid SQL.
  QString where = QStringLiteral(" WHERE 1=1 ");
  if (QAbstractButton* jahr = fJahrGruppe->checkedButton(); jahr && jahr != fUi->AlleButton)
    where += QStringLiteral(" AND  Rechnungsjahr = ") + Nummer(jahr->text().toInt());
  if (const int monat = MonatAuswahl(); monat > 0)
    where += QStringLiteral(" AND  Rechnungsmonat = ") + Nummer(monat);
  fSQLWhere = where + VerleihBedingung();
  Aktualisieren();
  fUi->ControlGrid->setFocus();
}

// Fills tmp_Rechnung from fSQLWhere and then opens it on the given invoice. Callers set fSQLWhere
// first. If the filling fails, the rows shown so far stay in the list, but the preview is already
// closed.
bool TRechnungForm::Aktualisieren(int rechnungID)
{
  const TRechnungServices& services = RechnungServices();
  if (!services.TempTabelleErstellen) {
    RechnungFunktionNichtVerfuegbar();
    return false;
  }
  fControlsIgnoreChange = true;
  VorschauAus();
  // The invoices may have changed since their drafts were rendered, so the drafts count as
  // outdated and Vorschau makes them again when needed.
  fEntwuerfe.clear();
  const bool ok = RunStep([&] { services.TempTabelleErstellen(fSQLWhere); });
  // Cleared before the result is checked; otherwise a failed step would leave row changes without
  // a preview from then on.
  fControlsIgnoreChange = false;
  if (!ok)
    return false;
  fQuelle = kSQL;
  return ListeOeffnen(fQuelle, rechnungID);
}

bool TRechnungForm::NeuLesen(int rechnungID)
{
  // A list from tmp_Rechnung has to be filled again to show changed data. A list from the booking
  // search reads qryRechnung itself, so running its query again is enough.
  return fQuelle == kSQL ? Aktualisieren(rechnungID) : ListeOeffnen(fQuelle, rechnungID);
}

bool TRechnungForm::ListeOeffnen(const QString& quelle, int rechnungID)
{
  fControlsIgnoreChange = true;
  // A timer still running belongs to a row of the old list and would otherwise start a preview
  // during or after the change.
  fTimer->stop();
  VorschauAus();
  const QString sql = quelle + fSQLOrderBy;
  const bool ok = RunStep([&] { fModel->Open(*noxGlobals, sql); });
  fControlsIgnoreChange = false;
  if (!ok)
    return false;
  // Source and query are stored only after the list has opened, so fListSQL describes a query that
  // worked. Other methods read an empty fListSQL as no list opened yet.
  fQuelle = quelle;
  fListSQL = sql;
  // Comes after fControlsIgnoreChange is cleared, so that the row change it causes can start the
  // preview timer.
  Positionieren(rechnungID);
  UpdateActions();
  return true;
}

void TRechnungForm::Positionieren(int rechnungID)
{
  fListe->GeheZu(rechnungID);
}

void TRechnungForm::RowChanged()
{
  UpdateActions();
  if (fControlsIgnoreChange)
    return;
  // the preview waits until the user stops moving through the panels
  fTimer->start();
}

void TRechnungForm::Sortieren(int schluessel)
{
  fSQLOrderBy = Ordnung(schluessel);
  // Only the order changes, so the temporary table is not filled again. RechnungID() is evaluated
  // before the call and thus still names the row of the old list. Before the first list only the
  // order is stored.
  if (!fListSQL.isEmpty())
    ListeOeffnen(fQuelle, RechnungID());
  fUi->ControlGrid->setFocus();
}

// ---- searching -----------------------------------------------------------------------------------

bool TRechnungForm::RechnungsnummerSuchen(const QString& text)
{
  // The buttons go back even if the text cannot be read; in that case the list stays as it is and
  // the method returns false without a message.
  KnoepfeZuruecksetzen();
  const std::optional<TRechnungsnummernBereich> bereich = RechnungsnummernLesen(text);
  if (!bereich)
    return false;
  // Both ends belong to the range. The values come from parsed integers, so the typed text itself
  // does not enter the SQL.
  fSQLWhere = QStringLiteral(" WHERE  Rechnungsnummer >= ") + Nummer(bereich->Von)
              + QStringLiteral(" AND Rechnungsnummer <= ") + Nummer(bereich->Bis)
              + (bereich->Jahr > 0 ? QStringLiteral(" AND Rechnungsjahr = ") + Nummer(bereich->Jahr) : QString())
              + VerleihBedingung();
  const bool ok = Aktualisieren();
  fUi->ControlGrid->setFocus();
  return ok;
}

bool TRechnungForm::DatumSuchen(const QString& text)
{
  KnoepfeZuruecksetzen();
  const std::optional<TDatumsbereich> bereich = DatumsbereichLesen(text, QDate::currentDate());
  if (!bereich)
    return false;
  if (!bereich->Gueltig) {
    noxFormServices().ShowMessage(kUngueltigesDatum);
    return false;
  }
  fSQLWhere = QStringLiteral(" WHERE   Rechnungsdatum >= ") + SQLDate(bereich->Von)
              + QStringLiteral(" AND Rechnungsdatum <= ") + SQLDate(bereich->Bis) + VerleihBedingung();
  const bool ok = Aktualisieren();
  fUi->ControlGrid->setFocus();
  return ok;
}

// The filter dialog is made on first use and then kept, so opening it again returns the same
// object. The window owns it as its parent.
TRechnungFilterForm& TRechnungForm::FilterForm()
{
  if (!fFilterForm)
    fFilterForm = new TRechnungFilterForm(this);
  return *fFilterForm;
}

void TRechnungForm::FilterActionExecute()
{
  TRechnungFilterForm* dialog = nullptr;
  // Making the dialog may fail; the pointer then stays null and the method ends before it is used.
  if (!RunStep([&] { dialog = &FilterForm(); }))
    return;
  const bool ok = FilterDialogZeigen ? FilterDialogZeigen(*dialog) : dialog->exec() == QDialog::Accepted;
  if (ok)
    FilterAnwenden(dialog->GetSQLWhere());
  fUi->ControlGrid->setFocus();
}

void TRechnungForm::FilterAnwenden(const QString& where)
{
  // The dialog supplies the whole condition, to which VerleihBedingung is not added. The
  // distributor box is therefore set to no choice, so that it does not show a restriction that is
  // not in effect.
  fUi->VerleihIDComboBox->SelectItem(0);
  KnoepfeZuruecksetzen();
  fSQLWhere = where;
  Aktualisieren();
}

void TRechnungForm::TBSucheActionExecute()
{
  TBSucheMitMehrerenNummern([this](TTBSuchenDialog& dialog, int result) { TBSucheAnwenden(dialog, result); });
  fUi->ControlGrid->setFocus();
}

// Turns the result of the search dialog into a condition on qryRechnung. The step below only
// collects condition, order, target engagement and error text; the window is changed afterwards. A
// number that is not found thus leaves list and buttons untouched.
bool TRechnungForm::TBSucheAnwenden(const TTBSuchenDialog& dialog, int modalResult)
{
  QString bedingung;
  QString ordnung;
  int einsatzID = 0;
  QString fehlt;
  const bool ok = RunStep([&] {
    if (modalResult == kTBSuchenAlle) {
      // the booking numbers as the engagement list writes them, bound as values
      QStringList nummern;
      for (const QString& zeile : dialog.MultiZeilen())
        if (const QString nummer = FormatTBNumber(zeile.trimmed()); !nummer.isEmpty() && !nummern.contains(nummer))
          nummern.append(nummer);
      if (nummern.isEmpty())
        return;
      QVariantList werte;
      for (const QString& nummer : std::as_const(nummern))
        werte.append(nummer);
      // One question mark for each number: three numbers give "?,?,?", in line with the three
      // entries of werte.
      const QString platzhalter = QStringList(QList<QString>(nummern.size(), QStringLiteral("?"))).join(u',');
      const QString ids = ExecSQLString(
          QStringLiteral("SELECT string_agg(EinsatzID::text, ',' ORDER BY EinsatzID) FROM qryEinsatz WHERE "
                         "TBAnzeigeKurz IN (")
              + platzhalter + QLatin1Char(')'),
          werte);
      // The ids go into the SQL as text, so only digits separated by commas are accepted.
      // "12,15,20" becomes IN (12,15,20); anything else, the empty result included, selects no
      // rows.
      static const QRegularExpression liste(QStringLiteral(R"(^\d+(,\d+)*$)"));
      // no engagement of the numbers: an empty list, never "IN ()"
      bedingung = liste.match(ids).hasMatch() ? QStringLiteral(" WHERE EinsatzID IN (") + ids + QLatin1Char(')')
                                              : QStringLiteral(" WHERE 1 = 0");
      ordnung = QStringLiteral(" ORDER BY TBJahr ASC, TBNr ASC,TBWoche ASC");
      return;
    }
    const TTBNrEingabe& e = dialog.Ergebnis();
    // The first filled entry decides: booking number before invoice number before EinsatzID. The
    // return statements in these branches leave only the step, not the method.
    if (e.TBNr > 0) {
      const int jahr = e.TBJahr > 0 ? e.TBJahr : QDate::currentDate().year();
      // The values are bound by position, so they must be added in the order of the question
      // marks: number, the optional week, then year. Without a week the engagement with the lowest
      // week is taken.
      QVariantList werte{e.TBNr};
      QString pruefung = QStringLiteral(" SELECT EinsatzID FROM  Einsatz WHERE  TBNr = ? AND ");
      if (e.TBWoche > 0) {
        pruefung += QStringLiteral(" TBWoche = ? AND ");
        werte.append(e.TBWoche);
      }
      pruefung += QStringLiteral(" TBJahr = ? ORDER BY TBWoche LIMIT 1");
      werte.append(jahr);
      einsatzID = ExecSQLInt(pruefung, werte);
      if (einsatzID <= 0) {
        fehlt = QStringLiteral("%1-%2/%3 nicht vorhanden").arg(e.TBNr).arg(e.TBWoche).arg(jahr);
        return;
      }
      // Without a week the list holds all weeks of the booking number in that year, and einsatzID,
      // found above, marks the first of them as the row to stand on.
      bedingung = QStringLiteral(" WHERE EinsatzID > 0 AND TBNR = ") + Nummer(e.TBNr) + QStringLiteral(" AND TBJAHR = ")
                  + Nummer(jahr) + (e.TBWoche > 0 ? QStringLiteral(" AND TBWoche = ") + Nummer(e.TBWoche) : QString());
      ordnung = QStringLiteral(" ORDER BY TBWOCHE ASC");
    } else if (e.ReNr > 0) {
      // invoice numbers start again every year: a given year narrows the search
      const QString jahr = e.ReJahr > 0 ? QStringLiteral(" AND Rechnungsjahr = ") + Nummer(e.ReJahr) : QString();
      // The same number can occur in several years. Without a year the invoice with the lowest
      // RechnungID gives the row to stand on, while the list shows all of them.
      einsatzID = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM qryRechnung WHERE EinsatzID > 0 AND "
                                            "Rechnungsnummer = ?")
                                 + jahr + QStringLiteral(" ORDER BY RechnungID LIMIT 1"),
                             {e.ReNr});
      if (einsatzID <= 0) {
        fehlt = QStringLiteral("Rechnungsnummer ") + Nummer(e.ReNr) + QStringLiteral(" nicht vorhanden");
        return;
      }
      bedingung = QStringLiteral(" WHERE EinsatzID > 0 AND Rechnungsnummer = ") + Nummer(e.ReNr) + jahr;
      ordnung = QStringLiteral(" ORDER BY Rechnungsnummer ASC");
    } else if (e.EinsatzID > 0) {
      einsatzID = ExecSQLInt(QStringLiteral(" SELECT EinsatzID FROM  Einsatz WHERE  EinsatzID = ?"), {e.EinsatzID});
      if (einsatzID <= 0) {
        fehlt = QStringLiteral("EinsatzID ") + Nummer(e.EinsatzID) + QStringLiteral(" nicht vorhanden");
        return;
      }
      bedingung = QStringLiteral(" WHERE EinsatzID = ") + Nummer(e.EinsatzID);
      ordnung = QStringLiteral(" ORDER BY EinsatzID ASC");
    }
  });
  if (!ok)
    return false;
  if (!fehlt.isEmpty()) {
    noxFormServices().ShowMessage(fehlt);
    return false;
  }
  KnoepfeZuruecksetzen();
  fControlsIgnoreChange = true;
  fTimer->stop();
  VorschauAus();
  const QString quelle = QStringLiteral("select * from qryRechnung ") + bedingung;
  // This order holds for the first opening only. NeuLesen and Sortieren later put fSQLOrderBy
  // behind the stored fQuelle, which is why the source is kept without an order.
  const QString sql = quelle + ordnung;
  const bool gelesen = RunStep([&] { fModel->Open(*noxGlobals, sql); });
  fControlsIgnoreChange = false;
  if (!gelesen)
    return false;
  fQuelle = quelle;
  fListSQL = sql;
  int row = 0;
  // Looks for the first row of the engagement that was found. Without a target, as after a search
  // for several numbers, or without a match, the first row is taken; an empty list gives the key
  // 0.
  for (int i = 0; einsatzID > 0 && i < fModel->Count(); ++i)
    if (FeldZahl(fModel->Zeile(i), "EinsatzID") == einsatzID) {
      row = i;
      break;
    }
  Positionieren(fModel->Count() > 0 ? fModel->Key(row) : 0);
  UpdateActions();
  return true;
}

// ---- the invoice ---------------------------------------------------------------------------------

void TRechnungForm::EinsatzAnzeigenActionExecute()
{
  const int einsatzID = FeldZahl(AktuelleZeile(), "EinsatzID");
  if (einsatzID <= 0)
    return;
  const auto& anzeigen = RechnungServices().EinsatzAnzeigen;
  if (!anzeigen) {
    RechnungFunktionNichtVerfuegbar();
    return;
  }
  bool gefunden = false;
  // The message appears only when the call went through and found nothing, not when the step
  // itself failed.
  if (RunStep([&] { gefunden = anzeigen(einsatzID); }) && !gefunden)
    noxFormServices().ShowMessage(kKeinEinsatz);
}

void TRechnungForm::BearbeitenActionExecute()
{
  // A copy of the record, because the values of the row as it was before editing are still needed
  // after the dialog.
  const QSqlRecord zeile = AktuelleZeile();
  const int einsatzID = FeldZahl(zeile, "EinsatzID");
  if (einsatzID <= 0)
    return;
  fTimer->stop();
  bool gespeichert = false;
  RunStep([&] {
    if (AbrechnungDialog) {
      gespeichert = AbrechnungDialog(einsatzID, this);
      return;
    }
    TAbrechnungDatenFormV2 dialog(this);
    int id = einsatzID;
    gespeichert = dialog.ShowMe(id, bmBearbeitung, QString(), -1);
  });
  // The warning needs both a save and a licence that was already settled in the row as read before
  // the dialog opened.
  if (gespeichert && FeldZahl(zeile, "Lizenzabgerechnet") != 0)
    LizenzabrechnungWarnung();
  // the save may have replaced the engagement's invoice job
  int rechnungID = FeldZahl(zeile, "RechnungID");
  RunStep([&] {
    if (const int neu = ExecSQLInt(QStringLiteral("SELECT ReTBDruckID FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
        neu > 0)
      rechnungID = neu;
  });
  // Runs after a cancelled dialog too, which also brings back the preview stopped above.
  NeuLesen(rechnungID);
}

void TRechnungForm::DruckenActionExecute()
{
  const auto& drucken = RechnungServices().Drucken;
  if (!drucken) {
    RechnungFunktionNichtVerfuegbar();
    return;
  }
  fTimer->stop();
  const int einsatzID = FeldZahl(AktuelleZeile(), "EinsatzID");
  // The result is not checked: even after a failed print run some invoices may be marked as
  // printed, so the list is read again in either case.
  RunStep([&] { drucken(einsatzID, this); });
  // what was printed shows as printed
  if (!fListSQL.isEmpty())
    NeuLesen(RechnungID());
}

// Fetches the stored PDF of every printed row, in list order, and merges them into ziel. Rows
// without a document are reported and do not stop the export; false means that nothing could be
// fetched or that the merging failed.
bool TRechnungForm::PDFExportieren(const QString& ziel)
{
  const auto& download = noxReportServices().DownloadTBDruckDokument;
  const auto& zusammenfuegen = RechnungServices().PDFsZusammenfuegen;
  if (!download || !zusammenfuegen) {
    RechnungFunktionNichtVerfuegbar();
    return false;
  }
  QStringList dateien;
  // the invoices left out, by the reason why: one message names them all
  QList<std::pair<QString, QStringList>> fehlend;
  for (int row = 0; row < fModel->Count(); ++row) {
    const QSqlRecord& zeile = fModel->Zeile(row);
    QString grund;
    // an unprinted invoice is only a draft: it is no part of the file, and the message says so
    if (FeldZahl(zeile, "Gedruckt") == 0) {
      grund = kNichtGedrucktGrund;
    } else {
      const QString datei = VorschauDatei(FeldZahl(zeile, "RechnungID"));
      bool geladen = false;
      // Caught here for the single row instead of around the loop, so that one unreadable document
      // becomes the reason for its own invoice and the following ones are still fetched.
      try {
        geladen = download(FeldZahl(zeile, "RechnungID"), datei, grund);
      } catch (const std::exception& error) {
        grund = DatabaseErrorText(error);
      }
      if (geladen) {
        dateien.append(datei);
        continue;
      }
      // The reason serves as heading of its group in the message, so an empty one gets a general
      // text.
      if (grund.trimmed().isEmpty())
        grund = QStringLiteral("Das gespeicherte PDF konnte nicht gelesen werden.");
    }
    // Groups by the text of the reason, in order of first appearance. Two unprinted invoices and
    // one unreadable document give two groups, each with its own list of numbers.
    auto gruppe = std::find_if(fehlend.begin(), fehlend.end(), [&](const auto& g) { return g.first == grund; });
    if (gruppe == fehlend.end())
      gruppe = fehlend.insert(fehlend.end(), {grund, QStringList()});
    gruppe->second.append(FeldText(zeile, "ReTBAnzeige"));
  }
  QString meldung = dateien.isEmpty()
                        ? QStringLiteral("Die Liste enthält keine gedruckte Rechnung mit gespeichertem PDF.")
                        : QString();
  if (!fehlend.isEmpty()) {
    QStringList teile;
    for (const auto& [grund, rechnungen] : std::as_const(fehlend))
      teile << grund + QLatin1Char('\n') + RechnungenAufzaehlung(rechnungen);
    meldung += (meldung.isEmpty() ? QString() : QStringLiteral("\n\n"))
               + QStringLiteral("Diese Rechnungen sind nicht im Export:\n\n") + teile.join(QStringLiteral("\n\n"));
  }
  if (!meldung.isEmpty())
    noxFormServices().ShowMessage(meldung);
  if (dateien.isEmpty())
    return false;
  // Reached after the message about the missing invoices, so the user knows of the gaps before
  // choosing where to save.
  return RunStep([&] { zusammenfuegen(ziel, dateien); });
}

void TRechnungForm::PDFExportActionExecute()
{
  fTimer->stop();
  // The export downloads to the same file names the preview uses. Closing the document first keeps
  // it from holding a file that is about to be overwritten.
  VorschauAus();
  // Takes the unique name without its last suffix and adds .pdf, so abc.tmp becomes abc.pdf in the
  // user's temp folder. The merged file is made there before the user is asked for a target.
  const QString gesamt =
      QDir(GetUserTempFolder()).filePath(QFileInfo(NewTempFileName()).completeBaseName()) + QStringLiteral(".pdf");
  QDir().mkpath(QFileInfo(gesamt).absolutePath());
  if (PDFExportieren(gesamt)) {
    const QString gemerkt = ReadPathSetting(kPfadExport);
    const QString ordner = !gemerkt.isEmpty() && QDir(gemerkt).exists() ? gemerkt : QString();
    QString datei;
    if (SpeicherDialog) {
      datei = SpeicherDialog(ordner);
    } else {
      QFileDialog dialog(this, QString(), FileDialogFolder(ordner), QStringLiteral("PDF (*.pdf)"));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(QStringLiteral("pdf"));
      if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        datei = dialog.selectedFiles().constFirst();
    }
    if (!datei.isEmpty()) {
      // the user temp folder is emptied at every start: it is not worth remembering
      const QString gewaehlt = QFileInfo(datei).absolutePath();
      // Cleaned and ended with one slash, C:/Temp and C:/Temp/ compare as equal. The comparison is
      // for the folder itself; a subfolder of it counts as a different path.
      const auto mitSchraegstrich = [](QString pfad) {
        pfad = QDir::cleanPath(pfad);
        return pfad.endsWith(QLatin1Char('/')) ? pfad : pfad + QLatin1Char('/');
      };
      const bool temp =
          mitSchraegstrich(gewaehlt).compare(mitSchraegstrich(GetUserTempFolder()), Qt::CaseInsensitive) == 0;
      WritePathSetting(kPfadExport, temp ? QString() : gewaehlt);
      // the chosen file is replaced only by a complete copy
      QFile zusammen(gesamt);
      QSaveFile ziel(datei);
      // QSaveFile writes beside the target and replaces it at commit. If opening, writing or
      // commit fails, an existing file of that name keeps its old content.
      if (!zusammen.open(QIODevice::ReadOnly) || !ziel.open(QIODevice::WriteOnly) || ziel.write(zusammen.readAll()) < 0
          || !ziel.commit())
        noxFormServices().ShowMessage(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(datei)));
      else if (DateiOeffnen)
        DateiOeffnen(datei);
      else
        OpenDocument(datei);
    }
  }
  // The merged file is only an intermediate copy and goes in every case, also after a cancelled
  // dialog or a failed merge. The QFile that read it has been closed by the end of its block.
  QFile::remove(gesamt);
  fUi->ControlGrid->setEnabled(true);
  // Reverses the switching off at the start. VorschauAktiv still answers false until a document is
  // loaded, since it also asks for status and page count.
  fUi->PDFViewer->setEnabled(true);
  if (fModel->Count() > 0)
    SetCurrentRow(0);
}

// ---- the preview ---------------------------------------------------------------------------------

QString TRechnungForm::VorschauDatei(int rechnungID)
{
  // One file per invoice, named by its id: 4711 gives 4711.pdf. Drafts, stored documents of the
  // preview and the downloads of the export share this name.
  return QDir(GetUserTempFolder()).filePath(Nummer(rechnungID) + QStringLiteral(".pdf"));
}

bool TRechnungForm::VorschauAktiv() const
{
  return fUi->PDFViewer->isEnabled() && fPDFDokument->status() == QPdfDocument::Status::Ready
         && fPDFDokument->pageCount() > 0;
}

void TRechnungForm::VorschauAus()
{
  fUi->PDFViewer->setEnabled(false);
  fPDFDokument->close();
}

bool TRechnungForm::VorschauLaden(const QString& datei)
{
  // The old document is closed before loading, because the new one may have the same file name. If
  // loading fails, the viewer is left switched off and empty.
  fPDFDokument->close();
  if (fPDFDokument->load(datei) != QPdfDocument::Error::None) {
    VorschauAus();
    return false;
  }
  fUi->PDFViewer->setEnabled(true);
  return true;
}

// Renders an unprinted invoice to datei and stamps it; true means the file is ready to show. A
// template number of 0 or less counts as not found and is the one case that this method itself
// reports with a message.
bool TRechnungForm::EntwurfErstellen(const QSqlRecord& zeile, const QString& datei)
{
  const TRechnungServices& services = RechnungServices();
  if (!services.Vorlage || !services.Rendern)
    return false;
  const int id = FeldZahl(zeile, "RechnungID");
  const int art = FeldZahl(zeile, "Art");
  int vorlage = 0;
  if (!RunStep([&] { vorlage = services.Vorlage(art, FeldZahl(zeile, "VerleihlandID")); }))
    return false;
  if (vorlage <= 0) {
    const QString land = FeldText(zeile, "Land");
    noxFormServices().ShowMessage(QStringLiteral("Vorlage für ") + Artname(art)
                                  + (land.isEmpty() ? QString() : QStringLiteral(" (") + land + QLatin1Char(')'))
                                  + QStringLiteral(" nicht gefunden"));
    return false;
  }
  // a draft that cannot be made leaves the preview empty; it says nothing
  try {
    // Without this an old file could pass the size check below although the new rendering had
    // produced nothing.
    QFile::remove(datei);
    QDir().mkpath(QFileInfo(datei).absolutePath());
    services.Rendern(vorlage, datei, QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID = ") + Nummer(id));
    // A missing file has size 0 and fails here as well. The check comes before the stamp, so that
    // only a plausible document is stamped.
    if (QFileInfo(datei).size() < kMindestGroesse)
      return false;
    StampFirstPage(datei, kWasserzeichen);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TRechnungForm::Vorschau()
{
  // Stopped here too, so that a direct call is not followed by a second preview from a timer still
  // running.
  fTimer->stop();
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty()) {
    VorschauAus();
    return;
  }
  const int id = FeldZahl(zeile, "RechnungID");
  const QString datei = VorschauDatei(id);
  if (FeldZahl(zeile, "Gedruckt") != 0) {
    const auto& download = noxReportServices().DownloadTBDruckDokument;
    // The reason is required by the download but not shown: moving through the list should not
    // raise a message for each missing document.
    QString grund;
    bool geladen = false;
    if (download)
      RunStep([&] { geladen = download(id, datei, grund); });
    // without its stored document a printed invoice shows nothing
    if (!geladen || !VorschauLaden(datei))
      VorschauAus();
  } else {
    // Closes the document first, since the rendering deletes and rewrites the file that may still
    // be open in it.
    VorschauAus();
    // fEntwuerfe holds the ids whose draft file is finished. Returning to such a row loads the
    // file without rendering again, until Aktualisieren empties the set.
    if (!fEntwuerfe.contains(id)) {
      if (!EntwurfErstellen(zeile, datei)) {
        // A failed draft may have left a partial file. It is removed and the id is not noted, so
        // the next visit to the row tries again.
        QFile::remove(datei);
        fUi->ControlGrid->setFocus();
        return;
      }
      fEntwuerfe.insert(id);
    }
    VorschauLaden(datei);
  }
  // Gives the focus back to the list, so that the keyboard keeps moving through the panels after a
  // preview.
  fUi->ControlGrid->setFocus();
}
