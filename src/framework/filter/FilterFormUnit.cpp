/*
 * Runs the filter dialog around a tree whose nodes are groups, criteria or chosen selections.
 * Picking a criterion fills the operator and value lists (TreeChange, then OperatorChange, then
 * DatenListChange); adding takes a snapshot of the controls, lets FormFilterAuswahl check it and
 * hangs the result under the criterion. Changes to the selections end in BuildFilterSQL, which
 * renews each criterion's condition and the preset XML, and GetSQLWhere joins those conditions.
 * ControlsIgnoreChange is shared by the handlers: while it is set, changes made by code do not set
 * off further handlers. Presets are read into a hidden second tree and merged from there.
 */
#include "framework/filter/FilterFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FilterEingabe.h"
#include "framework/filter/FilterPresetDaten.h"
#include "framework/filter/FilterPresetDatenFormUnit.h"
#include "framework/filter/FilterSQL.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterPresetStream.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxFormPosition.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_FilterForm.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace {

const QString statusTree = QStringLiteral("Drücken Sie <Delete> zum Entfernen, <F2> zum Wechsel zur Auswahl");
const QString statusTreeEntered = QStringLiteral("Drücken Sie <Delete> zum Entfernen, <F2> zum Wechsel zur Auwahl");
const QString statusInput = QStringLiteral(
    "Drücken Sie <Enter> zum Hinzufügen, <Strg + Enter> zum Hinzufügen und Ausführen, <F2> zum Wechsel zu den Feldern");
// Stands at index 0 of the preset box with key 0, which tells it from stored presets.
const QString neuAnlegen = QStringLiteral("<neu anlegen...>");

// Comma text: entries separated by commas, an entry with a blank, comma or double quote quoted.
QString CommaText(const QStringList& entries)
{
  QStringList parts;
  for (const QString& entry : entries) {
    if (entry.contains(QLatin1Char(' ')) || entry.contains(QLatin1Char(',')) || entry.contains(QLatin1Char('"'))) {
      QString quoted = entry;
      // Doubling inner quotes keeps the closing quote recognisable: an entry a "b" is written as
      // "a ""b""".
      quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      parts << QLatin1Char('"') + quoted + QLatin1Char('"');
    } else {
      parts << entry;
    }
  }
  return parts.join(QLatin1Char(','));
}

bool IsEnter(const QKeyEvent* key)
{
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Only the base colour changes; it comes from a fresh default palette, so losing focus restores
// the standard colour whatever was set before.
void SetFocusColour(QWidget* widget, bool focused)
{
  QPalette palette = widget->palette();
  const QPalette standard = QPalette();
  palette.setColor(QPalette::Base, focused ? standard.color(QPalette::ToolTipBase) : standard.color(QPalette::Base));
  widget->setPalette(palette);
}

} // namespace

// The controls must exist before ConnectControls and InstallKeyHandlers use them, and the object
// name must be set before the position is loaded, since position and presets are both stored under
// it.
TFilterForm::TFilterForm(QWidget* parent, const QString& componentName)
    : QDialog(parent), FDupCheck(std::make_shared<QSet<int>>()), fUi(std::make_unique<Ui::FilterForm>())
{
  fUi->setupUi(this);
  setObjectName(componentName);
  // Hidden staging tree: LoadPresetStream reads a preset into it, and MergeNode moves the
  // selections from there into the visible tree.
  LadenTreeView = new QTreeWidget(this);
  LadenTreeView->setObjectName(QStringLiteral("LadenTreeView"));
  LadenTreeView->hide();
  fUi->BooleanComboBox->hide();
  fUi->DateTimePicker->hide();
  fUi->DateTimePicker2->hide();
  fUi->AuswahlEdit2->hide();
  auto* undMenu = new QAction(QStringLiteral("&Hinzufügen"), fUi->DatenListBox);
  undMenu->setObjectName(QStringLiteral("UNDMenu"));
  fUi->DatenListBox->addAction(undMenu);
  connect(undMenu, &QAction::triggered, this, [this] { HinzufuegenClick(); });
  ConnectControls();
  InstallKeyHandlers();
  // Stays -1 when no position is loaded; the dialog is then left where Qt puts it.
  int left = -1;
  int top = -1;
  LoadFormPosition(objectName(), left, top);
  if (left >= 0 && top >= 0)
    PlaceFormInside(*this, QPoint(left, top));
}

TFilterForm::~TFilterForm() = default;

// ---- building the tree -------------------------------------------------------------------------

QTreeWidget* TFilterForm::TreeView() const
{
  return fUi->TreeView;
}

// Clearing the tree deletes its nodes together with their criteria, so node pointers obtained
// earlier are invalid afterwards. The flag keeps TreeChange from running while the tree is being
// replaced.
TFilterTreeItem* TFilterForm::NewRoot(const QString& caption)
{
  ControlsIgnoreChange = true;
  fUi->TreeView->clear();
  auto* root = new TFilterTreeItem(caption);
  fUi->TreeView->addTopLevelItem(root);
  ControlsIgnoreChange = false;
  return root;
}

// Replaces the whole tree by one root and its criteria in the given order. A definition without
// SQL gets an empty string, which AllesNeu takes as a list not to be reloaded; a cache table is
// passed only if the global object exists.
TFilterTreeItem* TFilterForm::KriterienAufbauen(const QString& rootCaption,
                                                std::initializer_list<TFilterKriteriumDef> kriterien)
{
  TFilterTreeItem* root = NewRoot(rootCaption);
  for (const TFilterKriteriumDef& k : kriterien)
    AddKriterium(root, QString::fromUtf8(k.Caption), k.GID, QString::fromLatin1(k.Feld),
                 k.SQL ? QString::fromUtf8(k.SQL) : QString(), k.Art, k.EinWert,
                 noxGlobals && k.Cache ? noxGlobals->*k.Cache : nullptr);
  TreeView()->setCurrentItem(root);
  return root;
}

TFilterTreeItem* TFilterForm::AddGruppe(QTreeWidgetItem* parent, const QString& caption)
{
  auto* node = new TFilterTreeItem(caption);
  parent->addChild(node);
  return node;
}

// The node takes over the criterion and the tree takes over the node; the returned pointer is only
// borrowed. The caption is copied into the criterion because CheckMandatory names it in its
// message.
TFilterTreeItem* TFilterForm::AddKriterium(QTreeWidgetItem* parent, const QString& caption,
                                           std::unique_ptr<TFilterKriterium> kriterium)
{
  auto* node = new TFilterTreeItem(caption);
  kriterium->Bezeichnung = caption;
  node->SetKriterium(std::move(kriterium));
  parent->addChild(node);
  return node;
}

// Criteria built here share the dialog's one FDupCheck set, whereas the overload above takes a
// criterion as its creator made it.
TFilterTreeItem* TFilterForm::AddKriterium(QTreeWidgetItem* parent, const QString& caption, int gid,
                                           const QString& feldname, const QString& sql, TFilterArt typ, bool singleData,
                                           TnoxVirtualTable* virtualTable)
{
  return AddKriterium(parent, caption,
                      std::make_unique<TFilterKriterium>(gid, feldname, sql, std::nullopt, std::nullopt, FDupCheck, typ,
                                                         virtualTable, singleData));
}

// Adds criteria on the same field and the same category list, numbered from 1. With ersteGID 100
// and anzahl 3 the captions are "1.)" to "3.)" and the IDs 100 to 102, so the caller must keep
// that whole range free for them.
void TFilterForm::AddKategorieKriterien(QTreeWidgetItem* parent, int ersteGID, int anzahl, const QString& feldname,
                                        int kategorienGruppe)
{
  const QString sql = QStringLiteral("SELECT KategorieID ID,Kategorie Bezeichnung FROM Kategorie "
                                     "WHERE KategorienGruppeID = %1 ORDER BY Kategorie")
                          .arg(kategorienGruppe);
  for (int i = 0; i < anzahl; ++i)
    AddKriterium(parent, QStringLiteral("%1.)").arg(i + 1), ersteGID + i, feldname, sql, TFilterArt::Kategorie);
}

// ---- selections ----------------------------------------------------------------------------------

QList<TFilterAuswahl*> TFilterForm::AuswahlOf(const QTreeWidgetItem* kriteriumNode)
{
  QList<TFilterAuswahl*> list;
  for (int i = 0; i < kriteriumNode->childCount(); ++i)
    if (const TFilterTreeItem* child = TFilterTreeItem::Of(kriteriumNode->child(i)); child && child->Auswahl())
      list << child->Auswahl();
  return list;
}

// Stores a copy of the selection in a new node and rebuilds the conditions. For a criterion that
// takes a single value the earlier selection is deleted first, so the new one replaces it.
TFilterTreeItem* TFilterForm::AddAuswahl(TFilterTreeItem* kriteriumNode, const TFilterAuswahl& auswahl)
{
  // The earlier state is kept and put back, not simply cleared, so that a caller that has already
  // set the flag stays protected.
  const bool ignore = ControlsIgnoreChange;
  ControlsIgnoreChange = true;
  if (kriteriumNode->Kriterium()->SingleData)
    for (int i = 0; i < kriteriumNode->childCount(); ++i)
      if (TFilterTreeItem* child = TFilterTreeItem::Of(kriteriumNode->child(i)); child && child->Auswahl()) {
        delete child;
        // Stop after the deletion: it shifts the indices of the remaining children and the loop's
        // index would no longer fit.
        break;
      }
  auto* node = new TFilterTreeItem(auswahl.NodeText());
  node->SetAuswahl(std::make_unique<TFilterAuswahl>(auswahl));
  kriteriumNode->addChild(node);
  kriteriumNode->setExpanded(true);
  ControlsIgnoreChange = ignore;
  BuildFilterSQL();
  return node;
}

// Does nothing for null, a group or a criterion, so double click and the Delete key can pass
// whatever node is current.
void TFilterForm::RemoveAuswahl(QTreeWidgetItem* node)
{
  TFilterTreeItem* item = TFilterTreeItem::Of(node);
  if (!item || !item->Auswahl())
    return;
  const bool ignore = ControlsIgnoreChange;
  ControlsIgnoreChange = true;
  delete item;
  ControlsIgnoreChange = ignore;
  BuildFilterSQL();
  // Deleting the node may have moved the current item while the handlers were off, so the lists
  // are refreshed by hand.
  TreeChange();
}

// Leaves the criteria's conditions and the preset XML as they were; a caller that goes on using
// the tree must call BuildFilterSQL afterwards.
void TFilterForm::RemoveAllAuswahl()
{
  const bool ignore = ControlsIgnoreChange;
  ControlsIgnoreChange = true;
  // Nodes are gathered first and deleted after the walk, because deleting the item the iterator
  // stands on would break the iteration.
  QList<QTreeWidgetItem*> selections;
  for (QTreeWidgetItemIterator it(fUi->TreeView); *it; ++it)
    if (TFilterTreeItem* item = TFilterTreeItem::Of(*it); item && item->Auswahl())
      selections << item;
  qDeleteAll(selections);
  ControlsIgnoreChange = ignore;
}

// Reloading comes before TreeChange, so that the value list on screen is filled from the fresh
// data.
void TFilterForm::AllesNeu()
{
  FSQLWhere.clear();
  RemoveAllAuswahl();
  // A list its creator supplied (no SQL) stays; only lists read by SQL are read afresh.
  for (TFilterKriterium* k : Kriterien())
    if (!k->SQL.isEmpty())
      k->Reload();
  BuildFilterSQL();
  TreeChange();
}

// Rebuilds everything from the tree, without relying on earlier results. Criteria without
// selections are passed on with an empty list as well, so that one whose last selection was
// removed is worked out again.
void TFilterForm::BuildFilterSQL()
{
  PresetXML.clear();
  PresetXML << QStringLiteral("  <Preset>") << QStringLiteral("   <Filters>");
  for (TFilterTreeItem* node : KriteriumNodes()) {
    TFilterKriterium& k = *node->Kriterium();
    QList<const TFilterAuswahl*> auswahl;
    for (const TFilterAuswahl* a : AuswahlOf(node)) {
      auswahl << a;
      // The filter is tied to its criterion by the numeric ID; the free texts are escaped because
      // characters such as < or & would break the XML.
      PresetXML << QStringLiteral("      <Filter id=\"%1\">").arg(k.GUID)
                << QStringLiteral("       <Field>") + XMLEscape(a->Feldname) + QStringLiteral("</Field>")
                << QStringLiteral("       <Text>") + XMLEscape(a->Text) + QStringLiteral("</Text>")
                << QStringLiteral("       <Operator>") + XMLEscape(a->OperatorToken) + QStringLiteral("</Operator>")
                << QStringLiteral("       <Value>") + XMLEscape(a->Value) + QStringLiteral("</Value>")
                << QStringLiteral("      </Filter>");
    }
    BuildKriteriumSQL(k, auswahl);
  }
  PresetXML << QStringLiteral("   </Filters>") << QStringLiteral("  </Preset>");
}

// ---- reading out -----------------------------------------------------------------------------------

QString TFilterForm::GetSQLWhere()
{
  QList<const TFilterKriterium*> list;
  for (const TFilterKriterium* k : Kriterien())
    list << k;
  return ComposeSQLWhere(list);
}

void TFilterForm::SetSQLOrderBy(const QString& value)
{
  if (value != FSQLOrderBy)
    FSQLOrderBy = value;
}

// Walks the visible tree from top to bottom, so the conditions, the display text and the mandatory
// check all follow the order on screen.
QList<TFilterTreeItem*> TFilterForm::KriteriumNodes() const
{
  QList<TFilterTreeItem*> list;
  for (QTreeWidgetItemIterator it(fUi->TreeView); *it; ++it)
    if (TFilterTreeItem* item = TFilterTreeItem::Of(*it); item && item->Kriterium())
      list << item;
  return list;
}

QList<TFilterKriterium*> TFilterForm::Kriterien() const
{
  QList<TFilterKriterium*> list;
  for (TFilterTreeItem* node : KriteriumNodes())
    list << node->Kriterium();
  return list;
}

// Returns the first match in tree order, or null if no criterion has the ID.
TFilterTreeItem* TFilterForm::FindKriteriumNode(int gid) const
{
  for (TFilterTreeItem* node : KriteriumNodes())
    if (node->Kriterium()->GUID == gid)
      return node;
  return nullptr;
}

// Field names are compared without regard to case. If several criteria share a field, the first in
// the tree answers; an unknown name gives a null string.
QString TFilterForm::GetParamByName(const QString& paramName) const
{
  for (const TFilterKriterium* k : Kriterien())
    if (k->Feldname.compare(paramName, Qt::CaseInsensitive) == 0)
      return k->Value;
  return QString();
}

QString TFilterForm::AktuelleFilterungDisplay() const
{
  QStringList entries;
  for (const TFilterKriterium* k : Kriterien())
    if (!k->fDisplay.isEmpty())
      entries << k->fDisplay;
  return entries.isEmpty() ? QStringLiteral(" <keine Auswahl>") : CommaText(entries);
}

// A mandatory criterion is satisfied by filter IDs or by a value. The first one lacking both is
// reported, by caption or else by field name, and ends the check, so the user sees one message at
// a time.
bool TFilterForm::CheckMandatory()
{
  for (const TFilterKriterium* k : Kriterien()) {
    if (!k->Mandatory || !k->FilterIDs.isEmpty() || !k->Value.isEmpty())
      continue;
    noxFormServices().ShowMessage(QStringLiteral("Bitte geben Sie einen Wert für \"%1\" ein.")
                                      .arg(k->Bezeichnung.isEmpty() ? k->Feldname : k->Bezeichnung));
    return false;
  }
  return true;
}

QDateTime TFilterForm::ServerNow() const
{
  return GetServerDateTime();
}

QDate TFilterForm::ServerDate() const
{
  return GetServerDate();
}

QDate TFilterForm::AktuelleSpielwoche() const
{
  return ExecSQLDateTime(QStringLiteral("SELECT fnSpielwoche(localtimestamp, 1)")).date();
}

void TFilterForm::OKButtonClick()
{
  if (CheckMandatory())
    accept();
}

// Empty here. TreeChange calls it right before FillDatenList, so changes made to the criterion's
// entries at this point already show in the list.
void TFilterForm::BeforeFillDatenList(TFilterKriterium& /*kriterium*/) {}

// ---- presets ---------------------------------------------------------------------------------------

QByteArray TFilterForm::PresetStream() const
{
  return TFilterPresetStream::WriteTree(*fUi->TreeView);
}

// Replaces the current selections by those of a preset. The conditions are built once at the end,
// not for each selection moved.
void TFilterForm::LoadPresetStream(const QByteArray& data)
{
  // Reading goes into the hidden tree before anything visible is touched, so an unreadable preset
  // raises its exception while the user's selections are still intact.
  LadenTreeView->clear();
  try {
    TFilterPresetStream::ReadTree(data, *LadenTreeView);
  } catch (...) {
    LadenTreeView->clear();
    throw;
  }
  ControlsIgnoreChange = true;
  // Must come before merging: MergeNode recognises the nodes that can receive selections by their
  // having no children.
  RemoveAllAuswahl();
  for (int i = 0; i < fUi->TreeView->topLevelItemCount(); ++i)
    MergeNode(fUi->TreeView->topLevelItem(i));
  SelectFirstKriteriumWithAuswahl();
  fUi->TreeView->expandAll();
  ControlsIgnoreChange = false;
  BuildFilterSQL();
  TreeChange();
}

void TFilterForm::ClearTreeObjects()
{
  LadenTreeView->clear();
  RemoveAllAuswahl();
}

// Decides whether a preset node stands for a dialog node. The same criterion ID is enough, so a
// criterion may be renamed; otherwise a top-level group matches by its text, and a lower node by
// its own text together with its parent's.
bool TFilterForm::PresetMatches(QTreeWidgetItem* preset, QTreeWidgetItem* dialogNode)
{
  const TFilterTreeItem* p = TFilterTreeItem::Of(preset);
  const TFilterTreeItem* d = TFilterTreeItem::Of(dialogNode);
  if (!p || !d)
    return false;
  if (p->Kriterium() && d->Kriterium() && p->Kriterium()->GUID == d->Kriterium()->GUID)
    return true;
  const bool sameText = preset->text(0) == dialogNode->text(0);
  if (p->IsGruppe() && d->IsGruppe() && sameText && !preset->parent())
    return true;
  return sameText && preset->parent() && dialogNode->parent()
         && preset->parent()->text(0) == dialogNode->parent()->text(0);
}

// Goes down the visible tree and searches the whole preset tree for each node. Where the dialog
// node has children it descends into them; at a childless criterion it takes over the selections
// found under the match. A branch without a counterpart in the preset is left out together with
// its children.
void TFilterForm::MergeNode(QTreeWidgetItem* dialogNode)
{
  TFilterTreeItem* d = TFilterTreeItem::Of(dialogNode);
  if (!d)
    return;
  for (QTreeWidgetItemIterator it(LadenTreeView); *it; ++it) {
    if (!PresetMatches(*it, dialogNode))
      continue;
    if (dialogNode->childCount() == 0) {
      // Only selections move, and only under a criterion.
      if (!d->Kriterium())
        continue;
      for (int i = 0; i < (*it)->childCount(); ++i)
        if (TFilterTreeItem* child = TFilterTreeItem::Of((*it)->child(i)); child && child->Auswahl()) {
          auto* node = new TFilterTreeItem(child->text(0));
          // The selection object is moved out of the staging node, not copied, so a later match on
          // the same preset node finds nothing left to add.
          node->SetAuswahl(child->TakeAuswahl());
          dialogNode->addChild(node);
        }
    } else {
      for (int i = 0; i < dialogNode->childCount(); ++i)
        MergeNode(dialogNode->child(i));
    }
  }
}

// Makes the restored filter visible at once; without any selection the current item stays as it
// is.
void TFilterForm::SelectFirstKriteriumWithAuswahl()
{
  for (TFilterTreeItem* node : KriteriumNodes())
    if (!AuswahlOf(node).isEmpty()) {
      fUi->TreeView->setCurrentItem(node);
      return;
    }
}

// Gives -1 when nothing is chosen, 0 for the entry that creates a new preset, and otherwise the
// key of a stored preset.
int TFilterForm::ChosenPresetKey() const
{
  const int index = fUi->LadenComboBox->currentIndex();
  return index < 0 ? -1 : fUi->LadenComboBox->itemData(index).toInt();
}

// Reads the presets stored under this dialog's name and chooses the one with the given key; 0
// chooses the entry for a new one.
void TFilterForm::FillPresetList(int id)
{
  QComboBox* box = fUi->LadenComboBox;
  const QSignalBlocker blocker(box);
  box->clear();
  box->addItem(neuAnlegen, 0);
  for (const TFilterPresetEintrag& eintrag : ListFilterPresets(objectName()))
    box->addItem(eintrag.Anzeige, eintrag.FilterpresetID);
  // For a key that is no longer in the list findData gives -1, which leaves the box without a
  // choice.
  box->setCurrentIndex(box->findData(id));
  fUi->LoeschenButton->setEnabled(ChosenPresetKey() != 0);
}

void TFilterForm::LoadPreset(int filterpresetID)
{
  LoadPresetStream(ReadFilterPreset(filterpresetID).Stream);
  // Set only after loading has succeeded; if that throws, the previous preset remains the
  // remembered one.
  FLadenID = filterpresetID;
}

void TFilterForm::PresetChosen(int index)
{
  fUi->LoeschenButton->setEnabled(ChosenPresetKey() != 0);
  // Index 0 is the entry for a new preset and has nothing to load.
  if (index <= 0)
    return;
  RunStep([this] { LoadPreset(ChosenPresetKey()); });
}

// Returns the key of the saved preset, or 0 if the user gave up. A PresetEditor that has been set
// takes the place of the built-in dialog, and the record is then saved here once it agrees.
int TFilterForm::EditPreset(TFilterPresetDaten& daten)
{
  if (PresetEditor)
    return PresetEditor(daten) ? SaveFilterPreset(daten) : 0;
  TFilterPresetDatenForm editor(this);
  editor.SetCaption(windowTitle());
  editor.Filterformname = objectName();
  editor.SetDaten(daten);
  return editor.exec() == QDialog::Accepted ? editor.Daten().FilterpresetID : 0;
}

// Returns true only when a preset has been saved; cancelling the question or the editor gives
// false and leaves the list alone.
bool TFilterForm::SavePreset()
{
  TFilterPresetDaten daten;
  const int key = ChosenPresetKey();
  // A remembered preset that no longer exists (key -1) is saved as a new one.
  if (key > 0) {
    const QString name = fUi->LadenComboBox->currentText();
    switch (
        noxFormServices().AskYesNoCancel(QStringLiteral("Wollen Sie das Filterpreset\r\n") + name
                                             + QStringLiteral("\r\nüberschreiben(Ja) oder ein neues anlegen(Nein)?"),
                                         QStringLiteral("Achtung!"))) {
    // Reading the stored record first keeps its key and details, so that saving overwrites it.
    // With "Nein" the record stays empty and a new preset results.
    case TnoxAntwort::Ja: daten = ReadFilterPreset(key); break;
    case TnoxAntwort::Nein: break;
    case TnoxAntwort::Abbrechen: return false;
    }
  }
  daten.Filterformname = objectName();
  // Assigned after the stored record was read, so that the present selections replace the old
  // stream.
  daten.Stream = PresetStream();
  const int id = EditPreset(daten);
  if (id <= 0)
    return false;
  FillPresetList(id);
  return true;
}

void TFilterForm::DeletePreset()
{
  const int key = ChosenPresetKey();
  if (key <= 0)
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie das Filterpreset\n") + fUi->LadenComboBox->currentText()
                                      + QStringLiteral("\nwirklich löschen?"),
                                  QStringLiteral("Achtung!")))
    return;
  DeleteFilterPreset(key);
  // Otherwise showEvent would try to choose the deleted preset the next time the dialog opens.
  if (FLadenID == key)
    FLadenID = 0;
  FillPresetList(0);
}

// ---- interaction -------------------------------------------------------------------------------------

namespace {

// A list can have a current item that is not selected; that counts as no choice and gives an empty
// string.
QString CurrentCaption(const QListWidget* list)
{
  const QListWidgetItem* item = list->currentItem();
  return item && item->isSelected() ? item->text() : QString();
}

} // namespace

// This and the following tests compare the operator's visible caption, not its token. They depend
// on the captions criteria supply through Operatoren, so a changed wording there must be repeated
// here.
bool TFilterForm::PeriodeAusgewaehlt() const
{
  return CurrentCaption(fUi->OperatorenListBox) == QLatin1String("in Periode");
}

bool TFilterForm::PeriodeSpezAusgewaehlt() const
{
  return PeriodeAusgewaehlt() && IsSpezPeriode(CurrentCaption(fUi->DatenListBox));
}

bool TFilterForm::ZwischenAusgewaehlt() const
{
  return CurrentCaption(fUi->OperatorenListBox) == QLatin1String("zwischen");
}

bool TFilterForm::InListeAusgewaehlt() const
{
  return CurrentCaption(fUi->OperatorenListBox) == QLatin1String("in Liste");
}

bool TFilterForm::OhneDatumAusgewaehlt() const
{
  return CurrentCaption(fUi->OperatorenListBox) == QLatin1String("ohne Datum (is null)");
}

// A current selection node stands for the criterion above it, so more values can be added without
// going back up. For groups, the root or no current item the result is null.
TFilterTreeItem* TFilterForm::CurrentKriteriumNode() const
{
  QTreeWidgetItem* current = fUi->TreeView->currentItem();
  TFilterTreeItem* node = TFilterTreeItem::Of(current);
  if (node && node->Auswahl())
    node = TFilterTreeItem::Of(current->parent());
  return node && node->Kriterium() ? node : nullptr;
}

// Proposes the period containing today: March 2024 gives "03/2024" and May 2024 gives "2/2024" for
// the quarter. Any other period name falls through to the bare year.
QString TFilterForm::SpezPeriodeVorgabe(const QString& periode, const QDate& today)
{
  const QString year = QString::number(today.year());
  if (periode == QLatin1String("Woche(spez.)")) {
    // The ISO week belongs to the year of its Thursday (1 January may lie in week 52 or 53).
    int weekYear = today.year();
    // weekNumber also sets weekYear, so 1 January 2027 gives "53/2026" and not "53/2027".
    const int week = today.weekNumber(&weekYear);
    return QStringLiteral("%1/%2").arg(week, 2, 10, QLatin1Char('0')).arg(weekYear);
  }
  if (periode == QLatin1String("Monat(spez.)"))
    return QStringLiteral("%1/%2").arg(today.month(), 2, 10, QLatin1Char('0')).arg(year);
  if (periode == QLatin1String("Quartal(spez.)"))
    return QStringLiteral("%1/%2").arg(QuarterOf(today)).arg(year);
  return year;
}

// Must run once only, as a second call would make each handler run twice. Actions that work on the
// database or on presets are wrapped in RunStep.
void TFilterForm::ConnectControls()
{
  connect(fUi->TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeChange(); });
  connect(fUi->TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { RemoveAuswahl(item); });
  connect(fUi->OperatorenListBox, &QListWidget::currentRowChanged, this, [this] { OperatorChange(); });
  connect(fUi->DatenListBox, &QListWidget::currentRowChanged, this, [this] { DatenListChange(); });
  connect(fUi->DatenListBox, &QListWidget::itemDoubleClicked, this, [this] { HinzufuegenClick(); });
  connect(fUi->AuswahlEdit, &QLineEdit::textChanged, this, [this] { EditChange(); });
  connect(fUi->HinzufuegenButton, &QPushButton::clicked, this, [this] { HinzufuegenClick(); });
  connect(fUi->EntfernenButton, &QPushButton::clicked, this, [this] { EntfernenClick(); });
  connect(fUi->AlleButton, &QPushButton::clicked, this, [this] { AlleClick(); });
  connect(fUi->AllesNeuButton, &QPushButton::clicked, this, [this] { RunStep([this] { AllesNeu(); }); });
  connect(fUi->NaechsterButton, &QPushButton::clicked, this, [this] { NaechsterClick(); });
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // activated is sent only when the user picks an entry, so filling the box by code does not load
  // a preset.
  connect(fUi->LadenComboBox, &QComboBox::activated, this, [this](int index) { PresetChosen(index); });
  connect(fUi->SpeichernButton, &QPushButton::clicked, this, [this] { RunStep([this] { SavePreset(); }); });
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { RunStep([this] { DeletePreset(); }); });
}

// The widgets listed here send their events through eventFilter first; a new input control needs
// an entry to get the focus colour and the keyboard shortcuts.
void TFilterForm::InstallKeyHandlers()
{
  for (QWidget* widget : std::initializer_list<QWidget*>{fUi->TreeView, fUi->OperatorenListBox, fUi->AuswahlEdit,
                                                         fUi->AuswahlEdit2, fUi->DatenListBox, fUi->DateTimePicker,
                                                         fUi->DateTimePicker2, fUi->BooleanComboBox})
    widget->installEventFilter(this);
}

void TFilterForm::SetStatus(const QString& text)
{
  fUi->StatusBar->showMessage(text);
}

// Runs each time the dialog is shown: the dates go back to today and the preset list is read
// afresh, while the selections in the tree are kept.
void TFilterForm::showEvent(QShowEvent* event)
{
  ControlsIgnoreChange = true;
  fUi->TreeView->expandAll();
  fUi->TreeView->setFocus();
  SetStatus(statusTree);
  fUi->DateTimePicker->setDate(QDate::currentDate());
  fUi->DateTimePicker2->setDate(QDate::currentDate());
  ControlsIgnoreChange = false;
  fUi->BooleanComboBox->hide();
  // The flexible filter keeps its presets in its definition and hides the box.
  if (!IsFlexiFilter)
    RunStep([this] { FillPresetList(FLadenID); });
  QDialog::showEvent(event);
}

void TFilterForm::hideEvent(QHideEvent* event)
{
  // Stored under the same name the constructor uses to load the position.
  StoreFormPosition(*this, objectName());
  QDialog::hideEvent(event);
}

// Sets the starting state for a criterion type, before an operator is taken into account;
// OperatorChange then refines it for dates, time stamps and numbers.
void TFilterForm::SetValueControls(TFilterArt kind)
{
  const bool boolean = kind == TFilterArt::JaNein;
  const bool number = kind == TFilterArt::Ganzzahl || IsDezimalArt(kind);
  const bool date = kind == TFilterArt::SpielwochenDatum || kind == TFilterArt::KalenderDatum;
  fUi->AuswahlEdit->setVisible(!boolean);
  fUi->AuswahlEdit->setEnabled(!boolean && !date);
  fUi->AuswahlEdit2->hide();
  // Numbers and yes/no values are not picked from a list; TreeChange takes this disabled state as
  // the sign not to fill it.
  fUi->DatenListBox->setEnabled(!boolean && !number);
  fUi->DateTimePicker->hide();
  fUi->DateTimePicker2->hide();
  fUi->BooleanComboBox->setVisible(boolean);
}

// Appends without clearing, so callers must empty the list first.
void TFilterForm::FillDatenList(const TFilterKriterium& kriterium)
{
  if (kriterium.ftType == TFilterArt::SpielwochenDatum || kriterium.ftType == TFilterArt::KalenderDatum) {
    fUi->DatenListBox->addItems(kriterium.ftType == TFilterArt::SpielwochenDatum ? SpielwochenPerioden()
                                                                                 : KalenderPerioden());
    return;
  }
  for (const TFilterDatum& datum : kriterium.DatenStringList) {
    auto* item = new QListWidgetItem(datum.Text, fUi->DatenListBox);
    // Eingabe reads this ID back as EntryID, which becomes the stored value for criteria chosen by
    // ID. Period entries carry none.
    item->setData(Qt::UserRole, datum.ID);
  }
}

// Rebuilds the operator and value lists for the current criterion. For a group both lists simply
// stay empty.
void TFilterForm::TreeChange()
{
  if (ControlsIgnoreChange)
    return;
  ControlsIgnoreChange = true;
  fUi->OperatorenListBox->clear();
  fUi->DatenListBox->clear();
  ControlsIgnoreChange = false;
  TFilterTreeItem* node = CurrentKriteriumNode();
  if (!node)
    return;
  TFilterKriterium& k = *node->Kriterium();
  ControlsIgnoreChange = true;
  // A criterion bound to one fixed entry shows just that entry and no operators; HinzufuegenClick
  // supplies the operator in this case.
  if (k.DataID >= 1) {
    auto* item = new QListWidgetItem(k.Data, fUi->DatenListBox);
    item->setData(Qt::UserRole, k.DataID);
    ControlsIgnoreChange = false;
    return;
  }
  for (const TFilterOperator& op : k.Operatoren()) {
    auto* item = new QListWidgetItem(op.Caption, fUi->OperatorenListBox);
    // The token travels with the caption, so the selection gets the token while the user sees the
    // caption.
    item->setData(Qt::UserRole, op.Token);
  }
  fUi->OperatorenListBox->setCurrentRow(0);
  SetValueControls(k.ftType);
  if (fUi->DatenListBox->isEnabled()) {
    fUi->DatenListBox->setPalette(QPalette());
    RunStep([&] { BeforeFillDatenList(k); });
    FillDatenList(k);
  }
  fUi->DatenListBox->setCurrentRow(0);
  fUi->AuswahlEdit->clear();
  fUi->AuswahlEdit2->clear();
  fUi->BooleanComboBox->setCurrentIndex(0);
  // Only now are the handlers released, and called once in order: the operator decides which
  // controls are shown, then the value entry fills the edit.
  ControlsIgnoreChange = false;
  OperatorChange();
  DatenListChange();
}

// Adapts the value controls to the chosen operator. Text, yes/no and list criteria keep the layout
// set by SetValueControls and only have their edits cleared.
void TFilterForm::OperatorChange()
{
  if (ControlsIgnoreChange)
    return;
  TFilterTreeItem* node = CurrentKriteriumNode();
  if (!node)
    return;
  const TFilterKriterium& k = *node->Kriterium();
  ControlsIgnoreChange = true;
  const TFilterArt kind = k.ftType;
  if (kind == TFilterArt::Zeitstempel || kind == TFilterArt::SpielwochenDatum || kind == TFilterArt::KalenderDatum) {
    const bool ohneDatum = OhneDatumAusgewaehlt();
    const bool periode = PeriodeAusgewaehlt();
    const bool zwischen = ZwischenAusgewaehlt();
    // Time stamps are typed or picked from the list with every operator except the one for missing
    // dates, which needs just the yes/no box.
    const bool timeStampOther = kind == TFilterArt::Zeitstempel && !ohneDatum;
    fUi->AuswahlEdit->setVisible(timeStampOther || periode);
    fUi->DateTimePicker->setVisible(kind != TFilterArt::Zeitstempel && !ohneDatum && !periode);
    fUi->DateTimePicker2->setVisible(kind != TFilterArt::Zeitstempel && zwischen);
    fUi->BooleanComboBox->setVisible(ohneDatum);
    // The list is refilled on each change of operator, since for dates it holds periods and is
    // wanted only with the period operator.
    fUi->DatenListBox->clear();
    fUi->DatenListBox->setEnabled(timeStampOther || periode);
    if (timeStampOther || periode) {
      FillDatenList(k);
      fUi->DatenListBox->setCurrentRow(0);
    }
  } else if (kind == TFilterArt::Ganzzahl || kind == TFilterArt::Dezimal || kind == TFilterArt::Prozent) {
    const bool zwischen = ZwischenAusgewaehlt();
    fUi->AuswahlEdit2->setVisible(zwischen);
    fUi->AuswahlEdit2->setEnabled(zwischen);
    const int width = fUi->AuswahlEdit2->sizeHint().width();
    // Without an upper bound the first edit takes the room of both; with "zwischen" it shrinks to
    // one width to make place for the second.
    fUi->AuswahlEdit->setMinimumWidth(zwischen ? width : 2 * width);
  }
  fUi->AuswahlEdit->clear();
  fUi->AuswahlEdit2->clear();
  ControlsIgnoreChange = false;
  DatenListChange();
}

// Copies the chosen entry into the edit. The flag stops EditChange from answering that change with
// a new search that could jump to another row.
void TFilterForm::DatenListChange()
{
  if (ControlsIgnoreChange)
    return;
  TFilterTreeItem* node = CurrentKriteriumNode();
  const QListWidgetItem* entry = fUi->DatenListBox->currentItem();
  if (!node || !entry)
    return;
  ControlsIgnoreChange = true;
  const TFilterArt kind = node->Kriterium()->ftType;
  if (kind != TFilterArt::SpielwochenDatum && kind != TFilterArt::KalenderDatum) {
    fUi->AuswahlEdit->setText(entry->text());
  } else if (PeriodeAusgewaehlt()) {
    const bool spez = IsSpezPeriode(entry->text());
    // An ordinary period is complete by its name, so its text is only shown; a specific one needs
    // a number or year and gets today's as a proposal.
    fUi->AuswahlEdit->setEnabled(spez);
    fUi->AuswahlEdit->setText(spez ? SpezPeriodeVorgabe(entry->text(), QDate::currentDate()) : entry->text());
  }
  ControlsIgnoreChange = false;
}

// Both sides are put in upper case, so the search ignores case.
bool TFilterForm::MatchesEntry(const QString& entry, const QString& text, bool contains) const
{
  return contains ? entry.toUpper().contains(text.toUpper()) : entry.toUpper().startsWith(text.toUpper());
}

// Searches the value list while the user types: "ber" finds the first entry beginning with it,
// "%ber" the first containing it. With a specific period, a range or a number list the edit holds
// the value itself, so no search takes place.
void TFilterForm::EditChange()
{
  if (ControlsIgnoreChange || PeriodeSpezAusgewaehlt() || ZwischenAusgewaehlt() || InListeAusgewaehlt())
    return;
  QString text = fUi->AuswahlEdit->text();
  const bool contains = text.startsWith(QLatin1Char('%'));
  if (contains)
    text = text.mid(1, 255);
  ControlsIgnoreChange = true;
  QListWidget* list = fUi->DatenListBox;
  int found = -1;
  for (int i = 0; i < list->count() && found < 0; ++i)
    if (MatchesEntry(list->item(i)->text(), text, contains))
      found = i;
  if (found >= 0) {
    list->setCurrentRow(found);
  } else {
    list->scrollToTop();
    // Without a match nothing may stay chosen, or Eingabe would report the old entry in place of
    // the typed text.
    list->setCurrentRow(-1);
  }
  ControlsIgnoreChange = false;
}

// Continues the search below the current row. After the last match the choice is cleared, and
// since the row is then -1 the next click starts at the top again.
void TFilterForm::NaechsterClick()
{
  QString text = fUi->AuswahlEdit->text();
  const bool contains = text.contains(QLatin1Char('%'));
  if (contains)
    text = text.mid(1);
  QListWidget* list = fUi->DatenListBox;
  // Keeps DatenListChange from overwriting the search text in the edit with the entry found, so
  // the next click still looks for the same text.
  ControlsIgnoreChange = true;
  int found = -1;
  for (int i = list->currentRow() + 1; i < list->count() && found < 0; ++i)
    if (MatchesEntry(list->item(i)->text(), text, contains))
      found = i;
  list->setCurrentRow(found);
  ControlsIgnoreChange = false;
}

// Adds each entry that matches the search text, or the whole list if the edit is empty. The first
// entry that cannot be added ends the run; those added before it stay.
void TFilterForm::AlleClick()
{
  QString text = fUi->AuswahlEdit->text();
  const bool contains = text.contains(QLatin1Char('%'));
  if (contains)
    text = text.mid(1);
  QListWidget* list = fUi->DatenListBox;
  QList<int> matches;
  for (int i = 0; i < list->count(); ++i)
    if (text.isEmpty() || MatchesEntry(list->item(i)->text(), text, contains))
      matches << i;
  for (const int row : matches) {
    // HinzufuegenClick works on the current row, so each match is made current in turn, with the
    // handlers off to leave the edit alone.
    ControlsIgnoreChange = true;
    list->setCurrentRow(row);
    ControlsIgnoreChange = false;
    if (!HinzufuegenClick())
      return;
  }
}

// Collects the raw state of all value controls, hidden ones included; FormFilterAuswahl decides by
// type and operator which of them count.
TFilterEingabe TFilterForm::Eingabe() const
{
  TFilterEingabe e;
  if (const QListWidgetItem* op = fUi->OperatorenListBox->currentItem())
    e.OperatorToken = op->data(Qt::UserRole).toString();
  // The entry must be selected as well as current, otherwise a list without a visible choice would
  // override the typed text.
  if (const QListWidgetItem* entry = fUi->DatenListBox->currentItem(); entry && entry->isSelected()) {
    e.HasEntry = true;
    e.EntryText = entry->text();
    e.EntryID = entry->data(Qt::UserRole).toInt();
  }
  e.InputText = fUi->AuswahlEdit->text();
  e.UpperInputText = fUi->AuswahlEdit2->text();
  e.Date1 = fUi->DateTimePicker->date();
  e.Date2 = fUi->DateTimePicker2->date();
  // The first entry of the box means "Wahr"; an empty choice (-1) counts as that too.
  e.Wahr = fUi->BooleanComboBox->currentIndex() <= 0;
  return e;
}

// Returns whether a selection was added, which AlleClick and AddAndConfirm rely on to stop after a
// refusal.
bool TFilterForm::HinzufuegenClick()
{
  TFilterTreeItem* node = CurrentKriteriumNode();
  if (!node)
    return false;
  TFilterEingabe eingabe = Eingabe();
  // A criterion with one fixed entry offers no operators: its entry is chosen "gleich".
  if (node->Kriterium()->DataID >= 1 && eingabe.OperatorToken.isEmpty())
    eingabe.OperatorToken = TFilterOp::Gleich;
  return RunStep([&] {
    // Forming comes first and throws on bad input, so the tree is changed only for a selection
    // that passed the checks.
    const TFilterAuswahl auswahl = FormFilterAuswahl(*node->Kriterium(), eingabe);
    AddAuswahl(node, auswahl);
    node->setExpanded(true);
  });
}

void TFilterForm::EntfernenClick()
{
  RemoveAuswahl(fUi->TreeView->currentItem());
}

// Chooses the control the user has to fill next: the list for an ordinary period, the edit for a
// specific one, the box for yes/no and the edit for the rest.
void TFilterForm::FocusValueInput()
{
  TFilterTreeItem* node = CurrentKriteriumNode();
  if (!node)
    return;
  if (PeriodeAusgewaehlt())
    (PeriodeSpezAusgewaehlt() ? static_cast<QWidget*>(fUi->AuswahlEdit) : fUi->DatenListBox)->setFocus();
  else if (node->Kriterium()->ftType == TFilterArt::JaNein)
    fUi->BooleanComboBox->setFocus();
  else
    fUi->AuswahlEdit->setFocus();
}

void TFilterForm::AddAndConfirm()
{
  // The dialog closes only if the current input was accepted; otherwise it stays open for
  // correction.
  if (HinzufuegenClick())
    OKButtonClick();
}

// Handles focus changes and shortcuts for the widgets registered in InstallKeyHandlers. Returning
// true uses the key up; false lets the widget handle it as usual, which typing and cursor movement
// need.
bool TFilterForm::eventFilter(QObject* watched, QEvent* event)
{
  QWidget* widget = qobject_cast<QWidget*>(watched);
  const bool isTree = watched == fUi->TreeView;
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    const bool in = event->type() == QEvent::FocusIn;
    if (widget && !isTree && widget != fUi->AuswahlEdit2 && widget != fUi->DateTimePicker2)
      SetFocusColour(widget, in);
    // Entering the edit with a specific period chosen selects the pre-filled period.
    if (in && watched == fUi->AuswahlEdit && PeriodeSpezAusgewaehlt())
      QTimer::singleShot(0, fUi->AuswahlEdit, &QLineEdit::selectAll);
    // Focus decides which button makes sense: removing while in the tree, adding while in a value
    // control. Entering the operator list leaves both as they were.
    if (in && isTree) {
      fUi->EntfernenButton->setEnabled(true);
      fUi->HinzufuegenButton->setEnabled(false);
      SetStatus(statusTreeEntered);
    } else if (in && watched != fUi->OperatorenListBox) {
      fUi->EntfernenButton->setEnabled(false);
      fUi->HinzufuegenButton->setEnabled(true);
      if (watched != fUi->DatenListBox)
        SetStatus(statusInput);
    }
    // Focus events are only observed; using them up would keep the widget from updating its own
    // cursor and frame.
    return false;
  }
  if (event->type() != QEvent::KeyPress || watched == fUi->OperatorenListBox)
    return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (isTree) {
    if (key->key() == Qt::Key_Delete) {
      EntfernenClick();
      return true;
    }
    if (key->key() == Qt::Key_F2) {
      FocusValueInput();
      return true;
    }
    return false;
  }
  if (key->key() == Qt::Key_F2) {
    fUi->TreeView->setFocus();
    return true;
  }
  if (IsEnter(key)) {
    // Ctrl+Enter adds and closes, plain Enter just adds. The key is used up in both cases, so it
    // does not also reach the dialog and press its default button.
    if (key->modifiers() & Qt::ControlModifier)
      AddAndConfirm();
    else
      HinzufuegenClick();
    return true;
  }
  if (key->key() == Qt::Key_Down && (watched == fUi->AuswahlEdit || watched == fUi->AuswahlEdit2)) {
    QListWidget* list = fUi->DatenListBox;
    list->setFocus();
    // Moves on from the row the search found; with no current row (-1) it goes to the first. The
    // handlers are active here, so the entry reached is copied into the edit.
    if (list->currentRow() < list->count() - 1)
      list->setCurrentRow(list->currentRow() + 1);
    return true;
  }
  return false;
}
