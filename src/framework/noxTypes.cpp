/*
 * Constructors of the exception types; the base receives the message as UTF-8, while the QString
 * is kept beside it.
 */
#include "framework/noxTypes.h"

ENoxError::ENoxError(const QString& message)
    : std::runtime_error(message.toStdString()), fMessage(message)
{
}

ENoxDatabaseError::ENoxDatabaseError(const QString& message, const QString& sqlState,
                                     const QString& serverText, const QString& sql)
    : ENoxError(message), fSqlState(sqlState), fServerText(serverText), fSql(sql)
{
}
