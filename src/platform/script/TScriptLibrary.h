#pragma once
// The standard routines every script can call (Length, Copy, Pos, IntToStr, Format, Round ...),
// by lower-case name. Numbers and dates are formatted the German way.

#include "platform/script/TScriptFunction.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

const QHash<QString, std::shared_ptr<const TScriptFunction>>& ScriptLibrary();
