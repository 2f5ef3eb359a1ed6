// The report engine on one-page invoices: 250 invoices a repetition, each its own PDF, through the
// engine (template read once, data prepared beforehand; each invoice laid out twice and drawn)
// against a baseline that writes the same texts at the same places with QPdfWriter directly (at most
// twice). One iteration is one invoice, so the time shown is the time per invoice; with 250 a
// repetition instead of 1,000 the ratio (1.0 to 1.2 on a loaded machine) stays far inside its goal.

#include "BenchDatabase.h"

#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <iterator>

namespace {

constexpr int kInvoices = 250;
// Six rows keep an invoice on one page: they end at 20 + 95 + 6 * 5 = 145 mm, the totals band at
// 165 mm, and the footer starts at 271 mm. The baseline draws just one page and writes its page
// number as fixed text, so more rows must still fit above the footer.
constexpr int kPositions = 6;

// A text of the invoice: where it stands (mm, inside the margins, relative to its band) and what
// the template says; the baseline writes the same values at the same places.
struct TFeld
{
  double Left, Top, Width, Height;
  bool Bold;
  bool Right;
  // Only the template uses this as an expression; the baseline gets its finished texts by
  // position, apart from the first footer text. Read as UTF-8.
  const char* Expression;
};

constexpr double kMargin = 20.0;
// Taller than its fields, which end at 80 mm; the rest is the gap above the first row.
constexpr double kHeaderHeight = 95.0;
constexpr double kRowHeight = 5.0;

// The order counts: the baseline passes its texts in the same order, so a field added, removed or
// moved here needs the same change in InvoicesWithQPdfWriterDirectly. The same holds for the three
// tables below.
const TFeld kKopf[] = {
    {0, 0, 120, 8, true, false, "[Rechnung.\"Firma\"]"},
    {0, 8, 120, 5, false, false, "[Rechnung.\"FirmaAdresse\"]"},
    {0, 30, 90, 5, false, false, "[Rechnung.\"Empfaenger\"]"},
    {0, 35, 90, 5, false, false, "[Rechnung.\"Strasse\"]"},
    {0, 40, 90, 5, false, false, "[Rechnung.\"Ort\"]"},
    {110, 30, 60, 5, false, true, "Rechnung Nr. [Rechnung.\"Nr\"]"},
    {110, 35, 60, 5, false, true, "Datum: [FormatDateTime('dd.mm.yyyy', Rechnung.\"Datum\")]"},
    {0, 60, 170, 7, true, false, "Rechnung für [Rechnung.\"Film\"]"},
    {0, 75, 100, 5, true, false, "Position"},
    {130, 75, 40, 5, true, true, "Betrag"},
};
const TFeld kZeile[] = {
    {0, 0, 120, 5, false, false, "[Position.\"Text\"]"},
    {130, 0, 40, 5, false, true, "[FormatFloat('#,##0.00 €', Position.\"Betrag\")]"},
};
// The factors 0.19 and 1.19 stand again in the baseline's totals and have to change together.
const TFeld kSumme[] = {
    {80, 2, 50, 5, false, false, "Nettobetrag"},
    {130, 2, 40, 5, false, true, "[FormatFloat('#,##0.00 €', SUM(Position.\"Betrag\"))]"},
    {80, 7, 50, 5, false, false, "zzgl. 19 % MwSt."},
    {130, 7, 40, 5, false, true, "[FormatFloat('#,##0.00 €', SUM(Position.\"Betrag\") * 0.19)]"},
    {80, 12, 50, 5, true, false, "Rechnungsbetrag"},
    {130, 12, 40, 5, true, true, "[FormatFloat('#,##0.00 €', SUM(Position.\"Betrag\") * 1.19)]"},
};
// The baseline prints the first expression as it stands, so it must stay plain text without a
// bracketed field.
const TFeld kFuss[] = {
    {0, 0, 120, 4, false, false, "Bank: Sparkasse Musterstadt, IBAN DE02 1005 0000 0123 4567 89"},
    {130, 0, 40, 4, false, true, "Seite [Page] von [TotalPages]"},
};

QString Objects(const TFeld* felder, size_t count)
{
  QString xml;
  for (size_t i = 0; i < count; ++i) {
    const TFeld& f = felder[i];
    // The expression goes in last, so a percent sign in it can't be taken for a placeholder by a
    // later arg. It is escaped because the field names carry double quotes and the text ends up
    // inside XML.
    xml += QStringLiteral("<Text left=\"%1\" top=\"%2\" width=\"%3\" height=\"%4\"%5%6>%7</Text>")
               .arg(f.Left)
               .arg(f.Top)
               .arg(f.Width)
               .arg(f.Height)
               .arg(f.Bold ? QStringLiteral(" bold=\"true\"") : QString())
               .arg(f.Right ? QStringLiteral(" align=\"right\"") : QString())
               .arg(QString::fromUtf8(f.Expression).toHtmlEscaped());
  }
  return xml;
}

template <size_t N>
QString Objects(const TFeld (&felder)[N])
{
  // The count comes from the array's type, so a table can grow without a number to adjust.
  return Objects(felder, N);
}

QByteArray InvoiceTemplate()
{
  // Each arg call works on its own fragment before the fields are joined on; run over the whole
  // text it would also search the fields' texts for placeholders. The single margin value fills
  // all four sides.
  return (QStringLiteral(
              "<Report name=\"Rechnung\"><Page size=\"A4\" left=\"%1\" top=\"%1\" right=\"%1\" bottom=\"%1\"/>")
              .arg(kMargin)
          + QStringLiteral("<Band type=\"MasterData\" dataset=\"Rechnung\" height=\"%1\">").arg(kHeaderHeight)
          + Objects(kKopf) + QStringLiteral("</Band>")
          + QStringLiteral("<Band type=\"DetailData\" dataset=\"Position\" height=\"%1\">").arg(kRowHeight)
          + Objects(kZeile) + QStringLiteral("</Band><Band type=\"DetailFooter\" height=\"20\">") + Objects(kSumme)
          + QStringLiteral("</Band><Band type=\"PageFooter\" height=\"6\">") + Objects(kFuss)
          + QStringLiteral("</Band></Report>"))
      .toUtf8();
}

struct TInvoice
{
  // The column names are the ones the expressions in kKopf ask for, and AppendRow in Invoices()
  // gives its values in this order.
  TReportTable Kopf{{QStringLiteral("Nr"), QStringLiteral("Datum"), QStringLiteral("Firma"),
                     QStringLiteral("FirmaAdresse"), QStringLiteral("Empfaenger"), QStringLiteral("Strasse"),
                     QStringLiteral("Ort"), QStringLiteral("Film")}};
  TReportTable Positionen{{QStringLiteral("Text"), QStringLiteral("Betrag")}};
};

// The data of all invoices, fetched before measuring.
const std::vector<TInvoice>& Invoices()
{
  // Built once and shared by both cases, so they write the same values. The vector is not changed
  // afterwards, so pointers to its tables stay valid for the reports.
  static const std::vector<TInvoice> invoices = [] {
    std::vector<TInvoice> all(kInvoices);
    for (int i = 0; i < kInvoices; ++i) {
      all[i].Kopf.AppendRow(
          {20260000 + i, QDate(2026, 1, 1).addDays(i % 365), QStringLiteral("Brasko Filmverleih GmbH"),
           QStringLiteral("Filmstraße 1 · 50667 Köln"), QStringLiteral("Kino %1 Betriebs-GmbH").arg(i),
           QStringLiteral("Hauptstraße %1").arg(i % 200 + 1), QStringLiteral("%1 Musterstadt").arg(10000 + i),
           QStringLiteral("Film Nummer %1").arg(i % 50)});
      // The amount is text with a decimal point, made of whole euros from 100 to 999 and two
      // digits of cents. For i = 3 and p = 2 that is 100 + 47 and 5, hence "147.05"; without the
      // padding it would read 147.5.
      for (int p = 0; p < kPositions; ++p)
        all[i].Positionen.AppendRow(
            {QStringLiteral("Filmmiete Woche %1, %2 Besucher").arg(p + 1).arg(100 + i % 300 + p),
             QStringLiteral("%1.%2").arg(100 + (i * 7 + p * 13) % 900).arg((i + p) % 100, 2, 10, QLatin1Char('0'))});
    }
    return all;
  }();
  return invoices;
}

void InvoicesThroughTheEngine(benchmark::State& state)
{
  // Parsed outside the loop, so the time per invoice holds the layout and the export but not the
  // reading of the template.
  const TReportTemplate parsed = TReportTemplate::Parse(InvoiceTemplate());
  QTemporaryDir dir;
  int i = 0;
  for (auto _ : state) {
    const TInvoice& invoice = Invoices()[static_cast<size_t>(i % kInvoices)];
    TReport report(parsed);
    // The dataset names must match those in the template's bands and expressions. The tables are
    // passed by address and live in the static vector, longer than the report.
    report.AddDataset(QStringLiteral("Rechnung"), &invoice.Kopf);
    report.AddDataset(QStringLiteral("Position"), &invoice.Positionen);
    report.ExportPdf(dir.filePath(QStringLiteral("rechnung%1.pdf").arg(i % kInvoices)));
    ++i;
  }
}

// The baseline: the invoice's texts written where the engine puts them, formatted by hand.
void DrawFields(QPainter& painter, const TFeld* felder, size_t count, double top, const QStringList& texts)
{
  QFont plain(ReportFontFamily(QStringLiteral("Arial")));
  plain.setPointSizeF(10);
  QFont bold = plain;
  bold.setBold(true);
  for (size_t k = 0; k < count; ++k) {
    const TFeld& f = felder[k];
    painter.setFont(f.Bold ? bold : plain);
    // Left is measured from the margin, while top already is a position on the page. The inset
    // comes off both sides, hence twice off the width: a field at 130 mm, 40 mm wide, runs from
    // 150 to 190 mm less the inset at each end.
    const QRectF rect((kMargin + f.Left) * kUnitsPerMm + kTextInset, (top + f.Top) * kUnitsPerMm,
                      f.Width * kUnitsPerMm - 2 * kTextInset, f.Height * kUnitsPerMm);
    painter.drawText(rect, (f.Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap,
                     texts[static_cast<int>(k)]);
  }
}

QString Euro(double value)
{
  // The German locale is named here so that the result doesn't depend on the default one: 1234.5
  // becomes "1.234,50 €", as the template's format is meant to show it.
  return QLocale(QLocale::German).toString(value, 'f', 2) + QStringLiteral(" €");
}

void InvoicesWithQPdfWriterDirectly(benchmark::State& state)
{
  QTemporaryDir dir;
  int i = 0;
  for (auto _ : state) {
    const TInvoice& invoice = Invoices()[static_cast<size_t>(i % kInvoices)];
    const TReportTable& k = invoice.Kopf;
    // Reads a field of the only header row as text. The date is fetched separately below, because
    // it needs its own format.
    auto v = [&](const char* field) { return k.Value(0, QString::fromUtf8(field)).toString(); };
    QPdfWriter writer(dir.filePath(QStringLiteral("direkt%1.pdf").arg(i % kInvoices)));
    // With this resolution one painter unit is one layout unit, so the millimetre factors in
    // DrawFields hold. It is set, like the page size and margins, before the painter starts the
    // first page.
    writer.setResolution(static_cast<int>(kUnitsPerInch));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // No margins here, because DrawFields and the band positions add kMargin themselves; otherwise
    // it would count twice.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    DrawFields(painter, kKopf, std::size(kKopf), kMargin,
               {v("Firma"), v("FirmaAdresse"), v("Empfaenger"), v("Strasse"), v("Ort"),
                QStringLiteral("Rechnung Nr. ") + v("Nr"),
                QStringLiteral("Datum: ")
                    + k.Value(0, QStringLiteral("Datum")).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                QStringLiteral("Rechnung für ") + v("Film"), QStringLiteral("Position"), QStringLiteral("Betrag")});
    double top = kMargin + kHeaderHeight;
    double sum = 0;
    for (int p = 0; p < invoice.Positionen.RowCount(); ++p) {
      const double betrag = invoice.Positionen.Value(p, QStringLiteral("Betrag")).toDouble();
      sum += betrag;
      DrawFields(painter, kZeile, std::size(kZeile), top,
                 {invoice.Positionen.Value(p, QStringLiteral("Text")).toString(), Euro(betrag)});
      // Moves down one band per row, from 115 mm to 145 mm after six rows, which is where the
      // totals then start.
      top += kRowHeight;
    }
    DrawFields(painter, kSumme, std::size(kSumme), top,
               {QStringLiteral("Nettobetrag"), Euro(sum), QStringLiteral("zzgl. 19 % MwSt."), Euro(sum * 0.19),
                QStringLiteral("Rechnungsbetrag"), Euro(sum * 1.19)});
    // The page footer hangs from the bottom: A4's 297 mm less the margin and the band's height of
    // 6 mm, the height given in InvoiceTemplate().
    DrawFields(painter, kFuss, std::size(kFuss), 297 - kMargin - 6,
               {QString::fromUtf8(kFuss[0].Expression), QStringLiteral("Seite 1 von 1")});
    painter.end();
    ++i;
  }
}

} // namespace

// The fixed iteration count makes each repetition write every invoice exactly once, and both cases
// do the same work.
BENCHMARK(InvoicesWithQPdfWriterDirectly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kInvoices)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(InvoicesThroughTheEngine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kInvoices)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // The cases are named by their function names as text, the measured one first and its baseline
  // second; renaming a function means changing it here too.
  return RunWidgetBenchmarks(argc, argv, {{"InvoicesThroughTheEngine", "InvoicesWithQPdfWriterDirectly", 2.0}},
                             TBenchSessionKind::OwnConnection);
}
