/*
 * Turns the criteria chosen in the filter dialog into three WHERE clauses, one each for the chain,
 * operator and cinema list. BuildTree creates the criteria under fixed ids; on OK,
 * KonzernFilterWhere looks up each id of kZeilen among them and lets Stueck write one piece per
 * list. The id is the only link between tree and table, so a criterion added to the tree has no
 * effect until kZeilen has a row for it. The clauses are stored in the form before the base class
 * handles OK.
 */
#include "masterdata/KonzernFilterUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

#include <initializer_list>

namespace {

// ---- composition ---------------------------------------------------------------------------------

// Where a criterion's condition is tested for one list.
enum class TQuelle {
  // Used for the contact criterion on the chain list: choosing contacts narrows operators and
  // cinemas but leaves the chains as they are.
  Keine,     // the criterion leaves the list alone
  Direkt,    // on the list's own view
  Betreiber, // the operators that meet it (qryBetreiberFilter), through the list's key
  Theater,   // the cinemas that meet it (qryTheaterFilter), through the list's key
  EDelivery, // the cinemas the chosen depots deliver to
  // Built from the criterion's two id lists instead of its FilterSQL, since one choice has to be
  // tested against several columns.
  Kontakt,   // the chosen contacts in any of the list's contact roles
};

// The list's key through which the rows of the source restrict it, and the source.
struct TWeg
{
  // Stueck uses this name on both sides of the comparison, so the column must exist in the list's
  // view and in the source. It need not be the list's own primary key: the cinema list is
  // restricted through BetreiberID for operator criteria.
  const char* Schluessel;
  TQuelle Quelle;
};

// One criterion (or a run of criteria with consecutive ids) and its way into each list.
struct TZeile
{
  // Both ends are inclusive. A single criterion repeats its id, while 30019 to 30021 covers three
  // criteria that share one way into each list.
  int Von;
  int Bis;
  TWeg Konzern;
  TWeg Betreiber;
  TWeg Theater;
};

constexpr TWeg KonzernWeg(TQuelle quelle)
{
  return {"KonzernID", quelle};
}
// Serves two columns of the table: the operator list itself, and the cinema list wherever the
// cinemas follow from their operator.
constexpr TWeg BetreiberWeg(TQuelle quelle)
{
  return {"BetreiberID", quelle};
}
// With the source Theater this restricts the cinema list by its own key, which the category
// criteria need.
constexpr TWeg TheaterWeg(TQuelle quelle)
{
  return {"TheaterID", quelle};
}

// A condition goes directly on a list whose view holds its column; one on another level's columns,
// and a category condition on the operator and cinema lists, restricts the list's key to the keys of
// the rows that meet it.
constexpr TZeile kZeilen[] = {
    // chain name
    // operator name
    {30001, 30001, KonzernWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Direkt), TheaterWeg(TQuelle::Direkt)},
    // FFA no., customer no.
    {30002, 30002, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), TheaterWeg(TQuelle::Direkt)},
    // operator country
    {30003, 30004, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // operator district
    {30046, 30046, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // operator town
    {30005, 30005, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // operator status
    {30006, 30006, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // direct-debit mandate
    {30007, 30007, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // blocked
    {30043, 30043, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // cinema name
    {30008, 30008, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    // cinema country
    {30010, 30010, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // federal state
    {30047, 30047, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // cinema district
    {30042, 30042, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // classification
    {30011, 30011, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // cinema town
    {30013, 30013, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // town size
    {30040, 30040, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // programme
    {30012, 30012, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // cinema status
    {30014, 30014, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    {30015, 30015, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // clerk
    {30016, 30016, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // cinema FFA number
    // EDI number
    {30041, 30041, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // VPF company
    {30017, 30017, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // e-delivery depot
    {30038, 30038, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // circuit number
    {30045, 30045, KonzernWeg(TQuelle::EDelivery), BetreiberWeg(TQuelle::EDelivery), TheaterWeg(TQuelle::EDelivery)},
    // delivery block, closed, prepayment
    {30022, 30022, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // operator dunning block
    {30019, 30021, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // cinema dunning block
    {30009, 30009, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber)},
    {30018, 30018, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Direkt)},
    // contact
    {30023, 30023, KonzernWeg(TQuelle::Keine), BetreiberWeg(TQuelle::Kontakt), TheaterWeg(TQuelle::Kontakt)},
    // chain categories
    // operator categories
    {30024, 30027, KonzernWeg(TQuelle::Direkt), BetreiberWeg(TQuelle::Betreiber), TheaterWeg(TQuelle::Theater)},
    // cinema categories
    {30028, 30031, KonzernWeg(TQuelle::Betreiber), BetreiberWeg(TQuelle::Betreiber), TheaterWeg(TQuelle::Theater)},
    // town categories
    {30032, 30035, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Theater)},
    {30036, 30037, KonzernWeg(TQuelle::Theater), BetreiberWeg(TQuelle::Theater), TheaterWeg(TQuelle::Theater)},
};

QString QuellenName(TQuelle quelle)
{
  // Everything except Betreiber yields the cinema view. That holds because Stueck handles the
  // other sources before it gets here; a new TQuelle value needs its own case there, or it would
  // silently read cinemas.
  return quelle == TQuelle::Betreiber ? QStringLiteral("qryBetreiberFilter") : QStringLiteral("qryTheaterFilter");
}

// The contacts of the comma list `ids` in any of the columns; with `nicht`, in none of them.
QString KontaktRollen(const QStringList& spalten, const QString& ids, bool nicht)
{
  // For the columns KontaktID and DispoKontaktID and the ids "4,9" the result is (KontaktID IN
  // (4,9) OR DispoKontaktID IN (4,9)); with `nicht` it is NOT IN twice, joined with AND, because a
  // contact is absent only if no role holds it. The ids enter the SQL as they stand, and an empty
  // list would give the invalid IN (), so callers test for that first.
  QStringList teile;
  for (const QString& spalte : spalten)
    teile << spalte + (nicht ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + ids + QLatin1Char(')');
  return QLatin1Char('(') + teile.join(nicht ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The contacts chosen "gleich" in one of the list's contact roles, or those chosen "ungleich" in none;
// an empty id list adds no test.
QString KontaktStueck(const QString& schluessel, const TFilterKriterium& kriterium)
{
  // The key decides which role columns exist: five on the operator list, two otherwise. A chain
  // key would fall into the cinema branch and name DispoKontaktID, so chains must not be routed
  // here.
  const QStringList spalten = schluessel == QLatin1String("BetreiberID")
                                  ? QStringList{QStringLiteral("KontaktID"), QStringLiteral("BuHKontaktID"),
                                                QStringLiteral("DispoExternKontaktID"),
                                                QStringLiteral("MarketingKontaktID"), QStringLiteral("SocialKontaktID")}
                                  : QStringList{QStringLiteral("KontaktID"), QStringLiteral("DispoKontaktID")};
  QStringList teile;
  if (!kriterium.FilterIDs.isEmpty())
    teile << KontaktRollen(spalten, kriterium.FilterIDs, false);
  if (!kriterium.NotFilterIDs.isEmpty())
    teile << KontaktRollen(spalten, kriterium.NotFilterIDs, true);
  if (teile.isEmpty())
    return QString();
  // The two parts are alternatives. With 4 chosen "gleich" and 9 chosen "ungleich", a row passes
  // if one of its roles holds 4 or if none holds 9; a row with both 4 and 9 therefore passes
  // through the first part.
  return QStringLiteral(" AND (") + teile.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

// The condition is always bracketed: a criterion with several selections joins them with OR. The
// keys of the rows that meet it are collected first (= ANY (ARRAY(...))) rather than joined: the
// operator and cinema views join more tables than the planner reorders, so a semi join would only
// run after the whole view was built, while a list of keys reaches the table's index. Category
// conditions are such semi joins themselves, so on those lists they take this way on every level.
QString Stueck(const TWeg& weg, const TFilterKriterium& kriterium)
{
  const QString schluessel = QString::fromLatin1(weg.Schluessel);
  // Without the brackets a selection "a OR b" after "KonzernID > 0 AND" would let b alone admit a
  // row, even the one with key 0, because AND binds tighter than OR.
  const QString bedingung = QLatin1Char('(') + kriterium.FilterSQL + QLatin1Char(')');
  QString quelle;
  // Three sources return their piece at once. The others only fill `quelle` with a SELECT of the
  // list's key, which the last line wraps into the comparison.
  switch (weg.Quelle) {
  case TQuelle::Keine: return QString();
  case TQuelle::Direkt: return QStringLiteral(" AND ") + bedingung + QLatin1Char(' ');
  case TQuelle::Kontakt: return KontaktStueck(schluessel, kriterium);
  case TQuelle::EDelivery: {
    // The condition is tested on EDelivery's own columns, and ExtID supplies the cinema keys. The
    // cinema list can use these keys directly; the other lists need the step through Theater to
    // get from a cinema to its chain or operator.
    const QString ziele = QStringLiteral("SELECT ExtID FROM EDelivery WHERE Modus = 1 AND ") + bedingung;
    quelle = schluessel == QLatin1String("TheaterID")
                 ? ziele
                 : QStringLiteral("SELECT %1 FROM Theater WHERE TheaterID IN (%2)").arg(schluessel, ziele);
    break;
  }
  default:
    // For the chain list and a cinema condition TheaterID = 12 the source becomes SELECT KonzernID
    // FROM qryTheaterFilter WHERE (TheaterID = 12). The texts are passed to one arg call, which
    // fills all places at once, so a "%1" inside the condition is not taken for a place to fill.
    quelle = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(schluessel, QuellenName(weg.Quelle), bedingung);
    break;
  }
  // If no row meets the condition the array is empty and the comparison is false for every row, so
  // the list comes out empty instead of unfiltered.
  return QStringLiteral(" AND %1 = ANY (ARRAY(%2)) ").arg(schluessel, quelle);
}

const TFilterKriterium* Finde(const QList<const TFilterKriterium*>& kriterien, int gid)
{
  // Null entries are skipped, and of several criteria with the same id the first one wins. The
  // pointer returned belongs to the caller's list.
  for (const TFilterKriterium* k : kriterien)
    if (k && k->GUID == gid)
      return k;
  return nullptr;
}

// ---- value lists -----------------------------------------------------------------------------------

const QString kVerleihland =
    QStringLiteral("SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland ORDER BY Bezeichnung "
                   "COLLATE noxCOLLATION ");
const QString kBezirk = QStringLiteral(
    "SELECT BezirkID ID,Bezirk Bezeichnung FROM VirtualBezirk ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kOrt =
    QStringLiteral("SELECT OrtID ID,Ort Bezeichnung FROM VirtualOrt ORDER BY Bezeichnung COLLATE noxCOLLATION ");
// Sorted by key instead of by name, and read from the table itself, so the criteria using it pass
// no in-memory copy. Operators and cinemas share this list.
const QString kStatus = QStringLiteral("SELECT StatusID ID,Bezeichnung FROM Status ORDER BY StatusID");

// The distinct numbers of a column of a copy; an empty number counts as 0.
QString Nummern(const QString& spalte, const QString& copy)
{
  // COALESCE stands inside the DISTINCT, so missing numbers and real zeros merge into one entry:
  // 12, NULL, 0 and 12 give the two entries 0 and 12. The cast supplies the text for display,
  // while sorting by ID keeps the numeric order, with 9 before 12.
  return QStringLiteral("SELECT DISTINCT COALESCE(%1,0) ID, CAST(COALESCE(%1,0) AS VARCHAR(255)) Bezeichnung "
                        "FROM %2 ORDER BY ID")
      .arg(spalte, copy);
}

} // namespace

TKonzernFilterWhere KonzernFilterWhere(const QList<const TFilterKriterium*>& kriterien)
{
  // Each clause starts with a condition of its own, so every later piece can begin with AND and a
  // dialog without any selection still gives a valid clause. It also keeps out rows with key 0,
  // even if a source delivers that key.
  TKonzernFilterWhere where{QStringLiteral(" WHERE KonzernID > 0 "), QStringLiteral(" WHERE BetreiberID > 0 "),
                            QStringLiteral(" WHERE TheaterID > 0 ")};
  // The table drives the loop, not the criteria passed in. The pieces therefore come in the
  // table's order whatever the order of `kriterien`, and a criterion with an id outside the table
  // is ignored.
  for (const TZeile& zeile : kZeilen)
    for (int gid = zeile.Von; gid <= zeile.Bis; ++gid) {
      const TFilterKriterium* kriterium = Finde(kriterien, gid);
      // An empty FilterSQL means nothing was selected. This also applies to the contact criterion:
      // its id lists are only looked at when FilterSQL is filled.
      if (!kriterium || kriterium->FilterSQL.isEmpty())
        continue;
      where.Konzern += Stueck(zeile.Konzern, *kriterium);
      where.Betreiber += Stueck(zeile.Betreiber, *kriterium);
      where.Theater += Stueck(zeile.Theater, *kriterium);
    }
  return where;
}

// Spells out the ranges of kZeilen in table order, so that 30024 to 30027 yields four ids. Because
// it reads the same table as KonzernFilterWhere, the two cannot disagree about which criteria take
// part.
QList<int> KonzernFilterKriterien()
{
  QList<int> ids;
  for (const TZeile& zeile : kZeilen)
    for (int gid = zeile.Von; gid <= zeile.Bis; ++gid)
      ids << gid;
  return ids;
}

// ---- the dialog --------------------------------------------------------------------------------------

TKonzernFilterForm::TKonzernFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("KonzernFilterForm"))
{
  // This title remains only when FModus names no level; otherwise showEvent replaces it.
  setWindowTitle(QStringLiteral("KonzernFilterForm"));
  TreeView()->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The tree has to exist before the first show, since showEvent uses the nodes created here
  // without testing them.
  BuildTree();
}

TFilterTreeItem* TKonzernFilterForm::Kriterium(QTreeWidgetItem* parent, const QString& caption, int gid,
                                               const QString& feldname, const QString& sql, TFilterArt typ,
                                               TnoxVirtualTable* cache)
{
  // All single criteria pass through here with the same fixed flag. The cache is given wherever
  // the value list reads a Virtual table, so the list and the copy named beside it have to be
  // changed together.
  return AddKriterium(parent, caption, gid, feldname, sql, typ, false, cache);
}

void TKonzernFilterForm::BuildTree()
{
  // The session is dereferenced without a test, so it must exist before the dialog is constructed.
  const TnoxGlobals& s = *noxGlobals;
  const TFilterArt id = TFilterArt::IDListe;
  const TFilterArt janein = TFilterArt::JaNein;
  TFilterTreeItem* root = NewRoot();

  KonzernNode = AddGruppe(root, QStringLiteral("Konzern"));
  Kriterium(KonzernNode, QStringLiteral("Name"), 30001, QStringLiteral("KonzernID"),
            QStringLiteral("SELECT KonzernID ID,Konzern Bezeichnung FROM VirtualKonzern ORDER BY Bezeichnung "
                           "COLLATE noxCOLLATION "),
            id, s.VTKonzern);
  KonzernKategorieNode = AddGruppe(KonzernNode, QStringLiteral("Kategorie"));
  // The start id and the number of criteria must agree with the range in kZeilen: 30024 with 4
  // matches 30024 to 30027. The same holds for the other category groups, up to the town
  // categories with 30036 and 2.
  AddKategorieKriterien(KonzernKategorieNode, 30024, 4, QStringLiteral("KonzernID"), 3);

  BetreiberNode = AddGruppe(root, QStringLiteral("Betreiber"));
  Kriterium(BetreiberNode, QStringLiteral("Name"), 30002, QStringLiteral("BetreiberID"),
            QStringLiteral("SELECT BetreiberID ID,Betreiber Bezeichnung FROM VirtualBetreiber ORDER BY Bezeichnung "
                           "COLLATE noxCOLLATION "),
            id, s.VTBetreiber);
  Kriterium(BetreiberNode, QStringLiteral("Betreiber-Nr. FFA"), 30003, QStringLiteral("BetreiberNr"),
            Nummern(QStringLiteral("BetreiberNr"), QStringLiteral("VirtualBetreiber")), id, s.VTBetreiber);
  Kriterium(BetreiberNode, QStringLiteral("Kundennummer"), 30004, QStringLiteral("Kundennummer"),
            Nummern(QStringLiteral("Kundennummer"), QStringLiteral("VirtualBetreiber")), id, s.VTBetreiber);
  // The value list aliases its key to ID, so the choices can come from VerleihlandID while the
  // condition is on LandID. The cinema criterion 30047 reuses the list with the same column name;
  // kZeilen alone decides whose country is tested.
  Kriterium(BetreiberNode, QStringLiteral("Land"), 30046, QStringLiteral("LandID"), kVerleihland, id, s.VTVerleihland);
  Kriterium(BetreiberNode, QStringLiteral("Bezirk"), 30005, QStringLiteral("BezirkID"), kBezirk, id, s.VTBezirk);
  Kriterium(BetreiberNode, QStringLiteral("Ort"), 30006, QStringLiteral("OrtID"), kOrt, id, s.VTOrt);
  Kriterium(BetreiberNode, QStringLiteral("Status"), 30007, QStringLiteral("StatusID"), kStatus, id);
  Kriterium(BetreiberNode, QStringLiteral("Einzugsermächtigung"), 30043, QStringLiteral("Einzugsermaechtigung"),
            QString(), janein);
  Kriterium(BetreiberNode, QStringLiteral("Gesperrt"), 30008, QStringLiteral("Gesperrt"), QString(), janein);
  // An operator has three dunning states, 0 to 2, hence a list of fixed values instead of the
  // yes/no criterion that cinemas have under 30018. The UNION of constants reads no table.
  Kriterium(BetreiberNode, QStringLiteral("Mahnsperre"), 30009, QStringLiteral("Mahnsperre"),
            QStringLiteral("SELECT 0 ID, 'Keine Mahnsperre' Bezeichnung UNION SELECT 1 ID, 'Mahnsperre' Bezeichnung "
                           " UNION SELECT 2 ID, 'Nur Abr. fehlt mahnen' Bezeichnung ORDER BY ID"),
            id);
  BetreiberKategorieNode = AddGruppe(BetreiberNode, QStringLiteral("Kategorie"));
  AddKategorieKriterien(BetreiberKategorieNode, 30028, 4, QStringLiteral("BetreiberID"), 4);

  TheaterNode = AddGruppe(root, QStringLiteral("Theater"));
  // The in-memory query language joins texts with "||".
  Kriterium(TheaterNode, QStringLiteral("Name"), 30010, QStringLiteral("TheaterID"),
            QStringLiteral("SELECT TheaterID ID, Theater || ' | ' || Ort Bezeichnung FROM VirtualTheater  "
                           "ORDER BY Bezeichnung COLLATE noxCOLLATION "),
            id, s.VTTheater);
  Kriterium(TheaterNode, QStringLiteral("Land"), 30047, QStringLiteral("LandID"), kVerleihland, id, s.VTVerleihland);
  Kriterium(TheaterNode, QStringLiteral("Bezirk"), 30011, QStringLiteral("BezirkID"), kBezirk, id, s.VTBezirk);
  Kriterium(TheaterNode, QStringLiteral("Bundesland"), 30042, QStringLiteral("BundeslandID"),
            QStringLiteral("SELECT BundeslandID ID,Bundesland Bezeichnung FROM Bundesland ORDER BY Bezeichnung "), id);
  Kriterium(TheaterNode, QStringLiteral("Ort"), 30040, QStringLiteral("OrtID"), kOrt, id, s.VTOrt);
  Kriterium(TheaterNode, QStringLiteral("Ort-Größe"), 30012, QStringLiteral("OrtartID"),
            QStringLiteral("SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY OrtartID"), id);
  Kriterium(TheaterNode, QStringLiteral("Klassifizierung"), 30013, QStringLiteral("KLassifizierungID"),
            QStringLiteral("SELECT KlassifizierungID ID,KLassifizierung Bezeichnung FROM Klassifizierung "
                           "ORDER BY Bezeichnung"),
            id);
  Kriterium(TheaterNode, QStringLiteral("Programm"), 30014, QStringLiteral("ProgrammID"),
            QStringLiteral("SELECT ProgrammID ID,Programm Bezeichnung FROM Programm ORDER BY ProgrammID"), id);
  Kriterium(TheaterNode, QStringLiteral("Status"), 30015, QStringLiteral("StatusID"), kStatus, id);
  Kriterium(TheaterNode, QStringLiteral("Bearbeiter"), 30016, QStringLiteral("BearbeiterID"),
            QStringLiteral("SELECT BearbeiterID ID,Bearbeiter Bezeichnung FROM VirtualBearbeiter ORDER BY Bezeichnung "
                           "COLLATE noxCOLLATION "),
            id, s.VTBearbeiter);
  Kriterium(TheaterNode, QStringLiteral("Theater-Nr. FFA"), 30041, QStringLiteral("FFANr"),
            Nummern(QStringLiteral("FFANr"), QStringLiteral("VirtualTheater")), id, s.VTTheater);
  Kriterium(TheaterNode, QStringLiteral("EDI-Nr"), 30017, QStringLiteral("EDINr"),
            Nummern(QStringLiteral("EDINr"), QStringLiteral("VirtualTheater")), id, s.VTTheater);
  Kriterium(TheaterNode, QStringLiteral("VPFFirma"), 30038, QStringLiteral("VPFFirmaID"),
            QStringLiteral("SELECT DISTINCT VPFFirmaID ID, VPFFirma Bezeichnung FROM VirtualVPFFirma "
                           "ORDER BY VPFFirma COLLATE noxCOLLATION "),
            id, s.VTVPFFirma);
  // FilmlagerID is tested on the EDelivery table, not on the cinema view, which is why kZeilen
  // gives this id a source of its own on all three lists.
  Kriterium(TheaterNode, QStringLiteral("E-Delivery"), 30045, QStringLiteral("FilmlagerID"),
            QStringLiteral("SELECT DISTINCT FilmlagerID ID, Filmlager Bezeichnung FROM VirtualFilmlager "
                           "ORDER BY Filmlager COLLATE noxCOLLATION "),
            id, s.VTFilmlager);
  TFilterTreeItem* sonstiges = AddGruppe(TheaterNode, QStringLiteral("Sonstiges"));
  Kriterium(sonstiges, QStringLiteral("Mahnsperre"), 30018, QStringLiteral("Mahnsperre"), QString(), janein);
  Kriterium(sonstiges, QStringLiteral("Liefersperre"), 30019, QStringLiteral("Liefersperre"), QString(), janein);
  Kriterium(sonstiges, QStringLiteral("Geschlossen"), 30020, QStringLiteral("Geschlossen"), QString(), janein);
  Kriterium(sonstiges, QStringLiteral("Vorkasse"), 30021, QStringLiteral("Vorkasse"), QString(), janein);
  Kriterium(TheaterNode, QStringLiteral("Abspielring-Nr"), 30022, QStringLiteral("AbspielringNr"),
            Nummern(QStringLiteral("AbspielringNr"), QStringLiteral("VirtualTheater")), id, s.VTTheater);
  TheaterKategorieNode = AddGruppe(TheaterNode, QStringLiteral("Theater - Kategorie"));
  AddKategorieKriterien(TheaterKategorieNode, 30032, 4, QStringLiteral("TheaterID"), 5);
  // Town categories hang under the cinemas and are always resolved through the cinema view: a
  // chain or operator passes when one of its cinemas lies in a matching town.
  AddKategorieKriterien(AddGruppe(TheaterNode, QStringLiteral("Ort - Kategorie")), 30036, 2, QStringLiteral("OrtID"),
                        2);

  // Placed directly under the root because it belongs to no single level. The second sort key
  // gives contacts of the same name a fixed order.
  Kriterium(root, QStringLiteral("Kontakt"), 30023, QStringLiteral("KontaktID"),
            QStringLiteral("SELECT KontaktID ID,Kontakt Bezeichnung FROM VirtualKontakt "
                           "ORDER BY Kontakt COLLATE noxCOLLATION,KontaktID "),
            id, s.VTKontakt);
  // Leaves the selection at the top after building; showEvent moves it to a level's node only for
  // FModus 1 to 3.
  TreeView()->setCurrentItem(root);
}

void TKonzernFilterForm::SetSQLWhereKonzern(const QString& value)
{
  if (value != FSQLWhereKonzern)
    FSQLWhereKonzern = value;
}

void TKonzernFilterForm::SetSQLWhereBetreiber(const QString& value)
{
  if (value != FSQLWhereBetreiber)
    FSQLWhereBetreiber = value;
}

void TKonzernFilterForm::SetSQLWhereTheater(const QString& value)
{
  if (value != FSQLWhereTheater)
    FSQLWhereTheater = value;
}

QString TKonzernFilterForm::GetSQLWhere()
{
  // Returns FSQLWhere, which the three setters above do not change; the clauses of the levels are
  // kept in their own fields.
  return FSQLWhere;
}

void TKonzernFilterForm::showEvent(QShowEvent* event)
{
  TFilterForm::showEvent(event);
  struct TEbene
  {
    const char* Caption;
    TFilterTreeItem* Node;
  };
  // The order must follow FModus, which is used as an index starting from 1: mode 2 takes
  // ebenen[1], the operators.
  const TEbene ebenen[] = {
      {"Filter: Konzern", KonzernNode}, {"Filter: Betreiber", BetreiberNode}, {"Filter: Theater", TheaterNode}};
  // The range test protects the array access; with any other mode title and selection stay as the
  // constructor left them.
  if (FModus >= 1 && FModus <= 3) {
    const TEbene& ebene = ebenen[FModus - 1];
    setWindowTitle(QString::fromUtf8(ebene.Caption));
    ebene.Node->setExpanded(true);
    TreeView()->setCurrentItem(ebene.Node);
  }
  // Comes after the level has been expanded, so its criteria are visible while the category groups
  // inside start closed.
  for (TFilterTreeItem* node : {KonzernKategorieNode, BetreiberKategorieNode, TheaterKategorieNode})
    node->setExpanded(false);
}

void TKonzernFilterForm::OKButtonClick()
{
  // Copies the pointers only, to get the list type with const elements that KonzernFilterWhere
  // expects. The criteria still belong to the form and are read during that one call.
  QList<const TFilterKriterium*> kriterien;
  for (const TFilterKriterium* k : Kriterien())
    kriterien << k;
  const TKonzernFilterWhere where = KonzernFilterWhere(kriterien);
  // All three clauses are stored whichever level the dialog was opened for, since one criterion
  // may restrict several lists: an operator's town also narrows the chains and the cinemas.
  SetSQLWhereKonzern(where.Konzern);
  SetSQLWhereBetreiber(where.Betreiber);
  SetSQLWhereTheater(where.Theater);
  // Runs last so that the new clauses are already in place for whatever the base class does on OK.
  TFilterForm::OKButtonClick();
}
