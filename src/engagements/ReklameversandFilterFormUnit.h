#pragma once
// "Reklameversand - Filter": the criteria of the advertising-material dispatches. The clause is
// appended to a statement over qryReklameversand (the dispatch list window, the print dialog of
// its templates and the query engine's context "Reklameversand").

#include "engagements/KriterienFilterUnit.h"
#include "framework/filter/FilterFormUnit.h"

#include <QtCore/QMap>

namespace ReklameversandFilterID {
enum : int {
  Gedruckt = 50001,
  Druckdatum = 50002,
  Titel = 50003,
  Kurztitel = 50004,
  BetreiberName = 50005,
  TheaterName = 50006,
  Bezirk = 50007,
  Ort = 50008,
  OrtGroesse = 50009,
  Klassifizierung = 50010,
  Programm = 50011,
  Status = 50012,
  Bearbeiter = 50013,
  Reklamelager = 50014,
  Termin = 50015,
};
} // namespace ReklameversandFilterID

// The WHERE clause from the conditions of the criteria (by id; an empty or missing condition adds
// nothing), in the fixed order of the dispatch list: film, operator and cinema first, the cinema's
// district, class, town and editor through the cinema, then print state, depot and date.
QString ComposeReklameversandWhere(const QMap<int, QString>& bedingungen);

class TReklameversandFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TReklameversandFilterForm(QWidget* parent = nullptr);

  QString GetSQLWhere() override;

private:
  TKriterienBaum fBaum;
};
