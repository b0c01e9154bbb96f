#pragma once
// TEMPORARY stand-ins for shared helpers that are being written on other branches; this file is
// deleted when they are merged. Same names and contracts as the real helpers.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "platform/datetime.h"

namespace tw {

inline QString SafeNameComponent(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("_");
  if (name == u"." || name == u"..") return QString(name.size(), u'_');
  QString out = name;
  for (QChar& c : out)
    if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
  return out;
}

inline bool IsInsideFolder(const QString& root, const QString& target) {
  if (!QDir::isAbsolutePath(root) || !QDir::isAbsolutePath(target)) return false;
  QString r = QDir::cleanPath(root);
  const QString t = QDir::cleanPath(target);
  if (!r.endsWith(u'/')) r += u'/';
  return t.size() > r.size() && t.startsWith(r);
}

}  // namespace tw

inline QString AddTrailingBackslash(const QString& Path) {
  if (Path.isEmpty() || Path.endsWith(u'/')) return Path;
  return Path + u'/';
}

inline bool IsPlausibleYear(int MinimumYear, TDateTime Date) {
  return Date >= 0 && tw::YearOf(Date) >= MinimumYear;
}

inline QString UniqueFileName(const QString& Path) {
  if (!QFileInfo(Path).isFile()) return Path;
  const qsizetype slash = Path.lastIndexOf(u'/');
  qsizetype dot = Path.lastIndexOf(u'.');
  if (dot <= slash) dot = Path.size();
  for (int n = 1;; ++n) {
    const QString candidate = Path.left(dot) + u'_' + QString::number(n) + Path.mid(dot);
    if (!QFileInfo(candidate).isFile()) return candidate;
  }
}
