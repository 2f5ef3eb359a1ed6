#pragma once
// The program binary of this build, for the tests that start it as a user would. Only
// BuiltProgram.cpp knows its path, so that the other objects of the tests are the same in any clone.

#include <QtCore/QString>

QString BuiltProgram();
