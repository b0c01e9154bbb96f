#include "app/helpers/tw_utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "platform/drives.h"
#include "platform/safe_name.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_shell.h"

namespace {

// The name under which folder stores an entry that exists as name: the exact name when it is
// listed, otherwise (a case-insensitive mount answered for another spelling) the listed name
// that matches ignoring case. Listing is exact: no wildcard is built from the name, since
// "*", "?" and "[" are ordinary characters in Linux file names.
QString storedName(const QString& folder, const QString& name) {
  const QStringList entries = QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  if (entries.contains(name)) return name;
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  }
  return name;  // an unlistable folder (execute-only): keep the name as given
}

bool entryExists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();  // lstat: a link is an entry even when it dangles
}

QUrl urlFor(const QString& target) {
  if (target.startsWith(u'/') || QFileInfo::exists(target)) {
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  }
  // An address with a scheme of two or more characters ("https:", "mailto:", "file:").
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  if (scheme.match(target).hasMatch()) return QUrl(target);
  return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

}  // namespace

QString TrimLeadingChar(const QString& Text, QChar C) {
  qsizetype i = 0;
  while (i < Text.size() && Text.at(i) == C) ++i;
  return Text.mid(i);
}

QString EnsureTrailingBackslash(const QString& Path) { return AddTrailingBackslash(Path); }

QString DcimPath(const QString& Folder) { return EnsureTrailingBackslash(Folder) + QStringLiteral("DCIM"); }

QString FindDcim(const QString& Folder) {
  if (Folder.isEmpty()) return QString();
  const QString exact = DcimPath(Folder);
  if (QFileInfo(exact).isDir()) return exact;
  const QStringList dirs =
      QDir(Folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : dirs) {
    if (tw::AsciiEqualsNoCase(name, u"DCIM")) return EnsureTrailingBackslash(Folder) + name;
  }
  return QString();
}

QString GetTruePath(const QString& Path) {
  if (Path.isEmpty()) return QString();
  QString p = Path;
  if (p.endsWith(u'/')) p.chop(1);
  if (p.isEmpty()) return QStringLiteral("/");
  const QString full =
      tw::LexicalCleanPath(QDir::isAbsolutePath(p) ? p : QDir::currentPath() + u'/' + p);
  if (full == QLatin1String("/")) return full;

  QString result;  // grows one verified component at a time, "" standing for the root
  for (const QString& name : full.split(u'/', Qt::SkipEmptyParts)) {
    const QString folder = result.isEmpty() ? QStringLiteral("/") : result;
    if (!entryExists(result + u'/' + name)) {
      throw tw::PathError(QStringLiteral("Path %1 does not exist!").arg(full));
    }
    result += u'/' + storedName(folder, name);
  }
  return EnsureTrailingBackslash(result);
}

bool IsRemovableDrive(const QString& Path) { return tw::IsRemovablePath(Path); }

namespace {

QString Replaced(const QString& Text, bool (*Forbidden)(QChar)) {
  QString out = Text;
  for (QChar& c : out) {
    if (Forbidden(c)) c = u'$';
  }
  return out;
}

}  // namespace

// Control characters and "/" by the one test of generated names (tw::IsUnsafeNameChar): no
// name should hold them, and a terminal or file manager showing one could be made to show
// something else.
QString SanitizeFileName(const QString& Text) {
  return Replaced(Text, [](QChar c) {
    return tw::IsUnsafeNameChar(c) || QStringView(u"\\:*?\"<>|").contains(c);
  });
}

QString SanitizeNamePattern(const QString& Text) { return Replaced(Text, tw::IsUnsafeNameChar); }

void TakeFirstPart(QString& Text, QChar Separator, QString& Part) {
  const qsizetype at = Text.indexOf(Separator);
  if (at < 0) {
    Part = Text;
    Text.clear();
    return;
  }
  Part = Text.left(at);
  Text.remove(0, at + 1);
}

void SplitText(const QString& Text, QChar Separator, QStringList& List) {
  List.clear();
  QString rest = Text;
  QString part;
  while (!rest.isEmpty()) {
    TakeFirstPart(rest, Separator, part);
    List.append(part);
  }
}

void ShellOpen(const QString& Target) {
  if (Target.isEmpty()) return;
  QDesktopServices::openUrl(urlFor(Target));
}

void ShellExplore(const QString& Folder) {
  if (Folder.isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Folder).absoluteFilePath()));
}

void ShellOpenFile(const QString& FileName) {
  if (FileName.isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
}
