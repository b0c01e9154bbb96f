#include "common/x_session.h"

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
  // -displayfd: the server picks a free display and writes its number when it is ready.
  server_.setProgram(QStringLiteral("Xvfb"));
  server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), Screen, QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
  if (!authFile_.isEmpty())
    server_.setArguments(server_.arguments() << QStringLiteral("-auth") << authFile_);
  server_.start();
  if (!server_.waitForStarted(5000)) {
    whyNot_ = QStringLiteral("Xvfb did not start");
    return;
  }
  QElapsedTimer clock;
  clock.start();
  QByteArray out;
  while (!out.contains('\n') && clock.elapsed() < 10000) {
    server_.waitForReadyRead(200);
    out += server_.readAllStandardOutput();
  }
  const QString number = QString::fromLatin1(out).trimmed();
  if (number.isEmpty()) {
    whyNot_ = QStringLiteral("Xvfb gave no display");
    return;
  }
  display_ = u':' + number;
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
                      bool* Ok) const {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  if (!authFile_.isEmpty()) env.insert(QStringLiteral("XAUTHORITY"), authFile_);
  p.setProcessEnvironment(env);
  p.start(Program, Arguments);
  const bool finished = p.waitForFinished(Milliseconds);
  if (!finished) p.kill();
  if (Ok) *Ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
      5000, &focused);
  Run(QStringLiteral("xdotool"),
      QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                  QString::number(DelayMs)} +
          KeySequence.split(u' ', Qt::SkipEmptyParts),
      5000, &typed);
  return focused && typed;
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
  return XDoToolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), TitlePattern},
                       nullptr, 5000)
      .split(u'\n', Qt::SkipEmptyParts);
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
