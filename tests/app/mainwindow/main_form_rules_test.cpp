// The main window's arithmetic and start-up decisions.
#include "app/mainwindow/main_form_rules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QTemporaryDir>

namespace {

TEST(MainFormRules, StartHeightIsNinetyPercentOfTheScreenBetween580And800) {
  const std::pair<int, int> cases[] = {
      {768, 691}, {600, 580}, {1200, 800}, {1005, 800},
      {665, 598},  // 598.5 rounds to the even 598
      {675, 608},  // 607.5 rounds to the even 608
      {0, 580}, {888, 799},
  };
  for (auto [screen, height] : cases)
    EXPECT_EQ(TW_MainFormStartHeight(screen), height) << "screen height " << screen;
}

TEST(MainFormRules, SavedBoundsAreRestoredOnlyOnAScreenTheyFitAndStayVisible) {
  const QRect available(0, 0, 1280, 1000);
  auto layout = [](int L, int T, int W, int H, int SW, int SH) {
    TTW_FormLayout l;
    l.L = L, l.T = T, l.W = W, l.H = H, l.SW = SW, l.SH = SH;
    return l;
  };
  struct Case {
    TTW_FormLayout saved;
    QSize screen;
    std::optional<QRect> expected;
    const char* why;
  };
  const Case cases[] = {
      {layout(10, 20, 900, 700, 1280, 1024), {1280, 1024}, QRect(10, 20, 900, 700), "same screen"},
      {layout(10, 20, 900, 700, 1600, 1200), {1280, 1024}, std::nullopt, "saved on a wider screen"},
      {layout(10, 20, 900, 1100, 1280, 1100), {1280, 1024}, std::nullopt, "taller than the screen"},
      {layout(10, 20, 900, 700, 0, 1024), {1280, 1024}, std::nullopt, "never saved"},
      {layout(10, 20, 900, 700, 1280, -1), {1280, 1024}, std::nullopt, "no screen height"},
      // A position far off the screen puts the window in the middle instead of out of reach.
      {layout(90000, -5000, 900, 700, 1280, 1024), {1280, 1024}, QRect(190, 150, 900, 700),
       "off the screen"},
      // A window that would show only a sliver is brought back too.
      {layout(1250, 10, 900, 700, 1280, 1024), {1280, 1024}, QRect(190, 150, 900, 700), "a sliver"},
      {layout(0, 0, -50, 0, 1280, 1024), {1280, 1024}, QRect(0, 0, 200, 150), "absurd size"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TW_RestoredMainFormBounds(c.saved, c.screen, available), c.expected) << c.why;
}

TEST(MainFormRules, StartSourceFromTheCommandLineOrTheStoredSource) {
  QTemporaryDir dir;
  const QString root = dir.path();
  ASSERT_TRUE(QDir().mkpath(root + "/card/DCIM/100CANON"));
  ASSERT_TRUE(QDir().mkpath(root + "/plain/sub"));
  ASSERT_TRUE(QDir().mkpath(root + "/stored"));
  QFile file(root + "/plain/photo.jpg");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString stored = root + "/stored/";
  auto fixed = [](const QString&) { return false; };
  auto removable = [](const QString&) { return true; };

  struct Case {
    QStringList args;
    bool removableSource;
    QString source;
    bool autoBrowse;
  };
  const Case cases[] = {
      {{root + "/card/"}, false, root + "/card/DCIM/", true},      // a card: its camera folder
      {{root + "/card"}, false, root + "/card/DCIM/", true},       // without the trailing "/"
      {{root + "/plain"}, false, root + "/plain/", true},          // a folder is used whole
      {{root + "/plain/photo.jpg"}, false, root + "/plain/", true},  // a file: its folder
      {{root + "/missing/x.jpg"}, false, stored, false},           // ignored, no message
      // Names nothing under an existing folder: ignored, never a browse of that folder.
      {{root + "/plain/Pictrues"}, false, stored, false},
      {{root + "/plain/typo.jpg"}, true, stored, false},
      {{root + "/plain/sub/"}, false, root + "/plain/sub/", true},
      {{}, false, stored, false},                                  // a fixed disk: no auto-browse
      {{}, true, stored, true},                                    // removable: auto-browse
  };
  for (const Case& c : cases) {
    const TW_StartSource start =
        TW_ResolveStartSource(stored, c.args, c.removableSource ? std::function(removable)
                                                                : std::function(fixed));
    EXPECT_EQ(start.SrcPath, c.source) << c.args.join(' ').toStdString();
    EXPECT_EQ(start.AutoBrowse, c.autoBrowse) << c.args.join(' ').toStdString();
  }
  // A handed-over argument that names nothing says why.
  // The message names the whole argument, not the folder it would have fallen back on.
  struct Told {
    QString argument, message;
  };
  const Told told[] = {
      {root + "/missing/x.jpg", "Path " + root + "/missing/x.jpg does not exist!"},
      {root + "/plain/typo/", "Path " + root + "/plain/typo does not exist!"},
      {root + "/plain/./sub/../typo", "Path " + root + "/plain/typo does not exist!"},
  };
  for (const Told& t : told) {
    QString error;
    EXPECT_TRUE(TW_SourceFolderOfArgument(t.argument, &error).isEmpty()) << t.argument.toStdString();
    EXPECT_EQ(error, t.message);
  }
  // A removable stored source with a camera folder starts in it.
  const TW_StartSource card = TW_ResolveStartSource(root + "/card/", {}, removable);
  EXPECT_EQ(card.SrcPath, root + "/card/DCIM/");
}

TEST(MainFormRules, CompactPathDropsMiddleFoldersFirst) {
  const QFontMetrics metrics{QFont()};
  const QString path = "/home/ann/Pictures/Holidays/2026/Summer/Coast/";
  EXPECT_EQ(TW_CompactPath(path, metrics, 10000), path);
  const QString shortened = TW_CompactPath(path, metrics, metrics.horizontalAdvance(path) - 10);
  EXPECT_TRUE(shortened.startsWith("/home/\u2026/")) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith("/Coast/")) << shortened.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(shortened), metrics.horizontalAdvance(path) - 10);
  // Nothing but the ellipsis fits: the text still fits the width.
  const QString tiny = TW_CompactPath(path, metrics, 30);
  EXPECT_LE(metrics.horizontalAdvance(tiny), 30);
}

}  // namespace
