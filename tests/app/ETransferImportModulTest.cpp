// The statement import in the started program: the engagement window's "Importieren" opens the
// import window, which reads the demo's statement file (db/demo/etransfer_beispiel.xml) into the
// demo database: one statement assigned by its booking number, one proposed by film, cinema and
// period, two proposed with a note or an error, and one that matches nothing.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/forms/noxAction.h"
#include "settlement/ETransferImportFormUnit.h"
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
  ASSERT_TRUE(QFile::copy(SourcePath(QStringLiteral("db/demo/etransfer_beispiel.xml")), datei));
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

  const auto einsatz = [](int tbnr, int woche) {
    return ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND TBJahr = 2026"),
                   {tbnr, woche});
  };
  const auto zeile = [](const char* tb) {
    const QVariantList werte = ExecSQLRow(*noxGlobals,
                                          QStringLiteral("SELECT a.EinsatzID, a.PotentielleEinsatzID FROM Abrechnung a "
                                                         "JOIN eTransferDatei d USING (eTransferDateiID) WHERE "
                                                         "d.SENDER = 'DONAU KINO' AND a.TB = ?"),
                                          {QString::fromLatin1(tb)});
    return werte.isEmpty() ? QString() : werte.at(0).toString() + QLatin1Char('/') + werte.at(1).toString();
  };
  const int wien = einsatz(4, 1);
  ASSERT_GT(wien, 0);
  EXPECT_EQ(zeile("4-1/26"), QStringLiteral("%1/%1").arg(wien));
  EXPECT_EQ(zeile("4711/1/26"), QStringLiteral("0/%1").arg(wien));
  EXPECT_EQ(zeile("6602-1/26"), QStringLiteral("0/%1").arg(einsatz(6602, 1)));
  EXPECT_EQ(zeile("6604-2/26"), QStringLiteral("0/%1").arg(einsatz(6604, 2)));
  EXPECT_EQ(zeile("9999/1/26"), QString());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Tagesinformation t JOIN Abrechnung a USING (AbrechnungID) "
                                   "WHERE a.EinsatzID = ?"),
                    {wien}),
            7);
  // the Latin-1 file's umlaut arrives as written
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Karte k JOIN Abrechnung a USING (AbrechnungID) "
                                   "WHERE a.EinsatzID = ? AND k.Karte = 'Ermäßigt'"),
                    {wien}),
            1);
  for (const char* text :
       {"TB-Nr 6602-1/26: Kein gültiges Theater gefunden", "TB-Nr 4711/1/26: TB-Nr wurde nicht erkannt",
        "TB-Nr 6604-2/26: Keine PIC/EDI Information im Import", "TB-Nr 9999/1/26 Keine Übereinstimmung",
        "Import abgeschlossen"})
    EXPECT_TRUE(protokoll.contains(QString::fromUtf8(text))) << text;
}

} // namespace
