#pragma once
// What the master-data windows reach of windows that later areas build (the accounting document
// types' editor, ...). The area that builds such a window sets its member at start; until then the
// master-data window says that the function is not yet available.

#include <functional>

class QWidget;

struct TStammdatenServices
{
};

// The services in use; members are empty until their area sets them.
TStammdatenServices& StammdatenServices();
