// Turning read-only pictures: a picture its user marked for a turn is turned even when it is
// read-only (a camera's "protected" pictures after an import): the owner's write bit goes on
// first. A picture the user may not write at all, another user's, is refused and stays byte for
// byte, with its mark.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "common/side_process.h"
#include "common/fake_item_grid.h"
#include "common/grid_folder.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

using fixtures::kBottomLeft;
using fixtures::kBottomRight;
using fixtures::kTopLeft;
using fixtures::kTopRight;

constexpr char kFileVariable[] = "TW_TURN_READ_ONLY_FILE";

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList HiddenFilesBeside(const QString& path) {
  return QDir(QFileInfo(path).path())
      .entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

class RotationReadOnly : public ::testing::Test, protected GridFolder {};

// As the file's owner (root as well): the 0444 PNG and JPEG are turned and keep the owner's
// write bit; their marks are cleared.
TEST_F(RotationReadOnly, OwnReadOnlyPicturesAreTurned) {
  const QString png = fixtures::WritePicture(Path("protected.png"), fixtures::QuadrantPicture(32, 16));
  const QString jpeg = fixtures::WriteJpeg(Path("protected.jpg"), fixtures::Sized(32, 16));
  for (const QString& file : {png, jpeg}) {
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    grid.Mark(grid.AddFileItem(file), rotClockwise);
  }

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_TRUE(grid.RotationMarkedItems().isEmpty());
  for (const QString& file : {png, jpeg}) {
    EXPECT_TRUE(fixtures::HasQuadrants(tw::LoadImage(file, {}), kBottomLeft, kTopLeft, kBottomRight,
                                       kTopRight))
        << file.toStdString();
    EXPECT_EQ(ModeOf(file), 0644u) << file.toStdString();
  }
  EXPECT_TRUE(HiddenFilesBeside(png).isEmpty());
}

// The side run as the user nobody; started by the test below only.
TEST(RotationReadOnlyChild, DISABLED_TurnIsRefused) {
  const QString file = qEnvironmentVariable(kFileVariable);
  ASSERT_FALSE(file.isEmpty());
  ASSERT_NE(::getuid(), 0u);
  FakeItemGrid grid;
  TLumigridShellProcessor processor{&grid};
  TThumbEx* item = grid.AddFileItem(file);
  grid.Mark(item, rotCounterClockwise);

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.Count(tw::FileOutcome::Failed), 1);
  EXPECT_EQ(item->Rotation, rotCounterClockwise);
  ASSERT_EQ(report.Entries().size(), 1);
  EXPECT_TRUE(report.Entries()[0].message.contains(QStringLiteral("no permission")))
      << report.Entries()[0].message.toStdString();
  EXPECT_TRUE(grid.addedFiles.isEmpty());  // no turned copy either
  EXPECT_TRUE(HiddenFilesBeside(file).isEmpty());
  if (!HasFailure()) SideProcessPassed();
}

// Another user's 0644 picture in a folder the user nobody may write: the rename of a turned
// temporary would replace it, since it asks only the folder. Turned by nobody, it is refused.
TEST_F(RotationReadOnly, AnotherUsersPictureIsRefusedAndKept) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
  if (!OthersCanReach(tmp.path()))
    GTEST_SKIP() << tmp.path().toStdString() << " is closed to other users";
  const QString png = fixtures::WritePicture(Path("roots.png"), fixtures::QuadrantPicture(32, 16));
  ASSERT_EQ(::chmod(QFile::encodeName(png).constData(), 0644), 0);
  ASSERT_TRUE(GiveToNobody(tmp.path(), 0755));
  const QByteArray before = fixtures::ReadBytes(png);

  SideProcess side;
  side.test = "RotationReadOnlyChild.DISABLED_TurnIsRefused";
  side.environment = {{kFileVariable, QFile::encodeName(png)}};
  side.asNobody = true;
  const SideResult result = RunSideProcess(side);
  EXPECT_EQ(result.outcome, SideOutcome::Passed)
      << "the checks made as the user nobody failed: " << result.detail.toStdString();

  EXPECT_EQ(fixtures::ReadBytes(png), before);
  EXPECT_EQ(ModeOf(png), 0644u);
  EXPECT_EQ(QFileInfo(png).ownerId(), 0u);
}

}  // namespace
