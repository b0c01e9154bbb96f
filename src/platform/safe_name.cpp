/*
 * Turns user text into single path components and checks paths by their text alone.
 * SafeNameComponent replaces, one for one, each character IsUnsafeNameChar flags and each unpaired
 * surrogate, then maps an empty name, "." or ".." to underscores. IsInsideFolder cleans root and
 * target with LexicalCleanPath and compares them by prefix, never touching the file system.
 */
#include "platform/safe_name.h"

#include <QStringList>

namespace tw {

bool IsUnsafeNameChar(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == u'/';
}

QString SafeNameComponent(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("_");
  QString out = name;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out.at(i);
    // The bound check sends a high surrogate in the last position down to the replacement below.
    if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
      ++i;  // a valid pair: keep both halves
      continue;
    }
    // An unpaired surrogate has no file-system encoding and would turn into "?" or be dropped.
    if (IsUnsafeNameChar(c) || c.isSurrogate()) out[i] = u'_';
  }
  // Checked after the loop: "." and ".." hold no unsafe character, so they come through it
  // unchanged.
  if (out == QLatin1String(".")) return QStringLiteral("_");
  if (out == QLatin1String("..")) return QStringLiteral("__");
  return out;
}

QString LexicalCleanPath(const QString& path) {
  if (path.isEmpty()) return path;
  const bool absolute = path.startsWith(u'/');
  QStringList parts;
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      // Example: "a/../.." gives "..", while "/../x" gives "/x".
      if (!parts.isEmpty() && parts.last() != QLatin1String("..")) {
        parts.removeLast();
      } else if (!absolute) {
        parts.append(part);  // a relative path keeps the ".." it cannot resolve
      }                      // an absolute path stays at the root
      continue;
    }
    parts.append(part);
  }
  const QString joined = parts.join(u'/');
  if (absolute) return u'/' + joined;
  // A relative path that cleans to nothing, such as "a/..", becomes ".".
  return joined.isEmpty() ? QStringLiteral(".") : joined;
}

bool IsInsideFolder(const QString& root, const QString& target) {
  if (root.isEmpty() || !root.startsWith(u'/') || !target.startsWith(u'/')) return false;
  if (root.contains(QChar(0)) || target.contains(QChar(0))) return false;
  const QString cleanRoot = LexicalCleanPath(root);
  const QString cleanTarget = LexicalCleanPath(target);
  if (cleanTarget == cleanRoot) return false;
  // The trailing "/" keeps "/data/photos2" from counting as inside "/data/photos"; cleanRoot ends
  // in "/" only when it is the root itself.
  const QString prefix = cleanRoot.endsWith(u'/') ? cleanRoot : cleanRoot + u'/';
  return cleanTarget.startsWith(prefix);
}

bool CheckDestination(const QString& destination, QString* message) {
  QString problem;
  // Trimmed only for this test: a destination with some other text is checked and kept untrimmed.
  if (destination.trimmed().isEmpty()) {
    problem = QStringLiteral("No destination folder is set. Please choose a destination folder.");
  } else if (destination.contains(QChar(0))) {
    problem = QStringLiteral("The destination folder name contains an invalid character.");
  } else if (!destination.startsWith(u'/')) {
    problem = QStringLiteral("The destination folder \"%1\" is not a full path. "
                             "Please choose a folder starting with \"/\".")
                  .arg(destination);
  }
  if (problem.isEmpty()) return true;
  if (message) *message = problem;
  return false;
}

}  // namespace tw
