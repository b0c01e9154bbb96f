#include "app/startup/instance_hand_over.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include "app/helpers/user_prompter.h"

namespace {

// Between two tries to reach an instance that is still starting.
constexpr int kRetryPauseMs = 100;

}  // namespace

QStringList TW_HandOverArguments(const QStringList& Arguments, const QString& WorkingFolder) {
  QStringList result;
  for (const QString& argument : Arguments) {
    const bool resolvable = !argument.isEmpty() && QDir::isRelativePath(argument) &&
                            QDir::isAbsolutePath(WorkingFolder);
    result << (resolvable ? QDir(WorkingFolder).absoluteFilePath(argument) : argument);
  }
  return result;
}

QString TW_HandOverFailedMessage(tw::SingleInstance::HandOverResult Result, const QStringList& Arguments) {
  if (Result == tw::SingleInstance::HandOverResult::TooLong)
    return QStringLiteral("The command line is too long to be handed to the running Tarnwick.");
  if (Arguments.isEmpty() || Arguments.first().isEmpty())
    return QStringLiteral("Tarnwick is already running but does not answer. "
                          "Close it and start Tarnwick again.");
  return QStringLiteral("Tarnwick is already running but does not answer, so it did not open \"%1\". "
                        "Close it and start Tarnwick again.")
      .arg(Arguments.first());
}

std::optional<int> TW_HandOverToRunningInstance(tw::SingleInstance& Instance, const QStringList& Arguments,
                                                TW_UserPrompter& Prompter, int StartingWaitMs) {
  using Result = tw::SingleInstance::HandOverResult;
  const QDeadlineTimer starting(StartingWaitMs);
  for (;;) {
    const Result result = Instance.HandOver(Arguments);
    if (result == Result::Taken) return 0;
    if (result != Result::TooLong) {
      // Nobody took it: the holder has ended (also while it was closing, when it stops
      // listening) and its lock is ours now, or it is starting and listens soon.
      if (!Instance.IsAnotherInstanceRunning()) return std::nullopt;
      if (result == Result::NoListener && !starting.hasExpired()) {
        QThread::msleep(kRetryPauseMs);
        continue;
      }
    }
    Prompter.Message(TW_UserPrompter::Kind::Error, TW_HandOverFailedMessage(result, Arguments));
    return 1;
  }
}
