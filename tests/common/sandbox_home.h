#pragma once
// Points the user's home and data folders (and so the desktop trash) into a test's own
// folder for the lifetime of a scope, and restores the previous values afterwards.
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

class SandboxHome {
 public:
  // Creates root/home and root/data and sets HOME and XDG_DATA_HOME to them.
  explicit SandboxHome(const QString& root);
  ~SandboxHome();
  SandboxHome(const SandboxHome&) = delete;
  SandboxHome& operator=(const SandboxHome&) = delete;

  // Where a file named `name` lands in the sandbox trash, and its info file.
  QString TrashedFile(const QString& name) const;
  QString TrashInfo(const QString& name) const;

 private:
  QString data_;
  QList<std::pair<const char*, QByteArray>> saved_;
};
