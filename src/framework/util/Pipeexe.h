#pragma once
// Runs one command line as a hidden child process and captures what it writes to standard output
// and standard error through one pipe, with a bounded wait.

#include <QtCore/QString>

class TPipeExe
{
public:
  TPipeExe() = default;

  // Runs the command line (program and arguments, split as a shell would split them, the program
  // searched on the path). Afterwards Exitcode, Output and IsTimeout describe the run.
  // Raises ENoxError when the pipe cannot be made, the program cannot be started, or output is
  // still held open by a left-over process after the child has ended.
  void Run(const QString& commandLine);

  int Exitcode() const { return fexitcode; }
  const QString& Output() const { return foutput; }
  int Timeout() const { return ftimeout; }
  void SetTimeout(int milliseconds) { ftimeout = milliseconds; }
  bool IsTimeout() const { return fistimeout; }
  // How long the output is still read after the child has ended, for data in flight.
  int GraceTime() const { return fgracetime; }
  void SetGraceTime(int milliseconds) { fgracetime = milliseconds; }

private:
  int fexitcode = 0;
  QString foutput;
  int ftimeout = 300000;
  bool fistimeout = false;
  int fgracetime = 2000;
};
