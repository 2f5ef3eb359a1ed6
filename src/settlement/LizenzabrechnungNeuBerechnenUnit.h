#pragma once
// "Lizenzabrechnung zurücksetzen": recalculates a film's licence run and all runs after it, oldest
// first, with the reason the user gives; "..." writes the film's run totals into a spreadsheet that
// is opened.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class LizenzabrechnungNeuBerechnenForm;
}
class QLabel;
class QProgressBar;

class TLizenzabrechnungNeuBerechnenForm : public QDialog
{
  Q_OBJECT

public:
  explicit TLizenzabrechnungNeuBerechnenForm(QWidget* parent = nullptr);
  ~TLizenzabrechnungNeuBerechnenForm() override;

  Ui::LizenzabrechnungNeuBerechnenForm& Controls() const { return *fUi; }
  QLabel* StatusLabel() const { return fStatus; }
  QProgressBar* ProgressBar() const { return fFortschritt; }

  int FFilmID = 0;
  // the licence date of each list row, newest first
  QList<QDateTime> FLizenzdatumListe;

  // The statement of the spreadsheet of the film's run totals.
  static QString XLSSQL(int filmID);
  // Writes the spreadsheet to `datei`; false after showing the error.
  bool XLSSchreiben(const QString& datei);
  void OKButtonClick();
  void XLSButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Fuellen();

  std::unique_ptr<Ui::LizenzabrechnungNeuBerechnenForm> fUi;
  QLabel* fStatus = nullptr;
  QProgressBar* fFortschritt = nullptr;
  bool fGezeigt = false;
};
