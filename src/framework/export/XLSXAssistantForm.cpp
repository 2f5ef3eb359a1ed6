/*
 * Builds the wizard's pages in code, leads the user through them and turns the controls into a
 * TXLSXSettings. The constructor creates all pages at once and hides all but the welcome page;
 * NextPage and PreviousPage then move along the chain welcome, settings, grouping. PageShown
 * adapts the buttons to the chosen kind of table and has the field lists filled when the grouping
 * page first appears. QuerySQL and HiddenFields must therefore be set before that moment. Settings
 * only reads the controls and can be called at any time.
 */
#include "framework/export/XLSXAssistantForm.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/export/XLSXSettings.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"

#include <QtGui/QIntValidator>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression. The widget has no parent yet; the layout or tab it is added to later takes it over.
template <typename T>
T* Named(T* widget, const char* name)
{
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Not editable, so currentText() is either one of the listed fields or empty when the list has no
// entries.
QComboBox* FieldList(const char* name)
{
  auto* box = Named(new QComboBox, name);
  box->setEditable(false);
  return box;
}

} // namespace

TXLSXAssistantForm::TXLSXAssistantForm(QWidget* parent) : TnoxAssistantBasisForm(parent)
{
  setWindowTitle(QStringLiteral("XLSX erstellen"));
  BuildWelcomePage();
  BuildTabellePage();
  BuildGroupPage();
  // indexOf finds a page only once it has been added as a tab, so hiding must follow the Build
  // calls. Hidden tabs keep the user from jumping ahead past the buttons.
  PageControl()->setTabVisible(PageControl()->indexOf(TabellePage), false);
  PageControl()->setTabVisible(PageControl()->indexOf(WorksheetGroupPage), false);
}

TXLSXAssistantForm::~TXLSXAssistantForm() = default;

void TXLSXAssistantForm::BuildWelcomePage()
{
  // The welcome page and its layout come from the base class. The cast is unchecked and relies on
  // that layout being a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(WelcomePage()->layout());
  HTMLStaticText1 = Named(
      new QLabel(QStringLiteral("Dieser Assistent hilft Ihnen eine Definition für <B>XLSX Exporte</B> zu erstellen")),
      "HTMLStaticText1");
  HTMLStaticText1->setWordWrap(true);
  TabelleArtRadioGroup = Named(new QGroupBox(QStringLiteral("Art der Tabelle")), "TabelleArtRadioGroup");
  EinfacheTabelleRadio = new QRadioButton(QStringLiteral("Einfache Tabelle"));
  FormatierteTabelleRadio = new QRadioButton(QStringLiteral("Tabelle mit Formatierung"));
  EinfacheTabelleRadio->setChecked(true);
  // Adding the radio buttons to this layout makes them children of the group box, and as siblings
  // they exclude each other without a button group.
  auto* radios = new QVBoxLayout(TabelleArtRadioGroup);
  radios->addWidget(EinfacheTabelleRadio);
  radios->addWidget(FormatierteTabelleRadio);
  UeberschreibenLabel = Named(new QLabel(QStringLiteral("<B>ACHTUNG</B><BR><BR>Die vorhandene XLSX Definition wird "
                                                        "<B>überschrieben</B>!")),
                              "UeberschreibenLabel");
  // Nothing in this class shows the warning; a caller about to replace an existing definition can
  // do so through the public member.
  UeberschreibenLabel->setVisible(false);
  layout->addWidget(HTMLStaticText1);
  layout->addWidget(TabelleArtRadioGroup);
  layout->addWidget(UeberschreibenLabel);
  layout->addStretch();
}

void TXLSXAssistantForm::BuildTabellePage()
{
  TabellePage = Named(new QWidget, "TabellePage");
  auto* layout = new QFormLayout(TabellePage);
  WorksheetNameEdit = Named(new QLineEdit(QStringLiteral("Tabelle1")), "WorksheetNameEdit");
  TableNameEdit = Named(new QLineEdit(QStringLiteral("Tabelle")), "TableNameEdit");
  SummenCheckBox = Named(new QCheckBox(QStringLiteral("Für alle Zahlenwerte SUMMEN bilden")), "SummenCheckBox");
  AnzahlCheckBox = Named(new QCheckBox(QStringLiteral("Für linke Spalte ANZAHL anzeigen")), "AnzahlCheckBox");
  AutoFormatCheckBox =
      Named(new QCheckBox(QStringLiteral("Text, Datum und Zahlen automatisch formatieren")), "AutoFormatCheckBox");
  CurrencyCheckBox =
      Named(new QCheckBox(QStringLiteral("Fließkommazahlen als Währung formatieren")), "CurrencyCheckBox");
  // Matches the unticked AutoFormatCheckBox: toggled fires only on a change, so the starting state
  // has to be set by hand.
  CurrencyCheckBox->setEnabled(false);
  Col1WidthEdit = Named(new QLineEdit(QStringLiteral("0")), "Col1WidthEdit");
  // The validator still lets the field be left empty while typing; Settings() then reads 0, which
  // means automatic width.
  Col1WidthEdit->setValidator(new QIntValidator(0, 255, Col1WidthEdit));
  layout->addRow(QStringLiteral("Arbeitsblatt Namen:"), WorksheetNameEdit);
  layout->addRow(QStringLiteral("Tabellenbereich Namen:"), TableNameEdit);
  layout->addRow(SummenCheckBox);
  layout->addRow(AnzahlCheckBox);
  layout->addRow(AutoFormatCheckBox);
  layout->addRow(CurrencyCheckBox);
  layout->addRow(QStringLiteral("Breite der ersten Spalte (0=Automatisch):"), Col1WidthEdit);
  connect(AutoFormatCheckBox, &QCheckBox::toggled, CurrencyCheckBox, &QCheckBox::setEnabled);
  PageControl()->addTab(TabellePage, QStringLiteral("Einstellungen"));
}

void TXLSXAssistantForm::BuildGroupPage()
{
  WorksheetGroupPage = Named(new QWidget, "WorksheetGroupPage");
  auto* layout = new QVBoxLayout(WorksheetGroupPage);
  auto* hint =
      new QLabel(QStringLiteral("Um nach einem Feld zu gruppieren, müssen diese Felder an erster Stelle in der "
                                "ORDER BY Klausel des SQL Statements stehen"));
  hint->setWordWrap(true);
  GroupWorksheetsCheckBox =
      Named(new QCheckBox(QStringLiteral("Arbeitsblätter gruppieren")), "GroupWorksheetsCheckBox");
  WorksheetsGroupPanel = Named(new QWidget, "WorksheetsGroupPanel");
  WorksheetsGroupFieldComboBox = FieldList("WorksheetsGroupFieldComboBox");
  WorksheetsGroupNameComboBox = FieldList("WorksheetsGroupNameComboBox");
  auto* sheets = new QFormLayout(WorksheetsGroupPanel);
  sheets->addRow(QStringLiteral("Gruppenwechsel bei:"), WorksheetsGroupFieldComboBox);
  sheets->addRow(QStringLiteral("Arbeitsblatt benennen nach:"), WorksheetsGroupNameComboBox);

  GroupWorksheetCheckBox =
      Named(new QCheckBox(QStringLiteral("Daten auf Arbeitsblatt gruppieren")), "GroupWorksheetCheckBox");
  WorksheetGroupPanel = Named(new QWidget, "WorksheetGroupPanel");
  WorksheetGroupFieldComboBox = FieldList("WorksheetGroupFieldComboBox");
  WorksheetHeaderFieldComboBox = FieldList("WorksheetHeaderFieldComboBox");
  ExtraFooterRowCheckBox =
      Named(new QCheckBox(QStringLiteral("Nach Gruppenwechsel Leerzeile einfügen")), "ExtraFooterRowCheckBox");
  auto* groups = new QFormLayout(WorksheetGroupPanel);
  groups->addRow(QStringLiteral("Gruppenwechsel bei:"), WorksheetGroupFieldComboBox);
  groups->addRow(QStringLiteral("Kopfzeile:"), WorksheetHeaderFieldComboBox);
  groups->addRow(ExtraFooterRowCheckBox);

  layout->addWidget(hint);
  layout->addWidget(GroupWorksheetsCheckBox);
  layout->addWidget(WorksheetsGroupPanel);
  layout->addWidget(GroupWorksheetCheckBox);
  layout->addWidget(WorksheetGroupPanel);
  layout->addStretch();
  // Both check boxes start unticked and toggled reports only changes, so the panels are hidden
  // here and afterwards follow their boxes. A hidden panel keeps its selections, which Settings()
  // still reads; the Group... flags tell whether they count.
  WorksheetsGroupPanel->setVisible(false);
  WorksheetGroupPanel->setVisible(false);
  connect(GroupWorksheetsCheckBox, &QCheckBox::toggled, WorksheetsGroupPanel, &QWidget::setVisible);
  connect(GroupWorksheetCheckBox, &QCheckBox::toggled, WorksheetGroupPanel, &QWidget::setVisible);
  PageControl()->addTab(WorksheetGroupPage, QStringLiteral("Arbeitsblatt Gruppierung"));
}

// On the grouping page, the last one, neither branch applies and the page stays.
void TXLSXAssistantForm::NextPage()
{
  if (PageControl()->currentWidget() == WelcomePage())
    ShowOnlyPage(TabellePage);
  else if (PageControl()->currentWidget() == TabellePage)
    ShowOnlyPage(WorksheetGroupPage);
}

void TXLSXAssistantForm::PreviousPage()
{
  if (PageControl()->currentWidget() == TabellePage)
    ShowOnlyPage(WelcomePage());
  else if (PageControl()->currentWidget() == WorksheetGroupPage)
    ShowOnlyPage(TabellePage);
}

void TXLSXAssistantForm::PageShown(QWidget* page)
{
  // The base class goes first, so that the button states set below are the ones that remain.
  TnoxAssistantBasisForm::PageShown(page);
  if (page == TabellePage) {
    const bool simple = EinfacheTabelleRadio->isChecked();
    // The settings page already holds enough for an export, so the wizard can be finished here
    // without visiting the grouping page.
    OKButton()->setEnabled(true);
    // Worksheet and table names can be edited for a simple table only. For a formatted one the
    // fields are locked but keep their text, and Settings() still hands it over.
    WorksheetNameEdit->setEnabled(simple);
    TableNameEdit->setEnabled(simple);
    // a simple table has no grouping
    NextButton()->setEnabled(!simple);
  } else if (page == WorksheetGroupPage) {
    FillFieldLists();
    NextButton()->setEnabled(false);
  }
}

void TXLSXAssistantForm::FillFieldLists()
{
  // The statement is read once per wizard, so paging back and forth neither runs it again nor
  // resets the user's choices. A later change of QuerySQL or HiddenFields has no effect on the
  // lists.
  if (fFieldsRead)
    return;
  // the definition's statement, read through the read-only guard like every statement a user brings;
  // one it refuses leaves the lists empty, and the user reads why
  QSqlRecord record;
  RunStep([&] { record = ReadOnlyColumns(*noxGlobals, QuerySQL); });
  fFieldsRead = true;
  QStringList names;
  // Hidden names are matched without regard to case. With the columns ort, ID and Name and the
  // hidden field "id", the lists show Name and ort, sorted by name and not in the order of the
  // statement.
  for (int i = 0; i < record.count(); ++i)
    if (!HiddenFields.contains(record.fieldName(i), Qt::CaseInsensitive))
      names << record.fieldName(i);
  names.sort(Qt::CaseInsensitive);
  for (QComboBox* box : {WorksheetsGroupFieldComboBox, WorksheetsGroupNameComboBox, WorksheetGroupFieldComboBox,
                         WorksheetHeaderFieldComboBox}) {
    box->clear();
    box->addItems(names);
    // All four lists start on the same first name. Without names, index -1 leaves currentText()
    // empty, and TXLSXExport::Write does not split into worksheets by an empty field.
    box->setCurrentIndex(names.isEmpty() ? -1 : 0);
  }
}

TXLSXSettings TXLSXAssistantForm::Settings() const
{
  TXLSXSettings s;
  s.TabelleArt = FormatierteTabelleRadio->isChecked() ? 1 : 0;
  s.WorksheetName = WorksheetNameEdit->text();
  s.TableName = TableNameEdit->text();
  s.Summen = SummenCheckBox->isChecked();
  s.Anzahl = AnzahlCheckBox->isChecked();
  s.AutoFormat = AutoFormatCheckBox->isChecked();
  // Unticking AutoFormat disables the currency box but leaves its tick, so the tick counts only
  // together with AutoFormat.
  s.Currency = s.AutoFormat && CurrencyCheckBox->isChecked();
  s.Col1Width = Col1WidthEdit->text().toInt();
  s.GroupWorksheets = GroupWorksheetsCheckBox->isChecked();
  // The four field names are empty as long as the grouping page has not been shown, because its
  // lists are filled only then.
  s.WorksheetsGroupField = WorksheetsGroupFieldComboBox->currentText();
  s.WorksheetsGroupNameField = WorksheetsGroupNameComboBox->currentText();
  s.GroupWorksheet = GroupWorksheetCheckBox->isChecked();
  s.WorksheetGroupField = WorksheetGroupFieldComboBox->currentText();
  s.WorksheetHeaderField = WorksheetHeaderFieldComboBox->currentText();
  s.ExtraFooterRow = ExtraFooterRowCheckBox->isChecked();
  return s;
}
