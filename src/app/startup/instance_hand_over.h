#pragma once
// What a start does when another instance of the program already runs: it hands its arguments
// to that one and ends, tells the user when that cannot be done, or runs itself when the other
// instance has gone in the meantime.
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/single_instance.h"

class TW_UserPrompter;

// How long a second start waits for a running instance that holds the lock but does not listen
// yet (it is still starting).
inline constexpr int kTW_StartingInstanceWaitMs = 5000;

// The arguments as they are handed over: each relative one made absolute against WorkingFolder,
// the folder this start was made in, since the running instance has a working folder of its
// own. An empty argument, and every argument when WorkingFolder is unknown, stay as they are.
QStringList TW_HandOverArguments(const QStringList& Arguments, const QString& WorkingFolder);

// The message for a hand-over that could not be delivered; Arguments as handed over.
QString TW_HandOverFailedMessage(tw::SingleInstance::HandOverResult Result, const QStringList& Arguments);

// Hands Arguments to the instance that holds Instance's lock, waiting up to StartingWaitMs for
// one that does not listen yet. The exit code of this start when it is done: 0 when the running
// instance took the arguments; 1 after telling the user through Prompter that it did not.
// Nothing when the holder of the lock ended meanwhile: Instance now holds the lock and this
// start runs as the first.
std::optional<int> TW_HandOverToRunningInstance(tw::SingleInstance& Instance, const QStringList& Arguments,
                                                TW_UserPrompter& Prompter,
                                                int StartingWaitMs = kTW_StartingInstanceWaitMs);
