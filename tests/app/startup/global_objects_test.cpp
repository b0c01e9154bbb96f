// The composition root: the settings store, the engine, the settings object and the scheduler
// wired together, settings that survive to the next run, a store that cannot be used, and the
// store a first start killed in its first milliseconds leaves, which the next start uses.
#include "app/startup/global_objects.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/settings/registry_upgrade.h"
#include "common/scripted_prompter.h"
#include "common/settings_store_files.h"

namespace {

TEST(GlobalObjects, TheSettingsObjectsAreWiredToOneStore) {
  QTemporaryDir dir;
  ScriptedPrompter prompter;
  TTW_GlobalObjects globals("/opt/tarnwick/bin/tarnwick", dir.path() + "/cache", ":memory:", prompter);
  EXPECT_EQ(&globals.Observer.Engine, &globals.Engine);
  EXPECT_EQ(&globals.Engine.Registry(), &globals.Registry);
  EXPECT_EQ(&globals.Registry.Store(), &globals.Store);
  EXPECT_TRUE(globals.Observer.NotifyEnabled);
  EXPECT_TRUE(globals.Scheduler.Timer.isActive());
  EXPECT_EQ(globals.Scheduler.Timer.interval(), 3500);
  EXPECT_TRUE(bool(globals.Scheduler.FocusControl));
  EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST(GlobalObjects, SettingsSavedInOneRunAreLoadedInTheNext) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/config/tarnwick/registry.sqlite";
  ScriptedPrompter prompter;
  {
    TTW_GlobalObjects globals("/usr/bin/tarnwick", dir.path() + "/cache", file, prompter);
    EXPECT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Observer.SetThumbSize(175);
    globals.Observer.SetAuthor("Ann");
    globals.Observer.AddCustomFormat("Raw", "dng");
    globals.Observer.SaveToRegistry();
  }
  TTW_GlobalObjects next("/usr/bin/tarnwick", dir.path() + "/cache", file, prompter);
  EXPECT_TRUE(UpgradeRegistry(next.Registry).ok());
  next.Observer.LoadFromRegistry();
  EXPECT_EQ(next.Observer.ThumbSize, 175);
  EXPECT_EQ(next.Observer.GetAuthor(), "Ann");
  EXPECT_EQ(next.Observer.CustomFormatCount(), 1);
  EXPECT_TRUE(prompter.messages.isEmpty());
}

// A store file that cannot be used: the program runs on defaults and the user is told once.
TEST(GlobalObjects, AnUnusableStoreIsReportedOnceAndTheSettingsKeepTheirDefaults) {
  QTemporaryDir dir;
  const QString notAFile = dir.path() + "/registry.sqlite";
  ASSERT_TRUE(QDir().mkpath(notAFile));
  ScriptedPrompter prompter;
  TTW_GlobalObjects globals("/usr/bin/tarnwick", dir.path() + "/cache", notAFile, prompter);
  EXPECT_TRUE(UpgradeRegistry(globals.Registry).ok());
  globals.Observer.LoadFromRegistry();
  globals.Observer.SaveToRegistry();
  EXPECT_EQ(globals.Observer.ThumbSize, 102);
  EXPECT_EQ(prompter.messages.size(), 1);
}

// Killed after SQLite wrote the header of the store's log, before anything else: the next start
// says nothing, and what it saves is loaded by the one after it.
TEST(GlobalObjects, AfterAFirstStartKilledInItsFirstMillisecondsTheNextSavesItsSettings) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/config/tarnwick/registry.sqlite";
  ASSERT_TRUE(storefiles::FirstStartKilledAfterItsLogsHeader(file));
  ScriptedPrompter prompter;
  {
    TTW_GlobalObjects globals("/usr/bin/tarnwick", dir.path() + "/cache", file, prompter);
    EXPECT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Observer.LoadFromRegistry();
    globals.Observer.SetAuthor("Ann");
    globals.Observer.SaveToRegistry();
  }
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('\n').toStdString();
  TTW_GlobalObjects next("/usr/bin/tarnwick", dir.path() + "/cache", file, prompter);
  next.Observer.LoadFromRegistry();
  EXPECT_EQ(next.Observer.GetAuthor(), "Ann");
}

}  // namespace
