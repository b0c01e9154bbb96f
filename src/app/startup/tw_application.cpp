/*
 * Catches any exception that escapes event delivery and shows its text in a critical box over the
 * active window.
 */
#include "app/startup/tw_application.h"

#include <QMessageBox>
#include <exception>

#include "app/helpers/escaped_error.h"
#include "thumbs/ui/message_box_text.h"

bool TW_Application::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    ShowEscapedError(TW_EscapedErrorText(std::current_exception()));
  }
  // Reached only after a caught exception, so the event counts as not handled.
  return false;
}

void TW_Application::ShowEscapedError(const QString& Text) {
  TW_ShowMessageBox(QApplication::activeWindow(), QMessageBox::Critical, QStringLiteral("Tarnwick"),
                    Text);
}
