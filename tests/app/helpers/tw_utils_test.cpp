/*
 * Tests the text, path and shell helpers in tw_utils: trimming, splitting and sanitizing names,
 * the trailing separator and DCIM lookup on a temporary tree, GetTruePath on real folders, and the
 * URLs handed to the desktop. The GetTruePath fixture makes its canonical temporary base the
 * working folder in SetUp and restores the old one in TearDown, so relative inputs resolve against
 * that base. The shell test registers a catcher as the URL handler for three schemes and removes
 * it afterwards, so nothing reaches a real desktop.
 */
#include "app/helpers/tw_utils.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The count first, so that one empty part and no part at all differ.
QString joined(const QStringList& list) { return QString::number(list.size()) + ":" + list.join(u'|'); }

// TrimLeadingChar strips every leading occurrence and no trailing one: "..jpg" gives "jpg", and
// "..." gives empty.
TEST(TwUtilsText, TrimSplitSanitize) {
  EXPECT_EQ(TrimLeadingChar("..jpg", u'.'), "jpg");
  EXPECT_EQ(TrimLeadingChar("...", u'.'), "");
  EXPECT_EQ(TrimLeadingChar("jpg.", u'.'), "jpg.");
  EXPECT_EQ(TrimLeadingChar("", u'.'), "");

  struct SplitCase {
    const char* text;
    const char* parts;
  } const splits[] = {
      {"a;;b;", "3:a||b"}, {"", "0:"}, {"a", "1:a"}, {";", "1:"}, {";a", "2:|a"}, {"a;b", "2:a|b"},
  };
  // An empty part after the last separator is dropped while empty parts before it stay: "a;;b;"
  // gives 3 parts, ";" gives one empty part and "" gives none.
  for (const auto& c : splits) {
    // The list starts with a stale entry, so the expected counts prove that SplitText clears it
    // first.
    QStringList list{"stale"};
    SplitText(c.text, u';', list);
    EXPECT_EQ(joined(list), c.parts) << c.text;
  }

  QString text = "a;b;c";
  QString part;
  // The part and its separator are taken off the front; text without a separator is taken whole
  // and left empty.
  TakeFirstPart(text, u';', part);
  EXPECT_EQ(part, "a");
  EXPECT_EQ(text, "b;c");
  text = "abc";
  TakeFirstPart(text, u';', part);
  EXPECT_EQ(part, "abc");
  EXPECT_EQ(text, "");

  // Each forbidden character becomes exactly one "$", so the name keeps its length.
  EXPECT_EQ(SanitizeFileName("a/b:c"), "a$b$c");
  EXPECT_EQ(SanitizeFileName("\\/:*?\"<>|"), "$$$$$$$$$");
  EXPECT_EQ(SanitizeFileName(QString("x") + QChar(0) + "y"), "x$y");
  EXPECT_EQ(SanitizeFileName("Caf\u00e9 [1] #2.jpg"), "Caf\u00e9 [1] #2.jpg");
  // Control characters are no part of a name either: C0, DEL and C1, one for one.
  EXPECT_EQ(SanitizeFileName(QString::fromUtf16(u"a\tb\vc\x1b" u"d\x7f" u"e\x9f" u"f\xa0" u"g")),
            QString::fromUtf16(u"a$b$c$d$e$f\xa0" u"g"));
  // In a name pattern "?", ":" and "*" survive, while "/" and the control character are replaced.
  EXPECT_EQ(SanitizeNamePattern(QString::fromUtf16(u"YYYY?MM/DD:\x1b" u"*")), "YYYY?MM$DD:$*");
}

TEST(TwUtilsPath, TrailingSeparatorAndDcim) {
  // An empty path gets no separator, and "/" gets no second one.
  EXPECT_EQ(EnsureTrailingBackslash(""), "");
  EXPECT_EQ(EnsureTrailingBackslash("/"), "/");
  EXPECT_EQ(EnsureTrailingBackslash("/media/card"), "/media/card/");
  EXPECT_EQ(DcimPath("/media/card"), "/media/card/DCIM");
  EXPECT_EQ(DcimPath("/media/card/"), "/media/card/DCIM");

  QTemporaryDir tmp;
  const QString d = tmp.path();
  ASSERT_TRUE(QDir().mkpath(d + "/upper/DCIM"));
  ASSERT_TRUE(QDir().mkpath(d + "/upper/dcim"));  // exact name wins on a case-sensitive disk
  ASSERT_TRUE(QDir().mkpath(d + "/lower/dcim"));
  ASSERT_TRUE(QDir().mkpath(d + "/neither/DCIMX"));
  ASSERT_TRUE(QDir().mkpath(d + "/file"));
  QFile dcimFile(d + "/file/DCIM");  // a file named DCIM is not the folder
  ASSERT_TRUE(dcimFile.open(QIODevice::WriteOnly));
  // The exact "DCIM" wins over "dcim"; a lone "dcim" is found, while "DCIMX", a file named DCIM, a
  // missing folder and an empty path all give "".
  EXPECT_EQ(FindDcim(d + "/upper"), d + "/upper/DCIM");
  EXPECT_EQ(FindDcim(d + "/lower/"), d + "/lower/dcim");
  EXPECT_EQ(FindDcim(d + "/neither"), "");
  EXPECT_EQ(FindDcim(d + "/file"), "");
  EXPECT_EQ(FindDcim(d + "/missing"), "");
  EXPECT_EQ(FindDcim(""), "");
}

class GetTruePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // Canonical, so the expected strings match results that have symbolic links in the temporary
    // path resolved.
    base_ = QFileInfo(tmp_.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(base_ + "/Photos/2009"));
    ASSERT_TRUE(QDir().mkpath(base_ + "/star*/x"));
    QFile f(base_ + "/Photos/a.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    saved_ = QDir::currentPath();
    // Relative inputs such as "Photos/2009" are resolved against this folder.
    ASSERT_TRUE(QDir::setCurrent(base_));
  }
  void TearDown() override { QDir::setCurrent(saved_); }

  // Returns the PathError's message after checking that what() carries the same text; "no
  // exception" marks a call that did not throw.
  static QString messageOf(const QString& path) {
    try {
      GetTruePath(path);
    } catch (const tw::PathError& e) {
      EXPECT_EQ(QString::fromStdString(e.what()), e.message());
      return e.message();
    }
    return "no exception";
  }

  QTemporaryDir tmp_;
  QString base_, saved_;
};

TEST_F(GetTruePathTest, ExistingPathsComeBackFullWithSeparator) {
  struct Case {
    QString in, out;
  } const cases[] = {
      {base_ + "/Photos", base_ + "/Photos/"},
      {base_ + "/Photos/", base_ + "/Photos/"},
      {base_ + "//Photos/./2009/", base_ + "/Photos/2009/"},
      {base_ + "/Photos/2009/../a.jpg", base_ + "/Photos/a.jpg/"},  // a file, lexical ".."
      {"Photos/2009", base_ + "/Photos/2009/"},                      // relative
      {"./Photos", base_ + "/Photos/"},
      {base_ + "/star*", base_ + "/star*/"},                         // no wildcard meaning
      {"/", "/"},
      {"", ""},
  };
  // Every existing path, a file too, comes back absolute with one trailing "/"; ".." is applied to
  // the text, so "2009/../a.jpg" gives a.jpg, and "" stays "".
  for (const auto& c : cases) EXPECT_EQ(GetTruePath(c.in), c.out) << c.in.toStdString();
}

TEST_F(GetTruePathTest, MissingPathNamesTheWholeExpandedPath) {
  // The message drops the trailing separator and names the whole expanded path, not only its first
  // missing part.
  EXPECT_EQ(messageOf(base_ + "/Missing/"), "Path " + base_ + "/Missing does not exist!");
  EXPECT_EQ(messageOf(base_ + "/Missing/2009/x"), "Path " + base_ + "/Missing/2009/x does not exist!");
  EXPECT_EQ(messageOf("Photos/2010"), "Path " + base_ + "/Photos/2010 does not exist!");
  // On a case-sensitive file system another spelling is another (missing) name.
  EXPECT_EQ(messageOf(base_ + "/photos"), "Path " + base_ + "/photos does not exist!");
  // "?" is taken literally, so "star?" does not match the folder "star*".
  EXPECT_EQ(messageOf(base_ + "/star?"), "Path " + base_ + "/star? does not exist!");
}

}  // namespace

// Catches what the shell routines hand to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // QDesktopServices calls the handler's slot by the name given to setUrlHandler, so "open" must
  // be a slot with this signature.
  void open(const QUrl& url) { urls.append(url); }
};

namespace {

// Six calls must give five URLs, because the empty path hands nothing on; local paths containing
// "#", "?", "%" and a blank come back unchanged from toLocalFile.
TEST(ShellRoutines, PassFileUrlsAndAddresses) {
  UrlCatcher catcher;
  for (const char* scheme : {"file", "https", "mailto"}) {
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  }
  ShellOpen("/photos/a#1?.jpg");
  ShellOpen("https://example.org/help?x=1#top");
  ShellOpen("mailto:someone@example.org");
  ShellExplore("/photos/2009 #1");
  ShellOpenFile("/photos/100%.jpg");
  ShellOpen("");
  // Unset before the checks, so no handler points at the catcher once it is destroyed.
  for (const char* scheme : {"file", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);

  ASSERT_EQ(catcher.urls.size(), 5);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), "/photos/a#1?.jpg");
  EXPECT_EQ(catcher.urls[1], QUrl("https://example.org/help?x=1#top"));
  EXPECT_EQ(catcher.urls[2].scheme(), "mailto");
  EXPECT_EQ(catcher.urls[3].toLocalFile(), "/photos/2009 #1");
  EXPECT_EQ(catcher.urls[4].toLocalFile(), "/photos/100%.jpg");
}

}  // namespace

#include "tw_utils_test.moc"
