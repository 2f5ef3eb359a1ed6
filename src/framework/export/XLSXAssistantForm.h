#pragma once
// Wizard "XLSX erstellen": collects the settings of a spreadsheet export (worksheet and table names,
// sums, counts, automatic formats, width of the first column, grouping into worksheets or into groups
// on one worksheet). The caller sets the export's statement, shows the wizard modally and reads the
// controls (or Settings()) after it closed with OK.

#include "framework/forms/noxAssistantBasisForm.h"

#include <QtCore/QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QGroupBox;
class QWidget;
struct TXLSXSettings;

class TXLSXAssistantForm : public TnoxAssistantBasisForm
{
  Q_OBJECT
public:
  explicit TXLSXAssistantForm(QWidget* parent = nullptr);
  ~TXLSXAssistantForm() override;

  // The export's statement; its columns fill the four field lists. Hidden fields are left out.
  QString QuerySQL;
  QStringList HiddenFields;

  TXLSXSettings Settings() const;

  QLabel* HTMLStaticText1 = nullptr;
  QGroupBox* TabelleArtRadioGroup = nullptr;
  QRadioButton* EinfacheTabelleRadio = nullptr;
  QRadioButton* FormatierteTabelleRadio = nullptr;
  QLabel* UeberschreibenLabel = nullptr;
  QWidget* TabellePage = nullptr;
  QLineEdit* WorksheetNameEdit = nullptr;
  QLineEdit* TableNameEdit = nullptr;
  QCheckBox* SummenCheckBox = nullptr;
  QCheckBox* AnzahlCheckBox = nullptr;
  QCheckBox* AutoFormatCheckBox = nullptr;
  QCheckBox* CurrencyCheckBox = nullptr;
  QLineEdit* Col1WidthEdit = nullptr;
  QWidget* WorksheetGroupPage = nullptr;
  QCheckBox* GroupWorksheetsCheckBox = nullptr;
  QWidget* WorksheetsGroupPanel = nullptr;
  QComboBox* WorksheetsGroupFieldComboBox = nullptr;
  QComboBox* WorksheetsGroupNameComboBox = nullptr;
  QCheckBox* GroupWorksheetCheckBox = nullptr;
  QWidget* WorksheetGroupPanel = nullptr;
  QComboBox* WorksheetGroupFieldComboBox = nullptr;
  QComboBox* WorksheetHeaderFieldComboBox = nullptr;
  QCheckBox* ExtraFooterRowCheckBox = nullptr;

protected:
  void PageShown(QWidget* page) override;
  void NextPage() override;
  void PreviousPage() override;

private:
  void BuildWelcomePage();
  void BuildTabellePage();
  void BuildGroupPage();
  void FillFieldLists();

  bool fFieldsRead = false;
};
