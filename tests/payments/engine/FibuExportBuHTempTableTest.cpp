// The accounting export's table built without its window, on the demo's settled engagements of one
// document year: it works on the session it is given (a second workstation's), stamps the journal
// lines of a new export only, a repeated export selects exactly the marked engagements again, and
// a choice that cannot be built is refused before anything changes.

#include "payments/engine/FibuExportBuHTempTable.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>

#include <functional>
#include <limits>
#include <memory>

namespace {

class TFibuExportBuHTempTableTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fJahr = ExecSQLInt(QStringLiteral("SELECT COALESCE(max(EXTRACT(year FROM Belegdatum)), 0)::integer FROM qryEinsatz "
                                      "WHERE TBStatusNeu > 1 AND FibuExportID = 0"));
  }

  // Every invoice number of the demo's document year.
  TFibuExportBuHAuswahl JahrAuswahl() const
  {
    TFibuExportBuHAuswahl auswahl;
    auswahl.Modus = 1;
    auswahl.RechnungsnummerBis = std::numeric_limits<int>::max();
    auswahl.Jahr = fJahr;
    return auswahl;
  }

  static int TabellenZeilen(TnoxGlobals& session)
  {
    return ExecSQLInt(session, QStringLiteral("SELECT (to_regclass('pg_temp.tmp_fibuexportbuh') IS NOT NULL)::int")) > 0
               ? ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH"))
               : -1;
  }

  static int Gestempelt()
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM Fibu WHERE Exportstempel IS NOT NULL"));
  }

  int fJahr = 0;
};

TEST_F(TFibuExportBuHTempTableTest, BuildsMarksRepeatsAndResetsOnTheSessionItIsGiven)
{
  ASSERT_GT(fJahr, 0);
  const int erwartet =
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE TBStatusNeu > 1 AND FibuExportID = 0 "
                                "AND EXTRACT(year FROM Belegdatum) = ?"),
                 {fJahr});
  ASSERT_GT(erwartet, 0);
  const std::unique_ptr<TnoxGlobals> andere = NewSession();

  const TFibuExportBuH neu = CreateFibuExportBuHTempTable(*andere, JahrAuswahl());
  // a row per invoice document: at least one per engagement, and every engagement of the year
  EXPECT_GE(neu.Zeilen, erwartet);
  EXPECT_EQ(TabellenZeilen(*andere), neu.Zeilen);
  const QString fehlt = QStringLiteral(
      "SELECT count(*) FROM qryEinsatz WHERE TBStatusNeu > 1 AND FibuExportID = ? AND EXTRACT(year FROM Belegdatum) = ? "
      "AND EinsatzID NOT IN (SELECT EinsatzID FROM tmp_FibuExportBuH)");
  EXPECT_EQ(ExecSQLInt(*andere, fehlt, {0, fJahr}), 0);
  const int einsaetze = ExecSQLInt(*andere, QStringLiteral("SELECT count(DISTINCT EinsatzID) FROM tmp_FibuExportBuH"));
  EXPECT_EQ(TabellenZeilen(Session()), -1);
  EXPECT_EQ(neu.Beschreibung,
            QStringLiteral("Rechnungsnummer: 0 - %1/%2").arg(JahrAuswahl().RechnungsnummerBis).arg(fJahr));
  // the new export's stamp is on every journal line of its engagements, committed
  ASSERT_TRUE(neu.Zeitstempel.isValid());
  const QString ohneStempel = QStringLiteral(
      "SELECT count(*) FROM Fibu f JOIN qryEinsatz q ON q.EinsatzID = f.EinsatzID WHERE q.TBStatusNeu > 1 "
      "AND EXTRACT(year FROM q.Belegdatum) = ? AND q.FibuExportID = ? AND f.Exportstempel IS DISTINCT FROM ?");
  EXPECT_EQ(ExecSQLInt(ohneStempel, {fJahr, 0, neu.Zeitstempel}), 0);
  const int gestempelt = Gestempelt();
  ASSERT_GT(gestempelt, 0);

  const int export_ = FibuExportMarkieren(*andere, neu.Zeitstempel, neu.Beschreibung);
  ASSERT_GT(export_, 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE FibuExportID = ?"), {export_}), einsaetze);

  // the repeat selects that export's engagements, under its stored name and time, and stamps nothing
  ExecSQLCommand(QStringLiteral("UPDATE FibuExport SET Beschreibung = 'gespeichert' WHERE FibuExportID = ?"),
                 {export_});
  TFibuExportBuHAuswahl wiederholen;
  wiederholen.Neu = false;
  wiederholen.FibuExportID = export_;
  const TFibuExportBuH wieder = CreateFibuExportBuHTempTable(*andere, wiederholen);
  EXPECT_EQ(wieder.Zeilen, neu.Zeilen);
  EXPECT_EQ(wieder.Beschreibung, QStringLiteral("gespeichert"));
  EXPECT_EQ(wieder.Zeitstempel, neu.Zeitstempel);
  EXPECT_EQ(Gestempelt(), gestempelt);
  EXPECT_EQ(ExecSQLInt(ohneStempel, {fJahr, export_, neu.Zeitstempel}), 0);
  // and a new one finds nothing left
  EXPECT_EQ(CreateFibuExportBuHTempTable(*andere, JahrAuswahl()).Zeilen, 0);

  // without an export, or with one that is gone, nothing is built
  FibuExportZuruecksetzen(*andere, export_);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE FibuExportID = ?"), {export_}), 0);
  for (const int gewaehlt : {0, export_}) {
    SCOPED_TRACE(gewaehlt);
    wiederholen.FibuExportID = gewaehlt;
    EXPECT_EQ(CreateFibuExportBuHTempTable(*andere, wiederholen).Zeilen, 0);
    EXPECT_EQ(TabellenZeilen(*andere), -1);
  }
  // the reset keeps the stamps
  EXPECT_EQ(Gestempelt(), gestempelt);
}

TEST_F(TFibuExportBuHTempTableTest, AChoiceThatCannotBeBuiltIsRefusedBeforeAnythingChanges)
{
  const QString zahlen =
      QStringLiteral("Bitte geben Sie für die Rechnungsnummern von, bis und das Jahr ganze Zahlen ein.");
  const struct
  {
    const char* Wie;
    std::function<void(TFibuExportBuHAuswahl&)> Aendern;
    QString Meldung;
  } faelle[] = {
      {"no first number", [](TFibuExportBuHAuswahl& a) { a.RechnungsnummerVon = -1; }, zahlen},
      {"no last number", [](TFibuExportBuHAuswahl& a) { a.RechnungsnummerBis = -1; }, zahlen},
      {"no year", [](TFibuExportBuHAuswahl& a) { a.Jahr = -1; }, zahlen},
      {"mode 0", [](TFibuExportBuHAuswahl& a) { a.Modus = 0; },
       QStringLiteral("Unbekannte Auswahl für den Fibu-Export: 0")},
      {"mode 5", [](TFibuExportBuHAuswahl& a) { a.Modus = 5; },
       QStringLiteral("Unbekannte Auswahl für den Fibu-Export: 5")},
  };
  const int gebaut = CreateFibuExportBuHTempTable(Session(), JahrAuswahl()).Zeilen;
  ASSERT_GT(gebaut, 0);
  ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Exportstempel = NULL"));
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Wie);
    TFibuExportBuHAuswahl auswahl = JahrAuswahl();
    fall.Aendern(auswahl);
    ExpectThrowsWithMessage<ENoxError>([&] { CreateFibuExportBuHTempTable(Session(), auswahl); },
                                       testing::Eq(fall.Meldung.toStdString()));
    // the last good table stands and no line is stamped
    EXPECT_EQ(TabellenZeilen(Session()), gebaut);
    EXPECT_EQ(Gestempelt(), 0);
  }
  // a repeat takes no invoice numbers: the same numbers are no fault there
  TFibuExportBuHAuswahl wiederholen = JahrAuswahl();
  wiederholen.Neu = false;
  wiederholen.Jahr = -1;
  EXPECT_EQ(CreateFibuExportBuHTempTable(Session(), wiederholen).Zeilen, 0);
}

// Over every document year of the demo: each invoice document of an exported engagement is one row
// with its own number, and each row adds up to its gross, by rate with the VAT-free items and as net
// plus VAT.
TEST_F(TFibuExportBuHTempTableTest, EveryRowOfTheDemosExportAddsUpAndEveryDocumentIsARowOfItsOwn)
{
  QList<int> jahre;
  QSqlQuery jahr = Session().Run(
      QStringLiteral("SELECT DISTINCT EXTRACT(year FROM Belegdatum)::integer FROM qryEinsatz WHERE FibuExportID = 0 "
                     "AND TBStatusNeu > 1 AND Belegdatum IS NOT NULL ORDER BY 1"));
  while (jahr.next())
    jahre << jahr.value(0).toInt();
  jahr.finish();
  ASSERT_FALSE(jahre.isEmpty());
  int zeilen = 0;
  int belege = 0;
  for (const int j : jahre) {
    SCOPED_TRACE(j);
    TFibuExportBuHAuswahl auswahl = JahrAuswahl();
    auswahl.Jahr = j;
    zeilen += CreateFibuExportBuHTempTable(Session(), auswahl).Zeilen;
    QSqlQuery falsch = Session().Run(QStringLiteral(
        "SELECT ReAnzeige::text || ' ' || Belegart::text || ': ' || RechnungsbetragBrutto::text || ' / ' "
        "|| (MwSt7Netto + MwSt7 + MwSt19Netto + MwSt19 + MwSt20Netto + MwSt20 + MwStSonstigeNetto + MwStSonstige "
        "+ Steuerfrei)::text || ' / ' || (RechnungsbetragNetto + MwSt7 + MwSt19 + MwSt20 + MwStSonstige)::text "
        "FROM tmp_FibuExportBuH WHERE RechnungsbetragBrutto <> MwSt7Netto + MwSt7 + MwSt19Netto + MwSt19 "
        "+ MwSt20Netto + MwSt20 + MwStSonstigeNetto + MwStSonstige + Steuerfrei OR RechnungsbetragBrutto <> "
        "RechnungsbetragNetto + MwSt7 + MwSt19 + MwSt20 + MwStSonstige"));
    QStringList fehler;
    while (falsch.next())
      fehler << falsch.value(0).toString();
    EXPECT_TRUE(fehler.isEmpty()) << fehler.join(u'\n').toStdString();
    // every invoice document of the exported engagements, once, under its own number
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck d WHERE d.Art IN (8, 9, 11) AND d.EinsatzID IN "
                                        "(SELECT EinsatzID FROM tmp_FibuExportBuH)")),
              ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH t JOIN TBDruck d ON d.TBDruckID = "
                                        "t.TBDruckID AND d.Rechnungsnummer IS NOT DISTINCT FROM t.Rechnungsnummer")));
    belege += ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH WHERE TBDruckID > 0"));
  }
  EXPECT_GT(zeilen, 0);
  EXPECT_GT(belege, 0);
}

} // namespace
