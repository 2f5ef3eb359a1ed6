// The query designer: its fixed objects and the columns they offer, joins along the relations, the
// statement it writes (real object names, values checked and quoted) and reads back, and its window
// in design and in text mode.

#include "documents/designer/QueryBuilderFormUnit.h"
#include "documents/designer/QueryDesignerEntry.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_QueryBuilderForm.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <algorithm>

namespace {

// The tests build designs in memory with Design and fMeta, or drive the real window through
// QueryDesignerAusfuehren and a modal driver. fMeta is a snapshot of the database, so a test that
// changes a view has to load it again.
class TQueryBuilderTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // Needs the database that the base class has just set up.
    fMeta.Load();
  }

  // Adds the objects in the given order, which matters: the first becomes the FROM object and
  // later ones are joined to those before them. A refused object is recorded with its reason, and
  // the rest are still added.
  TQueryDesign Design(const QStringList& objects)
  {
    TQueryDesign design;
    for (const QString& object : objects) {
      QString reason;
      EXPECT_TRUE(design.AddObject(fMeta, object, &reason)) << reason.toStdString();
    }
    return design;
  }

  // Returns the text of the ENoxError a step raises, or an empty string when it raises none, so a
  // check for part of the message also fails if the step succeeds. Exceptions of other types pass
  // through and fail the test.
  static QString Message(const std::function<void()>& step)
  {
    try {
      step();
    } catch (const ENoxError& error) {
      return error.Message();
    }
    return QString();
  }

  TQueryBuilderMetadata fMeta;
};

} // namespace

TEST_F(TQueryBuilderTest, OffersTheObjectsInTheirOrderUnderTheirShownNames)
{
  // The list is compared as a whole, since its order is what the user sees. Each object must also
  // have columns.
  const QList<TQueryBuilderObject>& objects = fMeta.Objects();
  ASSERT_EQ(objects.size(), 23);
  QStringList captions;
  for (const TQueryBuilderObject& object : objects) {
    captions << object.Caption;
    EXPECT_FALSE(object.Columns.isEmpty()) << object.Name.toStdString();
  }
  EXPECT_EQ(captions.join(QLatin1Char(',')),
            QStringLiteral("Einsatz,EinsatzKategorie,EinsatzserieKategorie,EinsatzNotiz,Abrechnung,EinsatzVPFInfo,"
                           "Film,FilmKategorie,Betreiber,BetreiberKategorie,Haus,Theater,TheaterKategorie,Ort,"
                           "Boxoffice,Lizenzabrechnung,Filmlager,KDMErsteller,VPFFirma,Verleih,Fibu,"
                           "VerrechnungDetail,Zahlung"));
  // every relation names columns its objects offer
  for (const TQueryBuilderRelation& relation : TQueryBuilderMetadata::Relations()) {
    // Names the relation in failure output, as the loop runs over the designer's whole relation
    // table.
    SCOPED_TRACE(QString(relation.Object + QLatin1Char('.') + relation.Column).toStdString());
    // Fatal, because the next line goes through the pointer.
    ASSERT_NE(fMeta.Find(relation.Object), nullptr);
    EXPECT_NE(fMeta.Find(relation.Object)->FindColumn(relation.Column), nullptr);
    EXPECT_NE(fMeta.Find(relation.Related)->FindColumn(relation.RelatedColumn), nullptr);
  }
  // the shown name finds the object as well as its own
  EXPECT_EQ(fMeta.Find(QStringLiteral("einsatz")), fMeta.Find(QStringLiteral("TBLEINSATZ")));
}

TEST_F(TQueryBuilderTest, OnlyTheEngagementsOfferTheVersionAndKindOfShowColumns)
{
  // a cinema view that happens to carry the columns, in another spelling
  ExecSQLCommand(QStringLiteral("CREATE OR REPLACE VIEW tblTheater AS SELECT t.*, a.OrtID, 7 AS fassungid, "
                                "1 AS FASSUNGTYPID, 1 AS VorstellungsartID, 1 AS FassungIDs FROM Theater t "
                                "LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID"));
  // SetUp loaded the metadata before the view changed. The extra columns stand at the end of the
  // view because PostgreSQL lets CREATE OR REPLACE VIEW add columns only after the existing ones.
  fMeta.Load();
  struct TFall
  {
    const char* object;
    const char* column;
    bool offered;
  };
  // The same three columns are offered on tblEinsatz and withheld on tblTheater. FassungIDs stays
  // on offer there, which shows that whole names are compared and not their beginnings; TheaterID
  // shows that ordinary columns are untouched.
  const TFall faelle[] = {
      {"tblEinsatz", "FassungID", true},         {"tblEinsatz", "FassungTypID", true},
      {"tblEinsatz", "VorstellungsartID", true}, {"tblTheater", "FassungID", false},
      {"tblTheater", "FassungTypID", false},     {"tblTheater", "VorstellungsartID", false},
      {"tblTheater", "FassungIDs", true},        {"tblTheater", "TheaterID", true},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(std::string(fall.object) + "." + fall.column);
    const TQueryBuilderObject* object = fMeta.Find(QString::fromLatin1(fall.object));
    // Stops at a missing object, so that a false expectation cannot be met just because the object
    // was not found.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->FindColumn(QString::fromLatin1(fall.column)) != nullptr, fall.offered);
  }
  // the key the designer joins on is spelt as the program spells it
  EXPECT_EQ(fMeta.Find(QStringLiteral("tblEinsatz"))->FindColumn(QStringLiteral("filmid"))->Name,
            QStringLiteral("FilmID"));
}

TEST_F(TQueryBuilderTest, AnObjectMissingInTheDatabaseKeepsTheWindowClosed)
{
  // One missing view is enough to make the whole load fail.
  ExecSQLCommand(QStringLiteral("DROP VIEW tblZahlung"));
  EXPECT_THROW(fMeta.Load(), std::exception);
  // In place before the call, because the designer entry reports the failure through the form
  // services and returns false, where Load itself throws.
  TFormServicesRecorder recorder;
  QString sql = QStringLiteral("SELECT 1");
  TModalDriver none;
  EXPECT_FALSE(QueryDesignerAusfuehren(nullptr, sql));
  EXPECT_FALSE(none.Shown());
  // The statement is passed by reference, so it is checked to be as the caller left it.
  EXPECT_EQ(sql, QStringLiteral("SELECT 1"));
  ASSERT_EQ(recorder.Errors.size(), 1);
  // The message has to name the object that is missing; its spelling is left open.
  EXPECT_TRUE(recorder.Errors.first().contains(QStringLiteral("tblzahlung"), Qt::CaseInsensitive))
      << recorder.Errors.first().toStdString();
}

TEST_F(TQueryBuilderTest, ChosenObjectsAreJoinedAlongTheirRelations)
{
  struct TFall
  {
    QStringList objects;
    const char* join; // the last join line, empty when none is known
  };
  // The object added later stands after JOIN and on the left of ON, so choosing Einsatz and Film
  // in the other order turns the line round. Verleih is joined through Film, not through the first
  // object. VPFFirma has no relation to Einsatz: adding it succeeds, and the refusal comes when
  // the statement is written.
  const TFall faelle[] = {
      {{"Einsatz", "Film"}, "INNER JOIN tblFilm ON tblFilm.FilmID = tblEinsatz.FilmID"},
      {{"tblFilm", "tblEinsatz"}, "INNER JOIN tblEinsatz ON tblEinsatz.FilmID = tblFilm.FilmID"},
      {{"Theater", "Ort"}, "INNER JOIN tblOrt ON tblOrt.OrtID = tblTheater.OrtID"},
      {{"Haus", "Einsatz"}, "INNER JOIN tblEinsatz ON tblEinsatz.HausID = tblHaus.HausID"},
      {{"Einsatz", "Film", "Verleih"}, "INNER JOIN tblVerleih ON tblVerleih.VerleihID = tblFilm.VerleihID"},
      {{"Einsatz", "Fibu"}, "INNER JOIN tblFibu ON tblFibu.EinsatzID = tblEinsatz.EinsatzID"},
      {{"Einsatz", "KDMErsteller"},
       "INNER JOIN tblKDMErsteller ON tblKDMErsteller.KDMErstellerID = "
       "tblEinsatz.KDMErstellerID"},
      {{"Einsatz", "VPFFirma"}, ""},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.objects.join(QLatin1Char('+')).toStdString());
    TQueryDesign design = Design(fall.objects);
    // Gives the statement a column to select; which one does not matter to the join.
    design.AddField(fMeta, design.Sources.first().Object,
                    fMeta.Find(design.Sources.first().Object)->Columns.first().Name);
    if (*fall.join == '\0') {
      // Message returns an empty text if no exception comes, so this fails as well when a
      // statement is written without a join.
      EXPECT_TRUE(Message([&] { design.SQL(fMeta); }).contains(QStringLiteral("fehlt die Verknüpfung")));
      continue;
    }
    const QString sql = design.SQL(fMeta);
    // Splitting first means the expected text has to be a complete line, not part of a longer
    // condition.
    EXPECT_TRUE(sql.split(QLatin1Char('\n')).contains(QString::fromUtf8(fall.join))) << sql.toStdString();
    // Running the statement shows that the joined columns really exist in the views.
    EXPECT_NO_THROW(ReadOnlyRows(sql));
  }
  // a join whose kind the user changed
  TQueryDesign design = Design({QStringLiteral("Einsatz"), QStringLiteral("Boxoffice")});
  // The join kind belongs to the joined object, here Boxoffice at index 1; index 0 is the FROM
  // object.
  design.Sources[1].JoinArt = TQueryJoinArt::Left;
  design.AddField(fMeta, QStringLiteral("tblEinsatz"), QStringLiteral("EinsatzID"));
  design.AddField(fMeta, QStringLiteral("tblBoxoffice"), QStringLiteral("EinsatzID"));
  // A left join keeps each Einsatz at least once, so the counts agree as long as no Einsatz in the
  // test data has more than one Boxoffice row. An inner join would drop those without any.
  EXPECT_EQ(ReadOnlyRows(design.SQL(fMeta)).size(),
            static_cast<size_t>(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz"))));
  // an object is chosen once
  QString reason;
  // Asked for by its real name after being chosen by its shown name, so the check for duplicates
  // works on the object and not on the text given. The reason uses the shown name.
  EXPECT_FALSE(design.AddObject(fMeta, QStringLiteral("tblEinsatz"), &reason));
  EXPECT_EQ(reason, QStringLiteral("Das Objekt „Einsatz“ ist bereits gewählt."));
}

TEST_F(TQueryBuilderTest, TheStatementNamesTheRealObjectsRunsAndKeepsQuotesInValuesHarmless)
{
  TQueryDesign design = Design({QStringLiteral("Einsatz"), QStringLiteral("Film")});
  design.AddField(fMeta, QStringLiteral("Film"), QStringLiteral("Titel"));
  // A quote inside a quoted name has to be doubled: Film "Titel" is written as "Film ""Titel""".
  design.Fields[0].Alias = QStringLiteral("Film \"Titel\"");
  design.AddField(fMeta, QStringLiteral("Einsatz"), QStringLiteral("EinsatzID"));
  // Once one column is aggregated, the plain ones have to go into GROUP BY, here tblFilm.titel.
  design.Fields[1].Aggregat = TQueryAggregat::Anzahl;
  design.Fields[1].Alias = QStringLiteral("Wochen");
  design.Fields[1].Sortierung = TQuerySortierung::Absteigend;
  // The value tries to end the literal and start a second statement. With its quote doubled, it
  // stays one text up to the closing quote.
  design.Conditions.append({QStringLiteral("tblFilm"), QStringLiteral("Titel"), QStringLiteral("<>"),
                            QStringLiteral("x'); DROP TABLE Film; --")});
  const QString sql = design.SQL(fMeta);
  // the server names the columns in lower case; the keys are spelt as the program spells them
  EXPECT_EQ(sql,
            QStringLiteral("SELECT tblFilm.titel AS \"Film \"\"Titel\"\"\", COUNT(tblEinsatz.EinsatzID) AS "
                           "\"Wochen\"\nFROM tblEinsatz\nINNER JOIN tblFilm ON tblFilm.FilmID = tblEinsatz.FilmID\n"
                           "WHERE (tblFilm.titel <> 'x''); DROP TABLE Film; --')\nGROUP BY tblFilm.titel\n"
                           "ORDER BY COUNT(tblEinsatz.EinsatzID) DESC"));
  // the engine's statement split keeps it whole, and it counts as the plain statement does
  QString select, where, order, group;
  SplitSQL(sql, select, where, order, group);
  // SplitSQL hands out the order part before the group part, but SQL wants GROUP BY before ORDER
  // BY, so they are put back together in that sequence.
  const auto rows =
      ReadOnlyRows(select + QLatin1Char(' ') + where + QLatin1Char(' ') + group + QLatin1Char(' ') + order);
  // The same count written by hand over the tables themselves, as a measure independent of the
  // designer.
  const auto expected = ReadOnlyRows(QStringLiteral("SELECT f.Titel, count(*) FROM Einsatz e JOIN Film f ON "
                                                    "f.FilmID = e.FilmID GROUP BY f.Titel ORDER BY 2 DESC"));
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows.size(), expected.size());
  // Only the highest count is compared, not the title, because films with equal counts may come in
  // either order.
  EXPECT_EQ(rows.front().at(1).toInt(), expected.front().at(1).toInt());
  // The table named in the condition's value still exists after the statement has run.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'film'")), 1);
  // the value with the quote is compared as it stands
  const QString titel = ExecSQLString(QStringLiteral("SELECT Titel FROM Film ORDER BY FilmID LIMIT 1"));
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Titel = ? WHERE Titel = ?"), {QStringLiteral("O'Brien"), titel});
  design.Conditions[0] = {QStringLiteral("tblFilm"), QStringLiteral("Titel"), QStringLiteral("="),
                          QStringLiteral("O'Brien")};
  // With the aggregate gone the statement has no GROUP BY either, so it returns single rows.
  design.Fields[1].Aggregat = TQueryAggregat::Keine;
  design.Fields[1].Sortierung = TQuerySortierung::Keine;
  const auto brien = ReadOnlyRows(design.SQL(fMeta));
  // The join to Einsatz is an inner one, so a row comes back only if the renamed film has an
  // engagement.
  ASSERT_FALSE(brien.empty());
  EXPECT_EQ(brien.front().at(0).toString(), QStringLiteral("O'Brien"));
}

TEST_F(TQueryBuilderTest, ValuesMustFitTheirColumn)
{
  struct TFall
  {
    const char* column;
    const char* op;
    const char* value;
    const char* literal; // empty: refused
  };
  // Values are read in German notation and written in the server's: 1.234,5 becomes '1234.5' and
  // 31.12.2024 becomes '2024-12-31'. Refused are letters in a number, LIKE on a number column, a
  // second decimal comma and a day that does not exist. An empty text is a valid value for a text
  // column, and IS NULL ignores whatever was typed.
  const TFall faelle[] = {
      {"TBJahr", "=", "2024", "'2024'"},
      {"TBJahr", "=", "20x4", ""},
      {"TBJahr", "LIKE", "20%", ""},
      {"Notiz", "NOT LIKE", "20%", "'20%'"},
      {"LMGarantie", ">=", "1.234,5", "'1234.5'"},
      {"LMGarantie", "=", "1,2,3", ""},
      {"TerminVon", "<", "31.12.2024", "'2024-12-31'"},
      {"TerminVon", "<", "31.02.2024", ""},
      {"Notiz", "=", "", "''"},
      {"Notiz", "IS NULL", "egal", "IS NULL"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(std::string(fall.column) + " " + fall.value);
    TQueryDesign design = Design({QStringLiteral("Einsatz")});
    design.AddField(fMeta, QStringLiteral("Einsatz"), QStringLiteral("EinsatzID"));
    design.Conditions.append({QStringLiteral("tblEinsatz"), QString::fromLatin1(fall.column),
                              QString::fromLatin1(fall.op), QString::fromUtf8(fall.value)});
    if (*fall.literal == '\0') {
      const QString message = Message([&] { design.SQL(fMeta); });
      // The message names the column under the object's shown name. Case is ignored because the
      // column may appear as the server spells it, in lower case.
      EXPECT_TRUE(message.contains(QStringLiteral("Einsatz.") + QString::fromLatin1(fall.column), Qt::CaseInsensitive))
          << message.toStdString();
      // The user has to learn that the refused value left the query as it was.
      EXPECT_TRUE(message.endsWith(QStringLiteral("Die Abfrage wurde nicht geändert."))) << message.toStdString();
      continue;
    }
    const QString sql = design.SQL(fMeta);
    // Each condition stands in parentheses, and without grouping or sorting it ends the statement,
    // so the literal and the bracket are the last characters.
    EXPECT_TRUE(sql.endsWith(QString::fromLatin1(fall.literal) + QLatin1Char(')'))) << sql.toStdString();
    EXPECT_NO_THROW(ReadOnlyRows(sql));
    // and the designer reads its statement back with the value as the user typed it
    const std::optional<TQueryDesign> back = TQueryDesign::FromSQL(fMeta, sql);
    ASSERT_TRUE(back.has_value());
    // Writing the design again and comparing the text covers objects, columns and conditions at
    // once.
    EXPECT_EQ(back->SQL(fMeta), sql);
  }
}

TEST_F(TQueryBuilderTest, ReadsBackOnlyWhatItWroteItself)
{
  // Puts the harder parts into one design: three objects, a full join, a column used for sorting
  // only, the same column again as a maximum, and a condition without a value.
  TQueryDesign design = Design({QStringLiteral("Theater"), QStringLiteral("Ort"), QStringLiteral("Betreiber")});
  design.Sources[2].JoinArt = TQueryJoinArt::Full;
  design.AddField(fMeta, QStringLiteral("Ort"), QStringLiteral("Ort"));
  design.AddField(fMeta, QStringLiteral("Theater"), QStringLiteral("TheaterID"));
  // Not selected, but still needed for ORDER BY, so reading back has to recover the column from
  // there.
  design.Fields[1].Output = false;
  design.Fields[1].Sortierung = TQuerySortierung::Aufsteigend;
  design.AddField(fMeta, QStringLiteral("Theater"), QStringLiteral("TheaterID"));
  design.Fields[2].Aggregat = TQueryAggregat::Maximum;
  design.Conditions.append({QStringLiteral("tblOrt"), QStringLiteral("OrtID"), QStringLiteral("IS NOT NULL"), {}});
  design.Conditions.append(
      {QStringLiteral("tblBetreiber"), QStringLiteral("BetreiberID"), QStringLiteral(">"), QStringLiteral("0")});
  const QString sql = design.SQL(fMeta);
  EXPECT_NO_THROW(ReadOnlyRows(sql));
  const std::optional<TQueryDesign> back = TQueryDesign::FromSQL(fMeta, sql);
  // Fatal, because the optional is read on the next lines.
  ASSERT_TRUE(back.has_value()) << sql.toStdString();
  EXPECT_EQ(back->SQL(fMeta), sql);
  EXPECT_EQ(back->Sources.size(), 3);
  EXPECT_EQ(back->Sources[2].JoinArt, TQueryJoinArt::Full);
  ASSERT_EQ(back->Fields.size(), 3);
  // The hidden column is counted, not looked up by index, so its place in the list after reading
  // back is left open.
  EXPECT_EQ(std::count_if(back->Fields.begin(), back->Fields.end(), [](const TQueryField& f) { return !f.Output; }), 1);
  EXPECT_EQ(back->Conditions.size(), 2);

  // Each text differs from what the designer would write: a star, an object it does not offer, a
  // comment, a number without quotes, a spelt-out ASC, a UNION, a grouping without an aggregate, a
  // literal that never ends. Accepting one would mean losing or changing part of it at the next
  // write.
  const char* fremde[] = {
      "SELECT * FROM tblEinsatz",
      "SELECT EinsatzID FROM qryEinsatz",
      "SELECT tblEinsatz.EinsatzID FROM tblEinsatz -- Kommentar",
      "SELECT tblEinsatz.EinsatzID FROM tblEinsatz WHERE (tblEinsatz.TBJahr = 2024)",
      "SELECT tblEinsatz.EinsatzID FROM tblEinsatz ORDER BY tblEinsatz.EinsatzID ASC",
      "SELECT tblEinsatz.EinsatzID FROM tblEinsatz UNION SELECT tblFilm.FilmID FROM tblFilm",
      "SELECT tblEinsatz.EinsatzID, tblEinsatz.TBNr\nFROM tblEinsatz\nGROUP BY tblEinsatz.EinsatzID",
      "SELECT tblEinsatz.EinsatzID FROM tblEinsatz WHERE (tblEinsatz.Notiz = 'offen",
  };
  for (const char* fremd : fremde) {
    SCOPED_TRACE(fremd);
    EXPECT_FALSE(TQueryDesign::FromSQL(fMeta, QString::fromUtf8(fremd)).has_value());
  }
  // its own statement, only laid out differently, is still its own
  QString flat = sql;
  // Each line break becomes two blanks, so reading back may not depend on the exact white space
  // between the parts.
  flat.replace(QLatin1Char('\n'), QStringLiteral("  "));
  EXPECT_TRUE(TQueryDesign::FromSQL(fMeta, flat).has_value());
}

TEST_F(TQueryBuilderTest, TheWindowDesignsAStatementAndHandsItBackOnOK)
{
  // Collects messages from the window, so the test can check at the end that there were none.
  TFormServicesRecorder recorder;
  QString sql;
  QString live;
  // The steps run while QueryDesignerAusfuehren waits in its modal window, so the driver is set up
  // before that call and the results are carried out through captured variables.
  TModalDriver driver([&](TQueryBuilderForm* form) {
    form->ObjektHinzufuegen(QStringLiteral("Einsatz"));
    // a column of an object not yet chosen brings its object along
    form->SpalteHinzufuegen(QStringLiteral("tblFilm"), QStringLiteral("Titel"));
    form->SpalteHinzufuegen(QStringLiteral("tblEinsatz"), QStringLiteral("TBNr"));
    Ui::QueryBuilderForm& ui = form->Controls();
    // a condition on the column chosen in the column grid
    ui.FeldGrid->setCurrentCell(0, 0);
    form->BedingungHinzufuegen();
    // In the condition grid, column 1 holds the operator and column 2 the value.
    ui.BedingungGrid->item(0, 2)->setText(QStringLiteral("1"));
    qobject_cast<QComboBox*>(ui.BedingungGrid->cellWidget(0, 1))->setCurrentText(QStringLiteral(">="));
    // Column 3 of the column grid is the sorting; entry 1 is ascending, which the statement writes
    // without ASC.
    qobject_cast<QComboBox*>(ui.FeldGrid->cellWidget(0, 3))->setCurrentIndex(1);
    // Film came in through its column alone, yet it has its own row in the join grid, after
    // Einsatz.
    EXPECT_EQ(ui.JoinGrid->rowCount(), 2);
    EXPECT_EQ(ui.JoinGrid->item(1, 0)->text(), QStringLiteral("Film"));
    // Read before OK is clicked, to prove later that the caller gets exactly the statement the
    // window showed.
    live = ui.SQLMemo->toPlainText();
    form->resize(1100, 760);
    QCoreApplication::processEvents();
    KeepScreenshot(*form, QStringLiteral("QueryDesigner.png"));
    ui.OKButton->click();
  });
  ASSERT_TRUE(QueryDesignerAusfuehren(nullptr, sql));
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(sql, live);
  EXPECT_EQ(sql, QStringLiteral("SELECT tblFilm.titel, tblEinsatz.tbnr\nFROM tblEinsatz\nINNER JOIN tblFilm ON "
                                "tblFilm.FilmID = tblEinsatz.FilmID\nWHERE (tblFilm.titel >= '1')\n"
                                "ORDER BY tblFilm.titel"));
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();

  // opened again on it, the design is back; Abbruch leaves the statement alone
  const QString kept = sql;
  // The second opening starts from the finished statement, so the window has to rebuild the design
  // by reading it.
  TModalDriver again([&](TQueryBuilderForm* form) {
    EXPECT_FALSE(form->Textmodus());
    EXPECT_EQ(form->Controls().FeldGrid->rowCount(), 2);
    EXPECT_EQ(form->Controls().SQLMemo->toPlainText(), kept);
    // Changes the design first; without a change, Abbruch would have nothing to discard and the
    // check below would prove little.
    form->SpalteEntfernen(0);
    form->Controls().AbbruchButton->click();
  });
  EXPECT_FALSE(QueryDesignerAusfuehren(nullptr, sql));
  EXPECT_EQ(sql, kept);
}

TEST_F(TQueryBuilderTest, OKRefusesAnIncompleteDesignAndStaysOpen)
{
  TFormServicesRecorder recorder;
  QString sql;
  bool stillOpen = false;
  // TBJahr is a whole-number column, so the text "zwanzig" makes the design impossible to write.
  TModalDriver driver([&](TQueryBuilderForm* form) {
    form->SpalteHinzufuegen(QStringLiteral("tblEinsatz"), QStringLiteral("TBJahr"));
    form->Controls().FeldGrid->setCurrentCell(0, 0);
    form->BedingungHinzufuegen();
    form->Controls().BedingungGrid->item(0, 2)->setText(QStringLiteral("zwanzig"));
    // While the design is incomplete, the window shows no statement, only a hint.
    EXPECT_TRUE(form->Controls().SQLMemo->toPlainText().isEmpty());
    EXPECT_FALSE(form->Controls().HinweisLabel->text().isEmpty());
    form->Controls().OKButton->click();
    // Noted right after the click, while the form still exists; the check follows after the call.
    stillOpen = form->isVisible();
    // OK did not close the window, so the test has to, or the call below would not return.
    form->reject();
  });
  EXPECT_FALSE(QueryDesignerAusfuehren(nullptr, sql));
  EXPECT_TRUE(stillOpen);
  // Exactly one error: typing the value merely set the hint, and the message came with the click
  // on OK.
  EXPECT_EQ(recorder.Errors, QStringList{QStringLiteral("Der Wert „zwanzig“ für Einsatz.tbjahr ist keine ganze "
                                                        "Zahl. Die Abfrage wurde nicht geändert.")});
}

TEST_F(TQueryBuilderTest, AForeignStatementIsEditedAsText)
{
  // qryEinsatz is not among the designer's objects and the columns carry no object name, so the
  // statement cannot be read back as a design.
  QString sql = QStringLiteral("SELECT EinsatzID, TBAnzeige FROM qryEinsatz");
  TModalDriver driver([&](TQueryBuilderForm* form) {
    Ui::QueryBuilderForm& ui = form->Controls();
    EXPECT_TRUE(form->Textmodus());
    // In text mode the statement field is the editor, and the splitter is hidden.
    EXPECT_FALSE(ui.SQLMemo->isReadOnly());
    EXPECT_FALSE(ui.Splitter->isVisible());
    EXPECT_EQ(ui.HinweisLabel->text(), QStringLiteral("Diese Abfrage wurde nicht mit dem Query Designer erstellt. Sie "
                                                      "wird hier als SQL-Text gezeigt und kann nur als solcher "
                                                      "bearbeitet werden."));
    QCoreApplication::processEvents();
    KeepScreenshot(*form, QStringLiteral("QueryDesignerText.png"));
    // The added condition compares with a number without quotes, which the designer itself would
    // not write; text mode takes it as typed.
    ui.SQLMemo->setPlainText(ui.SQLMemo->toPlainText() + QStringLiteral(" WHERE TBJahr = 2024"));
    ui.OKButton->click();
  });
  ASSERT_TRUE(QueryDesignerAusfuehren(nullptr, sql));
  // The text comes back word for word, without being rewritten in the designer's own layout.
  EXPECT_EQ(sql, QStringLiteral("SELECT EinsatzID, TBAnzeige FROM qryEinsatz WHERE TBJahr = 2024"));
}
