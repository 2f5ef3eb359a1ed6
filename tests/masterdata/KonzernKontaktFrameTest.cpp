// The contact pages of the network window in a plain host over the demo network: the list per
// level, the box's enabling, remembering a contact and giving it a role by the menu or by repeating
// the last role, the general contacts taken off a chain, the editors opened from the page with the
// question before a shared contact is edited, and another workstation deleting the remembered
// contact meanwhile.

#include "ReferenzEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "masterdata/KontaktBearbeitenNeuDialogUnit.h"
#include "masterdata/KontaktDatenV2Unit.h"
#include "masterdata/KontaktFrameUnit.h"
#include "masterdata/KontaktUnit.h"
#include "masterdata/KontaktZuordnenDialogUnit.h"
#include "masterdata/KonzernKontaktFrameUnit.h"
#include "masterdata/KonzernKontaktRollenUnit.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "support/HoldingSession.h"
#include "support/MenuDriver.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <future>
#include <thread>

namespace {

// Demo records: chain 1 "Kinowelt Gruppe", chain 2 "Alpenlicht Kinos" (office Markus Huber, general
// contact "Einkauf Alpenlicht"), operators 2 "Hansa Kino Hamburg KG" and 4 "Rheinkino Köln GmbH",
// operator 5 "Donau Kinobetriebe GmbH" with four contacts, cinema 3 "Hansa Lichtspiele", cinema 7
// "Donaulichtspiele Regensburg" (office Paul Wagner, booking Christina Berger, whom its operator
// shares as external booking contact).
int DemoKontakt(const char* name)
{
  return ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = ?"), {QString::fromUtf8(name)});
}

class TKonzernKontaktFrameTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    // what the program shows: the error translation's text
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      fServices.Errors.append(prefix + ShowDatabaseError(error, false));
    };
    fHost = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(fHost.get());
    fFrame = new TKonzernKontaktFrame(fHost.get());
    layout->addWidget(fFrame);
    QObject::connect(fFrame, &TKonzernKontaktFrame::KontakteGeaendert, [this] { ++fGeaendert; });
    QObject::connect(fFrame, &TKonzernKontaktFrame::ListeFokussieren, [this] { ++fFokus; });
    fHost->resize(780, 400);
    fHost->show();
    QApplication::processEvents();
  }

  void TearDown() override
  {
    fHost.reset();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // The list as "Kontakt|Funktion" rows.
  QStringList Zeilen() const
  {
    QStringList zeilen;
    const QTableWidget* grid = fFrame->KontaktGrid();
    for (int row = 0; row < grid->rowCount(); ++row)
      zeilen.append(grid->item(row, 0)->text() + QLatin1Char('|') + grid->item(row, 1)->text());
    return zeilen;
  }

  void Waehlen(const char* kontakt)
  {
    const QList<QTableWidgetItem*> items =
        fFrame->KontaktGrid()->findItems(QString::fromUtf8(kontakt), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << kontakt;
    fFrame->KontaktGrid()->setCurrentItem(items.front());
  }

  void Merken(int kontaktID, const QString& name)
  {
    KontaktMerk().MerkKontaktID = kontaktID;
    KontaktMerk().MerkKontakt = name;
    fFrame->UpdateActions();
  }

  // The assignment goes ahead without the confirmation.
  static void OhneBestaetigung()
  {
    TKontaktZuordnenDialog dialog;
    dialog.SetDoShow(false);
  }

  // Chooses the role from the menu below "Hinzufügen".
  void Hinzufuegen(const char* rolle)
  {
    TMenuDriver menu(QString::fromUtf8(rolle));
    fFrame->HinzufuegenButton()->click();
    EXPECT_TRUE(menu.Shown());
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  TFormServicesRecorder fServices;
  std::unique_ptr<QWidget> fHost;
  TKonzernKontaktFrame* fFrame = nullptr;
  int fGeaendert = 0;
  int fFokus = 0;
};

const QString kKonzernRollen = QStringLiteral("KontaktID, SonstigerKontaktID");
const QString kBetreiberRollen =
    QStringLiteral("KontaktID, BuHKontaktID, MarketingKontaktID, SocialKontaktID, DispoExternKontaktID");
const QString kTheaterRollen = QStringLiteral("KontaktID, DispoKontaktID");

} // namespace

// ---- the list ------------------------------------------------------------------------------------

// Each level lists the record's contacts with their roles there, in the order of the roles; a row
// shows its contact beside the list and becomes the session's current contact. Screens have no
// contacts.
TEST_F(TKonzernKontaktFrameTest, ListsTheContactsOfEachLevelWithTheirRoles)
{
  const struct
  {
    noxKonzernFormDisplayMode Ebene;
    int Konzern, Betreiber, Theater;
    QStringList Zeilen;
  } cases[] = {
      {kfdmKonzern,
       2,
       -1,
       -1,
       {QStringLiteral("Markus Huber|Konzernbüro, Betreiberbüro, Theaterbüro, Theaterdispo"),
        QStringLiteral("Einkauf Alpenlicht|Konzern (Allgemein)")}},
      {kfdmBetreiber,
       3,
       5,
       -1,
       {QStringLiteral("Eva Schmid|Konzernbüro, Betreiberbüro, Theaterbüro, Theaterdispo"),
        QStringLiteral("Julia Bauer|Konzern (Allgemein), Buchhaltung, Theaterbüro, Theaterdispo"),
        QStringLiteral("Martin Gruber|Marketing"), QStringLiteral("Social Media Donau|Social")}},
      {kfdmTheater,
       2,
       3,
       7,
       {QStringLiteral("Markus Huber|Konzernbüro, Betreiberbüro"),
        QStringLiteral("Einkauf Alpenlicht|Konzern (Allgemein)"), QStringLiteral("Paul Wagner|Theaterbüro"),
        QStringLiteral("Christina Berger|Theaterdispo")}},
      {kfdmHaus, 2, 3, 7, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Ebene));
    fFrame->SetRecord(c.Ebene, c.Konzern, c.Betreiber, c.Theater);
    EXPECT_EQ(Zeilen(), c.Zeilen);
    if (c.Zeilen.isEmpty()) {
      EXPECT_EQ(fFrame->KontaktFrame()->KontaktID(), 0);
      continue;
    }
    const int erster = fFrame->KontaktGrid()->item(0, 0)->data(Qt::UserRole).toInt();
    EXPECT_EQ(fFrame->CurrentKontaktID(), erster);
    EXPECT_EQ(fFrame->KontaktFrame()->KontaktID(), erster);
    EXPECT_EQ(KontaktMerk().CurrentKontaktID, erster);
  }
  EXPECT_TRUE(fServices.Errors.isEmpty()) << fServices.Errors.join(QLatin1Char('|')).toStdString();
}

// Moving through the list shows each contact; the same record given again keeps the row, another
// record starts at its first row. While the page is not shown the list waits until it is.
TEST_F(TKonzernKontaktFrameTest, FollowsRowsAndRecordsAndFillsWhenThePageShows)
{
  fFrame->SetRecord(kfdmBetreiber, 3, 5, -1);
  Waehlen("Martin Gruber");
  const int gruber = DemoKontakt("Martin Gruber");
  EXPECT_EQ(fFrame->KontaktFrame()->KontaktID(), gruber);
  EXPECT_EQ(fFrame->KontaktFrame()->findChild<QLabel*>(QStringLiteral("KontaktDBText"))->text(),
            QStringLiteral("Martin Gruber"));
  EXPECT_EQ(KontaktMerk().CurrentKontaktID, gruber);

  fFrame->SetRecord(kfdmBetreiber, 3, 5, -1);
  EXPECT_EQ(fFrame->CurrentKontaktID(), gruber);
  fFrame->SetRecord(kfdmBetreiber, 0, 2, -1);
  // operator 2 has its bookings handled by the demo's external dispatch office
  EXPECT_EQ(Zeilen(), (QStringList{QStringLiteral("Sabine Vogt|Betreiberbüro, Buchhaltung, Theaterbüro, Theaterdispo"),
                                   QStringLiteral("Kinodispo Nord|Externe Dispo"),
                                   QStringLiteral("Büro: Elbe-Kino Altona|Theaterbüro, Theaterdispo")}));
  EXPECT_EQ(fFrame->CurrentKontaktID(), DemoKontakt("Sabine Vogt"));

  fFrame->SetKontaktSeiteAktiv(false);
  fFrame->SetRecord(kfdmBetreiber, 3, 5, -1);
  EXPECT_EQ(Zeilen().size(), 3);
  fFrame->SetKontaktSeiteAktiv(true);
  EXPECT_EQ(Zeilen().size(), 4);
}

// ---- enabling ------------------------------------------------------------------------------------

// The page's buttons act on the shown page, "Löschen" on the chain's only; assigning needs a record
// and a remembered contact, repeating also a role of the level; on the screens everything is off.
TEST_F(TKonzernKontaktFrameTest, BoxFollowsLevelPageSelectionAndRememberedContact)
{
  const struct
  {
    const char* Fall;
    noxKonzernFormDisplayMode Ebene;
    int Konzern, Betreiber, Theater;
    bool Seite;
    int Merk;
    int Rolle;
    const char* Erwartet; // Neu Bearb Merken Löschen Hinzu Wiederh; Bearbeiten shown; label shown; caption
  } cases[] = {
      {"Konzern", kfdmKonzern, 1, -1, -1, true, 4, 1, "111111 sichtbar gemerkt als Büro"},
      {"Betreiber", kfdmBetreiber, 1, 1, -1, true, 4, 2, "111011 sichtbar gemerkt als BuH"},
      {"Theater, Details gezeigt", kfdmTheater, 1, 1, 1, false, 4, 2, "000011 sichtbar gemerkt als Dispo"},
      {"Theater ohne Rolle", kfdmTheater, 1, 1, 1, true, 4, 0, "111010 sichtbar gemerkt wie vorher"},
      {"nichts gemerkt", kfdmBetreiber, 1, 1, -1, true, -1, 2, "111000 sichtbar - als BuH"},
      {"kein Betreiber gewählt", kfdmBetreiber, 1, -1, -1, true, 4, 2, "111000 sichtbar gemerkt als BuH"},
      {"Betreiber 0", kfdmBetreiber, 0, 0, -1, true, 4, 2, "111011 sichtbar gemerkt als BuH"},
      {"Häuser", kfdmHaus, 1, 1, 1, true, 4, 2, "000000 verborgen gemerkt wie vorher"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fall);
    KontaktMerk().KonzernKontaktMerkModus = c.Ebene == kfdmKonzern ? c.Rolle : 0;
    KontaktMerk().BetreiberKontaktMerkModus = c.Ebene == kfdmBetreiber ? c.Rolle : 0;
    KontaktMerk().TheaterKontaktMerkModus = c.Ebene == kfdmTheater ? c.Rolle : 0;
    Merken(c.Merk, QStringLiteral("Markus Huber"));
    fFrame->SetKontaktSeiteAktiv(c.Seite);
    fFrame->SetRecord(c.Ebene, c.Konzern, c.Betreiber, c.Theater);
    QString zustand;
    for (const QPushButton* button :
         {fFrame->NeuaufnahmeButton(), fFrame->BearbeitenButton(), fFrame->MerkenButton(), fFrame->LoeschenButton(),
          fFrame->HinzufuegenButton(), fFrame->WiederholenButton()})
      zustand += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    zustand += fFrame->BearbeitenButton()->isVisible() ? QStringLiteral(" sichtbar") : QStringLiteral(" verborgen");
    zustand += fFrame->MerkKontaktLabel()->isVisible() ? QStringLiteral(" gemerkt ") : QStringLiteral(" - ");
    zustand += fFrame->WiederholenButton()->text();
    EXPECT_EQ(zustand, QString::fromUtf8(c.Erwartet));
  }
  EXPECT_EQ(fFrame->MerkKontaktLabel()->text(), QStringLiteral("Markus Huber"));
}

// ---- assigning the remembered contact ------------------------------------------------------------

// Every role of every level writes its one column of the record with the remembered contact, and
// nothing else; the repeat button takes the role's caption, and the list moves to the contact.
TEST_F(TKonzernKontaktFrameTest, EachRoleWritesItsColumnAndSetsTheRepeatCaption)
{
  const int x = ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Xaver Test') RETURNING KontaktID"));
  const QString xs = QString::number(x);
  const struct
  {
    noxKonzernFormDisplayMode Ebene;
    int Datensatz;
    const char* Menuepunkt;
    const QString& Spalten;
    int Spalte; // the column written, by position
    const char* Wiederholen;
  } cases[] = {
      {kfdmKonzern, 1, "Allgemein", kKonzernRollen, 1, "als Sonstige"},
      {kfdmKonzern, 1, "Büro", kKonzernRollen, 0, "als Büro"},
      {kfdmBetreiber, 2, "Betreiber", kBetreiberRollen, 0, "als Büro"},
      {kfdmBetreiber, 2, "Buchhaltung", kBetreiberRollen, 1, "als BuH"},
      {kfdmBetreiber, 2, "Marketing", kBetreiberRollen, 2, "als Marketing"},
      {kfdmBetreiber, 2, "Social Media", kBetreiberRollen, 3, "als Social"},
      {kfdmBetreiber, 2, "Dispo (Extern)", kBetreiberRollen, 4, "als Dispo"},
      {kfdmTheater, 3, "Theater", kTheaterRollen, 0, "als Büro"},
      {kfdmTheater, 3, "Dispo", kTheaterRollen, 1, "als Dispo"},
  };
  Merken(x, QStringLiteral("Xaver Test"));
  OhneBestaetigung();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Menuepunkt);
    const QString tabelle = c.Ebene == kfdmKonzern     ? QStringLiteral("Konzern")
                            : c.Ebene == kfdmBetreiber ? QStringLiteral("Betreiber")
                                                       : QStringLiteral("Theater");
    fFrame->SetRecord(c.Ebene, c.Ebene == kfdmKonzern ? c.Datensatz : -1, c.Ebene == kfdmBetreiber ? c.Datensatz : -1,
                      c.Ebene == kfdmTheater ? c.Datensatz : -1);
    QStringList erwartet = Row(tabelle, c.Spalten, c.Datensatz).split(QLatin1Char('|'));
    erwartet[c.Spalte] = xs;
    const int geaendert = fGeaendert;
    TMenuDriver menu(QString::fromUtf8(c.Menuepunkt));
    fFrame->HinzufuegenButton()->click();
    EXPECT_TRUE(menu.Shown());
    EXPECT_EQ(menu.Menu(), tabelle + QStringLiteral("RollenMenu"));
    EXPECT_EQ(Row(tabelle, c.Spalten, c.Datensatz), erwartet.join(QLatin1Char('|')));
    EXPECT_EQ(fFrame->WiederholenButton()->text(), QString::fromUtf8(c.Wiederholen));
    EXPECT_EQ(fFrame->CurrentKontaktID(), x);
    EXPECT_EQ(fGeaendert, geaendert + 1);
  }
  // the chain's general contact is listed for the chain as well
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM KonzernKontakt WHERE KonzernID = 1 AND KontaktID = ?"), {x}),
            1);
  EXPECT_TRUE(fServices.Errors.isEmpty()) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QLatin1Char('|')).toStdString();
}

// A cinema's office remembered with "Merken" becomes an operator's accountant from the menu, after
// the confirmation; the next operator gets the same role from the repeat button without menu or
// confirmation, until the next "Merken" asks for the confirmation again.
TEST_F(TKonzernKontaktFrameTest, RememberedCinemaContactBecomesAccountantAndTheRoleRepeats)
{
  const int wagner = DemoKontakt("Paul Wagner");
  fFrame->SetRecord(kfdmTheater, 2, 3, 7);
  Waehlen("Paul Wagner");
  EXPECT_FALSE(fFrame->MerkKontaktLabel()->isVisible());
  fFrame->MerkenButton()->click();
  EXPECT_EQ(KontaktMerk().MerkKontaktID, wagner);
  EXPECT_EQ(KontaktMerk().MerkKontakt, QStringLiteral("Paul Wagner"));
  EXPECT_TRUE(fFrame->MerkKontaktLabel()->isVisible());
  EXPECT_EQ(fFrame->MerkKontaktLabel()->text(), QStringLiteral("Paul Wagner"));
  EXPECT_EQ(fFokus, 1);

  fFrame->SetRecord(kfdmBetreiber, 0, 2, -1);
  EXPECT_EQ(fFrame->WiederholenButton()->text(), QStringLiteral("wie vorher"));
  EXPECT_FALSE(fFrame->WiederholenButton()->isEnabled());
  {
    TModalDriver bestaetigung([](TKontaktZuordnenDialog* dialog) {
      dialog->AnzeigenCheckBox->click();
      dialog->OKButton->click();
    });
    Hinzufuegen("Buchhaltung");
    EXPECT_TRUE(bestaetigung.Shown());
  }
  // operators 2 and 4 keep the demo's external dispatch office
  const int dispoExtern = DemoKontakt("Kinodispo Nord");
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), kBetreiberRollen, 2),
            QStringLiteral("3|%1|0|0|%2").arg(wagner).arg(dispoExtern));
  EXPECT_EQ(KontaktMerk().BetreiberKontaktMerkModus, 2);
  EXPECT_EQ(fFrame->MerkModus(), 2);
  EXPECT_EQ(fFrame->WiederholenButton()->text(), QStringLiteral("als BuH"));
  EXPECT_EQ(fFokus, 2);

  fFrame->SetRecord(kfdmBetreiber, 1, 4, -1);
  ASSERT_TRUE(fFrame->WiederholenButton()->isEnabled());
  {
    TMenuDriver keinMenu;
    TModalDriver keineBestaetigung;
    fFrame->WiederholenButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(keinMenu.Shown());
    EXPECT_FALSE(keineBestaetigung.Shown());
  }
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), kBetreiberRollen, 4),
            QStringLiteral("6|%1|7|0|%2").arg(wagner).arg(dispoExtern));
  EXPECT_EQ(fFrame->CurrentKontaktID(), wagner);

  // remembering again asks again; cancelled, nothing is written
  fFrame->MerkenButton()->click();
  fFrame->SetRecord(kfdmBetreiber, 3, 5, -1);
  {
    TModalDriver abbrechen([](TKontaktZuordnenDialog* dialog) { dialog->AbbruchButton->click(); });
    fFrame->WiederholenButton()->click();
    EXPECT_TRUE(abbrechen.Shown());
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT BuHKontaktID FROM Betreiber WHERE BetreiberID = 5")),
            DemoKontakt("Julia Bauer"));
}

// The role is the one chosen from the menu, or the level's last one when the menu closes without a
// choice; without any the action ends. A role the level does not know writes nothing and names
// the support team.
TEST_F(TKonzernKontaktFrameTest, RoleFromTheMenuOrTheLastOneAndUnknownRolesWriteNothing)
{
  const int vogt = DemoKontakt("Sabine Vogt");
  Merken(vogt, QStringLiteral("Sabine Vogt"));
  OhneBestaetigung();
  fFrame->SetRecord(kfdmTheater, 2, 3, 7);
  const QString vorher = Row(QStringLiteral("Theater"), kTheaterRollen, 7);
  {
    TMenuDriver ohneWahl;
    fFrame->HinzufuegenButton()->click();
    EXPECT_TRUE(ohneWahl.Shown());
    EXPECT_EQ(ohneWahl.Items(), (QStringList{QStringLiteral("Theater"), QStringLiteral("Dispo")}));
  }
  EXPECT_EQ(Row(QStringLiteral("Theater"), kTheaterRollen, 7), vorher);
  EXPECT_EQ(fGeaendert, 0);

  KontaktMerk().TheaterKontaktMerkModus = 2;
  {
    TMenuDriver ohneWahl;
    fFrame->HinzufuegenButton()->click();
    EXPECT_TRUE(ohneWahl.Shown());
  }
  EXPECT_EQ(Row(QStringLiteral("Theater"), kTheaterRollen, 7),
            QStringLiteral("%1|%2").arg(DemoKontakt("Paul Wagner")).arg(vogt));

  KontaktMerk().TheaterKontaktMerkModus = 7;
  fFrame->UpdateActions();
  EXPECT_EQ(fFrame->WiederholenButton()->text(), QStringLiteral("wie vorher"));
  const int geaendert = fGeaendert;
  fFrame->WiederholenButton()->click();
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Der Kontakt konnte nicht hinzugefügt werden.\n"
                                                           "Bitte wenden Sie sich an unser Support-Team unter ")
                                            + SupportMailAddress()});
  EXPECT_EQ(fGeaendert, geaendert);
}

// Another workstation deletes the remembered contact: assigning it afterwards, or while that delete
// is still open, is refused with a German message and leaves the role as it was; no transaction
// stays open.
TEST_F(TKonzernKontaktFrameTest, RememberedContactDeletedMeanwhileIsRefusedAndTheRoleStays)
{
  const auto neu = [] {
    return ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Gelöscht') RETURNING KontaktID"));
  };
  const QString vorher = Row(QStringLiteral("Betreiber"), kBetreiberRollen, 2);
  fFrame->SetRecord(kfdmBetreiber, 0, 2, -1);
  OhneBestaetigung();

  const int x = neu();
  Merken(x, QStringLiteral("Gelöscht"));
  NewSession()->Run(QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = ?"), {x});
  Hinzufuegen("Buchhaltung");
  EXPECT_EQ(fServices.Errors, QStringList{KontaktNichtMehrVorhandenMeldung});
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), kBetreiberRollen, 2), vorher);
  EXPECT_EQ(fGeaendert, 0);
  EXPECT_FALSE(Session().InTransaction());

  // the delete is open when the assignment starts and commits once the assignment waits for it
  const int y = neu();
  Merken(y, QStringLiteral("Gelöscht"));
  const TnoxConnectionParams params = fDatabase->Params();
  THoldingSession andere(params, [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = ?"), {y});
  });
  fFrame->WiederholenButton()->click();
  andere.Join();
  EXPECT_EQ(fServices.Errors, (QStringList{KontaktNichtMehrVorhandenMeldung, KontaktNichtMehrVorhandenMeldung}));
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), kBetreiberRollen, 2), vorher);
  EXPECT_FALSE(Session().InTransaction());
}

// ---- general contacts of a chain -----------------------------------------------------------------

// "Löschen" takes a general contact off the chain and never the chain's office, even one listed in
// the chain's general contacts too or made the office by another workstation since the list was
// filled.
TEST_F(TKonzernKontaktFrameTest, DeleteTakesGeneralContactsOffTheChainButNeverItsOffice)
{
  const int huber = DemoKontakt("Markus Huber");
  const int einkauf = DemoKontakt("Einkauf Alpenlicht");
  const int lena = DemoKontakt("Lena Fischer");
  ExecSQLCommand(QStringLiteral("INSERT INTO KonzernKontakt (KonzernID, KontaktID) VALUES (2, ?), (2, ?)"),
                 {huber, lena});
  const auto allgemein = [] {
    QStringList ids;
    QSqlQuery rows =
        noxGlobals->Run(QStringLiteral("SELECT KontaktID FROM KonzernKontakt WHERE KonzernID = 2 ORDER BY KontaktID"));
    while (rows.next())
      ids.append(rows.value(0).toString());
    return ids.join(QLatin1Char(','));
  };
  const QString alle = allgemein();
  fFrame->SetRecord(kfdmKonzern, 2, -1, -1);
  EXPECT_TRUE(fFrame->LoeschenButton()->isEnabled());

  Waehlen("Markus Huber");
  fFrame->LoeschenButton()->click();
  EXPECT_EQ(allgemein(), alle);

  // another workstation makes the general contact the chain's office meanwhile
  Waehlen("Einkauf Alpenlicht");
  NewSession()->Run(QStringLiteral("UPDATE Konzern SET KontaktID = ? WHERE KonzernID = 2"), {einkauf});
  fFrame->LoeschenButton()->click();
  EXPECT_EQ(allgemein(), alle);
  ExecSQLCommand(QStringLiteral("UPDATE Konzern SET KontaktID = ? WHERE KonzernID = 2"), {huber});

  fFrame->SetRecord(kfdmKonzern, 2, -1, -1);
  fHost->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fHost.get()));
  Waehlen("Lena Fischer");
  fFrame->LoeschenButton()->setFocus();
  const int geaendert = fGeaendert;
  fFrame->LoeschenButton()->click();
  EXPECT_EQ(allgemein(), QStringLiteral("%1,%2").arg(huber).arg(einkauf));
  EXPECT_FALSE(Zeilen().join(QLatin1Char(';')).contains(QStringLiteral("Lena Fischer")));
  EXPECT_EQ(fGeaendert, geaendert + 1);
  EXPECT_TRUE(fFrame->KontaktGrid()->hasFocus());
  EXPECT_TRUE(fServices.Errors.isEmpty()) << fServices.Errors.join(QLatin1Char('|')).toStdString();
}

// ---- the editors ---------------------------------------------------------------------------------

namespace {

struct TEditorAufruf
{
  bool Frage = false;
  bool Editor = false;
  noxBearbeitungsModus Modus = bmNone;
  int ID = -1;
  int ID2 = -1;
  noxKonzernFormDisplayMode Ebene = kfdmNone;
};

// Clicks the button and answers the shared-contact question, if it comes, with `antwort`; the
// editor, if it opens, is recorded and handed to `editor`.
TEditorAufruf Aufrufen(QPushButton* button, TnoxAntwort antwort,
                       const std::function<void(TKontaktDatenFormV2*)>& editor)
{
  TEditorAufruf aufruf;
  std::unique_ptr<TModalDriver> danach;
  const auto imEditor = [&](TKontaktDatenFormV2* form) {
    aufruf.Editor = true;
    aufruf.Modus = form->Modus();
    aufruf.ID = form->ID();
    aufruf.ID2 = form->ID2();
    aufruf.Ebene = form->DisplayMode();
    editor(form);
  };
  TModalDriver erster([&](QWidget* modal) {
    if (auto* form = qobject_cast<TKontaktDatenFormV2*>(modal)) {
      imEditor(form);
      return;
    }
    auto* frage = qobject_cast<TKontaktBearbeitenNeuDialog*>(modal);
    ASSERT_NE(frage, nullptr) << modal->metaObject()->className();
    aufruf.Frage = true;
    danach = std::make_unique<TModalDriver>(imEditor);
    switch (antwort) {
    case TnoxAntwort::Ja: frage->BearbeitenButton()->click(); break;
    case TnoxAntwort::Nein: frage->NeuButton()->click(); break;
    case TnoxAntwort::Abbrechen: frage->AbbrechenButton()->click(); break;
    }
  });
  button->click();
  QApplication::processEvents();
  return aufruf;
}

} // namespace

// A contact that several records use is edited only after the question: Yes edits it, No creates a
// new contact instead, Cancel ends; the contact the user chose to edit without asking, and a contact
// used once, open at once. Cancelling the editor changes nothing.
TEST_F(TKonzernKontaktFrameTest, SharedContactIsEditedOnlyAfterTheQuestion)
{
  const int berger = DemoKontakt("Christina Berger");
  const int wagner = DemoKontakt("Paul Wagner");
  const struct
  {
    const char* Fall;
    const char* Kontakt;
    int Merk;
    TnoxAntwort Antwort;
    bool Frage;
    bool Editor;
    noxBearbeitungsModus Modus;
    int ID;
  } cases[] = {
      {"gemeinsam, bearbeiten", "Christina Berger", -1, TnoxAntwort::Ja, true, true, bmBearbeitung, berger},
      {"gemeinsam, neu", "Christina Berger", -1, TnoxAntwort::Nein, true, true, bmNeuaufnahme, 0},
      {"gemeinsam, abbrechen", "Christina Berger", -1, TnoxAntwort::Abbrechen, true, false, bmNone, -1},
      {"ohne Frage gemerkt", "Christina Berger", berger, TnoxAntwort::Abbrechen, false, true, bmBearbeitung, berger},
      {"anderer gemerkt", "Christina Berger", wagner, TnoxAntwort::Abbrechen, true, false, bmNone, -1},
      {"nur einmal verwendet", "Paul Wagner", -1, TnoxAntwort::Abbrechen, false, true, bmBearbeitung, wagner},
  };
  fFrame->SetRecord(kfdmTheater, 2, 3, 7);
  const QString vorher = Row(QStringLiteral("Theater"), kTheaterRollen, 7);
  const int kontakte = Rows(QStringLiteral("Kontakt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fall);
    KontaktMerk().MerkBearbeitenKontaktID = c.Merk;
    Waehlen(c.Kontakt);
    const TEditorAufruf aufruf =
        Aufrufen(fFrame->BearbeitenButton(), c.Antwort, [](TKontaktDatenFormV2* form) { form->CancelButtonClick(); });
    EXPECT_EQ(aufruf.Frage, c.Frage);
    EXPECT_EQ(aufruf.Editor, c.Editor);
    EXPECT_EQ(aufruf.Modus, c.Modus);
    EXPECT_EQ(aufruf.ID, c.ID);
    if (c.Editor) {
      EXPECT_EQ(aufruf.ID2, 7);
      EXPECT_EQ(aufruf.Ebene, kfdmTheater);
    }
  }
  EXPECT_EQ(Row(QStringLiteral("Theater"), kTheaterRollen, 7), vorher);
  EXPECT_EQ(Rows(QStringLiteral("Kontakt")), kontakte);
  EXPECT_EQ(fGeaendert, 0);
}

// A new contact made from the operator's page with a role is listed and shown at once; an edited
// name shows in the list and beside it without waiting for the copy's next refresh.
TEST_F(TKonzernKontaktFrameTest, EditorsSaveAndThePageFollows)
{
  fFrame->SetRecord(kfdmBetreiber, 3, 5, -1);
  const TEditorAufruf neu =
      Aufrufen(fFrame->NeuaufnahmeButton(), TnoxAntwort::Abbrechen, [](TKontaktDatenFormV2* form) {
        Set(*form, {{"KontaktEdit", "Nina Neu"}, {"xMarketingCheckBox", true}});
        form->OKButtonClick();
      });
  ASSERT_TRUE(neu.Editor) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(neu.Frage);
  EXPECT_EQ(neu.Modus, bmNeuaufnahme);
  EXPECT_EQ(neu.ID2, 5);
  const int nina = DemoKontakt("Nina Neu");
  ASSERT_GT(nina, 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT MarketingKontaktID FROM Betreiber WHERE BetreiberID = 5")), nina);
  EXPECT_TRUE(Zeilen().contains(QStringLiteral("Nina Neu|Marketing")));
  EXPECT_EQ(fFrame->CurrentKontaktID(), nina);
  EXPECT_EQ(KontaktMerk().CurrentKontaktID, nina);
  EXPECT_EQ(fFrame->KontaktFrame()->KontaktID(), nina);
  EXPECT_EQ(fGeaendert, 1);
  EXPECT_GE(fFokus, 1);

  Waehlen("Social Media Donau");
  const TEditorAufruf bearbeitet =
      Aufrufen(fFrame->BearbeitenButton(), TnoxAntwort::Abbrechen, [](TKontaktDatenFormV2* form) {
        Set(*form, {{"KontaktEdit", "Social Donau"}});
        form->OKButtonClick();
      });
  EXPECT_FALSE(bearbeitet.Frage);
  EXPECT_EQ(bearbeitet.Modus, bmBearbeitung);
  EXPECT_TRUE(Zeilen().contains(QStringLiteral("Social Donau|Social")));
  EXPECT_EQ(fFrame->KontaktFrame()->findChild<QLabel*>(QStringLiteral("KontaktDBText"))->text(),
            QStringLiteral("Social Donau"));
  EXPECT_EQ(fGeaendert, 2);
  EXPECT_TRUE(fServices.Errors.isEmpty()) << fServices.Errors.join(QLatin1Char('|')).toStdString();
}

// ---- what a person sees --------------------------------------------------------------------------

TEST_F(TKonzernKontaktFrameTest, OperatorPageWithSeveralContactsShowsWhole)
{
  Merken(DemoKontakt("Paul Wagner"), QStringLiteral("Paul Wagner"));
  KontaktMerk().BetreiberKontaktMerkModus = 2;
  fFrame->SetRecord(kfdmBetreiber, 3, 5, -1);
  Waehlen("Julia Bauer");
  TPictures pictures;
  const QImage picture = pictures.Take(*fHost, QStringLiteral("netcontacts-betreiber.png"));
  KeepScreenshot(picture, QStringLiteral("netcontacts-betreiber.png"));
  for (const QPushButton* button : fFrame->KontaktGroupBox()->findChildren<QPushButton*>()) {
    ExpectSeen(button, picture);
    ExpectSizeHintFits(button);
  }
  ExpectSeen(fFrame->MerkKontaktLabel(), picture);
  ExpectSeen(fFrame->KontaktGrid(), picture);
  ExpectSeen(fFrame->KontaktFrame(), picture);
  EXPECT_EQ(fFrame->WiederholenButton()->text(), QStringLiteral("als BuH"));
  const QTableWidget* grid = fFrame->KontaktGrid();
  for (int row = 0; row < grid->rowCount(); ++row)
    ExpectTextFits(grid, grid->item(row, 0)->text() + grid->item(row, 1)->text(), 40);
}
