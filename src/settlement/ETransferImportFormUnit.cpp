#include "settlement/ETransferImportFormUnit.h"

#include <stdexcept>

std::optional<QDateTime> ETransferImportStarten(QWidget*)
{
  throw std::logic_error("ETransferImportStarten: wird gerade gebaut");
}
