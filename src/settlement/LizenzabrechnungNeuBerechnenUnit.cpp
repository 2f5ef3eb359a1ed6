/*
 * Recalculates the settlement runs of one film from a chosen run onwards, and exports the film's
 * runs as a spreadsheet. The caller sets FFilmID before the dialog is shown; the first show then
 * fills the film box and the list of runs. FLizenzdatumListe runs parallel to the visible list, so
 * a row number leads to the exact licence date that is handed to the recalculation. Status and
 * progress go through the same display as a normal settlement.
 */
#include "settlement/LizenzabrechnungNeuBerechnenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/export/XLSXExport.h"
#include "framework/export/XLSXSettings.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/LizenzabrechnungDruckenUnit.h"
#include "settlement/engine/MirandolClassesUnit.h"

#include "ui_LizenzabrechnungNeuBerechnenForm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QProgressBar>

TLizenzabrechnungNeuBerechnenForm::TLizenzabrechnungNeuBerechnenForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::LizenzabrechnungNeuBerechnenForm>())
{
  fUi->setupUi(this);
  // the status text in the first panel, the progress in the second
  fStatus = new QLabel(this);
  fFortschritt = new QProgressBar(this);
  fFortschritt->setTextVisible(false);
  fFortschritt->setValue(0);
  fUi->StatusBar->addWidget(fStatus, 1);
  fUi->StatusBar->addPermanentWidget(fFortschritt);
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->XLSButton, &QPushButton::clicked, this, [this] { XLSButtonClick(); });
}

TLizenzabrechnungNeuBerechnenForm::~TLizenzabrechnungNeuBerechnenForm() = default;

void TLizenzabrechnungNeuBerechnenForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Show events can come more than once, for instance after the window was minimised; filling
  // again would discard the selected run.
  if (fGezeigt)
    return;
  fGezeigt = true;
  RunStep([&] { Fuellen(); });
}

void TLizenzabrechnungNeuBerechnenForm::Fuellen()
{
  fUi->FilmComboBox->clear();
  QSqlQuery filme = noxGlobals->Run(QStringLiteral("SELECT FilmID, Kurztitel FROM Film ORDER BY Kurztitel, FilmID"));
  while (filme.next())
    fUi->FilmComboBox->addItem(filme.value(1).toString(), filme.value(0).toInt());
  // findData gives -1 for a film that is not in the list, which leaves the box without a
  // selection.
  fUi->FilmComboBox->setCurrentIndex(fUi->FilmComboBox->findData(FFilmID));
  fUi->DatumListBox->clear();
  FLizenzdatumListe.clear();
  for (const settlement::TLizenzLauf& lauf : settlement::LizenzLaeufe(*noxGlobals, FFilmID, QDateTime(), true)) {
    // Both lists get one entry per run in the same pass; OKButtonClick relies on equal row
    // numbers. The date is kept as a value because the visible text drops fractions of a second.
    FLizenzdatumListe << lauf.Lizenzdatum;
    fUi->DatumListBox->addItem(lauf.Lizenzdatum.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                               + QStringLiteral(" - Bezahldatum: ")
                               + lauf.Bezahltdatum.toString(QStringLiteral("dd.MM.yyyy")));
  }
  if (fUi->DatumListBox->count() > 0)
    fUi->DatumListBox->setCurrentRow(0);
}

void TLizenzabrechnungNeuBerechnenForm::OKButtonClick()
{
  const int i = fUi->DatumListBox->currentRow();
  // The row is -1 when nothing is selected, as in an empty list.
  if (i < 0 || i >= FLizenzdatumListe.size())
    return;
  QString frage = QStringLiteral("Für den Film ") + fUi->FilmComboBox->currentText() + QStringLiteral("\n werden ")
                  + QString::number(i + 1)
                  + QStringLiteral(" Lizenzabrechnungen neu durchgerechnet.\nDies betrifft die folgenden Daten: \n");
  // Row i and all rows above it are named as affected, which rests on the list having the newest
  // run first. With row 2 selected the question speaks of 3 runs and lists rows 2, 1 and 0, the
  // oldest of them first.
  for (int zeile = i; zeile >= 0; --zeile)
    frage += fUi->DatumListBox->item(zeile)->text() + QLatin1Char('\n');
  if (!noxFormServices().AskYesNo(frage, QStringLiteral("Achtung!")))
    return;
  settlement::TLizenzNeuberechnung ergebnis;
  const bool gelaufen = RunStep(
      [&] {
        ergebnis = settlement::LizenzabrechnungenNeuBerechnen(
            *noxGlobals, FFilmID, QStringLiteral("Neuberechnung: ") + fUi->GrundMemo->toPlainText(),
            LizenzAnzeige(fStatus, fFortschritt), FLizenzdatumListe[i]);
        // Errors come back as a list and not as an exception. Throwing them here lets RunStep show
        // them and return false, so the success message below is left out.
        if (!ergebnis.Fehler.isEmpty())
          throw ENoxError(ergebnis.Fehler.join(QLatin1Char('\n')));
      },
      QStringLiteral("Fehler bei der Neuberechnung der Lizenzabrechnungen: "));
  // The display is reset after a failure too, so no text of the ended run remains.
  fStatus->clear();
  fFortschritt->setValue(0);
  if (gelaufen)
    noxFormServices().ShowMessage(QStringLiteral("Es wurden %1 Lizenzabrechnungen neu berechnet").arg(i + 1));
}

QString TLizenzabrechnungNeuBerechnenForm::XLSSQL(int filmID)
{
  // The film id is an integer put into the text, because the export takes a finished statement
  // without parameters. The quoted aliases keep their capitals, spaces and umlauts.
  return QStringLiteral(
             "SELECT DISTINCT s.FirmaID, f.FilmID, f.Titel, s.Zeitstempel, s.Lizenzdatum, "
             "CAST(s.Bezahltdatum AS date) AS \"Bezahlt bis\", s.AnzahlEinsaetze AS \"Einsätze\", "
             "s.SummeBesucher AS \"Besucher\", s.SummeTheaterNetto AS \"Theater Netto\", "
             "s.SummeAnteilGesamt AS \"Verleih Netto\", s.SummeAnteilLizenzgeber AS \"Anteil Lizenzgeber\", "
             "s.ProzenteLizenzgeber AS \"Prozente Lizenzgeber\", s.LizVerrechnungart AS \"Verrechnungsarten\", "
             "s.GrundWarum AS \"Grund Warum\" FROM qryLizenzabrechnungSummeAE s JOIN Film f ON s.FilmID = f.FilmID "
             "WHERE f.FilmID = %1 ORDER BY f.Titel, s.Lizenzdatum DESC, s.Zeitstempel DESC")
      .arg(filmID);
}

bool TLizenzabrechnungNeuBerechnenForm::XLSSchreiben(const QString& datei)
{
  TXLSXSettings einstellungen;
  einstellungen.AutoFormat = true;
  // Gives false after an error, which XLSButtonClick uses to avoid opening a file that was not
  // completed.
  return RunStep([&] { TXLSXExport::Write(XLSSQL(FFilmID), einstellungen, datei); });
}

void TLizenzabrechnungNeuBerechnenForm::XLSButtonClick()
{
  const QFileInfo temp(NewTempFileName());
  const QString datei = temp.dir().filePath(temp.completeBaseName() + QStringLiteral(".xlsx"));
  // Creates the folder if it does not exist yet, since writing the file does not need to do so
  // itself.
  QDir().mkpath(temp.absolutePath());
  // the spreadsheet opens only when it was written
  if (!XLSSchreiben(datei))
    return;
  // An installed service takes precedence for opening the file; otherwise the desktop opens it
  // with the program registered for its type.
  if (noxReportServices().OpenFile)
    noxReportServices().OpenFile(datei);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(datei));
}
