// The contacts' role tables over a small network of their own: the rows of a chain, an operator and
// a cinema with their labels, numbers and order, and where one contact is used, as the network and
// contact windows read them.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

int Neu(const QString& sql, const QVariantList& params)
{
  return ExecSQLInt(sql, params);
}

int Kontakt(const QString& name)
{
  return Neu(QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail) VALUES (?, ?) RETURNING KontaktID"),
             {name, QString(name.toLower() + QStringLiteral("@kino.example"))});
}

// The rows of a session table in the order it returns them, "Kontakt|SortNr|Funktion" or
// "Bezeichnung|Funktion".
QStringList Rows(const QString& table, const QString& columns)
{
  QStringList rows;
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT %1 FROM %2").arg(columns, table));
  while (query.next()) {
    QStringList values;
    for (int i = 0; i < query.record().count(); ++i)
      values << query.value(i).toString();
    rows << values.join(QLatin1Char('|'));
  }
  return rows;
}

// Chain "Lichtspielring" with office, a general contact and two operators; the accountant "Abel"
// serves both operators and books externally for the first; the first operator's two cinemas are
// both called "Capitol" in the same town.
class TKontaktFunktionTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    for (const char* name : {"Konzernbüro Ring", "Gerda Allgemein", "Abel", "Otto Eins", "Olga Zwei", "Mia Marketing",
                             "Sam Social", "Theo Eins", "Dora Dispo", "Tina Zwei"})
      Ids.insert(QString::fromUtf8(name), Kontakt(QString::fromUtf8(name)));
    Konzern = Neu(QStringLiteral("INSERT INTO Konzern (Konzern, KontaktID, SonstigerKontaktID) VALUES "
                                 "('Lichtspielring', ?, ?) RETURNING KonzernID"),
                  {Id("Konzernbüro Ring"), Id("Gerda Allgemein")});
    ExecSQLCommand(QStringLiteral("UPDATE Konzern SET SonstigerKontaktID = ? WHERE KonzernID = ?"),
                   {Id("Abel"), Konzern});
    Betreiber1 =
        Neu(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID, KontaktID, BuHKontaktID, "
                           "DispoExternKontaktID) VALUES ('Ring Nord GmbH', ?, ?, ?, ?) RETURNING BetreiberID"),
            {Konzern, Id("Otto Eins"), Id("Abel"), Id("Abel")});
    Betreiber2 = Neu(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID, KontaktID, BuHKontaktID, "
                                    "MarketingKontaktID, SocialKontaktID) VALUES ('Ring Süd GmbH', ?, ?, ?, ?, ?) "
                                    "RETURNING BetreiberID"),
                     {Konzern, Id("Olga Zwei"), Id("Abel"), Id("Mia Marketing"), Id("Sam Social")});
    const int adresse =
        Neu(QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Markt 1', 3) RETURNING AdresseID"), {});
    const QString kino =
        QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING TheaterID");
    Theater1 = Neu(kino, {QStringLiteral("Capitol"), Betreiber1, Id("Theo Eins"), Id("Dora Dispo"), adresse});
    Neu(kino, {QStringLiteral("Capitol"), Betreiber1, Id("Tina Zwei"), Id("Dora Dispo"), adresse});
    Theater3 = Neu(kino, {QStringLiteral("Studio"), Betreiber2, Id("Tina Zwei"), Id("Tina Zwei"), adresse});
  }

  int Id(const char* name) const { return Ids.value(QString::fromUtf8(name)); }

  QHash<QString, int> Ids;
  int Konzern = 0;
  int Betreiber1 = 0;
  int Betreiber2 = 0;
  int Theater1 = 0;
  int Theater3 = 0;
};

const QString kSpalten = QStringLiteral("Kontakt, SortNr, Funktion");

} // namespace

// A chain lists its own contacts and its operators' offices with all their labels; a contact who is
// only a cinema's booking contact there is left out. Abel books for two operators and holds each
// label once.
TEST_F(TKontaktFunktionTest, ChainListsItsOwnContactsAndItsOperatorsOffices)
{
  CreateKontaktFunktionTempTable(Konzern, -1, kfdmKonzern, -1);
  EXPECT_EQ(Rows(KontaktFunktionTempTableName(kfdmKonzern), kSpalten),
            (QStringList{QStringLiteral("Konzernbüro Ring|10|Konzernbüro"),
                         QStringLiteral("Abel|20|Konzern (Allgemein), Buchhaltung, Externe Dispo"),
                         QStringLiteral("Gerda Allgemein|20|Konzern (Allgemein)"),
                         QStringLiteral("Olga Zwei|30|Betreiberbüro"), QStringLiteral("Otto Eins|30|Betreiberbüro")}));
}

// External booking counts as accounting's number for an operator: Abel's row sorts at 40 with both
// labels; the operator's cinemas add their offices and booking contacts.
TEST_F(TKontaktFunktionTest, OperatorListsChainOperatorAndCinemaRoles)
{
  CreateKontaktFunktionTempTable(-1, Betreiber1, kfdmBetreiber, -1);
  EXPECT_EQ(Rows(QStringLiteral("tmp_tempKontaktFunktionBetreiber"), kSpalten),
            (QStringList{QStringLiteral("Konzernbüro Ring|10|Konzernbüro"),
                         QStringLiteral("Abel|20|Konzern (Allgemein), Buchhaltung, Externe Dispo"),
                         QStringLiteral("Gerda Allgemein|20|Konzern (Allgemein)"),
                         QStringLiteral("Otto Eins|30|Betreiberbüro"), QStringLiteral("Theo Eins|70|Theaterbüro"),
                         QStringLiteral("Tina Zwei|70|Theaterbüro"), QStringLiteral("Dora Dispo|80|Theaterdispo")}));

  CreateKontaktFunktionTempTable(-1, Betreiber2, kfdmBetreiber, -1);
  EXPECT_EQ(
      Rows(QStringLiteral("tmp_tempKontaktFunktionBetreiber"), kSpalten),
      (QStringList{QStringLiteral("Konzernbüro Ring|10|Konzernbüro"),
                   QStringLiteral("Abel|20|Konzern (Allgemein), Buchhaltung"),
                   QStringLiteral("Gerda Allgemein|20|Konzern (Allgemein)"),
                   QStringLiteral("Olga Zwei|30|Betreiberbüro"), QStringLiteral("Mia Marketing|50|Marketing"),
                   QStringLiteral("Sam Social|60|Social"), QStringLiteral("Tina Zwei|70|Theaterbüro, Theaterdispo")}));
}

// Called with the cinema alone, the table also lists the contacts of its operator and chain, without
// the operator's external booking.
TEST_F(TKontaktFunktionTest, CinemaAloneFindsItsOperatorAndChain)
{
  CreateKontaktFunktionTempTable(-1, -1, kfdmTheater, Theater1);
  EXPECT_EQ(Rows(QStringLiteral("tmp_tempKontaktFunktionTheater"), kSpalten),
            (QStringList{QStringLiteral("Konzernbüro Ring|10|Konzernbüro"),
                         QStringLiteral("Abel|20|Konzern (Allgemein), Buchhaltung"),
                         QStringLiteral("Gerda Allgemein|20|Konzern (Allgemein)"),
                         QStringLiteral("Otto Eins|30|Betreiberbüro"), QStringLiteral("Theo Eins|70|Theaterbüro"),
                         QStringLiteral("Dora Dispo|80|Theaterdispo")}));
}

// Every contact column comes along, and a second call replaces the first one's table.
TEST_F(TKontaktFunktionTest, TableHasTheContactColumnsAndIsBuiltAgainOnEachCall)
{
  CreateKontaktFunktionTempTable(-1, -1, kfdmTheater, Theater3);
  CreateKontaktFunktionTempTable(-1, -1, kfdmTheater, Theater3);
  const QSqlRecord record = noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_tempKontaktFunktionTheater")).record();
  QStringList columns;
  for (int i = 0; i < record.count(); ++i)
    columns << record.fieldName(i);
  EXPECT_EQ(columns.join(QLatin1Char(',')),
            QStringLiteral("kontaktid,kontakt,tel,mobiltelefon,email,emailcc,emailbcc,notiz,fax,sortnr,funktion"));
  EXPECT_EQ(Rows(QStringLiteral("tmp_tempKontaktFunktionTheater"), QStringLiteral("Kontakt, eMail")).last(),
            QStringLiteral("Tina Zwei|tina zwei@kino.example"));
}

TEST_F(TKontaktFunktionTest, ChainWithoutContactsGivesAnEmptyTable)
{
  const int leer =
      Neu(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Ohne Kontakte') RETURNING KonzernID"), {});
  Neu(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID) VALUES ('Leer GmbH', ?) RETURNING BetreiberID"),
      {leer});
  CreateKontaktFunktionTempTable(leer, -1, kfdmKonzern, -1);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_tempKontaktFunktionKonzern")), 0);
  EXPECT_EQ(noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_tempKontaktFunktionKonzern")).record().count(), 11);
}

TEST_F(TKontaktFunktionTest, ModesWithoutTableAreRefused)
{
  for (noxKonzernFormDisplayMode mode : {kfdmNone, kfdmHaus}) {
    EXPECT_TRUE(KontaktFunktionTempTableName(mode).isEmpty());
    ExpectThrowsWithMessage<ENoxDatabaseError>(
        [&] { CreateKontaktFunktionTempTable(-1, -1, mode, Theater1); },
        testing::HasSubstr(QStringLiteral("Die Kontaktliste gibt es nur für Konzern (1), Betreiber (2) oder Theater "
                                          "(3), nicht für Modus %1.")
                               .arg(int(mode))
                               .toStdString()));
  }
}

// ---- where one contact is used -----------------------------------------------------------------------

// One row per record name with the roles in their order; two cinemas of the same name and town share
// a row, and each label stands once in it.
TEST_F(TKontaktFunktionTest, WhereUsedListGroupsByRecordName)
{
  const struct
  {
    const char* Kontakt;
    QStringList Rows;
  } cases[] = {
      {"Abel",
       {QStringLiteral("Lichtspielring|Konzern (Allgemein)"), QStringLiteral("Ring Nord GmbH|Buchhaltung, Dispo (Ext)"),
        QStringLiteral("Ring Süd GmbH|Buchhaltung")}},
      {"Dora Dispo", {QStringLiteral("Capitol/München|Theaterdispo")}},
      {"Tina Zwei",
       {QStringLiteral("Capitol/München|Theaterbüro"), QStringLiteral("Studio/München|Theaterbüro, Theaterdispo")}},
      {"Sam Social", {QStringLiteral("Ring Süd GmbH|Social Media")}},
      {"Konzernbüro Ring", {QStringLiteral("Lichtspielring|Konzernbüro")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kontakt);
    CreateKontaktFunktionWoBinIchTempTable(Id(c.Kontakt), QStringLiteral("#tempKontaktFunktion"));
    EXPECT_EQ(Rows(KontaktFunktionTable, QStringLiteral("Bezeichnung, Funktion")), c.Rows);
  }
  // the scratch table of the build is gone, the caller's name is the one built
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'tmp_tempkontakt'")), 0);
  CreateKontaktFunktionWoBinIchTempTable(Id("Dora Dispo"), KontaktWoBinIchFormTable);
  EXPECT_EQ(Rows(QStringLiteral("tmp_KontaktWoBinIchForm"), QStringLiteral("Bezeichnung, Funktion")),
            QStringList{QStringLiteral("Capitol/München|Theaterdispo")});
}

TEST_F(TKontaktFunktionTest, WhereUsedListTakesOnlySessionTableNames)
{
  EXPECT_EQ(SessionTempTableName(QStringLiteral("#KontaktWoBinIchForm")), QStringLiteral("tmp_KontaktWoBinIchForm"));
  for (const char* name : {"Kontakt", "tmp_x; DROP TABLE Kontakt", "tmp_tempKontakt", ""}) {
    SCOPED_TRACE(name);
    ExpectThrowsWithMessage<ENoxDatabaseError>(
        [&] { CreateKontaktFunktionWoBinIchTempTable(Id("Abel"), QString::fromUtf8(name)); },
        testing::HasSubstr(
            QString(QStringLiteral("Ungültiger Name für die Tabelle der Kontaktverwendung: ") + QString::fromUtf8(name))
                .toStdString()));
  }
}

namespace {

class TKontaktFunktionUserTest : public TKontaktFunktionTest
{
protected:
  TTestRoles fRoles; // ends after the test's database
};

} // namespace

// A plain user of the program builds the tables too: they are the user's own session tables.
TEST_F(TKontaktFunktionUserTest, PlainUserBuildsTheTables)
{
  TnoxConnectionParams params = fDatabase->Params();
  params.User = fRoles.Create(QStringLiteral("mirandol_kontakt"), QStringLiteral("zrrole"));
  TnoxGlobals member;
  member.Connect(params);
  const TUseSession use(member);
  CreateKontaktFunktionTempTable(-1, Betreiber2, kfdmBetreiber, -1);
  CreateKontaktFunktionWoBinIchTempTable(Id("Abel"), KontaktWoBinIchFormTable);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_tempKontaktFunktionBetreiber")), 7);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_KontaktWoBinIchForm")), 3);
}
