#include "thumbs/core/lumigrid_shell_ops.h"

#include <cerrno>

#include "platform/file_system.h"
#include "thumbs/core/lumigrid_shell.h"

namespace {

QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// name.ext, name_1.ext, name_2.ext, ...: the numbering UniqueFileName uses.
QString NumberedName(const QString& path, int n) {
  if (n == 0) return path;
  const qsizetype dot = path.lastIndexOf(u'.');
  const bool hasExtension = dot > path.lastIndexOf(u'/');
  const QString number = QStringLiteral("_%1").arg(n);
  return hasExtension ? path.left(dot) + number + path.mid(dot) : path + number;
}

// Copies `file` into `folder` under the first free name. The copy itself refuses a taken
// name (cheaply, before copying anything, and again atomically when it puts the copy in
// place), so no separate free-name check can race with another writer, and a folder holding
// the name counts as taken too.
tw::fs::Result CopyKeepingBoth(const QString& file, const QString& folder, QString& target) {
  const QString wanted = AddTrailingBackslash(folder) + FileNamePart(file);
  for (int n = 0; n <= kUniqueFileNameMaxTries; ++n) {
    target = NumberedName(wanted, n);
    const tw::fs::Result result = tw::fs::CopyNoReplace(file, target);
    if (result.error != EEXIST) return result;
  }
  target = wanted;
  return tw::fs::Result::Failure(
      EEXIST, QStringLiteral("Cannot copy \"%1\": no free name in \"%2\"").arg(file, folder));
}

}  // namespace

int ShellRecycle(const QStringList& files, tw::FileJobReport& report) {
  int failed = 0;
  for (const QString& file : files) {
    QString inTrash;
    const tw::fs::Result result = tw::fs::MoveToTrash(file, &inTrash);
    report.Add(file, inTrash, result);
    failed += result.ok() ? 0 : 1;
  }
  return failed;
}

int ShellCopy(const QStringList& files, const QString& toFolder, tw::FileJobReport& report) {
  int failed = 0;
  for (const QString& file : files) {
    QString target;
    const tw::fs::Result result = CopyKeepingBoth(file, toFolder, target);
    report.Add(file, target, result);
    failed += result.ok() ? 0 : 1;
  }
  return failed;
}

int ShellRecycle(const QStringList& files) {
  tw::FileJobReport report;
  return ShellRecycle(files, report);
}

int ShellCopy(const QStringList& files, const QString& toFolder) {
  tw::FileJobReport report;
  return ShellCopy(files, toFolder, report);
}
