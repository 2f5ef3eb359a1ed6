#pragma once
// The customer report library (one customer only): loaded after the login with the session's
// connection, ended at the end of the session.

// True when the library is not needed (another customer) or was loaded and started. A missing
// library is reported as a warning, in silent mode to the system log.
bool LoadCustomerPlugin();
void UnloadCustomerPlugin();
bool CustomerPluginLoaded();
