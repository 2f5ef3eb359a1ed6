#pragma once
// What the accounting windows reach of other areas: the engagement window that shows the booking
// of a journal line. The program sets the members at start; an empty member means the function is
// not built yet: the window says so and changes nothing.

#include <functional>

class QWidget;

struct TFibuServices
{
  // "Diesen Einsatz im Einsatz Modul anzeigen": the engagement window, made or restored, lists the
  // booking, every other criterion open, and shows its detail.
  std::function<void(int tbNr, int tbWoche, int tbJahr, QWidget* parent)> EinsatzAnzeigen;
};

// The services in use; members are empty until the program sets them.
TFibuServices& FibuServices();
