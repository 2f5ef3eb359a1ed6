// Properties of the data module whose routines are written beside the login; until they are, the
// program and its tests link with these, which answer empty values. Remove this file when
// VerleihDataUnit.cpp defines them.

#include "shell/VerleihDataUnit.h"

QDateTime TVerleihData::AktuelleSpielwoche() const
{
  return {};
}
QString TVerleihData::LocalPath() const
{
  return {};
}
QString TVerleihData::ReportPath() const
{
  return {};
}
QDateTime TVerleihData::ServerNow() const
{
  return {};
}
QDate TVerleihData::ServerDate() const
{
  return {};
}
QString TVerleihData::VerleihListSQL() const
{
  return {};
}
