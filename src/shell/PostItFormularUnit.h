#pragma once
// Info panels that show labels and field texts laid out in a form instead of a template: the
// box-office, copies, payments, credit and e-delivery panels. The form lies over the panel's text
// area below the glyphs; its field labels (TnoxDBLabel) show the fields their DataField names.

#include "shell/PostItUnit.h"

class QSqlRecord;

class TFormularPostIt : public TPostIt
{
  Q_OBJECT

protected:
  TFormularPostIt(QWidget* owner, const QString& formName, const QString& name, const QString& info);
  // Takes the form's widget (already set up) as the panel's content.
  void SetContent(QWidget* content);
  QWidget* Content() const { return fContent; }
  // Every field label of the form shows its field of the row; without a row all are empty.
  void ShowFields(const QSqlRecord* row) const;

  void resizeEvent(QResizeEvent* event) override;

private:
  void PlaceContent();

  QWidget* fContent = nullptr;
};
