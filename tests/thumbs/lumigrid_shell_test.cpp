/*
 * Checks the shell and file helpers against real files in a temporary folder: path and extension
 * text, free-name search, permission changes, EXIF date parsing, special folders, file dates and
 * the listing of picture files. Each test builds its own files with the touch helper, so the tests
 * share no state. The date tests compare against tw::EncodeDateTime values and use tw::kNoDate as
 * the result for anything that cannot be read.
 */
#include "thumbs/core/lumigrid_shell.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Creates an empty file or truncates an existing one. A failed ASSERT here only leaves this
// helper, so the calling test goes on and fails at its own checks.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The separator added is "/", and an empty path stays empty rather than becoming "/".
TEST(AddTrailingBackslash, AppendsOneSeparator) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("/"), "/");
  EXPECT_EQ(AddTrailingBackslash("/Photos"), "/Photos/");
  EXPECT_EQ(AddTrailingBackslash("/Photos/"), "/Photos/");
}

// The extension is taken after the last dot of the final path component, so a dot in a folder name
// or a trailing dot gives "". With upper set, only ASCII letters are upper-cased.
TEST(FileExtWithoutDot, ExtensionOfTheNamePart) {
  struct Case {
    const char* name;
    bool upper;
    const char* ext;
  } const cases[] = {
      {"photo.Jpg", false, "Jpg"},   {"photo.Jpg", true, "JPG"},
      {"photo", false, ""},          {"archive.tar.gz", false, "gz"},
      {"/x.y/photo", false, ""},     // a dot in a folder name is no extension
      {"/x/p.\u00e9t\u00e9", true, "\u00e9T\u00e9"},  // only ASCII letters change case
      {"name.", true, ""},
  };
  // The name is streamed with each failure, so a failing row can be found in the table.
  for (const auto& c : cases) {
    EXPECT_EQ(FileExtWithoutDot(QString::fromUtf8(c.name), c.upper), QString::fromUtf8(c.ext)) << c.name;
  }
}

// Numbers are inserted before the extension, starting at _1, and the name is probed again until it
// is free. After a.jpg and a_1.jpg are taken, the result is a_2.jpg.
TEST(UniqueFileName, SkipsTakenNamesButNotFolders) {
  QTemporaryDir tmp;
  const QString d = tmp.path() + "/";
  EXPECT_EQ(UniqueFileName(d + "a.jpg"), d + "a.jpg");  // free
  touch(d + "a.jpg");
  EXPECT_EQ(UniqueFileName(d + "a.jpg"), d + "a_1.jpg");
  touch(d + "a_1.jpg");
  EXPECT_EQ(UniqueFileName(d + "a.jpg"), d + "a_2.jpg");
  // A folder named like the candidate does not count as taken.
  ASSERT_TRUE(QDir(d).mkdir("b.jpg"));
  EXPECT_EQ(UniqueFileName(d + "b.jpg"), d + "b.jpg");
  // A dangling symbolic link does: writing through it would create a file elsewhere.
  ASSERT_TRUE(QFile::link(d + "nowhere.jpg", d + "c.jpg"));
  EXPECT_EQ(UniqueFileName(d + "c.jpg"), d + "c_1.jpg");
  // Only the name part changes; a name without extension gets the number at its end.
  ASSERT_TRUE(QDir(d).mkdir("x.y"));
  touch(d + "x.y/c");
  EXPECT_EQ(UniqueFileName(d + "x.y/c"), d + "x.y/c_1");
}

// Only the owner write bit is added and group bits stay as they were. The result is false when the
// file is already writable, and true for a missing file.
TEST(ClearReadOnly, GivesOwnerWriteOnlyWhenMissing) {
  QTemporaryDir tmp;
  const QString f = tmp.path() + "/r.jpg";
  touch(f);
  ASSERT_TRUE(QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup));
  EXPECT_TRUE(ClearReadOnly(f));
  const auto mode = QFileInfo(f).permissions();
  EXPECT_TRUE(mode & QFile::WriteOwner);
  EXPECT_TRUE(mode & QFile::ReadGroup);
  EXPECT_FALSE(mode & QFile::WriteGroup);
  EXPECT_FALSE(ClearReadOnly(f));  // already writable: nothing to do
  EXPECT_TRUE(ClearReadOnly(tmp.path() + "/missing.jpg"));
}

// The value must not fall before the start of the given year: midnight on 1970-01-01 passes and
// one second earlier fails. Negative values and kNoDate fail even for year 0.
TEST(IsPlausibleYear, Bounds) {
  EXPECT_TRUE(IsPlausibleYear(1970, tw::EncodeDateTime(1970, 1, 1)));
  EXPECT_FALSE(IsPlausibleYear(1970, tw::EncodeDateTime(1969, 12, 31, 23, 59, 59)));
  EXPECT_FALSE(IsPlausibleYear(0, -0.5));
  EXPECT_FALSE(IsPlausibleYear(0, tw::kNoDate));
  EXPECT_TRUE(IsPlausibleYear(1899, 0.0));
}

// Each row is input text with the date and time expected from it. Separators may be ':', '-', '/'
// or '.', and the blank must be the 11th character. A day-first reading is chosen unless the
// second field is above 12.
struct ExifCase {
  const char* text;
  int y, mo, d, h, mi, s;  // y == 0: no date
};

const ExifCase kExifCases[] = {
    {"2009:07:14 10:22:05", 2009, 7, 14, 10, 22, 5},
    {"2009-07-14 10.22.05", 2009, 7, 14, 10, 22, 5},
    {"2009/07/14 10-22-05", 2009, 7, 14, 10, 22, 5},
    {"2009:07:14 10:22:05.50", 2009, 7, 14, 10, 22, 5},   // trailing fraction ignored
    {"14.07.2009 10:22:05", 2009, 7, 14, 10, 22, 5},      // day first
    {"07/14/2009 10:22:05", 2009, 7, 14, 10, 22, 5},      // month first: 14 is above 12
    {"07/12/2009 10:22:05", 2009, 12, 7, 10, 22, 5},      // ambiguous: day first
    {"2000:02:29 23:59:59", 2000, 2, 29, 23, 59, 59},
    {"", 0, 0, 0, 0, 0, 0},
    {"2009:07:14", 0, 0, 0, 0, 0, 0},                     // no time
    {"2009:07:14 10:22", 0, 0, 0, 0, 0, 0},               // no seconds
    {"0000:00:00 00:00:00", 0, 0, 0, 0, 0, 0},            // camera without a clock
    {"2009:00:14 10:22:05", 0, 0, 0, 0, 0, 0},
    {"2009:07:00 10:22:05", 0, 0, 0, 0, 0, 0},
    {"2009:02:30 10:00:00", 0, 0, 0, 0, 0, 0},            // no such day
    {"1900:02:29 10:00:00", 0, 0, 0, 0, 0, 0},
    {"2009:07:14 24:00:00", 0, 0, 0, 0, 0, 0},
    {"2009:07:14 10:60:00", 0, 0, 0, 0, 0, 0},
    {"abcd:07:14 10:22:05", 0, 0, 0, 0, 0, 0},            // letters: no date, no exception
    {"    :  :     :  :  ", 0, 0, 0, 0, 0, 0},            // blanks, as some cameras write
    {"2009:07:14T10:22:05", 0, 0, 0, 0, 0, 0},            // the blank must be 11th
    {"2009:7:14 10:22:05 ", 0, 0, 0, 0, 0, 0},
    {"2009x07x14 10:22:05", 0, 0, 0, 0, 0, 0},
    {"2009:07:14 10 22 05", 0, 0, 0, 0, 0, 0},
    {"1899/12/30", 0, 0, 0, 0, 0, 0},                     // the old invalid marker
};

// A row with y == 0 expects kNoDate instead of an encoded value.
TDateTime expected(const ExifCase& c) {
  return c.y == 0 ? tw::kNoDate : tw::EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
}

TEST(ExifDateToDateTime, Table) {
  for (const ExifCase& c : kExifCases) {
    EXPECT_EQ(ExifDateToDateTime(QString::fromLatin1(c.text)), expected(c)) << c.text;
  }
}

// Parsing must not depend on the default QLocale or on tw::Formats, so both are switched to
// settings with other separators and the same table must give the same results. EXPECT is used
// instead of ASSERT so that the restore lines at the end always run.
TEST(ExifDateToDateTime, SameUnderAnotherLocaleAndFormats) {
  const QLocale savedLocale;
  const tw::FormatSettings savedFormats = tw::Formats();
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  tw::FormatSettings us = tw::FixedFormats();
  us.shortDateFormat = "M/d/yy";
  us.dateSeparator = u'/';
  us.longTimeFormat = "h.mm.ss AP";
  us.timeSeparator = u'.';
  tw::SetFormats(us);
  for (const ExifCase& c : kExifCases) {
    EXPECT_EQ(ExifDateToDateTime(QString::fromLatin1(c.text)), expected(c)) << c.text;
  }
  tw::SetFormats(savedFormats);
  QLocale::setDefault(savedLocale);
}

TEST(GetSpecialFolderPath, DocumentsAndUnknownNumbers) {
  EXPECT_EQ(GetSpecialFolderPath(kFolderPersonal),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  EXPECT_EQ(GetSpecialFolderPath(kFolderMyPictures),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  EXPECT_TRUE(GetSpecialFolderPath(12345).isEmpty());
}

// The modification time is rounded down to an even second: 10:22:05.700 becomes 10:22:04. A
// missing file gives kNoDate.
TEST(GetFileDate, EvenSecondOfTheModificationTime) {
  QTemporaryDir tmp;
  const QString f = tmp.path() + "/d.jpg";
  touch(f);
  QFile file(f);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QDateTime when(QDate(2009, 7, 14), QTime(10, 22, 5, 700));
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(GetFileDate(f), tw::EncodeDateTime(2009, 7, 14, 10, 22, 4));
  EXPECT_EQ(GetFileDate(tmp.path() + "/missing.jpg"), tw::kNoDate);
}

// Entries are chosen by extension without regard to case and after trimming blanks. Hidden names
// and folders with a picture extension are included, but sub-folders are not searched.
TEST(ListPictureFiles, AppendsPictureEntriesOfOneFolder) {
  QTemporaryDir tmp;
  const QString d = tmp.path();
  for (const char* name : {"a.JPG", "b.txt", "c.nef", ".h.jpg", "noext", "e.jpg ", "f. jpg"}) touch(d + "/" + name);
  ASSERT_TRUE(QDir(d).mkdir("x.jpg"));
  ASSERT_TRUE(QDir(d).mkdir("sub"));
  touch(d + "/sub/deep.jpg");  // sub-folders are not entered

  QStringList list{"/kept/first.jpg"};
  ListPictureFiles(list, d);
  ASSERT_FALSE(list.isEmpty());
  EXPECT_EQ(list.takeFirst(), "/kept/first.jpg");  // appended, not cleared
  // The listing order is not fixed, so the entries after the kept one are sorted before they are
  // compared.
  std::sort(list.begin(), list.end());
  // ".jpg " trims to ".jpg", as every extension test does; ". jpg" is another extension.
  EXPECT_EQ(list.join(u'|'),
            QStringList({d + "/.h.jpg", d + "/a.JPG", d + "/c.nef", d + "/e.jpg ", d + "/x.jpg"}).join(u'|'));

  // Neither a missing folder nor an empty path adds or removes anything.
  QStringList untouched{"/kept"};
  ListPictureFiles(untouched, d + "/missing");
  ListPictureFiles(untouched, "");
  EXPECT_EQ(untouched.join(u'|'), "/kept");
}

// Missing paths and folders are dropped, and the files that remain come back in reverse of their
// input order.
TEST(BuildShellFileList, ExistingFilesLastToFirst) {
  QTemporaryDir tmp;
  const QString d = tmp.path();
  touch(d + "/a.jpg");
  touch(d + "/b.jpg");
  EXPECT_EQ(BuildShellFileList({d + "/a.jpg", d + "/missing.jpg", d, d + "/b.jpg"}).join(u'|'),
            d + "/b.jpg|" + d + "/a.jpg");
  EXPECT_TRUE(BuildShellFileList({}).isEmpty());
}

}  // namespace
