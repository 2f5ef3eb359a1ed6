#pragma once
// The query engine's transfer to the booking platform: a definition with UseAPI posts every element
// of its JSON output, one engagement each, to the platform's REST interface after logging in once,
// and writes a protocol of every request and reply beside its outputs (".api.log.json", UTF-8 with
// byte-order mark, indented by two blanks).
//
// Elements are posted as the very text the JSON writer wrote: parsing them into objects and
// writing them again would reorder their members and turn large numbers into doubles.
//
//   TGRIMRESTClass rest(endpoint, user, password, "/api/feature/token");
//   QString reply;
//   rest.PostRestRequest("/api/bookings", elementText, reply); // logs in with the first post

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TGRIMQuery;

// The resource every transfer takes its token from, whatever a definition stored.
inline const QString kAPITokenResource = QStringLiteral("/api/feature/token");

class TGRIMRESTClass
{
public:
  // `aEndpoint` is the platform's base address; resources are appended to it.
  TGRIMRESTClass(const QString& aEndpoint, const QString& aUsername, const QString& aPassword,
                 const QString& aTokenResourceIdentifier);

  const QString& Token() const { return fToken; }

  // Asks for a token with Basic authorisation. True with the token in Token() and `aResponse`;
  // false with the reason in `aResponse`: the connection error, the reply of a refusal (with
  // StatusCode and StatusText), or a reply without `data` / `token`. User name and password go
  // only by https, or in clear text to this computer (localhost, a loopback address); to any other
  // http:// address nothing is sent and the German reason names the address.
  bool GetToken(QString& aResponse);
  // Posts the JSON object `aBody` to `aResource` with the token, logging in first when there is
  // none yet. True for a reply of status 200 to 299 that is a JSON object; otherwise false with the
  // reply or the reason in `aResponse`. Raises ENoxError "Anmeldung bei REST API fehlgeschlagen."
  // with the token reply when the login fails.
  bool PostRestRequest(const QString& aResource, const QByteArray& aBody, QString& aResponse);

private:
  // One request; each header line is "name=value". The reply (formatted) or the reason goes to
  // `aResponse`.
  bool SendRequest(const QString& aResource, const QStringList& aHeaderLines, QString& aResponse,
                   const QString& aMethod, const QByteArray& aBody);
  QString Url(const QString& aResource) const;

  QString fToken;
  QString fEndpoint;
  QString fUsername;
  QString fPassword;
  QString fTokenResourceIdentifier;
};

// The transfer of a run's JSON output (fTempPath with ".json"): checks that every object carries a
// whole-number `booking_id_internal` (on its text: "12", 12.0 and 1e3 are refused) before anything
// is posted, posts each object, writes the protocol, and tells the user the count and fAPIOK (in
// silent mode the start-up log). False when the check refuses, the login or the connection fails
// or the protocol cannot be written; single failed posts leave it true, with fAPIOK and Log saying
// which failed.
bool SendToAPI(TGRIMQuery& query);

// JSON text helpers of the transfer, kept to the original text of the output.
namespace GRIMRESTJson {
// The elements of a JSON array text, each as it stands in the text; false when `text` is no
// JSON array.
bool ArrayElements(const QByteArray& text, QList<QByteArray>& elements);
// The text of member `name` of a JSON object text (the last one of that name); null when missing.
QByteArray MemberText(const QByteArray& object, const QString& name);
// Whether a JSON value text is a whole number: digits with an optional minus, within 64 bits.
bool IsWholeNumber(const QByteArray& value);
// Well-formed JSON text laid out with two blanks per level, members and numbers as they stand.
QByteArray Formatted(const QByteArray& json);
} // namespace GRIMRESTJson

// Registers SendToAPI as the delivery's REST step; called once by the documents area's install.
void InstallGRIMREST();
