// Which items the grid shows: the file mask and the application's predicate.
#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

#include "thumbs/core/lumigrid_filter.h"

namespace {

class LumigridFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"/p/a.jpg", "/p/b.JPG", "/p/c.Jpeg", "/p/d.png", "/p/e.nef",
                             "/p/f.CR2", "/p/g.xyz", "/p/noext", "/p.jpg/h.tif", "/p/i.jpg.txt"}) {
      auto item = std::make_unique<TThumbEx>();
      item->SetFileName(QString::fromUtf8(name));
      all.append(item.get());
      owned.push_back(std::move(item));
    }
  }
  static QStringList Names(const QList<TThumbEx*>& list) {
    QStringList out;
    for (const TThumbEx* item : list) out.append(item->FileName);
    return out;
  }
  QList<TThumbEx*> all;
  std::vector<std::unique_ptr<TThumbEx>> owned;
};

TEST_F(LumigridFilterTest, FileMasks) {
  struct Case { const char* mask; QStringList shown; };
  const Case cases[] = {
      {"*.*", {"a.jpg", "b.JPG", "c.Jpeg", "d.png", "e.nef", "f.CR2", "g.xyz", "noext", "h.tif",
               "i.jpg.txt"}},
      {"*.jpg", {"a.jpg", "b.JPG"}},   // the extension in any case; .jpeg is another extension
      {"*.JPG", {"a.jpg", "b.JPG"}},
      {"*.jpeg", {"c.Jpeg"}},
      {"*.tif", {"h.tif"}},            // a dot in the folder name is not the extension
      {"[RAW FILES]", {"e.nef", "f.CR2"}},
      {"[raw files]", {}},             // the pseudo mask only as written
      {"*.xyz", {"g.xyz"}},            // a custom format's extension filters like any other
      {"*.jpg;*.png", {}},             // lists of patterns are not masks
      {"*.*  ", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const QString mask = QString::fromUtf8(c.mask);
    EXPECT_EQ(Names(WildcardFilterVisible(all, mask)), c.shown) << c.mask;
    // The predicate form decides the same for each item.
    const auto passes = WildcardFilterPredicate(mask);
    for (TThumbEx* item : all)
      EXPECT_EQ(passes(item), c.shown.contains(item->FileName)) << c.mask << " " << item->FileName.toStdString();
  }
  EXPECT_FALSE(PassesWildcardFilter(nullptr, kShowAllFilter));
}

TEST_F(LumigridFilterTest, PredicateStartsFalseWithNoVisiblePosition) {
  QList<bool> incoming;
  QList<int> indices;
  QList<TThumbEx*> asked;
  const TLumigridOnSearchCompare compare = [&](TThumbEx* thumb, int idx, bool& result) {
    incoming.append(result);
    indices.append(idx);
    asked.append(thumb);
    if (thumb->Extension.compare(u".jpg", Qt::CaseInsensitive) == 0) result = true;
  };
  const std::optional<QList<TThumbEx*>> shown = PredicateFilterVisible(all, compare);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(Names(*shown), QStringList({"a.jpg", "b.JPG"}));
  EXPECT_EQ(asked, all);  // once per item, in the order of all items
  EXPECT_FALSE(incoming.contains(true));
  EXPECT_EQ(indices, QList<int>(all.size(), -1));
}

TEST_F(LumigridFilterTest, PredicateLeftAloneOrUnassigned) {
  // A handler that answers nothing hides everything; no handler changes nothing.
  const TLumigridOnSearchCompare silent = [](TThumbEx*, int, bool&) {};
  EXPECT_TRUE(PredicateFilterVisible(all, silent)->isEmpty());
  EXPECT_FALSE(PredicateFilterVisible(all, TLumigridOnSearchCompare()).has_value());
  EXPECT_FALSE(PassesSearchCompare(all.front(), TLumigridOnSearchCompare()));
  const TLumigridOnSearchCompare yes = [](TThumbEx*, int, bool& r) { r = true; };
  EXPECT_FALSE(PassesSearchCompare(nullptr, yes));
  EXPECT_TRUE(SearchComparePredicate(yes)(all.front()));
}

TEST_F(LumigridFilterTest, CustomFormatPredicate) {
  // The application's "Custom Formats" filter type, with an extension stored without its dot:
  // it is compared with one leading dot.
  const TLG_Browser_FileFormat custom{QStringLiteral("xyz"), QStringLiteral("Mine")};
  const TLumigridOnSearchCompare compare = [&](TThumbEx* thumb, int, bool& result) {
    TLG_Browser_FileFormat probe;
    probe.Extension = thumb->Extension;
    result = IndexOfFileFormat(probe, std::span(&custom, 1), 0) >= 0;
  };
  EXPECT_EQ(Names(*PredicateFilterVisible(all, compare)), QStringList({"g.xyz"}));
}

}  // namespace
