/*
 * Builds a fixed set of message dialogs from a text table and hands them out by context. The first
 * request made under a QApplication creates all of them at once, and later requests return the
 * same objects, so a dialog keeps the state its last user left in it. The items own the forms;
 * callers get a plain pointer that they must not delete and that ends with the application.
 */
#include "framework/forms/noxMessageDialogUnit.h"

#include "framework/forms/noxBasisMsgDialogForm.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <map>

// These captions apply only to an item whose creator sets nothing else; NewItem overwrites all
// four.
TnoxMessageDialogItem::TnoxMessageDialogItem()
    : Caption(QStringLiteral("Information")), CheckCaption(QStringLiteral("Diese Meldung nicht mehr anzeigen")),
      YesButtonCaption(QStringLiteral("OK")), NoButtonCaption(QStringLiteral("Abbrechen"))
{}

// Defined here and not in the header, because deleting the form through its smart pointer needs
// the complete form type.
TnoxMessageDialogItem::~TnoxMessageDialogItem() = default;

// Copies the item's texts into a new form, so they must be set before the call. A later change to
// a field does not reach the form, and a second call replaces the form, which makes pointers to
// the earlier one invalid.
void TnoxMessageDialogItem::CreateForm()
{
  fForm = std::make_unique<TnoxBasisMsgDialogForm>();
  fForm->setWindowTitle(Caption);
  fForm->HTMLabel->setText(HTMLText);
  fForm->MerkenCheckBox->setText(CheckCaption);
  fForm->OKButton->setText(YesButtonCaption);
  fForm->CancelButton->setText(NoButtonCaption);
  // An empty caption leaves a dialog with the OK button alone, as in the KontaktGemerkt row.
  fForm->CancelButton->setVisible(!NoButtonCaption.isEmpty());
}

namespace {

// One row of the text table. The strings are UTF-8 and become QStrings only in NewItem.
struct TContextText
{
  TnoxMessageDialogContext Context;
  const char* Caption;
  // True wraps the text in a font element for Verdana; false leaves the dialog's own font.
  bool Verdana;
  const char* HTMLText;
  const char* CheckCaption;
  const char* YesButtonCaption;
  const char* NoButtonCaption;
};

// Each context needs exactly one row: without a row MessageDialogForm returns nullptr, and of two
// rows with the same context only the first would be kept.
const TContextText ContextTexts[] = {
    {TnoxMessageDialogContext::TerminLizenz, "ACHTUNG!", true,
     "Termin liegt nach Ablauf des Lizenzdatums!<BR>Trotzdem weiter?", "Antwort \"Ja, weiter\" für diesen Film merken",
     "Ja, weiter", "Nein"},
    {TnoxMessageDialogContext::EinsatzSerieFassung, "Information", false,
     "Die Fassung wurde für alle Einsätze dieser Serie geändert.<BR><BR>Gegebenenfalls muss neu "
     "gefiltert werden, um die Fassung in den Folgeeinsätzen korrekt anzuzeigen.",
     "Diese Meldung nicht mehr anzeigen", "OK", "Abbrechen"},
    {TnoxMessageDialogContext::EinsatzSerieNotiz, "Information", false,
     "Die Notiz wurde für alle Einsätze dieser Serie geändert.<BR><BR>Gegebenenfalls muss neu "
     "gefiltert werden, um die Notiz in den Folgeeinsätzen korrekt anzuzeigen.",
     "Diese Meldung nicht mehr anzeigen", "OK", "Abbrechen"},
    {TnoxMessageDialogContext::EinsatzSerieEDelivery, "Information", false,
     "e-Delivery wurde für alle Einsätze dieser Serie geändert.<BR><BR>Gegebenenfalls muss neu "
     "gefiltert werden, um die Änderung in den Folgeeinsätzen korrekt anzuzeigen.",
     "Diese Meldung nicht mehr anzeigen", "OK", "Abbrechen"},
    {TnoxMessageDialogContext::VersandListeGedruckt, "ACHTUNG!", true,
     "Sollen die Einsätze auf der Ergänzungsliste als <i>gedruckt</i> markiert werden?", "Antwort \"Ja\" merken", "Ja",
     "Nein"},
    {TnoxMessageDialogContext::KontaktGemerkt, "INFORMATION!", true,
     "Sie können den ausgewählten Kontakt jetzt beliebig oft als Konzern, Betreiber- oder "
     "Theaterkontakt zuordnen.",
     "Diese Information nicht mehr anzeigen", "OK", ""},
    {TnoxMessageDialogContext::AutoProlongation, "ACHTUNG!", true,
     "Soll eine automatische Prolongation gemäß der Mindestspielzeit durchgeführt werden?", "Antwort merken", "Ja",
     "Nein"},
};

using TItemMap = std::map<int, std::unique_ptr<TnoxMessageDialogItem>>;

// The dialogs are widgets, so they are built once the application exists and freed while it still
// does (post routines run at the start of its destruction).
std::unique_ptr<TItemMap>& Items()
{
  // A pointer to the map, not the map itself: null marks "not built yet", and the dialogs can be
  // freed before static objects are destroyed.
  static std::unique_ptr<TItemMap> items;
  return items;
}

void FreeItems()
{
  // Leaves the pointer null, so a further QApplication in the same process would get a new set.
  Items().reset();
}

std::unique_ptr<TnoxMessageDialogItem> NewItem(const TContextText& text)
{
  auto item = std::make_unique<TnoxMessageDialogItem>();
  const QString html = QString::fromUtf8(text.HTMLText);
  item->Caption = QString::fromUtf8(text.Caption);
  item->HTMLText = text.Verdana ? QStringLiteral("<FONT face=\"Verdana\">") + html + QStringLiteral("</FONT>") : html;
  item->CheckCaption = QString::fromUtf8(text.CheckCaption);
  item->YesButtonCaption = QString::fromUtf8(text.YesButtonCaption);
  item->NoButtonCaption = QString::fromUtf8(text.NoButtonCaption);
  // Comes last, because CreateForm copies the fields as they are at that moment.
  item->CreateForm();
  return item;
}

const TItemMap& BuiltItems()
{
  std::unique_ptr<TItemMap>& items = Items();
  if (!items) {
    // Filled in a local map first: if building a dialog throws, Items() stays null and the next
    // request starts afresh instead of finding half a set.
    auto built = std::make_unique<TItemMap>();
    for (const TContextText& text : ContextTexts)
      built->emplace(static_cast<int>(text.Context), NewItem(text));
    items = std::move(built);
    // Registered once per build, since the routine list is used up when the application ends.
    qAddPostRoutine(FreeItems);
  }
  return *items;
}

} // namespace

TnoxBasisMsgDialogForm* MessageDialogForm(int context)
{
  // Dialogs need a widget application; a console run has none to show.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return nullptr;
  const TItemMap& items = BuiltItems();
  // A number without a row is not an error but gives nullptr, as does a run without a widget
  // application, so callers must test the result.
  const auto found = items.find(context);
  return found != items.end() ? found->second->Form() : nullptr;
}

TnoxBasisMsgDialogForm* MessageDialogForm(TnoxMessageDialogContext context)
{
  // Uses the same conversion to int under which BuiltItems stored the dialogs.
  return MessageDialogForm(static_cast<int>(context));
}
