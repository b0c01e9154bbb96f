#include "thumbs/core/ascii_text.h"

namespace tw {

bool AsciiEqualsNoCase(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
  return true;
}

QString AsciiToLower(QStringView s) {
  QString out(s.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < s.size(); ++i) d[i] = QChar(AsciiLower(s[i].unicode()));
  return out;
}

QStringView TrimControlAndBlanks(QStringView s) {
  qsizetype first = 0, last = s.size();
  while (first < last && s[first].unicode() <= 0x20) ++first;
  while (last > first && s[last - 1].unicode() <= 0x20) --last;
  return s.sliced(first, last - first);
}

}  // namespace tw
