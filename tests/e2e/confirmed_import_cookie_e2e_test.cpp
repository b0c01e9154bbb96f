// The real program on an X server that admits only the holders of a cookie, started with a copy
// of the cookie that is deleted once its window is up, as a session manager may do: no new
// connection to the server can be made from then on. Keys typed ahead of the import's
// confirmation still never answer it, and a Return given to the dialog on screen does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include "common/file_tree_hashes.h"
#include "common/image_fixtures.h"
#include "common/real_program.h"
#include "common/x_cookie.h"
#include "common/x_session.h"

namespace {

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

  QTemporaryDir cookieDir_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<RealProgram> program_;
  QProcess app_;
};

TEST_F(ConfirmedImportCookieE2E, KeysTypedAheadNeverAnswerTheConfirmationOnceTheCookieIsGone) {
  for (int i = 0; i < 3; ++i) {
    fixtures::JpegRecipe recipe = fixtures::Sized(200 + 8 * i, 150);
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

  // The card's pictures are loaded: the grid holds them.
  ASSERT_TRUE(program_->WaitForThumbnails(3, Card())) << "the card's thumbnails never loaded";

  // Typed ahead: Ctrl+Return and Return together.
  ASSERT_TRUE(x_->Keys(main, "ctrl+Return Return", 12));
  const QString confirm = x_->WaitForWindow("^Confirm$", 30000);
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation, or it was answered at once";

  // Esc, given until the dialog has taken one, cancels it: it comes after the typed-ahead
  // Return, so that Return has been handled by then.
  ASSERT_TRUE(x_->Answer(confirm, "Escape")) << "Esc never closed the confirmation";
  // A new confirmation shows only once whatever that Return might have started has ended.
  ASSERT_TRUE(x_->Keys(main, "ctrl+Return"));
  const QString again = x_->WaitForWindow("^Confirm$", 30000);
  ASSERT_FALSE(again.isEmpty()) << "no second confirmation: something was imported";
  EXPECT_TRUE(LostContents(onCard, HashFilesUnder({Card()})).isEmpty())
      << "pictures left the card unconfirmed";
  EXPECT_TRUE(HashFilesUnder({Photos()}).empty()) << "pictures were imported unconfirmed";

  // A Return given to the dialog on screen confirms it.
  ASSERT_TRUE(x_->Answer(again, "Return")) << "a fresh Return never answered the confirmation";
  ASSERT_TRUE(QTest::qWaitFor([&] { return HashFilesUnder({Photos()}) == onCard; }, 60000))
      << "the confirmed pictures did not arrive";
  EXPECT_TRUE(QTest::qWaitFor([&] { return HashFilesUnder({Card()}).empty(); }, 60000))
      << "the moved pictures stayed on the card";

  ASSERT_NO_FATAL_FAILURE(program_->Quit(app_, main));
}

}  // namespace
