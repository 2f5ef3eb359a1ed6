/*
 * Extends the general report dialog with fields for months, year and film numbers and puts their
 * values into the SQL of each template. The constructor places the fields in the inherited layout
 * and installs MyFillCustomSQLs as the hook for the statement. The hook reads the fields, has them
 * checked by QuibrantAbschlussEingabeFehler and only then calls QuibrantAbschlussSQL. That order
 * matters, because the replacement inserts plain text and checks nothing itself.
 */
#include "settlement/QuibrantAbschlussDruckenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"

#include "ui_QuibrantAbschlussFilter.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QVBoxLayout>

namespace {

// Accepts "3", "03" and " 12 ", but not "0", "13", "003" or "1a". The pattern allows two digits at
// most, so toInt cannot overflow.
bool IstMonat(const QString& text)
{
  static const QRegularExpression zahl(QStringLiteral("^[0-9]{1,2}$"));
  const QString t = text.trimmed();
  return zahl.match(t).hasMatch() && t.toInt() >= 1 && t.toInt() <= 12;
}

// Accepts 1000 to 9999; a leading zero, as in "0218", is refused.
bool IstJahr(const QString& text)
{
  static const QRegularExpression zahl(QStringLiteral("^[1-9][0-9]{3}$"));
  return zahl.match(text.trimmed()).hasMatch();
}

// Returns a whole condition, not a value, so the placeholder in a template stands where a
// condition belongs. 10000 itself belongs to choice 1. Choice 0 and an index of -1 both end in the
// default.
QString FilmNrBedingung(int auswahl)
{
  switch (auswahl) {
  case 1: return QStringLiteral(" FilmNr >= 10000 ");
  case 2: return QStringLiteral(" FilmNr < 10000 ");
  default: return QStringLiteral(" FilmNr > 0 ");
  }
}

} // namespace

// Names only the first field that fails, in the order start month, end month, year.
QString QuibrantAbschlussEingabeFehler(const TQuibrantAbschlussFilter& filter)
{
  if (!IstMonat(filter.Startmonat))
    return QStringLiteral("Der Startmonat muss eine Zahl von 1 bis 12 sein.");
  if (!IstMonat(filter.Endmonat))
    return QStringLiteral("Der Endmonat muss eine Zahl von 1 bis 12 sein.");
  if (!IstJahr(filter.Jahr))
    return QStringLiteral("Das Jahr muss eine vierstellige Zahl sein.");
  return QString();
}

// Works on its own copy of the statement. With the start month " 3 ", "Monat >=
// [filter.startmonat]" becomes "Monat >= 3". A placeholder of any other name stays in the text.
QString QuibrantAbschlussSQL(QString sql, const TQuibrantAbschlussFilter& filter)
{
  const auto ersetzen = [&sql](const char* name, const QString& wert) {
    sql.replace(QStringLiteral("[Filter.") + QLatin1String(name) + QLatin1Char(']'), wert, Qt::CaseInsensitive);
  };
  // checked to be digits only before they come here
  ersetzen("Startmonat", filter.Startmonat.trimmed());
  ersetzen("Endmonat", filter.Endmonat.trimmed());
  ersetzen("Jahr", filter.Jahr.trimmed());
  // the distributor list stays on no selection: every distributor
  ersetzen("VerleihID", QStringLiteral(" VerleihID > 0 "));
  ersetzen("FilmNr", FilmNrBedingung(filter.FilmNr));
  return sql;
}

TQuibrantAbschlussReportForm::TQuibrantAbschlussReportForm(QWidget* parent)
    : TnoxBasisReportForm(parent), fUi(std::make_unique<Ui::QuibrantAbschlussFilter>())
{
  setObjectName(QStringLiteral("QuibrantAbschlussReportForm"));
  setWindowTitle(QStringLiteral("Abschlüsse"));
  RADOFolderID = kQuibrantAbschlussOrdner;
  auto* filter = new QWidget(this);
  fUi->setupUi(filter);
  // The cast relies on the inherited layout being a QVBoxLayout. The fields go directly below
  // BeschreibungEdit; were that not in the layout, indexOf would give -1 and the fields would land
  // at position 0, the top.
  auto* spalte = static_cast<QVBoxLayout*>(layout());
  spalte->insertWidget(spalte->indexOf(BeschreibungEdit) + 1, filter);
  fUi->JahrEdit->setText(QString::number(QDate::currentDate().year()));
  fUi->FilmNrComboBox->setCurrentIndex(0);
  TnoxComboBox* verleih = fUi->VerleihIDComboBox;
  verleih->SetMandatory(false);
  verleih->SetShowNew(false);
  verleih->SetShowNoSelection(true);
  FillCustomSQL = [this](TnoxBasisReportForm& form) { MyFillCustomSQLs(form); };
}

TQuibrantAbschlussReportForm::~TQuibrantAbschlussReportForm() = default;

void TQuibrantAbschlussReportForm::showEvent(QShowEvent* event)
{
  TnoxBasisReportForm::showEvent(event);
  RunStep([this] {
    TnoxComboBox* verleih = fUi->VerleihIDComboBox;
    verleih->SetListSQL(noxGlobals->VerleihListSQL());
    verleih->FillList();
    verleih->SelectItem(0);
  });
}

// The texts are passed on as typed. The check and the replacement each trim them, so both see the
// same digits.
TQuibrantAbschlussFilter TQuibrantAbschlussReportForm::Filter() const
{
  TQuibrantAbschlussFilter filter;
  filter.Startmonat = fUi->StartmonatEdit->text();
  filter.Endmonat = fUi->EndmonatEdit->text();
  filter.Jahr = fUi->JahrEdit->text();
  filter.FilmNr = fUi->FilmNrComboBox->currentIndex();
  return filter;
}

void TQuibrantAbschlussReportForm::MyFillCustomSQLs(TnoxBasisReportForm& form)
{
  const TQuibrantAbschlussFilter filter = Filter();
  const QString fehler = QuibrantAbschlussEingabeFehler(filter);
  if (!fehler.isEmpty()) {
    noxFormServices().ShowMessage(fehler);
    // the report dialog ends the run quietly: the user has just been told why
    throw EReportRunEnded(fehler);
  }
  // Reached only with checked values; after a refusal the form's statement is still the unfilled
  // one.
  form.SetCustomSQL(QuibrantAbschlussSQL(form.CustomSQL(), filter));
}

void ShowQuibrantAbschlussReportForm(QWidget* parent)
{
  TQuibrantAbschlussReportForm dialog(parent);
  dialog.exec();
}
