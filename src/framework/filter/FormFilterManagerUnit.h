#pragma once
// The per-window store of a list window's ten saved filters and its filter history, kept in an
// XML file (UTF-8) in the Filters folder of the user's data folder of the database.

#include "framework/filter/THistoryFilters.h"
#include "framework/filter/TMenuFilters.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QTreeWidget;

class TFormFilterManager
{
public:
  TFormFilterManager(QWidget* aForm, bool aKeepCRLF = false);
  ~TFormFilterManager();
  TFormFilterManager(const TFormFilterManager&) = delete;
  TFormFilterManager& operator=(const TFormFilterManager&) = delete;

  // Reads the store from the named file in the Filters folder (created when missing); no file
  // yet gives the default slots and an empty history. A damaged file raises ENoxError after the
  // store has been reset to its defaults, so the window goes on and its next Save replaces the
  // file.
  void Load(const QString& afilename);
  // Writes the file (nothing while no file name is set); failures raise ENoxError.
  void Save() const;
  // Refills the favourites list of the favourites window, when there is one.
  void FillFavoriten() const;
  // Creates on the window the "load" (Ctrl+1 ... Ctrl+9, Ctrl+0) and "save" (Ctrl+Shift+1 ...
  // Ctrl+Shift+0) actions of the ten slots, captioned like their slots. Their shortcuts act
  // while the focus is inside the window, so the active child window's slots are the ones used.
  void CreateSlotActions(QWidget* window, const std::function<void(int slot)>& laden,
                         const std::function<void(int slot)>& speichern);
  // Gives the ten slots the window's own "load" and "save" menu items, captioned as the slots are.
  void BindSlotActions(const std::array<QAction*, 10>& laden, const std::array<QAction*, 10>& speichern);

  bool CanNext() const { return fHistoryFilters->CanNext(); }
  bool CanPrevious() const { return fHistoryFilters->CanPrevious(); }
  const QString& Filename() const { return fFilename; }
  TMenuFilters& MenuFilters() { return *fMenuFilters; }
  THistoryFilters& HistoryFilters() { return *fHistoryFilters; }
  bool KeepCRLF() const { return fKeepCRLF; }
  void SetKeepCRLF(bool value);
  QWidget* Form() const { return fForm; }

  // The favourites window registers its filter list here (none: no favourites window open). Each
  // row gets the slot's caption and, as second column, its shortcut; the slot's index is stored
  // with the row.
  static void SetFavoritenList(QTreeWidget* list);
  static QTreeWidget* FavoritenList();
  // The store whose slots the favourites list shows: the one that filled it last (the active list
  // window's), while its window lives; none otherwise. The favourites window applies and resets
  // the slots through it, as the window's own Ctrl+digit does.
  static TFormFilterManager* FavoritenManager();

private:
  void ReadFile(const QByteArray& data);
  void UpdateSlotCaptions() const;

  QPointer<QWidget> fForm;
  QString fFilename;
  std::unique_ptr<TMenuFilters> fMenuFilters;
  std::unique_ptr<THistoryFilters> fHistoryFilters;
  bool fKeepCRLF = false;
};
