// The paths a message names, found so that its box can show each whole on a line of its own.
#include "thumbs/core/message_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// Failures show texts, not UTF-16 byte dumps.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The parts as "text" for ordinary text and "[path]" for a path.
QStringList Shown(const QList<TW_MessagePart>& Parts) {
  QStringList out;
  for (const TW_MessagePart& p : Parts) out << (p.IsPath ? "[" + p.Text + "]" : p.Text);
  return out;
}

TEST(MessagePaths, EachPathIsAPartWithThePunctuationAfterIt) {
  QTemporaryDir dir;
  const QString root = dir.path();
  ASSERT_TRUE(QDir().mkpath(root + "/My Pictures/Coast 2026"));
  const QString spaced = root + "/My Pictures/Coast 2026";
  struct Case {
    QString text;
    QStringList parts;
  };
  const Case cases[] = {
      {"Reset?", {"Reset?"}},
      {"Path /home/ann/Pictrues does not exist!",
       {"Path", "[/home/ann/Pictrues]", "does not exist!"}},
      {"Tarnwick is already running but does not answer, so it did not open \"/home/ann/card2\". "
       "Close it and start Tarnwick again.",
       {"Tarnwick is already running but does not answer, so it did not open",
        "[\"/home/ann/card2\".]", "Close it and start Tarnwick again."}},
      {"The file /a/b.ini is not a regular file.",
       {"The file", "[/a/b.ini]", "is not a regular file."}},
      {"Cannot read the file /a/b.ini: Input/output error",
       {"Cannot read the file", "[/a/b.ini:]", "Input/output error"}},
      // Two quoted paths, blanks in them, in a file job's summary.
      {"1 of 3 files could not be processed as asked.\n"
       "Cannot copy \"/a/x y.jpg\" to \"/b/x y.jpg\": No space left on device",
       {"1 of 3 files could not be processed as asked.\nCannot copy", "[\"/a/x y.jpg\"]", "to",
        "[\"/b/x y.jpg\":]", "No space left on device"}},
      // A list of paths, one a line: each stays a line, without empty lines between.
      {"2 pictures cannot be opened:\n/a/1.jpg\n/a/2.jpg\n... and 3 more.",
       {"2 pictures cannot be opened:", "[/a/1.jpg]", "[/a/2.jpg]", "... and 3 more."}},
      // Blanks are part of a path that goes on into a further folder, or as far as it names
      // something.
      {"Path /home/ann/Holidays 2026/Coast does not exist!",
       {"Path", "[/home/ann/Holidays 2026/Coast]", "does not exist!"}},
      {"Path " + spaced + " does not exist!", {"Path", "[" + spaced + "]", "does not exist!"}},
      {"Saved in " + spaced + ".", {"Saved in", "[" + spaced + ".]"}},
      {"(" + root + "/x.jpg)", {"(", "[" + root + "/x.jpg)]"}},
      // A second path in a sentence is a path of its own, after "(", a colon or a quote, and
      // after a first one that goes on over blanks; as the settings store names its file and,
      // as the reason, a side file or the file again.
      {"The settings file /home/ann/.config/tarnwick/registry.sqlite cannot be used "
       "(/home/ann/.config/tarnwick/registry.sqlite-shm is not a regular file). Tarnwick starts.",
       {"The settings file", "[/home/ann/.config/tarnwick/registry.sqlite]", "cannot be used (",
        "[/home/ann/.config/tarnwick/registry.sqlite-shm]", "is not a regular file). Tarnwick starts."}},
      {"The settings file /c/registry.sqlite cannot be used: /c/registry.sqlite-shm is not a "
       "regular file.\nTarnwick starts.",
       {"The settings file", "[/c/registry.sqlite]", "cannot be used:", "[/c/registry.sqlite-shm]",
        "is not a regular file.\nTarnwick starts."}},
      {"The settings file /c/registry.sqlite cannot be used: /c/registry.sqlite: Permission "
       "denied.\nTarnwick starts.",
       {"The settings file", "[/c/registry.sqlite]", "cannot be used:", "[/c/registry.sqlite:]",
        "Permission denied.\nTarnwick starts."}},
      {"Cannot copy /a/x.jpg to \"/b/x y.jpg\".",
       {"Cannot copy", "[/a/x.jpg]", "to", "[\"/b/x y.jpg\".]"}},
      {"Path /a/Holidays 2026/Coast holds /a/Holidays 2026/Coast/x",
       {"Path", "[/a/Holidays 2026/Coast]", "holds", "[/a/Holidays 2026/Coast/x]"}},
      // Slashes inside words are no paths.
      {"Input/output error and 1/2 done", {"Input/output error and 1/2 done"}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shown(TW_SplitMessagePaths(c.text)), c.parts) << c.text.toStdString();
}

}  // namespace
