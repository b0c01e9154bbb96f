// The About box (offscreen): one at a time, borderless 306 x 202, the version shown, closed and
// freed by a click anywhere on its picture; and the Help menu's help and web commands.
#include "app/dialogs/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/helpers/help_commands.h"
#include "common/fake_ui_services.h"
#include "common/file_bytes.h"

namespace {

TEST(AboutBox, OneAtATimeAndAClickAnywhereOnThePictureClosesAndFreesIt) {
  QMainWindow main;
  main.resize(800, 600);
  main.show();
  QPointer<TTW_SplashForm> about;
  // Two passes: one clicks on the box's own picture and one on a label's centre. Each pass opens a
  // fresh box because the pass before it freed the last one.
  for (const char* where : {"picture", "text"}) {
    SCOPED_TRACE(where);
    TW_ShowAboutBox(about, &main);
    ASSERT_TRUE(about);
    TTW_SplashForm* first = about;
    TW_ShowAboutBox(about, &main);
    EXPECT_EQ(about, first) << "a second About only brings the box to the front";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->size(), QSize(306, 202));
    EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(about->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->Label_version->text(), TW_VersionText());
    EXPECT_FALSE(TW_VersionText().isEmpty());
    // The box opens centred on its parent window.
    EXPECT_EQ(about->geometry().center(), main.geometry().center());

    QWidget* target = QString(where) == "picture" ? static_cast<QWidget*>(about.data())
                                                  : about->Label1;
    // On the 306 x 202 box, (280, 190) lies near the bottom-right corner. For the label, its
    // centre is mapped into box coordinates.
    const QPoint at = target == about ? QPoint(280, 190)
                                      : target->mapTo(about.data(), target->rect().center());
    // The click lands on whatever widget is at that point, as a user's would.
    QWidget* hit = about->childAt(at);
    // The click goes to the child under the point, in that child's coordinates, or to the box
    // itself when there is none.
    QTest::mouseClick(hit ? hit : about.data(), Qt::LeftButton, {},
                      hit ? hit->mapFrom(about.data(), at) : at);
    // The event loop runs once so the close is handled. Deferred deletes are then delivered, so
    // the QPointer is cleared only if the box was really freed.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(about) << "closing frees the box and clears the reference";
  }
}

TEST(HelpCommands, HelpOpensItsFileOrSaysItIsMissingAndWebOpensTheSite) {
  QTemporaryDir dir;
  const QString help = dir.filePath("Help/Index.htm");
  FakeUiServices ui;
  // While the help file is missing, nothing is opened and one message quotes its path.
  TW_ShowHelpContents(ui, help);
  EXPECT_TRUE(ui.opened.isEmpty());
  EXPECT_EQ(ui.messages, QStringList{"The help file \"" + help + "\" is missing."});
  // Once the file exists, the same call opens it.
  QDir().mkpath(dir.filePath("Help"));
  testfiles::Write(help, "<html></html>");
  TW_ShowHelpContents(ui, help);
  EXPECT_EQ(ui.opened, QStringList{help});
  TW_GoToWebSite(ui);
  EXPECT_EQ(ui.opened.last(), kTW_WebSiteAddress);
  EXPECT_TRUE(kTW_WebSiteAddress.startsWith("https://"));
}

}  // namespace
