#pragma once
// The About box: a borderless, stay-on-top window of 306 x 202 pixels centred on the main
// window, filled by a picture with the version number and three lines about the program. A
// click anywhere on it closes it; closing frees it. One lives at a time: the main window keeps
// a guarded reference, which clears itself when the box is freed.
#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
namespace Ui {
class TTW_SplashForm;
}

// The program's version number as the About box shows it.
QString TW_VersionText();

class TTW_SplashForm : public QDialog {
 public:
  explicit TTW_SplashForm(QWidget* MainWindow = nullptr);
  ~TTW_SplashForm() override;

  void Image1Click() { close(); }

  QLabel* Image1 = nullptr;
  QLabel* Label_version = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  std::unique_ptr<Ui::TTW_SplashForm> ui_;
};

// "About": creates the box when Instance holds none, then shows it (modeless) in front,
// centred on MainWindow.
void TW_ShowAboutBox(QPointer<TTW_SplashForm>& Instance, QWidget* MainWindow);
