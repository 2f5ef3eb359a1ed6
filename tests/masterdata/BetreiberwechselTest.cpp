// The change of operator: refused while printed invoices reach the chosen date, asked before any
// transaction, checked again under lock (also against another workstation printing meanwhile),
// written whole or not at all, never later than today.

#include "masterdata/BetreiberwechselUnit.h"

#include "ReferenzEditorTestSupport.h"
#include "WechselTestSupport.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gmock/gmock.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>

#include <future>
#include <thread>

namespace {

const QString kRechnungenText =
    QStringLiteral("Für das Theater existieren Rechnungen, die auf die Zeit nach dem Wechsel datiert sind. Bitte "
                   "erzeugen Sie für diese Einsätze entsprechende Stornorechnungen und drucken Sie sie aus.");
const QString kRechnungenTitel = QStringLiteral("Betreiberwechsel konnte nicht durchgeführt werden!");
const QString kStornoText =
    QStringLiteral("Für den bisherigen Betreiber existieren noch ungedruckte "
                   "Stornorechnungen. Bitte drucken Sie diese noch vor dem Betreiberwechsel aus!");
const QString kStornoTitel = QStringLiteral("Betreiberwechsel nicht möglich!");
const QString kFrage = QStringLiteral("Betreiberwechsel: Wollen Sie den Betreiber wirklich wechseln?");

// Answers the refusing warning box and keeps what it said and whether a transaction was still open.
class TWarnung
{
public:
  explicit TWarnung(TnoxGlobals& session) : fVorher(noxFormServices().ShowWarning)
  {
    noxFormServices().ShowWarning = [this, &session](const QString& text, const QString& titel) {
      Text = text;
      Titel = titel;
      InTransaktion = session.InTransaction();
      fGezeigt = true;
    };
  }
  ~TWarnung() { noxFormServices().ShowWarning = fVorher; }
  TWarnung(const TWarnung&) = delete;
  TWarnung& operator=(const TWarnung&) = delete;
  bool Gezeigt() const { return fGezeigt; }

  QString Text;
  QString Titel;
  bool InTransaktion = true;

private:
  std::function<void(const QString&, const QString&)> fVorher;
  bool fGezeigt = false;
};

class TBetreiberwechselTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fNetz = TWechselNetz::Anlegen();
    fHeute = GetServerDate();
  }

  // Opened as the network browser opens it: the cinema, its operator as second key, its name.
  void Oeffnen(TBetreiberwechselForm& form)
  {
    form.PrepareShow(fNetz.Theater.front(), bmBearbeitung, QStringLiteral("Wechselkino Nord"), fNetz.Betreiber);
    form.show();
    QApplication::processEvents();
  }

  void Waehlen(TBetreiberwechselForm& form, int betreiber, const QDate& datum)
  {
    form.BetreiberIDSearchList()->SetItemKey(betreiber);
    form.DateTimePicker()->setDate(datum);
  }

  QString TheaterZeile() const
  {
    return Row(QStringLiteral("Theater"), QStringLiteral("BetreiberID, KonzernID, Betreiberwechseldatum"),
               fNetz.Theater.front());
  }

  QString Erwartet(int betreiber, int konzern, const QDate& datum) const
  {
    return QStringLiteral("%1|%2|%3").arg(betreiber).arg(konzern).arg(datum.toString(Qt::ISODate));
  }

  TFormServicesRecorder fServices;
  TWechselNetz fNetz;
  QDate fHeute;
};

struct TRechnungsFall
{
  const char* Name;
  int Art; // 8 invoice, 11 cancellation invoice
  bool Gedruckt;
  int TageNachBeginn; // of the change date after the engagement's first day
  bool Verweigert;
};

// Printed invoices of engagements that start on the change date or later block the change; an
// unprinted invoice, a printed cancellation invoice or an engagement before the date does not.
const TRechnungsFall kRechnungsFaelle[] = {
    {"GedruckteRechnungAmTagDesBeginns", 8, true, 0, true},
    {"GedruckteRechnungEinenTagSpaeter", 8, true, 1, false},
    {"UngedruckteRechnungAmTagDesBeginns", 8, false, -1, false},
    {"GedruckteStornorechnungAmTagDesBeginns", 11, true, 0, false},
};

class TBetreiberwechselRechnungTest : public TBetreiberwechselTest, public ::testing::WithParamInterface<TRechnungsFall>
{};

TEST_P(TBetreiberwechselRechnungTest, PrintedInvoicesFromTheDateOnRefuseTheChange)
{
  const TRechnungsFall& fall = GetParam();
  const QDate beginn = fHeute.addDays(-7);
  const int einsatz = fNetz.Einsatz(beginn);
  if (fall.Art == 11)
    TWechselNetz::Beleg(einsatz, 8, true);
  TWechselNetz::Beleg(einsatz, fall.Art, fall.Gedruckt);
  const QString vorher = fNetz.Zustand();
  const QDate datum = beginn.addDays(fall.TageNachBeginn);

  TBetreiberwechselForm form;
  Oeffnen(form);
  Waehlen(form, fNetz.BetreiberNeu, datum);
  fServices.Answers = {true};
  TWarnung warnung(Session());
  form.OKButtonWithQuestion();

  if (fall.Verweigert) {
    EXPECT_EQ(warnung.Text, kRechnungenText);
    EXPECT_EQ(warnung.Titel, kRechnungenTitel);
    EXPECT_EQ(form.FRechnungenCount, 1);
    EXPECT_TRUE(fServices.Questions.isEmpty()) << "refused before asking";
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(fNetz.Zustand(), vorher);
  } else {
    EXPECT_FALSE(warnung.Gezeigt()) << warnung.Text.toStdString();
    EXPECT_EQ(fServices.Questions, QStringList{kFrage});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(TheaterZeile(), Erwartet(fNetz.BetreiberNeu, fNetz.KonzernNeu, datum));
  }
  // the engagement keeps the operator it was booked with
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {einsatz}),
            fNetz.Betreiber);
  EXPECT_TRUE(fServices.Errors.isEmpty()) << fServices.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(Session().InTransaction());
}

std::string FallName(const ::testing::TestParamInfo<TRechnungsFall>& fall)
{
  return fall.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Faelle, TBetreiberwechselRechnungTest, ::testing::ValuesIn(kRechnungsFaelle), FallName);

// Confirming the cinema's own operator writes it again with the new change date, and the other
// cinema of the operator stays as it was; the screens are stamped only where the chain moved.
TEST_F(TBetreiberwechselTest, SameOperatorWritesTheNewDateOnly)
{
  const QString haeuser = TWechselNetz::Zeilen(QStringLiteral("SELECT HausChangeUID FROM Haus ORDER BY HausID"));
  const QString zweites = Row(QStringLiteral("Theater"),
                              QStringLiteral("BetreiberID, KonzernID, Betreiberwechseldatum"), fNetz.Theater.back());
  TBetreiberwechselForm form;
  Oeffnen(form);
  EXPECT_EQ(form.BetreiberIDSearchList()->ItemKey(), fNetz.Betreiber) << "the list shows the cinema's operator";
  form.DateTimePicker()->setDate(fHeute.addDays(-3));
  fServices.Answers = {true};
  form.OKButtonWithQuestion();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(TheaterZeile(), Erwartet(fNetz.Betreiber, fNetz.KonzernAlt, fHeute.addDays(-3)));
  EXPECT_EQ(Row(QStringLiteral("Theater"), QStringLiteral("BetreiberID, KonzernID, Betreiberwechseldatum"),
                fNetz.Theater.back()),
            zweites);
  EXPECT_EQ(TWechselNetz::Zeilen(QStringLiteral("SELECT HausChangeUID FROM Haus ORDER BY HausID")), haeuser);
}

// The history keeps the earlier operator; the screen copies of this workstation follow at once,
// those of another workstation with its next sync, and only the moved cinema's screens move.
TEST_F(TBetreiberwechselTest, HistoryAndTheCopiesOfBothWorkstationsFollow)
{
  TVirtualTableData kopien(Session());
  kopien.SetConnection(&Session());
  kopien.Preload(nullptr);
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  TVirtualTableData andereKopien(*andere);
  andereKopien.SetConnection(andere.get());
  andereKopien.Preload(nullptr);
  const auto haeuser = [&](const TnoxGlobals& session) {
    QSqlQuery query = session.VirtualTableContainer->RunVirtual(
        QStringLiteral("SELECT BetreiberID, KonzernID FROM VirtualHaus WHERE HausID IN (%1) ORDER BY HausID")
            .arg(fNetz.Liste(fNetz.Haeuser)));
    QStringList zeilen;
    while (query.next())
      zeilen << query.value(0).toString() + QLatin1Char(',') + query.value(1).toString();
    return zeilen.join(QStringLiteral("; "));
  };
  const QString alt = QStringLiteral("%1,%2").arg(fNetz.Betreiber).arg(fNetz.KonzernAlt);
  const QString neu = QStringLiteral("%1,%2").arg(fNetz.BetreiberNeu).arg(fNetz.KonzernNeu);
  const QString vorher = QStringList{alt, alt, alt, alt}.join(QStringLiteral("; "));
  ASSERT_EQ(haeuser(*andere), vorher);

  TBetreiberwechselForm form;
  Oeffnen(form);
  Waehlen(form, fNetz.BetreiberNeu, fHeute.addDays(-1));
  fServices.Answers = {true};
  form.OKButtonWithQuestion();
  ASSERT_EQ(form.result(), QDialog::Accepted);

  const QString nachher = QStringList{neu, neu, alt, alt}.join(QStringLiteral("; "));
  EXPECT_EQ(haeuser(Session()), nachher);
  EXPECT_EQ(haeuser(*andere), vorher) << "the other workstation has not synced yet";
  andere->VTHaus->Sync(QStringLiteral("Test"), true);
  EXPECT_EQ(haeuser(*andere), nachher);
  EXPECT_EQ(TWechselNetz::Zeilen(QStringLiteral("SELECT Typ, BetreiberID, KonzernID, Betreiberwechseldatum "
                                                "FROM backup.Theater WHERE TheaterID = %1 "
                                                "ORDER BY Zeitstempel, position(Typ IN 'IUD')")
                                     .arg(fNetz.Theater.front())),
            QStringLiteral("I,%1,-; U,%2,%3").arg(alt, neu, fHeute.addDays(-1).toString(Qt::ISODate)));
}

// Opened through ShowMe as the browser does: No closes with Cancel and writes nothing.
TEST_F(TBetreiberwechselTest, NoWritesNothingAndReturnsCancel)
{
  const QString vorher = fNetz.Zustand();
  fServices.Answers = {false};
  TModalDriver driver([&](TBetreiberwechselForm* form) {
    Waehlen(*form, fNetz.BetreiberNeu, fHeute);
    form->OKButtonWithQuestion();
  });
  TBetreiberwechselForm form;
  int id = fNetz.Theater.front();
  EXPECT_FALSE(form.ShowMe(id, bmBearbeitung, QStringLiteral("Wechselkino Nord"), fNetz.Betreiber));
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(fServices.Questions, QStringList{kFrage});
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// Another workstation prints an invoice, or queues a cancellation invoice for the operator, while
// the question is open: the change finds it under lock, rolls back, and only then says why.
TEST_F(TBetreiberwechselTest, RefusalFoundInsideTheTransactionIsShownAfterTheRollback)
{
  const struct
  {
    const char* Name;
    int TageAbHeute;   // of the engagement's first day
    bool Gedruckt;     // its invoice, before the question
    QString Statement; // of the other workstation, on the invoice %1
    QString Text;
    QString Titel;
  } faelle[] = {
      {"Rechnung gedruckt", 2, false, QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = %1"),
       kRechnungenText, kRechnungenTitel},
      {"Stornorechnung", -10, true,
       QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) SELECT EinsatzID, 11, 1 FROM TBDruck "
                      "WHERE TBDruckID = %1"),
       kStornoText, kStornoTitel},
  };
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = fNetz.Einsatz(fHeute.addDays(fall.TageAbHeute));
    const int rechnung = TWechselNetz::Beleg(einsatz, 8, fall.Gedruckt);
    const QString vorher = fNetz.Zustand();
    TBetreiberwechselForm form;
    Oeffnen(form);
    Waehlen(form, fNetz.BetreiberNeu, fHeute);
    noxFormServices().AskYesNo = [&](const QString&, const QString&) {
      andere->Run(fall.Statement.arg(rechnung));
      return true;
    };
    TWarnung warnung(Session());
    form.OKButtonWithQuestion();
    EXPECT_EQ(warnung.Text, fall.Text);
    EXPECT_EQ(warnung.Titel, fall.Titel);
    EXPECT_FALSE(warnung.InTransaktion);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(fNetz.Zustand(), vorher);
    // the next try starts clean: without jobs the engagement blocks nothing
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE EinsatzID = ?"), {einsatz});
  }
}

// Another workstation is printing the invoice of a later engagement: the change waits for it to
// finish, then finds the printed invoice and refuses.
TEST_F(TBetreiberwechselTest, WaitsForAnotherSessionPrintingThenRefuses)
{
  const int einsatz = fNetz.Einsatz(fHeute.addDays(3));
  const int rechnung = TWechselNetz::Beleg(einsatz, 8, false);
  const QString vorher = fNetz.Zustand();
  const TnoxConnectionParams params = fDatabase->Params();
  THoldingSession druck(params, [&](TnoxGlobals& session) {
    // the print path stamps the job, and the invoice state of its engagement follows
    session.Run(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = ?"), {rechnung});
  });

  TBetreiberwechselForm form;
  Oeffnen(form);
  Waehlen(form, fNetz.BetreiberNeu, fHeute);
  fServices.Answers = {true};
  TWarnung warnung(Session());
  form.OKButtonWithQuestion();
  druck.Join();

  EXPECT_TRUE(druck.Waited()) << "the change did not wait for the printing session";
  EXPECT_EQ(fServices.Questions, QStringList{kFrage});
  EXPECT_EQ(warnung.Text, kRechnungenText);
  EXPECT_FALSE(warnung.InTransaktion);
  EXPECT_EQ(form.FRechnungenCount, 1);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// A failure at the last step (the screens) undoes the cinema, its chain copy, the change numbers
// and the history; the user reads the translated error and the dialog stays open.
TEST_F(TBetreiberwechselTest, FailureInsideTheTransactionLeavesEverythingUntouched)
{
  TWechselNetz::HaeuserSperren();
  const QString vorher = fNetz.Zustand();
  TBetreiberwechselForm form;
  Oeffnen(form);
  Waehlen(form, fNetz.BetreiberNeu, fHeute);
  bool inTransaktion = true;
  fServices.Answers = {true};
  const auto aufzeichnen = noxFormServices().ShowDatabaseError;
  noxFormServices().ShowDatabaseError = [&](const QString& prefix, const std::exception& error) {
    inTransaktion = Session().InTransaction();
    aufzeichnen(prefix, error);
  };
  form.OKButtonWithQuestion();
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_THAT(fServices.Errors.front().toStdString(), ::testing::HasSubstr("Haus gesperrt"));
  EXPECT_FALSE(inTransaktion);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// The picker ends at the server's date; a later date that reaches OK all the same is refused with
// a message, before anything is asked or written.
TEST_F(TBetreiberwechselTest, DateAfterTodayIsRefused)
{
  const QString vorher = fNetz.Zustand();
  TBetreiberwechselForm form;
  Oeffnen(form);
  EXPECT_EQ(form.DateTimePicker()->date(), fHeute);
  EXPECT_EQ(form.DateTimePicker()->maximumDate(), fHeute);
  Waehlen(form, fNetz.BetreiberNeu, fHeute.addDays(1));
  EXPECT_EQ(form.DateTimePicker()->date(), fHeute) << "the picker takes no later date";

  form.DateTimePicker()->setMaximumDate(fHeute.addDays(30));
  form.DateTimePicker()->setDate(fHeute.addDays(1));
  fServices.Answers = {true};
  form.OKButtonWithQuestion();
  EXPECT_EQ(fServices.Messages,
            QStringList{QStringLiteral("Fehler beim Überprüfen!\n\nDatum: Der Betreiberwechsel darf nicht nach dem %1 "
                                       "liegen.")
                            .arg(fHeute.toString(QStringLiteral("dd.MM.yyyy")))});
  EXPECT_TRUE(fServices.Questions.isEmpty());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// What a person sees: the title with the cinema, the operator list at rest and while searching, the
// date.
TEST_F(TBetreiberwechselTest, DialogShowsWhole)
{
  TBetreiberwechselForm form;
  Oeffnen(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Betreiberwechsel bearbeiten"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: Betreiberwechsel (Wechselkino Nord)"));
  form.resize(form.minimumSizeHint().expandedTo(form.minimumSize()));
  TPictures pictures;
  const QImage ruhe = pictures.Take(form, QStringLiteral("wechsel-betreiberwechsel.png"));
  KeepScreenshot(ruhe, QStringLiteral("wechsel-betreiberwechsel.png"));
  for (QWidget* part :
       {static_cast<QWidget*>(form.BetreiberIDSearchList()), static_cast<QWidget*>(form.DateTimePicker()),
        static_cast<QWidget*>(Control<QLabel>(form, QStringLiteral("BetreiberLabel"))),
        static_cast<QWidget*>(Control<QLabel>(form, QStringLiteral("DatumLabel")))}) {
    ExpectSeen(part, ruhe);
    ExpectSizeHintFits(part);
  }
  form.BetreiberIDSearchList()->SetSearching(true);
  const QImage suche = pictures.Take(form, QStringLiteral("wechsel-betreiberwechsel-suche.png"));
  KeepScreenshot(suche, QStringLiteral("wechsel-betreiberwechsel-suche.png"));
  ExpectSeen(form.BetreiberIDSearchList()->List(), suche);
}

} // namespace
