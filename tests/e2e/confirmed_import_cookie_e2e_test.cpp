// The real program on an X server that admits only the holders of a cookie, started with a copy
// of the cookie that is deleted once its window is up, as a session manager may do: no new
// connection to the server can be made from then on. Keys typed ahead of the import's
// confirmation still never answer it, and a Return given to the dialog on screen does.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "common/file_tree_hashes.h"
#include "common/image_fixtures.h"
#include "common/real_program.h"
#include "common/x_cookie.h"
#include "common/x_session.h"

namespace {

// The pictures are of a colour nothing else on screen has, so a screenshot tells when their
// thumbnails show.
const QColor kPictureColour(255, 0, 255);

int PixelsOfPictureColour(const QImage& Screen) {
  const QImage rgb = Screen.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      count += qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) > 200;
  }
  return count;
}

// Polls Condition every 100 ms, the events of this process going on, until it holds or
// Milliseconds pass.
bool WaitFor(const std::function<bool()>& Condition, int Milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!Condition()) {
    if (clock.elapsed() > Milliseconds) return false;
    QTest::qWait(100);
  }
  return true;
}

class ConfirmedImportCookieE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cookieDir_.isValid());
    ASSERT_TRUE(WriteXCookie(Cookie()));
    x_ = std::make_unique<XSession>(QStringLiteral("1280x1024x24"), Cookie());
    if (!x_->Available()) GTEST_SKIP() << x_->WhyNot().toStdString();
    program_ = std::make_unique<RealProgram>(*x_, QStringLiteral(TW_TARNWICK_PATH));
    ASSERT_TRUE(program_->Valid());
    ASSERT_TRUE(program_->MakeFolders({"/card", "/photos"}));
  }
  void TearDown() override {
    if (HasFailure())
      std::fprintf(stderr, "The program said:\n%s\n", app_.readAll().toStdString().c_str());
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished(5000);
    }
  }

  QString Cookie() const { return cookieDir_.filePath(QStringLiteral("cookie")); }
  QString Card() const { return program_->Path("/card"); }
  QString Photos() const { return program_->Path("/photos"); }

  // Waits until a window titled exactly Title has gone.
  bool WaitUntilGone(const QString& Title, int Milliseconds) {
    return WaitFor([&] { return x_->Windows(Title).isEmpty(); }, Milliseconds);
  }

  QTemporaryDir cookieDir_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<RealProgram> program_;
  QProcess app_;
};

TEST_F(ConfirmedImportCookieE2E, KeysTypedAheadNeverAnswerTheConfirmationOnceTheCookieIsGone) {
  for (int i = 0; i < 3; ++i) {
    fixtures::JpegRecipe recipe = fixtures::Sized(200 + 8 * i, 150);
    recipe.picture = QImage(recipe.width, recipe.height, QImage::Format_RGB32);
    recipe.picture.fill(kPictureColour);
    recipe.dateTimeOriginal = QStringLiteral("2024:05:0%1 10:00:00").arg(i + 1);
    fixtures::WriteJpeg(Card() + QStringLiteral("/IMG_%1.JPG").arg(i + 1), recipe);
  }
  const ContentCounts onCard = HashFilesUnder({Card()});
  ASSERT_EQ(onCard.size(), 3u);
  ASSERT_TRUE(program_->Seed([&](TTW_GlobalObjects& globals) {
    globals.Observer.SetDestPath(Photos());
    globals.Observer.SetImportMode(0);  // move: pictures would leave the card
    globals.Observer.SetFolderSubject("Coast");
  }));

  // The program holds the only other copy of the cookie, which goes once it has connected.
  const QString copy = program_->Path("/cookie-copy");
  ASSERT_TRUE(QFile::copy(Cookie(), copy));
  QProcessEnvironment env = program_->Environment();
  env.insert(QStringLiteral("XAUTHORITY"), copy);
  app_.setProcessEnvironment(env);
  app_.setProcessChannelMode(QProcess::MergedChannels);
  app_.start(QStringLiteral(TW_TARNWICK_PATH), {Card()});
  ASSERT_TRUE(app_.waitForStarted());
  const QString main = x_->WaitForWindow("^Tarnwick", 30000);
  ASSERT_FALSE(main.isEmpty()) << "no main window";
  ASSERT_TRUE(QFile::remove(copy));
  QProcess stranger;
  QProcessEnvironment strangerEnv = env;
  strangerEnv.insert(QStringLiteral("XAUTHORITY"), copy);
  stranger.setProcessEnvironment(strangerEnv);
  stranger.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
  ASSERT_TRUE(stranger.waitForFinished(20000));
  ASSERT_NE(stranger.exitCode(), 0) << "the server admits connections without the cookie";

  // The card's pictures show: the grid holds them.
  const QString shot = program_->Path("/screen.png");
  ASSERT_TRUE(WaitFor(
      [&] { return x_->Screenshot(shot) && PixelsOfPictureColour(QImage(shot)) > 1000; }, 60000))
      << "the card's thumbnails never showed";

  // Typed ahead: Ctrl+Return and Return together.
  ASSERT_TRUE(x_->Keys(main, "ctrl+Return Return", 12));
  const QString confirm = x_->WaitForWindow("^Confirm$", 30000);
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation, or it was answered at once";

  // Esc, given until the dialog has taken one, cancels it: it comes after the typed-ahead
  // Return, so that Return has been handled by then.
  ASSERT_TRUE(WaitFor(
      [&] {
        x_->XDoTool({"windowfocus", "--sync", confirm, "key", "Escape"});
        return WaitUntilGone("^Confirm$", 1500);
      },
      30000))
      << "Esc never closed the confirmation";
  // A new confirmation shows only once whatever that Return might have started has ended.
  ASSERT_TRUE(x_->Keys(main, "ctrl+Return"));
  const QString again = x_->WaitForWindow("^Confirm$", 30000);
  ASSERT_FALSE(again.isEmpty()) << "no second confirmation: something was imported";
  EXPECT_TRUE(LostContents(onCard, HashFilesUnder({Card()})).isEmpty())
      << "pictures left the card unconfirmed";
  EXPECT_TRUE(HashFilesUnder({Photos()}).empty()) << "pictures were imported unconfirmed";

  // A Return given to the dialog on screen confirms it.
  ASSERT_TRUE(WaitFor(
      [&] {
        x_->XDoTool({"windowfocus", "--sync", again, "key", "Return"});
        return WaitUntilGone("^Confirm$", 1500);
      },
      30000))
      << "a fresh Return never answered the confirmation";
  ASSERT_TRUE(WaitFor([&] { return HashFilesUnder({Photos()}) == onCard; }, 60000))
      << "the confirmed pictures did not arrive";
  EXPECT_TRUE(WaitFor([&] { return HashFilesUnder({Card()}).empty(); }, 60000))
      << "the moved pictures stayed on the card";

  ASSERT_TRUE(x_->Keys(main, "ctrl+q"));
  ASSERT_TRUE(app_.waitForFinished(30000)) << "the program did not end";
  EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app_.exitCode(), 0);
}

}  // namespace
