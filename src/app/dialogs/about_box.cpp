#include "app/dialogs/about_box.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "ui_tw_splash.h"

namespace {

// The picture behind the texts: the program's name over a soft band of colour on white.
QPixmap SplashPicture(QSize Size) {
  QPixmap picture(Size);
  picture.fill(Qt::white);
  QPainter p(&picture);
  QLinearGradient band(0, 0, Size.width(), 0);
  band.setColorAt(0, QColor(110, 160, 171));
  band.setColorAt(1, QColor(130, 180, 191, 60));
  p.fillRect(QRect(0, 0, Size.width(), 60), band);
  QFont title = p.font();
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(16, 0, Size.width() - 32, 60), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Tarnwick"));
  return picture;
}

}  // namespace

QString TW_VersionText() { return QStringLiteral("Version " TW_VERSION_STRING); }

TTW_SplashForm::TTW_SplashForm(QWidget* MainWindow)
    : QDialog(MainWindow), ui_(std::make_unique<Ui::TTW_SplashForm>()) {
  ui_->setupUi(this);
  Image1 = ui_->Image1;
  Label_version = ui_->Label_version;
  Label1 = ui_->Label1;
  Label2 = ui_->Label2;
  Label3 = ui_->Label3;
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(306, 202);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  Image1->setPixmap(SplashPicture(size()));
  // Clicks on the texts count as clicks on the picture.
  for (QLabel* text : {Label_version, Label1, Label2, Label3})
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Label_version->setText(TW_VersionText());
}

TTW_SplashForm::~TTW_SplashForm() = default;

void TTW_SplashForm::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  Image1Click();
}

void TW_ShowAboutBox(QPointer<TTW_SplashForm>& Instance, QWidget* MainWindow) {
  if (!Instance) {
    Instance = new TTW_SplashForm(MainWindow);
    if (MainWindow) {
      const QRect main = MainWindow->frameGeometry();
      Instance->move(main.center() - Instance->rect().center());
    }
  }
  Instance->show();
  Instance->raise();
  Instance->activateWindow();
}
