#pragma once
// Where the program and its working files live, computed once at start and never changed.
#include <QString>

struct TTW_ProgramPaths {
  QString ExeName;     // full path of the running executable
  QString ExeFolder;   // its folder, with a trailing "/"
  QString HelpFile;    // ExeFolder + "Help/Index.htm"
  QString WorkFolder;  // per-user cache folder of the program, with a trailing "/"; created 0700
};

// The paths for the executable ExeName. The work folder is "tarnwick/" under CacheRoot (the
// user's cache folder, $XDG_CACHE_HOME); it is created with its parents when missing, private to
// the user. When it cannot be created WorkFolder is still set: the cache then fails to open and
// the program runs without it.
TTW_ProgramPaths InitProgramPaths(const QString& ExeName, const QString& CacheRoot);
