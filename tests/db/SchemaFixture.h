#pragma once
// A database of its own with a few rows every schema test builds on: a cinema with one screen,
// a film of the main company, and helpers that expect the server to refuse a statement.

#include "support/TestDatabase.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class TSchemaTest : public TDatabaseTest
{
protected:
  struct TCinema
  {
    int BetreiberID = 0;
    int TheaterID = 0;
    int HausID = 0;
  };

  void SetUp() override;

  // Runs an INSERT ... RETURNING and gives the returned key.
  static int InsertKey(const QString& sql, const QVariantList& params = {});
  // A cinema with one screen, its address in a town of the given distribution country.
  static TCinema NewCinema(const QString& name, int verleihlandID = 1, int konzernID = 0);
  static int NewFilm(int filmNr, int verleihID = 1);
  static int NewEinsatz(int filmID, const TCinema& cinema, int tbNr, int tbWoche, const QString& terminVon);

  // The statement must fail with this SQLSTATE, naming this constraint (case ignored).
  static void ExpectRefused(const QString& sql, const QString& sqlState, const QString& constraint);
  // A yes/no question to the server, e.g. "SELECT Restbetrag = 500 FROM ...".
  static bool Holds(const QString& sql, const QVariantList& params = {});

  TCinema fCinema;
  int fFilmID = 0;
};
