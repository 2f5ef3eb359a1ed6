#pragma once
// New interest on arrears after an allocation run, and "Verzugszinsen erzeugen", the list in which
// the user decides per item whether that interest is charged. The receipt edit form and the manual
// allocation call VerzugszinsenAnbieten after every run with the items the run allocated; what is
// confirmed stays in each item's VZneu and is posted with its payment.

#include "framework/forms/noxBasisForm.h"
#include "payments/engine/OPUnit.h"

#include <QtCore/QDate>

#include <memory>
#include <vector>

namespace Ui {
class VerzugszinsListeForm;
}
class QCheckBox;
class QPushButton;
class QTableWidget;
class TnoxGlobals;

// The new interest of every item for paying its `dieseZahlung` on `belegdatum`: the interest from
// the item's due date at the company's rate, rounded to cents. Every item's VZneu becomes that
// interest where it lies strictly above the company's minimum (VerzugszinsAb), else 0; the items
// with interest are returned, in list order. A payment on or before the due date, or an item
// without a due date, gets none. Rate and minimum are read from company record 1; without it the
// routine raises, and no item is changed.
std::vector<t_OP*> NeueVerzugszinsen(const TnoxGlobals& session, const std::vector<t_OP*>& items,
                                     const QDate& belegdatum);

// NeueVerzugszinsen, then the list for the items that got interest (none shown when there are
// none). True when the list was shown and confirmed with OK: the opener repaints its items.
bool VerzugszinsenAnbieten(const TnoxGlobals& session, const std::vector<t_OP*>& items, const QDate& belegdatum,
                           QWidget* parent = nullptr);

class TVerzugszinsListeForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TVerzugszinsListeForm(QWidget* parent = nullptr);
  ~TVerzugszinsListeForm() override;

  // The items with new interest (not owned) and the receipt's document date; read on showing.
  void SetOPList(std::vector<t_OP*> items) { fOPList = std::move(items); }
  const std::vector<t_OP*>& OPList() const { return fOPList; }
  void SetBelegdatum(const QDate& datum) { fBelegdatum = datum; }
  const QDate& Belegdatum() const { return fBelegdatum; }

  // Whether row `row` is ticked for interest.
  bool Angekreuzt(int row) const;
  void SetAngekreuzt(int row, bool checked);

  // OK: the unticked items lose their new interest. "Keinen VZ erzeugen!": all of them do, and so
  // does every other way of leaving the list (Esc, the close button): only OK charges interest.
  void OKButtonClick();
  void KeinenVZButtonClick();
  void done(int result) override;

  QTableWidget* Grid() const;
  QCheckBox* AlleCheckBox() const;
  QPushButton* OKButton() const;
  QPushButton* KeinenVZButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void GridFuellen();

  std::unique_ptr<Ui::VerzugszinsListeForm> fUi;
  std::vector<t_OP*> fOPList;
  QDate fBelegdatum;
};
