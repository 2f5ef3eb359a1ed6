/*
 * Reads engagement rows from SQL queries into a compact list model, formats their dates, amounts
 * and rates as German text, and paints each row as a three-line panel. Fill loads a query whole;
 * FillInPages loads the first page and leaves later pages to be read when Halter meets a row on
 * them. Both end in Ersetzen, which swaps rows, page SQL and reader in one model reset. A paged
 * list reports its first page's length until Zaehlen or AnzahlSetzen supplies the full count. The
 * delegate takes row data from Zeile and Text, and the widths of the bottom line from
 * EinsatzZahlen.
 */
#include "engagements/EinsatzListeUnit.h"

#include "engagements/EinsatzVokabularUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "shell/ListenFensterUnit.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The columns in the order of EinsatzListenFelder(); the texts first in the order of TEinsatzText.
enum TFeld {
  // Append reads the texts by using a TEinsatzText value directly as an index here, so the leading
  // entries must keep exactly that order.
  fTBAnzeige,
  fTitel,
  fKurztitel,
  fOrtAnzeige,
  fTerminAnzeige,
  fFassungText,
  fBezirk,
  fHaus,
  fDCPOrderID,
  fEinsatzID,
  fTBNr,
  fTBWoche,
  fTBJahr,
  fTBStatus,
  fTBStatusNeu,
  fArchiv,
  fFibuexportiert,
  fReStatus,
  fLizenzabgerechnet,
  fSchaetzrechnung,
  fZweifelhaft,
  fVerleihlandID,
  fFilmID,
  fHausID,
  fOrtID,
  fBetreiberID,
  fKonzernID,
  fTheaterID,
  fVerleihID,
  fFilmNr,
  fZEBankID,
  fMindestspielzeit,
  fVorstellungenTag,
  fBesucher,
  fLizBearbeiten,
  fStorniert,
  fFestpreis,
  fEDeliveryOverride,
  fAbgeschlossen,
  fTerminVon,
  fTerminBis,
  fZahlungsTermin,
  fLMSatz,
  fLMGarantie,
  fSPIO,
  fFracht,
  fReklame,
  fKasse,
  fFilmmiete,
  fRechnungsbetrag,
  fZahlung,
  fRestbetrag,
  fFeldAnzahl
};

// Runs parallel to TFeld: a new column needs its enumerator and its name at the same position,
// otherwise Append reads the values of a neighbouring column.
const char* const kFelder[fFeldAnzahl] = {"TBAnzeige",
                                          "Titel",
                                          "Kurztitel",
                                          "OrtAnzeige",
                                          "TerminAnzeige",
                                          "FassungText",
                                          "Bezirk",
                                          "Haus",
                                          "DCPOrderID",
                                          "EinsatzID",
                                          "TBNr",
                                          "TBWoche",
                                          "TBJahr",
                                          "TBStatus",
                                          "TBStatusNeu",
                                          "Archiv",
                                          "Fibuexportiert",
                                          "ReStatus",
                                          "Lizenzabgerechnet",
                                          "Schaetzrechnung",
                                          "zweifelhaft",
                                          "VerleihlandID",
                                          "FilmID",
                                          "HausID",
                                          "OrtID",
                                          "BetreiberID",
                                          "KonzernID",
                                          "TheaterID",
                                          "VerleihID",
                                          "FilmNr",
                                          "ZEBankID",
                                          "Mindestspielzeit",
                                          "VorstellungenTag",
                                          "Besucher",
                                          "LizBearbeiten",
                                          "Storniert",
                                          "Festpreis",
                                          "eDeliveryOverride",
                                          "Abgeschlossen",
                                          "TerminVon",
                                          "TerminBis",
                                          "ZahlungsTermin",
                                          "LMSatz",
                                          "LMGarantie",
                                          "SPIO",
                                          "Fracht",
                                          "Reklame",
                                          "Kasse",
                                          "Filmmiete",
                                          "Rechnungsbetrag",
                                          "Zahlung",
                                          "Restbetrag"};

const char* const kWochentage[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// Fixed to German, so the figures look the same whatever locale the system uses: 12345 becomes
// "12.345".
QLocale Deutsch()
{
  return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace

// Built once on the first call and then shared; a column's index in the list equals its TFeld
// value.
const QStringList& EinsatzListenFelder()
{
  static const QStringList felder = [] {
    QStringList list;
    for (const char* feld : kFelder)
      list.append(QString::fromLatin1(feld));
    return list;
  }();
  return felder;
}

// ---- calculated fields -----------------------------------------------------------------------

QString EinsatzTagText(const QDateTime& value)
{
  // An invalid date has day of week 0, which would index kWochentage at -1 below.
  if (!value.isValid())
    return {};
  // Qt counts Monday as 1 and Sunday as 7, hence the minus 1: a Thursday is 4 and takes entry 3,
  // "Do".
  return QLatin1String(kWochentage[value.date().dayOfWeek() - 1]) + QLatin1Char(' ')
         + value.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TerminanzeigeLang(const QDateTime& terminVon, const QDateTime& terminBis)
{
  QString text = EinsatzTagText(terminVon);
  // Equal start and end show the day once instead of a range from it to itself.
  if (terminBis != terminVon)
    text += QStringLiteral(" - ") + EinsatzTagText(terminBis);
  return text;
}

// The creation date comes first and the status picks the second date: cancellation, licence
// settlement with its time of day, or otherwise the last edit. The two status branches return
// early, so an edit date does not appear in them.
QString DatumAnzeige(int tbStatusNeu, const QDateTime& erstellung, const QDateTime& stornodatum,
                     const QDateTime& lizenzdatum, const QDateTime& bearbeitungsdatum)
{
  QString text = EinsatzTagText(erstellung);
  if (tbStatusNeu == noxCode(noxTBStatusNeu::Storniert))
    return text + QStringLiteral(" / ") + EinsatzTagText(stornodatum);
  // This branch shows hours and minutes as well, because EinsatzTagText gives the day alone.
  if (tbStatusNeu == noxCode(noxTBStatusNeu::Lizenzabgerechnet))
    return text + QStringLiteral(" / ") + EinsatzTagText(lizenzdatum) + QLatin1Char(' ')
           + lizenzdatum.toString(QStringLiteral("hh:mm"));
  if (bearbeitungsdatum != erstellung)
    text += QStringLiteral(" / ") + EinsatzTagText(bearbeitungsdatum);
  return text;
}

// A status outside 1 to 3 gives an empty text, whatever reAnzeige holds.
QString ReAnzeigeText(int reStatus, const QString& reAnzeige)
{
  switch (reStatus) {
  case 1: return QStringLiteral("RN ") + reAnzeige + QStringLiteral(" - ungedruckt");
  case 2: return QStringLiteral("RN ") + reAnzeige + QStringLiteral(" - gedruckt");
  case 3: return QStringLiteral("RN ") + reAnzeige + QStringLiteral(" - Storno ungedruckt");
  default: return {};
  }
}

QString OrtTheaterHausAnzeige(const QString& ort, const QString& theater, const QString& haus)
{
  return ort + QStringLiteral(" / ") + theater + QStringLiteral(" / ") + haus;
}

QString EinsatzBetragText(const TnoxBetrag& betrag)
{
  return betrag.ToDezimal().ToLocaleText(Deutsch());
}

QString EinsatzAnzahlText(qint64 anzahl)
{
  return Deutsch().toString(anzahl);
}

// Rounds the rate to hundredths of a percent in integers before formatting. Adding 50 with the
// sign of the value makes the truncating division round halves away from zero: 472550 millionths
// become 4726, shown as "47,26", and -472550 become -4726.
QString LMSatzText(const TnoxSatz& satz)
{
  // percent with one or two decimals: 0.5 -> "50,0", 0.4725 -> "47,25"
  const qint64 hundertstel = (satz.Millionths() + (satz.Millionths() >= 0 ? 50 : -50)) / 100;
  QString text = Deutsch().toString(double(hundertstel) / 100.0, 'f', 2);
  // Two decimals are always printed first, so at most one zero goes and one decimal remains:
  // "50,00" becomes "50,0".
  if (text.endsWith(QLatin1Char('0')))
    text.chop(1);
  return text;
}

// ---- model -------------------------------------------------------------------------------------

TEinsatzListeModel::TEinsatzListeModel(QObject* parent) : QAbstractListModel(parent) {}

// Copies the query's current row into `z` and its texts to the end of the shared pool. `c` maps
// TFeld to the query's column numbers, as Spalten builds it. The row keeps offsets rather than
// pointers, because the pool may move when it grows. Null numbers arrive as 0.
void TEinsatzListeModel::Append(const QSqlQuery& query, const std::vector<int>& c, std::vector<char16_t>& pool,
                                TEinsatzListenZeile& z)
{
  auto integer = [&](int feld) { return query.value(c[size_t(feld)]).toInt(); };
  auto datum = [&](int feld) { return query.value(c[size_t(feld)]).toDate(); };
  auto betrag = [&](int feld) { return TnoxBetrag::FromVariant(query.value(c[size_t(feld)])); };
  for (int t = 0; t < etAnzahl; ++t) {
    // Each text stores just its start; its end is the start of the next. With an empty pool and
    // the texts "123" and "Film", the first three offsets are 0, 3 and 7.
    z.Texte[size_t(t)] = quint32(pool.size());
    const QString text = query.value(c[size_t(t)]).toString();
    pool.insert(pool.end(), text.utf16(), text.utf16() + text.size());
  }
  // The closing offset ends the last text. FillInPages also uses it to find where a row's share of
  // the pool stops.
  z.Texte[etAnzahl] = quint32(pool.size());
  z.EinsatzID = integer(fEinsatzID);
  z.TBNr = integer(fTBNr);
  z.TBWoche = integer(fTBWoche);
  z.TBJahr = integer(fTBJahr);
  z.TBStatus = integer(fTBStatus);
  z.TBStatusNeu = integer(fTBStatusNeu);
  z.Archiv = integer(fArchiv);
  z.Fibuexportiert = integer(fFibuexportiert);
  z.ReStatus = integer(fReStatus);
  z.Lizenzabgerechnet = integer(fLizenzabgerechnet);
  z.Schaetzrechnung = integer(fSchaetzrechnung);
  z.Zweifelhaft = integer(fZweifelhaft);
  z.VerleihlandID = integer(fVerleihlandID);
  z.FilmID = integer(fFilmID);
  z.HausID = integer(fHausID);
  z.OrtID = integer(fOrtID);
  z.BetreiberID = integer(fBetreiberID);
  z.KonzernID = integer(fKonzernID);
  z.TheaterID = integer(fTheaterID);
  z.VerleihID = integer(fVerleihID);
  z.FilmNr = integer(fFilmNr);
  z.ZEBankID = integer(fZEBankID);
  z.Mindestspielzeit = integer(fMindestspielzeit);
  z.VorstellungenTag = integer(fVorstellungenTag);
  z.Besucher = integer(fBesucher);
  z.LizBearbeiten = integer(fLizBearbeiten) != 0;
  z.Storniert = integer(fStorniert) != 0;
  z.Festpreis = integer(fFestpreis) != 0;
  z.eDeliveryOverride = integer(fEDeliveryOverride) != 0;
  z.Abgeschlossen = integer(fAbgeschlossen) != 0;
  z.TerminVon = datum(fTerminVon);
  z.TerminBis = datum(fTerminBis);
  z.ZahlungsTermin = datum(fZahlungsTermin);
  z.LMSatz = TnoxSatz::FromVariant(query.value(c[fLMSatz]));
  z.LMGarantie = betrag(fLMGarantie);
  // The three side costs are kept as one sum, since the row shows a single figure for them; the
  // parts cannot be recovered from the row.
  z.Nebenkosten = betrag(fSPIO) + betrag(fFracht) + betrag(fReklame);
  z.Kasse = betrag(fKasse);
  z.Filmmiete = betrag(fFilmmiete);
  z.Rechnungsbetrag = betrag(fRechnungsbetrag);
  z.Zahlung = betrag(fZahlung);
  z.Restbetrag = betrag(fRestbetrag);
}

namespace {

// Looks the names up once per query, so that Append can read by number instead of searching the
// record for each field of each row. A name the query lacks stays -1, and its field then reads as
// empty or 0.
std::vector<int> Spalten(const QSqlRecord& record)
{
  std::vector<int> columns(fFeldAnzahl, -1);
  for (int f = 0; f < fFeldAnzahl; ++f)
    columns[size_t(f)] = record.indexOf(QString::fromLatin1(kFelder[f]));
  return columns;
}

} // namespace

// Reads the whole result into a local buffer before touching the model, so an exception on the way
// leaves the old list in place. It returns 0 for an empty result both when the old list is kept
// and when it is replaced.
int TEinsatzListeModel::Fill(QSqlQuery& query, bool behaltenWennLeer,
                             const std::function<void(const QSqlQuery&)>& ersteZeile)
{
  TZeilen ganz;
  const std::vector<int> columns = Spalten(query.record());
  while (query.next()) {
    // Called while the query stands on its first row, before that row is stored, so the caller can
    // take further columns from it. An empty result does not call it.
    if (ganz.Zeilen.empty() && ersteZeile)
      ersteZeile(query);
    ganz.Zeilen.emplace_back();
    Append(query, columns, ganz.Pool, ganz.Zeilen.back());
  }
  if (ganz.Zeilen.empty() && behaltenWennLeer)
    return 0;
  Ersetzen(std::move(ganz), true, {}, {});
  return Count();
}

// Reads up to `anzahl` rows from offset `erste`. The statement runs inside `lesen`, which lets the
// caller set the conditions it runs under. The query is local to the callback, so it is gone
// before `lesen` finishes.
TEinsatzListeModel::TZeilen TEinsatzListeModel::SeiteLesen(const QString& sql, const TLesen& lesen, int erste,
                                                           int anzahl)
{
  TZeilen seite;
  lesen([&] {
    // The limit is appended as text, so the page SQL must allow a LIMIT clause at its very end.
    QSqlQuery query = noxGlobals->Run(sql + LimitOffset(anzahl, erste));
    const std::vector<int> columns = Spalten(query.record());
    while (query.next()) {
      seite.Zeilen.emplace_back();
      Append(query, columns, seite.Pool, seite.Zeilen.back());
    }
  });
  return seite;
}

// Opens a list by its first page. A result that fits the page is stored as complete, without page
// SQL or reader; a longer one keeps both and counts as not yet counted. The return value is then
// the number of rows on the first page, not the length of the list.
int TEinsatzListeModel::FillInPages(const TEinsatzSeitenSQL& sql, TLesen lesen, bool behaltenWennLeer)
{
  // one row beyond the page tells whether the list goes on
  TZeilen erste = SeiteLesen(sql.Seiten(), lesen, 0, kSeitenGroesse + 1);
  if (erste.Zeilen.empty() && behaltenWennLeer)
    return 0;
  const bool lang = erste.Zeilen.size() > size_t(kSeitenGroesse);
  if (!lang) {
    Ersetzen(std::move(erste), true, {}, {});
  } else {
    erste.Zeilen.pop_back();
    // Drops the extra row's texts too: they were appended last, so the pool can end where the last
    // remaining row's texts end.
    erste.Pool.resize(erste.Zeilen.back().Texte[etAnzahl]);
    Ersetzen(std::move(erste), false, sql, std::move(lesen));
  }
  return Count();
}

// The one place where the list is exchanged. The arguments are taken by value and moved in, and
// `gezaehlt` tells whether the first block is already the whole list.
void TEinsatzListeModel::Ersetzen(TZeilen erste, bool gezaehlt, TEinsatzSeitenSQL sql, TLesen lesen)
{
  // Growing row by row leaves spare capacity, which would otherwise be held as long as the list is
  // open.
  erste.Zeilen.shrink_to_fit();
  erste.Pool.shrink_to_fit();
  beginResetModel();
  fErste = std::move(erste);
  fAnzahl = int(fErste.Zeilen.size());
  fGezaehlt = gezaehlt;
  fSQL = std::move(sql);
  fLesen = std::move(lesen);
  // Pages loaded under the previous SQL would show foreign rows at the same row numbers.
  fSeiten.Clear();
  endResetModel();
}

// Asks the server for the length of a paged list. A list read whole returns at once, which also
// matters because it has no reader to call. If the reading throws, the list stays uncounted and a
// later call tries again.
void TEinsatzListeModel::Zaehlen()
{
  if (fGezaehlt)
    return;
  int anzahl = 0;
  fLesen([&] {
    QSqlQuery query = noxGlobals->Run(fSQL.Zaehlen());
    anzahl = query.next() ? query.value(0).toInt() : 0;
  });
  AnzahlSetzen(anzahl);
}

// Takes the first count given and ignores later ones until the list is replaced. Rows are inserted
// or removed at the end rather than by a reset, so views keep their current row and scroll
// position.
void TEinsatzListeModel::AnzahlSetzen(int anzahl)
{
  if (fGezaehlt)
    return;
  fGezaehlt = true;
  // With 100 rows loaded and a count of 350, rows 100 to 349 are announced. None of them is read
  // here; Halter fetches them when they are asked for.
  if (anzahl > fAnzahl) {
    beginInsertRows(QModelIndex(), fAnzahl, anzahl - 1);
    fAnzahl = anzahl;
    endInsertRows();
  } else if (anzahl < fAnzahl) {
    // The count can be smaller than the first page when rows were deleted between the two
    // statements.
    beginRemoveRows(QModelIndex(), anzahl, fAnzahl - 1);
    fAnzahl = anzahl;
    endRemoveRows();
  }
}

void TEinsatzListeModel::Clear()
{
  Ersetzen({}, true, {}, {});
}

// Refreshes an engagement wherever it is loaded, in the first block or a later page. The query
// must already stand on a row, since next() is not called here. The row keeps its place even if
// its new values would sort elsewhere, and an id that is not loaded changes nothing.
void TEinsatzListeModel::Update(const QSqlQuery& query)
{
  const std::vector<int> columns = Spalten(query.record());
  const int einsatzID = query.value(columns[fEinsatzID]).toInt();
  // the old texts stay in the pool unused until the next fill
  auto ersetzen = [&](TZeilen& zeilen, int erste) {
    for (size_t i = 0; i < zeilen.Zeilen.size(); ++i)
      if (zeilen.Zeilen[i].EinsatzID == einsatzID) {
        // Append writes the texts anew at the end of the pool and points the row's offsets there,
        // so longer texts do not overwrite those of other rows.
        Append(query, columns, zeilen.Pool, zeilen.Zeilen[i]);
        const QModelIndex row = index(erste + int(i));
        Q_EMIT dataChanged(row, row);
      }
  };
  ersetzen(fErste, 0);
  for (TSeiten::TPage& seite : fSeiten.Pages())
    ersetzen(seite.Rows, seite.First);
}

// Finds the block holding a row and the row's index in it. Asking for a row outside the first
// block may run a statement, even from a paint. An unknown row yields an empty block, so callers
// must compare the index with the block's size before using it.
std::pair<const TEinsatzListeModel::TZeilen*, size_t> TEinsatzListeModel::Halter(int row) const
{
  static const TZeilen kKeine;
  if (row >= 0 && size_t(row) < fErste.Zeilen.size())
    return {&fErste, size_t(row)};
  if (!fSQL.Gueltig() || row < 0 || row >= fAnzahl)
    return {&kKeine, 0};
  // The failure handler passes the exception on to SeiteFehlgeschlagen if one is set and does
  // nothing otherwise.
  const TSeiten::TPage& seite = fSeiten.PageOf(
      row, [this](int erste, int anzahl) { return SeiteLesen(fSQL.Seiten(), fLesen, erste, anzahl); },
      [this](std::exception_ptr failure) {
        if (SeiteFehlgeschlagen)
          SeiteFehlgeschlagen(failure);
      });
  // A page counts its rows from its own start: row 430 on a page that begins at 400 is entry 30.
  return {&seite.Rows, size_t(row - seite.First)};
}

const TEinsatzListenZeile& TEinsatzListeModel::Zeile(int row) const
{
  // a page shorter than counted (rows others removed meanwhile) shows empty rows until the next fill
  static const TEinsatzListenZeile kLeer;
  const auto [zeilen, i] = Halter(row);
  // One check covers both a row number outside the list and a page that came back short.
  return i < zeilen->Zeilen.size() ? zeilen->Zeilen[i] : kLeer;
}

QString TEinsatzListeModel::Text(int row, TEinsatzText text) const
{
  const auto [zeilen, i] = Halter(row);
  if (i >= zeilen->Zeilen.size())
    return {};
  const TEinsatzListenZeile& z = zeilen->Zeilen[i];
  const quint32 start = z.Texte[size_t(text)];
  const quint32 ende = text + 1 < etAnzahl ? z.Texte[size_t(text) + 1] : z.Texte[etAnzahl];
  // Makes a deep copy, so the text stays valid when the pool later grows or the list is replaced.
  return QString(reinterpret_cast<const QChar*>(zeilen->Pool.data() + start), qsizetype(ende - start));
}

// Searches from cheap to costly: the first block, the pages already loaded, then the server.
// Returns -1 when the engagement is not in the list. While a paged list is uncounted, the result
// can lie beyond rowCount, so count before moving to it.
int TEinsatzListeModel::RowOfID(int einsatzID)
{
  for (size_t i = 0; i < fErste.Zeilen.size(); ++i)
    if (fErste.Zeilen[i].EinsatzID == einsatzID)
      return int(i);
  // Without page SQL the first block is the whole list, so the search is over.
  if (!fSQL.Gueltig())
    return -1;
  for (const TSeiten::TPage& seite : fSeiten.Pages())
    for (size_t i = 0; i < seite.Rows.Zeilen.size(); ++i)
      if (seite.Rows.Zeilen[i].EinsatzID == einsatzID)
        return seite.First + int(i);
  int row = -1;
  // numbered in the statement's own order, which its subquery hands on
  fLesen([&] {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT noxZeile FROM (SELECT EinsatzID AS noxID, row_number() OVER () AS noxZeile FROM (")
            + fSQL.Seiten() + QStringLiteral(") noxListe) noxNummern WHERE noxID = ? ORDER BY noxZeile LIMIT 1"),
        {einsatzID});
    // The server numbers rows from 1 and the model from 0: noxZeile 251 is row 250. Should an id
    // occur more than once, the lowest number is taken.
    if (query.next())
      row = query.value(0).toInt() - 1;
  });
  return row;
}

int TEinsatzListeModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : fAnzahl;
}

// The delegate does not paint from these roles; they serve Qt's own functions, such as tool tips,
// and callers that want the engagement id.
QVariant TEinsatzListeModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid() || index.row() >= Count())
    return {};
  switch (role) {
  case Qt::DisplayRole: return Text(index.row(), etTBAnzeige);
  case Qt::ToolTipRole: return Text(index.row(), etKurztitel);
  case Qt::UserRole: return Zeile(index.row()).EinsatzID;
  default: return {};
  }
}

namespace {

// The captions' widths at one size of the list's font. The captions and their sizes are few and the
// same in every row, so each is measured once, not in every row's paint: shaping a text is the
// costliest step of painting a row. A font of other family, size or style is another key.
class TCaptionBreiten
{
public:
  // Binds to the width table of this font, creating it on first use. The tables are shared without
  // a lock, so use belongs on the GUI thread, and entries stay for the life of the program.
  explicit TCaptionBreiten(const QFont& font) : fMass(font), fBreiten(Gemessen()[font.key()]) {}

  int operator()(const QString& caption)
  {
    // One lookup both finds and inserts; the 0 is a placeholder that is replaced below when the
    // caption is new.
    const auto [eintrag, neu] = fBreiten.try_emplace(caption, 0);
    if (neu)
      eintrag->second = fMass.horizontalAdvance(caption);
    return eintrag->second;
  }

private:
  // per font key, per caption; the map's nodes stay where they are when it grows
  static std::unordered_map<QString, std::unordered_map<QString, int>>& Gemessen()
  {
    static std::unordered_map<QString, std::unordered_map<QString, int>> gemessen;
    return gemessen;
  }

  QFontMetrics fMass;
  std::unordered_map<QString, int>& fBreiten;
};

} // namespace

// Lays out the third line in two steps: first the largest caption size at which all figures fit,
// then a width for each figure. The values keep the full font size throughout. The font needs a
// point size, because the caption sizes are fractions of it.
std::vector<TEinsatzZahl> EinsatzZahlen(const TEinsatzListenZeile& z, bool mst, int zellenBreite, const QFont& font)
{
  // the design widths, which the line keeps while it has the room
  std::vector<std::pair<TEinsatzZahl, int>> zahlen = {
      {{QStringLiteral("%Leihmiete"), LMSatzText(z.LMSatz)}, 96},
      {{QStringLiteral("Garantie"), EinsatzBetragText(z.LMGarantie)}, 108},
      {{QStringLiteral("Nebenkosten"), EinsatzBetragText(z.Nebenkosten)}, 118},
      {{QStringLiteral("Kasse"), EinsatzBetragText(z.Kasse)}, 100},
      {{QStringLiteral("Besucher"), EinsatzAnzahlText(z.Besucher)}, 96},
      {{QStringLiteral("Filmmiete"), EinsatzBetragText(z.Filmmiete)}, 106},
      {{QStringLiteral("Rechnungsbtr."), EinsatzBetragText(z.Rechnungsbetrag)}, 132},
      {{QStringLiteral("Zahlungen"), EinsatzBetragText(z.Zahlung)}, 110},
      {{QStringLiteral("Restbetrag"), EinsatzBetragText(z.Restbetrag), 0, 0, true}, 112},
  };
  // The nine figures above have design widths of 978 pixels together, which a cell of 991 can hold
  // after the 13 deducted below. These two raise that to 1082 and 1095.
  if (mst) {
    zahlen.push_back({{QStringLiteral("MST"), QString::number(z.Mindestspielzeit)}, 56});
    zahlen.push_back({{QStringLiteral("V/T"), QString::number(z.VorstellungenTag)}, 48});
  }
  const QFontMetrics wertMass(font);
  std::vector<int> wertBreite;
  for (const auto& entry : zahlen)
    wertBreite.push_back(wertMass.horizontalAdvance(entry.first.Wert));
  // the panel's frame and the indent of its text
  const int platz = std::max(0, zellenBreite - 13);
  // The captions are drawn smaller than the values; on a line too narrow for them at the usual size
  // they get smaller still, down to a size that stays readable, before one is shortened.
  static constexpr std::array<double, 4> kCaptionSkalen{0.85, 0.8, 0.75, 0.7};
  // Starts at the smallest scale, which stays in force when the loop finds none that fits.
  double skala = kCaptionSkalen.back();
  for (const double s : kCaptionSkalen) {
    QFont klein = font;
    klein.setPointSizeF(font.pointSizeF() * s);
    TCaptionBreiten captionBreite(klein);
    int summe = 0;
    for (size_t i = 0; i < zahlen.size(); ++i)
      summe += captionBreite(zahlen[i].first.Caption) + 3 + wertBreite[i] + 5;
    if (summe <= platz) {
      skala = s;
      break;
    }
  }
  QFont klein = font;
  klein.setPointSizeF(font.pointSizeF() * skala);
  // Its table was already filled for this size in the loop, so measuring again below costs lookups
  // alone.
  TCaptionBreiten captionMass(klein);
  // What a figure needs: its caption with 3 pixels after it, its value and 5 pixels after that,
  // before the next caption.
  std::vector<int> braucht;
  int summeBraucht = 0;
  int summeEntwurf = 0;
  int summeMehr = 0;
  // Gathers each figure's need and the sums for the choice below. summeEntwurf equals summeBraucht
  // plus summeMehr, so a line too narrow for the design but wide enough for the needs has a
  // summeMehr above 0 to share out.
  for (size_t i = 0; i < zahlen.size(); ++i) {
    const int entwurf = zahlen[i].second;
    braucht.push_back(captionMass(zahlen[i].first.Caption) + 3 + wertBreite[i] + 5);
    summeBraucht += braucht.back();
    summeEntwurf += std::max(entwurf, braucht.back());
    summeMehr += std::max(0, entwurf - braucht.back());
  }
  std::vector<TEinsatzZahl> ergebnis;
  for (size_t i = 0; i < zahlen.size(); ++i) {
    TEinsatzZahl zahl = zahlen[i].first;
    const int entwurf = zahlen[i].second;
    // Three cases, from wide to narrow. In the middle one, a figure needing 80 with a design width
    // of 100 has 20 to spare; with 150 pixels left and a summeMehr of 200 it gets 80 + 20 * 150 /
    // 200 = 95. In the last, a need of 100 at 600 pixels for 800 needed gives 75. Rounding down
    // keeps the total within the line, and the 64-bit products cannot overflow.
    if (summeEntwurf <= platz)
      zahl.Breite = std::max(entwurf, braucht[i]);
    else if (summeBraucht <= platz)
      // each figure gives up the room beyond its need in the same proportion
      zahl.Breite =
          braucht[i]
          + (summeMehr > 0 ? int(qint64(std::max(0, entwurf - braucht[i])) * (platz - summeBraucht) / summeMehr) : 0);
    else
      // a line too narrow for every caption even at the smallest size: the values keep their room,
      // the captions are shortened
      zahl.Breite = int(qint64(braucht[i]) * platz / std::max(1, summeBraucht));
    const int captionBreite = captionMass(zahl.Caption) + 3;
    // The value takes its room first: at a width of 75 and a value of 40, the caption gets 75 - 40
    // - 5 = 30. The lower bound of 0 drops the caption altogether when even the value barely fits.
    zahl.CaptionBreite = std::max(0, std::min(captionBreite, zahl.Breite - wertBreite[i] - 5));
    zahl.CaptionSkala = skala;
    zahl.Gekuerzt = zahl.CaptionBreite < captionBreite;
    ergebnis.push_back(zahl);
  }
  return ergebnis;
}

// ---- delegate ----------------------------------------------------------------------------------

TEinsatzListeDelegate::TEinsatzListeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize TEinsatzListeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
  // Before the view has laid out its items the rectangle has no width, and 900 stands in for it.
  return {option.rect.width() > 0 ? option.rect.width() : 900, PanelHoehe};
}

QRect PaintEinsatzPanel(QPainter* painter, const QStyleOptionViewItem& option, const QColor& balken)
{
  return PaintListPanel(painter, option, balken, 6);
}

// Paints just for a TEinsatzListeModel set directly on the view: behind a proxy model the cast
// fails and the row stays blank.
void TEinsatzListeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  const auto* model = qobject_cast<const TEinsatzListeModel*>(index.model());
  if (!model)
    return;
  const int row = index.row();
  const TEinsatzListenZeile& z = model->Zeile(row);
  // The view hands the same painter to other rows, so font and pen changes must be undone. The
  // early return above comes before this save and needs no restore.
  painter->save();
  const QPalette& pal = option.palette;
  const QRect r = PaintEinsatzPanel(painter, option, MarkerSichtbar(z) ? QColor(Qt::red) : QColor());

  const QColor text = pal.color(QPalette::WindowText);
  // Splits the height left after a 2 pixel margin at top and bottom: a height of 64 gives lines of
  // 20, starting 2, 22 and 42 below the top edge.
  const int lineHeight = (r.height() - 4) / 3;
  const int x0 = r.left() + 10;
  auto line = [&](int n) { return r.top() + 2 + n * lineHeight; };
  QFont bold = option.font;
  bold.setBold(true);

  // line 1: booking number, title, status label, version
  painter->setFont(bold);
  painter->setPen(text);
  painter->drawText(QRect(x0, line(0), 90, lineHeight), Qt::AlignVCenter, model->Text(row, etTBAnzeige));
  // The elision measures with the painter's current font, so the bold font must be set before
  // this. A title ends at 475 at the latest, 5 pixels short of the status label.
  painter->drawText(QRect(x0 + 95, line(0), 380, lineHeight), Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(model->Text(row, etTitel), Qt::ElideRight, 380));
  TTBStatusWerte werte;
  werte.TBStatusNeu = z.TBStatusNeu;
  werte.Schaetzrechnung = z.Schaetzrechnung;
  werte.Archiv = z.Archiv;
  werte.Fibuexportiert = z.Fibuexportiert;
  werte.LizBearbeiten = z.LizBearbeiten;
  painter->drawText(QRect(x0 + 480, line(0), 90, lineHeight), Qt::AlignVCenter, TBStatusNeuLabel(werte, fKundennummer));
  painter->setFont(option.font);
  painter->drawText(QRect(x0 + 575, line(0), 60, lineHeight), Qt::AlignVCenter, model->Text(row, etFassungText));
  painter->drawText(QRect(x0 + 640, line(0), 200, lineHeight), Qt::AlignVCenter, model->Text(row, etTerminAnzeige));

  // line 2: place, district, screen
  painter->drawText(QRect(x0, line(1), 470, lineHeight), Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(model->Text(row, etOrtAnzeige), Qt::ElideRight, 470));
  painter->drawText(QRect(x0 + 480, line(1), 150, lineHeight), Qt::AlignVCenter, model->Text(row, etBezirk));
  painter->drawText(QRect(x0 + 640, line(1), 200, lineHeight), Qt::AlignVCenter, model->Text(row, etHaus));

  // line 3: the figures, each with its caption
  const QColor rest = z.TBStatusNeu == noxCode(noxTBStatusNeu::OffenerPosten) ? QColor(Qt::red)
                      : z.TBStatusNeu == noxCode(noxTBStatusNeu::Abgerechnet) ? QColor(0, 128, 0)
                                                                              : text;
  int x = x0;
  // The full cell width goes in, because EinsatzZahlen deducts the frame and indent itself.
  for (const TEinsatzZahl& zahl : EinsatzZahlen(z, fMSTSichtbar, option.rect.width(), option.font)) {
    QFont klein = option.font;
    // Must be the scale the widths were measured at, or captions reported as fitting would be cut
    // off.
    klein.setPointSizeF(option.font.pointSizeF() * zahl.CaptionSkala);
    painter->setFont(klein);
    painter->setPen(pal.color(QPalette::PlaceholderText));
    // a caption that fits is drawn as it is: eliding would shape it once more
    painter->drawText(QRect(x, line(2), zahl.CaptionBreite, lineHeight), Qt::AlignVCenter,
                      zahl.Gekuerzt
                          ? painter->fontMetrics().elidedText(zahl.Caption, Qt::ElideRight, zahl.CaptionBreite)
                          : zahl.Caption);
    painter->setFont(option.font);
    // The status colour applies to the figure flagged Rest alone: red for an open item, green for
    // a settled one, and the normal text colour otherwise.
    painter->setPen(zahl.Rest ? rest : text);
    // Right-aligned with 5 pixels kept free before the next caption: a figure 96 wide with a
    // caption of 50 leaves 41 for its value.
    painter->drawText(QRect(x + zahl.CaptionBreite, line(2), zahl.Breite - zahl.CaptionBreite - 5, lineHeight),
                      Qt::AlignVCenter | Qt::AlignRight, zahl.Wert);
    x += zahl.Breite;
  }
  painter->restore();
}
