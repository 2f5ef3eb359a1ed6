// The dispo book window on the demo film 360 ("Lichter über der Elbe", bookings 3601-3606 over six
// play weeks, this play week the third): the program module's entry with the engagement window's
// film and play date, the key window's entry for one booking, the conditions of the two modes, the
// defaults file, zoom, double-click details and the popup.

#include "engagements/DispoBuchUnit.h"
#include "engagements/DispoBuchZeichnungUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_DispoBuchForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <memory>

namespace {

class TDispoBuchTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fRecorder = std::make_unique<TFormServicesRecorder>();
    DispoBuchServices() = TDispoBuchServices();
    // the one dispo book, which in the program the program module keeps
    DispoBuchServices().FensterZeigen = [this] {
      TDispoBuchForm* form = Fenster();
      form->show();
      return form;
    };
    QFile::remove(TDispoBuchForm::DefaultsFilename());
    Woche3 = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche()::timestamp")).date();
    Jahr = ExecSQLInt(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE TBNr = 3601 AND FilmID = 360 AND TBWoche = 1"));
  }
  void TearDown() override
  {
    delete fForm.data();
    QFile::remove(TDispoBuchForm::DefaultsFilename());
    DispoBuchServices() = TDispoBuchServices();
    fRecorder.reset();
    TDatabaseTest::TearDown();
  }

  TDispoBuchForm* Fenster()
  {
    if (!fForm)
      fForm = new TDispoBuchForm();
    return fForm;
  }

  // The defaults file the window reads at creation.
  static void Defaults(const TDispoDefaults& werte)
  {
    QDir().mkpath(QFileInfo(TDispoBuchForm::DefaultsFilename()).absolutePath());
    ASSERT_TRUE(SaveDispoDefaults(TDispoBuchForm::DefaultsFilename(), werte));
  }
  static TDispoDefaults AlleBezirke(int vorher, int nachher)
  {
    return {{QStringLiteral("DispoBuchBezirk"), QStringLiteral("0")},
            {QStringLiteral("DispoBuchBearbeiter"), QStringLiteral("0")},
            {QStringLiteral("DispoBuchFassung"), QStringLiteral("0")},
            {QStringLiteral("DispoBuchWochenVorher"), QString::number(vorher)},
            {QStringLiteral("DispoBuchWochenNachher"), QString::number(nachher)}};
  }

  // The program module's entry with the engagement window on film 360 and an engagement of week 5:
  // the play-week picker preselects two weeks before it, so week 3 becomes the reference week.
  TDispoBuchForm* AusModul(int filmID = 360)
  {
    DispoBuchServices().AktuellerFilm = [filmID] { return filmID; };
    DispoBuchServices().AktuellesSpieldatum = [this] { return Woche3.addDays(14); };
    TDispoBuchForm* form = Fenster();
    form->resize(1200, 560);
    DispoBuchModulOeffnen(form);
    return form;
  }

  static QList<QStringList> Zeilen(const TDispoBuchForm* form)
  {
    QList<QStringList> rows;
    for (const TDispoZeile& z : form->Zeilen()) {
      QStringList row;
      for (const Einsatz& e : z)
        row << QStringLiteral("%1/%2").arg(e.TBNr).arg(e.TBWoche);
      rows << row;
    }
    return rows;
  }

  std::unique_ptr<TFormServicesRecorder> fRecorder;
  QPointer<TDispoBuchForm> fForm;
  QDate Woche3;
  int Jahr = 0;
};

TEST_F(TDispoBuchTest, ModuleEntryShowsTheFilmsCopyRows)
{
  Defaults(AlleBezirke(2, 3));
  TDispoBuchForm* form = AusModul();
  EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
  // Nord first (Hansa: the big hall, then the studio), then Ost: the Alexanderplatz print travels
  // on to Leipzig, the Ku'damm keeps one for the run, the cinema change's Leipzig weeks, 3D last
  EXPECT_EQ(Zeilen(form), (QList<QStringList>{{"3605/1", "3605/2", "3605/3"},
                                              {"3606/1", "3606/2"},
                                              {"3604/1", "3604/2", "3604/3", "3603/1", "3603/2", "3603/3"},
                                              {"3601/1", "3601/2", "3601/3", "3601/4", "3601/5", "3601/6"},
                                              {"3606/3", "3606/4"},
                                              {"3602/1", "3602/2", "3602/3"}}));
  EXPECT_EQ(form->Formular()->SpielwocheSelectionFrame->NormDate(), Woche3);
  EXPECT_EQ(form->Parameter.Tageoffset, Woche3.addDays(-14));
  EXPECT_EQ(form->Parameter.AnzahlDispoTage, 42);
  const TDispoZeichnung* z = form->Zeichnung();
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->Body.width(), 20 * 42 + 50);
  EXPECT_EQ(z->Body.height(), 6 * 20 + 45);
  // legends: the two versions; no row of version 0
  EXPECT_EQ(form->Formular()->FassungLegendeGroupBox->findChildren<QLabel*>().size(), 4);
  EXPECT_TRUE(form->Formular()->BezirkLegendeGroupBox->findChildren<QLabel*>().isEmpty());
  form->show();
  KeepScreenshot(*form, QStringLiteral("dispo-modul.png"));
}

TEST_F(TDispoBuchTest, OnlyEngagementsWhollyInsideTheWindow)
{
  Defaults(AlleBezirke(1, 1)); // weeks 2 to 4
  TDispoBuchForm* form = AusModul();
  QStringList tbnr;
  for (const TDispoZeile& z : form->Zeilen())
    for (const Einsatz& e : z) {
      EXPECT_GE(e.TerminVon, Woche3.addDays(-7));
      EXPECT_LT(e.TerminBis, Woche3.addDays(14));
      tbnr << QString::number(e.TBNr);
    }
  EXPECT_EQ(tbnr.count(QStringLiteral("3601")), 3);
  EXPECT_EQ(tbnr.count(QStringLiteral("3603")), 1);
}

TEST_F(TDispoBuchTest, ListConditions)
{
  // nothing selected in the district, version and editor lists (no defaults file, key -1): no
  // condition, the film's rows of the weeks shown as with every list on "<ohne Auswahl>"
  TDispoBuchForm* form = AusModul();
  EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form->Formular()->BezirkComboBox->ItemKey(), -1);
  const QList<QStringList> ohneAuswahl = Zeilen(form);
  EXPECT_FALSE(ohneAuswahl.isEmpty());
  delete form;
  Defaults(AlleBezirke(1, 2)); // the weeks a window without defaults shows
  form = AusModul();
  EXPECT_EQ(Zeilen(form), ohneAuswahl);
  delete form;

  // district Nord, version 0 (no condition): the two Hansa bookings only
  fRecorder->Messages.clear();
  TDispoDefaults nord = AlleBezirke(2, 3);
  nord.insert(QStringLiteral("DispoBuchBezirk"), QStringLiteral("1"));
  Defaults(nord);
  form = AusModul();
  EXPECT_TRUE(fRecorder->Messages.isEmpty());
  EXPECT_EQ(form->Zeilen().size(), 2);
  delete form;

  // no film
  fRecorder->Messages.clear();
  form = AusModul(0);
  EXPECT_EQ(fRecorder->Messages, QStringList{QStringLiteral("Bitte Film auswählen")});
}

TEST_F(TDispoBuchTest, KeyWindowEntryShowsTheBookingAroundItsWeek)
{
  // a version saved in the defaults does not narrow the booking
  TDispoDefaults defaults = AlleBezirke(1, 1);
  defaults.insert(QStringLiteral("DispoBuchFassung"), QStringLiteral("2"));
  defaults.insert(QStringLiteral("DispoBuchBezirk"), QStringLiteral("-1"));
  Defaults(defaults);
  ShowDispoBuchFuerEinsatz(Woche3, QStringLiteral("3601,,%1").arg(Jahr));
  TDispoBuchForm* form = fForm.data();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form->FilterModus(), dfmTBNummer);
  EXPECT_EQ(form->Formular()->TBNrEdit->text(), QStringLiteral("3601,,%1").arg(Jahr));
  EXPECT_EQ(form->Formular()->WochenVorherSpinBox->value(), 2);
  EXPECT_EQ(form->Formular()->WochenNachherSpinBox->value(), 3);
  EXPECT_EQ(form->Parameter.Tageoffset, Woche3.addDays(-14));
  EXPECT_EQ(Zeilen(form), (QList<QStringList>{{"3601/1", "3601/2", "3601/3", "3601/4", "3601/5", "3601/6"}}));
  EXPECT_EQ(form->Formular()->FilmComboBox->ItemKey(), 360);
  EXPECT_FALSE(form->Formular()->FilmComboBox->isEnabled());
  EXPECT_TRUE(form->Formular()->TBNrEdit->isEnabled());
  EXPECT_TRUE(form->Formular()->SpielwocheSelectionFrame->isEnabled());
  EXPECT_EQ(form->Formular()->FassungLegendeGroupBox->findChildren<QLabel*>().size(), 2);
  KeepScreenshot(*form, QStringLiteral("dispo-tbnummer.png"));

  // a booking that changes cinema: both cinemas' weeks, in two rows
  ShowDispoBuchFuerEinsatz(Woche3, QStringLiteral("3606,,%1").arg(Jahr));
  EXPECT_EQ(fForm.data(), form);
  EXPECT_EQ(Zeilen(form), (QList<QStringList>{{"3606/1", "3606/2"}, {"3606/3", "3606/4"}}));
  EXPECT_EQ(form->Formular()->WochenVorherSpinBox->value(), 2);
  EXPECT_EQ(form->Formular()->WochenNachherSpinBox->value(), 1);
}

TEST_F(TDispoBuchTest, DoubleClickShowsDetailsAndCopiesTheBookingNumber)
{
  Defaults(AlleBezirke(2, 3));
  TDispoBuchForm* form = AusModul();
  ASSERT_EQ(form->Zeilen().size(), 6);
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  // row 4 (copy 4: Ku'damm), day 15 = the Friday of week 3
  form->BodyDoubleClick(25 + 20 * 15 + 5, 20 + 20 * 3 + 10);
  const QString erwartet =
      QStringLiteral("Kopie: 4: Berlin Kinowelt am Ku'damm Saal 1\nTB: 3601-3-%1\nSpieldatum: %2 - %3\n"
                     "Notiz: ")
          .arg(Jahr)
          .arg(Woche3.toString(QStringLiteral("dd.MM.yyyy")), Woche3.addDays(6).toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(form->Formular()->DetailMemo->toPlainText(), erwartet);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3601-3-%1").arg(Jahr));

  // copy 1 (Hansa, 3605) has no engagement in week 3: the box empties, the clipboard stays
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  form->BodyDoubleClick(25 + 20 * 15 + 5, 20 + 10);
  EXPECT_TRUE(form->Formular()->DetailMemo->toPlainText().isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
  // the missing week is bridged by a grey connector
  EXPECT_EQ(form->Zeichnung()->Body.pixelColor(25 + 20 * 15 + 5, 20 + 18), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(TDispoBuchTest, ZoomRedrawsWithoutLosingTheLegendAndTheCapWarns)
{
  Defaults(AlleBezirke(2, 3));
  TDispoBuchForm* form = AusModul();
  const int legende = static_cast<int>(form->Formular()->FassungLegendeGroupBox->findChildren<QLabel*>().size());
  form->Formular()->HorizontalZoomBar->setValue(10);
  EXPECT_EQ(form->Formular()->ZellbreiteEdit->text(), QStringLiteral("10"));
  EXPECT_EQ(form->Zeichnung()->Body.width(), 10 * 42 + 50);
  form->Formular()->VertikalZoomBar->setValue(40);
  EXPECT_EQ(form->Zeichnung()->Body.height(), 6 * 40 + 45);
  EXPECT_EQ(form->Zeichnung()->Schriftgroesse, 12);
  EXPECT_EQ(form->Formular()->FassungLegendeGroupBox->findChildren<QLabel*>().size(), legende);
  EXPECT_EQ(form->Zeilen().size(), 6);

  // a new display clears the drawn book first: the legend is rebuilt, not stacked
  form->Formular()->ZellhoeheEdit->setText(QStringLiteral("1000"));
  form->Button1Click();
  EXPECT_EQ(form->Formular()->FassungLegendeGroupBox->findChildren<QLabel*>().size(), legende);
  EXPECT_EQ(fRecorder->Messages, QStringList{kDispoZuGross});
  EXPECT_EQ(form->Formular()->ZellhoeheEdit->text(), QString::number((5000 - 45) / 6));
  EXPECT_LE(form->Zeichnung()->Body.height(), 5000);
}

TEST_F(TDispoBuchTest, DefaultsAreWrittenAtCloseAndReadAtCreation)
{
  TDispoBuchForm* form = AusModul();
  form->Formular()->WochenVorherSpinBox->setValue(4);
  form->Formular()->WochenNachherSpinBox->setValue(150); // beyond the range: the bound
  form->Formular()->FilterModusComboBox->setCurrentIndex(dfmFilterung);
  form->Formular()->FassungComboBox->SetItemKey(2);
  delete form;
  const TDispoDefaults gespeichert = LoadDispoDefaults(TDispoBuchForm::DefaultsFilename());
  EXPECT_EQ(gespeichert.value(QStringLiteral("DispoBuchWochenVorher")), QStringLiteral("4"));
  EXPECT_EQ(gespeichert.value(QStringLiteral("DispoBuchWochenNachher")), QStringLiteral("100"));
  EXPECT_EQ(gespeichert.value(QStringLiteral("DispoBuchBezirk")), QStringLiteral("-1"));
  EXPECT_EQ(gespeichert.value(QStringLiteral("DispoBuchFassung")), QStringLiteral("2"));
  EXPECT_EQ(gespeichert.value(QStringLiteral("DispoBuchTageseinheitBreite")), QStringLiteral("20"));

  form = AusModul();
  EXPECT_EQ(form->Formular()->WochenVorherSpinBox->value(), 4);
  EXPECT_EQ(form->Formular()->FassungComboBox->ItemKey(), 2);
  EXPECT_EQ(form->FassungID(), 2);
  EXPECT_EQ(form->BezirkID(), -1);
}

TEST_F(TDispoBuchTest, ModesAndPopup)
{
  TDispoBuchForm* form = Fenster();
  Ui::DispoBuchForm* ui = form->Formular();
  form->SetFilterModus(dfmTBNummer);
  EXPECT_FALSE(ui->FilterdetailsGroupBox->isEnabled());
  EXPECT_TRUE(ui->TBNrEdit->isEnabled());
  EXPECT_EQ(ui->FilterModusComboBox->currentText(), QStringLiteral("TB-Nummer"));
  ui->FilterModusComboBox->setCurrentIndex(0);
  EXPECT_EQ(form->FilterModus(), dfmFilterung);
  EXPECT_TRUE(ui->FilmComboBox->isEnabled());
  EXPECT_FALSE(ui->TBNrEdit->isEnabled());
  // the version list starts with its own "no choice" of key 0; the others have none
  EXPECT_EQ(ui->FassungComboBox->itemText(0), QStringLiteral("<ohne Auswahl>"));
  EXPECT_EQ(ui->FassungComboBox->itemData(0).toInt(), 0);

  QStringList texte;
  for (QAction* a : form->PopupMenu()->actions())
    texte << a->text();
  EXPECT_EQ(texte, (QStringList{QStringLiteral("Module"), QString(), QStringLiteral("Pöstlis an/aus")}));
  int umgeschaltet = 0;
  noxFormServices().ToggleInfoPanels = [&umgeschaltet] { ++umgeschaltet; };
  form->PoestlisActionExecute();
  EXPECT_EQ(umgeschaltet, 1);
}

} // namespace
