// Captions a user must read whole, in the list windows and the box-office window as the main window
// of 1280x800 shows them, with the program's font and with a desktop font two points larger: every
// column caption of every list on every page of the window; in the box-office window, on the demo
// data of the last play week, also its labels (the day headers among them) and the marker of a
// closed series in its list.

#include "StartedProgramTest.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "settlement/BoxofficeFilterUnit.h"
#include "settlement/BoxofficeFormUnit.h"
#include "support/CaptionCheck.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QListView>
#include <QtWidgets/QTabWidget>

namespace {

// The windows with lists the main window opens without asking first.
const char* const kListenFenster[] = {
    "EinsatzModulAction",         "FilmModulAction",       "OrtModulAction",
    "KonzernModulAction",         "BetreiberModulAction",  "TheaterModulAction",
    "KontaktModulAction",         "StammdatenModulAction", "FibuModulAction",
    "ZahlungseingangModulAction", "RechnungModulAction",   "eTransferModulAction",
    "ReklameversandModulAction",  "ProtokollModulAction",  "DispobuchmodulAction",
    "BoxofficeModuleAction",
};

class TBeschriftungenTest : public TStartedProgramTest, public ::testing::WithParamInterface<int>
{
protected:
  void TearDown() override
  {
    TStartedProgramTest::TearDown();
    QApplication::setFont(fSchrift);
  }

  // The program started anew with the application font `punkte` larger than the program's.
  bool StartMitSchrift(int punkte)
  {
    QFont schrift = fSchrift;
    schrift.setPointSizeF(fSchrift.pointSizeF() + punkte);
    QApplication::setFont(schrift);
    if (!Start())
      return false;
    Form().showNormal();
    Form().setGeometry(QRect(0, 0, 1280, 800));
    QApplication::processEvents();
    return true;
  }

  // The box-office window filtered to the last play week of the demo data, on the closed series.
  void BoxofficeFuellen(TBoxofficeForm& fenster)
  {
    const QDate woche = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche() - 7")).date();
    TModalDriver filter([&woche](TBoxofficeFilterForm* dialog) {
      auto* picker = dialog->findChild<TSpielwocheSelectionFrame*>(QStringLiteral("SpielwocheSelectionFrame"));
      ASSERT_NE(picker, nullptr);
      picker->SetInitialDate(woche);
      picker->SetStartOffset(1);
      dialog->OKButtonClick();
    });
    fenster.FilterAction->trigger();
    ASSERT_TRUE(filter.Shown());
    const int abgeschlossen =
        ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 8102 AND SW = ?"), {woche});
    fenster.SetCurrentRow(fenster.Liste().RowOfID(abgeschlossen));
    ASSERT_EQ(fenster.EinsatzID(), abgeschlossen);
    ASSERT_EQ(BoxofficeMarkerText(fenster.AktuelleZeile()), QStringLiteral("ABGESCHLOSSEN"));
    QApplication::processEvents();
  }

  // The markers of the list's rows that do not fit their field, and the day columns when the list
  // is narrower than they.
  static QStringList AbgeschnitteneMarker(TBoxofficeForm& fenster)
  {
    QStringList funde;
    const int tage = fenster.Delegate().PanelLeft() + 7 * fenster.Delegate().TagBreite();
    if (fenster.Grid()->viewport()->width() < tage)
      funde.append(QStringLiteral("Tagesspalten: %1 px für %2 px").arg(fenster.Grid()->viewport()->width()).arg(tage));
    const QFontMetrics schrift(fenster.Grid()->font());
    for (int row = 0; row < fenster.Liste().Count(); ++row) {
      const QString marker = BoxofficeMarkerText(fenster.Liste().Zeile(row));
      const QRect zeile = fenster.Grid()->visualRect(fenster.Grid()->model()->index(row, 0)).adjusted(1, 1, -1, -1);
      if (!marker.isEmpty() && schrift.horizontalAdvance(marker) > fenster.Delegate().MarkerFeld(zeile).width())
        funde.append(QStringLiteral("Marker \"%1\": %2 px für %3 px Text")
                         .arg(marker)
                         .arg(fenster.Delegate().MarkerFeld(zeile).width())
                         .arg(schrift.horizontalAdvance(marker)));
    }
    return funde;
  }

  // What is cut in the window, page by page of its tabs.
  static QStringList Abgeschnitten(QWidget& fenster, bool mitLabels)
  {
    QStringList funde = CutColumnCaptionsIn(fenster);
    if (mitLabels)
      funde += CutLabelsIn(fenster);
    for (QTabWidget* seiten : fenster.findChildren<QTabWidget*>()) {
      const int vorher = seiten->currentIndex();
      for (int seite = 0; seite < seiten->count(); ++seite) {
        if (seite == vorher || !seiten->isTabEnabled(seite) || !seiten->isTabVisible(seite))
          continue;
        seiten->setCurrentIndex(seite);
        QApplication::processEvents();
        for (const QString& fund : CutColumnCaptionsIn(fenster))
          funde.append(seiten->tabText(seite) + QStringLiteral(": ") + fund);
      }
      seiten->setCurrentIndex(vorher);
    }
    return funde;
  }

  const QFont fSchrift = QApplication::font();
};

// The program's font, and a desktop font two points larger.
INSTANTIATE_TEST_SUITE_P(Schriften, TBeschriftungenTest, ::testing::Values(0, 2));

TEST_P(TBeschriftungenTest, ListCaptionsAndTheBoxofficeWindowStandWhole)
{
  const int punkte = GetParam();
  ASSERT_TRUE(StartMitSchrift(punkte));
  for (const char* aktion : kListenFenster) {
    const QString name = QString::fromLatin1(aktion);
    SCOPED_TRACE(aktion);
    Program().Execute(name);
    QApplication::processEvents();
    QPointer<QWidget> fenster = Program().Window(name);
    ASSERT_NE(fenster, nullptr);
    QStringList funde;
    if (auto* boxoffice = qobject_cast<TBoxofficeForm*>(fenster)) {
      BoxofficeFuellen(*boxoffice);
      funde = Abgeschnitten(*boxoffice, true) + AbgeschnitteneMarker(*boxoffice);
      KeepScreenshot(Form(), QStringLiteral("beschriftungen-boxoffice-%1.png").arg(punkte));
    } else {
      funde = Abgeschnitten(*fenster, false);
      if (name == QStringLiteral("FibuModulAction"))
        KeepScreenshot(Form(), QStringLiteral("beschriftungen-buchhaltung-%1.png").arg(punkte));
    }
    EXPECT_EQ(funde, QStringList());
    QWidget* rahmen = qobject_cast<QMdiSubWindow*>(fenster->parentWidget()) ? fenster->parentWidget() : fenster.data();
    rahmen->close();
    QApplication::processEvents();
  }
}

} // namespace
