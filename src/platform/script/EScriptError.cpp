/*
 * Builds the text of what() from message and position, and builds it again in SetPosition, so a
 * position added later to a caught error shows up too.
 */
#include "platform/script/EScriptError.h"

EScriptError::EScriptError(const QString& message, TKind kind, int line, int column)
    : std::runtime_error(message.toStdString()), fMessage(message), fKind(kind), fLine(line), fColumn(column)
{
  UpdateWhat();
}

void EScriptError::SetPosition(int line, int column)
{
  fLine = line;
  fColumn = column;
  UpdateWhat();
}

void EScriptError::UpdateWhat()
{
  QString text = fMessage;
  if (fLine > 0)
    text += QStringLiteral(" (Zeile %1, Spalte %2)").arg(fLine).arg(fColumn);
  fWhat = text.toStdString();
}
