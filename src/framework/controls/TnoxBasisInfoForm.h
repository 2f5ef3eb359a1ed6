#pragma once
// "Info" window: the connected database server and the program's database (server, instance,
// server version and level, database version). The program's information window derives from it.

#include <QtWidgets/QDialog>

class QLabel;
class QSqlRecord;

class TnoxBasisInfoForm : public QDialog
{
  Q_OBJECT

public:
  explicit TnoxBasisInfoForm(QWidget* parent = nullptr);

  // The server's name and support state from its version ("15.4") and edition text.
  static QString ServerVersionText(const QString& productVersion, const QString& edition);
  // The statement of `DBQuery`: the row of table DB with the server's properties.
  static QString DBQuerySQL();

  QLabel* ServerName() const { return fServerName; }
  QLabel* InstanzName() const { return fInstanzName; }
  QLabel* SQLServerVersionLabel() const { return fSQLServerVersionLabel; }
  QLabel* ProductLevel() const { return fProductLevel; }
  QLabel* DBVersion() const { return fDBVersion; }

protected:
  void showEvent(QShowEvent* event) override;
  // The statement the window shows; a derived window may read more of the server.
  virtual QString DBQueryText() const { return DBQuerySQL(); }
  // Reads the query's row into the labels.
  virtual void DBQueryAfterScroll(const QSqlRecord& record);

private:
  QLabel* AddRow(class QGridLayout* grid, int row, const QString& caption, const QString& name);

  QLabel* fServerName = nullptr;
  QLabel* fInstanzName = nullptr;
  QLabel* fSQLServerVersionLabel = nullptr;
  QLabel* fProductLevel = nullptr;
  QLabel* fDBVersion = nullptr;
};
