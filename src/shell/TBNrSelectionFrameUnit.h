#pragma once
// The one-field entry of a booking number, an engagement key or an invoice number in free form
// ("123,45,2024", "123 45 24", "ID 5120", "RE 815/24"). The frame turns the text into the numbers
// and into a condition over the engagement columns; the search dialog wraps it, other dialogs embed
// it directly.

#include "shell/TBNumberUnit.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtWidgets/QFrame>

#include <functional>
#include <memory>

namespace Ui {
class TBNrSelectionFrame;
}
class TnoxEdit;

// The numbers a search text names.
struct TTBNrEingabe
{
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  int ReNr = 0;
  int ReJahr = 0;
  int EinsatzID = 0;
};

// Reads a search text (trimmed first) into numbers; returns the normalised display text.
QString TBNrEingabeLesen(const QString& text, TTBNrEingabe& eingabe);
// The condition, without "WHERE", for the numbers: a complete booking number first, else the
// engagement key, else the invoice number (its year is no part of it); empty when none is given.
QString TBNrSQLWhere(const TTBNrEingabe& eingabe);

// The search of a window that goes to the first engagement an entry names: a booking number (its
// week when given, its year else this one) or an invoice number within its year (the given one,
// else this one; invoice numbers start again every year). The condition over the engagement
// columns, without "WHERE", with its bound values, and the message for a search that finds nothing.
// Bedingung is empty when the entry names neither.
struct TTBNrSuche
{
  QString Bedingung;
  QVariantList Werte;
  QString Fehlt;
  bool Rechnung = false;
};
TTBNrSuche TBNrSuche(const TTBNrEingabe& eingabe, const QDate& heute);

class TTBNrSelectionFrame : public QFrame
{
  Q_OBJECT

public:
  explicit TTBNrSelectionFrame(QWidget* parent = nullptr);
  ~TTBNrSelectionFrame() override;

  // Parses the edit's text into the fields; `display` gets the normalised text.
  void Calculate(QString& display);
  // Runs Calculate first.
  int TBNr();
  QString SQLWhere();
  const TTBNrEingabe& Eingabe() const { return fEingabe; }

  TnoxEdit* TBNrEdit() const;
  // On leaving a changed edit: parse and write the normalised text back.
  void TBNrEditExitChange();

  // What Enter in the edit does. Empty, Enter moves on to the next control, as in every form; a
  // dialog whose one entry is this frame confirms with it instead. The normalised text stands in
  // the edit before it runs.
  std::function<void()> OnEnter;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::unique_ptr<Ui::TBNrSelectionFrame> fUi;
  TTBNrEingabe fEingabe;
};
