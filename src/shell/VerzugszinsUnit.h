#pragma once
// Interest on arrears of a late payment at the company's interest rate.

class QDate;

// Interest for paying `amount` on `paid` when it was due on `due`, at the rate per year of company
// record 1: rate × amount ÷ 365 × days late, unrounded (callers round to cents). Paid on or before
// the due date, or without both dates, there is no interest.
double CalcVerzugszins(const QDate& due, const QDate& paid, double amount);
// The same at the given rate per year (a fraction: 0.08 is 8 %). Every year counts 365 days.
double CalcVerzugszins(const QDate& due, const QDate& paid, double amount, double ratePerYear);
