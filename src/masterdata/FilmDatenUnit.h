#pragma once
// Edit dialog of one film ("Film") with its versions and advertising items. The film row, the
// versions and the items are written together in the dialog's save transaction, after both grids
// were checked; a concurrent change of the versions or items refuses the save as one of the row.

#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QVariant>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class TnoxComboBox;

namespace Ui {
class FilmDatenPanel;
}

class TFilmDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TFilmDatenForm(QWidget* parent = nullptr);
  ~TFilmDatenForm() override;

  // Makes the first page active, then saves as the base does.
  void OKButtonClick();
  void TitelEditExit();
  void BundesstartEditExit();

  QTabWidget* PageControl() const;
  QTableWidget* FassungenGrid() const;
  QTableWidget* ReklameGrid() const;
  TnoxComboBox* VerleihIDComboBox() const;
  QComboBox* xDefaultLMSatzComboBox() const;
  QComboBox* xFSKComboBox() const;
  QComboBox* xTrailerFSKComboBox() const;
  QComboBox* xFBWComboBox() const;
  QComboBox* xBildformatComboBox() const;
  QComboBox* xTonformatComboBox() const;
  QLineEdit* xTrailerdauerEdit() const;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool Post() override;
  void BeforePost() override;

private:
  struct TFassung
  {
    int FassungID;
    int Anzahl;
    int EDINr;
    QString CPL_UUID;
  };
  struct TReklame
  {
    int ReklameartID;
    int Anzahl;
    QString Notiz;
  };

  void FormShow();
  void FillFormate();
  void FillFSK(QComboBox* box, const QVariant& code);
  void FillFassungen();
  void FillReklame();
  // One row a kind, for the film: the query gives the kind's key and name (shown fixed), `zahlen`
  // counts (empty when not above 0) and one text.
  void FillArtenGrid(QTableWidget* grid, const QString& sql, int zahlen);
  // What another session may change beside the bound fields: the row's values this form shows
  // itself, the versions and the advertising items.
  QString Stand() const;
  void Validate(QString& errorText);
  void ValidateGrids(QString& errorText);
  void WriteChildren(int filmID);

  std::unique_ptr<Ui::FilmDatenPanel> fUi;
  std::vector<TFassung> fFassungen;
  std::vector<TReklame> fReklame;
  QVariant fDefaultLMSatz; // the rate as read back from the typed text
  QString fStand;
  bool fKonflikt = false;
};
