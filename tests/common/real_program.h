#pragma once
// One run of the real tarnwick program in a private X server, as the end-to-end tests drive it:
// a throw-away root holding the user's folders (home, cache, config, data and a 0700 runtime),
// its settings seeded the way a user's earlier runs would have left them, the program (and, when
// a test asks, openbox as window manager) started with HOME and XDG_* pointed into that root,
// and an orderly quit. What a test leaves to look at (screenshots) goes to OutputFile().
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "app/startup/global_objects.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"

class RealProgram {
 public:
  // X: the server the program shows its windows on; it outlives this object. Program: the
  // tarnwick binary (the e2e tests are built with its path in TW_TARNWICK_PATH).
  RealProgram(const XSession& X, const QString& Program);
  // Ends whatever this object started and is still running (the program, a second start, the
  // window manager), so a failed test leaves no process behind.
  ~RealProgram();
  RealProgram(const RealProgram&) = delete;
  RealProgram& operator=(const RealProgram&) = delete;

  // The root exists with the user's folders in it.
  bool Valid() const { return valid_; }
  // The root, and a path below it ("/card" -> root/card).
  const QString& Root() const { return root_; }
  QString Path(const QString& BelowRoot) const { return root_ + BelowRoot; }
  // Makes the folders below the root that a test's files go into ({"/card/DCIM/100", "/photos"}).
  [[nodiscard]] bool MakeFolders(const QStringList& BelowRoot) const;
  // Makes the folder below the root with Count small pictures in it, p0.jpg, p1.jpg, ...
  [[nodiscard]] bool MakePictures(const QString& BelowRoot, int Count) const;
  QString Home() const { return Path(QStringLiteral("/home")); }
  QString Cache() const { return Path(QStringLiteral("/cache")); }
  QString Runtime() const { return Path(QStringLiteral("/runtime")); }
  // The settings store the program reads at its start and writes at its end.
  QString Store() const { return Path(QStringLiteral("/config/tarnwick/registry.sqlite")); }

  // The program's environment: the X server's, with HOME and XDG_* inside the root.
  QProcessEnvironment Environment() const;

  // Settings chosen before the start: Change edits freshly opened (and upgraded) settings, which
  // are then saved as the program saves them. False when the store could not be upgraded.
  [[nodiscard]] bool Seed(const std::function<void(TTW_GlobalObjects&)>& Change) const;
  // What Read finds in the stored settings (loaded as the program loads them at its start).
  template <class Reader>
  auto Stored(Reader Read) const {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals(QStringLiteral("/usr/bin/tarnwick"), Cache(), Store(), prompter);
    globals.Observer.LoadFromRegistry();
    return Read(globals);
  }

  // Starts the program with Arguments in WorkingFolder (empty: the test's own), its output and
  // errors merged; false when it did not start. App() is the first start, Second() a later one
  // made while the first runs (Start(Second(), ...)).
  [[nodiscard]] bool Start(const QStringList& Arguments = {}, const QString& WorkingFolder = {});
  [[nodiscard]] bool Start(QProcess& Program, const QStringList& Arguments,
                           const QString& WorkingFolder = {}) const;
  QProcess& App() { return app_; }
  QProcess& Second() { return second_; }
  // What the first start has printed so far (for a failure's message).
  std::string Output() { return app_.readAll().toStdString(); }

  // Quits the first start as a user does (Ctrl+Q in MainWindow, again while the window stays
  // up) and checks that it ended normally with exit code 0 (a failure is recorded with gtest;
  // wrap the call in ASSERT_NO_FATAL_FAILURE where the test goes on).
  void Quit(const QString& MainWindow);
  // The same for Program, a start of the program made otherwise (Second(), say).
  void Quit(QProcess& Program, const QString& MainWindow) const;

  // The thumbnails the program has put into its thumbnail cache (of pictures in Folder, when
  // given); -1 when the cache cannot be read. The loader stores each thumbnail it has made, by
  // the end of its run at the latest: a test waits on this for "the thumbnails have loaded", which
  // also means the folder has been listed.
  int CachedThumbnails(const QString& Folder = {}) const;
  // Removes the thumbnail cache (only while the program is not running), so that a later start's
  // thumbnails are cached anew and can be waited for.
  [[nodiscard]] bool ForgetThumbnails() const;
  // Waits up to Milliseconds until at least Count thumbnails (of Folder) are cached.
  [[nodiscard]] bool WaitForThumbnails(int Count, const QString& Folder = {},
                                       int Milliseconds = 60000) const;

  // Starts openbox on the X server and waits until it answers; false (with the reason in
  // *WhyNot, for a skip) when it is missing or did not take the display.
  bool StartWindowManager(QString* WhyNot);

  // Where a test leaves File for a person to look at: TW_TEST_OUTPUT, else the folder of the test
  // program (the build folder), never the folder a test was started from (the source checkout).
  static QString OutputFile(const QString& File);

 private:
  const XSession& x_;
  const QString program_;
  QTemporaryDir dir_;
  QString root_;
  bool valid_ = false;
  QProcess app_, second_, windowManager_;
};
