#pragma once
// Another workstation on a connection of its own that holds a change open while the test's session
// runs into it: `hold` runs in an open transaction, which commits only once a session of the test
// database waits on one of its locks (at most kWaitLimitMs). The constructor returns when `hold` has
// run; Join() waits for the commit. `afterWait`, when given, runs once a session waited, before the
// commit: the other workstation's next step, which may in turn wait for the test's session.
//
//   THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) { session.Run(...); });
//   form.LoeschenAction->trigger();   // waits on the other's lock, then meets its committed change
//   andere.Join();

#include "framework/db/noxGlobalsUnit.h"
#include "support/WaitLimit.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtSql/QSqlQuery>

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <thread>

class THoldingSession
{
public:
  THoldingSession(const TnoxConnectionParams& params, std::function<void(TnoxGlobals&)> hold,
                  std::function<void(TnoxGlobals&)> afterWait = {})
  {
    std::promise<void> held;
    std::future<void> heldFuture = held.get_future();
    fThread = std::thread([this, params, hold = std::move(hold), afterWait = std::move(afterWait), &held] {
      TnoxGlobals session;
      session.Connect(params);
      const bool outer = session.StartTransaction();
      try {
        hold(session);
      } catch (...) {
        held.set_exception(std::current_exception());
        return;
      }
      held.set_value();
      const QDeadlineTimer deadline(kWaitLimitMs);
      while (!deadline.hasExpired()) {
        QSqlQuery waiting =
            session.Run(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND wait_event_type = 'Lock'"));
        if (waiting.next() && waiting.value(0).toInt() > 0) {
          fWaited = true;
          break;
        }
        QThread::msleep(10);
      }
      if (afterWait) {
        try {
          afterWait(session);
        } catch (const std::exception& e) {
          fAfterWaitError = QString::fromLocal8Bit(e.what());
          session.Rollback(outer);
          return;
        }
      }
      session.Commit(outer);
    });
    heldFuture.get();
  }
  ~THoldingSession() { Join(); }
  THoldingSession(const THoldingSession&) = delete;
  THoldingSession& operator=(const THoldingSession&) = delete;

  // Whether a session of the test waited on the held change before the commit.
  bool Waited() const { return fWaited; }
  // The error that ended `afterWait`, after Join(); empty when it ran through.
  QString AfterWaitError() const { return fAfterWaitError; }

  void Join()
  {
    if (fThread.joinable())
      fThread.join();
  }

private:
  std::atomic<bool> fWaited = false;
  QString fAfterWaitError;
  std::thread fThread;
};
