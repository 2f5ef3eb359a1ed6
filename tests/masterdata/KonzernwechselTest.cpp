// The change of chain: the operator moves with its cinemas and screens, the history keeps the
// earlier chain, the copies of this and other workstations follow; a failure leaves everything as
// it was, and a concurrent edit of the operator is never overwritten silently.

#include "masterdata/KonzernwechselUnit.h"

#include "ReferenzEditorTestSupport.h"
#include "WechselTestSupport.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gmock/gmock.h>

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kFrage = QStringLiteral("Konzernwechsel: Wollen Sie den Konzern wirklich wechseln?");
const QString kKonflikt = QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen Anwender geändert. "
                                         "Bitte versuchen Sie es noch einmal.");

class TKonzernwechselTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fNetz = TWechselNetz::Anlegen();
  }

  // Opened as the network browser opens it: the operator's key and name, no second key.
  void Oeffnen(TKonzernwechselForm& form)
  {
    form.PrepareShow(fNetz.Betreiber, bmBearbeitung, QStringLiteral("Wechselbetrieb GmbH"), -1);
    form.show();
    QApplication::processEvents();
  }

  // The chain of the operator and of each of its cinemas, as the copy `table` of `session` holds
  // them now, without syncing first.
  static QString KopieKonzerne(const TnoxGlobals& session, const QString& table, const QString& key, const QString& ids)
  {
    QSqlQuery query = session.VirtualTableContainer->RunVirtual(
        QStringLiteral("SELECT KonzernID FROM %1 WHERE %2 IN (%3) ORDER BY %2").arg(table, key, ids));
    QStringList werte;
    while (query.next())
      werte << query.value(0).toString();
    return werte.join(QLatin1Char(','));
  }

  QString Erwartet(int konzern, size_t anzahl) const
  {
    QStringList werte;
    for (size_t i = 0; i < anzahl; ++i)
      werte << QString::number(konzern);
    return werte.join(QLatin1Char(','));
  }

  TFormServicesRecorder fServices;
  TWechselNetz fNetz;
};

// Through ShowMe as the browser calls it: the cinemas take the new chain, the screens are stamped,
// the history holds the earlier chain of the operator and one row per moved cinema, and ShowMe
// hands back the chain's key.
TEST_F(TKonzernwechselTest, OperatorMovesWithCinemasScreensAndHistory)
{
  const QString haeuserVorher =
      TWechselNetz::Zeilen(QStringLiteral("SELECT HausChangeUID FROM Haus WHERE HausID IN (%1) ORDER BY HausID")
                               .arg(fNetz.Liste(fNetz.Haeuser)));
  const QDate heute = GetServerDate();
  fServices.Answers = {true};
  QDate gezeigt;
  bool nurLesen = false;
  QString titel;
  TModalDriver driver([&](TKonzernwechselForm* form) {
    gezeigt = form->DateTimePicker()->date();
    nurLesen = form->DateTimePicker()->isReadOnly();
    titel = form->TitelLabel()->text();
    EXPECT_EQ(form->KonzernIDSearchList()->ItemKey(), fNetz.KonzernAlt) << "the list shows the operator's chain";
    form->KonzernIDSearchList()->SetItemKey(fNetz.KonzernNeu);
    form->OKButtonWithQuestion();
  });
  TKonzernwechselForm form;
  int id = fNetz.Betreiber;
  EXPECT_TRUE(form.ShowMe(id, bmBearbeitung, QStringLiteral("Wechselbetrieb GmbH"), -1));
  EXPECT_EQ(id, fNetz.KonzernNeu);
  EXPECT_EQ(gezeigt, heute);
  EXPECT_TRUE(nurLesen);
  EXPECT_EQ(titel, QStringLiteral("Bearb.: Konzernwechsel (Wechselbetrieb GmbH)"));
  EXPECT_EQ(fServices.Questions, QStringList{kFrage});

  EXPECT_EQ(fNetz.Lage(),
            QStringLiteral("Betreiber %1 | Theater %2,%1,-; %2,%1,-").arg(fNetz.KonzernNeu).arg(fNetz.Betreiber));
  const QString haeuserNachher =
      TWechselNetz::Zeilen(QStringLiteral("SELECT HausChangeUID FROM Haus WHERE HausID IN (%1) ORDER BY HausID")
                               .arg(fNetz.Liste(fNetz.Haeuser)));
  const QStringList vorher = haeuserVorher.split(QStringLiteral("; "));
  const QStringList nachher = haeuserNachher.split(QStringLiteral("; "));
  ASSERT_EQ(nachher.size(), vorher.size());
  for (qsizetype i = 0; i < vorher.size(); ++i)
    EXPECT_GT(nachher[i].toLongLong(), vorher[i].toLongLong()) << "screen " << i << " not stamped";

  EXPECT_EQ(TWechselNetz::Zeilen(QStringLiteral("SELECT Typ, KonzernID FROM backup.Betreiber WHERE BetreiberID = %1 "
                                                "ORDER BY Zeitstempel, position(Typ IN 'IUD')")
                                     .arg(fNetz.Betreiber)),
            QStringLiteral("I,%1; U,%2").arg(fNetz.KonzernAlt).arg(fNetz.KonzernNeu));
  for (int theater : fNetz.Theater)
    EXPECT_EQ(TWechselNetz::Zeilen(QStringLiteral("SELECT Typ, KonzernID FROM backup.Theater WHERE TheaterID = %1 "
                                                  "ORDER BY Zeitstempel, position(Typ IN 'IUD')")
                                       .arg(theater)),
              QStringLiteral("I,%1; U,%2").arg(fNetz.KonzernAlt).arg(fNetz.KonzernNeu))
        << "cinema " << theater;
  EXPECT_FALSE(Session().InTransaction());
}

// No closes with Cancel and writes nothing.
TEST_F(TKonzernwechselTest, NoWritesNothingAndReturnsCancel)
{
  const QString vorher = fNetz.Zustand();
  fServices.Answers = {false};
  TModalDriver driver([&](TKonzernwechselForm* form) {
    form->KonzernIDSearchList()->SetItemKey(fNetz.KonzernNeu);
    form->OKButtonWithQuestion();
  });
  TKonzernwechselForm form;
  int id = fNetz.Betreiber;
  EXPECT_FALSE(form.ShowMe(id, bmBearbeitung, QStringLiteral("Wechselbetrieb GmbH"), -1));
  EXPECT_EQ(id, fNetz.Betreiber);
  EXPECT_EQ(fServices.Questions, QStringList{kFrage});
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// A failure at the last step (the screens) undoes operator, cinemas, change numbers and history;
// the translated error comes after the rollback and the dialog closes with Cancel.
TEST_F(TKonzernwechselTest, FailureInsideTheTransactionLeavesEverythingUntouched)
{
  TWechselNetz::HaeuserSperren();
  const QString vorher = fNetz.Zustand();
  TKonzernwechselForm form;
  Oeffnen(form);
  form.KonzernIDSearchList()->SetItemKey(fNetz.KonzernNeu);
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
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// The copies of this workstation follow at once; those of another workstation with its next sync,
// screens included.
TEST_F(TKonzernwechselTest, CopiesOfBothWorkstationsFollow)
{
  TVirtualTableData kopien(Session());
  kopien.SetConnection(&Session());
  kopien.Preload(nullptr);
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  TVirtualTableData andereKopien(*andere);
  andereKopien.SetConnection(andere.get());
  andereKopien.Preload(nullptr);
  const QString theater = fNetz.Liste(fNetz.Theater);
  const QString haeuser = fNetz.Liste(fNetz.Haeuser);
  ASSERT_EQ(KopieKonzerne(*andere, QStringLiteral("VirtualHaus"), QStringLiteral("HausID"), haeuser),
            Erwartet(fNetz.KonzernAlt, fNetz.Haeuser.size()));

  TKonzernwechselForm form;
  Oeffnen(form);
  form.KonzernIDSearchList()->SetItemKey(fNetz.KonzernNeu);
  fServices.Answers = {true};
  form.OKButtonWithQuestion();
  ASSERT_EQ(form.result(), QDialog::Accepted);

  EXPECT_EQ(KopieKonzerne(Session(), QStringLiteral("VirtualHaus"), QStringLiteral("HausID"), haeuser),
            Erwartet(fNetz.KonzernNeu, fNetz.Haeuser.size()));
  EXPECT_EQ(KopieKonzerne(Session(), QStringLiteral("VirtualTheater"), QStringLiteral("TheaterID"), theater),
            Erwartet(fNetz.KonzernNeu, fNetz.Theater.size()));
  EXPECT_EQ(KopieKonzerne(Session(), QStringLiteral("VirtualBetreiber"), QStringLiteral("BetreiberID"),
                          QString::number(fNetz.Betreiber)),
            QString::number(fNetz.KonzernNeu));

  andere->VTHaus->Sync(QStringLiteral("Test"), true);
  EXPECT_EQ(KopieKonzerne(*andere, QStringLiteral("VirtualHaus"), QStringLiteral("HausID"), haeuser),
            Erwartet(fNetz.KonzernNeu, fNetz.Haeuser.size()));
  EXPECT_EQ(KopieKonzerne(*andere, QStringLiteral("VirtualTheater"), QStringLiteral("TheaterID"), theater),
            Erwartet(fNetz.KonzernNeu, fNetz.Theater.size()));
}

// A stand-in for the operator's editor: its name and its chain, saved through the edit dialog's
// frame.
class TBetreiberEditor : public TnoxDatenBasisForm
{
public:
  TBetreiberEditor()
  {
    auto* layout = new QVBoxLayout(ContentPanel());
    Name = new TnoxEdit(ContentPanel());
    Name->setObjectName(QStringLiteral("BetreiberEdit"));
    Konzern = new TnoxSearchList(ContentPanel());
    Konzern->setObjectName(QStringLiteral("KonzernIDSearchList"));
    Konzern->SetListSQL(QStringLiteral("SELECT * FROM qryKonzernListe"));
    layout->addWidget(Name);
    layout->addWidget(Konzern);
    QuerySQL = QStringLiteral("SELECT * FROM Betreiber WHERE BetreiberID = :ID");
    ModifySQL = QStringLiteral(
        "UPDATE Betreiber SET Betreiber = :Betreiber, KonzernID = :KonzernID WHERE BetreiberID = :Old_BetreiberID");
    SetTablename(QStringLiteral("Betreiber"));
    InitBasisForm();
  }
  TnoxEdit* Name;
  TnoxSearchList* Konzern;
};

// Two workstations at the same operator: whoever saves second reads the conflict message and
// writes nothing, in either order.
TEST_F(TKonzernwechselTest, ConcurrentEditOfTheOperatorIsNeverOverwritten)
{
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  const QString betreiber = QStringLiteral("Betreiber, KonzernID");

  // the other workstation's editor is open while this one changes the chain
  {
    TBetreiberEditor editor;
    {
      TUseSession use(*andere);
      editor.PrepareShow(fNetz.Betreiber, bmBearbeitung, QString(), -1);
      editor.show();
      QApplication::processEvents();
      editor.Name->setText(QStringLiteral("Wechselbetrieb AG"));
    }
    TKonzernwechselForm form;
    Oeffnen(form);
    form.KonzernIDSearchList()->SetItemKey(fNetz.KonzernNeu);
    fServices.Answers = {true};
    form.OKButtonWithQuestion();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    {
      TUseSession use(*andere);
      editor.OKButtonClick();
    }
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(fServices.Messages, QStringList{kKonflikt});
    EXPECT_EQ(Row(QStringLiteral("Betreiber"), betreiber, fNetz.Betreiber),
              QStringLiteral("Wechselbetrieb GmbH|%1").arg(fNetz.KonzernNeu));
  }

  // the other workstation saves the operator's chain while this dialog is open
  fServices.Messages.clear();
  TKonzernwechselForm form;
  Oeffnen(form);
  form.KonzernIDSearchList()->SetItemKey(fNetz.KonzernAlt);
  andere->Run(QStringLiteral("UPDATE Betreiber SET KonzernID = 0 WHERE BetreiberID = ?"), {fNetz.Betreiber});
  const QString vorher = fNetz.Zustand();
  fServices.Answers = {true};
  form.OKButtonWithQuestion();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(fServices.Messages, QStringList{kKonflikt});
  EXPECT_EQ(fNetz.Zustand(), vorher);
}

// What a person sees: the title with the operator, the chain list, the date shown only.
TEST_F(TKonzernwechselTest, DialogShowsWhole)
{
  TKonzernwechselForm form;
  Oeffnen(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Konzernwechsel bearbeiten"));
  form.resize(form.minimumSizeHint().expandedTo(form.minimumSize()));
  TPictures pictures;
  const QImage bild = pictures.Take(form, QStringLiteral("wechsel-konzernwechsel.png"));
  KeepScreenshot(bild, QStringLiteral("wechsel-konzernwechsel.png"));
  for (QWidget* part : {static_cast<QWidget*>(form.KonzernIDSearchList()), static_cast<QWidget*>(form.DateTimePicker()),
                        static_cast<QWidget*>(Control<QLabel>(form, QStringLiteral("KonzernLabel"))),
                        static_cast<QWidget*>(Control<QLabel>(form, QStringLiteral("DatumLabel")))}) {
    ExpectSeen(part, bild);
    ExpectSizeHintFits(part);
  }
}

} // namespace
