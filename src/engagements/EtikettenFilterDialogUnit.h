#pragma once
// "Etiketten exportieren": the postal addresses of operators as a tab-separated text file in
// Windows-1252 (what word processors on the users' machines read for label printing), and their
// e-mail addresses as one recipient list on the clipboard. The operator browser hands over its
// current operator filter and the current operator.

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class EtikettenFilterForm;
}

class TEtikettenFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TEtikettenFilterForm(QWidget* parent = nullptr);
  ~TEtikettenFilterForm() override;

  // " WHERE ..." over qryBetreiber for "Aktueller Filter" (empty: no filter set), and for
  // "Aktuellen Datensatz".
  const QString& SQLWhereFilter() const { return fSQLWhereFilter; }
  void SetSQLWhereFilter(const QString& where);
  const QString& SQLWhereSingle() const { return fSQLWhereSingle; }
  void SetSQLWhereSingle(const QString& where);

  // 0 "Aktueller Filter", 1 "Aktuellen Datensatz", 2 "Alle".
  int Auswahl() const;
  void SetAuswahl(int index);
  // The condition of the choice, empty for "Alle".
  QString Bedingung() const;

  // The header and one line per operator of the choice.
  QStringList EtikettenZeilen() const;
  // The file's bytes: every line in Windows-1252 and ended by CR LF, also the last.
  static QByteArray EtikettenDatei(const QStringList& zeilen);
  // "Export": the save dialog, then the file; the file name is remembered.
  void Export();
  // "E-Mail Export": the count of operators without address, the list to the clipboard.
  void EMailExport();
  // The operators of the choice without e-mail address, and the list "Name <address>,...".
  int OhneEMail() const;
  QString EMailListe() const;

  // The file chosen in the save dialog for a starting file; empty when cancelled (tests replace it).
  std::function<QString(const QString& start)> SaveFileName;

  Ui::EtikettenFilterForm& Controls() const { return *fUi; }

private:
  QString EMailBedingung(const QString& eMail) const;

  std::unique_ptr<Ui::EtikettenFilterForm> fUi;
  QString fSQLWhereFilter;
  QString fSQLWhereSingle;
};
