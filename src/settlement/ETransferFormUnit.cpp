/*
 * Shows imported statements as painted panels and lets the user search, import, assign them to
 * engagements, open batches and view their files. Searches and imports set fSQLWhere and open the
 * list through ListeOeffnen, which keeps the last working query in fListSQL so that later steps
 * can repeat it. Changes to single statements reread just the rows on screen. Assigning needs a
 * successful "Einsatz anzeigen" first: that sets fZuweisenErlaubt, and a change of row or the
 * closing of the engagement window takes it back. Database work runs inside RunStep, whose result
 * tells whether the step succeeded.
 */
#include "settlement/ETransferFormUnit.h"

#include "settlement/ETransferFilterFormUnit.h"
#include "settlement/ETransferImportFormUnit.h"
#include "settlement/ETransferServices.h"
#include "settlement/ETransferZuweisenDialoge.h"
#include "settlement/TheaterabrechnungDatenFormUnit.h"
#include "settlement/engine/ETransferZuweisungUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"
#include "shell/TheaterAbrechnungAnzeige.h"

#include "ui_ETransferForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <optional>

namespace {

const QString kAbrechnungSelect = QStringLiteral("SELECT * FROM qryTheaterabrechnung ");
const QString kBuchungsOrdnung = QStringLiteral(" ORDER BY TBJahr,TBNr,TBWoche");
// Starts with AND, so it can only follow text that already holds a WHERE condition.
const QString kNurFreieAktive = QStringLiteral(" AND Aktiv = 1 AND StapelmasterID = 0 ");
const QString kBereitsZugewiesen = QStringLiteral("Eine andere Abrechnung wurde diesem Einsatz bereits zugewiesen");
const QString kKeinEinsatz = QStringLiteral("Zu diesen Film/Theater/Termin wurde kein passender Einsatz gefunden.");

// Shows a stored fraction as a percentage: 0.5 is shifted two decimal places to 50, put through
// the mask, and given the percent sign.
QString Prozent(const QVariant& wert, const char* maske)
{
  return TnoxValueText::FormatNumber(QString::fromLatin1(maske), TnoxDezimal::FromVariant(wert).Shifted(2))
         + QLatin1Char('%');
}

} // namespace

// ---- what a panel shows ----------------------------------------------------------------------------

const std::vector<TeTransferPanelFeld>& ETransferPanelFelder()
{
  // The two numbers are column and row. Rows -2 and -1 are the head lines, laid out in three
  // columns; rows from 0 are the figures, in four columns. The delegate derives all positions from
  // them, so a figure in row 8 or below would collide with the note line. Row 3 of the third
  // column is left blank above the invoice amount.
  static const std::vector<TeTransferPanelFeld> felder = {
      {"TB-Nr.", "TB", 0, -2},
      {"Titel", "TitelAnzeige", 1, -2},
      {"Rechnungsnummer (Theater)", "Rechnungsnummer", 2, -2},
      {"Spieltermin", "TerminAnzeigeKurz", 0, -1},
      {"Theater / Haus", "TheaterAnzeige", 1, -1},
      {"% Filmmiete", "LMSatz", 0, 0},
      {"Mindestgarantie", "Garantie", 0, 1},
      {"SPIO", "SPIO", 0, 2},
      {"Reklame", "Reklame", 0, 3},
      {"Fracht", "Fracht", 0, 4},
      {"Trailer", "Trailer", 0, 5},
      {"Besucher", "Besucher", 1, 0},
      {"Kasse", "Kasse", 1, 1},
      {"MwSt.", "MwStEnthalten", 1, 2},
      {"FFA", "FFA", 1, 3},
      {"Theater Netto", "TheaterNetto", 1, 4},
      {"Filmmiete", "Filmmiete", 1, 5},
      {"NK", "Nebenkosten", 1, 6},
      {"Zw.Smme", "Netto", 1, 7},
      {"MwSt.", "MwStSatz", 2, 0},
      {"MwSt. Betrag", "MwSt", 2, 1},
      {"Bruttobetrag", "Brutto", 2, 2},
      {"Rechnungsbetrag", "Rechnungsbetrag", 2, 4},
      {"RZ:", "RZ", 3, 0},
      {"RZ (2):", "RZ2", 3, 1},
      {"IKZ:", "IKZ", 3, 2},
      {"Freikarten:", "Freikarten", 3, 3},
  };
  return felder;
}

// Turns one field of a statement into its panel text. The special names are handled first and
// everything else goes to TheaterAbrechnungText; a field that is absent or null gives an empty
// string.
QString ETransferPanelText(const QSqlRecord& zeile, const QString& feld)
{
  const auto ist = [&feld](const char* name) { return feld.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  // The flag becomes a full sentence here, so the delegate can draw it like any other text and
  // gets nothing to draw when it is 0.
  if (ist("BereitsZugewiesen"))
    return FeldZahl(zeile, "BereitsZugewiesen") != 0 ? kBereitsZugewiesen : QString();
  if (ist("ImportNotiz")) {
    // The note line is one line high, so line breaks become separators: "A", an empty line and " B
    // " turn into "A; B".
    QStringList zeilen = zeile.value(feld).toString().split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (QString& text : zeilen)
      text = text.trimmed();
    zeilen.removeAll(QString());
    return zeilen.join(QStringLiteral("; "));
  }
  if (zeile.indexOf(feld) < 0 || zeile.isNull(feld))
    return QString();
  if (ist("RZ2P"))
    return Prozent(zeile.value(feld), "0.0");
  // The amount is followed by its rate in brackets when there is one, so a rate of 0.05 adds 5
  // percent behind it. The nested call ends at once, because RZ2P is answered by the branch above.
  if (ist("RZ2")) {
    const QString rate = ETransferPanelText(zeile, QStringLiteral("RZ2P"));
    const QString betrag = TheaterAbrechnungText(zeile, feld);
    return rate.isEmpty() ? betrag : betrag + QStringLiteral(" (") + rate + QLatin1Char(')');
  }
  return TheaterAbrechnungText(zeile, feld);
}

// Draws one statement from top to bottom: marks and warning, two head lines, the block of figures,
// the import note. The closing restore() has no save() in this method, so it depends on
// PanelBeginnen having saved the painter whenever it returns a row.
void TeTransferDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  QRect r;
  const QSqlRecord* zeile = PanelBeginnen(*painter, option, index, r);
  if (!zeile)
    return;
  const QSqlRecord& z = *zeile;
  const QPalette& pal = option.palette;

  const QFontMetrics fm(option.font);
  // One text line plus a pixel; all vertical positions are multiples of this, so the layout grows
  // with the font.
  const int zh = fm.height() + 1;
  const int links = r.left() + 8;
  int y = r.top() + 4;
  // the marks: assigned (green) or not (white), and the batch master's second circle
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(pal.color(QPalette::Dark));
  // An EinsatzID below 1 means unassigned, the same limit that UpdateActions uses to enable
  // assigning and removing.
  painter->setBrush(FeldZahl(z, "EinsatzID") >= 1 ? QColor(0, 170, 0) : QColor(Qt::white));
  painter->drawEllipse(QRect(links, y + 1, zh - 3, zh - 3));
  if (FeldZahl(z, "IstStapelMaster") != 0) {
    painter->setBrush(QColor(0, 90, 200));
    painter->drawEllipse(QRect(links + zh + 2, y + 1, zh - 3, zh - 3));
  }
  // The brush and antialiasing were only for the circles and are reset before the text is drawn.
  painter->setBrush(Qt::NoBrush);
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(QColor(200, 0, 0));
  painter->drawText(QRect(links + 2 * zh + 10, y, r.width() - 2 * zh - 24, zh), Qt::AlignLeft | Qt::AlignVCenter,
                    ETransferPanelText(z, QStringLiteral("BereitsZugewiesen")));
  y += zh + 2;

  QFont fett = option.font;
  fett.setBold(true);
  const QColor beschriftung = pal.color(QPalette::PlaceholderText);
  const QColor text = pal.color(QPalette::Text);
  // The 16 pixels are the left margin of 8 and the same again on the right.
  const int kopfBreite = (r.width() - 16) / 3;
  const int spaltenBreite = (r.width() - 16) / 4;
  // Leaves room for the two head lines and a gap of 6 pixels above the figures.
  const int figurenOben = y + 2 * zh + 6;
  for (const TeTransferPanelFeld& f : ETransferPanelFelder()) {
    const QString caption = QString::fromUtf8(f.Caption);
    const QString wert = ETransferPanelText(z, QString::fromLatin1(f.Feld));
    if (f.Zeile < 0) {
      // the head lines: caption, then the text in bold
      const int x = links + f.Spalte * kopfBreite;
      // Maps row -2 to the first head line and row -1 to the second.
      const int zy = y + (f.Zeile + 2) * zh;
      // The cinema name takes two columns, which works because the table puts nothing in the third
      // column of that line.
      const int breite = f.Spalte == 1 && f.Zeile == -1 ? 2 * kopfBreite : kopfBreite;
      painter->setFont(option.font);
      painter->setPen(beschriftung);
      const int capBreite = fm.horizontalAdvance(caption) + 6;
      painter->drawText(QRect(x, zy, capBreite, zh), Qt::AlignLeft | Qt::AlignVCenter, caption);
      painter->setFont(fett);
      painter->setPen(text);
      const QRect feld(x + capBreite, zy, breite - capBreite - 8, zh);
      // Shortened with the bold metrics because the value is drawn in bold; the normal font would
      // measure it too narrow.
      painter->drawText(feld, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(fett).elidedText(wert, Qt::ElideRight, feld.width()));
      continue;
    }
    const int x = links + f.Spalte * spaltenBreite;
    const int zy = figurenOben + f.Zeile * zh;
    painter->setFont(option.font);
    painter->setPen(beschriftung);
    painter->drawText(QRect(x, zy, spaltenBreite / 2, zh), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter->setPen(text);
    // Caption and value share the column half and half, with 16 pixels kept free so that a
    // right-aligned value does not touch the next caption.
    painter->drawText(QRect(x + spaltenBreite / 2, zy, spaltenBreite / 2 - 16, zh), Qt::AlignRight | Qt::AlignVCenter,
                      wert);
  }
  // the import's notes on the last line
  painter->setFont(option.font);
  painter->setPen(QColor(160, 80, 0));
  // The deepest figure is in row 7, so the note goes where row 8 would be.
  const QRect notiz(links, figurenOben + 8 * zh + 2, r.width() - 16, zh);
  painter->drawText(notiz, Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(ETransferPanelText(z, QStringLiteral("ImportNotiz")), Qt::ElideRight, notiz.width()));
  painter->restore();
}

// Must cover what paint() uses. With a line height of 16 the figures start at 4 + 18 + 32 + 6 =
// 60, the note at 60 + 128 + 2 = 190, and it ends at 206; 12 * 16 + 16 = 208 leaves two pixels.
// PanelHoehe is only the lower limit for small fonts.
QSize TeTransferDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
  const int zh = QFontMetrics(option.font).height() + 1;
  return {PanelBreite, std::max(PanelHoehe, 12 * zh + 16)};
}

// ---- the window ----------------------------------------------------------------------------------

const QString TeTransferForm::kCaption = QStringLiteral("e-Transfer");
const QString TeTransferForm::kStapelCaption = QStringLiteral("eTransfer - Stapelanzeige");

TeTransferForm::TeTransferForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ETransferForm>())
{
  setObjectName(QStringLiteral("eTransferForm"));
  // Closing the window deletes it, and with it the children created with this as parent, such as
  // the model, the delegate and the dialogs.
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->setupUi(this);
  setWindowTitle(kCaption);
  ScriptButton()->hide();
  fModel = new TnoxRecordListModel(QStringLiteral("AbrechnungID"), this);
  fListe = new TnoxRecordListCursor(*fUi->AbrechnungGrid, *fModel, this);
  fUi->AbrechnungGrid->setItemDelegate(new TeTransferDelegate(this));
  // A view gets its selection model together with its model, so this connection has to come after
  // the model is set. Moves made while fOeffnet is set are ignored, because ListeOeffnen and
  // Positionieren report the final row themselves, once.
  connect(fUi->AbrechnungGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!fOeffnet)
      RowChanged();
  });
  BuildActions();
  // Without noxGlobals the user counts as neither administrator nor demo user, and the restricted
  // buttons stay hidden.
  const bool admin = noxGlobals && noxGlobals->UserIsAdmin();
  const bool demo = noxGlobals && noxGlobals->ZRDemo();
  for (TnoxAction* action : {BearbeitenAction, XMLAnzeigenAction, DateiAnzeigenAction, SpeichereDateiAction})
    action->setVisible(admin);
  fUi->TheaterabrechnungGroupBox->setVisible(admin);
  for (TnoxAction* action : {ZweiAbrechnungenAction, TheaterEntfernenAction, FilmEntfernenAction})
    action->setVisible(demo);
  fUi->TestdatenGroupBox->setVisible(demo);
  // the column of buttons scrolls when the work area is low, never sideways
  fUi->AktionenScrollArea->setFixedWidth(fUi->AktionenPanel->sizeHint().width()
                                         + fUi->AktionenScrollArea->verticalScrollBar()->sizeHint().width());
  InitBasisForm();
  // Sets the first state of the buttons, which only works once BuildActions has created every
  // action used there.
  UpdateActions();
}

// Defined here and not in the header, because the unique_ptr can delete Ui::ETransferForm only
// where that type is complete.
TeTransferForm::~TeTransferForm() = default;

void TeTransferForm::BuildActions()
{
  // Stores the new action in the member passed by reference and ties it to its button, its execute
  // method and UpdateActions, so one line per command is enough.
  const auto neu = [this](TnoxAction*& action, const char* name, const char* caption, QAbstractButton* button,
                          void (TeTransferForm::*ausfuehren)()) {
    action = ButtonAction(this, name, caption, button, ausfuehren, &TeTransferForm::UpdateActions);
  };
  Ui::ETransferForm& ui = *fUi;
  neu(FilterAction, "FilterAction", "Filter", ui.FilterButton, &TeTransferForm::FilterActionExecute);
  neu(TBAction, "TBAction", "TB", ui.TBButton, &TeTransferForm::TBActionExecute);
  neu(ImportAction, "ImportAction", "Import", ui.ImportButton, &TeTransferForm::ImportActionExecute);
  neu(EinsatzAnzeigenAction, "EinsatzAnzeigenAction", "Einsatz anzeigen", ui.EinsatzAnzeigenButton,
      &TeTransferForm::EinsatzAnzeigenActionExecute);
  neu(ZuweisenAction, "ZuweisenAction", "Zuweisen", ui.ZuweisenButton, &TeTransferForm::ZuweisenActionExecute);
  neu(EntfernenAction, "EntfernenAction", "Entfernen", ui.EntfernenButton, &TeTransferForm::EntfernenActionExecute);
  neu(ErneutUeberpruefenAction, "ErneutUeberpruefenAction", "Erneut überprüfen", ui.ErneutUeberpruefenButton,
      &TeTransferForm::ErneutUeberpruefenActionExecute);
  neu(StapelAction, "StapelAction", "Öffnen", ui.StapelButton, &TeTransferForm::StapelActionExecute);
  neu(BearbeitenAction, "BearbeitenAction", "Bearbeiten", ui.BearbeitenButton,
      &TeTransferForm::BearbeitenActionExecute);
  neu(XMLAnzeigenAction, "XMLAnzeigenAction", "XML anzeigen", ui.XMLAnzeigenButton,
      &TeTransferForm::XMLAnzeigenActionExecute);
  neu(DateiAnzeigenAction, "DateiAnzeigenAction", "Datei anzeigen", ui.DateiAnzeigenButton,
      &TeTransferForm::DateiAnzeigenActionExecute);
  neu(SpeichereDateiAction, "SpeichereDateiAction", "Speichere Datei", ui.SpeichereDateiButton,
      &TeTransferForm::SpeichereDateiActionExecute);
  neu(ZweiAbrechnungenAction, "ZweiAbrechnungenAction", "Erzeuge zwei Abrechnungen in einem Haus",
      ui.ZweiAbrechnungenButton, &TeTransferForm::ZweiAbrechnungenActionExecute);
  neu(TheaterEntfernenAction, "TheaterEntfernenAction", "Entferne Theater/Haus aus Abrechnung",
      ui.TheaterEntfernenButton, &TeTransferForm::TheaterEntfernenActionExecute);
  neu(FilmEntfernenAction, "FilmEntfernenAction", "Entferne Film aus Abrechnung", ui.FilmEntfernenButton,
      &TeTransferForm::FilmEntfernenActionExecute);
}

// Callers treat a result below 1 as "no current statement" and do nothing.
int TeTransferForm::AbrechnungID() const
{
  return FeldZahl(AktuelleZeile(), "AbrechnungID");
}

// Finds the label by its object name, so panel 2 is StatusPanel2; a number without a label gives
// an empty text.
QString TeTransferForm::StatusText(int panel) const
{
  const auto* label = findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
  return label ? label->text() : QString();
}

// Derives the state of the buttons from the current row, the batch view and the engagement window.
// It changes one thing besides the buttons: the permission to assign falls when that window is not
// open.
void TeTransferForm::UpdateActions()
{
  const QSqlRecord zeile = AktuelleZeile();
  const bool zeileDa = !zeile.isEmpty();
  const bool stapel = fStapelAnzeigeAktiv;
  const int einsatzID = FeldZahl(zeile, "EinsatzID");
  const auto& fenster = ETransferServices().EinsatzFenster;
  const bool einsatzFensterOffen = fenster && fenster(false);
  if (!einsatzFensterOffen)
    fZuweisenErlaubt = false;
  for (TnoxAction* action : {FilterAction, TBAction, ImportAction})
    action->SetEnabled(!stapel);
  EinsatzAnzeigenAction->SetEnabled(!stapel && zeileDa);
  // Assigning needs all of these at once: the normal list, a row, an open engagement window, a
  // match found by "Einsatz anzeigen" for this row, and a statement that has no engagement yet.
  ZuweisenAction->SetEnabled(!stapel && zeileDa && einsatzFensterOffen && fZuweisenErlaubt && einsatzID < 1);
  EntfernenAction->SetEnabled(!stapel && einsatzID > 0);
  // In the batch view this button is the way back, so it stays enabled on any row; in the normal
  // list it works on a batch master only.
  StapelAction->SetEnabled(stapel || FeldZahl(zeile, "IstStapelMaster") != 0);
  StapelAction->setText(stapel ? QStringLiteral("Schließen") : QStringLiteral("Öffnen"));
  BearbeitenAction->SetEnabled(!stapel && zeileDa && einsatzID < 1);
  // These only look at the row or belong to the demo buttons, so they stay usable in the batch
  // view.
  for (TnoxAction* action :
       {XMLAnzeigenAction, DateiAnzeigenAction, ZweiAbrechnungenAction, TheaterEntfernenAction, FilmEntfernenAction})
    action->SetEnabled(zeileDa);
}

// ---- showing -------------------------------------------------------------------------------------

void TeTransferForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Only the first showing places the window; later ones leave it where the user put it.
  if (fShown)
    return;
  fShown = true;
  // Inside an MDI area the frame around this form is its parent, so the frame has to be moved and
  // not the form.
  if (auto* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
    frame->move(10, 10);
}

void TeTransferForm::wheelEvent(QWheelEvent* event)
{
  fListe->Rad(event);
}

// ---- the list ------------------------------------------------------------------------------------

bool TeTransferForm::ListeOeffnen(const QString& sql, int abrechnungID)
{
  // Keeps the selection changes caused by loading away from RowChanged until the row wanted by the
  // caller is current.
  fOeffnet = true;
  const bool ok = RunStep([&] { fModel->Open(*noxGlobals, sql); });
  fOeffnet = false;
  if (!ok)
    return false;
  // Remembered only after success, so a failed query leaves the last working one for
  // ErneutUeberpruefenActionExecute and the assignment steps to repeat.
  fListSQL = sql;
  Positionieren(abrechnungID);
  return true;
}

// Builds the query anew from fSQLWhere in booking order, where reopening fListSQL would repeat
// whatever was shown last, including a batch.
bool TeTransferForm::ListeNeuLesen(int abrechnungID)
{
  return ListeOeffnen(kAbrechnungSelect + fSQLWhere + kBuchungsOrdnung, abrechnungID);
}

void TeTransferForm::Positionieren(int abrechnungID)
{
  fOeffnet = true;
  fListe->GeheZu(abrechnungID);
  fOeffnet = false;
  // Called directly because the selection signal was held back, and because after a reload the
  // current row can hold another statement without any signal.
  RowChanged();
}

// Rereads one statement through the same view as the list. If it no longer exists, the query
// returns nothing and the row stays as it was.
void TeTransferForm::ZeileNeuLesen(int abrechnungID)
{
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(kAbrechnungSelect + QStringLiteral("WHERE AbrechnungID = ?"), {abrechnungID});
    if (query.next())
      fModel->Update(query.record());
  });
}

// Rereads the rows on screen instead of the whole list, which keeps the rows and their order. With
// rows 3 to 5 visible and row 9 current, it reads 3, 4, 5 and 9.
void TeTransferForm::SichtbareZeilenAktualisieren()
{
  const int aktuell = CurrentRow();
  QListView* grid = fUi->AbrechnungGrid;
  const QRect sichtbar = grid->viewport()->rect();
  // Probes a few pixels inside the viewport; indexAt returns row -1 where no item lies.
  int erste = grid->indexAt(sichtbar.topLeft() + QPoint(4, 4)).row();
  int letzte = grid->indexAt(QPoint(4, sichtbar.bottom() - 4)).row();
  if (erste < 0)
    erste = std::max(aktuell, 0);
  // A list that ends above the lower edge has no item there, so the last row is taken.
  if (letzte < 0)
    letzte = fModel->Count() - 1;
  for (int row = erste; row <= letzte && row < fModel->Count(); ++row)
    ZeileNeuLesen(fModel->Key(row));
  // The status panels and buttons depend on the current row, so it is refreshed even when scrolled
  // out of view.
  if (aktuell >= 0 && (aktuell < erste || aktuell > letzte))
    ZeileNeuLesen(fModel->Key(aktuell));
  // Called one by one and not through RowChanged, which would also withdraw the permission to
  // assign.
  StatusAnzeigen();
  UpdateActions();
}

void TeTransferForm::RowChanged()
{
  // The match found by "Einsatz anzeigen" belonged to the previous row and must not be used for
  // this one.
  fZuweisenErlaubt = false;
  StatusAnzeigen();
  UpdateActions();
}

void TeTransferForm::StatusAnzeigen()
{
  // the statement's row carries its file's sender, time stamp and source (qryTheaterAbrechnung):
  // a move, one per wheel notch, needs no query of its own
  const QSqlRecord zeile = AktuelleZeile();
  // A statement without a file clears both panels, so nothing remains from the row before.
  const bool mitDatei = FeldZahl(zeile, "eTransferDateiID") > 0;
  fUi->StatusPanel2->setText(mitDatei ? zeile.value(QStringLiteral("Sender")).toString() + QLatin1Char(' ')
                                            + zeile.value(QStringLiteral("DateiZeitstempel"))
                                                  .toDateTime()
                                                  .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                      : QString());
  fUi->StatusPanel4->setText(mitDatei ? zeile.value(QStringLiteral("Importquelle")).toString() : QString());
}

// ---- searching -----------------------------------------------------------------------------------

TeTransferFilterForm& TeTransferForm::FilterForm()
{
  // Created on first use and then kept; the window is its parent and deletes it.
  if (!fFilterForm)
    fFilterForm = new TeTransferFilterForm(this);
  return *fFilterForm;
}

void TeTransferForm::FilterActionExecute()
{
  TeTransferFilterForm* dialog = nullptr;
  if (!RunStep([&] { dialog = &FilterForm(); }))
    return;
  // A handler set in FilterDialogZeigen takes the place of the modal dialog and decides whether
  // the filter is applied.
  const bool ok = FilterDialogZeigen ? FilterDialogZeigen(*dialog) : dialog->exec() == QDialog::Accepted;
  if (ok)
    FilterAnwenden(dialog->GetSQLWhere());
  fUi->AbrechnungGrid->setFocus();
}

// Lists the filtered statements, then has them checked again, which opens the list a second time
// so that it shows the results of the check. If the first query fails, the check is skipped.
void TeTransferForm::FilterAnwenden(const QString& dialogWhere)
{
  fSQLWhere = dialogWhere + kNurFreieAktive;
  if (!ListeNeuLesen(0))
    return;
  ErneutUeberpruefenActionExecute();
}

void TeTransferForm::TBActionExecute()
{
  TBSucheMitMehrerenNummern([this](TTBSuchenDialog& dialog, int result) { TBSucheAnwenden(dialog, result); });
  fUi->AbrechnungGrid->setFocus();
}

namespace {

// The condition on statements of one search entry: a booking number (week and year where given),
// the engagement a statement is assigned to, or the engagement an invoice number belongs to
// (statements carry the cinema's own invoice numbers only). Numbers only, read by the dialog.
QString TBSuchBedingung(const TTBNrEingabe& eingabe)
{
  const auto nummer = [](int n) { return QString::number(n); };
  // The first positive number decides: booking number, then engagement, then invoice. Booking
  // number 12 with week 5 and no year gives "TBNr = 12 AND TBWoche = 5".
  if (eingabe.TBNr > 0) {
    QString bedingung = QStringLiteral("TBNr = ") + nummer(eingabe.TBNr);
    if (eingabe.TBWoche > 0)
      bedingung += QStringLiteral(" AND TBWoche = ") + nummer(eingabe.TBWoche);
    if (eingabe.TBJahr > 0)
      bedingung += QStringLiteral(" AND TBJahr = ") + nummer(eingabe.TBJahr);
    return bedingung;
  }
  if (eingabe.EinsatzID > 0)
    return QStringLiteral("EinsatzID = ") + nummer(eingabe.EinsatzID);
  // The inner EinsatzID > 0 keeps 0 out of the set, which would otherwise match statements that
  // have no engagement.
  if (eingabe.ReNr > 0)
    return QStringLiteral("EinsatzID IN (SELECT EinsatzID FROM Einsatz WHERE Rechnungsnummer = ") + nummer(eingabe.ReNr)
           + QStringLiteral(" AND EinsatzID > 0)");
  return QString();
}

} // namespace

// Returns true only if there was something to search for and the list could be opened. A multiple
// search joins its entries with OR.
bool TeTransferForm::TBSucheAnwenden(const TTBSuchenDialog& dialog, int modalResult)
{
  QStringList teile;
  if (modalResult == kTBSuchenAlle) {
    for (const QString& text : dialog.MultiZeilen()) {
      // A fresh entry for each line, so no number is carried over from the line before; lines
      // without a usable number add no condition.
      TTBNrEingabe eingabe;
      TBNrEingabeLesen(text, eingabe);
      if (const QString teil = TBSuchBedingung(eingabe); !teil.isEmpty())
        teile << QLatin1Char('(') + teil + QLatin1Char(')');
    }
  } else if (const QString teil = TBSuchBedingung(dialog.Ergebnis()); !teil.isEmpty()) {
    teile << QLatin1Char('(') + teil + QLatin1Char(')');
  }
  // nothing to search for: the list stays as it is
  if (teile.isEmpty())
    return false;
  // The brackets around the OR parts are needed because AND binds tighter; without them the batch
  // condition would apply to the last entry only. Unlike the filter, this search does not ask for
  // Aktiv = 1, so it finds inactive statements too.
  fSQLWhere =
      QStringLiteral(" WHERE (") + teile.join(QStringLiteral(" OR ")) + QStringLiteral(") AND StapelmasterID = 0 ");
  return ListeOeffnen(kAbrechnungSelect + fSQLWhere, 0);
}

void TeTransferForm::ImportActionExecute()
{
  std::optional<QDateTime> zeitstempel;
  // Stops both when the step failed and when the import came back without a time stamp; the list
  // then stays unchanged.
  if (!RunStep([&] { zeitstempel = ETransferImportStarten(this); }) || !zeitstempel)
    return;
  ImportAnzeigen(*zeitstempel);
}

// Finds the statements of one import by its exact time stamp and keeps that condition in fSQLWhere
// for later rereads and checks.
void TeTransferForm::ImportAnzeigen(const QDateTime& zeitstempel)
{
  fSQLWhere = QStringLiteral(" WHERE ImportZeitstempel = ") + SQLDateTime(zeitstempel) + kNurFreieAktive;
  ListeOeffnen(QStringLiteral("SELECT * FROM qrytheaterabrechnung ") + fSQLWhere + QStringLiteral(" ORDER BY TBNr"), 0);
}

// ---- assignment ----------------------------------------------------------------------------------

void TeTransferForm::EinsatzFensterBeobachten(QWidget* fenster)
{
  // The same window is connected only once, however often "Einsatz anzeigen" is used.
  if (!fenster || fenster == fBeobachtetesEinsatzFenster)
    return;
  fBeobachtetesEinsatzFenster = fenster;
  // closing the engagement window withdraws the permission "Einsatz anzeigen" gave
  connect(fenster, &QObject::destroyed, this, [this] {
    fZuweisenErlaubt = false;
    UpdateActions();
  });
}

void TeTransferForm::EinsatzAbrechnungAktualisieren()
{
  // The service is optional; without it there is no engagement display to refresh.
  if (const auto& aktualisieren = ETransferServices().AbrechnungAktualisieren)
    RunStep(aktualisieren);
}

// Shows the engagement that fits the current statement and, if one is found, allows it to be
// assigned. Both services must be set, otherwise the user only gets a message.
void TeTransferForm::EinsatzAnzeigenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty())
    return;
  const TeTransferServices& services = ETransferServices();
  if (!services.EinsatzFenster || !services.FilterAusETransferModul) {
    ETransferFunktionNichtVerfuegbar();
    return;
  }
  bool gefunden = false;
  RunStep([&] {
    EinsatzFensterBeobachten(services.EinsatzFenster(true));
    const int einsatzID = FeldZahl(zeile, "EinsatzID");
    // An existing assignment comes before the suggestion: EinsatzID 0 with PotentielleEinsatzID 77
    // looks for 77. Film, cinema and week are passed along in both cases.
    gefunden = services.FilterAusETransferModul(einsatzID >= 1 ? einsatzID : FeldZahl(zeile, "PotentielleEinsatzID"),
                                                FeldZahl(zeile, "FilmID"), FeldZahl(zeile, "TheaterID"),
                                                zeile.value(QStringLiteral("Spielwoche")).toDate());
    if (gefunden)
      services.EinsatzFenster(true);
  });
  // RowChanged and the closing of the engagement window take this permission back.
  if (gefunden)
    fZuweisenErlaubt = true;
  else
    noxFormServices().ShowMessage(kKeinEinsatz);
}

void TeTransferForm::ZuweisenActionExecute()
{
  const int abrechnungID = AbrechnungID();
  const TeTransferServices& services = ETransferServices();
  if (!services.EinsatzID || !services.EinsatzSQLWhere) {
    ETransferFunktionNichtVerfuegbar();
    return;
  }
  // The target is whatever engagement the other window reports at this moment, not the one that
  // "Einsatz anzeigen" found.
  const int ziel = services.EinsatzID();
  if (abrechnungID <= 0 || ziel <= 0)
    return;
  TeTransferZuweisenErgebnis ergebnis;
  RunStep([&] { ergebnis = ETransferZuweisen(*noxGlobals, abrechnungID, ziel, services.EinsatzSQLWhere(), this); });
  // A batch changes which statements the list contains, because members carry a StapelmasterID and
  // the searches ask for 0. The query is therefore run again, with the master as current row; a
  // single assignment only changes values in existing rows.
  if (ergebnis.Art == TeTransferZuweisung::Stapel)
    ListeOeffnen(fListSQL, ergebnis.MasterID);
  else if (ergebnis.Art == TeTransferZuweisung::Zugewiesen)
    SichtbareZeilenAktualisieren();
  EinsatzAbrechnungAktualisieren();
}

void TeTransferForm::EntfernenActionExecute()
{
  // A copy taken before the removal, so the check for a batch master further down still sees the
  // old state.
  const QSqlRecord zeile = AktuelleZeile();
  const int abrechnungID = FeldZahl(zeile, "AbrechnungID");
  if (abrechnungID <= 0)
    return;
  int ersterFreier = 0;
  RunStep([&] { ersterFreier = ETransferZuweisungEntfernen(*noxGlobals, abrechnungID); });
  // a dissolved batch: its members come back in the list, the first of them current
  if (FeldZahl(zeile, "IstStapelMaster") != 0)
    ListeOeffnen(fListSQL, ersterFreier);
  else
    SichtbareZeilenAktualisieren();
  EinsatzAbrechnungAktualisieren();
}

void TeTransferForm::ErneutUeberpruefenActionExecute()
{
  const int aktuell = AbrechnungID();
  // The check covers the last search condition, while the list is reopened with its own query.
  // Started from the batch view, it therefore leaves the batch on display.
  RunStep([&] { ETransferErneutUeberpruefen(*noxGlobals, fSQLWhere); });
  // Before the first search there is no query to repeat.
  if (!fListSQL.isEmpty())
    ListeOeffnen(fListSQL, aktuell);
}

// ---- the batch view ------------------------------------------------------------------------------

void TeTransferForm::StapelActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  // The same button closes the batch view. The master is the current row itself or the one its
  // StapelmasterID names, so closing from any member returns to the right place in the list.
  if (fStapelAnzeigeAktiv) {
    const int master =
        FeldZahl(zeile, "IstStapelMaster") != 0 ? FeldZahl(zeile, "AbrechnungID") : FeldZahl(zeile, "StapelmasterID");
    // Cleared before the reload, because the reload ends in UpdateActions, which reads this flag.
    fStapelAnzeigeAktiv = false;
    setWindowTitle(QStringLiteral("eTransfer"));
    // Opening a batch never touches fSQLWhere, so this brings back the earlier search.
    ListeNeuLesen(master);
    return;
  }
  if (FeldZahl(zeile, "IstStapelMaster") == 0)
    return;
  // the master by its own key, so that a master that lost its engagement never lists every
  // unassigned statement
  const QString master = QString::number(FeldZahl(zeile, "AbrechnungID"));
  // The master comes first, then the members by descending engagement. If the query fails, neither
  // flag nor title changes and the normal list remains.
  if (!ListeOeffnen(kAbrechnungSelect + QStringLiteral(" WHERE AbrechnungID = ") + master
                        + QStringLiteral(" OR StapelmasterID = ") + master
                        + QStringLiteral(" ORDER BY IstStapelMaster DESC, EinsatzID DESC, AbrechnungID"),
                    FeldZahl(zeile, "AbrechnungID")))
    return;
  fStapelAnzeigeAktiv = true;
  setWindowTitle(kStapelCaption);
}

// ---- the statement -------------------------------------------------------------------------------

TTheaterabrechnungDatenForm& TeTransferForm::DatenForm()
{
  // Created on first use and owned by the window, like the filter dialog.
  if (!fDatenForm)
    fDatenForm = new TTheaterabrechnungDatenForm(this);
  return *fDatenForm;
}

void TeTransferForm::BearbeitenActionExecute()
{
  const int abrechnungID = AbrechnungID();
  if (abrechnungID <= 0)
    return;
  RunStep([&] {
    // ShowMe gets a copy, so the ID needed for rereading the row cannot change.
    int id = abrechnungID;
    DatenForm().ShowMe(id, bmBearbeitung, QString(), -1);
  });
  // Runs whatever the outcome of the dialog, so the row shows what the database now holds.
  ZeileNeuLesen(abrechnungID);
  StatusAnzeigen();
}

// Reduces an import source to its bare file name, whichever slash it uses: both "C:\import\a.xml"
// and "import/a.xml" give "a.xml". A path ending in a slash gives an empty name, which callers
// treat as no file.
QString ETransferDateiname(const QString& importQuelle)
{
  // a name written on Windows keeps its folders behind backslashes
  QString name = importQuelle.trimmed();
  // Without any slash lastIndexOf returns -1, and the + 1 makes mid() keep the whole text.
  name = name.mid(name.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1).trimmed();
  // These two name folders, not files, and could not be written to.
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return QString();
  return name;
}

// Writes the bytes, replacing an existing file of that name, and opens the result. A short write
// counts as a failure just like a file that cannot be opened.
void TeTransferForm::DateiOeffnen(const QString& datei, const QByteArray& daten)
{
  QFile file(datei);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(daten) != daten.size()) {
    noxFormServices().ShowMessage(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                      .arg(QDir::toNativeSeparators(datei), file.errorString()));
    return;
  }
  // Closing flushes the data, so the program that opens the document finds the complete file.
  file.close();
  OpenDocument(datei);
}

void TeTransferForm::XMLAnzeigenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty())
    return;
  const QString datei = NewTempFileName() + QStringLiteral(".txt");
  // The folder of the temporary name is created first, since opening a file for writing does not
  // create folders.
  QDir().mkpath(QFileInfo(datei).absolutePath());
  DateiOeffnen(datei, zeile.value(QStringLiteral("rawxml")).toString().toUtf8());
}

void TeTransferForm::DateiAnzeigenActionExecute()
{
  const int dateiID = FeldZahl(AktuelleZeile(), "eTransferDateiID");
  if (dateiID <= 0)
    return;
  QString name;
  QByteArray daten;
  if (!RunStep([&] {
        QSqlQuery query = noxGlobals->Run(
            QStringLiteral("SELECT eTransferDateiID, ImportQuelle, Datei, Meldungen FROM eTransferDatei "
                           "WHERE eTransferDateiID = ?"),
            {dateiID});
        if (query.next()) {
          name = ETransferDateiname(query.value(1).toString());
          daten = query.value(2).toByteArray();
        }
      }))
    return;
  // An empty name means that either no file row was found or its source holds no usable file name.
  if (name.isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Zu dieser Abrechnung ist keine Datei gespeichert."));
    return;
  }
  // A subfolder of its own under the user's temporary folder; showing the same file again
  // overwrites the earlier copy.
  const QDir ordner(QDir(GetUserTempFolder()).filePath(QStringLiteral("eTransfer")));
  if (!QDir().mkpath(ordner.path())) {
    noxFormServices().ShowMessage(
        QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(ordner.path())));
    return;
  }
  DateiOeffnen(ordner.filePath(name), daten);
}

void TeTransferForm::SpeichereDateiActionExecute()
{
  // A handler in OrdnerWaehlen replaces the folder dialog; an empty result means that no folder
  // was chosen and nothing is written.
  const QString ordner =
      OrdnerWaehlen ? OrdnerWaehlen(this) : QFileDialog::getExistingDirectory(this, QStringLiteral("Speichere Datei"));
  if (!ordner.isEmpty())
    DateienSpeichern(ordner);
}

// Exports the files of the whole table, not just those of the listed statements. Returns true only
// if the query and all attempted writes succeeded; skipped rows do not count as errors.
bool TeTransferForm::DateienSpeichern(const QString& ordner)
{
  const QDir ziel(ordner);
  QString fehler;
  const bool ok = RunStep([&] {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT eTransferDateiID, ImportQuelle, Datei FROM eTransferDatei ORDER BY eTransferDateiID"));
    // The first write error ends the loop, so the user gets one message and not one per file.
    while (query.next() && fehler.isEmpty()) {
      const QString name = ETransferDateiname(query.value(1).toString());
      // Rows without a usable name or with null content are skipped, while content that is empty
      // but not null still produces an empty file.
      if (name.isEmpty() || query.isNull(2))
        continue;
      const QByteArray daten = query.value(2).toByteArray();
      QFile file(ziel.filePath(name));
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(daten) != daten.size())
        fehler = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                     .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    }
  });
  // Shown after the step has ended, so the message box does not hold up the running query.
  if (!fehler.isEmpty())
    noxFormServices().ShowMessage(fehler);
  return ok && fehler.isEmpty();
}

// ---- the demo database's test buttons ------------------------------------------------------------

void TeTransferForm::ZweiAbrechnungenActionExecute()
{
  const int row = CurrentRow();
  // The next row serves as the source, so the last row of the list has nothing to copy from.
  if (row < 0 || row + 1 >= fModel->Count())
    return;
  RunStep([&] {
    // The first parameter is the current statement, which is changed, the second the one below it,
    // which supplies booking number, house, cinema, film and rate. Afterwards both belong to the
    // same house.
    ExecSQLCommand(QStringLiteral("UPDATE Abrechnung a SET TB = b.TB, TBNr = b.TBNr, TBWoche = b.TBWoche, TBJahr = "
                                  "b.TBJahr, PotentielleEinsatzID = a.PotentielleEinsatzID, HausID = b.HausID, "
                                  "TheaterID = b.TheaterID, FilmID = b.FilmID, LMSatz = b.LMSatz FROM Abrechnung b "
                                  "WHERE a.AbrechnungID = ? AND b.AbrechnungID = ?"),
                   {fModel->Key(row), fModel->Key(row + 1)});
  });
  SichtbareZeilenAktualisieren();
}

void TeTransferForm::TheaterEntfernenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty())
    return;
  // bounded(999) yields 0 to 998, so the number lies between 9000 and 9998.
  const int nummer = 9000 + int(QRandomGenerator::global()->bounded(999));
  RunStep([&] {
    ETransferTheaterEntfernen(*noxGlobals, FeldZahl(zeile, "AbrechnungID"), FeldZahl(zeile, "TheaterID"), nummer);
  });
  SichtbareZeilenAktualisieren();
}

void TeTransferForm::FilmEntfernenActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  if (zeile.isEmpty())
    return;
  // Film and statement come from the copied row, so both IDs belong together even if the current
  // row changes.
  const int filmID = FeldZahl(zeile, "FilmID");
  RunStep([&] { ETransferFilmEntfernen(*noxGlobals, FeldZahl(zeile, "AbrechnungID"), filmID); });
  SichtbareZeilenAktualisieren();
}
