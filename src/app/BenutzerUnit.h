#pragma once
// The user administration of the program: new logins.

class QWidget;

// Shows the new-user dialog and, on OK, creates the login with the trimmed name and password in
// the session's database through the SQL script module. On the hosted and the demo server the
// password carries the hosted suffix, as every login there does. The dialog is freed in every
// case; a failure of the creation reaches the caller, whose error display shows the server's
// message.
void NeuenBenutzerAnlegen(QWidget* parent = nullptr);
