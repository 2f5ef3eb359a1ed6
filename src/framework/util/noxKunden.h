#pragma once
// The customers whose installations behave differently somewhere, by the customer number of their
// database (table DB, the session's noxKundennummer), named after the customer table's short names.
// A rule that depends on the customer compares with these names, never with a bare number.

// The number of a database without a customer of its own: the demo database.
constexpr int kKundeDemo = 0;
constexpr int kKundeNordlicht = 1;
constexpr int kKundeKinoweltSued = 4;
constexpr int kKundeRheinfilm = 7;
constexpr int kKundeElbufer = 9;
constexpr int kKundeHansekino = 15;
constexpr int kKundeLichtspiel = 16;
constexpr int kKundeMainfilm = 17;
constexpr int kKundeDonaufilm = 22;
constexpr int kKundeSpreefilm = 24;
constexpr int kKundeIsarfilm = 25;
