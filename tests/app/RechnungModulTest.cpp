// The invoice register in the started program, on the demo data: the program module's "Rechnungen"
// opens one window in the work area; it finds a printed invoice by its number and shows the stored
// document, renders the draft of an unprinted one through the program's template and renderer with
// "Entwurf" on page 1, opens the print-job window on the invoice's engagement, lists the engagement
// in the engagement window, and exports the printed invoices of the list as one sound file.

#include "StartedProgramTest.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "platform/report/PdfProbe.h"
#include "settlement/RechnungFormUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtPdf/QPdfDocument>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>

#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>

#include <sstream>

namespace {

// How a printed invoice names itself: its number with the year's two digits after the label of the
// document's language.
QRegularExpression Rechnungsnummer(int nummer, int jahr)
{
  return QRegularExpression(
      QStringLiteral("(Rechnungs-Nr\\.|Gutschrift-Nr\\.|Invoice no\\.|Credit note no\\.)\\s+%1/%2\\s")
          .arg(nummer)
          .arg(jahr % 100, 2, 10, QLatin1Char('0')));
}

class TRechnungModulTest : public TStartedProgramTest
{
protected:
  TRechnungForm* Register()
  {
    if (!Program().Execute(QStringLiteral("RechnungModulAction")))
      return nullptr;
    QApplication::processEvents();
    return qobject_cast<TRechnungForm*>(Program().Window(QStringLiteral("RechnungModulAction")));
  }
};

TEST_F(TRechnungModulTest, RechnungenFindsPreviewsAndPrintsAnInvoice)
{
  ASSERT_TRUE(Start());
  TRechnungForm* form = Register();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Rechnungen"));
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(form->parentWidget()), nullptr);
  EXPECT_EQ(Register(), form) << "one window for the program";
  const int jahr = QDate::currentDate().year();
  EXPECT_EQ(form->JahrAuswahl(), 3);
  ASSERT_GT(form->Liste().Count(), 0);

  // the newest printed invoice with its stored document, found by number and year
  QSqlQuery gedruckt = noxGlobals->Run(
      QStringLiteral("SELECT r.RechnungID, r.Rechnungsnummer, r.Rechnungsjahr FROM qryRechnung r JOIN TBDruck t ON "
                     "t.TBDruckID = r.RechnungID WHERE r.Gedruckt = 1 AND t.DokumentPDF IS NOT NULL "
                     "ORDER BY r.Rechnungsdatum DESC, r.RechnungID LIMIT 1"));
  ASSERT_TRUE(gedruckt.next());
  const int rechnung = gedruckt.value(0).toInt();
  const int nummer = gedruckt.value(1).toInt();
  const int rechnungsjahr = gedruckt.value(2).toInt();
  ASSERT_TRUE(form->RechnungsnummerSuchen(QStringLiteral("%1/%2").arg(nummer).arg(rechnungsjahr)));
  ASSERT_EQ(form->RechnungID(), rechnung);
  form->Vorschau();
  EXPECT_TRUE(form->VorschauAktiv());
  EXPECT_TRUE(PdfText(TRechnungForm::VorschauDatei(rechnung)).contains(Rechnungsnummer(nummer, rechnungsjahr)));

  // an unprinted invoice: the draft of the program's own template, stamped
  QSqlQuery offen = noxGlobals->Run(QStringLiteral("SELECT RechnungID, Rechnungsnummer, EinsatzID FROM qryRechnung "
                                                   "WHERE Gedruckt = 0 AND Art = 8 AND Rechnungsjahr = ? ORDER BY "
                                                   "RechnungID DESC LIMIT 1"),
                                    {jahr});
  ASSERT_TRUE(offen.next());
  const int entwurf = offen.value(0).toInt();
  const int entwurfNummer = offen.value(1).toInt();
  const int einsatz = offen.value(2).toInt();
  form->JahrWaehlen(3);
  form->SetCurrentRow(form->Liste().RowOfID(entwurf));
  ASSERT_EQ(form->RechnungID(), entwurf);
  {
    TFormServicesRecorder meldungen;
    form->Vorschau();
    EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
    EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
  }
  ASSERT_TRUE(form->VorschauAktiv());
  const QStringList seiten = PdfPages(TRechnungForm::VorschauDatei(entwurf));
  ASSERT_FALSE(seiten.isEmpty());
  EXPECT_TRUE(seiten[0].contains(QStringLiteral("Entwurf")));
  EXPECT_TRUE(seiten[0].contains(QString::number(entwurfNummer)));
  KeepScreenshot(Form(), QStringLiteral("rechnungen-programm.png"));

  // "Drucken": the print-job window on the invoice's engagement
  int gesehen = -1;
  TModalDriver druck([&](TTBDruckenFormV4* fenster) {
    gesehen = fenster->AktEinsatzID;
    fenster->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
  });
  form->DruckenAction->trigger();
  ASSERT_TRUE(druck.Shown());
  EXPECT_EQ(gesehen, einsatz);
  EXPECT_EQ(form->RechnungID(), entwurf);

  // "Einsatz anzeigen": the engagement window lists the invoice's engagement
  form->EinsatzAnzeigenAction->trigger();
  auto* einsaetze = qobject_cast<TEinsatzForm*>(Program().ModuleWindow(QStringLiteral("Einsatz")));
  ASSERT_NE(einsaetze, nullptr);
  EXPECT_EQ(einsaetze->EinsatzID(), einsatz);

  // printed elsewhere meanwhile: back in the register, the invoice shows as printed
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = ?"), {entwurf});
  auto* rahmen = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  ASSERT_NE(rahmen, nullptr);
  EXPECT_NE(Ui().MDIArea->activeSubWindow(), rahmen);
  Ui().MDIArea->setActiveSubWindow(rahmen);
  QApplication::processEvents();
  EXPECT_EQ(form->RechnungID(), entwurf);
  EXPECT_EQ(form->AktuelleZeile().value(QStringLiteral("Gedruckt")).toInt(), 1);
}

TEST_F(TRechnungModulTest, TheExportListsThePrintedInvoicesOfTheListInItsOrder)
{
  ASSERT_TRUE(Start());
  TRechnungForm* form = Register();
  ASSERT_NE(form, nullptr);
  form->JahrWaehlen(0);
  QList<QRegularExpression> erwartet;
  QStringList fehlend;
  QStringList ungedruckt;
  for (int row = 0; row < form->Liste().Count(); ++row) {
    const QSqlRecord& z = form->Liste().Zeile(row);
    if (z.value(QStringLiteral("Gedruckt")).toInt() == 0) {
      ungedruckt << z.value(QStringLiteral("ReTBAnzeige")).toString();
      continue;
    }
    const int id = z.value(QStringLiteral("RechnungID")).toInt();
    if (ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ? AND DokumentPDF IS NOT NULL"), {id})
        > 0)
      erwartet << Rechnungsnummer(z.value(QStringLiteral("Rechnungsnummer")).toInt(),
                                  z.value(QStringLiteral("Rechnungsjahr")).toInt());
    else
      fehlend << QStringLiteral("%1/%2")
                     .arg(z.value(QStringLiteral("Rechnungsnummer")).toInt())
                     .arg(z.value(QStringLiteral("Rechnungsjahr")).toInt());
  }
  ASSERT_GE(erwartet.size(), 3);
  QTemporaryDir ordner;
  const QString ziel = ordner.filePath(QStringLiteral("alle.pdf"));
  form->SpeicherDialog = [&](const QString&) { return ziel; };
  form->DateiOeffnen = [](const QString&) {};
  TFormServicesRecorder meldungen;
  form->PDFExportAction->trigger();
  // one message names every invoice left out, with its reason: the unprinted drafts and the printed
  // ones without stored document
  ASSERT_FALSE(ungedruckt.isEmpty()) << "the demo's register holds an unprinted invoice";
  ASSERT_EQ(meldungen.Messages.size(), 1);
  const QString& meldung = meldungen.Messages.first();
  EXPECT_TRUE(meldung.contains(TRechnungForm::kNichtGedrucktGrund + QLatin1Char('\n') + ungedruckt.join(u", ")))
      << meldung.toStdString();
  if (!fehlend.isEmpty()) {
    EXPECT_TRUE(meldung.contains(QStringLiteral(
        "Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann daher nicht angezeigt werden.")));
  }
  for (const QString& nummer : std::as_const(fehlend))
    EXPECT_TRUE(meldung.contains(nummer)) << nummer.toStdString();
  const QStringList seiten = PdfPages(ziel);
  ASSERT_EQ(seiten.size(), erwartet.size());
  for (int i = 0; i < seiten.size(); ++i)
    EXPECT_TRUE(seiten[i].contains(erwartet[i])) << i << ": " << seiten[i].toStdString();
  // a sound file that shows the same on every reader: qpdf finds no fault, every font is embedded
  std::ostringstream ausgabe;
  int befund = QPDFJob::EXIT_ERROR;
  try {
    QPDFJob pruefung;
    auto protokoll = QPDFLogger::create();
    protokoll->setOutputStreams(&ausgabe, &ausgabe);
    pruefung.setLogger(protokoll);
    pruefung.config()->inputFile(ziel.toStdString())->check()->checkConfiguration();
    pruefung.run();
    befund = pruefung.getExitCode();
  } catch (const std::exception& fehler) {
    ausgabe << fehler.what();
  }
  EXPECT_EQ(befund, 0) << ausgabe.str();
  const QStringList fonts =
      RunTool(QStringLiteral("pdffonts"), {ziel}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
  EXPECT_FALSE(fonts.isEmpty());
  static const QRegularExpression eingebettet(QStringLiteral("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
  for (const QString& font : fonts)
    EXPECT_TRUE(eingebettet.match(font).hasMatch()) << font.toStdString();
}

} // namespace
