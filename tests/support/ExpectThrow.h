#pragma once
// Runs a call that must throw an exception of type E and hands the caught exception back for further
// checks. A call that throws nothing, throws another type or throws E with another message is a
// failure reported at the caller's line; the result is then empty, so a test that goes on to read it
// guards with ASSERT_TRUE first.
//
//   ExpectThrowsWithMessage<ENoxError>([&] { ParseDateInput(text, day); }, QStringLiteral("Ungültiges Datum"));
//   ExpectThrowsWithMessage<ENoxError>([&] { runner.Run(line); }, testing::HasSubstr("noch offen"));
//   const auto e = ExpectThrows<ENoxDatabaseError>([&] { ExecSQLCommand(sql); });
//   ASSERT_TRUE(e);
//   EXPECT_EQ(e->SqlState(), QStringLiteral("23505"));

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QString>

#include <exception>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <utility>

template <class E, class F>
std::optional<E> ExpectThrows(F&& call, std::source_location where = std::source_location::current())
{
  const int line = static_cast<int>(where.line());
  try {
    std::forward<F>(call)();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE_AT(where.file_name(), line) << "another exception was thrown: " << e.what();
    return std::nullopt;
  } catch (...) {
    ADD_FAILURE_AT(where.file_name(), line) << "something that is no std::exception was thrown";
    return std::nullopt;
  }
  ADD_FAILURE_AT(where.file_name(), line) << "nothing was thrown";
  return std::nullopt;
}

// The message (Message(), as UTF-8) must match, e.g. testing::HasSubstr or testing::StartsWith.
template <class E, class F>
std::optional<E> ExpectThrowsWithMessage(F&& call, const testing::Matcher<const std::string&>& message,
                                         std::source_location where = std::source_location::current())
{
  std::optional<E> caught = ExpectThrows<E>(std::forward<F>(call), where);
  if (!caught)
    return caught;
  const std::string text = caught->Message().toStdString();
  testing::StringMatchResultListener explanation;
  if (!message.MatchAndExplain(text, &explanation)) {
    std::ostringstream expected;
    message.DescribeTo(&expected);
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "message: \"" << text << "\"\nexpected: " << expected.str() << ' ' << explanation.str();
  }
  return caught;
}

// The message must be exactly this text.
template <class E, class F>
std::optional<E> ExpectThrowsWithMessage(F&& call, const QString& message,
                                         std::source_location where = std::source_location::current())
{
  return ExpectThrowsWithMessage<E>(std::forward<F>(call),
                                    testing::Matcher<const std::string&>(testing::Eq(message.toStdString())), where);
}
