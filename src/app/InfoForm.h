#pragma once
// "Programm": the information window of the "Info" menu. Beside the server and database versions of
// its base it shows the program's sessions on this database (to administrators and customer 15
// only), screen and window sizes, the memory of the master-data caches and the system, and offers
// the cache log and a ping of the database host.

#include "framework/controls/TnoxBasisInfoForm.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class TVirtualTableData;
namespace Ui {
class InfoForm;
}

class TInfoForm : public TnoxBasisInfoForm
{
  Q_OBJECT

public:
  // `virtualTables` is the cache module whose size and log the window shows (may be null).
  explicit TInfoForm(const TVirtualTableData* virtualTables, QWidget* parent = nullptr);
  ~TInfoForm() override;

  // The program's sessions on the database named by the one bound value (matched with LIKE, any
  // case), without those of the server's own superuser, in the columns of the session grid.
  static QString LoginQuerySQL();
  // The host a ping goes to: the server text cut before its last "," (which leads the port).
  static QString PingTarget(const QString& serverText);

  // Re-reads the session grid while it is shown to this user (the timer's work).
  void RefreshLoginQuery();
  // Whether this user sees the sessions: administrators and customer 15.
  bool LoginQueryOpen() const { return fLoginQueryOpen; }
  // Replaces the clipboard's content with the session grid: the column names, then one line per
  // session, values separated by tabs.
  void Button1Click();
  void VTLogButtonClick();
  // Times a TCP connect to the database host (a "SELECT 1" round trip on a Unix socket) and shows
  // the time, after the error when it failed.
  void PingButtonClick();

  QTableView* DBGrid() const;
  QStandardItemModel* LoginModel() const { return fLoginModel; }
  QCheckBox* AutoRefreshCheckBox() const;
  QTimer* Timer() const { return fTimer; }
  QPushButton* OKButton() const { return fOKButton; }
  QPlainTextEdit* ScaleMemo() const;
  QLabel* DimensionLabel() const;
  QLabel* TableSizeLabel() const;
  QLabel* IPLabel() const;
  QLabel* WindowsVersionLabel() const;

protected:
  QString DBQueryText() const override;
  void DBQueryAfterScroll(const QSqlRecord& record) override;
  void showEvent(QShowEvent* event) override;

private:
  void FillWindow();
  // The server text of the connection and the port to ping.
  void PingAddress(QString& serverText, int& port) const;

  std::unique_ptr<Ui::InfoForm> fUi;
  const TVirtualTableData* fVirtualTables;
  QStandardItemModel* fLoginModel;
  QTimer* fTimer;
  QPushButton* fOKButton = nullptr;
  bool fLoginQueryOpen = false;
};
