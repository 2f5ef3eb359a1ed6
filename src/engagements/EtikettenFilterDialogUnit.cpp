/*
 * Turns one of three row conditions over qryBetreiber into either a label text file or a recipient
 * list on the clipboard. The radio group picks the condition, Bedingung hands it out as a ready
 * WHERE clause, and the label query and both e-mail queries append it to their own SELECT. The
 * caller sets the filter condition and the single-record condition before an export that uses
 * them; "Alle" needs neither. Both button handlers do their work inside RunStep, and the path of
 * the last file written comes back as the start of the next save dialog.
 */
#include "engagements/EtikettenFilterDialogUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_EtikettenFilterForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>

namespace {

const QString kExport2Word = QStringLiteral("Path/Export2Word");

// A NULL column becomes an empty string here, so the tabs around it stay and the later columns do
// not shift.
QString Feld(const QSqlQuery& query, int index)
{
  return query.value(index).toString().trimmed();
}

} // namespace

TEtikettenFilterForm::TEtikettenFilterForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::EtikettenFilterForm>())
{
  fUi->setupUi(this);
  // The order of these items is tied to the case numbers in Bedingung; moving one here without the
  // other exports the wrong operators.
  fUi->AuswahlRadioGroup->SetItems(
      {QStringLiteral("Aktueller Filter"), QStringLiteral("Aktuellen Datensatz"), QStringLiteral("Alle")});
  fUi->AuswahlRadioGroup->SetItemIndex(0);
  connect(fUi->ExportButton, &QPushButton::clicked, this, [this] { Export(); });
  connect(fUi->EMailExportButton, &QPushButton::clicked, this, [this] { EMailExport(); });
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  SaveFileName = [this](const QString& start) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Adressen - Export"), start,
                                        QStringLiteral("Textfiles (*.txt)"));
  };
}

TEtikettenFilterForm::~TEtikettenFilterForm() = default;

void TEtikettenFilterForm::SetSQLWhereFilter(const QString& where)
{
  if (where != fSQLWhereFilter)
    fSQLWhereFilter = where;
}

void TEtikettenFilterForm::SetSQLWhereSingle(const QString& where)
{
  if (where != fSQLWhereSingle)
    fSQLWhereSingle = where;
}

int TEtikettenFilterForm::Auswahl() const
{
  return fUi->AuswahlRadioGroup->ItemIndex();
}

void TEtikettenFilterForm::SetAuswahl(int index)
{
  fUi->AuswahlRadioGroup->SetItemIndex(index);
}

QString TEtikettenFilterForm::Bedingung() const
{
  switch (Auswahl()) {
  case 0: return fSQLWhereFilter;
  case 1: return fSQLWhereSingle;
  // Any other index, 2 included, adds no condition and so takes in all operators.
  default: return {};
  }
}

QStringList TEtikettenFilterForm::EtikettenZeilen() const
{
  // Five database fields fill four columns, because postcode and town share the last one. An
  // operator without an address addition gives "Kino, two tabs, Hauptstr. 1, tab, 10115 Berlin".
  QStringList zeilen{QStringLiteral("Name\tAnschriftzusatz\tStrasse\tOrt")};
  QSqlQuery betreiber = noxGlobals->Run(
      QStringLiteral("SELECT Betreiber, Anschriftzusatz, Strasse, PLZ, Ort FROM qryBetreiber\n") + Bedingung());
  while (betreiber.next())
    zeilen.append(Feld(betreiber, 0) + QLatin1Char('\t') + Feld(betreiber, 1) + QLatin1Char('\t') + Feld(betreiber, 2)
                  + QLatin1Char('\t') + Feld(betreiber, 3) + QLatin1Char(' ') + Feld(betreiber, 4));
  return zeilen;
}

QByteArray TEtikettenFilterForm::EtikettenDatei(const QStringList& zeilen)
{
  // The line ends are written as bytes, and Export opens the file without the text flag, so Qt
  // does not turn the LF into a second CR LF on Windows.
  QByteArray datei;
  for (const QString& zeile : zeilen)
    datei += TFilterStream::ToWindows1252(zeile) + "\r\n";
  return datei;
}

void TEtikettenFilterForm::Export()
{
  RunStep([&] {
    // The rows are read before the save dialog opens, so the file holds the data as of the click
    // and not as of the moment the name is chosen.
    const QByteArray datei = EtikettenDatei(EtikettenZeilen());
    QSettings settings = ProgramSettings();
    QString start = settings.value(kExport2Word).toString();
    if (start.isEmpty())
      start = FileDialogFolder();
    const QString ziel = SaveFileName(start);
    // Cancelling leaves both the disk and the remembered path as they were.
    if (ziel.isEmpty())
      return;
    QFile file(ziel);
    // QFile::write returns the number of bytes taken or -1, so a short write is reported like a
    // file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(datei) != datei.size()) {
      noxFormServices().ShowMessage(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(ziel));
      return;
    }
    // Reached only after the write was accepted, so a path that failed is not offered again.
    settings.setValue(kExport2Word, ziel);
  });
}

// The choice's condition with the e-mail test added in brackets; a missing address (NULL) counts
// as an empty one.
QString TEtikettenFilterForm::EMailBedingung(const QString& eMail) const
{
  // The parameter is the comparison that completes the test, such as "= ''" or "<> ''".
  return CombineWhere(Bedingung(), QStringLiteral(" WHERE COALESCE(TRIM(eMail), '') ") + eMail);
}

int TEtikettenFilterForm::OhneEMail() const
{
  return ExecSQL(QStringLiteral("SELECT COUNT(BetreiberID) AS Result FROM qryBetreiber ")
                 + EMailBedingung(QStringLiteral("= ''")));
}

QString TEtikettenFilterForm::EMailListe() const
{
  QStringList adressen;
  // The test is the exact complement of the one in OhneEMail, so each operator of the choice is
  // either counted there or listed here.
  QSqlQuery betreiber = noxGlobals->Run(QStringLiteral("SELECT Betreiber || ' <' || TRIM(eMail) || '>' AS EMail "
                                                       "FROM qryBetreiber ")
                                        + EMailBedingung(QStringLiteral("<> ''")));
  while (betreiber.next())
    adressen.append(betreiber.value(0).toString());
  return adressen.join(QLatin1Char(','));
}

void TEtikettenFilterForm::EMailExport()
{
  RunStep([&] {
    // The message is only a notice: the export goes on with the operators that do have an address.
    if (const int ohne = OhneEMail(); ohne > 0)
      noxFormServices().ShowMessage(QStringLiteral("ACHTUNG!\n\n") + QString::number(ohne)
                                    + QStringLiteral(" Betreibern wurde keine E-Mail Adresse zugeordnet"));
    // The list is complete before the clipboard is cleared, so the old content goes only once
    // there is something to replace it.
    const QString liste = EMailListe();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(liste);
    noxFormServices().ShowMessage(QStringLiteral("Daten wurden in die Zwischenablage kopiert"));
  });
}
