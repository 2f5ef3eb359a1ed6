// The session tables of the print-job documents. Amounts stay numeric on the server; the texts are
// written back through bound parameters, one update per job keyed by its TBDruckID.

#include "documents/engine/TempTableDataUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// A cancellation invoice shows its VAT totals and lines as a credit.
constexpr int kStornoRechnung = 11;
// Bound as LandVonID for kKundeHansekino; other customers get 1. LandVonID is compared with
// LandZielID, which is the recipient's AdresseLandID, so both must use the same country keys.
constexpr int kLandOesterreich = 2;

// One VAT rate of one job. The amounts come from tmp_TBMwStSummen, where the signs of a
// cancellation invoice are already turned, so the text builder must not negate them again.
struct TMwStZeile
{
  TnoxDezimal Netto, MwSt, Satz;
};

// Joins the address fields into one block with a line break after each line. The country goes last
// and gets no break, so a domestic address ends with the break after the town.
QString AdresseText(const QSqlRecord& row)
{
  QString text = FeldText(row, "AdresseEmpfaenger") + QLatin1Char('\n');
  // Trimming serves the test alone: a supplement of blanks or line breaks would leave an empty
  // line in the block, while a real one is taken over as stored.
  if (!FeldText(row, "Anschriftzusatz").trimmed().isEmpty())
    text += FeldText(row, "Anschriftzusatz") + QLatin1Char('\n');
  text += FeldText(row, "AdresseStrasse") + QLatin1Char('\n') + FeldText(row, "AdressePLZ") + QLatin1Char(' ')
          + FeldText(row, "AdresseOrt") + QLatin1Char('\n');
  // this customer is at home in Austria
  const QString inland = noxGlobals->noxKundennummer() == kKundeHansekino ? QStringLiteral("AT") : QStringLiteral("DE");
  // A missing country code differs from the home code too, so whatever AdresseLand holds is
  // appended in that case.
  if (FeldText(row, "AdresseLandKuerzel").compare(inland, Qt::CaseInsensitive) != 0)
    text += FeldText(row, "AdresseLand");
  return text;
}

// Writes a heading, one line per VAT rate in the order of the list, and the VAT number if there is
// one. An empty list leaves the heading without lines. The rate is printed as stored, so 7 becomes
// "7%"; it is not shifted by two places as LMSatz is.
QString MwStSummenText(const QList<TMwStZeile>& zeilen, const QString& ustNr, bool english)
{
  QString text =
      english ? QStringLiteral("VAT amount breaks down as follows:\n")
              : QStringLiteral("Die Aufschlüsselung des Mehrwertsteuerbetrags für die Rechnung lautet wie folgt:\n");
  for (const TMwStZeile& zeile : zeilen)
    text += TnoxBetrag::FromDezimal(zeile.MwSt).ListText()
            + (english ? QStringLiteral("€ VAT of ") : QStringLiteral("€ MwSt. zu "))
            + TnoxValueText::FormatNumber(QStringLiteral("0.##"), zeile.Satz)
            + (english ? QStringLiteral("% from ") : QStringLiteral("% aus "))
            + TnoxBetrag::FromDezimal(zeile.Netto).ListText() + QStringLiteral("€\n");
  if (!ustNr.isEmpty())
    text += (english ? QStringLiteral("\nYour VAT No.: ") : QStringLiteral("\nIhre USt-IdNr.: ")) + ustNr
            + QLatin1Char('\n');
  return text;
}

// The VAT label is written even when VerleihUStNr is empty, and no line break follows the last
// line.
QString ImNamenText(const QSqlRecord& row, bool english)
{
  return (english ? QStringLiteral("In the name of and on the account of\n")
                  : QStringLiteral("Im Namen und auf Rechnung von\n"))
         + FeldText(row, "VerleihName") + QLatin1Char('\n') + FeldText(row, "VerleihStrasse") + QStringLiteral(", ")
         + FeldText(row, "VerleihPLZ") + QLatin1Char(' ') + FeldText(row, "VerleihOrt") + QLatin1Char('\n')
         + (english ? QStringLiteral("VAT No.: ") : QStringLiteral("USt.ID: ")) + FeldText(row, "VerleihUStNr");
}

// German and English "in the name of" note. Customer 9 decides by distributor: three distributors
// are served on commission (a note from the settings), two carry none, all others the note.
QPair<QString, QString> ImNamenTexte(const QSqlRecord& row)
{
  // This flag of the job decides for customers other than kKundeElbufer; for that one the
  // distributor's key decides and the flag is not looked at.
  const bool imNamen = row.value(QStringLiteral("ImNamenUndAufRechnung")).toInt() == 1;
  if (noxGlobals->noxKundennummer() == kKundeElbufer) {
    const int verleih = row.value(QStringLiteral("VerleihID")).toInt();
    // The notes are read from the settings for each such job. A key that is not set gives a null
    // string, which NichtNull turns into an empty text before it is written.
    if (verleih == 32 || verleih == 82 || verleih == 84) {
      const QSettings settings = ProgramSettings();
      return {settings.value(QStringLiteral("Reports/ServicekommissionText")).toString(),
              settings.value(QStringLiteral("Reports/ServicekommissionTextEnglish")).toString()};
    }
    if (verleih == 1 || verleih == 47)
      return {};
    return {ImNamenText(row, false), ImNamenText(row, true)};
  }
  if (!imNamen)
    return {};
  return {ImNamenText(row, false), ImNamenText(row, true)};
}

// Reads the VAT rows of all jobs in one query and groups them by TBDruckID, so WriteTexts needs no
// query per job. tmp_TBMwStSummen must exist by then. Rows are appended as they arrive, so the
// ORDER BY fixes the order of the printed lines, lowest rate first. A job without VAT rows gets no
// entry.
QHash<int, QList<TMwStZeile>> MwStZeilenJeDruck()
{
  QHash<int, QList<TMwStZeile>> zeilen;
  QSqlQuery query = noxGlobals->Run(QStringLiteral(
      "SELECT TBDruckID, Netto, MwSt, MwStSatz FROM pg_temp.tmp_TBMwStSummen ORDER BY TBDruckID, MwStSatz"));
  // The values are read by position, so the indexes 0 to 3 must follow the column order of the
  // SELECT above.
  while (query.next())
    zeilen[query.value(0).toInt()].append({TnoxDezimal::FromVariant(query.value(1)),
                                           TnoxDezimal::FromVariant(query.value(2)),
                                           TnoxDezimal::FromVariant(query.value(3))});
  return zeilen;
}

// The lines of the basis of an invoice's film rent: label and value, German and English.
struct TGrundlageZeile
{
  // Wert is kept in the German form; WriteTexts derives the English one from it with
  // EnglischeZahl, so both languages state the same figure.
  QString Deutsch, Englisch, Wert;
};

// A German number in English form ("1.234,50" → "1,234.50").
QString EnglischeZahl(QString text)
{
  // Each character is swapped once in a single pass. Two replacements one after the other would
  // mix the marks: "1.234,50" would become "1,234,50" and then "1.234.50".
  for (QChar& c : text)
    c = c == QLatin1Char('.') ? QLatin1Char(',') : c == QLatin1Char(',') ? QLatin1Char('.') : c;
  return text;
}

TnoxDezimal Dezimal(const QSqlRecord& row, const char* feld)
{
  return TnoxDezimal::FromVariant(row.value(QLatin1String(feld)));
}

// What the invoice states as the basis of its film rent (qryRechnungsgrundlage): admissions and
// takings, each deduction of the cinema's country that the booking holds, the surcharge, the basis
// and the terms; a flat price instead of basis and rate. Nothing before the first settlement.
QList<TGrundlageZeile> GrundlageZeilen(const QSqlRecord& row)
{
  // Abgerechnet is also 0 when the LEFT JOIN found no basis row, as for a dunning letter. Leaving
  // here keeps the NULL amounts of such a job from being read as figures.
  if (row.value(QStringLiteral("Abgerechnet")).toInt() != 1)
    return {};
  const auto euro = [](const TnoxDezimal& value) -> QString {
    return TnoxBetrag::FromDezimal(value).ListText() + QStringLiteral(" €");
  };
  QList<TGrundlageZeile> zeilen;
  const int besucher = row.value(QStringLiteral("Besucher")).toInt();
  const TnoxDezimal kasse = Dezimal(row, "Kasse");
  const bool festpreis = row.value(QStringLiteral("Festpreis")).toInt() == 1;
  // Without a flat price, admissions and box office are stated even at 0; with one, a 0 is left
  // out.
  if (!festpreis || besucher != 0)
    zeilen.append({QStringLiteral("Besucher"), QStringLiteral("Admissions"),
                   TnoxValueText::IntText(QStringLiteral("#,##0"), besucher)});
  if (!festpreis || kasse.Wert != 0)
    zeilen.append({QStringLiteral("Kasse (brutto)"), QStringLiteral("Box office (gross)"), euro(kasse)});
  // LMGarantie has two uses: under a flat price it holds the price itself and ends the list,
  // otherwise it is the guarantee printed after the rental rate.
  if (festpreis) {
    zeilen.append({QStringLiteral("Festpreis"), QStringLiteral("Flat fee"), euro(Dezimal(row, "LMGarantie"))});
    return zeilen;
  }
  // The order of these rows is the order of the printed lines. The last row is an addition, not a
  // deduction; the values keep the sign the view gives them, and the label alone says "less" or
  // "plus".
  const struct
  {
    // Must name a column that CreateTBDruckTempTable takes from qryRechnungsgrundlage, because the
    // value is looked up in the job's record by this name.
    const char* Feld;
    const char* Deutsch;
    const char* Englisch;
  } abzuege[] = {
      {"AbzugMwSt", "abzgl. enthaltene MwSt.", "less VAT included"},
      {"AbzugFFA", "abzgl. FFA", "less FFA levy"},
      {"AbzugVgnSt", "abzgl. Vergnügungssteuer", "less entertainment tax"},
      {"AbzugAKM", "abzgl. AKM", "less AKM"},
      {"AbzugInvestschilling", "abzgl. Investschilling", "less Investschilling"},
      {"AbzugTheaterabgaben", "abzgl. Theaterabgaben", "less cinema levies"},
      {"Theaterzuschlag", "zzgl. Theaterzuschlag", "plus cinema surcharge"},
  };
  // An amount of 0 gets no line, which lets one table serve the levies of several countries.
  for (const auto& a : abzuege)
    if (const TnoxDezimal wert = Dezimal(row, a.Feld); wert.Wert != 0)
      zeilen.append({QString::fromUtf8(a.Deutsch), QString::fromUtf8(a.Englisch), euro(wert)});
  zeilen.append({QStringLiteral("Bemessungsgrundlage"), QStringLiteral("Rental basis"),
                 euro(Dezimal(row, "Bemessungsgrundlage"))});
  // LMSatz is stored as a fraction and shifted by two places for the percent sign: 0.5 is printed
  // as "50 %".
  zeilen.append(
      {QStringLiteral("Leihmiete"), QStringLiteral("Rental rate"),
       TnoxValueText::FormatNumber(QStringLiteral("0.##"), Dezimal(row, "LMSatz").Shifted(2)) + QStringLiteral(" %")});
  if (const TnoxDezimal garantie = Dezimal(row, "LMGarantie"); garantie.Wert > 0)
    zeilen.append({QStringLiteral("Garantie"), QStringLiteral("Guarantee"), euro(garantie)});
  return zeilen;
}

// The columns start as '' and stay text: a null string would be bound as NULL.
QString NichtNull(const QString& text)
{
  return text.isNull() ? QString(QLatin1String("")) : text;
}

// Turns the finished figures and flags into texts, with two updates per job. Each job is read once
// as a record, so its values must be final in tmp_TBDruck before the call: a flag set later would
// not reach the texts.
void WriteTexts()
{
  const QHash<int, QList<TMwStZeile>> mwst = MwStZeilenJeDruck();
  // read whole before writing back: the connection runs one statement at a time
  QList<QSqlRecord> jobs;
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM pg_temp.tmp_TBDruck"));
  while (query.next())
    jobs << query.record();
  // The records in `jobs` are copies and outlive the result set released here.
  query.finish();
  for (const QSqlRecord& job : jobs) {
    const int tbDruckID = job.value(QStringLiteral("TBDruckID")).toInt();
    const QString ustNr = FeldText(job, "BetreiberUStNr");
    const bool reverseCharge = job.value(QStringLiteral("ReverseCharge")).toInt() == 1;
    const QPair<QString, QString> imNamen = ImNamenTexte(job);
    QStringList deutsch, englisch, werte, werteEnglisch;
    // The four lists grow together, so line n of a value text belongs to line n of its label text.
    // Adding to one list alone would shift the values against the labels.
    for (const TGrundlageZeile& zeile : GrundlageZeilen(job)) {
      deutsch << zeile.Deutsch;
      englisch << zeile.Englisch;
      werte << zeile.Wert;
      werteEnglisch << EnglischeZahl(zeile.Wert);
    }
    const QChar zeilenende = QLatin1Char('\n');
    ExecSQLCommand(QStringLiteral("UPDATE pg_temp.tmp_TBDruck SET GrundlageText = ?, GrundlageWerte = ?, "
                                  "GrundlageTextEnglish = ?, GrundlageWerteEnglish = ? WHERE TBDruckID = ?"),
                   {deutsch.join(zeilenende), werte.join(zeilenende), englisch.join(zeilenende),
                    werteEnglisch.join(zeilenende), tbDruckID});
    // The placeholders are positional: seven texts in the order of the SET list, then the job's
    // key. The columns are varchar(800), and PostgreSQL refuses a longer text instead of cutting
    // it, so a longer wording can make this update fail.
    ExecSQLCommand(
        QStringLiteral("UPDATE pg_temp.tmp_TBDruck SET AdresseText = ?, MwStSummenText = ?, MwStSummenTextEnglish = ?, "
                       "ReverseChargeText = ?, ReverseChargeTextEnglish = ?, ImNamenUndAufRechnungText = ?, "
                       "ImNamenUndAufRechnungTextEnglish = ? WHERE TBDruckID = ?"),
        {AdresseText(job), MwStSummenText(mwst.value(tbDruckID), ustNr, false),
         MwStSummenText(mwst.value(tbDruckID), ustNr, true),
         NichtNull(reverseCharge ? QStringLiteral(
                                       "Steuerschuldnerschaft des Leistungsempfängers, Reverse Charge. Ihre USt-IdNr.:")
                                       + ustNr
                                 : QString()),
         NichtNull(reverseCharge ? QStringLiteral("VAT due to the recipient, Reverse Charge. Your VAT No.: ") + ustNr
                                 : QString()),
         NichtNull(imNamen.first), NichtNull(imNamen.second), tbDruckID});
  }
}

// Detail rows read the job's engagement only for kinds that carry one (a dunning letter holds the
// operator's key in EinsatzID).
const char* const kDruckMitEinsatz =
    "SELECT TBDruckID, EinsatzID, Art FROM pg_temp.tmp_TBDruck WHERE NOT fnIstMahnungsart(Art::smallint)";

} // namespace

// The order of the steps matters. The job table comes first because the detail tables join to it;
// the VAT rows give the lowest and highest rate; these and the countries give the reverse-charge
// flag; the texts come last because they read all of it.
void TTempTableData::CreateTBDruckTempTable(const QString& aSQLWhere)
{
  // The kind is tested inside the ON clauses, not in a WHERE: a dunning letter holds an operator's
  // key in EinsatzID, which could match a foreign engagement, yet its row must stay. The caller's
  // condition sits in the inner SELECT, so it sees the columns of qryTBDruck and not those added
  // here.
  BuildTempTable(
      QStringLiteral("#TBDruck"),
      QStringLiteral(
          "SELECT d.*, CAST('' AS varchar(800)) AS AdresseText, CAST('' AS varchar(800)) AS MwStSummenText, "
          "CAST('' AS varchar(800)) AS MwStSummenTextEnglish, CAST('' AS varchar(800)) AS ImNamenUndAufRechnungText, "
          "CAST('' AS varchar(800)) AS ImNamenUndAufRechnungTextEnglish, CAST('' AS varchar(800)) AS ReverseChargeText, "
          "CAST('' AS varchar(800)) AS ReverseChargeTextEnglish, CAST(0.0 AS numeric(9,4)) AS MwStSatzMin, "
          "CAST(0.0 AS numeric(9,4)) AS MwStSatzMax, CAST(? AS integer) AS LandVonID, "
          "d.AdresseLandID AS LandZielID, d.AdresseEULand AS LandZielEULand, 0 AS InAnderesEULand, "
          "0 AS ReverseCharge, "
          // how the invoice documents are named: this one, and the invoice a cancellation cancels
          "COALESCE(CASE WHEN fnIstRechnungsart(d.Art::smallint) THEN fnRechnungsbelegAnzeige(d.TBDruckID) END, '')"
          "::citext AS Rechnungsbeleg, "
          "COALESCE(fnRechnungsbelegAnzeige(d.StornierteTBDruckID), '')::citext AS StornierteRechnung, "
          "s.Belegdatum AS StornierteRechnungDatum, "
          // what the cinema has paid on the engagement: a credit note credits only that
          "COALESCE(zb.Zahlung, 0)::numeric(18,2) AS BereitsGezahlt, "
          // the basis of the film rent; its lines are written below
          "COALESCE(g.Abgerechnet, 0) AS Abgerechnet, COALESCE(g.Besucher, 0) AS Besucher, g.Kasse, g.AbzugMwSt, "
          "g.AbzugFFA, g.AbzugVgnSt, g.AbzugAKM, g.AbzugInvestschilling, g.AbzugTheaterabgaben, g.Theaterzuschlag, "
          "g.Bemessungsgrundlage, COALESCE(g.Festpreis, 0) AS Festpreis, g.Filmmiete, "
          "CAST('' AS varchar(800)) AS GrundlageText, CAST('' AS varchar(800)) AS GrundlageWerte, "
          "CAST('' AS varchar(800)) AS GrundlageTextEnglish, CAST('' AS varchar(800)) AS GrundlageWerteEnglish "
          "FROM (SELECT * FROM qryTBDruck")
          + BracketedWhere(aSQLWhere)
          + QStringLiteral(") d LEFT JOIN TBDruck s ON s.TBDruckID = d.StornierteTBDruckID "
                           "LEFT JOIN EinsatzBerechnet zb ON zb.EinsatzID = d.EinsatzID "
                           "AND NOT fnIstMahnungsart(d.Art::smallint) "
                           "LEFT JOIN qryRechnungsgrundlage g ON g.EinsatzID = d.EinsatzID "
                           "AND NOT fnIstMahnungsart(d.Art::smallint) "
                           "ORDER BY d.TBJahr, d.TBNr, d.TBWoche, d.TBDruckID"),
      {noxGlobals->noxKundennummer() == kKundeHansekino ? kLandOesterreich : 1});

  // Shared by the three detail tables. Joining on EinsatzID repeats the engagement's rows for each
  // of its jobs, which is why TBDruckID is carried along.
  const QString druck = QString::fromLatin1(kDruckMitEinsatz);
  // An engagement with a net sum of 100 that has an invoice and its cancellation gets two rows
  // here: 100 for the invoice and -100 for the job of kind 11.
  BuildTempTable(QStringLiteral("#TBMwStSummen"),
                 QStringLiteral("SELECT d.TBDruckID, s.EinsatzID, d.Art, "
                                "(CASE WHEN d.Art = ? THEN -s.Netto ELSE s.Netto END)::numeric(18,2) AS Netto, "
                                "(CASE WHEN d.Art = ? THEN -s.MwSt ELSE s.MwSt END)::numeric(18,2) AS MwSt, s.MwStSatz "
                                "FROM qryTBMwStSummen s JOIN (")
                     + druck
                     + QStringLiteral(") d ON d.EinsatzID = s.EinsatzID ORDER BY d.EinsatzID, d.TBDruckID, s.MwStSatz"),
                 {kStornoRechnung, kStornoRechnung});
  // A job without VAT rows gets 0.0 instead of NULL, so comparisons with these two columns give a
  // definite result.
  ExecSQLCommand(QStringLiteral(
      "UPDATE pg_temp.tmp_TBDruck d SET "
      "MwStSatzMin = COALESCE((SELECT min(s.MwStSatz) FROM pg_temp.tmp_TBMwStSummen s WHERE s.TBDruckID = d.TBDruckID), 0.0), "
      "MwStSatzMax = COALESCE((SELECT max(s.MwStSatz) FROM pg_temp.tmp_TBMwStSummen s WHERE s.TBDruckID = d.TBDruckID), 0.0)"));

  // offsetting entries are shown negated on every document except a cancellation invoice
  BuildTempTable(
      QStringLiteral("#TBVerrechnung"),
      QStringLiteral(
          "SELECT d.TBDruckID, v.VerrechnungID, v.EinsatzID, v.Verrechnungart, v.MwStID, "
          "(CASE WHEN d.Art <> ? THEN -v.NettoBetrag ELSE v.NettoBetrag END)::numeric(18,2) AS NettoBetrag, "
          "v.MwStSatz, (CASE WHEN d.Art <> ? THEN -v.MwSt ELSE v.MwSt END)::numeric(18,2) AS MwSt, "
          "v.MwStSatzAnzeige, "
          "(CASE WHEN d.Art <> ? THEN -v.BruttoBetrag ELSE v.BruttoBetrag END)::numeric(18,2) AS BruttoBetrag, "
          "d.Art FROM qryVerrechnung v JOIN (")
          + druck
          + QStringLiteral(") d ON d.EinsatzID = v.EinsatzID ORDER BY v.EinsatzID, d.TBDruckID, v.Verrechnungart"),
      {kStornoRechnung, kStornoRechnung, kStornoRechnung});

  // The signs follow the VAT sums, not the offsetting entries: here the cancellation invoice is
  // the one negated. Three item names are translated and others keep their German name. Each
  // amount column has its own placeholder for the kind.
  BuildTempTable(
      QStringLiteral("#TBRechnungsposition"),
      QStringLiteral(
          "SELECT d.TBDruckID, r.UNIONID, r.VerrechnungID, r.EinsatzID, r.Rechnungsposition, "
          "(CASE r.Rechnungsposition WHEN 'Filmmiete' THEN 'Rental Fee' WHEN 'Reklame' THEN 'Advertising' "
          "WHEN 'Fracht' THEN 'Freight' ELSE r.Rechnungsposition END)::citext AS RechnungspositionEnglish, "
          "r.MwStID, (CASE WHEN d.Art = ? THEN -r.NettoBetrag ELSE r.NettoBetrag END)::numeric(18,2) AS NettoBetrag, "
          "r.MwStSatz, (CASE WHEN d.Art = ? THEN -r.MwSt ELSE r.MwSt END)::numeric(18,2) AS MwSt, "
          "(CASE WHEN d.Art = ? THEN -r.BruttoBetrag ELSE r.BruttoBetrag END)::numeric(18,2) AS BruttoBetrag, "
          "d.Art FROM qryRechnungsposition r JOIN (")
          + druck + QStringLiteral(") d ON d.EinsatzID = r.EinsatzID ORDER BY r.EinsatzID, d.TBDruckID, r.UNIONID"),
      {kStornoRechnung, kStornoRechnung, kStornoRechnung});

  // reverse charge: a recipient in another EU country whose document carries only VAT rate 0
  ExecSQLCommand(QStringLiteral(
      "UPDATE pg_temp.tmp_TBDruck SET InAnderesEULand = 1 WHERE LandVonID <> LandZielID AND LandZielEULand = 1"));
  // Needs its own statement after the one above, since an UPDATE reads the old column values and
  // would still see InAnderesEULand as 0. Both limits are tested because a document with the rates
  // 0 and 7 has the minimum 0 as well but the maximum 7.
  ExecSQLCommand(QStringLiteral("UPDATE pg_temp.tmp_TBDruck SET ReverseCharge = 1 "
                                "WHERE InAnderesEULand = 1 AND MwStSatzMin = 0.0 AND MwStSatzMax = 0.0"));
  // Runs last because the reverse-charge text depends on the flag set just before.
  WriteTexts();
}
