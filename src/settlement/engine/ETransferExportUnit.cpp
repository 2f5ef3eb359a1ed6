/*
 * Turns a selection of engagements into the XML booking file for the cinema side, plus a short
 * text list of what it holds. CreateETransfer runs the statement of ETransferSelect, walks the
 * sorted rows and folds consecutive weeks of one booking into one TERM element. Term writes the
 * group's first row, Woche adds one SW per row, and GehoertDazu decides where a group ends. The
 * grouping sees neighbouring rows only and therefore depends on the ORDER BY of the select. The
 * tree is built completely in memory before the target file is touched.
 */
#include "settlement/engine/ETransferExportUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/XML.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QBuffer>
#include <QtCore/QSaveFile>

#include <vector>

namespace {

// The columns of ETransferSelect, in its order.
enum TSpalte {
  // Each value is the index into a result row, counted from 0. A column added to or moved in the
  // select must get the same place here, otherwise every later value is read from the wrong column
  // without an error.
  cTBAnzeige,
  cTBNr,
  cTBWoche,
  cTBJahr,
  cNotiz,
  cBetreiberFFANr,
  cOrtAnzeige,
  cTheaterFFANr,
  cHausFFANr,
  cFilmNr,
  cFirmaStNr,
  cFirmaUStNr,
  cVerleihStNr,
  cVerleihUStNr,
  cImNamenUndAufRechnung,
  cTheater,
  cHaus,
  cOrt,
  cVerleihFFANr,
  cFirmaFFANr,
  cRentrakTitleNr,
  cRentrakReleaseNr,
  cTitel,
  cKurztitel,
  cOriginaltitel,
  cFSKText,
  cFBW,
  cBildformat,
  cTonformat,
  cLaenge,
  cTerminVon,
  cTerminBis,
  cTerminAnzeigeKurz,
  cLMSatz,
  cSpio,
  cReklame,
  cFracht,
  cLMGarantie,
  cLMMwStSatz,
  // 4 when the engagement has a cancellation date, otherwise 1.
  cArt,
};

// The cinema side reads eight-bit text; values in plain ASCII (nearly all) need no conversion.
QByteArray Ansi(const QString& text)
{
  // One character outside ASCII is enough to send the whole text through the Windows-1252
  // conversion.
  for (const QChar c : text)
    if (c.unicode() >= 0x80)
      return TFilterStream::ToWindows1252(text);
  return text.toLatin1();
}

// Typed access to one row. A NULL from the outer joins reads as 0 in Zahl and as empty text in
// Text, which the checks in Term rely on to leave elements out.
class TZeile
{
public:
  explicit TZeile(const QVariantList& values) : fValues(values) {}
  QString Text(int column) const { return fValues.at(column).toString(); }
  int Zahl(int column) const { return fValues.at(column).toInt(); }
  TnoxDezimal Dezimal(int column) const { return TnoxDezimal::FromVariant(fValues.at(column)); }
  bool Positiv(int column) const { return Dezimal(column).Wert > 0; }
  QByteArray Datum(int column) const
  {
    // A missing date gives an empty value, not an error.
    return fValues.at(column).toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
  }
  bool Storniert() const { return Zahl(cArt) == 4; }
  QByteArray Status() const
  {
    // Cancellation comes before the week: a cancelled first week is "C", not "N".
    if (Storniert())
      return "C";
    return Zahl(cTBWoche) == 1 ? "N" : "P";
  }

private:
  // Only a reference, so the row must outlive this object; CreateETransfer keeps all rows
  // unchanged while it groups them.
  const QVariantList& fValues;
};

// The customers whose cinemas take the release number of the version as their film number.
bool MitFassungsnummer(int kunde)
{
  return kunde == kKundeRheinfilm || kunde == kKundeMainfilm || kunde == kKundeSpreefilm;
}

void Kind(TXMLObject* parent, const char* name, const QString& value)
{
  parent->ChildAdd(name, Ansi(value));
}

// For values that are already bytes (numbers, dates, fixed codes); they go out without the
// conversion of the QString overload.
void Kind(TXMLObject* parent, const char* name, const QByteArray& value)
{
  parent->ChildAdd(name, value);
}

// The SW of one week, from that week's row.
void Woche(TXMLObject* term, const TZeile& z)
{
  TXMLObject* sw = term->ChildAdd("SW", {});
  Kind(sw, "WO", QByteArray::number(z.Zahl(cTBWoche)));
  Kind(sw, "WST", z.Datum(cTerminVon));
  Kind(sw, "WEND", z.Datum(cTerminBis));
  // Without a positive rate the week carries no WLM at all, rather than a zero.
  if (z.Positiv(cLMSatz))
    Kind(sw, "WLM", FormatFloatETransfer(z.Dezimal(cLMSatz)));
  Kind(sw, "WSTAT", z.Status());
  Kind(sw, "WTB", z.Text(cTBAnzeige));
}

// The nodes CreateETransfer comes back to while the group grows: the parent for further weeks, the
// end date and the running time. LZ stays null for a cancelled booking, so test it before use.
struct TTerm
{
  TXMLObject* Element = nullptr;
  TXMLObject* EDT = nullptr;
  TXMLObject* LZ = nullptr;
};

// The TERM of the group's first row up to its STATUS.
TTerm Term(TXMLObject* root, const TZeile& z, int kunde)
{
  TXMLObject* term = root->ChildAdd("TERM", {});
  Kind(term, "TB", z.Text(cTBAnzeige));
  if (z.Zahl(cBetreiberFFANr) > 0)
    Kind(term, "INH", QByteArray::number(z.Zahl(cBetreiberFFANr)));
  // Four digits for the cinema and two for the screen, padded with zeros: 123 and 4 give "012304".
  // The widths are minimums, a longer number is not cut.
  Kind(term, "FNO",
       QStringLiteral("%1%2")
           .arg(z.Zahl(cTheaterFFANr), 4, 10, QLatin1Char('0'))
           .arg(z.Zahl(cHausFFANr), 2, 10, QLatin1Char('0')));
  Kind(term, "PIC", QByteArray::number(z.Zahl(cFilmNr)));
  // customer 17 invoices in the company's name unless the distributor invoices itself
  const bool firma = kunde == kKundeMainfilm && z.Zahl(cImNamenUndAufRechnung) == 0;
  const QString stNr = z.Text(firma ? cFirmaStNr : cVerleihStNr);
  if (!stNr.trimmed().isEmpty())
    Kind(term, "STNOV", stNr);
  const QString ustNr = z.Text(firma ? cFirmaUStNr : cVerleihUStNr);
  if (!ustNr.trimmed().isEmpty())
    Kind(term, "UIDV", ustNr);
  Kind(term, "NAME", z.Text(cTheater) + QLatin1Char('/') + z.Text(cHaus));
  Kind(term, "ORT", z.Text(cOrt));
  if (kunde == kKundeElbufer)
    Kind(term, "VLC", QByteArray("9"));
  else
    Kind(term, "VLC", QByteArray::number(z.Zahl(kunde == kKundeRheinfilm ? cVerleihFFANr : cFirmaFFANr)));
  const bool fassung = MitFassungsnummer(kunde);
  const QString rtrn = z.Text(cRentrakReleaseNr);
  const QString rttn = z.Text(cRentrakTitleNr);
  // The release number counts only when it is 1 or more; otherwise even these customers get the
  // title number.
  Kind(term, "EDI", fassung && z.Zahl(cRentrakReleaseNr) >= 1 ? rtrn : rttn);
  // Both branches write the same two elements, only in a different order.
  if (fassung) {
    Kind(term, "RTRN", rtrn);
    Kind(term, "RTTN", rttn);
  } else {
    Kind(term, "RTTN", rttn);
    Kind(term, "RTRN", rtrn);
  }
  Kind(term, "TIT", z.Text(cTitel));
  const QString originaltitel = z.Text(cOriginaltitel);
  if (!originaltitel.trimmed().isEmpty())
    Kind(term, "OTIT", originaltitel);
  Kind(term, "FSK", z.Text(cFSKText));
  if (const QString fbw = z.Text(cFBW).trimmed(); !fbw.isEmpty())
    Kind(term, "FBW", fbw);
  const QString bildformat = z.Text(cBildformat);
  // The first match wins, so a text holding both "BW" and "CS" gives "BW"; with none of the three
  // there is no PICF.
  if (bildformat.contains(QLatin1Char('N')))
    Kind(term, "PICF", QByteArray("N"));
  else if (bildformat.contains(QLatin1String("BW")))
    Kind(term, "PICF", QByteArray("BW"));
  else if (bildformat.contains(QLatin1String("CS")))
    Kind(term, "PICF", QByteArray("CS"));
  if (const QString tonformat = z.Text(cTonformat).trimmed(); !tonformat.isEmpty())
    Kind(term, "SFOR", tonformat);
  if (z.Zahl(cLaenge) > 0)
    Kind(term, "LEN", QByteArray::number(z.Zahl(cLaenge)));
  Kind(term, "STD", z.Datum(cTerminVon));
  TTerm result;
  result.Element = term;
  // Created here to keep its place among the elements; the value is that of the first week until
  // later weeks replace it.
  result.EDT = term->ChildAdd("EDT", z.Datum(cTerminBis));
  if (!z.Storniert())
    result.LZ = term->ChildAdd("LZ", "7");
  // Also decides below how a guarantee is named: GAR beside a rental rate, FIX when there is none.
  const bool miete = z.Positiv(cLMSatz);
  if (miete)
    Kind(term, "LMP", FormatFloatETransfer(z.Dezimal(cLMSatz)));
  const std::pair<TSpalte, const char*> kosten[] = {{cSpio, "SPIO"}, {cReklame, "RKL"}, {cFracht, "FRC"}};
  for (const auto& [spalte, name] : kosten)
    if (z.Positiv(spalte))
      Kind(term, name, FormatFloatETransfer(z.Dezimal(spalte)));
  if (z.Positiv(cLMGarantie))
    Kind(term, miete ? "GAR" : "FIX", FormatFloatETransfer(z.Dezimal(cLMGarantie)));
  // Written even when the rate is zero, unlike the amounts above.
  Kind(term, "MWSTP", FormatFloatETransfer(z.Dezimal(cLMMwStSatz)));
  if (const QString notiz = z.Text(cNotiz).trimmed(); !notiz.isEmpty())
    Kind(term, "COMM", notiz);
  Kind(term, "STATUS", z.Status());
  Woche(term, z);
  return result;
}

// A row joins the group of the booking before it when it is the next week of the same booking at
// the same screen and brings neither a guarantee nor a note of its own.
bool GehoertDazu(const TZeile& erste, const TZeile& z)
{
  // The comparison is with the group's first row, not with the row before.
  for (int spalte : {cVerleihFFANr, cFilmNr, cTBNr, cTBJahr, cHausFFANr})
    if (z.Zahl(spalte) != erste.Zahl(spalte))
      return false;
  // Guarantee and note exist only in TERM, not in SW, so a row with its own would lose them inside
  // a group and has to open a new TERM.
  return z.Dezimal(cLMGarantie).Wert == 0 && z.Text(cNotiz).trimmed().isEmpty();
}

} // namespace

// Gives the amount in hundredths without a separator: 12.5 becomes "12.50" and then "1250". Values
// below one keep their leading zero, 0.07 gives "007".
QString FormatFloatETransfer(const TnoxDezimal& value)
{
  // "0.00" with the decimal point taken out
  QString text = value.AtStellen(2).ToText();
  // Relies on exactly two decimals, which put the point third from the end.
  text.remove(text.size() - 3, 1);
  return text;
}

// sqlWhere is inserted as it stands and must be a complete clause with its WHERE, or empty for all
// engagements. Rates are multiplied to percent here, so 0.477 arrives as 47.7 and is written as
// "4770". The outer joins keep engagements that lack a version, distributor or company.
QString ETransferSelect(const QString& sqlWhere)
{
  // Amounts and rates come as text, so that they are read exactly. The caller's clause selects
  // among the engagements alone, so that its column names mean those
  // of qryEinsatz and nothing joined here can change its meaning.
  return QStringLiteral(
             "SELECT q.TBAnzeige, q.TBNr, q.TBWoche, q.TBJahr, q.Notiz, q.BetreiberFFANr, q.OrtAnzeige, "
             "q.TheaterFFANr, q.HausFFANr, q.FilmNr, Firma.StNr AS FirmaStNr, Firma.UStNr AS FirmaUStNr, "
             "Verleih.StNr, Verleih.UStNr, Verleih.ImNamenUndAufRechnung, q.Theater, q.Haus, q.Ort, q.VerleihFFANr, "
             "COALESCE(Firma.FFANr, 0) AS FirmaFFANr, Film.EDINr AS RentrakTitleNr, "
             "FilmFassung.EDINr AS RentrakReleaseNr, q.Titel, q.Kurztitel, Film.Originaltitel, "
             "CASE Film.FSK WHEN 0 THEN 'nv' WHEN 1 THEN '0' WHEN 2 THEN '6' WHEN 3 THEN '12' WHEN 4 THEN '16' "
             "WHEN 5 THEN '18' WHEN 6 THEN '8' WHEN 7 THEN '10' WHEN 8 THEN '14' END AS FSKText, "
             "Film.FBW, Film.Bildformat, Film.Tonformat, Film.Laenge, q.TerminVon, q.TerminBis, q.TerminAnzeigeKurz, "
             "(q.LMSatz * 100.0)::text AS LMSatz, q.Spio::text, q.Reklame::text, q.Fracht::text, "
             "q.LMGarantie::text, (q.LMMwStSatz * 100.0)::text AS LMMwStSatz, CASE WHEN q.Stornodatum IS NULL THEN 1 ELSE 4 END AS Art\n"
             "FROM (SELECT * FROM qryEinsatz\n")
         + sqlWhere
         + QStringLiteral(
             "\n) q\n"
             "LEFT JOIN Film ON Film.FilmID = q.FilmID\n"
             "LEFT JOIN FilmFassung ON FilmFassung.FilmID = q.FilmID AND FilmFassung.FassungID = q.FassungID\n"
             "LEFT JOIN Verleih ON Verleih.VerleihID = q.VerleihID\n"
             "LEFT JOIN Verleih Firma ON Firma.VerleihID = q.FirmaID\n"
             "ORDER BY q.VerleihFFANr, q.FilmNr, q.TBJahr DESC, q.TBNr, q.TBWoche");
}

// Returns false without touching the file when nothing is selected, and raises ENoxError when
// writing fails. In both cases list is left empty.
bool CreateETransfer(TnoxGlobals& session, const QString& sqlWhere, const QString& fileName, QString& list)
{
  list.clear();
  // Taken once, so that EDATE and ETIME belong to the same moment even around midnight.
  const QDateTime jetzt = GetServerDateTime(session);
  const std::vector<QVariantList> rows = ReadOnlyRows(session, ETransferSelect(sqlWhere));
  if (rows.empty())
    return false;
  const int kunde = session.noxKundennummer();

  TXMLObject root("BOOKINGS");
  TXMLObject* head = root.ChildAdd("HEAD", {});
  Kind(head, "EDATE", jetzt.toString(QStringLiteral("yyyyMMdd")).toLatin1());
  Kind(head, "ETIME", jetzt.toString(QStringLiteral("hhmmss")).toLatin1());
  Kind(head, "SENDER", QByteArray("MIRANDOL"));
  // Counts rows, not TERM elements: a booking of three weeks in one TERM adds 3 to CABR.
  int zeilen = 0;
  QStringList liste;
  // No increment in the header, because the inner loop moves i on and leaves it at the first row
  // of the next group.
  for (size_t i = 0; i < rows.size();) {
    const TZeile erste(rows[i]);
    ++zeilen;
    int wochen = 1;
    const TTerm term = Term(&root, erste, kunde);
    liste << erste.Text(cTBAnzeige) + QStringLiteral(" | ") + erste.Text(cTerminAnzeigeKurz) + QStringLiteral(" | ")
                 + erste.Text(cKurztitel) + QStringLiteral(" | ") + erste.Text(cOrtAnzeige);
    for (++i; i < rows.size(); ++i) {
      const TZeile z(rows[i]);
      if (!GehoertDazu(erste, z))
        break;
      ++zeilen;
      ++wochen;
      Woche(term.Element, z);
      // The rows come by ascending week, so the last one to join sets the end date.
      term.EDT->SetValue(z.Datum(cTerminBis));
    }
    // Three weeks give 21; the cancelled booking has no element to fill.
    if (term.LZ)
      term.LZ->SetValue(QByteArray::number(7 * wochen));
  }
  TXMLObject* foot = root.ChildAdd("FOOT", {});
  Kind(foot, "CABR", QByteArray::number(zeilen));

  // The file is written beside the old one and replaces it only once complete: a failure leaves
  // the old file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(fileName, file.errorString()));
  // Collecting the output first gives the full size against which the write is checked below.
  QBuffer inhalt;
  inhalt.open(QIODevice::WriteOnly);
  inhalt.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
  root.SaveToStream(inhalt);
  // A write the disk cuts short leaves no error for the commit to see; the explicit flush reports
  // it, so that a cut file never replaces the old one.
  if (file.write(inhalt.data()) != inhalt.size() || !file.flush() || !file.commit())
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
  list = liste.join(QStringLiteral("\r\n"));
  return true;
}
