#pragma once
// The bank-statement benchmarks' program runs itself as a child to measure an import's memory alone.

// The first argument that makes the program the child: it imports the file named next and prints
// its peak memory in KB, the rows written and the bytes it read.
inline constexpr const char* kKindArgument = "--kontoauszug-import";

// The child's work; the program's exit code.
int KontoauszugImportImKind(int argc, char** argv);
