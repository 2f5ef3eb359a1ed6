#pragma once
// The editor of a filter preset: name (at most 30 characters), description (at most 255) and
// whether it is public. On OK the preset is written with the stream the caller gives, stamped
// with the session's user and the server time.

#include "framework/filter/FilterPresetDaten.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class FilterPresetDatenForm;
}

class TFilterPresetDatenForm : public QDialog
{
  Q_OBJECT

public:
  explicit TFilterPresetDatenForm(QWidget* parent = nullptr);
  ~TFilterPresetDatenForm() override;

  // Caption and title become "Preset (" + text + ")"; the form name also takes the text.
  void SetCaption(const QString& text);
  // Shows the preset's values (an id of 0: a new preset).
  void SetDaten(const TFilterPresetDaten& daten);
  const TFilterPresetDaten& Daten() const { return fDaten; }
  // Takes the controls' values and writes the preset; a refused value or a database error is
  // shown and the dialog stays open. Returns whether it was written.
  bool Speichern();

  QString Filterformname;

private:
  std::unique_ptr<Ui::FilterPresetDatenForm> fUi;
  TFilterPresetDaten fDaten;
};
