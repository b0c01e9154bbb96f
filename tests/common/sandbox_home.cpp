#include "sandbox_home.h"

#include <QDir>
#include <QFile>

SandboxHome::SandboxHome(const QString& root) : data_(root + QStringLiteral("/data")) {
  for (const char* name : {"HOME", "XDG_DATA_HOME"}) saved_.append({name, qgetenv(name)});
  const QString home = root + QStringLiteral("/home");
  QDir().mkpath(home);
  QDir().mkpath(data_);
  qputenv("HOME", QFile::encodeName(home));
  qputenv("XDG_DATA_HOME", QFile::encodeName(data_));
}

SandboxHome::~SandboxHome() {
  for (const auto& [name, value] : saved_) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
}

QString SandboxHome::TrashedFile(const QString& name) const {
  return data_ + QStringLiteral("/Trash/files/") + name;
}

QString SandboxHome::TrashInfo(const QString& name) const {
  return data_ + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
}
