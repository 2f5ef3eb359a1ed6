#pragma once
// "Query Designer": composes a SELECT over the designer's fixed objects (see QueryBuilderModel.h).
// Objects are chosen from a tree, joined along their relations (the kind of join and its columns
// can be changed), their columns put out with alias, sort and aggregate, and restricted by
// conditions whose values are checked against the column's kind. The statement with the objects'
// real names is shown as it grows and handed back on OK. A statement the designer did not write
// is shown as SQL text that can be edited there, with a note saying so.
//
//   QString sql = ...;
//   if (QueryDesignerAusfuehren(parent, sql)) ...   // see QueryDesignerEntry.h

#include "documents/designer/QueryBuilderModel.h"
#include "framework/forms/noxBasisForm.h"

#include <memory>

namespace Ui {
class QueryBuilderForm;
}

class TQueryBuilderForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TQueryBuilderForm(QWidget* parent = nullptr);
  ~TQueryBuilderForm() override;

  // Reads the objects' columns and takes the caller's statement; false when an object cannot be
  // read (the error was shown): the window is then not opened.
  bool Prepare(const QString& sql);
  // The statement on OK: the designed one, or in text mode the edited text.
  const QString& SQL() const { return fSQL; }
  bool Textmodus() const { return fTextmodus; }

  const TQueryBuilderMetadata& Metadata() const { return fMeta; }
  const TQueryDesign& Design() const { return fDesign; }
  Ui::QueryBuilderForm& Controls() const { return *fUi; }

  // The user's actions.
  void ObjektHinzufuegen(const QString& nameOrCaption);
  void SpalteHinzufuegen(const QString& object, const QString& column);
  void ObjektEntfernen(int row);
  void SpalteEntfernen(int row);
  void BedingungHinzufuegen();
  void BedingungEntfernen(int row);
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  void FillTree();
  void Rebuild();
  void UpdateSQL();
  void TreeActivated();

  std::unique_ptr<Ui::QueryBuilderForm> fUi;
  TQueryBuilderMetadata fMeta;
  TQueryDesign fDesign;
  QString fSQL;
  bool fTextmodus = false;
  bool fPlaced = false;
  bool fRebuilding = false;
};
