// The twenty info panel kinds over the demo database, all offscreen: what each kind shows of its
// record, the texts it computes, the loaders of the kinds that read the database (open items, box
// office, copies, payments, credit, e-delivery, print items, settlement info), and that the panels
// over the master-data copies ask the server nothing but the copies' change query.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PostItDruckpostenUnit.h"
#include "shell/PostItEinsatzUnit.h"
#include "shell/PostItKindsUnit.h"
#include "shell/PostItKontoUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItStammdatenUnit.h"
#include "shell/PostItTextUnit.h"
#include "shell/core/SpielwocheUnit.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {

// The labels of a panel's form, by name.
class TFormLabels
{
public:
  explicit TFormLabels(const QWidget* panel) : fPanel(panel) {}
  // Reports a missing label by its name at the lookup, so a renamed form field can be recognised
  // from the output.
  QLabel* operator()(const QString& name) const
  {
    auto* label = fPanel->findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name.toStdString();
    return label;
  }

private:
  const QWidget* fPanel;
};

// ---- texts --------------------------------------------------------------------------------------

TEST(TPostItTexts, RemarkLineOfACinema)
{
  const struct
  {
    // A closed cinema shows " Geschlossen" alone, whatever the other two flags say. Otherwise each
    // set flag adds its word with a blank in front, so both together give " Vorkasse Liefersperre"
    // and none gives an empty text.
    bool Vorkasse, Liefersperre, Geschlossen;
    const char* Expected;
  } cases[] = {
      {false, true, true, " Geschlossen"},           {true, true, true, " Geschlossen"},
      {true, true, false, " Vorkasse Liefersperre"}, {true, false, false, " Vorkasse"},
      {false, true, false, " Liefersperre"},         {false, false, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TheaterZuBeachten(c.Vorkasse, c.Liefersperre, c.Geschlossen), QString::fromLatin1(c.Expected))
        << c.Vorkasse << c.Liefersperre << c.Geschlossen;
}

// The words keep a fixed order, 3D, Digital, 35mm, DVD, Blu-ray, with one blank between them and
// none in front, unlike the remark line of a cinema.
TEST(TPostItTexts, FeaturesOfAScreen)
{
  const struct
  {
    bool DreiD, Digital, F35mm, DVD, Bluray;
    const char* Expected;
  } cases[] = {
      {true, true, false, false, false, "3D Digital"},
      {false, false, false, true, false, "DVD"},
      {false, true, true, false, true, "Digital 35mm Blu-ray"},
      {true, true, true, true, true, "3D Digital 35mm DVD Blu-ray"},
      {false, false, false, false, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HausFeatures(c.DreiD, c.Digital, c.F35mm, c.DVD, c.Bluray), QString::fromLatin1(c.Expected));
}

// The percentage comes in as a fraction and is shown with one decimal: 0.125 becomes 12,5%, and
// 0.0005 is 0.05% and rounds up to 0,1%. The maximum has two decimals and no thousands separator,
// as 1234,50 shows.
TEST(TPostItTexts, ReductionOfAScreen)
{
  const struct
  {
    const char* Prozent;
    const char* Maximum;
    QString Expected;
  } cases[] = {
      {"0.02", "0", QStringLiteral("2,0% (0,00€ max)")},
      {"0.125", "25", QStringLiteral("12,5% (25,00€ max)")},
      {"0.0005", "1234.5", QStringLiteral("0,1% (1234,50€ max)")}, // half away from zero
      {"0", "0", QStringLiteral("0,0% (0,00€ max)")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HausRZText(TnoxDezimal::FromText(QString::fromLatin1(c.Prozent)),
                         TnoxDezimal::FromText(QString::fromLatin1(c.Maximum))),
              c.Expected)
        << c.Prozent;
}

TEST(TPostItTexts, TimeOfAStatistic)
{
  // The current time is passed in, so the expected texts do not depend on the day of the run.
  const QDateTime now(QDate(2026, 12, 12), QTime(18, 0));
  const struct
  {
    QDateTime Stand;
    QString Expected;
  } cases[] = {
      {QDateTime(QDate(2026, 12, 12), QTime(14, 5)), QStringLiteral("Heute - 14:05")},
      {QDateTime(QDate(2026, 12, 12), QTime(0, 0)), QStringLiteral("Heute - 00:00")},
      {QDateTime(QDate(2026, 12, 11), QTime(14, 5)), QStringLiteral("11.Dez 14:05")},
      {QDateTime(QDate(2026, 3, 2), QTime(9, 30)), QStringLiteral("02.Mrz 09:30")},
      {QDateTime(), QString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PostItStandText(c.Stand, now), c.Expected) << c.Stand.toString().toStdString();
}

// An average needs a settled engagement and more than zero admissions; zero, a negative count or a
// missing settlement each give "n.v.". Otherwise the cents are divided by the admissions and
// rounded to whole cents: 744921 / 1830 is about 407.06, so 4,07.
TEST(TPostItTexts, AveragesOfASettlementOrNotAvailable)
{
  const struct
  {
    bool Abgerechnet;
    int Besucher;
    qint64 Cents;
    const char* Expected;
  } cases[] = {
      {true, 0, 100, "n.v."},         {false, 1830, 1830000, "n.v."}, {true, -5, 100, "n.v."},
      {true, 1830, 1830000, "10,00"}, {true, 1830, 744921, "4,07"},   {true, 3, 1000, "3,33"},
      {true, 2, 5, "0,03"}, // 2.5 cents round away from zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(DurchschnittJeBesucher(c.Abgerechnet, c.Besucher, TnoxBetrag::FromCents(c.Cents)),
              QString::fromLatin1(c.Expected))
        << c.Besucher << " " << c.Cents;
}

// ---- the kinds over the demo database -------------------------------------------------------------

class TPostItKindsTest : public TDatabaseTest
{
protected:
  // The order matters: the stored panel settings are removed before the list is built, so no
  // earlier run decides which panels are on. The copies are created and connected before the
  // panels that read them, and the kinds are installed before PostItKinds() is handed to the list.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ProgramSettings().remove(QStringLiteral("PostIt"));
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    InstallPostItKinds();
    fList = std::make_unique<TPostItList>(Session(), nullptr, PostItKinds());
  }
  // Takes things down in the reverse order: the panels go before the copies they read, and the
  // copies before the database. The timer is shared by all panels and outlives the list, so it is
  // stopped here as well.
  void TearDown() override
  {
    fList.reset();
    fCaches.reset();
    PostItTimer()->stop();
    TDatabaseTest::TearDown();
  }

  // Returns the panel of a slot as the asked kind. The dynamic cast makes a slot filled with
  // another kind fail here instead of being used as something it is not; the default TPostIt is
  // enough where only the common members are needed.
  template <typename TKind = TPostIt>
  TKind* Panel(TPostItSlot slot) const
  {
    auto* panel = dynamic_cast<TKind*>(fList->Slot(slot));
    EXPECT_NE(panel, nullptr);
    return panel;
  }
  // Shows the panel as if the user had left it on, and loads it.
  template <typename TKind = TPostIt>
  TKind* Shown(TPostItSlot slot) const
  {
    TKind* panel = Panel<TKind>(slot);
    panel->SetHidden(false);
    panel->show();
    // Loads at once instead of at the next tick of the shared timer, so the text can be compared
    // without waiting.
    panel->ForceResync();
    return panel;
  }
  // The lines of the panel's text that start with `label`, the label cut off.
  static QStringList Lines(const TPostIt* panel) { return panel->ShownPlainText().split(QLatin1Char('\n')); }
  // The tab after the label must match too, so a label that is only the beginning of a longer one
  // does not count. The first matching line wins, and "<fehlt>" tells a missing line from one with
  // an empty value.
  static QString Value(const TPostIt* panel, const QString& label)
  {
    for (const QString& line : Lines(panel))
      if (line.startsWith(label + QLatin1Char('\t')))
        return line.mid(label.size() + 1);
    return QStringLiteral("<fehlt>");
  }
  // Finds an engagement by its series number and first week, so the tests name a series such as
  // 6101 and need not know the ID the demo data gave it.
  static int EinsatzDerSerie(int tbNr)
  {
    return ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = 1"), {tbNr});
  }
  // A reload of the copies as if another workstation had changed them.
  void SyncCopies()
  {
    // Covers cinemas, screens and contacts only. A test that changes an operator has to sync
    // VTBetreiber itself, or the panels keep showing the old row.
    for (TnoxVirtualTable* copy : {Session().VTTheater, Session().VTHaus, Session().VTKontakt})
      copy->Sync(QStringLiteral("Test"), true);
  }

  // Declared before fList, because members are destroyed in reverse order and the panels must go
  // before the copies.
  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TPostItList> fList;
};

// Checks the fixed properties of each kind against its slot: form name, title, description and
// which tool glyphs it offers. A new kind needs a row here at the position of its slot.
TEST_F(TPostItKindsTest, TwentyKindsInTheirSlots)
{
  const struct
  {
    TPostItSlot Slot;
    const char* Form;
    QString Name;
    QString Info;
  } kinds[] = {
      {TPostItSlot::Film, "FilmPostIt", QStringLiteral("Film"), QStringLiteral("Titel, Länge und Land")},
      {TPostItSlot::Ort, "OrtPostIt", QStringLiteral("Ort"), QStringLiteral("Name, Bundesland, Einwohner")},
      {TPostItSlot::Theater, "TheaterPostIt", QStringLiteral("Theater"),
       QStringLiteral("Theater,Zone,Geschlossen,Lieferstop")},
      {TPostItSlot::Haus, "HausPostIt", QStringLiteral("Haus"), QStringLiteral("Haus")},
      {TPostItSlot::OP, "OPPostIt", QStringLiteral("Offene Posten"),
       QStringLiteral("Offene Posten des aktuellen Betreibers")},
      {TPostItSlot::Betreiber, "BetreiberPostIt", QStringLiteral("Betreiber"),
       QStringLiteral("Betreiber, Fon/Fax/E-Mail")},
      {TPostItSlot::Boxoffice, "BoxofficePostIt", QStringLiteral("Boxoffice - Statistik"),
       QStringLiteral("Boxoffice - Statistikdaten")},
      {TPostItSlot::Kopien, "KopienPostIt", QStringLiteral("Kopien"),
       QStringLiteral("Kopienanzahlen - Film, Fassung, Spielwoche")},
      {TPostItSlot::Zahlung, "ZahlungPostIt", QStringLiteral("Zahlungen"), QStringLiteral("Zahlungenseingaben")},
      {TPostItSlot::KonzernKontakt, "KonzernKontaktPostIt", QStringLiteral("Konzernkontakt"),
       QStringLiteral("Konzernkontakt")},
      {TPostItSlot::BetreiberKontakt, "BetreiberKontaktPostIt", QStringLiteral("Betreiberkontakt"),
       QStringLiteral("Betreiberkontakt")},
      {TPostItSlot::BuHKontakt, "BuHKontaktPostIt", QStringLiteral("Buchhaltungskontakt"),
       QStringLiteral("Buchhaltungskontakt")},
      {TPostItSlot::MarketingKontakt, "MarketingKontaktPostIt", QStringLiteral("Marketingkontakt"),
       QStringLiteral("Marketingkontakt")},
      {TPostItSlot::TheaterDispoKontakt, "TheaterDispoKontaktPostIt", QStringLiteral("Theater Dispokontakt"),
       QStringLiteral("Theater Dispokontakt")},
      {TPostItSlot::TheaterKontakt, "TheaterKontaktPostIt", QStringLiteral("Theaterkontakt"),
       QStringLiteral("Theaterkontakt")},
      {TPostItSlot::Guthaben, "GuthabenPostIt", QStringLiteral("Guthaben"),
       QStringLiteral("Guthaben/Vorkassen/Kautionen des aktuellen Betreibers")},
      {TPostItSlot::Filmlager, "FilmlagerPostIt", QStringLiteral("e-Delivery"), QString()},
      {TPostItSlot::Verleihland, "VerleihlandPostIt", QStringLiteral("Verleihland"), QStringLiteral("Name. Kürzel")},
      {TPostItSlot::Druckposten, "DruckpostenPostIt", QStringLiteral("Druckposten"), QStringLiteral("Druckposten")},
      {TPostItSlot::BuchungInfo, "BuchungInfoPostIt", QStringLiteral("Abrechnungs-Info"),
       QStringLiteral("zusätzliche Infos zur Abrechnung")},
  };
  // The number of rows is asserted first, because the loop uses one index for the table, the slot
  // value and the position in Panels().
  ASSERT_EQ(std::size(kinds), size_t(PostItSlotCount));
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const auto& k = kinds[i];
    // A row out of order would compare a panel with the texts of another kind, so the loop stops
    // at the first one.
    ASSERT_EQ(int(k.Slot), int(i));
    const TPostIt* panel = fList->Slot(k.Slot);
    ASSERT_NE(panel, nullptr) << k.Form;
    EXPECT_EQ(panel->objectName(), QString::fromLatin1(k.Form));
    EXPECT_EQ(panel->PostItName(), k.Name);
    EXPECT_EQ(panel->PostItInfo(), k.Info);
    EXPECT_EQ(fList->Panels()[i], panel);
    // the contact panels offer mail and telephone; the panels with labels or timers no copy
    const bool kontakt = dynamic_cast<const TKontaktPostIt*>(panel) != nullptr;
    // isHidden() asks whether the button itself was hidden. isVisible() would be false for every
    // button here as long as its panel is not on screen.
    EXPECT_EQ(!panel->findChild<QToolButton*>(QStringLiteral("MailLabel"))->isHidden(), kontakt) << k.Form;
    EXPECT_EQ(!panel->findChild<QToolButton*>(QStringLiteral("TelefonLabel"))->isHidden(), kontakt) << k.Form;
    // Two families go without the copy glyph, the panels with a form of labels and the ones that
    // reload at intervals; either cast is enough.
    const bool ohneKopie = dynamic_cast<const TFormularPostIt*>(panel) || dynamic_cast<const TIntervallPostIt*>(panel);
    EXPECT_EQ(panel->findChild<QToolButton*>(QStringLiteral("CopyLabel"))->isHidden(), ohneKopie) << k.Form;
  }
  // This panel has an ID although no record was set: it belongs to no record and numbers its own
  // reloads, starting at 1.
  EXPECT_EQ(fList->Slot(TPostItSlot::Druckposten)->ID(), 1);
  EXPECT_EQ(fList->Slot(TPostItSlot::Druckposten)->height(), 225);
}

// Changes rows directly in the database, brings the copies up to date and then walks through the
// cinema, screen and operator panels. Each changed row leads to another branch of the texts:
// closed, blocked, on prepayment, without a clerk, with an extra address line.
TEST_F(TPostItKindsTest, CinemaScreenAndOperatorLinesFromTheCopies)
{
  // Closed and blocked for delivery at once: the remark line must then show " Geschlossen" alone.
  ExecSQLCommand(
      QStringLiteral("UPDATE Theater SET Geschlossen = 1, Liefersperre = 1, VPFFirmaID = 1 WHERE TheaterID = 3"));
  ExecSQLCommand(
      QStringLiteral("UPDATE Theater SET Vorkasse = 1, Liefersperre = 1, BearbeiterID = 0, Anschriftzusatz = 'im Hof'"
                     " WHERE TheaterID = 4"));
  // The values are chosen for their format: 0.125 and 25 give "12,5% (25,00€ max)", and 3.5 gives
  // "3,50". With DreiD and Digital off, DVD is left as a feature.
  ExecSQLCommand(
      QStringLiteral("UPDATE Haus SET DreiD = 0, Digital = 0, DVD = 1, Geschlossen = 1, RZ = 25, RZProzent = 0.125,"
                     " RP = 3.5 WHERE HausID = 20"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Gesperrt = 1 WHERE BetreiberID = 3"));
  SyncCopies();
  // The operators are not among the copies of SyncCopies(), and both the operator panel and the
  // cinema's "Betr. gesperrt:" line need the changed row.
  Session().VTBetreiber->Sync(QStringLiteral("Test"), true);

  auto* theater = Shown(TPostItSlot::Theater);
  const struct
  {
    int TheaterID;
    QStringList Lines; // the lines of name, remark and address
    QString Bearbeiter, VPF, Gesperrt;
  } cinemas[] = {
      {3,
       {QStringLiteral("Hansa Lichtspiele"), QStringLiteral(" Geschlossen"), QStringLiteral("Spitalerstraße 9"),
        QStringLiteral("20095 Hamburg"), QStringLiteral("Deutschland")},
       QStringLiteral("Jonas Keller"),
       QStringLiteral("Digital Cinema Partner"),
       QStringLiteral("Nein")},
      {4,
       {QStringLiteral("Alpenlicht München"), QStringLiteral(" Vorkasse Liefersperre"), QStringLiteral("im Hof"),
        QStringLiteral("Sonnenstraße 12"), QStringLiteral("80331 München"), QStringLiteral("Deutschland")},
       QString(),
       QStringLiteral("-"),
       QStringLiteral("Ja")},
  };
  for (const auto& c : cinemas) {
    fList->SetTheaterID(c.TheaterID);
    // Setting the ID only marks the panel as out of date; the text changes with the reload.
    theater->ForceResync();
    const QStringList lines = Lines(theater);
    EXPECT_EQ(lines.mid(1, c.Lines.size()), c.Lines) << c.TheaterID;
    EXPECT_EQ(Value(theater, QStringLiteral("Bearbeiter:")), c.Bearbeiter);
    EXPECT_EQ(Value(theater, QStringLiteral("VPF:")), c.VPF);
    EXPECT_EQ(Value(theater, QStringLiteral("Betr. gesperrt:")), c.Gesperrt);
  }

  auto* haus = Shown(TPostItSlot::Haus);
  fList->SetHausID(8);
  haus->ForceResync();
  EXPECT_EQ(Value(haus, QStringLiteral("RZ:")), QStringLiteral("2,0% (0,00€ max)"));
  EXPECT_TRUE(Lines(haus).contains(QStringLiteral("3D Digital")));
  // An open screen keeps this line empty instead of dropping it, so the lines below stay in place;
  // for the closed screen the same index holds "GESCHLOSSEN!".
  EXPECT_EQ(Lines(haus).at(2), QString()); // open
  fList->SetHausID(20);
  haus->ForceResync();
  EXPECT_EQ(Lines(haus).at(2), QStringLiteral("GESCHLOSSEN!"));
  EXPECT_EQ(Value(haus, QStringLiteral("RZ:")), QStringLiteral("12,5% (25,00€ max)"));
  EXPECT_EQ(Value(haus, QStringLiteral("RP:")), QStringLiteral("3,50"));
  EXPECT_TRUE(Lines(haus).contains(QStringLiteral("DVD")));

  auto* betreiber = Shown(TPostItSlot::Betreiber);
  fList->SetBetreiberID(3);
  betreiber->ForceResync();
  EXPECT_EQ(Lines(betreiber).mid(1, 4),
            (QStringList{QStringLiteral("Alpenlicht Betriebs GmbH"), QStringLiteral("10003"),
                         QStringLiteral("GESPERRT!"), QStringLiteral("Sonnenstraße 12")}));
}

// Shows three panels first and sets their records afterwards. The list passes the keys on to the
// panels, so a reload after each change is what brings the new record into the text.
TEST_F(TPostItKindsTest, FilmTownAndCountryFromTheCopies)
{
  auto* film = Shown(TPostItSlot::Film);
  fList->SetFilmID(2);
  film->ForceResync();
  EXPECT_EQ(Lines(film).at(1), QStringLiteral("Sommer am Fluss"));
  EXPECT_EQ(Value(film, QStringLiteral("Starttermin:")), QStringLiteral("30.01.2025"));
  EXPECT_EQ(Value(film, QStringLiteral("Feiertagsfrei:")), QStringLiteral("Nein"));
  EXPECT_EQ(Value(film, QStringLiteral("FSK:")), QStringLiteral("ab 6"));

  auto* ort = Shown(TPostItSlot::Ort);
  auto* land = Shown(TPostItSlot::Verleihland);
  fList->SetTheaterID(8); // Vienna: town and country follow
  ort->ForceResync();
  land->ForceResync();
  EXPECT_EQ(Lines(ort).mid(1, 2), (QStringList{QStringLiteral("Wien"), QStringLiteral("Österreich")}));
  // Inhabitants are shown with thousands separators, unlike the maximum in the reduction text of a
  // screen.
  EXPECT_EQ(Value(ort, QStringLiteral("Einwohner:")), QStringLiteral("1.982.000"));
  EXPECT_TRUE(Lines(ort).contains(QStringLiteral("1 Theater")));
  EXPECT_TRUE(Lines(ort).contains(QStringLiteral("2 Leinwände")));
  EXPECT_EQ(Value(land, QStringLiteral("Spielwoche:")), QStringLiteral("Freitag"));
}

// The panels over the copies reload from the copies alone: even with the copies asked on every
// reload, the server sees nothing but their change query.
TEST_F(TPostItKindsTest, ResyncOfCachePanelsSendsOnlyTheChangeQuery)
{
  const TPostItSlot cachePanels[] = {TPostItSlot::Film,
                                     TPostItSlot::Ort,
                                     TPostItSlot::Theater,
                                     TPostItSlot::Haus,
                                     TPostItSlot::Betreiber,
                                     TPostItSlot::KonzernKontakt,
                                     TPostItSlot::BetreiberKontakt,
                                     TPostItSlot::BuHKontakt,
                                     TPostItSlot::MarketingKontakt,
                                     TPostItSlot::TheaterDispoKontakt,
                                     TPostItSlot::TheaterKontakt,
                                     TPostItSlot::Verleihland};
  // Every panel is switched off before the chosen ones are switched on. A panel that reads the
  // database itself, such as the open items, would otherwise add its own statements to the trace.
  for (TPostIt* panel : fList->Panels())
    panel->SetHidden(true);
  for (TPostItSlot slot : cachePanels)
    Panel(slot)->SetHidden(false);
  fList->ShowAll();
  fList->SetFilmID(1);
  fList->SetTheaterID(1);
  fList->SetHausID(2);
  fList->SetBetreiberID(4);
  fList->SetKonzernKontaktID(1);
  // With a period of zero the copies count as due on every reload, so the tick meets the worst
  // case and not a copy that was asked a moment ago.
  Session().VirtualTableContainer->SetSyncPeriod(std::chrono::milliseconds(0));

  QStringList traced;
  // The monitor is installed around the tick alone, so statements from preparing the keys do not
  // count. It writes into a local list and therefore has to be uninstalled before that list goes
  // out of scope.
  TnoxSqlMonitor::Install([&](const QString& sql, const QVariantList&) { traced << sql.simplified(); });
  PostItTimerTick();
  TnoxSqlMonitor::Uninstall();

  // Without this check an empty trace would pass the next comparison with 0 equal to 0, although
  // the copies were never asked.
  ASSERT_FALSE(traced.isEmpty());
  EXPECT_EQ(traced.count(QStringLiteral("SELECT fnRefreshLoeschzeitText()")), traced.size())
      << traced.join(QLatin1Char('\n')).toStdString();
  for (TPostItSlot slot : cachePanels) {
    // A panel that skipped its reload would send nothing either. A clean state together with a
    // filled first line shows that the tick really loaded each of them.
    EXPECT_FALSE(Panel(slot)->Dirty()) << Panel(slot)->PostItName().toStdString();
    // value(1) gives an empty text when there is no second line, so a panel with nothing but its
    // heading fails here without reading past the end.
    EXPECT_FALSE(Lines(Panel(slot)).value(1).isEmpty()) << Panel(slot)->PostItName().toStdString();
  }
  EXPECT_EQ(Lines(Panel(TPostItSlot::TheaterKontakt)).at(1), QStringLiteral("Zentrale Kinowelt"));
  EXPECT_EQ(Lines(Panel(TPostItSlot::TheaterDispoKontakt)).at(1), QStringLiteral("Thomas Richter"));
}

// Each contact panel is headed by its own kind, also before it shows a contact.
TEST_F(TPostItKindsTest, EachContactPanelIsHeadedByItsKind)
{
  // The heading is a text of its own and differs from PostItName() for some kinds: the marketing
  // panel is named "Marketingkontakt" but headed "Marketing", and the accounting panel is headed
  // without the s in the middle.
  const std::pair<TPostItSlot, QString> koepfe[] = {
      {TPostItSlot::KonzernKontakt, QStringLiteral("Konzernkontakt")},
      {TPostItSlot::BetreiberKontakt, QStringLiteral("Betreiberkontakt")},
      {TPostItSlot::BuHKontakt, QStringLiteral("Buchhaltungkontakt")},
      {TPostItSlot::MarketingKontakt, QStringLiteral("Marketing")},
      {TPostItSlot::TheaterDispoKontakt, QStringLiteral("Dispokontakt")},
      {TPostItSlot::TheaterKontakt, QStringLiteral("Theaterkontakt")},
  };
  for (const auto& [slot, kopf] : koepfe)
    EXPECT_EQ(Lines(Shown<TKontaktPostIt>(slot)).value(0), kopf) << kopf.toStdString();
}

// Follows one contact from the cinema's key to the mail program: the panel resolves the contact,
// wraps its long address for display and still hands over the address in one piece.
TEST_F(TPostItKindsTest, ContactPanelOffersMailAndPhoneAndWrapsLongValues)
{
  // The address has to be too long for the value column, otherwise the wrapping further down would
  // have nothing to show.
  ExecSQLCommand(
      QStringLiteral("UPDATE Kontakt SET eMail = 'disposition.und.buchhaltung.der.kinowelt@kinowelt-berlin.example'"
                     " WHERE KontaktID = 2"));
  SyncCopies();
  auto* dispo = Shown<TKontaktPostIt>(TPostItSlot::TheaterDispoKontakt);
  fList->SetTheaterID(1);
  EXPECT_EQ(dispo->ID(), 1);
  // The panel has two numbers: ID() is the cinema it is bound to, here 1, and KontaktID() the
  // booking contact found through that cinema, here 2.
  EXPECT_EQ(dispo->KontaktID(), 2);
  // The key is taken at once, but the text is still the old one until the reload.
  EXPECT_TRUE(dispo->Dirty());
  dispo->ForceResync();
  const QStringList lines = Lines(dispo);
  EXPECT_EQ(lines.at(0), QStringLiteral("Dispokontakt"));
  EXPECT_EQ(lines.at(1), QStringLiteral("Thomas Richter"));
  EXPECT_EQ(Value(dispo, QStringLiteral("Mobil:")), QStringLiteral("0171 1000001"));
  // the address wraps onto continuation lines of the value column, nothing lost
  const QString address = QStringLiteral("disposition.und.buchhaltung.der.kinowelt@kinowelt-berlin.example");
  qsizetype line = 0;
  // Looks for the line itself instead of using Value(), because the lines that follow it are
  // needed too.
  while (line < lines.size() && !lines[line].startsWith(QStringLiteral("E-Mail:\t")))
    ++line;
  ASSERT_LT(line, lines.size());
  // Eight characters are cut off, the seven of "E-Mail:" and the tab.
  QString wrapped = lines[line].mid(8);
  int continued = 0;
  // A continuation line has an empty label and so begins with the tab. The pieces are joined
  // without a separator, so a lost or added character would show in the comparison.
  while (++line < lines.size() && lines[line].startsWith(QLatin1Char('\t'))) {
    wrapped += lines[line].mid(1);
    ++continued;
  }
  EXPECT_GE(continued, 1);
  EXPECT_EQ(wrapped, address);

  // The catcher has to exist before the click, so that the mailto link ends up in its list and not
  // in the desktop's mail program.
  TUrlCatcher catcher(QStringLiteral("mailto"));
  dispo->findChild<QToolButton*>(QStringLiteral("MailLabel"))->click();
  ASSERT_EQ(catcher.Opened.size(), 1);
  // For a mailto link the path is the bare address, which must not contain any of the breaks made
  // for the display.
  EXPECT_EQ(catcher.Opened.front().path(), address);
}

// Compares the age groups of operator 4 with the statistics row and with fixed amounts. A group
// without open items shows 0,00 and stays in the list.
TEST_F(TPostItKindsTest, OpenItemsOfTheOperatorByAge)
{
  auto* op = Shown(TPostItSlot::OP);
  fList->SetBetreiberID(4);
  op->ForceResync();
  QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT OP0, OP1, OP30, OP120, OP0 + OP1 + OP30 + OP60 + OP90 + OP120"
                                                 " FROM OPStatistik WHERE BetreiberID = 4"));
  // A query stands before its first row after running, so next() is needed before values can be
  // read; it also stops the test if the operator has no statistics.
  ASSERT_TRUE(row.next());
  EXPECT_EQ(Value(op, QStringLiteral("Nicht fällig:")), PostItZahl(row.value(0), QStringLiteral("#,##0.00")));
  EXPECT_EQ(Value(op, QStringLiteral("120 Tage:")), QStringLiteral("327,25"));
  EXPECT_EQ(Value(op, QStringLiteral("60 Tage:")), QStringLiteral("0,00"));
  EXPECT_EQ(Value(op, QStringLiteral("Gesamt:")), QStringLiteral("5.065,47"));
  EXPECT_EQ(Value(op, QStringLiteral("Abr-fehlt:")), QStringLiteral("0"));
  // Only the beginning is compared, because the time of day depends on when the statistics were
  // built.
  EXPECT_TRUE(Value(op, QStringLiteral("Stand:")).startsWith(QStringLiteral("Heute - ")));
  // amounts stand at the right edge of the panel
  EXPECT_TRUE(op->ShownText().contains(QStringLiteral("align=\"right\"")));
}

// The counts of the print-items panel against rows of their own: every other job is printed and
// every other engagement already on a dispatch list.
TEST_F(TPostItKindsTest, PrintItemCountsAgainstAFixture)
{
  // Takes the demo data out of the counts: every job gets a print date and every engagement counts
  // as listed, so what the panel counts comes from the rows inserted below.
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE Datum IS NULL"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET InVersandliste = 1"));
  // Inserts one print job. A job without a date is still to be printed, so the last argument
  // decides whether it can be counted at all.
  const auto job = [](int einsatzID, int art, bool gedruckt) {
    ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 0, ?, %1)")
                       .arg(gedruckt ? QStringLiteral("localtimestamp") : QStringLiteral("NULL")),
                   {einsatzID, art});
  };
  // Five kinds for booking, of which kind 1 is already printed: four remain, the "4" expected for
  // Disposition.
  for (int art : {0, 1, 3, 4, 6})
    job(1, art, art == 1);
  // at most one open invoice per engagement: each on another one
  int einsatzID = 0;
  // Five kinds for accounting, of which kind 9 is already printed. The remaining four and the
  // dunning letter below make the "5" for Buchhaltung.
  for (int art : {2, 7, 8, 9, 11})
    job(++einsatzID, art, art == 9);
  job(2, 10, false); // a dunning letter of operator 2
  job(1, 5, false);  // no kind of either

  // depots by how they get their lists, a film on each (its analogue depot: the series has no version)
  const auto film = [](int nr, const char* lager, int versandart, const QVariant& mail) {
    // Creates a depot and a film stored there and returns the film, because an engagement reaches
    // its depot through the film.
    const int filmlager = ExecSQL(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, EMail) VALUES (?, ?, ?)"
                                                 " RETURNING FilmlagerID"),
                                  {QString::fromLatin1(lager), versandart, mail});
    return ExecSQL(QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID, FilmlagerID) VALUES (?, ?, 1, ?)"
                                  " RETURNING FilmID"),
                   {QString::fromLatin1(lager), nr, filmlager});
  };
  const int pdf = film(7001, "PDF-Lager", 0, QStringLiteral("pdf@lager.example"));
  const int mail = film(7002, "Mail-Lager", 1, QStringLiteral("mail@lager.example"));
  // Blanks count as no address. Such a depot cannot be served by mail, so its list goes with the
  // PDF ones.
  const int ohneAdresse = film(7003, "Lager ohne Adresse", 1, QStringLiteral("  "));
  // A third way of sending that belongs to neither line; its engagement below must not change any
  // count.
  const int anders = film(7004, "Lager Art 2", 2, QStringLiteral("x@lager.example"));
  const QDate diese = SpielwochenbeginnMitOffset(QDateTime::currentDateTime(), 0).date();
  // Both weeks are computed from the current time with the program's own function, so the fixture
  // lies in this and the next playing week on whatever day it runs.
  const QDate naechste = SpielwochenbeginnMitOffset(QDateTime::currentDateTime().addDays(7), 0).date();
  int tbNr = 7000;
  // Each call takes the next series number through the captured counter. The defaults describe an
  // engagement that counts, a first week not yet on a list, so the exceptions stand out at the
  // call.
  const auto einsatz = [&tbNr](int filmID, const QDate& von, int woche = 1, int gelistet = 0) {
    ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID,"
                                  " TerminVon, TerminBis, InVersandliste) VALUES (?, ?, 2026, ?, 1, 1, 1, ?, ?, ?)"),
                   {++tbNr, woche, filmID, von, von.addDays(6), gelistet});
  };
  einsatz(pdf, diese);
  einsatz(pdf, diese);
  einsatz(pdf, diese, 2);      // a later week
  einsatz(pdf, diese, 1, 1);   // already on a list
  einsatz(ohneAdresse, diese); // mail without an address: counted once, by PDF
  einsatz(mail, diese);
  einsatz(anders, diese);
  einsatz(pdf, naechste);
  einsatz(mail, naechste);
  einsatz(mail, naechste);
  // Two weeks ahead lies beyond both pairs of lines and must appear in neither.
  einsatz(mail, diese.addDays(14));

  auto* druckposten = Shown(TPostItSlot::Druckposten);
  const struct
  {
    const char* Label;
    const char* Count;
  } expected[] = {{"Disposition", "4"}, {"Buchhaltung", "5"}, {"per PDF", "3"}, {"per Mail/API", "1"}};
  for (const auto& e : expected)
    EXPECT_EQ(Value(druckposten, QString::fromLatin1(e.Label)), QString::fromLatin1(e.Count)) << e.Label;
  // the second pair of lines is next week's
  QStringList naechsteWoche;
  const QStringList lines = Lines(druckposten);
  // The labels of both weeks are the same and Value() stops at the first, so the second pair is
  // read from its heading onwards. Without the heading indexOf() gives -1, i starts at 0 and the
  // loop does not run, which then fails the comparison.
  for (qsizetype i = lines.indexOf(QStringLiteral("in nächster Spielwoche")) + 1; i > 0 && i < lines.size(); ++i)
    naechsteWoche << lines[i];
  EXPECT_EQ(naechsteWoche.mid(0, 2), (QStringList{QStringLiteral("per PDF\t1"), QStringLiteral("per Mail/API\t2")}));
  EXPECT_TRUE(naechsteWoche.value(2).startsWith(QStringLiteral("Stand\t")));
}

// Follows the panel's own timer: a short first interval, then a long one. When it fires it does
// not load but raises the panel's ID and so marks it as out of date; the tick of the shared timer
// then does the loading.
TEST_F(TPostItKindsTest, PrintItemsPanelMarksItselfAfterThreeSecondsAndThenEveryFiveMinutes)
{
  auto* druckposten = Shown<TDruckpostenPostIt>(TPostItSlot::Druckposten);
  EXPECT_EQ(druckposten->RefreshTimer()->interval(), 3000);
  EXPECT_TRUE(druckposten->RefreshTimer()->isActive());
  EXPECT_EQ(druckposten->ID(), 1);
  // The demo data's own count is taken first and the check is for one more, so the test does not
  // depend on how many jobs are open.
  const QString before = Value(druckposten, QStringLiteral("Disposition"));
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (1, 0, 3)"));
  // the refresh glyph reloads at once
  druckposten->RefreshLabel()->click();
  EXPECT_EQ(Value(druckposten, QStringLiteral("Disposition")).toInt(), before.toInt() + 1);
  EXPECT_FALSE(druckposten->Dirty());

  // never dimmed, bound or not
  const QColor user = druckposten->UserColor();
  EXPECT_EQ(druckposten->palette().color(QPalette::Window), user);

  // Waits a little longer than the first interval of 3000 ms. The timer has then fired once,
  // switched to 300000 ms, which is five minutes, and moved the ID from 1 to 2.
  QTest::qWait(3300);
  EXPECT_EQ(druckposten->RefreshTimer()->interval(), 300000);
  EXPECT_EQ(druckposten->ID(), 2);
  EXPECT_EQ(druckposten->palette().color(QPalette::Window), user);
  // the shared timer's tick reloaded it
  QTest::qWait(900);
  EXPECT_FALSE(druckposten->Dirty());
}

// The panel needs film, playing week and version before it can load. The version decides which of
// the three columns is bold, while the figures are the same for every version.
TEST_F(TPostItKindsTest, CopiesPanelShowsTheColumnOfTheVersionInBold)
{
  const int einsatz = EinsatzDerSerie(6101);
  const QDate woche = ExecSQLDateTime(QStringLiteral("SELECT SW FROM Einsatz WHERE EinsatzID = ?"), {einsatz}).date();
  auto* kopien = Shown<TKopienPostIt>(TPostItSlot::Kopien);
  EXPECT_TRUE(kopien->Dirty());
  // Two of the three keys are set, so the reload has to leave the panel marked for another try.
  kopien->SetKey(TPostItKey::FilmID, 12);
  kopien->SetKey(TPostItKey::Spielwoche, woche);
  kopien->ForceResync();
  EXPECT_TRUE(kopien->Dirty()); // no version yet: tried again at the next tick
  // film 12 in this week: two German prints (2D and disk) and one subtitled; copies by version:
  // German 12 (2D) + 5 (3D) + 4 (disk), subtitled 12, original 2
  const struct
  {
    // Versions 1 and 6 both belong to the German column, so several versions can share one column;
    // the other two have a column of their own.
    int FassungID;
    TKopienPostIt::TSpalte Bold;
  } cases[] = {{3, TKopienPostIt::OmU}, {4, TKopienPostIt::OV}, {1, TKopienPostIt::Dt}, {6, TKopienPostIt::Dt}};
  for (const auto& c : cases) {
    kopien->SetKey(TPostItKey::FassungID, c.FassungID);
    kopien->ForceResync();
    EXPECT_FALSE(kopien->Dirty());
    const TFormLabels form(kopien);
    EXPECT_EQ(kopien->BoldSpalte(), c.Bold);
    // The rows stand in the order of TSpalte, because the loop below compares the row index with
    // the expected column.
    const QLabel* spalten[3][3] = {{form(QStringLiteral("DtLabel")), form(QStringLiteral("DtUmlaufText")),
                                    form(QStringLiteral("DtVorhandenText"))},
                                   {form(QStringLiteral("OmULabel")), form(QStringLiteral("OmUUmlaufText")),
                                    form(QStringLiteral("OmUVorhandenText"))},
                                   {form(QStringLiteral("OVLabel")), form(QStringLiteral("OVUmlaufText")),
                                    form(QStringLiteral("OVVorhandenText"))}};
    for (int spalte = 0; spalte < 3; ++spalte)
      for (const QLabel* label : spalten[spalte])
        EXPECT_EQ(label->font().bold(), spalte == c.Bold) << c.FassungID << " " << label->objectName().toStdString();
    // The prints in use are read as one text, 2 German, 1 subtitled and 0 original, which gives
    // "210".
    EXPECT_EQ(form(QStringLiteral("DtUmlaufText"))->text() + form(QStringLiteral("OmUUmlaufText"))->text()
                  + form(QStringLiteral("OVUmlaufText"))->text(),
              QStringLiteral("210"));
    // The German figure is the sum over its versions, 12 + 5 + 4 = 21; the slashes keep figures of
    // two digits apart.
    EXPECT_EQ(form(QStringLiteral("DtVorhandenText"))->text() + QLatin1Char('/')
                  + form(QStringLiteral("OmUVorhandenText"))->text() + QLatin1Char('/')
                  + form(QStringLiteral("OVVorhandenText"))->text(),
              QStringLiteral("21/12/2"));
    EXPECT_EQ(form(QStringLiteral("TitelText"))->text(), QStringLiteral("Zwischen den Zeilen"));
    EXPECT_EQ(form(QStringLiteral("SpielwocheText"))->text(), woche.toString(QStringLiteral("dd.MM.yyyy")));
  }
}

// Setting an engagement gives the panel its cinema and film, from which it shows three sets of
// figures: the cinema, its town and the engagement itself. The three cases are a town with equal
// figures, a town with more than the cinema, and one without any report.
TEST_F(TPostItKindsTest, BoxOfficeFiguresOfCinemaTownAndEngagement)
{
  auto* boxoffice = Shown<TBoxofficePostIt>(TPostItSlot::Boxoffice);
  const TFormLabels form(boxoffice);
  fList->SetEinsatzIDWithResync(EinsatzDerSerie(6101), 0); // Leipzig
  EXPECT_EQ(boxoffice->TheaterID(), 6);
  EXPECT_EQ(boxoffice->FilmID(), 12);
  boxoffice->ForceResync();
  // isVisibleTo() asks whether the label would show if its panel did, so the answer does not
  // depend on the windows around it.
  EXPECT_TRUE(form(QStringLiteral("TheaterBesucherText"))->isVisibleTo(boxoffice));
  EXPECT_EQ(form(QStringLiteral("TheaterBesucherText"))->text() + QLatin1Char('|')
                + form(QStringLiteral("TheaterKasseText"))->text(),
            QStringLiteral("523|5.250,00"));
  EXPECT_EQ(form(QStringLiteral("OrtBesucherText"))->text() + QLatin1Char('|')
                + form(QStringLiteral("OrtKasseText"))->text(),
            QStringLiteral("523|5.250,00"));
  EXPECT_EQ(form(QStringLiteral("StandText"))->text(), QStringLiteral("Heute - 06:30"));
  EXPECT_EQ(form(QStringLiteral("EinsatzBesucherText"))->text() + QLatin1Char('|')
                + form(QStringLiteral("EinsatzKasseText"))->text(),
            QStringLiteral("438|4.485,00"));

  // Berlin: the town adds the other cinema's figures
  fList->SetEinsatzIDWithResync(1, 0);
  boxoffice->ForceResync();
  // The town has 3.450 admissions and the cinema 2.140, so 1.310 come from the other cinema.
  EXPECT_EQ(form(QStringLiteral("TheaterBesucherText"))->text() + QLatin1Char('|')
                + form(QStringLiteral("OrtBesucherText"))->text() + QLatin1Char('|')
                + form(QStringLiteral("OrtKasseText"))->text(),
            QStringLiteral("2.140|3.450|33.850,00"));
  EXPECT_EQ(form(QStringLiteral("EinsatzBesucherText"))->text(), QStringLiteral("1.830"));

  // Hamburg reported nothing: the cinema's figures are hidden, the engagement has none yet
  fList->SetEinsatzIDWithResync(EinsatzDerSerie(6104), 0);
  boxoffice->ForceResync();
  // Missing reports and a missing settlement look different: the cinema's labels are hidden and
  // the town's are empty, while the engagement shows 0.
  EXPECT_FALSE(form(QStringLiteral("TheaterBesucherText"))->isVisibleTo(boxoffice));
  EXPECT_EQ(form(QStringLiteral("OrtBesucherText"))->text(), QString());
  EXPECT_EQ(form(QStringLiteral("EinsatzBesucherText"))->text(), QStringLiteral("0"));
}

// One ID field serves three kinds of record, and Modus says which: 0 a film, 1 a cinema, 3 an
// engagement. Depots without electronic delivery leave the text empty, and the heading is struck
// through when the series insists on a disk.
TEST_F(TPostItKindsTest, EDeliveryDepotsInThreeModes)
{
  auto* edelivery = Shown<TFilmlagerPostIt>(TPostItSlot::Filmlager);
  const TFormLabels form(edelivery);
  EXPECT_EQ(edelivery->Modus(), 0);
  const struct
  {
    int Modus;
    int ID;
    const char* Depots;
    bool StruckThrough;
  } cases[] = {
      {0, 1, "Digitallager Wien", false},                                 // a film's depots
      {1, 6, "Filmlager Nord, Filmlager Süd", false},                     // a cinema's
      {3, EinsatzDerSerie(6101), "Filmlager Nord, Filmlager Süd", false}, // an engagement in that cinema
      {3, EinsatzDerSerie(6102), "", true},                               // its series insists on a disk
      {1, 3, "", false},
  };
  for (const auto& c : cases) {
    // The mode is set together with the ID, because the same number means another record in
    // another mode.
    edelivery->SetKey(TPostItKey::Modus, c.Modus);
    edelivery->SetID(c.ID);
    EXPECT_TRUE(edelivery->Dirty());
    edelivery->ForceResync();
    EXPECT_EQ(form(QStringLiteral("eDeliveryText"))->text(), QString::fromUtf8(c.Depots)) << c.Modus << " " << c.ID;
    EXPECT_EQ(form(QStringLiteral("eDeliveryLabel"))->font().strikeOut(), c.StruckThrough) << c.Modus << " " << c.ID;
  }
  // the panel list switches it to the engagement and back to the film
  fList->SetEinsatzIDWithResync(EinsatzDerSerie(6101), 0);
  EXPECT_EQ(edelivery->Modus(), 3);
  // The list's setters put the panel into the right mode themselves. This one also reloads, so the
  // text below is compared without a further call.
  fList->SetFilmIDWithResync(1);
  EXPECT_EQ(edelivery->Modus(), 0);
  EXPECT_EQ(form(QStringLiteral("eDeliveryText"))->text(), QStringLiteral("Digitallager Wien"));
}

// The payments panel needs bank, operator and receipt date and stays empty until the last of them
// is set. The credit panel needs the operator alone.
TEST_F(TPostItKindsTest, PaymentsOfTheDayAndCreditOfTheOperator)
{
  // The day is taken from the server, as in the INSERT below, so a different clock or time zone on
  // the client cannot shift it.
  const QDate tag = ExecSQLDateTime(QStringLiteral("SELECT current_date - 3")).date();
  // Adds one payment at bank 1 and one at bank 2 on the same day. The total for bank 1 rises to
  // 1.250,00 against the operator's 1.000,00, and the 99,99 of the other bank must not be in it.
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) VALUES"
                                " (2, current_date - 3, 250.00, 1), (3, current_date - 3, 99.99, 2)"));
  auto* zahlung = Shown<TZahlungPostIt>(TPostItSlot::Zahlung);
  const TFormLabels form(zahlung);
  fList->SetVerleihbankID(1);
  fList->SetBetreiberID(4);
  zahlung->ForceResync();
  EXPECT_EQ(form(QStringLiteral("BetragDBLabel"))->text(), QString()); // no date yet
  fList->SetBelegdatum(tag);
  EXPECT_TRUE(zahlung->Dirty());
  zahlung->ForceResync();
  EXPECT_EQ(form(QStringLiteral("BelegdatumText"))->text(), tag.toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(form(QStringLiteral("BetreiberDBLabel"))->text(), QStringLiteral("Rheinkino Köln GmbH"));
  EXPECT_EQ(form(QStringLiteral("VerleihbankDBLabel"))->text(), QStringLiteral("Hausbank Berlin"));
  EXPECT_EQ(form(QStringLiteral("BetragDBLabel"))->text(), QStringLiteral("1.000,00"));
  EXPECT_EQ(form(QStringLiteral("GesamtBetragDBLabel"))->text(), QStringLiteral("1.250,00"));

  auto* guthaben = Shown<TGuthabenPostIt>(TPostItSlot::Guthaben);
  guthaben->ForceResync();
  EXPECT_EQ(TFormLabels(guthaben)(QStringLiteral("GuthabenDBLabel"))->text() + QLatin1Char('|')
                + TFormLabels(guthaben)(QStringLiteral("VorkasseDBLabel"))->text() + QLatin1Char('|')
                + TFormLabels(guthaben)(QStringLiteral("KautionDBLabel"))->text(),
            QStringLiteral("0,00|300,00|0,00"));
  // an operator without any receipt
  fList->SetBetreiberID(
      ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Ohne Eingänge') RETURNING BetreiberID")));
  guthaben->ForceResync();
  // An operator without receipts gets an empty field, which differs from the 0,00 of one whose
  // receipts of that type add up to nothing.
  EXPECT_EQ(TFormLabels(guthaben)(QStringLiteral("VorkasseDBLabel"))->text(), QString());
}

TEST_F(TPostItKindsTest, SettlementInfoShowsAveragesOrNotAvailable)
{
  // engagement 3 settled with no admissions, and one of the demo that is not settled yet
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (3, 0, 0)"));
  // Looks for an engagement without a booking instead of naming one, so a change of the demo data
  // does not turn it into a settled case.
  const int ohneAbrechnung = ExecSQL(QStringLiteral(
      "SELECT min(e.EinsatzID) FROM Einsatz e WHERE NOT EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = e.EinsatzID)"));
  auto* info = Shown<TBuchungInfoPostIt>(TPostItSlot::BuchungInfo);
  const struct
  {
    int EinsatzID;
    const char* Kartenpreis;
    // The two ways to "n.v." are covered separately, no booking at all and a booking with zero
    // admissions. The euro sign belongs to the template and stays in both.
    const char* Anteil;
  } cases[] = {{1, "10,00 €", "4,07 €"}, {ohneAbrechnung, "n.v. €", "n.v. €"}, {3, "n.v. €", "n.v. €"}};
  for (const auto& c : cases) {
    info->SetKey(TPostItKey::EinsatzID, c.EinsatzID);
    EXPECT_EQ(info->ID(), c.EinsatzID);
    info->ForceResync();
    EXPECT_EQ(Value(info, QStringLiteral("Brutto-Kartenpreis")), QString::fromUtf8(c.Kartenpreis)) << c.EinsatzID;
    EXPECT_EQ(Value(info, QStringLiteral("Verleihanteil je Besucher")), QString::fromUtf8(c.Anteil)) << c.EinsatzID;
  }
  // figures the settlement window has not saved yet show at once and stay until another engagement
  info->SetValues(200, TnoxBetrag::FromCents(90000), TnoxBetrag::FromCents(200050));
  EXPECT_EQ(Value(info, QStringLiteral("Brutto-Kartenpreis")), QStringLiteral("10,00 €"));
  EXPECT_EQ(Value(info, QStringLiteral("Verleihanteil je Besucher")), QStringLiteral("4,50 €"));
  // A reload would normally bring back the stored figures. The unsaved ones have to survive it,
  // since the shared timer may reload the panel while the settlement is still being typed.
  info->ForceResync();
  EXPECT_EQ(Value(info, QStringLiteral("Verleihanteil je Besucher")), QStringLiteral("4,50 €"));
  // Another engagement drops the unsaved figures, and the next reload shows the stored ones of
  // engagement 1 again.
  info->SetKey(TPostItKey::EinsatzID, 1);
  info->ForceResync();
  EXPECT_FALSE(info->ShowsUnsavedValues());
  EXPECT_EQ(Value(info, QStringLiteral("Verleihanteil je Besucher")), QStringLiteral("4,07 €"));
}

// ---- what a person sees ---------------------------------------------------------------------------

TEST_F(TPostItKindsTest, CinemaOperatorAndPrintItemsPanelsAsTheScreenShowsThem)
{
  TPictures pictures;
  const struct
  {
    TPostItSlot Slot;
    QString File;
  } shots[] = {{TPostItSlot::Theater, QStringLiteral("panels-theater.png")},
               {TPostItSlot::Betreiber, QStringLiteral("panels-betreiber.png")},
               {TPostItSlot::Druckposten, QStringLiteral("panels-druckposten.png")},
               {TPostItSlot::OP, QStringLiteral("panels-op.png")},
               {TPostItSlot::Kopien, QStringLiteral("panels-kopien.png")},
               {TPostItSlot::Boxoffice, QStringLiteral("panels-boxoffice.png")},
               {TPostItSlot::Haus, QStringLiteral("panels-haus.png")},
               {TPostItSlot::Film, QStringLiteral("panels-film.png")},
               {TPostItSlot::Ort, QStringLiteral("panels-ort.png")},
               {TPostItSlot::Verleihland, QStringLiteral("panels-verleihland.png")},
               {TPostItSlot::BetreiberKontakt, QStringLiteral("panels-betreiberkontakt.png")},
               {TPostItSlot::Guthaben, QStringLiteral("panels-guthaben.png")},
               {TPostItSlot::Filmlager, QStringLiteral("panels-edelivery.png")},
               {TPostItSlot::BuchungInfo, QStringLiteral("panels-abrechnungsinfo.png")},
               {TPostItSlot::Zahlung, QStringLiteral("panels-zahlungen.png")}};
  // The engagement brings most panels their record. Screen, bank and receipt date do not come with
  // it and are set on their own, so that no panel is pictured empty for lack of a key.
  fList->SetEinsatzIDWithResync(EinsatzDerSerie(6101), 0);
  fList->SetHausID(1);
  fList->SetVerleihbankID(1);
  fList->SetBelegdatum(ExecSQLDateTime(QStringLiteral("SELECT current_date - 3")).date());
  for (const auto& s : shots) {
    TPostIt* panel = Shown(s.Slot);
    const QImage picture = pictures.Take(*panel, s.File);
    KeepScreenshot(picture, s.File);
    ExpectSeen(panel->findChild<QToolButton*>(QStringLiteral("CloseLabel")), picture);
    // the text fits the panel and leaves the glyphs free
    const QWidget* text = panel->findChild<QLabel*>(QStringLiteral("InfoHTMLDBText"));
    // Only panels with a template show their text in this label, so the others have nothing to
    // measure here. For the rest, a text higher than the panel would be cut off at the bottom.
    if (!panel->HTMLTemplate().isEmpty()) {
      EXPECT_LE(text->sizeHint().height(), panel->height()) << s.File.toStdString();
    }
  }
}

} // namespace
