/*
 * Shows bank-statement lines of umsatz as three-row panels and creates or deletes the payment
 * receipts belonging to them. Import, demo reset and filter lead to OpenUmsatzList with a WHERE
 * text; it remembers the text, has the session table built for the value dates found and loads the
 * list joined to that table. After a receipt action NeuLesen repeats the same query, so panels and
 * buttons follow the database and not what the window expects. The receipt calls run inside
 * RunStep, and its bool decides whether their result is reported.
 */
#include "payments/statements/KontoauszugFormUnit.h"

#include "payments/engine/KontoauszugUnit.h"
#include "payments/engine/KontoauszugZEUnit.h"
#include "payments/statements/KontoauszugFilterFormUnit.h"
#include "payments/statements/KontoauszugServices.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxAskDefaultNo.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_KontoauszugForm.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListView>

namespace {

QString DatumText(const QSqlRecord& zeile, const char* feld)
{
  return zeile.value(QLatin1String(feld)).toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The column comes from kListSQL, not from umsatz: 1 when the line's value date has a row in the
// session table, otherwise 0. The lock therefore covers all lines of a day.
bool Gesperrt(const QSqlRecord& zeile)
{
  return zeile.value(QStringLiteral("Gesperrt")).toInt() == 1;
}

// A NULL converts to 0, so 0 means no receipt and values from 1 on mean there is one.
int ZahlungseingangID(const QSqlRecord& zeile)
{
  return zeile.value(QStringLiteral("ZahlungseingangID")).toInt();
}

// A literal of a time stamp the program holds, with its milliseconds, as Umsatz.Zeitstempel stores it.
QString ZeitstempelLiteral(const QDateTime& zeit)
{
  // zzz pads to three digits: 7 ms becomes .007. Without the milliseconds the equality test in
  // ImportDatei would miss the imported lines.
  return QStringLiteral("TIMESTAMP '") + zeit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('\'');
}

} // namespace

QString KontoauszugStatus(const QSqlRecord& zeile)
{
  // The receipt is tested first, so a line that is both received and locked shows the tick.
  if (ZahlungseingangID(zeile) >= 1)
    return QStringLiteral("✓");
  return Gesperrt(zeile) ? QStringLiteral("✗") : QString();
}

// ---- the panel ------------------------------------------------------------------------------------

QSize TKontoauszugDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
  const QFontMetrics fm(option.font);
  // Three text rows of the height used in paint plus 14 for margins: a font height of 16 gives 3 *
  // 18 + 14 = 68. A further row in paint needs a change here too.
  return {600, 3 * (fm.height() + 2) + 14};
}

void TKontoauszugDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  QRect r;
  // Without a record there is nothing to draw, and this exit skips the restore at the end. That
  // restore has no save in this method; it relies on the one made in PanelBeginnen.
  const QSqlRecord* datensatz = PanelBeginnen(*painter, option, index, r);
  if (!datensatz)
    return;
  const QSqlRecord& z = *datensatz;

  const QColor farbe = Gesperrt(z) ? QColor(128, 128, 128) : QColor(Qt::black);
  painter->setPen(farbe);
  const QFontMetrics fm(option.font);
  const int zh = fm.height() + 2;
  const QRect innen = r.adjusted(8, 5, -8, -5);
  QFont fett = option.font;
  fett.setBold(true);

  // booking and value date, the status, the amount
  QRect zeile(innen.left(), innen.top(), innen.width(), zh);
  const QString daten =
      QStringLiteral("Buchung %1    Valuta %2").arg(DatumText(z, "Buchungsdatum"), DatumText(z, "ValutaDatum"));
  painter->drawText(zeile, Qt::AlignLeft | Qt::AlignVCenter, daten);
  painter->setFont(fett);
  // The status starts 24 pixels after the dates. Their width is measured with fm, the normal font
  // they were drawn in, although the painter is already set to bold.
  painter->drawText(zeile.adjusted(fm.horizontalAdvance(daten) + 24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    KontoauszugStatus(z));
  const QString betrag =
      ZahlText(TnoxBetrag::FromVariant(z.value(QStringLiteral("Betrag"))).ToDezimal(), QStringLiteral("0.00"));
  painter->drawText(zeile, Qt::AlignRight | Qt::AlignVCenter, betrag);
  painter->setFont(option.font);

  // the purpose on one line
  zeile.translate(0, zh);
  // simplified() turns line breaks and runs of blanks into single blanks, which keeps a multi-line
  // purpose on its one row before it is cut to the width.
  painter->drawText(zeile, Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(FeldText(z, "Verwendungszweck").simplified(), Qt::ElideRight, zeile.width()));

  // who paid, from which bank and account
  zeile.translate(0, zh);
  QStringList teile{FeldText(z, "Kontoinhaber"), FeldText(z, "Bankkennung"), FeldText(z, "Kontonummer")};
  // Empty parts go before the join, so a line without bank code reads "holder · account" and not
  // with two separators in a row.
  teile.removeAll(QString());
  const QString wer = teile.join(QStringLiteral("   ·   "));
  painter->drawText(zeile, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(wer, Qt::ElideRight, zeile.width()));
  painter->restore();
}

// ---- the window -----------------------------------------------------------------------------------

const QString TKontoauszugForm::kCaption = QStringLiteral("Kontoauszug");
// #Umsatz of the window is the session table tmp_Umsatz
const QString TKontoauszugForm::kListSQL =
    QStringLiteral(" select  Umsatz.*, case when tmp_umsatz.belegdatum IS NULL then  0  else  1  end as gesperrt  "
                   "from umsatz LEFT JOIN tmp_Umsatz ON umsatz.ValutaDatum = tmp_umsatz.Belegdatum ");
const QString TKontoauszugForm::kPfad = QStringLiteral("KontoImport");
const QString TKontoauszugForm::kDateiFilter =
    QStringLiteral("MT940 (*.txt *.sta);;Camt053 (.xml) (*.xml);;Camt053 (in zip-Archiv) (*.zip);;Alle Dateien (*)");
const QString TKontoauszugForm::kUebernommen =
    QStringLiteral("Der Umsatz wurde inzwischen an einem anderen Arbeitsplatz übernommen.");
const QString TKontoauszugForm::kGesperrt =
    QStringLiteral("Der Umsatz ist inzwischen gesperrt: an seinem Valutadatum wurde an einem anderen Arbeitsplatz eine "
                   "Zahlung oder ein Zahlungseingang ohne Umsatz erfasst. Es wurde kein Zahlungseingang erzeugt.");
const QString TKontoauszugForm::kDemoFrage =
    QStringLiteral("Demodatenbank: Die Beispielzahlungen werden zurückgesetzt, die Datei wird nicht eingelesen. "
                   "Fortfahren?");
const QString TKontoauszugForm::kZahlungenVorhanden =
    QStringLiteral("Der Zahlungseingang konnte nicht gelöscht werden, da bereits Zahlungen davon abgezogen wurden.");

TKontoauszugForm::TKontoauszugForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::KontoauszugForm>())
{
  setObjectName(QStringLiteral("KontoauszugForm"));
  fUi->setupUi(this);
  setWindowTitle(kCaption);
  ScriptButton()->hide();
  HandbuchHilfeknopf(this);

  fModel = new TnoxRecordListModel(QStringLiteral("UmsatzID"), this);
  fListe = new TnoxRecordListCursor(*fUi->ControlGrid, *fModel, this);
  fUi->ControlGrid->setItemDelegate(new TKontoauszugDelegate(this));
  // The connection belongs to the view's present selection model, and Qt creates a new one
  // whenever a model is set. It must stay behind the creation of the list cursor.
  connect(fUi->ControlGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
  connect(fUi->HilfeButton, &QPushButton::clicked, this, [] { HandbuchOeffnen(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  // UpdateActions dereferences the actions, so they have to be built before it is called.
  BuildActions();
  InitBasisForm();
  UpdateActions();
}

// Defined here because destroying fUi needs the complete Ui class, which the generated header
// provides.
TKontoauszugForm::~TKontoauszugForm() = default;

void TKontoauszugForm::BuildActions()
{
  const auto neu = [this](TnoxAction*& action, const char* name, const char* caption, QAbstractButton* button,
                          void (TKontoauszugForm::*ausfuehren)()) {
    action = ButtonAction(this, name, caption, button, ausfuehren, &TKontoauszugForm::UpdateActions);
  };
  neu(ImportAction, "ImportAction", "&Import", fUi->ImportButton, &TKontoauszugForm::ImportButtonClick);
  neu(FilterAction, "FilterAction", "&Filter", fUi->FilterButton, &TKontoauszugForm::FilterButtonClick);
  neu(AllZEsAction, "AllZEsAction", "Alle ZEs erzeugen", fUi->AllZEsButton, &TKontoauszugForm::AllZEsActionExecute);
  neu(ZEAction, "ZEAction", "Einzelnen ZE erzeugen (F5)", fUi->ZEButton, &TKontoauszugForm::ZEActionExecute);
  ZEAction->setShortcut(Qt::Key_F5);
  ZEAction->setShortcutContext(Qt::WindowShortcut);
}

// One button serves both directions: its caption follows the current line's receipt. A locked line
// disables it either way, so its receipt cannot be deleted here either.
void TKontoauszugForm::UpdateActions()
{
  const bool zeilen = fModel->Count() > 0;
  const QSqlRecord zeile = AktuelleZeile();
  const bool mitZE = !zeile.isEmpty() && ZahlungseingangID(zeile) >= 1;
  ZEAction->setText(mitZE ? QStringLiteral("Einzelnen ZE löschen (F5)") : QStringLiteral("Einzelnen ZE erzeugen (F5)"));
  ZEAction->SetEnabled(zeilen && !zeile.isEmpty() && !Gesperrt(zeile));
  AllZEsAction->SetEnabled(zeilen);
}

// `where` is a complete clause with its keyword. It is appended both to a query on umsatz alone
// and to the join with tmp_Umsatz, so its column names must be valid and unambiguous in both.
// Returns false when the list could not be loaded.
bool TKontoauszugForm::OpenUmsatzList(const QString& where)
{
  fSQLWhere = where;
  fModel->Clear();
  const TKontoauszugServices& services = KontoauszugServices();
  // Without this service the session table cannot be built and no lock determined, so the list
  // stays empty instead of showing lines as free.
  if (!services.TempTabelleErstellen) {
    KontoauszugFunktionNichtVerfuegbar();
    UpdateActions();
    return false;
  }
  const bool ok = RunStep([&] {
    QSqlQuery spanne = noxGlobals->Run(
        QStringLiteral("select MIN(ValutaDatum) MinDatum,MAX(ValutaDatum) MaxDatum from umsatz ") + where);
    // MIN and MAX without GROUP BY return one row even when no line matches; both dates are then
    // null.
    spanne.next();
    // Must precede Open, whose statement joins this table. The date range limits it to the days
    // the list can show.
    services.TempTabelleErstellen(QStringLiteral("#Umsatz"), spanne.value(0).toDate(), spanne.value(1).toDate());
    fModel->Open(*noxGlobals, kListSQL + where + QStringLiteral(" order by ValutaDatum,Umsatzid"));
  });
  SetCurrentRow(0);
  UpdateActions();
  return ok;
}

void TKontoauszugForm::NeuLesen(int umsatzID)
{
  // The ID finds the line again after the reload, where its row number may have changed.
  if (OpenUmsatzList(fSQLWhere))
    fListe->GeheZu(umsatzID);
  UpdateActions();
}

void TKontoauszugForm::ImportButtonClick()
{
  const QString ordner = ReadPathSetting(kPfad);
  // DateiDialog, when set, replaces the system's file dialog.
  const QString datei =
      DateiDialog ? DateiDialog(ordner) : QFileDialog::getOpenFileName(this, QString(), ordner, kDateiFilter, nullptr);
  if (datei.isEmpty())
    return;
  // In the demo database the chosen file only triggers the reset; neither its content nor its
  // folder is used.
  if (noxGlobals->IsDatabase(QStringLiteral("zrdemo"))) {
    // the demo shows the same lines again: its sample receipts are taken back, in one go, and only
    // on the user's yes, for they are gone for good
    if (!AskYesNoDefaultNo(kDemoFrage, kCaption, true))
      return;
    fModel->Clear();
    if (RunStep([] { DemoZahlungenZuruecksetzen(*noxGlobals); }))
      OpenUmsatzList(QStringLiteral(" WHERE 1=1"));
    return;
  }
  WritePathSetting(kPfad, QFileInfo(datei).absolutePath());
  ImportDatei(datei);
}

void TKontoauszugForm::ImportDatei(const QString& datei)
{
  // List and remembered condition are emptied first, so a failed or empty import leaves no older
  // lines on show that could be taken for its result.
  fModel->Clear();
  fSQLWhere.clear();
  UpdateActions();
  if (fImport.ImportKontoauszug(*noxGlobals, datei, KontoauszugProtokollZeigen) <= 0 || !fImport.LetzterImport())
    return;
  // the lines of this run, not the newest of the table, which may be another workstation's
  OpenUmsatzList(QStringLiteral(" WHERE Zeitstempel = ") + ZeitstempelLiteral(fImport.LetzterImport()->Zeitstempel));
}

TKontoauszugFilterForm& TKontoauszugForm::FilterForm()
{
  // Created on first use and then kept, so each later call gets the same dialog; this window owns
  // it as parent.
  if (!fFilterForm)
    fFilterForm = new TKontoauszugFilterForm(this);
  return *fFilterForm;
}

void TKontoauszugForm::FilterButtonClick()
{
  TKontoauszugFilterForm& dialog = FilterForm();
  const bool ok = FilterDialogZeigen ? FilterDialogZeigen(dialog) : dialog.exec() == QDialog::Accepted;
  // Cancelling leaves the list and its condition as they were.
  if (ok)
    OpenUmsatzList(dialog.GetSQLWhere());
  fUi->ControlGrid->setFocus();
}

void TKontoauszugForm::ZEActionExecute()
{
  const QSqlRecord zeile = AktuelleZeile();
  // The same conditions as in UpdateActions, checked again for calls that do not come through the
  // enabled button.
  if (zeile.isEmpty() || Gesperrt(zeile))
    return;
  if (ZahlungseingangID(zeile) >= 1)
    ZELoeschen(zeile);
  else
    ZEErzeugen(zeile);
}

void TKontoauszugForm::ZEErzeugen(const QSqlRecord& zeile)
{
  const TUmsatzZeile umsatz = UmsatzZeile(zeile);
  TUmsatzStand stand = TUmsatzStand::Offen;
  // The leading :: is needed: the member of the same name would otherwise hide the free function.
  // The state it returns can differ from the list, which may be out of date by now.
  const bool ok = RunStep([&] { stand = ::ZEErzeugen(*noxGlobals, umsatz); });
  if (ok && stand == TUmsatzStand::Uebernommen)
    noxFormServices().ShowMessage(kUebernommen);
  else if (ok && stand == TUmsatzStand::Gesperrt)
    noxFormServices().ShowMessage(kGesperrt);
  // Reloads after success, refusal and failure alike, since a refusal means that the list no
  // longer matches the database.
  NeuLesen(umsatz.UmsatzID);
}

void TKontoauszugForm::ZELoeschen(const QSqlRecord& zeile)
{
  const int umsatzID = zeile.value(QStringLiteral("UmsatzID")).toInt();
  bool geloescht = true;
  const bool ok = RunStep([&] { geloescht = ::ZELoeschen(*noxGlobals, umsatzID, ZahlungseingangID(zeile)); });
  // A refusal is a normal result, not an error: payments already drawn from the receipt keep it in
  // place.
  if (ok && !geloescht)
    noxFormServices().ShowMessage(kZahlungenVorhanden);
  NeuLesen(umsatzID);
}

void TKontoauszugForm::AllZEsActionExecute()
{
  // every line without receipt, in the list's order, also those shown locked: the run looks at
  // each again under its lock and names every one it leaves
  std::vector<TUmsatzZeile> ohneZE;
  // The lines are copied out of the model before the run, so the work does not depend on the
  // list's records.
  for (int row = 0; row < fModel->Count(); ++row) {
    const QSqlRecord& zeile = fModel->Zeile(row);
    if (ZahlungseingangID(zeile) == 0)
      ohneZE.push_back(UmsatzZeile(zeile));
  }
  TAlleZEsErgebnis ergebnis;
  fUi->ControlGrid->setUpdatesEnabled(false);
  const bool ok = RunStep([&] { ergebnis = AlleZEsErzeugen(*noxGlobals, ohneZE); });
  fUi->ControlGrid->setUpdatesEnabled(true);
  QString meldung;
  // The text is built in a step of its own because it uses the database again. If that fails,
  // meldung stays empty and no box appears, but the receipts are made and the list is still
  // reloaded.
  if (ok)
    RunStep([&] { meldung = AlleZEsMeldung(*noxGlobals, ergebnis); });
  if (!meldung.isEmpty())
    noxFormServices().ShowMessage(meldung);
  NeuLesen(0);
  fUi->ControlGrid->setFocus();
}

void TKontoauszugForm::wheelEvent(QWheelEvent* event)
{
  fListe->Rad(event);
}

void KontoauszugZeigen(QWidget* parent)
{
  TKontoauszugForm dialog(parent);
  dialog.exec();
}
