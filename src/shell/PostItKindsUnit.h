#pragma once
// The twenty info panel kinds of the program, registered in their slots of the panel list.

// Registers every kind in its slot, in the order in which the list creates them. Called once before
// the main window makes its panel list.
void InstallPostItKinds();
