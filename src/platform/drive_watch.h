#pragma once
// What the drive-watch program looks for: a removable medium newly mounted in one of the user's
// media folders, where desktops mount cards and sticks.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/drives.h"

namespace tw {

// The folders below which desktops mount media for User: /media/<user>, /run/media/<user>,
// and /media itself (systems that mount there directly, e.g. /media/usb0).
QStringList UserMediaRoots(const QString& User);

// Mount points listed in After but not in Before that lie strictly below one of Roots (a root
// itself is a media folder, not a medium) and
// that IsRemovable accepts, in After's order, each once.
QStringList NewMediaMounts(const std::vector<MountEntry>& Before,
                           const std::vector<MountEntry>& After, const QStringList& Roots,
                           const std::function<bool(const QString& MountPoint)>& IsRemovable);

}  // namespace tw
