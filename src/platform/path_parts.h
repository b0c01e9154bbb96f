#pragma once
// The parts of a "/"-separated path, by text alone (no disk access). The extension is what
// follows the last dot of the name part, with that dot; a dot in a folder name never counts.
#include <QString>
#include <QStringView>

namespace tw {

// What follows the last "/" (all of Path when there is none): "/a/b.jpg" -> "b.jpg".
inline QString FileNamePart(const QString& Path) {
  return Path.mid(Path.lastIndexOf(u'/') + 1);
}

// Everything up to and including the last "/" (empty when there is none): "/a/b.jpg" -> "/a/".
inline QString FolderPart(const QString& Path) { return Path.left(Path.lastIndexOf(u'/') + 1); }

// Index in Path of the dot that starts the extension, or -1 when the name part has no dot.
inline qsizetype ExtensionDot(QStringView Path) {
  const qsizetype dot = Path.lastIndexOf(u'.');
  return dot > Path.lastIndexOf(u'/') ? dot : -1;
}

// The extension with its dot: "/a.b/c.tar.JPG" -> ".JPG", "/a.b/c" -> "", "/a/.hidden" -> ".hidden".
inline QString ExtensionPart(const QString& Path) {
  const qsizetype dot = ExtensionDot(Path);
  return dot < 0 ? QString() : Path.mid(dot);
}

}  // namespace tw
