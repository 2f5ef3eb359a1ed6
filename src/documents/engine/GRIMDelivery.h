#pragma once
// The query engine's e-mail and FTP delivery of a run's outputs, registered as the module's
// SendEMail and UploadFTP steps (see TGRIMData::ExecuteAndOpen).

class TFtpUpload;
class TGRIMQuery;

// The mail dialog with the run's outputs attached, then the mail through the first company
// record's server. False with ErrorMessage when the user cancelled ("Abbruch durch Benutzer") or
// the server did not take the mail (the mail routine has shown why). In silent mode the mail goes
// without dialog.
bool SendEMail(TGRIMQuery& query);
// Uploads the run's outputs to the definition's FTP server and folder, by FTPS when it says so.
// False with ErrorMessage (also shown) when the login, the folder or an upload failed; files
// uploaded before stay.
bool UploadFTP(TGRIMQuery& query);
// FTPS (explicit TLS) or plain FTP for `ftp`. FTPS checks the server's certificate as the mail does:
// against the system's trust store, or against the CA file named in the setting Mail/CAFile.
void SetupFTPSecurity(TFtpUpload& ftp, bool ftps);

// Registers both steps with the query-engine module.
void InstallGRIMDelivery();
