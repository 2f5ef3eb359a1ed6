/*
 * Builds the statement window's filter dialog from one table of criteria; the base class
 * TFilterForm does the rest.
 */
#include "payments/statements/KontoauszugFilterFormUnit.h"

TKontoauszugFilterForm::TKontoauszugFilterForm(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("KontoauszugFilterForm"))
{
  using namespace KontoauszugFilterID;
  setWindowTitle(QStringLiteral("Kontoauszug"));
  // Each row gives key, caption, column and kind, with a SELECT where values are offered; the bank
  // is matched by ID, the holder by its text.
  KriterienAufbauen(QStringLiteral("Kontoauszug"),
                    {{Verleihbank, "Verleihbank", "VerleihbankID", TFilterArt::IDListe,
                      "SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank ORDER BY Bezeichnung"},
                     {Buchungsdatum, "Buchungsdatum", "BuchungsDatum", TFilterArt::KalenderDatum},
                     {Valuta, "Valuta", "ValutaDatum", TFilterArt::KalenderDatum},
                     {Kontoinhaber, "Kontoinhaber", "Kontoinhaber", TFilterArt::Text,
                      "SELECT DISTINCT Kontoinhaber Bezeichnung FROM Umsatz ORDER BY Kontoinhaber"}});
}
