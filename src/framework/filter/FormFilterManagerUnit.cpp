/*
 * Keeps one window's filter slots and filter history in memory and in an XML file, and mirrors the
 * slots in the window's actions and in a shared favourites list. Load sets the file name and reads
 * the file into fresh lists that replace the current ones only when reading succeeds, then
 * refreshes captions and favourites; Save writes both lists back under that name. The favourites
 * list and the store that filled it last are shared by all instances, so a store removes itself
 * from there when it is destroyed. Actions, callbacks and favourites rows refer to a slot by its
 * zero-based index.
 */
#include "framework/filter/FormFilterManagerUnit.h"

#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtGui/QAction>
#include <QtWidgets/QTreeWidget>

namespace {

// A QPointer turns null by itself when the list widget is destroyed, so the users of this shared
// pointer need only a null test and no sign-off from the window.
QPointer<QTreeWidget>& Favoriten()
{
  static QPointer<QTreeWidget> list;
  return list;
}

// The store that filled the favourites list last, and its window: a store lives as long as its window.
struct TFavoritenQuelle
{
  TFormFilterManager* Manager = nullptr;
  QPointer<QWidget> Form;
};

TFavoritenQuelle& FavoritenQuelle()
{
  static TFavoritenQuelle quelle;
  return quelle;
}

} // namespace

TFormFilterManager::TFormFilterManager(QWidget* aForm, bool aKeepCRLF)
    : fForm(aForm), fMenuFilters(std::make_unique<TMenuFilters>(aKeepCRLF)),
      fHistoryFilters(std::make_unique<THistoryFilters>(aKeepCRLF)), fKeepCRLF(aKeepCRLF)
{}

TFormFilterManager::~TFormFilterManager()
{
  // The shared record holds a plain pointer to the store, so it has to be cleared here. Another
  // store that has filled the list since then stays registered.
  if (FavoritenQuelle().Manager == this)
    FavoritenQuelle() = TFavoritenQuelle();
}

void TFormFilterManager::SetKeepCRLF(bool value)
{
  // The flag is also kept in the store itself, because Load and ReadFile build new lists later and
  // pass it on to them.
  fKeepCRLF = value;
  fMenuFilters->SetKeepCRLF(value);
  fHistoryFilters->SetKeepCRLF(value);
}

void TFormFilterManager::Load(const QString& afilename)
{
  const QDir folder(QDir(GetUserDataFolder()).filePath(QStringLiteral("Filters")));
  if (!folder.exists() && !QDir().mkpath(folder.path()))
    throw ENoxError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder.path()));
  // The name is set before the file is read, so a Save after a failed Load still has its target.
  fFilename = folder.filePath(afilename);
  QFile file(fFilename);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly))
      throw ENoxError(QStringLiteral("Die Filterdatei %1 kann nicht gelesen werden.").arg(fFilename));
    try {
      ReadFile(file.readAll());
    } catch (const ENoxError&) {
      // Both lists go back to their defaults before the exception is passed on, so the caller can
      // report the error and the window still has a usable store.
      fMenuFilters = std::make_unique<TMenuFilters>(fKeepCRLF);
      fHistoryFilters = std::make_unique<THistoryFilters>(fKeepCRLF);
      SetKeepCRLF(fKeepCRLF);
      UpdateSlotCaptions();
      FillFavoriten();
      throw;
    }
  }
  UpdateSlotCaptions();
  FillFavoriten();
}

void TFormFilterManager::UpdateSlotCaptions() const
{
  for (int i = 0; i < fMenuFilters->Count(); ++i) {
    const TMenuFilter* slot = fMenuFilters->Items(i);
    // A slot may have no actions yet, for instance when Load runs before the actions are created
    // or bound.
    for (QAction* item : {slot->LadenMenuItem(), slot->SpeichernMenuItem()})
      if (item)
        item->setText(slot->Caption());
  }
}

void TFormFilterManager::CreateSlotActions(QWidget* window, const std::function<void(int slot)>& laden,
                                           const std::function<void(int slot)>& speichern)
{
  // The position in this array is the slot index: slot 0 gets Ctrl+1, slot 8 gets Ctrl+9 and slot
  // 9 gets Ctrl+0.
  static const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                 Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
  for (int i = 0; i < TMenuFilters::SlotCount; ++i) {
    TMenuFilter* slot = fMenuFilters->Items(i);
    auto* load = new QAction(slot->Caption(), window);
    load->setShortcut(QKeySequence(Qt::CTRL | keys[i]));
    auto* save = new QAction(slot->Caption(), window);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | keys[i]));
    for (QAction* action : {load, save}) {
      // With the default context the same Ctrl+digit in several list windows would be ambiguous.
      // The action must also be added to the window, since a shortcut works only through a widget
      // that owns the action.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      window->addAction(action);
    }
    // The index and the callback are captured by copy because the lambda outlives this call. Using
    // the window as context ends the connection when the window is destroyed.
    QObject::connect(load, &QAction::triggered, window, [laden, i] { laden(i); });
    QObject::connect(save, &QAction::triggered, window, [speichern, i] { speichern(i); });
    slot->SetLadenMenuItem(load);
    slot->SetSpeichernMenuItem(save);
  }
}

void TFormFilterManager::BindSlotActions(const std::array<QAction*, 10>& laden,
                                         const std::array<QAction*, 10>& speichern)
{
  // All twenty pointers must be set, since the captions are written through them without a null
  // test.
  for (int i = 0; i < 10; ++i) {
    TMenuFilter* slot = fMenuFilters->Items(i);
    slot->SetLadenMenuItem(laden.at(size_t(i)));
    slot->SetSpeichernMenuItem(speichern.at(size_t(i)));
    laden.at(size_t(i))->setText(slot->Caption());
    speichern.at(size_t(i))->setText(slot->Caption());
  }
}

void TFormFilterManager::ReadFile(const QByteArray& data)
{
  // Read into fresh lists first, so that a damaged file leaves nothing half read.
  auto menu = std::make_unique<TMenuFilters>(fKeepCRLF);
  auto history = std::make_unique<THistoryFilters>(fKeepCRLF);
  menu->SetKeepCRLF(fKeepCRLF);
  history->SetKeepCRLF(fKeepCRLF);
  // The window's actions are not part of the file, so they are carried over to the new slots;
  // otherwise the captions could no longer be updated after loading.
  for (int i = 0; i < menu->Count(); ++i) {
    menu->Items(i)->SetLadenMenuItem(fMenuFilters->Items(i)->LadenMenuItem());
    menu->Items(i)->SetSpeichernMenuItem(fMenuFilters->Items(i)->SpeichernMenuItem());
  }
  QXmlStreamReader reader(data);
  bool found = false;
  if (reader.readNextStartElement() && reader.name().compare(QLatin1String("filters"), Qt::CaseInsensitive) == 0) {
    found = true;
    // The two sections may come in either order, and unknown elements are skipped whole. The loop
    // relies on each Load leaving the reader at the end of its own element.
    while (reader.readNextStartElement()) {
      if (reader.name().compare(QLatin1String("history"), Qt::CaseInsensitive) == 0)
        history->Load(reader);
      else if (reader.name().compare(QLatin1String("menu"), Qt::CaseInsensitive) == 0)
        menu->Load(reader);
      else
        reader.skipCurrentElement();
    }
  }
  // Malformed XML and a missing root element both end here, before the current lists are touched.
  if (reader.hasError() || !found)
    throw ENoxError(QStringLiteral("Die Filterdatei %1 ist beschädigt und wird beim Schließen des Fensters neu "
                                   "geschrieben.\n%2")
                        .arg(fFilename, reader.hasError() ? reader.errorString() : QStringLiteral("<filters> fehlt")));
  fMenuFilters = std::move(menu);
  fHistoryFilters = std::move(history);
}

void TFormFilterManager::Save() const
{
  if (fFilename.isEmpty())
    return;
  const QFileInfo info(fFilename);
  if (!QDir().mkpath(info.absolutePath()))
    throw ENoxError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(info.absolutePath()));
  // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failure on
  // the way leaves the previous file as it was.
  QSaveFile file(fFilename);
  if (!file.open(QIODevice::WriteOnly))
    throw ENoxError(QStringLiteral("Die Filterdatei %1 kann nicht geschrieben werden.").arg(fFilename));
  QXmlStreamWriter writer(&file);
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeStartElement(QStringLiteral("filters"));
  fMenuFilters->Save(writer);
  fHistoryFilters->Save(writer);
  writer.writeEndElement();
  writer.writeEndDocument();
  if (writer.hasError() || !file.commit())
    throw ENoxError(QStringLiteral("Die Filterdatei %1 kann nicht geschrieben werden.").arg(fFilename));
}

void TFormFilterManager::FillFavoriten() const
{
  QTreeWidget* list = Favoriten();
  if (!list)
    return;
  // Registered before the rows are filled, so that FavoritenManager answers with the store whose
  // slots are shown. The cast is needed because this method is const while the record hands out a
  // changeable store.
  FavoritenQuelle() = {const_cast<TFormFilterManager*>(this), fForm};
  list->clear();
  for (int i = 0; i < fMenuFilters->Count() && i < TMenuFilters::SlotCount; ++i) {
    // Index 0 gives "Strg + 1", index 8 "Strg + 9" and index 9 "Strg + 0", matching the keys in
    // CreateSlotActions.
    const QString shortcut = QStringLiteral("Strg + %1").arg(i < 9 ? i + 1 : 0);
    auto* row = new QTreeWidgetItem(list, QStringList{fMenuFilters->Items(i)->Caption(), shortcut});
    row->setData(0, Qt::UserRole, i);
  }
}

void TFormFilterManager::SetFavoritenList(QTreeWidget* list)
{
  Favoriten() = list;
}

QTreeWidget* TFormFilterManager::FavoritenList()
{
  return Favoriten();
}

TFormFilterManager* TFormFilterManager::FavoritenManager()
{
  const TFavoritenQuelle& quelle = FavoritenQuelle();
  // The window's QPointer decides: once the window is gone, the stored manager pointer is not
  // handed out any more.
  return quelle.Form ? quelle.Manager : nullptr;
}
