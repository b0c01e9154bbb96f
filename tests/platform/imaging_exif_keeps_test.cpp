// A write of EXIF texts, and every other rewrite of a file in place, keeps what the file holds
// or leaves it byte for byte: the XMP packet (also one the EXIF library cannot parse), every
// page of a TIFF, a read-only file and another user's file, a file another program changes
// while the write runs.
#include "common/side_process.h"
#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "platform/file_system.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_tiff_pages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace fixtures;

// An XMP packet as an editor that repeats a property exports it (GIMP 2.8 wrote such files):
// xmp:Rating stands in two descriptions, which the XMP toolkit refuses to parse.
const QByteArray kDuplicatedXmp =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmp:Rating=\"4\" xmp:Label=\"Red\" xmp:CreatorTool=\"GIMP 2.8\"/>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmp:Rating=\"4\"/>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

// A sound packet, laid out by hand: kept byte for byte too, not reformatted.
const QByteArray kSoundXmp =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmp:Rating=\"5\"   xmp:Label=\"Green\"/></rdf:RDF></x:xmpmeta>"
    "                                                                \n"
    "<?xpacket end=\"w\"?>";

const QByteArray kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);

// The JPEG with an XMP segment (APP1) right after its start marker.
QByteArray WithJpegXmp(const QByteArray& jpeg, const QByteArray& packet) {
  const QByteArray payload = kXmpSignature + packet;
  const int length = int(payload.size()) + 2;
  QByteArray segment("\xFF\xE1", 2);
  segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// The packet of a JPEG's XMP segment; empty when it has none.
QByteArray JpegXmp(const QByteArray& jpeg) {
  qsizetype at = 2;
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0xDA) {
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    const QByteArray payload = jpeg.mid(at + 4, length - 2);
    if (uchar(jpeg[at + 1]) == 0xE1 && payload.startsWith(kXmpSignature))
      return payload.mid(kXmpSignature.size());
    at += 2 + length;
  }
  return {};
}

const QList<QColor> kPages = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};

class ExifWriteKeeps : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Leftovers() const {
    return QDir(dir.path()).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  }
  QTemporaryDir dir;
};

// ---- XMP and pages

enum class Holder { Jpeg, Tiff };

struct KeepCase {
  const char* name;
  Holder holder;
  QByteArray xmp;
  int pages;       // TIFF only
  bool written;    // else refused, the file byte for byte
};

class ExifWriteKeepsContent : public ExifWriteKeeps, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(ExifWriteKeepsContent, TitleWrittenWithEverythingElseOrFileUntouched) {
  const KeepCase& c = GetParam();
  QString path;
  if (c.holder == Holder::Jpeg) {
    JpegRecipe recipe = Sized(64, 48);
    recipe.xpAuthor = QStringLiteral("Ann");
    path = Path("x.jpg");
    WriteBytes(path, WithJpegXmp(ReadBytes(WriteJpeg(path, recipe)), c.xmp));
    ASSERT_EQ(JpegXmp(ReadBytes(path)), c.xmp);
  } else {
    path = Path("x.tif");
    tw::WriteTestTiffPages(path, kPages.mid(0, c.pages), QSize(24, 16), c.xmp);
    ASSERT_EQ(tw::ReadTestTiffXmp(path), c.xmp);
    ASSERT_EQ(tw::ReadTestTiffPageColors(path).size(), c.pages);
  }
  const QByteArray before = ReadBytes(path);
  tw::ExifEdit edit;
  edit.xpTitle = QStringLiteral("Harbour at dawn");
  edit.dateTimeOriginal = QStringLiteral("2021:06:07 08:09:10");  // a TIFF's EXIF shows with it

  if (!c.written) {
    try {
      tw::WriteExif(path, edit);
      ADD_FAILURE() << "a write that loses pages was done";
    } catch (const tw::ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("pages"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(Leftovers().isEmpty());
    return;
  }
  ASSERT_NO_THROW(tw::WriteExif(path, edit));
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.xpTitle, QStringLiteral("Harbour at dawn"));
  if (c.holder == Holder::Jpeg) {
    EXPECT_EQ(info.xpAuthor, QStringLiteral("Ann"));
    EXPECT_EQ(JpegXmp(ReadBytes(path)), c.xmp) << JpegXmp(ReadBytes(path)).toStdString();
  } else {
    EXPECT_EQ(tw::ReadTestTiffXmp(path), c.xmp) << tw::ReadTestTiffXmp(path).toStdString();
    EXPECT_EQ(tw::ReadTestTiffPageColors(path), kPages.mid(0, c.pages));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExifWriteKeepsContent,
    ::testing::Values(KeepCase{"JpegXmpRepeatingAProperty", Holder::Jpeg, kDuplicatedXmp, 0, true},
                      KeepCase{"JpegXmpLaidOutByHand", Holder::Jpeg, kSoundXmp, 0, true},
                      KeepCase{"TiffXmpRepeatingAProperty", Holder::Tiff, kDuplicatedXmp, 1, true},
                      KeepCase{"TiffOfFourPagesWithXmp", Holder::Tiff, kSoundXmp, 4, true},
                      KeepCase{"TiffXmpAfterBlankLines", Holder::Tiff, "\n\n" + kSoundXmp, 1, true},
                      KeepCase{"TiffOfFivePages", Holder::Tiff, {}, 5, false},
                      KeepCase{"TiffOfSixPagesWithXmp", Holder::Tiff, kDuplicatedXmp, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Files the user may not, or does not want to, have written

constexpr char kFileVariable[] = "TW_EXIF_KEEPS_FILE";
constexpr char kWhyVariable[] = "TW_EXIF_KEEPS_WHY";

// Tries the write and checks that it is refused for the reason given and leaves every byte.
void ExpectWriteRefused(const QString& path, const std::string& why) {
  const QByteArray before = ReadBytes(path);
  tw::ExifEdit edit;
  edit.xpTitle = QStringLiteral("not wanted");
  try {
    tw::WriteExif(path, edit);
    ADD_FAILURE() << "the write went through";
  } catch (const tw::ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(QDir(QFileInfo(path).path())
                  .entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                  .isEmpty());
}

// The side run as the user nobody; started by the tests below only.
TEST(ExifWriteKeepsChild, DISABLED_WriteIsRefused) {
  const QString path = qEnvironmentVariable(kFileVariable);
  ASSERT_FALSE(path.isEmpty());
  ASSERT_NE(::getuid(), 0u);
  ExpectWriteRefused(path, qEnvironmentVariable(kWhyVariable).toStdString());
  if (!HasFailure()) SideProcessPassed();
}

enum class Owner { ThisProcess, NobodyItself, AnotherUser };

struct ProtectedCase {
  const char* name;
  Owner owner;       // who owns the file; the last two are written by nobody
  unsigned mode;
  const char* why;   // what the refusal says
};

class ExifWriteRefusesProtected : public ExifWriteKeeps,
                                  public ::testing::WithParamInterface<ProtectedCase> {};

// The rename that puts a rewritten file in place asks only the folder: the file's own
// permission has to be asked. Its owner's 0444 is refused as root too (root could write it);
// as the user nobody, in a folder nobody may write, its own 0444 file and another user's 0644
// file are refused. As root those run in a child process that has become nobody.
TEST_P(ExifWriteRefusesProtected, FileStaysByteForByte) {
  const ProtectedCase& c = GetParam();
  JpegRecipe recipe = Sized(64, 48);
  recipe.xpTitle = QStringLiteral("mine");
  const QString path = WriteJpeg(Path("locked.jpg"), recipe);
  const QByteArray file = QFile::encodeName(path);
  if (c.owner == Owner::ThisProcess) {
    ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
    ExpectWriteRefused(path, c.why);
  } else {
    if (::getuid() != 0) GTEST_SKIP() << "only root can give files to the user nobody";
    if (!OthersCanReach(dir.path()))
      GTEST_SKIP() << dir.path().toStdString() << " is closed to other users";
    ASSERT_TRUE(GiveToNobody(dir.path(), 0755));  // nobody may write the folder
    if (c.owner == Owner::NobodyItself) ASSERT_TRUE(GiveToNobody(path, c.mode));
    else ASSERT_EQ(::chmod(file.constData(), c.mode), 0);  // root's file
    const QByteArray before = ReadBytes(path);
    SideProcess side;
    side.test = "ExifWriteKeepsChild.DISABLED_WriteIsRefused";
    side.environment = {{kFileVariable, file}, {kWhyVariable, c.why}};
    side.asNobody = true;
    const SideResult result = RunSideProcess(side);
    EXPECT_EQ(result.outcome, SideOutcome::Passed)
        << "the checks made as the user nobody failed: " << result.detail.toStdString();
    EXPECT_EQ(ReadBytes(path), before);
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(tw::ReadImageInfo(path).xpTitle, QStringLiteral("mine"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExifWriteRefusesProtected,
    ::testing::Values(ProtectedCase{"OwnReadOnlyFile", Owner::ThisProcess, 0444, "read-only"},
                      ProtectedCase{"OwnFileWithoutAnyWriteBit", Owner::ThisProcess, 0550, "read-only"},
                      ProtectedCase{"NobodysOwnReadOnlyFile", Owner::NobodyItself, 0444, "read-only"},
                      ProtectedCase{"AnotherUsersFile", Owner::AnotherUser, 0644, "no permission"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A file another program changes while it is rewritten

constexpr char kChangeFileVariable[] = "TW_CHANGE_FILE";
constexpr char kChangeKindVariable[] = "TW_CHANGE_KIND";
constexpr char kChangeDataVariable[] = "TW_CHANGE_DATA";

// The other program; started by the test below only, while the rewrite waits before its rename.
TEST(ExifWriteKeepsChild, DISABLED_ChangeTheFile) {
  const QString path = qEnvironmentVariable(kChangeFileVariable);
  ASSERT_FALSE(path.isEmpty());
  const auto change = testfiles::Change(qEnvironmentVariableIntValue(kChangeKindVariable));
  testfiles::ChangeBehindOurBack(path, change, ReadBytes(qEnvironmentVariable(kChangeDataVariable)));
  if (!HasFailure()) SideProcessPassed();
}

enum class Rewrite { ExifText, LosslessTurn, SaveOver };

struct ChangeCase {
  const char* name;
  Rewrite rewrite;
  testfiles::Change change;
};

class RewriteOfAChangedFile : public ExifWriteKeeps,
                              public ::testing::WithParamInterface<ChangeCase> {};

// Another program (an editor, a sync client) writes the file after the rewrite read it and
// before the rewrite's rename: the rewrite, made from the old content, is refused, and the file
// keeps what that program wrote, even a change that puts the size and times back.
TEST_P(RewriteOfAChangedFile, ChangeIsKeptAndTheRewriteRefused) {
  const ChangeCase& c = GetParam();
  JpegRecipe recipe = Sized(64, 48);
  recipe.xpTitle = QStringLiteral("first");
  const QString path = WriteJpeg(Path("shared.jpg"), recipe);
  const QByteArray old = ReadBytes(path);
  const QByteArray data = c.change == testfiles::Change::Grow ? QByteArray("appended by a sync client")
                                                               : QByteArray(old.size(), 'z');
  const QString dataFile = Path("change.data");
  WriteBytes(dataFile, data);

  std::optional<SideResult> child;
  const tw::fs::ScopedFaultHook hold([&](tw::fs::Operation op, const QString& at) {
    if (op == tw::fs::Operation::Rename && at == path && !child) {
      SideProcess side;
      side.test = "ExifWriteKeepsChild.DISABLED_ChangeTheFile";
      side.environment = {{kChangeFileVariable, QFile::encodeName(path)},
                          {kChangeKindVariable, QByteArray::number(int(c.change))},
                          {kChangeDataVariable, QFile::encodeName(dataFile)}};
      child = RunSideProcess(side);
    }
    return 0;
  });
  try {
    switch (c.rewrite) {
      case Rewrite::ExifText: {
        tw::ExifEdit edit;
        edit.xpTitle = QStringLiteral("second");
        tw::WriteExif(path, edit);
        break;
      }
      case Rewrite::LosslessTurn:
        tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise);
        break;
      case Rewrite::SaveOver:
        tw::SaveImage(QuadrantPicture(64, 48), path, tw::SaveParameters{});
        break;
    }
    ADD_FAILURE() << "the rewrite replaced the changed file";
  } catch (const tw::ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("changed"), std::string::npos) << e.what();
  }
  ASSERT_TRUE(child.has_value()) << "the rewrite never reached its rename";
  EXPECT_EQ(child->outcome, SideOutcome::Passed)
      << "the other program could not change the file: " << child->detail.toStdString();
  EXPECT_EQ(ReadBytes(path), testfiles::ContentAfter(c.change, old, data));
  EXPECT_TRUE(Leftovers().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RewriteOfAChangedFile,
    ::testing::Values(
        ChangeCase{"TextRewrittenInPlace", Rewrite::ExifText, testfiles::Change::RewriteInPlace},
        ChangeCase{"TextRewrittenKeepingTimes", Rewrite::ExifText,
                   testfiles::Change::RewriteInPlaceKeepingTime},
        ChangeCase{"TextReplacedByRename", Rewrite::ExifText, testfiles::Change::ReplaceByRename},
        ChangeCase{"TextGrown", Rewrite::ExifText, testfiles::Change::Grow},
        ChangeCase{"TurnRewrittenKeepingTimes", Rewrite::LosslessTurn,
                   testfiles::Change::RewriteInPlaceKeepingTime},
        ChangeCase{"SaveOverReplacedByRename", Rewrite::SaveOver,
                   testfiles::Change::ReplaceByRename}),
    [](const auto& info) { return std::string(info.param.name); });

// A turn by decoding reads the picture, turns it, then writes the file: another program that
// writes the file in between (a sync client appending to it) keeps its change, and the rewrite,
// made from the picture read before, is refused. Without the version taken before that read, the
// rewrite would find the changed file unchanged since it began and replace it.
TEST_F(ExifWriteKeeps, ARewriteOfAPictureReadBeforeAnotherProgramChangedTheFileIsRefused) {
  const QString path = WritePicture(Path("shared.png"), QuadrantPicture(32, 16));
  const tw::fs::FileVersion readAs = tw::fs::VersionOf(path);
  const QImage picture = tw::LoadImage(path, tw::LoadOptions{});
  const QByteArray old = ReadBytes(path);
  const QByteArray data("appended by a sync client");
  const QString dataFile = Path("change.data");
  WriteBytes(dataFile, data);
  SideProcess side;
  side.test = "ExifWriteKeepsChild.DISABLED_ChangeTheFile";
  side.environment = {{kChangeFileVariable, QFile::encodeName(path)},
                      {kChangeKindVariable, QByteArray::number(int(testfiles::Change::Grow))},
                      {kChangeDataVariable, QFile::encodeName(dataFile)}};
  const SideResult changed = RunSideProcess(side);
  ASSERT_EQ(changed.outcome, SideOutcome::Passed) << changed.detail.toStdString();

  try {
    tw::RewritePicture(tw::Rotate(picture, 270), path, tw::SaveParameters{},
                       tw::Orientation::QuarterClockwise(), &readAs);
    ADD_FAILURE() << "the rewrite replaced the changed file";
  } catch (const tw::ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("changed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(path), testfiles::ContentAfter(testfiles::Change::Grow, old, data));
  EXPECT_TRUE(Leftovers().isEmpty());
}

}  // namespace
