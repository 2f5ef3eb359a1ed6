#pragma once
// The weekly rental-rate scale of one film ("Leihmietstaffel"): a rate per play week of the run,
// stored as a fraction and entered in percent. Week 1 is the film's default rate, shown read-only
// (it is edited in the film editor) and written with the scale.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <optional>
#include <vector>

class QTableWidget;
class QUndoStack;

namespace Ui {
class FilmLeihmietsatzForm;
}

class TFilmLeihmietsatzForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TFilmLeihmietsatzForm(QWidget* parent = nullptr);
  ~TFilmLeihmietsatzForm() override;

  int ID() const { return FID; }
  void SetID(int id) { FID = id; }
  // The film's title, shown beside "Leihmietsätze für:".
  QString Film;

  QTableWidget* Grid() const;
  QUndoStack* UndoStack() const { return fUndo; }
  // The weeks written by the last save.
  const QStringList& GridWochen() const { return fGridWochen; }

  // Saves the scale in one transaction and closes with OK; stays open with a message on bad input
  // or a failed write.
  void OKActionExecute();
  // Row editing as the grid's keys do it, each one step to undo.
  void ZeileEinfuegen(int row);
  void ZeileAnhaengen();
  void ZeileLoeschen(int row);

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TZeile
  {
    int Woche;
    QString Anteil; // the fraction as numeric text
  };
  class TZellAenderung;
  class TZeilenAenderung;

  void FormShow();
  void ResetGrid();
  void SetRow(int row, const QString& woche, const QString& satz, bool ersteWoche);
  void SortGrid();
  void CellChanged(int row, int column);
  // The rows to write, or nothing when a cell cannot be read, a week is entered twice or a rate
  // exceeds 100 % (shown, naming the row).
  std::optional<std::vector<TZeile>> ReadRows();
  void WriteRows(const std::vector<TZeile>& rows);

  std::unique_ptr<Ui::FilmLeihmietsatzForm> fUi;
  QUndoStack* fUndo;
  int FID = -1;
  QVariant fErsteWocheLMSatz;
  QStringList fGridWochen;
  bool fApplying = false;
};
