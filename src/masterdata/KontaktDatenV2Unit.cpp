/*
 * Edits a contact together with the roles it holds at one chain, operator or cinema, chosen by
 * fDisplayMode with the record's key in ID2(). The table in Ebenen ties check boxes to columns,
 * and showing, loading and saving run through it. FormShow ticks the boxes from the database and
 * keeps that state in fVorher; Post has the base class save the contact first and then writes
 * roles whose boxes differ from fVorher. fGesperrt holds the locked boxes, which ApplyLocks lays
 * on again after each Post. In a mode without a level no roles are shown or written.
 */
#include "masterdata/KontaktDatenV2Unit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/KontaktUnit.h"

#include "ui_KontaktDatenForm.h"
#include "ui_KontaktDatenFormV2.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <vector>

// A role box of a level and the column it stands for. A member of the window, not file-local:
// the levels' table holds it.
struct TKontaktDatenFormV2::TRolle
{
  const char* Box;
  const char* Spalte;
  // Marks the office; once the contact holds it, LoadRollen locks its box.
  bool Hauptrolle;
};

namespace {

const char* const kAllgemein = "xAllgemeinerKonzernkontaktCheckBox";

} // namespace

// One level of the network: its table (whose key column is the table's name with "ID"), its group
// of role boxes and the columns they stand for, the office first.
struct TKontaktDatenFormV2::TEbene
{
  noxKonzernFormDisplayMode Modus;
  const char* Tabelle;
  const char* Gruppe;
  std::vector<TRolle> Rollen;

  // "Theater" gives "TheaterID".
  QString KeyColumn() const { return QString::fromLatin1(Tabelle) + QStringLiteral("ID"); }
  // The columns come in the order of Rollen, so value i of a row read with this list belongs to
  // Rollen[i]; LoadRollen and WriteRecordRollen both rely on that. For the cinema the list is
  // "KontaktID, DispoKontaktID".
  QString Columns() const
  {
    QStringList columns;
    for (const TRolle& rolle : Rollen)
      columns.append(QString::fromLatin1(rolle.Spalte));
    return columns.join(QStringLiteral(", "));
  }
};

// The office must stay first in each level, because front() is taken for it. Box and group names
// must match the object names in the form exactly, as they are looked up by string and the result
// is used at once.
const std::vector<TKontaktDatenFormV2::TEbene>& TKontaktDatenFormV2::Ebenen()
{
  // Built on the first call and kept until the program ends, so the pointers Ebene returns stay
  // valid.
  static const std::vector<TEbene> ebenen = {
      {kfdmKonzern, "Konzern", "KonzernGroupBox", {{"xKonzernbueroCheckBox", "KontaktID", true}}},
      {kfdmBetreiber,
       "Betreiber",
       "BetreiberGroupBox",
       {{"xBetreiberbueroCheckBox", "KontaktID", true},
        {"xBuchhaltungCheckBox", "BuHKontaktID", false},
        {"xDispoExternCheckBox", "DispoExternKontaktID", false},
        {"xSocialMediaCheckBox", "SocialKontaktID", false},
        {"xMarketingCheckBox", "MarketingKontaktID", false}}},
      {kfdmTheater,
       "Theater",
       "TheaterGroupBox",
       {{"xTheaterbueroCheckBox", "KontaktID", true}, {"xDispositionCheckBox", "DispoKontaktID", false}}},
  };
  return ebenen;
}

TKontaktDatenFormV2::TKontaktDatenFormV2(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::KontaktDatenV2Panel>())
{
  setObjectName(QStringLiteral("KontaktDatenFormV2"));
  setWindowTitle(QStringLiteral("Ansprechpartner"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // Gives this form the statements of table Kontakt, so the base class handles the contact's own
  // row and only the roles are left to this class.
  fFelder = SetupKontaktDaten(*this, fUi->KontaktFelder);
  InitBasisForm();
}

TKontaktDatenFormV2::~TKontaktDatenFormV2() = default;

QGroupBox* TKontaktDatenFormV2::KonzernGroupBox() const
{
  return fUi->KonzernGroupBox;
}

QGroupBox* TKontaktDatenFormV2::BetreiberGroupBox() const
{
  return fUi->BetreiberGroupBox;
}

QGroupBox* TKontaktDatenFormV2::TheaterGroupBox() const
{
  return fUi->TheaterGroupBox;
}

QCheckBox* TKontaktDatenFormV2::AllgemeinerKonzernkontaktCheckBox() const
{
  return fUi->xAllgemeinerKonzernkontaktCheckBox;
}

// Null when the display mode has no level; callers then leave the roles alone.
const TKontaktDatenFormV2::TEbene* TKontaktDatenFormV2::Ebene() const
{
  for (const TEbene& ebene : Ebenen())
    if (ebene.Modus == fDisplayMode)
      return &ebene;
  return nullptr;
}

// The search goes through all nested children, so it also finds boxes inside a hidden group.
QCheckBox* TKontaktDatenFormV2::Box(const char* name) const
{
  return ContentPanel()->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// ---- showing -------------------------------------------------------------------------------------

void TKontaktDatenFormV2::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // When the window is merely restored, loading again would throw away the ticks the user has set.
  if (event->spontaneous())
    return;
  RunStep([&] { FormShow(); });
}

// The order matters: the keys are found first, then the boxes are cleared and loaded, then their
// state is recorded, and the locks come last because they depend on what was loaded.
void TKontaktDatenFormV2::FormShow()
{
  fVorher.clear();
  fGesperrt.clear();
  FindRecords();
  const TEbene* shown = Ebene();
  for (const TEbene& ebene : Ebenen()) {
    ContentPanel()->findChild<QGroupBox*>(QString::fromLatin1(ebene.Gruppe))->setVisible(&ebene == shown);
    for (const TRolle& rolle : ebene.Rollen)
      Box(rolle.Box)->setChecked(false);
  }
  AllgemeinerKonzernkontaktCheckBox()->setChecked(false);
  AllgemeinerKonzernkontaktCheckBox()->setVisible(shown != nullptr);
  if (!shown)
    return;
  ApplyCaptions(*shown);
  // A new contact has no key that a column could hold yet, so its boxes start clear.
  if (Modus() != bmNeuaufnahme)
    LoadRollen(*shown);
  // Taken after loading, so that roles already held do not look like changes on saving.
  for (const TRolle& rolle : shown->Rollen)
    fVorher.insert(Box(rolle.Box), Box(rolle.Box)->isChecked());
  fVorher.insert(AllgemeinerKonzernkontaktCheckBox(), AllgemeinerKonzernkontaktCheckBox()->isChecked());
  ApplyLocks();
}

// Climbs from the record to its chain: a cinema leads to its operator, the operator to the chain.
// Levels below the record stay -1, and later steps take a chain key of 0 or less as no chain.
void TKontaktDatenFormV2::FindRecords()
{
  fKonzernID = -1;
  fBetreiberID = -1;
  fTheaterID = -1;
  switch (fDisplayMode) {
  case kfdmKonzern: fKonzernID = ID2(); break;
  case kfdmBetreiber:
    fBetreiberID = ID2();
    fKonzernID = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {fBetreiberID});
    break;
  case kfdmTheater:
    fTheaterID = ID2();
    fBetreiberID = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {fTheaterID});
    fKonzernID = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {fBetreiberID});
    break;
  default: break;
  }
}

void TKontaktDatenFormV2::ApplyCaptions(const TEbene& ebene)
{
  const QString tabelle = QString::fromLatin1(ebene.Tabelle);
  // The name column is called like its table, so %1 serves twice: "SELECT Theater FROM Theater
  // WHERE TheaterID = ?". Identifiers cannot be bound as parameters and are put into the text;
  // they come from the constant table alone.
  const QString name =
      ExecSQLString(QStringLiteral("SELECT %1 FROM %1 WHERE %2 = ?").arg(tabelle, ebene.KeyColumn()), {ID2()});
  const QString fuer = QStringLiteral(" für ") + tabelle + QStringLiteral(": ") + name;
  setWindowTitle(QStringLiteral("Ansprechpartner") + fuer);
  TitelLabel()->setText(TitelLabel()->text() + fuer);
  ContentPanel()
      ->findChild<QGroupBox*>(QString::fromLatin1(ebene.Gruppe))
      ->setTitle(QStringLiteral("Funktion (") + tabelle + QStringLiteral(": ") + name + QLatin1Char(')'));
}

// A role box shows whether the record's column holds the contact; an office held is locked, and a
// chain's office is no general contact of that chain.
void TKontaktDatenFormV2::LoadRollen(const TEbene& ebene)
{
  const int kontaktID = ID();
  // Ticked only if the contact is listed in KonzernKontakt for this chain and is not the chain's
  // office.
  if (fKonzernID > 0)
    AllgemeinerKonzernkontaktCheckBox()->setChecked(
        ExecSQLInt(QStringLiteral("SELECT CASE WHEN kz.KontaktID <> ? AND EXISTS (SELECT 1 FROM KonzernKontakt kk "
                                  "WHERE kk.KonzernID = kz.KonzernID AND kk.KontaktID = ?) THEN 1 ELSE 0 END "
                                  "FROM Konzern kz WHERE kz.KonzernID = ?"),
                   {kontaktID, kontaktID, fKonzernID})
        == 1);
  QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(ebene.Columns(), QString::fromLatin1(ebene.Tabelle), ebene.KeyColumn()),
                                  {ID2()});
  if (!row.next())
    return;
  for (int i = 0; i < int(ebene.Rollen.size()); ++i) {
    QCheckBox* box = Box(ebene.Rollen[i].Box);
    // A null column reads as 0, which is no contact's key, so its box stays clear.
    box->setChecked(row.value(i).toInt() == kontaktID);
    // The other roles stay free, so they can be taken away from the contact here.
    if (ebene.Rollen[i].Hauptrolle && box->isChecked())
      fGesperrt.insert(box, true);
  }
  if (ebene.Modus == kfdmKonzern && Box(ebene.Rollen.front().Box)->isChecked()) {
    AllgemeinerKonzernkontaktCheckBox()->setChecked(false);
    fGesperrt.insert(AllgemeinerKonzernkontaktCheckBox(), true);
  }
}

// The binding engine enables every check box of the dialog whenever it transfers values; the
// locks are laid on again afterwards.
void TKontaktDatenFormV2::ApplyLocks()
{
  const bool editable = Modus() != bmReadOnly;
  // Goes over all levels, hidden ones too. A box without an entry in fGesperrt gives false and so
  // counts as unlocked.
  for (const TEbene& ebene : Ebenen())
    for (const TRolle& rolle : ebene.Rollen)
      Box(rolle.Box)->setEnabled(editable && !fGesperrt.value(Box(rolle.Box)));
  // Without a chain there is no row to write a general contact to, so the box stays disabled.
  AllgemeinerKonzernkontaktCheckBox()->setEnabled(editable && fKonzernID > 0
                                                  && !fGesperrt.value(AllgemeinerKonzernkontaktCheckBox()));
}

// ---- saving --------------------------------------------------------------------------------------

bool TKontaktDatenFormV2::Post()
{
  // The guard runs on every way out, so the locks also return when the base class refuses to save
  // or an exception passes through.
  const auto relock = qScopeGuard([this] { ApplyLocks(); });
  if (!TnoxDatenBasisForm::Post())
    return false;
  // The role columns store the contact's key, so the contact must be saved first; for an insert
  // the key is known only now, through NewID().
  const int kontaktID = Modus() == bmBearbeitung ? ID() : NewID();
  if (kontaktID > 0)
    WriteRollen(kontaktID);
  return true;
}

// The box for the general contact is not counted, as it belongs to no level's Rollen.
bool TKontaktDatenFormV2::AnyRoleChecked() const
{
  const TEbene* ebene = Ebene();
  if (!ebene)
    return false;
  for (const TRolle& rolle : ebene->Rollen)
    if (Box(rolle.Box)->isChecked())
      return true;
  return false;
}

void TKontaktDatenFormV2::WriteRollen(int kontaktID)
{
  const TEbene* ebene = Ebene();
  if (!ebene)
    return;
  // a new contact without a role of its own becomes one of the chain's general contacts
  if (Modus() == bmNeuaufnahme && !AnyRoleChecked())
    AllgemeinerKonzernkontaktCheckBox()->setChecked(true);
  // For a new contact fVorher is false throughout, so a general box ticked just above counts as a
  // change, and WriteAllgemein writes it if there is a chain.
  WriteRecordRollen(*ebene, kontaktID);
  WriteAllgemein(kontaktID);
}

// The record's role columns are read again and locked, so that only what this dialog changed is
// written, judged on the values as they are now.
void TKontaktDatenFormV2::WriteRecordRollen(const TEbene& ebene, int kontaktID)
{
  // With no box changed, the record is neither read nor locked.
  bool changed = false;
  for (const TRolle& rolle : ebene.Rollen)
    changed = changed || Box(rolle.Box)->isChecked() != fVorher.value(Box(rolle.Box));
  if (!changed)
    return;
  const QString tabelle = QString::fromLatin1(ebene.Tabelle);
  // FOR UPDATE holds the row until the transaction ends, so nobody can change a role between this
  // read and the UPDATE below.
  QSqlQuery row = noxGlobals->Run(
      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? FOR UPDATE").arg(ebene.Columns(), tabelle, ebene.KeyColumn()),
      {ID2()});
  if (!row.next())
    throw ENoxError(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
  QStringList sets;
  QVariantList params;
  for (int i = 0; i < int(ebene.Rollen.size()); ++i) {
    const TRolle& rolle = ebene.Rollen[i];
    QCheckBox* box = Box(rolle.Box);
    // An empty result leaves the column out of the UPDATE, so a value stored by someone else in
    // the meantime is not overwritten by accident.
    const std::optional<int> wert =
        KontaktRollenWert(rolle.Hauptrolle, fVorher.value(box), box->isChecked(), row.value(i).toInt(), kontaktID);
    if (!wert)
      continue;
    // sets and params must grow together, since the placeholders are filled by position. If only
    // xDispositionCheckBox yields a value, say 12, at cinema 7, the statement is "UPDATE Theater
    // SET DispoKontaktID = ? WHERE TheaterID = ?" with 12 and 7.
    sets.append(QString::fromLatin1(rolle.Spalte) + QStringLiteral(" = ?"));
    params.append(*wert);
  }
  // Releases the read result before the next statement; row must not be read after this.
  row.finish();
  if (sets.isEmpty())
    return;
  params.append(ID2());
  ExecSQLCommand(
      QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(tabelle, sets.join(QStringLiteral(", ")), ebene.KeyColumn()),
      params);
}

// Writing the chain's general contact lets the database list the contact in KonzernKontakt. A
// record without chain has none to write to.
void TKontaktDatenFormV2::WriteAllgemein(int kontaktID)
{
  QCheckBox* box = AllgemeinerKonzernkontaktCheckBox();
  // Compares with the state at showing, so an untouched box writes nothing, even if the chain's
  // contacts have changed since.
  if (fKonzernID <= 0 || box->isChecked() == fVorher.value(box))
    return;
  if (box->isChecked()) {
    ExecSQLCommand(QStringLiteral("UPDATE Konzern SET SonstigerKontaktID = ? WHERE KonzernID = ?"),
                   {kontaktID, fKonzernID});
    return;
  }
  // At a chain, a contact whose office box is ticked keeps its KonzernKontakt entry although the
  // general box was cleared. Ebene() cannot be null here, as the mode has just been tested.
  if (fDisplayMode == kfdmKonzern && Box(Ebene()->Rollen.front().Box)->isChecked())
    return;
  // Only the entry for this chain goes; the contact itself and its entries for other chains are
  // not touched by this statement.
  ExecSQLCommand(QStringLiteral("DELETE FROM KonzernKontakt WHERE KontaktID = ? AND KonzernID = ?"),
                 {kontaktID, fKonzernID});
}
