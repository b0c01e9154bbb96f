#pragma once
// A private X server (Xvfb) for tests that run the real program as the user sees it, and the
// few things such a test does in it with xdotool: find a window by its title, read its place,
// type keys into it, and photograph the screen (ImageMagick's import). A test skips itself when
// one of those programs is missing (Available() false, WhyNot() says which).
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

class XSession {
 public:
  // AuthFile: an X authority file (common/x_cookie.h); when given, the server admits only the
  // clients that hold its cookie, and this session's own tools and Environment() use it.
  explicit XSession(const QString& Screen = QStringLiteral("1280x1024x24"),
                    const QString& AuthFile = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Available() const { return !display_.isEmpty(); }
  const QString& WhyNot() const { return whyNot_; }
  const QString& Display() const { return display_; }

  // Env with DISPLAY (and XAUTHORITY, for a server with an AuthFile) set to this server and
  // the offscreen platform removed.
  QProcessEnvironment Environment(QProcessEnvironment Env) const;
  // The id of a shown window whose title matches the regular expression, waiting up to
  // Milliseconds; empty when none appeared.
  QString WaitForWindow(const QString& TitlePattern, int Milliseconds = 15000) const;
  // Gives the window the keyboard focus and types the keys (xdotool key names separated by
  // blanks, e.g. "ctrl+i", "ctrl+Return Return"), DelayMs apart. Nothing is typed when the
  // window could not be given the focus (it is gone, say); false then.
  bool Keys(const QString& WindowId, const QString& KeySequence, int DelayMs = 60) const;
  // The ids of every shown window, titled or not (menus too), now.
  QStringList ShownWindows() const;
  // Waits up to Milliseconds until the window manager has taken the window in (framed it); false
  // when it has not.
  bool WaitUntilManaged(const QString& WindowId, int Milliseconds = 30000) const;
  // Whether the window is shown (mapped) now.
  bool IsShown(const QString& WindowId) const;
  // Waits up to Milliseconds until the window is no longer shown; false when it still is.
  bool WaitUntilGone(const QString& WindowId, int Milliseconds = 15000) const;
  // Answers a question: types the keys into the window until it closes, again whenever it is
  // still shown PatienceMs later, for up to Milliseconds; false when it stayed. The program's
  // questions that let files move drop input given before they were painted, or sooner after
  // than anyone could have read them; when that is on a busy machine cannot be seen from here.
  bool Answer(const QString& WindowId, const QString& KeySequence, int Milliseconds = 60000,
              int PatienceMs = 3000) const;
  // Types the keys into the window until a window whose title matches TitlePattern shows (again
  // whenever none has PatienceMs later, for up to Milliseconds), and returns that window's id;
  // empty when none showed. For a command that opens a modal window: a repeat that comes late
  // meets the open window's modality and is dropped.
  QString KeysUntilWindow(const QString& WindowId, const QString& KeySequence,
                          const QString& TitlePattern, int Milliseconds = 60000,
                          int PatienceMs = 5000) const;
  // The text of one of the program's message boxes, as a person would copy it: Ctrl+C typed
  // into the box, again until the clipboard's text holds Expected or Milliseconds have passed.
  // The clipboard's last text; empty when nothing could be read (xclip missing).
  QString CopiedText(const QString& WindowId, const QString& Expected,
                     int Milliseconds = 30000) const;
  // Runs xdotool with Arguments (a chain of its commands) on this server; true when it succeeded.
  bool XDoTool(const QStringList& Arguments, int Milliseconds = 10000) const;
  // The same, for a question: what xdotool printed (trimmed), and in *Ok whether it succeeded.
  QString XDoToolOutput(const QStringList& Arguments, bool* Ok = nullptr,
                        int Milliseconds = 10000) const;
  // The ids of the shown windows whose title matches the regular expression, now (no waiting
  // but for the answer: a search that does not answer in time, on a busy machine, is asked
  // again, never taken for "nothing shown").
  QStringList Windows(const QString& TitlePattern) const;
  // The window's place and size as xdotool reports them; empty when it cannot be read. (xdotool
  // counts a framed window's place from its frame's corner twice, so compare such places only
  // with each other.)
  QRect Geometry(const QString& WindowId) const;
  // Saves the whole screen as a picture file; false when it could not.
  bool Screenshot(const QString& File) const;

 private:
  // What Program printed (trimmed); *Ok whether it exited with 0, *ExitCode its exit code (-1
  // when it did not end within Milliseconds or crashed).
  QString Run(const QString& Program, const QStringList& Arguments, int Milliseconds = 10000,
              bool* Ok = nullptr, int* ExitCode = nullptr) const;

  // Records a test failure: the programs are there, but the server did not come up.
  void Fail(const QString& Why);

  QProcess server_;
  QString display_;
  QString authFile_;
  QString whyNot_;
};
