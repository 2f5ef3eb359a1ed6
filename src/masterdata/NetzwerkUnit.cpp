#include "masterdata/NetzwerkUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>

namespace {

const QString kBuero = QStringLiteral("Büro: ");

struct THalterTabelle
{
  QString Tabelle;
  QString Schluessel;
};

THalterTabelle Tabelle(TAdresseHalter halter)
{
  switch (halter) {
  case TAdresseHalter::Konzern: return {QStringLiteral("Konzern"), QStringLiteral("KonzernID")};
  case TAdresseHalter::Betreiber: return {QStringLiteral("Betreiber"), QStringLiteral("BetreiberID")};
  case TAdresseHalter::Theater: break;
  }
  return {QStringLiteral("Theater"), QStringLiteral("TheaterID")};
}

// An empty text, never NULL: the columns hold what the edits showed.
QString Getrimmt(const QString& text)
{
  const QString trimmed = text.trimmed();
  return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

// Only a chain keeps its own country text; operators and cinemas show their town's country.
QString LandText(TAdresseHalter halter, const TNetzwerkAdresse& adresse)
{
  return halter == TAdresseHalter::Konzern ? Getrimmt(adresse.Land) : QStringLiteral("");
}

int InsertAdresse(TAdresseHalter halter, const TNetzwerkAdresse& adresse)
{
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("INSERT INTO Adresse (Strasse, PLZ, OrtID, Land) VALUES (?, ?, ?, ?) RETURNING AdresseID"),
      {Getrimmt(adresse.Strasse), Getrimmt(adresse.PLZ), adresse.OrtID, LandText(halter, adresse)});
  if (!query.next())
    throw ENoxError(QStringLiteral("Die Adresse wurde nicht angelegt."));
  return query.value(0).toInt();
}

void UpdateAdresse(TAdresseHalter halter, int adresseID, const TNetzwerkAdresse& adresse)
{
  QVariantList params{Getrimmt(adresse.Strasse), Getrimmt(adresse.PLZ), adresse.OrtID};
  QString sql = QStringLiteral("UPDATE Adresse SET Strasse = ?, PLZ = ?, OrtID = ?");
  if (halter == TAdresseHalter::Konzern) {
    sql += QStringLiteral(", Land = ?");
    params << LandText(halter, adresse);
  }
  params << adresseID;
  noxGlobals->Run(sql + QStringLiteral(" WHERE AdresseID = ?"), params);
}

// The record's row is locked for the rest of the save, which writes it anyway; a lock without the key
// leaves other workstations free to insert rows that point to it.
int GesperrteAdresseID(const THalterTabelle& tabelle, int id)
{
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT AdresseID FROM %1 WHERE %2 = ? FOR NO KEY UPDATE")
                                        .arg(tabelle.Tabelle, tabelle.Schluessel),
                                    {id});
  if (!query.next())
    throw ENoxError(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
  return query.value(0).toInt();
}

} // namespace

int AdresseReferenzen(int adresseID)
{
  return ExecSQL(QStringLiteral("SELECT (SELECT count(*) FROM Theater WHERE AdresseID = ?) "
                                "+ (SELECT count(*) FROM Betreiber WHERE AdresseID = ?) "
                                "+ (SELECT count(*) FROM Konzern WHERE AdresseID = ?)"),
                 {adresseID, adresseID, adresseID});
}

int SaveAdresse(TAdresseHalter halter, int id, const TNetzwerkAdresse& adresse)
{
  TTransactionScope transaction(*noxGlobals);
  if (id <= 0) {
    const int neu = InsertAdresse(halter, adresse);
    transaction.Commit();
    return neu;
  }
  const THalterTabelle tabelle = Tabelle(halter);
  const int alt = GesperrteAdresseID(tabelle, id);
  // Locking the shared row makes a second workstation that saves another of its holders wait and
  // then count the references as this save leaves them.
  if (alt > 0)
    noxGlobals->Run(QStringLiteral("SELECT AdresseID FROM Adresse WHERE AdresseID = ? FOR NO KEY UPDATE"), {alt});
  if (alt > 0 && AdresseReferenzen(alt) == 1) {
    UpdateAdresse(halter, alt, adresse);
    transaction.Commit();
    return alt;
  }
  const int neu = InsertAdresse(halter, adresse);
  noxGlobals->Run(QStringLiteral("UPDATE %1 SET AdresseID = ? WHERE %2 = ?").arg(tabelle.Tabelle, tabelle.Schluessel),
                  {neu, id});
  transaction.Commit();
  return neu;
}

QString BueroKontaktName(const QString& kontaktName, const QString& name)
{
  if (!kontaktName.trimmed().isEmpty() && !kontaktName.startsWith(kBuero))
    return kontaktName;
  return kBuero + name;
}
