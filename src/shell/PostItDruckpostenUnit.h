#pragma once
// The two info panels that follow figures which change without a selection: the open print items
// of the whole company and the averages of the current engagement's settlement. Each has a timer of
// its own that marks it 3 seconds after its creation and then every 5 minutes, and a refresh glyph
// that reloads it at once. They are never dimmed.

#include "framework/util/noxBetrag.h"
#include "shell/PostItUnit.h"

#include <optional>

class QTimer;
class QToolButton;

class TIntervallPostIt : public TPostIt
{
  Q_OBJECT

public:
  static constexpr int FirstInterval = 3000;
  static constexpr int Interval = 300000;
  static constexpr int Height = 225;

  QTimer* RefreshTimer() const { return fTimer; }
  QToolButton* RefreshLabel() const { return fRefresh; }
  // The user colour, bound or not.
  void ColorSync() override;

protected:
  TIntervallPostIt(QWidget* owner, const QString& formName, const QString& name, const QString& info);
  // What a tick of the own timer does: mark the panel for the next reload.
  virtual void IntervallTick();
  void resizeEvent(QResizeEvent* event) override;

private:
  void TimerFired();

  QTimer* fTimer;
  QToolButton* fRefresh;
};

// "Druckposten": open print jobs of the dispatch and of the accounting, and the first weeks of this
// and next play week not yet on a dispatch list, by how their depot gets the list. Always bound.
class TDruckpostenPostIt : public TIntervallPostIt
{
  Q_OBJECT

public:
  explicit TDruckpostenPostIt(QWidget* owner = nullptr);
  // Only while visible: the counts for the play weeks of now and of a week later.
  void ForceResync() override;

protected:
  // Raises the binding by one, so that the panel counts as changed.
  void IntervallTick() override;
};

// "Abrechnungs-Info": the average ticket price and the distributor's share per admission of the
// engagement, as saved or, while the settlement window edits, as typed there.
class TBuchungInfoPostIt : public TIntervallPostIt
{
  Q_OBJECT

public:
  using TPostIt::SetKey;
  explicit TBuchungInfoPostIt(QWidget* owner = nullptr);

  int EinsatzID() const { return fEinsatzID; }
  // The engagement: when changed, bound and marked, and the saved figures shown again.
  void SetKey(TPostItKey key, int value) override;
  // Figures not yet saved: shown at once, and until another engagement comes.
  void SetValues(int aBesucher, const TnoxBetrag& aFilmmiete, const TnoxBetrag& aKasse);
  bool ShowsUnsavedValues() const { return fUngespeichert.has_value(); }
  // Only while visible.
  void ForceResync() override;

protected:
  // "n.v." unless settled with admissions; the averages as "0.00".
  QString FieldText(const QSqlRecord& row, const QString& field) const override;

private:
  struct TWerte
  {
    int Besucher = 0;
    TnoxBetrag Filmmiete;
    TnoxBetrag Kasse;
  };
  void ShowUnsaved();

  int fEinsatzID = 0;
  std::optional<TWerte> fUngespeichert;
};
