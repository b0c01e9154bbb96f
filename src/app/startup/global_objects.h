#pragma once
// The composition root: every object that lives for the whole run, owned by main() and handed by
// reference to the windows that use it. There are no other program-wide objects and no
// function-local singletons in the application.
//
// Members are created in the order they are declared and destroyed in the reverse order, so an
// object may use any object declared before it for its whole life. The order is the start-up
// order of the program: the paths, the settings store and its registry routines, then the import
// engine, the two side frames, the settings object, its scheduler and the folders manager, each
// added here as it is built. Nothing is read from the settings here: the upgrade runs once this
// object exists, and the main window loads the settings on its first show.
#include "app/engine/engine.h"
#include "app/import/folders_manager.h"
#include "app/settings/observer.h"
#include "app/settings/observer_scheduler.h"
#include "app/settings/registry.h"
#include "app/startup/program_paths.h"
#include "platform/registry_store.h"

class TW_UserPrompter;

class TTW_GlobalObjects {
 public:
  // ExeName: the running executable; CacheRoot: the user's cache folder; RegistryFile: the
  // settings store (tw::RegistryStore::DefaultFilePath(), ":memory:" in tests). Prompter tells
  // the user about a settings store that cannot be used (once) and answers the engine's
  // questions; it outlives this object.
  TTW_GlobalObjects(const QString& ExeName, const QString& CacheRoot, const QString& RegistryFile,
                    TW_UserPrompter& Prompter);
  TTW_GlobalObjects(const TTW_GlobalObjects&) = delete;
  TTW_GlobalObjects& operator=(const TTW_GlobalObjects&) = delete;

  const TTW_ProgramPaths Paths;
  tw::RegistryStore Store;
  TW_Registry Registry;
  TTW_Engine Engine;
  TTW_Observer Observer;
  TTW_Observer_Scheduler Scheduler;
  // Its grid (Browser) is attached by the main window when it is created.
  TTW_Folders_Manager FoldersManager{Observer};
};
