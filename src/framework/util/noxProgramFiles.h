#pragma once
// Where the program finds its own files. They lie relative to the program file, so that an installed
// copy (bin/mirandol beside share/mirandol/) works wherever it was installed or unpacked, and a
// program in a build folder, which has no data folder, falls back to what the system offers.

#include <QtCore/QString>

// The folder of the program's own files, found from the program's folder: "share/mirandol" beside
// the "bin" folder of an installed program (/usr/bin/mirandol reads /usr/share/mirandol); empty when
// there is none, as in a build folder.
QString ProgramDataFolder(const QString& programFolder);
// The same for the running program.
QString ProgramDataFolder();
// Where Qt's German texts are loaded from: the program's own copy ("translations/qtbase_de.qm" in
// its data folder) when it has one, else Qt's translations folder.
QString QtTranslationsFolder(const QString& programFolder);
