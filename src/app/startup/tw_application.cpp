#include "app/startup/tw_application.h"

#include <QMessageBox>
#include <exception>


bool TW_Application::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& error) {
    ShowEscapedError(QString::fromUtf8(error.what()));
  } catch (...) {
    ShowEscapedError(QStringLiteral("An unexpected error occurred."));
  }
  return false;
}

void TW_Application::ShowEscapedError(const QString& Text) {
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Tarnwick"), Text);
}
