#pragma once
// "Kontakte": the module window of all contacts. The list shows every real contact (key above 0)
// with its mail address, always read from the database; a filter of the contact filter dialog
// takes the place of the list's own condition. The details show the key, the contact panel and
// where the contact is used with its roles there. New and edit go through the contact editor;
// delete hands the contact's secondary roles back first, all in one transaction; "Kontakt merken"
// keeps the contact in the session for the chain, operator and cinema window to assign. The list
// is printed through the query engine's folder of contact reports, and its mail addresses can be
// copied. The program module's action "Kontakt" opens it.

#include "framework/display/noxDisplayForm.h"
#include "framework/util/noxCodes.h"

#include <memory>

namespace Ui {
class KontaktDetailPanel;
}
class QPushButton;
class QTableWidget;
class TKontaktFrame;

// The report folder of the contact lists.
constexpr int KontaktReportFolderID = noxCode(noxRADOOrdner::Kontakte);

// The statement that reads the distinct mail addresses, trimmed, of the contacts that the list's
// condition lets through; the condition is bracketed before the own test is added to it.
QString KontaktEMailSQL(const QString& aListBedingung);
// Those addresses, each followed by ";". Database errors propagate.
QString KontaktEMailAdressen(const QString& aListBedingung);

class TKontaktForm : public TnoxDisplayForm
{
  Q_OBJECT

public:
  explicit TKontaktForm(QWidget* parent = nullptr);
  ~TKontaktForm() override;

  static const QString ListSQL;
  // The condition of the list while no filter is in force: the real contacts.
  static const QString ListBedingung;

  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute();
  void LoeschenActionExecute();
  // "Kontakt merken": the session keeps the current contact for assignments.
  void Sonder1ActionExecute();
  // Prints the list or the current contact through the contact reports.
  void DruckenButtonClick();
  // Puts the list's mail addresses on the clipboard.
  void EMailDruckenButtonClick();

  // Without a filter the list shows the real contacts, never the none row.
  void RefreshList() override;

  QPushButton* DruckenButton = nullptr;
  QPushButton* EMailDruckenButton = nullptr;
  TKontaktFrame* KontaktFrame() const;
  // Where the contact shown is used: record and roles, one row each.
  QTableWidget* FunktionGrid() const;
  // The value a detail label shows for the field.
  QString DetailText(const QString& field) const;
  QSize sizeHint() const override { return {860, 560}; }

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  TFilterForm* CreateFilterForm() override;
  void DetailChanged() override;
  void showEvent(QShowEvent* event) override;
  // Showing and activation also bring the contact that the chain, operator and cinema window
  // points at.
  void Activated() override;

private:
  void BuildList();
  void BuildDetail();
  void BuildButtons();
  void ShowKontakt(int aKontaktID);
  void FillFunktionGrid(int aKontaktID);
  // Refreshes the contact copy now, for the contact panel to show the change of `aktion`.
  void SyncKontakte(const QString& aktion);
  // Makes the row `row` (or the last one) the active contact and shows it.
  void ShowCurrentKontakt();

  std::unique_ptr<Ui::KontaktDetailPanel> fUi;
};
