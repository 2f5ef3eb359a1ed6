/*
 * Edits one film with its versions and advertising items, which lie in two child tables shown as
 * grids. FormShow fills the controls that the form handles itself and takes a text snapshot of the
 * stored state. On saving, Validate checks the input and keeps the parsed rate and grid rows in
 * members, BeforePost copies control values into the edit record, and Post compares the snapshot,
 * writes the film and then its child rows. Post relies on what Validate collected, so validation
 * has to come first. If the snapshot differs, OKButtonClick tells the user and closes the dialog.
 */
#include "masterdata/FilmDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "masterdata/EditExitFilter.h"
#include "masterdata/FilmWerte.h"
#include "masterdata/MusterDelegate.h"

#include "ui_FilmDatenForm.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

// Shown by OKButtonClick when Post found that the stored film no longer matches the snapshot taken
// on showing.
const char* const kConflictText = "Der Datensatz wurde in der Zwischenzeit von einem anderen Anwender geändert. "
                                  "Bitte versuchen Sie es noch einmal.";

// The age ratings; a film stores the position of its entry.
const char* const kFSK[] = {"?", "ab 0", "ab 6", "ab 12", "ab 16", "ab 18", "ab 8", "ab 10", "ab 14"};

// Cells that hold a whole number take digits only.
const QString kZiffern = QStringLiteral("\\d*");

// Makes a first-column cell that cannot be edited and carries the row's database key under
// Qt::UserRole. ValidateGrids reads the key back from there, so the visible text is never used to
// identify a row.
QTableWidgetItem* FestesItem(const QString& text, int key)
{
  auto* item = new QTableWidgetItem(text);
  item->setData(Qt::UserRole, key);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// A cell without an item reads as empty text, the same as a cell holding only blanks.
QString CellText(const QTableWidget* grid, int row, int column)
{
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().trimmed() : QString();
}

// A whole number of a grid cell: empty reads as 0; nothing for anything else.
std::optional<int> Ganzzahl(const QString& text)
{
  if (text.isEmpty())
    return 0;
  // The conversion also fails on overflow: "99999999999" consists of digits only, yet does not fit
  // an int and gives nothing. "7" gives 7.
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

// Zero is shown as an empty cell, which Ganzzahl reads back as 0, so an untouched cell keeps its
// meaning.
QString PositiveText(int value)
{
  return value > 0 ? QString::number(value) : QString();
}

} // namespace

TFilmDatenForm::TFilmDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::FilmDatenPanel>())
{
  setObjectName(QStringLiteral("FilmDatenForm"));
  setWindowTitle(QStringLiteral("Film"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // The box is hidden but still takes part: FormShow ticks it for a new film, and EDelivery is
  // among the written columns.
  fUi->EDeliveryCheckBox->hide();
  fUi->PageControl->setCurrentIndex(0);

  fUi->LandIDComboBox->SetListSQL(QStringLiteral("SELECT LandID AS ID, Land AS Bezeichnung FROM Land ORDER BY Land"));
  for (TnoxComboBox* lager : {fUi->FilmlagerIDComboBox, fUi->DisklagerIDComboBox, fUi->DigitallagerIDComboBox,
                              fUi->KDMLagerIDComboBox, fUi->ReklamelagerIDComboBox})
    lager->SetListSQL(QStringLiteral("SELECT FilmlagerID ID, Filmlager Bezeichnung FROM Filmlager ORDER BY Filmlager"));
  fUi->xFBWComboBox->addItems({QStringLiteral("-"), QStringLiteral("w"), QStringLiteral("bw"), QStringLiteral("sw")});
  // Highest rates come first. The list only offers suggestions: Validate reads the text of the
  // box, not the key attached to the entry.
  QSqlQuery saetze = noxGlobals->Run(QStringLiteral("SELECT LMSatzID, LMSatz FROM LMSatz ORDER BY LMSatz DESC"));
  while (saetze.next())
    fUi->xDefaultLMSatzComboBox->addItem(FilmWerte::ProzentText(saetze.value(1)), saetze.value(0));

  fUi->FassungenGrid->setHorizontalHeaderLabels({QStringLiteral("Fassung"), QStringLiteral("Anzahl"),
                                                 QStringLiteral("External Release Code"), QStringLiteral("CPL_UUID")});
  fUi->ReklameGrid->setHorizontalHeaderLabels(
      {QStringLiteral("Reklameart"), QStringLiteral("Anzahl"), QStringLiteral("Notiz")});
  // a delegate serves one view: its edits are committed to the view it belongs to
  auto* fassungZiffern = new TMusterDelegate(kZiffern, fUi->FassungenGrid);
  for (int column : {1, 2})
    fUi->FassungenGrid->setItemDelegateForColumn(column, fassungZiffern);
  fUi->ReklameGrid->setItemDelegateForColumn(1, new TMusterDelegate(kZiffern, fUi->ReklameGrid));
  for (QTableWidget* grid : {fUi->FassungenGrid, fUi->ReklameGrid})
    grid->horizontalHeader()->setStretchLastSection(true);
  fUi->FassungenGrid->setColumnWidth(0, 200);
  fUi->FassungenGrid->setColumnWidth(1, 80);
  fUi->FassungenGrid->setColumnWidth(2, 170);
  fUi->ReklameGrid->setColumnWidth(1, 80);
  fUi->ReklameGrid->setColumnWidth(0, 200);

  QuerySQL = QStringLiteral("SELECT * FROM Film WHERE FilmID = :ID");
  // The %1 marks the one difference between the two statements: the insert puts "LMSatzID, "
  // there, the update puts nothing, so an edit leaves the stored LMSatzID as it is.
  const QString spalten = QStringLiteral(
      "Titel, Kurztitel, Originaltitel, Beifilm, FilmNr, Laenge, LandID, FSK, FBW, VerleihID, Notiz, Feiertagsfrei, "
      "Bundesstart, LizenzBis, DefaultLMSatz, %1LMGarantie, ReklamePauschale, Bildformat, Tonformat, EDINr, "
      "EDINrAnalog, Boxoffice, Trailerlaenge, Trailerdauer, TrailerFSK, FilmlagerID, DisklagerID, DigitallagerID, "
      "KDMLagerID, ReklamelagerID, EDelivery, Bank, BLZ, Konto, Default_CPL_UUID, Aktiv, FassungenEinschraenken, "
      "ProlongationWochen");
  const QStringList namen = spalten.arg(QStringLiteral("LMSatzID, ")).split(QStringLiteral(", "));
  QStringList werte;
  // The placeholders come from the same list as the columns, which keeps both in the same order.
  for (const QString& name : namen)
    werte.append(QLatin1Char(':') + name);
  InsertSQL = QStringLiteral("INSERT INTO Film (%1) VALUES (%2)")
                  .arg(namen.join(QStringLiteral(", ")), werte.join(QStringLiteral(", ")));
  QStringList zuweisungen;
  for (const QString& name : spalten.arg(QString()).split(QStringLiteral(", ")))
    zuweisungen.append(name + QStringLiteral(" = :") + name);
  ModifySQL =
      QStringLiteral("UPDATE Film SET %1 WHERE FilmID = :Old_FilmID").arg(zuweisungen.join(QStringLiteral(", ")));
  SetTablename(QStringLiteral("Film"));
  // Validate only appends messages; a text that is still empty afterwards means the input is
  // valid.
  OnValidate = [this](QObject*, bool& isValid, QString& errorText) {
    Validate(errorText);
    isValid = errorText.isEmpty();
  };

  // Removes the connections from the button's click to this form before adding the one below, so
  // that a click runs the save once and through the conflict handling. In the reverse order the
  // new connection would be removed as well.
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKButtonClick(); });
  // The filter is a child of the edit it watches and is deleted with it, so no pointer is kept.
  new TEditExitFilter(fUi->TitelEdit, [this] { TitelEditExit(); });
  new TEditExitFilter(fUi->BundesstartEdit, [this] { BundesstartEditExit(); });
  InitBasisForm();
}

TFilmDatenForm::~TFilmDatenForm() = default;

// This and the following getters hand out controls that belong to the widget tree of the content
// panel; callers must not delete them.
QTabWidget* TFilmDatenForm::PageControl() const
{
  return fUi->PageControl;
}
QTableWidget* TFilmDatenForm::FassungenGrid() const
{
  return fUi->FassungenGrid;
}
QTableWidget* TFilmDatenForm::ReklameGrid() const
{
  return fUi->ReklameGrid;
}
TnoxComboBox* TFilmDatenForm::VerleihIDComboBox() const
{
  return fUi->VerleihIDComboBox;
}
QComboBox* TFilmDatenForm::xDefaultLMSatzComboBox() const
{
  return fUi->xDefaultLMSatzComboBox;
}
QComboBox* TFilmDatenForm::xFSKComboBox() const
{
  return fUi->xFSKComboBox;
}
QComboBox* TFilmDatenForm::xTrailerFSKComboBox() const
{
  return fUi->xTrailerFSKComboBox;
}
QComboBox* TFilmDatenForm::xFBWComboBox() const
{
  return fUi->xFBWComboBox;
}
QComboBox* TFilmDatenForm::xBildformatComboBox() const
{
  return fUi->xBildformatComboBox;
}
QComboBox* TFilmDatenForm::xTonformatComboBox() const
{
  return fUi->xTonformatComboBox;
}
QLineEdit* TFilmDatenForm::xTrailerdauerEdit() const
{
  return fUi->xTrailerdauerEdit;
}

// ---- showing -------------------------------------------------------------------------------------

void TFilmDatenForm::showEvent(QShowEvent* event)
{
  // The list depends on the mode and is therefore set again on each such show, before the base
  // class handles the event. When an existing film is edited, inactive distributors stay in the
  // list, so the film's own one can still be displayed.
  if (!event->spontaneous()) {
    // a new film is given to an active distributor only
    QString sql = QStringLiteral("SELECT VerleihID ID, VKurzname Bezeichnung FROM Verleih WHERE IsVerleih = 1");
    if (Modus() == bmNeuaufnahme)
      sql += QStringLiteral(" AND Aktiv = 1 ");
    fUi->VerleihIDComboBox->SetListSQL(sql + QStringLiteral(" ORDER BY VKurzname"));
  }
  TnoxDatenBasisForm::showEvent(event);
  if (!event->spontaneous())
    FormShow();
}

// Loads what the base form does not fill: formats, ratings, trailer length, default rate and both
// grids. It runs after the base class has handled the show event, since it reads from Record().
void TFilmDatenForm::FormShow()
{
  fKonflikt = false;
  const QSqlRecord& record = Record();
  FillFormate();
  FillFSK(fUi->xFSKComboBox, record.value(QStringLiteral("FSK")));
  FillFSK(fUi->xTrailerFSKComboBox, record.value(QStringLiteral("TrailerFSK")));
  // A text that is not in the list gives index -1, which leaves the box without a selection.
  fUi->xFBWComboBox->setCurrentIndex(fUi->xFBWComboBox->findText(record.value(QStringLiteral("FBW")).toString()));
  // A missing length stays an empty field, distinct from a stored length of 0.
  const QVariant dauer = record.value(QStringLiteral("Trailerdauer"));
  fUi->xTrailerdauerEdit->setText(dauer.isNull() ? QString() : FilmWerte::TrailerdauerText(dauer.toInt()));
  const bool neu = Modus() == bmNeuaufnahme;
  if (neu) {
    // One query delivers both key and count: if exactly one active distributor exists, the
    // smallest key is that one and is preselected. With three of them the box starts without a
    // choice.
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT min(VerleihID), count(*) FROM Verleih WHERE IsVerleih = 1 AND Aktiv = 1"));
    if (query.next() && query.value(1).toInt() == 1)
      fUi->VerleihIDComboBox->SetItemKey(query.value(0).toInt());
    else
      fUi->VerleihIDComboBox->SetItemKey(-1);
    for (QCheckBox* box : {fUi->AktivCheckBox, fUi->EDeliveryCheckBox, fUi->BoxofficeCheckBox})
      box->setChecked(true);
    fUi->xDefaultLMSatzComboBox->setEditText(QString());
  } else {
    // A single engagement of the film is enough to lock the distributor.
    const bool gebucht = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE FilmID = ?"), {ID()}) != 0;
    // the engagements were booked on the company's terms
    fUi->VerleihIDComboBox->setEnabled(!gebucht && Modus() != bmReadOnly);
    fUi->xDefaultLMSatzComboBox->setEditText(FilmWerte::ProzentText(record.value(QStringLiteral("DefaultLMSatz"))));
  }
  for (QWidget* x :
       std::initializer_list<QWidget*>{fUi->xFSKComboBox, fUi->xTrailerFSKComboBox, fUi->xFBWComboBox,
                                       fUi->xDefaultLMSatzComboBox, fUi->xBildformatComboBox, fUi->xTonformatComboBox,
                                       fUi->xTrailerdauerEdit, fUi->FassungenGrid, fUi->ReklameGrid})
    x->setEnabled(Modus() != bmReadOnly);
  FillReklame();
  FillFassungen();
  // The snapshot for the check in Post. A new film has no stored row to compare with, and Post
  // skips the check for it.
  fStand = neu ? QString() : Stand();
  fUi->PageControl->setCurrentIndex(0);
  fUi->TitelEdit->setFocus();
}

void TFilmDatenForm::FillFormate()
{
  // arg replaces each %1 in the statement with the column name. The name goes into the SQL
  // unescaped, so pass only fixed names as in the two calls below.
  const auto fill = [this](QComboBox* box, const QString& column) {
    box->clear();
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT DISTINCT %1 FROM Film WHERE %1 IS NOT NULL ORDER BY %1").arg(column));
    while (query.next())
      box->addItem(query.value(0).toString());
    // Has to follow the loop, because Qt selects the first item added to an empty box, which would
    // show that item's text instead of the film's.
    box->setEditText(Record().value(column).toString());
  };
  fill(fUi->xBildformatComboBox, QStringLiteral("Bildformat"));
  fill(fUi->xTonformatComboBox, QStringLiteral("Tonformat"));
}

// The code is the index into kFSK: 3 selects "ab 12" and 6 selects "ab 8". The entries therefore
// must not be sorted by age, and new ratings belong at the end; otherwise stored films would show
// a different rating.
void TFilmDatenForm::FillFSK(QComboBox* box, const QVariant& code)
{
  box->clear();
  for (const char* text : kFSK)
    box->addItem(QString::fromUtf8(text));
  // A null code has to clear the selection explicitly, since filling the box has already selected
  // its first entry.
  box->setCurrentIndex(code.isNull() ? -1 : code.toInt());
}

// Lists the advertising kinds whether or not the film uses them. The film condition stands in the
// join, not in a WHERE, which would drop the kinds without a detail row.
void TFilmDatenForm::FillReklame()
{
  FillArtenGrid(fUi->ReklameGrid,
                QStringLiteral("SELECT r.ReklameartID, r.Reklameart, d.Anzahl, d.Notiz FROM ReklameArt r "
                               "LEFT JOIN FilmReklameDetail d ON d.ReklameartID = r.ReklameartID AND d.FilmID = ? "
                               "ORDER BY r.Reklameart"),
                1);
}

// Works like FillReklame but with two number columns, count and external code; a version the film
// does not have gets zeros, which appear as empty cells.
void TFilmDatenForm::FillFassungen()
{
  FillArtenGrid(
      fUi->FassungenGrid,
      QStringLiteral("SELECT q.FassungID, q.Fassung, COALESCE(ff.Anzahl, 0), COALESCE(ff.EDINr, 0), ff.CPL_UUID "
                     "FROM qryFassung q LEFT JOIN FilmFassung ff ON ff.FassungID = q.FassungID AND ff.FilmID = ? "
                     "ORDER BY q.FassungSortierung, q.FassungID"),
      2);
}

// Expects the query columns in the order key, name, `zahlen` numbers, one text. With `zahlen` = 2,
// query columns 2 and 3 go to grid columns 1 and 2, and query column 4 goes to grid column 3. The
// key is stored with the name cell.
void TFilmDatenForm::FillArtenGrid(QTableWidget* grid, const QString& sql, int zahlen)
{
  grid->setRowCount(0);
  // For a new film -1 stands in for the key, so the kinds are listed without details of another
  // film.
  QSqlQuery query = noxGlobals->Run(sql, {Modus() == bmNeuaufnahme ? -1 : ID()});
  while (query.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0, FestesItem(query.value(1).toString(), query.value(0).toInt()));
    for (int spalte = 1; spalte <= zahlen; ++spalte)
      grid->setItem(row, spalte, new QTableWidgetItem(PositiveText(query.value(spalte + 1).toInt())));
    grid->setItem(row, zahlen + 1, new QTableWidgetItem(query.value(zahlen + 2).toString()));
  }
}

// Joins the values that FormShow puts into its own controls and the rows of both child tables into
// one text, so that a single comparison reveals a change. The ORDER BY inside string_agg keeps the
// text the same for unchanged rows. A version with key 3, count 2 and neither code nor identifier
// contributes "3:2", as concat_ws skips nulls. A field newly handled by this form should be added
// here too.
QString TFilmDatenForm::Stand() const
{
  return ExecSQLString(
      QStringLiteral(
          "SELECT concat_ws('#', f.FSK, f.TrailerFSK, f.FBW, f.Bildformat, f.Tonformat, f.Trailerdauer, "
          "f.DefaultLMSatz, "
          "(SELECT string_agg(concat_ws(':', ff.FassungID, ff.Anzahl, ff.EDINr, ff.CPL_UUID), '|' ORDER BY ff.FassungID) "
          "FROM FilmFassung ff WHERE ff.FilmID = f.FilmID), "
          "(SELECT string_agg(concat_ws(':', d.ReklameartID, d.Anzahl, d.Notiz), '|' ORDER BY d.ReklameartID) "
          "FROM FilmReklameDetail d WHERE d.FilmID = f.FilmID)) FROM Film f WHERE f.FilmID = ?"),
      {ID()});
}

// ---- leaving controls ----------------------------------------------------------------------------

void TFilmDatenForm::TitelEditExit()
{
  // A short title that is already there is never replaced; a derived one is cut to 50 characters.
  if (fUi->KurztitelEdit->text().isEmpty())
    fUi->KurztitelEdit->setText(FilmWerte::KurztitelAusTitel(fUi->TitelEdit->text()).left(50));
}

void TFilmDatenForm::BundesstartEditExit()
{
  // Empty or unreadable text gives an invalid date, and nothing is filled in. An end of licence
  // already entered stays, even if the start is changed later.
  const QDate start = QDate::fromString(fUi->BundesstartEdit->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
  if (start.isValid() && fUi->LizenzBisEdit->text().trimmed().isEmpty())
    fUi->LizenzBisEdit->setText(FilmWerte::LizenzEnde(start).toString(QStringLiteral("dd.MM.yyyy")));
}

// ---- saving --------------------------------------------------------------------------------------

void TFilmDatenForm::OKButtonClick()
{
  fUi->PageControl->setCurrentIndex(0);
  // Cleared before each attempt, so that the test after the base call reflects this save only.
  fKonflikt = false;
  TnoxDatenBasisForm::OKButtonClick();
  // The dialog closes instead of allowing another try: fStand is taken only on showing, so a
  // second save would be compared with the same outdated snapshot and refused again.
  if (fKonflikt) {
    ShowMessage(QString::fromUtf8(kConflictText));
    reject();
  }
}

void TFilmDatenForm::keyPressEvent(QKeyEvent* event)
{
  // Enter on the focused OK button takes the same path as a click, and the event ends here. In
  // other controls the base class decides what Enter does.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == OKButton()) {
    OKButtonClick();
    event->accept();
    return;
  }
  TnoxDatenBasisForm::keyPressEvent(event);
}

// Gathers the messages of the separate checks instead of stopping at the first, and leaves the
// parsed default rate in fDefaultLMSatz for BeforePost.
void TFilmDatenForm::Validate(QString& errorText)
{
  const QString satz = fUi->xDefaultLMSatzComboBox->currentText().trimmed();
  // Reset first, so that an emptied field does not keep the rate of an earlier attempt; BeforePost
  // writes a null rate as 0.
  fDefaultLMSatz = QVariant();
  if (!satz.isEmpty()) {
    // The percentage becomes a fraction that is compared at six decimals, where 100 % is 1000000:
    // 50 gives 500000 and passes, 101 gives 1010000 and is refused.
    const auto anteil = FilmWerte::AnteilAusProzent(satz);
    if (!anteil || anteil->IsNegative())
      errorText += QStringLiteral("LM Satz: „%1“ ist kein gültiger Prozentsatz.\n").arg(satz);
    else if (anteil->AtStellen(6).Wert > 1000000)
      errorText += QStringLiteral("LM Satz: %1 % ist mehr als 100 %.\n").arg(satz);
    else
      fDefaultLMSatz = anteil->AtStellen(6).ToText();
  }
  const QString filmNr = fUi->FilmNrEdit->text().trimmed();
  if (!filmNr.isEmpty()) {
    // An edited film is left out of the search, or it would clash with its own number. For a new
    // film -1 is used in place of a key.
    const QString titel = ExecSQLString(QStringLiteral("SELECT Titel FROM Film WHERE FilmNr = ? AND FilmID <> ?"),
                                        {filmNr.toInt(), Modus() == bmBearbeitung ? ID() : -1});
    if (!titel.isEmpty())
      errorText += QStringLiteral("Film-Nr: Die Nummer %1 hat bereits der Film „%2“.\n").arg(filmNr, titel);
  }
  ValidateGrids(errorText);
}

void TFilmDatenForm::ValidateGrids(QString& errorText)
{
  // Validation can run several times while the dialog is open; without clearing, rows from an
  // earlier attempt would be inserted again by WriteChildren.
  fReklame.clear();
  fFassungen.clear();
  // Returns 0 for unreadable text, but only after adding a message that names page, column and
  // row, so the form is then invalid and the 0 is not saved.
  const auto zahl = [&errorText](const QString& seite, const QString& spalte, const QString& zeile,
                                 const QString& text) {
    const std::optional<int> value = Ganzzahl(text);
    if (!value)
      errorText += QStringLiteral("%1: %2 „%3“ bei „%4“ ist keine ganze Zahl.\n").arg(seite, spalte, text, zeile);
    return value.value_or(0);
  };
  const QTableWidget* reklame = fUi->ReklameGrid;
  for (int row = 0; row < reklame->rowCount(); ++row) {
    const QString art = CellText(reklame, row, 0);
    const int anzahl = zahl(QStringLiteral("Reklame"), QStringLiteral("Anzahl"), art, CellText(reklame, row, 1));
    // A kind without a count gets no detail row, and a note typed beside it is therefore not
    // stored.
    if (anzahl > 0)
      fReklame.push_back({reklame->item(row, 0)->data(Qt::UserRole).toInt(), anzahl, CellText(reklame, row, 2)});
  }
  const QTableWidget* fassungen = fUi->FassungenGrid;
  for (int row = 0; row < fassungen->rowCount(); ++row) {
    const QString fassung = CellText(fassungen, row, 0);
    const int anzahl =
        zahl(QStringLiteral("Fassungen"), QStringLiteral("Anzahl"), fassung, CellText(fassungen, row, 1));
    // Both numbers are read before the row is judged, so a mistake in each of them is reported in
    // one go.
    const int code = zahl(QStringLiteral("Fassungen"), QStringLiteral("External Release Code"), fassung,
                          CellText(fassungen, row, 2));
    // a version without number and code is no version of this film, whatever its identifier
    if (anzahl > 0 || code > 0)
      fFassungen.push_back(
          {fassungen->item(row, 0)->data(Qt::UserRole).toInt(), anzahl, code, CellText(fassungen, row, 3)});
  }
}

// Carries the values of the controls that FormShow filled by hand into the edit record and
// replaces missing values with what the columns take.
void TFilmDatenForm::BeforePost()
{
  QSqlRecord& record = EditRecord();
  record.setValue(QStringLiteral("Bildformat"), fUi->xBildformatComboBox->currentText());
  record.setValue(QStringLiteral("Tonformat"), fUi->xTonformatComboBox->currentText());
  record.setValue(QStringLiteral("FBW"), fUi->xFBWComboBox->currentText());
  // No selection becomes null rather than 0, because 0 is the position of the entry "?".
  const auto position = [](QComboBox* box) {
    return box->currentIndex() < 0 ? QVariant() : QVariant(box->currentIndex());
  };
  record.setValue(QStringLiteral("FSK"), position(fUi->xFSKComboBox));
  record.setValue(QStringLiteral("TrailerFSK"), position(fUi->xTrailerFSKComboBox));
  record.setValue(QStringLiteral("Trailerdauer"), FilmWerte::TrailerdauerAusText(fUi->xTrailerdauerEdit->text()));
  record.setValue(QStringLiteral("DefaultLMSatz"),
                  fDefaultLMSatz.isNull() ? QVariant(QStringLiteral("0")) : fDefaultLMSatz);
  // Takes effect for a new film only, as the update statement does not name this column.
  record.setValue(QStringLiteral("LMSatzID"), 0);
  // No country is stored as a null of type int, unlike the depots below, which use 0.
  if (record.value(QStringLiteral("LandID")).toInt() <= 0)
    record.setValue(QStringLiteral("LandID"), QVariant(QMetaType::fromType<int>()));
  // columns that take 0 for "none"; a depot list without choice says none, too
  for (const char* field : {"Laenge", "ProlongationWochen"}) {
    if (record.value(QString::fromLatin1(field)).isNull())
      record.setValue(QString::fromLatin1(field), 0);
  }
  for (const char* field : {"FilmlagerID", "DisklagerID", "DigitallagerID", "KDMLagerID", "ReklamelagerID"}) {
    const QVariant value = record.value(QString::fromLatin1(field));
    // Null and -1 both become 0, while a chosen depot such as 4 is kept.
    if (value.isNull() || value.toInt() < 0)
      record.setValue(QString::fromLatin1(field), 0);
  }
}

// Writes the film and its child rows as one step of the save; returning false refuses it.
bool TFilmDatenForm::Post()
{
  // the row is locked by now: versions and items changed since showing refuse the save
  if (Modus() == bmBearbeitung && Stand() != fStand) {
    // Lets OKButtonClick tell this refusal from others, for which it shows no message of its own.
    fKonflikt = true;
    return false;
  }
  // The film is written first, because the child rows need its key, and a new film has one only
  // after the insert.
  if (!TnoxDatenBasisForm::Post())
    return false;
  WriteChildren(Modus() == bmBearbeitung ? ID() : NewID());
  return true;
}

// Replaces the film's rows in both child tables with the lists collected by ValidateGrids: the old
// rows are deleted first, so rows emptied in a grid vanish without being tracked one by one.
// Expects to be called from Post once the film itself is written.
void TFilmDatenForm::WriteChildren(int filmID)
{
  noxGlobals->Run(QStringLiteral("DELETE FROM FilmReklameDetail WHERE FilmID = ?"), {filmID});
  for (const TReklame& item : fReklame)
    noxGlobals->Run(QStringLiteral("INSERT INTO FilmReklameDetail (FilmID, ReklameartID, Anzahl, Notiz) "
                                   "VALUES (?, ?, ?, ?)"),
                    {filmID, item.ReklameartID, item.Anzahl, item.Notiz});
  noxGlobals->Run(QStringLiteral("DELETE FROM FilmFassung WHERE FilmID = ?"), {filmID});
  // A version with a count but no code stores null instead of 0; FillFassungen turns that back
  // into 0 and shows an empty cell. An empty identifier is likewise stored as null.
  const QVariant keinCode(QMetaType::fromType<int>());
  for (const TFassung& fassung : fFassungen)
    noxGlobals->Run(
        QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, Anzahl, EDINr, CPL_UUID) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {filmID, fassung.FassungID, fassung.Anzahl, fassung.EDINr > 0 ? QVariant(fassung.EDINr) : keinCode,
         fassung.CPL_UUID.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(fassung.CPL_UUID)});
}
