/*
 * Unit tests for the grid's small helpers: EXIF orientation turns, size fitting, progress
 * percents, pick-mode levels, rectangle hits, colour inversion, date joining, list guards,
 * extension filters, the cache ID string, digit-run scanning and natural name order. Most tests
 * walk a table of inputs and expected outputs in a loop and print the input on failure. The
 * orientation tests store letters in the red channel of each pixel, so a turned picture can be
 * compared as rows of text. The ID-string test replaces the global date formats and puts them back
 * before it ends.
 */
#include "thumbs/core/lumigrid_utils.h"

#include <gtest/gtest.h>

#include <QList>

#include <string>

namespace {

// ---- EXIF orientation --------------------------------------------------------------------------

// A picture whose pixels spell letters, so a turned or mirrored picture reads as rows of text.
QImage LetterImage(const std::vector<std::string>& rows) {
  // The width comes from the first row, so every row must be as long as the first and the list
  // must not be empty. Each character's code goes into the red channel; green and blue stay 0.
  QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_RGB888);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(rows[y][x], 0, 0));
  return img;
}

std::vector<std::string> Letters(const QImage& img) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.height(); ++y) {
    std::string row;
    // Reads the red channel back as a character, which undoes LetterImage: an RGB888 channel holds
    // 8 bits, so ASCII letters come back unchanged.
    for (int x = 0; x < img.width(); ++x) row += char(qRed(img.pixel(x, y)));
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;

TEST(ExifOrientation, ApplyTurnsAnUprightPictureIntoTheStoredLayout) {
  const Rows upright = {"abc", "def"};
  // Values 0, 1 and 9 leave the picture as it is. 2 mirrors it, 3 turns it half round and 4 flips
  // it top to bottom. 5 to 8 swap width and height, so the 3x2 input becomes 2x3 with three rows
  // of two letters.
  const std::vector<std::pair<int, Rows>> cases = {
      {0, {"abc", "def"}},        {1, {"abc", "def"}},        {9, {"abc", "def"}},
      {2, {"cba", "fed"}},        {3, {"fed", "cba"}},        {4, {"def", "abc"}},
      {5, {"ad", "be", "cf"}},    {6, {"cf", "be", "ad"}},    {7, {"fc", "eb", "da"}},
      {8, {"da", "eb", "fc"}},
  };
  for (const auto& [orientation, expected] : cases) {
    QImage img = LetterImage(upright);
    ApplyExifOrientation(img, orientation);
    EXPECT_EQ(Letters(img), expected) << "orientation " << orientation;
    // Turning must keep the pixel format, or Letters would read channels laid out differently.
    EXPECT_EQ(img.format(), QImage::Format_RGB888) << "orientation " << orientation;
  }
}

TEST(ExifOrientation, MakeUprightUndoesEveryStoredOrientation) {
  const Rows upright = {"abc", "def"};
  // Round-trips every value from 0 to 9, including the out-of-range ones, so MakeUpright must undo
  // exactly what ApplyExifOrientation does for each value.
  for (int orientation = 0; orientation <= 9; ++orientation) {
    QImage img = LetterImage(upright);
    ApplyExifOrientation(img, orientation);
    MakeUpright(img, orientation);
    EXPECT_EQ(Letters(img), upright) << "orientation " << orientation;
  }
  // A camera stores a picture meant to be turned clockwise for display (tag 6) turned the other
  // way: making it upright turns it clockwise.
  QImage stored = LetterImage({"cf", "be", "ad"});
  MakeUpright(stored, 6);
  EXPECT_EQ(Letters(stored), upright);
}

TEST(ExifOrientation, RemapSwapsTheQuarterTurnPairs) {
  // Only 5 and 7 swap, and 6 and 8 swap; every other value, including 1 to 4, maps to 0.
  const int expected[] = {0, 0, 0, 0, 0, 7, 8, 5, 6, 0};
  for (int o = 0; o <= 9; ++o) EXPECT_EQ(RemapExifOrientation(o), expected[o]) << o;
}

// ---- Sizes, progress, levels -------------------------------------------------------------------

TEST(Sizes, FitKeepingAspect) {
  struct Case { std::uint32_t w, h; int maxW, maxH; std::uint32_t outW, outH; };
  // 4000x3000 into 100x100 is limited by the width: 3000 * 100 / 4000 = 75. 3x1 into 100x5 is
  // limited by the height, so the width becomes 15. A zero width still scales to the height limit,
  // while a zero height or a limit of 0 or below leaves the size unchanged.
  const Case cases[] = {
      {4000, 3000, 100, 100, 100, 75},
      {30, 40, 100, 100, 75, 100},    // enlarged
      {10, 7, 5, 100, 5, 3},          // the float ratio: 5 * (1 / 1.4285715f) is just under 3.5
      {2, 1, 5, 100, 5, 2},           // 2.5 rounds to even
      {100, 50, 200, 100, 200, 100},  // a tie takes the width branch
      {3, 1, 100, 5, 15, 5},
      {0, 10, 100, 100, 0, 100},
      {640, 480, 0, 100, 640, 480},   // no room: unchanged
      {640, 480, 100, -3, 640, 480},
      {640, 0, 100, 100, 640, 0},
  };
  for (const auto& c : cases) {
    // FitKeepingAspect changes its arguments in place, so it works on copies and the case's input
    // can still be printed.
    std::uint32_t w = c.w, h = c.h;
    FitKeepingAspect(w, h, c.maxW, c.maxH);
    EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " into " << c.maxW << "x" << c.maxH;
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " into " << c.maxW << "x" << c.maxH;
  }
}

TEST(Sizes, ProgressPercent) {
  struct Case { int pos, min, max, percent; };
  // The cases fit (pos - min + 1) out of (max - min + 1), with halves rounded to even: 1 in 1..8
  // is 12.5 and gives 12, 3 in 1..8 is 37.5 and gives 38. An empty span (max < min) gives 0. The
  // full int span is 2^32, which needs wider arithmetic than int.
  const Case cases[] = {{0, 0, 0, 100}, {4, 0, 9, 50},  {0, 0, -1, 0},      {1, 1, 8, 12},
                        {3, 1, 8, 38},  {8, 1, 8, 100}, {1, 1, 3, 33},      {2, 1, 3, 67},
                        {0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 50}};
  for (const auto& c : cases)
    EXPECT_EQ(ProgressPercent(c.pos, c.min, c.max), c.percent) << c.pos << "," << c.min << "," << c.max;
}

TEST(Sizes, GroupLevelOfPickMode) {
  // Modes 4-8 and 11-15 give levels 1-5, while 0-3, 9 and 16 give 0. 132 and 143 give the same
  // levels as 4 and 15.
  const std::pair<int, int> cases[] = {{0, 0},  {3, 0},  {4, 1},  {11, 1}, {5, 2},   {12, 2},
                                       {6, 3},  {13, 3}, {7, 4},  {14, 4}, {8, 5},   {15, 5},
                                       {9, 0},  {16, 0}, {132, 1}, {143, 5}, {255, 0}};
  for (auto [mode, level] : cases) EXPECT_EQ(GroupLevelOfPickMode(std::uint8_t(mode)), level) << mode;
}

TEST(Geometry, PointInRectIncludesAllFourEdges) {
  // Built from two corners, so the right edge 30 and the bottom edge 40 lie inside the rectangle,
  // as the first three checks show.
  const QRect r(QPoint(10, 20), QPoint(30, 40));
  EXPECT_TRUE(PointInRect({10, 20}, r));
  EXPECT_TRUE(PointInRect({30, 40}, r));
  EXPECT_TRUE(PointInRect({30, 20}, r));
  EXPECT_FALSE(PointInRect({31, 40}, r));
  EXPECT_FALSE(PointInRect({30, 41}, r));
  EXPECT_FALSE(PointInRect({9, 25}, r));
  EXPECT_FALSE(PointInRect({20, 19}, r));
  // Edges are taken as they stand: a rect whose right is left of its left holds nothing.
  EXPECT_FALSE(PointInRect({20, 30}, QRect(QPoint(30, 20), QPoint(10, 40))));
}

TEST(Geometry, InvertColorAndCaptionCount) {
  // Each channel becomes 255 minus itself: 128 becomes 127.
  EXPECT_EQ(InvertColor(QColor(0, 128, 255)), QColor(255, 127, 0));
  EXPECT_EQ(InvertColor(Qt::white), QColor(Qt::black));
  EXPECT_EQ(CaptionLineCount({}), 0);
  EXPECT_EQ(CaptionLineCount(kDefaultThumbCaptionSettings), 2);
  EXPECT_EQ(CaptionLineCount(TLG_Thumb_CaptionsSettings::fromByte(0xFF)), 8);
}

TEST(Dates, CombineDateTimeTakesOnlyTheTimeOfDay) {
  // The result takes its date from the second argument and its time of day from the first, down to
  // the millisecond.
  const TDateTime time = tw::EncodeDateTime(2001, 5, 6, 13, 45, 30, 250);
  const TDateTime date = tw::EncodeDateTime(2020, 2, 29);
  EXPECT_EQ(tw::DecodeDateTime(CombineDateTime(time, date)),
            (tw::DateTimeParts{2020, 2, 29, 13, 45, 30, 250}));
  // A time of exactly midnight adds nothing, so the date comes back unchanged.
  EXPECT_EQ(CombineDateTime(tw::EncodeDateTime(2001, 5, 6), date), date);
  // Half a millisecond before midnight rounds up to a whole day, not back to 00:00.
  const TDateTime lastInstant = 36526.0 + (86400000.0 - 0.4) / 86400000.0;
  EXPECT_EQ(tw::DecodeDateTime(CombineDateTime(lastInstant, date)),
            (tw::DateTimeParts{2020, 3, 1, 0, 0, 0, 0}));
}

// ---- Lists -------------------------------------------------------------------------------------

TEST(Lists, IsValidListIndex) {
  const QList<int> list = {1, 2, 3};
  // The list type is named explicitly because a bare nullptr gives the template nothing to deduce
  // it from.
  EXPECT_FALSE(IsValidListIndex<QList<int>>(nullptr, 0));
  EXPECT_FALSE(IsValidListIndex(&list, -1));
  EXPECT_TRUE(IsValidListIndex(&list, 0));
  EXPECT_TRUE(IsValidListIndex(&list, 2));
  EXPECT_FALSE(IsValidListIndex(&list, 3));
}

TEST(Lists, AddUniqueStringIgnoresCase) {
  QStringList list = {u"Photos"_qs};
  // "PHOTOS" equals "Photos" ignoring case, so nothing is added and the first spelling stays.
  AddUniqueString(u"PHOTOS"_qs, list);
  AddUniqueString(u"Videos"_qs, list);
  AddUniqueString(u"videos"_qs, list);
  EXPECT_EQ(list, (QStringList{u"Photos"_qs, u"Videos"_qs}));
}

TEST(Lists, CopyStringList) {
  const QStringList source = {u"a"_qs, u"b"_qs};
  QStringList target = {u"old"_qs};

  QStringList* dest = nullptr;
  // The destination pointer is passed by reference; a null destination stays null and nothing is
  // copied.
  CopyStringList(&source, dest);
  EXPECT_EQ(dest, nullptr);

  dest = &target;
  CopyStringList(&source, dest);
  EXPECT_EQ(target, source);

  // Copying a list onto itself leaves it unchanged.
  CopyStringList(dest, dest);
  EXPECT_EQ(target, source);

  // A null source sets the destination pointer to null.
  CopyStringList(nullptr, dest);
  EXPECT_EQ(dest, nullptr);
  EXPECT_EQ(target, source);  // the list it pointed to is left alone
}

// ---- Filter ------------------------------------------------------------------------------------

TEST(Filter, ExtensionMatchesFilter) {
  struct Case { const char16_t* ext; const char16_t* filter; bool match; };
  // "[RAW FILES]" matches case-sensitively as a whole token, while "*.ext" patterns ignore case.
  // "*.*" and "*" match even an empty extension. A list joined by ";", a partial extension, a
  // trailing blank, an empty filter and an extension without "*" all fail.
  const Case cases[] = {
      {u".NEF", u"[RAW FILES]", true},   {u".NEF", u"[raw files]", false},
      {u".jpg", u"[RAW FILES]", false},  {u".JPG", u"*.jpg", true},
      {u".jpg", u"*.*", true},           {u"", u"*.*", true},
      {u".jpg", u"*.JPG;*.PNG", false},  {u".jpg", u"*.jp", false},
      {u".JPG", u"*.JPG ", false},       {u"", u"*", true},
      {u".jpg", u"", false},             {u".jpg", u".jpg", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtensionMatchesFilter(QStringView(c.ext), QStringView(c.filter)), c.match)
        << QString::fromUtf16(c.ext).toStdString() << " / " << QString::fromUtf16(c.filter).toStdString();
}

TEST(Filter, MatchesFilterTakesTheExtensionFromTheNamePartOnly) {
  // The extension is taken after the last dot of the part after the last slash. A dot in a folder
  // name does not count, and "archive.tar.gz" has the extension ".gz".
  EXPECT_TRUE(MatchesFilter(u"/pics/IMG_0001.JPG", u"*.jpg"));
  EXPECT_TRUE(MatchesFilter(u"/a/b.c/photo.nef", u"[RAW FILES]"));
  EXPECT_FALSE(MatchesFilter(u"/pics.jpg/README", u"*.jpg"));
  EXPECT_TRUE(MatchesFilter(u"/pics.jpg/README", u"*"));
  EXPECT_TRUE(MatchesFilter(u"/pics/archive.tar.gz", u"*.gz"));
}

// ---- Cache key ---------------------------------------------------------------------------------

TEST(CacheKey, MakeIDStringJoinsNameDateAndSize) {
  const tw::FormatSettings saved = tw::Formats();
  // Fixed formats make the date text the same under any locale; the saved formats are put back at
  // the end so later tests see the usual ones.
  tw::SetFormats(tw::FixedFormats());
  // Path, date text and size are joined with no separator between them.
  EXPECT_EQ(MakeIDString(u"/p/a.jpg"_qs, 1234, tw::EncodeDateTime(2009, 7, 14, 18, 5, 6)),
            u"/p/a.jpg2009-07-14 18:05:061234"_qs);
  // Sizes past 4 GiB keep every digit; a midnight date shows no time.
  EXPECT_EQ(MakeIDString(u"/v/b.mov"_qs, 5000000000LL, tw::EncodeDateTime(2020, 1, 2)),
            u"/v/b.mov2020-01-025000000000"_qs);
  tw::SetFormats(saved);
}

// ---- Natural order -----------------------------------------------------------------------------

TEST(NaturalOrder, ScanDigitRun) {
  struct Case { const char16_t* s; int pos, len, count; std::int64_t value; int next; };
  // Positions count from 1 and Len is the last position that may be read: position 3 in "ab123c"
  // is '1', and with Len 4 only "12" is read, so NextPos becomes 5. With no digit at the start,
  // Count is 0 and NextPos stays at the start position. Leading zeros count in Count but not in
  // Value.
  const Case cases[] = {
      {u"ab123c", 3, 6, 3, 123, 6},
      {u"ab123c", 3, 4, 2, 12, 5},  // the run ends at Len
      {u"abc", 1, 3, 0, 0, 1},
      {u"42", 1, 99, 2, 42, 3},     // a Len past the end stops at the end
      {u"9223372036854775807", 1, 19, 19, std::numeric_limits<std::int64_t>::max(), 20},
      {u"9223372036854775808", 1, 19, 19, kDigitRunOverflowValue, 20},
      {u"0000000000000000000000001", 1, 25, 25, 1, 26},
  };
  for (const auto& c : cases) {
    const TDigitRun run = ScanDigitRun(QStringView(c.s), c.pos, c.len);
    EXPECT_EQ(run.Count, c.count) << QString::fromUtf16(c.s).toStdString();
    EXPECT_EQ(run.Value, c.value) << QString::fromUtf16(c.s).toStdString();
    EXPECT_EQ(run.NextPos, c.next) << QString::fromUtf16(c.s).toStdString();
  }
}

TEST(NaturalOrder, NaturalCompareNamesSigns) {
  struct Case { const char16_t* a; const char16_t* b; bool withExt; int sign; };
  // Digit runs compare by value, so 2 sorts before 10. ASCII letters fold case, while other
  // letters compare by code, so 0xC9 sorts before 0xE9. With withExt the extension is compared
  // last and case-sensitively, which puts "JPG" before "jpg"; without it the two names tie.
  const Case cases[] = {
      {u"img2.jpg", u"img10.jpg", true, -1},
      {u"img2", u"img10", true, -1},
      {u"IMG_0010.JPG", u"img_10.jpg", true, 1},        // the longer run sorts after
      {u"a1b", u"a1c", false, -1},                        // compares on after equal runs
      {u"photo.JPG", u"photo.jpg", true, -1},             // extensions last, case-sensitive
      {u"photo.JPG", u"photo.jpg", false, 0},
      {u"20130101120000", u"20130101120001", false, -1},  // long runs by full value
      {u"a", u"a1", false, -1},
      {u"B", u"a", false, 1},
      {u"", u"a", false, -1},
      {u"", u"", true, 0},
      {u"file.txt", u"file", true, 1},
      {u"a_1", u"a1", false, 1},
      {u"\u00C9a", u"\u00E9a", false, -1},               // only ASCII letters fold
      // Runs too big for 64 bits count alike; the names then tie.
      {u"x99999999999999999998", u"x99999999999999999999", false, 0},
      {u"/photos/2021", u"/photos/2020.old", false, 1},
  };
  for (const auto& c : cases) {
    const QStringView a(c.a), b(c.b);
    EXPECT_EQ(Sign(NaturalCompareNames(a, b, c.withExt)), c.sign)
        << a.toString().toStdString() << " vs " << b.toString().toStdString();
    // Swapping the arguments must flip the sign, so each row checks both orders.
    EXPECT_EQ(Sign(NaturalCompareNames(b, a, c.withExt)), -c.sign)
        << b.toString().toStdString() << " vs " << a.toString().toStdString();
  }
}

}  // namespace
