#pragma once
// The "Drive Sense Enabled" switch: the user's autostart entry that starts the drive-watch
// program at log-in (platform/autostart.h). The switch has no state of its own: the menu's
// check mark is read from the entry each time the menu opens, so an entry removed or changed
// by hand shows as it really is.
#include <QString>
#include <QStringList>

#include <functional>

#include "app/helpers/status.h"

enum class TW_DriveSenseState {
  Off,           // no entry, or one that is switched off or runs nothing
  On,            // our entry, starting our drive-watch program for this program
  EditedByHand,  // an entry that is switched on but runs another command
};

class TW_DriveSense {
 public:
  // EntryPath: the autostart entry (tw::AutostartEntryPath); Program: this program's full
  // path; Watcher: the drive-watch program's full path.
  TW_DriveSense(QString EntryPath, QString Program, QString Watcher);

  TW_DriveSenseState State() const;
  // The menu's check mark: on whenever the entry starts something at log-in.
  bool Checked() const { return State() != TW_DriveSenseState::Off; }
  // A line for the menu item's tip; says so when the entry was edited by hand.
  QString Tip() const;

  // On: starts the drive-watch program now (it runs once per user, so a second start ends at
  // once) and writes the entry. Off: marks the entry hidden; a running watcher is not stopped.
  // A failure is returned for the user; the entry then stays as it was.
  tw::Status SetEnabled(bool On);

  // The arguments the entry and the immediate start use: the watcher, told which program to
  // open.
  QStringList WatcherArguments() const;

  // Starts a program detached, with an argument list (never a shell); QProcess by default.
  std::function<bool(const QString& Program, const QStringList& Arguments)> StartDetached;

 private:
  QString entry_, program_, watcher_;
};
