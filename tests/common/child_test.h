#pragma once
// A second process for tests that need a real one: another user who cannot do what this one
// can, or another program that changes a file at a chosen moment. The child is this very test
// program running one test of its own (usually a DISABLED_ one that only its parent starts),
// which finds what it is to do in environment variables.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace childtest {

// The user and group a child may become: the unprivileged "nobody" of Debian.
inline constexpr unsigned kNobody = 65534;

// Runs the test `testName` ("Suite.DISABLED_Name") in a child process with `environment` added
// to this one's; with `asNobody` the child gives up root for the user and group nobody before
// it starts. Returns its exit status: 0 when every check in it passed; -1 when it could not run
// or did not exit.
int Run(const QByteArray& testName, const QList<QPair<QByteArray, QByteArray>>& environment,
        bool asNobody = false);

// True when every folder above `folder` lets other users through, so that nobody can reach it.
bool OtherUsersCanReach(const QString& folder);

// Gives `path` to the user and group nobody with `mode`; false when that fails.
bool GiveToNobody(const QString& path, unsigned mode);

}  // namespace childtest
