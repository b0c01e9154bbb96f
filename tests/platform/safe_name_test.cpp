/*
 * Tests the path helpers that turn untrusted names into file paths. SafeNameComponent must make
 * any name one usable path component. LexicalCleanPath folds dots and slashes by text alone.
 * IsInsideFolder decides whether a target lies below a root, and CheckDestination refuses unusable
 * destinations with a message. The component test also joins each result under "/dest" and
 * requires IsInsideFolder to accept it, which ties the first and third helpers together.
 */
#include "platform/safe_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

namespace {

// One table row: the name given and the exact string expected back.
struct NameCase {
  QString input;
  QString expected;
};

// Builds a string around a character a plain literal cannot carry well, such as NUL or the lone
// surrogate 0xD800; withChar("a", 0, "b") gives the three characters a, NUL, b.
QString withChar(const char* before, char16_t c, const char* after) {
  return QString::fromUtf8(before) + QChar(c) + QString::fromUtf8(after);
}

TEST(SafeNameComponent, HostileNamesBecomeOneHarmlessComponent) {
  const NameCase cases[] = {
      {"", "_"},
      {".", "_"},
      {"..", "__"},
      {"/", "_"},
      {"../x", ".._x"},
      {"a/../../b", "a_.._.._b"},
      {"/etc/passwd", "_etc_passwd"},
      {withChar("a", 0, "b"), "a_b"},
      {withChar("tab", u'\t', "x"), "tab_x"},
      {withChar("nl", u'\n', ""), "nl_"},
      {withChar("del", 0x7F, ""), "del_"},
      {withChar("c1", 0x85, ""), "c1_"},
      {withChar("lone", 0xD800, "x"), "lone_x"},
      {"...", "..."},           // not a special name: kept
      {" . ", " . "},           // blanks make it an ordinary name
      {"Holiday 2009", "Holiday 2009"},
      {"a\\b*c?d", "a\\b*c?d"}, // legal on Linux: kept as typed
      {QString::fromUtf8("Müller 😀"), QString::fromUtf8("Müller 😀")},  // valid pairs kept
  };
  // Besides the exact expected value, every output is checked against rules that hold for all
  // cases, so a new row with a wrong expectation still fails if it breaks them.
  for (const NameCase& c : cases) {
    const QString out = tw::SafeNameComponent(c.input);
    EXPECT_EQ(out, c.expected) << c.input.toStdString();
    EXPECT_FALSE(out.isEmpty());
    EXPECT_FALSE(out.contains(u'/'));
    EXPECT_FALSE(out.contains(QChar(0)));
    EXPECT_NE(out, QLatin1String("."));
    EXPECT_NE(out, QLatin1String(".."));
    // Joined under a folder, a safe component always stays inside it.
    EXPECT_TRUE(tw::IsInsideFolder("/dest", "/dest/" + out)) << c.input.toStdString();
  }
}

TEST(LexicalCleanPath, FoldsDotsAndSlashes) {
  const NameCase cases[] = {
      {"/", "/"},          {"//a//b/", "/a/b"}, {"/a/./b", "/a/b"},  {"/a/../b", "/b"},
      {"/../x", "/x"},     {"/a/b/../..", "/"}, {"a/../../b", "../b"}, {"./a", "a"},
      {"a/..", "."},       {"", ""},
  };
  // "/../x" gives "/x" because ".." at the root stays at the root, while "a/../../b" keeps its
  // leading ".."; a relative path that folds away gives ".", and the empty string stays empty.
  for (const NameCase& c : cases) EXPECT_EQ(tw::LexicalCleanPath(c.input), c.expected) << c.input.toStdString();
}

// A root, a target, and whether the target should count as inside it.
struct InsideCase {
  QString root;
  QString target;
  bool inside;
};

TEST(IsInsideFolder, OnlyTargetsStrictlyBelowAnAbsoluteRoot) {
  const InsideCase cases[] = {
      {"/dest", "/dest/a.jpg", true},
      {"/dest/", "/dest/2009/a.jpg", true},
      {"/dest", "/dest/./x/../a.jpg", true},
      {"/dest", "/dest", false},                 // the root itself
      {"/dest", "/dest/", false},
      {"/dest", "/dest/x/..", false},
      {"/dest", "/dest/../etc/passwd", false},
      {"/dest", "/dest/a/../../b", false},
      {"/dest", "/destination/a.jpg", false},    // a prefix of the name is not a parent
      {"/dest", "/etc/passwd", false},
      {"/dest", "a.jpg", false},                 // relative target
      {"/dest", "", false},
      {"", "/dest/a.jpg", false},                // empty root
      {"dest", "dest/a.jpg", false},             // relative root
      {".", "./a.jpg", false},
      {"/dest", withChar("/dest/a", 0, "/../../x"), false},  // NUL would cut the name short
      {"/", "/a", true},
      {"/", "/", false},
      {"/", "/..", false},
  };
  // The root itself, and anything that folds back to it such as "/dest/x/..", counts as outside;
  // only paths strictly below it count as inside.
  for (const InsideCase& c : cases) {
    EXPECT_EQ(tw::IsInsideFolder(c.root, c.target), c.inside)
        << c.root.toStdString() << " | " << c.target.toStdString();
  }
}

TEST(CheckDestination, RefusesEmptyOrRelativeWithAMessage) {
  // Blank, relative and NUL-holding destinations must each give false and a non-empty message.
  for (const QString& bad : {QString(), QString("   "), QString("MyPhotos"), QString("./x"),
                             withChar("/a", 0, "b")}) {
    QString message;
    EXPECT_FALSE(tw::CheckDestination(bad, &message)) << bad.toStdString();
    EXPECT_FALSE(message.isEmpty());
  }
  EXPECT_FALSE(tw::CheckDestination("relative", nullptr));  // no message wanted: no crash
  QString message;
  // A trailing slash on an absolute path is accepted, and success leaves the message empty.
  EXPECT_TRUE(tw::CheckDestination("/home/user/MyPhotos/", &message));
  EXPECT_TRUE(message.isEmpty());
}

}  // namespace
