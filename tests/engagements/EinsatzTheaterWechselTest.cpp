// "Theater wechseln" over a small network of its own: the chain "Ring-Konzern" with the operators
// "Ring Nord" (Apollo in Berlin, Lichtburg in Köln, Zentral in Köln in circuit 40) and "Ring Süd"
// (Capitol in Hamburg, circuit 40), and outside the chain the operator "Fremdbetrieb" (Roxy in
// München in circuit 40, Atlantis in Berlin in circuit 41). The circuits are numbers the demo data
// does not use.

#include "engagements/EinsatzTheaterWechselUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <map>
#include <utility>

namespace {

class TEinsatzTheaterWechselTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fKonzern = ExecSQLInt(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Ring-Konzern') RETURNING KonzernID"));
    const int fremd =
        ExecSQLInt(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Fremdkonzern') RETURNING KonzernID"));
    fNord = Betreiber("Ring Nord", fKonzern);
    fSued = Betreiber("Ring Süd", fKonzern);
    fFremd = Betreiber("Fremdbetrieb", fremd);
    Kino("Apollo", fNord, fKonzern, 1, 0);
    Kino("Lichtburg", fNord, fKonzern, 4, 0);
    Kino("Zentral", fNord, fKonzern, 4, 40);
    Kino("Capitol", fSued, fKonzern, 2, 40);
    Kino("Roxy", fFremd, fremd, 3, 40);
    Kino("Atlantis", fFremd, fremd, 1, 41);
  }
  void TearDown() override
  {
    noxGlobals->SetNoxKundennummer(0);
    TDatabaseTest::TearDown();
  }

  static int Betreiber(const char* name, int konzern)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID) VALUES (?, ?) RETURNING BetreiberID"),
        {QString::fromUtf8(name), konzern});
  }
  // A cinema in a demo town (1 Berlin, 2 Hamburg, 3 München, 4 Köln).
  void Kino(const char* name, int betreiber, int konzern, int ort, int ring)
  {
    const int adresse = ExecSQLInt(QStringLiteral("INSERT INTO Adresse (OrtID) VALUES (?) RETURNING AdresseID"), {ort});
    fKinos[name] = ExecSQLInt(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, KonzernID, AdresseID, "
                                             "AbspielringNr) VALUES (?, ?, ?, ?, ?) RETURNING TheaterID"),
                              {QString::fromUtf8(name), betreiber, konzern, adresse, ring});
  }
  // "town/cinema/circuit" per row, as the grid shows them.
  static QStringList Shown(const TEinsatzTheaterWechselForm& form)
  {
    QStringList rows;
    const QTableWidget* grid = form.Grid();
    for (int row = 0; row < grid->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < grid->columnCount(); ++column)
        if (!grid->isColumnHidden(column))
          cells << grid->item(row, column)->text();
      rows << cells.join(QLatin1Char('/'));
    }
    return rows;
  }

  int fKonzern = 0;
  int fNord = 0;
  int fSued = 0;
  int fFremd = 0;
  std::map<std::string, int> fKinos;
  TFormServicesRecorder fServices;
};

// Without a circuit only the operator's (customer 7: the chain's) cinemas, by town and cinema; with
// one the circuit's cinemas of any operator follow in circuit order, other circuits never.
TEST_F(TEinsatzTheaterWechselTest, OperatorOrChainAndCircuitPerCustomer)
{
  const struct
  {
    const char* Fall;
    int Kunde;
    int Ring;
    QStringList Zeilen;
  } faelle[] = {
      {"Betreiber", 0, 0, {"Berlin/Apollo/", "Köln/Lichtburg/", "Köln/Zentral/40"}},
      {"Betreiber und Ring",
       0,
       40,
       {"Berlin/Apollo/", "Köln/Lichtburg/", "Hamburg/Capitol/40", "Köln/Zentral/40", "München/Roxy/40"}},
      {"Konzern", 7, 0, {"Berlin/Apollo/", "Hamburg/Capitol/40", "Köln/Lichtburg/", "Köln/Zentral/40"}},
      {"Konzern und Ring",
       7,
       40,
       {"Berlin/Apollo/", "Köln/Lichtburg/", "Hamburg/Capitol/40", "Köln/Zentral/40", "München/Roxy/40"}},
      {"anderer Ring", 0, 41, {"Berlin/Apollo/", "Köln/Lichtburg/", "Köln/Zentral/40", "Berlin/Atlantis/41"}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fall);
    noxGlobals->SetNoxKundennummer(fall.Kunde);
    TEinsatzTheaterWechselForm form;
    form.SetEinsatz(fKonzern, fNord, fall.Ring);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(Shown(form), fall.Zeilen);
  }
  EXPECT_TRUE(fServices.Errors.isEmpty());
}

TEST_F(TEinsatzTheaterWechselTest, OkGivesTheChosenCinemaWithItsTownAndOperator)
{
  const int capitol = fKinos.at("Capitol");
  std::optional<TTheaterWechselWahl> wahl;
  {
    TModalDriver dialog([capitol](TEinsatzTheaterWechselForm* form) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Theater wechseln"));
      // the first row is chosen when the list opens
      ASSERT_TRUE(form->Auswahl().has_value());
      EXPECT_EQ(form->Grid()->currentRow(), 0);
      for (int row = 0; row < form->Grid()->rowCount(); ++row)
        if (form->Grid()->item(row, 0)->data(Qt::UserRole).toInt() == capitol)
          form->Grid()->setCurrentCell(row, 3);
      form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    wahl = TheaterWechseln(nullptr, fKonzern, fNord, 40);
    ASSERT_TRUE(dialog.Shown());
  }
  ASSERT_TRUE(wahl.has_value());
  EXPECT_EQ(wahl->TheaterID, capitol);
  EXPECT_EQ(wahl->OrtID, 2);
  EXPECT_EQ(wahl->BetreiberID, fSued);

  {
    TModalDriver dialog([](TEinsatzTheaterWechselForm* form) {
      form->findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->click();
    });
    EXPECT_FALSE(TheaterWechseln(nullptr, fKonzern, fNord, 0).has_value());
    EXPECT_TRUE(dialog.Shown());
  }
  // an operator without cinemas lists nothing, and OK then chooses nothing
  {
    TModalDriver dialog([](TEinsatzTheaterWechselForm* form) {
      EXPECT_EQ(form->Grid()->rowCount(), 0);
      form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    const int leer = Betreiber("Ohne Kino", fKonzern);
    EXPECT_FALSE(TheaterWechseln(nullptr, fKonzern, leer, 0).has_value());
  }
}

// The demo booking 6201 in the Hansa Lichtspiele: its operator's other cinema in Hamburg, and the
// Donaulichtspiele Regensburg of another operator in the same circuit 12.
TEST_F(TEinsatzTheaterWechselTest, TheDemoSeriesMayMoveWithinItsOperatorAndCircuit)
{
  QSqlQuery einsatz =
      noxGlobals->Run(QStringLiteral("SELECT t.KonzernID, e.BetreiberID, t.AbspielringNr FROM Einsatz e "
                                     "JOIN Theater t ON t.TheaterID = e.TheaterID "
                                     "WHERE e.TBNr = 6201 AND e.TBWoche = 2"));
  ASSERT_TRUE(einsatz.next());
  TEinsatzTheaterWechselForm form;
  form.SetEinsatz(einsatz.value(0).toInt(), einsatz.value(1).toInt(), einsatz.value(2).toInt());
  form.show();
  TPictures pictures;
  const QImage bild = pictures.Take(form, QStringLiteral("theaterwechseln.png"));
  KeepScreenshot(bild, QStringLiteral("engwechsel-theaterwechseln.png"));
  EXPECT_EQ(Shown(form), QStringList({"Hamburg/Elbe-Kino Altona/", "Hamburg/Hansa Lichtspiele/12",
                                      "Regensburg/Donaulichtspiele Regensburg/12"}));

  ExpectSeen(form.Grid(), bild);
  EXPECT_TRUE(form.ScriptButton()->isHidden());
  const QHeaderView* kopf = form.Grid()->horizontalHeader();
  EXPECT_EQ(kopf->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("A-Nr"));
  // at least the widths of the layout, and wide enough for every title and name
  const std::pair<int, int> breiten[] = {{3, 180}, {4, 180}, {5, 30}};
  int summe = 0;
  for (const auto& [spalte, breite] : breiten) {
    SCOPED_TRACE(spalte);
    const int gesehen = form.Grid()->columnWidth(spalte);
    summe += gesehen;
    EXPECT_GE(gesehen, breite);
    const QFontMetrics metrics(form.Grid()->font());
    EXPECT_LE(
        QFontMetrics(kopf->font()).horizontalAdvance(kopf->model()->headerData(spalte, Qt::Horizontal).toString()),
        gesehen - 4);
    for (int row = 0; row < form.Grid()->rowCount(); ++row)
      EXPECT_LE(metrics.horizontalAdvance(form.Grid()->item(row, spalte)->text()), gesehen - 4);
  }
  for (const char* name : {"OKButton", "AbbruchButton"})
    ExpectSizeHintFits(form.findChild<QPushButton*>(QString::fromLatin1(name)));
  // the visible columns fit the grid without a scroll bar
  EXPECT_LE(summe, form.Grid()->viewport()->width());
}

} // namespace
