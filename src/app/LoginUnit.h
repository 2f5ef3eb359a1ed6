#pragma once
// The login: collects the connection values from the settings, the command line and the login
// dialog, resolves the server aliases, connects the session, checks that the database fits this
// program (maintenance, versions, installation, locale) and fills the session and the data module.

#include "framework/util/noxCommandLine.h"

#include <QtCore/QPair>
#include <QtCore/QString>

class TVerleihData;
struct TnoxConnectionParams;
class TVirtualTableData;

// What Login returns.
enum TLoginResult { LoginAbbruch = 0, LoginWiederholen = 1, LoginErfolg = 2 };

// Host and port of a server text: the host is the text before any "\" or ",", the port the text
// after "," (5432 when missing or not a number). A host beginning with "/" is a Unix-socket folder.
struct TServerAddress
{
  QString Host;
  int Port = 5432;
};
TServerAddress ServerAddress(const QString& server);

// Why the server refused a login, in the user's words, with the state for the support. The server
// gives a wrong and an expired password the same state and text on purpose (only its own log tells
// them apart), so one message names both. A state without a text of its own keeps the server's text.
QString LoginRefusalText(const QString& sqlState, const QString& serverText, const QString& database);

class TLogin
{
public:
  explicit TLogin(TVerleihData& data, const TnoxCommandLine& commandLine = TnoxCommandLine::Current());

  // Gives the master-data caches the connection after a login; none until the start-up has them.
  TVirtualTableData* Cache = nullptr;

  // One attempt: LoginAbbruch, LoginWiederholen or LoginErfolg. The first call reads the command
  // line; every later one shows the dialog and logs in with a password.
  int Login();

  // Resolves the alias in the data module's FServer into address and session flags. Returns the
  // message that refuses an alias without a configured address, else empty.
  QString ResolveServerAlias();

private:
  // The steps of one attempt, in this order. A step that returns int gives LoginErfolg when the
  // attempt goes on, else how it ends.
  bool ReadSettingsAndCommandLine();
  void ChooseAuthentication();
  void TrimServerPath();
  int AskCredentials();
  void TakeUserAndServer();
  void WarnOfOtherProgramFile();
  void AddHostedPasswordSuffix();
  int Connect();
  TnoxConnectionParams ConnectionParams(bool osLogin);
  void RememberSettings();
  bool HostedServerReachable();
  int OpenSession(const TnoxConnectionParams& params, bool osLogin);
  int AfterConnect();
  QString MainWindowCaption();
  void SetSessionLoginValues(const QString& plainVersion);
  // DBVersion and ZRVersion of the database against this program's.
  bool VersionCheck(const QPair<QString, QString>& versions);
  QString& Param(const char* name);

  TVerleihData& fData;
  TnoxCommandLine fCommandLine;
};

// The program block's loop: logs in until a call gives something other than a retry; a retry in
// silent mode ends it too. True after a successful login.
bool LoginLoop(TVerleihData& data, const TnoxCommandLine& commandLine = TnoxCommandLine::Current());
