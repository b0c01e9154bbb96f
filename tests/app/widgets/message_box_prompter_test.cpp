// The program's prompter with real message boxes, offscreen: a question asked with OK and Cancel
// shows exactly those two buttons and reports the one pressed; a path in a message is laid out
// whole on a line of its own (on lines of its own that fit the box when it is wider), also every
// path of the settings store's messages about files it cannot use; Ctrl+C copies the message.
#include "app/widgets/message_box_prompter.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "common/shown_message_box.h"
#include "platform/registry_store.h"

namespace {

using Answer = TW_UserPrompter::Answer;

TEST(MessageBoxPrompter, AnOkCancelQuestionShowsOkAndCancel) {
  MessageBoxPrompter prompter;
  const std::pair<QMessageBox::StandardButton, Answer> presses[] = {
      {QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
  for (auto [press, expected] : presses) {
    QMessageBox::StandardButtons shown = QMessageBox::NoButton;
    QString text;
    QTimer::singleShot(0, [&, press = press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->standardButtons();
      text = box->text();
      if (QAbstractButton* button = box->button(press))
        button->click();
      else
        box->done(QMessageBox::Cancel);  // ends the box; the buttons' check fails
    });
    EXPECT_EQ(prompter.OkCancelQuestion(QStringLiteral("Reset?")), expected);
    EXPECT_EQ(shown, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(text, "Reset?");
  }
}

// The lines the label shows: its own document (with the wrapping the box left on it) laid out
// at the label's width, as the label paints it.
QStringList ShownLabelLines(const QLabel& Label) {
  auto* doc = Label.findChild<QTextDocument*>();
  if (!doc) return LabelLines(Label);  // plain text, no document made yet
  doc->setTextWidth(Label.contentsRect().width());
  doc->documentLayout();  // lays it out
  QStringList lines;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
    }
  }
  return lines;
}

// A message shown by the program's prompter in a real box, read once shown: the label's lines
// and their widths in its font, the label's width, and what Ctrl+C sent to the box put on the
// clipboard.
struct ShownAndCopied {
  QStringList Lines;
  QList<int> LineWidths;
  int LabelWidth = 0;
  QFont LabelFont;
  QString Copied;
};

ShownAndCopied ShowAndCopy(const QString& Message, QWidget* Parent = nullptr) {
  ShownAndCopied read;
  QGuiApplication::clipboard()->setText(QStringLiteral("(nothing copied)"));
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label) {
      read.Lines = ShownLabelLines(*label);
      const QFontMetrics metrics(label->font());
      for (const QString& line : read.Lines) read.LineWidths << metrics.horizontalAdvance(line);
      read.LabelWidth = label->contentsRect().width();
      read.LabelFont = label->font();
    }
    // A shortcut of the box's window works once the box is the active window.
    if (QTest::qWaitForWindowActive(box)) {
      QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
      read.Copied = QGuiApplication::clipboard()->text();
    }
    box->done(QMessageBox::Ok);
  });
  MessageBoxPrompter(Parent).Message(TW_UserPrompter::Kind::Error, Message);
  return read;
}

// A path stands on lines of its own: on one when it fits the label (Broken false), else broken
// after its "/"s, or inside a name longer than a line, into lines that each fit the label. The
// rest of the text wraps at its blanks, never inside a word. Ctrl+C copies the message as given.
TEST(MessageBoxPrompter, APathInAMessageIsShownOnLinesOfItsOwnThatFitTheBoxAndCopiedWhole) {
  const QString path =
      "/home/someone-with-a-long-name/Pictures/Holidays 2026/Summer on the coast/card2";
  const QString quotedMessage =
      "Tarnwick is already running but does not answer, so it did not open \"" + path +
      "\". Close it and start Tarnwick again.";
  // 300 characters in folders of 25, and a name of 200 characters: either is wider than the
  // widest label a box has (1000 px less its icon and margins).
  QString deep = "/home/ann";
  for (int i = 0; deep.size() < 300; ++i)
    deep += QStringLiteral("/family-archive-folder-%1").arg(i, 2, 10, QChar(u'0'));
  deep = deep.left(291) + "/x.sqlite";
  const QString longName = "/home/ann/Pictures/" + QString(200, u'n');
  struct Case {
    QString message;
    QStringList paths;    // as the message writes them, with the punctuation after them
    bool broken = false;  // whether they are wider than the label
  };
  const Case cases[] = {
      {quotedMessage, {"\"" + path + "\"."}},
      {"Path " + path + "/x does not exist!", {path + "/x"}},
      {"Cannot copy \"" + path + "/IMG_0001.JPG\" to \"" + path + "/b/IMG_0001.JPG\": No space",
       {"\"" + path + "/IMG_0001.JPG\"", "\"" + path + "/b/IMG_0001.JPG\":"}},
      // The text after it is longer than a line: it wraps at its blanks.
      {"The settings file " + deep + " cannot be used: it is not a regular file. Tarnwick starts "
       "with its default settings, and changes to them will not be saved. Move the file out of "
       "the way and start Tarnwick again to have them saved.",
       {deep}, true},
      {"Path " + longName + " does not exist!", {longName}, true},
      {"Cannot copy \"" + deep + "\" to \"" + longName + "\": No space left on device",
       {"\"" + deep + "\"", "\"" + longName + "\":"}, true},
      // Three lines, all copied.
      {"Copying stopped after 3 of 5 files.\nThe disk is full.\nFree some space and try again.",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    const ShownAndCopied shown = ShowAndCopy(c.message);
    const std::string lines = "shown as:\n" + shown.Lines.join('\n').toStdString();
    ASSERT_EQ(shown.Lines.size(), shown.LineWidths.size());
    EXPECT_GT(shown.LabelWidth, 0);
    for (qsizetype i = 0; i < shown.Lines.size(); ++i)
      EXPECT_LE(shown.LineWidths[i], shown.LabelWidth) << shown.Lines[i].toStdString() << "\n" << lines;
    // Each path's lines: consecutive, after the lines of the path before it, nothing else on
    // them, joined the path.
    QList<bool> ofPath(shown.Lines.size(), false);
    qsizetype next = 0;
    for (const QString& p : c.paths) {
      qsizetype first = -1, count = 0;
      for (qsizetype i = next; i < shown.Lines.size() && first < 0; ++i) {
        QString joined;
        for (qsizetype j = i; j < shown.Lines.size() && p.startsWith(joined + shown.Lines[j]); ++j) {
          joined += shown.Lines[j];
          if (joined == p) {
            first = i;
            count = j - i + 1;
            break;
          }
        }
      }
      EXPECT_GE(first, 0) << p.toStdString() << " stands on no lines of its own\n" << lines;
      if (first < 0) continue;
      if (c.broken)
        EXPECT_GT(count, 1) << p.toStdString() << "\n" << lines;
      else
        EXPECT_EQ(count, 1) << p.toStdString() << "\n" << lines;
      for (qsizetype i = first; i < first + count; ++i) ofPath[i] = true;
      next = first + count;
    }
    // Every other line holds whole words of the message.
    QString rest = c.message;
    for (const QString& p : c.paths) rest.replace(p, " ");
    const QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < shown.Lines.size(); ++i) {
      if (ofPath[i]) continue;
      for (const QString& word : shown.Lines[i].split(u' ', Qt::SkipEmptyParts))
        EXPECT_TRUE(words.contains(word))
            << "\"" << word.toStdString() << "\" is no word of the message\n" << lines;
    }
    // Nothing of the message is lost on the way.
    QString all = shown.Lines.join(' ');
    EXPECT_EQ(all.remove(' '), QString(c.message).remove(' ').remove('\n'));
    EXPECT_EQ(shown.Copied.toStdString(), c.message.toStdString()) << "copied by Ctrl+C";
  }
}

// A style sheet that gives the box's label a larger font than the box's own (the application's,
// or its parent window's, which the box inherits): a path wider than the label is broken into
// lines that fit the label in the font it shows them in.
TEST(MessageBoxPrompter, APathBrokenToFitALabelWhoseStyleSheetFontIsLargerFitsInThatFont) {
  QString deep = "/home/ann";
  for (int i = 0; deep.size() < 300; ++i)
    deep += QStringLiteral("/family-archive-folder-%1").arg(i, 2, 10, QChar(u'0'));
  deep = deep.left(291) + "/x.sqlite";
  const QString message = "The settings file " + deep + " cannot be used.";
  struct Case {
    const char* where;
    QString appSheet, parentSheet;
  };
  const QString larger = QStringLiteral("QLabel { font-size: 28px; }");
  const QString otherFamily =
      QStringLiteral("QMessageBox QLabel { font-family: 'DejaVu Serif'; font-size: 30px; font-weight: bold; }");
  const Case cases[] = {{"the application's", larger, {}},
                        {"the application's, another family", otherFamily, {}},
                        {"the parent window's", {}, larger}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    struct RestoreSheet {
      ~RestoreSheet() { qApp->setStyleSheet(QString()); }
    } restore;
    qApp->setStyleSheet(c.appSheet);
    QWidget parent;
    parent.setStyleSheet(c.parentSheet);
    parent.resize(800, 600);
    const ShownAndCopied shown = ShowAndCopy(message, &parent);
    const std::string lines = "shown as:\n" + shown.Lines.join('\n').toStdString();
    EXPECT_GE(shown.LabelFont.pixelSize(), 28) << "the style sheet's font is the label's";
    EXPECT_GT(shown.LabelFont.pixelSize(), QFontInfo(parent.font()).pixelSize());
    EXPECT_GT(shown.LabelWidth, 0);
    ASSERT_EQ(shown.Lines.size(), shown.LineWidths.size());
    for (qsizetype i = 0; i < shown.Lines.size(); ++i)
      EXPECT_LE(shown.LineWidths[i], shown.LabelWidth) << shown.Lines[i].toStdString() << "\n" << lines;
    // The path on lines of their own, joined the path.
    const qsizetype first = shown.Lines.indexOf(QStringLiteral("The settings file")) + 1;
    ASSERT_GT(first, 0) << lines;
    QString joined;
    for (qsizetype i = first; i < shown.Lines.size() && joined.size() < deep.size(); ++i)
      joined += shown.Lines[i];
    EXPECT_EQ(joined.toStdString(), deep.toStdString()) << lines;
    EXPECT_EQ(shown.Copied.toStdString(), message.toStdString()) << "copied by Ctrl+C";
  }
}

// While it lives, this thread reaches files as the user nobody when it runs as root, for whom a
// file's mode stops nothing: a file of mode 000 is then refused as it is for any user. Holds()
// says whether files are now reached as a user without that privilege.
class AsAnUnprivilegedUser {
 public:
  AsAnUnprivilegedUser() {
    if (::geteuid() != 0) return;
    ::setfsuid(kNobody);
    changed_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kNobody;
  }
  ~AsAnUnprivilegedUser() {
    if (changed_) ::setfsuid(0);
  }
  bool Holds() const { return ::geteuid() != 0 || changed_; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool changed_ = false;
};

// Makes Folder and the folders above it up to Root, each open to every user for passing
// through, as a user's own folders are.
void MakeFoldersOpenToAll(const QString& Root, const QString& Folder) {
  ASSERT_TRUE(QDir().mkpath(Folder));
  for (QString at = Folder; at.size() >= Root.size(); at = QFileInfo(at).path())
    ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0755), 0) << at.toStdString();
}

void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(Bytes), Bytes.size());
}

// What a settings store is found to be, by what Make leaves at Store in its Folder (made first,
// unless MakeFolder is false), and the path its reason names after the store's file (none: empty).
struct UnusableStore {
  const char* What;
  std::function<void(const QString& Folder, const QString& Store)> Make;
  std::function<QString(const QString& Folder, const QString& Store)> ReasonPath;
  bool MakeFolder = true;
  bool OpenedAsUnprivilegedUser = false;  // by a user whom a file's mode stops
};

// Opens a real settings store on what Store.Make leaves in a folder of long names (paths of about
// a hundred characters, as deep as a user's may be) and shows its message through the program's
// prompter as the program wires it: every path the message names (the store's file and, in the
// reason, the file again, a side file or its folder) must start a line of its own and fit the
// box, so none is cut.
void ExpectEveryPathShownWhole(const UnusableStore& Store) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString parent = dir.path() + "/Andersson family photographs/settings kept by Tarnwick";
  const QString folder = parent + "/tarnwick";
  const QString path = folder + "/registry.sqlite";
  ASSERT_NO_FATAL_FAILURE(MakeFoldersOpenToAll(dir.path(), Store.MakeFolder ? folder : parent));
  ASSERT_NO_FATAL_FAILURE(Store.Make(folder, path));
  MessageBoxPrompter prompter;
  QStringList told;
  ShownMessageBox box;
  {
    std::optional<AsAnUnprivilegedUser> user;
    if (Store.OpenedAsUnprivilegedUser) {
      user.emplace();
      ASSERT_TRUE(user->Holds());
    }
    tw::RegistryStore registry(path);
    user.reset();
    EXPECT_FALSE(registry.IsUsable());
    registry.SetProblemHandler([&](const QString& Message) {
      told << Message;
      box = ReadMessageBox([&] { prompter.Message(TW_UserPrompter::Kind::Warning, Message); });
    });
  }
  ASSERT_EQ(told.size(), 1);
  QStringList paths = {path};
  if (const QString reason = Store.ReasonPath(folder, path); !reason.isEmpty()) paths << reason;
  EXPECT_TRUE(ShowsPathsWhole(box, paths)) << told[0].toStdString();
  EXPECT_TRUE(told[0].endsWith("Tarnwick starts with its default settings, and changes to them "
                               "will not be saved."))
      << told[0].toStdString();
  // Nothing of the message is lost on the way.
  QString shown = box.Lines.join(' ');
  EXPECT_EQ(shown.remove(' '), QString(told[0]).remove(' ').remove('\n'));
}

QString TheStore(const QString&, const QString& Store) { return Store; }

TEST(MessageBoxPrompter, EveryPathOfTheSettingsStoresMessagesIsShownWhole) {
  const UnusableStore stores[] = {
      {"a folder in place of the log index",
       [](const QString&, const QString& Store) { ASSERT_TRUE(QDir().mkpath(Store + "-shm")); },
       [](const QString&, const QString& Store) { return Store + "-shm"; }},
      {"a FIFO in place of the file",
       [](const QString&, const QString& Store) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(Store).constData(), 0600), 0);
       },
       TheStore},
      {"a link in place of the file",
       [](const QString& Folder, const QString& Store) {
         ASSERT_NO_FATAL_FAILURE(WriteFile(Folder + "/elsewhere.sqlite", {}));
         ASSERT_TRUE(QFile::link(Folder + "/elsewhere.sqlite", Store));
       },
       TheStore},
      {"a folder in place of the file",
       [](const QString&, const QString& Store) { ASSERT_TRUE(QDir().mkpath(Store)); }, TheStore},
      {"a file in place of its folder",
       [](const QString& Folder, const QString&) { ASSERT_NO_FATAL_FAILURE(WriteFile(Folder, "x")); },
       [](const QString& Folder, const QString&) { return Folder; }, false},
      {"a file that is no database",
       [](const QString&, const QString& Store) {
         ASSERT_NO_FATAL_FAILURE(WriteFile(Store, QByteArray(4096, 'x')));
       },
       [](const QString&, const QString&) { return QString(); }},
  };
  for (const UnusableStore& store : stores) {
    SCOPED_TRACE(store.What);
    ExpectEveryPathShownWhole(store);
  }
}

// A file of mode 000 cannot be opened: "<file>: Permission denied". Root opens it all the same,
// so as root the store is opened as the user nobody.
TEST(MessageBoxPrompter, EveryPathOfTheSettingsStoresMessageAboutAFileOfMode000IsShownWhole) {
  if (!AsAnUnprivilegedUser().Holds())
    GTEST_SKIP() << "running as root, and files cannot be reached as another user here "
                    "(setfsuid refused): for root a file of mode 000 opens";
  const UnusableStore store = {"a file of mode 000",
                               [](const QString&, const QString& Store) {
                                 ASSERT_NO_FATAL_FAILURE(WriteFile(Store, {}));
                                 ASSERT_EQ(::chmod(QFile::encodeName(Store).constData(), 0), 0);
                               },
                               TheStore, true, true};
  ExpectEveryPathShownWhole(store);
}

}  // namespace
