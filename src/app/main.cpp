/*
 * Starts the Qt application and shows one labelled window until it closes.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QLabel window(QStringLiteral("Tarnwick"));
  window.setWindowTitle(QStringLiteral("Tarnwick"));
  window.resize(640, 400);
  window.show();
  return app.exec();
}
