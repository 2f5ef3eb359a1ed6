#pragma once
// The flexible filter: a filter dialog whose criteria are read from an XML definition (the text
// list FilterXML) that a user-defined query carries, and which writes the user's selections back
// into that definition as its presets.

#include "framework/filter/FilterFormUnit.h"

class TXMLObject;

class TFlexiFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TFlexiFilterForm(QWidget* parent = nullptr);

  // "WHERE (1=1 " + " AND (<condition>) " per criterion that is no parameter + ")"; kept in
  // FSQLWhere.
  QString GetSQLWhere() override;
  // Builds the tree from FilterXML; structural faults are shown and stop the building.
  void LoadFilterDefinition();
  // Writes the selections into FilterXML as its presets (the flexible part of confirming).
  void WritePresetsToDefinition();

  struct TFieldDefaults
  {
    QString Caption;
    TFilterArt Kind = TFilterArt::Text;
    QString SQL;
  };
  // The built-in caption, kind and value-list SQL of a well-known field name ("Einsatz.FilmID").
  static bool DefaultFieldSettings(const QString& feldname, TFieldDefaults& defaults);
  // A TYPE text: a kind number or one of the words dataset, date, datetime, integer, timestamp,
  // float; any other text is a text criterion.
  static TFilterArt ArtOfType(const QString& text);

protected:
  void showEvent(QShowEvent* event) override;
  void OKButtonClick() override;
  void BeforeFillDatenList(TFilterKriterium& kriterium) override;

private:
  bool AddGroup(const TXMLObject& group);
  void AddCriterion(QTreeWidgetItem* groupNode, const TXMLObject& element);
  bool CheckDuplicateIDs();
  void LoadPresets(const TXMLObject& root);
  QString ChosenIDs(const QString& feldname) const;
  bool HasKriterium(const QString& feldname) const;
};
