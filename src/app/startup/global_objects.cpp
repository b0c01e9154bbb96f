/*
 * Builds the run-long objects in member order, sends the settings store's problems to the prompter
 * as warnings and gives the scheduler its focus function.
 */
#include "app/startup/global_objects.h"

#include "app/helpers/user_prompter.h"
#include "app/widgets/edited_window_focus.h"

TTW_GlobalObjects::TTW_GlobalObjects(const QString& ExeName, const QString& CacheRoot,
                                     const QString& RegistryFile, TW_UserPrompter& Prompter)
    : Paths(InitProgramPaths(ExeName, CacheRoot)),
      Store(RegistryFile),
      Registry(Store),
      Engine(Registry, Prompter),
      Observer(Engine) {
  // The lambda holds Prompter by reference, so the prompter has to outlive the store.
  Store.SetProblemHandler(
      [&Prompter](const QString& Message) { Prompter.Message(TW_UserPrompter::Kind::Warning, Message); });
  Scheduler.FocusControl = TW_FocusEditedWindow;
}
