#pragma once
// Forming a selection from what the user entered in the filter dialog's value controls. Input
// that cannot become a sound condition is refused with a German message (ENoxError) before it
// reaches the criteria tree.

#include "framework/filter/TFilterAuswahl.h"

#include <QtCore/QDate>
#include <QtCore/QString>

class TFilterKriterium;

struct TFilterEingabe
{
  QString OperatorToken;
  bool HasEntry = false; // a value-list entry is chosen
  QString EntryText;
  int EntryID = 0;
  QString InputText;      // the value edit
  QString UpperInputText; // the second edit: the upper bound of "zwischen"
  QDate Date1;
  QDate Date2;
  bool Wahr = true; // the yes/no box shows "Wahr"
};

TFilterAuswahl FormFilterAuswahl(const TFilterKriterium& kriterium, const TFilterEingabe& eingabe);

// A percentage typed for a percentage criterion as the fraction it is compared with, in German
// form with two to four decimals ("47,5" gives "0,475"); unreadable text counts as 0.
QString PercentToFraction(const QString& text);
