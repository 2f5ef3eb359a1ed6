/*
 * Drives the dialog in which an export definition is edited, tried out, exchanged as an archive
 * and saved. Showing the form loads the row into the controls and writes its report and workbook
 * templates to working files; the designers change those files, and BeforePost puts them back into
 * the row. Tests and generators do not touch the stored definition: TestDefinition builds a query
 * from the present state of the controls. The tested statement is kept in a text box and shared by
 * the tests and generators until the free statement changes. Script fields are guarded at display,
 * at import and at saving, since only administrators may change them.
 */
#include "documents/designer/XMLExportDatenForm.h"

#include "documents/designer/QueryDesignerEntry.h"
#include "documents/designer/RADOEditorEntry.h"
#include "documents/designer/RADOGenerator.h"
#include "documents/designer/XMLExportDatenSQLHighlighter.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMDelivery.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/export/XLSXAssistantForm.h"
#include "framework/export/XLSXSettings.h"
#include "framework/filter/FlexiFilterFormUnit.h"
#include "framework/forms/noxAskDefaultNo.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/ftp/FtpUpload.h"
#include "platform/report/ReportTemplate.h"
#include "platform/script/TScriptEngine.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_XMLExportDatenForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFileDialog>

namespace {

// ReportDesigner compares the folder with this limit: lower ids get the templates folder
// "Fast/Vorlagen/Internal", the others "Fast/Vorlagen".
constexpr int kSystemOrdnerGrenze = 900000;
// Choosing this context, or importing an archive that has it, switches the query designer on. For
// a stored definition the column QueryBuilderActive decides instead.
constexpr int kQueryDesignerKontext = 100;

const QString kNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Braces and upper case give new GUIDs one uniform spelling, so that they compare equal as text.
QString NeueGuid()
{
  return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString Temp(const QString& sub)
{
  return QDir(GetUserTempFolder()).filePath(sub);
}

// The bytes of a working file; a file that cannot be read is an error, never an empty template.
QByteArray Lesen(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ENoxError(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" kann nicht gelesen werden: ") + file.errorString());
  return file.readAll();
}

// The columns of a statement, read without rows through the read-only guard.
QList<TRADOSpalte> SpaltenVon(const QString& sql)
{
  return RADOSpalten(ReadOnlyColumns(*noxGlobals, sql));
}

// The template with every text object set to font `family`; size and style stay.
QByteArray MitFont(const QByteArray& xml, const QString& family)
{
  // Copies the document token by token and changes nothing but the font of the Text elements. An
  // element with font Arial and size 8 keeps its size and gets the new font as its last attribute.
  QXmlStreamReader reader(xml);
  QByteArray result;
  QXmlStreamWriter writer(&result);
  writer.setAutoFormatting(true);
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == QLatin1String("Text")) {
      writer.writeStartElement(reader.qualifiedName().toString());
      QXmlStreamAttributes attributes;
      // The old font attribute has to be left out before the new one is appended, because XML does
      // not allow an attribute twice in one element.
      for (const QXmlStreamAttribute& attribute : reader.attributes())
        if (attribute.name() != QLatin1String("font"))
          attributes.append(attribute);
      attributes.append(QStringLiteral("font"), family);
      writer.writeAttributes(attributes);
    } else if (!reader.isWhitespace() && reader.tokenType() != QXmlStreamReader::Invalid) {
      // Whitespace between elements is skipped because the writer indents by itself; copying it
      // too would add blank lines with each change of font. The invalid token a broken document
      // ends with is not passed on.
      writer.writeCurrentToken(reader);
    }
  }
  // The loop also ends at a syntax error, so the error must be checked before the result is used;
  // otherwise a cut-off template would be returned.
  if (reader.hasError())
    throw ENoxError(QStringLiteral("Die Report-Vorlage kann nicht gelesen werden: ") + reader.errorString());
  return result;
}

// A text member as the archive reader gives it, each line ended by a line break, as the memo shows
// it: without the break after the last line.
QString MemoText(const QString& text)
{
  // Turns "a\r\nb\r\n" into "a\nb". Just one break is removed at the end, so an empty last line
  // the author wrote stays. SkriptUebernehmen relies on this form when it compares an archive's
  // script with the text in the memo.
  QString memo = text;
  memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return memo.endsWith(QLatin1Char('\n')) ? memo.chopped(1) : memo;
}

bool Ja(const QVariant& value)
{
  return value.toInt() != 0;
}

// Accepts one name or two joined by a dot, such as kunde or daten.kunde. A name with blanks,
// quotes or a second dot is refused. FeldlisteFuellen needs this because a table name cannot be
// bound as a parameter and goes straight into the statement.
bool IstBezeichner(const QString& text)
{
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
  return pattern.match(text).hasMatch();
}

} // namespace

TXMLExportDatenForm::TXMLExportDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::XMLExportDatenPanel>())
{
  setObjectName(QStringLiteral("XMLExportDatenForm"));
  setWindowTitle(QStringLiteral("RADO - Query"));
  fUi->setupUi(ContentPanel());
  resize(1060, 680);
  TXMLExportDatenSQLHighlighter::Install(*fUi->SQLNoContextMemo);

  // These columns are read, inserted and updated alike, and the three statements are built from
  // this one list. A new column that needs no special treatment is added here and nowhere else in
  // the constructor; the parameter has the name of the column.
  static const QStringList spalten = {"RADOQueryName",
                                      "RADOContextID",
                                      "Beschreibung",
                                      "SQLSelect",
                                      "SQLWhere",
                                      "SQLOrderBy",
                                      "SQLGroupBy",
                                      "TargetDir",
                                      "TargetFilename",
                                      "XMLNamespace",
                                      "XMLRootname",
                                      "XMLRowname",
                                      "SQLNoContext",
                                      "EMailTo",
                                      "EMailCC",
                                      "EMailBCC",
                                      "EMailSubject",
                                      "EMailBody",
                                      "Exe",
                                      "GenerateXSD",
                                      "ExeInteractive",
                                      "UseReport",
                                      "Report",
                                      "UseFilter",
                                      "FilterXML",
                                      "UseFTP",
                                      "UseFTPS",
                                      "FTPHost",
                                      "FTPUser",
                                      "FTPDir",
                                      "UsePreview",
                                      "WarnOverwrite",
                                      "UseFileDialog",
                                      "UseXML",
                                      "UseXMLTemplate",
                                      "XMLTemplate",
                                      "XMLOpen",
                                      "UseJson",
                                      "JsonRootname",
                                      "UseJsonTemplate",
                                      "JsonTemplate",
                                      "UseXLSX",
                                      "XLSX",
                                      "UseXLSXTemplate",
                                      "XLSXTemplateNeedsActivation",
                                      "QueryBuilderActive",
                                      "UseVars",
                                      "Vars",
                                      "UseSQLBatch",
                                      "SQLBatch",
                                      "DelphiFunctionCreateData",
                                      "UseAPI",
                                      "APIUsername",
                                      "APIEndpoint",
                                      "APIRequestResourceIdentifier",
                                      "FTPPort"};
  QStringList parameter;
  for (const QString& spalte : spalten)
    parameter << QLatin1Char(':') + spalte;
  // The table itself, not its view: the save locks the row it compares. The passwords are no
  // column of it: this workstation keeps them (DefinitionKennwoerter).
  QStringList gelesen{QStringLiteral("RADOQueryID"),      QStringLiteral("RADOFolderID"),
                      QStringLiteral("RADOGuid"),         QStringLiteral("RADOCreationGUID"),
                      QStringLiteral("APIRequestMethod"), QStringLiteral("XLSXTemplate"),
                      QStringLiteral("XLSXTemplateFile")};
  // The columns put in front are those which are read but treated differently when written: the
  // key is not assigned, the folder is set on insert only, and the template workbook is left out
  // of the insert.
  gelesen << spalten;
  QuerySQL = QStringLiteral("SELECT ") + gelesen.join(QStringLiteral(", "))
             + QStringLiteral(" FROM RADOQuery WHERE RADOQueryID = :ID");
  // A new definition gets the same value for both GUIDs, which is why the parameter appears twice.
  // The id is not among the columns, so it is not known before the row is stored.
  InsertSQL = QStringLiteral("INSERT INTO RADOQuery (RADOFolderID, RADOGuid, RADOCreationGUID, APIRequestMethod, ")
              + spalten.join(QStringLiteral(", "))
              + QStringLiteral(") VALUES (:RADOFolderID, :RADOGuid, :RADOGuid, 0, ")
              + parameter.join(QStringLiteral(", ")) + QLatin1Char(')');
  QStringList zuweisungen;
  for (const QString& spalte : spalten)
    zuweisungen << spalte + QStringLiteral(" = :") + spalte;
  // Unlike the insert this one writes the two GUIDs separately, since an imported archive can
  // bring a creation GUID that differs from its GUID. The folder is not assigned, so saving does
  // not move a definition.
  ModifySQL = QStringLiteral("UPDATE RADOQuery SET RADOGuid = :RADOGuid, RADOCreationGUID = :RADOCreationGUID, "
                             "APIRequestMethod = :APIRequestMethod, XLSXTemplate = :XLSXTemplate, "
                             "XLSXTemplateFile = :XLSXTemplateFile, ")
              + zuweisungen.join(QStringLiteral(", ")) + QStringLiteral(" WHERE RADOQueryID = :OLD_RADOQueryID");
  SetTablename(QStringLiteral("RADOQuery"));

  fUi->RADOContextIDComboBox->SetListSQL(
      QStringLiteral("SELECT RADOContextID ID, RADOContextName Bezeichnung FROM RADOContext ORDER BY RADOContextName"));
  fUi->RADOContextIDComboBox->SetShowID0(true);
  fUi->RADOContextIDComboBox->setMinimumWidth(240);
  // The field stays hidden but keeps its content, which ArchivDaten and ImportCABFile still carry
  // along.
  fUi->JsonRootNameEdit->hide();
  fUi->FTPPortEdit->SetDataType(noxInteger);
  fUi->GetestetesSQLText->setReadOnly(true);
  fUi->RADOQueryNameEdit->SetMandatory(true);
  HandbuchHilfeknopf(this);
  Verbinden();
  InitBasisForm();
}

TXMLExportDatenForm::~TXMLExportDatenForm() = default;

int TXMLExportDatenForm::ContextID() const
{
  return fUi->RADOContextIDComboBox->ItemKey();
}

// Connects the controls once, at construction. The check boxes are connected by clicked, which a
// setChecked call in the code does not emit; whoever sets boxes by code, as showEvent and
// ImportCABFile do, has to call the handlers afterwards.
void TXMLExportDatenForm::Verbinden()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  auto* teile = new QButtonGroup(this);
  // One of the four buttons is always pressed, and it tells FeldUebernehmen which part of the
  // statement receives a field.
  teile->setExclusive(true);
  for (QPushButton* button : {ui.SelectButton, ui.WhereButton, ui.GroupButton, ui.OrderButton})
    teile->addButton(button);
  ui.SelectButton->setChecked(true);

  const auto klick = [this](QAbstractButton* button, auto handler) {
    connect(button, &QAbstractButton::clicked, this, handler);
  };
  klick(ui.UseXMLCheckBox, [this] { UseXMLGeklickt(true); });
  klick(ui.UseXMLTemplateCheckBox, [this] { UseXMLTemplateGeklickt(true); });
  klick(ui.UseJsonCheckBox, [this] { UseJsonGeklickt(); });
  klick(ui.UseJsonTemplateCheckBox, [this] { UseJsonGeklickt(); });
  klick(ui.UseXLSXCheckBox, [this] { UseXLSXGeklickt(true); });
  // Ticking the template box just updates the visibility; the starting layout belongs to the XLSX
  // box above and its argument true.
  klick(ui.UseXLSXTemplateCheckBox, [this] { UseXLSXGeklickt(false); });
  klick(ui.UseFilterCheckBox, [this] { UseFilterGeklickt(true); });
  klick(ui.UseVarsCheckBox, [this] { UseVarsGeklickt(true); });
  klick(ui.UseReportCheckBox, [this] { SichtbarkeitAnwenden(); });
  klick(ui.UseFTPCheckBox, [this] { SichtbarkeitAnwenden(); });
  klick(ui.UseAPICheckBox, [this] { SichtbarkeitAnwenden(); });
  klick(ui.UseSQLBatchCheckBox, [this] { SichtbarkeitAnwenden(); });

  // The signal comes from a choice by the user, not from SetItemKey, so NeuVorbereiten and
  // ImportCABFile switch the pages themselves.
  connect(ui.RADOContextIDComboBox, &QComboBox::activated, this, [this] {
    KontextSeitenSchalten(ContextID());
    QueryDesignerSchalten(ContextID() == kQueryDesignerKontext);
    FeldlisteFuellen();
  });
  // A changed statement makes the tested one outdated. Clearing it here forces the next test or
  // generator to go through the filter again. This also happens when the text is set by code, for
  // example after the query designer or an import.
  connect(ui.SQLNoContextMemo, &QPlainTextEdit::textChanged, this, [this] { fUi->GetestetesSQLText->clear(); });
  connect(ui.KontextFeldListWidget, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { FeldUebernehmen(item->text()); });
  klick(ui.FelderInButton, [this] { FeldlisteFuellen(); });
  klick(ui.ZwischenablageButton, [this] { FelderInZwischenablage(); });
  klick(ui.SQLTestenButton, [this] { TestLauf(TTestArt::SQL); });
  klick(ui.XMLTestenButton, [this] { TestLauf(TTestArt::XML); });
  klick(ui.XLSXTestenButton, [this] { TestLauf(TTestArt::XLSX); });
  klick(ui.JsonTestenButton, [this] { TestLauf(TTestArt::Json); });
  klick(ui.ReportTestenButton, [this] { TestLauf(TTestArt::Report); });
  klick(ui.FilterTestenButton, [this] { FilterTesten(); });
  klick(ui.ScriptTestenButton, [this] { ScriptTesten(); });
  klick(ui.FTPTestButton, [this] { FTPTesten(); });
  klick(ui.XMLTemplateErzeugenButton, [this] { XMLTemplateErzeugen(); });
  klick(ui.JsonTemplateButton, [this] { JsonTemplateErzeugen(); });
  klick(ui.XLSXErzeugenButton, [this] { XLSXErzeugen(); });
  klick(ui.XLSXTemplateButton, [this] { XLSXTemplateBearbeiten(); });
  klick(ui.ReportDesignerButton, [this] { ReportDesigner(); });
  klick(ui.FontZuweisenButton, [this] { FontZuweisen(); });
  klick(ui.QueryDesignerButton, [this] { QueryDesigner(); });
  klick(ui.SpeichernUnterButton, [this] { ArchivSpeichern(); });
  klick(ui.LadenButton, [this] { ArchivLaden(); });
  klick(ui.TargetDirButton, [this] {
    QString datei = Datei(QStringLiteral("Speichern unter"), fUi->TargetDirEdit->text(),
                          QStringLiteral("XML Dateien (*.xml)"), true);
    if (datei.isEmpty())
      return;
    // Appends the extension just when there is none: "liste" becomes "liste.xml", while
    // "liste.txt" stays as chosen.
    if (QFileInfo(datei).suffix().isEmpty())
      datei += QStringLiteral(".xml");
    fUi->TargetDirEdit->setText(QDir::toNativeSeparators(datei));
  });
  klick(ui.ExeButton, [this] {
    const QString datei = Datei(QStringLiteral("Öffnen"), fUi->ExeEdit->text(),
                                QStringLiteral("Programme/Scripte (*.exe *.vbs *.sh *)"), false);
    if (!datei.isEmpty())
      fUi->ExeEdit->setText(datei);
  });
  for (QPlainTextEdit* memo : {ui.EMailToMemo, ui.EMailCCMemo, ui.EMailBCCMemo})
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { EMailLaengePruefen(); });
}

// ---- showing -------------------------------------------------------------------------------------

void TXMLExportDatenForm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() != Qt::Key_F1) {
    TnoxDatenBasisForm::keyPressEvent(event);
    return;
  }
  HandbuchOeffnen();
  event->accept();
}

void TXMLExportDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // A spontaneous event comes from the window system, for instance when a minimised window is
  // restored. Preparing the form again at that point would overwrite what the user has typed.
  if (event->spontaneous())
    return;
  Ui::XMLExportDatenPanel& ui = *fUi;
  ui.DatenfunktionGroupBox->hide();
  ResetButton()->hide();
  ui.LadenButton->show();
  ui.SpeichernUnterButton->show();
  for (QWidget* seite : {ui.FilterPage, ui.ReportPage, ui.XLSXPage})
    ui.SeitenTabWidget->setTabVisible(ui.SeitenTabWidget->indexOf(seite), true);
  // Loads the definition first, since the calls below read the check boxes and memos it fills in.
  RunStep([this] {
    if (Modus() == bmNeuaufnahme)
      NeuVorbereiten();
    else
      BearbeitungVorbereiten();
  });
  // the rules of the "use" boxes as for a click: a used output with an empty memo gets its start
  UseXMLGeklickt(true);
  UseJsonGeklickt();
  UseXLSXGeklickt(true);
  UseFilterGeklickt(true);
  // Passing false leaves an empty variables memo empty; the starting text comes when the user
  // ticks the box.
  UseVarsGeklickt(false);
  SichtbarkeitAnwenden();
  EMailLaengePruefen();
  FeldlisteFuellen();
  // Follows the visibility rules because it has the last word on the script page and reads the
  // state of the script box.
  RechteAnwenden();
  ui.SeitenTabWidget->setCurrentWidget(ui.SQLPage);
}

// Gives each control of a new definition its starting value. A new definition has no id yet, so it
// has no working files either: the report box is locked, the archive buttons are hidden and both
// file names stay empty until the definition has been saved and opened again.
void TXMLExportDatenForm::NeuVorbereiten()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  // The proposed name depends on the folder, so FolderID must be set before the form is shown.
  ui.RADOQueryNameEdit->setText(RADONeuerExportName(FolderID));
  ui.LadenButton->hide();
  ui.SpeichernUnterButton->hide();
  ui.RADOContextIDComboBox->SetItemKey(0);
  ui.RADOContextIDComboBox->setEnabled(true);
  KontextSeitenSchalten(0);
  QueryDesignerSchalten(false);
  ui.XMLNamespaceEdit->setText(kNamespace);
  ui.XMLRootnameEdit->setText(QStringLiteral("ROWS"));
  ui.XMLRowNameEdit->setText(QStringLiteral("ROW"));
  ui.GenerateXSDCheckBox->setChecked(true);
  ui.UsePreviewCheckBox->setChecked(true);
  ui.UseFileDialogCheckBox->setChecked(false);
  ui.WarnOverwriteCheckBox->setChecked(true);
  for (QCheckBox* box :
       {ui.UseXMLCheckBox, ui.UseXLSXCheckBox, ui.UseJsonCheckBox, ui.UseFTPCheckBox, ui.UseFilterCheckBox,
        ui.UseVarsCheckBox, ui.UseXMLTemplateCheckBox, ui.UseJsonTemplateCheckBox, ui.UseXLSXTemplateCheckBox,
        ui.UseAPICheckBox, ui.UseReportCheckBox, ui.UseSQLBatchCheckBox})
    box->setChecked(false);
  ui.FTPPortEdit->setText(QStringLiteral("21"));
  ui.ReportNeuLabel->show();
  ui.UseReportCheckBox->setEnabled(false);
  fXLSXTemplateNeedsActivation = false;
  // The empty name also makes ReportDesigner return at once.
  fReportFileName.clear();
  fXLSXTemplateFileName.clear();
  XLSXAktivierungAnzeigen();
}

// Prepares a stored definition: both templates are written from the row to working files, the
// pages are switched to its context and the passwords are fetched from this workstation.
void TXMLExportDatenForm::BearbeitungVorbereiten()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const QSqlRecord& record = Record();
  const int id = ID();
  // Callers that open a definition by its id alone pass 0 as folder; the row then supplies it.
  if (FolderID == 0)
    FolderID = record.value(QStringLiteral("RADOFolderID")).toInt();

  fXLSXTemplateFileName =
      QDir(TGRIMData::CacheFolder(QStringLiteral("XLSX"))).filePath(QString::number(id) + QStringLiteral(".xlsx"));
  // An old file from an earlier session has to go even when the row has no template. BeforePost
  // stores whichever file exists, so a leftover would be saved into this definition.
  QFile::remove(fXLSXTemplateFileName);
  if (!record.value(QStringLiteral("XLSXTemplate")).isNull())
    SaveBlobToFile(record.value(QStringLiteral("XLSXTemplate")).toByteArray(), fXLSXTemplateFileName, false);

  KontextSeitenSchalten(record.value(QStringLiteral("RADOContextID")).toInt());
  QueryDesignerSchalten(Ja(record.value(QStringLiteral("QueryBuilderActive"))));
  fXLSXTemplateNeedsActivation = Ja(record.value(QStringLiteral("XLSXTemplateNeedsActivation")));
  XLSXAktivierungAnzeigen();

  const int ordner = record.value(QStringLiteral("RADOFolderID")).toInt();
  // Built from the stored name, not from the edit field, so renaming in the dialog does not move
  // the working file while the form is open.
  const QString name =
      TGRIMData::CleanFilename(TGRIMData::CleanNameValue(record.value(QStringLiteral("RADOQueryName")).toString()));
  // Definitions of the two template folders keep their report file under the definition's name in
  // a folder of their own; elsewhere the id names it. Definition 42 in an ordinary folder uses
  // "42" plus the template extension.
  if (ordner == kGRIMVorlagenOrdner)
    fReportFileName =
        QDir(TGRIMData::CacheFolder(QStringLiteral("Fast/Vorlagen"))).filePath(name + kReportTemplateExtension);
  else if (ordner == kGRIMInterneVorlagenOrdner)
    fReportFileName = QDir(TGRIMData::CacheFolder(QStringLiteral("Fast/Vorlagen/Internal")))
                          .filePath(name + kReportTemplateExtension);
  else
    fReportFileName =
        QDir(TGRIMData::CacheFolder(QStringLiteral("Fast"))).filePath(QString::number(id) + kReportTemplateExtension);
  // Removed for the same reason as the workbook above: a file without a counterpart in the row
  // would be stored by the next save.
  QFile::remove(fReportFileName);
  if (!record.value(QStringLiteral("Report")).isNull())
    SaveBlobToFile(record.value(QStringLiteral("Report")).toByteArray(), fReportFileName, false);

  const TDefinitionKennwoerter kennwoerter = DefinitionKennwoerter(id);
  ui.FTPPasswordEdit->setText(kennwoerter.FTP);
  ui.APIPasswordEdit->setText(kennwoerter.API);

  // the context of a stored definition does not change
  ui.RADOContextIDComboBox->setEnabled(false);
  // The report needs a working file named after a stored definition, which exists from here on.
  ui.ReportNeuLabel->hide();
  ui.UseReportCheckBox->setEnabled(true);
}

// Switches between the free statement and the select, where, group and order fields of a context.
// An id of 0 or below means that no context is chosen and counts as free. The filter page belongs
// to free statements alone.
void TXMLExportDatenForm::KontextSeitenSchalten(int contextID)
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  // FeldlisteFuellen later reads the current page of the stack to learn which kind it is, so that
  // page and this flag must agree.
  const bool frei = contextID <= 0 || IsFreeStatementContext(contextID);
  ui.SQLStackedWidget->setCurrentWidget(frei ? ui.SQLFreiPage : ui.SQLKontextPage);
  ui.FelderGroupBox->setVisible(frei);
  ui.SeitenTabWidget->setTabVisible(ui.SeitenTabWidget->indexOf(ui.FilterPage), frei);
  // The label is more than display: DesignerStatement and the field list take the table name from
  // it.
  ui.TabelleLabel->setText(
      ExecSQLString(QStringLiteral("SELECT RADOTable FROM RADOContext WHERE RADOContextID = ?"), {contextID}));
}

// The flag is kept in a member because no control holds it; BeforePost writes it to the row.
void TXMLExportDatenForm::QueryDesignerSchalten(bool aktiv)
{
  fQueryBuilderActive = aktiv;
  fUi->QueryDesignerButton->setEnabled(aktiv);
  // a designed statement is changed in the designer; only administrators may type into it
  fUi->SQLNoContextMemo->setReadOnly(aktiv && !noxGlobals->UserIsAdmin());
}

// Locks the script controls for users who are not administrators. They see the page just when a
// stored definition already uses a script, and then with a note and read-only. This concerns the
// display; SkriptSchuetzen enforces the rule at saving.
void TXMLExportDatenForm::RechteAnwenden()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const int seite = ui.SeitenTabWidget->indexOf(ui.ScriptPage);
  if (noxGlobals->UserIsAdmin()) {
    ui.SeitenTabWidget->setTabVisible(seite, true);
    ui.DatenfunktionGroupBox->show();
    for (QWidget* control : {static_cast<QWidget*>(ui.UseSQLBatchCheckBox), static_cast<QWidget*>(ui.SQLBatchMemo),
                             static_cast<QWidget*>(ui.ScriptTestenButton)})
      control->setEnabled(true);
    ui.ScriptHinweisLabel->hide();
    return;
  }
  ui.DatenfunktionGroupBox->hide();
  // Depends on the script box, so this method has to run again after a definition or an archive
  // has set it.
  const bool zeigen = Modus() != bmNeuaufnahme && ui.UseSQLBatchCheckBox->isChecked();
  ui.SeitenTabWidget->setTabVisible(seite, zeigen);
  for (QWidget* control : {static_cast<QWidget*>(ui.UseSQLBatchCheckBox), static_cast<QWidget*>(ui.SQLBatchMemo),
                           static_cast<QWidget*>(ui.ScriptTestenButton)})
    control->setEnabled(false);
  ui.ScriptHinweisLabel->setVisible(zeigen);
}

// While an imported workbook waits for activation, the layout can be neither generated, tested nor
// typed into, and the template button turns into the way to activate it.
void TXMLExportDatenForm::XLSXAktivierungAnzeigen()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  for (QWidget* control : {static_cast<QWidget*>(ui.XLSXErzeugenButton), static_cast<QWidget*>(ui.XLSXTestenButton),
                           static_cast<QWidget*>(ui.XLSXMemo)})
    control->setEnabled(!fXLSXTemplateNeedsActivation);
  ui.XLSXTemplateButton->setText(fXLSXTemplateNeedsActivation ? QStringLiteral("Template aktivieren")
                                                              : QStringLiteral("Template bearbeiten"));
}

// Ends in the template rule because the template panel depends on both boxes. The argument is
// passed through: true allows the starting text, false just updates the visibility.
void TXMLExportDatenForm::UseXMLGeklickt(bool klick)
{
  fUi->XMLPanel->setVisible(fUi->UseXMLCheckBox->isChecked());
  UseXMLTemplateGeklickt(klick);
}

void TXMLExportDatenForm::UseXMLTemplateGeklickt(bool klick)
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const bool vorlage = ui.UseXMLCheckBox->isChecked() && ui.UseXMLTemplateCheckBox->isChecked();
  ui.XMLTemplatePanel->setVisible(vorlage);
  ui.XMLGroupBox->setVisible(!vorlage);
  // The starting text goes into an empty memo alone, so switching the box off and on again does
  // not lose a template.
  if (klick && vorlage && Leer(ui.XMLTemplateMemo->toPlainText()))
    ui.XMLTemplateMemo->setPlainText(RADOXMLStartTemplate().join(QLatin1Char('\n')));
}

// Takes no argument because JSON has no starting text; the template comes from the template
// button, which is visible even while the template box is not ticked.
void TXMLExportDatenForm::UseJsonGeklickt()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const bool json = ui.UseJsonCheckBox->isChecked();
  for (QWidget* control :
       {static_cast<QWidget*>(ui.JsonTestenButton), static_cast<QWidget*>(ui.UseJsonTemplateCheckBox),
        static_cast<QWidget*>(ui.JsonTemplateButton)})
    control->setVisible(json);
  ui.JsonTemplateMemo->setVisible(json && ui.UseJsonTemplateCheckBox->isChecked());
}

void TXMLExportDatenForm::UseXLSXGeklickt(bool klick)
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const bool xlsx = ui.UseXLSXCheckBox->isChecked();
  for (QWidget* control :
       {static_cast<QWidget*>(ui.XLSXMemo), static_cast<QWidget*>(ui.XLSXTestenButton),
        static_cast<QWidget*>(ui.XLSXErzeugenButton), static_cast<QWidget*>(ui.UseXLSXTemplateCheckBox)})
    control->setVisible(xlsx);
  ui.XLSXTemplateButton->setVisible(xlsx && ui.UseXLSXTemplateCheckBox->isChecked());
  // An empty layout is replaced even if the user emptied it on purpose, as soon as the XLSX box is
  // ticked or the form is shown again.
  if (klick && xlsx && Leer(ui.XLSXMemo->toPlainText()))
    ui.XLSXMemo->setPlainText(RADOXLSXStartTemplate().join(QLatin1Char('\n')));
}

void TXMLExportDatenForm::UseFilterGeklickt(bool klick)
{
  const bool filter = fUi->UseFilterCheckBox->isChecked();
  fUi->FilterPanel->setVisible(filter);
  if (klick && filter && Leer(fUi->FilterXMLMemo->toPlainText()))
    fUi->FilterXMLMemo->setPlainText(RADOFilterStartTemplate().join(QLatin1Char('\n')));
}

void TXMLExportDatenForm::UseVarsGeklickt(bool klick)
{
  const bool vars = fUi->UseVarsCheckBox->isChecked();
  fUi->VarsMemo->setVisible(vars);
  if (klick && vars && Leer(fUi->VarsMemo->toPlainText()))
    fUi->VarsMemo->setPlainText(RADOVarsStartTemplate().join(QLatin1Char('\n')));
}

// Covers the boxes that need no starting text. It sets the variables memo too, which is how that
// memo follows its box after an import.
void TXMLExportDatenForm::SichtbarkeitAnwenden()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const bool report = ui.UseReportCheckBox->isChecked();
  for (QWidget* control : {ui.ReportDesignerButton, ui.ReportTestenButton, ui.FontZuweisenButton})
    control->setVisible(report);
  ui.FTPPanel->setVisible(ui.UseFTPCheckBox->isChecked());
  ui.APIPanel->setVisible(ui.UseAPICheckBox->isChecked());
  ui.SQLBatchMemo->setVisible(ui.UseSQLBatchCheckBox->isChecked());
  ui.ScriptTestenButton->setVisible(ui.UseSQLBatchCheckBox->isChecked());
  ui.VarsMemo->setVisible(ui.UseVarsCheckBox->isChecked());
}

// Colours a recipient memo red from 100 characters on: 99 are still normal, 100 are not. It is a
// hint and does not stop the save. The normal colour is read from the application's palette, so it
// also fits a dark theme.
void TXMLExportDatenForm::EMailLaengePruefen()
{
  for (QPlainTextEdit* memo : {fUi->EMailToMemo, fUi->EMailCCMemo, fUi->EMailBCCMemo}) {
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, memo->toPlainText().size() >= 100
                                         ? QColor(Qt::red)
                                         : QGuiApplication::palette().color(QPalette::Base));
    memo->setPalette(palette);
  }
}

// ---- field list ----------------------------------------------------------------------------------

void TXMLExportDatenForm::FeldlisteFuellen()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const bool frei = ui.SQLStackedWidget->currentWidget() == ui.SQLFreiPage;
  // Both lists are emptied before anything can return early, so fields of the previous source do
  // not stay behind.
  ui.KontextFeldListWidget->clear();
  ui.FreieFeldListWidget->clear();
  const QString quelle = frei ? ui.FelderInLineEdit->text().trimmed() : ui.TabelleLabel->text().trimmed();
  // the source names a table or view; anything else lists nothing
  if (!IstBezeichner(quelle))
    return;
  QStringList namen;
  try {
    for (const TRADOSpalte& spalte : SpaltenVon(QStringLiteral("SELECT * FROM ") + quelle))
      namen << spalte.Name;
  } catch (const std::exception&) {
    // A table that does not exist or cannot be read leaves the list empty without a message, since
    // this also runs while the form opens and at each change of context.
    return;
  }
  namen.sort(Qt::CaseInsensitive);
  (frei ? ui.FreieFeldListWidget : ui.KontextFeldListWidget)->addItems(namen);
}

// Adds a double-clicked field to the part chosen by the pressed button. In the select list "Nr"
// becomes "Nr,Name"; a condition "Nr=1" gets a second line "AND Name=", which the user completes.
void TXMLExportDatenForm::FeldUebernehmen(const QString& feld)
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const auto anhaengen = [&](const QString& text) -> QString {
    return (text.isEmpty() ? text : text + QLatin1Char(',')) + feld;
  };
  if (ui.SelectButton->isChecked()) {
    ui.SQLSelectMemo->setPlainText(anhaengen(ui.SQLSelectMemo->toPlainText()));
  } else if (ui.WhereButton->isChecked()) {
    const QString where = ui.SQLWhereMemo->toPlainText();
    ui.SQLWhereMemo->setPlainText((where.isEmpty() ? QString() : where + QStringLiteral("\nAND ")) + feld
                                  + QLatin1Char('='));
  } else if (ui.GroupButton->isChecked()) {
    ui.SQLGroupByEdit->setText(anhaengen(ui.SQLGroupByEdit->text()));
  } else if (ui.OrderButton->isChecked()) {
    ui.SQLOrderByEdit->setText(anhaengen(ui.SQLOrderByEdit->text()));
  }
}

void TXMLExportDatenForm::FelderInZwischenablage()
{
  QList<QListWidgetItem*> items = fUi->FreieFeldListWidget->selectedItems();
  // No selection means the whole list. Each name is followed by a comma, the last one too, so two
  // fields give "Nr," and "Name," on separate lines.
  if (items.isEmpty())
    for (int i = 0; i < fUi->FreieFeldListWidget->count(); ++i)
      items << fUi->FreieFeldListWidget->item(i);
  QStringList zeilen;
  for (const QListWidgetItem* item : items)
    zeilen << item->text() + QLatin1Char(',');
  QGuiApplication::clipboard()->setText(zeilen.join(QLatin1Char('\n')));
}

// ---- tests of the definition ---------------------------------------------------------------------

bool TXMLExportDatenForm::ShowModal(QDialog& dialog)
{
  // A function set in ShowDialog answers in place of the user, and its result counts as the
  // acceptance of the dialog. ChooseFile below does the same for file names.
  return ShowDialog ? ShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
}

// An empty result means that the user cancelled, and the callers then leave everything as it is.
// The folder argument may also be a file name to propose.
QString TXMLExportDatenForm::Datei(const QString& caption, const QString& folder, const QString& filter, bool save)
{
  if (ChooseFile)
    return ChooseFile(caption, folder, filter, save);
  return save ? QFileDialog::getSaveFileName(this, caption, folder, filter)
              : QFileDialog::getOpenFileName(this, caption, folder, filter);
}

// Shows the filter dialog and puts the filtered statement into the text box the tests read.
// Cancelling changes nothing and returns false. The dialog's definition is written back to the
// memo, so presets saved in it become part of the definition.
bool TXMLExportDatenForm::FilterTesten()
{
  TFlexiFilterForm dialog(this);
  dialog.FilterXML = fUi->FilterXMLMemo->toPlainText().split(QLatin1Char('\n'));
  if (!ShowModal(dialog))
    return false;
  // After exec() a true answer already means accepted, so this branch is reached through the
  // ShowDialog hook alone.
  if (dialog.result() != QDialog::Accepted)
    dialog.WritePresetsToDefinition();
  fUi->FilterXMLMemo->setPlainText(dialog.FilterXML.join(QLatin1Char('\n')));
  return RunStep([&] {
    const QString sql = RADOGefilterteSQL(fUi->SQLNoContextMemo->toPlainText(), dialog.GetSQLWhere(),
                                          [&dialog](const QString& name) { return dialog.GetParamByName(name); });
    fUi->GetestetesSQLText->setPlainText(sql);
  });
}

// Compiles the script without running it, so the test changes no data. The message appears only if
// compiling raised nothing.
void TXMLExportDatenForm::ScriptTesten()
{
  const std::unique_ptr<TGRIMQuery> query = TestDefinition();
  const bool uebersetzt = RunStep([&] {
    TScriptEngine& engine = query->PascalScripter();
    engine.SetSource(fUi->SQLBatchMemo->toPlainText().trimmed());
    engine.Compile();
  });
  if (uebersetzt)
    noxFormServices().ShowMessage(QStringLiteral("Syntax ok"));
}

// Tries the connection with the values in the controls, saved or not. Nothing is uploaded: the
// steps are connecting, changing the directory if one is given, and disconnecting.
void TXMLExportDatenForm::FTPTesten()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  bool zahl = false;
  // An empty or non-numeric port sets the flag to false and ends the test before a connection is
  // opened.
  const int port = ui.FTPPortEdit->text().trimmed().toInt(&zahl);
  if (!zahl) {
    noxFormServices().ShowDatabaseError(QString(), ENoxError(QStringLiteral("'") + ui.FTPPortEdit->text()
                                                             + QStringLiteral("' ist kein gültiger Integerwert")));
    return;
  }
  TFtpUpload ftp(ui.FTPHostEdit->text(), port, ui.FTPUserEdit->text(), ui.FTPPasswordEdit->text());
  SetupFTPSecurity(ftp, ui.UseFTPSRadioGroup->Value() == QLatin1String("1"));
  ftp.TimeoutSeconds = 15;
  if (!ftp.Connect()) {
    noxFormServices().ShowMessage(QStringLiteral("FTP Verbindung fehlgeschlagen: ") + ftp.Error());
    return;
  }
  const QString dir = ui.FTPDirEdit->text().trimmed();
  if (!dir.isEmpty() && !ftp.ChangeDir(dir)) {
    // The text is fetched while the failed change of directory is still the last operation, before
    // Disconnect runs.
    const QString fehler = ftp.Error();
    ftp.Disconnect();
    noxFormServices().ShowMessage(QStringLiteral("FTP Verzeichnis fehlgeschlagen: ") + fehler);
    return;
  }
  ftp.Disconnect();
  noxFormServices().ShowMessage(QStringLiteral("Erfolgreich verbunden!"));
}

// Builds a query from the controls as they are now, so tests and generators also work on unsaved
// changes. The caller owns the result. The statement is still unfiltered; TestFilter has to follow
// where the filter should apply.
std::unique_ptr<TGRIMQuery> TXMLExportDatenForm::TestDefinition()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  auto query = std::make_unique<TGRIMQuery>();
  // A new definition runs under id 0, which also names its variables file "0.xml".
  query->ID = Modus() == bmNeuaufnahme ? 0 : ID();
  query->Title = ui.RADOQueryNameEdit->text();
  query->SetContextID(ContextID());
  query->Design = true;
  query->DownloadTemplateFiles = false;
  query->FolderID = FolderID;
  query->UseReport = ui.UseReportCheckBox->isChecked();
  query->UseFilter = ui.UseFilterCheckBox->isChecked();
  query->FilterXML = ui.FilterXMLMemo->toPlainText();
  query->DelphiFunctionCreateData = ui.DelphiFunctionCreateDataEdit->text();
  query->UseXML = ui.UseXMLCheckBox->isChecked();
  if (query->UseXML) {
    query->XMLOpen = ui.XMLOpenCheckBox->isChecked();
    query->UseXMLTemplate = ui.UseXMLTemplateCheckBox->isChecked();
    // The template is handed over just when its box is ticked, so a text left in the hidden memo
    // has no effect on the run. JSON follows the same rule.
    if (query->UseXMLTemplate)
      query->XMLTemplate = ui.XMLTemplateMemo->toPlainText();
  }
  query->UseJson = ui.UseJsonCheckBox->isChecked();
  if (query->UseJson) {
    query->UseJsonTemplate = ui.UseJsonTemplateCheckBox->isChecked();
    if (query->UseJsonTemplate)
      query->JsonTemplate = ui.JsonTemplateMemo->toPlainText();
  }
  query->UseXLSX = ui.UseXLSXCheckBox->isChecked();
  query->XlSX = ui.XLSXMemo->toPlainText();
  query->UseXlSXTemplate = ui.UseXLSXTemplateCheckBox->isChecked();
  query->UseVars = ui.UseVarsCheckBox->isChecked();
  if (query->UseVars) {
    query->Vars = ui.VarsMemo->toPlainText();
    const QString datei = QDir(TGRIMData::CacheFolder(QStringLiteral("Vars")))
                              .filePath(QString::number(query->ID) + QStringLiteral(".xml"));
    // Written on each call, so that the file matches the memo and not an earlier test.
    SaveBlobToFile(query->Vars.toUtf8(), datei, false);
  }
  const int kontext = ContextID();
  if (kontext <= 0 || IsFreeStatementContext(kontext)) {
    query->SQLNoContext = ui.SQLNoContextMemo->toPlainText();
    query->SQL = query->SQLNoContext;
  } else {
    // The table comes from the query, after SetContextID above, and not from the label on the
    // form.
    const TRADOStatementTeile teile{query->Table, ui.SQLSelectMemo->toPlainText(), ui.SQLWhereMemo->toPlainText(),
                                    ui.SQLGroupByEdit->text(), ui.SQLOrderByEdit->text()};
    // The parts are stored next to the finished statement. The condition goes in as typed, whereas
    // RADOTestStatement puts it in brackets.
    query->SQLSelect = QStringLiteral("SELECT ") + (Leer(teile.Select) ? QStringLiteral("*") : teile.Select)
                       + QStringLiteral(" FROM ") + teile.Table;
    query->SQLWhere = teile.Where;
    query->SQLGroupBy = teile.GroupBy;
    query->SQLOrderBy = teile.OrderBy;
    query->SQL = RADOTestStatement(teile);
  }
  return query;
}

// Brings the filter into the test query. The result of an earlier filter test is reused as it
// stands, so a series of tests asks for the filter once; it is asked for again after the free
// statement has changed and emptied the box. False means that the run must not go on.
bool TXMLExportDatenForm::TestFilter(TGRIMQuery& query)
{
  if (!fUi->UseFilterCheckBox->isChecked())
    return query.DoFilter();
  const QString getestet = fUi->GetestetesSQLText->toPlainText();
  if (!Leer(getestet)) {
    query.SQL = getestet;
    return true;
  }
  if (!query.DoFilter())
    return false;
  // Kept for the following tests and for DesignerStatement.
  fUi->GetestetesSQLText->setPlainText(query.SQL);
  return true;
}

// Runs the definition once with a single output, whatever outputs it has ticked, and opens the
// file. The order is fixed: build the query, filter it, cut it down to the tested output, then
// export. Returns false as soon as one step fails or is cancelled.
bool TXMLExportDatenForm::TestLauf(TTestArt art)
{
  std::unique_ptr<TGRIMQuery> query;
  if (!RunStep([&] { query = TestDefinition(); }))
    return false;
  if (!TestFilter(*query))
    return false;
  // Set after TestDefinition, which copies the ticked boxes. The SQL test produces no file and
  // shows the preview instead.
  query->UseReport = art == TTestArt::Report;
  query->UseXML = art == TTestArt::XML;
  query->UseXLSX = art == TTestArt::XLSX;
  query->UseJson = art == TTestArt::Json;
  query->UsePreview = art == TTestArt::SQL;
  query->WarnOverwrite = false;
  if (!query->DoExport(true, false)) {
    // An error the run has already shown is not shown twice. Otherwise the error message comes
    // first, and the log is used when there is no such message.
    if (!query->ErrorShown && !query->ErrorMessage.isEmpty())
      noxFormServices().ShowMessage(query->ErrorMessage);
    else if (!query->ErrorShown && !query->Log.isEmpty())
      noxFormServices().ShowMessage(query->Log.join(QLatin1Char('\n')));
    return false;
  }
  // the outputs lie in the run's temporary folder unless the run copied them to their target
  const QString ergebnis = query->UseCopyFile ? query->Path : query->fTempPath;
  switch (art) {
  case TTestArt::SQL: break;
  case TTestArt::XML: OpenDocument(GRIMOutputFile(ergebnis, QStringLiteral(".xml"))); break;
  case TTestArt::XLSX: OpenDocument(GRIMOutputFile(ergebnis, QStringLiteral(".xlsx"))); break;
  case TTestArt::Json: OpenDocument(GRIMOutputFile(ergebnis, QStringLiteral(".json"))); break;
  case TTestArt::Report: ShowPDF(GRIMOutputFile(ergebnis, QStringLiteral(".pdf"))); break;
  }
  return true;
}

// Gives the statement the generators and designers work on. A context definition is put together
// from its fields, a free one is taken as typed, and a free one with a filter uses the tested
// statement. The filter dialog opens if nothing has been tested yet; cancelling it yields an empty
// string.
QString TXMLExportDatenForm::DesignerStatement()
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const int kontext = ContextID();
  if (kontext > 0 && !IsFreeStatementContext(kontext))
    return RADODesignerStatement({ui.TabelleLabel->text(), ui.SQLSelectMemo->toPlainText(),
                                  ui.SQLWhereMemo->toPlainText(), ui.SQLGroupByEdit->text(),
                                  ui.SQLOrderByEdit->text()});
  if (!ui.UseFilterCheckBox->isChecked())
    return ui.SQLNoContextMemo->toPlainText();
  if (Leer(ui.GetestetesSQLText->toPlainText()))
    FilterTesten();
  return ui.GetestetesSQLText->toPlainText();
}

// ---- generators ----------------------------------------------------------------------------------

void TXMLExportDatenForm::XMLTemplateErzeugen()
{
  if (!Leer(fUi->XMLTemplateMemo->toPlainText())
      && !noxFormServices().AskYesNo(QStringLiteral("Vorhandenes Template überschreiben?"), QStringLiteral("Achtung!")))
    return;
  RunStep([&] {
    const std::unique_ptr<TGRIMQuery> query = TestDefinition();
    // A cancelled filter ends the lambda before the memo is touched, so the old template survives
    // even after the user agreed to overwrite it.
    if (!TestFilter(*query))
      return;
    const QList<TRADOSpalte> spalten = SpaltenVon(query->SQL);
    fUi->XMLTemplateMemo->setPlainText(RADOXMLTemplate(spalten).join(QLatin1Char('\n')));
  });
}

void TXMLExportDatenForm::JsonTemplateErzeugen()
{
  if (!Leer(fUi->JsonTemplateMemo->toPlainText())
      && !noxFormServices().AskYesNo(QStringLiteral("Vorhandenes Template überschreiben?"), QStringLiteral("Achtung!")))
    return;
  RunStep([&] {
    const QList<TRADOSpalte> spalten = SpaltenVon(DesignerStatement());
    fUi->JsonTemplateMemo->setPlainText(RADOJsonTemplate(spalten).join(QLatin1Char('\n')));
  });
}

// Replaces the layout by one made from the wizard's choices. The statement is fetched once and
// used for both the wizard and the columns, so the fields offered there are the fields the layout
// is built from.
void TXMLExportDatenForm::XLSXErzeugen()
{
  const bool vorhanden = !Leer(fUi->XLSXMemo->toPlainText());
  if (vorhanden && !noxFormServices().AskYesNo(QStringLiteral("XLSX zurücksetzen?"), QStringLiteral("XLSX")))
    return;
  RunStep([&] {
    const QString sql = DesignerStatement();
    TXLSXAssistantForm assistent(this);
    // the wizard lists the fields of the statement the layout is made for
    assistent.QuerySQL = sql;
    if (assistent.UeberschreibenLabel)
      assistent.UeberschreibenLabel->setVisible(vorhanden);
    // Cancelling the wizard leaves the present layout untouched.
    if (!ShowModal(assistent))
      return;
    const QList<TRADOSpalte> spalten = SpaltenVon(sql);
    fUi->XLSXMemo->setPlainText(
        RADOXLSXTemplate(spalten, assistent.Settings(), fUi->RADOQueryNameEdit->text()).join(QLatin1Char('\n')));
  });
}

void TXMLExportDatenForm::XLSXTemplateBearbeiten()
{
  // the author's activation of an imported template: from now on the definition may run
  if (fXLSXTemplateNeedsActivation) {
    // Changes the member alone; the row gets the new value in BeforePost, so cancelling the dialog
    // leaves the stored definition waiting for activation.
    fXLSXTemplateNeedsActivation = false;
    XLSXAktivierungAnzeigen();
  }
  std::unique_ptr<TGRIMQuery> query;
  if (!RunStep([&] { query = TestDefinition(); }))
    return;
  // Reduces the run to the workbook with its template. The filter is switched off and TestFilter
  // is not called, because the aim is a workbook to edit and not a particular selection of rows.
  query->UseFilter = false;
  query->UseXLSX = true;
  query->UseXlSXTemplate = true;
  query->UseReport = false;
  query->UseXML = false;
  query->UseJson = false;
  query->UsePreview = false;
  query->WarnOverwrite = false;
  query->Design = true;
  query->DoExport(true, false);
  // The existence of the file decides, not the result of the export, so a template that is already
  // there can be opened even if the run failed.
  if (QFileInfo::exists(fXLSXTemplateFileName))
    OpenDocument(fXLSXTemplateFileName);
}

// ---- report design -------------------------------------------------------------------------------

void TXMLExportDatenForm::ScriptVorDesigner(QString& statement)
{
  // the script prepares the session's tables and may change the statement, as in a run: its
  // events onGetSQL and onCreateTempTable
  RunStep([&] {
    const std::unique_ptr<TGRIMQuery> query = TestDefinition();
    query->SQL = statement;
    // Splits the statement into the parts of the query, which the script can change one by one;
    // after each routine they are joined again.
    SplitSQL(query->SQL, query->SQLSelect, query->SQLWhere, query->SQLOrderBy, query->SQLGroupBy);
    TScriptEngine& engine = query->PascalScripter();
    engine.SetSource(fUi->SQLBatchMemo->toPlainText().trimmed());
    engine.Compile();
    for (const QString& routine : {QStringLiteral("onGetSQL"), QStringLiteral("onCreateTempTable")}) {
      // Both events are optional. If neither exists, the statement stays exactly as it was passed
      // in.
      if (!engine.RoutineExists(routine))
        continue;
      engine.Run(routine);
      // Assigned after each routine, so a change made by onGetSQL is kept if onCreateTempTable
      // fails afterwards.
      statement = query->SQLSelect + QLatin1Char(' ') + query->SQLWhere + QLatin1Char(' ') + query->SQLGroupBy
                  + QLatin1Char(' ') + query->SQLOrderBy;
    }
  });
}

// Opens the designer that fits the folder on the working file of the report. What is designed
// reaches the database when the definition is saved.
void TXMLExportDatenForm::ReportDesigner()
{
  if (fReportFileName.isEmpty())
    return;
  QString statement = DesignerStatement();
  const QString vorlagen = TGRIMData::CacheFolder(
      FolderID < kSystemOrdnerGrenze ? QStringLiteral("Fast/Vorlagen/Internal") : QStringLiteral("Fast/Vorlagen"));
  // Must come before the rows are opened, because the script may create temporary tables the
  // statement reads and may change the statement itself.
  if (fUi->UseSQLBatchCheckBox->isChecked() && !Leer(fUi->SQLBatchMemo->toPlainText()))
    ScriptVorDesigner(statement);
  RunStep([&] { OpenReportDesignerRows(statement); });
  if (FolderID == noxCode(noxRADOOrdner::MahnungenKontoauszuege)) {
    XMLExportDatenDesignMahnung(fReportFileName, statement);
  } else if (FolderID == kGRIMDruckauftragOrdner) {
    TTBForm form;
    form.DesignReport(fReportFileName, statement);
  } else {
    TReportForm form;
    form.DesignReport(fReportFileName, vorlagen);
  }
}

// Sets one font for the text objects of the report's working file. An empty entry ends the action
// without a message, an unknown font name with one.
void TXMLExportDatenForm::FontZuweisen()
{
  const QString name =
      noxFormServices().AskText(QStringLiteral("Fontnamen eingeben"), QStringLiteral("Font"), QStringLiteral("Arial"));
  if (name.trimmed().isEmpty())
    return;
  if (!IsKnownFontName(name)) {
    noxFormServices().ShowMessage(QStringLiteral("Ungültiger Font"));
    return;
  }
  RunStep([&] {
    if (!QFileInfo::exists(fReportFileName))
      throw ENoxError(QStringLiteral("Es gibt noch keine Report-Vorlage, der ein Font zugewiesen werden kann."));
    // the template must read before it is changed
    const QByteArray xml = Lesen(fReportFileName);
    // The result is not needed; the call is there for the exception it raises on an unreadable
    // template, so that the file is not overwritten in that case.
    TReportTemplate::Parse(xml);
    SaveBlobToFile(MitFont(xml, NormalizeFontName(name)), fReportFileName, false);
  });
}

void TXMLExportDatenForm::QueryDesigner()
{
  QString sql = fUi->SQLNoContextMemo->toPlainText();
  // Cancelling leaves the memo alone. Setting the text also empties the tested statement through
  // textChanged.
  if (QueryDesignerAusfuehren(this, sql))
    fUi->SQLNoContextMemo->setPlainText(sql);
}

// ---- archives ------------------------------------------------------------------------------------

TRADOArchivDaten TXMLExportDatenForm::ArchivDaten() const
{
  const Ui::XMLExportDatenPanel& ui = *fUi;
  // Collected from the controls and not from the row, so an archive holds unsaved changes too.
  // ImportCABFile is the counterpart: a field added here needs a line there, or it is lost on the
  // way back.
  TRADOArchivDaten d;
  d.Name = ui.RADOQueryNameEdit->text();
  d.RADOGuid = ui.RADOGuidEdit->text();
  d.RADOCreationGuid = ui.RADOCreationGuidEdit->text();
  d.ContextID = ContextID();
  d.SQLGroupBy = ui.SQLGroupByEdit->text();
  d.SQLOrderBy = ui.SQLOrderByEdit->text();
  d.UsePreview = ui.UsePreviewCheckBox->isChecked();
  d.UseFileDialog = ui.UseFileDialogCheckBox->isChecked();
  d.TargetDir = ui.TargetDirEdit->text();
  d.WarnOverwrite = ui.WarnOverwriteCheckBox->isChecked();
  d.UseXML = ui.UseXMLCheckBox->isChecked();
  d.UseXMLTemplate = ui.UseXMLTemplateCheckBox->isChecked();
  d.XMLNamespace = ui.XMLNamespaceEdit->text();
  d.GenerateXSD = ui.GenerateXSDCheckBox->isChecked();
  d.XMLRootname = ui.XMLRootnameEdit->text();
  d.XMLRowName = ui.XMLRowNameEdit->text();
  d.UseJson = ui.UseJsonCheckBox->isChecked();
  d.JsonRootname = ui.JsonRootNameEdit->text();
  d.UseJsonTemplate = ui.UseJsonTemplateCheckBox->isChecked();
  d.Exe = ui.ExeEdit->text();
  d.ExeInteractive = ui.ExeInteractiveCheckBox->isChecked();
  d.UseXLSX = ui.UseXLSXCheckBox->isChecked();
  d.UseReport = ui.UseReportCheckBox->isChecked();
  d.UseFilter = ui.UseFilterCheckBox->isChecked();
  d.UseXLSXTemplate = ui.UseXLSXTemplateCheckBox->isChecked();
  d.EMailSubject = ui.EMailSubjectEdit->text();
  d.UseVars = ui.UseVarsCheckBox->isChecked();
  d.UseSQLBatch = ui.UseSQLBatchCheckBox->isChecked();
  d.DelphiFunctionCreateData = ui.DelphiFunctionCreateDataEdit->text();
  d.UseAPI = ui.UseAPICheckBox->isChecked();
  d.APIEndpoint = ui.APIEndpointEdit->text();
  d.APIRequestResourceIdentifier = ui.APIRequestResourceIdentifierEdit->text();
  d.Beschreibung = ui.BeschreibungMemo->toPlainText();
  d.SQL = ui.SQLNoContextMemo->toPlainText();
  d.SQLSelect = ui.SQLSelectMemo->toPlainText();
  d.SQLWhere = ui.SQLWhereMemo->toPlainText();
  d.EMailBody = ui.EMailBodyMemo->toPlainText();
  d.XMLTemplate = ui.XMLTemplateMemo->toPlainText();
  d.JsonTemplate = ui.JsonTemplateMemo->toPlainText();
  d.SQLBatch = ui.SQLBatchMemo->toPlainText();
  d.XLSX = ui.XLSXMemo->toPlainText();
  d.Filter = ui.FilterXMLMemo->toPlainText();
  d.Vars = ui.VarsMemo->toPlainText();
  return d;
}

void TXMLExportDatenForm::ArchivSpeichern()
{
  // The name is cleaned because a definition's name may hold characters a file name must not.
  const QString vorschlag = TGRIMData::CleanFilename(TGRIMData::CleanNameValue(fUi->RADOQueryNameEdit->text()));
  const QString datei = Datei(QStringLiteral("Speichern unter"), vorschlag, QStringLiteral("CAB Files (*.cab)"), true);
  if (datei.isEmpty())
    return;
  ArchivSpeichernNach(datei);
}

void TXMLExportDatenForm::ArchivSpeichernNach(const QString& cabFile)
{
  // Stays empty if the box is not ticked, there is no workbook or the user declines; the archive
  // is then written without a template workbook. The report needs no question and is passed on in
  // each case.
  QString vorlage;
  if (fUi->UseXLSXTemplateCheckBox->isChecked() && QFileInfo::exists(fXLSXTemplateFileName)
      && AskYesNoDefaultNo(RADOTemplateFrage(), kRADOTemplateFrageTitel, true))
    vorlage = fXLSXTemplateFileName;
  RunStep([&] { RADOArchivSchreiben(ArchivDaten(), cabFile, GetUserTempFolder(), fReportFileName, vorlage); });
}

void TXMLExportDatenForm::ArchivLaden()
{
  const QString ordner = ReadPathSetting(QStringLiteral("RADOImportCab"));
  const QString datei = Datei(QStringLiteral("Öffnen"), ordner, QStringLiteral("CAB Files (*.cab)"), false);
  if (datei.isEmpty())
    return;
  // Remembered before the import, so the next dialog starts in this folder even if the archive
  // turns out to be unusable.
  WritePathSetting(QStringLiteral("RADOImportCab"), QFileInfo(datei).absolutePath());
  ImportCABFile(datei);
}

// Takes an archive over into the controls. It first reads the archive and checks its GUID, and
// only then changes the form, so a failure up to that point leaves the dialog as it was. The
// controls reach the database when the user saves. Returns true once the values are taken over.
bool TXMLExportDatenForm::ImportCABFile(const QString& aFilename)
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  TGRIMQuery archiv;
  bool vergeben = false;
  if (!RunStep([&] {
        archiv.LoadFromFile(aFilename, GetUserTempFolder());
        // Checked against the definition being edited, so importing a definition's own archive
        // into it is not refused.
        vergeben = RADOGuidImBeispielbaumVergeben(ID(), archiv.GuidString);
      }))
    return false;
  if (vergeben) {
    noxFormServices().ShowMessage(QStringLiteral("Ein Report mit dieser GUID ") + archiv.GuidString
                                  + QStringLiteral(" ist bereits vorhanden"));
    return false;
  }

  ui.RADOQueryNameEdit->setText(archiv.Title);
  ui.RADOContextIDComboBox->SetItemKey(archiv.ContextID());
  KontextSeitenSchalten(archiv.ContextID());
  // The designer follows the archive's context here, not the flag that was loaded with the row.
  QueryDesignerSchalten(archiv.ContextID() == kQueryDesignerKontext);
  ui.RADOGuidEdit->setText(archiv.GuidString);
  ui.RADOCreationGuidEdit->setText(archiv.CreationGuidString);
  ui.SQLSelectMemo->setPlainText(MemoText(archiv.SQLSelect));
  // Setting this memo also empties the tested statement, which belonged to the replaced
  // definition.
  ui.SQLNoContextMemo->setPlainText(MemoText(archiv.SQLNoContext));
  ui.SQLWhereMemo->setPlainText(MemoText(archiv.SQLWhere));
  ui.SQLOrderByEdit->setText(archiv.SQLOrderBy);
  ui.SQLGroupByEdit->setText(archiv.SQLGroupBy);
  ui.UsePreviewCheckBox->setChecked(archiv.UsePreview);
  ui.UseFileDialogCheckBox->setChecked(archiv.UseFileDialog);
  ui.TargetDirEdit->setText(archiv.TargetPath());
  ui.WarnOverwriteCheckBox->setChecked(archiv.WarnOverwrite);
  ui.UseXMLCheckBox->setChecked(archiv.UseXML);
  ui.UseXMLTemplateCheckBox->setChecked(archiv.UseXMLTemplate);
  ui.XMLNamespaceEdit->setText(archiv.XMLNamespace);
  ui.XMLTemplateMemo->setPlainText(MemoText(archiv.XMLTemplate));
  ui.GenerateXSDCheckBox->setChecked(archiv.GenerateXSD);
  ui.XMLRootnameEdit->setText(archiv.Rows);
  ui.XMLRowNameEdit->setText(archiv.Row);
  ui.UseJsonCheckBox->setChecked(archiv.UseJson);
  ui.JsonRootNameEdit->setText(archiv.JsonRootname);
  ui.UseJsonTemplateCheckBox->setChecked(archiv.UseJsonTemplate);
  ui.JsonTemplateMemo->setPlainText(MemoText(archiv.JsonTemplate));
  ui.ExeEdit->setText(archiv.ExeName);
  ui.ExeInteractiveCheckBox->setChecked(archiv.ExeInteractive);
  ui.UseXLSXCheckBox->setChecked(archiv.UseXLSX);
  ui.UseReportCheckBox->setChecked(archiv.UseReport);
  ui.UseFilterCheckBox->setChecked(archiv.UseFilter);
  ui.UseXLSXTemplateCheckBox->setChecked(archiv.UseXlSXTemplate);
  ui.UseVarsCheckBox->setChecked(archiv.UseVars);
  // Subject and body are taken over only into empty fields, so mail texts already adapted in this
  // database are kept.
  if (Leer(ui.EMailSubjectEdit->text()))
    ui.EMailSubjectEdit->setText(archiv.EMailSubject);
  if (Leer(ui.EMailBodyMemo->toPlainText()))
    ui.EMailBodyMemo->setPlainText(MemoText(archiv.EMailBody));
  ui.BeschreibungMemo->setPlainText(MemoText(archiv.Beschreibung));
  ui.VarsMemo->setPlainText(MemoText(archiv.Vars));
  ui.XLSXMemo->setPlainText(MemoText(archiv.XlSX));
  ui.FilterXMLMemo->setPlainText(MemoText(archiv.FilterXML));
  ui.UseAPICheckBox->setChecked(archiv.UseAPI);
  ui.APIEndpointEdit->setText(archiv.APIEndpoint);
  ui.APIRequestResourceIdentifierEdit->setText(archiv.APIRequestResourceIdentifier);
  // The endpoint now comes from the archive, so the log-in entered for the previous one is
  // removed. If the user saves without entering a new one, AfterPost stores an empty password.
  ui.APIUsernameEdit->clear();
  ui.APIPasswordEdit->clear();
  // True when the archive's script differs and the user may not change it; the closing message
  // then says so.
  const bool skriptBehalten = !SkriptUebernehmen(archiv);

  // an archive without a template leaves the working file, and so the stored template, as it is
  RunStep([&] {
    if (!archiv.ReportMemoryStream.isEmpty() && !fReportFileName.isEmpty())
      SaveBlobToFile(archiv.ReportMemoryStream, fReportFileName, false);
    if (!archiv.XLSXTemplatememoryStream.isEmpty() && !fXLSXTemplateFileName.isEmpty()) {
      SaveBlobToFile(archiv.XLSXTemplatememoryStream, fXLSXTemplateFileName, false);
      // a workbook from outside runs only after the author has looked at it
      fXLSXTemplateNeedsActivation = true;
    }
  });
  XLSXAktivierungAnzeigen();
  // The boxes were set by code, so their handlers have not run. False keeps the starting texts
  // out: an empty memo in the archive stays empty.
  UseXMLGeklickt(false);
  UseJsonGeklickt();
  UseXLSXGeklickt(false);
  UseFilterGeklickt(false);
  SichtbarkeitAnwenden();
  // Runs after the script box may have changed, since the visibility of the script page depends on
  // it.
  RechteAnwenden();
  FeldlisteFuellen();

  QString meldung = QStringLiteral("Die Daten wurden importiert. Sie können die Änderungen rückgängig machen, "
                                   "indem Sie im Dialog auf Abrechen klicken");
  if (fXLSXTemplateNeedsActivation)
    meldung += QStringLiteral("\n\nSie haben eine XLSX Vorlage aus einer externen Datei importiert.\nBitte aktivieren "
                              "Sie die XLSX Vorlage unter Bearbeiten/XLSX/Aktiveren.");
  if (skriptBehalten)
    meldung += QStringLiteral("\n\nDas Skript der Definition wurde nicht übernommen: nur Administratoren ändern "
                              "Skripte.");
  if (!archiv.Log.isEmpty())
    meldung += QStringLiteral("\n\n") + archiv.Log.join(QLatin1Char('\n'));
  noxFormServices().ShowMessage(meldung);
  return true;
}

// Returns whether the dialog now holds the archive's script. An administrator takes it over. For
// others nothing is changed, and the result is true just when box, script and data function
// already agree, so no needless message appears.
bool TXMLExportDatenForm::SkriptUebernehmen(const TGRIMQuery& archiv)
{
  Ui::XMLExportDatenPanel& ui = *fUi;
  const QString text = MemoText(archiv.SQLBatch);
  if (noxGlobals->UserIsAdmin()) {
    ui.SQLBatchMemo->setPlainText(text);
    ui.DelphiFunctionCreateDataEdit->setText(archiv.DelphiFunctionCreateData);
    ui.UseSQLBatchCheckBox->setChecked(archiv.UseSQLBatch);
    return true;
  }
  // the script runs with the rights of every later runner: another user keeps the stored one
  return archiv.UseSQLBatch == ui.UseSQLBatchCheckBox->isChecked() && text == ui.SQLBatchMemo->toPlainText()
         && archiv.DelphiFunctionCreateData == ui.DelphiFunctionCreateDataEdit->text();
}

// ---- saving --------------------------------------------------------------------------------------

void TXMLExportDatenForm::BeforePost()
{
  // The changes below go into the row that is about to be stored, on top of what the controls
  // supplied.
  QSqlRecord& row = EditRecord();
  if (Modus() == bmNeuaufnahme) {
    // One value for both columns marks the definition as created here; the creation GUID stays
    // when a later import replaces the other.
    const QString guid = NeueGuid();
    row.setValue(QStringLiteral("RADOFolderID"), FolderID);
    row.setValue(QStringLiteral("RADOGuid"), guid);
    row.setValue(QStringLiteral("RADOCreationGUID"), guid);
  } else {
    // the next run starts from the stored filter definition, not from the last choices
    QFile::remove(QDir(Temp(QStringLiteral("FlexiFilters"))).filePath(QString::number(ID()) + QStringLiteral(".xml")));
    // the GUIDs as the dialog shows them (an imported archive brings its own); none yet: a new one
    if (row.value(QStringLiteral("RADOGuid")).toString().trimmed().isEmpty()) {
      const QString guid = NeueGuid();
      row.setValue(QStringLiteral("RADOGuid"), guid);
      row.setValue(QStringLiteral("RADOCreationGUID"), guid);
    }
    // This is how changes made in the report designer get into the database. A missing file leaves
    // the column of the row as it is, so it does not delete a stored template.
    if (QFileInfo::exists(fReportFileName))
      SaveFileToBlob(row, QStringLiteral("Report"), fReportFileName, false);
    if (QFileInfo::exists(fXLSXTemplateFileName))
      SaveFileToBlob(row, QStringLiteral("XLSXTemplate"), fXLSXTemplateFileName, false);
  }
  // The target path of the edit field is also kept in the second column, so both hold the same
  // value after each save.
  row.setValue(QStringLiteral("TargetFilename"), fUi->TargetDirEdit->text());
  row.setValue(QStringLiteral("XLSXTemplateNeedsActivation"), fXLSXTemplateNeedsActivation ? 1 : 0);
  row.setValue(QStringLiteral("QueryBuilderActive"), fQueryBuilderActive ? 1 : 0);
  // Has to be the last step, so that nothing set earlier can bring a changed script into the row.
  SkriptSchuetzen(row);
}

void TXMLExportDatenForm::AfterPost()
{
  // Done after the row is stored because a new definition gets its id from the insert. Empty
  // fields are passed on too and replace passwords kept before.
  DefinitionKennwoerterSetzen(ID(), {fUi->FTPPasswordEdit->text(), fUi->APIPasswordEdit->text()});
}

// Enforces the script rule at the row itself, independent of which controls were locked or hidden.
void TXMLExportDatenForm::SkriptSchuetzen(QSqlRecord& row) const
{
  if (noxGlobals->UserIsAdmin())
    return;
  // whatever the controls hold: the row keeps its script as it is now, a new one has none
  if (Modus() == bmNeuaufnahme) {
    row.setValue(QStringLiteral("UseSQLBatch"), 0);
    row.setValue(QStringLiteral("SQLBatch"), QVariant());
    row.setValue(QStringLiteral("DelphiFunctionCreateData"), QVariant());
    return;
  }
  // These are the same three values SkriptUebernehmen treats as one unit; a further script column
  // would have to be added in both places.
  for (const QString& spalte :
       {QStringLiteral("UseSQLBatch"), QStringLiteral("SQLBatch"), QStringLiteral("DelphiFunctionCreateData")})
    row.setValue(spalte, Record().value(spalte));
}

bool RADOQueryBearbeiten(QWidget* parent, int radoQueryID, int radoFolderID)
{
  // The form lives for the duration of this call. The folder must be set before ShowMe, because
  // showing the form already uses it; for a stored definition 0 is allowed and is replaced from
  // the row.
  TXMLExportDatenForm form(parent);
  form.FolderID = radoFolderID;
  int id = radoQueryID;
  return form.ShowMe(id, radoQueryID == 0 ? bmNeuaufnahme : bmBearbeitung, QString(), 0);
}
