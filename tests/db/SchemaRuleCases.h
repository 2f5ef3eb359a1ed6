#pragma once
// A table of statements against the value rules of the schema: each is refused with the server's
// check violation (SQLSTATE 23514) or goes through, whichever the case says.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <initializer_list>

struct TRuleCase
{
  QString Sql;
  bool Refused;
};

inline void ExpectRuleCases(std::initializer_list<TRuleCase> cases)
{
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.Sql.toStdString());
    if (!c.Refused) {
      ExecSQLCommand(c.Sql);
      continue;
    }
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { ExecSQLCommand(c.Sql); });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("23514"));
    }
  }
}
