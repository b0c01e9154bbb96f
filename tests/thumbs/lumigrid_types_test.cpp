/*
 * Checks the value types and extension tables used by the thumbnail grid: the one-byte caption
 * set, membership of extensions in each group, the layout of the tables themselves, and custom
 * file format records. Extensions are matched after trimming blanks, with only ASCII letters
 * folding case. A table search is bounded by an inclusive high index that is clamped to the
 * table's end. Custom formats are looked up without regard to case, with an optional leading dot
 * and with no trimming.
 */
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/lumigrid_types.h"

#include <gtest/gtest.h>

#include <QSet>

#include <vector>

namespace {

// ---- Caption set -------------------------------------------------------------------------------

TEST(CaptionsSettings, MemberNIsBitNOfTheStoredByte) {
  // toByte and fromByte round-trip the set as a single byte; a byte of 0xFF holds all eight
  // members.
  EXPECT_EQ(kDefaultThumbCaptionSettings.toByte(), 0x03);
  EXPECT_EQ(TLG_Thumb_CaptionsSettings({cap_ShowEXIF_XPComment, cap_ShowFileSize}).toByte(), 0x84);

  auto s = TLG_Thumb_CaptionsSettings::fromByte(0xFF);
  EXPECT_EQ(s.count(), 8);
  s.remove(cap_ShowDimensions);
  s.setMember(cap_ShowFileName, false);
  EXPECT_EQ(s.toByte(), 0xF6);
  EXPECT_FALSE(s.contains(cap_ShowDimensions));
  EXPECT_TRUE(s.contains(cap_ShowEXIF_XPTitle));
  EXPECT_TRUE(TLG_Thumb_CaptionsSettings().isEmpty());
  static_assert(sizeof(TLG_Thumb_CaptionsSettings) == 1);
}

// ---- Extension membership ----------------------------------------------------------------------

struct MembershipCase {
  const char16_t* ext;
  bool jpeg, gif, tiff, raw, video, readable, writable;
};

// Lets gtest print a case as its quoted extension instead of the raw bytes of the struct.
void PrintTo(const MembershipCase& c, std::ostream* os) {
  *os << '"' << QString::fromUtf16(c.ext).toStdString() << '"';
}

class ExtensionMembership : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(ExtensionMembership, AnswersEveryGroup) {
  const auto& c = GetParam();
  const QStringView ext(c.ext);
  EXPECT_EQ(IsJpegExtension(ext), c.jpeg);
  EXPECT_EQ(IsGifExtension(ext), c.gif);
  EXPECT_EQ(IsTiffExtension(ext), c.tiff);
  EXPECT_EQ(IsRawExtension(ext), c.raw);
  EXPECT_EQ(IsVideoExtension(ext), c.video);
  // The high argument is the last index searched, so 66 and 27 cover the whole 67- and 28-entry
  // tables.
  EXPECT_EQ(IsExtensionInTable(ext, ReadableExtensions, 66), c.readable);
  EXPECT_EQ(IsExtensionInTable(ext, WritableExtensions, 27), c.writable);
}

// Rows cover blanks, tabs and carriage returns around the extension, a missing dot, groups that
// overlap only partly, a non-ASCII capital, an empty string and a control character. Test names
// are built from the index because the extensions are not valid names.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionMembership,
    ::testing::Values(
        //            ext          jpeg   gif    tiff   raw    video  read   write
        MembershipCase{u".jpg",    true,  false, false, false, false, true,  true},
        MembershipCase{u" .JPG ",  true,  false, false, false, false, true,  true},
        MembershipCase{u"\t.Jpe\r", true, false, false, false, false, true,  true},
        MembershipCase{u"jpg",     false, false, false, false, false, false, false},
        MembershipCase{u".mp4",    false, false, false, false, true,  false, false},
        MembershipCase{u".MOV",    false, false, false, false, true,  true,  false},
        MembershipCase{u".dng",    false, false, false, true,  false, true,  false},
        MembershipCase{u".thm",    false, false, false, false, false, true,  false},
        MembershipCase{u".tiff",   false, false, true,  false, false, true,  true},
        MembershipCase{u".Gif",    false, true,  false, false, false, true,  true},
        MembershipCase{u".pdf",    false, false, false, false, false, false, true},
        // Only ASCII letters fold: a dotless capital I is no "i".
        MembershipCase{u".\u0130CO", false, false, false, false, false, false, false},
        MembershipCase{u"",        false, false, false, false, false, false, false},
        MembershipCase{u" \x01 ",  false, false, false, false, false, false, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// high is inclusive: -1 searches nothing, 0 searches only the first entry, and 1000 is clamped to
// the end. ".jpe" is found only when high reaches beyond index 1.
TEST(ExtensionTables, HighLimitsTheSearchAndIsClampedAtTheEnd) {
  EXPECT_FALSE(IsExtensionInTable(u".jpg", JpegExtensions, -1));
  EXPECT_TRUE(IsExtensionInTable(u".jpg", JpegExtensions, 0));
  EXPECT_FALSE(IsExtensionInTable(u".jpe", JpegExtensions, 1));
  EXPECT_TRUE(IsExtensionInTable(u".jpe", JpegExtensions, 1000));
  EXPECT_FALSE(IsExtensionInTable(u".jpe", std::span<const QStringView>(), 5));
  // Entries are trimmed too, and a QStringList works as a table.
  EXPECT_TRUE(IsExtensionInTable(u".ABC", QStringList{u".x"_qs, u"  .abc\n"_qs}, 1));
  EXPECT_FALSE(IsExtensionInTable(u".ABC", QStringList{u".x"_qs, u"  .abc\n"_qs}, 0));
}

// Lower-cases every entry so that the subset checks below ignore case.
template <std::size_t N>
QSet<QString> LowerSet(const std::array<QStringView, N>& table) {
  QSet<QString> set;
  for (auto e : table) set.insert(e.toString().toLower());
  return set;
}

TEST(ExtensionTables, SizesEndsAndSubsets) {
  EXPECT_EQ(ReadableExtensions.size(), 67u);
  EXPECT_EQ(WritableExtensions.size(), 28u);
  EXPECT_EQ(RawExtensions.size(), 24u);
  EXPECT_EQ(TiffExtensions.size(), 2u);
  EXPECT_EQ(GifExtensions.size(), 1u);
  EXPECT_EQ(JpegExtensions.size(), 3u);
  EXPECT_EQ(VideoExtensions.size(), 5u);
  EXPECT_EQ(ReadableExtensions.front(), u".bmp");
  EXPECT_EQ(ReadableExtensions[31], u".wbmp");
  EXPECT_EQ(ReadableExtensions[62], u".thm");
  EXPECT_EQ(ReadableExtensions.back(), u".wmv");
  EXPECT_EQ(WritableExtensions.back(), u".pdf");
  EXPECT_EQ(RawExtensions.front(), u".NRW");
  EXPECT_EQ(RawExtensions.back(), u".DNG");

  // No table holds a duplicate (ignoring case), and every entry is ".something" without blanks.
  const std::vector<std::span<const QStringView>> all = {
      ReadableExtensions, WritableExtensions, RawExtensions, TiffExtensions,
      GifExtensions,      JpegExtensions,     VideoExtensions};
  // Every table must hold entries of at least two characters that start with '.', contain no
  // blank, and have no duplicate when case is ignored.
  for (auto table : all) {
    QSet<QString> seen;
    for (auto e : table) {
      EXPECT_TRUE(e.size() >= 2 && e.startsWith(u'.') && !e.contains(u' ')) << e.toString().toStdString();
      EXPECT_FALSE(seen.contains(e.toString().toLower())) << e.toString().toStdString();
      seen.insert(e.toString().toLower());
    }
  }

  const auto readable = LowerSet(ReadableExtensions);
  EXPECT_TRUE(readable.contains(LowerSet(RawExtensions)));
  EXPECT_TRUE(readable.contains(LowerSet(JpegExtensions)));
  EXPECT_TRUE(readable.contains(LowerSet(TiffExtensions)));
  EXPECT_TRUE(readable.contains(LowerSet(GifExtensions)));
  // Every video extension except ".mp4" must also be readable.
  auto video = LowerSet(VideoExtensions);
  video.remove(u".mp4"_qs);
  EXPECT_TRUE(readable.contains(video));
  EXPECT_FALSE(readable.contains(u".mp4"_qs));
}

// ---- Custom file formats -----------------------------------------------------------------------

bool DrawNothing(bool&, QImage&, const QString&, int) { return false; }

// Clears the format first so that only the extension differs from a default record.
TLG_Browser_FileFormat Format(const QString& ext) {
  TLG_Browser_FileFormat f;
  ClearFileFormat(f);
  f.Extension = ext;
  return f;
}

// After clearing, Flag3 is true and the record equals a value-initialized TLG_Browser_FileFormat.
TEST(FileFormat, ClearResetsEveryField) {
  TLG_Browser_FileFormat f{u".x"_qs, u"X files"_qs, true, true, &DrawNothing, false};
  ClearFileFormat(f);
  EXPECT_TRUE(f.Extension.isEmpty());
  EXPECT_TRUE(f.Description.isEmpty());
  EXPECT_FALSE(f.Flag1);
  EXPECT_FALSE(f.Flag2);
  EXPECT_EQ(f.DrawThumbnail, nullptr);
  EXPECT_TRUE(f.Flag3);
  EXPECT_EQ(f, TLG_Browser_FileFormat{});
}

// Matching ignores case but not leading blanks, and the first match wins. A limit of 0 or -1 finds
// nothing and 99 is clamped to the list, so ".mp4" is still found at index 1.
TEST(FileFormat, IndexOfFileFormatMatchesCaseButNotBlanks) {
  const std::vector<TLG_Browser_FileFormat> formats = {Format(u".abc"_qs), Format(u".mp4"_qs),
                                                       Format(u".ABC"_qs)};
  EXPECT_EQ(IndexOfFileFormat(Format(u".ABC"_qs), formats, 2), 0);  // first duplicate wins
  EXPECT_EQ(IndexOfFileFormat(Format(u".MP4"_qs), formats, 2), 1);
  EXPECT_EQ(IndexOfFileFormat(Format(u" .abc"_qs), formats, 2), -1);
  EXPECT_EQ(IndexOfFileFormat(Format(u".mp4"_qs), formats, 0), -1);
  EXPECT_EQ(IndexOfFileFormat(Format(u".mp4"_qs), formats, -1), -1);
  EXPECT_EQ(IndexOfFileFormat(Format(u".mp4"_qs), formats, 99), 1);
  EXPECT_EQ(IndexOfFileFormat(Format(u".mp4"_qs), {}, 0), -1);
  // Typed with or without the dot, an extension names the same format.
  EXPECT_EQ(IndexOfFileFormat(Format(u"mp4"_qs), formats, 2), 1);
  EXPECT_EQ(IndexOfFileFormat(Format(u""_qs), formats, 2), -1);
}

// Any number of leading dots is reduced to exactly one. Empty input gives a null QString, not ".".
TEST(FileFormat, NormalizeCustomExtensionGivesOneLeadingDot) {
  EXPECT_EQ(NormalizeCustomExtension(u"abc"), u".abc"_qs);
  EXPECT_EQ(NormalizeCustomExtension(u"..abc"), u".abc"_qs);
  EXPECT_EQ(NormalizeCustomExtension(u".abc"), u".abc"_qs);
  EXPECT_EQ(NormalizeCustomExtension(u""), QString());
}

}  // namespace
