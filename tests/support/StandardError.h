#pragma once
// What the process writes to its standard error (the terminal's share of the log) while a piece of
// code runs, read back through a temporary file that stands in for the descriptor meanwhile.

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtCore/QTemporaryFile>

#include <unistd.h>

#include <cstdio>
#include <functional>

// What the process writes to its standard error while `run` runs.
inline QString StandardError(const std::function<void()>& run)
{
  QTemporaryFile capture;
  EXPECT_TRUE(capture.open());
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(capture.handle(), STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  capture.seek(0);
  return QString::fromUtf8(capture.readAll());
}
