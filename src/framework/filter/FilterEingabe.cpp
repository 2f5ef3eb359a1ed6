/*
 * Turns one snapshot of the filter dialog's value controls into a selection with a display Text
 * and a Value for the condition. FormFilterAuswahl copies field name and operator, then dispatches
 * on the criterion's type to the number, date or time stamp helper or fills the two strings
 * itself. The helpers check before they store, and any failed check throws ENoxError through
 * Refuse, so the caller gets either a complete selection or none. Percentages are turned into
 * fractions on the way.
 */
#include "framework/filter/FilterEingabe.h"

#include "framework/filter/FilterSQL.h"
#include "framework/filter/FilterTypes.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace {

[[noreturn]] void Refuse(const QString& message)
{
  throw ENoxError(message);
}

QString WahrFalsch(bool wahr)
{
  return wahr ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
}

QString EinsNull(bool wahr)
{
  return wahr ? QStringLiteral("1") : QStringLiteral("0");
}

// Uses the decimal comma, so this form is meant for display and differs from the point form
// CheckNumberList splits.
QString DisplayNumber(TFilterArt kind, const QString& text, bool listMode)
{
  QString result;
  NormalizeNumberText(IsDezimalArt(kind), text, QStringLiteral(","), result, listMode, QStringLiteral(", "));
  return result;
}

// The pattern also matches empty text, so emptiness is left to the checks that follow. A text such
// as "1e5" is refused here because of its letter.
void CheckAllowed(const QString& text)
{
  // Only digits, separators, signs and "und" may stand in a number input.
  static const QRegularExpression allowed(QStringLiteral(R"(^(?:[0-9.,;\s+\-]|und)*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (!allowed.match(text).hasMatch())
    Refuse(QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(text.trimmed()));
}

void CheckNumber(TFilterArt kind, const QString& text)
{
  CheckAllowed(text);
  QString sqlNumber;
  if (!FilterNumberSQL(kind, text, sqlNumber))
    Refuse(QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(text.trimmed()));
}

// Normalises to decimal points first, so that a comma in the result can only separate items and
// splitting there cannot tear a decimal number apart. Each item then passes the same check as a
// single number.
void CheckNumberList(TFilterArt kind, const QString& text)
{
  CheckAllowed(text);
  QString normalized;
  NormalizeNumberText(IsDezimalArt(kind), text, QStringLiteral("."), normalized, true, QStringLiteral(","));
  const QStringList items = normalized.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (items.isEmpty())
    Refuse(QStringLiteral("Bitte geben Sie mindestens eine Zahl ein."));
  for (const QString& item : items)
    CheckNumber(kind, item);
}

void FormNumber(TFilterArt kind, const TFilterEingabe& e, TFilterAuswahl& a)
{
  QString first = e.InputText;
  QString second = e.UpperInputText;
  // The raw text is checked before the conversion, because PercentToFraction reads unreadable text
  // as 0 and a typing error would otherwise become a valid condition.
  if (kind == TFilterArt::Prozent) {
    CheckNumber(kind, first);
    first = PercentToFraction(first);
    if (e.OperatorToken == TFilterOp::Zwischen) {
      CheckNumber(kind, second);
      second = PercentToFraction(second);
    }
  }
  if (e.OperatorToken == TFilterOp::Zwischen) {
    CheckNumber(kind, first);
    CheckNumber(kind, second);
    a.Text = DisplayNumber(kind, first, false) + QStringLiteral(" und ") + DisplayNumber(kind, second, false);
    a.Value = a.Text;
  } else if (e.OperatorToken == TFilterOp::InListe) {
    // Text shows the normalised list in brackets, while Value keeps the list as typed, only
    // trimmed.
    CheckNumberList(kind, first);
    a.Text = QLatin1Char('(') + DisplayNumber(kind, first, true) + QLatin1Char(')');
    a.Value = first.trimmed();
  } else {
    CheckNumber(kind, first);
    a.Text = DisplayNumber(kind, first, false);
    a.Value = first;
  }
}

QDate NeedDate(const QDate& date)
{
  if (!date.isValid())
    Refuse(QStringLiteral("Bitte geben Sie ein gültiges Datum ein."));
  return date;
}

void FormDate(const TFilterEingabe& e, TFilterAuswahl& a)
{
  const QString& op = e.OperatorToken;
  // For an ordinary period both strings are its name. For a specific one Value keeps the period's
  // name and Text carries what was typed, so both are needed to work out the range.
  if (op == TFilterOp::InPeriode) {
    if (!e.HasEntry)
      Refuse(QStringLiteral("Bitte wählen Sie eine Periode aus."));
    a.Value = e.EntryText;
    a.Text = e.EntryText;
    if (IsSpezPeriode(e.EntryText)) {
      // The range is computed only to test the input; both dates are dropped afterwards.
      QDate first, after;
      if (!SpezPeriodRange(e.EntryText, e.InputText, QDate::currentDate(), first, after))
        Refuse(QStringLiteral("\"%1\" ist keine gültige Angabe für %2.").arg(e.InputText.trimmed(), e.EntryText));
      a.Text = e.InputText.trimmed();
    }
  } else if (op == TFilterOp::Zwischen) {
    a.Text = NeedDate(e.Date1).toString(kFilterDatumFormat) + QStringLiteral(" - ")
             + NeedDate(e.Date2).toString(kFilterDatumFormat);
    a.Value = a.Text;
  } else if (op == TFilterOp::OhneDatum) {
    // The yes/no answer is shown as a word but stored as "1" or "0", as for a yes/no criterion.
    a.Text = WahrFalsch(e.Wahr);
    a.Value = EinsNull(e.Wahr);
  } else {
    a.Text = NeedDate(e.Date1).toString(kFilterDatumFormat);
    a.Value = a.Text;
  }
}

void FormTimeStamp(const TFilterEingabe& e, TFilterAuswahl& a)
{
  // A chosen list entry takes precedence over operator and typed text; only without one is the
  // edit parsed as a time stamp.
  if (e.HasEntry) {
    a.Text = e.EntryText;
    a.Value = a.Text;
  } else if (e.OperatorToken == TFilterOp::OhneDatum) {
    a.Text = WahrFalsch(e.Wahr);
    a.Value = EinsNull(e.Wahr);
  } else {
    QDateTime stamp;
    if (!ReadFilterTimeStamp(e.InputText, stamp))
      Refuse(
          QStringLiteral("\"%1\" ist kein gültiger Zeitpunkt (TT.MM.JJJJ hh:mm:ss.zzz).").arg(e.InputText.trimmed()));
    a.Text = e.InputText.trimmed();
    a.Value = a.Text;
  }
}

} // namespace

// "47,5" becomes 0.475, is written as "0,4750" and loses one zero to give "0,475". "50" gives
// "0,5000" and is cut to "0,50", where comma and two decimals make up the three characters that
// stop the loop.
QString PercentToFraction(const QString& text)
{
  const double fraction = TextToFloat(text) / 100.0;
  const QLocale german(QLocale::German, QLocale::Germany);
  QString result = german.toString(fraction, 'f', 4);
  // "0.00##": at least two, at most four decimals.
  while (result.endsWith(QLatin1Char('0')) && result.size() - result.indexOf(QLatin1Char(',')) > 3)
    result.chop(1);
  return result;
}

// Depends only on its two arguments, apart from the current date used for checking specific
// periods, and leaves the criterion unchanged.
TFilterAuswahl FormFilterAuswahl(const TFilterKriterium& kriterium, const TFilterEingabe& eingabe)
{
  TFilterAuswahl a;
  a.Feldname = kriterium.Feldname;
  a.OperatorToken = eingabe.OperatorToken;
  switch (kriterium.ftType) {
  case TFilterArt::Text:
    // The typed text counts only when no entry is selected, which allows values that are not in
    // the list.
    a.Text = eingabe.HasEntry ? eingabe.EntryText : eingabe.InputText.trimmed();
    a.Value = a.Text;
    break;
  case TFilterArt::Ganzzahl:
  case TFilterArt::Dezimal:
  case TFilterArt::Betrag:
  case TFilterArt::Prozent: FormNumber(kriterium.ftType, eingabe, a); break;
  case TFilterArt::JaNein:
    a.Text = WahrFalsch(eingabe.Wahr);
    a.Value = EinsNull(eingabe.Wahr);
    break;
  case TFilterArt::SpielwochenDatum:
  case TFilterArt::KalenderDatum: FormDate(eingabe, a); break;
  case TFilterArt::Buchungsstatus:
  case TFilterArt::Parameter:
  case TFilterArt::IDListe:
  case TFilterArt::Kategorie:
    // Value is the entry's ID here, so typed text cannot stand in for a choice; without this check
    // the default ID 0 would be stored.
    if (!eingabe.HasEntry)
      Refuse(QStringLiteral("Bitte wählen Sie einen Wert aus der Liste aus."));
    a.Text = eingabe.EntryText;
    a.Value = QString::number(eingabe.EntryID);
    break;
  case TFilterArt::Zeitstempel: FormTimeStamp(eingabe, a); break;
  default: a.Text = eingabe.InputText.trimmed(); a.Value = a.Text;
  }
  return a;
}
