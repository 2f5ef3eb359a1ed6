/*
 * Fills the detail, notes, documents and box-office pages for one engagement and handles their
 * buttons. ZeigeEinsatz reads the qryEinsatz row into fZeile, sets fEinsatzID and then runs the
 * Fill methods, which take both members as their input and add queries of their own.
 * FillProlongiert has to run before FillDetail, because it builds the computed values that
 * FillDetail prefers to the row's columns. An fEinsatzID of 0 stands for no engagement: the pages
 * are emptied and most actions return at once. Texts that need rules come from the pure functions
 * of EinsatzSeitenRegeln, so the methods here mainly read and assign.
 */
#include "engagements/EinsatzSeitenUnit.h"

#include "engagements/EinsatzSeitenRegeln.h"
#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "engagements/KategorieEinsatzZuordnenDatenUnit.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxDBOptionLabel.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/StammdatenServices.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TheaterAbrechnungAnzeige.h"

#include "ui_EinsatzBoxofficeSeite.h"
#include "ui_EinsatzDetailSeite.h"
#include "ui_EinsatzDokumentSeite.h"
#include "ui_EinsatzNotizSeite.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>

namespace {

// Shares its value with SchluesselRole without a clash: this one is set on the items of the
// document list, the other on the cells of the two tables.
constexpr int TBDruckIDRole = Qt::UserRole;
// the key of a surcharge or payment row, and the receipt that paid a payment row
constexpr int SchluesselRole = Qt::UserRole;
constexpr int ZahlungseingangRole = Qt::UserRole + 1;
const QString CRLF = QStringLiteral("\r\n");

// Short German weekday and date, for example "Fr 05.01.2024", with mitZeit also hours and minutes.
// A null or invalid value gives an empty text.
QString Tagesdatum(const QVariant& value, bool mitZeit = false)
{
  const QDateTime moment = value.toDateTime();
  if (value.isNull() || !moment.isValid())
    return QString();
  // The fixed locale keeps the weekday German whatever the system is set to.
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  QString tag = deutsch.dayName(moment.date().dayOfWeek(), QLocale::ShortFormat);
  // Short day names can end in a full stop; "Fr." is cut to "Fr" so that the text looks the same
  // either way.
  if (tag.endsWith(QLatin1Char('.')))
    tag.chop(1);
  return tag + QLatin1Char(' ')
         + moment.toString(mitZeit ? QStringLiteral("dd.MM.yyyy hh:mm") : QStringLiteral("dd.MM.yyyy"));
}

// Turns the sign of an amount, 12.50 into -12.50. Null stays null, so that a missing amount is
// shown blank and not as zero.
QVariant Negiert(const QVariant& value)
{
  if (value.isNull())
    return value;
  return (-TnoxBetrag::FromVariant(value)).ToVariant();
}

// The new item belongs to nobody until setItem hands it to a table, which then deletes it; each
// result has to go into a table.
QTableWidgetItem* Zelle(const QString& text, bool rechts = false)
{
  auto* item = new QTableWidgetItem(text);
  if (rechts)
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// What the chosen row of a surcharge or payment list keeps under `role`; 0 without a row.
int Gewaehlt(const QTableWidget* grid, int role)
{
  // currentRow is -1 while no cell is current. The keys hang on the cell of column 0, whichever
  // column the user clicked.
  const int row = grid->currentRow();
  const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
  return item ? item->data(role).toInt() : 0;
}

// Stands on the row of key `id`, else on the first row.
void ZeileWaehlen(QTableWidget* grid, int id)
{
  if (grid->rowCount() == 0)
    return;
  // With id 0 the loop doesn't run and row 0 stays chosen; the same happens when the key is no
  // longer in the table, for instance after a payment was deleted. Column 0 must hold an item in
  // each row, since it is read without a check.
  int row = 0;
  for (int i = 0; id > 0 && i < grid->rowCount(); ++i)
    if (grid->item(i, 0)->data(SchluesselRole).toInt() == id)
      row = i;
  grid->setCurrentCell(row, 0);
}

// Unlike Tagesdatum without weekday, for the narrow table columns; null gives an empty cell.
QString Datum(const QVariant& value)
{
  return value.isNull() ? QString() : value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Tests for null before the conversion, so that a missing number leaves the cell empty.
QString Zahlformat(const QString& mask, const QVariant& value)
{
  return value.isNull() ? QString() : TnoxValueText::FormatNumber(mask, TnoxDezimal::FromVariant(value));
}

} // namespace

// The days of one statement in date order. For a Stapelmaster the days of all statements that name
// it in StapelmasterID are added up per date: two statements with 40 and 25 visitors on the same
// day give one entry with 65.
QList<TTagesinformation> Tagesinformationen(int abrechnungID, bool istStapelmaster)
{
  const QString sql =
      istStapelmaster
          ? QStringLiteral("SELECT MIN(t.Datum) AS Datum, SUM(t.Besucher) AS Besucher, SUM(t.Kasse) AS Kasse, "
                           "SUM(t.Vorstellungen) AS Vorstellungen FROM Tagesinformation t "
                           "JOIN Abrechnung a ON a.AbrechnungID = t.AbrechnungID "
                           "WHERE a.StapelmasterID = ? GROUP BY a.StapelmasterID, t.Datum ORDER BY 1")
          : QStringLiteral("SELECT Datum, Besucher, Kasse, Vorstellungen FROM Tagesinformation WHERE AbrechnungID = ? "
                           "ORDER BY Datum");
  QList<TTagesinformation> tage;
  QSqlQuery query = noxGlobals->Run(sql, {abrechnungID});
  // The values are read by position, so both SELECTs must keep the same four columns in the same
  // order: date, visitors, takings, showings. Visitors, takings and showings stay QVariant, which
  // lets a null reach TheaterWoche as null.
  while (query.next())
    tage << TTagesinformation{query.value(0).toDate(), query.value(1), query.value(2), query.value(3)};
  return tage;
}

// Holds the pages and the generated Ui structs. The Ui structs contain plain pointers to widgets
// inside the pages, so they can be used just as long as the page itself lives.
struct TEinsatzSeiten::TPrivate
{
  QWidget* owner = nullptr;
  // The pages are children of other widgets and may be deleted by them. QPointer turns null when
  // that happens, which the destructor relies on.
  QPointer<QWidget> detail;
  QPointer<QWidget> notiz;
  QPointer<QWidget> dokument;
  QPointer<QWidget> boxoffice;
  Ui::EinsatzDetailSeite detailUi;
  Ui::EinsatzNotizSeite notizUi;
  Ui::EinsatzDokumentSeite dokumentUi;
  Ui::EinsatzBoxofficeSeite boxofficeUi;
  // the row's values that the pages show besides its columns
  QHash<QString, QVariant> berechnet;
  // Set once the notice above the document list has been written; it doesn't depend on the
  // engagement.
  bool hinweisGesetzt = false;

  // Builds a new list on each call; an entry is null if its page has already been deleted.
  QList<QWidget*> Seiten() const { return {detail, notiz, dokument, boxoffice}; }
};

// Builds the four pages as hidden children of the owner, connects their controls and ends with the
// empty state, so that the labels are defined before the first engagement arrives.
TEinsatzSeiten::TEinsatzSeiten(QWidget* owner, TnoxGlobals& globals)
    : QObject(owner), d(std::make_unique<TPrivate>()), fGlobals(globals)
{
  d->owner = owner;
  d->detail = new QWidget(owner);
  d->detail->setObjectName(QStringLiteral("DetailPage"));
  d->detailUi.setupUi(d->detail);
  d->notiz = new QWidget(owner);
  d->notiz->setObjectName(QStringLiteral("NotizPage"));
  d->notizUi.setupUi(d->notiz);
  d->dokument = new QWidget(owner);
  d->dokument->setObjectName(QStringLiteral("DokumentPage"));
  d->dokumentUi.setupUi(d->dokument);
  d->boxoffice = new QWidget(owner);
  d->boxoffice->setObjectName(QStringLiteral("BoxofficePage"));
  d->boxofficeUi.setupUi(d->boxoffice);
  // A child widget appears together with its parent unless it was hidden explicitly. Without this
  // the pages would lie over the owner's other contents until they are put in their place.
  for (QWidget* seite : d->Seiten())
    seite->hide();

  connect(d->detailUi.CopyIDButton, &QPushButton::clicked, this, &TEinsatzSeiten::CopyID);
  connect(d->boxofficeUi.RefreshButton, &QPushButton::clicked, this, &TEinsatzSeiten::BoxofficeRefresh);
  connect(d->boxofficeUi.InBoxofficeOeffnenButton, &QPushButton::clicked, this, &TEinsatzSeiten::InBoxofficeOeffnen);
  connect(d->boxofficeUi.FilterungWieBoxofficeButton, &QPushButton::clicked, this,
          &TEinsatzSeiten::FilterungWieBoxoffice);
  connect(d->dokumentUi.DokumentListView, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { DokumentItemAktiviert(item); });
  for (QTableWidget* grid : {d->detailUi.VerrechnungGrid, d->detailUi.ZahlungGrid}) {
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The signal also comes when the user moves between columns of one row. Comparing the rows
    // keeps ListenZeileGewechselt to real changes of row.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow) {
      if (row != previousRow)
        Q_EMIT ListenZeileGewechselt();
    });
  }
  // With key 0 the Fill methods skip their queries and just clear their labels.
  ZeigeEinsatz(0, false);
}

// Pages that have a parent are left to it; an entry whose page is already gone is null and is
// skipped.
TEinsatzSeiten::~TEinsatzSeiten()
{
  // pages the window did not take into its page control are still ours
  for (QWidget* seite : d->Seiten())
    if (seite && !seite->parentWidget())
      delete seite;
}

QWidget* TEinsatzSeiten::DetailPage() const
{
  return d->detail;
}

QWidget* TEinsatzSeiten::NotizPage() const
{
  return d->notiz;
}

QWidget* TEinsatzSeiten::DokumentPage() const
{
  return d->dokument;
}

QWidget* TEinsatzSeiten::BoxofficePage() const
{
  return d->boxoffice;
}

// Also 0 after ZeigeEinsatz was asked for a key that qryEinsatz doesn't contain.
int TEinsatzSeiten::EinsatzID() const
{
  return fEinsatzID;
}

// Refers to the member itself, which the next ZeigeEinsatz replaces; take a copy to keep values
// beyond that. The record is empty without an engagement.
const QSqlRecord& TEinsatzSeiten::Zeile() const
{
  return fZeile;
}

int TEinsatzSeiten::AktuelleVerrechnungID() const
{
  return Gewaehlt(d->detailUi.VerrechnungGrid, SchluesselRole);
}

int TEinsatzSeiten::AktuelleZahlungID() const
{
  return Gewaehlt(d->detailUi.ZahlungGrid, SchluesselRole);
}

// 0 without a chosen row, and also for a payment that doesn't come from a receipt.
int TEinsatzSeiten::AktuelleZahlungseingangID() const
{
  return Gewaehlt(d->detailUi.ZahlungGrid, ZahlungseingangRole);
}

// ---- row change ------------------------------------------------------------------------------

void TEinsatzSeiten::ZeigeEinsatz(int einsatzID, bool detailDaten)
{
  if (!d->hinweisGesetzt) {
    d->dokumentUi.DokumentHinweisLabel->setText(DokumentHinweisText(QDate::currentDate()));
    d->hinweisGesetzt = true;
  }
  // reading the same engagement again (after a dialog changed it) keeps the rows the user chose
  const bool dieselbe = einsatzID > 0 && einsatzID == fEinsatzID;
  // The chosen keys must be read now, because FillVerrechnungen empties both tables. If engagement
  // 812 is read again with payment 40 chosen, 40 is passed on and chosen again; a change to 813
  // passes 0 and lands on the first row.
  const int verrechnungID = dieselbe ? AktuelleVerrechnungID() : 0;
  const int zahlungID = dieselbe ? AktuelleZahlungID() : 0;
  RunStep([&] {
    // Both members are reset before the query, so that a key that isn't found, or a query that
    // fails, leaves no engagement instead of the previous one's values under a new key.
    fZeile = QSqlRecord();
    fEinsatzID = 0;
    if (einsatzID > 0) {
      QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT * FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
      if (row.next()) {
        fZeile = row.record();
        // Set only once the row is there: a positive fEinsatzID therefore means that fZeile is
        // filled, and the Fill methods test just the key.
        fEinsatzID = einsatzID;
      }
    }
    // Must come before FillDetail, which looks up the values computed here.
    FillProlongiert();
    FillDetail();
    FillVerrechnungen(verrechnungID, zahlungID);
    // With detailDaten false these four parts are not read again and keep their content, except
    // without an engagement, when FillDetail has emptied them.
    if (detailDaten) {
      FillVPF();
      DokumentListeAktualisieren();
      FillNotizen();
      FillKategorien();
    }
    FillTheaterAbrechnung();
    FillVerleihAbrechnung();
    FillBoxoffice();
  });
}

// Does more than ask for the prolongation: it rebuilds the whole map of computed values. Its keys
// are in lower case because FillDetail looks them up by the lower-cased DataField; a key with a
// capital letter would not be found.
void TEinsatzSeiten::FillProlongiert()
{
  QVariant prolongiert;
  if (fEinsatzID > 0) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT fnProlongiert(TBNr, TBWoche, TBJahr) AS Prolongiert FROM Einsatz "
                                       "WHERE EinsatzID = ?"),
                        {fEinsatzID});
    if (query.next())
      prolongiert = query.value(0);
  }
  const QSqlRecord& z = fZeile;
  auto& b = d->berechnet;
  // Cleared before the early return, so that no computed value of the previous engagement remains
  // when there is none now.
  b.clear();
  if (fEinsatzID <= 0)
    return;
  b.insert(QStringLiteral("einsatzinfo"), EinsatzInfoText(prolongiert, FeldZahl(z, "Abgeschlossen") != 0));
  TTBStatusWerte werte;
  werte.TBStatusNeu = FeldZahl(z, "TBStatusNeu");
  werte.Schaetzrechnung = FeldZahl(z, "Schaetzrechnung");
  werte.Archiv = FeldZahl(z, "Archiv");
  werte.Fibuexportiert = FeldZahl(z, "Fibuexportiert");
  werte.LizBearbeiten = FeldZahl(z, "LizBearbeiten") != 0;
  b.insert(QStringLiteral("tbstatusneutext"), TBStatusNeuLabel(werte, fGlobals.noxKundennummer()));
  // Indexed directly by ReStatus; entry 0 is just a filler. The range test below protects the
  // access, so a new status needs both a new entry and a wider range. ReStatus 2 with ReAnzeige
  // "4711" gives "RN 4711 - gedruckt", while 0 or 4 gives an empty text.
  static const char* const kReStatus[] = {"", " - ungedruckt", " - gedruckt", " - Storno ungedruckt"};
  const int reStatus = FeldZahl(z, "ReStatus");
  b.insert(QStringLiteral("reanzeigetext"),
           reStatus >= 1 && reStatus <= 3
               ? QStringLiteral("RN ") + FeldText(z, "ReAnzeige") + QString::fromLatin1(kReStatus[reStatus])
               : QString());
  const QVariant von = z.value(QStringLiteral("TerminVon"));
  const QVariant bis = z.value(QStringLiteral("TerminBis"));
  // The end is added only if it differs from the start: "Do 04.01.2024 - Mi 10.01.2024" for a
  // week, but just "Do 04.01.2024" if both are the same.
  const QString bisText = bis.toDateTime() != von.toDateTime() ? QStringLiteral(" - ") + Tagesdatum(bis) : QString();
  b.insert(QStringLiteral("terminanzeigelang"), QString(Tagesdatum(von) + bisText));
  QString datum = Tagesdatum(z.value(QStringLiteral("Erstellung")));
  // The creation date gets a second date that depends on the status: the cancellation date, the
  // licence date with its time, or else the editing date if it falls on another day. Created on
  // 05.01.2024 and edited on 08.01.2024 gives "Fr 05.01.2024 / Mo 08.01.2024"; edited on the day
  // of creation gives the first date alone.
  if (werte.TBStatusNeu == noxCode(noxTBStatusNeu::Storniert))
    datum += QStringLiteral(" / ") + Tagesdatum(z.value(QStringLiteral("Stornodatum")));
  else if (werte.TBStatusNeu == noxCode(noxTBStatusNeu::Lizenzabgerechnet))
    datum += QStringLiteral(" / ") + Tagesdatum(z.value(QStringLiteral("Lizenzdatum")), true);
  else if (z.value(QStringLiteral("Bearbeitungsdatum")).toDate() != z.value(QStringLiteral("Erstellung")).toDate())
    datum += QStringLiteral(" / ") + Tagesdatum(z.value(QStringLiteral("Bearbeitungsdatum")));
  b.insert(QStringLiteral("datumanzeige"), datum);
  b.insert(QStringLiteral("orttheaterhausanzeige"),
           QString(FeldText(z, "Ort") + QStringLiteral(" / ") + FeldText(z, "Theater") + QStringLiteral(" / ")
                   + FeldText(z, "Haus")));
  // The negated amounts get names of their own, so a label chooses the sign through its DataField
  // and the plain column stays available.
  b.insert(QStringLiteral("filmmieteverrechnungnegiert"), Negiert(z.value(QStringLiteral("FilmmieteVerrechnung"))));
  b.insert(QStringLiteral("verzugzinsnegiert"), Negiert(z.value(QStringLiteral("Verzugzins"))));
}

void TEinsatzSeiten::FillDetail()
{
  // Finds the value for a label's DataField: a computed value wins over a column of the same name.
  // With an empty row it returns a null value, which is how the labels lose their old content.
  auto feld = [this](const QString& name) -> QVariant {
    if (fZeile.isEmpty())
      return QVariant();
    const auto it = d->berechnet.constFind(name.toLower());
    return it != d->berechnet.cend() ? *it : fZeile.value(name);
  };
  // Labels are found by type on all four pages, so a new label in a form needs only its DataField
  // and no code here.
  for (QWidget* seite : d->Seiten()) {
    for (TnoxDBLabel* label : seite->findChildren<TnoxDBLabel*>())
      label->SetFieldValue(feld(label->DataField()));
    for (TnoxDBOptionLabel* label : seite->findChildren<TnoxDBOptionLabel*>())
      label->SetFieldValue(feld(label->DataField()));
  }
  const TLaenderBlock block = LaenderBlock(FeldZahl(fZeile, "VerleihlandID"));
  // The block has exactly one value, so exactly one of the three panels is visible.
  d->detailUi.DeutschlandPanel->setVisible(block == TLaenderBlock::Deutschland);
  d->detailUi.OesterreichPanel->setVisible(block == TLaenderBlock::Oesterreich);
  d->detailUi.AbzuegePanel->setVisible(block == TLaenderBlock::Abzuege);
  // These widgets are filled by methods that ZeigeEinsatz skips when detailDaten is false. They
  // are emptied here so that ZeigeEinsatz(0, false) clears them too.
  if (fEinsatzID <= 0) {
    d->detailUi.VPFZeileLabel->setText(QStringLiteral("-"));
    d->detailUi.KategorienLabel->clear();
    d->detailUi.NotizKurzLabel->clear();
    d->detailUi.AbrechnungNotizLabel->clear();
    d->notizUi.NotizLangLabel->clear();
    d->dokumentUi.DokumentListView->clear();
  }
}

// Rebuilds both tables and then stands on the rows with the given keys; a key of 0 means the first
// row.
void TEinsatzSeiten::FillVerrechnungen(int verrechnungID, int zahlungID)
{
  QTableWidget* verrechnung = d->detailUi.VerrechnungGrid;
  QTableWidget* zahlung = d->detailUi.ZahlungGrid;
  // the window's row change follows a new reading; only the user's choice is reported
  const QSignalBlocker verrechnungStill(verrechnung);
  // Both blockers last until the method returns and so cover the ZeileWaehlen calls at its end.
  // They silence the tables' own signals but not those of their models, so the display still
  // follows the changes.
  const QSignalBlocker zahlungStill(zahlung);
  verrechnung->setRowCount(0);
  zahlung->setRowCount(0);
  if (fEinsatzID <= 0)
    return;
  // administrators also see the items without amount
  const QString sql =
      fGlobals.UserIsAdmin()
          ? QStringLiteral(" SELECT * FROM qryVerrechnung  WHERE EinsatzID = ?   ORDER BY Datum, VerrechnungID ")
          : QStringLiteral(" SELECT * FROM qryVerrechnung  WHERE EinsatzID = ?   AND BruttoBetrag <> 0.0 "
                           "  ORDER BY Datum, VerrechnungID ");
  QSqlQuery v = noxGlobals->Run(sql, {fEinsatzID});
  while (v.next()) {
    const int row = verrechnung->rowCount();
    verrechnung->insertRow(row);
    verrechnung->setItem(row, 0, Zelle(Datum(v.value(QStringLiteral("Belegdatum")))));
    // The cell must be in the table before item(row, 0) can return it. Gewaehlt and ZeileWaehlen
    // look for the key in this column.
    verrechnung->item(row, 0)->setData(SchluesselRole, v.value(QStringLiteral("VerrechnungID")).toInt());
    verrechnung->setItem(row, 1, Zelle(Datum(v.value(QStringLiteral("Datum")))));
    verrechnung->setItem(row, 2, Zelle(v.value(QStringLiteral("Verrechnungart")).toString()));
    // Moves the decimal point two places to show a fraction as a percentage: 0.19 becomes 19.
    const TnoxDezimal satz = TnoxDezimal::FromVariant(v.value(QStringLiteral("MwStSatz"))).Shifted(2);
    verrechnung->setItem(row, 3, Zelle(TnoxValueText::FormatNumber(QStringLiteral("0.0"), satz), true));
    // Shown with the sign turned: a BruttoBetrag of -50 appears as 50. The payments below keep
    // their sign.
    verrechnung->setItem(
        row, 4, Zelle(Zahlformat(QStringLiteral("0.00"), Negiert(v.value(QStringLiteral("BruttoBetrag")))), true));
  }
  // As with the surcharges, the key is the second sort column, so that entries of the same date
  // keep a fixed order from one reading to the next.
  QSqlQuery z = noxGlobals->Run(
      QStringLiteral("SELECT * FROM qryZahlung WHERE EinsatzID = ? ORDER BY Datum, ZahlungID"), {fEinsatzID});
  while (z.next()) {
    const int row = zahlung->rowCount();
    zahlung->insertRow(row);
    zahlung->setItem(row, 0, Zelle(Datum(z.value(QStringLiteral("Belegdatum")))));
    zahlung->item(row, 0)->setData(SchluesselRole, z.value(QStringLiteral("ZahlungID")).toInt());
    // A null receipt becomes 0, the value by which AktuelleZahlungseingangID tells that there is
    // no receipt.
    zahlung->item(row, 0)->setData(ZahlungseingangRole, z.value(QStringLiteral("ZahlungseingangID")).toInt());
    zahlung->setItem(row, 1, Zelle(Datum(z.value(QStringLiteral("Datum")))));
    zahlung->setItem(row, 2, Zelle(z.value(QStringLiteral("VerleihBank")).toString()));
    zahlung->setItem(row, 3,
                     Zelle(Zahlformat(QStringLiteral("#,##0.00"), z.value(QStringLiteral("BruttoBetrag"))), true));
    zahlung->setItem(row, 4, Zelle(z.value(QStringLiteral("Notiz")).toString()));
    // a payment that comes from a payment receipt is changed there
    zahlung->setItem(
        row, 5,
        Zelle(z.value(QStringLiteral("ZahlungseingangID")).toInt() != 0 ? QStringLiteral("Abhängig") : QString()));
  }
  // Has to wait until all rows are in, because the keys are searched in the finished tables.
  ZeileWaehlen(verrechnung, verrechnungID);
  ZeileWaehlen(zahlung, zahlungID);
}

void TEinsatzSeiten::FillVPF()
{
  QString firma;
  QString scheme;
  if (fEinsatzID > 0) {
    QSqlQuery vpf = noxGlobals->Run(QStringLiteral("SELECT * FROM qryEinsatzVPF WHERE EinsatzID = ?"), {fEinsatzID});
    if (vpf.next()) {
      firma = vpf.value(QStringLiteral("VPFFirma")).toString();
      scheme = vpf.value(QStringLiteral("VPFBookingScheme")).toString();
    }
  }
  // The company and scheme stay empty if the view has no row; the version type comes from the
  // engagement row, so VPFZeile can still decide between the line and "-".
  d->detailUi.VPFZeileLabel->setText(fEinsatzID > 0 ? VPFZeile(FeldZahl(fZeile, "FassungTypID"), firma, scheme)
                                                    : QStringLiteral("-"));
}

void TEinsatzSeiten::FillNotizen()
{
  // Cleared before any query, so that a failure further down doesn't leave the notes of another
  // engagement on the pages.
  d->notizUi.NotizLangLabel->clear();
  d->detailUi.NotizKurzLabel->clear();
  d->detailUi.AbrechnungNotizLabel->clear();
  if (fEinsatzID <= 0)
    return;
  TEinsatzNotizQuellen q;
  QSqlQuery notiz = noxGlobals->Run(QStringLiteral("SELECT * FROM qryEinsatzNotiz WHERE EinsatzID = ?"), {fEinsatzID});
  if (notiz.next()) {
    q.Notiz = notiz.value(QStringLiteral("Notiz")).toString();
    q.Ruecknotiz = notiz.value(QStringLiteral("Ruecknotiz")).toString();
    q.Boxofficenotiz = notiz.value(QStringLiteral("Boxofficenotiz")).toString();
    // Used twice: as one of the notes in EinsatzNotizen and again for the settlement label at the
    // end.
    q.Abrechnungnotiz = notiz.value(QStringLiteral("Abrechnungnotiz")).toString();
    q.Seriennotiz = notiz.value(QStringLiteral("Seriennotiz")).toString();
  }
  q.Versandnotiz1 = FeldText(fZeile, "Versandnotiz1");
  q.InfoText = FeldText(fZeile, "InfoText");
  q.Administrator = fGlobals.UserIsAdmin();
  // Other users don't even cause the query, so their Watchdog text stays empty. Of several
  // messages the one with the lowest WatchdogID is taken.
  if (q.Administrator) {
    QSqlQuery watchdog = noxGlobals->Run(
        QStringLiteral("SELECT Meldung FROM Watchdog WHERE EinsatzID = ? ORDER BY WatchdogID LIMIT 1"), {fEinsatzID});
    if (watchdog.next())
      q.Watchdog = watchdog.value(0).toString();
  }
  const TEinsatzNotizTexte texte = EinsatzNotizen(q);
  // the notes keep their own line breaks on screen
  const auto zeilen = [](QString html) {
    // An empty text stays empty instead of becoming an empty div, so the label really has no
    // content.
    if (html.isEmpty())
      return html;
    // EinsatzNotizen separates lines with CR LF, which HTML would normally show as a space. The
    // pre-wrap style keeps line breaks, and a plain LF makes each of them a single character.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QString(QStringLiteral("<div style=\"white-space:pre-wrap\">") + html + QStringLiteral("</div>"));
  };
  d->notizUi.NotizLangLabel->setText(zeilen(texte.Lang));
  d->detailUi.NotizKurzLabel->setText(zeilen(texte.Kurz));
  // Not passed through zeilen, because this text already carries "<br/>" as its line ends.
  d->detailUi.AbrechnungNotizLabel->setText(AbrechnungNotizText(FeldZahl(fZeile, "AbrechnungfehlerID"),
                                                                FeldText(fZeile, "AbrechnungFehler"), q.Abrechnungnotiz,
                                                                fZeile.value(QStringLiteral("Skontoberechnet"))));
}

void TEinsatzSeiten::FillKategorien()
{
  d->detailUi.KategorienLabel->clear();
  if (fEinsatzID <= 0)
    return;
  QString serie;
  QString einsatz;
  // An engagement without a series binds a null key, which equals nothing in SQL; the series part
  // then stays empty. Only the first row of each of the two views is used.
  QSqlQuery s =
      noxGlobals->Run(QStringLiteral("SELECT Kategorie FROM qryEinsatzseriekategorie WHERE EinsatzserieID = ?"),
                      {fZeile.value(QStringLiteral("EinsatzSerieID"))});
  if (s.next())
    serie = s.value(0).toString();
  QSqlQuery e =
      noxGlobals->Run(QStringLiteral("SELECT Kategorie FROM qryEinsatzkategorie WHERE EinsatzID = ?"), {fEinsatzID});
  if (e.next())
    einsatz = e.value(0).toString();
  d->detailUi.KategorienLabel->setText(KategorienText(serie, einsatz));
}

void TEinsatzSeiten::FillTheaterAbrechnung()
{
  // the engagement's imported statement (an engagement carries at most one) and its days
  QSqlRecord abrechnung;
  if (fEinsatzID > 0) {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT * FROM qryTheaterAbrechnung WHERE EinsatzID = ? ORDER BY AbrechnungID LIMIT 1"),
        {fEinsatzID});
    if (query.next())
      abrechnung = query.record();
  }
  Ui::EinsatzBoxofficeSeite& ui = d->boxofficeUi;
  // The labels are found by object name: a field Xyz belongs to "TXyzWertLabel". A field without
  // such a label is skipped, so renaming a label in the form silently stops its display. The loop
  // also runs without a statement, with an empty record, to replace the previous texts.
  for (const QString& feld : TheaterAbrechnungFelder())
    if (auto* label = d->boxofficeUi.TheaterAbrechnungGroupBox->findChild<QLabel*>(QLatin1Char('T') + feld
                                                                                   + QStringLiteral("WertLabel")))
      label->setText(TheaterAbrechnungText(abrechnung, feld));
  // The record of a row that was found has columns, so isEmpty means that there is no statement.
  // IstStapelMaster decides whether the days are those of this statement or the sums over its
  // group.
  const TWochenLabels labels =
      abrechnung.isEmpty()
          ? LeereTheaterWoche()
          : TheaterWoche(Tagesinformationen(abrechnung.value(QStringLiteral("AbrechnungID")).toInt(),
                                            abrechnung.value(QStringLiteral("IstStapelMaster")).toInt() != 0));
  // Must have the order of TWochenLabels::Tage, Monday first, and as many entries, since both are
  // read with the same index.
  QLabel* const tage[] = {ui.TheaterMoLabel, ui.TheaterDiLabel, ui.TheaterMiLabel, ui.TheaterDoLabel,
                          ui.TheaterFrLabel, ui.TheaterSaLabel, ui.TheaterSoLabel};
  for (size_t i = 0; i < labels.Tage.size(); ++i)
    tage[i]->setText(labels.Tage[i]);
  ui.TheaterGesamtLabel->setText(labels.Gesamt);
}

void TEinsatzSeiten::FillVerleihAbrechnung()
{
  // Switches the visibility only and leaves the content of the panel alone.
  d->boxofficeUi.VerleihZahlenPanel->setVisible(fEinsatzID > 0
                                                && VerleihAbrechnungSichtbar(FeldZahl(fZeile, "TBStatus")));
}

// Needs nothing but fEinsatzID, so BoxofficeRefresh can call it without reading the engagement
// again.
void TEinsatzSeiten::FillBoxoffice()
{
  Ui::EinsatzBoxofficeSeite& ui = d->boxofficeUi;
  QSqlRecord boxoffice;
  if (fEinsatzID > 0) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi, KasseDo, KasseFr, "
                                       "KasseSa, KasseSo, KasseMo, KasseDi, KasseMi, FehlerDo, FehlerFr, FehlerSa, "
                                       "FehlerSo, FehlerMo, FehlerDi, FehlerMi, SummeBesucher, SummeKasse, "
                                       "BoxofficeStatus FROM qryBoxoffice WHERE EinsatzID = ?"),
                        {fEinsatzID});
    if (query.next())
      boxoffice = query.record();
  }
  // The query lists its days from Thursday on, the result starts with Monday. Without a row
  // BoxofficeWoche gets an empty record.
  const std::array<QString, 7> woche = BoxofficeWoche(boxoffice);
  // Monday first, to match the result of BoxofficeWoche index by index.
  QLabel* const tage[] = {ui.BoxofficeMoLabel, ui.BoxofficeDiLabel, ui.BoxofficeMiLabel, ui.BoxofficeDoLabel,
                          ui.BoxofficeFrLabel, ui.BoxofficeSaLabel, ui.BoxofficeSoLabel};
  for (size_t i = 0; i < woche.size(); ++i)
    tage[i]->setText(woche[i]);
  // The sums belong to qryBoxoffice and not to the engagement row from which FillDetail takes its
  // columns, so they are set here.
  ui.SummeBesucherDBLabel->SetFieldValue(boxoffice.value(QStringLiteral("SummeBesucher")));
  ui.SummeKasseDBLabel->SetFieldValue(boxoffice.value(QStringLiteral("SummeKasse")));
}

void TEinsatzSeiten::BoxofficeRefresh()
{
  RunStep([&] { FillBoxoffice(); });
}

void TEinsatzSeiten::InBoxofficeOeffnen()
{
  if (fEinsatzID > 0)
    EinsatzServiceAufruf(EinsatzServices().InBoxofficeOeffnen, fEinsatzID);
}

// ---- documents -------------------------------------------------------------------------------

void TEinsatzSeiten::DokumentListeAktualisieren()
{
  QListWidget* liste = d->dokumentUi.DokumentListView;
  // Deletes the items as well; a QListWidgetItem pointer kept from before is invalid afterwards.
  liste->clear();
  if (fEinsatzID <= 0)
    return;
  // dunning letters (kind 10) hold an operator's key in EinsatzID and are never listed here
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral(
          "SELECT 1 AS UNIONID, TBDruckID, Art, Datum, Belegdatum, ReTBAnzeige, TBEmpfaenger FROM qryTBDruck "
          "WHERE EinsatzID = ? AND Art <> 10 AND Datum IS NULL "
          "UNION "
          "SELECT 2 AS UNIONID, TBDruckID, Art, Datum, Belegdatum, ReTBAnzeige, TBEmpfaenger FROM qryTBDruck "
          "WHERE EinsatzID = ? AND Art <> 10 AND Datum IS NOT NULL "
          "ORDER BY TBDruckID DESC"),
      {fEinsatzID, fEinsatzID});
  QStyle* style = QApplication::style();
  const QIcon ungedruckt = style->standardIcon(QStyle::SP_FileIcon);
  const QIcon gedruckt = style->standardIcon(QStyle::SP_DialogApplyButton);
  // The ORDER BY applies to the whole UNION and leaves out UNIONID, so printed and unprinted
  // documents are mixed with the highest TBDruckID first, for example 31 unprinted, 30 printed, 29
  // unprinted.
  while (query.next()) {
    // A null Datum marks a document as not printed yet. It chooses the icon and gives the caption
    // an invalid date.
    const QVariant datum = query.value(QStringLiteral("Datum"));
    const QString caption = DruckartCaption(static_cast<noxDruckart>(query.value(QStringLiteral("Art")).toInt()),
                                            query.value(QStringLiteral("TBEmpfaenger")).toInt(),
                                            query.value(QStringLiteral("ReTBAnzeige")).toString(),
                                            datum.isNull() ? QDate() : datum.toDate());
    // Passing the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(datum.isNull() ? ungedruckt : gedruckt, caption, liste);
    item->setData(TBDruckIDRole, query.value(QStringLiteral("TBDruckID")).toInt());
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
}

// Receives itemActivated from the list. An item can have the focus without being selected, for
// example after it was deselected with the keyboard or mouse.
void TEinsatzSeiten::DokumentItemAktiviert(QListWidgetItem* item)
{
  // Enter opens only a selected document
  if (item && item->isSelected())
    DokumentOeffnen(item->data(TBDruckIDRole).toInt());
}

void TEinsatzSeiten::DokumentOeffnen(int tbDruckID)
{
  // The state is read again from the table, because the document may have been printed since the
  // list was filled. A document that no longer exists counts as not printed and leads to the same
  // message.
  bool gedruckt = false;
  if (!RunStep([&] {
        QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT CASE WHEN Datum IS NULL THEN 0 ELSE 1 END AS Result "
                                                         "FROM TBDruck WHERE TBDruckID = ?"),
                                          {tbDruckID});
        gedruckt = query.next() && query.value(0).toInt() != 0;
      }))
    return;
  if (!gedruckt) {
    noxFormServices().ShowMessage(QStringLiteral(
        "Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann daher nicht angezeigt werden."));
    return;
  }
  // The function is set from elsewhere and may be empty; calling it untested would fail.
  const auto& download = noxReportServices().DownloadTBDruckDokument;
  if (!download) {
    noxFormServices().ShowMessage(NochNichtVerfuegbar(QStringLiteral("Das Anzeigen von Dokumenten")));
    return;
  }
  // The name comes from the key alone, so document 4711 gets the path of 4711.pdf each time it is
  // opened.
  const QString datei = QDir(GetUserTempFolder()).filePath(QString::number(tbDruckID) + QStringLiteral(".pdf"));
  QString grund;
  // On failure the download gives its reason in grund, which is shown to the user as it is.
  if (download(tbDruckID, datei, grund))
    ShowPDF(datei);
  else
    noxFormServices().ShowMessage(grund);
}

void TEinsatzSeiten::DokumenteZusammenfassen(const QString& condition)
{
  EinsatzServiceAufruf(EinsatzServices().DokumenteZusammenfassen, condition, d->owner);
}

// ---- categories ------------------------------------------------------------------------------

void TEinsatzSeiten::KategorieEinsatz()
{
  KategorieZuordnen(TKategorieArt::Einsatz);
}

void TEinsatzSeiten::KategorieSerie()
{
  KategorieZuordnen(TKategorieArt::Serie);
}

void TEinsatzSeiten::KategorieZuordnen(TKategorieArt art)
{
  if (fEinsatzID <= 0)
    return;
  const bool serie = art == TKategorieArt::Serie;
  TKategorieEinsatzZuordnenDatenForm dialog(d->owner);
  dialog.setWindowTitle(serie ? QStringLiteral("Kategorien für Einsatzserie")
                              : QStringLiteral("Kategorien für Einsatz"));
  // The key and the category group belong together: the series key with group 7, the engagement
  // key with group 6. Changing one without the other would assign categories of the wrong kind.
  dialog.SetZuordnungID(serie ? FeldZahl(fZeile, "EinsatzSerieID") : fEinsatzID);
  dialog.SetKategorienGruppeID(serie ? 7 : 6);
  if (dialog.exec() != QDialog::Accepted)
    return;
  // Kept for KategorieWiederholen. A cancelled dialog has returned before this, so the earlier
  // change stays repeatable. Both members are set before the signals go out, so that a receiver
  // already finds the new change.
  fKategorieAenderung = dialog.Aenderung;
  fKategorieArt = art;
  Q_EMIT WiederholenGeaendert(true, dialog.Aenderung.HintString);
  Q_EMIT ListeAktualisieren();
}

void TEinsatzSeiten::KategorieWiederholen()
{
  // Keine means that there is no kept change to repeat.
  if (fKategorieArt == TKategorieArt::Keine || fEinsatzID <= 0)
    return;
  // The change goes to the engagement shown now, not to the one it was made for. If it was made
  // for series 20 and an engagement of series 25 is shown, series 25 gets it.
  const int key = fKategorieArt == TKategorieArt::Serie ? FeldZahl(fZeile, "EinsatzSerieID") : fEinsatzID;
  // both parts or neither
  if (!RunStep([&] { KategorieZuordnungSchreiben(fKategorieAenderung, key); }))
    return;
  Q_EMIT ListeAktualisieren();
}

void TEinsatzSeiten::CopyID()
{
  if (fEinsatzID <= 0)
    return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // The key and TBAnzeige with a space between them, so the copied text starts with the number.
  clipboard->setText(QString::number(fEinsatzID) + QLatin1Char(' ') + FeldText(fZeile, "TBAnzeige"));
}

// ---- change history --------------------------------------------------------------------------

QString TEinsatzSeiten::HistoryText() const
{
  if (fEinsatzID <= 0)
    return QString();
  const QString s(60, QLatin1Char('*'));
  QString text = QStringLiteral("Erstellung: ");
  // The oldest entry of the history table, the one with the lowest HistorieID, serves as the
  // creation. Without an entry the heading stays with nothing behind it.
  QSqlQuery erstellung = noxGlobals->Run(QStringLiteral("SELECT Zeitstempel, Computer, Benutzer FROM backup.einsatz "
                                                        "WHERE EinsatzID = ? ORDER BY HistorieID ASC LIMIT 1"),
                                         {fEinsatzID});
  // The order in the text differs from that of the query: time, then user and computer in
  // brackets.
  if (erstellung.next())
    text += FieldAsString(erstellung.value(0)) + QStringLiteral(" (") + erstellung.value(2).toString()
            + QLatin1Char('/') + erstellung.value(1).toString() + QLatin1Char(')');
  text += CRLF;
  text += s + CRLF + QStringLiteral("Protokoll für Einsatz ") + FeldText(fZeile, "TBAnzeige") + QStringLiteral(" (ID: ")
          + QString::number(fEinsatzID) + QLatin1Char(')') + CRLF + QStringLiteral("Spieltermin ")
          + FeldText(fZeile, "TerminAnzeige") + CRLF + QStringLiteral("Titel ") + FeldText(fZeile, "Titel") + CRLF
          + QStringLiteral("Ort ") + FeldText(fZeile, "OrtAnzeige") + CRLF + CRLF;
  // All three tables are searched by their EinsatzID column. FormatChangeHistory delivers its text
  // through the second argument.
  const auto aenderungen = [this](const char* tabelle) {
    QString liste;
    FormatChangeHistory(ChangeHistorySQL(QLatin1String(tabelle), QStringLiteral("EinsatzID"), fEinsatzID), liste);
    return liste;
  };
  text += s + CRLF + QStringLiteral("Änderungen in der Tabelle Einsatz:") + CRLF + CRLF + aenderungen("einsatz");
  text += CRLF + s + CRLF + QStringLiteral("Änderungen in der Tabelle Buchung:") + CRLF + CRLF + aenderungen("buchung");
  text += CRLF + s + CRLF + QStringLiteral("Änderungen in der Tabelle Zahlung:") + CRLF + CRLF + aenderungen("zahlung");
  return text;
}

void TEinsatzSeiten::HistoryAnzeigen()
{
  if (fEinsatzID <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Keine History vorhanden"));
    return;
  }
  QString text;
  // HistoryText runs its queries without a RunStep of its own, so the call is wrapped here; if it
  // fails, no file is written.
  if (!RunStep([&] { text = HistoryText(); }))
    return;
  const QFileInfo temp(NewTempFileName());
  // Takes folder and base name from the temporary name but sets the extension to .txt, by which
  // the system chooses the program that opens it.
  const QString datei = temp.dir().filePath(temp.completeBaseName() + QStringLiteral(".txt"));
  // Opening a file for writing doesn't create missing folders, so the folder is made first.
  QDir().mkpath(temp.absolutePath());
  QFile file(datei);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    noxFormServices().ShowMessage(QStringLiteral("Fehler beim Erstellen von ") + datei);
    return;
  }
  // UTF-8 keeps the umlauts of the headings and the data whatever the system's code page is.
  file.write(text.toUtf8());
  // Closing writes out what is still buffered, so that the program started next reads the complete
  // text.
  file.close();
  OpenDocument(datei);
}
