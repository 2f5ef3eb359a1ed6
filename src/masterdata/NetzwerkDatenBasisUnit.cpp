/*
 * Loads and saves the address and office contact that belong to a chain or operator record. The
 * derived dialog hands over its controls with SetTeile, and ZeigeAdresseUndKontakt fills them and
 * remembers the loaded office key. On saving, Post stores the address and then the contact, and
 * keeps the resulting keys in members. BeforePost copies them into the record, so the base's Post
 * has to come last.
 */
#include "masterdata/NetzwerkDatenBasisUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "masterdata/DatenFormFactory.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>

TNetzwerkDatenBasisForm::TNetzwerkDatenBasisForm(TAdresseHalter halter, std::initializer_list<noxDatenForm> kinds,
                                                 QWidget* parent)
    : TnoxDatenBasisForm(parent), fHalter(halter), fKinds(kinds)
{
  // The derived dialog's checks decide alone: an empty list means valid, otherwise the faults are
  // shown together, one per line.
  OnValidate = [this](QObject*, bool& isValid, QString& errorText) {
    QStringList fehler;
    Pruefen(fehler);
    isValid = fehler.isEmpty();
    errorText = fehler.join(QLatin1Char('\n'));
  };
}

TNetzwerkDatenBasisForm::~TNetzwerkDatenBasisForm() = default;

// Must run before any other method here, since they use the controls unchecked. Only `Land` may
// stay null.
void TNetzwerkDatenBasisForm::SetTeile(const TTeile& teile)
{
  fTeile = teile;
  // "(kein Ort)" is no town: the mandatory choice must name a real one.
  fTeile.Ort->SetListSQL(QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM Ort ORDER BY Ort"));
  fTeile.Ort->SetShowID0(false);
  fTeile.Ort->SetMandatory(true);
  fTeile.Ort->SetShowNew(true);
  fTeile.Ort->SetNewForm(dfOrt);
  fTeile.Kontakt->Initialize();
  // textEdited fires for typing only, not for setText, so showing a record leaves its stored
  // contact name alone.
  connect(fTeile.Name, &QLineEdit::textEdited, this, [this](const QString& name) { NameEdited(name); });
}

// With the contact at "Büro: Al", typing the name on to "Alp" gives "Büro: Alp"; a contact called
// "Kasse" stays "Kasse".
void TNetzwerkDatenBasisForm::NameEdited(const QString& name)
{
  TnoxEdit* kontakt = fTeile.Kontakt->KontaktEdit();
  kontakt->setText(BueroKontaktName(kontakt->text(), name));
}

// Both office keys are cleared first, so that a new record cannot inherit the office of one shown
// before.
QSqlRecord TNetzwerkDatenBasisForm::ZeigeAdresseUndKontakt(const QString& adresseSQL)
{
  fGeladenerKontaktID = 0;
  fTeile.Kontakt->KontaktID = 0;
  if (Record().isEmpty())
    return QSqlRecord();
  // A record without an office shows an empty block; saving gives it one.
  fGeladenerKontaktID = Record().value(QStringLiteral("KontaktID")).toInt();
  fTeile.Kontakt->KontaktID = fGeladenerKontaktID;
  if (fGeladenerKontaktID > 0)
    fTeile.Kontakt->Load();
  // Without a matching address row the address controls stay untouched and the caller gets an
  // empty record.
  QSqlQuery row = noxGlobals->Run(adresseSQL, {Record().value(QStringLiteral("AdresseID")).toInt()});
  if (!row.next())
    return QSqlRecord();
  fTeile.Strasse->setText(row.value(QStringLiteral("Strasse")).toString());
  fTeile.PLZ->setText(row.value(QStringLiteral("PLZ")).toString());
  fTeile.Ort->SetItemKey(row.value(QStringLiteral("OrtID")).toInt());
  if (fTeile.Land)
    fTeile.Land->setText(row.value(QStringLiteral("Land")).toString());
  return row.record();
}

// The limit itself is allowed: with Laenge 255, a text of 255 characters passes and one of 256
// adds a line.
void TNetzwerkDatenBasisForm::PruefeLaengen(std::initializer_list<TTextGrenze> grenzen, QStringList& fehler)
{
  for (const TTextGrenze& grenze : grenzen)
    if (grenze.Memo->toPlainText().size() > grenze.Laenge)
      fehler << QString::fromUtf8(grenze.Feld) + QStringLiteral(": höchstens %1 Zeichen").arg(grenze.Laenge);
}

// Every mode other than editing counts as new. Passing 0 instead of ID() then makes SaveAdresse
// insert a row, so no existing record's address is changed.
bool TNetzwerkDatenBasisForm::Post()
{
  const bool neu = Modus() != bmBearbeitung;
  const TNetzwerkAdresse adresse{fTeile.Strasse->text(), fTeile.PLZ->text(), fTeile.Ort->ItemKey(),
                                 fTeile.Land ? fTeile.Land->text() : QString()};
  fAdresseID = SaveAdresse(fHalter, neu ? 0 : ID(), adresse);
  SaveKontakt(neu);
  return TnoxDatenBasisForm::Post();
}

void TNetzwerkDatenBasisForm::SaveKontakt(bool neu)
{
  // A save that failed before is repeated from the office as loaded: the keys it drew are gone.
  TKontaktBearbeitenFrame& kontakt = *fTeile.Kontakt;
  kontakt.KontaktID = neu ? 0 : fGeladenerKontaktID;
  // An office is created in two cases: for a new record, and for an edited one that was loaded
  // without an office.
  fKontaktNeu = neu || kontakt.KontaktID <= 0;
  if (!fKontaktNeu) {
    kontakt.DoUpdate();
    return;
  }
  kontakt.DoInsert();
  // A new record has no row to update yet; it receives the key through BeforePost.
  if (neu)
    return;
  // Never the "none" contact: a record that had no office gets a new one, unless another
  // workstation gave it one meanwhile.
  const QSqlQuery query = noxGlobals->Run(
      QStringLiteral("UPDATE %1 SET KontaktID = ? WHERE %2 = ? AND KontaktID = 0").arg(Tablename(), KeyFieldName()),
      {kontakt.KontaktID, ID()});
  // No row changed means the record no longer has KontaktID 0 or is gone. The exception ends the
  // save before the record is written.
  if (query.numRowsAffected() == 0)
    throw ENoxError(QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen Anwender geändert. "
                                   "Bitte versuchen Sie es noch einmal."));
}

void TNetzwerkDatenBasisForm::BeforePost()
{
  EditRecord().setValue(QStringLiteral("AdresseID"), fAdresseID);
  // An edit keeps the office as the save read the record: another workstation may have given it a
  // new one.
  if (fKontaktNeu)
    EditRecord().setValue(QStringLiteral("KontaktID"), fTeile.Kontakt->KontaktID);
}

std::unique_ptr<TnoxDatenBasisForm> TNetzwerkDatenBasisForm::CreateDatenForm(noxDatenForm newForm)
{
  // Kinds the derived dialog did not name in its constructor yield no dialog.
  if (std::find(fKinds.begin(), fKinds.end(), newForm) == fKinds.end())
    return nullptr;
  return DatenFormFactory::CreateDatenForm(newForm);
}
