#pragma once
// The cache data module: builds the container of master-data copies and the 20 copies at program
// start, stores them in the session, gives them the connection after the login and runs the
// start-up preload.

#include <QtCore/QObject>

#include <memory>
#include <vector>

class QProgressBar;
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
  // One forced sync that loads every followed copy; with a progress bar when one is given.
  void Preload(QProgressBar* progressBar);
  // The start-up preload of the main window: silently without a window, otherwise with the progress
  // window shown while it runs; then the company count.
  void RunStartupPreload(bool silent);

  TnoxVirtualTableContainer* Container() const { return FContainer.get(); }
  const std::vector<std::unique_ptr<TnoxVirtualTable>>& VTList() const { return FVTList; }

private:
  TnoxGlobals& fSession;
  std::unique_ptr<TnoxVirtualTableContainer> FContainer; // declared first: outlives the copies
  std::vector<std::unique_ptr<TnoxVirtualTable>> FVTList;
};
