// The band report designer over the real session data: in general mode a field of dataset "Query"
// placed on a new band, moved with the arrow key and saved prints its value at the new place; the
// band height and properties reach the file; closing with changes saves them; broken input is
// refused with its reason and loses nothing; only administrators (or whom the host frees) load or
// save other files; the designer statement is only read; what the canvas moved reaches the panel;
// the print-job host offers its six datasets over its sample and the preview renders delivered
// templates with their letterhead.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportDesignerForm.h"
#include "documents/reports/ReportDesignerScene.h"
#include "documents/reports/ReportFormUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "platform/report/PdfProbe.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "support/TestFiles.h"
#include "support/TestPaths.h"
#include "ui_ReportDesignerForm.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QTest>

#include <optional>

namespace {

const QString kRado = SourcePath(QStringLiteral("db/rado"));

const char* const kKopfOnly = R"(<Report name="Orte">
  <Page size="A4" left="15" top="15" right="15" bottom="15"/>
  <Band type="PageHeader" height="10">
    <Text left="0" top="0" width="180" height="8" size="14" bold="true">Ortsliste</Text>
  </Band>
</Report>
)";

void Write(const QString& path, const QByteArray& content)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(content);
}

// Top-level entries of the field list and the fields under one of them.
QStringList Datasets(const TReportDesignerForm& form)
{
  QStringList names;
  for (int i = 0; i < form.Panel()->FelderTree->topLevelItemCount(); ++i)
    names << form.Panel()->FelderTree->topLevelItem(i)->text(0);
  return names;
}

QTreeWidgetItem* FieldItem(const TReportDesignerForm& form, const QString& dataset, const QString& field)
{
  for (int i = 0; i < form.Panel()->FelderTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = form.Panel()->FelderTree->topLevelItem(i);
    if (top->text(0) != dataset)
      continue;
    for (int j = 0; j < top->childCount(); ++j)
      if (top->child(j)->text(0).compare(field, Qt::CaseInsensitive) == 0)
        return top->child(j);
  }
  return nullptr;
}

class TReportDesignerTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fDir.isValid());
    InstallReportForm();
    Session().SetUserIsAdmin(true);
  }
  void TearDown() override
  {
    TGRIMData::Instance().RADOExportQuery().Close();
    TGRIMData::Instance().Steps = TGRIMSteps();
    TDatabaseTest::TearDown();
  }

  QString Vorlage(const QByteArray& text = kKopfOnly)
  {
    const QString path = fDir.filePath(QStringLiteral("Report.fr3"));
    Write(path, text);
    return path;
  }

  QTemporaryDir fDir;
  TFormServicesRecorder fRecorder;
};

TEST_F(TReportDesignerTest, FieldPlacedMovedAndSavedPrintsItsValueAtTheNewPlace)
{
  OpenReportDesignerRows(QStringLiteral("SELECT OrtID, Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort"));
  const QString firstOrt =
      TGRIMData::Instance().RADOExportQuery().Rows.first().value(1).toString().simplified().section(u' ', 0, 0);
  const QString path = Vorlage();
  TModalDriver driver([](TReportDesignerForm* form) {
    EXPECT_EQ(Datasets(*form), (QStringList{QStringLiteral("Query"), QStringLiteral("ReportInfo")}));
    QTreeWidgetItem* ort = FieldItem(*form, QStringLiteral("Query"), QStringLiteral("Ort"));
    ASSERT_NE(ort, nullptr);
    ASSERT_NE(FieldItem(*form, QStringLiteral("Query"), QStringLiteral("OrtID")), nullptr);
    // a master band over "Query", the field double-clicked onto it
    form->Panel()->BandArtComboBox->setCurrentText(QStringLiteral("Stammdaten"));
    form->Panel()->BandHinzufuegenButton->click();
    ASSERT_EQ(form->Scene().BandCount(), 2);
    EXPECT_EQ(form->Scene().Band(1).Dataset, QStringLiteral("Query"));
    Q_EMIT form->Panel()->FelderTree->itemDoubleClicked(ort, 0);
    ASSERT_EQ(form->Scene().SelectedObjects().size(), 1);
    // 25 mm to the right with the arrow key
    form->Panel()->DesignerView->setFocus();
    for (int i = 0; i < 25; ++i)
      QTest::keyClick(form->Panel()->DesignerView, Qt::Key_Right);
    EXPECT_EQ(form->Scene().SelectedObjects().first()->Object().Left, 25.0);
    // the band 12 mm high through its properties
    form->Scene().clearSelection();
    form->Scene().SetCurrentBand(1);
    EXPECT_EQ(form->Panel()->EigenschaftenStack->currentWidget(), form->Panel()->BandSeite);
    form->Panel()->BandHoeheSpin->setValue(12);
    form->Panel()->BandUebernehmenButton->click();
    EXPECT_TRUE(form->SpeichernClick());
    form->Panel()->SchliessenButton->click();
  });
  TReportForm designer;
  EXPECT_TRUE(designer.DesignReport(path, fDir.path()));
  EXPECT_TRUE(driver.Shown());
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(' ').toStdString();

  const TReportTemplate saved = TReportTemplate::Load(path);
  ASSERT_EQ(saved.Bands.size(), 2);
  EXPECT_EQ(saved.Bands.at(1).Kind, TReportBandKind::MasterData);
  EXPECT_EQ(saved.Bands.at(1).Height, 12.0);
  ASSERT_EQ(saved.Bands.at(1).Objects.size(), 1);
  // the field as the database names it
  EXPECT_EQ(saved.Bands.at(1).Objects.first().Text.toLower(), QStringLiteral("[query.\"ort\"]"));

  // the engine prints the first place 15 mm margin + 25 mm from the left edge (plus the text inset)
  ASSERT_TRUE(designer.ExecuteReport(path, fDir.filePath(QStringLiteral("Orte.pdf")), QString(), QString()));
  const QList<TPdfWord> words = PdfWords(fDir.filePath(QStringLiteral("Orte.pdf")));
  const auto word = std::find_if(words.begin(), words.end(), [&](const TPdfWord& w) { return w.Text == firstOrt; });
  ASSERT_NE(word, words.end()) << firstOrt.toStdString();
  EXPECT_NEAR(word->XMin, (15.0 + 25.0) * 72.0 / 25.4 + 1.5, 1.0);
  // the rows follow each other 12 mm apart
  const auto next = std::find_if(word + 1, words.end(), [&](const TPdfWord& w) { return w.XMin < word->XMin + 1; });
  ASSERT_NE(next, words.end());
  EXPECT_NEAR(next->YMin - word->YMin, 12.0 * 72.0 / 25.4, 1.0);
}

TEST_F(TReportDesignerTest, ClosingWithChangesSavesThemAndBadInputLosesNothing)
{
  OpenReportDesignerRows(QStringLiteral("SELECT OrtID, Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort"));
  const QString path = Vorlage();
  TModalDriver driver([this](TReportDesignerForm* form) {
    TReportObjectItem* item = form->Scene().Objects(0).first();
    item->setSelected(true);
    EXPECT_EQ(form->Panel()->EigenschaftenStack->currentWidget(), form->Panel()->ObjektSeite);
    // an unclosed field expression: refused, the object keeps its text, the panel the input
    form->Panel()->TextEdit->setPlainText(QStringLiteral("Ort [Query.\"Ort\""));
    form->Panel()->ObjektUebernehmenButton->click();
    ASSERT_EQ(fRecorder.Errors.size(), 1);
    EXPECT_EQ(item->Object().Text, QStringLiteral("Ortsliste"));
    EXPECT_EQ(form->Panel()->TextEdit->toPlainText(), QStringLiteral("Ort [Query.\"Ort\""));
    // corrected and applied with a frame, centred, in Courier New
    form->Panel()->TextEdit->setPlainText(QStringLiteral("Orte: [COUNT()]"));
    form->Panel()->RahmenUntenCheckBox->setChecked(true);
    form->Panel()->AusrichtungComboBox->setCurrentText(QStringLiteral("Zentriert"));
    form->Panel()->SchriftComboBox->setCurrentText(QStringLiteral("Courier New"));
    form->Panel()->ObjektUebernehmenButton->click();
    EXPECT_EQ(fRecorder.Errors.size(), 1);
    // a master band without a dataset is refused
    form->Panel()->BandArtComboBox->setCurrentText(QStringLiteral("Stammdaten"));
    form->Panel()->BandHinzufuegenButton->click();
    form->Scene().clearSelection();
    form->Panel()->DatenmengeComboBox->setCurrentText(QString());
    form->Panel()->BandUebernehmenButton->click();
    ASSERT_EQ(fRecorder.Errors.size(), 2);
    EXPECT_EQ(form->Scene().Band(1).Dataset, QStringLiteral("Query"));
    form->Panel()->SchliessenButton->click(); // closing saves
  });
  EXPECT_TRUE(TReportForm().DesignReport(path, fDir.path()));
  const TReportTemplate saved = TReportTemplate::Load(path);
  ASSERT_EQ(saved.Bands.size(), 2);
  const TReportObject& text = saved.Bands.first().Objects.first();
  EXPECT_EQ(text.Text, QStringLiteral("Orte: [COUNT()]"));
  EXPECT_EQ(text.Frame, QStringLiteral("b"));
  EXPECT_EQ(text.HAlign, TReportHAlign::Center);
  EXPECT_EQ(text.Font.Family, QStringLiteral("Courier New"));
  EXPECT_EQ(saved.Bands.at(1).Dataset, QStringLiteral("Query"));

  // a working file the reader refuses: its reason, no designer, the file as it was
  const QByteArray broken = "<Report><Band type=\"Kopf\"/></Report>";
  Write(path, broken);
  fRecorder.Messages.clear();
  TModalDriver none;
  EXPECT_FALSE(TReportForm().DesignReport(path, fDir.path()));
  EXPECT_FALSE(none.Shown());
  ASSERT_EQ(fRecorder.Messages.size(), 1);
  EXPECT_TRUE(fRecorder.Messages.first().contains(QStringLiteral("Unbekannte Bandart")))
      << fRecorder.Messages.first().toStdString();
  EXPECT_EQ(ReadFileBytes(path), broken);
}

TEST_F(TReportDesignerTest, OnlyAdministratorsOrWhomTheHostFreesLoadOrSaveOtherFiles)
{
  const QString other = fDir.filePath(QStringLiteral("Andere.fr3"));
  const QByteArray otherText = R"(<Report name="Andere"><Band type="Summary" height="7"/></Report>)";
  Write(other, otherText);
  const QString copy = fDir.filePath(QStringLiteral("Kopie.fr3"));
  // the host may decide instead (the dunning letters' host frees its product administrators)
  const struct
  {
    bool Administrator;
    std::optional<bool> HostRestricted;
    bool Free;
  } cases[] = {{false, {}, false}, {true, {}, true}, {false, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "admin " << c.Administrator << " host "
                                    << (c.HostRestricted ? int(*c.HostRestricted) : -1));
    Session().SetUserIsAdmin(c.Administrator);
    const QString path = Vorlage();
    QFile::remove(copy);
    fRecorder.Messages.clear();
    TReportDesignerForm form;
    TReportDesignerData data;
    data.Restricted = c.HostRestricted;
    form.SetData(data);
    form.LoadFile(path, fDir.path());
    int asked = 0;
    form.ChooseOpenFile = [&](QWidget*, const QString&) {
      ++asked;
      return other;
    };
    form.ChooseSaveFile = [&](QWidget*, const QString&) {
      ++asked;
      return copy;
    };
    EXPECT_EQ(form.Restricted(), !c.Free);
    EXPECT_EQ(form.Panel()->LadenButton->isVisibleTo(&form), c.Free);
    EXPECT_EQ(form.Panel()->SpeichernUnterButton->isVisibleTo(&form), c.Free);
    form.LadenClick();
    form.SpeichernUnterClick();
    EXPECT_EQ(asked, c.Free ? 2 : 0);
    EXPECT_EQ(fRecorder.Messages,
              c.Free ? QStringList()
                     : QStringList(
                         2, QStringLiteral("Nur Administratoren können andere Report-Dateien laden oder speichern.")));
    EXPECT_EQ(QFile::exists(copy), c.Free);
    EXPECT_TRUE(form.SpeichernClick());
    // the loaded layout went into the working file, never back into its source
    EXPECT_EQ(TReportTemplate::Load(path).Name, c.Free ? QStringLiteral("Andere") : QStringLiteral("Orte"));
    EXPECT_EQ(ReadFileBytes(other), otherText);
  }
}

TEST_F(TReportDesignerTest, GeneralModeOffersTheFieldsOfTheDesignerStatement)
{
  struct TCase
  {
    const char* Statement;
    QStringList Fields;
    int Errors;
  };
  const int ort = ExecSQLInt(QStringLiteral("SELECT min(OrtID) FROM Ort WHERE OrtID > 0"));
  const QString name = ExecSQLString(QStringLiteral("SELECT Ort FROM Ort WHERE OrtID = ?"), {ort});
  const QByteArray schreibt =
      QStringLiteral("UPDATE Ort SET Ort = 'Geändert' WHERE OrtID = %1 RETURNING OrtID, Ort").arg(ort).toUtf8();
  const TCase cases[] = {
      {"SELECT OrtID, Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort", {"OrtID", "Ort"}, 0},
      {"SELECT Ortschaft FROM qryOrt", {}, 1}, // shown, and the designer opens without rows
      // read as a run reads it: a statement that writes is refused and changes nothing
      {schreibt.constData(), {}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    fRecorder.Errors.clear();
    QStringList fields;
    bool preview = false;
    TModalDriver driver([&](TReportDesignerForm* form) {
      EXPECT_EQ(Datasets(*form), (QStringList{QStringLiteral("Query"), QStringLiteral("ReportInfo")}));
      const QTreeWidgetItem* query = form->Panel()->FelderTree->topLevelItem(0);
      for (int i = 0; i < query->childCount(); ++i)
        fields << query->child(i)->text(0);
      preview = form->VorschauAktualisieren();
      form->Panel()->SchliessenButton->click();
    });
    EXPECT_FALSE(TReportForm().DesignReport(Vorlage(), fDir.path(), QString::fromUtf8(c.Statement)));
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(fields.join(u',').toLower(), c.Fields.join(u',').toLower());
    EXPECT_TRUE(preview);
    EXPECT_EQ(fRecorder.Errors.size(), c.Errors);
    EXPECT_FALSE(TGRIMData::Instance().RADOExportQuery().Active);
  }
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Ort FROM Ort WHERE OrtID = ?"), {ort}), name);
}

// What the canvas changes (a move with the arrow keys, an object or band resized with the mouse)
// reaches the properties panel at once: applying the panel afterwards keeps it instead of putting
// the object back.
TEST_F(TReportDesignerTest, ApplyingThePanelKeepsWhatTheCanvasMoved)
{
  const QString path = Vorlage();
  TModalDriver driver([](TReportDesignerForm* form) {
    TReportObjectItem* item = form->Scene().Objects(0).first();
    item->setSelected(true);
    form->Panel()->DesignerView->setFocus();
    for (int i = 0; i < 3; ++i)
      QTest::keyClick(form->Panel()->DesignerView, Qt::Key_Down);
    QTest::keyClick(form->Panel()->DesignerView, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(form->Panel()->ObenSpin->value(), 3.0);
    EXPECT_EQ(form->Panel()->BreiteSpin->value(), 179.0);
    form->Panel()->FettCheckBox->setChecked(false);
    form->Panel()->ObjektUebernehmenButton->click();
    EXPECT_EQ(item->Object().Top, 3.0);
    EXPECT_EQ(item->Object().Width, 179.0);
    EXPECT_FALSE(item->Object().Font.Bold);
    // the band made higher on the canvas, then its panel applied
    form->Scene().clearSelection();
    form->Scene().SetCurrentBand(0);
    form->Scene().SetBandHeight(0, 20);
    EXPECT_EQ(form->Panel()->BandHoeheSpin->value(), 20.0);
    form->Panel()->NeueSeiteCheckBox->setChecked(true);
    form->Panel()->BandUebernehmenButton->click();
    EXPECT_EQ(form->Scene().Band(0).Height, 20.0);
    form->Panel()->SchliessenButton->click();
  });
  EXPECT_TRUE(TReportForm().DesignReport(path, fDir.path()));
  const TReportTemplate saved = TReportTemplate::Load(path);
  ASSERT_EQ(saved.Bands.size(), 1);
  EXPECT_EQ(saved.Bands.first().Height, 20.0);
  EXPECT_TRUE(saved.Bands.first().StartNewPage);
  ASSERT_EQ(saved.Bands.first().Objects.size(), 1);
  EXPECT_EQ(saved.Bands.first().Objects.first().Top, 3.0);
  EXPECT_EQ(saved.Bands.first().Objects.first().Width, 179.0);
}

// An image object takes its picture from a file into the template, in place of a picture field;
// a file that is no picture is refused and changes nothing.
TEST_F(TReportDesignerTest, AnImageTakesItsPictureFromAFile)
{
  const QString bild = fDir.filePath(QStringLiteral("logo.png"));
  QImage rot(40, 20, QImage::Format_RGB32);
  rot.fill(Qt::red);
  ASSERT_TRUE(rot.save(bild));
  const QString keinBild = fDir.filePath(QStringLiteral("kein.png"));
  Write(keinBild, "kein Bild");
  const QString path = Vorlage();
  TModalDriver driver([&](TReportDesignerForm* form) {
    form->Scene().SetCurrentBand(0);
    form->Panel()->BildButton->click();
    ASSERT_EQ(form->Scene().SelectedObjects().size(), 1);
    TReportObjectItem* item = form->Scene().SelectedObjects().first();
    EXPECT_TRUE(form->Panel()->BildLadenButton->isEnabled());
    form->Panel()->FeldEdit->setText(QStringLiteral("Query.\"Logo\""));
    form->Panel()->ObjektUebernehmenButton->click();
    ASSERT_EQ(item->Object().Field, QStringLiteral("Query.\"Logo\""));
    QString chosen = keinBild;
    form->ChooseImageFile = [&](QWidget*, const QString&) { return chosen; };
    form->Panel()->BildLadenButton->click();
    EXPECT_EQ(fRecorder.Messages, QStringList(QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(keinBild)
                                              + QStringLiteral("\" ist kein lesbares Bild.")));
    EXPECT_TRUE(item->Object().ImageData.isEmpty());
    EXPECT_EQ(item->Object().Field, QStringLiteral("Query.\"Logo\""));
    chosen = bild;
    form->Panel()->BildLadenButton->click();
    EXPECT_FALSE(item->Object().ImageData.isEmpty());
    EXPECT_TRUE(item->Object().Field.isEmpty());
    // applying the panel afterwards keeps the picture
    form->Panel()->ObjektUebernehmenButton->click();
    EXPECT_FALSE(item->Object().ImageData.isEmpty());
    EXPECT_TRUE(item->Object().Field.isEmpty());
    form->Panel()->SchliessenButton->click();
  });
  EXPECT_TRUE(TReportForm().DesignReport(path, fDir.path()));
  EXPECT_TRUE(driver.Shown());
  const TReportTemplate saved = TReportTemplate::Load(path);
  ASSERT_EQ(saved.Bands.size(), 1);
  ASSERT_EQ(saved.Bands.first().Objects.size(), 2);
  const TReportObject& image = saved.Bands.first().Objects.last();
  EXPECT_EQ(image.Kind, TReportObjectKind::Image);
  const QImage read = QImage::fromData(image.ImageData);
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.size(), QSize(40, 20));
  EXPECT_EQ(read.pixelColor(5, 5), QColor(Qt::red));
}

// The delivered booking confirmation and invoice with their letterhead over the print-job host's
// sample.
TEST_F(TReportDesignerTest, PrintJobModeOffersTheSixDatasetsAndPreviewsDeliveredTemplates)
{
  ASSERT_TRUE(QDir().mkpath(fDir.filePath(QStringLiteral("Vorlagen/Internal"))));
  Write(fDir.filePath(QStringLiteral("Vorlagen/Internal/Briefkopf.fr3")),
        ReadFileBytes(kRado + QStringLiteral("/801001/Briefkopf/Report.fr3")));
  Write(fDir.filePath(QStringLiteral("Vorlagen/Internal/Fusszeile.fr3")),
        ReadFileBytes(kRado + QStringLiteral("/801002/Fusszeile/Report.fr3")));
  // a job of the newest engagement of the sample, so that the sample is never empty
  const int einsatz = ExecSQLInt(
      QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE TBStatusNeu > 1 ORDER BY TerminVon DESC LIMIT 1"));
  ASSERT_GT(einsatz, 0);
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 0, 0)"), {einsatz});
  for (const QString& vorlage : {QStringLiteral("StandardTB"), QStringLiteral("StandardRechnung")}) {
    SCOPED_TRACE(vorlage.toStdString());
    const QByteArray original =
        ReadFileBytes(kRado + QStringLiteral("/800010/") + vorlage + QStringLiteral("/Report.fr3"));
    ASSERT_FALSE(original.isEmpty());
    const QString path = Vorlage(original);
    const QString bild = QStringLiteral("report-designer-") + vorlage.toLower();
    TTBForm host;
    int pages = 0;
    fRecorder.Messages.clear();
    TModalDriver driver([&](TReportDesignerForm* form) {
      EXPECT_EQ(Datasets(*form), (QStringList{"Query", "VerleihQuery", "FirmaQuery", "MwStSummenQuery",
                                              "VerrechnungQuery", "RechnungspositionQuery", "ReportInfo"}));
      EXPECT_NE(FieldItem(*form, QStringLiteral("Query"), QStringLiteral("TBAnzeige")), nullptr);
      EXPECT_NE(FieldItem(*form, QStringLiteral("VerleihQuery"), QStringLiteral("Verleih")), nullptr);
      form->resize(1500, 950);
      form->Scene().BandItem(2)->setSelected(true);
      QCoreApplication::processEvents();
      KeepScreenshot(*form, bild + QStringLiteral(".png"));
      form->Panel()->SeitenTab->setCurrentWidget(form->Panel()->VorschauSeite);
      // the page is drawn once the pane has its width, its label laid out after that
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      EXPECT_FALSE(form->Panel()->VorschauLabel->pixmap().isNull())
          << form->Panel()->VorschauLabel->text().toStdString();
      pages = form->Panel()->SeiteSpin->maximum();
      KeepScreenshot(*form, bild + QStringLiteral("-vorschau.png"));
      form->Panel()->SchliessenButton->click();
    });
    EXPECT_FALSE(host.DesignReport(path, QString())); // nothing changed, nothing saved
    EXPECT_TRUE(driver.Shown());
    EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(' ').toStdString();
    EXPECT_GT(host.TBQuery.RowCount(), 0);
    // one letter per job of the sample, each "Seite 1 von 1" or more
    EXPECT_GE(pages, host.TBQuery.RowCount());
    EXPECT_EQ(ReadFileBytes(path), original);
  }
}

} // namespace
