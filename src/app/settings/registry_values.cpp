/*
 * Gives each TW_ValueType its spelling for the settings tables and their tests; a value outside
 * the four cases yields an empty string.
 */
#include "app/settings/registry_values.h"

QString TW_ValueTypeName(TW_ValueType Type) {
  switch (Type) {
    case TW_ValueType::Boolean: return QStringLiteral("Boolean");
    case TW_ValueType::Integer: return QStringLiteral("integer");
    case TW_ValueType::Float: return QStringLiteral("float");
    case TW_ValueType::String: return QStringLiteral("string");
  }
  return QString();
}
