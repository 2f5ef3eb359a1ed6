/*
 * Turns the text of one edit field into numbers and these into SQL conditions. ParseTBSearchText
 * does the reading; TBNrSQLWhere writes the numbers straight into the condition, while TBNrSuche
 * uses placeholders with a matching value list. The frame keeps the last reading in fEingabe. Only
 * Calculate refreshes it, also by way of TBNr and SQLWhere, so one of these has to run before
 * Eingabe() reflects newly typed text.
 */
#include "shell/TBNrSelectionFrameUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_TBNrSelectionFrame.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>

QString TBNrEingabeLesen(const QString& text, TTBNrEingabe& eingabe)
{
  TTBSearch search;
  const QString display = ParseTBSearchText(text.trimmed(), search);
  eingabe.TBNr = search.TBNr;
  eingabe.TBWoche = search.TBWoche;
  eingabe.TBJahr = search.TBJahr;
  eingabe.ReNr = search.Rechnungsnummer;
  eingabe.ReJahr = search.Rechnungsjahr;
  eingabe.EinsatzID = search.EinsatzID;
  return display;
}

QString TBNrSQLWhere(const TTBNrEingabe& eingabe)
{
  // All three parts must be positive. "123-0/24" gives week 0, falls through the other two cases
  // as well and ends in an empty condition.
  if (eingabe.TBNr > 0 && eingabe.TBWoche > 0 && eingabe.TBJahr > 0)
    return QStringLiteral(" TBNr =") + QString::number(eingabe.TBNr) + QStringLiteral(" AND TBWoche = ")
           + QString::number(eingabe.TBWoche) + QStringLiteral(" AND TBJahr = ") + QString::number(eingabe.TBJahr);
  if (eingabe.EinsatzID > 0)
    return QStringLiteral(" EinsatzID =") + QString::number(eingabe.EinsatzID);
  // the invoice year is shown to the user but not searched: numbers do not repeat across years
  if (eingabe.ReNr > 0)
    return QStringLiteral(" ReNr =") + QString::number(eingabe.ReNr);
  return QString();
}

TTBNrSuche TBNrSuche(const TTBNrEingabe& eingabe, const QDate& heute)
{
  TTBNrSuche suche;
  if (eingabe.TBNr > 0) {
    // Typed text arrives with week 1 and the current year already filled in, so the fallbacks here
    // serve entries whose week or year is 0. Number 77 alone, with heute in 2024, gives "TBNr = ?
    // AND TBJahr = ?" with the values 77 and 2024.
    const int jahr = eingabe.TBJahr > 0 ? eingabe.TBJahr : heute.year();
    suche.Bedingung = QStringLiteral("TBNr = ? AND ");
    // Each value is appended together with its placeholder; the two sequences must stay in step.
    suche.Werte << eingabe.TBNr;
    if (eingabe.TBWoche > 0) {
      suche.Bedingung += QStringLiteral("TBWoche = ? AND ");
      suche.Werte << eingabe.TBWoche;
    }
    suche.Bedingung += QStringLiteral("TBJahr = ?");
    suche.Werte << jahr;
    suche.Fehlt = QStringLiteral("%1-%2/%3 nicht vorhanden").arg(eingabe.TBNr).arg(eingabe.TBWoche).arg(jahr);
  } else if (eingabe.ReNr > 0) {
    const int jahr = eingabe.ReJahr > 0 ? eingabe.ReJahr : heute.year();
    suche.Bedingung = QStringLiteral("Rechnungsnummer = ? AND extract(year FROM Belegdatum) = ?");
    suche.Werte << eingabe.ReNr << jahr;
    suche.Fehlt = QStringLiteral("Rechnungsnummer %1 nicht vorhanden").arg(eingabe.ReNr);
    suche.Rechnung = true;
  }
  return suche;
}

TTBNrSelectionFrame::TTBNrSelectionFrame(QWidget* parent)
    : QFrame(parent), fUi(std::make_unique<Ui::TBNrSelectionFrame>())
{
  fUi->setupUi(this);
  // Giving the frame the focus puts it into the edit.
  setFocusProxy(fUi->TBNrEdit);
  fUi->TBNrEdit->OnExitChange = [this](QObject*) { TBNrEditExitChange(); };
  fUi->TBNrEdit->installEventFilter(this);
}

TTBNrSelectionFrame::~TTBNrSelectionFrame() = default;

TnoxEdit* TTBNrSelectionFrame::TBNrEdit() const
{
  return fUi->TBNrEdit;
}

void TTBNrSelectionFrame::Calculate(QString& display)
{
  fEingabe = TTBNrEingabe();
  display = TBNrEingabeLesen(fUi->TBNrEdit->text(), fEingabe);
}

int TTBNrSelectionFrame::TBNr()
{
  QString display;
  Calculate(display);
  return fEingabe.TBNr;
}

QString TTBNrSelectionFrame::SQLWhere()
{
  QString display;
  Calculate(display);
  return TBNrSQLWhere(fEingabe);
}

void TTBNrSelectionFrame::TBNrEditExitChange()
{
  QString display;
  Calculate(display);
  // The written text reads back as the same numbers: "1234 2 24" becomes "1234-2/24", so a
  // repeated Calculate changes nothing.
  fUi->TBNrEdit->setText(display);
}

bool TTBNrSelectionFrame::eventFilter(QObject* watched, QEvent* event)
{
  // the whole text selected on entering, so that a new number replaces the last one; queued,
  // because the click that focuses the edit would place the cursor afterwards
  if (watched == fUi->TBNrEdit && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, fUi->TBNrEdit, [edit = fUi->TBNrEdit] { edit->selectAll(); });
  // Without OnEnter the key goes on to the normal handling, as does Shift+Enter.
  if (watched == fUi->TBNrEdit && event->type() == QEvent::KeyPress && OnEnter) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      // Runs before the callback so that OnEnter finds both the normalised text and a fresh
      // fEingabe. Returning true afterwards keeps the key from the edit.
      TBNrEditExitChange();
      OnEnter();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
