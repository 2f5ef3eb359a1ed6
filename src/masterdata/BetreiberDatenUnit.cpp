/*
 * Edits one operator together with its address and office contact. The insert and update
 * statements are built from one shared column list, so a column added there reaches both. On each
 * show that the program itself causes, FormShow puts default captions in place and then replaces
 * them from the stored address and contact roles. When saving, Pruefen collects error texts and
 * BeforePost turns missing choices into zeros before the base class takes over.
 */
#include "masterdata/BetreiberDatenUnit.h"

#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"

#include "framework/util/noxKunden.h"
#include "ui_BetreiberDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>

namespace {

const QString kAnsprechpartner = QStringLiteral("Ansprechpartner Betreiber:");
const QString kLandVorgabe = QStringLiteral("Deutschland");

// The inner joins give a row only if town, district and country all exist for the address;
// otherwise FormShow keeps its default country.
const char* const kAdresseSQL =
    "SELECT Adresse.*, Verleihland FROM Adresse INNER JOIN Ort ON Ort.OrtID = Adresse.OrtID "
    "INNER JOIN Bezirk ON Bezirk.BezirkID = Ort.BezirkID "
    "INNER JOIN Verleihland ON Bezirk.VerleihlandID = Verleihland.VerleihlandID WHERE AdresseID = ?";

// The columns both statements write besides the keys of office and accounting contact.
const char* const kBetreiberSpalten[] = {"Betreiber",
                                         "Gesperrt",
                                         "AdresseID",
                                         "KonzernID",
                                         "Organschaft",
                                         "Notiz",
                                         "Anschriftzusatz",
                                         "BetreiberNr",
                                         "StatusID",
                                         "BankID",
                                         "Kontonummer",
                                         "Einzugsermaechtigung",
                                         "UStNr",
                                         "Mahnsperre",
                                         "OPNotiz",
                                         "Kontoinhaber",
                                         "Kundennummer",
                                         "MahnungVersandart",
                                         "IBAN",
                                         "Skontoprozent"};

// A new operator's office is its accounting contact too; dunning letters always go to the operator.
QString BetreiberInsertStatement()
{
  // Both contact columns take the same placeholder :KontaktID, so one bound value fills them
  // alike. The two lists must keep the same length and order, as the statement pairs them by
  // position.
  QStringList spalten{QStringLiteral("KontaktID"), QStringLiteral("BuHKontaktID"), QStringLiteral("MahnungEmpfaenger")};
  QStringList werte{QStringLiteral(":KontaktID"), QStringLiteral(":KontaktID"), QStringLiteral("1")};
  // Adds column and placeholder side by side: "BankID" gives BankID in the first list and :BankID
  // in the second.
  for (const char* spalte : kBetreiberSpalten) {
    spalten << QString::fromLatin1(spalte);
    werte << QLatin1Char(':') + QString::fromLatin1(spalte);
  }
  return QStringLiteral("INSERT INTO Betreiber (%1) VALUES (%2)")
      .arg(spalten.join(QStringLiteral(", ")), werte.join(QStringLiteral(", ")));
}

// Office and accounting contact are left as they are: the role assignment writes them.
QString BetreiberModifyStatement()
{
  QStringList sets{QStringLiteral("MahnungEmpfaenger = 1")};
  // Placeholders bear the column's own name, as in "BankID = :BankID"; a name that is no column of
  // Betreiber would break both statements.
  for (const char* spalte : kBetreiberSpalten)
    sets << QString::fromLatin1(spalte) + QStringLiteral(" = :") + QString::fromLatin1(spalte);
  return QStringLiteral("UPDATE Betreiber SET %1 WHERE BetreiberID = :Old_BetreiberID")
      .arg(sets.join(QStringLiteral(", ")));
}

} // namespace

TBetreiberDatenForm::TBetreiberDatenForm(QWidget* parent)
    : TNetzwerkDatenBasisForm(TAdresseHalter::Betreiber, {dfBetreiber, dfKontakt, dfOrt, dfKonzern, dfBank}, parent),
      fUi(std::make_unique<Ui::BetreiberDatenPanel>())
{
  setObjectName(QStringLiteral("BetreiberDatenForm"));
  setWindowTitle(QStringLiteral("Betreiber"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Betreiber WHERE BetreiberID = :ID");
  InsertSQL = BetreiberInsertStatement();
  ModifySQL = BetreiberModifyStatement();
  SetTablename(QStringLiteral("Betreiber"));

  fUi->KonzernIDSearchList->SetListSQL(QStringLiteral("SELECT * FROM qryKonzernListe"));
  fUi->KonzernIDSearchList->SetShowNew(true);
  fUi->KonzernIDSearchList->SetNewForm(dfKonzern);
  fUi->BankIDSearchList->SetListSQL(QStringLiteral("SELECT * FROM qryBankListe "));
  fUi->StatusIDComboBox->SetListSQL(QStringLiteral("SELECT StatusID ID, Bezeichnung FROM Status"));
  fUi->OrtIDComboBox->OnExitChange = [this](QObject*) { OrtExitChange(); };
  // The parts are told apart by position, so their order must stay; the null entry holds the place
  // of a part for which this dialog passes no control.
  SetTeile(
      {fUi->BetreiberEdit, fUi->StrasseEdit, fUi->PLZEdit, fUi->OrtIDComboBox, nullptr, fUi->KontaktBearbeitenFrame});
  InitBasisForm();
}

TBetreiberDatenForm::~TBetreiberDatenForm() = default;

QString TBetreiberDatenForm::AnsprechpartnerCaption(int betreiberID, int kontaktID)
{
  // The role table has to be built first, because both queries below read from it.
  CreateKontaktFunktionTempTable(-1, betreiberID, kfdmBetreiber, -1);
  const QString tabelle = KontaktFunktionTempTableName(kfdmBetreiber);
  // A contact that has no row in the role table gets the general caption; otherwise its Funktion
  // text goes between "Ansprechpartner " and the colon.
  if (ExecSQL(QStringLiteral("SELECT count(*) FROM %1 WHERE KontaktID = ?").arg(tabelle), {kontaktID}) <= 0)
    return kAnsprechpartner;
  const QString funktion =
      ExecSQLString(QStringLiteral("SELECT Funktion FROM %1 WHERE KontaktID = ?").arg(tabelle), {kontaktID});
  return QStringLiteral("Ansprechpartner ") + funktion + QLatin1Char(':');
}

void TBetreiberDatenForm::showEvent(QShowEvent* event)
{
  TNetzwerkDatenBasisForm::showEvent(event);
  // A window that is merely restored must not be filled again, as that would overwrite entries not
  // yet saved.
  if (event->spontaneous())
    return;
  // The result of RunStep is not used here: the focus control is set up after it whether or not
  // the step reports success.
  RunStep([&] { FormShow(); });
  InitFocusControl();
}

void TBetreiberDatenForm::FormShow()
{
  const bool neu = Modus() == bmNeuaufnahme;
  fUi->KonzernIDSearchList->SetReadOnly(!neu);
  // Both defaults are set before anything is looked up, since the early returns below leave them
  // standing for a new operator or an empty record.
  fUi->AnsprechpartnerLabel->setText(kAnsprechpartner);
  fUi->LandLabel->setText(kLandVorgabe);
  const QSqlRecord adresse = ZeigeAdresseUndKontakt(QString::fromLatin1(kAdresseSQL));
  // A long row reads from its start, with the name.
  for (TnoxSearchList* liste : {fUi->KonzernIDSearchList, fUi->BankIDSearchList})
    liste->DisplayField()->setCursorPosition(0);
  if (neu) {
    // -1 means no bank chosen; if it stays that way, BeforePost stores 0.
    fUi->BankIDSearchList->SetItemKey(-1);
    // this customer's operators get their dunning letters by mail unless told otherwise
    if (noxGlobals->noxKundennummer() == kKundeIsarfilm)
      fUi->MahnungVersandartRadioGroup->SetValue(QStringLiteral("2"));
    fUi->BetreiberEdit->setFocus();
    return;
  }
  // Without an address row the label keeps the default country.
  if (!adresse.isEmpty())
    fUi->LandLabel->setText(adresse.value(QStringLiteral("Verleihland")).toString());
  // Built here rather than trusted from the opener, so the caption never depends on who opened it.
  if (Record().isEmpty())
    return;
  fUi->AnsprechpartnerLabel->setText(AnsprechpartnerCaption(ID(), Record().value(QStringLiteral("KontaktID")).toInt()));
}

void TBetreiberDatenForm::OrtExitChange()
{
  RunStep([&] {
    // Looks the country up by the town now chosen in the box, not by the stored address, so the
    // label follows the choice before anything is saved.
    fUi->LandLabel->setText(ExecSQLString(QStringLiteral("SELECT Verleihland FROM qryOrt WHERE OrtID = ?"),
                                          {fUi->OrtIDComboBox->ItemKey()}));
  });
}

void TBetreiberDatenForm::Pruefen(QStringList& fehler)
{
  // Each of the three memos may hold at most 255 characters; problems are added to the list, so
  // the user sees them together.
  PruefeLaengen({{"Anschriftzusatz", fUi->AnschriftzusatzMemo, 255},
                 {"Notiz", fUi->NotizMemo, 255},
                 {"OPNotiz", fUi->OPNotizMemo, 255}},
                fehler);
  // Empty text converts to 0 and passes, while "-5" is refused.
  if (fUi->KundennummerEdit->text().trimmed().toInt() < 0)
    fehler << QStringLiteral("Kundennummer: keine negative Zahl");
}

// Adjusts the edit record just before it is written. Only negative keys are replaced, so -1
// becomes 0 and 7 stays; the two numbers are tested for null instead, so an entered value is kept.
// The base class runs last and thus sees the adjusted record.
void TBetreiberDatenForm::BeforePost()
{
  // Lists left without a choice, and numbers left empty, are the "none" rows and zero.
  for (const QString& feld : {QStringLiteral("BankID"), QStringLiteral("StatusID")})
    if (EditRecord().value(feld).toInt() < 0)
      EditRecord().setValue(feld, 0);
  for (const QString& feld : {QStringLiteral("BetreiberNr"), QStringLiteral("Skontoprozent")})
    if (EditRecord().value(feld).isNull())
      EditRecord().setValue(feld, 0);
  TNetzwerkDatenBasisForm::BeforePost();
}
