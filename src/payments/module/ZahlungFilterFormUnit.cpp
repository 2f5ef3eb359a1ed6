#include "payments/module/ZahlungFilterFormUnit.h"

#include "payments/module/ZahlungseingangFilterFormUnit.h"

#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

using namespace ZahlungFilterID;

// In tree order. The bank code and the account number pick an own bank account too: all three
// criteria restrict VerleihbankID.
const std::initializer_list<TFilterKriteriumDef> kKriterien = {
    {Konzern, "Konzern", "KonzernID", TFilterArt::IDListe, "SELECT KonzernID ID,Konzern Bezeichnung FROM Konzern"},
    {Betreiber, "Betreiber", "BetreiberID", TFilterArt::IDListe,
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber"},
    {Verleihbank, "Verleihbank", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank"},
    {BLZ, "BLZ", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,BLZ Bezeichnung FROM Verleihbank ORDER BY BLZ"},
    {Kontonummer, "Kontonummer", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Kontonummer Bezeichnung FROM Verleihbank ORDER BY Kontonummer"},
    {Belegdatum, "Belegdatum", "Belegdatum", TFilterArt::KalenderDatum, nullptr},
    {Buchungsdatum, "Buchungsdatum", "Buchungsdatum", TFilterArt::KalenderDatum, nullptr},
    {Betrag, "Betrag", "Betrag", TFilterArt::Dezimal, nullptr},
    {Zahlungseingangart, "Zahlungseingangart", "ZahlungseingangArtID", TFilterArt::IDListe,
     "SELECT ZahlungseingangArtID ID,Zahlungseingangart Bezeichnung FROM Zahlungseingangart"},
};

QString Und(const QString& bedingung)
{
  return QStringLiteral(" AND (") + bedingung + QStringLiteral(") ");
}

} // namespace

QString ComposeZahlungWhere(const QMap<int, QString>& bedingungen)
{
  QString where = QStringLiteral(" WHERE (ZahlungID > 0 ");
  for (int gid : {Konzern, Betreiber, Verleihbank, BLZ, Kontonummer, Belegdatum, Betrag})
    if (const QString sql = bedingungen.value(gid); !sql.isEmpty())
      where += Und(sql);
  if (const QString sql = bedingungen.value(Buchungsdatum); !sql.isEmpty())
    where += QStringLiteral(" AND (ZahlungseingangID IN (SELECT ZahlungseingangID FROM qryZahlung "
                            "WHERE ZahlungseingangID > 0 AND (")
             + sql + QStringLiteral(")) OR (ZahlungseingangID = 0 AND (") + sql + QStringLiteral("))) ");
  if (const QString sql = bedingungen.value(Zahlungseingangart); !sql.isEmpty())
    where += Und(sql);
  return where + QStringLiteral(" )");
}

TZahlungFilterForm::TZahlungFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("ZahlungFilterForm"))
{
  setWindowTitle(QStringLiteral("Zahlungen filtern"));
  KriterienAufbauen(QStringLiteral("Filter"), kKriterien);
}

QString TZahlungFilterForm::GetSQLWhere()
{
  QMap<int, QString> bedingungen;
  for (const TFilterKriterium* k : Kriterien())
    bedingungen.insert(k->GUID, k->FilterSQL);
  return ComposeZahlungWhere(bedingungen);
}
