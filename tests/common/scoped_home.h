#pragma once
// A home folder of the test's own for one scope ($HOME set, put back afterwards), so that what
// depends on the user's folders (where choosers open: Pictures, else home) can be pinned.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

class ScopedHome {
 public:
  // withPictures: the home holds a Pictures folder.
  explicit ScopedHome(bool withPictures)
      : old_(qgetenv("HOME")), hadHome_(qEnvironmentVariableIsSet("HOME")) {
    QDir().mkpath(Path());
    if (withPictures) QDir().mkpath(Pictures());
    qputenv("HOME", QFile::encodeName(Path()));
  }
  ~ScopedHome() {
    if (hadHome_)
      qputenv("HOME", old_);
    else
      qunsetenv("HOME");
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  QString Path() const { return dir_.path() + "/home"; }
  QString Pictures() const { return Path() + "/Pictures"; }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool hadHome_;
};
