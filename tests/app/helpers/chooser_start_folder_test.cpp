// Where the choosers open: the first candidate that is an existing folder given absolutely,
// else the user's Pictures folder, else the home folder; never a relative or empty folder, which
// a chooser would take as the program's working folder.
#include "app/helpers/chooser_start_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/scoped_home.h"

namespace {

TEST(ChooserStartFolder, TheSettingsFolderElsePicturesElseHome) {
  for (const bool withPictures : {true, false}) {
    ScopedHome home(withPictures);
    const QString fallback = withPictures ? home.Pictures() : home.Path();
    const QString existing = home.Path() + "/Photos";
    ASSERT_TRUE(QDir().mkpath(existing));
    QFile(home.Path() + "/file").open(QIODevice::WriteOnly);
    struct Case {
      QStringList candidates;
      QString expected;
    };
    const Case cases[] = {
        {{existing}, existing},
        {{existing + "/"}, existing + "/"},
        {{}, fallback},
        {{""}, fallback},
        {{"Photos"}, fallback},                  // relative: it would mean the working folder
        {{home.Path() + "/missing"}, fallback},  // gone since it was set
        {{home.Path() + "/file"}, fallback},     // not a folder
        {{"", home.Path() + "/missing", existing}, existing},
    };
    for (const Case& c : cases)
      EXPECT_EQ(TW_ChooserStartFolder(c.candidates), c.expected) << c.candidates.join('|').toStdString();

    EXPECT_EQ(TW_ChooserStartFile(existing + "/a.pdf"), existing + "/a.pdf");
    EXPECT_EQ(TW_ChooserStartFile("thumbnails.pdf"), fallback + "/thumbnails.pdf");
    EXPECT_EQ(TW_ChooserStartFile(home.Path() + "/missing/a.pdf"), fallback + "/a.pdf");
    EXPECT_EQ(TW_ChooserStartFile(existing + "/"), existing + "/");
  }
}

}  // namespace
