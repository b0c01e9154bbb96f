/*
 * Derives the program's fixed paths from the executable and the cache root, and creates the work
 * folder private to the user.
 */
#include "app/startup/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/helpers/tw_utils.h"

TTW_ProgramPaths InitProgramPaths(const QString& ExeName, const QString& CacheRoot) {
  TTW_ProgramPaths paths;
  paths.ExeName = ExeName;
  paths.ExeFolder = EnsureTrailingBackslash(QFileInfo(ExeName).absolutePath());
  paths.HelpFile = paths.ExeFolder + QStringLiteral("Help/Index.htm");
  paths.WorkFolder = EnsureTrailingBackslash(EnsureTrailingBackslash(CacheRoot) +
                                             QStringLiteral("tarnwick"));
  // mkpath also succeeds for a folder that already exists, so an existing work folder is reset to
  // owner-only access too; when it fails, the path is still returned.
  if (QDir().mkpath(paths.WorkFolder)) {
    QFile::setPermissions(paths.WorkFolder,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return paths;
}
