#pragma once
// The filter dialog of the cinema network: one set of criteria over chains, operators and cinemas
// that restricts all three lists of the network browser at once. Each list gets a clause of its own
// in which every criterion, whatever level it belongs to, restricts that list's rows: a cinema
// criterion keeps the operators and chains that have such a cinema, and so on.

#include "framework/filter/FilterFormUnit.h"

#include <QtCore/QList>
#include <QtCore/QString>

class TFilterKriterium;
class TFilterTreeItem;

// The three clauses, each beginning with " WHERE ", for the chain list (over qryKonzern), the
// operator list (over qryBetreiber) and the cinema list (over qryTheater).
struct TKonzernFilterWhere
{
  QString Konzern;
  QString Betreiber;
  QString Theater;
};

// The clauses for the criteria's current conditions, in the fixed order of the criteria. A criterion
// found by its id with an empty condition, or not in the list, adds nothing. Needs neither window nor
// database.
TKonzernFilterWhere KonzernFilterWhere(const QList<const TFilterKriterium*>& kriterien);
// The ids of the criteria the composition knows, in its order.
QList<int> KonzernFilterKriterien();

class TKonzernFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TKonzernFilterForm(QWidget* parent = nullptr);

  // The level the caller works on (1 chains, 2 operators, 3 cinemas); set before showing.
  quint8 GetModus() const { return FModus; }
  void SetModus(quint8 value) { FModus = value; }
  quint8 Modus() const { return GetModus(); }

  // The clauses OK built; they stay until the next OK.
  QString SQLWhereKonzern() const { return FSQLWhereKonzern; }
  QString SQLWhereBetreiber() const { return FSQLWhereBetreiber; }
  QString SQLWhereTheater() const { return FSQLWhereTheater; }
  void SetSQLWhereKonzern(const QString& value);
  void SetSQLWhereBetreiber(const QString& value);
  void SetSQLWhereTheater(const QString& value);

  // Callers read the three level clauses; this is only what a caller put into FSQLWhere itself.
  QString GetSQLWhere() override;
  QString SQLWhere() { return GetSQLWhere(); }

protected:
  void showEvent(QShowEvent* event) override;
  void OKButtonClick() override;

private:
  void BuildTree();
  TFilterTreeItem* Kriterium(QTreeWidgetItem* parent, const QString& caption, int gid, const QString& feldname,
                             const QString& sql, TFilterArt typ, TnoxVirtualTable* cache = nullptr);

  quint8 FModus = 0;
  QString FSQLWhereKonzern;
  QString FSQLWhereBetreiber;
  QString FSQLWhereTheater;

  TFilterTreeItem* KonzernNode = nullptr;
  TFilterTreeItem* BetreiberNode = nullptr;
  TFilterTreeItem* TheaterNode = nullptr;
  TFilterTreeItem* KonzernKategorieNode = nullptr;
  TFilterTreeItem* BetreiberKategorieNode = nullptr;
  TFilterTreeItem* TheaterKategorieNode = nullptr;
};
