#pragma once
// The report temp tables: session tables that feed one report or list, built on the session's
// connection right before it is opened. Every builder of every area follows one convention, kept
// in BuildTempTable: the name the windows use ("#X") becomes the session table tmp_X, the table is
// dropped first (a missing one is no error) and made anew from one SELECT, and a condition taken
// from the caller is bracketed before anything is appended. Temp tables belong to the session, so
// two workstations never see each other's rows; within one program every window shares them and
// rebuilds its table right before it reads it.
//
//   TTempTableData::Instance().CreateRechnungTempTable(QStringLiteral("WHERE Rechnungsjahr = 2024"));
//   noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_Rechnung"));

#include "framework/controls/noxControlTypes.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QVariantList>

// The session table of a name as the windows write it ("#Rechnung" → tmp_Rechnung). Raises
// ENoxError for a name that is not a plain identifier, so a caller's name never carries SQL.
QString TempTableName(const QString& aTablename);

// A caller's WHERE clause ("WHERE a = 1", "a = 1" or empty) as " WHERE (a = 1)", or empty.
QString BracketedWhere(const QString& aSQLWhere);

// Drops the session table and builds it from `aSelect` (CREATE TEMP TABLE … AS). Returns the
// session table's name. Server errors propagate as ENoxDatabaseError; nothing is caught.
QString BuildTempTable(const QString& aTablename, const QString& aSelect, const QVariantList& aParams = {});

class TTempTableData
{
public:
  // The program's one module.
  static TTempTableData& Instance();

  // The contacts of a chain, operator or cinema with their roles (the contacts' own builders);
  // only the modes kfdmKonzern, kfdmBetreiber and kfdmTheater name a table, the others raise.
  void CreateKontaktFunktionTempTable(int aKonzernID, int aBetreiberID, int aTheaterID,
                                      noxKonzernFormDisplayMode aDisplayMode);
  // The records one contact is used at, into `aTablename`.
  void CreateKontaktFunktionWoBinIchTempTable(int aKontaktID, const QString& aTablename);
  // tmp_Rechnung: every column of qryRechnung for the caller's WHERE clause, and Storniert (1 for
  // an invoice a cancellation invoice refers to).
  void CreateRechnungTempTable(const QString& aSQLWhere);
  // tmp_Reklameversand: one row per advertising dispatch of the caller's WHERE clause over
  // qryReklameversand, and one integer column per kind of material with its quantity.
  void CreateReklameTempTable(const QString& aSQLWhere);
  // The print-job documents of the caller's WHERE clause over qryTBDruck: tmp_TBDruck (one row per
  // job with its address block, VAT, reverse-charge and "in the name of" texts and country flags,
  // the invoice's name (Rechnungsbeleg) and that of the invoice a cancellation cancels, and the
  // basis of the film rent from qryRechnungsgrundlage with its lines as label and value texts,
  // GrundlageText and GrundlageWerte, German and English) and its detail tables tmp_TBMwStSummen, tmp_TBVerrechnung and tmp_TBRechnungsposition. Every
  // detail row carries the TBDruckID of its job, so two jobs of one engagement (cinema and
  // operator copy, an invoice and its cancellation) each keep their own rows and signs.
  void CreateTBDruckTempTable(const QString& aSQLWhere);
  // tmp_Versandliste, the rows of the dispatch lists (aModus 0: every column of qryVersandliste and
  // the empty transfer columns, CPL_UUID from the version or else the film) or of the return lists
  // (aModus otherwise: qryRuecklaufliste without the prolonged engagements), for the caller's
  // WHERE clause; the e-delivery depots are added to the dispatch note. Returns the row count.
  int CreateVersandlisteTempTable(int aModus, const QString& aSQLWhere);
  // The locked days of the bank-statement window (one column Belegdatum) into `aTableName`
  // ("#Umsatz"): the days within [aVon, aBis] of payments entered without a receipt and of receipts
  // not made from a statement line (fnKontoauszugSperrtage). An invalid date gives no days.
  void CreateKontoauszugTempTable(const QString& aTableName, const QDate& aVon, const QDate& aBis);
  // The licence and agency settlement tables of a month (aMonat 1-12), else a quarter (aQuartal
  // 1-4), else a half-year (aHalbjahr 1-2), else the whole year aJahr: tmp_LizEinsatz with every
  // licence-settled engagement, up to the period's end, of the films settled in the period
  // (InPeriode 1 for the period's rows), then its film sums tmp_LizSumme and, per film and VAT
  // rate, tmp_LizSummeGroupMwSt. Filters: company when aFirmaID > 0, distributor when aVerleihID
  // > 0, country when aVerleihlandID >= 0. A bad period raises ENoxError before any statement; the
  // three tables change together or not at all.
  void CreateLizTempTable(int aFirmaID, int aVerleihID, int aVerleihlandID, int aJahr, int aMonat, int aQuartal,
                          int aHalbjahr);
  // The film sums of tmp_LizEinsatz into `aTablename`: aModus 0 one row per film, 1 one row per
  // film and VAT rate. Each row sums its own rows: all of them (…Gesamt), the period's (X and
  // …Periode) and the earlier ones (…Bisher); films without a row in the period are left out.
  // Periode is aJahr × 100 + aMonat.
  void CreateLizSummenTempTable(int aFirmaID, int aJahr, int aMonat,
                                const QString& aTablename = QStringLiteral("#LizSumme"), int aModus = 0);
  // tmp_mahnung, the rows of the dunning letters and account statements: the rows of qryMahnung the
  // caller's WHERE clause selects (built from numbers only), with the server's date as document date,
  // `aZahlungenBeruecksichtigtBis` as the date up to which payments are considered, remarks, address
  // lines, and the operator's unallocated credit (receipts of kind 1) and prepayments and deposits
  // (kinds 2 and 3), 0 for an operator without such receipts. With `aNurGuthaben` only the
  // operators with a credit other than 0 stay (no receipt counts as 0).
  void CreateMahnungTempTable(const QString& aSQLWhere, const QDate& aZahlungenBeruecksichtigtBis, bool aNurGuthaben);
};
