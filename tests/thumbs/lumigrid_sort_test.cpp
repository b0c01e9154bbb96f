// The grid's sort orders: the key comparisons, and the stable sort against the plain
// neighbour-exchange sort the orders are defined by.
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <memory>
#include <random>
#include <vector>

#include "thumbs/core/lumigrid_sort.h"

namespace {

constexpr TLG_Browser_SortType kAllOrders[] = {
    stNameA,     stNameD,     stDateA,     stDateD,          stEXIFDateA,      stEXIFDateD,
    stSizeA,     stSizeD,     stFolderA,   stFolderD,        stFileTypeA,      stFileTypeD,
    stNameNaturalA, stNameNaturalD, stFolderNaturalA, stFolderNaturalD};

struct ItemKeys {
  QString path;  // folder with its trailing "/"
  QString name;
  double date = 0;
  double exifDate = -1;
  qint64 size = 0;
};

// Items owned by the test; the list under sort holds plain pointers as the grid's does.
class Items {
 public:
  TThumbEx* Add(const ItemKeys& s) {
    auto item = std::make_unique<TThumbEx>();
    item->Path = s.path;
    item->FileName = s.name;
    item->FileName_Full = s.path + s.name;
    const qsizetype dot = s.name.lastIndexOf(u'.');
    item->Extension = dot >= 0 ? s.name.mid(dot) : QString();
    item->FileDate = s.date;
    item->ExifFileDate = s.exifDate;
    item->FileSize = s.size;
    list.append(item.get());
    owned_.push_back(std::move(item));
    return list.back();
  }
  QList<TThumbEx*> list;

 private:
  std::vector<std::unique_ptr<TThumbEx>> owned_;
};

// The sort the orders are defined by, as it stands: N passes over the list, each comparing
// every pair of neighbours and exchanging them when strictly out of order (ascending: the
// first key greater; descending: smaller), all N passes made.
void ReferenceSort(QList<TThumbEx*>& list, TLG_Browser_SortType type) {
  const qsizetype n = list.size();
  const bool descending = (int(type) % 2) == 1;
  for (qsizetype pass = 0; pass < n; ++pass) {
    for (qsizetype i = 0; i + 1 < n; ++i) {
      const int c = CompareSortKeys(*list[i], *list[i + 1], type);
      if (descending ? c < 0 : c > 0) list.swapItemsAt(i, i + 1);
    }
  }
}

QStringList Names(const QList<TThumbEx*>& list) {
  QStringList out;
  for (const TThumbEx* item : list) out.append(item->FileName);
  return out;
}

TEST(LumigridSortTest, CompareTextFoldsAsciiToUpperCase) {
  struct Case { const char16_t* a; const char16_t* b; int sign; };
  const Case cases[] = {
      {u"abc", u"ABC", 0},
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},       // the shorter first
      {u"", u"a", -1},
      {u"a_b", u"aab", 1},       // "_" sorts after the letters once they are upper-cased
      {u"a[b", u"AZB", 1},
      {u"a.b", u"a1b", -1},
      {u"\u00e9", u"\u00c9", 1},  // only ASCII letters fold: é and É differ
      {u"\u00c9", u"E", 1},
  };
  for (const Case& c : cases) {
    const int r = CompareTextAscii(QStringView(c.a), QStringView(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << QString::fromUtf16(c.a).toStdString() << " vs "
                                         << QString::fromUtf16(c.b).toStdString();
    const int back = CompareTextAscii(QStringView(c.b), QStringView(c.a));
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(LumigridSortTest, KeyTables) {
  struct Case {
    TLG_Browser_SortType type;
    ItemKeys a, b;
    int sign;  // of the ascending key comparison
  };
  const Case cases[] = {
      {stNameA, {"/x/", "Photo.JPG"}, {"/y/", "photo.jpg"}, 0},
      {stNameA, {"/x/", "img10.jpg"}, {"/x/", "img2.jpg"}, -1},  // plain text order
      {stNameNaturalA, {"/x/", "img2.jpg"}, {"/x/", "img10.jpg"}, -1},
      {stNameNaturalA, {"/x/", "IMG_0010.JPG"}, {"/x/", "img_10.jpg"}, 1},  // the longer run after
      {stNameNaturalA, {"/x/", "photo.JPG"}, {"/x/", "photo.jpg"}, -1},     // extensions exactly
      {stNameNaturalA, {"/x/", "a1b.jpg"}, {"/x/", "a1c.jpg"}, -1},
      {stFolderNaturalA, {"/a/b2/", "z.jpg"}, {"/a/b10/", "a.jpg"}, -1},
      {stFolderNaturalA, {"/A/Photo.x/", "z"}, {"/a/photo.X/", "a"}, 0},   // no extension apart
      {stFolderA, {"/a/b2/", "z.jpg"}, {"/a/b10/", "a.jpg"}, 1},
      {stFolderA, {"/Pics/", "z.jpg"}, {"/pics/", "a.jpg"}, 0},
      {stFileTypeA, {"/x/", "a.JPG"}, {"/x/", "b.jpg"}, 0},
      {stFileTypeA, {"/x/", "a"}, {"/x/", "b.arw"}, -1},  // no extension first
      {stFileTypeA, {"/x/", "a.tif"}, {"/x/", "b.tiff"}, -1},
      {stDateA, {"/x/", "a", 45000.5}, {"/x/", "b", 45000.25}, 1},
      {stEXIFDateA, {"/x/", "a", 0, -2}, {"/x/", "b", 0, -1}, -1},  // read, none < not read
      {stEXIFDateA, {"/x/", "a", 0, -1}, {"/x/", "b", 0, 1.5}, -1},
      {stSizeA, {"/x/", "a", 0, -1, qint64(3) << 31}, {"/x/", "b", 0, -1, qint64(1) << 31}, 1},
      {stSizeA, {"/x/", "a", 0, -1, qint64(5) << 32}, {"/x/", "b", 0, -1, 1}, 1},  // no 32-bit wrap
  };
  for (const Case& c : cases) {
    Items items;
    const TThumbEx* a = items.Add(c.a);
    const TThumbEx* b = items.Add(c.b);
    const int r = CompareSortKeys(*a, *b, c.type);
    EXPECT_EQ((r > 0) - (r < 0), c.sign)
        << int(c.type) << ": " << a->FileName_Full.toStdString() << " vs " << b->FileName_Full.toStdString();
    // Both senses of an order use the same key.
    const int d = CompareSortKeys(*a, *b, TLG_Browser_SortType(int(c.type) + 1));
    EXPECT_EQ((d > 0) - (d < 0), c.sign);
  }
}

TEST(LumigridSortTest, EqualKeysKeepTheirOrderBothWays) {
  Items items;
  items.Add({"/x/", "b.jpg", 1, 7.0, 300});
  items.Add({"/x/", "noexif1.jpg", 3, -1, 100});
  items.Add({"/x/", "a.jpg", 2, 5.0, 300});
  items.Add({"/x/", "noexif2.jpg", 4, -1, 200});
  items.Add({"/x/", "c.jpg", 5, 5.0, 100});

  QList<TThumbEx*> list = items.list;
  SortThumbList(list, stEXIFDateA);  // missing dates first, in their previous order
  EXPECT_EQ(Names(list), QStringList({"noexif1.jpg", "noexif2.jpg", "a.jpg", "c.jpg", "b.jpg"}));

  list = items.list;
  SortThumbList(list, stSizeD);  // same sizes keep their order in the descending sort too
  EXPECT_EQ(Names(list), QStringList({"b.jpg", "a.jpg", "noexif2.jpg", "noexif1.jpg", "c.jpg"}));

  list = items.list;
  SortThumbList(list, stNameD);
  EXPECT_EQ(Names(list), QStringList({"noexif2.jpg", "noexif1.jpg", "c.jpg", "b.jpg", "a.jpg"}));

  // An unknown order moves nothing.
  list = items.list;
  SortThumbList(list, TLG_Browser_SortType(16));
  EXPECT_EQ(list, items.list);
}

TEST(LumigridSortTest, NullEntriesGoLast) {
  Items items;
  items.Add({"/x/", "b.jpg"});
  items.Add({"/x/", "a.jpg"});
  QList<TThumbEx*> list{nullptr, items.list[0], nullptr, items.list[1]};
  SortThumbList(list, stNameA);
  EXPECT_EQ(list, (QList<TThumbEx*>{items.list[1], items.list[0], nullptr, nullptr}));
}

// A random item set whose keys repeat a lot, drawn from pools that hold the hard cases of each
// comparison: case differences, "_" against letters, digit runs of every length (overflowing
// ones included), names that differ only in the case of their extension, missing EXIF dates,
// sizes beyond 32 bits.
void AddRandomItems(Items& items, std::mt19937& rng, int count) {
  static const char* const kNames[] = {
      "img2.jpg", "IMG2.JPG", "img10.jpg", "img_10.jpg", "IMG_0010.JPG", "imgA.jpg", "img.jpg",
      "photo.JPG", "photo.jpg", "photo", "a_b.png", "aab.png", "AAB.png", "x007.nef", "x8.nef",
      "x8.NEF", "20231114123456.jpg", "20231114123457.jpg", "123456789012345678901234.jpg",
      "123456789012345678901235.jpg", "a1b.tif", "a1c.tif", "A1B.TIF", ".hidden", "",
      "\u00e9t\u00e9.jpg", "\u00c9T\u00c9.jpg", "v1.2.10.mov", "v1.2.9.mov"};
  static const char* const kPaths[] = {"/a/", "/A/", "/a/b2/", "/a/b10/", "/a/B10/", "/z_/",
                                       "/zz/", "/a/b02/", "/"};
  static const double kDates[] = {45000.0, 45000.5, 45001.25, 0.0, 45000.5};
  static const double kExif[] = {-1, -2, 45000.0, 45000.5, -1};
  static const qint64 kSizes[] = {0, 1, 4096, qint64(1) << 31, qint64(3) << 31, qint64(5) << 32,
                                  4096};
  const auto pick = [&rng](auto& pool) {
    return pool[std::uniform_int_distribution<size_t>(0, std::size(pool) - 1)(rng)];
  };
  for (int i = 0; i < count; ++i)
    items.Add({QString::fromUtf8(pick(kPaths)), QString::fromUtf8(pick(kNames)), pick(kDates),
               pick(kExif), pick(kSizes)});
}

TEST(LumigridSortTest, StableSortGivesTheReferenceOrderForEveryOrder) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Items items;
    AddRandomItems(items, rng, 1 + int(seed * 7 % 90));
    QList<TThumbEx*> start = items.list;
    for (TLG_Browser_SortType type : kAllOrders) {
      QList<TThumbEx*> expected = start;
      ReferenceSort(expected, type);
      QList<TThumbEx*> actual = start;
      SortThumbList(actual, type);
      ASSERT_EQ(actual, expected) << "seed " << seed << ", order " << int(type);
      // The next order starts from this one, as successive user sorts do, so that ties are
      // resolved against many different previous orders.
      start = actual;
    }
  }
}

}  // namespace
