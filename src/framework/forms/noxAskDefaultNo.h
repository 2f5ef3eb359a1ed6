#pragma once
// The question with Yes and No whose default button is No, for what cannot be undone (deleting,
// passing on data that may be confidential): Enter, or a hasty click on the default, keeps things
// as they are. In silent mode it is answered like every question of noxFormServices (No, logged).

#include <QtCore/QString>

#include <functional>

// Asks with the question mark, or with the warning sign when `warning`; true for Yes.
bool AskYesNoDefaultNo(const QString& text, const QString& title, bool warning = false);

// What tests put in place of the message box, as they replace noxFormServices' questions; empty:
// the box.
std::function<bool(const QString& text, const QString& title, bool warning)>& AskYesNoDefaultNoService();
