#pragma once
// Interest on arrears of a late payment at the company's interest rate.

#include "framework/util/noxBetrag.h"

class QDate;
class TnoxGlobals;

// Interest for paying `amount` on `paid` when it was due on `due`, at the rate per year of company
// record 1: rate × amount × days late ÷ 365. Paid on or before the due date, or without both
// dates, there is no interest.
//
// The result is not rounded to cents: it carries 12 decimals, rounded half away from zero from the
// exact quotient. That is enough for everything callers do with it: rounding it to cents
// (TnoxBetrag::FromDezimal) gives what round(…, 2) of the exact value gives, and comparing it with
// an amount (greater than the minimum interest, greater than 0) decides as the exact value would,
// because a quotient by 365 of a number with 8 decimals that is not itself such an amount lies more
// than 10^-11 away from it.
TnoxDezimal CalcVerzugszins(const TnoxGlobals& session, const QDate& due, const QDate& paid, const TnoxBetrag& amount);
// The same at the given rate per year (a fraction: 0.08 is 8 %). Every year counts 365 days.
TnoxDezimal CalcVerzugszins(const QDate& due, const QDate& paid, const TnoxBetrag& amount, const TnoxSatz& ratePerYear);
