/*
 * Builds the SQL WHERE clause that finds contacts by the roles they hold, and the dialog tree in
 * which the user sets its criteria. The form gathers the non-empty conditions by id,
 * KategorieBetreiberIDs turns chosen operator categories into a list of ids with a database query,
 * and ComposeKontaktSQLWhere joins it all as plain text without touching the database. Separate
 * criteria narrow the result with AND, except that the two operator categories widen each other;
 * the roles searched for one criterion are alternatives joined with OR. The ids of KontaktFilterID
 * tie both halves together, so a criterion added to the tree has no effect until the composing
 * code asks for its id.
 */
#include "masterdata/KontaktFilterUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtCore/QStringList>
#include <QtWidgets/QTreeWidget>

namespace {

// A column of a table that names a contact in a role.
struct TRollenSpalte
{
  // Goes into the statement unquoted, as does the table name, so both must stay fixed identifiers
  // and never come from user input.
  const char* Spalte;
  // TheaterPiece ignores this and reads the column from the table or view it is given.
  const char* Tabelle;
};

// Each column here must exist in Theater and also in the view qryTheater, because TheaterPiece
// runs the same columns against either of them.
const TRollenSpalte theaterRollen[] = {{"KontaktID", "Theater"}, {"DispoKontaktID", "Theater"}};
// Serves the chain, operator and category criteria. The role flags do not read it: a new operator
// role also needs a row in funktionen, an id and a caption in AddFunktionen.
const TRollenSpalte betreiberRollen[] = {{"KontaktID", "Betreiber"},
                                         {"BuHKontaktID", "Betreiber"},
                                         {"DispoExternKontaktID", "Betreiber"},
                                         {"MarketingKontaktID", "Betreiber"},
                                         {"SocialKontaktID", "Betreiber"}};

// The condition lands inside the subselect, so its column names are those of `tabelle`, not of the
// contact table. RolleIn("DispoKontaktID", "Theater", "TheaterID=7") gives KontaktID IN (SELECT
// DispoKontaktID FROM Theater WHERE TheaterID=7).
QString RolleIn(const QString& spalte, const QString& tabelle, const QString& where)
{
  // All three values go in with one arg call, which replaces the markers in a single pass. Chained
  // calls would also replace a "%1" that happens to stand inside the condition.
  return QStringLiteral("KontaktID IN (SELECT %1 FROM %2 WHERE %3)").arg(spalte, tabelle, where);
}

QString RolleIn(const TRollenSpalte& rolle, const QString& where)
{
  return RolleIn(QString::fromLatin1(rolle.Spalte), QString::fromLatin1(rolle.Tabelle), where);
}

// "AND (" + the alternatives joined with OR + ") ".
QString AndAny(const QStringList& alternatives)
{
  // The brackets keep the OR parts together; without them the last alternatives would escape the
  // AND conditions before them. The list must not be empty, as "AND ()" is not valid SQL; the
  // callers here pass at least two entries.
  return QStringLiteral("AND (") + alternatives.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

// The cinema roles (office and dispatch) at the cinemas of `tabelle` that meet the condition.
QString TheaterPiece(const QString& tabelle, const QString& c)
{
  // The condition is repeated in each alternative, so a contact passes when it holds either role
  // at a matching cinema.
  QStringList alternatives;
  for (const TRollenSpalte& rolle : theaterRollen)
    alternatives << RolleIn(QString::fromLatin1(rolle.Spalte), tabelle, c);
  return AndAny(alternatives);
}

// Every cinema and operator role at the operators that meet `betreiberWhere`.
QStringList NetzRollen(const QString& betreiberWhere)
{
  // Gives seven alternatives, two from Theater and five from Betreiber. Both tables get the same
  // condition, so it may only name columns that both have, which in the calls here is BetreiberID.
  QStringList alternatives;
  for (const TRollenSpalte& rolle : theaterRollen)
    alternatives << RolleIn(rolle, betreiberWhere);
  for (const TRollenSpalte& rolle : betreiberRollen)
    alternatives << RolleIn(rolle, betreiberWhere);
  return alternatives;
}

// Finds the contacts of a whole chain: its operators, their cinemas and the chain's own contact.
// The condition is used on two tables, Betreiber inside NetzRollen and Konzern below, so it must
// name a column found in both, such as KonzernID.
QString KonzernPiece(const QString& c)
{
  QStringList alternatives =
      NetzRollen(QStringLiteral("BetreiberID IN (SELECT BetreiberID FROM Betreiber WHERE %1)").arg(c));
  // The chain's own contact hangs on no operator, so NetzRollen cannot reach it and it joins as
  // the eighth alternative.
  alternatives << QStringLiteral("KontaktID IN (SELECT KontaktID FROM Konzern WHERE %1)").arg(c);
  return AndAny(alternatives);
}

// Searches the five operator roles only; unlike the operator criterion it leaves out the contacts
// of the operators' cinemas. With ids "3,8" each alternative ends in WHERE BetreiberID IN (3,8).
QString KategoriePiece(const QString& ids)
{
  // An empty list means that categories were chosen but hold no operator. The false condition lets
  // nothing pass and also avoids "IN ()", which PostgreSQL rejects as a syntax error.
  if (ids.isEmpty())
    return QStringLiteral("AND (1=0) ");
  QStringList alternatives;
  for (const TRollenSpalte& rolle : betreiberRollen)
    alternatives << RolleIn(rolle, QStringLiteral("BetreiberID IN (%1)").arg(ids));
  return AndAny(alternatives);
}

// A role flag: the id, the column and table of the role.
struct TFunktion
{
  int ID;
  // Null marks the general chain contact, for which FunktionPiece uses its own join instead of a
  // plain column and table.
  const char* Spalte;
  const char* Tabelle;
};

// In the order the clause tests them; the general chain contact has its own statement.
const TFunktion funktionen[] = {
    {KontaktFilterID::IstKonzernbuerokontakt, "KontaktID", "Konzern"},
    {KontaktFilterID::IstKonzernkontaktAllgemein, nullptr, nullptr},
    {KontaktFilterID::IstBetreiberkontakt, "KontaktID", "Betreiber"},
    {KontaktFilterID::IstBuchhaltungskontakt, "BuHKontaktID", "Betreiber"},
    {KontaktFilterID::IstExternerDispokontakt, "DispoExternKontaktID", "Betreiber"},
    {KontaktFilterID::IstMarketingkontakt, "MarketingKontaktID", "Betreiber"},
    {KontaktFilterID::IstSocialMediaKontakt, "SocialKontaktID", "Betreiber"},
    {KontaktFilterID::IstTheaterkontakt, "KontaktID", "Theater"},
    {KontaktFilterID::IstDispokontakt, "DispoKontaktID", "Theater"},
};

// The condition is only compared here and never reaches the SQL, since "wert" is no column.
// Exactly "wert=1", apart from blanks around it, asks for holders of the role; any other text asks
// for those without it. The caller must leave out empty conditions, or an unset flag would count
// as a no.
QString FunktionPiece(const TFunktion& funktion, const QString& c)
{
  const QString in = c.trimmed() == QLatin1String("wert=1") ? QStringLiteral("IN") : QStringLiteral("NOT IN");
  // A general chain contact is one of the chain's contacts that is not its office contact.
  const QString quelle = funktion.Spalte
                             ? QStringLiteral("SELECT %1 FROM %2")
                                   .arg(QString::fromLatin1(funktion.Spalte), QString::fromLatin1(funktion.Tabelle))
                             : QStringLiteral("SELECT KonzernKontakt.KontaktID FROM KonzernKontakt "
                                              "INNER JOIN Konzern ON KonzernKontakt.KonzernID = Konzern.KonzernID "
                                              "WHERE KonzernKontakt.KontaktID <> Konzern.KontaktID");
  return QStringLiteral("AND (KontaktID %1 (%2)) ").arg(in, quelle);
}

} // namespace

// Both category conditions are joined with OR, so an operator in either one counts: A and B give
// "(A) OR (B)". No value means that no category is set and no query ran; this must stay distinct
// from an empty string, which makes the clause match nothing. The ids come back as one sorted text
// such as "3,8,15", ready for an IN list.
std::optional<QString> KategorieBetreiberIDs(const TKontaktFilterBedingungen& bedingungen)
{
  QStringList conditions;
  for (const int gid : {KontaktFilterID::BetreiberKategorie1, KontaktFilterID::BetreiberKategorie2})
    if (const QString c = bedingungen.value(gid); !c.isEmpty())
      conditions << QLatin1Char('(') + c + QLatin1Char(')');
  if (conditions.isEmpty())
    return std::nullopt;
  return ExecSQLString(QStringLiteral("SELECT string_agg(BetreiberID::text, ',' ORDER BY BetreiberID) "
                                      "FROM Betreiber WHERE ")
                       + conditions.join(QStringLiteral(" OR ")));
}

// A single condition KontaktID=5 gives " WHERE (KontaktID > 0  AND (KontaktID=5) )". Each piece
// brings its own AND and trailing blank, so pieces can be added in any number without looking at
// their neighbours. Each cinema criterion forms its own piece: a contact with one cinema in the
// chosen district and another in the chosen town passes both.
QString ComposeKontaktSQLWhere(const TKontaktFilterBedingungen& bedingungen,
                               const std::optional<QString>& kategorieBetreiberIDs)
{
  // The opening condition is there even when no criterion is set, so that each later piece can
  // start with AND. It also keeps out records with an id of zero or less.
  QString where = QStringLiteral(" WHERE (KontaktID > 0 ");
  const auto c = [&bedingungen](int gid) { return bedingungen.value(gid); };
  for (const int gid : {KontaktFilterID::Kontakt, KontaktFilterID::EMail})
    if (!c(gid).isEmpty())
      where += QStringLiteral(" AND (") + c(gid) + QStringLiteral(") ");
  if (!c(KontaktFilterID::Konzern).isEmpty())
    where += KonzernPiece(c(KontaktFilterID::Konzern));
  if (!c(KontaktFilterID::Betreiber).isEmpty())
    where += AndAny(NetzRollen(c(KontaktFilterID::Betreiber)));
  // Tests whether a value is present, not whether the text is empty; an empty text must still
  // reach KategoriePiece to exclude everything.
  if (kategorieBetreiberIDs)
    where += KategoriePiece(*kategorieBetreiberIDs);
  if (!c(KontaktFilterID::TheaterName).isEmpty())
    where += TheaterPiece(QStringLiteral("Theater"), c(KontaktFilterID::TheaterName));
  // District, town and size are the cinema's address, read through the view.
  for (const int gid : {KontaktFilterID::TheaterBezirk, KontaktFilterID::TheaterOrt, KontaktFilterID::TheaterGroesse})
    if (!c(gid).isEmpty())
      where += TheaterPiece(QStringLiteral("qryTheater"), c(gid));
  for (const int gid : {KontaktFilterID::TheaterKlassifizierung, KontaktFilterID::TheaterProgramm})
    if (!c(gid).isEmpty())
      where += TheaterPiece(QStringLiteral("Theater"), c(gid));
  for (const TFunktion& funktion : funktionen)
    if (!c(funktion.ID).isEmpty())
      where += FunktionPiece(funktion, c(funktion.ID));
  return where + QLatin1Char(')');
}

// The order of the Add calls is the order in the tree: the groups first, the single criteria
// directly under the root last.
TKontaktFilterForm::TKontaktFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("KontaktFilterForm"))
{
  setWindowTitle(QStringLiteral("Kontakt"));
  TFilterTreeItem* root = NewRoot();
  AddBetreiber(root);
  AddTheater(root);
  AddFunktionen(root);
  AddRootKriterien(root);
  TreeView()->setCurrentItem(root);
}

void TKontaktFilterForm::AddBetreiber(QTreeWidgetItem* root)
{
  TFilterTreeItem* gruppe = AddGruppe(root, QStringLiteral("Betreiber"));
  // The field name ends up in the subselects of NetzRollen, so it has to be a column of Theater as
  // well as of Betreiber.
  AddKriterium(gruppe, QStringLiteral("Betreiber"), KontaktFilterID::Betreiber, QStringLiteral("BetreiberID"),
               QStringLiteral("SELECT BetreiberID ID, Betreiber Bezeichnung FROM Betreiber ORDER BY Betreiber"),
               TFilterArt::IDListe);
  TFilterTreeItem* kategorie = AddGruppe(gruppe, QStringLiteral("Kategorie"));
  AddKategorieKriterien(kategorie, KontaktFilterID::BetreiberKategorie1, 2, QStringLiteral("BetreiberID"), 4);
}

void TKontaktFilterForm::AddTheater(QTreeWidgetItem* root)
{
  TFilterTreeItem* gruppe = AddGruppe(root, QStringLiteral("Theater"));
  AddKriterium(gruppe, QStringLiteral("Name"), KontaktFilterID::TheaterName, QStringLiteral("TheaterID"),
               QStringLiteral("SELECT TheaterID ID, Theater Bezeichnung FROM Theater ORDER BY Theater"),
               TFilterArt::IDListe);
  // For district, town and size the field must be a column of qryTheater, since that is where the
  // clause tests it. The list statements only supply the choices shown.
  AddKriterium(gruppe, QStringLiteral("Bezirk"), KontaktFilterID::TheaterBezirk, QStringLiteral("BezirkID"),
               QStringLiteral("SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezeichnung"),
               TFilterArt::IDListe);
  AddKriterium(gruppe, QStringLiteral("Ort"), KontaktFilterID::TheaterOrt, QStringLiteral("OrtID"),
               QStringLiteral("SELECT OrtID ID,Ort Bezeichnung FROM Ort ORDER BY Bezeichnung"), TFilterArt::IDListe);
  AddKriterium(gruppe, QStringLiteral("Größe"), KontaktFilterID::TheaterGroesse, QStringLiteral("Ortartid"),
               QStringLiteral("SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY OrtartID"),
               TFilterArt::IDListe);
  AddKriterium(gruppe, QStringLiteral("Klassifizierung"), KontaktFilterID::TheaterKlassifizierung,
               QStringLiteral("KLassifizierungID"),
               QStringLiteral("SELECT KlassifizierungID ID,KLassifizierung Bezeichnung FROM Klassifizierung "
                              "ORDER BY Bezeichnung"),
               TFilterArt::IDListe);
  AddKriterium(gruppe, QStringLiteral("Programm"), KontaktFilterID::TheaterProgramm, QStringLiteral("ProgrammID"),
               QStringLiteral("SELECT ProgrammID ID,Programm Bezeichnung FROM Programm ORDER BY ProgrammID"),
               TFilterArt::IDListe);
}

void TKontaktFilterForm::AddFunktionen(QTreeWidgetItem* root)
{
  static const std::pair<int, const char*> flags[] = {
      {KontaktFilterID::IstKonzernbuerokontakt, "Ist Konzernbürokontakt"},
      {KontaktFilterID::IstKonzernkontaktAllgemein, "Ist Konzernkontakt (Allgemein)"},
      {KontaktFilterID::IstBetreiberkontakt, "Ist Betreiberkontakt"},
      {KontaktFilterID::IstBuchhaltungskontakt, "Ist Buchhaltungskontakt"},
      {KontaktFilterID::IstExternerDispokontakt, "Ist Externer Dispokontakt"},
      {KontaktFilterID::IstMarketingkontakt, "Ist Marketingkontakt"},
      {KontaktFilterID::IstSocialMediaKontakt, "Ist Social-Media Kontakt"},
      {KontaktFilterID::IstTheaterkontakt, "Ist Theaterkontakt"},
      {KontaktFilterID::IstDispokontakt, "Ist Dispokontakt"},
  };
  TFilterTreeItem* gruppe = AddGruppe(root, QStringLiteral("Funktion"));
  // The field name "wert" is agreed with FunktionPiece, which looks for "wert=1". Renaming it on
  // one side only would turn every yes into a no.
  for (const auto& [gid, caption] : flags)
    AddKriterium(gruppe, QString::fromUtf8(caption), gid, QStringLiteral("wert"), QString(), TFilterArt::JaNein);
}

void TKontaktFilterForm::AddRootKriterien(QTreeWidgetItem* root)
{
  AddKriterium(root, QStringLiteral("Kontakt"), KontaktFilterID::Kontakt, QStringLiteral("KontaktID"),
               QStringLiteral("SELECT KontaktID ID,Kontakt Bezeichnung FROM Kontakt ORDER BY Kontakt"),
               TFilterArt::IDListe);
  // The only text criterion: its list returns addresses without an id, and its condition applies
  // to the contact's own column.
  AddKriterium(root, QStringLiteral("E-Mail"), KontaktFilterID::EMail, QStringLiteral("EMail"),
               QStringLiteral("SELECT DISTINCT EMail Bezeichnung FROM Kontakt ORDER BY EMail"), TFilterArt::Text);
  AddKriterium(root, QStringLiteral("Konzern"), KontaktFilterID::Konzern, QStringLiteral("KonzernID"),
               QStringLiteral("SELECT KonzernID ID, Konzern Bezeichnung FROM Konzern ORDER BY Konzern"),
               TFilterArt::IDListe);
}

// Criteria without a condition are left out, so the composing code sees only those the user set.
// Ids must be unique in the tree, because a second criterion with the same id would replace the
// first one's condition.
TKontaktFilterBedingungen TKontaktFilterForm::Bedingungen() const
{
  TKontaktFilterBedingungen bedingungen;
  for (const TFilterKriterium* k : Kriterien())
    if (!k->FilterSQL.isEmpty())
      bedingungen.insert(k->GUID, k->FilterSQL);
  return bedingungen;
}

// Queries the database on each call while a category is chosen. If that query throws, FSQLWhere
// keeps its previous clause, as it is assigned only after composing has finished.
QString TKontaktFilterForm::GetSQLWhere()
{
  const TKontaktFilterBedingungen bedingungen = Bedingungen();
  FSQLWhere = ComposeKontaktSQLWhere(bedingungen, KategorieBetreiberIDs(bedingungen));
  return FSQLWhere;
}
