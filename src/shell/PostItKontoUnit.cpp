/*
 * Shows an operator's open items, the payments of one day on a bank account, and credit balances.
 * The open items go through an HTML template with FieldText supplying the values; the other two
 * panels load one record and hand it to ShowFields, which fills the form's labels by column name.
 * A new operator or date marks the payments panel, and ForceResync runs the query. While a form
 * panel is hidden, ForceResync returns before it clears the mark, so the reload is still due.
 */
#include "shell/PostItKontoUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "shell/PostItTextUnit.h"

#include "ui_GuthabenPostIt.h"
#include "ui_ZahlungPostIt.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <optional>

namespace {

// The placeholders OP0 to OP120 must match kAgeClasses to be shown as amounts. The text is read
// with fromUtf8, so the umlaut escapes need a UTF-8 encoded literal.
const char* const kOPTemplate = "<font face=\"Verdana\" size=8><b>Offene Posten</b><br>"
                                "Nicht f\u00e4llig:<IND x=\"90\"><P align=\"right\"><#OP0></P><br>"
                                "F\u00e4llig:<IND x=\"90\"><P align=\"right\"><#OP1></P><br>"
                                "30 Tage:<IND x=\"90\"><P align=\"right\"><#OP30></P><br>"
                                "60 Tage:<IND x=\"90\"><P align=\"right\"><#OP60></P><br>"
                                "90 Tage:<IND x=\"90\"><P align=\"right\"><#OP90></P><br>"
                                "120 Tage:<IND x=\"90\"><P align=\"right\"><#OP120></P><br>"
                                "<hr><br>"
                                "<b>Gesamt:<IND x=\"90\"><P align=\"right\"><#OPGesamt></P></b><br>"
                                "Abr-fehlt:<IND x=\"90\"><P align=\"right\"><#AbrechnungFehlt></P><br>"
                                "Stand:<IND x=\"90\"><P align=\"right\"><#Datum></P></font>";

const QString kAmountMask = QStringLiteral("#,##0.00");

// Serves both as the columns summed for OPGesamt and as the fields that get the amount mask; a
// class missing here would drop out of the total.
const char* const kAgeClasses[] = {"OP0", "OP1", "OP30", "OP60", "OP90", "OP120"};

// What the payments panel shows for a bank account, an operator and a document date.
const char* const kZahlungSQL =
    "SELECT (SELECT Verleihbank FROM Verleihbank WHERE VerleihbankID = ?) AS Verleihbank,"
    " (SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?) AS Betreiber,"
    " (SELECT sum(z.BruttoBetrag) FROM qryZahlung z LEFT JOIN Einsatz e ON e.EinsatzID = z.EinsatzID"
    "   WHERE e.BetreiberID = ? AND z.VerleihbankID = ? AND z.Belegdatum = ?) AS Betrag,"
    " (SELECT sum(z.BruttoBetrag) FROM qryZahlung z WHERE z.VerleihbankID = ? AND z.Belegdatum = ?) AS GesamtBetrag";

} // namespace

// ---- open items ---------------------------------------------------------------------------------

TOPPostIt::TOPPostIt(QWidget* owner) : TPostIt(owner)
{
  setObjectName(QStringLiteral("OPPostIt"));
  SetPostItName(QStringLiteral("Offene Posten"));
  SetPostItInfo(QStringLiteral("Offene Posten des aktuellen Betreibers"));
  SetQuerySQL(QStringLiteral("SELECT * FROM OPStatistik WHERE BetreiberID = :ID"));
  SetHTMLTemplate(QString::fromUtf8(kOPTemplate));
}

QString TOPPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  // The total is computed, not read from the row: OP0 with 100.00, OP30 with 50.50 and the other
  // four with 0 give 150.50.
  if (field.compare(QLatin1String("OPGesamt"), Qt::CaseInsensitive) == 0) {
    TnoxBetrag total;
    for (const char* ageClass : kAgeClasses)
      total += TnoxBetrag::FromVariant(row.value(QString::fromLatin1(ageClass)));
    return PostItZahl(total.ToText(), kAmountMask);
  }
  for (const char* ageClass : kAgeClasses)
    if (field.compare(QLatin1String(ageClass), Qt::CaseInsensitive) == 0)
      return PostItZahl(row.value(field), kAmountMask);
  if (field.compare(QLatin1String("Datum"), Qt::CaseInsensitive) == 0)
    return PostItStandText(row.value(field).toDateTime());
  // AbrechnungFehlt, for one, is left to the base class.
  return TPostIt::FieldText(row, field);
}

// ---- payments -----------------------------------------------------------------------------------

TZahlungPostIt::TZahlungPostIt(QWidget* owner)
    : TFormularPostIt(owner, QStringLiteral("ZahlungPostIt"), QStringLiteral("Zahlungen"),
                      QStringLiteral("Zahlungenseingaben")),
      fUi(std::make_unique<Ui::ZahlungPostIt>())
{
  auto* content = new QWidget(this);
  // Has to come before SetContent, which searches the finished form for field labels to align.
  fUi->setupUi(content);
  SetContent(content);
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
TZahlungPostIt::~TZahlungPostIt() = default;

void TZahlungPostIt::SetKey(TPostItKey key, int value)
{
  // The bank account does not come this way, it is the panel's ID. An equal value leaves the panel
  // unmarked and so saves a query.
  if (key != TPostItKey::BetreiberID || value == fBetreiberID)
    return;
  fBetreiberID = value;
  KeyChanged();
}

void TZahlungPostIt::SetKey(TPostItKey key, const QDate& value)
{
  if (key != TPostItKey::Belegdatum || value == fBelegdatum)
    return;
  fBelegdatum = value;
  KeyChanged();
}

void TZahlungPostIt::ForceResync()
{
  if (!isVisible())
    return;
  // Cleared first, so that no old date stays when one of the three keys is missing.
  fUi->BelegdatumText->clear();
  std::optional<QSqlRecord> row;
  if (fBetreiberID > 0 && ID() > 0 && fBelegdatum.isValid()) {
    // The values follow the question marks in kZahlungSQL: bank 3, operator 12 and date D go in as
    // 3, 12, 12, 3, D, 3, D.
    QSqlQuery query = noxGlobals->Run(QString::fromLatin1(kZahlungSQL),
                                      {ID(), fBetreiberID, fBetreiberID, ID(), fBelegdatum, ID(), fBelegdatum});
    // The outer SELECT has no FROM, so a row comes back even when no payment matches; its sums are
    // then NULL.
    if (query.next())
      row = query.record();
    fUi->BelegdatumText->setText(fBelegdatum.toString(QStringLiteral("dd.MM.yyyy")));
  }
  ShowFields(row ? &*row : nullptr);
  // The mark goes even when a key was missing, since empty labels are then the right display.
  SetDirty(false);
}

// ---- credit -------------------------------------------------------------------------------------

TGuthabenPostIt::TGuthabenPostIt(QWidget* owner)
    : TFormularPostIt(owner, QStringLiteral("GuthabenPostIt"), QStringLiteral("Guthaben"),
                      QStringLiteral("Guthaben/Vorkassen/Kautionen des aktuellen Betreibers")),
      fUi(std::make_unique<Ui::GuthabenPostIt>())
{
  auto* content = new QWidget(this);
  fUi->setupUi(content);
  SetContent(content);
}

TGuthabenPostIt::~TGuthabenPostIt() = default;

void TGuthabenPostIt::ForceResync()
{
  if (!isVisible())
    return;
  std::optional<QSqlRecord> row;
  if (ID() > 0) {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM qryGuthaben WHERE BetreiberID = ?"), {ID()});
    // Only the first row is shown; an operator without one gets empty labels.
    if (query.next())
      row = query.record();
  }
  ShowFields(row ? &*row : nullptr);
  SetDirty(false);
}
