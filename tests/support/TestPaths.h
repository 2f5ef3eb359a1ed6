#pragma once
// Where the tests find what lies outside their own binary: the servers' scripts and sample files of
// tests/support, the database installation's files, the built program. Only TestPaths.cpp knows the
// folders, so that every other object of the tests is the same in any clone and the compiler cache
// hits from another folder.

#include <QtCore/QString>

// tests/support of the source tree, without a closing slash
QString TestSupportDir();

// A path below the source tree's root ("db/rado"), without a closing slash.
QString SourcePath(const QString& relative);
