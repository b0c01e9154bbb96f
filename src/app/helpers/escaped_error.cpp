#include "app/helpers/escaped_error.h"

// Rethrows Error to read what() of any std::exception.
QString TW_EscapedErrorText(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("An unexpected error occurred.");
  }
}
