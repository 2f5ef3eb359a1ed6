/*
 * Moves the two dates that mark the first open booking day, forward to close months and back to
 * reopen them. Each dialog reads the current dates in FormShow, called by its constructor, and
 * writes them from its OK handler in one transaction. The transaction body may run a second time,
 * so it resets its results at the start. As the stored value is the first open day, the labels
 * show the day or month before it as closed.
 */
#include "payments/accounting/BuchungszeitraumUnit.h"

#include "framework/controls/noxWidgetFunctions.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_BuchungszeitraumZuruecksetzenForm.h"
#include "ui_FibuAusfuehrenFormV7.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

namespace {

const Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Callers test the result with isValid, since a date may not be set yet.
QDate Tag(const QString& sql, const QVariantList& params = {})
{
  return ExecSQLDateTime(sql, params).date();
}

// Going to the first of the next month and one day back gets every month length right: 10 February
// 2024 leads to 1 March and then to 29 February.
QDate Monatsende(const QDate& tag)
{
  return QDate(tag.year(), tag.month(), 1).addMonths(1).addDays(-1);
}

// "April 2025" for the first open day 1 May 2025; before anything was closed there is no such month.
QString AbgeschlossenBis(const QDate& ersterOffenerTag)
{
  if (!ersterOffenerTag.isValid())
    return QStringLiteral("noch nichts");
  return DateToPeriodText(true, ersterOffenerTag.addDays(-1).startOfDay());
}

QString Erfasst(const QDate& tag, const QString& format)
{
  // The German locale is named explicitly so that month names do not depend on the workstation's
  // settings.
  return tag.isValid() ? QLocale(QLocale::German).toString(tag, format) : QStringLiteral("-");
}

// Where the closing list starts when nothing was closed yet: the month of the oldest journal line of
// the kind, else the month before the running one.
QDate ErsterMonat(const QDate& ersterOffenerTag, bool zahlungen, const QDate& heute)
{
  // The first open day lies in the first month that can be closed, so it is already the right
  // start.
  if (ersterOffenerTag.isValid())
    return ersterOffenerTag;
  // Payments are the one group Zahlung; the other kind takes the journal lines of all other
  // groups, so the two queries differ only in the comparison.
  const QDate aeltester = Tag(zahlungen ? QStringLiteral("SELECT min(Buchungsdatum) FROM Fibu WHERE GruppeID = ?")
                                        : QStringLiteral("SELECT min(Buchungsdatum) FROM Fibu WHERE GruppeID <> ?"),
                              {noxCode(noxFibuGruppe::Zahlung)});
  // Without journal lines the list offers just one month: in May 2025 the start is 1 April 2025.
  return aeltester.isValid() ? aeltester : QDate(heute.year(), heute.month(), 1).addMonths(-1);
}

} // namespace

void FillMonatsendeComboBox(QComboBox& list, const QDate& ab, const QDate& heute)
{
  // years of months: a year's rows at a time, and the newest month stays on the screen
  LimitListRows(list, 12);
  list.clear();
  // This entry carries no date. The dialog therefore treats only an index above 0 as a choice.
  list.addItem(QStringLiteral("Beibehalten"));
  const QDate laufenderMonat(heute.year(), heute.month(), 1);
  // Steps through the firsts of the months. From 15 March 2025, with today 10 June 2025, the list
  // gets the ends of March, April and May. If the start lies in the running month or later, only
  // "Beibehalten" remains.
  for (QDate monat(ab.year(), ab.month(), 1); monat < laufenderMonat; monat = monat.addMonths(1)) {
    const QDate ende = Monatsende(monat);
    list.addItem(DateToPeriodText(true, ende.startOfDay()), ende);
  }
  list.setCurrentIndex(0);
}

QDate BuchungszeitraumZurueck(const QDate& datum, int monate)
{
  // 1 July 2025 and 2 months give 1 May 2025, so May and June are open again. The result is the
  // first of a month whatever day comes in.
  return QDate(datum.year(), datum.month(), 1).addMonths(-monate);
}

// ---- closing ---------------------------------------------------------------------------------

TFibuAusfuehrenFormV7::TFibuAusfuehrenFormV7(QWidget* parent)
    : QDialog(parent, kDialogFlags), fUi(std::make_unique<Ui::FibuAusfuehrenFormV7>())
{
  fUi->setupUi(this);
  connect(fUi->OKButton, &QPushButton::clicked, this, &TFibuAusfuehrenFormV7::AnwendenActionExecute);
  connect(fUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  for (QComboBox* list : {fUi->BuchungenComboBox, fUi->ZahlungenComboBox})
    connect(list, &QComboBox::currentIndexChanged, this, &TFibuAusfuehrenFormV7::ActionListUpdate);
  FormShow();
}

TFibuAusfuehrenFormV7::~TFibuAusfuehrenFormV7() = default;

void TFibuAusfuehrenFormV7::FormShow()
{
  fMinBuchungsdatum = Tag(QStringLiteral("SELECT MinBuchungsdatum FROM DB WHERE DBID = 1"));
  fMinBuchungsdatumZahlung = Tag(QStringLiteral("SELECT MinBuchungsdatumZahlung FROM DB WHERE DBID = 1"));
  // the running month is the server's, whatever the workstation's clock says
  const QDate heute = GetServerDateTime().date();
  FillMonatsendeComboBox(*fUi->BuchungenComboBox, ErsterMonat(fMinBuchungsdatum, false, heute), heute);
  FillMonatsendeComboBox(*fUi->ZahlungenComboBox, ErsterMonat(fMinBuchungsdatumZahlung, true, heute), heute);
  const QString format = QStringLiteral("d. MMMM yyyy");
  fUi->ZahlungenAbgeschlossenBisLabel->setText(
      QStringLiteral("Zahlungen erfasst bis ")
      + Erfasst(Tag(QStringLiteral("SELECT max(Belegdatum) FROM Zahlung")), format)
      + QStringLiteral("\nabgeschlossen bis ") + AbgeschlossenBis(fMinBuchungsdatumZahlung));
  fUi->BuchungenAbgeschlossenBisLabel->setText(
      QStringLiteral("Abrechnungen erfasst bis ")
      + Erfasst(Tag(QStringLiteral("SELECT max(Belegdatum) FROM Einsatz")), format)
      + QStringLiteral("\nabgeschlossen bis ") + AbgeschlossenBis(fMinBuchungsdatum));
  ActionListUpdate();
}

void TFibuAusfuehrenFormV7::ActionListUpdate()
{
  // At least one list must name a month; index 0 keeps the date and -1 means no choice.
  fUi->OKButton->setEnabled(fUi->BuchungenComboBox->currentIndex() > 0 || fUi->ZahlungenComboBox->currentIndex() > 0);
}

void TFibuAusfuehrenFormV7::AnwendenActionExecute()
{
  // Spalte is put into the SQL text, as a column name cannot be bound, and must therefore stay one
  // of the fixed names below. Art is the word shown in the message.
  struct TWahl
  {
    QComboBox* Liste;
    const char* Spalte;
    const char* Art;
  };
  const TWahl wahlen[] = {{fUi->BuchungenComboBox, "MinBuchungsdatum", "Buchungen"},
                          {fUi->ZahlungenComboBox, "MinBuchungsdatumZahlung", "Zahlungen"}};
  QStringList unveraendert;
  int geaendert = 0;
  const bool gelaufen = RunStep([&] {
    RunTransactionRetryingOnce([&] {
      // A second run must not add to the results of the first, or a kind could be named twice in
      // the message.
      unveraendert.clear();
      geaendert = 0;
      for (const TWahl& wahl : wahlen) {
        if (wahl.Liste->currentIndex() <= 0)
          continue;
        // The list holds month ends, the database the first open day: 30 April 2025 is stored as 1
        // May 2025.
        const QDate neu = wahl.Liste->currentData().toDate().addDays(1);
        // Only forward: a colleague who closed beyond this date meanwhile keeps his closing.
        const QString spalte = QString::fromLatin1(wahl.Spalte);
        // NULL needs its own test, because comparing NULL with a date is not true in SQL and a
        // first closing would then change nothing. RETURNING 1 yields a 1 only when the row was
        // updated, which is how the two outcomes are told apart.
        const int n = ExecSQL(
            QStringLiteral("UPDATE DB SET %1 = ? WHERE DBID = 1 AND (%1 IS NULL OR %1 < ?) RETURNING 1").arg(spalte),
            {neu, neu});
        if (n == 1)
          ++geaendert;
        else
          unveraendert << QString::fromLatin1(wahl.Art);
      }
      return true;
    });
  });
  // After a failed run the dialog stays open with its choices, and fGeaendert keeps its value.
  if (!gelaufen)
    return;
  fGeaendert = geaendert > 0;
  // Shown after the transaction has ended, so the row of DB is not kept locked while the user
  // reads.
  if (!unveraendert.isEmpty())
    noxFormServices().ShowMessage(
        QStringLiteral("Der Zeitraum für %1 ist inzwischen an einem anderen Arbeitsplatz bis zu diesem oder einem "
                       "späteren Monat abgeschlossen worden und bleibt, wie er ist.")
            .arg(unveraendert.join(QStringLiteral(" und "))));
  accept();
}

// ---- reopening -------------------------------------------------------------------------------

TBuchungszeitraumZuruecksetzenForm::TBuchungszeitraumZuruecksetzenForm(QWidget* parent)
    : QDialog(parent, kDialogFlags), fUi(std::make_unique<Ui::BuchungszeitraumZuruecksetzenForm>())
{
  fUi->setupUi(this);
  connect(fUi->OKButton, &QPushButton::clicked, this, &TBuchungszeitraumZuruecksetzenForm::OKButtonClick);
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

TBuchungszeitraumZuruecksetzenForm::~TBuchungszeitraumZuruecksetzenForm() = default;

void TBuchungszeitraumZuruecksetzenForm::FormShow()
{
  const QString format = QStringLiteral("dd.MM.yyyy");
  // Source and column go into the SQL text, so only the fixed names below may be passed. A first
  // open day of 1 May 2025 is shown as closed up to 30.04.2025.
  const auto zeile = [&format](const char* quelle, const char* spalte) -> QString {
    const QDate erfasst = Tag(QStringLiteral("SELECT max(BelegDatum) FROM %1").arg(QString::fromLatin1(quelle)));
    const QDate offen = Tag(QStringLiteral("SELECT %1 FROM DB WHERE DBID = 1").arg(QString::fromLatin1(spalte)));
    return QStringLiteral("eingegeben bis Belegdatum ") + Erfasst(erfasst, format)
           + QStringLiteral("\nabgeschlossen bis Buchungsdatum ")
           + (offen.isValid() ? offen.addDays(-1).toString(format) : QStringLiteral("-"));
  };
  fUi->BuchungenAbgeschlossenBisLabel->setText(zeile("Einsatz", "MinBuchungsdatum"));
  fUi->ZahlungenAbgeschlossenBisLabel->setText(zeile("Zahlung", "MinBuchungsdatumZahlung"));
}

void TBuchungszeitraumZuruecksetzenForm::OKButtonClick()
{
  const int monate = fUi->AnzahlSpinEdit->value();
  int geaendert = 0;
  const bool gelaufen = RunStep([&] {
    RunTransactionRetryingOnce([&] {
      // Reset here for the same reason as in the closing dialog: the body may run again.
      geaendert = 0;
      const std::pair<QCheckBox*, const char*> wahlen[] = {{fUi->BuchungenCheckBox, "MinBuchungsdatum"},
                                                           {fUi->ZahlungenCheckBox, "MinBuchungsdatumZahlung"}};
      for (const auto& [box, name] : wahlen) {
        if (!box->isChecked())
          continue;
        const QString spalte = QString::fromLatin1(name);
        // read in this transaction, so the months count back from what is closed now
        const QDate alt =
            ExecSQLDateTime(QStringLiteral("SELECT %1 FROM DB WHERE DBID = 1 FOR UPDATE").arg(spalte)).date();
        // Where nothing was closed there is nothing to move back, and the date is not counted as
        // changed.
        if (!alt.isValid())
          continue;
        ExecSQLCommand(QStringLiteral("UPDATE DB SET %1 = ? WHERE DBID = 1").arg(spalte),
                       {BuchungszeitraumZurueck(alt, monate)});
        ++geaendert;
      }
      return true;
    });
  });
  if (!gelaufen)
    return;
  fGeaendert = geaendert > 0;
  accept();
}

bool BuchungszeitraumAbschliessen(QWidget* parent)
{
  TFibuAusfuehrenFormV7 dialog(parent);
  dialog.exec();
  // The exec result would not do here: the dialog also closes with OK when no date was moved.
  return dialog.Geaendert();
}

bool BuchungszeitraumZuruecksetzen(QWidget* parent)
{
  TBuchungszeitraumZuruecksetzenForm dialog(parent);
  dialog.exec();
  return dialog.Geaendert();
}
