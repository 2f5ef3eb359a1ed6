// The invoices of the demo as the program makes them: every invoice number is given once in its year
// and the numbers of a year run from 1 without a gap, so that the next number the program proposes
// follows on and collides with none; every stored invoice document is one the print run renders,
// with its fonts embedded, and states its number, its amount and the basis of its film rent (film,
// play dates, cinema, admissions, takings, rate) as the demo's rows hold them.

#include "platform/report/PdfProbe.h"
#include "support/TestDatabase.h"

#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

class TDemoRechnungen : public TDatabaseTest
{
protected:
  QStringList Zeilen(const QString& sql)
  {
    QStringList zeilen;
    QSqlQuery query = Session().Run(sql);
    while (query.next()) {
      QStringList felder;
      for (int i = 0; i < query.record().count(); ++i)
        felder << query.value(i).toString();
      zeilen << felder.join(QLatin1Char(' '));
    }
    return zeilen;
  }
};

TEST_F(TDemoRechnungen, EveryInvoiceNumberIsGivenOnceAndEachYearRunsOnWithoutAGap)
{
  // per year: documents, distinct numbers, the highest and the program's proposal for the next one
  const QStringList jahre = Zeilen(QStringLiteral(
      "SELECT j.Jahr, j.Belege, j.Nummern, j.Hoechste, fnNextRechnungsnummer(make_date(j.Jahr, 12, 31), NULL) "
      "FROM (SELECT extract(year FROM Belegdatum)::integer AS Jahr, count(*) AS Belege, "
      "count(DISTINCT Rechnungsnummer) AS Nummern, max(Rechnungsnummer) AS Hoechste FROM TBDruck "
      "WHERE Art IN (8, 9, 11) AND Rechnungsnummer > 0 GROUP BY 1) j ORDER BY j.Jahr"));
  ASSERT_GE(jahre.size(), 3) << "the demo has invoices of three years";
  for (const QString& jahr : jahre) {
    const QStringList w = jahr.split(QLatin1Char(' '));
    SCOPED_TRACE(w[0].toStdString());
    EXPECT_EQ(w[1], w[2]) << "an invoice number given twice";
    EXPECT_EQ(w[2], w[3]) << "a gap in the numbers";
    EXPECT_EQ(w[4].toInt(), w[3].toInt() + 1) << "the next number does not follow on";
  }
  // the program's own check of this year's numbers finds none given twice
  EXPECT_GT(Zeilen(QStringLiteral("SELECT Rechnungsnummer FROM qryRechnungsnummernPruefung")).size(), 0);
  EXPECT_EQ(Zeilen(QStringLiteral("SELECT VKurzname, Rechnungsnummer, TBAnzeige FROM qryRechnungsnummernPruefung "
                                  "WHERE Befund = 'doppelt' ORDER BY 1, 2, 3")),
            QStringList());
}

// The document as the cinema's operator reads it, German or, abroad, English: labels and numbers
// in the document's language.
struct TSprache
{
  QString Nummer, Gutschriftnummer, Betrag, Besucher, Kasse, Satz, Film, Spielzeit, Kino;
  bool Deutsch = true;
};
const TSprache kDeutsch{QStringLiteral("Rechnungs-Nr."),
                        QStringLiteral("Gutschrift-Nr."),
                        QStringLiteral("Rechnungsbetrag"),
                        QStringLiteral("Besucher"),
                        QStringLiteral("Kasse (brutto)"),
                        QStringLiteral("Leihmiete"),
                        QStringLiteral("Film"),
                        QStringLiteral("Spielzeit"),
                        QStringLiteral("Kino"),
                        true};
const TSprache kEnglisch{QStringLiteral("Invoice no."),
                         QStringLiteral("Credit note no."),
                         QStringLiteral("Total amount"),
                         QStringLiteral("Admissions"),
                         QStringLiteral("Box office (gross)"),
                         QStringLiteral("Rental rate"),
                         QStringLiteral("Film"),
                         QStringLiteral("Play dates"),
                         QStringLiteral("Cinema"),
                         false};

TEST_F(TDemoRechnungen, EveryStoredInvoiceIsARenderedDocumentWithItsNumberAmountAndBasis)
{
  // the stored documents with what their rows hold: the amount is the sum of the invoice's lines
  // (negated on a cancellation invoice), amounts in both forms ("1.234,56", "1,234.56")
  const QString betrag = QStringLiteral("to_char(%1, 'FM999,999,990.00')");
  QSqlQuery belege = Session().Run(
      QStringLiteral("SELECT d.TBDruckID, d.Art, d.DokumentPDF, fnRechnungsbelegAnzeige(d.TBDruckID), "
                     "extract(year FROM d.Belegdatum)::integer, ")
      + betrag.arg(QStringLiteral("CASE WHEN d.Art = 11 THEN -1 ELSE 1 END * (SELECT sum(p.BruttoBetrag) "
                                  "FROM qryRechnungsposition p WHERE p.EinsatzID = d.EinsatzID)"))
      + QStringLiteral(", e.Titel, to_char(e.TerminVon, 'DD.MM.YYYY') || ' – ' || to_char(e.TerminBis, 'DD.MM.YYYY'), "
                       "e.Theater, e.Besucher, ")
      + betrag.arg(QStringLiteral("e.Kasse"))
      + QStringLiteral(", round(e.LMSatz * 100)::integer FROM TBDruck d JOIN qryEinsatz e ON e.EinsatzID = d.EinsatzID "
                       "WHERE d.Art IN (8, 9, 11) AND d.DokumentPDF IS NOT NULL ORDER BY d.TBDruckID"));
  QTemporaryDir ordner;
  QSet<int> jahre;
  QSet<int> arten;
  const auto deutsch = [](QString zahl) {
    return zahl.replace(QLatin1Char(','), QLatin1Char('#'))
        .replace(QLatin1Char('.'), QLatin1Char(','))
        .replace(QLatin1Char('#'), QLatin1Char('.'));
  };
  while (belege.next()) {
    const int id = belege.value(0).toInt();
    SCOPED_TRACE(QStringLiteral("Druckjob %1, %2").arg(id).arg(belege.value(3).toString()).toStdString());
    jahre << belege.value(4).toInt();
    arten << belege.value(1).toInt();
    const QString pdf = ordner.filePath(QStringLiteral("%1.pdf").arg(id));
    {
      QFile datei(pdf);
      ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
      datei.write(belege.value(2).toByteArray());
    }
    // every font embedded: the first yes/no column of each font line
    const QStringList fonts =
        RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fonts.isEmpty());
    static const QRegularExpression eingebettet(
        QStringLiteral("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    for (const QString& font : fonts)
      EXPECT_TRUE(eingebettet.match(font).hasMatch()) << font.toStdString();

    const QString text = PdfText(pdf).simplified();
    const TSprache& s = text.contains(kEnglisch.Satz) ? kEnglisch : kDeutsch;
    const auto zahl = [&](int spalte) {
      const QString wert = belege.value(spalte).toString();
      return s.Deutsch ? deutsch(wert) : wert;
    };
    const QString& nummer = belege.value(1).toInt() == 11 ? s.Gutschriftnummer : s.Nummer;
    const QStringList erwartet{nummer + QLatin1Char(' ') + belege.value(3).toString() + QLatin1Char(' '),
                               s.Betrag + QLatin1Char(' ') + zahl(5) + QStringLiteral(" €"),
                               s.Film + QLatin1Char(' ') + belege.value(6).toString(),
                               s.Spielzeit + QLatin1Char(' ') + belege.value(7).toString(),
                               s.Kino + QLatin1Char(' ') + belege.value(8).toString(),
                               s.Besucher + QLatin1Char(' ') + belege.value(9).toString(),
                               s.Kasse + QLatin1Char(' ') + zahl(10) + QStringLiteral(" €")};
    for (const QString& e : erwartet)
      EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
    // pdftotext may read the narrow gap before the percent sign as none
    const QString satz = s.Satz + QLatin1Char(' ') + belege.value(11).toString();
    EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(satz) + QStringLiteral(" ?%"))))
        << "fehlt: " << satz.toStdString() << "\n"
        << text.toStdString();
  }
  // the register's printed invoices of three years, a cancellation invoice among them
  EXPECT_GE(jahre.size(), 3);
  EXPECT_TRUE(arten.contains(8) && arten.contains(11));
}

} // namespace
