#include "common/x_session.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

XSession::XSession(const QString& Screen, const QString& AuthFile) : authFile_(AuthFile) {
  for (const char* program : {"Xvfb", "xdotool", "import"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
      whyNot_ = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
      return;
    }
  }
  // -displayfd: the server picks a free display and writes its number once it accepts
  // connections. -noreset: without it the server resets whenever its last client leaves (an
  // xdotool run that ends before the program has connected, say), and a connection made while it
  // resets is refused.
  server_.setProgram(QStringLiteral("Xvfb"));
  server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                        QStringLiteral("-screen"), QStringLiteral("0"), Screen,
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!authFile_.isEmpty())
    server_.setArguments(server_.arguments() << QStringLiteral("-auth") << authFile_);
  server_.start();
  if (!server_.waitForStarted(30000)) {
    Fail(QStringLiteral("Xvfb did not start"));
    return;
  }
  // Generous deadlines: on a busy machine a server can take seconds to come up.
  QElapsedTimer clock;
  clock.start();
  QByteArray out;
  while (!out.contains('\n') && clock.elapsed() < 60000 &&
         server_.state() == QProcess::Running) {
    server_.waitForReadyRead(200);
    out += server_.readAllStandardOutput();
  }
  const QString number = QString::fromLatin1(out).trimmed();
  if (!out.contains('\n') || number.isEmpty()) {
    Fail(QStringLiteral("Xvfb gave no display: %1")
             .arg(QString::fromLocal8Bit(server_.readAllStandardError())));
    return;
  }
  display_ = u':' + number;
  // The number is written when the server listens; a client is let in as well before a test
  // relies on it.
  bool answered = false;
  while (!answered && clock.elapsed() < 90000 && server_.state() == QProcess::Running) {
    XDoToolOutput({QStringLiteral("getmouselocation")}, &answered, 10000);
    if (!answered) QThread::msleep(50);
  }
  if (!answered) {
    Fail(QStringLiteral("Xvfb on %1 let no client in").arg(display_));
    display_.clear();
  }
}

void XSession::Fail(const QString& Why) {
  // Installed but not working is a fault of the machine the tests must not hide as a skip.
  whyNot_ = Why;
  ADD_FAILURE() << Why.toStdString();
}

XSession::~XSession() {
  if (server_.state() != QProcess::NotRunning) {
    server_.terminate();
    if (!server_.waitForFinished(3000)) server_.kill();
    server_.waitForFinished(1000);
  }
}

QProcessEnvironment XSession::Environment(QProcessEnvironment Env) const {
  Env.insert(QStringLiteral("DISPLAY"), display_);
  if (!authFile_.isEmpty()) Env.insert(QStringLiteral("XAUTHORITY"), authFile_);
  Env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return Env;
}

QString XSession::Run(const QString& Program, const QStringList& Arguments, int Milliseconds,
                      bool* Ok, int* ExitCode) const {
  QProcess p;
  p.setProcessEnvironment(Environment(QProcessEnvironment::systemEnvironment()));
  p.start(Program, Arguments);
  const bool finished = p.waitForFinished(Milliseconds);
  if (!finished) p.kill();
  const bool exited = finished && p.exitStatus() == QProcess::NormalExit;
  if (Ok) *Ok = exited && p.exitCode() == 0;
  if (ExitCode) *ExitCode = exited ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString XSession::WaitForWindow(const QString& TitlePattern, int Milliseconds) const {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < Milliseconds) {
    bool ok = false;
    const QString ids = Run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), TitlePattern},
                            3000, &ok);
    if (ok && !ids.isEmpty()) return ids.split(u'\n').last().trimmed();
    QThread::msleep(150);
  }
  return {};
}

bool XSession::Keys(const QString& WindowId, const QString& KeySequence, int DelayMs) const {
  bool focused = false, typed = false;
  Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), WindowId},
      10000, &focused);
  // Keys typed without the focus would go to whichever window has it.
  if (!focused) return false;
  Run(QStringLiteral("xdotool"),
      QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                  QString::number(DelayMs)} +
          KeySequence.split(u' ', Qt::SkipEmptyParts),
      10000, &typed);
  return typed;
}

QStringList XSession::ShownWindows() const { return Windows(QString()); }

bool XSession::IsShown(const QString& WindowId) const { return ShownWindows().contains(WindowId); }

bool XSession::WaitUntilManaged(const QString& WindowId, int Milliseconds) const {
  QElapsedTimer clock;
  clock.start();
  // A window manager gives each window it manages a desktop (_NET_WM_DESKTOP) once it has
  // framed it.
  while (!XDoTool({QStringLiteral("get_desktop_for_window"), WindowId}, 10000)) {
    if (clock.elapsed() >= Milliseconds) return false;
    QThread::msleep(50);
  }
  return true;
}

bool XSession::WaitUntilGone(const QString& WindowId, int Milliseconds) const {
  QElapsedTimer clock;
  clock.start();
  while (IsShown(WindowId)) {
    if (clock.elapsed() >= Milliseconds) return false;
    QThread::msleep(50);
  }
  return true;
}

bool XSession::Answer(const QString& WindowId, const QString& KeySequence, int Milliseconds,
                      int PatienceMs) const {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < Milliseconds) {
    if (!IsShown(WindowId)) return true;
    // A window that is gone between the look and the focus takes no keys: the loop sees it gone.
    Keys(WindowId, KeySequence);
    if (WaitUntilGone(WindowId, PatienceMs)) return true;
  }
  return !IsShown(WindowId);
}

QString XSession::KeysUntilWindow(const QString& WindowId, const QString& KeySequence,
                                  const QString& TitlePattern, int Milliseconds,
                                  int PatienceMs) const {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < Milliseconds) {
    const QString shown = WaitForWindow(TitlePattern, 1);
    if (!shown.isEmpty()) return shown;
    Keys(WindowId, KeySequence);
    const QString opened = WaitForWindow(TitlePattern, PatienceMs);
    if (!opened.isEmpty()) return opened;
  }
  return WaitForWindow(TitlePattern, 1);
}

QString XSession::CopiedText(const QString& WindowId, const QString& Expected,
                             int Milliseconds) const {
  if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) return {};
  QElapsedTimer clock;
  clock.start();
  QString text;
  do {
    Keys(WindowId, QStringLiteral("ctrl+c"));
    // The owner answers the request for the text: no answer yet reads as nothing.
    // UTF-8 (Qt takes a process's output as UTF-8), so a name's U+FFFD stays itself.
    text = Run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                         QStringLiteral("clipboard"), QStringLiteral("-target"),
                                         QStringLiteral("UTF8_STRING")},
               5000);
    if (text.contains(Expected)) return text;
    QThread::msleep(100);
  } while (clock.elapsed() < Milliseconds);
  return text;
}

bool XSession::XDoTool(const QStringList& Arguments, int Milliseconds) const {
  bool ok = false;
  Run(QStringLiteral("xdotool"), Arguments, Milliseconds, &ok);
  return ok;
}

QString XSession::XDoToolOutput(const QStringList& Arguments, bool* Ok, int Milliseconds) const {
  return Run(QStringLiteral("xdotool"), Arguments, Milliseconds, Ok);
}

QStringList XSession::Windows(const QString& TitlePattern) const {
  // xdotool exits with 1 when nothing matches: then nothing is shown. A search that did not end
  // (or crashed) says nothing, and taking it for "gone" would let a caller go on while the window
  // is still there.
  QElapsedTimer clock;
  clock.start();
  QString ids;
  int exitCode = -1;
  do {
    ids = Run(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
               TitlePattern},
              10000, nullptr, &exitCode);
  } while ((exitCode != 0 && exitCode != 1) && clock.elapsed() < 60000);
  return ids.split(u'\n', Qt::SkipEmptyParts);
}

QRect XSession::Geometry(const QString& WindowId) const {
  const QString text =
      XDoToolOutput({QStringLiteral("getwindowgeometry"), WindowId}, nullptr, 5000);
  static const QRegularExpression position(QStringLiteral(R"(Position:\s*(-?\d+),(-?\d+))"));
  static const QRegularExpression size(QStringLiteral(R"(Geometry:\s*(\d+)x(\d+))"));
  const QRegularExpressionMatch at = position.match(text);
  const QRegularExpressionMatch extent = size.match(text);
  if (!at.hasMatch() || !extent.hasMatch()) return {};
  return QRect(at.captured(1).toInt(), at.captured(2).toInt(), extent.captured(1).toInt(),
               extent.captured(2).toInt());
}

bool XSession::Screenshot(const QString& File) const {
  bool ok = false;
  Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), File}, 15000, &ok);
  return ok;
}
