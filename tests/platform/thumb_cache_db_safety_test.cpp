// The thumbnail cache deletes and rebuilds a damaged cache file. Whatever folder and table name
// it is given, and whatever lies in that folder under the cache's names, it must never delete,
// truncate or write a user's picture: links named like the cache are removed as links, never
// followed into the pictures they point to.
#include "platform/thumb_cache_db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kTable = QStringLiteral("LGthumbs2");

tw::ThumbCacheRecord Record(const QString& name) {
  tw::ThumbCacheRecord r;
  r.FileName_Full = name;
  r.Path = name.left(name.lastIndexOf(u'/') + 1);
  r.IDString = name + QStringLiteral("|1|2");
  r.Thumb = QByteArray(5000, 't');
  return r;
}

class ThumbCacheSafety : public ::testing::Test {
 protected:
  // A picture in the cache's folder, with distinct bytes.
  QString Picture(const QString& name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Content(name));
    return path;
  }
  static QByteArray Content(const QString& name) {
    return QByteArray("\xFF\xD8\xFF\xE0 picture ", 13) + name.toUtf8().repeated(300);
  }
  void ExpectPicturesWhole(const QStringList& names) {
    for (const QString& name : names) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
      EXPECT_EQ(f.readAll(), Content(name)) << name.toStdString();
    }
  }
  QTemporaryDir dir;
};

TEST_F(ThumbCacheSafety, LinksNamedLikeTheCacheNeverLeadToAPicture) {
  const QStringList pictures = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  for (const QString& name : pictures) Picture(name);
  const QString cacheFile = tw::CacheFilePath(dir.path(), kTable);
  ASSERT_TRUE(QFile::link(dir.filePath("a.jpg"), cacheFile));
  ASSERT_TRUE(QFile::link(dir.filePath("b.jpg"), cacheFile + "-wal"));
  ASSERT_TRUE(QFile::link(dir.filePath("c.jpg"), cacheFile + "-shm"));
  ASSERT_TRUE(QFile::link(dir.filePath("d.jpg"), cacheFile + "-journal"));
  {
    tw::ThumbCacheDb cache(dir.path(), kTable);
    EXPECT_TRUE(cache.Activate()) << cache.LastError().toStdString();  // "damaged": rebuilt
    for (int i = 0; i < 20; ++i) cache.WriteRecord(Record(QStringLiteral("/p/%1.jpg").arg(i)), -1, false);
  }
  ExpectPicturesWhole(pictures);
  EXPECT_FALSE(QFileInfo(cacheFile).isSymLink());
}

TEST_F(ThumbCacheSafety, ALinkBesideAGoodCacheIsNotWrittenThrough) {
  const QString cacheFile = tw::CacheFilePath(dir.path(), kTable);
  {
    tw::ThumbCacheDb cache(dir.path(), kTable);
    ASSERT_TRUE(cache.Activate());
    cache.WriteRecord(Record("/p/0.jpg"), -1, false);
  }
  QFile::remove(cacheFile + "-wal");
  QFile::remove(cacheFile + "-shm");
  Picture("w.jpg");
  Picture("s.jpg");
  ASSERT_TRUE(QFile::link(dir.filePath("w.jpg"), cacheFile + "-wal"));
  ASSERT_TRUE(QFile::link(dir.filePath("s.jpg"), cacheFile + "-shm"));
  {
    tw::ThumbCacheDb cache(dir.path(), kTable);
    cache.Activate();
    for (int i = 1; i < 20; ++i) cache.WriteRecord(Record(QStringLiteral("/p/%1.jpg").arg(i)), -1, false);
  }
  ExpectPicturesWhole({"w.jpg", "s.jpg"});
}

}  // namespace
