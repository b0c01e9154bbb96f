// Names that are not valid text: the byte check, the folder listing that leaves them out and
// counts them, and the file operations that refuse a text which could stand for one of them.
// The files are real, created under raw byte names; hashes prove which file was touched.
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

#include "common/file_bytes.h"
#include "common/sandbox_home.h"
#include "platform/copy_batch.h"
#include "platform/file_system.h"

namespace {

using testfiles::RawNameExists;
using testfiles::ReadRawName;
using testfiles::WriteRawName;

// "a\xff.jpg" is not valid text; it decodes to the same text as the valid "a\uFFFD.jpg".
const QByteArray kBadName("a\xff.jpg");
const QByteArray kLookalikeName("a\xef\xbf\xbd.jpg");
const QString kDecoded = QStringLiteral("a\uFFFD.jpg");
const QByteArray kBadContent("content of the file whose name is not text");
const QByteArray kLookalikeContent("content of the valid lookalike");

struct RoundTripCase {
  const char* label;
  QByteArray bytes;
  bool roundTrips;
};

TEST(FileNames, NameRoundTripsOnlyForValidText) {
  const RoundTripCase cases[] = {
      {"Ascii", "IMG_0001.JPG", true},
      {"Utf8Accent", "caf\xc3\xa9.jpg", true},
      {"ReplacementCharacterItself", kLookalikeName, true},
      {"LoneByteFF", kBadName, false},
      {"TruncatedSequence", "x\xc3.jpg", false},
      {"OverlongSlash", "x\xc0\xaf.jpg", false},
      {"Latin1Accent", "caf\xe9.jpg", false},
      {"EncodedSurrogate", "x\xed\xa0\x80.jpg", false},
      {"Empty", "", true},
  };
  for (const RoundTripCase& c : cases)
    EXPECT_EQ(tw::fs::NameRoundTrips(c.bytes), c.roundTrips) << c.label;
}

class FileNamesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    src_ = dir_.filePath(QStringLiteral("src"));
    dst_ = dir_.filePath(QStringLiteral("dst"));
    ASSERT_TRUE(QDir().mkpath(src_) && QDir().mkpath(dst_));
  }
  void TearDown() override { testfiles::RemoveAllRaw(dir_.path()); }
  // Both names side by side: the text kDecoded is ambiguous in src_.
  void WriteBoth() {
    WriteRawName(src_, kBadName, kBadContent);
    WriteRawName(src_, kLookalikeName, kLookalikeContent);
  }
  void ExpectBothUntouched() {
    EXPECT_EQ(ReadRawName(src_, kBadName), kBadContent);
    EXPECT_EQ(ReadRawName(src_, kLookalikeName), kLookalikeContent);
    EXPECT_TRUE(QDir(dst_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "nothing may arrive at the target";
  }
  QString Decoded() const { return src_ + u'/' + kDecoded; }

  QTemporaryDir dir_;
  QString src_, dst_;
};

TEST_F(FileNamesOnDisk, ListingLeavesOutAndCountsNamesThatAreNotText) {
  WriteBoth();
  WriteRawName(src_, "b.jpg", "b");
  ASSERT_TRUE(QDir().mkdir(src_ + QStringLiteral("/sub")));
  ASSERT_EQ(::mkdir((QFile::encodeName(src_) + "/d\xfe").constData(), 0755), 0);

  tw::fs::FolderNameList all = tw::fs::ListFolderNames(src_);
  all.names.sort();
  EXPECT_TRUE(all.readable);
  EXPECT_EQ(all.names, (QStringList{kDecoded, QStringLiteral("b.jpg"), QStringLiteral("sub")}))
      << "the valid lookalike is listed once, under its own name";
  EXPECT_EQ(all.skipped, QStringList{kDecoded}) << "files only: the bad folder is no file";

  tw::fs::FolderNameList folders = tw::fs::ListFolderNames(src_, tw::fs::FolderEntries::Folders);
  EXPECT_EQ(folders.names, QStringList{QStringLiteral("sub")});
  EXPECT_EQ(folders.skipped, QStringList{QStringLiteral("d\uFFFD")});

  EXPECT_FALSE(tw::fs::ListFolderNames(src_ + QStringLiteral("/missing")).readable);
}

TEST_F(FileNamesOnDisk, PathRoundTripsRefusesOnlyTextThatCouldNameAnotherFile) {
  WriteRawName(src_, kLookalikeName, kLookalikeContent);
  EXPECT_TRUE(tw::fs::PathRoundTrips(Decoded())) << "alone, the text names the valid file";
  WriteRawName(src_, kBadName, kBadContent);
  EXPECT_FALSE(tw::fs::PathRoundTrips(Decoded())) << "beside the bad name it is ambiguous";
  // A folder along the path with a bad name counts as well.
  ASSERT_EQ(::mkdir((QFile::encodeName(dst_) + "/f\xff").constData(), 0755), 0);
  EXPECT_FALSE(tw::fs::PathRoundTrips(dst_ + QStringLiteral("/f\uFFFD/x.jpg")));
  // Text that cannot be encoded faithfully: a lone surrogate.
  EXPECT_FALSE(tw::fs::PathRoundTrips(dst_ + u'/' + QChar(0xD800) + QStringLiteral(".jpg")));
  EXPECT_TRUE(tw::fs::PathRoundTrips(dst_ + QStringLiteral("/caf\u00e9.jpg")));
  EXPECT_TRUE(tw::fs::PathRoundTrips(QString()));
}

// Every operation that acts on a file, handed the ambiguous text: refused with EILSEQ, and
// neither file changes (content compared byte for byte) nor does anything reach the target.
TEST_F(FileNamesOnDisk, FileOperationsRefuseAnAmbiguousName) {
  SandboxHome home(dir_.filePath(QStringLiteral("sandbox")));
  WriteBoth();
  const QString target = dst_ + QStringLiteral("/moved.jpg");
  struct Op {
    const char* label;
    std::function<int()> run;  // the errno the operation reports
  };
  const Op ops[] = {
      {"MoveFile", [&] { return tw::fs::MoveFile(Decoded(), target).error; }},
      {"RenameNoReplace", [&] { return tw::fs::RenameNoReplace(Decoded(), target).error; }},
      {"CopyNoReplace", [&] { return tw::fs::CopyNoReplace(Decoded(), target).error; }},
      {"RenameToMove",
       [&] {
         bool needsCopy = false;
         return tw::fs::RenameToMove(Decoded(), target, needsCopy).error;
       }},
      {"CopyBatch",
       [&] {
         tw::fs::CopyBatch batch;
         tw::fs::Result result;
         batch.AddMove(Decoded(), target, result);
         return result.error;
       }},
      {"MoveToTrash", [&] { return tw::fs::MoveToTrash(Decoded()).error; }},
      {"ReplaceInPlace",
       [&] {
         return tw::fs::ReplaceInPlace(Decoded(), [](QFile& f) { return f.write("new") == 3; })
             .error;
       }},
      {"CopyToTempBeside",
       [&] {
         QString temp;
         return tw::fs::CopyToTempBeside(Decoded(), temp).error;
       }},
      {"WriteNewFileOverTheText",
       [&] {
         return tw::fs::WriteNewFile(Decoded(), [](QFile& f) { return f.write("x") == 1; }).error;
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.label);
    EXPECT_EQ(op.run(), EILSEQ);
    ExpectBothUntouched();
    const tw::fs::FolderNameList left = tw::fs::ListFolderNames(src_);
    EXPECT_EQ(left.names.size() + left.skipped.size(), 2) << "no temporary left beside them";
  }
}

// The same move without the bad name beside it is an ordinary move of the valid file; with the
// bad name alone the text names nothing and the move fails without touching it.
TEST_F(FileNamesOnDisk, UnambiguousNamesMoveOrFailAsUsual) {
  WriteRawName(src_, kLookalikeName, kLookalikeContent);
  const QString target = dst_ + QStringLiteral("/moved.jpg");
  ASSERT_TRUE(tw::fs::MoveFile(Decoded(), target).moved());
  EXPECT_EQ(testfiles::ReadOrEmpty(target), kLookalikeContent);
  EXPECT_FALSE(RawNameExists(src_, kLookalikeName));

  WriteRawName(src_, kBadName, kBadContent);
  const tw::fs::MoveResult moved = tw::fs::MoveFile(Decoded(), dst_ + QStringLiteral("/b.jpg"));
  EXPECT_FALSE(moved.moved());
  EXPECT_EQ(ReadRawName(src_, kBadName), kBadContent);
  EXPECT_FALSE(QFile::exists(dst_ + QStringLiteral("/b.jpg")));
}

// Files and folders are told apart: a folder, with the pictures it holds, is not a file.
TEST(FileNames, SkippedNamesMessage) {
  struct Row {
    int files, folders;
    const char* text;
  };
  for (const Row& r : {
           Row{3, 0, "3 files were skipped because their names are not valid text"},
           Row{1, 0, "1 file was skipped because its name is not valid text"},
           Row{0, 1, "1 folder was skipped because its name is not valid text; the pictures in it "
                     "are not listed"},
           Row{0, 2, "2 folders were skipped because their names are not valid text; the pictures "
                     "in them are not listed"},
           Row{1, 1, "1 file and 1 folder were skipped because their names are not valid text; the "
                     "pictures in that folder are not listed"},
           Row{2, 3, "2 files and 3 folders were skipped because their names are not valid text; "
                     "the pictures in those folders are not listed"},
       })
    EXPECT_EQ(tw::fs::SkippedNamesMessage(r.files, r.folders), QString::fromLatin1(r.text));
}

}  // namespace
