/*
 * Edits the daily admissions and takings of one engagement in a dialog whose controls, columns and
 * SQL parameters are all named from the same seven day names. The constructor finds the controls
 * and builds the statements; showing the dialog then lays the days out from the engagement's dates
 * and the play-week offset, so the caller sets both public fields first. Day indexes count from
 * Thursday throughout, and only the panel position depends on the offset. The day arithmetic and
 * the price check are free functions that need no widget.
 */
#include "settlement/BoxofficeDatenFormUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_BoxofficeDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>

#include <cmath>

// The order is the day index that BoxofficeTagIndex returns. The header's extern declaration gives
// this constant array external linkage; without it the array would be local to this unit.
const char* const kBoxofficeTage[7] = {"Do", "Fr", "Sa", "So", "Mo", "Di", "Mi"};

namespace {

const QColor kAusserhalb(224, 224, 224);

// "12" -> 12 and "1.234,50" -> 123450 cents; false for an empty text, 0 for an unreadable one.
bool Zahl(const QString& text, qint64& wert, bool cents)
{
  const QString t = text.trimmed();
  if (t.isEmpty())
    return false;
  // Takings are parsed straight to whole cents; admissions pass through a floating-point value and
  // are rounded to the nearest integer.
  wert = cents ? TnoxBetrag::FromGermanText(t).value_or(TnoxBetrag()).Cents() : std::llround(TextToFloat(t, 0));
  return true;
}

} // namespace

int BoxofficeTagIndex(const QDate& tag)
{
  // Qt numbers Monday 1 to Sunday 7, so Thursday gives (4 + 3) % 7 = 0 and Wednesday (3 + 3) % 7 =
  // 6. An invalid date has day 0 and would give 3, so validity is checked before the call.
  return (tag.dayOfWeek() + 3) % 7;
}

int BoxofficeFokusTag(const QDate& von, const QDate& bis, const std::array<bool, 7>& gefuellt)
{
  const int n = BoxofficeTagIndex(von);
  const int c = BoxofficeTagIndex(bis);
  int d = -1;
  for (int i = 0; i < 7; ++i)
    if (gefuellt.at(size_t(i)))
      d = i;
  // With Friday to Sunday played (1 to 3) and Saturday (2) the last filled, the focus goes to 3.
  // With Sunday filled, 4 % 4 = 0 lies before the first day played, so the result becomes 1. With
  // nothing filled, d is -1 and the result is the first day played.
  const int fokus = (d + 1) % (c + 1);
  return fokus < n ? n : fokus;
}

int BoxofficePanelPosition(int tag, int offset)
{
  // The remainder of a negative number is negative in C++, hence the added 7: Thursday with offset
  // 1 gives -1, then 6. Wednesday with offset -1 gives 7 % 7 = 0.
  return ((tag - offset) % 7 + 7) % 7;
}

QString BoxofficePreisWarnung(const QString& besucher, const QString& kasse)
{
  qint64 anzahl = 0;
  qint64 cents = 0;
  // Both numbers must be above 0, so a day without admissions or with unreadable text gives no
  // warning.
  if (!Zahl(besucher, anzahl, false) || !Zahl(kasse, cents, true) || anzahl <= 0 || cents <= 0)
    return {};
  // the price in whole cents against the thresholds, without dividing
  if (cents <= 250 * anzahl)
    return QStringLiteral("Achtung! Eintrittspreis unter 2.5 EUR");
  if (cents > 2500 * anzahl)
    return QStringLiteral("Achtung! Eintrittspreis über 25 EUR");
  // This test must follow the one for 2.5 EUR, which it includes. For 100 admissions and 45000
  // cents, 25000 is exceeded and 50000 is not, so this warning appears.
  if (cents <= 500 * anzahl)
    return QStringLiteral("Achtung! Eintrittspreis unter 5 EUR");
  return {};
}

TBoxofficeDatenForm::TBoxofficeDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::BoxofficeDatenPanel>())
{
  setObjectName(QStringLiteral("BoxofficeDatenForm"));
  setWindowTitle(QStringLiteral("Boxoffice"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  for (int i = 0; i < 7; ++i) {
    const QString tag = QString::fromLatin1(kBoxofficeTage[i]);
    // The form must contain a control for each composed name, for example BesDoEdit, KasseDoEdit
    // and DoPanel, because the pointers are used without a further check.
    fBes.at(size_t(i)) = ContentPanel()->findChild<TnoxEdit*>(QStringLiteral("Bes") + tag + QStringLiteral("Edit"));
    fKasse.at(size_t(i)) = ContentPanel()->findChild<TnoxEdit*>(QStringLiteral("Kasse") + tag + QStringLiteral("Edit"));
    fPanels.at(size_t(i)) = ContentPanel()->findChild<QFrame*>(tag + QStringLiteral("Panel"));
    fPanels.at(size_t(i))->setFrameShape(QFrame::NoFrame);
    fKasse.at(size_t(i))->OnExitChange = [this, i](QObject*) { PreisPruefen(i); };
  }
  QStringList besucher;
  QStringList kasse;
  for (const char* tag : kBoxofficeTage) {
    besucher << QStringLiteral("Bes") + QLatin1String(tag);
    kasse << QStringLiteral("Kasse") + QLatin1String(tag);
  }
  const QStringList werte = besucher + kasse;
  QStringList zuweisungen;
  for (const QString& spalte : werte)
    zuweisungen << spalte + QStringLiteral(" = :") + spalte;
  QuerySQL = QStringLiteral("SELECT * FROM Boxoffice WHERE EinsatzID = :ID");
  // the key is the engagement's: the insert returns it, no key of its own is looked up
  InsertSQL = QStringLiteral("INSERT INTO Boxoffice (EinsatzID, ") + werte.join(QStringLiteral(", "))
              + QStringLiteral(") VALUES (:EinsatzID, :") + werte.join(QStringLiteral(", :"))
              + QStringLiteral(") RETURNING EinsatzID");
  ModifySQL = QStringLiteral("UPDATE Boxoffice SET ") + zuweisungen.join(QStringLiteral(", "))
              + QStringLiteral(" WHERE EinsatzID = :Old_EinsatzID");
  SetTablename(QStringLiteral("Boxoffice"));
  InitBasisForm();
}

TBoxofficeDatenForm::~TBoxofficeDatenForm() = default;

TnoxEdit* TBoxofficeDatenForm::BesEdit(int tag) const
{
  return fBes.at(size_t(tag));
}

TnoxEdit* TBoxofficeDatenForm::KasseEdit(int tag) const
{
  return fKasse.at(size_t(tag));
}

QFrame* TBoxofficeDatenForm::TagPanel(int tag) const
{
  return fPanels.at(size_t(tag));
}

void TBoxofficeDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimized
  // window; arranging then would move the focus away from the day being edited.
  if (!event->spontaneous())
    Anordnen();
}

void TBoxofficeDatenForm::Anordnen()
{
  QDate von;
  QDate bis;
  if (noxGlobals) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT TerminVon, TerminBis FROM Einsatz WHERE EinsatzID = ?"), {fEinsatzID});
    if (query.next()) {
      von = query.value(0).toDate();
      bis = query.value(1).toDate();
    }
  }
  const int o = fSpielwocheOffset;
  // Without a session, an engagement row or valid dates, colours and focus are left alone, but the
  // panels are still placed below.
  if (von.isValid() && bis.isValid() && o == 0) {
    const int n = BoxofficeTagIndex(von);
    const int c = BoxofficeTagIndex(bis);
    std::array<bool, 7> gefuellt{};
    for (int i = 0; i < 7; ++i) {
      const bool gespielt = n <= i && i <= c;
      for (TnoxEdit* edit : {fBes.at(size_t(i)), fKasse.at(size_t(i))}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, gespielt ? QColor(Qt::white) : kAusserhalb);
        edit->setPalette(palette);
      }
      gefuellt.at(size_t(i)) = !fBes.at(size_t(i))->text().isEmpty();
    }
    fBes.at(size_t(BoxofficeFokusTag(von, bis, gefuellt)))->setFocus();
  }
  // the panels in the order of the country's play week, the tab order with them
  std::array<QWidget*, 14> reihenfolge{};
  for (int i = 0; i < 7; ++i) {
    const int p = BoxofficePanelPosition(i, o);
    QFrame* panel = fPanels.at(size_t(i));
    // Panels stand 90 pixels apart from x = 100. With offset 1, Friday moves to 100 and Thursday
    // to 640.
    panel->move(100 + 90 * p, panel->y());
    // The positions are a permutation of 0 to 6, so the 14 slots are filled exactly once and no
    // null widget reaches setTabOrder.
    reihenfolge.at(size_t(2 * p)) = fBes.at(size_t(i));
    reihenfolge.at(size_t(2 * p + 1)) = fKasse.at(size_t(i));
  }
  for (size_t k = 1; k < reihenfolge.size(); ++k)
    setTabOrder(reihenfolge.at(k - 1), reihenfolge.at(k));
  // Offset 1 starts the week on Friday (index 1) and -1 on Wednesday (index 6), so the focus goes
  // to the leftmost day.
  if (o == 1)
    fBes.at(1)->setFocus();
  else if (o == -1)
    fBes.at(6)->setFocus();
}

// Connected to the takings edits only, so changing the admissions alone does not run the check.
// The message is a hint; it neither rejects nor alters the values.
void TBoxofficeDatenForm::PreisPruefen(int tag)
{
  TnoxEdit* besucher = fBes.at(size_t(tag));
  TnoxEdit* kasse = fKasse.at(size_t(tag));
  if (besucher->text().isEmpty() || kasse->text().isEmpty() || !besucher->Validate(false) || !kasse->Validate(false))
    return;
  const QString warnung = BoxofficePreisWarnung(besucher->text(), kasse->text());
  if (!warnung.isEmpty())
    noxFormServices().ShowMessage(warnung);
}

void TBoxofficeDatenForm::BeforePost()
{
  // a new row belongs to the engagement the caller named
  EditRecord().setValue(QStringLiteral("EinsatzID"), fEinsatzID);
}
