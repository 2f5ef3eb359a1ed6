// The network browser's lists, detail pages and dunning page over a real database: the key-0 row
// heads its list and an empty list shows its placeholder; the dunning page lists the operator's
// printed dunning letters only and opens the stored PDF; the mail and web-site fields open the
// desktop's programs; the navigation popup, F2 and the depot panel follow the level; "Betr.wechsel"
// is refused while a cancellation invoice waits; and a cinema that another workstation gives a screen
// while it is deleted stays whole.

#include "WechselTestSupport.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuGroup.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/KonzernFormUnit.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/PostItEinsatzUnit.h"
#include "shell/PostItKindsUnit.h"
#include "shell/PostItListUnit.h"
#include "support/HoldingSession.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QContextMenuEvent>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include <atomic>
#include <future>
#include <thread>

namespace {

const QByteArray kKleinesPDF = QByteArrayLiteral("%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");

class TKonzernFormSeitenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fServices = std::make_unique<TFormServicesRecorder>();
    // refusals read as the program translates them
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      fServices->Errors.append(prefix + ShowDatabaseError(error, false));
    };
    fBetreiber =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Seitenbetrieb') RETURNING BetreiberID"));
    fTheater = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Seitenkino', ?) RETURNING "
                                     "TheaterID"),
                      {fBetreiber});
    for (const char* haus : {"Saal 1", "Saal 2", "Saal 3"})
      Session().Run(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, ?)"),
                    {fTheater, QString::fromUtf8(haus)});
    fForm = std::make_unique<TKonzernForm>();
  }
  void TearDown() override
  {
    fForm.reset();
    ResetReportServices();
    fServices.reset();
    TDatabaseTest::TearDown();
  }
  int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = Session().Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }
  int Count(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = Session().Run(sql, params);
    return query.next() ? query.value(0).toInt() : -1;
  }
  // The keys of a list's entries in their order; "-" for an entry without key.
  QStringList Keys(QListWidget* list) const
  {
    QStringList keys;
    for (int i = 0; i < list->count(); ++i) {
      const QVariant key = list->item(i)->data(Qt::UserRole);
      keys << (key.isValid() ? key.toString() : QStringLiteral("-"));
    }
    return keys;
  }
  QListWidget* MahnungListBox() const { return fForm->findChild<QListWidget*>(QStringLiteral("MahnungListBox")); }

  std::unique_ptr<TFormServicesRecorder> fServices;
  std::unique_ptr<TKonzernForm> fForm;
  int fBetreiber = -1;
  int fTheater = -1;
};

} // namespace

// ---- lists ---------------------------------------------------------------------------------------

// The records of key 0 ("kein Konzern", "kein Betreiber") head their lists whatever their names, the
// unfiltered cinema list leaves out the placeholder cinema 0, and a list without records shows one
// entry without key, which chooses nothing and leaves edit and delete off.
TEST_F(TKonzernFormSeitenTest, KeyZeroRowFirstAndPlaceholderEntries)
{
  Session().Run(QStringLiteral("UPDATE Konzern SET Konzern = 'Zzz ohne Konzern' WHERE KonzernID = 0"));
  Session().Run(QStringLiteral("UPDATE Betreiber SET Betreiber = 'Zzz ohne Betreiber' WHERE BetreiberID = 0"));
  Insert(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Aachener Lichtspiele') RETURNING KonzernID"));
  for (const int level : {int(kfdmKonzern), int(kfdmBetreiber)}) {
    SCOPED_TRACE(level);
    fForm->SetParameter(quint8(level), -1, -1, -1, -1);
    const QStringList keys = Keys(fForm->ListBox(level));
    ASSERT_GT(keys.size(), 2);
    EXPECT_EQ(keys.front(), QStringLiteral("0"));
    EXPECT_EQ(keys.count(QStringLiteral("0")), 1);
  }

  fForm->SetParameter(kfdmTheater, -1, -1, -1, -1);
  const QStringList kinos = Keys(fForm->ListBox(kfdmTheater));
  EXPECT_FALSE(kinos.contains(QStringLiteral("0"))) << kinos.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(kinos.contains(QString::number(fTheater)));

  // an operator without cinemas: moving down shows the placeholder alone
  const int leer =
      Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Leerbetrieb') RETURNING BetreiberID"));
  fForm->SetParameter(kfdmBetreiber, -1, leer, -1, -1);
  fForm->SelectLevel(kfdmTheater);
  QListWidget* list = fForm->ListBox(kfdmTheater);
  ASSERT_EQ(Keys(list), QStringList{QStringLiteral("-")});
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Kein Theater in dieser Auswahl"));
  list->setCurrentRow(0);
  EXPECT_EQ(fForm->ActiveTheater(), -1);
  EXPECT_EQ(fForm->ActiveBetreiber(), leer);
  EXPECT_FALSE(fForm->BearbeitenAction->isEnabled());
  EXPECT_FALSE(fForm->LoeschenAction->isEnabled());
  EXPECT_FALSE(fForm->KlonenAction->isEnabled());
  EXPECT_TRUE(fForm->BreadcrumbText().endsWith(QStringLiteral("Leerbetrieb : ohne Einschränkung : ohne Einschränkung")))
      << fForm->BreadcrumbText().toStdString();
  fForm->LoeschenActionExecute();
  EXPECT_TRUE(fServices->Questions.isEmpty());
}

// ---- dunning page --------------------------------------------------------------------------------

// Only printed dunning letters of the operator are listed, newest first: jobs of other kinds whose
// engagement key happens to equal the operator's key, unprinted letters and other operators'
// letters are not.
TEST_F(TKonzernFormSeitenTest, DunningPageListsOnlyThePrintedDunningLettersOfTheOperator)
{
  const int andere =
      Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Anderbetrieb') RETURNING BetreiberID"));
  const QString job =
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, Datum) VALUES (?, ?, ?) RETURNING TBDruckID");
  const QVariant ohneDatum = QVariant(QMetaType(QMetaType::QDateTime));
  const int maerz = Insert(job, {fBetreiber, 10, QDateTime(QDate(2026, 3, 2), QTime(9, 0))});
  const int mai = Insert(job, {fBetreiber, 10, QDateTime(QDate(2026, 5, 4), QTime(9, 0))});
  Insert(job, {fBetreiber, 10, ohneDatum});
  Insert(job, {andere, 10, QDateTime(QDate(2026, 4, 1), QTime(9, 0))});
  for (const int art : {0, 4, 8, 9, 11})
    Insert(job, {fBetreiber, art, QDateTime(QDate(2026, 4, 15), QTime(9, 0))});

  fForm->SetParameter(kfdmBetreiber, -1, fBetreiber, -1, -1);
  fForm->SelectLevel(5);
  QListWidget* list = MahnungListBox();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Keys(list), (QStringList{QString::number(mai), QString::number(maerz)}));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral(" 04.05.2026"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral(" 02.03.2026"));

  // the page follows the operator
  fForm->SetParameter(kfdmBetreiber, -1, andere, -1, -1);
  fForm->SelectLevel(5);
  EXPECT_EQ(MahnungListBox()->count(), 1);
}

// Opening a letter writes its stored PDF to the temp folder under the job's key and shows it; a
// job without document shows the reason; without the documents subsystem the page says that
// reading stored letters is not yet available. Nothing is opened in either case.
TEST_F(TKonzernFormSeitenTest, DunningLetterOpensItsStoredPDF)
{
  Session().InternePDFAnzeigeMenuChecked = false;
  const QString job = QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, Datum, DokumentPDF) VALUES (?, 10, ?, ?) "
                                     "RETURNING TBDruckID");
  const int mitPDF = Insert(job, {fBetreiber, QDateTime(QDate(2026, 5, 4), QTime(9, 0)), kKleinesPDF});
  const int ohnePDF =
      Insert(job, {fBetreiber, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), QVariant(QMetaType(QMetaType::QByteArray))});
  fForm->SetParameter(kfdmBetreiber, -1, fBetreiber, -1, -1);
  fForm->SelectLevel(5);
  QListWidget* list = MahnungListBox();
  ASSERT_EQ(list->count(), 2);

  // without the documents subsystem
  TUrlCatcher files(QStringLiteral("file"));
  list->setCurrentRow(0);
  fForm->MahnungOeffnen();
  EXPECT_EQ(fServices->Messages,
            QStringList{QStringLiteral("Das Lesen gespeicherter Mahnungen ist noch nicht verfügbar.")});
  EXPECT_TRUE(files.Opened.isEmpty());

  // a stand-in that writes the stored document as the documents subsystem will
  QList<int> gelesen;
  noxReportServices().DownloadTBDruckDokument = [&](int id, const QString& target, QString& reason) {
    gelesen << id;
    QSqlQuery query = Session().Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"), {id});
    if (!query.next() || query.value(0).isNull()) {
      reason = QStringLiteral("Zu diesem Druckauftrag ist kein Dokument gespeichert.");
      return false;
    }
    QFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(query.value(0).toByteArray()) > 0;
  };
  const QString ziel = QDir::temp().filePath(QStringLiteral("%1.pdf").arg(mitPDF));
  QFile::remove(ziel);
  fServices->Messages.clear();
  fForm->MahnungOeffnen();
  EXPECT_EQ(gelesen, QList<int>{mitPDF});
  ASSERT_EQ(files.Opened.size(), 1);
  EXPECT_EQ(QDir::cleanPath(files.Opened.front().toLocalFile()), QDir::cleanPath(ziel));
  QFile geschrieben(ziel);
  ASSERT_TRUE(geschrieben.open(QIODevice::ReadOnly));
  EXPECT_EQ(geschrieben.readAll(), kKleinesPDF);
  geschrieben.close();
  QFile::remove(ziel);
  EXPECT_TRUE(fServices->Messages.isEmpty());

  list->setCurrentRow(1);
  fForm->MahnungOeffnen();
  EXPECT_EQ(gelesen, (QList<int>{mitPDF, ohnePDF}));
  EXPECT_EQ(fServices->Messages, QStringList{QStringLiteral("Zu diesem Druckauftrag ist kein Dokument gespeichert.")});
  EXPECT_EQ(files.Opened.size(), 1);
}

// The demo operators "Rheinkino Köln GmbH" (two letters) and "Kinowelt Berlin GmbH" (one) have
// printed dunning letters, each with a stored PDF.
TEST_F(TKonzernFormSeitenTest, DemoOperatorsHaveStoredDunningLetters)
{
  const std::pair<int, int> faelle[] = {{4, 2}, {1, 1}};
  for (const auto& [betreiber, briefe] : faelle) {
    SCOPED_TRACE(betreiber);
    fForm->SetParameter(kfdmBetreiber, -1, betreiber, -1, -1);
    fForm->SelectLevel(5);
    QListWidget* list = MahnungListBox();
    ASSERT_EQ(list->count(), briefe);
    for (int row = 0; row < list->count(); ++row) {
      QSqlQuery query = Session().Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"),
                                      {list->item(row)->data(Qt::UserRole)});
      ASSERT_TRUE(query.next());
      const QByteArray pdf = query.value(0).toByteArray();
      EXPECT_TRUE(pdf.startsWith("%PDF-1.4")) << row;
      EXPECT_TRUE(pdf.endsWith("%%EOF\n")) << row;
    }
  }
}

// ---- links ---------------------------------------------------------------------------------------

// A click on the operator's or the cinema's e-mail field, or on the cinema's booking e-mail field,
// opens the mail program with that contact's addresses and no subject; the web site opens in the
// browser.
TEST_F(TKonzernFormSeitenTest, MailAndWebSiteFieldsOpenTheDesktopsPrograms)
{
  const QString kontakt = QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail, EMailCC, EMailBCC) VALUES (?, ?, ?, ?) "
                                         "RETURNING KontaktID");
  const int buero = Insert(kontakt, {QStringLiteral("Betriebsbüro"), QStringLiteral("buero@betrieb.example"),
                                     QStringLiteral("chef@betrieb.example"), QString()});
  const int kino = Insert(kontakt, {QStringLiteral("Kinokasse"), QStringLiteral("kasse@kino.example"), QString(),
                                    QStringLiteral("archiv@kino.example")});
  const int dispo =
      Insert(kontakt, {QStringLiteral("Kinodispo"), QStringLiteral("dispo@kino.example"), QString(), QString()});
  Session().Run(QStringLiteral("UPDATE Betreiber SET KontaktID = ? WHERE BetreiberID = ?"), {buero, fBetreiber});
  Session().Run(
      QStringLiteral("UPDATE Theater SET KontaktID = ?, DispoKontaktID = ?, WebSite = 'www.seitenkino.example' "
                     "WHERE TheaterID = ?"),
      {kino, dispo, fTheater});
  fForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));

  const struct
  {
    int Level;
    const char* Label;
    const char* An;
    const char* CC;
    const char* BCC;
  } faelle[] = {
      {kfdmBetreiber, "BetreibereMailDBLabel", "buero@betrieb.example", "chef@betrieb.example", ""},
      {kfdmTheater, "TheatereMailDBLabel", "kasse@kino.example", "", "archiv@kino.example"},
      {kfdmTheater, "TheaterDispoeMailDBLabel", "dispo@kino.example", "", ""},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Label);
    fForm->SetParameter(quint8(fall.Level), -1, fBetreiber, fall.Level == kfdmTheater ? fTheater : -1, -1);
    auto* label = fForm->findChild<QLabel*>(QString::fromLatin1(fall.Label));
    ASSERT_NE(label, nullptr);
    TUrlCatcher mail(QStringLiteral("mailto"));
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(mail.Opened.size(), 1);
    const QUrl url = mail.Opened.front();
    EXPECT_EQ(url.path(), QString::fromLatin1(fall.An));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded), QString::fromLatin1(fall.CC));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bcc"), QUrl::FullyDecoded), QString::fromLatin1(fall.BCC));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("subject")));
  }

  TUrlCatcher web(QStringLiteral("http"));
  QTest::mouseClick(fForm->findChild<QLabel*>(QStringLiteral("TheaterWebSiteDBLabel")), Qt::LeftButton);
  ASSERT_EQ(web.Opened.size(), 1);
  EXPECT_EQ(web.Opened.front().host(), QStringLiteral("www.seitenkino.example"));

  // an operator without office contact opens nothing
  Session().Run(QStringLiteral("UPDATE Betreiber SET KontaktID = 0 WHERE BetreiberID = ?"), {fBetreiber});
  fForm->SetParameter(kfdmBetreiber, -1, fBetreiber, -1, -1);
  TUrlCatcher keine(QStringLiteral("mailto"));
  QTest::mouseClick(fForm->findChild<QLabel*>(QStringLiteral("BetreibereMailDBLabel")), Qt::LeftButton);
  EXPECT_TRUE(keine.Opened.isEmpty());
}

// ---- record actions ------------------------------------------------------------------------------

// An unprinted cancellation invoice of the cinema's operator refuses the change of operator with a
// warning before any dialog opens; printed, or an operator's other print jobs, it lets it open.
TEST_F(TKonzernFormSeitenTest, ChangeOfOperatorRefusedByAnOpenCancellationInvoice)
{
  TWechselNetz netz = TWechselNetz::Anlegen();
  const QDate heute = QDate::currentDate();
  const struct
  {
    const char* Name;
    int Art;
    bool Gedruckt;
    bool Verweigert;
  } faelle[] = {
      {"offene Stornorechnung", 11, false, true},
      {"gedruckte Stornorechnung", 11, true, false},
      {"offene Rechnung", 8, false, false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = netz.Einsatz(heute.addDays(-30));
    TWechselNetz::Beleg(einsatz, fall.Art, fall.Gedruckt);
    fForm->SetParameter(kfdmTheater, -1, netz.Betreiber, netz.Theater.front(), -1);
    ASSERT_TRUE(fForm->BetreiberwechselAction->isEnabled());
    int geoeffnet = 0;
    fForm->ShowWechsel = [&](int level, int& id, noxBearbeitungsModus, const QString& name, int id2, QWidget*) {
      ++geoeffnet;
      EXPECT_EQ(level, kfdmTheater);
      EXPECT_EQ(id, netz.Theater.front());
      EXPECT_EQ(id2, netz.Betreiber);
      EXPECT_EQ(name, QStringLiteral("Wechselkino Nord"));
      return false;
    };
    fServices->Warnings.clear();
    fForm->BetreiberwechselAction->trigger();
    if (fall.Verweigert) {
      EXPECT_EQ(
          fServices->Warnings,
          QStringList{QStringLiteral("Betreiberwechsel nicht möglich!: Für den bisherigen Betreiber existieren noch "
                                     "ungedruckte Stornorechnungen. Bitte drucken Sie diese noch vor dem "
                                     "Betreiberwechsel aus!")});
      EXPECT_EQ(geoeffnet, 0);
    } else {
      EXPECT_TRUE(fServices->Warnings.isEmpty()) << fServices->Warnings.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(geoeffnet, 1);
    }
    Session().Run(QStringLiteral("DELETE FROM TBDruck WHERE EinsatzID = ?"), {einsatz});
  }
}

// Another workstation adds a screen to the cinema while it is deleted: the delete waits for it,
// fails on the screen's key and rolls back whole; the user reads the translated message, and the
// cinema, its screens and its operator stay, the cinema still chosen.
TEST_F(TKonzernFormSeitenTest, CinemaDeletedWhileAnotherSessionAddsAScreenStaysWhole)
{
  fForm->SetParameter(kfdmTheater, -1, fBetreiber, fTheater, -1);
  const TnoxConnectionParams params = fDatabase->Params();
  const int theater = fTheater;
  THoldingSession andere(params, [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Neuer Saal')"), {theater});
  });
  // delete the cinema and, as its last, the operator too
  fServices->Answers = {true, true};
  fForm->LoeschenActionExecute();
  andere.Join();

  EXPECT_TRUE(andere.Waited()) << "the delete did not wait for the other workstation";
  EXPECT_EQ(fServices->Errors, QStringList{QStringLiteral(
                                   "Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom "
                                   "Typ Haus darauf beziehen. Löschen Sie diese bitte zuerst!")});
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Theater WHERE TheaterID = ?"), {fTheater}), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Haus WHERE TheaterID = ?"), {fTheater}), 4);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Betreiber WHERE BetreiberID = ?"), {fBetreiber}), 1);
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(fForm->ActiveTheater(), fTheater);
}

// ---- navigation ----------------------------------------------------------------------------------

// The window's context menu is the navigation popup with the chain browser's tile bound to its
// actions and titled by the level shown; F2 puts the cursor into the level's search field; a chosen
// cinema sets the e-delivery panel to the cinema's depots.
TEST_F(TKonzernFormSeitenTest, PopupSearchFieldAndDepotPanelFollowTheLevel)
{
  TVirtualTableData kopien(Session());
  kopien.SetConnection(&Session());
  kopien.Preload(nullptr);
  fForm = std::make_unique<TKonzernForm>(); // its lists read the copies now
  InstallPostItKinds();
  TPostItList panels(Session(), nullptr, PostItKinds());
  fForm->SetParameter(kfdmTheater, -1, fBetreiber, fTheater, -1);

  auto* depots = qobject_cast<TFilmlagerPostIt*>(panels.Slot(TPostItSlot::Filmlager));
  ASSERT_NE(depots, nullptr);
  EXPECT_EQ(depots->Modus(), 1);
  EXPECT_EQ(depots->ID(), fTheater);

  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), fForm->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(fForm.get(), &event);
  TPopupMenuForm* popup = fForm->findChild<TPopupMenuForm*>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->CallingForm(), fForm.get());
  EXPECT_EQ(popup->PopupMenuGroup()->Caption(), QStringLiteral("Theater"));
  TnoxPopupMenu* tile = popup->Menu(QStringLiteral("KonzernPopupMenu"));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->Item(QStringLiteral("Filter-Auswahl"))->Action(), fForm->FilterAuswahlAction);
  EXPECT_EQ(tile->Item(QStringLiteral("Löschen"))->Action(), fForm->LoeschenAction);
  popup->hide();

  fForm->show();
  fForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
  QTest::keyClick(fForm.get(), Qt::Key_F2);
  auto* search = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->objectName(), QStringLiteral("SucheEdit"));
  EXPECT_TRUE(search->isVisible());
  PostItTimer()->stop();
}
