#pragma once
// The cache data module: builds the container of master-data copies and the 20 copies at program
// start, stores them in the session, gives them the connection after the login and runs the
// start-up preload.

#include "framework/util/noxCoreServices.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class TnoxGlobals;
class TnoxVirtualTable;
class TnoxVirtualTableContainer;

class TVirtualTableData : public QObject
{
  Q_OBJECT

public:
  // Creates the container and the copies in their fixed order and stores them in the session.
  explicit TVirtualTableData(TnoxGlobals& session, QObject* parent = nullptr);
  // Frees copies and container and clears the session's references to them.
  ~TVirtualTableData() override;

  // Gives every copy the session whose connection loads it; the login calls it after connecting.
  void SetConnection(const TnoxGlobals* connection);
  // The session's number of own company records, counted in the company copy.
  void FillGlobals();
  // The estimated memory of all copies.
  qint64 GetVirtualTableDataSize() const;
  // One forced sync that loads every followed copy; it reports to the progress when one is given.
  void Preload(const TnoxProgress& progress);
  // The start-up preload of the main window: silently without a window, otherwise with the progress
  // window of the window layer (noxCoreServices) shown while it runs; then the company count.
  void RunStartupPreload(bool silent);

  // The deduction kinds, "ID=Feldname" and "ID=Verrechnungart", read together from the
  // settlement-kind copy on first use.
  const QStringList& AbzuegeFeldnamenList();
  const QStringList& AbzuegeAnzeigenamenList();
  void FillAbzuegeFeldnamenList();

  TnoxVirtualTableContainer* Container() const { return FContainer.get(); }
  const std::vector<std::unique_ptr<TnoxVirtualTable>>& VTList() const { return FVTList; }

private:
  TnoxGlobals& fSession;
  std::unique_ptr<TnoxVirtualTableContainer> FContainer; // declared first: outlives the copies
  std::vector<std::unique_ptr<TnoxVirtualTable>> FVTList;
  QStringList FAbzuegeFeldnamenList;
  QStringList FAbzuegeAnzeigenamenList;
};

// Read in the session's company copy (VirtualVerleih): the number of distributors and the key of the
// active company.
int VerleihCount(const TnoxGlobals& session);
int ActiveFirmaID(const TnoxGlobals& session);
