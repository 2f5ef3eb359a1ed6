/*
 * Edits a report template on a canvas scene, beside panels for the data fields, the properties and
 * a rendered preview. The scene holds the design: ShowCurrent and ShowGeometry copy values from it
 * into the panels, and the apply buttons hand a whole object or band back through SetObject and
 * SetBand. A change in the scene drops the cached preview report, which is later rebuilt from the
 * template and the host's datasets and variables. LoadFile has to run before anything is saved,
 * because it sets the working file that saving and closing write to.
 */
#include "documents/reports/ReportDesignerForm.h"

#include "documents/reports/ReportDesignerScene.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "platform/report/Report.h"

#include "ui_ReportDesignerForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace {

const QString kNurAdministratoren =
    QStringLiteral("Nur Administratoren können andere Report-Dateien laden oder speichern.");
const QString kDateifilter = QStringLiteral("Report-Vorlagen (*.fr3 *.xml)");
constexpr int kDatasetRole = Qt::UserRole;
constexpr int kFieldRole = Qt::UserRole + 1;

// Left and bottom give "lb", four sides give "all" and no side gives an empty string. The letters
// follow the fixed order l, t, r, b, and HasSide reads the result back.
QString FrameText(bool l, bool t, bool r, bool b)
{
  if (l && t && r && b)
    return QStringLiteral("all");
  QString frame;
  if (l)
    frame += u'l';
  if (t)
    frame += u't';
  if (r)
    frame += u'r';
  if (b)
    frame += u'b';
  return frame;
}

// The word "all" needs its own test: it contains an "l" but no "t", "r" or "b", so the letter
// search alone would find just the left side.
bool HasSide(const QString& frame, char16_t side)
{
  return frame == QLatin1String("all") || frame.contains(side);
}

} // namespace

// The scene is a QObject child of the dialog and is deleted with it, which is why fScene is a
// plain pointer while fUi needs a unique_ptr.
TReportDesignerForm::TReportDesignerForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::ReportDesignerForm>()), fScene(new TReportDesignerScene(this))
{
  fUi->setupUi(this);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  fUi->DesignerView->setScene(fScene);
  fUi->HauptSplitter->setStretchFactor(0, 0);
  fUi->HauptSplitter->setStretchFactor(1, 1);
  fUi->HauptSplitter->setStretchFactor(2, 0);
  fUi->HauptSplitter->setSizes({220, 760, 360});
  // The enum value travels as item data, so BandHinzufuegenClick does not depend on the position
  // of an entry.
  for (TReportBandKind kind : ReportBandKinds())
    fUi->BandArtComboBox->addItem(ReportBandCaption(kind), static_cast<int>(kind));
  // Relies on ReportBandRank matching the position of a kind in ReportBandKinds(), the order in
  // which the entries were just added.
  fUi->BandArtComboBox->setCurrentIndex(ReportBandRank(TReportBandKind::MasterData));

  // The administrator rule applies from the start; SetData replaces it when the host brings its
  // own value.
  SetRestricted(TReportForm::DesignerRestricted());
  ChooseOpenFile = [](QWidget* owner, const QString& folder) {
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Report laden"), folder, kDateifilter);
  };
  ChooseSaveFile = [](QWidget* owner, const QString& folder) {
    return QFileDialog::getSaveFileName(owner, QStringLiteral("Report speichern unter"), folder, kDateifilter);
  };
  ChooseImageFile = [](QWidget* owner, const QString& folder) {
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Bild laden"), folder,
                                        QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp *.gif)"));
  };

  connect(fUi->SpeichernButton, &QPushButton::clicked, this, [this] { SpeichernClick(); });
  connect(fUi->LadenButton, &QPushButton::clicked, this, &TReportDesignerForm::LadenClick);
  connect(fUi->SpeichernUnterButton, &QPushButton::clicked, this, &TReportDesignerForm::SpeichernUnterClick);
  connect(fUi->BandHinzufuegenButton, &QPushButton::clicked, this, &TReportDesignerForm::BandHinzufuegenClick);
  connect(fUi->BandEntfernenButton, &QPushButton::clicked, this, &TReportDesignerForm::BandEntfernenClick);
  connect(fUi->TextButton, &QPushButton::clicked, this,
          [this] { ObjektHinzufuegen(static_cast<int>(TReportObjectKind::Text)); });
  connect(fUi->LinieButton, &QPushButton::clicked, this,
          [this] { ObjektHinzufuegen(static_cast<int>(TReportObjectKind::Line)); });
  connect(fUi->RechteckButton, &QPushButton::clicked, this,
          [this] { ObjektHinzufuegen(static_cast<int>(TReportObjectKind::Rect)); });
  connect(fUi->BildButton, &QPushButton::clicked, this,
          [this] { ObjektHinzufuegen(static_cast<int>(TReportObjectKind::Image)); });
  connect(fUi->BildLadenButton, &QPushButton::clicked, this, &TReportDesignerForm::BildLadenClick);
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { fScene->DeleteSelection(); });
  connect(fUi->VorschauButton, &QPushButton::clicked, this, [this] { VorschauAktualisieren(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &TReportDesignerForm::reject);
  connect(fUi->ObjektUebernehmenButton, &QPushButton::clicked, this, &TReportDesignerForm::ObjektUebernehmenClick);
  connect(fUi->BandUebernehmenButton, &QPushButton::clicked, this, &TReportDesignerForm::BandUebernehmenClick);
  connect(fUi->FelderTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Dataset headings and the ReportInfo heading carry no field role, so a double click on them
    // inserts nothing.
    if (item->data(0, kFieldRole).toString().isEmpty())
      return;
    FeldEinfuegen(FieldExpression(item->data(0, kDatasetRole).toString(), item->data(0, kFieldRole).toString()));
  });
  connect(fScene, &TReportDesignerScene::CurrentChanged, this, &TReportDesignerForm::ShowCurrent);
  connect(fUi->SeiteSpin, &QSpinBox::valueChanged, this, &TReportDesignerForm::ShowPreviewPage);

  // the preview follows the edits while it is shown, once the author pauses
  fPreviewTimer.setSingleShot(true);
  fPreviewTimer.setInterval(400);
  connect(&fPreviewTimer, &QTimer::timeout, this, [this] { VorschauAktualisieren(); });
  connect(fScene, &TReportDesignerScene::Changed, this, [this] {
    ShowGeometry();
    // Dropped even while the preview is hidden, so that switching to it later finds no outdated
    // report and renders a new one.
    fPreview.reset();
    // Starting a running timer begins its interval again: changes at 0, 200 and 350 ms lead to one
    // rendering at about 750 ms.
    if (fUi->SeitenTab->currentWidget() == fUi->VorschauSeite)
      fPreviewTimer.start();
  });
  connect(fUi->SeitenTab, &QTabWidget::currentChanged, this, [this] {
    const bool vorschau = fUi->SeitenTab->currentWidget() == fUi->VorschauSeite;
    VorschauBreite(vorschau);
    if (!vorschau)
      return;
    // drawn once the pane has its new width
    QTimer::singleShot(0, this, [this] {
      // A report that is still cached needs only its page drawn at the new width, without being
      // prepared again.
      if (!fPreview)
        VorschauAktualisieren();
      else
        ShowPreviewPage();
    });
  });
  ShowCurrent();
}

// Defined here because the unique_ptr members need the complete types Ui::ReportDesignerForm and
// TReport, which the header only declares.
TReportDesignerForm::~TReportDesignerForm() = default;

// Hiding the buttons is not the whole rule: LadenClick and SpeichernUnterClick are public and test
// fRestricted again themselves.
void TReportDesignerForm::SetRestricted(bool restricted)
{
  fRestricted = restricted;
  fUi->LadenButton->setVisible(!fRestricted);
  fUi->SpeichernUnterButton->setVisible(!fRestricted);
}

// Without a value from the host the present restriction stays. A cached preview was prepared from
// the former datasets and is therefore dropped.
void TReportDesignerForm::SetData(TReportDesignerData data)
{
  fData = std::move(data);
  if (fData.Restricted.has_value())
    SetRestricted(*fData.Restricted);
  fPreview.reset();
  FillFields();
}

QString TReportDesignerForm::FieldExpression(const QString& dataset, const QString& field)
{
  if (dataset.isEmpty())
    return QLatin1Char('[') + field + QLatin1Char(']');
  return QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
}

void TReportDesignerForm::FillFields()
{
  fUi->FelderTree->clear();
  // Clearing the combo box loses its text, so the text is remembered here and put back after
  // refilling; otherwise applying a data band afterwards could give it another dataset.
  const QString dataset = fUi->DatenmengeComboBox->currentText();
  fUi->DatenmengeComboBox->clear();
  for (const TReportDesignerDataset& set : std::as_const(fData.Datasets)) {
    auto* top = new QTreeWidgetItem(fUi->FelderTree, {set.Name});
    for (const QString& field : set.Fields) {
      auto* item = new QTreeWidgetItem(top, {field});
      item->setData(0, kDatasetRole, set.Name);
      item->setData(0, kFieldRole, field);
    }
    fUi->DatenmengeComboBox->addItem(set.Name);
  }
  // the report's own variables, as " ReportInfo" offers them to every template
  auto* info = new QTreeWidgetItem(fUi->FelderTree, {QStringLiteral("ReportInfo")});
  for (const QString& name : {QStringLiteral("ReportTitel"), QStringLiteral("ReportBeschreibung"),
                              QStringLiteral("Page"), QStringLiteral("TotalPages")}) {
    auto* item = new QTreeWidgetItem(info, {name});
    // The dataset role stays unset, so the double click passes an empty dataset and
    // FieldExpression leaves out the prefix: "Page" is inserted as [Page].
    item->setData(0, kFieldRole, name);
  }
  fUi->FelderTree->expandAll();
  fUi->DatenmengeComboBox->setCurrentText(dataset);
}

void TReportDesignerForm::LoadFile(const QString& fileName, const QString& templateDir)
{
  // Loading goes into a local variable first. When Load raises, the file name, the scene and the
  // title still belong to the former template.
  TReportTemplate loaded;
  if (QFileInfo::exists(fileName)) {
    loaded = TReportTemplate::Load(fileName);
  } else {
    // a definition without report yet starts from an empty page
    loaded.Name = QFileInfo(fileName).completeBaseName();
  }
  fFileName = fileName;
  fTemplateDir = templateDir;
  fScene->SetTemplate(loaded);
  fPreview.reset();
  setWindowTitle(QStringLiteral("Report-Designer - ") + QFileInfo(fileName).fileName());
}

// When writing raises, the two steps after it are skipped: the design still counts as modified, so
// closing tries to save again, and Saved() does not change.
bool TReportDesignerForm::SpeichernClick()
{
  return RunStep([&] {
    SaveReportTemplate(fScene->Template(), fFileName);
    fScene->SetModified(false);
    fSaved = true;
  });
}

void TReportDesignerForm::LadenClick()
{
  if (fRestricted) {
    noxFormServices().ShowMessage(kNurAdministratoren);
    return;
  }
  const QString file = ChooseOpenFile(this, fTemplateDir);
  if (file.isEmpty())
    return;
  // Load finishes before SetTemplate is called, so an unreadable file leaves the current design in
  // place.
  RunStep([&] {
    // the loaded layout replaces the design; it is saved into the working file, never the source
    fScene->SetTemplate(TReportTemplate::Load(file));
    // Marks the design as changed although nothing was edited by hand; without this, closing could
    // skip the save and the working file would keep its former layout.
    fScene->SetModified(true);
    fPreview.reset();
  });
}

void TReportDesignerForm::SpeichernUnterClick()
{
  if (fRestricted) {
    noxFormServices().ShowMessage(kNurAdministratoren);
    return;
  }
  const QString file = ChooseSaveFile(this, fTemplateDir);
  if (file.isEmpty())
    return;
  // Writes a copy: fFileName, the modified flag and fSaved stay as they are, so unsaved changes
  // still go to the working file on closing.
  RunStep([&] { SaveReportTemplate(fScene->Template(), file); });
}

void TReportDesignerForm::BandHinzufuegenClick()
{
  const auto kind = static_cast<TReportBandKind>(fUi->BandArtComboBox->currentData().toInt());
  // Data bands start on the host's first dataset, or on the name "Query" when the host gave none.
  // Other kinds start without a dataset.
  QString dataset;
  if (kind == TReportBandKind::MasterData || kind == TReportBandKind::DetailData)
    dataset = fData.Datasets.isEmpty() ? QStringLiteral("Query") : fData.Datasets.first().Name;
  QString condition;
  if (kind == TReportBandKind::GroupHeader) {
    condition = noxFormServices().AskText(QStringLiteral("Gruppenausdruck, z. B. Query.\"Ort\""),
                                          QStringLiteral("Gruppenkopf"), QString());
    // A blank answer ends the method before a band is created, so no group header is added here
    // without an expression.
    if (condition.trimmed().isEmpty())
      return;
  }
  RunStep([&] { fScene->AddBand(kind, dataset, condition); });
}

void TReportDesignerForm::BandEntfernenClick()
{
  const int band = fScene->CurrentBand();
  if (band < 0) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte zuerst ein Band wählen."));
    return;
  }
  // An empty band is removed without a question; the user is asked only when objects would be lost
  // along with it.
  if (!fScene->Objects(band).isEmpty()
      && !noxFormServices().AskYesNo(QStringLiteral("Das Band \"%1\" mit allen seinen Objekten entfernen?")
                                         .arg(ReportBandCaption(fScene->Band(band).Kind)),
                                     QStringLiteral("Band entfernen")))
    return;
  fScene->RemoveBand(band);
}

void TReportDesignerForm::ObjektHinzufuegen(int kind)
{
  RunStep([&] {
    fScene->AddObject(fScene->CurrentBand(), static_cast<TReportObjectKind>(kind), QPointF(0, 0),
                      kind == static_cast<int>(TReportObjectKind::Text) ? QStringLiteral("Text") : QString());
  });
}

void TReportDesignerForm::FeldEinfuegen(const QString& expression)
{
  // a chosen text object gets the field at the cursor of its text; otherwise a new text object
  TReportObjectItem* item = SingleSelection();
  if (item != nullptr && item->Object().Kind == TReportObjectKind::Text) {
    // This changes the panel's text only. The object itself gets it when ObjektUebernehmenClick
    // runs.
    fUi->TextEdit->insertPlainText(expression);
    fUi->TextEdit->setFocus();
    return;
  }
  if (item != nullptr && item->Object().Kind == TReportObjectKind::Image) {
    // An image object names its field without the surrounding brackets: "[Page]" has 6 characters,
    // and mid(1, 4) leaves "Page". As with the text, the object gets it when the panel is applied.
    fUi->FeldEdit->setText(expression.mid(1, expression.size() - 2));
    return;
  }
  RunStep([&] { fScene->AddObject(fScene->CurrentBand(), TReportObjectKind::Text, QPointF(0, 0), expression); });
}

void TReportDesignerForm::BildLadenClick()
{
  TReportObjectItem* item = SingleSelection();
  if (item == nullptr || item->Object().Kind != TReportObjectKind::Image)
    return;
  const QString file = ChooseImageFile(this, fTemplateDir);
  if (file.isEmpty())
    return;
  QFile source(file);
  // A file that cannot be opened gives an empty array, which QImage cannot decode either, so both
  // failures end in the message below.
  const QByteArray data = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
  if (QImage::fromData(data).isNull()) {
    noxFormServices().ShowMessage(
        QStringLiteral("Die Datei \"%1\" ist kein lesbares Bild.").arg(QDir::toNativeSeparators(file)));
    return;
  }
  // the picture is kept in the template; a picture field would take its place, so it goes
  TReportObject o = item->Object();
  // Keeps the bytes of the file as read; the decoding above served only as a test.
  o.ImageData = data;
  o.Field.clear();
  // The panel has to be emptied too, or the next ObjektUebernehmenClick would write the old field
  // back into the object.
  fUi->FeldEdit->clear();
  fScene->SetObject(item, o);
}

// Null stands for no selection as well as for several objects, so callers that show or change
// properties deal with exactly one object.
TReportObjectItem* TReportDesignerForm::SingleSelection() const
{
  const QList<TReportObjectItem*> selected = fScene->SelectedObjects();
  return selected.size() == 1 ? selected.first() : nullptr;
}

// Chooses among three pages: the object page for exactly one selected object, the band page when
// no object is selected and a band is current, and the empty page otherwise, which includes
// several selected objects.
void TReportDesignerForm::ShowCurrent()
{
  TReportObjectItem* item = SingleSelection();
  if (item != nullptr) {
    const TReportObject& o = item->Object();
    const bool text = o.Kind == TReportObjectKind::Text;
    fUi->NameEdit->setText(o.Name);
    fUi->TextEdit->setPlainText(o.Text);
    fUi->TextEdit->setEnabled(text);
    fUi->FeldEdit->setText(o.Field);
    fUi->FeldEdit->setEnabled(o.Kind == TReportObjectKind::Image);
    fUi->BildLadenButton->setEnabled(o.Kind == TReportObjectKind::Image);
    ShowGeometry();
    fUi->SchriftComboBox->setCurrentText(o.Font.Family);
    fUi->GroesseSpin->setValue(o.Font.Size);
    fUi->FettCheckBox->setChecked(o.Font.Bold);
    fUi->KursivCheckBox->setChecked(o.Font.Italic);
    fUi->UnterstrichenCheckBox->setChecked(o.Font.Underline);
    fUi->FormatComboBox->setCurrentText(o.Format);
    // The index is the numeric enum value, so the entries of both alignment boxes must stand in
    // the order of TReportHAlign and TReportVAlign. ObjektUebernehmenClick casts the index back
    // the same way.
    fUi->AusrichtungComboBox->setCurrentIndex(static_cast<int>(o.HAlign));
    fUi->VertikalComboBox->setCurrentIndex(static_cast<int>(o.VAlign));
    fUi->RahmenLinksCheckBox->setChecked(HasSide(o.Frame, u'l'));
    fUi->RahmenObenCheckBox->setChecked(HasSide(o.Frame, u't'));
    fUi->RahmenRechtsCheckBox->setChecked(HasSide(o.Frame, u'r'));
    fUi->RahmenUntenCheckBox->setChecked(HasSide(o.Frame, u'b'));
    fUi->LinienbreiteSpin->setValue(o.LineWidth);
    fUi->SichtbarEdit->setText(o.Visible);
    fUi->UmbruchCheckBox->setChecked(o.WordWrap);
    fUi->DehnenCheckBox->setChecked(o.Stretch);
    // These are controls that ObjektUebernehmenClick reads for text objects alone. A new one needs
    // an entry here and in the text branch there, or it will look editable on a line or image and
    // have no effect.
    for (QWidget* w : std::initializer_list<QWidget*>{
             fUi->SchriftComboBox, fUi->GroesseSpin, fUi->FettCheckBox, fUi->KursivCheckBox, fUi->UnterstrichenCheckBox,
             fUi->FormatComboBox, fUi->AusrichtungComboBox, fUi->VertikalComboBox, fUi->RahmenLinksCheckBox,
             fUi->RahmenObenCheckBox, fUi->RahmenRechtsCheckBox, fUi->RahmenUntenCheckBox, fUi->UmbruchCheckBox,
             fUi->DehnenCheckBox})
      w->setEnabled(text);
    fUi->EigenschaftenStack->setCurrentWidget(fUi->ObjektSeite);
    return;
  }
  const int band = fScene->CurrentBand();
  if (band < 0 || !fScene->SelectedObjects().isEmpty()) {
    fUi->EigenschaftenStack->setCurrentWidget(fUi->LeerSeite);
    return;
  }
  const TReportBand& b = fScene->Band(band);
  const bool data = b.Kind == TReportBandKind::MasterData || b.Kind == TReportBandKind::DetailData;
  fUi->BandArtLabel->setText(ReportBandCaption(b.Kind));
  ShowGeometry();
  fUi->DatenmengeComboBox->setCurrentText(b.Dataset);
  fUi->DatenmengeComboBox->setEnabled(data);
  fUi->BedingungEdit->setText(b.Condition);
  fUi->BedingungEdit->setEnabled(b.Kind == TReportBandKind::GroupHeader);
  fUi->BandSichtbarEdit->setText(b.Visible);
  fUi->NeueSeiteCheckBox->setChecked(b.StartNewPage);
  fUi->ZusammenhaltenCheckBox->setChecked(b.KeepTogether);
  fUi->SeitenzaehlungCheckBox->setChecked(b.ResetPageNumbers);
  fUi->ErsteSeiteCheckBox->setChecked(b.OnFirstPage);
  fUi->LetzteSeiteCheckBox->setChecked(b.OnLastPage);
  // The first-page switch is open to page headers and footers, the last-page switch to footers
  // alone. Other bands show their stored values without letting the user change them.
  const bool pageBand = b.Kind == TReportBandKind::PageHeader || b.Kind == TReportBandKind::PageFooter;
  fUi->ErsteSeiteCheckBox->setEnabled(pageBand);
  fUi->LetzteSeiteCheckBox->setEnabled(b.Kind == TReportBandKind::PageFooter);
  fUi->EigenschaftenStack->setCurrentWidget(fUi->BandSeite);
}

// Kept apart from ShowCurrent because it also runs on each change of the scene, when refilling the
// whole panel would overwrite input that has not been applied yet.
void TReportDesignerForm::ShowGeometry()
{
  // a move or resize on the canvas reaches the panel at once, so that applying the panel later
  // keeps it; what the author typed into the other fields stays
  if (TReportObjectItem* item = SingleSelection()) {
    const TReportObject& o = item->Object();
    fUi->LinksSpin->setValue(o.Left);
    fUi->ObenSpin->setValue(o.Top);
    fUi->BreiteSpin->setValue(o.Width);
    fUi->HoeheSpin->setValue(o.Height);
  } else if (fScene->CurrentBand() >= 0 && fScene->SelectedObjects().isEmpty()) {
    fUi->BandHoeheSpin->setValue(fScene->Band(fScene->CurrentBand()).Height);
  }
}

void TReportDesignerForm::ObjektUebernehmenClick()
{
  TReportObjectItem* item = SingleSelection();
  if (item == nullptr)
    return;
  // Starting from a copy carries over what the panel does not edit, such as the embedded picture
  // in ImageData.
  TReportObject o = item->Object();
  o.Name = fUi->NameEdit->text().trimmed();
  o.Left = fUi->LinksSpin->value();
  o.Top = fUi->ObenSpin->value();
  o.Width = fUi->BreiteSpin->value();
  o.Height = fUi->HoeheSpin->value();
  o.Visible = fUi->SichtbarEdit->text().trimmed();
  o.LineWidth = fUi->LinienbreiteSpin->value();
  // Field, text and font are taken over for their own kind only; for the other kinds the object
  // keeps its stored values.
  if (o.Kind == TReportObjectKind::Image)
    o.Field = fUi->FeldEdit->text().trimmed();
  if (o.Kind == TReportObjectKind::Text) {
    o.Text = fUi->TextEdit->toPlainText();
    // A blank font name becomes Arial, and a size of 0 or less becomes 10 just below, so a text
    // object does not leave this panel without a font.
    o.Font.Family = fUi->SchriftComboBox->currentText().trimmed().isEmpty()
                        ? QStringLiteral("Arial")
                        : fUi->SchriftComboBox->currentText().trimmed();
    o.Font.Size = fUi->GroesseSpin->value() > 0 ? fUi->GroesseSpin->value() : 10.0;
    o.Font.Bold = fUi->FettCheckBox->isChecked();
    o.Font.Italic = fUi->KursivCheckBox->isChecked();
    o.Font.Underline = fUi->UnterstrichenCheckBox->isChecked();
    o.Format = fUi->FormatComboBox->currentText().trimmed();
    o.HAlign = static_cast<TReportHAlign>(fUi->AusrichtungComboBox->currentIndex());
    o.VAlign = static_cast<TReportVAlign>(fUi->VertikalComboBox->currentIndex());
    o.Frame = FrameText(fUi->RahmenLinksCheckBox->isChecked(), fUi->RahmenObenCheckBox->isChecked(),
                        fUi->RahmenRechtsCheckBox->isChecked(), fUi->RahmenUntenCheckBox->isChecked());
    o.WordWrap = fUi->UmbruchCheckBox->isChecked();
    o.Stretch = fUi->DehnenCheckBox->isChecked();
  }
  // the object keeps its former properties; the panel keeps the author's input to correct
  RunStep([&] { fScene->SetObject(item, o); });
}

void TReportDesignerForm::BandUebernehmenClick()
{
  const int band = fScene->CurrentBand();
  if (band < 0)
    return;
  TReportBand b = fScene->Band(band);
  b.Height = fUi->BandHoeheSpin->value();
  // Dataset and condition are read only for the kinds that use them; another kind of band keeps
  // what it had.
  if (b.Kind == TReportBandKind::MasterData || b.Kind == TReportBandKind::DetailData)
    b.Dataset = fUi->DatenmengeComboBox->currentText().trimmed();
  if (b.Kind == TReportBandKind::GroupHeader)
    b.Condition = fUi->BedingungEdit->text().trimmed();
  b.Visible = fUi->BandSichtbarEdit->text().trimmed();
  b.StartNewPage = fUi->NeueSeiteCheckBox->isChecked();
  b.KeepTogether = fUi->ZusammenhaltenCheckBox->isChecked();
  b.ResetPageNumbers = fUi->SeitenzaehlungCheckBox->isChecked();
  // Both page switches are read for each kind of band. Where ShowCurrent disabled a box, the box
  // still holds the band's own value, which is thus written back unchanged.
  b.OnFirstPage = fUi->ErsteSeiteCheckBox->isChecked();
  b.OnLastPage = fUi->LetzteSeiteCheckBox->isChecked();
  RunStep([&] { fScene->SetBand(band, b); });
}

void TReportDesignerForm::VorschauBreite(bool vorschau)
{
  // the preview takes half of the canvas's room while it is shown, so that its page can be read;
  // the properties give it back
  QList<int> sizes = fUi->HauptSplitter->sizes();
  // The code below addresses the panes by index: 0 the fields, 1 the canvas, 2 the properties and
  // preview.
  if (sizes.size() != 3)
    return;
  if (vorschau) {
    fSplitterSizes = sizes;
    // With widths of 220, 760 and 360 the room is 1120, so the preview gets max(360, 560) = 560
    // and the canvas the remaining 560. Pane 2 must be set first because the canvas width is
    // computed from it. A pane already wider than half keeps its width.
    const int room = sizes.at(1) + sizes.at(2);
    sizes[2] = std::max(sizes.at(2), room / 2);
    sizes[1] = room - sizes.at(2);
  } else if (!fSplitterSizes.isEmpty()) {
    // Brings back the widths from before the preview, so a splitter moved while it was shown does
    // not keep its position. If the preview was never shown, the list is empty and the present
    // widths are simply set again.
    sizes = fSplitterSizes;
  }
  fUi->HauptSplitter->setSizes(sizes);
}

bool TReportDesignerForm::VorschauAktualisieren()
{
  // Cancels a rendering still waiting on the timer, so that a refresh by button is not followed by
  // a second one.
  fPreviewTimer.stop();
  fPreview.reset();
  try {
    // The report is built in a local variable and moved to fPreview after Prepare has succeeded.
    // fPreview is therefore either null or fully prepared, which ShowPreviewPage relies on.
    auto report = std::make_unique<TReport>(fScene->Template());
    for (const TReportDesignerDataset& set : std::as_const(fData.Datasets))
      report->AddDataset(set.Name, set.Rows);
    for (auto it = fData.Variables.cbegin(); it != fData.Variables.cend(); ++it)
      report->SetVariable(it.key(), it.value());
    report->OnMasterRow = fData.OnMasterRow;
    report->Prepare();
    fPreview = std::move(report);
  } catch (const std::exception& error) {
    // A report error brings its own message text; the what() of other exceptions is read as UTF-8.
    const auto* reportError = dynamic_cast<const EReportError*>(&error);
    fUi->VorschauLabel->setPixmap(QPixmap());
    fUi->VorschauLabel->setText(reportError != nullptr ? reportError->Message() : QString::fromUtf8(error.what()));
    fUi->SeitenLabel->clear();
    return false;
  }
  const int pages = fPreview->PageCount();
  // Lowering the maximum can change the current value, for instance from page 5 to 3 when the new
  // report has 3 pages, and valueChanged would then draw the page. With signals blocked it is
  // drawn once, by the call below. The maximum stays at least 1 even for a report without pages.
  fUi->SeiteSpin->blockSignals(true);
  fUi->SeiteSpin->setMaximum(std::max(1, pages));
  fUi->SeiteSpin->blockSignals(false);
  fUi->SeitenLabel->setText(QStringLiteral("von %1").arg(pages));
  ShowPreviewPage();
  return true;
}

void TReportDesignerForm::ShowPreviewPage()
{
  // After an edit no report is cached, so turning the page does nothing until the preview has been
  // rendered again.
  if (!fPreview)
    return;
  if (fPreview->PageCount() == 0) {
    fUi->VorschauLabel->setPixmap(QPixmap());
    fUi->VorschauLabel->setText(QStringLiteral("Der Report hat keine Seite."));
    return;
  }
  // the page as wide as the pane: the dpi that fits its width
  const double widthInch = fScene->Page().Width() / 25.4;
  // The 8 pixels leave a small margin beside the page, and a very narrow pane is treated as 200
  // pixels wide.
  const int available = std::max(200, fUi->VorschauScrollArea->viewport()->width() - 8);
  // A page 210 mm wide measures about 8.27 inches; with 500 pixels available that gives 60 dpi
  // after truncation. The limits 24 and 150 bound the size of the image, so on a very wide pane
  // the page no longer fills the width.
  const int dpi = std::clamp(static_cast<int>(available / widthInch), 24, 150);
  // The spin box counts pages from 1, RenderPage from 0.
  const QImage page = fPreview->RenderPage(fUi->SeiteSpin->value() - 1, dpi);
  fUi->VorschauLabel->setText(QString());
  fUi->VorschauLabel->setPixmap(QPixmap::fromImage(page));
}

// True means the window may close: either nothing was modified, in which case no file is written
// and Saved() stays as it was, or the save succeeded.
bool TReportDesignerForm::SaveOnClose()
{
  // the working file gets the design whenever the window closes, as the host expects it there
  return !fScene->IsModified() || SpeichernClick();
}

void TReportDesignerForm::closeEvent(QCloseEvent* event)
{
  if (!SaveOnClose()) {
    event->ignore();
    return;
  }
  // For a visible dialog QDialog::closeEvent calls reject(), which runs SaveOnClose once more. The
  // design is no longer modified by then, so the file is not written twice.
  QDialog::closeEvent(event);
}

// Esc and SchliessenButton come here without a close event, so the save has to be made here as
// well as in closeEvent.
void TReportDesignerForm::reject()
{
  if (SaveOnClose())
    QDialog::reject();
}
