// The picture information window and its texts: the EXIF table formats, the save button's
// caption, checked renames, XP values written back into JPEG and TIFF files (only what was
// edited), failures that leave files untouched and are reported, camera pictures shown
// read-only, and the preview loaded in the background.
#include <gtest/gtest.h>

#include <cerrno>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/image_fixtures.h"
#include "common/shown_message_box.h"
#include "platform/testing/fake_camera.h"
#include "platform/datetime.h"
#include "platform/file_system.h"
#include "platform/imaging/exif_table.h"
#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/core/lumigrid_info_texts.h"
#include "thumbs/ui/lumigrid_infoform.h"
#include "thumbs/ui/lumigrid_picture_view.h"

// Failures show texts, not UTF-16 byte dumps.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// ---- Texts -----------------------------------------------------------------------------------

TEST(InfoTexts, ExposureTimeAndBiasAndNumbers) {
  // Each case pairs a label, the text a formatter produced and the text wanted; the label is
  // streamed on a mismatch so a failure names its case.
  struct Case {
    const char* what;
    QString got, want;
  };
  // Every got value is computed while the array is built, before any comparison. Worked through:
  // 0.004 s is 1/0.004 = 250, so "1/250 sec"; times of a second or more are padded to width 3 ("
  // 1", " 30"), while 100 and 150 come out in E notation. Zero or negative times and a zero bias
  // all give empty text rather than a number.
  const Case cases[] = {
      {"time 1/250", ExposureTimeText(0.004), "1/250 sec"},
      {"time 2.5", ExposureTimeText(2.5), "2.5 secs"},
      {"time 1 pads to width 3", ExposureTimeText(1), "  1 secs"},
      {"time 30", ExposureTimeText(30), " 30 secs"},
      {"time 100 goes scientific", ExposureTimeText(100), "1E2 secs"},
      {"time 150", ExposureTimeText(150), "1.5E2 secs"},
      {"time 0.4: 1/2.5 rounds half to even", ExposureTimeText(0.4), "1/2 sec"},
      {"time 1/3", ExposureTimeText(1.0 / 3), "1/3 sec"},
      {"time 1/4294967295", ExposureTimeText(1 / 4294967295.0), "1/4294967295 sec"},
      {"time 0 shows nothing", ExposureTimeText(0), ""},
      {"negative time shows nothing", ExposureTimeText(-1), ""},
      {"bias -0.67", ExposureBiasText(-0.67), "- 2/3 stop"},
      {"bias 1.5", ExposureBiasText(1.5), "+ 1.5 stops"},
      {"bias 1/3", ExposureBiasText(1.0 / 3), "+ 1/3 stop"},
      {"bias -0.5", ExposureBiasText(-0.5), "- 1/2 stop"},
      {"bias 2", ExposureBiasText(2), "+   2 stops"},
      {"bias 0 shows nothing", ExposureBiasText(0), ""},
      {"float 2.8", FloatToStr(2.8), "2.8"},
      {"float 50", FloatToStr(50), "50"},
      {"float 0.1+0.2 at 15 digits", FloatToStr(0.1 + 0.2), "0.3"},
      {"float negative", FloatToStr(-1.25), "-1.25"},
      {"general tiny", FormatGeneral(0.000001, 0, 2), "1E-6"},
      {"general rounds into the next decade", FormatGeneral(99.6, 0, 2), "1E2"},
      {"general 9.96", FormatGeneral(9.96, 3, 2), " 10"},
  };
  // EXPECT rather than ASSERT, so one run reports every mismatching case instead of stopping at
  // the first.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(InfoTexts, FactRowsLeaveAbsentFieldsEmpty) {
  // Only some facts are set; the rest keep their default, unset state, which is what the empty
  // rows below check.
  tw::ExifFacts facts;
  facts.make = "Maker";
  facts.focalLength = 50;
  facts.fNumber = 2.8;
  facts.exposureBias = 0;
  facts.flash = 0;
  const QStringList rows = ExifFactTexts(facts);
  // The fact rows cover the table without its editable rows. In the window's table (see
  // ShowsTheFactsOfAJpegWithExif) the facts follow the four editable text rows, so fact row 1 (the
  // make) is table row 5.
  ASSERT_EQ(rows.size(), kInfoRowCount - kInfoEditableRows);
  EXPECT_EQ(rows[1], "Maker");
  // isoSpeed is never assigned here, so its row must stay blank.
  EXPECT_EQ(rows[3], "");  // no ISO tag: nothing, not "0"
  EXPECT_EQ(rows[4], "50 mm");
  EXPECT_EQ(rows[5], "2.8");
  EXPECT_EQ(rows[7], "");   // bias 0 shows nothing
  // Flash is set to 0 explicitly and shows "0", while a zero bias shows nothing: the two rows
  // treat zero differently.
  EXPECT_EQ(rows[8], "0");  // flash 0 is a real value
  EXPECT_EQ(rows[9], "");
}

TEST(InfoTexts, FactsOfFilesWithoutExifAreEmpty) {
  QTemporaryDir dir;
  // A valid JPEG with no EXIF block, the truncated EXIF header below, and a path that does not
  // exist must all read back as empty facts.
  const QString plain = fixtures::WriteJpeg(dir.filePath("plain.jpg"), fixtures::Sized(16, 16));
  const QString garbage = dir.filePath("garbage.jpg");
  // A JPEG start and an EXIF segment header, then nothing.
  fixtures::WriteBytes(garbage, QByteArray("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x00" "MM", 14));
  for (const QString& path : {plain, garbage, dir.filePath("missing.jpg")}) {
    const tw::ExifFacts facts = tw::ReadExifFacts(path);
    EXPECT_TRUE(facts.make.isEmpty() && facts.dateTimeOriginal.isEmpty());
    // Each numeric fact must test false, meaning unset or zero, for all three inputs.
    EXPECT_FALSE(facts.isoSpeed || facts.exposureTime || facts.flash);
  }
}

// The caption follows the change bits; with both bits set it names both actions.
TEST(InfoTexts, SaveButtonCaption) {
  EXPECT_EQ(SaveButtonCaption(kChangedExif), "Save");
  EXPECT_EQ(SaveButtonCaption(kChangedName), "Rename");
  EXPECT_EQ(SaveButtonCaption(kChangedName | kChangedExif), "Save and Rename");
}

TEST(InfoTexts, RenameTargets) {
  struct Case {
    // A want that is empty marks a typed name that must be refused.
    QString file, typed, want;  // want empty: refused
  };
  // The typed extension is dropped and the file's own is kept: "holiday.png" becomes
  // "/pics/holiday.jpg", and "my.trip.2009" loses only ".2009". A file without an extension gets
  // none, and the dot in "/pi.cs" is not taken for one. Refused are: an empty name, an extension
  // alone, a name with a slash, names made only of dots, and names containing a control character
  // or NUL.
  const Case cases[] = {
      {"/pics/a.jpg", "holiday.png", "/pics/holiday.jpg"},
      {"/pics/a.jpg", "holiday", "/pics/holiday.jpg"},
      {"/pics/a.jpg", "my.trip.2009", "/pics/my.trip.jpg"},
      {"/pics/a.jpg", "Été 日本", "/pics/Été 日本.jpg"},
      {"/pics/README", "notes.txt", "/pics/notes"},
      {"/pi.cs/a", "b", "/pi.cs/b"},
      {"/pics/a.jpg", "", ""},
      {"/pics/a.jpg", ".jpg", ""},
      {"/pics/a.jpg", "../x", ""},
      {"/pics/a.jpg", "../../etc/passwd", ""},
      {"/pics/a.jpg", "a/b", ""},
      {"/pics/a.jpg", "/", ""},
      {"/pics/a.jpg", "..", ""},
      {"/pics/a.jpg", "...", ""},
      {"/pics/a.jpg", QString("a") + QChar(1) + "b", ""},
      {"/pics/a.jpg", QString("a") + QChar(0) + "b", ""},
  };
  // The three checks tie the outputs together: on success the target is set and the message is
  // empty; on refusal the target stays empty and a message is given.
  for (const Case& c : cases) {
    QString target, message;
    const bool ok = BuildRenameTarget(c.file, c.typed, target, message);
    EXPECT_EQ(ok, !c.want.isEmpty()) << c.typed.toStdString();
    EXPECT_EQ(target, c.want) << c.typed.toStdString();
    EXPECT_EQ(message.isEmpty(), ok) << c.typed.toStdString();
  }
}

// ---- The window ------------------------------------------------------------------------------

const QString kXp = QStringLiteral("Ünïcödé € 日本 ✓ 😀");
// One picture of each format whose texts are written into the file itself.
const QStringList kCameraPictureNames = {QStringLiteral("a.jpg"), QStringLiteral("t.tif")};

// Each test gets a fresh temporary folder and window; the window's callbacks append to the lists
// below instead of showing dialogs, so tests can count messages, changed items and renames.
class InfoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format list is set before any window reads it, so every test sees the same formats.
    tw::SetFormats(tw::FixedFormats());
    ASSERT_TRUE(dir.isValid());
    // Capturing messages keeps failures out of modal boxes; the last test covers the window's own
    // box.
    form.ShowMessage = [this](const QString& text) { messages << text; };
    form.OnItemChanged = [this](int index) { changedItems << index; };
    form.OnFileRenamed = [this](const QString& from, const QString& to) {
      renames << from + " -> " + to;
    };
  }
  // A true result means every loader had ended; a loader still running when the window is
  // destroyed would make the test fail here.
  void TearDown() override {
    // No preview loader of this test outlives it.
    EXPECT_TRUE(TLumigrid_LoadPicThread::CancelAndWaitAll());
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  // A JPEG with camera facts and XP texts.
  QString CameraJpeg(const QString& name, const QString& author = "Ann",
                     const QString& title = "Title") {
    // The JPEG's XP texts are written with the image; the camera facts are added afterwards. Their
    // values are the ones ShowsTheFactsOfAJpegWithExif expects: 0.004 s shows as "1/250 sec" and
    // -2/3 as "- 2/3 stop".
    auto jpeg = fixtures::Sized(64, 48);
    jpeg.dateTimeOriginal = "2009:07:14 10:20:30";
    jpeg.xpAuthor = author;
    jpeg.xpTitle = title;
    jpeg.xpComment = "Comment";
    jpeg.xpKeywords = "k1;k2";
    const QString path = fixtures::WriteJpeg(Path(name), jpeg);
    tw::ExifFacts facts;
    facts.make = "Maker";
    facts.model = "Model X";
    facts.isoSpeed = 200;
    facts.focalLength = 50;
    facts.fNumber = 2.8;
    facts.exposureTime = 0.004;
    facts.exposureBias = -2.0 / 3;
    facts.flash = 16;
    facts.meteringMode = 5;
    facts.lightSource = 0;
    facts.exposureProgram = 2;
    tw::WriteTestExifFacts(path, facts);
    return path;
  }

  // The picture Name names, with an EXIF block: the camera JPEG above, or for ".tif" a TIFF
  // whose only fact is its ISO speed, 100.
  QString CameraPicture(const QString& name) {
    // Any name not ending in ".tif" gets the camera JPEG.
    if (!name.endsWith(".tif")) return CameraJpeg(name);
    const QString path = Path(name);
    fixtures::WritePicture(path, fixtures::QuadrantPicture(40, 30));
    tw::ExifFacts facts;
    facts.isoSpeed = 100;  // gives the TIFF its EXIF block
    tw::WriteTestExifFacts(path, facts);
    return path;
  }

  // A cell without an item reads as empty, so an absent cell and an empty cell compare the same.
  QString Value(int row) const {
    const QTableWidgetItem* item = form.SG2->item(row, 0);
    return item ? item->text() : QString();
  }
  // This sets the item's text directly, without opening an editor, so the window must notice edits
  // from item changes alone.
  void Edit(int row, const QString& text) { form.SG2->item(row, 0)->setText(text); }
  void TypeName(const QString& text) {
    form.Edit_FileName->setText(text);
    // QLineEdit::setText emits textChanged but not textEdited, so the signal a user's typing would
    // send is emitted by hand.
    emit form.Edit_FileName->textEdited(text);
  }
  bool PreviewShown() {
    // The preview arrives from a background loader; this waits up to 10000 ms for the view to hold
    // a picture and returns whether it did.
    return tw::MainThreadInvoker::Instance().WaitServingUntil(
        [this] { return !form.ImageEnView1->Picture().isNull(); }, 10000);
  }

  // Members are destroyed in reverse order, so the window is destroyed before the temporary folder
  // and its files are removed.
  QTemporaryDir dir;
  TLumigrid_InfoForm form;
  QStringList messages, renames;
  QList<int> changedItems;
};

TEST_F(InfoFormTest, ShowsTheFactsOfAJpegWithExif) {
  const QString path = CameraJpeg("a.jpg");
  // Item index 4 shows as "n° 5": the title counts from one.
  form.ShowItem(4, path, 7);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Info Picture: n° 5"));
  EXPECT_EQ(form.Edit_FileName->text(), "a.jpg");
  EXPECT_FALSE(form.Edit_FileName->isReadOnly());
  EXPECT_TRUE(form.HasExif);
  EXPECT_FALSE(form.Panel_info->isHidden());
  EXPECT_EQ(form.Label_FDate->text(), "Date:  " + tw::DateTimeToStr(tw::FileDate(path)));
  EXPECT_TRUE(form.Label_FSize->text().startsWith("Size:  64 x 48 ")) << form.Label_FSize->text().toStdString();
  EXPECT_TRUE(form.Label_FSize->text().endsWith(" dpi"));
  // The location tooltip is the folder with a trailing slash.
  EXPECT_EQ(form.Label_Location->toolTip(), dir.path() + "/");
  // Four editable XP texts come first, then the camera facts in their table order.
  const QString want[kInfoRowCount] = {"Ann",   "Title", "Comment", "k1;k2", "2009:07:14 10:20:30",
                                       "Maker", "Model X", "200", "50 mm", "2.8", "1/250 sec",
                                       "- 2/3 stop", "16", "5", "0", "2"};
  for (int row = 0; row < kInfoRowCount; ++row) EXPECT_EQ(Value(row), want[row]) << row;
  EXPECT_EQ(form.SG2->verticalHeaderItem(11)->text(), "Exposure Bias:");
  // The author row is editable; the date row, the first fact row, is not.
  EXPECT_TRUE(form.SG2->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(form.SG2->item(4, 0)->flags() & Qt::ItemIsEditable);
  // A freshly shown picture has no changes, so Save starts disabled.
  EXPECT_FALSE(form.Button_save->isEnabled());
  EXPECT_TRUE(PreviewShown());
  // The preview keeps the picture's own 64 x 48 size.
  EXPECT_EQ(form.ImageEnView1->Picture().size(), QSize(64, 48));
}

// A camera picture without an EXIF date is named and filed by its file date: saving its texts
// must not make it a picture of today.
TEST_F(InfoFormTest, SavingTextsKeepsTheFileDate) {
  // The milliseconds matter: the final check compares the whole QDateTime, so the restored time
  // must keep them.
  const QDateTime taken(QDate(2025, 5, 5), QTime(9, 30, 15, 250));
  for (const QString& name : kCameraPictureNames) {
    SCOPED_TRACE(name.toStdString());
    const QString path = CameraPicture(name);
    {
      // The inner scope closes the file before its bytes are read and the window opens it.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
    }
    // The bytes before the save prove below that the file really changed.
    const QByteArray before = fixtures::ReadBytes(path);
    form.ShowItem(0, path, 7);
    Edit(irTitle, "A longer title than before");
    form.Button_save->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_NE(fixtures::ReadBytes(path), before) << "the title was written";
    EXPECT_EQ(tw::ReadImageInfo(path).xpTitle, "A longer title than before");
    // The modification time after the save equals the one set before it.
    EXPECT_EQ(QFileInfo(path).lastModified(), taken);
  }
}

TEST_F(InfoFormTest, NonAsciiXpTextsAreSavedAndReadBack) {
  for (const QString& name : kCameraPictureNames) {
    SCOPED_TRACE(name.toStdString());
    const QString path = CameraPicture(name);
    form.ShowItem(0, path, 7);
    ASSERT_TRUE(form.HasExif);
    Edit(irAuthor, kXp + " A");
    Edit(irTitle, kXp + " T");
    Edit(irComment, kXp + " C");
    Edit(irKeywords, kXp + " K");
    // Only the EXIF bit is set; no rename is pending.
    EXPECT_EQ(form.Changes, kChangedExif);
    EXPECT_EQ(form.Button_save->text(), "Save");
    ASSERT_TRUE(form.Button_save->isEnabled());
    form.Button_save->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // A successful save clears the changes and disables the button again.
    EXPECT_EQ(form.Changes, 0);
    EXPECT_FALSE(form.Button_save->isEnabled());
    const tw::ImageInfo info = tw::ReadImageInfo(path);
    EXPECT_EQ(info.xpAuthor, kXp + " A");
    EXPECT_EQ(info.xpTitle, kXp + " T");
    EXPECT_EQ(info.xpComment, kXp + " C");
    EXPECT_EQ(info.xpKeywords, kXp + " K");
    // The camera facts survive the rewrite: ISO stays 100 for the TIFF and 200 for the JPEG.
    EXPECT_EQ(tw::ReadExifFacts(path).isoSpeed, name.endsWith(".tif") ? 100 : 200);
    EXPECT_FALSE(tw::LoadImage(path, {}).isNull());  // still a picture
  }
  // One OnItemChanged per saved file, each with the item index 0 passed to ShowItem.
  EXPECT_EQ(changedItems, (QList<int>{0, 0}));
}

TEST_F(InfoFormTest, TypingInACellEnablesSaveAndAnOpenEditorIsSaved) {
  const QString path = CameraJpeg("a.jpg");
  form.ShowItem(0, path, 7);
  QTableWidgetItem* title = form.SG2->item(irTitle, 0);
  form.SG2->setCurrentItem(title);
  form.SG2->editItem(title);
  // The open cell editor is a QLineEdit inside the table's viewport.
  auto* editor = form.SG2->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("New title"));
  // Typing changes only the editor until it is committed.
  EXPECT_EQ(title->text(), "Title");  // not yet committed ...
  EXPECT_TRUE(form.Button_save->isEnabled());  // ... but the button already knows
  EXPECT_EQ(editor->text(), QStringLiteral("New title"));  // and the editor was not reset
  // Clicking Save commits the open editor's text, and that text is what gets written.
  form.Button_save->click();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(tw::ReadImageInfo(path).xpTitle, QStringLiteral("New title"));
  EXPECT_EQ(tw::ReadImageInfo(path).xpAuthor, "Ann");

  // An editor left open when another picture is shown never reaches that picture.
  const QString other = CameraJpeg("b.jpg", "Bob", "Other");
  form.SG2->setCurrentItem(form.SG2->item(irTitle, 0));
  form.SG2->editItem(form.SG2->item(irTitle, 0));
  editor = form.SG2->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("typed for a"));
  form.ShowItem(1, other, 7);
  EXPECT_EQ(form.Changes, 0);
  // The slot is called directly, because the button cannot be clicked with no changes; saving must
  // not carry the old editor's text into the new picture.
  form.Button_saveClick();
  EXPECT_EQ(Value(irTitle), "Other");
  EXPECT_EQ(form.Changes, 0);
  EXPECT_EQ(tw::ReadImageInfo(other).xpTitle, "Other");
}

TEST_F(InfoFormTest, SelectedFilesWriteOnlyTheEditedField) {
  const QString a = CameraJpeg("a.jpg", "Ann", "Old A");
  const QString b = CameraJpeg("b.jpg", "Bob", "Old B");
  // A JPEG without EXIF and a PNG join two camera JPEGs in the selection.
  const QString plain = fixtures::WriteJpeg(Path("plain.jpg"), fixtures::Sized(32, 32));
  const QString png = fixtures::WritePicture(Path("c.png"), fixtures::QuadrantPicture(20, 20));
  ASSERT_FALSE(tw::ReadImageInfo(plain).hasExif);
  const QByteArray pngBytes = fixtures::ReadBytes(png);

  form.ShowFiles({a, b, plain, png});
  // One "[Selected Files]" tab plus one tab per file, in the order given, so c.png is tab 4.
  ASSERT_EQ(form.PageControl_MultiPics->count(), 5);
  EXPECT_EQ(form.PageControl_MultiPics->tabText(0), "[Selected Files]");
  EXPECT_EQ(form.PageControl_MultiPics->tabText(4), "c.png");
  // With several files the name cannot be typed, but the values can be.
  EXPECT_TRUE(form.Edit_FileName->isReadOnly());
  EXPECT_TRUE(form.ValuesEditable());
  Edit(irTitle, kXp);
  // EditedRows is a bit mask by row; only the title's bit is set, so only the title is written to
  // each file.
  EXPECT_EQ(form.EditedRows, 1 << irTitle);
  form.Button_save->click();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  for (const auto& [path, author] : {std::pair{a, QString("Ann")}, std::pair{b, QString("Bob")}}) {
    const tw::ImageInfo info = tw::ReadImageInfo(path);
    EXPECT_EQ(info.xpTitle, kXp);
    EXPECT_EQ(info.xpAuthor, author);  // not erased by the shared edit
    EXPECT_EQ(info.xpComment, "Comment");
    EXPECT_EQ(tw::ReadExifFacts(path).model, "Model X");
  }
  const tw::ImageInfo plainInfo = tw::ReadImageInfo(plain);
  // The JPEG without EXIF gets a new block holding the title.
  EXPECT_TRUE(plainInfo.hasExif);  // the block was created
  EXPECT_EQ(plainInfo.xpTitle, kXp);
  EXPECT_EQ(plainInfo.xpAuthor, "");
  // The PNG cannot hold the values; its bytes stay the same and no message is given.
  EXPECT_EQ(fixtures::ReadBytes(png), pngBytes);
  // The "[Selected Files]" tab is shown again, emptied.
  EXPECT_EQ(form.Changes, 0);
  EXPECT_EQ(form.PageControl_MultiPics->currentIndex(), 0);
  EXPECT_EQ(Value(irTitle), "");

  // A file tab shows that file; a format that cannot hold the values is read-only.
  form.PageControl_MultiPics->setCurrentIndex(2);
  EXPECT_EQ(form.FileName, b);
  EXPECT_EQ(Value(irAuthor), "Bob");
  EXPECT_TRUE(form.SG2->item(irAuthor, 0)->flags() & Qt::ItemIsEditable);
  form.PageControl_MultiPics->setCurrentIndex(4);
  EXPECT_EQ(form.FileName, png);
  EXPECT_FALSE(form.ValuesEditable());
  EXPECT_FALSE(form.SG2->item(irAuthor, 0)->flags() & Qt::ItemIsEditable);

  // Showing another selection replaces the tabs.
  form.ShowFiles({b});
  EXPECT_EQ(form.PageControl_MultiPics->count(), 2);
  EXPECT_EQ(form.PageControl_MultiPics->tabText(1), "b.jpg");
}

TEST_F(InfoFormTest, FailedWritesLeaveFilesUnchangedAndAreReported) {
  // A file damaged after it was shown: Exiv2 cannot parse it, and the file keeps its bytes.
  const QString path = CameraJpeg("a.jpg");
  form.ShowItem(0, path, 7);
  QByteArray damaged = fixtures::ReadBytes(path);
  // The file is truncated to 200 bytes after the window has read it, so the damage is only found
  // at save time.
  damaged.truncate(200);
  fixtures::WriteBytes(path, damaged);
  Edit(irTitle, kXp);
  form.Button_save->click();
  // Exactly one message, naming the file; the unchanged bytes show nothing was partly written.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("a.jpg"));
  EXPECT_EQ(fixtures::ReadBytes(path), damaged);
  // The changes stay pending, so the user can try again.
  EXPECT_EQ(form.Changes, kChangedExif);  // still unsaved
  EXPECT_TRUE(form.Button_save->isEnabled());

  // A vanished file is reported, not taken for a success.
  messages.clear();
  // A removed file yields a "no longer exists" message, and the save does not create the file
  // again.
  QFile::remove(path);
  form.Button_save->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("no longer exists"));
  EXPECT_FALSE(QFileInfo::exists(path));

  // Among several files, the bad one is reported and the others are still written.
  messages.clear();
  const QString good = CameraJpeg("good.jpg");
  const QString bad = Path("bad.jpg");
  fixtures::WriteBytes(bad, "\xFF\xD8\xFF\xE1 not really a JPEG");
  const QByteArray badBytes = fixtures::ReadBytes(bad);
  // The bad file comes first in the list, so a failure must not stop the files after it.
  form.ShowFiles({bad, good});
  Edit(irComment, "shared");
  form.Button_save->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("bad.jpg"));
  EXPECT_FALSE(messages[0].contains("good.jpg"));
  EXPECT_EQ(fixtures::ReadBytes(bad), badBytes);
  EXPECT_EQ(tw::ReadImageInfo(good).xpComment, "shared");
  EXPECT_EQ(Value(irComment), "shared");  // kept for another try
}

TEST_F(InfoFormTest, RenameNeverReplacesAndRefusesHostileNames) {
  const QString a = CameraJpeg("a.jpg", "Ann");
  const QString b = CameraJpeg("b.jpg", "Bob");
  // The original bytes of both files prove the refused rename touched neither.
  const QByteArray aBytes = fixtures::ReadBytes(a), bBytes = fixtures::ReadBytes(b);
  form.ShowItem(2, a, 7);

  // "b.png" becomes b.jpg because the file's own extension is kept, and b.jpg already exists.
  TypeName("b.png");  // would become b.jpg, which exists
  EXPECT_EQ(form.Button_save->text(), "Rename");
  form.Button_save->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("already exists"));
  EXPECT_EQ(fixtures::ReadBytes(a), aBytes);
  EXPECT_EQ(fixtures::ReadBytes(b), bBytes);
  EXPECT_EQ(form.FileName, a);
  EXPECT_TRUE(renames.isEmpty());

  // Listing the folder, hidden files included, before the refused names shows afterwards that
  // nothing was created or moved.
  const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  // Each refused name gives exactly one message and leaves the shown file as it was, the empty
  // name too.
  for (const QString& hostile : {QStringLiteral("../x"), QStringLiteral("sub/x"),
                                 QStringLiteral(".."), QStringLiteral("")}) {
    messages.clear();
    TypeName(hostile);
    form.Button_save->click();
    EXPECT_EQ(messages.size(), 1) << hostile.toStdString();
    EXPECT_EQ(form.FileName, a);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
  // The parent folder has no x.jpg: "../x" did not leave the folder.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir.path()).dir().filePath("x.jpg")));

  // A good name together with a value edit.
  messages.clear();
  TypeName("holiday.png");
  Edit(irAuthor, "Carl");
  // A typed name and a value edit together give the combined caption and are saved in one click.
  EXPECT_EQ(form.Button_save->text(), "Save and Rename");
  form.Button_save->click();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  const QString holiday = Path("holiday.jpg");
  EXPECT_EQ(form.FileName, holiday);
  EXPECT_EQ(form.Edit_FileName->text(), "holiday.jpg");
  EXPECT_FALSE(QFileInfo::exists(a));
  // The author was written to the renamed file.
  EXPECT_EQ(tw::ReadImageInfo(holiday).xpAuthor, "Carl");
  // OnFileRenamed fires once, with the old and the new path.
  EXPECT_EQ(renames, QStringList{a + " -> " + holiday});
  EXPECT_EQ(form.Changes, 0);
  // The last changed item is index 2, the one passed to ShowItem.
  EXPECT_EQ(changedItems.last(), 2);
}

TEST_F(InfoFormTest, AFailedRenameKeepsTheNameEverywhere) {
  const QString a = CameraJpeg("a.jpg");
  const QString b = CameraJpeg("b.jpg");
  form.ShowFiles({a, b});
  // Tab 1 is the first file, a.
  form.PageControl_MultiPics->setCurrentIndex(1);
  ASSERT_EQ(form.FileName, a);
  {
    // The hook makes only renames fail, with EIO; all other file operations go through. It ends
    // with this scope, before the second click.
    tw::fs::ScopedFaultHook fail([](tw::fs::Operation op, const QString&) {
      return op == tw::fs::Operation::Rename ? EIO : 0;
    });
    TypeName("new");
    form.Button_save->click();
  }
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(a));
  EXPECT_FALSE(QFileInfo::exists(Path("new.jpg")));
  // After the failed rename the list, the tab text and the file on disk all keep the old name.
  EXPECT_EQ(form.FileNames, (QStringList{a, b}));
  EXPECT_EQ(form.PageControl_MultiPics->tabText(1), "a.jpg");
  EXPECT_TRUE(renames.isEmpty());

  // Without the fault the same click renames, and the tab and the list follow.
  form.Button_save->click();
  // Still one message: the successful retry adds none.
  EXPECT_EQ(messages.size(), 1);
  // The renamed entry is replaced in place, so the list keeps its order.
  EXPECT_EQ(form.FileNames, (QStringList{Path("new.jpg"), b}));
  EXPECT_EQ(form.PageControl_MultiPics->tabText(1), "new.jpg");
  EXPECT_TRUE(QFileInfo::exists(Path("new.jpg")));
  EXPECT_FALSE(QFileInfo::exists(a));
}

TEST_F(InfoFormTest, FilesThatCannotHoldExifAreReadOnly) {
  const QString png = fixtures::WritePicture(Path("p.png"), fixtures::QuadrantPicture(20, 20));
  // A PNG has no EXIF block and cannot hold one.
  form.ShowItem(0, png, 7);
  EXPECT_FALSE(form.HasExif);
  EXPECT_TRUE(form.Panel_info->isHidden());
  // The info panel is hidden, but the save panel stays for renaming.
  EXPECT_FALSE(form.Panel_save->isHidden());  // renaming is still allowed
  EXPECT_FALSE(form.ValuesEditable());
}

TEST_F(InfoFormTest, CameraPicturesShowFactsWithoutEditing) {
  tw::FakeCamera camera;
  QByteArray jpeg;
  {
    const QString path = fixtures::WriteJpeg(Path("cam.jpg"), fixtures::Sized(40, 30));
    jpeg = fixtures::ReadBytes(path);
  }
  tw::FakeCameraItem& item =
      camera.AddItem("/DCIM/100TEST/IMG_0001.JPG", jpeg, tw::EncodeDateTime(2010, 5, 6, 7, 8, 9));
  item.width = 40;
  item.height = 30;
  const tw::CameraItemRef ref = item.ref;
  form.ShowItem(0, "/DCIM/100TEST/IMG_0001.JPG", 7, &camera, ref, true);
  // The date comes from the camera item, not from any file on disk.
  EXPECT_EQ(form.Label_FDate->text(),
            "Date:  " + tw::DateTimeToStr(tw::EncodeDateTime(2010, 5, 6, 7, 8, 9)));
  // The size text ends after the height, without the dpi part a file on disk gets.
  EXPECT_EQ(form.Label_FSize->text(), "Size:  40 x 30 ");
  EXPECT_TRUE(form.Edit_FileName->isReadOnly());
  // Name, save panel and info panel are all closed to editing.
  EXPECT_TRUE(form.Panel_save->isHidden());
  EXPECT_TRUE(form.Panel_info->isHidden());
  // The size is checked right after ShowItem, without PreviewShown, so a camera picture's preview
  // must already be in place when ShowItem returns.
  EXPECT_EQ(form.ImageEnView1->Picture().size(), QSize(40, 30));
}

TEST(InfoFormLifetime, ClosingWhileThePreviewLoadsIsSafe) {
  QTemporaryDir dir;
  // A 1600 x 1200 picture makes it likely the loaders are still running when the window closes.
  const QString path = fixtures::WriteJpeg(dir.filePath("big.jpg"), fixtures::Sized(1600, 1200));
  bool closed = false;
  {
    // The window is created on the heap: caFree in OnFormClosed asks it to free itself on close.
    auto* form = new TLumigrid_InfoForm;
    form->OnFormClosed = [&](QObject*, TCloseAction& action) {
      closed = true;
      action = caFree;
    };
    form->ShowItem(0, path, 7);
    form->ShowItem(0, path, 7);  // a second loader; the first one is cancelled
    form->close();
  }
  EXPECT_TRUE(closed);
  // The window is freed by the deferred delete; the loaders end without reaching it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // True means every loader ended after the window was gone.
  EXPECT_TRUE(TLumigrid_LoadPicThread::CancelAndWaitAll());
}

// Without a ShowMessage of a test's own, the window shows a failed save in a message box of its
// own: every file it names, however deep its folder, is shown whole on a line of its own.
TEST(InfoFormMessages, TheWindowsOwnBoxShowsEveryFileASaveFailedForWhole) {
  // This test has no fixture, so it sets the formats itself.
  tw::SetFormats(tw::FixedFormats());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A deep folder with spaces in its names makes long paths; the check is that each is shown
  // whole.
  const QString folder =
      dir.path() + "/Andersson family photographs/Holidays 2026/Summer on the coast";
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList files;
  // Both files are broken JPEGs, so the save fails for both and the box names both.
  for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
    files << folder + "/" + name;
    fixtures::WriteBytes(files.back(), "\xFF\xD8\xFF\xE1 not really a JPEG");
  }
  TLumigrid_InfoForm form;
  form.ShowFiles(files);
  form.SG2->item(irComment, 0)->setText("shared");
  // ReadMessageBox runs the click and captures the box it shows.
  const ShownMessageBox box = ReadMessageBox([&] { form.Button_save->click(); });
  EXPECT_EQ(box.Title, form.windowTitle());
  EXPECT_EQ(box.Icon, QMessageBox::Warning);
  // Each failed file's path appears in quotes, whole.
  EXPECT_TRUE(ShowsPathsWhole(box, {'"' + files[0] + '"', '"' + files[1] + '"'}));
  // The loaders started by ShowFiles have ended before the test returns.
  EXPECT_TRUE(TLumigrid_LoadPicThread::CancelAndWaitAll());
}

}  // namespace
