/*
 * Fills three form panels: box office figures, copy counts and the depots of an e-delivery. SetKey
 * takes the keys a panel cares about, ignores others and unchanged values, and marks the panel
 * through KeyChanged. ForceResync does the loading: it returns at once while the panel is hidden,
 * reads the stored keys, writes the labels and clears the mark. The copies panel waits for a
 * complete set of keys and keeps its mark until then, while the other two clear it even when they
 * have nothing to look up.
 */
#include "shell/PostItEinsatzUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxGlobalsUnit.h"
#include "shell/PostItTextUnit.h"

#include "ui_BoxofficePostIt.h"
#include "ui_FilmlagerPostIt.h"
#include "ui_KopienPostIt.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

const QString kBesucherMask = QStringLiteral("#,##0");
const QString kKasseMask = QStringLiteral("#,##0.00");

// With GROUP BY, a cinema without figures gives no row; bare sums would give one row of NULLs.
// ForceResync relies on this to leave the cinema's lines hidden.
const char* const kTheaterStatistikSQL =
    "SELECT min(OrtID) AS OrtID, min(Datum) AS Datum, sum(SummeBesucher) AS SummeBesucher,"
    " sum(SummeKasse) AS SummeKasse FROM BoxofficeStatistik WHERE FilmID = ? AND TheaterID = ?"
    " GROUP BY OrtID, FilmID, TheaterID";
const char* const kOrtStatistikSQL =
    "SELECT sum(SummeBesucher) AS SummeBesucher, sum(SummeKasse) AS SummeKasse FROM BoxofficeStatistik"
    " WHERE FilmID = ? AND OrtID = ? GROUP BY FilmID, OrtID";
const char* const kEinsatzBoxofficeSQL = "SELECT SummeBesucher, SummeKasse FROM qryBoxoffice WHERE EinsatzID = ?";

// Cancelled engagements are left out. There is one row for each version, as the version decides
// the column it is counted in.
const char* const kUmlaufSQL = "SELECT count(EinsatzID) AS Anzahl, Titel, Spielwoche, FassungID FROM qryEinsatz"
                               " WHERE Spielwoche = ? AND FilmID = ? AND Stornodatum IS NULL"
                               " GROUP BY Titel, Spielwoche, FassungID";
const char* const kVorhandenSQL = "SELECT FassungID, Anzahl FROM FilmFassung WHERE FilmID = ?";

// The depots of a film (mode 0) or a cinema (mode 1), and those of an engagement with whether its
// series does without them; names joined by ", ", at most 512 characters.
const char* const kFilmlagerSQL =
    "SELECT left(ltrim(COALESCE(string_agg(DISTINCT Filmlager, ', ' ORDER BY Filmlager), '')), 512) AS eDelivery,"
    " 0 AS eDeliveryOverride FROM qryEdelivery WHERE Modus = ? AND ExtID = ?";
// Built from subqueries without a FROM, so it gives one row even for an unknown engagement: an
// empty text and 0. The engagement's number is bound twice.
const char* const kFilmlagerEinsatzSQL =
    "SELECT left(ltrim(COALESCE((SELECT string_agg(DISTINCT Filmlager, ', ' ORDER BY Filmlager)"
    " FROM qryEDelivery_Einsatz WHERE EinsatzID = ?), '')), 512) AS eDelivery,"
    " COALESCE((SELECT eDeliveryOverride FROM qryEinsatz WHERE EinsatzID = ?), 0) AS eDeliveryOverride";

void SetZahl(QLabel* label, const QVariant& value, const QString& mask)
{
  label->setText(PostItZahl(value, mask));
}

} // namespace

// ---- box office ---------------------------------------------------------------------------------

TBoxofficePostIt::TBoxofficePostIt(QWidget* owner)
    : TFormularPostIt(owner, QStringLiteral("BoxofficePostIt"), QStringLiteral("Boxoffice - Statistik"),
                      QStringLiteral("Boxoffice - Statistikdaten")),
      fUi(std::make_unique<Ui::BoxofficePostIt>())
{
  // The labels belong to this content widget; fUi only holds pointers to them.
  auto* content = new QWidget(this);
  fUi->setupUi(content);
  SetContent(content);
}

TBoxofficePostIt::~TBoxofficePostIt() = default;

void TBoxofficePostIt::SetKey(TPostItKey key, int value)
{
  // Picks the field that belongs to the key, so that one comparison and one assignment serve all
  // three; other keys give null and are ignored.
  int* stored = key == TPostItKey::EinsatzID   ? &fEinsatzID
                : key == TPostItKey::TheaterID ? &fTheaterID
                : key == TPostItKey::FilmID    ? &fFilmID
                                               : nullptr;
  if (!stored || *stored == value)
    return;
  *stored = value;
  // The binding takes whichever key changed last; the queries use the three fields instead.
  SetID(value);
  KeyChanged();
}

void TBoxofficePostIt::ShowTheater(bool shown) const
{
  for (QWidget* widget :
       {static_cast<QWidget*>(fUi->TheaterBesucherLabel), static_cast<QWidget*>(fUi->TheaterBesucherText),
        static_cast<QWidget*>(fUi->TheaterKasseLabel), static_cast<QWidget*>(fUi->TheaterKasseText)})
    widget->setVisible(shown);
}

void TBoxofficePostIt::Clear() const
{
  for (QLabel* label : {fUi->TheaterBesucherText, fUi->TheaterKasseText, fUi->OrtBesucherText, fUi->OrtKasseText,
                        fUi->StandText, fUi->EinsatzBesucherText, fUi->EinsatzKasseText})
    label->clear();
}

void TBoxofficePostIt::ForceResync()
{
  if (!isVisible())
    return;
  // Emptied first, so that figures of the previous selection do not remain where a query finds no
  // row.
  Clear();
  ShowTheater(false);
  // All figures, the engagement's included, need both a cinema and a film.
  if (fTheaterID > 0 && fFilmID > 0) {
    QSqlQuery theater = noxGlobals->Run(QString::fromLatin1(kTheaterStatistikSQL), {fFilmID, fTheaterID});
    if (theater.next()) {
      ShowTheater(true);
      SetZahl(fUi->TheaterBesucherText, theater.value(QStringLiteral("SummeBesucher")), kBesucherMask);
      SetZahl(fUi->TheaterKasseText, theater.value(QStringLiteral("SummeKasse")), kKasseMask);
      fUi->StandText->setText(PostItStandText(theater.value(QStringLiteral("Datum")).toDateTime()));
      // The town is taken from the cinema's row, so without figures for the cinema the town's stay
      // empty too.
      QSqlQuery ort = noxGlobals->Run(QString::fromLatin1(kOrtStatistikSQL),
                                      {fFilmID, theater.value(QStringLiteral("OrtID")).toInt()});
      if (ort.next()) {
        SetZahl(fUi->OrtBesucherText, ort.value(QStringLiteral("SummeBesucher")), kBesucherMask);
        SetZahl(fUi->OrtKasseText, ort.value(QStringLiteral("SummeKasse")), kKasseMask);
      }
    }
    // Independent of the two queries before it: an engagement can have figures when the cinema's
    // statistics have none.
    QSqlQuery einsatz = noxGlobals->Run(QString::fromLatin1(kEinsatzBoxofficeSQL), {fEinsatzID});
    if (einsatz.next()) {
      SetZahl(fUi->EinsatzBesucherText, einsatz.value(QStringLiteral("SummeBesucher")), kBesucherMask);
      SetZahl(fUi->EinsatzKasseText, einsatz.value(QStringLiteral("SummeKasse")), kKasseMask);
    }
  }
  // Also reached with incomplete keys; the emptied panel then counts as up to date until a key
  // changes.
  SetDirty(false);
}

// ---- copies -------------------------------------------------------------------------------------

TKopienPostIt::TKopienPostIt(QWidget* owner)
    : TFormularPostIt(owner, QStringLiteral("KopienPostIt"), QStringLiteral("Kopien"),
                      QStringLiteral("Kopienanzahlen - Film, Fassung, Spielwoche")),
      fUi(std::make_unique<Ui::KopienPostIt>())
{
  auto* content = new QWidget(this);
  fUi->setupUi(content);
  SetContent(content);
  // marked from the start, so that the first key that completes it loads it
  SetDirty(true);
}

TKopienPostIt::~TKopienPostIt() = default;

void TKopienPostIt::SetKey(TPostItKey key, int value)
{
  if (key == TPostItKey::FilmID) {
    if (value == fFilmID)
      return;
    fFilmID = value;
    SetID(value);
  } else if (key == TPostItKey::FassungID) {
    if (value == fFassungID)
      return;
    fFassungID = value;
    // The binding stays on the film although the version changed. The number may thus be the same
    // as before, and KeyChanged below is what marks the panel.
    SetID(fFilmID);
  } else {
    return;
  }
  KeyChanged();
}

void TKopienPostIt::SetKey(TPostItKey key, const QDate& value)
{
  // The play week is the only date taken; other keys and an unchanged week end here.
  if (key != TPostItKey::Spielwoche || value == fSpielwoche)
    return;
  fSpielwoche = value;
  SetID(fFilmID);
  KeyChanged();
}

TKopienPostIt::TSpalte TKopienPostIt::SpalteDerFassung(int fassungID)
{
  // Without the table of versions everything is counted in the Dt column.
  if (!noxGlobals || !noxGlobals->VTFassung)
    return Dt;
  const QString sprache = ExecSQLVirtualTableString(
      QStringLiteral("SELECT SprachFassung FROM VirtualFassung WHERE FassungID = ") + QString::number(fassungID),
      noxGlobals->VTFassung);
  // "OV" has to match as a whole, while "Om" is enough as a beginning, so "OmU" and "OmeU" share a
  // column. Other texts, the empty one included, fall to Dt. Case does not matter.
  if (sprache.compare(QLatin1String("OV"), Qt::CaseInsensitive) == 0)
    return OV;
  if (sprache.startsWith(QLatin1String("Om"), Qt::CaseInsensitive))
    return OmU;
  return Dt;
}

void TKopienPostIt::ShowCounts(const std::array<int, 3>& umlauf, const std::array<int, 3>& vorhanden) const
{
  // The order Dt, OmU, OV has to agree with the numbers of TSpalte, because ForceResync uses those
  // as indexes into the counts.
  const std::array<QLabel*, 3> umlaufTexte = {fUi->DtUmlaufText, fUi->OmUUmlaufText, fUi->OVUmlaufText};
  const std::array<QLabel*, 3> vorhandenTexte = {fUi->DtVorhandenText, fUi->OmUVorhandenText, fUi->OVVorhandenText};
  for (size_t i = 0; i < 3; ++i) {
    umlaufTexte[i]->setText(QString::number(umlauf[i]));
    vorhandenTexte[i]->setText(QString::number(vorhanden[i]));
  }
}

void TKopienPostIt::SetBold(TSpalte spalte)
{
  fBoldSpalte = spalte;
  const std::array<std::array<QLabel*, 3>, 3> spalten = {{{fUi->DtLabel, fUi->DtUmlaufText, fUi->DtVorhandenText},
                                                          {fUi->OmULabel, fUi->OmUUmlaufText, fUi->OmUVorhandenText},
                                                          {fUi->OVLabel, fUi->OVUmlaufText, fUi->OVVorhandenText}}};
  // Goes through all columns, not just the new one, so that the previous one loses its bold type.
  for (size_t i = 0; i < spalten.size(); ++i)
    for (QLabel* label : spalten[i]) {
      QFont font = label->font();
      font.setBold(int(i) == spalte);
      label->setFont(font);
    }
}

void TKopienPostIt::ForceResync()
{
  if (!isVisible())
    return;
  std::array<int, 3> umlauf{};
  std::array<int, 3> vorhanden{};
  // Shows zeros before the keys are tested, so an incomplete selection does not leave old counts
  // standing.
  ShowCounts(umlauf, vorhanden);
  // Returns with the mark still set, so the panel loads once the missing key arrives. Version 0 is
  // accepted, a film number has to be above 0.
  if (fFilmID <= 0 || fFassungID < 0 || !fSpielwoche.isValid())
    return;
  QString titel;
  QSqlQuery engagements = noxGlobals->Run(QString::fromLatin1(kUmlaufSQL), {fSpielwoche, fFilmID});
  while (engagements.next()) {
    titel = engagements.value(QStringLiteral("Titel")).toString();
    // Adds up because several versions can share a column: 3 engagements of "OmU" and 2 of "OmeU"
    // give 5.
    umlauf[size_t(SpalteDerFassung(engagements.value(QStringLiteral("FassungID")).toInt()))] +=
        engagements.value(QStringLiteral("Anzahl")).toInt();
  }
  // Highlights the column of the selected version; the counts cover all versions of the film.
  SetBold(SpalteDerFassung(fFassungID));
  // The copies on hand belong to the film as a whole; the play week does not limit them.
  QSqlQuery copies = noxGlobals->Run(QString::fromLatin1(kVorhandenSQL), {fFilmID});
  while (copies.next())
    vorhanden[size_t(SpalteDerFassung(copies.value(QStringLiteral("FassungID")).toInt()))] +=
        copies.value(QStringLiteral("Anzahl")).toInt();
  // The title normally comes with the engagements. A film with none in this week gets it from the
  // cached film table, if that is loaded.
  if (titel.isEmpty() && noxGlobals->VTFilm)
    titel = ExecSQLVirtualTableString(
        QStringLiteral("SELECT Titel FROM VirtualFilm WHERE FilmID = ") + QString::number(fFilmID), noxGlobals->VTFilm);
  fUi->TitelText->setText(titel);
  fUi->SpielwocheText->setText(fSpielwoche.toString(QStringLiteral("dd.MM.yyyy")));
  ShowCounts(umlauf, vorhanden);
  SetDirty(false);
}

// ---- e-delivery ---------------------------------------------------------------------------------

TFilmlagerPostIt::TFilmlagerPostIt(QWidget* owner)
    : TFormularPostIt(owner, QStringLiteral("FilmlagerPostIt"), QStringLiteral("e-Delivery"), QString()),
      fUi(std::make_unique<Ui::FilmlagerPostIt>())
{
  auto* content = new QWidget(this);
  fUi->setupUi(content);
  SetContent(content);
}

TFilmlagerPostIt::~TFilmlagerPostIt() = default;

void TFilmlagerPostIt::SetKey(TPostItKey key, int value)
{
  // Only the mode is handled here; the record to look up is the panel's ID.
  if (key != TPostItKey::Modus || value == fModus)
    return;
  fModus = value;
  KeyChanged();
}

void TFilmlagerPostIt::ForceResync()
{
  if (!isVisible())
    return;
  QString depots;
  bool override = false;
  if (ID() > 0) {
    // Modes 0 and 1 share a statement and pass the mode as its parameter. Every other mode is read
    // as an engagement.
    QSqlQuery query = fModus == 0 || fModus == 1
                          ? noxGlobals->Run(QString::fromLatin1(kFilmlagerSQL), {fModus, ID()})
                          : noxGlobals->Run(QString::fromLatin1(kFilmlagerEinsatzSQL), {ID(), ID()});
    if (query.next()) {
      depots = query.value(QStringLiteral("eDelivery")).toString();
      override = query.value(QStringLiteral("eDeliveryOverride")).toInt() != 0;
    }
  }
  // Written without a record as well, which clears the depots of the previous one.
  fUi->eDeliveryText->setText(depots);
  QFont font = fUi->eDeliveryLabel->font();
  // A struck-out caption tells that the series does without the depots; it is set both ways, so
  // the line goes again with the next record.
  font.setStrikeOut(override);
  fUi->eDeliveryLabel->setFont(font);
  SetDirty(false);
}
