#include "app/startup/global_objects.h"

TTW_GlobalObjects::TTW_GlobalObjects(const QString& ExeName, const QString& CacheRoot)
    : Paths(InitProgramPaths(ExeName, CacheRoot)) {}
