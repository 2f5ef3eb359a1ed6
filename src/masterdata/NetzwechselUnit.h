#pragma once
// What the change of chain and the change of operator share: the editors their pick lists open, the
// warning that refuses a change, and the forced sync of the network copies after a change.

#include "framework/controls/noxControlTypes.h"

#include <QtCore/QString>

#include <memory>

class QWidget;
class TnoxDatenBasisForm;

// The editor of a related record that the change dialogs' pick lists open with "Neu" and "Bearb.":
// 1 operator, 3 contact, 6 town, 8 chain. The chain and operator editors answer here through the
// master data's editor factory; a kind without an editor gives none, and the dialog base then says
// "Dialog konnte nicht geöffnet werden".
std::unique_ptr<TnoxDatenBasisForm> CreateNetzwechselDatenForm(noxDatenForm kind, QWidget* parent);

// After a committed change the copies of chains, operators, cinemas and screens on this
// workstation fetch what moved at once instead of at their next periodic sync. The caller text is
// "<window>.<action>", as the sync log shows it.
void SyncNetzKopien(const QString& callerText);
