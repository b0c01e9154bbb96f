// Browsed folders, folder-tree walks and explicit file lists, on generated folder trees.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/file_bytes.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/loader_file_entry.h"
#include "thumbs/core/lumigrid_shell.h"

namespace {

class FolderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // QTemporaryDir cannot remove names that are not text.
  void TearDown() override { testfiles::RemoveAllRaw(dir_.path()); }
  QString P(const QString& rel) const { return dir_.path() + u'/' + rel; }
  void Mkdir(const QString& rel) const { ASSERT_TRUE(QDir().mkpath(P(rel))) << rel.toStdString(); }
  void Touch(const QString& rel) const {
    QFile f(P(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << rel.toStdString();
    f.write("x");
  }
  void Link(const QString& target, const QString& rel) const {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(P(rel)).constData()), 0)
        << rel.toStdString();
  }
  QStringList Ps(std::initializer_list<const char*> rels) const {
    QStringList out;
    for (const char* r : rels) out.append(P(QString::fromUtf8(r)));
    return out;
  }
  static QStringList WithSlash(QStringList list) {
    for (QString& s : list) s += u'/';
    return list;
  }
  QTemporaryDir dir_;
};

TEST_F(FolderWalkTest, BrowsedFolderEntriesCompareExactly) {
  QStringList folders;
  EXPECT_TRUE(AddBrowsedFolder(folders, QStringLiteral("/x/Photos")));
  EXPECT_FALSE(AddBrowsedFolder(folders, QStringLiteral("/x/Photos/")));
  EXPECT_FALSE(AddBrowsedFolder(folders, QStringLiteral("/x//./Photos")));
  EXPECT_TRUE(AddBrowsedFolder(folders, QStringLiteral("/x/photos")));  // another folder on Linux
  EXPECT_TRUE(AddBrowsedFolder(folders, QStringLiteral("/x/a/../Photos")));  // ".." is not resolved by text
  EXPECT_FALSE(AddBrowsedFolder(folders, QString()));
  EXPECT_TRUE(AddBrowsedFolder(folders, QStringLiteral("/")));
  EXPECT_EQ(folders, QStringList({"/x/Photos/", "/x/photos/", "/x/a/../Photos/", "/"}));

  EXPECT_EQ(IndexOfBrowsedFolder(folders, QStringLiteral("/x/photos")), 1);  // exact wins
  EXPECT_EQ(IndexOfBrowsedFolder(folders, QStringLiteral("/X/PHOTOS/")), 0);  // else any case
  EXPECT_EQ(IndexOfBrowsedFolder(folders, QStringLiteral("/y")), -1);
}

TEST_F(FolderWalkTest, TreeIsWalkedDepthFirstThenTheFolderItself) {
  Mkdir("B");
  Mkdir("A/A1");
  Mkdir("a2");
  Mkdir(".hidden/inner");
  Touch("A/file.jpg");  // files are not folders
  QStringList browsed{QStringLiteral("/elsewhere/")};
  const QStringList tree = CollectFolderTree(dir_.path(), browsed);
  EXPECT_EQ(tree, Ps({".hidden", ".hidden/inner", "A", "A/A1", "a2", "B"}) << dir_.path());
  EXPECT_EQ(browsed, QStringList{"/elsewhere/"} + WithSlash(tree));

  // A second browse of the same tree adds nothing to the browsed folders.
  const QStringList again = CollectFolderTree(dir_.path() + u'/', browsed);
  EXPECT_EQ(again.size(), tree.size());
  EXPECT_EQ(again.back(), dir_.path() + u'/');  // spelled as the caller passed it
  EXPECT_EQ(browsed.size(), tree.size() + 1);
}

TEST_F(FolderWalkTest, LinksNeverLoopNorRepeatAFolder) {
  Mkdir("A/A1");
  Mkdir("B");
  Link(dir_.path(), "A/A1/up");  // back to the root: a loop
  Link(QStringLiteral("../A"), "B/toA");  // a folder walked already
  Link(QStringLiteral("A1"), "A/same");   // a sibling seen under another name
  Mkdir("C");
  Link(P("C"), "B/zz_toC");  // first reached through the link: walked there, not again as C
  Link(QStringLiteral("missing"), "B/dangling");
  QStringList browsed;
  const QStringList tree = CollectFolderTree(dir_.path(), browsed);
  EXPECT_EQ(tree, Ps({"A", "A/A1", "B", "B/zz_toC"}) << dir_.path());
  EXPECT_EQ(browsed, WithSlash(tree));
}

TEST_F(FolderWalkTest, MissingOrUnreadableFolders) {
  QStringList browsed;
  EXPECT_EQ(CollectFolderTree(P("nothing"), browsed), QStringList{P("nothing")});
  EXPECT_EQ(browsed, QStringList{P("nothing/")});
  EXPECT_TRUE(CollectFolderTree(QString(), browsed).isEmpty());

  Mkdir("locked/inner");
  ASSERT_EQ(::chmod(QFile::encodeName(P("locked")).constData(), 0), 0);
  browsed.clear();
  const QStringList tree = CollectFolderTree(dir_.path(), browsed);
  ::chmod(QFile::encodeName(P("locked")).constData(), 0755);
  // Listed either way; its subfolder only when it could be read (as root it can).
  ASSERT_FALSE(tree.isEmpty());
  EXPECT_EQ(tree.front(), P("locked"));
  EXPECT_EQ(tree.back(), dir_.path());
}

TEST_F(FolderWalkTest, ExplicitListTakesFilesAndThePicturesOfFolders) {
  Touch("a.jpg");
  Touch("notes.txt");
  Mkdir("dropped/sub");
  Touch("dropped/b.JPG");
  Touch("dropped/c.txt");
  Touch("dropped/.d.nef");
  Touch("dropped/sub/deep.jpg");
  Mkdir("dropped/folder.jpg");  // a folder named like a picture is no file
  ASSERT_EQ(::mkfifo(QFile::encodeName(P("dropped/pipe.jpg")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(P("fifo.jpg")).constData(), 0600), 0);

  const QStringList work = BuildBrowseFileList(
      {P("a.jpg"), P("notes.txt"), P("missing.jpg"), QString(), P("fifo.jpg"), P("dropped"),
       P("a.jpg"), P("dropped/b.JPG")});
  ASSERT_EQ(work.size(), 4);
  EXPECT_EQ(work.mid(0, 2), Ps({"a.jpg", "notes.txt"}));  // files as they are, in order
  QStringList fromFolder = work.mid(2);
  std::sort(fromFolder.begin(), fromFolder.end());
  EXPECT_EQ(fromFolder, Ps({"dropped/.d.nef", "dropped/b.JPG"}));  // dot-files included
  EXPECT_TRUE(BuildBrowseFileList({}).isEmpty());

  // Spellings of one file give one absolute, tidy entry.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  const QString here = QDir::currentPath();
  EXPECT_EQ(BuildBrowseFileList({QStringLiteral("a.jpg"), here + QStringLiteral("//./a.jpg"),
                                 QStringLiteral("./dropped/b.JPG")}),
            QStringList({here + QStringLiteral("/a.jpg"), here + QStringLiteral("/dropped/b.JPG")}));
  QDir::setCurrent(saved);
}

TEST_F(FolderWalkTest, FoldersOfFilesAndArguments) {
  EXPECT_EQ(FoldersOfFileList({"/a/x.jpg", "/b/y.jpg", "/a/z.jpg", "/A/w.jpg", "nofolder.jpg"}),
            QStringList({"/a/", "/b/", "/A/"}));

  Mkdir("src/sub");
  Touch("src/pic.jpg");
  Mkdir("links");
  Link(P("src/sub"), "links/to_folder");
  Link(P("src/pic.jpg"), "links/to_file");
  Link(P("src/gone.jpg"), "links/dangling");
  Mkdir("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(P("fifo/pipe.jpg")).constData(), 0600), 0);
  // A folder whose name is not valid text, and the text it decodes to.
  Mkdir("cards");
  ASSERT_EQ(::mkdir((QFile::encodeName(P("cards")) + "/bad\xff").constData(), 0700), 0);
  const QString badText = P("cards/bad") + QChar::ReplacementCharacter;
  struct Case { QString argument, folder; };
  const Case cases[] = {
      {P("src"), P("src")},
      {P("src/"), P("src")},
      {P("src/pic.jpg"), P("src")},        // a file: the folder holding it
      {P("links/to_folder"), P("links/to_folder")},  // a link to a folder is that folder
      {P("links/to_file"), P("links")},    // a link to a file: the folder holding the link
      {P("fifo/pipe.jpg"), P("fifo")},     // any existing file: only pictures are listed there
      // Names nothing: never its parent, which would browse a whole tree.
      {P("src/gone.jpg"), QString()},
      {P("src/gone/"), QString()},
      {P("nowhere/gone.jpg"), QString()},
      {P("links/dangling"), QString()},
      {badText, QString()},                // a name that is not valid text names nothing
      {badText + "/x.jpg", QString()},
      {QString(), QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BrowseFolderOfArgument(c.argument), c.folder) << c.argument.toStdString();

  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(P("src")));
  EXPECT_EQ(BrowseFolderOfArgument(QStringLiteral("sub")), P("src/sub"));
  EXPECT_EQ(BrowseFolderOfArgument(QStringLiteral("pic.jpg")), P("src"));
  EXPECT_EQ(BrowseFolderOfArgument(QStringLiteral("typo.jpg")), QString());
  QDir::setCurrent(saved);
}

// Names that are not valid text are never listed (their text would name another file, or
// none) but counted, wherever a folder is read: picture listing, the loader's listing, explicit
// lists and folder trees; once a browse, however often it lists the folder. "a\xff.jpg" sits
// beside "a\xef\xbf\xbd.jpg", which decodes alike.
TEST_F(FolderWalkTest, NamesThatAreNotTextAreCountedNeverListed) {
  Mkdir("pics");
  const QString pics = P("pics");
  testfiles::WriteRawName(pics, "a\xff.jpg", "bad");
  testfiles::WriteRawName(pics, "a\xef\xbf\xbd.jpg", "lookalike");
  testfiles::WriteRawName(pics, "n\xff.txt", "not a picture");
  Touch("pics/b.jpg");
  ASSERT_EQ(::mkdir((QFile::encodeName(pics) + "/sub\xff").constData(), 0755), 0);
  const QString lookalike = pics + QStringLiteral("/a\uFFFD.jpg");

  QStringList pictures;
  int skipped = 0;
  ListPictureFiles(pictures, pics, &skipped);
  pictures.sort();
  EXPECT_EQ(pictures, (QStringList{lookalike, P("pics/b.jpg")})) << "the valid name once";
  EXPECT_EQ(skipped, 1) << "only the picture counts, not the text file";

  QStringList notText;
  const std::vector<TLoaderFileEntry> entries = ListFolderFiles(pics, &notText);
  ASSERT_EQ(entries.size(), 2u);  // the lookalike and b.jpg
  EXPECT_EQ(entries[0].FullName, lookalike);
  EXPECT_EQ(entries[0].FileSize, 9) << "the lookalike's own size, not the bad file's";
  notText.sort();
  EXPECT_EQ(notText, (QStringList{QStringLiteral("a\uFFFD.jpg"), QStringLiteral("n\uFFFD.txt")}));

  skipped = 0;
  const QStringList work = BuildBrowseFileList({pics, lookalike}, &skipped);
  EXPECT_EQ(work.size(), 2) << "the lookalike once, b.jpg";
  EXPECT_EQ(skipped, 2) << "the bad picture of the folder; the explicit text is ambiguous";

  skipped = 0;
  QStringList browsed;
  EXPECT_EQ(CollectFolderTree(pics, browsed, &skipped), QStringList{pics});
  EXPECT_EQ(skipped, 1) << "the folder whose name is not text";

  // One browse that lists the folder twice, the second time through a link to it, counts its
  // names once; a new browse counts them again.
  const QString link = P("link");
  ASSERT_TRUE(QFile::link(pics, link));
  CountedFolders files, folders;
  skipped = 0;
  for (const QString& folder : {pics, link}) {
    BuildBrowseFileList({folder}, &skipped, &files);
    CollectFolderTree(folder, browsed, &skipped, &folders);
  }
  EXPECT_EQ(skipped, 2) << "the bad picture and the bad folder, once each";
  files.Clear();
  folders.Clear();
  BuildBrowseFileList({link}, &skipped, &files);
  CollectFolderTree(link, browsed, &skipped, &folders);
  EXPECT_EQ(skipped, 4);
}

}  // namespace
