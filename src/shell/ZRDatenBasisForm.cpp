/*
 * Hands one engagement's row to the script of an edit dialog and presets the dialog's VAT
 * controls. The constructor registers the names the script may read, OpenEinsatz loads the row
 * into fEinsatz, and GetUserVar answers from that record, so a script sees the state of the last
 * OpenEinsatz call and not later changes in the database. The VAT helpers leave the record alone:
 * one depends on the dialog's mode, the other on its arguments and the session's rate keys.
 */
#include "shell/ZRDatenBasisForm.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "platform/script/TScriptEngine.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>

#include <array>

namespace {

// Each name is both a script property and a column of the query in OpenEinsatz; a new one needs
// its column there and a place in the table that fits its type.
const std::array<const char*, 11> kIntegerFields{"EinsatzID",   "KonzernID", "FilmID", "VerleihID",
                                                 "BetreiberID", "TheaterID", "OrtID",  "HausID",
                                                 "TBNr",        "TBWoche",   "TBJahr"};
const std::array<const char*, 2> kDateFields{"TerminVon", "TerminBis"};
const std::array<const char*, 2> kTextFields{"TerminAnzeige", "TBAnzeige"};

template <size_t N>
bool Contains(const std::array<const char*, N>& names, const QString& name)
{
  for (const char* candidate : names)
    if (name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

TZRDatenBasisForm::TZRDatenBasisForm(QWidget* parent) : TnoxDatenBasisForm(parent)
{
  TScriptEngine& engine = PascalScripter();
  // A form can be built without a session, and the two constants are then empty; OpenEinsatz needs
  // one.
  engine.AddConstant(QStringLiteral("username"), TScriptValue(noxGlobals ? noxGlobals->Username() : QString()));
  engine.AddConstant(QStringLiteral("computername"), TScriptValue(noxGlobals ? noxGlobals->Computername() : QString()));
  for (const char* name : kIntegerFields)
    AddUserProperty(QString::fromLatin1(name));
  for (const char* name : kDateFields)
    AddUserProperty(QString::fromLatin1(name));
  for (const char* name : kTextFields)
    AddUserProperty(QString::fromLatin1(name));
}

void TZRDatenBasisForm::OpenEinsatz(int einsatzID)
{
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBAnzeige, TerminAnzeige, TBNr, TBWoche, TBJahr, "
                                                   "TerminVon, TerminBis, FilmID, FirmaID, VerleihID, KonzernID, "
                                                   "BetreiberID, TheaterID, OrtID, HausID, TBEmpfaenger "
                                                   "FROM qryEinsatz WHERE EinsatzID = ?"),
                                    {einsatzID});
  // next() has to come first, since record() carries values only while the query stands on a row.
  // For an unknown key the fields stay null, and scripts then read 0 for the numbers and empty
  // texts.
  query.next();
  fEinsatz = query.record();
}

TScriptValue TZRDatenBasisForm::GetUserVar(const QString& name)
{
  if (name == QLatin1String("username"))
    return TScriptValue(noxGlobals->Username());
  if (name == QLatin1String("computername"))
    return TScriptValue(noxGlobals->Computername());
  if (Contains(kIntegerFields, name))
    return TScriptValue(fEinsatz.value(name).toInt());
  if (Contains(kDateFields, name))
    return TScriptValue(DateTimeToFloat(fEinsatz.value(name).toDateTime()));
  if (Contains(kTextFields, name))
    return TScriptValue(fEinsatz.value(name).toString());
  return TnoxDatenBasisForm::GetUserVar(name);
}

void TZRDatenBasisForm::SetUserVar(const QString& name, const TScriptValue& value)
{
  TnoxDatenBasisForm::SetUserVar(name, value);
}

void TZRDatenBasisForm::FillMwStComboBox(TnoxComboBox* box) const
{
  const bool newRecord = Modus() == bmNeuaufnahme || Modus() == bmProlongation;
  const QString sql =
      newRecord ? QStringLiteral("SELECT MwStID AS ID, MwStSatz * 100 AS MwStSatz FROM MwSt "
                                 "WHERE MwStKuerzel LIKE '%C' ORDER BY MwStSatz")
                : QStringLiteral("SELECT MwStID AS ID, MwStSatz * 100 AS MwStSatz FROM MwSt ORDER BY MwStSatz");
  QSqlQuery query = noxGlobals->Run(sql);
  box->clear();
  // A stored rate of 0.19 becomes 19 in the query and "19 %" in the box, without decimals; its
  // MwStID goes along as item data.
  while (query.next())
    box->addItem(QLocale().toString(query.value(1).toDouble(), 'f', 0) + QStringLiteral(" %"), query.value(0).toInt());
}

void TZRDatenBasisForm::ApplyVerrechnungartMwSt(TnoxComboBox* kindBox, TnoxComboBox* vatBox, TnoxRadioGroup* radioGroup,
                                                int vatID)
{
  // Kind 5 with vatID 2 selects key 2 and radio index 0, while kind 3 ignores vatID and selects
  // key 0 and index 1. A kind not listed gets the session's MwStVollID and leaves the radio group
  // as it was.
  switch (kindBox->ItemKey()) {
  case 3:
    vatBox->SetItemKey(0);
    radioGroup->SetItemIndex(1);
    break;
  case 5:
  case 13:
  case 15:
  case 16:
    vatBox->SetItemKey(vatID);
    radioGroup->SetItemIndex(0);
    break;
  case 10:
    vatBox->SetItemKey(0);
    radioGroup->SetItemIndex(0);
    break;
  case 12:
    vatBox->SetItemKey(noxGlobals->MwStHalbID);
    radioGroup->SetItemIndex(0);
    break;
  default: vatBox->SetItemKey(noxGlobals->MwStVollID); break;
  }
}
