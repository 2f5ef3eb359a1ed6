#include "framework/util/Pipeexe.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <atomic>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Both ends of an anonymous pipe; each end is closed when it is no longer needed or at the end.
class TPipe
{
public:
  TPipe()
  {
    if (::pipe2(fEnds, O_CLOEXEC) != 0)
      throw ENoxError(QStringLiteral("CreatePipe failed."));
  }
  ~TPipe()
  {
    CloseWriteEnd();
    if (fEnds[0] >= 0)
      ::close(fEnds[0]);
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;

  int ReadEnd() const { return fEnds[0]; }
  int WriteEnd() const { return fEnds[1]; }
  void CloseWriteEnd()
  {
    if (fEnds[1] >= 0)
      ::close(fEnds[1]);
    fEnds[1] = -1;
  }

private:
  int fEnds[2] = {-1, -1};
};

// Drains the pipe while the main thread waits for the child, so that a child writing much output
// never blocks on a full pipe. Polls in short steps so that it can be told to stop.
class treadthread
{
public:
  explicit treadthread(int readPipe) : hReadPipe(readPipe), fThread([this] { Execute(); }) {}
  ~treadthread() { Stop(); }
  treadthread(const treadthread&) = delete;
  treadthread& operator=(const treadthread&) = delete;

  // True once the writing side of the pipe is closed everywhere.
  bool AtEnd() const { return fAtEnd.load(); }
  // Waits up to the given time for the end of the data; returns whether it came.
  bool WaitForEnd(int milliseconds) const
  {
    QElapsedTimer timer;
    timer.start();
    while (!AtEnd() && timer.elapsed() < milliseconds)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return AtEnd();
  }
  // Stops reading and returns everything collected.
  QByteArray Stop()
  {
    fTerminated.store(true);
    if (fThread.joinable())
      fThread.join();
    return moutputs;
  }

private:
  void Execute()
  {
    char strBuff[20002];
    while (!fTerminated.load()) {
      pollfd entry{hReadPipe, POLLIN, 0};
      const int ready = ::poll(&entry, 1, 50);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0)
        continue;
      const ssize_t count = ::read(hReadPipe, strBuff, sizeof strBuff);
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0)
        break;
      moutputs.append(strBuff, count);
    }
    fAtEnd.store(true);
  }

  int hReadPipe;
  QByteArray moutputs;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fAtEnd{false};
  std::thread fThread;
};

void KillProcessGroup(qint64 groupId)
{
  if (groupId > 0)
    ::kill(static_cast<pid_t>(-groupId), SIGKILL);
}

} // namespace

void TPipeExe::Run(const QString& commandLine)
{
  fistimeout = false;
  fexitcode = 0;
  foutput.clear();

  QStringList arguments = QProcess::splitCommand(commandLine);
  if (arguments.isEmpty())
    throw ENoxError(QStringLiteral("File or command not found:") + commandLine);
  const QString program = arguments.takeFirst();

  TPipe pipe;
  QProcess process;
  // QProcess gives the child the null device for its channels; then both output channels are
  // pointed at the pipe. It leads a process group of its own, so that on time-out it is ended with
  // everything it started.
  const int writeEnd = pipe.WriteEnd();
  process.setChildProcessModifier([writeEnd] {
    ::setpgid(0, 0);
    ::dup2(writeEnd, STDOUT_FILENO);
    ::dup2(writeEnd, STDERR_FILENO);
  });
  process.start(program, arguments, QIODevice::NotOpen);
  if (!process.waitForStarted(-1))
    throw ENoxError(QStringLiteral("File or command not found:") + commandLine);
  const qint64 groupId = process.processId();
  pipe.CloseWriteEnd();

  treadthread reader(pipe.ReadEnd());
  if (!process.waitForFinished(ftimeout > 0 ? ftimeout : -1)) {
    KillProcessGroup(groupId);
    process.waitForFinished(-1);
    fistimeout = true;
    fexitcode = 0;
  } else {
    fexitcode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
  }

  const bool complete = reader.WaitForEnd(fgracetime);
  if (!complete)
    KillProcessGroup(groupId);
  foutput = QString::fromLocal8Bit(reader.Stop());
  if (!complete)
    throw ENoxError(QStringLiteral("Das Programm \"%1\" ist beendet, aber ein von ihm gestarteter Prozess hält "
                                   "die Ausgabe noch offen. Das Lesen der Ausgabe wurde nach %2 ms abgebrochen.")
                        .arg(program)
                        .arg(fgracetime));
}
