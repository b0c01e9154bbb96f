#pragma once
// Text comparisons that ignore the case of ASCII letters only. Extensions, filters and sort
// keys compare this way so that results never depend on the user's locale.
#include <QString>
#include <QStringView>

namespace tw {

constexpr char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}
constexpr char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// a == b when A..Z and a..z are taken as equal; every other code unit must match exactly.
bool AsciiEqualsNoCase(QStringView a, QStringView b);

// Only the ASCII letters lower-cased; everything else (including non-ASCII letters) kept.
QString AsciiToLower(QStringView s);

// Strips every character up to U+0020 (blanks and control characters) from both ends.
// QString::trimmed differs: it keeps most control characters and strips Unicode spaces.
QStringView TrimControlAndBlanks(QStringView s);

}  // namespace tw
