#pragma once
// The key window's filter: the play week and which engagements of it the key window lists
// (distributor, film or all but one film, key depot, editor, and whether films without key depot
// or with the same print and key depot are left out). Made once per key window and kept, so its
// last values are offered again.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class KDMFilterForm;
}

class TKDMFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TKDMFilterForm(QWidget* parent = nullptr);
  ~TKDMFilterForm() override;

  // The results, read after OK; −1 where nothing is chosen.
  QDate Spielwoche() const { return fSpielwoche; }
  int VerleihID() const;
  int FilmID() const;
  int FilmlagerID() const;
  int BearbeiterID() const;
  // 0 "Alle", 1 without key depot left out, 2 only different print and key depots.
  int Auswahl() const;
  bool FilterIsExceptFilm() const;
  // "Verleih: …, Film: …, Filmlager: …, Bearbeiter: …" with the texts the lists show.
  QString FilterText() const;
  // The condition over qryEinsatz and Film the choices give (" 1=1 " and digital versions).
  QString SQLWhere() const;

  Ui::KDMFilterForm& Controls() const { return *fUi; }
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FilmListeFuellen();

  std::unique_ptr<Ui::KDMFilterForm> fUi;
  QDate fSpielwoche;
};

// The filter text before any filter.
QString KDMFilterTextOhneFilter();
