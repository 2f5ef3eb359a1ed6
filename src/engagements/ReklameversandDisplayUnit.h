#pragma once
// "Reklameversand": the module window of the advertising-material dispatches. It opens empty; a
// filter, a saved filter or the search by booking or invoice number fills it from qryReklameversand.
// Dispatches are created, edited (until printed) and deleted here, printed through the module print
// dialog of folder 800017 and marked as printed or not printed, always the whole selection of the
// list. The kinds of material are kept from here as well. One window per session, kept by the
// program module.

#include "framework/display/noxDisplayForm.h"

#include <memory>

namespace Ui {
class ReklameversandDetailPanel;
}
class QTableWidget;
struct TTBNrEingabe;

class TReklameversandForm : public TnoxDisplayForm
{
  Q_OBJECT

public:
  explicit TReklameversandForm(QWidget* parent = nullptr);
  ~TReklameversandForm() override;

  static const QString ListSQL;

  TnoxAction* TBSucheAction = nullptr;
  TnoxAction* DruckenAction = nullptr;
  TnoxAction* MarkierenAction = nullptr;
  TnoxAction* AufhebenAction = nullptr;
  TnoxAction* ReklameartenAction = nullptr;

  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute();
  void LoeschenActionExecute();
  void TBSucheActionExecute();
  // The search itself: the dispatches of the engagement with that booking number (the current year
  // when none is given) or of that invoice number in its invoice year. False when nothing was found
  // (the user is told) or the list could not be read.
  bool Suchen(const TTBNrEingabe& eingabe);
  void DruckenActionExecute();
  // Sets (today) or clears the print date of every dispatch of the list's selection after the
  // question; false when nothing was changed.
  bool Markieren(bool gedruckt);
  void ReklameartenActionExecute();

  Ui::ReklameversandDetailPanel& Detail() const { return *fUi; }
  QSize sizeHint() const override { return {900, 620}; }

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  TFilterForm* CreateFilterForm() override;
  void DetailChanged() override;

private:
  void BuildButtons();
  void ZeilenAnzeigen();
  bool Gedruckt() const;

  std::unique_ptr<Ui::ReklameversandDetailPanel> fUi;
  bool fAktualisiert = false;
};
