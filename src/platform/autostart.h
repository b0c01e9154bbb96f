#pragma once
// The user's autostart entry that starts the drive-watch program at log-in
// ($XDG_CONFIG_HOME/autostart/, never the system-wide folder). Turning it off keeps the file
// and marks it Hidden, as the freedesktop autostart rules say a user disables an entry.
#include <QString>
#include <QStringList>

#include "platform/file_system.h"

namespace tw {

// One argument of a desktop entry's Exec key, quoted where the rules need it and with the
// value-level escapes applied; a null string when the argument cannot be written (a control
// character such as a newline, or NUL).
QString DesktopExecArgument(const QString& Argument);
// The whole Exec value for Arguments (the program first); null when any argument is refused.
QString DesktopExecValue(const QStringList& Arguments);

// <ConfigHome>/autostart/tarnwick-drivesense.desktop
QString AutostartEntryPath(const QString& ConfigHome);

// Writes (or replaces, atomically) an enabled entry that runs Arguments.
fs::Result WriteAutostartEntry(const QString& Path, const QStringList& Arguments);
// Marks an existing entry Hidden (disabled); a missing entry stays missing.
fs::Result DisableAutostartEntry(const QString& Path);
// True when the entry exists, is neither Hidden nor switched off by GNOME's
// X-GNOME-Autostart-enabled, and has a non-empty Exec.
bool AutostartEntryEnabled(const QString& Path);
// The Exec value as it stands in the file (quoted and escaped); null when there is none.
QString AutostartEntryExec(const QString& Path);

}  // namespace tw
