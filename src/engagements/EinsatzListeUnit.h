#pragma once
// The list of the engagement window: one compact row per engagement week with only what the panel
// grid paints and what the enabling of the actions reads (the detail pages read the whole row by
// its id), the model that holds the rows of a list SQL, and the delegate that paints each row as a
// panel of three lines. The calculated fields of the list are pure functions here.

#include "engagements/EinsatzFilterungUnit.h"
#include "framework/display/noxPageCache.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxKunden.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtWidgets/QStyledItemDelegate>

#include <array>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

class QSqlQuery;

// The texts of a row, kept in the model's text pool.
enum TEinsatzText {
  etTBAnzeige,
  etTitel,
  etKurztitel,
  etOrtAnzeige,
  etTerminAnzeige,
  etFassungText,
  etBezirk,
  etHaus,
  etDCPOrderID,
  etAnzahl
};

struct TEinsatzListenZeile
{
  int EinsatzID = 0;
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  int TBStatus = 0;
  int TBStatusNeu = 0;
  int Archiv = 0;
  int Fibuexportiert = 0;
  int ReStatus = 0;
  int Lizenzabgerechnet = 0;
  int Schaetzrechnung = 0;
  int Zweifelhaft = 0;
  int VerleihlandID = 0;
  int FilmID = 0;
  int HausID = 0;
  int OrtID = 0;
  int BetreiberID = 0;
  int KonzernID = 0;
  int TheaterID = 0;
  int VerleihID = 0;
  int FilmNr = 0;
  int ZEBankID = 0;
  int Mindestspielzeit = 0;
  int VorstellungenTag = 0;
  int Besucher = 0;
  bool LizBearbeiten = false;
  bool Storniert = false;
  bool Festpreis = false;
  bool eDeliveryOverride = false;
  bool Abgeschlossen = false;
  QDate TerminVon;
  QDate TerminBis;
  QDate ZahlungsTermin;
  TnoxSatz LMSatz;
  TnoxBetrag LMGarantie;
  TnoxBetrag Nebenkosten; // SPIO + Fracht + Reklame
  TnoxBetrag Kasse;
  TnoxBetrag Filmmiete;
  TnoxBetrag Rechnungsbetrag;
  TnoxBetrag Zahlung;
  TnoxBetrag Restbetrag;
  std::array<quint32, etAnzahl + 1> Texte{}; // start of each text in the pool, then the end
};

// The view columns the list reads, in the order of the window's base SELECT.
const QStringList& EinsatzListenFelder();

// ---- calculated fields -----------------------------------------------------------------------
// "ddd dd.mm.yyyy" with the German short weekday ("Mo" ... "So").
QString EinsatzTagText(const QDateTime& value);
// TerminVon, and " - " TerminBis when the end falls on another moment.
QString TerminanzeigeLang(const QDateTime& terminVon, const QDateTime& terminBis);
// Erstellung, then by status: 0 the cancellation day, 8 the licence moment, otherwise the day of the
// last change when it differs from the creation.
QString DatumAnzeige(int tbStatusNeu, const QDateTime& erstellung, const QDateTime& stornodatum,
                     const QDateTime& lizenzdatum, const QDateTime& bearbeitungsdatum);
// The invoice line by ReStatus: "RN <n> - ungedruckt" / "- gedruckt" / "- Storno ungedruckt".
QString ReAnzeigeText(int reStatus, const QString& reAnzeige);
// Ort / Theater / Haus.
QString OrtTheaterHausAnzeige(const QString& ort, const QString& theater, const QString& haus);
// Amounts "#,##0.00" (German), visitors "#,##0".
QString EinsatzBetragText(const TnoxBetrag& betrag);
QString EinsatzAnzahlText(qint64 anzahl);
// The rental rate as percent "0.0#" (0,5 -> "50,0").
QString LMSatzText(const TnoxSatz& satz);

// One figure of the panel's third line: caption and value, the width it takes and the room of its
// caption, which is shortened ("Gekuerzt") only on a line too narrow for every caption.
struct TEinsatzZahl
{
  QString Caption;
  QString Wert;
  int Breite = 0;
  int CaptionBreite = 0;
  bool Rest = false; // the remainder, coloured by the engagement's status
  // the caption's size as a share of the value's: 0.85, smaller on a narrow line
  double CaptionSkala = 0.85;
  bool Gekuerzt = false;
};
// The figures of the row (MST and V/T with `mst`) laid out on a panel of `zellenBreite` pixels
// shown in `font` (the captions 85 % of it): each keeps its design width while the line has the
// room; a narrower line takes the room beyond each figure's need, so that every caption stays whole
// as long as all captions and values fit; a line too narrow for that draws the captions smaller (down
// to 70 %) before it shortens one.
std::vector<TEinsatzZahl> EinsatzZahlen(const TEinsatzListenZeile& zeile, bool mst, int zellenBreite,
                                        const QFont& font);

class TEinsatzListeModel : public QAbstractListModel
{
  Q_OBJECT

public:
  explicit TEinsatzListeModel(QObject* parent = nullptr);

  // How a list read in pages runs each of its statements: inside the transaction its condition
  // needs (read-only for a user's), raising what fails.
  using TLesen = std::function<void(const std::function<void()>& schritt)>;
  // Rows of one page and pages held beyond the first; the grid shows about ten rows.
  static constexpr int kSeitenGroesse = 100;
  static constexpr int kSeitenGehalten = 20;

  // Replaces the rows with those of the query (positioned before its first row); with
  // `behaltenWennLeer` a query without rows leaves the rows as they are. The number of rows read.
  // `ersteZeile` sees the first row, for columns beyond the list's own.
  int Fill(QSqlQuery& query, bool behaltenWennLeer = false,
           const std::function<void(const QSqlQuery&)>& ersteZeile = {});
  // Replaces the rows with those of the statement, read in pages in its total order: the first
  // page at once, through `lesen`; a list longer than a page shows it alone until Zaehlen, and
  // every further page is read when a view asks for it.
  // With `behaltenWennLeer` a statement without rows leaves the rows as they are. The number of
  // rows shown; a failure is raised with the rows unchanged.
  int FillInPages(const TEinsatzSeitenSQL& sql, TLesen lesen, bool behaltenWennLeer = false);
  // False while a list read in pages shows its first page only.
  bool Gezaehlt() const { return fGezaehlt; }
  // Counts the list read in pages: the rows past its first page follow (or the rows others removed
  // meanwhile leave at the end). A failure is raised.
  void Zaehlen();
  // Takes the count of the list read in pages from a statement that read it with more (the sums).
  void AnzahlSetzen(int anzahl);
  // The statement of the list read in pages; nothing for a list read whole.
  const TEinsatzSeitenSQL& SeitenSQL() const { return fSQL; }
  void Clear();
  // Replaces one row by the row of the query (positioned on it), when the id is listed.
  void Update(const QSqlQuery& query);
  // A page that could not be read while a view painted shows empty rows; its failure comes here.
  std::function<void(std::exception_ptr failure)> SeiteFehlgeschlagen;

  int Count() const { return fAnzahl; }
  const TEinsatzListenZeile& Zeile(int row) const;
  QString Text(int row, TEinsatzText text) const;
  // The row of the id, -1 when it is not listed. A list read in pages looks at the rows it holds,
  // then numbers its statement on the server (the row may lie past its count: count it then).
  int RowOfID(int einsatzID);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  // Rows with their texts' pool: the whole list, or one page of it.
  struct TZeilen
  {
    std::vector<TEinsatzListenZeile> Zeilen;
    std::vector<char16_t> Pool;
  };
  using TSeiten = TnoxPageCache<TZeilen>;

  static void Append(const QSqlQuery& query, const std::vector<int>& columns, std::vector<char16_t>& pool,
                     TEinsatzListenZeile& zeile);
  // At most `anzahl` rows of the statement from `erste` on, read through `lesen`.
  static TZeilen SeiteLesen(const QString& sql, const TLesen& lesen, int erste, int anzahl);
  // The rows holding `row` and its index among them.
  std::pair<const TZeilen*, size_t> Halter(int row) const;
  void Ersetzen(TZeilen erste, bool gezaehlt, TEinsatzSeitenSQL sql, TLesen lesen);

  // the whole list, or the first page of one read in pages
  TZeilen fErste;
  int fAnzahl = 0;
  bool fGezaehlt = true;
  // the statement of a list read in pages (empty for a whole one) and how it runs
  TEinsatzSeitenSQL fSQL;
  TLesen fLesen;
  mutable TSeiten fSeiten{kSeitenGroesse, kSeitenGehalten};
};

// The frame of one engagement panel, shared by the lists that show engagements as panels: a list
// panel (PaintListPanel) whose bar, when `balken` is valid, is 6 pixels wide. The panel's rectangle
// inside the cell.
QRect PaintEinsatzPanel(QPainter* painter, const QStyleOptionViewItem& option, const QColor& balken);

// Paints a row as the engagement panel: booking number, title, status label and version; place,
// district, screen and dates; the figures with their captions. Restbetrag red for status 5, green
// for 4; the red marker for a doubtful engagement where the customer shows it.
class TEinsatzListeDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  explicit TEinsatzListeDelegate(QObject* parent = nullptr);

  // The height of one panel; eight fill the grid.
  static constexpr int PanelHoehe = 62;
  // Customer number 7 shows the doubtful marker; MST and V/T stay hidden in start mode 0.
  void SetKundennummer(int kundennummer) { fKundennummer = kundennummer; }
  void SetMSTSichtbar(bool sichtbar) { fMSTSichtbar = sichtbar; }
  bool MSTSichtbar() const { return fMSTSichtbar; }
  // Whether the panel of the row shows the red marker.
  bool MarkerSichtbar(const TEinsatzListenZeile& zeile) const
  {
    return fKundennummer == kKundeRheinfilm && zeile.Zweifelhaft != 0;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  int fKundennummer = 0;
  bool fMSTSichtbar = true;
};
