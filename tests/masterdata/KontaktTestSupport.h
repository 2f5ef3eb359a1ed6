#pragma once
// A small network of its own for the contact tests: chain "Testkonzern" with its office KO, operator
// "Testbetreiber" of the chain with office O (also its accounting), operator "Ohne Konzern GmbH"
// without chain (office O as well), cinema "Testkino" of the first operator with office TO (also
// its booking contact), and the contact X that holds no role yet. Zustand() reads every role column
// of the three records, naming the contacts.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

struct TKontaktNetz
{
  int KO = 0;
  int O = 0;
  int TO = 0;
  int X = 0;
  int Konzern = 0;
  int Betreiber = 0;
  int BetreiberOhneKonzern = 0;
  int Theater = 0;

  static int NeuerKontakt(const QString& name)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES (?) RETURNING KontaktID"), {name});
  }

  static TKontaktNetz Anlegen()
  {
    TKontaktNetz netz;
    netz.KO = NeuerKontakt(QStringLiteral("Konzernbüro"));
    netz.O = NeuerKontakt(QStringLiteral("Betreiberbüro"));
    netz.TO = NeuerKontakt(QStringLiteral("Kinobüro"));
    netz.X = NeuerKontakt(QStringLiteral("Xaver Test"));
    netz.Konzern = ExecSQLInt(
        QStringLiteral("INSERT INTO Konzern (Konzern, KontaktID) VALUES ('Testkonzern', ?) RETURNING KonzernID"),
        {netz.KO});
    const QString betreiber = QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID, KontaktID, BuHKontaktID) "
                                             "VALUES (?, ?, ?, ?) RETURNING BetreiberID");
    netz.Betreiber = ExecSQLInt(betreiber, {QStringLiteral("Testbetreiber"), netz.Konzern, netz.O, netz.O});
    netz.BetreiberOhneKonzern = ExecSQLInt(betreiber, {QStringLiteral("Ohne Konzern GmbH"), 0, netz.O, netz.O});
    netz.Theater = ExecSQLInt(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, KontaktID, DispoKontaktID) "
                                             "VALUES ('Testkino', ?, ?, ?) RETURNING TheaterID"),
                              {netz.Betreiber, netz.TO, netz.TO});
    return netz;
  }

  // A statement with %X for the contact X and %K, %B, %B0, %T for the records.
  QString Sql(QString sql) const
  {
    return sql.replace(QStringLiteral("%B0"), QString::number(BetreiberOhneKonzern))
        .replace(QStringLiteral("%X"), QString::number(X))
        .replace(QStringLiteral("%K"), QString::number(Konzern))
        .replace(QStringLiteral("%B"), QString::number(Betreiber))
        .replace(QStringLiteral("%T"), QString::number(Theater));
  }

  QString Name(int id, int neu = -1) const
  {
    const QHash<int, QString> names{{KO, QStringLiteral("KO")}, {O, QStringLiteral("O")}, {TO, QStringLiteral("TO")},
                                    {X, QStringLiteral("X")},   {0, QStringLiteral("0")}, {neu, QStringLiteral("N")}};
    return names.value(id, QString::number(id));
  }

  // "Konzern KO,<general> [general contacts] | Betreiber O,BuH,Ext,Social,Marketing | Theater TO,Dispo",
  // with the contact `neu` (a contact just created) shown as N, and the chain 0's general contacts
  // after "Kein Konzern".
  QString Zustand(int neu = -1) const
  {
    const auto row = [&](const QString& sql) {
      QSqlQuery query = noxGlobals->Run(sql);
      QStringList names;
      while (query.next())
        for (int i = 0; i < query.record().count(); ++i)
          names << Name(query.value(i).toInt(), neu);
      return names.join(QLatin1Char(','));
    };
    return QStringLiteral("Konzern ")
           + row(Sql(QStringLiteral("SELECT KontaktID, SonstigerKontaktID FROM Konzern WHERE KonzernID = %K")))
           + QStringLiteral(" [")
           + row(Sql(QStringLiteral("SELECT KontaktID FROM KonzernKontakt WHERE KonzernID = %K ORDER BY KontaktID")))
           + QStringLiteral("] | Betreiber ")
           + row(Sql(QStringLiteral("SELECT KontaktID, BuHKontaktID, DispoExternKontaktID, SocialKontaktID, "
                                    "MarketingKontaktID FROM Betreiber WHERE BetreiberID = %B")))
           + QStringLiteral(" | Theater ")
           + row(Sql(QStringLiteral("SELECT KontaktID, DispoKontaktID FROM Theater WHERE TheaterID = %T")))
           + QStringLiteral(" | Kein Konzern ")
           + row(QStringLiteral("SELECT SonstigerKontaktID FROM Konzern WHERE KonzernID = 0 UNION ALL "
                                "SELECT KontaktID FROM KonzernKontakt WHERE KonzernID = 0"));
  }

  // The state of the fixture as made.
  static QString Anfang()
  {
    return QStringLiteral("Konzern KO,0 [] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0");
  }
};
