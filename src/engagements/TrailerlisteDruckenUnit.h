#pragma once
// "Trailerliste": the trailers to be sent with the live engagements, per distributor and film depot,
// printed through the stored template "Trailerliste" of folder 800026 from the session table
// tmp_Trailerliste. With "Als Gemeldet kennzeichnen" a successful run records the listed trailers as
// reported, so the supplementary list ("Ergänzungsliste") leaves them out until their number grows.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TrailerlisteFilterDialog;
}

class TTrailerlisteFilterDialog : public QDialog
{
  Q_OBJECT

public:
  explicit TTrailerlisteFilterDialog(QWidget* parent = nullptr);
  ~TTrailerlisteFilterDialog() override;

  // The condition over qryTrailerliste for the current choices (" WHERE 1=1 AND TBStatus > 0 ...").
  QString SQLWhere() const;
  // The subtitle: the chosen distributor, else the session's distributor short name.
  QString Untertitel() const;
  // "Report": the list; true when the run succeeded (and, when asked, the trailers were stamped).
  bool Report();

  Ui::TrailerlisteFilterDialog& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ListenFuellen();
  void TabelleErzeugen();

  std::unique_ptr<Ui::TrailerlisteFilterDialog> fUi;
  bool fGefuellt = false;
};
