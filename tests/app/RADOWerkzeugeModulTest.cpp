// The query engine's tools in the started program on the demo data, as an author uses them one after
// the other: "RADO" from the main window, into a demo folder, a definition opened in the editor, its
// statement changed and a report laid out in the band designer, saved, passed on as an archive and
// loaded into a new definition, run from the browser over the preview, added to the favourites and
// run from there. Every step is checked in the database and in the files the runs write.

#include "RADOProgramTest.h"
#include "documents/designer/PreviewFormUnit.h"
#include "documents/designer/XMLExportDatenForm.h"
#include "documents/reports/ReportDesignerForm.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "platform/report/ReportTemplate.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/UrlCatcher.h"
#include "support/WaitLimit.h"

#include "ModalSequence.h"

#include "ui_GRIMFavoritenForm.h"
#include "ui_GRIMForm.h"
#include "ui_PreviewForm.h"
#include "ui_ReportDesignerForm.h"
#include "ui_XMLExportDatenForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

const QString kSQL = QStringLiteral("SELECT OrtID, Ort, Bundesland\nFROM qryOrt\nWHERE OrtID > 0 AND Ort LIKE 'B%'\n"
                                    "ORDER BY Ort");

class TRADOWerkzeugeModulTest : public TRADOProgramTest
{
protected:
  // The row chosen as a user does: a click on it.
  static void Waehlen(TGRIMForm& form, const QString& caption)
  {
    form.ListView->setCurrentIndex(form.ListModel().index(Row(form, caption), 0));
    form.ListViewClick();
  }
  // The row opened with Enter, as a double click does.
  static void Oeffnen(TGRIMForm& form, const QString& caption)
  {
    form.ListView->setFocus();
    form.ListView->setCurrentIndex(form.ListModel().index(Row(form, caption), 0));
    QTest::keyClick(form.ListView, Qt::Key_Return);
    QApplication::processEvents();
  }

  static QString Wert(const char* spalte, int id)
  {
    return ExecSQLString(
        QStringLiteral("SELECT %1::text FROM RADOQuery WHERE RADOQueryID = ?").arg(QLatin1String(spalte)), {id});
  }
  static QString Text(const QString& path)
  {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // The towns the changed statement gives, in its order.
  static QStringList Orte()
  {
    QStringList orte;
    QSqlQuery query = noxGlobals->Run(kSQL);
    while (query.next())
      orte << query.value(1).toString();
    return orte;
  }

  // Waits until the run of modal windows has come to its end.
  static void Abwarten(const TModalSequence& ablauf)
  {
    EXPECT_TRUE(
        QTest::qWaitFor([&ablauf] { return ablauf.Done() && !QApplication::activeModalWidget(); }, kWaitLimitMs))
        << ablauf.Shown().join(u'|').toStdString();
  }
};

// The band designer: a data band over "Query" with the field "Ort", closed with its own button, which
// keeps the layout in the editor's working file.
void BandMitOrtEntwerfen(TReportDesignerForm* designer)
{
  Ui::ReportDesignerForm& ui = *designer->Panel();
  ui.BandArtComboBox->setCurrentIndex(ui.BandArtComboBox->findData(static_cast<int>(TReportBandKind::MasterData)));
  ui.BandHinzufuegenButton->click();
  QTreeWidgetItem* ort = nullptr;
  for (QTreeWidgetItemIterator it(ui.FelderTree); *it; ++it)
    if ((*it)->text(0).compare(QStringLiteral("Ort"), Qt::CaseInsensitive) == 0 && (*it)->parent()
        && (*it)->parent()->text(0) == QStringLiteral("Query"))
      ort = *it;
  ASSERT_NE(ort, nullptr) << "the designer lists the fields of the changed statement";
  Q_EMIT ui.FelderTree->itemDoubleClicked(ort, 0);
  QApplication::processEvents();
  KeepScreenshot(*designer, QStringLiteral("rado-werkzeuge-designer.png"));
  ui.SchliessenButton->click();
}

TEST_F(TRADOWerkzeugeModulTest, ADefinitionGoesFromTheBrowserThroughEditorArchiveAndFavourites)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  TUrlCatcher desktop(QStringLiteral("file"));
  noxGlobals->InternePDFAnzeigeMenuChecked = false;
  QTemporaryDir ablage;
  ASSERT_TRUE(ablage.isValid());
  const QString cab = QDir(ablage.path()).filePath(QStringLiteral("Archiv.cab"));
  const QString ziel = QDir(ablage.path()).filePath(QStringLiteral("Orte.json"));
  const int orte =
      ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOQueryName = 'Orte als JSON'"));
  const int exporte = 900302;
  ASSERT_GT(orte, 0);
  ASSERT_FALSE(Orte().isEmpty());
  const int definitionen = ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery"));
  // a town the changed statement leaves out
  const QString andererOrt =
      ExecSQLString(QStringLiteral("SELECT min(Ort) FROM qryOrt WHERE OrtID > 0 AND Ort NOT LIKE 'B%'"));
  ASSERT_FALSE(andererOrt.isEmpty());

  // "RADO" in the main window's bar, then into Auswertungen/Exporte
  auto* rado = Form().findChild<QToolButton*>(QStringLiteral("XMLButton"));
  ASSERT_NE(rado, nullptr);
  rado->click();
  QApplication::processEvents();
  TGRIMForm* form = Browser();
  ASSERT_NE(form, nullptr);
  Oeffnen(*form, QStringLiteral("Auswertungen"));
  Oeffnen(*form, QStringLiteral("Exporte"));
  EXPECT_EQ(form->FActiveFolderID, exporte);
  EXPECT_EQ(form->FolderLabel->text(), QStringLiteral("Auswertungen/Exporte"));
  EXPECT_EQ(form->ListModel().Text(0, 0), QStringLiteral(".."));
  Waehlen(*form, QStringLiteral("Orte als JSON"));
  auto* sql = form->findChild<QTextEdit*>(QStringLiteral("SQLMemo"));
  ASSERT_NE(sql, nullptr);
  EXPECT_TRUE(sql->toPlainText().startsWith(QStringLiteral("SELECT OrtID, Ort, Bundesland")))
      << sql->toPlainText().toStdString();
  EXPECT_TRUE(form->BearbeitenAction->isEnabled());
  QApplication::processEvents();
  KeepScreenshot(Form(), QStringLiteral("rado-werkzeuge-browser.png"));

  // the editor: a new statement, a report laid out in the band designer, the preview, an archive of
  // what the dialog shows, OK
  {
    TModalSequence ablauf;
    ablauf
        .Then([&](TXMLExportDatenForm* editor) {
          Ui::XMLExportDatenPanel& ui = editor->Controls();
          EXPECT_EQ(ui.RADOQueryNameEdit->text(), QStringLiteral("Orte als JSON"));
          ui.SQLNoContextMemo->setPlainText(kSQL);
          if (!ui.UseReportCheckBox->isChecked())
            ui.UseReportCheckBox->click();
          if (!ui.UsePreviewCheckBox->isChecked())
            ui.UsePreviewCheckBox->click();
          ASSERT_TRUE(ui.ReportDesignerButton->isVisibleTo(ui.ReportPage));
          for (QWidget* seite : {ui.SQLPage, ui.ExportPage, ui.ReportPage, ui.JsonPage}) {
            ui.SeitenTabWidget->setCurrentWidget(seite);
            QApplication::processEvents();
            KeepScreenshot(*editor, QStringLiteral("rado-werkzeuge-editor-%1.png").arg(seite->objectName()));
          }
          // the designer opens from the editor's button once this action has returned; the click
          // returns when the designer closed, and the editor goes on
          QTimer::singleShot(0, editor, [&, editor] {
            editor->Controls().ReportDesignerButton->click();
            EXPECT_TRUE(
                Text(editor->ReportFileName()).contains(QStringLiteral("[Query.&quot;Ort&quot;]"), Qt::CaseInsensitive))
                << Text(editor->ReportFileName()).toStdString() << meldungen.Messages.join(u'|').toStdString();
            editor->Controls().TargetDirEdit->setText(ziel);
            editor->ChooseFile = [&](const QString&, const QString&, const QString&, bool save) {
              EXPECT_TRUE(save);
              return cab;
            };
            editor->Controls().SpeichernUnterButton->click();
            EXPECT_TRUE(QFileInfo::exists(cab)) << meldungen.Errors.join(u'|').toStdString();
            editor->OKButtonClick();
          });
        })
        .Then([](TReportDesignerForm* designer) { BandMitOrtEntwerfen(designer); });
    form->BearbeitenAction->trigger();
    Abwarten(ablauf);
    EXPECT_EQ(ablauf.Shown().size(), 2) << ablauf.Shown().join(u'|').toStdString();
  }
  EXPECT_EQ(Wert("SQLNoContext", orte), kSQL);
  EXPECT_EQ(Wert("UseReport", orte), QStringLiteral("1"));
  EXPECT_EQ(Wert("UsePreview", orte), QStringLiteral("1"));
  EXPECT_EQ(Wert("TargetDir", orte), ziel);
  EXPECT_EQ(Wert("TargetFilename", orte), ziel);
  const QString report =
      ExecSQLString(QStringLiteral("SELECT convert_from(Report, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"), {orte});
  EXPECT_TRUE(report.contains(QStringLiteral("[Query.&quot;Ort&quot;]"), Qt::CaseInsensitive)) << report.toStdString();
  // the browser shows the saved statement of the definition it keeps selected
  EXPECT_EQ(form->ListModel().Text(form->ListView->currentIndex().row(), 0), QStringLiteral("Orte als JSON"));
  EXPECT_TRUE(sql->toPlainText().contains(QStringLiteral("LIKE 'B%'")));

  // a new definition in the folder, then the archive loaded into it under its own name
  int neu = 0;
  {
    TModalSequence ablauf;
    ablauf.Then([](TXMLExportDatenForm* editor) {
      EXPECT_TRUE(editor->Controls().RADOQueryNameEdit->text().startsWith(QStringLiteral("Neuer Export (")));
      EXPECT_FALSE(editor->Controls().LadenButton->isVisible());
      editor->OKButtonClick();
    });
    form->NeuaufnahmeAction->trigger();
    Abwarten(ablauf);
    neu = ExecSQLInt(QStringLiteral("SELECT max(RADOQueryID) FROM RADOQuery WHERE RADOFolderID = ?"), {exporte});
    ASSERT_GT(neu, orte);
    EXPECT_EQ(form->ListModel().ID(form->ListView->currentIndex().row()), neu);
  }
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery")), definitionen + 1);
  {
    TModalSequence ablauf;
    ablauf.Then([&](TXMLExportDatenForm* editor) {
      Ui::XMLExportDatenPanel& ui = editor->Controls();
      editor->ChooseFile = [&](const QString&, const QString&, const QString&, bool save) {
        EXPECT_FALSE(save);
        return cab;
      };
      ui.LadenButton->click();
      EXPECT_EQ(ui.RADOQueryNameEdit->text(), QStringLiteral("Orte als JSON"));
      EXPECT_EQ(ui.SQLNoContextMemo->toPlainText(), kSQL);
      // the folder's names are unique: the author names the copy
      ui.RADOQueryNameEdit->setText(QStringLiteral("Orte mit B"));
      editor->OKButtonClick();
    });
    form->BearbeitenAction->trigger();
    Abwarten(ablauf);
  }
  ASSERT_FALSE(meldungen.Messages.isEmpty());
  EXPECT_TRUE(meldungen.Messages.last().startsWith(QStringLiteral("Die Daten wurden importiert.")));
  EXPECT_EQ(Wert("RADOQueryName", neu), QStringLiteral("Orte mit B"));
  EXPECT_EQ(Wert("RADOFolderID", neu), QString::number(exporte));
  EXPECT_EQ(Wert("SQLNoContext", neu), kSQL);
  EXPECT_EQ(Wert("UseJson", neu), QStringLiteral("1"));
  EXPECT_EQ(Wert("RADOGuid", neu), Wert("RADOGuid", orte));
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT convert_from(Report, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"), {neu}),
      report);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery")), definitionen + 1);

  // "Export" runs the definition: the preview shows its rows, the outputs reach the target
  Waehlen(*form, QStringLiteral("Orte als JSON"));
  const auto ausfuehren = [&](const std::function<void()>& start) {
    QFile::remove(ziel);
    QFile::remove(QDir(ablage.path()).filePath(QStringLiteral("Orte.pdf")));
    int zeilen = -1;
    TModalSequence ablauf;
    ablauf.Then([&zeilen](TPreviewForm* vorschau) {
      zeilen = vorschau->Model()->rowCount();
      vorschau->Controls().ExportButton->click();
    });
    start();
    Abwarten(ablauf);
    EXPECT_EQ(zeilen, Orte().size());
    EXPECT_TRUE(QFileInfo::exists(ziel)) << QDir(ablage.path()).entryList(QDir::Files).join(u',').toStdString() << " | "
                                         << (meldungen.Messages + meldungen.Errors).join(u'|').toStdString() << " | "
                                         << desktop.Opened.size();
    const QString json = Text(ziel);
    for (const QString& ort : Orte())
      EXPECT_TRUE(json.contains(QLatin1Char('"') + ort + QLatin1Char('"'))) << ort.toStdString() << json.toStdString();
    EXPECT_FALSE(json.contains(QLatin1Char('"') + andererOrt + QLatin1Char('"'))) << andererOrt.toStdString();
    EXPECT_TRUE(Text(QDir(ablage.path()).filePath(QStringLiteral("Orte.pdf"))).startsWith(QStringLiteral("%PDF")));
  };
  ausfuehren([&] { form->ExportAction->trigger(); });
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();

  // into the favourites, and run from there with a double click
  form->FavoritenHinzufuegenAction->trigger();
  QApplication::processEvents();
  TGRIMFavoritenForm* favoriten = Favoriten();
  ASSERT_NE(favoriten, nullptr);
  EXPECT_TRUE(favoriten->isVisible());
  EXPECT_EQ(favoriten->IDs(), QList<int>{orte});
  Ui::GRIMFavoritenForm& fav = favoriten->Form();
  for (QWidget* seite : {fav.RADOPage, fav.FilterPage}) {
    fav.PageControl->setCurrentWidget(seite);
    QApplication::processEvents();
    KeepScreenshot(*favoriten, QStringLiteral("rado-werkzeuge-favoriten-%1.png").arg(seite->objectName()));
  }
  fav.PageControl->setCurrentWidget(fav.RADOPage);
  QListWidgetItem* eintrag = fav.RADOListBox->item(0);
  ASSERT_NE(eintrag, nullptr);
  EXPECT_EQ(eintrag->text(), QStringLiteral("Orte als JSON"));
  fav.RADOListBox->setCurrentItem(eintrag);
  ausfuehren([&] { Q_EMIT fav.RADOListBox->itemDoubleClicked(eintrag); });
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
  // running writes no definition
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery")), definitionen + 1);

  // the end of the program keeps the favourite of this database
  const QString datenbank = noxGlobals->Datenbankname();
  Form().close();
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("Favoriten/%1/RADO").arg(datenbank)).toString(),
            QStringLiteral("%1,0").arg(orte));
}

} // namespace
