// The application object's box for an error that escaped: titled "Tarnwick", and every path the
// error names is shown whole on a line of its own, however deep its folder.
#include "app/startup/tw_application.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <exception>

#include "app/helpers/escaped_error.h"
#include "common/shown_message_box.h"
#include "platform/sqlite_db.h"

namespace {

TEST(TWApplication, AnEscapedErrorShowsEveryPathItNamesWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A database in a folder that is not there cannot be opened; SQLite's error names the file.
  const QString path =
      dir.path() + "/Andersson family photographs/cache kept by Tarnwick/tarnwick/thumbs.sqlite";
  QString text;
  try {
    tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWriteCreate);
  } catch (...) {
    text = TW_EscapedErrorText(std::current_exception());
  }
  ASSERT_TRUE(text.contains(path)) << text.toStdString();
  const ShownMessageBox box = ReadMessageBox([&] { TW_Application::ShowEscapedError(text); });
  EXPECT_EQ(box.Title, "Tarnwick");
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
  EXPECT_TRUE(ShowsPathsWhole(box, {path})) << text.toStdString();
}

}  // namespace
