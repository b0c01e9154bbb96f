#pragma once
// Guards for names and paths that the program builds from user text, EXIF fields, camera file
// names or settings. Every generated file or folder name part passes SafeNameComponent, and
// every target path is checked with IsInsideFolder before anything is written there, so that a
// subject such as "../../etc" or a camera name with a "/" can never place a file outside the
// destination the user chose.
#include <QString>

namespace tw {

// One name component that is safe to join under a folder:
//  - "/" (the path separator) becomes "_";
//  - NUL, the C0 control characters (U+0001..U+001F), DEL (U+007F), the C1 controls
//    (U+0080..U+009F) and unpaired UTF-16 surrogates become "_" (one for one, so the length and
//    the position of every other character stay as typed);
//  - a component that would be "." or ".." becomes "_" or "__";
//  - an empty component becomes "_".
// Everything else (blanks, dots inside a name, "\", "*", "?", non-ASCII letters) is kept: Linux
// allows them and the user may want them. The length is not limited here.
QString SafeNameComponent(const QString& name);

// The characters no name part may hold: "/", NUL and the C0 controls, DEL and the C1 controls.
// SafeNameComponent replaces them; the settings clean the texts they keep with the same test.
bool IsUnsafeNameChar(QChar c);

// The lexical normal form of a path: repeated "/" folded, "." removed, ".." taking away the
// component before it (".." at the root stays at the root), no trailing "/" except for the root
// itself. Symbolic links are not looked at. A relative path stays relative (leading ".." kept).
QString LexicalCleanPath(const QString& path);

// True when target, cleaned lexically, lies strictly inside root (root itself is not inside).
// Both must be absolute and free of NUL characters; an empty or relative root, or a relative
// target, gives false. The check is lexical: it guards generated names, it does not follow
// symbolic links that already exist under root.
bool IsInsideFolder(const QString& root, const QString& target);

// Whether destination can be used as the root of an import. An empty or relative destination
// (which would otherwise be taken relative to the working folder) is refused; so is one holding
// a NUL character. On refusal *message (when given) receives the text to show the user.
bool CheckDestination(const QString& destination, QString* message);

}  // namespace tw
