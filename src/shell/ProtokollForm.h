#pragma once
// The job-log window: lists the entries of table Protokoll, by default the user's own of today, with
// quick filters (today, yesterday, this week, last week) and the detail of the selected entry. Users
// who are not product administrators only ever see their own entries.

#include "framework/display/noxDisplayForm.h"

class QLabel;
class QPlainTextEdit;

class TProtokollForm : public TnoxDisplayForm
{
  Q_OBJECT
public:
  explicit TProtokollForm(QWidget* parent = nullptr);
  ~TProtokollForm() override;

  enum class TQuickFilter { Heute, Gestern, DieseWoche, LetzteWoche };
  // The condition of a quick filter for the given login name, quoted for SQL.
  static QString QuickFilterWhere(TQuickFilter filter, const QString& user);
  // Restricts a filter dialog's WHERE clause (" WHERE ..." or empty) to the user's own entries.
  static QString OwnEntriesWhere(const QString& dialogWhere, const QString& user);
  void ApplyQuickFilter(TQuickFilter filter);

  void FilterAuswahlActionExecute() override;
  void AuswahlAufhebenActionExecute() override;

  QAction* AlleHeutigenAction = nullptr;
  QAction* AlleGestrigenAction = nullptr;
  QAction* VonDieserWocheAction = nullptr;
  QAction* VonLetzterWocheAction = nullptr;
  QLabel* ZeitstempelLabel = nullptr;
  QLabel* TitelLabel = nullptr;
  QLabel* BenutzerLabel = nullptr;
  QLabel* ComputerLabel = nullptr;
  QPlainTextEdit* ProtokollMemo = nullptr;
  QPlainTextEdit* MeldungMemo = nullptr;

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  TFilterForm* CreateFilterForm() override;
  void DetailChanged() override;
  void showEvent(QShowEvent* event) override;

private:
  QAction* NewQuickFilter(const char* name, const QString& caption, TQuickFilter filter);
  void SetQuickWhere(TQuickFilter filter);
  void BuildDetailPanel();

  std::unique_ptr<TFilterForm> fOwnFilterForm;
  bool fFirstShow = true;
};
