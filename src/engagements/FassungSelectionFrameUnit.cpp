/*
 * Keeps dependent combo boxes in step and turns their selected keys into an SQL condition.
 * Initialize gives the lists their table and SQL and must run before the frame is used. After that
 * a change of type reloads the base versions and then the languages, while a change of base
 * version reloads just the languages. Dimension stands outside this chain. SQLWhere reads the
 * current keys whenever the host asks; the frame does not notify the host of a change.
 */
#include "engagements/FassungSelectionFrameUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxGlobalsUnit.h"

#include "ui_FassungSelectionFrame.h"

namespace {

const QString kTypSQL =
    QStringLiteral(" SELECT FassungtypID ID, Fassungtyp AS Bezeichnung FROM VirtualFassungTyp ORDER BY Bezeichnung "
                   "COLLATE noxCOLLATION ");
// A base version can occur in several rows of the table, so DISTINCT brings it down to one entry.
const QString kBasisSQL = QStringLiteral("SELECT DISTINCT BasisFassungID AS ID, BasisFassung AS Bezeichnung FROM "
                                         "VirtualFassung  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kBasisVonTypSQL =
    QStringLiteral("SELECT DISTINCT BasisFassungID AS ID, BasisFassung AS Bezeichnung FROM VirtualFassung  WHERE "
                   "FassungTypID = %1 ORDER BY Bezeichnung COLLATE noxCOLLATION ");
// Two fixed rows instead of a table. The IDs are the numbers compared with the Dimension column,
// so "3D" leads to "Dimension = 3".
const QString kDimensionSQL = QStringLiteral(
    " SELECT       2 ID, CAST('2D' as varchar) AS Bezeichnung UNION SELECT 3 ID, CAST('3D' as varchar) AS Bezeichnung");
// Language version 1 stands for none.
const QString kSpracheSQL = QStringLiteral(
    "SELECT DISTINCT SprachFassungID AS ID, CASE WHEN SprachfassungID = 1 THEN '--' ELSE Sprachfassung END AS "
    "Bezeichnung FROM VirtualFassung  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kSpracheVonBasisSQL =
    QStringLiteral("SELECT DISTINCT SprachFassungID AS ID, CASE WHEN SprachfassungID = 1 THEN '--' ELSE "
                   "Sprachfassung END AS Bezeichnung FROM VirtualFassung  WHERE BasisFassungID = %1 ORDER BY "
                   "Bezeichnung");
// Used by the cascade when no base version is chosen; the first fill in Initialize takes
// kSpracheSQL, which selects the same rows but sorts them with noxCOLLATION.
const QString kAlleSprachenSQL = QStringLiteral(
    "SELECT DISTINCT SprachFassungID AS ID, CASE WHEN SprachfassungID = 1 THEN '--' ELSE Sprachfassung END AS "
    "Bezeichnung FROM VirtualFassung  ORDER BY Bezeichnung");

// Makes "no selection" a permitted choice, which SQLWhere reads as no restriction, and sets the
// list's source. FillList has to come after this, since it needs the SQL set here.
void Prepare(TnoxComboBox* combo, TnoxVirtualTable* table, const QString& sql)
{
  combo->SetShowNoSelection(true);
  combo->SetMandatory(false);
  combo->SetVirtualTable(table);
  combo->SetListSQL(sql);
}

} // namespace

TFassungSelectionFrame::TFassungSelectionFrame(QWidget* parent)
    : QFrame(parent), fUi(std::make_unique<Ui::FassungSelectionFrame>())
{
  fUi->setupUi(this);
  fUi->FassungtypComboBox->OnExitChange = [this](QObject*) { FassungtypComboBoxChange(); };
  // The type list reacts to every index change, the base list only on being left. The flag keeps
  // the cascade quiet while Initialize fills the lists, when filling the type list can itself move
  // the index.
  connect(fUi->FassungtypComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!fFilling)
      FassungtypComboBoxChange();
  });
  fUi->FassungComboBox->OnExitChange = [this](QObject*) { FassungComboBoxExitChange(); };
}

TFassungSelectionFrame::~TFassungSelectionFrame() = default;

TnoxComboBox* TFassungSelectionFrame::FassungtypComboBox() const
{
  return fUi->FassungtypComboBox;
}

TnoxComboBox* TFassungSelectionFrame::FassungComboBox() const
{
  return fUi->FassungComboBox;
}

TnoxComboBox* TFassungSelectionFrame::SprachversionComboBox() const
{
  return fUi->SprachversionComboBox;
}

TnoxComboBox* TFassungSelectionFrame::DimensionComboBox() const
{
  return fUi->DimensionComboBox;
}

void TFassungSelectionFrame::Initialize()
{
  if (parentWidget()) {
    setPalette(parentWidget()->palette());
    // Qt paints a child's own palette background only with this switched on; without it the colour
    // taken from the parent would not be filled in.
    setAutoFillBackground(true);
  }
  fFilling = true;
  Prepare(fUi->FassungtypComboBox, noxGlobals->VTFassungTyp, kTypSQL);
  Prepare(fUi->FassungComboBox, noxGlobals->VTFassung, kBasisSQL);
  Prepare(fUi->DimensionComboBox, nullptr, kDimensionSQL);
  Prepare(fUi->SprachversionComboBox, noxGlobals->VTFassung, kSpracheSQL);
  for (TnoxComboBox* combo :
       {fUi->FassungtypComboBox, fUi->FassungComboBox, fUi->DimensionComboBox, fUi->SprachversionComboBox})
    combo->FillList();
  fFilling = false;
}

void TFassungSelectionFrame::Reset()
{
  fUi->FassungtypComboBox->SelectItem(0);
  // Called directly because no index signal comes when the type was already unselected, yet the
  // base list may still need its full content back. It runs before the loop, as it refills two of
  // the lists cleared there.
  FassungtypComboBoxChange();
  for (TnoxComboBox* combo : {fUi->FassungComboBox, fUi->DimensionComboBox, fUi->SprachversionComboBox})
    combo->SelectItem(0);
}

QString TFassungSelectionFrame::SQLWhere() const
{
  // The constant condition lets each further part start with AND. Type 4 together with 3D gives "
  // 1=1  AND FassungTypID = 4 AND Dimension = 3".
  QString where = QStringLiteral(" 1=1 ");
  const std::pair<TnoxComboBox*, const char*> bedingungen[] = {
      {fUi->FassungtypComboBox, " AND FassungTypID = "},
      {fUi->FassungComboBox, " AND BasisFassungID = "},
      {fUi->DimensionComboBox, " AND Dimension = "},
      {fUi->SprachversionComboBox, " AND SprachFassungID = "},
  };
  for (const auto& [combo, text] : bedingungen) {
    const int key = combo->ItemKey();
    // Keys of zero or below count as no choice and add nothing.
    if (key > 0)
      where += QString::fromLatin1(text) + QString::number(key);
  }
  return where;
}

void TFassungSelectionFrame::FassungtypComboBoxChange()
{
  const int typ = fUi->FassungtypComboBox->ItemKey();
  fUi->FassungComboBox->SetListSQL(typ > 0 ? kBasisVonTypSQL.arg(typ) : kBasisSQL);
  fUi->FassungComboBox->FillList();
  // The languages depend on the base version, and that list has just been refilled, so its
  // selection may have changed.
  FassungComboBoxExitChange();
}

void TFassungSelectionFrame::FassungComboBoxExitChange()
{
  const int basis = fUi->FassungComboBox->ItemKey();
  // Without a base version the language list covers all versions, even when a type is chosen: the
  // type does not narrow it directly.
  fUi->SprachversionComboBox->SetListSQL(basis > 0 ? kSpracheVonBasisSQL.arg(basis) : kAlleSprachenSQL);
  fUi->SprachversionComboBox->FillList();
}
