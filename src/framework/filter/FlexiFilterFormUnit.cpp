/*
 * Builds a filter dialog from an XML definition instead of fixed code. On showing, FilterXML is
 * parsed into group nodes, criteria below them and preset selections below those, and then the SQL
 * conditions are built. On OK the current PresetXML is written back into FilterXML, which thus
 * carries the selections to the next showing. Known field names bring a default caption, kind and
 * query that the definition can override. Before a value list is filled, its query may be narrowed
 * by the ids chosen in other criteria.
 */
#include "framework/filter/FlexiFilterFormUnit.h"

#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/XML.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

// Decodes as UTF-8 because ParseDefinition hands the parser UTF-8 bytes; the XML escapes are
// resolved afterwards, on the decoded text.
QString Text(const QByteArray& value)
{
  return XMLUnescape(QString::fromUtf8(value));
}

// The element's child text (or attribute) by name, any case.
QString Prop(const TXMLObject& element, const char* name)
{
  return Text(element.PropByName(QByteArray(name)));
}

// Reads a flag: "1", " 2 " and "-1" are true, while "0", an empty text and words such as "true"
// are false.
bool NonZero(const QString& text)
{
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok && value != 0;
}

// The first element of the parsed document; none when the text could not be parsed (after the
// message).
TXMLObject* ParseDefinition(const QStringList& lines, TXMLObject& document)
{
  const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
  // The length is counted in UTF-8 bytes, not characters; an umlaut takes two, so the character
  // count would be too small.
  document.XMLParse(text, 1, int(text.size()));
  if (document.Status() != 0) {
    noxFormServices().ShowMessage(XMLStatusText(document.Status(), document.ErrorPos()));
    return nullptr;
  }
  // The element returned is a child of `document`, so the caller has to keep that object alive
  // while using it. A document that parses but holds no element gives null without a message.
  return document.ChildCount() > 0 ? document.Childs(0) : nullptr;
}

// Named because they are used more than once: filmSQL also serves as the unfiltered query in
// BeforeFillDatenList, and filmlagerSQL fills two fields of the table below.
const char* const filmSQL = "SELECT FilmID ID,Titel Bezeichnung FROM Film ORDER BY Bezeichnung";
const char* const filmlagerSQL = "SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Bezeichnung";
// The export date lists and filters the one column the engagements have.
const char* const exportSQL = "SELECT DISTINCT Fibuexportdatum Bezeichnung FROM Einsatz WHERE Fibuexportdatum IS NOT "
                              "NULL ORDER BY Fibuexportdatum DESC";

// What a known field gets when the definition says nothing else. Name has to be lower case and
// without a table prefix, since it is compared with the result of ShortName. SQL is null for the
// kinds that pick from no query.
struct TDefault
{
  const char* Name;
  const char* Caption;
  TFilterArt Kind;
  const char* SQL;
};

// The query for "belegartnr" merges several sources into one id space by adding an offset:
// VerrechnungartID 5 becomes 305 and VerleihbankID 5 becomes 405, next to the fixed ids 100 and
// 200.
const TDefault defaults[] = {
    {"tbstatus", "TBStatus", TFilterArt::Buchungsstatus,
     "SELECT TBStatusNeuID ID,TBStatusNeu Bezeichnung FROM qryTBStatusNeu ORDER BY TBStatusNeuID"},
    {"spielwoche", "Spielwoche (Do)", TFilterArt::SpielwochenDatum, nullptr},
    {"terminvon", "Termin Von", TFilterArt::KalenderDatum, nullptr},
    {"terminbis", "Termin Bis", TFilterArt::KalenderDatum, nullptr},
    {"verleihid", "Verleih", TFilterArt::IDListe,
     "SELECT VerleihID ID,VKurzname Bezeichnung FROM Verleih ORDER BY Bezeichnung"},
    {"filmid", "Titel", TFilterArt::IDListe, filmSQL},
    {"verleihlandid", "Verleihland", TFilterArt::IDListe,
     "SELECT VerleihlandID ID,Verleihland Bezeichnung FROM Verleihland ORDER BY Bezeichnung"},
    {"bundeslandid", "Bundesland", TFilterArt::IDListe,
     "SELECT BundeslandID ID,Bundesland Bezeichnung FROM Bundesland ORDER BY Bezeichnung"},
    {"bezirkid", "Bezirk", TFilterArt::IDListe,
     "SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezeichnung"},
    {"ortid", "Ort", TFilterArt::IDListe, "SELECT OrtID ID,Ort Bezeichnung FROM Ort ORDER BY Bezeichnung"},
    {"theaterid", "Theater", TFilterArt::IDListe,
     "SELECT TheaterID ID,Theater Bezeichnung FROM Theater ORDER BY Bezeichnung"},
    {"konzernid", "Konzern", TFilterArt::IDListe,
     "SELECT KonzernID ID,Konzern Bezeichnung FROM Konzern ORDER BY Bezeichnung"},
    {"betreiberid", "Betreiber", TFilterArt::IDListe,
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber ORDER BY Bezeichnung"},
    {"filmlagerid", "Filmlager", TFilterArt::IDListe, filmlagerSQL},
    {"verleihbankid", "Verleihbank", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank ORDER BY Bezeichnung"},
    {"reklamelagerid", "Reklamelager", TFilterArt::IDListe, filmlagerSQL},
    {"ortartid", "Ortart", TFilterArt::IDListe,
     "SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY Bezeichnung"},
    {"datum", "Datum", TFilterArt::KalenderDatum, nullptr},
    {"erstellungsdatum", "Erstellungsdatum", TFilterArt::KalenderDatum, nullptr},
    {"bearbeitungsdatum", "Bearbeitungsdatum", TFilterArt::KalenderDatum, nullptr},
    {"buchungsdatum", "Buchungsdatum", TFilterArt::KalenderDatum, nullptr},
    {"exportdatum", "Exportdatum (ext.Fibu)", TFilterArt::Zeitstempel, exportSQL},
    {"fibuexportdatum", "Exportdatum (ext.Fibu)", TFilterArt::Zeitstempel, exportSQL},
    {"belegdatum", "Belegdatum", TFilterArt::KalenderDatum, nullptr},
    {"lizenzdatum", "Lizenzdatum", TFilterArt::KalenderDatum, nullptr},
    {"stornodatum", "Stornodatum", TFilterArt::KalenderDatum, nullptr},
    {"bezahltdatum", "Bezahltdatum", TFilterArt::KalenderDatum, nullptr},
    {"fassungid", "Fassung", TFilterArt::IDListe,
     "SELECT FassungID ID,Fassung Bezeichnung FROM qryFassung ORDER BY Bezeichnung"},
    {"fassungtypid", "Fassung (Typ)", TFilterArt::IDListe,
     "SELECT FassungTypID ID,FassungTyp Bezeichnung FROM qryFassungTyp"},
    {"belegartnr", "Belegart", TFilterArt::IDListe,
     " select 100 ID, 'Filmmiete' Bezeichnung  union select 200 ID, 'Nebenerlöse' Bezeichnung  union select "
     "300+VerrechnungartID ID, Verrechnungart Bezeichnung FROM Verrechnungart  union select 400+VerleihbankID ID, "
     "Verleihbank Bezeichnung FROM Verleihbank  ORDER BY Bezeichnung "},
};

// Drops everything up to the first dot and lowers the case: "Einsatz.FilmID" and "FilmID" both
// give "filmid".
QString ShortName(const QString& feldname)
{
  const QString lower = feldname.toLower();
  const qsizetype dot = lower.indexOf(QLatin1Char('.'));
  return dot >= 0 ? lower.mid(dot + 1) : lower;
}

// AddCriterion asks this before it creates anything. JaNein, Betrag, Parameter and Kategorie are
// refused, as are numbers that match no enumerator.
bool IsSupportedKind(TFilterArt kind)
{
  switch (kind) {
  case TFilterArt::Text:
  case TFilterArt::Ganzzahl:
  case TFilterArt::Dezimal:
  case TFilterArt::SpielwochenDatum:
  case TFilterArt::KalenderDatum:
  case TFilterArt::Buchungsstatus:
  case TFilterArt::IDListe:
  case TFilterArt::Zeitstempel:
  case TFilterArt::Prozent: return true;
  default: return false;
  }
}

} // namespace

TFlexiFilterForm::TFlexiFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("FlexiFilterForm"))
{
  IsFlexiFilter = true;
  // Relies on the base constructor having created a group box with this object name, as the
  // pointer is used without a check.
  findChild<QGroupBox*>(QStringLiteral("PresetGroupBox"))->hide();
}

// Leaves `result` untouched when the field is unknown, so AddCriterion goes on with the initial
// values of TFieldDefaults.
bool TFlexiFilterForm::DefaultFieldSettings(const QString& feldname, TFieldDefaults& result)
{
  const QString name = ShortName(feldname);
  for (const TDefault& d : defaults) {
    if (name != QLatin1String(d.Name))
      continue;
    result.Caption = QString::fromUtf8(d.Caption);
    result.Kind = d.Kind;
    result.SQL = d.SQL ? QString::fromUtf8(d.SQL) : QString();
    return true;
  }
  return false;
}

// A number is taken as the kind's code before words are tried: "29" and "DataSet" both give
// IDListe. An unknown word becomes Text, but an unknown number is passed on and refused later by
// IsSupportedKind.
TFilterArt TFlexiFilterForm::ArtOfType(const QString& text)
{
  bool ok = false;
  const int code = text.trimmed().toInt(&ok);
  if (ok)
    return FilterArtOfCode(code);
  const QString word = text.trimmed().toLower();
  if (word == QLatin1String("dataset"))
    return TFilterArt::IDListe;
  if (word == QLatin1String("date") || word == QLatin1String("datetime"))
    return TFilterArt::KalenderDatum;
  if (word == QLatin1String("integer"))
    return TFilterArt::Ganzzahl;
  if (word == QLatin1String("timestamp"))
    return TFilterArt::Zeitstempel;
  if (word == QLatin1String("float"))
    return TFilterArt::Dezimal;
  return TFilterArt::Text;
}

// Starting with 1=1 lets each condition begin with AND, and keeps the clause valid when there are
// none. Conditions A=1 and B=2 give "WHERE (1=1  AND (A=1)  AND (B=2) )". The inner parentheses
// keep an OR within one condition from reaching the others. Parameter criteria are left out, as
// their values are not meant as conditions.
QString TFlexiFilterForm::GetSQLWhere()
{
  QString where = QStringLiteral("WHERE (1=1 ");
  for (const TFilterKriterium* k : Kriterien())
    if (!k->IsParam && !k->FilterSQL.isEmpty())
      where += QStringLiteral(" AND (") + k->FilterSQL + QStringLiteral(") ");
  FSQLWhere = where + QLatin1Char(')');
  return FSQLWhere;
}

void TFlexiFilterForm::LoadFilterDefinition()
{
  // The flag is up only around clear(), which can change the current item and so emit signals; it
  // is down again before new nodes are added.
  ControlsIgnoreChange = true;
  TreeView()->clear();
  ControlsIgnoreChange = false;
  TXMLObject document;
  const TXMLObject* root = ParseDefinition(FilterXML, document);
  if (!root)
    return;
  const TXMLObject* groups = root->FindChild("GROUPS");
  if (!groups) {
    noxFormServices().ShowMessage(QStringLiteral("Knoten <GROUPS> nicht gefunden"));
    return;
  }
  // A group without FILTERS ends the whole load: groups added so far stay in the tree, but neither
  // presets nor conditions follow.
  for (int i = 0; i < groups->ChildCount(); ++i)
    if (!AddGroup(*groups->Childs(i)))
      return;
  // Presets find their criterion by id, so they are attached only when the ids are unique. The
  // conditions are built in both cases, and after the presets, so that these are included.
  if (CheckDuplicateIDs())
    LoadPresets(*root);
  BuildFilterSQL();
}

bool TFlexiFilterForm::AddGroup(const TXMLObject& group)
{
  // The node enters the tree before FILTERS is looked up, so an incomplete group still shows its
  // caption, and the tree owns the node on the early return.
  auto* node = new TFilterTreeItem(Prop(group, "CAPTION"));
  TreeView()->addTopLevelItem(node);
  const TXMLObject* filters = group.FindChild("FILTERS");
  if (!filters) {
    noxFormServices().ShowMessage(QStringLiteral("Knoten <GROUPS><FILTERS> nicht gefunden"));
    return false;
  }
  for (int i = 0; i < filters->ChildCount(); ++i)
    RunStep([&] { AddCriterion(node, *filters->Childs(i)); });
  return true;
}

// Settings are layered: first the defaults of the field, then each non-empty text of the element
// on top. FIELD "Einsatz.FilmID" without further entries gives the caption "Titel", the kind
// IDListe and the film query; adding only a CAPTION changes just the caption.
void TFlexiFilterForm::AddCriterion(QTreeWidgetItem* groupNode, const TXMLObject& element)
{
  // A missing or unreadable id becomes 0, so two such criteria in one definition share that id.
  const int id = Text(element.PropByName("id")).trimmed().toInt();
  bool isParam = NonZero(Text(element.PropByName("isparam")));
  const QString feldname = Prop(element, "FIELD");
  TFieldDefaults settings;
  DefaultFieldSettings(feldname, settings);
  QString caption = settings.Caption.isEmpty() ? feldname : settings.Caption;
  if (const QString text = Prop(element, "CAPTION"); !text.isEmpty())
    caption = text;
  TFilterArt kind = settings.Kind;
  if (const QString type = Prop(element, "TYPE"); !type.isEmpty())
    kind = ArtOfType(type);
  QString sql = settings.SQL;
  if (const QString text = Prop(element, "SQL"); !text.isEmpty())
    sql = text;
  const bool single = NonZero(Prop(element, "SINGLE"));
  const bool mandatory = NonZero(Prop(element, "MANDATORY"));
  // Depends on the child being present, not on its text being non-empty as with the settings
  // above.
  if (element.FindChild("ISPARAM"))
    isParam = NonZero(Prop(element, "ISPARAM"));
  // Only this criterion is skipped after the message; AddGroup goes on with the next one.
  if (!IsSupportedKind(kind)) {
    noxFormServices().ShowMessage(QStringLiteral("Filterkriterium %1: der Typ %2 wird nicht unterstützt.")
                                      .arg(feldname)
                                      .arg(FilterArtCode(kind)));
    return;
  }
  // Only these kinds pick from a queried list. For the others an SQL text in the definition is
  // dropped and the criterion gets an empty query.
  const bool withSQL =
      kind == TFilterArt::Buchungsstatus || kind == TFilterArt::IDListe || kind == TFilterArt::Zeitstempel;
  // A Text criterion is limited to one selection whatever SINGLE says.
  auto kriterium =
      std::make_unique<TFilterKriterium>(id, feldname, withSQL ? sql : QString(), std::nullopt, std::nullopt, FDupCheck,
                                         kind, nullptr, kind == TFilterArt::Text || single, mandatory, false);
  // Has to be set before the next line, which gives the criterion away and leaves this pointer
  // null.
  kriterium->IsParam = isParam;
  AddKriterium(groupNode, caption, std::move(kriterium));
}

// Stops at the first repetition: with the ids 3, 5, 3 the message names the third criterion, and
// later duplicates are not reported.
bool TFlexiFilterForm::CheckDuplicateIDs()
{
  QSet<int> ids;
  for (const TFilterKriterium* k : Kriterien()) {
    if (ids.contains(k->GUID)) {
      noxFormServices().ShowMessage(
          QStringLiteral("Doppelte Filter ID %1 bei Filterkriterium %2").arg(k->GUID).arg(k->Feldname));
      return false;
    }
    ids.insert(k->GUID);
  }
  return true;
}

void TFlexiFilterForm::LoadPresets(const TXMLObject& root)
{
  const TXMLObject* presets = root.FindChild("PRESETS");
  const TXMLObject* preset = presets ? presets->FindChild("PRESET") : nullptr;
  // Having no preset is a normal case and stays silent, whereas a preset without FILTERS is
  // reported below.
  if (!preset)
    return;
  const TXMLObject* filters = preset->FindChild("FILTERS");
  if (!filters) {
    noxFormServices().ShowMessage(QStringLiteral("<PRESET><FILTERS> nicht gefunden"));
    return;
  }
  for (int i = 0; i < filters->ChildCount(); ++i) {
    const TXMLObject& element = *filters->Childs(i);
    TFilterAuswahl auswahl;
    auswahl.Feldname = Prop(element, "FIELD");
    auswahl.Text = Prop(element, "TEXT");
    auswahl.OperatorToken = Prop(element, "OPERATOR");
    auswahl.Value = Prop(element, "VALUE");
    TFilterTreeItem* node = FindKriteriumNode(Text(element.PropByName("id")).trimmed().toInt());
    // The field must match as well as the id. If id 4 was stored for FilmID but now belongs to
    // TheaterID, the film selection is skipped instead of being applied to theaters. The names are
    // compared in full, including a table prefix.
    if (!node || node->Kriterium()->Feldname.compare(auswahl.Feldname, Qt::CaseInsensitive) != 0)
      continue;
    auto* child = new TFilterTreeItem(auswahl.NodeText());
    child->SetAuswahl(std::make_unique<TFilterAuswahl>(auswahl));
    node->addChild(child);
  }
}

// Every show event rebuilds the tree from FilterXML, so selections that were not written back
// there are gone at the next one.
void TFlexiFilterForm::showEvent(QShowEvent* event)
{
  TFilterForm::showEvent(event);
  LoadFilterDefinition();
  TreeView()->expandAll();
  if (TreeView()->topLevelItemCount() > 0)
    TreeView()->setCurrentItem(TreeView()->topLevelItem(0));
}

void TFlexiFilterForm::WritePresetsToDefinition()
{
  TXMLObject document;
  TXMLObject* root = ParseDefinition(FilterXML, document);
  if (!root)
    return;
  TXMLObject* presets = root->FindChild("PRESETS");
  // An existing node is emptied and reused, so the definition does not collect a second preset
  // block and the node keeps its place among its siblings.
  if (presets) {
    while (presets->ChildCount() > 0)
      presets->ChildDelete(0);
    presets->SetName("Presets");
  } else {
    presets = root->ChildAdd("Presets", QByteArray());
  }
  const QByteArray presetText = PresetXML.join(QLatin1Char('\n')).toUtf8();
  presets->XMLParse(presetText, 1, int(presetText.size()));
  // The XML is written with CR LF line ends and cut there, as FilterXML is a list of lines that
  // ParseDefinition joins again.
  FilterXML = QString::fromUtf8(root->AsString(0, TXMLOutputType::otMemo)).split(QStringLiteral("\r\n"));
}

// FilterXML is updated first, so whatever the base handler sets off already finds the new
// definition.
void TFlexiFilterForm::OKButtonClick()
{
  WritePresetsToDefinition();
  TFilterForm::OKButtonClick();
}

// Compares the full Feldname, not the short one, so "Einsatz.VerleihID" is not found as
// "VerleihID". An empty result can mean no such criterion or no chosen ids; HasKriterium tells the
// two apart.
QString TFlexiFilterForm::ChosenIDs(const QString& feldname) const
{
  for (const TFilterKriterium* k : Kriterien())
    if (k->Feldname.compare(feldname, Qt::CaseInsensitive) == 0)
      return k->FilterIDs;
  return QString();
}

bool TFlexiFilterForm::HasKriterium(const QString& feldname) const
{
  // Held in one variable so that both iterators below come from the same list.
  const QList<TFilterKriterium*> list = Kriterien();
  return std::any_of(list.cbegin(), list.cend(), [&](const TFilterKriterium* k) {
    return k->Feldname.compare(feldname, Qt::CaseInsensitive) == 0;
  });
}

// Adapts the query to the selections made in related criteria, then reloads the values.
// Dependencies reach one level: theaters follow the chosen BetreiberID, and a chosen KonzernID
// affects them only through that.
void TFlexiFilterForm::BeforeFillDatenList(TFilterKriterium& kriterium)
{
  // Field is compared with the short lower-case name, Master with the full field name in any case.
  // Filtered takes the ids at %1.
  struct TDependency
  {
    const char* Field;
    const char* Master;
    const char* Filtered;
    const char* All;
  };
  static const TDependency dependencies[] = {
      {"filmid", "VerleihID",
       "SELECT FilmID ID,Titel Bezeichnung FROM Film WHERE VerleihID IN(%1) ORDER BY Bezeichnung", filmSQL},
      {"betreiberid", "KonzernID",
       "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber WHERE KonzernID IN(%1) ORDER BY Bezeichnung",
       "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber ORDER BY Bezeichnung"},
      {"theaterid", "BetreiberID",
       "SELECT TheaterID ID,Theater Bezeichnung FROM Theater WHERE BetreiberID IN(%1) ORDER BY Bezeichnung",
       "SELECT TheaterID ID,Theater Bezeichnung FROM Theater ORDER BY Bezeichnung"},
  };
  auto* list = findChild<QListWidget*>(QStringLiteral("DatenListBox"));
  const QString name = ShortName(kriterium.Feldname);
  bool highlighted = false;
  for (const TDependency& d : dependencies) {
    if (name != QLatin1String(d.Field) || !HasKriterium(QString::fromLatin1(d.Master)))
      continue;
    // The ids come from the master's own "=" selections: integers only.
    const QString ids = ChosenIDs(QString::fromLatin1(d.Master));
    highlighted = !ids.isEmpty();
    // With the ids 3,7 chosen the film query reads "VerleihID IN(3,7)". Without ids the full query
    // is put back, which undoes an earlier narrowing. If the definition has no master criterion,
    // the loop skips this line and the criterion keeps its own query.
    kriterium.SQL = highlighted ? QString::fromLatin1(d.Filtered).arg(ids) : QString::fromLatin1(d.All);
  }
  // Places can depend on three masters at once, and the chosen ones are combined with AND. The
  // query is rebuilt on each call, so it replaces one given in the definition even when nothing is
  // chosen.
  if (name == QLatin1String("ortid")) {
    QString condition = QStringLiteral(" WHERE 1=1 ");
    for (const char* master : {"VerleihlandID", "BezirkID", "BundeslandID"}) {
      const QString ids = ChosenIDs(QString::fromLatin1(master));
      if (!ids.isEmpty())
        condition += QStringLiteral(" AND %1 IN(%2) ").arg(QString::fromLatin1(master), ids);
    }
    kriterium.SQL = QStringLiteral(" SELECT OrtID ID,Ort Bezeichnung FROM qryOrt ") + condition
                    + QStringLiteral(" ORDER BY Bezeichnung");
  }
  // One list box serves all criteria, so the colour is set in both cases; otherwise the tint for a
  // list narrowed through the table above would stay on for the next criterion.
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, highlighted ? QColor(0xE0, 0xE0, 0xFF) : QColor(Qt::white));
  list->setPalette(palette);
  // A criterion without a query, or with a DataID of 1 or more, is not reloaded here.
  if (!kriterium.SQL.isEmpty() && kriterium.DataID < 1)
    kriterium.Reload();
}
