// "Einsatz - Filterung": the tree from the definition table, the WHERE text in its order, the
// criteria that reach outside qryEinsatz, the restricted user, and "Ext." of the engagement window.
// Every generated text runs against qryEinsatz on the server.

#include "EinsatzRecordTestSupport.h"
#include "engagements/EinsatzFilterFormUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QSettings>
#include <QtWidgets/QTreeWidget>

#include <vector>

namespace einsatz_filter_form_v2_test {

// The criteria are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace EinsatzFilterID;

// One choice as Choose hands it to the form. Value is what the expected conditions are built from,
// as in (3,5) for the two contacts, while Text is the caption and may be as loose as "SH" for
// Schleswig-Holstein.
struct TWahl
{
  int GID;
  const char* Operator;
  const char* Text;
  QString Value;
};

// Writes the expected keys as Found returns them, joined by commas without blanks. Found sorts by
// EinsatzID, so callers must pass the keys in ascending order or equal sets compare as different.
QString Ids(const QList<int>& ids)
{
  QStringList list;
  for (const int id : ids)
    list << QString::number(id);
  return list.join(QLatin1Char(','));
}

// Starts with an empty Einsatz table. A test that needs rows calls Welt first and then reaches the
// shared form through Form, Choose and Found; tests on another session or company count build a
// form of their own.
class EinsatzFilterV2 : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    // the template's demo engagements would mix with the rows of each case
    ExecSQLCommand(QStringLiteral("TRUNCATE Einsatz CASCADE"));
    fCaches->Preload(nullptr);
    fCaches->FillGlobals();
  }
  void TearDown() override
  {
    // As a member the form would live until the fixture is destroyed, which is after TearDown, so
    // it has to go before the base class tears down its part.
    fForm.reset();
    TEinsatzRecordTest::TearDown();
  }

  // Three engagements: A (first film, operator with external dispo contact 1, federal state set,
  // paid and licence-settled), B (second film delivered electronically, operator with contact 2,
  // paid but not settled, VPF reported), C (first film, subsidised copy).
  void Welt()
  {
    const int land = 1;
    // Separate cinemas keep the three engagements apart: a contact set on one operator or a
    // federal state set on one town must not reach the other two.
    const TKino a = NewKino(land), b = NewKino(land), c = NewKino(land);
    Film2 = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                  "('Zweiter Film', 'Zweiter', 4712, 1) RETURNING FilmID"));
    const QDate d(2030, 5, 2);
    A = NewEinsatz(a, 101, 1, 2030, d);
    // Written out by hand because B needs the second film and a VPFDatum. The play week counts
    // both ends: 2 May plus 6 days gives 8 May 2030, seven days in all.
    B = Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                              "TerminVon, TerminBis, LMSatz, VPFDatum) VALUES (102, 1, 2030, ?, ?, ?, ?, ?, ?, 0.5, "
                              "localtimestamp) RETURNING EinsatzID"),
               {Film2, b.TheaterID, b.HausID, b.BetreiberID, d, d.addDays(6)});
    C = NewEinsatz(c, 103, 1, 2030, d);
    Kontakt1 = Insert(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Dispo Nord') RETURNING KontaktID"));
    Kontakt2 = Insert(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Dispo Süd') RETURNING KontaktID"));
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET DispoExternKontaktID = ? WHERE BetreiberID = ?"),
                   {Kontakt1, a.BetreiberID});
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET DispoExternKontaktID = ? WHERE BetreiberID = ?"),
                   {Kontakt2, b.BetreiberID});
    KategorieX = Insert(QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES ('Arthouse', 1) "
                                       "RETURNING KategorieID"));
    KategorieY = Insert(QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES ('Familie', 1) "
                                       "RETURNING KategorieID"));
    // Arthouse goes to both films and Familie to the first one. Arthouse alone therefore finds A,
    // B and C, while both together leave A and C, which shows that the two category criteria are
    // joined with AND.
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (?, ?), (?, ?), "
                                  "(?, ?)"),
                   {KategorieX, FilmID, KategorieY, FilmID, KategorieX, Film2});
    Lager = Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Digital Ost') RETURNING FilmlagerID"));
    // The row carries the film's key and not that of an engagement. B is the one engagement of
    // that film, so the e-Delivery criteria have to get to it through the film.
    ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (0, ?, ?)"),
                   {Film2, Lager});
    // the licence date recomputes the derived row, so the payment day is set after it
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = '2030-05-25' WHERE EinsatzID = ?"), {A});
    // A and B get the same payment day, but the licence date is set for A alone. A filter on 1 to
    // 31 May 2030 that looked at the day only would find both; the added status condition must
    // drop B.
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzBerechnet SET Bezahltdatum = '2030-05-20' WHERE EinsatzID IN (?, ?)"),
                   {A, B});
    FoerderkopieNr = Insert(QStringLiteral("INSERT INTO Foerderkopie (Foerderkopie) VALUES ('Länderförderung') "
                                           "RETURNING FoerderkopieID"));
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FoerderkopieID = ? WHERE EinsatzID = ?"), {FoerderkopieNr, C});
    BundeslandNr = Insert(QStringLiteral("INSERT INTO Bundesland (Bundesland) VALUES ('Schleswig-Holstein') "
                                         "RETURNING BundeslandID"));
    // The federal state belongs to the town, so the update looks up the town of A through
    // qryEinsatz.
    ExecSQLCommand(QStringLiteral("UPDATE Ort SET BundeslandID = ? WHERE OrtID = (SELECT OrtID FROM qryEinsatz "
                                  "WHERE EinsatzID = ?)"),
                   {BundeslandNr, A});
    // SetUp filled the caches before these rows existed. They are loaded again so that a form
    // built afterwards can offer the new contacts, categories and the like.
    fCaches->Preload(nullptr);
  }

  // Built on the first call and kept for the rest of the test. Whatever shapes the form, such as
  // FirmaCount or the rows of Welt, must be set before that call; a later change does not rebuild
  // it.
  TEinsatzFilterFormV2& Form()
  {
    if (!fForm)
      fForm = std::make_unique<TEinsatzFilterFormV2>();
    return *fForm;
  }

  // Replaces the whole selection, so cases can follow one another on the same form. The same
  // criterion may appear twice and is then added twice. ASSERT_NE needs a void function and leaves
  // only this one: after an unknown GID the calling test goes on, marked as failed.
  void Choose(const std::vector<TWahl>& wahlen)
  {
    Form().AllesNeu();
    for (const TWahl& wahl : wahlen) {
      TFilterTreeItem* node = Form().FindKriteriumNode(wahl.GID);
      ASSERT_NE(node, nullptr) << wahl.GID;
      TFilterAuswahl auswahl;
      auswahl.OperatorToken = QString::fromLatin1(wahl.Operator);
      // The captions contain umlauts, as in "Süd", and are read as UTF-8; the operators are plain
      // ASCII, for which Latin-1 is enough.
      auswahl.Text = QString::fromUtf8(wahl.Text);
      auswahl.Value = wahl.Value;
      auswahl.Feldname = node->Kriterium()->Feldname;
      Form().AddAuswahl(node, auswahl);
    }
  }

  // Expects the text of GetSQLWhere, which begins with a blank and can therefore follow the view's
  // name directly. The keys are sorted on the server to make the result comparable as text, and a
  // condition the server rejects surfaces as an exception.
  static QString Found(const QString& where)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(EinsatzID::text, ',' ORDER BY EinsatzID) FROM qryEinsatz")
                         + where);
  }

  std::unique_ptr<TEinsatzFilterFormV2> fForm;
  // Keys of the rows Welt creates. They stay 0 until it has run, so a test must call it before
  // using them in choices or expectations.
  int Film2 = 0, A = 0, B = 0, C = 0, Kontakt1 = 0, Kontakt2 = 0, KategorieX = 0, KategorieY = 0, Lager = 0;
  int FoerderkopieNr = 0, BundeslandNr = 0;
};

// Captions of the groups in tree order. The criteria below them are left out, so a comparison
// checks both the set of groups and their sequence.
QStringList TopLevel(const QTreeWidget& tree)
{
  QStringList texts;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    texts << tree.topLevelItem(i)->text(0);
  return texts;
}

TEST_F(EinsatzFilterV2, TreeFromTheTableFirmaOnlyWithMoreThanOneOwnCompany)
{
  const QStringList gruppen = {QStringLiteral("Disposition"),
                               QStringLiteral("Film"),
                               QStringLiteral("Ort"),
                               QStringLiteral("Theater"),
                               QStringLiteral("Buchhaltung"),
                               QStringLiteral("Rechnungen"),
                               QStringLiteral("Zeitstempel"),
                               QStringLiteral("Status"),
                               QStringLiteral("Einsatz - Kategorie"),
                               QStringLiteral("Einsatzserie - Kategorie"),
                               QStringLiteral("Film - Kategorie"),
                               QStringLiteral("Theater-Kategorie"),
                               QStringLiteral("Betreiber - Kategorie"),
                               QStringLiteral("Ort - Kategorie")};
  // The company count is read while a form is being built, so it is set before each constructor.
  // Two local forms are used because Form() would hand back the first one again.
  Session().FirmaCount = 1;
  TEinsatzFilterFormV2 eine;
  EXPECT_EQ(eine.windowTitle(), QStringLiteral("Einsatz - Filterung"));
  EXPECT_EQ(TopLevel(*eine.TreeView()), gruppen);
  EXPECT_EQ(eine.Kriterien().size(), 65);
  EXPECT_EQ(eine.FindKriteriumNode(Firmierung), nullptr);
  // the first node is selected after building
  EXPECT_EQ(eine.TreeView()->currentItem(), eine.TreeView()->topLevelItem(0));
  // Without a choice the clause is neutral but complete: 1=1 gives every later condition something
  // to follow with its AND.
  EXPECT_EQ(eine.GetSQLWhere(), QStringLiteral(" WHERE (1=1 ) "));

  Session().FirmaCount = 2;
  TEinsatzFilterFormV2 zwei;
  EXPECT_EQ(TopLevel(*zwei.TreeView()), QStringList{QStringLiteral("Firma")} + gruppen);
  EXPECT_EQ(zwei.Kriterien().size(), 66);
  ASSERT_NE(zwei.FindKriteriumNode(Firmierung), nullptr);
  EXPECT_EQ(zwei.FindKriteriumNode(Firmierung)->parent()->text(0), QStringLiteral("Firma"));
  // the category groups offer two criteria each
  EXPECT_EQ(zwei.FindKriteriumNode(FilmKategorie1 + 1)->text(0), QStringLiteral("2.)"));
}

// Each criterion with a value its kind accepts: the generated text is valid on qryEinsatz.
TEST_F(EinsatzFilterV2, EveryCriterionGivesATextTheServerRuns)
{
  Session().FirmaCount = 2;
  Welt();
  // The pointers are fetched once and used through the whole loop, although Choose resets the form
  // in each round. AllesNeu must therefore clear the choices and keep the criterion objects alive.
  const QList<TFilterKriterium*> kriterien = Form().Kriterien();
  ASSERT_EQ(kriterien.size(), 66);
  for (const TFilterKriterium* k : kriterien) {
    SCOPED_TRACE(k->Bezeichnung.toStdString() + " " + std::to_string(k->GUID));
    // Default for the kinds not named in the switch: at least 1. Dates need a date text, yes/no
    // and status kinds need equality, and lists take the key of their first entry, or 0 when the
    // list is empty.
    const char* op = ">=";
    QString value = QStringLiteral("1");
    switch (k->ftType) {
    case TFilterArt::KalenderDatum:
    case TFilterArt::SpielwochenDatum: value = QStringLiteral("01.01.2020"); break;
    case TFilterArt::JaNein:
    case TFilterArt::Buchungsstatus: op = "="; break;
    case TFilterArt::IDListe:
    case TFilterArt::Kategorie:
      op = "=";
      value = k->DatenStringList.isEmpty() ? QStringLiteral("0") : QString::number(k->DatenStringList.first().ID);
      break;
    default: break;
    }
    Choose({{k->GUID, op, "x", value}});
    const QString where = Form().GetSQLWhere();
    // Checked before the query runs, because a criterion that silently dropped its value would
    // leave the neutral clause, and the server would accept that without complaint.
    EXPECT_NE(where, QStringLiteral(" WHERE (1=1 ) ")) << "no condition";
    EXPECT_NO_THROW(Found(where)) << where.toStdString();
  }
}

TEST_F(EinsatzFilterV2, CriteriaFindTheirEngagements)
{
  Welt();
  const QString x = QString::number(KategorieX), y = QString::number(KategorieY);
  const QString k1 = QString::number(Kontakt1), k2 = QString::number(Kontakt2);
  // Each row names a case, its choices and the expected keys in ascending order. The keys are
  // copied when the table is built, so Welt has to run first. Two choices of one criterion widen
  // the result (both contacts give A and B), two different criteria narrow it. "Ungleich" contact
  // 1 must also keep C, whose operator was given no contact.
  const struct
  {
    const char* Name;
    std::vector<TWahl> Wahlen;
    QList<int> Erwartet;
  } faelle[] = {
      {"e-Delivery Wahr", {{EDelivery, "=", "Wahr", QStringLiteral("1")}}, {B}},
      {"e-Delivery Falsch", {{EDelivery, "=", "Falsch", QStringLiteral("0")}}, {A, C}},
      {"e-Delivery Lager", {{EDeliveryLager, "=", "Digital Ost", QString::number(Lager)}}, {B}},
      {"two Dispo (Ext.) contacts",
       {{DispoExternKontakt, "=", "Nord", k1}, {DispoExternKontakt, "=", "Süd", k2}},
       {A, B}},
      {"one Dispo (Ext.) contact", {{DispoExternKontakt, "=", "Süd", k2}}, {B}},
      {"Dispo (Ext.) contact ungleich", {{DispoExternKontakt, "<>", "Nord", k1}}, {B, C}},
      {"film category 1.) alone", {{FilmKategorie1, "=", "Arthouse", x}}, {A, B, C}},
      {"film categories 1.) and 2.) both hold",
       {{FilmKategorie1, "=", "Arthouse", x}, {FilmKategorie1 + 1, "=", "Familie", y}},
       {A, C}},
      {"paid in full also demands status 6, 7 or 8",
       {{BezahltAm, "zw.", "01.05.2030 - 31.05.2030", QStringLiteral("01.05.2030 - 31.05.2030")}},
       {A}},
      {"Förderkopie on the umlaut column", {{Foerderkopie, "=", "Länder", QString::number(FoerderkopieNr)}}, {C}},
      {"Bundesland through the town", {{Bundesland, "=", "SH", QString::number(BundeslandNr)}}, {A}},
      {"VPF reported", {{VPFGemeldet, "=", "Wahr", QStringLiteral("1")}}, {B}},
      {"VPF not reported", {{VPFGemeldet, "=", "Falsch", QStringLiteral("0")}}, {A, C}},
      {"Titel", {{Titel, "=", "Zweiter Film", QString::number(Film2)}}, {B}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    Choose(fall.Wahlen);
    const QString where = Form().GetSQLWhere();
    // Compared as text, so a missing, extra or doubled engagement shows up equally, and the
    // generated clause is printed with the failure.
    EXPECT_EQ(Found(where), Ids(fall.Erwartet)) << where.toStdString();
  }
}

TEST_F(EinsatzFilterV2, TextsInTheirShapeAndOrder)
{
  Welt();
  Choose({{EDelivery, "=", "Wahr", QStringLiteral("1")}});
  EXPECT_EQ(Form().GetSQLWhere(),
            QStringLiteral(" WHERE (1=1  AND EinsatzID IN (SELECT EinsatzID FROM qryEDelivery_Einsatz) ) "));
  Choose({{EDelivery, "=", "Falsch", QStringLiteral("0")}});
  EXPECT_EQ(Form().GetSQLWhere(),
            QStringLiteral(" WHERE (1=1  AND EinsatzID NOT IN (SELECT EinsatzID FROM qryEDelivery_Einsatz) ) "));
  // The contacts 3 and 5 need not exist, as this text is compared and not run. Both must end in
  // one IN list: an operator has a single contact field, so two conditions joined with AND could
  // never hold together.
  Choose(
      {{DispoExternKontakt, "=", "Nord", QStringLiteral("3")}, {DispoExternKontakt, "=", "Süd", QStringLiteral("5")}});
  EXPECT_EQ(Form().GetSQLWhere(), QStringLiteral(" WHERE (1=1  AND BetreiberID IN ( SELECT DISTINCT BetreiberID FROM "
                                                 "Betreiber WHERE DispoExternKontaktID IN (3,5)) ) "));
  Choose({{BezahltAm, ">=", "01.05.2030", QStringLiteral("01.05.2030")}});
  // The first closing bracket ends the payment condition and the second the whole clause, so the
  // status test sits inside the same bracket as the date.
  EXPECT_TRUE(Form().GetSQLWhere().endsWith(QStringLiteral(" AND TBStatusNeu IN(6,7,8)) ) ")))
      << Form().GetSQLWhere().toStdString();
  // dates first, then the numbers, the lists, the sub-selects and the categories last
  Choose({{FilmKategorie1, "=", "Arthouse", QString::number(KategorieX)},
          {Verleih, "=", "V", QStringLiteral("1")},
          {TBJahr, "=", "2030", QStringLiteral("2030")},
          {Spielwoche, ">=", "02.05.2030", QStringLiteral("02.05.2030")}});
  const QString where = Form().GetSQLWhere();
  // The choices were added in the reverse of the expected order, so the sequence found here comes
  // from the form and not from the order of adding.
  const qsizetype spielwoche = where.indexOf(QStringLiteral("Spielwoche")),
                  jahr = where.indexOf(QStringLiteral("TBJahr"));
  const qsizetype verleih = where.indexOf(QStringLiteral("VerleihID")),
                  kategorie = where.indexOf(QStringLiteral("KategorieZuordnung"));
  // indexOf gives -1 for a missing part. Testing the first position against 0 is enough, since
  // every further one must be larger than the one before it.
  EXPECT_TRUE(spielwoche > 0 && spielwoche < jahr && jahr < verleih && verleih < kategorie) << where.toStdString();
  EXPECT_EQ(Found(where), Ids({A, B, C}));
}

TEST_F(EinsatzFilterV2, RestrictedUserGetsThePermittedDistributorsOnly)
{
  // the demo login the program restricts to distributor 8
  TnoxGlobals eingeschraenkt;
  // A second session under its own login. Locals are destroyed in reverse order, so the form goes
  // first, then the switch of session, then the caches and the connection they were loaded from.
  eingeschraenkt.Connect(fDatabase->RestrictedDemoParams());
  eingeschraenkt.SetNoxKundennummer(0);
  const auto caches = LoadSessionCaches(eingeschraenkt);
  TUseSession use(eingeschraenkt);
  TEinsatzFilterFormV2 form;
  // Nothing has been chosen, yet the distributor condition is already there: the restriction must
  // not depend on what the user picks.
  EXPECT_EQ(form.GetSQLWhere(), QStringLiteral(" WHERE (1=1  AND VerleihID IN(8)) "));
  // The criteria's own SQL has to carry the restriction as well, not just the final clause.
  for (int gid : {Verleih, Titel, Kurztitel}) {
    const TFilterKriterium* k = form.FindKriteriumNode(gid)->Kriterium();
    EXPECT_TRUE(k->SQL.contains(QStringLiteral("VerleihID IN(8)"))) << k->SQL.toStdString();
  }
  EXPECT_NO_THROW(Found(form.GetSQLWhere()));
}

// "Ext." on the engagement window: the dialog's WHERE text becomes the list's condition.
TEST_F(EinsatzFilterV2, ExtButtonFiltersTheEngagementWindow)
{
  Welt();
  TFormServicesRecorder recorder;
  QSettings settings = ProgramSettings();
  settings.setValue(QStringLiteral("Einstellungen/Programmstart/Einsatzfilter"), 0);
  // Brings the value into the store before the window is built, so that settings read from then on
  // see it.
  settings.sync();
  TEinsatzForm window;
  window.show();
  int gezeigt = 0;
  // Stands in for showing the dialog: it makes the choice a user would make and returns true for
  // OK. The node is looked up before AllesNeu and used after it, so the reset must leave the tree
  // nodes in place.
  window.ExtFilterDialogZeigen = [&](TEinsatzFilterFormV2& dialog) {
    ++gezeigt;
    TFilterTreeItem* node = dialog.FindKriteriumNode(EDelivery);
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = QStringLiteral("Falsch");
    auswahl.Value = QStringLiteral("0");
    auswahl.Feldname = node->Kriterium()->Feldname;
    dialog.AllesNeu();
    dialog.AddAuswahl(node, auswahl);
    return true;
  };
  window.ExtFilterButtonClick();
  EXPECT_EQ(gezeigt, 1);
  EXPECT_EQ(recorder.Messages, QStringList());
  // The window takes over the dialog's text unchanged, so both must be equal to the letter.
  EXPECT_EQ(window.GetSQLWhere(), window.ExtFilterForm().GetSQLWhere());
  QList<int> ids;
  for (int i = 0; i < window.Liste().Count(); ++i)
    ids << window.Liste().Zeile(i).EinsatzID;
  // The list has its own order, while the expectation is ascending by key. B is absent because its
  // film is delivered electronically.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (QList<int>{A, C}));
  // the dialog stays alive with its choice; Cancel leaves the list as it is
  window.ExtFilterDialogZeigen = [](TEinsatzFilterFormV2&) { return false; };
  window.ExtFilterButtonClick();
  EXPECT_EQ(window.Liste().Count(), 2);
  // A form that had been rebuilt or reset would have no condition on this criterion, so a filled
  // FilterSQL shows that the earlier choice survived the cancelled call.
  EXPECT_FALSE(window.ExtFilterForm().FindKriteriumNode(EDelivery)->Kriterium()->FilterSQL.isEmpty());
}

} // namespace einsatz_filter_form_v2_test
