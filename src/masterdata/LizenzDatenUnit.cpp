/*
 * Edits a film's licence settlement: the amounts, the script and the kinds of deduction, which are
 * stored as a comma-separated list of keys in LizVerrechnungart. Showing the dialog turns that
 * list into check marks, and BeforePost turns the marks back into the list. The script service
 * supplies the names that a double click inserts and compiles the text for the check button and
 * for OK. Without the service the name lists stay empty and scripts pass unchecked.
 */
#include "masterdata/LizenzDatenUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/StammdatenServices.h"
#include "shell/ScriptCodeEditor.h"

#include "ui_LizenzDatenForm.h"

#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kBerechnung = QStringLiteral("Berechnung");

// Spaces and line breaks alone count as blank, so the single space that OK stores for a missing
// script is read as no script when the dialog is next shown.
bool IsBlank(const QString& text)
{
  return text.trimmed().isEmpty();
}

} // namespace

TLizenzDatenForm::TLizenzDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::LizenzDatenPanel>())
{
  setObjectName(QStringLiteral("LizenzDatenForm"));
  setWindowTitle(QStringLiteral("Lizenzabrechnung"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  fUi->AbzuegeListView->setColumnHidden(2, true);
  fUi->AbzuegeListView->setColumnWidth(0, 28);
  fUi->PageControl->setCurrentWidget(fUi->BerechnungTab);
  QuerySQL = QStringLiteral("SELECT FilmID, ProzentLizenzgeber, GarantieVerleih, GarantieLizenzgeber, "
                            "GarantieNurErsteWoche, Mindestnetto, Festanteil, Script, LizFormular, "
                            "LizVerrechnungart FROM Film WHERE FilmID = :ID");
  ModifySQL = QStringLiteral(
      "UPDATE Film SET ProzentLizenzgeber = :ProzentLizenzgeber, GarantieVerleih = :GarantieVerleih, "
      "GarantieLizenzgeber = :GarantieLizenzgeber, GarantieNurErsteWoche = :GarantieNurErsteWoche, "
      "Mindestnetto = :Mindestnetto, Festanteil = :Festanteil, Script = :Script, LizFormular = :LizFormular, "
      "LizVerrechnungart = :LizVerrechnungart WHERE FilmID = :Old_FilmID");
  SetTablename(QStringLiteral("Film"));
  // OK compiles first: the base's own connection gives way to ours
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->SyntaxCheckButton, &QPushButton::clicked, this, [this] { SyntaxCheckButtonClick(); });
  connect(fUi->RumpfButton, &QPushButton::clicked, this, [this] { RumpfButtonClick(); });
  connect(fUi->HilfeButton, &QPushButton::clicked, this, [] { HandbuchOeffnen(); });
  connect(fUi->ScriptMemo, &QPlainTextEdit::textChanged, this, [this] { ScriptChanged(); });
  for (QListWidget* list : {fUi->KonstantenListBox, fUi->VariablenListBox})
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { InsertName(item); });
  FillNamen();
  InitBasisForm();
}

TLizenzDatenForm::~TLizenzDatenForm() = default;

QTabWidget* TLizenzDatenForm::PageControl() const
{
  return fUi->PageControl;
}
TScriptCodeEditor* TLizenzDatenForm::ScriptMemo() const
{
  return fUi->ScriptMemo;
}
QTreeWidget* TLizenzDatenForm::AbzuegeListView() const
{
  return fUi->AbzuegeListView;
}
QListWidget* TLizenzDatenForm::KonstantenListBox() const
{
  return fUi->KonstantenListBox;
}
QListWidget* TLizenzDatenForm::VariablenListBox() const
{
  return fUi->VariablenListBox;
}
QPushButton* TLizenzDatenForm::RumpfButton() const
{
  return fUi->RumpfButton;
}
QPushButton* TLizenzDatenForm::SyntaxCheckButton() const
{
  return fUi->SyntaxCheckButton;
}
QPushButton* TLizenzDatenForm::HilfeButton() const
{
  return fUi->HilfeButton;
}

void TLizenzDatenForm::FillNamen()
{
  fUi->KonstantenListBox->clear();
  fUi->VariablenListBox->clear();
  const auto& einsatz = StammdatenServices().Einsatz;
  if (!einsatz)
    return;
  // An object for an empty script is enough here, as only its constant and variable names are
  // read. It is dropped when the lists are filled.
  const std::unique_ptr<TLizenzScriptObjekt> objekt = einsatz(QString());
  if (!objekt)
    return;
  fUi->KonstantenListBox->addItems(objekt->Konstanten());
  fUi->VariablenListBox->addItems(objekt->Variablen());
}

void TLizenzDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Going on would switch the page and reset the user's check marks to the stored state.
  if (event->spontaneous())
    return;
  const bool hatScript = !IsBlank(fUi->ScriptMemo->toPlainText());
  fUi->PageControl->setCurrentWidget(hatScript ? fUi->ScriptTab : fUi->BerechnungTab);
  // Called directly because the button also depends on the mode, and a change of mode emits no
  // textChanged.
  ScriptChanged();
  FillAbzuege();
}

void TLizenzDatenForm::FillAbzuege()
{
  fUi->AbzuegeListView->clear();
  // Split into whole keys, so that "3,12" checks 3 and 12 but not 1 or 2. An empty text gives no
  // keys at all.
  const QStringList gespeichert =
      Record().value(QStringLiteral("LizVerrechnungart")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
  const QString sql = QStringLiteral("SELECT VerrechnungartID, Verrechnungart, Feldname FROM %1 "
                                     "WHERE InLiz > 0 ORDER BY VerrechnungartID");
  // Shared by both sources below, which therefore must deliver key, name and field name in this
  // order. The key goes into the user data of column 0, where CheckedVerrechnungarten reads it
  // back.
  const auto add = [&](QSqlQuery& query) {
    while (query.next()) {
      const QString key = query.value(0).toString();
      auto* item =
          new QTreeWidgetItem(fUi->AbzuegeListView, {QString(), query.value(1).toString(), query.value(2).toString()});
      item->setData(0, Qt::UserRole, query.value(0).toInt());
      item->setCheckState(0, gespeichert.contains(key) ? Qt::Checked : Qt::Unchecked);
    }
  };
  // the cached copy where the session keeps one, the table otherwise
  if (noxGlobals->VTVerrechnungart) {
    auto query = CreateVirtualQuery(noxGlobals->VTVerrechnungart, sql.arg(QStringLiteral("VirtualVerrechnungart")),
                                    objectName());
    if (!query->exec())
      throw ENoxError(QStringLiteral("Fehler in der Abfrage über VirtualVerrechnungart: ") + query->lastError().text());
    add(*query);
  } else {
    QSqlQuery query = noxGlobals->Run(sql.arg(QStringLiteral("Verrechnungart")));
    add(query);
  }
  // Set on each fill, since the mode decides whether the marks may be changed.
  fUi->AbzuegeListView->setEnabled(Modus() != bmReadOnly);
}

QString TLizenzDatenForm::CheckedVerrechnungarten() const
{
  // Keys are collected in the order of the rows, which the query sorts by key. Checking 12 and
  // then 3 therefore still gives "3,12".
  QStringList keys;
  for (int i = 0; i < fUi->AbzuegeListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = fUi->AbzuegeListView->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked)
      keys.append(QString::number(item->data(0, Qt::UserRole).toInt()));
  }
  // an empty list is stored as an empty text, not as null
  return keys.isEmpty() ? QString::fromLatin1("") : keys.join(QLatin1Char(','));
}

void TLizenzDatenForm::BeforePost()
{
  // kinds no longer offered drop out: the list holds exactly what is checked
  const QString liste = CheckedVerrechnungarten();
  // The comparison is by text, so a stored "12,3" becomes "3,12" even if no mark was touched. An
  // equal list leaves the field alone.
  if (liste != FieldText(Record().value(QStringLiteral("LizVerrechnungart"))))
    EditRecord().setValue(QStringLiteral("LizVerrechnungart"), liste);
}

void TLizenzDatenForm::ScriptChanged()
{
  // Only a blank editor offers the skeleton, which keeps it from landing in the middle of an
  // existing script.
  fUi->RumpfButton->setEnabled(IsBlank(fUi->ScriptMemo->toPlainText()) && Modus() != bmReadOnly);
}

void TLizenzDatenForm::RumpfButtonClick()
{
  // Inserting fires textChanged, so ScriptChanged disables the button at once and a second click
  // cannot add another skeleton.
  fUi->ScriptMemo->insertPlainText(QStringLiteral("procedure Lizenzabrechnung;\nbegin\n\nend;"));
}

void TLizenzDatenForm::InsertName(QListWidgetItem* item)
{
  // The name goes in at the cursor and replaces selected text. The mode is tested here because the
  // name lists stay usable for reading.
  if (item && Modus() != bmReadOnly)
    fUi->ScriptMemo->insertPlainText(item->text());
}

bool TLizenzDatenForm::CompileScript(bool meldeErfolg)
{
  const auto& einsatz = StammdatenServices().Einsatz;
  // A missing service counts as passed. Only the explicit check says that it is unavailable; OK
  // stays silent.
  if (!einsatz) {
    if (meldeErfolg)
      ShowMessage(NochNichtVerfuegbar(QStringLiteral("Syntax Check")));
    return true;
  }
  // Compiles the text as it stands in the editor, including changes not yet saved.
  const std::unique_ptr<TLizenzScriptObjekt> objekt = einsatz(fUi->ScriptMemo->toPlainText());
  QString meldung;
  int zeile = 0;
  int spalte = 0;
  // A service that returns no object is treated like a script without errors.
  if (objekt && !objekt->Compile(meldung, zeile, spalte)) {
    // OK can be pressed while the other page is in front. The editor is then hidden and the
    // message alone reports the error.
    if (fUi->ScriptMemo->isVisible() && fUi->ScriptMemo->isEnabled()) {
      fUi->ScriptMemo->setFocus();
      fUi->ScriptMemo->GotoPosition(zeile - 1, spalte);
    }
    ShowMessage(QStringLiteral("Script - Error: ") + meldung);
    return false;
  }
  if (meldeErfolg)
    ShowMessage(QStringLiteral("Syntax OK"));
  return true;
}

void TLizenzDatenForm::SyntaxCheckButtonClick()
{
  CompileScript(true);
}

void TLizenzDatenForm::OKButtonClick()
{
  // Read-only mode neither touches the editor nor compiles. Otherwise the text is settled before
  // the inherited click starts the save, and a script that compiles gives no message.
  if (Modus() != bmReadOnly) {
    // a blank script is stored as one blank, never as an empty text
    if (IsBlank(fUi->ScriptMemo->toPlainText()))
      fUi->ScriptMemo->setPlainText(QStringLiteral(" "));
    else
      CompileScript(false); // an invalid script is stored all the same; the settlement meets it
  }
  TnoxDatenBasisForm::OKButtonClick();
}
