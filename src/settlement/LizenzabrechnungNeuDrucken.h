#pragma once
// "Ausdruck wiederholen": prints earlier licence settlements again, chosen by the day of their
// licence date, by licence month or by the month they were paid in, restricted to company,
// distributor, film and distribution country, through a template of folder 800023.

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class LizenzDruckWiederholenFormV2;
}

class TLizenzDruckWiederholenFormV2 : public QDialog
{
  Q_OBJECT

public:
  explicit TLizenzDruckWiederholenFormV2(QWidget* parent = nullptr);
  ~TLizenzDruckWiederholenFormV2() override;

  Ui::LizenzDruckWiederholenFormV2& Controls() const { return *fUi; }

  // the film to reprint (-1 or 0: none)
  int FilmID = -1;

  // The WHERE clause and subtitle of the current choice.
  QString SQLWhere() const;
  QString Untertitel() const;
  bool DruckenButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void DatumListeFuellen();
  void AuswahlGeaendert();
  QDate GewaehlterMonat() const;

  std::unique_ptr<Ui::LizenzDruckWiederholenFormV2> fUi;
  bool fGezeigt = false;
};
