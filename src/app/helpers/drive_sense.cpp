/*
 * Reads and writes one autostart entry through platform/autostart.h. State compares the entry's
 * command with the one WatcherArguments builds. Tip and Checked derive from State on every call.
 * SetEnabled either disables the entry or checks the watcher, starts it and writes the entry.
 */
#include "app/helpers/drive_sense.h"

#include <QFileInfo>
#include <QProcess>

#include <utility>

#include "platform/autostart.h"

// The default starter wraps QProcess::startDetached; a caller may assign another function to
// StartDetached.
TW_DriveSense::TW_DriveSense(QString EntryPath, QString Program, QString Watcher)
    : StartDetached([](const QString& Program, const QStringList& Arguments) {
        return QProcess::startDetached(Program, Arguments);
      }),
      entry_(std::move(EntryPath)),
      program_(std::move(Program)),
      watcher_(std::move(Watcher)) {}

QStringList TW_DriveSense::WatcherArguments() const {
  // The watcher comes first, so SetEnabled can split the list into the program (first) and its
  // arguments (the rest).
  return {watcher_, QStringLiteral("--program"), program_};
}

TW_DriveSenseState TW_DriveSense::State() const {
  if (!tw::AutostartEntryEnabled(entry_)) return TW_DriveSenseState::Off;
  // Any difference from the expected command counts as hand-edited, including an entry written
  // with a different program or watcher path.
  return tw::AutostartEntryExec(entry_) == tw::DesktopExecValue(WatcherArguments())
             ? TW_DriveSenseState::On
             : TW_DriveSenseState::EditedByHand;
}

QString TW_DriveSense::Tip() const {
  switch (State()) {
    case TW_DriveSenseState::Off:
      return QStringLiteral("Drive sense is off.");
    case TW_DriveSenseState::On:
      return QStringLiteral("Drive sense is on: Tarnwick opens removable drives when they are "
                            "mounted.");
    case TW_DriveSenseState::EditedByHand:
      // Reads the entry's command again for the text, so the tip shows what the entry runs now.
      return QStringLiteral("The autostart entry \"%1\" was edited by hand and runs \"%2\". "
                            "Switching drive sense off disables it; switching it on again "
                            "restores Tarnwick's own entry.")
          .arg(entry_, tw::AutostartEntryExec(entry_));
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

tw::Status TW_DriveSense::SetEnabled(bool On) {
  if (!On) {
    const tw::fs::Result r = tw::DisableAutostartEntry(entry_);
    if (!r) return tw::Status::Error(QStringLiteral("Drive sense could not be switched off: %1")
                                         .arg(r.message));
    return tw::Status::Ok();
  }
  // An entry that starts a missing program would only pretend to watch.
  const QFileInfo watcher(watcher_);
  // The check comes before anything is started or written, so a missing watcher leaves the entry
  // as it was.
  if (!watcher.isFile() || !watcher.isExecutable())
    return tw::Status::Error(
        QStringLiteral("Drive sense could not be switched on: the drive-watch program \"%1\" "
                       "is missing.")
            .arg(watcher_));
  const QStringList args = WatcherArguments();
  // The immediate start comes before the entry is written, and its result is ignored.
  if (StartDetached) StartDetached(args.first(), args.mid(1));  // a failed start is not fatal
  const tw::fs::Result r = tw::WriteAutostartEntry(entry_, args);
  if (!r) return tw::Status::Error(QStringLiteral("Drive sense could not be switched on: %1")
                                       .arg(r.message));
  return tw::Status::Ok();
}
