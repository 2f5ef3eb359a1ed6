#pragma once
// The master-data area joins the program: the contact, film, town, network and master-data
// windows. The film, town and network browsers open on the engagement window's current
// engagement (StammdatenServices().AktuellerEinsatz).

class TProgramRegistry;

void InstallMasterdata(TProgramRegistry& registry);
