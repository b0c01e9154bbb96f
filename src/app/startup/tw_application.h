#pragma once
// The application object. An error that escapes an event handler is shown in a message box
// titled "Tarnwick" and the program goes on, as it does after any failed command; it never ends
// the process with the user's work half-done.
#include <QApplication>

class TW_Application : public QApplication {
 public:
  TW_Application(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* Receiver, QEvent* Event) override;
  // Shows Text as the program's error message (a box titled "Tarnwick").
  static void ShowEscapedError(const QString& Text);
};
