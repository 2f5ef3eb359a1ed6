#pragma once
// "eTransfer - Import": reads one settlement-statement file that a cinema sent, stores the file and
// its statements with their days and ticket kinds, and assigns each statement to the engagement it
// settles where that is certain.

#include <QtCore/QDateTime>

#include <optional>

class QWidget;

// Shows the import window modally. The import's time stamp (the server's time at its start) when a
// file was imported, else nothing.
std::optional<QDateTime> ETransferImportStarten(QWidget* parent);
