// The print processor: pagination of the chosen items, the selector values it lends to the
// shell processor, printing through a capturing target (orientation, centred physical size,
// abort, errors, no job without items) and through Qt's PDF writer.
#include "thumbs/ui/lumigrid_print_processor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "print_fixtures.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/print_target.h"

namespace {

using printfx::Grid;

// Keeps what a print sends; can be told to fail at each step.
class CaptureTarget : public PrintTarget {
 public:
  // Reported at 600 dpi, the printable area of 4800 x 6400 pixels is 8 by about 10.7 inches. A 3 x
  // 2-inch page becomes 1800 x 1200 pixels placed at ((4800 - 1800) / 2, (6400 - 1200) / 2) =
  // (1500, 2600).
  int resX = 600, resY = 600;
  QSize printable{4800, 6400};
  bool failMetrics = false, failBegin = false;
  // The counter starts at 0 and only grows, so the default of -1 never matches and NewPage never
  // fails unless a test sets this.
  int failNewPage = -1;  // the NewPage call (0-based) that fails

  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  bool begun = false;
  // Each count lets a test check that the document ended exactly once and how many page breaks
  // were asked for, even when a later step threw.
  int ended = 0, newPages = 0;
  std::vector<std::pair<QRect, QImage>> pages;

  void SetOrientation(QPageLayout::Orientation o) override { orientation = o; }
  // Only the horizontal resolution throws, inside the conditional expression, so a failed metrics
  // read surfaces on the first query.
  int ResolutionX() const override { return failMetrics ? throw TPrintError("gone") : resX; }
  int ResolutionY() const override { return resY; }
  QSize PrintableSize() const override { return printable; }
  void BeginDoc() override {
    if (failBegin) throw TPrintError("no printer");
    begun = true;
  }
  void DrawPage(const QRect& rect, const QImage& page) override { pages.emplace_back(rect, page); }
  void NewPage() override {
    // The post-increment compares the count before this call, so failNewPage = 0 makes the first
    // call fail; the failing call is still counted.
    if (newPages++ == failNewPage) throw TPrintError("paper jam");
  }
  void EndDoc() noexcept override { ++ended; }
};

class PrintProcessor : public testing::Test {
 protected:
  void SetUp() override { tw::SetFormats(tw::FixedFormats()); }
  // The paths name no real files, so every page is drawn from the solid dark cyan thumbnails that
  // Grid::Add supplies.
  void AddItems(int n) {
    for (int i = 0; i < n; ++i) grid.Add(QStringLiteral("/photos/p%1.jpg").arg(i), Qt::darkCyan);
  }
  Grid grid;
  // Members are initialised in declaration order, so grid exists before shell and print receive
  // its address, and shell exists before print receives it.
  TLumigridShellProcessor shell{&grid};
  TLumigridPrintProcessor print{&grid, &shell};
  CaptureTarget target;
};

struct PaginationCase {
  const char* name;
  int items, rows, cols;
  int pages, lastPageItems;
};

class PrintPagination : public PrintProcessor,
                        public testing::WithParamInterface<PaginationCase> {};

TEST_P(PrintPagination, SplitsItemsIntoPagesInOrder) {
  const PaginationCase& c = GetParam();
  AddItems(c.items);
  // The third argument picks which items count. In these tests, 0 takes every visible item, 1 the
  // selected ones, 2 the checked ones and 4 those matching GroupDate.
  print.SetLayout(c.rows, c.cols, 0, 2);
  // Rows and columns below 1 are stored as 1.
  EXPECT_EQ(print.Rows, std::max(c.rows, 1));
  EXPECT_EQ(print.Cols, std::max(c.cols, 1));
  EXPECT_EQ(print.ItemCount, c.items);
  EXPECT_EQ(print.PageCount, c.pages);
  ASSERT_EQ(int(print.Pages.size()), c.pages);
  // For example, 10 items at 4 per page give pages of 4, 4 and 2.
  EXPECT_EQ(print.Pages.back()->Items.size(), c.lastPageItems);
  QList<TThumbEx*> all;
  for (const auto& page : print.Pages) {
    EXPECT_EQ(page->Rows, print.Rows);
    EXPECT_EQ(page->Cols, print.Cols);
    all += page->Items;
  }
  // Joining the pages' lists must give back the grid's visible items exactly, so no item is
  // dropped, repeated or reordered.
  EXPECT_EQ(all, grid.VisibleItems()) << "every item once, in display order";
}

// 49 items at 8 x 6 = 48 per page need two pages. 0 x -4 counts as 1 x 1, so three items fill
// three pages. 2e9 x 2e9 must not overflow into a small or negative page size; all three items
// land on one page.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintPagination,
    testing::Values(PaginationCase{"FiveOnTwoByTwo", 5, 2, 2, 2, 1},
                    PaginationCase{"TenOnTwoByTwo", 10, 2, 2, 3, 2},
                    PaginationCase{"ExactlyFull", 4, 2, 2, 1, 4},
                    PaginationCase{"NoItemsOneEmptyPage", 0, 2, 2, 1, 0},
                    PaginationCase{"FortyNineOnEightBySix", 49, 8, 6, 2, 1},
                    PaginationCase{"ZeroAndNegativeCountAsOne", 3, 0, -4, 3, 1},
                    PaginationCase{"HugeLayoutNoOverflow", 3, 2'000'000'000, 2'000'000'000, 1, 3}),
    [](const testing::TestParamInfo<PaginationCase>& i) { return std::string(i.param.name); });

TEST_F(PrintProcessor, NamesWithoutAVisibleItemAreLeftOutBeforeCounting) {
  AddItems(6);
  const QList<TThumbEx*> items = grid.VisibleItems();
  for (TThumbEx* item : items) grid.Check(item);
  grid.Hide(items[1]);  // checked but filtered out
  items[4]->IsDeviceItem = true;  // a camera picture: listed as "***WIA***4"
  // With items[1] hidden and items[4] a device item, 4 of the 6 checked items remain. At 2 x 1
  // they fill two pages of two.
  print.SetLayout(2, 1, 2, 2);
  EXPECT_EQ(print.ItemCount, 4);
  EXPECT_EQ(print.PageCount, 2);
  EXPECT_EQ(print.Pages[0]->Items, (QList<TThumbEx*>{items[0], items[2]}));
  EXPECT_EQ(print.Pages[1]->Items, (QList<TThumbEx*>{items[3], items[5]}));

  // Selected items print in selection order.
  grid.Select(items[5]);
  grid.Select(items[0]);
  // In mode 1, only the two selected items count, one per 1 x 1 page, ordered by when they were
  // selected rather than by grid position.
  print.SetLayout(1, 1, 1, 2);
  ASSERT_EQ(print.PageCount, 2);
  EXPECT_EQ(print.Pages[0]->Items.first(), items[5]);
  EXPECT_EQ(print.Pages[1]->Items.first(), items[0]);
}

TEST_F(PrintProcessor, LendsItsSelectorValuesToTheShellProcessorAndTakesThemBack) {
  AddItems(3);
  const QList<TThumbEx*> items = grid.VisibleItems();
  items[0]->FileDate = tw::EncodeDateTime(2008, 5, 1);
  items[1]->FileDate = tw::EncodeDateTime(2009, 3, 2);
  items[2]->FileDate = tw::EncodeDateTime(2009, 12, 24);
  // These shell values are set beforehand so the test can show that SetLayout puts each one back
  // after lending its own.
  shell.MinimumYear = 1999;
  shell.GroupDate = tw::EncodeDateTime(2008, 1, 1);
  shell.RangeStartDate = 11;
  shell.RangeEndDate = 12;
  print.GroupDate = tw::EncodeDateTime(2009, 7, 7);
  // GroupDate falls in 2009, so only the items dated in 2009 (items[1] and items[2]) are taken.
  print.SetLayout(3, 3, 4, 2);  // same year as GroupDate, on the file date
  EXPECT_EQ(print.Pages[0]->Items, (QList<TThumbEx*>{items[1], items[2]}));
  EXPECT_EQ(shell.MinimumYear, 1999);
  EXPECT_EQ(shell.GroupDate, tw::EncodeDateTime(2008, 1, 1));
  EXPECT_EQ(shell.RangeStartDate, 11);
  EXPECT_EQ(shell.RangeEndDate, 12);
}

TEST_F(PrintProcessor, PrintsEveryPageCentredAtItsPhysicalSizeAndOrientation) {
  AddItems(5);
  print.Target = &target;
  print.SetLayout(2, 2, 0, 2);
  print.PrintOptions = {true, true, true, true};
  std::vector<int> progress;
  print.OnProgress = [&](TThumbsPrintPage*, int percent) { progress.push_back(percent); };
  // A 3 x 2-inch page is wider than high, so the target is turned to landscape. Five items at 4
  // per page make two pages with one NewPage between them.
  EXPECT_EQ(print.Print(3, 2), TPrintResult::Printed);
  EXPECT_EQ(target.orientation, QPageLayout::Landscape);
  EXPECT_TRUE(target.begun);
  EXPECT_EQ(target.ended, 1);
  EXPECT_EQ(target.newPages, 1);
  ASSERT_EQ(target.pages.size(), 2u);
  for (const auto& [rect, image] : target.pages) {
    EXPECT_EQ(image.size(), QSize(600, 400)) << "rendered at 200 dpi";
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(rect, QRect(1500, 2600, 1800, 1200)) << "3 x 2 inches at 600 dpi, centred";
  }
  // The first page reports 25, 50, 75 and 100 for its four items. The second page holds one item,
  // so its only report is 1 / 1 = 100.
  EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100, 100}));
  // Aborted reads true once a job has finished, whether it completed or not.
  EXPECT_TRUE(print.Aborted) << "idle again";

  CaptureTarget portrait;
  print.Target = &portrait;
  EXPECT_EQ(print.Print(2, 3), TPrintResult::Printed);
  EXPECT_EQ(portrait.orientation, QPageLayout::Portrait);
  EXPECT_EQ(portrait.pages[0].second.size(), QSize(400, 600));
}

TEST_F(PrintProcessor, PrinterMetricsThatCannotBeReadKeepThePreviousOnes) {
  AddItems(1);
  print.Target = &target;
  target.failMetrics = true;
  print.SetLayout(1, 1, 0, 2);
  // The unread metrics fall back to 200 dpi on 2000 x 2000 pixels. The 600 x 400 page then sits at
  // ((2000 - 600) / 2, (2000 - 400) / 2) = (700, 800).
  EXPECT_EQ(print.Print(3, 2), TPrintResult::Printed);
  // 200 dpi on a 2000 x 2000 printable area until a printer answers.
  EXPECT_EQ(target.pages.at(0).first, QRect(700, 800, 600, 400));
}

TEST_F(PrintProcessor, AbortPrintsThePartialPageAndEndsTheDocument) {
  AddItems(10);
  print.Target = &target;
  print.SetLayout(2, 2, 0, 2);
  std::vector<std::pair<TThumbsPrintPage*, int>> progress;
  print.OnProgress = [&](TThumbsPrintPage* page, int percent) {
    progress.emplace_back(page, percent);
    // Aborting at 50 % stops page 1 after its second item. The page still reports 100 and is sent
    // to the target.
    if (percent == 50) print.Abort();  // Esc while item 2 of page 1 is drawn
  };
  EXPECT_EQ(print.Print(3, 3), TPrintResult::Aborted);
  ASSERT_EQ(target.pages.size(), 1u) << "no further page, no blank sheet";
  EXPECT_EQ(target.newPages, 0);
  EXPECT_EQ(target.ended, 1);
  EXPECT_TRUE(print.Aborted);
  ASSERT_EQ(progress.size(), 3u);
  // Three reports (25, 50, 100), all for the first page.
  EXPECT_EQ(progress.back(), std::make_pair(print.Pages[0].get(), 100));
}

TEST_F(PrintProcessor, NoJobWhenNothingResolves) {
  AddItems(2);
  for (TThumbEx* item : grid.VisibleItems()) grid.Check(item);
  // Hiding the first visible item twice removes both items, leaving no checked item that resolves.
  grid.Hide(grid.VisibleItems().first());
  grid.Hide(grid.VisibleItems().first());
  print.Target = &target;
  print.SetLayout(2, 2, 2, 2);
  EXPECT_EQ(print.ItemCount, 0);
  // Even with no items, the layout keeps one empty page, so Print has to detect the empty case
  // itself.
  EXPECT_EQ(print.PageCount, 1);
  EXPECT_EQ(print.Print(8.5, 11), TPrintResult::NothingToPrint);
  EXPECT_FALSE(target.begun);
  // Without items, neither BeginDoc nor EndDoc is reached.
  EXPECT_EQ(target.ended, 0);
}

TEST_F(PrintProcessor, AbsurdLayoutsAndPagesAreRefusedBeforeTheJobStarts) {
  AddItems(3);
  print.Target = &target;
  print.SetLayout(50, 50, 0, 2);
  EXPECT_THROW(print.Print(8.5, 11), TPrintError);
  print.SetLayout(2'000'000'000, 2'000'000'000, 0, 2);
  EXPECT_THROW(print.Print(8.5, 11), TPrintError);
  print.SetLayout(2, 2, 0, 2);
  EXPECT_THROW(print.Print(100, 100), TPrintError);
  EXPECT_THROW(print.Print(0, 11), TPrintError);
  // Each error is raised before BeginDoc, so nothing reaches the target.
  EXPECT_FALSE(target.begun);
  EXPECT_TRUE(target.pages.empty());
}

TEST_F(PrintProcessor, PrinterErrorsReachTheCallerAfterTheDocumentEnded) {
  AddItems(5);
  print.SetLayout(2, 2, 0, 2);
  print.Target = &target;
  target.failBegin = true;
  EXPECT_THROW(print.Print(3, 3), TPrintError);
  // A failed BeginDoc still leaves the processor marked as finished.
  EXPECT_TRUE(print.Aborted);

  // A PDF printer that cannot write its file, and one without a file at all.
  QTemporaryDir dir;
  // One PDF path lies in folders that do not exist and the other name is empty; both must end in
  // TPrintError.
  for (const QString& output : {dir.filePath("missing/folder/out.pdf"), QString()}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    QPrinterTarget pdf(printer);
    print.Target = &pdf;
    EXPECT_THROW(print.Print(3, 3), TPrintError) << output.toStdString();
  }

  CaptureTarget jam;
  jam.failNewPage = 0;
  print.Target = &jam;
  EXPECT_THROW(print.Print(3, 3), TPrintError);
  // The first page is drawn before the first NewPage jams, and the document is still ended once.
  EXPECT_EQ(jam.pages.size(), 1u);
  EXPECT_EQ(jam.ended, 1);
  EXPECT_TRUE(print.Aborted);
}

TEST(StretchBitmapToCanvas, StretchesAsAPlainCopyWithoutBlending) {
  QImage page(2, 1, QImage::Format_RGB888);
  page.setPixelColor(0, 0, Qt::red);
  page.setPixelColor(1, 0, Qt::blue);
  QImage canvas(40, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  // The smoothing hint is turned on so that a blended edge would show if the routine kept it.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);  // the routine turns it off
  // The 2 x 1 image stretched over a 20 x 10 rectangle at x 10 makes each source pixel cover 10
  // columns: red on 10–19, blue on 20–29. Columns 9 and 30 lie outside and stay white.
  StretchBitmapToCanvas(painter, QRect(10, 5, 20, 10), page);
  painter.end();
  EXPECT_EQ(canvas.pixelColor(19, 10), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(20, 10), QColor(Qt::blue));
  EXPECT_EQ(canvas.pixelColor(9, 10), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(30, 10), QColor(Qt::white));
}

// Page objects of a PDF written by Qt ("/Type /Page", not "/Type /Pages") and the first
// page's MediaBox.
struct PdfFacts {
  int pages = 0;
  QSizeF mediaBox;
};
PdfFacts ReadPdf(const QString& path) {
  QFile file(path);
  // A file that cannot be opened yields zero pages and an empty MediaBox, so the checks fail
  // instead of passing silently.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromLatin1(file.readAll());
  PdfFacts facts;
  // The negative lookahead skips "/Type /Pages", the page-tree node, so only real page objects are
  // counted.
  facts.pages = int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s])"))));
  // The first MediaBox holds x1 y1 x2 y2. Its size is taken as (x2 - x1, y2 - y1).
  const QRegularExpressionMatch box = QRegularExpression(
      QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"))
                                          .match(text);
  if (box.hasMatch())
    facts.mediaBox = QSizeF(box.captured(3).toDouble() - box.captured(1).toDouble(),
                            box.captured(4).toDouble() - box.captured(2).toDouble());
  return facts;
}

TEST_F(PrintProcessor, PrintsToPdfWithOnePdfPagePerPageAndTheRightOrientation) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AddItems(10);
  print.SetLayout(2, 2, 0, 2);
  struct Case {
    double w, h;
    bool landscape;
  };
  // Ten items at 4 per page make three pages in each file. The page is landscape when it is wider
  // than high.
  for (const Case& c : {Case{4, 3, true}, Case{3, 4, false}}) {
    const QString path = dir.filePath(c.landscape ? "landscape.pdf" : "portrait.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrinterTarget pdf(printer);
    print.Target = &pdf;
    EXPECT_EQ(print.Print(c.w, c.h), TPrintResult::Printed);
    const PdfFacts facts = ReadPdf(path);
    EXPECT_EQ(facts.pages, 3) << path.toStdString();
    ASSERT_FALSE(facts.mediaBox.isEmpty());
    // The first page's MediaBox shows the orientation the target was set to.
    EXPECT_EQ(facts.mediaBox.width() > facts.mediaBox.height(), c.landscape)
        << facts.mediaBox.width() << " x " << facts.mediaBox.height();
  }
}

}  // namespace
