/*
 * Turns values the caller has already read for one engagement into small pieces of rich text and
 * into simple display choices. The functions take all their input as parameters and keep no state
 * between calls, so they can be called in any order. Notes and weekly figures are assembled piece
 * by piece through the local helpers, where empty parts drop out together with their headings. The
 * weekly labels are indexed Monday first, and a week with figures is laid over the empty week, so
 * days without data keep their plain heading.
 */
#include "engagements/EinsatzSeitenRegeln.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ZRFunctionsUnit.h"

#include <QtSql/QSqlRecord>

namespace {

const QString BR = QStringLiteral("<br/>");

// Works on a copy because replace changes the string in place. Afterwards the only <br/> tags
// around a note are those Anfuegen adds.
QString Absatz(const QString& text)
{
  QString result = text;
  return result.replace(BR, QStringLiteral("\r\n"));
}

// An empty text adds neither heading nor `schluss`, so callers can pass every note unchecked
// without leaving gaps.
void Anfuegen(QString& ziel, const QString& ueberschrift, const QString& text, const QString& schluss)
{
  if (!text.isEmpty())
    ziel += QStringLiteral("<b>") + ueberschrift + QStringLiteral(":</b><br/>") + text + schluss;
}

QString Zeile(const QString& text)
{
  return QStringLiteral("<p align=\"right\"><b>") + text + QStringLiteral("</b></p>");
}

} // namespace

// The order of the calls is the order of the sections. Lang takes every note, Kurz only Notiz,
// Versand and Info. A Notiz of "A<br/>B" reaches Lang as "<b>Notiz:</b><br/>A", CR LF,
// "B<br/><br/>".
TEinsatzNotizTexte EinsatzNotizen(const TEinsatzNotizQuellen& q)
{
  const QString doppelt = BR + BR;
  TEinsatzNotizTexte t;
  Anfuegen(t.Lang, QStringLiteral("Notiz"), Absatz(q.Notiz), doppelt);
  Anfuegen(t.Kurz, QStringLiteral("Notiz"), Absatz(q.Notiz), BR);
  Anfuegen(t.Lang, QStringLiteral("Versand"), Absatz(q.Versandnotiz1), doppelt);
  Anfuegen(t.Kurz, QStringLiteral("Versand"), Absatz(q.Versandnotiz1), BR);
  Anfuegen(t.Lang, QStringLiteral("Rücklauf"), Absatz(q.Ruecknotiz), doppelt);
  Anfuegen(t.Lang, QStringLiteral("Boxoffice"), Absatz(q.Boxofficenotiz), doppelt);
  Anfuegen(t.Lang, QStringLiteral("Abrechnung"), Absatz(q.Abrechnungnotiz), doppelt);
  Anfuegen(t.Lang, QStringLiteral("Seriennotiz"), Absatz(q.Seriennotiz), doppelt);
  Anfuegen(t.Lang, QStringLiteral("Info"), Absatz(q.InfoText), doppelt);
  Anfuegen(t.Kurz, QStringLiteral("Info"), Absatz(q.InfoText), doppelt);
  // Reaches administrators only, and only in Lang. It bypasses Absatz, so its own <br/> tags stay
  // line breaks.
  if (q.Administrator)
    Anfuegen(t.Lang, QStringLiteral("Watchdog"), q.Watchdog, doppelt);
  return t;
}

// Each part brings its own closing break, so the result is empty when no part applies.
QString AbrechnungNotizText(int abrechnungfehlerID, const QString& abrechnungFehler, const QString& abrechnungnotiz,
                            const QVariant& skontoberechnet)
{
  QString text;
  if (abrechnungfehlerID > 0)
    text += QStringLiteral("Abrechnungsfehler: ") + abrechnungFehler + BR;
  if (!abrechnungnotiz.isEmpty())
    text += LineBreaksToBlanks(abrechnungnotiz) + BR;
  const TnoxBetrag skonto = TnoxBetrag::FromVariant(skontoberechnet);
  // Strictly greater: a discount of zero or below adds no line.
  if (skonto > TnoxBetrag())
    text += QStringLiteral("Skonto berechnet: ")
            + TnoxValueText::FormatNumber(QStringLiteral("0.00"), skonto.ToDezimal()) + BR;
  return text;
}

// The heading stands even when both lists are empty; the break follows only a non-empty series
// list.
QString KategorienText(const QString& serienKategorien, const QString& einsatzKategorien)
{
  QString text = QStringLiteral("<b>Kategorien:</b><br/>");
  if (!serienKategorien.isEmpty())
    text += serienKategorien + BR;
  return text + einsatzKategorien;
}

QString DokumentHinweisText(const QDate& heute)
{
  QString text = QStringLiteral(
      "<span style=\"font-size:10pt\"><b>Achtung!</b></span>"
      "<br/><br/>Dokumente von bezahlten oder lizenzabgerechneten Einsätzen blieben nur für <b>das laufende Jahr und "
      "das Vorjahr</b> in der Datenbank gespeichert!<br/><br/>Dokumente von Einsätzen, die vor [JAHR] bezahlt, oder "
      "lizenzabgerechnet wurden, werden gelöscht.<br/>Mahnungen, die vor [JAHR] erstellt wurden werden ebenfalls "
      "gelöscht.<br/><br/>Verwenden Sie regelmäßig die Funktion <b>Export</B> in der Druckmaske, um alle gedruckten "
      "Dokumente als PDF Dateien zu archivieren.<br/><br/>");
  // Replaces both placeholders. For a day in 2025 the text names 2024, so documents of 2024 and
  // 2025 count as kept.
  return text.replace(QStringLiteral("[JAHR]"), QString::number(heute.year() - 1));
}

TWochenLabels LeereTheaterWoche()
{
  static const char* const kTage[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
  TWochenLabels labels;
  // The loop runs over Tage, which must therefore not be longer than the seven names.
  for (size_t i = 0; i < labels.Tage.size(); ++i)
    labels.Tage[i] =
        QStringLiteral("<p align=\"center\"><b>") + QString::fromUtf8(kTage[i]) + QStringLiteral("</b></p>");
  return labels;
}

TWochenLabels TheaterWoche(const QList<TTagesinformation>& tage)
{
  TWochenLabels labels = LeereTheaterWoche();
  qint64 besucher = 0;
  qint64 vorstellungen = 0;
  TnoxBetrag kasse;
  for (const TTagesinformation& tag : tage) {
    // An entry without a valid date has no weekday to go to, so it is left out of the totals too.
    if (!tag.Datum.isValid())
      continue;
    const int wochentag = tag.Datum.dayOfWeek();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday (4) lands at index 3. A
    // second entry for the same weekday replaces the cell but still adds to the totals.
    labels.Tage[size_t(wochentag - 1)] =
        AddWeekdayHTMLCell(tag.Besucher, tag.Kasse, QVariant(), wochentag, tag.Vorstellungen);
    besucher += tag.Besucher.toLongLong();
    vorstellungen += tag.Vorstellungen.toLongLong();
    kasse += TnoxBetrag::FromVariant(tag.Kasse);
  }
  // Tests the list, not its dates: entries that were all skipped still give a total block of
  // zeros.
  if (!tage.isEmpty())
    labels.Gesamt = QStringLiteral("<p align=\"center\"><b>Gesamt</b></p>") + Zeile(QString::number(besucher))
                    + Zeile(TnoxValueText::FormatNumber(QStringLiteral("0.00"), kasse.ToDezimal()))
                    + Zeile(QString::number(vorstellungen));
  return labels;
}

std::array<QString, 7> BoxofficeWoche(const QSqlRecord& boxoffice)
{
  // labels Monday first; the box-office row runs Thursday to Wednesday
  static const char* const kKuerzel[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  std::array<QString, 7> labels;
  for (int i = 0; i < 7; ++i) {
    const QString xx = QString::fromLatin1(kKuerzel[i]);
    // Fields are found by name, such as BesMo, KasseMo and FehlerMo, so the column order of the
    // record does not matter.
    labels[size_t(i)] =
        AddWeekdayHTMLCell(boxoffice.value(QStringLiteral("Bes") + xx), boxoffice.value(QStringLiteral("Kasse") + xx),
                           boxoffice.value(QStringLiteral("Fehler") + xx), i + 1);
  }
  return labels;
}

// An ID of 0 is treated like 1; any ID other than 0, 1 and 2 gets the Abzuege block.
TLaenderBlock LaenderBlock(int verleihlandID)
{
  if (verleihlandID == 2)
    return TLaenderBlock::Oesterreich;
  if (verleihlandID == 0 || verleihlandID == 1)
    return TLaenderBlock::Deutschland;
  return TLaenderBlock::Abzuege;
}

// Lists the hidden statuses, so a newly introduced status is visible unless it is added here.
bool VerleihAbrechnungSichtbar(int tbStatus)
{
  return tbStatus != 0 && tbStatus != 1 && tbStatus != 3;
}

QString EinsatzInfoText(const QVariant& prolongiert, bool abgeschlossen)
{
  // A null would convert to 0 and give an empty text for an open engagement; as -1 it falls
  // through to "Abgeschlossen". A value of 1 wins over `abgeschlossen`.
  const int wert = prolongiert.isNull() ? -1 : prolongiert.toInt();
  if (wert == 1)
    return QStringLiteral("Prolongiert");
  if (wert == 0 && !abgeschlossen)
    return QString();
  return QStringLiteral("Abgeschlossen");
}

QString VPFZeile(int fassungTypID, const QString& vpfFirma, const QString& vpfBookingScheme)
{
  if (fassungTypID != 2)
    return QStringLiteral("-");
  return vpfFirma + QLatin1Char(' ') + vpfBookingScheme;
}
