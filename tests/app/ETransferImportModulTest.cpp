// The statement import in the started program: the engagement window's "Importieren" opens the
// import window, which reads the demo's statement file (written at installation, fnDemoETransferBeispiel) into the
// demo database: one statement assigned by its booking number, one proposed by film, cinema and
// period, two proposed with a note or an error, and one that matches nothing.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "settlement/ETransferImportFormUnit.h"
#include "support/DemoBeispiel.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

namespace {

class TETransferImportModulTest : public TStartedProgramTest
{};

TEST_F(TETransferImportModulTest, TheEngagementWindowImportsTheDemoStatementFile)
{
  ASSERT_TRUE(Start());
  QWidget fenster;
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [] { return TEinsatzZeile(); };
  kontext.CurrentCondition = [] { return QString(); };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);

  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("etransfer_beispiel.xml"));
  ASSERT_TRUE(DemoBeispielDatei(*noxGlobals, QStringLiteral("fnDemoETransferBeispiel"), datei));
  QStringList protokoll;
  bool importiert = false;
  TModalSequence folge;
  folge
      .Then([&](TeTransferImportForm* form) {
        // the import runs in the window's own event loop, where its message box can be answered
        QTimer::singleShot(0, form, [&, form] {
          form->ImportDatei(datei);
          protokoll = form->Protokoll().split(u'\n');
          importiert = form->HatImportiert();
          QCoreApplication::processEvents();
          KeepScreenshot(*form, QStringLiteral("etransfer_import_demo.png"));
          form->CancelButton()->click();
        });
      })
      // the demo's file has statements that the user settles by hand
      .ThenOk();
  aktionen.ImportierenAction->trigger();
  EXPECT_TRUE(folge.Done()) << folge.Shown().join(u'|').toStdString();
  ASSERT_FALSE(folge.Shown().isEmpty());
  EXPECT_EQ(folge.Shown().first(), QStringLiteral("TeTransferImportForm: eTransfer - Import"));
  EXPECT_EQ(folge.Shown().last(), QStringLiteral("Meldung: Beim Import dieser Datei sind Fehler aufgetreten. Bitte "
                                                 "beachten Sie die Anzeige im Importfenster!"));
  EXPECT_TRUE(importiert);

  // engagement 4 of January 2026 and the weeks of the demo's bookings 6602 and 6604, whose years
  // follow the demo's anchor
  const auto einsatz = [](int tbnr, int woche) {
    return ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = ? "
                                  "AND (TBNr > 4 OR TBJahr = 2026)"),
                   {tbnr, woche});
  };
  const auto tb = [](int tbnr, int woche) {
    return ExecSQLString(QStringLiteral("SELECT TBNr || '-' || TBWoche || '/' || right(TBJahr::text, 2) FROM Einsatz "
                                        "WHERE TBNr = ? AND TBWoche = ?"),
                         {tbnr, woche});
  };
  const auto zeile = [](const QString& nummer) {
    const QVariantList werte = ExecSQLRow(*noxGlobals,
                                          QStringLiteral("SELECT a.EinsatzID, a.PotentielleEinsatzID FROM Abrechnung a "
                                                         "JOIN eTransferDatei d USING (eTransferDateiID) WHERE "
                                                         "d.SENDER = 'DONAU KINO' AND a.TB = ?"),
                                          {nummer});
    return werte.isEmpty() ? QString() : werte.at(0).toString() + QLatin1Char('/') + werte.at(1).toString();
  };
  const int wien = einsatz(4, 1);
  ASSERT_GT(wien, 0);
  EXPECT_EQ(zeile(QStringLiteral("4-1/26")), QStringLiteral("%1/%1").arg(wien));
  EXPECT_EQ(zeile(QStringLiteral("4711/1/26")), QStringLiteral("0/%1").arg(wien));
  EXPECT_EQ(zeile(tb(6602, 1)), QStringLiteral("0/%1").arg(einsatz(6602, 1)));
  EXPECT_EQ(zeile(tb(6604, 2)), QStringLiteral("0/%1").arg(einsatz(6604, 2)));
  EXPECT_EQ(zeile(QStringLiteral("9999/1/26")), QString());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Tagesinformation t JOIN Abrechnung a USING (AbrechnungID) "
                                   "WHERE a.EinsatzID = ?"),
                    {wien}),
            7);
  // the Latin-1 file's umlaut arrives as written
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Karte k JOIN Abrechnung a USING (AbrechnungID) "
                                   "WHERE a.EinsatzID = ? AND k.Karte = 'Ermäßigt'"),
                    {wien}),
            1);
  for (const QString& text :
       {QStringLiteral("TB-Nr %1: Kein gültiges Theater gefunden").arg(tb(6602, 1)),
        QStringLiteral("TB-Nr 4711/1/26: TB-Nr wurde nicht erkannt"),
        QStringLiteral("TB-Nr %1: Keine PIC/EDI Information im Import").arg(tb(6604, 2)),
        QStringLiteral("TB-Nr 9999/1/26 Keine Übereinstimmung"), QStringLiteral("Import abgeschlossen")})
    EXPECT_TRUE(protokoll.contains(text)) << text.toStdString();
}

} // namespace
