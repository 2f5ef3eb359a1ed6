// A walk through every window of the program as a user makes it from the main window, on the demo
// data of the test database, once as the login "demo" and once as the server's administrator: every
// module window and dialog that the program module registers (a window registered later is walked
// too), and the edit dialogs that "Neuaufnahme" and "Bearbeiten" open on a list's first row. Each
// window must open without a Qt warning or a message, fit a main window of 1280x800 (or scroll),
// a module window in front of the others and active, show no label or edit lower than its font's
// line, no English entry in its menus, show the demo rows in its list and leave no transaction
// open, neither in the session nor on the server; the module buttons and the work area stay in
// place whichever window is active.

#include "StartedProgramTest.h"
#include "app/VersionsInfoForm.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/CaptionCheck.h"
#include "support/MenuTexts.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/WaitLimit.h"
#include "support/WindowPlaces.h"
#include "support/WindowWatch.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QFontMetrics>
#include <QtGui/QScreen>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

// The size of the main window the walk runs in: the smallest screen the program is used on.
constexpr QSize kHauptfenster(1280, 800);

// The registered windows whose list stays empty on the demo data, with the reason. An entry goes
// once the demo data gives its window rows (then "Bearbeiten" is walked there too).
const std::map<QString, QString> kOhneDemoZeilen = {
    // an input window for SQL statements: its result table fills only after a statement ran
    {QStringLiteral("QueryExecutorModulAction"), QStringLiteral("Abfragefenster")},
    // the box-office window lists nothing until its first filter (the row actions wait for it)
    {QStringLiteral("BoxofficeModuleAction"), QStringLiteral("Boxoffice")},
    // favourites are the user's own, kept on the workstation: a fresh one has none
    {QStringLiteral("FavoritenModulAction"), QStringLiteral("Favoriten")},
    // the statement window lists nothing until a filter, a search or an import
    {QStringLiteral("eTransferModulAction"), QStringLiteral("e-Transfer")},
    // the journal window lists nothing until its first filter or search
    {QStringLiteral("FibuModulAction"), QStringLiteral("Buchhaltung")},
};

const QString kRADOWurzel = QStringLiteral("Definitionen liegen immer in einem Ordner. Bitte öffnen Sie zuerst den "
                                           "Ordner, in dem die neue Definition angelegt werden soll.");

// The messages a step shows by design, by the login's kind (true: administrator).
const std::set<std::tuple<bool, QString, QString>> kErwarteteMeldungen = {
    // the mass change is for members of ZRDispochef and administrators only; its entry says so
    {false, QStringLiteral("DispochefAction"),
     QStringLiteral("Sie haben nicht die erforderliche Berechtigung, dieses Modul aufzurufen")},
    // the definition browser opens at root level, which holds no definitions of its own
    {false, QStringLiteral("RADOModulAction/Neuaufnahme"), kRADOWurzel},
    {true, QStringLiteral("RADOModulAction/Neuaufnahme"), kRADOWurzel},
};

// Qt's warnings and critical messages while the handler is installed.
QStringList gMeldungen;
QMutex gMeldungenSperre;
QtMessageHandler gVorher = nullptr;

void Sammeln(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
  // the offscreen platform's notes on window-system functions it lacks say nothing of the program
  const bool plattform = text.startsWith(QStringLiteral("This plugin does not support"));
  if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !plattform) {
    const QMutexLocker lock(&gMeldungenSperre);
    gMeldungen.append(text);
  }
  if (gVorher)
    gVorher(type, context, text);
}

QString Ohne(QString text)
{
  return text.remove(QLatin1Char('&'));
}

class TFensterRundgangTest : public TStartedProgramTest
{
protected:
  void SetUp() override
  {
    TStartedProgramTest::SetUp();
    gMeldungen.clear();
    gVorher = qInstallMessageHandler(Sammeln);
    fWaechter.emplace(TWindowWatch::kModalWindows, TWindowWatch::kEveryWindow,
                      [this](QWidget* modal) { Wachen(modal); });
  }
  void TearDown() override
  {
    fWaechter.reset();
    qInstallMessageHandler(gVorher);
    gVorher = nullptr;
    TStartedProgramTest::TearDown();
  }

  // The program as scripts/run starts it, logged in as `user`, with its main window at the walk's
  // size.
  bool StartAs(const QString& user, const QString& password)
  {
    QStringList line{QStringLiteral("mirandol"), user + QLatin1Char('@') + fDatabase->Name(),
                     QStringLiteral("-s:") + TTestDatabase::AdminParams().Host};
    line << (password.isEmpty() ? QStringLiteral("-w") : QStringLiteral("-pwd:") + password);
    fBlock = std::make_unique<TProgramBlock>(TnoxCommandLine(line));
    Form().showMaximized();
    if (!QTest::qWaitFor([this] { return Form().StartupFinished(); }, kWaitLimitMs) || !Form().SessionRunning())
      return false;
    Form().showNormal();
    Form().setGeometry(QRect(QPoint(0, 0), kHauptfenster));
    QApplication::processEvents();
    fPlaetze = Plaetze();
    fSchritt = QStringLiteral("Hauptfenster");
    for (const QString& eintrag : EnglishMenuEntries(*Form().menuBar()))
      Fund(QStringLiteral("englischer Menüeintrag \"%1\"").arg(eintrag));
    Ergebnis(QStringLiteral("Start"));
    return true;
  }

  // Where each module button and the work area stand in the main window.
  QStringList Plaetze() { return ModulePlaces(Form(), *Ui().Panel1, *Ui().MDIArea); }

  // ---- the modal windows ------------------------------------------------------------------------

  // Every modal window that shows goes to the current handler; without one it is a failure.
  void Wachen(QWidget* modal)
  {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (!kErwarteteMeldungen.count({fAdministrator, fSchritt, box->text()}))
        fFunde.append(fSchritt + QStringLiteral(": Meldung \"") + box->text() + QLatin1Char('"'));
      QAbstractButton* answer = box->escapeButton() ? box->escapeButton() : box->defaultButton();
      if (answer)
        answer->click();
      else
        box->done(QMessageBox::Cancel);
      return;
    }
    if (auto* frage = qobject_cast<TnoxBasisMsgDialogForm*>(modal)) {
      fFunde.append(fSchritt + QStringLiteral(": Meldung \"") + frage->HTMLabel->text() + QLatin1Char('"'));
      frage->CancelButton->click();
      return;
    }
    ++fModaleGezeigt;
    const QString name = QString::fromLatin1(modal->metaObject()->className());
    if (fModal)
      fModal(modal, name);
    else
      fFunde.append(fSchritt + QStringLiteral(": unerwartetes Fenster ") + name);
    if (modal->isVisible())
      Schliessen(modal);
  }

  // Closes a modal window as the user cancels it: "Abbrechen" where it has one.
  void Schliessen(QWidget* window)
  {
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->isVisible() && button->isEnabled()
          && (button->objectName() == QStringLiteral("CancelButton")
              || Ohne(button->text()) == QStringLiteral("Abbrechen"))
          && button->window() == window) {
        button->click();
        break;
      }
    QApplication::processEvents();
    if (window->isVisible()) {
      if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(QDialog::Rejected);
      else
        window->close();
    }
  }

  // ---- the checks ---------------------------------------------------------------------------------

  void Fund(const QString& what) { fFunde.append(fSchritt + QStringLiteral(": ") + what); }

  // Labels and edits not lower than their font's line, in every page of the window's tabs.
  void PruefeHoehen(QWidget* window)
  {
    PruefeSichtbareHoehen(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
      if (!tabs->isVisibleTo(window))
        continue;
      const int vorher = tabs->currentIndex();
      for (int page = 0; page < tabs->count(); ++page) {
        if (page == vorher || !tabs->isTabEnabled(page) || !tabs->isTabVisible(page))
          continue;
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        PruefeSichtbareHoehen(tabs->widget(page));
      }
      tabs->setCurrentIndex(vorher);
      QApplication::processEvents();
    }
  }

  void PruefeSichtbareHoehen(QWidget* area)
  {
    QWidget* window = area->window();
    for (QWidget* widget : area->findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(window))
        continue;
      bool pruefen = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)
                     || qobject_cast<QAbstractSpinBox*>(widget);
      if (auto* label = qobject_cast<QLabel*>(widget))
        pruefen = !label->text().trimmed().isEmpty();
      if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
        pruefen = false; // the spin box's own edit is checked with the box
      if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parentWidget()))
        pruefen = false;
      if (!pruefen)
        continue;
      const int zeile = QFontMetrics(widget->font()).height();
      const QString schluessel = fSchritt + QString::fromStdString(WidgetName(widget));
      if (widget->height() < zeile && !fNiedrig.contains(schluessel))
        Fund(QStringLiteral("%1 ist %2 px hoch, die Zeile braucht %3 px")
                 .arg(QString::fromStdString(WidgetName(widget)))
                 .arg(widget->height())
                 .arg(zeile));
      if (widget->height() < zeile)
        fNiedrig.insert(schluessel);
    }
  }

  // The module window inside the work area, its content not below the size it needs (or in a
  // scroll area).
  void PruefeImArbeitsbereich(QWidget* window)
  {
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!frame) {
      PruefeGroesse(window);
      return;
    }
    const QRect area(QPoint(0, 0), Ui().MDIArea->viewport()->size());
    if (!area.contains(frame->geometry()))
      Fund(QStringLiteral("ragt aus dem Arbeitsbereich %1x%2: Rahmen bei %3,%4 %5x%6")
               .arg(area.width())
               .arg(area.height())
               .arg(frame->x())
               .arg(frame->y())
               .arg(frame->width())
               .arg(frame->height()));
    const QSize braucht = window->minimumSizeHint();
    if (window->width() < braucht.width() || window->height() < braucht.height())
      Fund(QStringLiteral("zusammengedrückt: %1x%2 statt %3x%4")
               .arg(window->width())
               .arg(window->height())
               .arg(braucht.width())
               .arg(braucht.height()));
  }

  // A window of its own: within the main window's size and not below what its layout needs.
  void PruefeGroesse(QWidget* window)
  {
    const QSize size = window->size();
    if (size.width() > kHauptfenster.width() || size.height() > kHauptfenster.height())
      Fund(QStringLiteral("größer als das Hauptfenster: %1x%2").arg(size.width()).arg(size.height()));
    const QSize braucht = window->minimumSizeHint();
    if (window->layout() && (size.width() < braucht.width() || size.height() < braucht.height()))
      Fund(QStringLiteral("zusammengedrückt: %1x%2 statt %3x%4")
               .arg(size.width())
               .arg(size.height())
               .arg(braucht.width())
               .arg(braucht.height()));
  }

  // A module window just opened: active, in front of the other windows of the work area; the module
  // buttons where they were.
  void PruefeVorne(QWidget* window)
  {
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!frame)
      return;
    if (Ui().MDIArea->activeSubWindow() != frame)
      Fund(QStringLiteral("ist nicht das aktive Fenster"));
    const QList<QMdiSubWindow*> frames = Ui().MDIArea->subWindowList(QMdiArea::StackingOrder);
    if (!frames.isEmpty() && frames.last() != frame)
      Fund(QStringLiteral("liegt hinter \"%1\"").arg(frames.last()->windowTitle()));
    const QStringList plaetze = Plaetze();
    for (qsizetype i = 0; i < plaetze.size() && i < fPlaetze.size(); ++i)
      if (plaetze.at(i) != fPlaetze.at(i)) {
        Fund(QStringLiteral("verschoben: %1 statt %2").arg(plaetze.at(i), fPlaetze.at(i)));
        break;
      }
  }

  void PruefeFenster(QWidget* window, const QString& bild)
  {
    QApplication::processEvents();
    PruefeImArbeitsbereich(window);
    PruefeHoehen(window);
    for (const QString& eintrag : EnglishMenuEntries(*window))
      Fund(QStringLiteral("englischer Menüeintrag \"%1\"").arg(eintrag));
    KeepScreenshot(window->parentWidget() && qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? Form() : *window,
                   QStringLiteral("rundgang-%1-%2.png").arg(fLogin, bild));
  }

  // What a step left behind: Qt warnings, an open transaction in the session or on the server.
  void Ergebnis(const QString& schritt)
  {
    QApplication::processEvents();
    {
      const QMutexLocker lock(&gMeldungenSperre);
      for (const QString& meldung : std::as_const(gMeldungen))
        fFunde.append(schritt + QStringLiteral(": Qt-Warnung \"") + meldung + QLatin1Char('"'));
      gMeldungen.clear();
    }
    if (noxGlobals && noxGlobals->InTransaction())
      fFunde.append(schritt + QStringLiteral(": die Sitzung steht in einer Transaktion"));
    QSqlQuery query(TTestDatabase::AdminConnection(QStringLiteral("rundgang")));
    query.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND state LIKE "
                                 "'idle in transaction%'"));
    query.addBindValue(fDatabase->Name());
    if (query.exec() && query.next() && query.value(0).toInt() > 0)
      fFunde.append(
          schritt
          + QStringLiteral(": %1 Verbindung(en) 'idle in transaction' auf dem Server").arg(query.value(0).toInt()));
  }

  // ---- a window on one screen -----------------------------------------------------------------------

  // The window's frame inside the screen's free area.
  void PruefeImBildschirm(QWidget* fenster, const QRect& flaeche, const QString& was)
  {
    const QRect rahmen = fenster->frameGeometry();
    if (!flaeche.contains(rahmen))
      Fund(QStringLiteral("%1 ragt aus dem Bildschirm: %2,%3 %4x%5")
               .arg(was)
               .arg(rahmen.x())
               .arg(rahmen.y())
               .arg(rahmen.width())
               .arg(rahmen.height()));
  }

  // The window inside the screen's free area, every column caption and one-line label of it whole;
  // its picture kept as `bild`.
  void PruefeAufBildschirm(QWidget* fenster, const QRect& flaeche, const QString& was, const QString& bild)
  {
    QApplication::processEvents();
    PruefeImBildschirm(fenster, flaeche, was);
    for (const QString& gekuerzt : CutColumnCaptionsIn(*fenster) + CutLabelsIn(*fenster))
      Fund(QStringLiteral("%1: Beschriftung gekürzt: %2").arg(was, gekuerzt));
    KeepScreenshot(*fenster, QStringLiteral("arbeitsfenster-%1-%2.png").arg(fLogin, bild));
  }

  // The modal window the action opens, checked on the screen (and by `weiter` with what it shows)
  // and cancelled.
  void ImDialog(QAction* aktion, const QRect& flaeche, const QString& was, const QString& bild,
                const std::function<void(QWidget*)>& weiter = {})
  {
    fSchritt = fLogin + QLatin1Char('/') + bild;
    if (!aktion || !aktion->isEnabled()) {
      Fund(QStringLiteral("%1: der Eintrag ist nicht da oder gesperrt").arg(was));
      return;
    }
    bool gesehen = false;
    fModal = [&](QWidget* dialog, const QString& klasse) {
      if (gesehen) {
        Fund(QStringLiteral("unerwartetes Fenster ") + klasse);
        return;
      }
      gesehen = true;
      PruefeAufBildschirm(dialog, flaeche, was, bild);
      if (weiter)
        weiter(dialog);
    };
    aktion->trigger();
    QApplication::processEvents();
    fModal = nullptr;
    if (!gesehen)
      Fund(QStringLiteral("%1 öffnet sich nicht").arg(was));
    Ergebnis(fSchritt);
  }

  // ---- the walk -----------------------------------------------------------------------------------

  // The list of the window: the one named ListView, else the largest item view it shows.
  static QAbstractItemView* Liste(QWidget* window)
  {
    if (auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("ListView"));
        list && list->isVisibleTo(window))
      return list;
    QAbstractItemView* best = nullptr;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
      if (view->isVisibleTo(window) && view->model()
          && (!best || view->width() * view->height() > best->width() * best->height()))
        best = view;
    return best;
  }

  // No row, or only the row a list window shows when nothing is there.
  static bool Leer(QAbstractItemView* list)
  {
    const int rows = list->model()->rowCount();
    return rows == 0
           || (rows == 1
               && list->model()->index(0, 0).data().toString() == QStringLiteral("Kein Datensatz in dieser Auswahl"));
  }

  // A click on the row, in its first column that shows.
  static void Klicken(QAbstractItemView* list, int row)
  {
    for (int column = 0; column < list->model()->columnCount(); ++column) {
      const QModelIndex index = list->model()->index(row, column);
      list->scrollTo(index);
      const QRect rect = list->visualRect(index);
      if (rect.isEmpty())
        continue;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
      QApplication::processEvents();
      return;
    }
  }

  // "Neuaufnahme" and "Bearbeiten" on the list's first row: the edit dialog checked and cancelled.
  void Bearbeiten(QWidget* window, const QString& name)
  {
    for (const char* aktion : {"NeuaufnahmeAction", "BearbeitenAction"}) {
      auto* action = window->findChild<QAction*>(QString::fromLatin1(aktion));
      if (!action)
        continue;
      // the first row that can be edited: a list may begin with a row for "none"
      QAbstractItemView* list = Liste(window);
      for (int row = 0; list && row < std::min(3, list->model()->rowCount()); ++row) {
        Klicken(list, row);
        if (action->isEnabled())
          break;
      }
      if (!action->isEnabled()) {
        fGesehen.append(QStringLiteral("%1/%2 -> nicht möglich").arg(name, Ohne(action->text())));
        continue;
      }
      fSchritt = name + QLatin1Char('/') + Ohne(action->text());
      const int vorher = fModaleGezeigt;
      fModal = [this, name, aktion](QWidget* dialog, const QString& klasse) {
        fGesehen.append(QStringLiteral("%1 -> %2").arg(fSchritt, klasse));
        PruefeFenster(dialog, name + QLatin1Char('-') + QString::fromLatin1(aktion) + QLatin1Char('-') + klasse);
        fModal = nullptr;
      };
      action->trigger();
      QApplication::processEvents();
      fModal = nullptr;
      if (fModaleGezeigt == vorher)
        fGesehen.append(QStringLiteral("%1 -> kein Dialog").arg(fSchritt));
      Ergebnis(fSchritt);
    }
  }

  // Whether the main window offers the entry to this login; one it does not offer is noted.
  bool Angeboten(const QString& name)
  {
    TnoxAction* action = Program().Action(name);
    if (action && (!action->isEnabled() || !action->isVisible())) {
      fNichtAngeboten.append(name);
      return false;
    }
    return true;
  }

  // Opens the entry as the user does: through its action where the main window has one.
  void Oeffnen(const QString& name)
  {
    if (TnoxAction* action = Program().Action(name))
      action->trigger();
    else
      Program().Execute(name);
    QApplication::processEvents();
  }

  void ModulFenster(const QString& name)
  {
    fSchritt = name;
    if (!Angeboten(name))
      return;
    // a window that asks for its criteria when it opens gets the ones it proposes
    fModal = [this, name](QWidget* dialog, const QString& klasse) {
      fGesehen.append(QStringLiteral("%1 -> %2").arg(name, klasse));
      PruefeFenster(dialog, name + QStringLiteral("-beim-Oeffnen"));
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled()
            && (button->objectName() == QStringLiteral("OKButton") || Ohne(button->text()) == QStringLiteral("OK"))) {
          button->click();
          break;
        }
    };
    Oeffnen(name);
    fModal = nullptr;
    QPointer<QWidget> window = Program().Window(name);
    if (!window) {
      Fund(QStringLiteral("kein Fenster"));
      return;
    }
    fGesehen.append(name + QStringLiteral(" -> ") + QString::fromLatin1(window->metaObject()->className()));
    PruefeVorne(window);
    PruefeFenster(window, name);
    if (QAbstractItemView* list = Liste(window); !list)
      fGesehen.append(name + QStringLiteral(" zeigt keine Liste"));
    else if (!kOhneDemoZeilen.contains(name)) {
      // a list window that opens empty until the user chooses shows its rows after "Ausw. aufheben"
      if (Leer(list))
        if (auto* aufheben = window->findChild<QAction*>(QStringLiteral("AuswahlAufhebenAction"));
            aufheben && aufheben->isEnabled()) {
          fGesehen.append(name + QStringLiteral(" -> Ausw. aufheben"));
          aufheben->trigger();
          QApplication::processEvents();
        }
      if (Leer(list))
        Fund(QStringLiteral("die Liste %1 zeigt keine Zeile").arg(QString::fromStdString(WidgetName(list))));
    }
    Ergebnis(name);
    Bearbeiten(window, name);
    fSchritt = name + QStringLiteral("/schliessen");
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window.data();
    frame->close();
    QApplication::processEvents();
    Ergebnis(fSchritt);
  }

  void Dialog(const QString& name)
  {
    fSchritt = name;
    if (!Angeboten(name))
      return;
    // the engagement window's dialogs act on its current engagement
    if (!Program().ModuleWindow(QStringLiteral("Einsatz")))
      Program().Execute(QStringLiteral("EinsatzModulAction"));
    const int vorher = fModaleGezeigt;
    fModal = [this, name](QWidget* dialog, const QString& klasse) {
      fGesehen.append(QStringLiteral("%1 -> %2").arg(name, klasse));
      PruefeFenster(dialog, name);
      fModal = nullptr;
    };
    Oeffnen(name);
    fModal = nullptr;
    if (fModaleGezeigt == vorher)
      fGesehen.append(name + QStringLiteral(" -> kein Dialog"));
    Ergebnis(name);
  }

  // Walks every registered window and reports what it found in one failure per finding.
  void Rundgang(const QString& login)
  {
    fLogin = login;
    QElapsedTimer dauer;
    dauer.start();
    for (const QString& name : Program().DialogNames())
      Dialog(name);
    for (const QString& name : Program().ModuleWindowNames())
      ModulFenster(name);
    fModal = nullptr;
    for (const QString& fund : std::as_const(fFunde))
      ADD_FAILURE() << login.toStdString() << " " << fund.toStdString();
    std::cout << "[ Rundgang " << login.toStdString() << " ] " << dauer.elapsed() << " ms\n";
    for (const QString& gesehen : std::as_const(fGesehen))
      std::cout << "  " << gesehen.toStdString() << "\n";
    for (const QString& name : std::as_const(fNichtAngeboten))
      std::cout << "  nicht angeboten: " << name.toStdString() << "\n";
  }

  std::optional<TWindowWatch> fWaechter;
  std::function<void(QWidget*, const QString&)> fModal;
  int fModaleGezeigt = 0;
  QString fLogin;
  bool fAdministrator = false;
  QString fSchritt;
  QStringList fFunde;
  QStringList fGesehen;
  QStringList fNichtAngeboten;
  QSet<QString> fNiedrig;
  QStringList fPlaetze;
};

// The windows a bookkeeper keeps open all day, on each screen the program is used on (the tests of
// the program run on a 1600x1000 screen with a 1280x800 one beside it): with the main window over
// the whole screen, the receipt window stands inside the work area with its payments' last column
// whole, the closing dialog stays on the screen and the lists of its months drop down from their
// boxes, the engagement list shows every caption of its figures whole, and the print-job window,
// the settlement dialog, the direct-debit wizard and "Was gibt es Neues?" (with its address set)
// open inside the screen with their column captions and labels whole.
TEST_F(TFensterRundgangTest, ArbeitsfensterPassenAufJedenBildschirm)
{
  ASSERT_TRUE(StartAs(QStringLiteral("postgres"), QString()));
  fAdministrator = true;
  const QList<QScreen*> bildschirme = QGuiApplication::screens();
  ASSERT_EQ(bildschirme.size(), 2) << "the program's tests run on two screens (tests/app/bildschirme.json)";
  // the version page the what's-new window cuts its article from
  QTemporaryDir ordner;
  const QString neuigkeiten = ordner.filePath(QStringLiteral("versionen.html"));
  {
    QFile seite(neuigkeiten);
    ASSERT_TRUE(seite.open(QIODevice::WriteOnly));
    seite.write("<html><body><blockquote class=\"blogcontent restore floatcontainer\"><p>Version 6.501: "
                "Telefonliste und Infofenster.</p></blockquote></body></html>");
  }
  for (QScreen* bildschirm : bildschirme) {
    const QRect flaeche = bildschirm->availableGeometry();
    fLogin = QStringLiteral("%1x%2").arg(flaeche.width()).arg(flaeche.height());
    fSchritt = fLogin;
    // the windows open as they first open on this screen: a dialog keeps the place it was left at,
    // which on the other screen may lie outside this one
    ProgramSettings().remove(QStringLiteral("Forms"));
    // the main window over the whole screen, its frame included
    Form().showNormal();
    const QMargins rahmen(Form().geometry().left() - Form().frameGeometry().left(),
                          Form().geometry().top() - Form().frameGeometry().top(),
                          Form().frameGeometry().right() - Form().geometry().right(),
                          Form().frameGeometry().bottom() - Form().geometry().bottom());
    Form().setGeometry(flaeche.marginsRemoved(rahmen));
    QApplication::processEvents();
    // the receipt window
    fSchritt = fLogin + QStringLiteral("/Zahlungseingang");
    Oeffnen(QStringLiteral("ZahlungseingangModulAction"));
    QPointer<QWidget> eingang = Program().Window(QStringLiteral("ZahlungseingangModulAction"));
    ASSERT_TRUE(eingang);
    QApplication::processEvents();
    PruefeImArbeitsbereich(eingang);
    if (auto* zahlungen = eingang->findChild<QTableView*>(QStringLiteral("ZahlungGrid"))) {
      QHeaderView* kopf = zahlungen->horizontalHeader();
      const int letzte = kopf->logicalIndex(kopf->count() - 1);
      const QString text = zahlungen->model()->headerData(letzte, Qt::Horizontal).toString();
      const int braucht =
          kopf->fontMetrics().horizontalAdvance(text) + 2 * kopf->style()->pixelMetric(QStyle::PM_HeaderMargin);
      const int rechts = kopf->sectionViewportPosition(letzte) + kopf->sectionSize(letzte);
      if (kopf->sectionSize(letzte) < braucht || rechts > zahlungen->viewport()->width())
        Fund(QStringLiteral("die letzte Spalte \"%1\" ist abgeschnitten: %2 px von %3, endet bei %4 von %5")
                 .arg(text)
                 .arg(kopf->sectionSize(letzte))
                 .arg(braucht)
                 .arg(rechts)
                 .arg(zahlungen->viewport()->width()));
      const QRect sichtbar = zahlungen->visibleRegion().boundingRect();
      if (sichtbar.width() < zahlungen->width() || sichtbar.height() < zahlungen->height())
        Fund(QStringLiteral("die Zahlungen sind nur zum Teil zu sehen: %1x%2 von %3x%4")
                 .arg(sichtbar.width())
                 .arg(sichtbar.height())
                 .arg(zahlungen->width())
                 .arg(zahlungen->height()));
    } else {
      Fund(QStringLiteral("keine Zahlungsliste"));
    }
    PruefeAufBildschirm(&Form(), flaeche, QStringLiteral("das Hauptfenster mit dem Zahlungseingang"),
                        QStringLiteral("zahlungseingang"));
    eingang->parentWidget()->close();
    QApplication::processEvents();

    // the closing dialog of the journal window, with the lists of its months
    fSchritt = fLogin + QStringLiteral("/Buchhaltung");
    Oeffnen(QStringLiteral("FibuModulAction"));
    QPointer<QWidget> fibu = Program().Window(QStringLiteral("FibuModulAction"));
    ASSERT_TRUE(fibu);
    ImDialog(fibu->findChild<QAction*>(QStringLiteral("FibuAusfuehrenAction")), flaeche,
             QStringLiteral("der Abschlussdialog"), QStringLiteral("abschluss"), [&](QWidget* dialog) {
               for (QComboBox* monate : dialog->findChildren<QComboBox*>()) {
                 monate->showPopup();
                 QApplication::processEvents();
                 QWidget* liste = monate->view()->window();
                 PruefeImBildschirm(liste, flaeche, QStringLiteral("die Liste %1").arg(monate->objectName()));
                 // a list of years of months drops down from its box, a year at a time, rather than
                 // covering the box and the screen's whole height
                 const QRect feld = QRect(monate->mapToGlobal(QPoint(0, 0)), monate->size()).adjusted(0, 2, 0, -2);
                 if (liste->frameGeometry().intersects(feld) || liste->height() > flaeche.height() / 2)
                   Fund(QStringLiteral("die Liste %1 (%2 Monate) klappt nicht unter dem Feld auf: %3,%4 %5x%6")
                            .arg(monate->objectName())
                            .arg(monate->count() - 1)
                            .arg(liste->x())
                            .arg(liste->y())
                            .arg(liste->width())
                            .arg(liste->height()));
                 monate->hidePopup();
                 QApplication::processEvents();
               }
             });
    fibu->parentWidget()->close();
    QApplication::processEvents();

    // the engagement list, in the window as it opens on this screen
    fSchritt = fLogin + QStringLiteral("/Einsatz");
    if (QPointer<QWidget> stehend = Program().ModuleWindow(QStringLiteral("Einsatz"))) {
      stehend->parentWidget()->close();
      ASSERT_TRUE(QTest::qWaitFor([&stehend] { return stehend.isNull(); }, kWaitLimitMs));
    }
    Oeffnen(QStringLiteral("EinsatzModulAction"));
    QWidget* einsatz = Program().ModuleWindow(QStringLiteral("Einsatz"));
    ASSERT_TRUE(einsatz);
    QApplication::processEvents();
    PruefeImArbeitsbereich(einsatz);
    auto* liste = einsatz->findChild<QListView*>(QStringLiteral("EinsatzGrid"));
    auto* zeilen = liste ? qobject_cast<TEinsatzListeModel*>(liste->model()) : nullptr;
    auto* panel = liste ? qobject_cast<TEinsatzListeDelegate*>(liste->itemDelegate()) : nullptr;
    ASSERT_TRUE(zeilen && panel);
    if (zeilen->Count() == 0)
      Fund(QStringLiteral("die Einsatzliste ist leer"));
    for (int zeile = 0; zeile < zeilen->Count(); ++zeile)
      for (const TEinsatzZahl& zahl :
           EinsatzZahlen(zeilen->Zeile(zeile), panel->MSTSichtbar(), liste->viewport()->width(), liste->font()))
        if (zahl.Gekuerzt)
          Fund(QStringLiteral("die Beschriftung \"%1\" ist gekürzt (%2 px in der Liste von %3 px)")
                   .arg(zahl.Caption)
                   .arg(zahl.CaptionBreite)
                   .arg(liste->viewport()->width()));
    KeepScreenshot(Form(), QStringLiteral("arbeitsfenster-%1-einsatz.png").arg(fLogin));
    Ergebnis(fSchritt);

    // the print-job window and the settlement dialog of the engagement window, the latter on the
    // first engagement that can be settled
    ImDialog(einsatz->findChild<QAction*>(QStringLiteral("DruckenAction")), flaeche, QStringLiteral("das Druckfenster"),
             QStringLiteral("drucken"));
    auto* abrechnung = einsatz->findChild<QAction*>(QStringLiteral("AbrechnungAction"));
    ASSERT_TRUE(abrechnung);
    for (int zeile = 0; zeile < zeilen->Count() && !abrechnung->isEnabled(); ++zeile)
      Klicken(liste, zeile);
    ImDialog(abrechnung, flaeche, QStringLiteral("der Abrechnungsdialog"), QStringLiteral("abrechnung"));

    // the direct-debit wizard
    ImDialog(Program().Action(QStringLiteral("LastschriftV2DruckenAction")), flaeche,
             QStringLiteral("der Lastschrift-Assistent"), QStringLiteral("lastschrift"));

    // "Was gibt es Neues?" with its address set, showing the article
    ProgramSettings().setValue(QStringLiteral("Einstellungen/VersionsInfoURL"),
                               QUrl::fromLocalFile(neuigkeiten).toString());
    ImDialog(Form().findChild<QAction*>(QStringLiteral("Wasistneu1")), flaeche,
             QStringLiteral("das Fenster \"Was gibt es Neues?\""), QStringLiteral("neues"), [&](QWidget* dialog) {
               auto* form = qobject_cast<TVersionsInfoForm*>(dialog);
               if (!form || !form->FOpenOK)
                 Fund(QStringLiteral("\"Was gibt es Neues?\" zeigt den Artikel nicht"));
             });
    ProgramSettings().remove(QStringLiteral("Einstellungen/VersionsInfoURL"));
  }
  for (const QString& fund : std::as_const(fFunde))
    ADD_FAILURE() << fund.toStdString();
}

TEST_F(TFensterRundgangTest, AlsDemo)
{
  ASSERT_TRUE(StartAs(QStringLiteral("demo"), fDatabase->RestrictedDemoParams().Password));
  Rundgang(QStringLiteral("demo"));
}

TEST_F(TFensterRundgangTest, AlsAdministrator)
{
  ASSERT_TRUE(StartAs(QStringLiteral("postgres"), QString()));
  fAdministrator = true;
  Rundgang(QStringLiteral("admin"));
}

} // namespace
