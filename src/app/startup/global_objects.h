#pragma once
// The composition root: every object that lives for the whole run, owned by main() and handed by
// reference to the windows that use it. There are no other program-wide objects and no
// function-local singletons in the application.
//
// Members are created in the order they are declared and destroyed in the reverse order, so an
// object may use any object declared before it for its whole life. The order is the start-up
// order of the program: the paths, then the import engine, the two side frames, the settings
// object, its scheduler and the folders manager, each added here as it is built.
#include "app/startup/program_paths.h"

class TTW_GlobalObjects {
 public:
  // ExeName: the running executable; CacheRoot: the user's cache folder (tests pass their own).
  TTW_GlobalObjects(const QString& ExeName, const QString& CacheRoot);
  TTW_GlobalObjects(const TTW_GlobalObjects&) = delete;
  TTW_GlobalObjects& operator=(const TTW_GlobalObjects&) = delete;

  const TTW_ProgramPaths Paths;
};
