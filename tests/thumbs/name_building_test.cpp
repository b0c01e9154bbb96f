// The naming rules: file names, target paths, folder names and path parts, previews, and the
// proof that no subject, separator or pattern can put a file outside its destination folder.
#include "thumbs/core/name_building.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "thumbs/core/lumigrid_shell_processor.h"
#include "platform/safe_name.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

// 14 July 2009 10:22:05.000, the date of the picture in most cases below.
TDateTime Day(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return tw::EncodeDateTime(y, m, d, h, n, s, ms);
}
const TDateTime kShot = Day(2009, 7, 14, 10, 22, 5);

// The usual format of the cases: subject Trip, factory separators and patterns, resolved.
TLG_Shell_FileRenameFormat TripFormat(int renameOptions) {
  // The factory patterns still hold "?" placeholders, so each caller resolves the format before
  // building a name. RenameOptions is always overwritten because the factory value 2 would keep
  // the source name.
  TLG_Shell_FileRenameFormat f = FactoryFileRenameFormat();
  f.Subject = QStringLiteral("Trip");
  f.RenameOptions = std::uint8_t(renameOptions);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Date patterns

struct PatternCase {
  const char* label;
  TDateTime date;
  const char* pattern;
  const char* expected;
};

class DatePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DatePattern, FormatsTokensAndCopiesTheRest) {
  const PatternCase& c = GetParam();
  // Tokens in the pattern are replaced by parts of the date; everything else in the pattern is
  // copied as it stands.
  EXPECT_EQ(FormatDatePattern(c.date, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
}

// The last argument names each test case after its label, so a failure names the rule it broke.
// The longest token is read first: "YYYYY" is a four-letter year followed by a literal Y. A single
// letter is not a token. 10:22:04.9999999 rounds to 05.000, and 0.4 ms before the end of 2008
// carries into 2009-01-01.
INSTANTIATE_TEST_SUITE_P(
    Tokens, DatePattern,
    ::testing::Values(
        PatternCase{"FullDateTime", Day(2009, 7, 4, 8, 2, 5, 7), "YYYY-MM-DD HH-NN-SS-ZZZ",
                    "2009-07-04 08-02-05-007"},
        PatternCase{"LowerCaseTokens", Day(2009, 7, 4, 8, 2, 5, 7), "yyyy.mm.dd hh.nn.ss.zzz",
                    "2009.07.04 08.02.05.007"},
        PatternCase{"TwoDigitYear", Day(2001, 12, 31), "YYMMDD", "011231"},
        PatternCase{"LongestTokenFirst", Day(2009, 7, 4), "YYYYY", "2009Y"},
        PatternCase{"SingleLettersAndColonsAreLiteral", Day(2009, 7, 4, 23, 59), "Y M D H:N/S",
                    "Y M D H:N/S"},
        PatternCase{"AfternoonHour", Day(2009, 7, 4, 23, 0), "HH", "23"},
        PatternCase{"NonAsciiLiteral", Day(2009, 7, 4), "été DD", "été 04"},
        PatternCase{"MillisecondsRoundWithCarry", Day(2009, 7, 14, 10, 22, 4) + 0.9999999 / 86400.0,
                    "HH-NN-SS-ZZZ", "10-22-05-000"},
        PatternCase{"CarryIntoTheNextYear", Day(2008, 12, 31) + (86400.0 - 0.0004) / 86400.0,
                    "YYYY-MM-DD HH-NN-SS", "2009-01-01 00-00-00"},
        PatternCase{"EmptyPattern", Day(2009, 7, 4), "", ""}),
    [](const auto& i) { return std::string(i.param.label); });

// Letters that Unicode case folding equates with a token letter stay literal: only the ASCII
// letters form tokens, whatever the locale.
INSTANTIATE_TEST_SUITE_P(
    UnicodeLookalikes, DatePattern,
    ::testing::Values(
        PatternCase{"LongSIsNotSeconds", Day(2009, 7, 4, 8, 2, 5), "\u017F\u017F", "\u017F\u017F"},
        PatternCase{"LongSBesideAsciiS", Day(2009, 7, 4, 8, 2, 5), "S\u017F-\u017FS-SS",
                    "S\u017F-\u017FS-05"},
        PatternCase{"KelvinSignIsLiteral", Day(2009, 7, 4), "\u212A\u212A DD", "\u212A\u212A 04"},
        PatternCase{"DotlessIIsLiteral", Day(2009, 7, 4), "\u0131\u0131 MM", "\u0131\u0131 07"},
        PatternCase{"DottedCapitalIIsLiteral", Day(2009, 7, 4), "\u0130 YY", "\u0130 09"},
        PatternCase{"FullwidthLettersAreLiteral", Day(2009, 7, 4), "\uFF39\uFF39\uFF39\uFF39 \uFF24\uFF24",
                    "\uFF39\uFF39\uFF39\uFF39 \uFF24\uFF24"},
        PatternCase{"MixedAsciiCaseStillTokens", Day(2009, 7, 4, 8, 2, 5, 7), "yYyY-Mm-dD hH-nN-sS-zZz",
                    "2009-07-04 08-02-05-007"}),
    [](const auto& i) { return std::string(i.param.label); });

// The separators fill the "?" placeholders: the date separator in DateFormat and the time
// separator in TimeFormat.
TEST(ResolveFormat, ReplacesEveryQuestionMarkOnceLeftToRight) {
  TLG_Shell_FileRenameFormat f = FactoryFileRenameFormat();
  f.SepDate = QStringLiteral("?.");  // a separator holding "?" is not scanned again
  f.SepTime = QString();
  // With SepTime empty, the placeholders in "HH?NN?SS?ZZZ" simply disappear, giving "HHNNSSZZZ".
  const TLG_Shell_FileRenameFormat r = ResolveFileFormat(f);
  EXPECT_EQ(r.DateFormat, QStringLiteral("YYYY?.MM?.DD"));
  EXPECT_EQ(r.TimeFormat, QStringLiteral("HHNNSSZZZ"));
  // Nothing else changes.
  TLG_Shell_FileRenameFormat rest = r;
  rest.DateFormat = f.DateFormat;
  rest.TimeFormat = f.TimeFormat;
  EXPECT_EQ(rest, f);

  const TLG_Shell_FileRenameFormat once = ResolveFileFormat(FactoryFileRenameFormat());
  // Resolving twice changes nothing only when no separator holds "?", as with the factory
  // separators; a "?." separator would be filled in again.
  EXPECT_EQ(ResolveFileFormat(once), once);

  TLG_Shell_FolderRenameFormat folder = FactoryFolderRenameFormat();
  folder.SepDate = QStringLiteral("/");
  // "/" goes into the pattern as it stands; BuildFolderName later turns the joined name into a
  // single safe name (see the slash test below).
  EXPECT_EQ(ResolveFolderFormat(folder).DateFormat, QStringLiteral("YYYY/MM/DD"));
}

// Many tests below count on these defaults, among them SepMain "_", SepDate "-" and the "-000"
// millisecond ending, so changing a default changes their expected names.
TEST(FactoryFormats, HoldTheProgramDefaults) {
  const TLG_Shell_FileRenameFormat f = FactoryFileRenameFormat();
  EXPECT_EQ(f.Subject, QString());
  EXPECT_EQ(f.SepMain, QStringLiteral("_"));
  EXPECT_EQ(f.SepDate, QStringLiteral("-"));
  EXPECT_EQ(f.SepTime, QStringLiteral("-"));
  EXPECT_EQ(f.SepSubject, QString());
  EXPECT_EQ(f.SepAuthor, QStringLiteral("-"));
  EXPECT_EQ(f.DateFormat, QStringLiteral("YYYY?MM?DD"));
  EXPECT_EQ(f.TimeFormat, QStringLiteral("HH?NN?SS?ZZZ"));
  // File option 2 keeps the source name, so the factory file format leaves names unchanged; folder
  // option 1 puts the subject last.
  EXPECT_EQ(f.RenameOptions, 2);
  EXPECT_EQ(f.CapitalizeOptions, 0);
  EXPECT_TRUE(f.UseExif);

  const TLG_Shell_FolderRenameFormat d = FactoryFolderRenameFormat();
  EXPECT_EQ(d.Subject, QString());
  EXPECT_EQ(d.SepMain, QStringLiteral("_"));
  EXPECT_EQ(d.SepDate, QStringLiteral("-"));
  EXPECT_EQ(d.SepTime, QStringLiteral("-"));
  EXPECT_EQ(d.SepSubject, QString());
  EXPECT_EQ(d.DateFormat, QStringLiteral("YYYY?MM?DD"));
  EXPECT_EQ(d.RenameOptions, 1);
  EXPECT_TRUE(d.UseExif);
  EXPECT_FALSE(d.AddFileTypeFolder);
  EXPECT_TRUE(d.CapitalizeTypeFolder);
}

// ---------------------------------------------------------------------------------------------
// File names

struct NameCase {
  const char* label;
  // Gets the format, the name facts, the minimum year and the target folder by reference, so a
  // case changes only what it needs; a null setup keeps the usual case.
  std::function<void(TLG_Shell_FileRenameFormat&, TLG_NameFacts&, int& minimumYear,
                     QString& targetFolder)>
      setup;  // changes to the usual case (RenameOptions 0 unless set)
  const char* expected;
  bool resolve = true;  // the caller resolves the format first, as UseCurrent does
};

class FileNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameTable, BuildsTheTargetPath) {
  const NameCase& c = GetParam();
  TLG_Shell_FileRenameFormat format = TripFormat(0);
  // The source file, the file date, a missing EXIF date and an Index of 0.
  TLG_NameFacts facts{QStringLiteral("/in/img_0042.JPG"), kShot, tw::kNoDate, 0};
  // The minimum year applies only to EXIF dates, as the date cases show.
  int minimumYear = 1970;
  QString target = QStringLiteral("/out");
  if (c.setup) c.setup(format, facts, minimumYear, target);
  // Resolving happens after setup, so changed separators reach the patterns.
  if (c.resolve) format = ResolveFileFormat(format);
  // The last argument is false, so no existing file is checked and no disk access is needed. A
  // refused folder or source gives an empty string.
  EXPECT_EQ(BuildTargetFileName(format, facts, target, minimumYear, false),
            QString::fromUtf8(c.expected));
}

using F = TLG_Shell_FileRenameFormat;
using N = TLG_NameFacts;

// Option 0 puts the subject first and option 1 puts it last, both joined by SepMain, while a blank
// joins date and time. kShot has no milliseconds, so its "-000" ending is dropped. Options of 4
// and above keep the source name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameTable,
    ::testing::Values(
        // RenameOptions 0-3 and out-of-range values.
        NameCase{"Rename0SubjectFirst", nullptr, "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"Rename1SubjectLast", [](F& f, N&, int&, QString&) { f.RenameOptions = 1; },
                 "/out/2009-07-14 10-22-05_Trip.JPG"},
        NameCase{"Rename2SourceNameStays", [](F& f, N&, int&, QString&) { f.RenameOptions = 2; },
                 "/out/img_0042.JPG"},
        NameCase{"Rename3Serial", [](F& f, N&, int&, QString&) { f.RenameOptions = 3; },
                 "/out/Trip_1.JPG"},
        NameCase{"Rename3SerialIsIndexPlusOneUnpadded",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 3;
                   // Index 41 gives serial 42: the serial is Index plus one, with no zero padding.
                   n.Index = 41;
                 },
                 "/out/Trip_42.JPG"},
        // An empty name would leave the hidden ".JPG": the source's own name is kept.
        NameCase{"Rename4KeepsTheSourceName", [](F& f, N&, int&, QString&) { f.RenameOptions = 4; },
                 "/out/img_0042.JPG"},
        NameCase{"EmptyPatternsKeepTheSourceName",
                 [](F& f, N&, int&, QString&) {
                   // With subject and both patterns empty, the built name is empty, so the result
                   // is the same as with option 4.
                   f.Subject.clear();
                   f.DateFormat.clear();
                   f.TimeFormat.clear();
                 },
                 "/out/img_0042.JPG"},
        // Empty subject: the middle part alone.
        NameCase{"EmptySubjectSerial",
                 [](F& f, N&, int&, QString&) {
                   f.Subject.clear();
                   // An empty subject drops SepMain as well, giving "1.JPG" and not "_1.JPG".
                   f.RenameOptions = 3;
                 },
                 "/out/1.JPG"},
        NameCase{"EmptySubjectDate", [](F& f, N&, int&, QString&) { f.Subject.clear(); },
                 "/out/2009-07-14 10-22-05.JPG"},
        // Milliseconds and the trailing "000" rule.
        NameCase{"MillisecondsKept", [](F&, N& n, int&, QString&) { n.FileDate += 0.25 / 86400; },
                 "/out/Trip_2009-07-14 10-22-05-250.JPG"},
        NameCase{"AlmostNextSecondRoundsUp",
                 [](F&, N& n, int&, QString&) { n.FileDate -= 0.0000001 / 86400; },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"TimeWithoutMilliseconds",
                 [](F& f, N&, int&, QString&) { f.TimeFormat = QStringLiteral("HH?NN?SS"); },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"EmptyDateFormatKeepsTheBlank",
                 [](F& f, N&, int&, QString&) {
                   f.TimeFormat = QStringLiteral("HH?NN?SS");
                   // The blank between date and time stays even when the date is empty, giving
                   // "Trip_ 10-22-05".
                   f.DateFormat.clear();
                 },
                 "/out/Trip_ 10-22-05.JPG"},
        NameCase{"EmptyTimeFormatNoBlank", [](F& f, N&, int&, QString&) { f.TimeFormat.clear(); },
                 "/out/Trip_2009-07-14.JPG"},
        NameCase{"EmptySepTimeDropsAnyTrailing000Once",
                 [](F& f, N& n, int&, QString&) {
                   f.SepTime.clear();
                   f.TimeFormat = QStringLiteral("HHNNSS");
                   // 10:00:00 with "HHNNSS" gives "100000". With SepTime empty the dropped ending
                   // is just "000", and it is dropped once, which leaves "100".
                   n.FileDate = Day(2009, 7, 14, 10, 0, 0);
                 },
                 "/out/Trip_2009-07-14 100.JPG"},
        NameCase{"OtherSepTimeKeeps000OfAnotherSeparator",
                 [](F& f, N& n, int&, QString&) {
                   f.SepTime = QStringLiteral(".");
                   f.TimeFormat = QStringLiteral("HH?NN-SS");
                   // The ending dropped is SepTime followed by "000". With SepTime "." that means
                   // ".000", which "10.00-00" does not end with, so the name keeps its zeros.
                   n.FileDate = Day(2009, 7, 14, 10, 0, 0);
                 },
                 "/out/Trip_2009-07-14 10.00-00.JPG"},
        NameCase{"LongSepTime",
                 [](F& f, N&, int&, QString&) { f.SepTime = QStringLiteral("__"); },
                 "/out/Trip_2009-07-14 10__22__05.JPG"},
        NameCase{"SeparatorsTakenAsTyped",
                 [](F& f, N&, int&, QString&) {
                   f.SepMain = QStringLiteral(" - ");
                   f.SepDate = QStringLiteral(".");
                   // "h" is a single letter, so it stays literal even next to "HH": the time
                   // becomes "10h22h05" and the "h000" ending is dropped.
                   f.SepTime = QStringLiteral("h");
                 },
                 "/out/Trip - 2009.07.14 10h22h05.JPG"},
        // Which date: EXIF by UseExif and MinimumYear.
        NameCase{"ExifDateUsed",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = true;
                   // With UseExif set, an EXIF date in or after the minimum year replaces the file
                   // date.
                   n.ExifFileDate = Day(2010, 1, 2, 3, 4, 5);
                 },
                 "/out/Trip_2010-01-02 03-04-05.JPG"},
        NameCase{"ExifIgnoredWithoutUseExif",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = false;
                   n.ExifFileDate = Day(2010, 1, 2, 3, 4, 5);
                 },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"ExifBeforeMinimumYearFallsBack",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = true;
                   // 1969 is before the minimum year 1970, so the file date is used.
                   n.ExifFileDate = Day(1969, 12, 31, 23, 59, 59);
                 },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"ExifInMinimumYearCounts",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = true;
                   // The minimum year itself counts, so the check on the year includes it.
                   n.ExifFileDate = Day(1970, 1, 1);
                 },
                 "/out/Trip_1970-01-01 00-00-00.JPG"},
        NameCase{"ExifMissingFallsBack",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = true;
                   // Both a missing EXIF date and a missing EXIF block fall back to the file date.
                   n.ExifFileDate = tw::kNoDate;
                 },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"NoExifBlockFallsBack",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = true;
                   n.ExifFileDate = tw::kNoExifBlock;
                 },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"HigherMinimumYearRejectsExif",
                 [](F& f, N& n, int& minimumYear, QString&) {
                   f.UseExif = true;
                   n.ExifFileDate = Day(2005, 1, 1);
                   // Raising the minimum to 2006 rejects a 2005 EXIF date.
                   minimumYear = 2006;
                 },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"OldFileDateUsedWhateverItsYear",
                 [](F& f, N& n, int&, QString&) {
                   f.UseExif = true;
                   // The file date is never checked against the minimum year, so 1950 stays.
                   n.FileDate = Day(1950, 3, 4);
                 },
                 "/out/Trip_1950-03-04 00-00-00.JPG"},
        // Capitalisation 0-6 on a mixed-case source.
        NameCase{"Capitalize0",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/Img_0042.Jpg"},
        NameCase{"Capitalize1",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // 1 changes name and extension to upper case.
                   f.CapitalizeOptions = 1;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/IMG_0042.JPG"},
        NameCase{"Capitalize2",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // 2 changes only the name to upper case.
                   f.CapitalizeOptions = 2;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/IMG_0042.Jpg"},
        NameCase{"Capitalize3",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // 3 changes only the extension to upper case.
                   f.CapitalizeOptions = 3;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/Img_0042.JPG"},
        NameCase{"Capitalize4",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // 4 changes name and extension to lower case.
                   f.CapitalizeOptions = 4;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/img_0042.jpg"},
        NameCase{"Capitalize5",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // 5 changes only the name to lower case.
                   f.CapitalizeOptions = 5;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/img_0042.Jpg"},
        NameCase{"Capitalize6",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // 6 changes only the extension to lower case.
                   f.CapitalizeOptions = 6;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/Img_0042.jpg"},
        NameCase{"Capitalize7ChangesNothing",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   // Values above 6 change nothing.
                   f.CapitalizeOptions = 7;
                   n.SourceFile = QStringLiteral("/in/Img_0042.Jpg");
                 },
                 "/out/Img_0042.Jpg"},
        NameCase{"CapitalizeOnlyAsciiLetters",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 2;
                   f.CapitalizeOptions = 1;
                   // Only ASCII letters change case, so "ü" stays as it is.
                   n.SourceFile = QStringLiteral("/in/übersicht.jpg");
                 },
                 "/out/üBERSICHT.JPG"},
        NameCase{"CapitalizeSubjectAndDate",
                 [](F& f, N&, int&, QString&) {
                   f.CapitalizeOptions = 4;
                   // The case change covers the subject too: only the ASCII "T" becomes "t", while
                   // both "É" stay. The date has no letters, and ".JPG" becomes ".jpg".
                   f.Subject = QStringLiteral("ÉtÉ Trip");
                 },
                 "/out/Ét\u00c9 trip_2009-07-14 10-22-05.jpg"},
        // Extension: from the last dot of the name part, as the source spells it.
        NameCase{"NoExtension",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 3;
                   // The dot in the folder "in.d" does not count, so the name gets no extension.
                   n.SourceFile = QStringLiteral("/in.d/img");
                 },
                 "/out/Trip_1"},
        NameCase{"LastDotOnly",
                 [](F& f, N& n, int&, QString&) {
                   f.RenameOptions = 3;
                   // Only the part after the last dot becomes the extension, spelled as in the
                   // source.
                   n.SourceFile = QStringLiteral("/in/a.tar.Gz");
                 },
                 "/out/Trip_1.Gz"},
        // Target folder.
        NameCase{"TrailingSlashSameFolder",
                 [](F&, N&, int&, QString& t) { t = QStringLiteral("/out/"); },
                 "/out/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"EmptyTargetUsesSourceFolder", [](F&, N&, int&, QString& t) { t.clear(); },
                 "/in/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"RootTarget", [](F&, N&, int&, QString& t) { t = QStringLiteral("/"); },
                 "/Trip_2009-07-14 10-22-05.JPG"},
        NameCase{"RelativeTargetRefused", [](F&, N&, int&, QString& t) { t = QStringLiteral("out"); },
                 ""},
        NameCase{"RelativeSourceWithoutTargetRefused",
                 [](F&, N& n, int&, QString& t) {
                   t.clear();
                   // Without a target the source folder is used, and a relative source gives no
                   // folder, so the result is empty.
                   n.SourceFile = QStringLiteral("img.JPG");
                 },
                 ""},
        // Without UseCurrent the format is used as passed: the caller resolves first.
        NameCase{"UnresolvedFormatKeepsQuestionMarks", nullptr,
                 "/out/Trip_2009?07?14 10?22?05?000.JPG", false}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(FileName, MakeUniqueSkipsExistingNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"Trip_1.JPG", "Trip_1_1.JPG"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A folder of that name does not count as a taken name.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Trip_1_2.JPG")));  // a folder is no file
  const TLG_NameFacts facts{QStringLiteral("/in/img_0042.JPG"), kShot, tw::kNoDate, 0};
  const TLG_Shell_FileRenameFormat format = ResolveFileFormat(TripFormat(3));
  // Trip_1 and Trip_1_1 exist as files, so the next free suffix is _2; the folder of that name is
  // skipped over.
  EXPECT_EQ(BuildTargetFileName(format, facts, dir.path(), 1970, true),
            dir.path() + QStringLiteral("/Trip_1_2.JPG"));
  // Without the uniqueness check, the first name is returned even though that file exists.
  EXPECT_EQ(BuildTargetFileName(format, facts, dir.path(), 1970, false),
            dir.path() + QStringLiteral("/Trip_1.JPG"));
}

// ---------------------------------------------------------------------------------------------
// Folder names and path parts

struct FolderCase {
  const char* label;
  std::function<void(TLG_Shell_FolderRenameFormat&, QString& base)> setup;
  const char* folder;
  QStringList parts;
  // The expected return value of BuildFolderName.
  bool ok = true;
};

class FolderTable : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderTable, BuildsFolderAndPathParts) {
  const FolderCase& c = GetParam();
  TLG_Shell_FolderRenameFormat format = FactoryFolderRenameFormat();
  format.Subject = QStringLiteral("Trip");
  format.RenameOptions = 0;
  QString base;
  if (c.setup) c.setup(format, base);
  // Stale values prove that both outputs are overwritten, even on failure, where the refused case
  // expects "" and no parts.
  QString folder = QStringLiteral("stale");
  QStringList parts{QStringLiteral("stale")};
  EXPECT_EQ(BuildFolderName(ResolveFolderFormat(format), Day(2009, 7, 14, 10, 22, 5), base, folder,
                            parts),
            c.ok);
  EXPECT_EQ(folder, QString::fromUtf8(c.folder));
  EXPECT_EQ(parts, c.parts);
}

using D = TLG_Shell_FolderRenameFormat;

// Parts split the name at SepMain and SepDate, in the order the subject takes. Option 2 is the
// subject alone. Option 3 gives no folder name but still lists the subject as a part. Pieces that
// come out empty are left out of the parts but stay in the name. A relative base makes the call
// fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTable,
    ::testing::Values(
        FolderCase{"Rename0SubjectFirst", nullptr, "Trip_2009-07-14", {"Trip", "2009", "07", "14"}},
        FolderCase{"Rename1SubjectLast", [](D& f, QString&) { f.RenameOptions = 1; },
                   "2009-07-14_Trip", {"2009", "07", "14", "Trip"}},
        FolderCase{"Rename2SubjectOnly", [](D& f, QString&) { f.RenameOptions = 2; }, "Trip",
                   {"Trip"}},
        FolderCase{"Rename3NoNameSubjectPart", [](D& f, QString&) { f.RenameOptions = 3; }, "",
                   {"Trip"}},
        FolderCase{"EmptySubject", [](D& f, QString&) { f.Subject.clear(); }, "2009-07-14",
                   {"2009", "07", "14"}},
        FolderCase{"EmptySubjectRename1",
                   [](D& f, QString&) {
                     f.Subject.clear();
                     // With no subject, the subject-last order adds no trailing "_".
                     f.RenameOptions = 1;
                   },
                   "2009-07-14", {"2009", "07", "14"}},
        FolderCase{"EmptySepDateOnePart",
                   [](D& f, QString&) {
                     f.Subject.clear();
                     // Without a date separator the date cannot be split, so it stays one part.
                     f.SepDate.clear();
                   },
                   "20090714", {"20090714"}},
        FolderCase{"YearMonthPattern",
                   [](D& f, QString&) {
                     f.RenameOptions = 1;
                     // A two-token pattern gives two date parts, followed by the subject.
                     f.DateFormat = QStringLiteral("YYYY?MM");
                   },
                   "2009-07_Trip", {"2009", "07", "Trip"}},
        FolderCase{"LongSepDate",
                   [](D& f, QString&) {
                     f.Subject.clear();
                     // A separator longer than one character is still split off whole.
                     f.SepDate = QStringLiteral(" - ");
                   },
                   "2009 - 07 - 14", {"2009", "07", "14"}},
        FolderCase{"EmptyPiecesLeftOut",
                   [](D& f, QString&) { f.DateFormat = QStringLiteral("YYYY??MM?"); },
                   "Trip_2009--07-", {"Trip", "2009", "07"}},
        FolderCase{"BaseFolderJoined",
                   [](D& f, QString& b) {
                     f.RenameOptions = 1;
                     // The name is joined to the base with a "/".
                     b = QStringLiteral("/out");
                   },
                   "/out/2009-07-14_Trip", {"2009", "07", "14", "Trip"}},
        FolderCase{"EmptySubjectRename2IsTheBase",
                   [](D& f, QString& b) {
                     f.Subject.clear();
                     f.RenameOptions = 2;
                     // The name is empty, so the folder is the base with a trailing slash and
                     // there are no parts.
                     b = QStringLiteral("/out");
                   },
                   "/out/", {}},
        FolderCase{"RelativeBaseRefused", [](D&, QString& b) { b = QStringLiteral("out"); }, "", {},
                   false}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(FolderName, SlashAsDateSeparatorNestsPartsButNamesOneFolder) {
  TLG_Shell_FolderRenameFormat f = FactoryFolderRenameFormat();
  f.SepDate = QStringLiteral("/");
  QString folder;
  QStringList parts;
  ASSERT_TRUE(BuildFolderName(ResolveFolderFormat(f), kShot, QStringLiteral("/out"), folder, parts));
  EXPECT_EQ(parts, (QStringList{"2009", "07", "14"}));
  // The parts nest as three levels, but the folder name goes through SafeNameComponent as a single
  // name.
  EXPECT_EQ(folder, QStringLiteral("/out/") + tw::SafeNameComponent(QStringLiteral("2009/07/14")));
  // mid(5) skips the five characters of "/out/"; the rest must hold no slash.
  EXPECT_FALSE(folder.mid(5).contains(u'/'));
}

// ---------------------------------------------------------------------------------------------
// Previews

TEST(Preview, ShowsThePatternsInPlaceOfADate) {
  TLumigridShellProcessor p;
  TLG_Shell_FileRenameFormat f = FactoryFileRenameFormat();  // unresolved: resolved for preview
  // The factory file option 2 keeps the source name, which the preview shows as "ORIGINALNAME".
  EXPECT_EQ(p.PreviewFileName(false, f), QStringLiteral("ORIGINALNAME"));
  f.Subject = QStringLiteral("Trip");
  f.RenameOptions = 0;
  // The resolved patterns appear in place of a date, including the "-ZZZ" ending that a real name
  // drops at zero milliseconds.
  EXPECT_EQ(p.PreviewFileName(false, f), QStringLiteral("Trip_YYYY-MM-DD HH-NN-SS-ZZZ"));
  f.RenameOptions = 1;
  EXPECT_EQ(p.PreviewFileName(false, f), QStringLiteral("YYYY-MM-DD HH-NN-SS-ZZZ_Trip"));
  f.RenameOptions = 3;
  EXPECT_EQ(p.PreviewFileName(false, f), QStringLiteral("Trip_SERIAL"));
  f.RenameOptions = 5;
  // Option 5 keeps the source name when a file is built, but its preview is empty.
  EXPECT_EQ(p.PreviewFileName(false, f), QString());
  f.Subject.clear();
  f.RenameOptions = 0;
  EXPECT_EQ(p.PreviewFileName(false, f), QStringLiteral("YYYY-MM-DD HH-NN-SS-ZZZ"));

  // UseCurrent takes the current format and ignores the argument.
  EXPECT_EQ(p.PreviewFileName(true, f), QStringLiteral("ORIGINALNAME"));
  // The format is stored unresolved; the preview resolves it and shows the serial as "SERIAL".
  p.SetFileRenameFormat(TripFormat(3));
  EXPECT_EQ(p.PreviewFileName(true, f), QStringLiteral("Trip_SERIAL"));

  TLG_Shell_FolderRenameFormat d = FactoryFolderRenameFormat();
  d.RenameOptions = 0;
  // Subject and date are joined even when the subject is empty, unlike BuildFolderName, which
  // drops SepMain in that case.
  EXPECT_EQ(p.PreviewFolderName(false, d), QStringLiteral("_YYYY-MM-DD"));  // joins even empty
  d.Subject = QStringLiteral("Trip");
  EXPECT_EQ(p.PreviewFolderName(false, d), QStringLiteral("Trip_YYYY-MM-DD"));
  d.RenameOptions = 1;
  EXPECT_EQ(p.PreviewFolderName(false, d), QStringLiteral("YYYY-MM-DD_Trip"));
  d.RenameOptions = 2;
  EXPECT_EQ(p.PreviewFolderName(false, d), QStringLiteral("Trip"));
  d.RenameOptions = 3;
  EXPECT_EQ(p.PreviewFolderName(false, d), QString());
  // The processor's current folder format has option 1 and no subject, hence the trailing "_".
  EXPECT_EQ(p.PreviewFolderName(true, d), QStringLiteral("YYYY-MM-DD_"));  // factory, current
}

// ---------------------------------------------------------------------------------------------
// Hostile input: whatever the subject, separators or patterns hold, a file lands directly in
// its target folder under one safe name, and folder parts are single safe names.

bool IsSafeComponent(const QString& name) {
  // A safe name is not empty, ".", or "..", and holds no slash, no control character below 0x20
  // and no DEL. A backslash is allowed.
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (const QChar c : name)
    if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

const QStringList& HostileTexts() {
  // Built once and shared by both tests. The texts cover the empty string, dot names, slashes,
  // control characters, NUL, backslashes, "?" that resolving would fill in, and a date pattern
  // with "..".
  static const QStringList texts = {
      QString(),
      QStringLiteral("/"),
      QStringLiteral("."),
      QStringLiteral(".."),
      QStringLiteral("../x"),
      QStringLiteral("../../"),
      QStringLiteral("/etc/passwd"),
      QStringLiteral("a\nb"),
      QStringLiteral("tab\there"),
      QString(QChar(0)),
      QStringLiteral("a") + QChar(0) + QStringLiteral("/b"),
      QStringLiteral("\x7f"),
      QStringLiteral("\\..\\"),
      QStringLiteral("?/?"),
      QStringLiteral("..?.."),
      QStringLiteral("YYYY/../MM"),
      QStringLiteral(" "),
  };
  return texts;
}

TEST(HostileNames, FileNamesStayDirectlyInTheTargetFolder) {
  const QString target = QStringLiteral("/out/dest");
  // Pointers to members let one loop put each hostile text into each field in turn.
  const QList<QString TLG_Shell_FileRenameFormat::*> fields = {
      &TLG_Shell_FileRenameFormat::Subject,    &TLG_Shell_FileRenameFormat::SepMain,
      &TLG_Shell_FileRenameFormat::SepDate,    &TLG_Shell_FileRenameFormat::SepTime,
      &TLG_Shell_FileRenameFormat::DateFormat, &TLG_Shell_FileRenameFormat::TimeFormat};
  // The sources include a hidden-only name, an empty name part and "..", besides the usual file.
  const QStringList sources = {QStringLiteral("/in/img_0042.JPG"), QStringLiteral("/in/.JPG"),
                               QStringLiteral("/in/"), QStringLiteral("/in/..")};
  int checked = 0;
  for (const auto field : fields) {
    for (const QString& text : HostileTexts()) {
      for (int rename = 0; rename <= 4; ++rename) {
        for (const QString& source : sources) {
          for (const bool resolve : {true, false}) {
            TLG_Shell_FileRenameFormat f = TripFormat(rename);
            // Reuses the rename counter, so case changes 0 to 4 are covered as well.
            f.CapitalizeOptions = std::uint8_t(rename);  // vary the case change as well
            f.*field = text;
            if (resolve) f = ResolveFileFormat(f);
            const TLG_NameFacts facts{source, kShot, tw::kNoDate, 0};
            // An empty folder means the source folder "/in" is used.
            for (const QString& folder : {target, QString()}) {
              const QString path = BuildTargetFileName(f, facts, folder, 1970, false);
              const QString expectedFolder = folder.isEmpty() ? QStringLiteral("/in") : target;
              SCOPED_TRACE(QStringLiteral("text [%1] rename %2 source %3 -> %4")
                               .arg(text)
                               .arg(rename)
                               .arg(source, path)
                               .toStdString());
              const qsizetype slash = path.lastIndexOf(u'/');
              // An empty path has no slash, so left(-1) returns the whole empty string and the
              // check fails. Every input must therefore give a path, and the name must add no
              // folder level.
              ASSERT_EQ(path.left(slash), expectedFolder);
              ASSERT_TRUE(IsSafeComponent(path.mid(slash + 1)));
              ++checked;
            }
          }
        }
      }
    }
  }
  // Proves the loops ran: 6 fields * 17 texts * 5 options * 4 sources * 2 resolve states * 2
  // folders = 8160 checks.
  EXPECT_GT(checked, 1000);
}

TEST(HostileNames, FolderPartsAreSingleSafeNamesInsideTheBase) {
  const QList<QString TLG_Shell_FolderRenameFormat::*> fields = {
      &TLG_Shell_FolderRenameFormat::Subject, &TLG_Shell_FolderRenameFormat::SepMain,
      &TLG_Shell_FolderRenameFormat::SepDate, &TLG_Shell_FolderRenameFormat::DateFormat};
  for (const auto field : fields) {
    for (const QString& text : HostileTexts()) {
      for (int rename = 0; rename <= 3; ++rename) {
        TLG_Shell_FolderRenameFormat f = FactoryFolderRenameFormat();
        f.Subject = QStringLiteral("Trip");
        f.RenameOptions = std::uint8_t(rename);
        f.*field = text;
        // Folder formats are always resolved here, and every option from 0 to 3 is tried.
        f = ResolveFolderFormat(f);
        for (const QString& base : {QStringLiteral("/out/dest"), QString()}) {
          QString folder;
          QStringList parts;
          SCOPED_TRACE(QStringLiteral("text [%1] rename %2 base %3")
                           .arg(text)
                           .arg(rename)
                           .arg(base)
                           .toStdString());
          // The call must succeed for any field content; only a relative base is refused.
          ASSERT_TRUE(BuildFolderName(f, kShot, base, folder, parts));
          for (const QString& part : parts) ASSERT_TRUE(IsSafeComponent(part)) << part.toStdString();
          if (base.isEmpty()) {
            // Without a base, the folder is either empty or exactly one safe name.
            ASSERT_TRUE(folder.isEmpty() || IsSafeComponent(folder)) << folder.toStdString();
          } else {
            ASSERT_TRUE(folder.startsWith(QStringLiteral("/out/dest/")));
            // Skips the base and its slash; what is left must be one safe name or nothing.
            const QString name = folder.mid(base.size() + 1);
            ASSERT_TRUE(name.isEmpty() || IsSafeComponent(name)) << folder.toStdString();
          }
        }
      }
    }
  }
}

}  // namespace
