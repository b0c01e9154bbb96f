/*
 * Checks the paths the global objects build from the program's path and a cache root: folders end
 * in a slash, help sits beside the program, and the work folder is made, parents included.
 */
#include "app/startup/global_objects.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "common/scripted_prompter.h"

namespace {

TEST(ProgramPaths, FoldersEndInSlashAndTheWorkFolderIsCreatedPrivate) {
  QTemporaryDir root;
  const QString cacheRoot = root.path() + "/missing/cache";  // parents are created too
  ScriptedPrompter prompter;
  const TTW_GlobalObjects globals("/opt/tarnwick/bin/tarnwick", cacheRoot, ":memory:", prompter);
  EXPECT_EQ(globals.Paths.ExeName, "/opt/tarnwick/bin/tarnwick");
  EXPECT_EQ(globals.Paths.ExeFolder, "/opt/tarnwick/bin/");
  EXPECT_EQ(globals.Paths.HelpFile, "/opt/tarnwick/bin/Help/Index.htm");
  EXPECT_EQ(globals.Paths.WorkFolder, cacheRoot + "/tarnwick/");
  const QFileInfo work(globals.Paths.WorkFolder);
  ASSERT_TRUE(work.isDir());
  // Neither group nor others may read the work folder, and others may not write to it.
  EXPECT_EQ(work.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

}  // namespace
