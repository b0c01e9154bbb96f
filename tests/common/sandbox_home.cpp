/*
 * ScopedEnvironment saves each variable's previous value before changing it and puts them back in
 * reverse on destruction. SandboxHome creates its five folders and sets the variables through its
 * own ScopedEnvironment, so they revert when it dies.
 */
#include "sandbox_home.h"

#include <QDir>
#include <QFile>

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, QByteArray>> values) {
  for (const auto& [name, value] : values) Set(name, value);
}

void ScopedEnvironment::Set(const char* name, const QByteArray& value) {
  // A null result from qgetenv records "was unset". Setting A twice from unset saves null and then
  // "1"; the reverse restore puts back "1", then unsets A.
  saved_.append({name, qgetenv(name)});
  if (value.isNull())
    qunsetenv(name);
  else
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first, so a variable set twice ends as it was before the first Set.
  for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
    if (it->second.isNull())
      qunsetenv(it->first);
    else
      qputenv(it->first, it->second);
  }
}

SandboxHome::SandboxHome(const QString& root) : root_(root) {
  const std::pair<const char*, QString> folders[] = {{"HOME", Home()},
                                                     {"XDG_CONFIG_HOME", Config()},
                                                     {"XDG_CACHE_HOME", Cache()},
                                                     {"XDG_DATA_HOME", Data()},
                                                     {"XDG_RUNTIME_DIR", Runtime()}};
  for (const auto& [name, folder] : folders) {
    QDir().mkpath(folder);
    env_.Set(name, QFile::encodeName(folder));
  }
  // The runtime folder is made owner-only after creation, since mkpath leaves the default mode.
  QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString SandboxHome::TrashedFile(const QString& name) const {
  return Data() + QStringLiteral("/Trash/files/") + name;
}

QString SandboxHome::TrashInfo(const QString& name) const {
  return Data() + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
}
