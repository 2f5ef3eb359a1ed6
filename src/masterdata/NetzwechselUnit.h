#pragma once
// What the change of chain and the change of operator share: the forced sync of the network copies
// after a change.

#include <QtCore/QString>

// After a committed change the copies of chains, operators, cinemas and screens on this
// workstation fetch what moved at once instead of at their next periodic sync. The caller text is
// "<window>.<action>", as the sync log shows it.
void SyncNetzKopien(const QString& callerText);
