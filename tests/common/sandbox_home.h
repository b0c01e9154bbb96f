#pragma once
// Test scopes over the process environment.
//
// ScopedEnvironment sets variables for the lifetime of a scope and restores (or unsets) them
// afterwards. SandboxHome points HOME and every XDG folder (config, cache, data, runtime) into a
// test's own folder, so settings, caches, the desktop trash and runtime sockets never touch the
// real user's folders.
#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets name to value (an empty QByteArray() unsets it) until the scope ends.
  void Set(const char* name, const QByteArray& value);

 private:
  QList<std::pair<const char*, QByteArray>> saved_;
};

class SandboxHome {
 public:
  // Creates root/home, root/config, root/cache, root/data and root/runtime (0700) and points
  // HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at them.
  explicit SandboxHome(const QString& root);

  QString Home() const { return root_ + QStringLiteral("/home"); }
  QString Config() const { return root_ + QStringLiteral("/config"); }
  QString Cache() const { return root_ + QStringLiteral("/cache"); }
  QString Data() const { return root_ + QStringLiteral("/data"); }
  QString Runtime() const { return root_ + QStringLiteral("/runtime"); }

  // Where a file named `name` lands in the sandbox trash, and its info file.
  QString TrashedFile(const QString& name) const;
  QString TrashInfo(const QString& name) const;

 private:
  QString root_;
  ScopedEnvironment env_;
};
