#include "platform/sqlite_db.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using tw::SqliteDb;

TEST(SqliteDb, ValuesRoundTripAsBoundParameters) {
  SqliteDb db = SqliteDb::Open(":memory:", SqliteDb::OpenMode::ReadWriteCreate);
  db.Exec("CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)");
  const QString hostile = QStringLiteral("'); DROP TABLE t; -- \u00e9\u4e2d");
  const QByteArray blob("\x00\x01\xff", 3);
  db.Prepare("INSERT INTO t VALUES(?1, ?2, ?3, ?4, ?5)")
      .Bind(1, qint64(1) << 40).Bind(2, 0.5).Bind(3, hostile).BindBlob(4, blob).BindNull(5)
      .Run();
  tw::SqliteStatement st = db.Prepare("SELECT i, r, s, b, n FROM t");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Int64(0), qint64(1) << 40);
  EXPECT_DOUBLE_EQ(st.Double(1), 0.5);
  EXPECT_EQ(st.Text(2), hostile);
  EXPECT_EQ(st.Blob(3), blob);
  EXPECT_TRUE(st.IsNull(4));
  EXPECT_FALSE(st.Step());

  // An empty blob stays a blob, not NULL.
  db.Prepare("UPDATE t SET b = ?1").BindBlob(1, QByteArray()).Run();
  EXPECT_EQ(db.QueryText("SELECT typeof(b) FROM t"), "blob");
}

TEST(SqliteDb, TransactionsCommitOrRollBack) {
  SqliteDb db = SqliteDb::Open(":memory:", SqliteDb::OpenMode::ReadWriteCreate);
  db.Exec("CREATE TABLE t(x)");
  {
    SqliteDb::Transaction tx(db);
    db.Exec("INSERT INTO t VALUES(1)");
  }  // not committed
  EXPECT_EQ(db.QueryText("SELECT count(*) FROM t"), "0");
  {
    SqliteDb::Transaction tx(db);
    db.Exec("INSERT INTO t VALUES(1)");
    tx.Commit();
  }
  EXPECT_EQ(db.QueryText("SELECT count(*) FROM t"), "1");
}

TEST(SqliteDb, ErrorsAreTypedAndQuotedNamesStayNames) {
  SqliteDb db = SqliteDb::Open(":memory:", SqliteDb::OpenMode::ReadWriteCreate);
  EXPECT_THROW(db.Exec("SELEKT 1"), tw::SqliteError);
  const QString name = QStringLiteral("a\"b; DROP");
  db.Exec("CREATE TABLE " + SqliteDb::QuoteIdentifier(name) + "(x)");
  EXPECT_TRUE(db.TableExists(name));

  QTemporaryDir dir;
  const QString path = dir.filePath("junk.db");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'j'));
  f.close();
  SqliteDb junk = SqliteDb::Open(path, SqliteDb::OpenMode::ReadWrite);
  try {
    junk.QueryText("SELECT count(*) FROM sqlite_master");
    FAIL() << "a junk file read as a database";
  } catch (const tw::SqliteError& e) {
    EXPECT_TRUE(e.IsDamage());
  }
  EXPECT_THROW(SqliteDb::Open(dir.filePath("absent.db"), SqliteDb::OpenMode::ReadWrite),
               tw::SqliteError);
}

}  // namespace
