#include "thumbs/ui/lumigrid_print_processor.h"

#include <QPrinter>

#include <algorithm>
#include <exception>

#include "platform/rounding.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/print_target.h"

namespace {

// Lends the print processor's selector values to the shell processor for one collection and
// gives the shell processor its own back afterwards, also when the collection throws.
class LentSelectorValues {
 public:
  LentSelectorValues(TLumigridShellProcessor& Shell, const TLumigridPrintProcessor& Print)
      : shell_(Shell),
        minimumYear_(Shell.MinimumYear),
        groupDate_(Shell.GroupDate),
        rangeStart_(Shell.RangeStartDate),
        rangeEnd_(Shell.RangeEndDate) {
    Shell.MinimumYear = Print.MinimumYear;
    Shell.GroupDate = Print.GroupDate;
    Shell.RangeStartDate = Print.RangeStartDate;
    Shell.RangeEndDate = Print.RangeEndDate;
  }
  ~LentSelectorValues() {
    shell_.MinimumYear = minimumYear_;
    shell_.GroupDate = groupDate_;
    shell_.RangeStartDate = rangeStart_;
    shell_.RangeEndDate = rangeEnd_;
  }
  LentSelectorValues(const LentSelectorValues&) = delete;
  LentSelectorValues& operator=(const LentSelectorValues&) = delete;

 private:
  TLumigridShellProcessor& shell_;
  int minimumYear_;
  TDateTime groupDate_, rangeStart_, rangeEnd_;
};

}  // namespace

TLumigridPrintProcessor::TLumigridPrintProcessor(TLumigridItemSource* Browser_,
                                                 TLumigridShellProcessor* Shell)
    : Browser(Browser_), shell_(Shell) {
  const TDateTime now = tw::Now();
  GroupDate = RangeStartDate = RangeEndDate = now;
  if (!shell_) {
    ownShell_ = std::make_unique<TLumigridShellProcessor>(Browser);
    shell_ = ownShell_.get();
  }
}

TLumigridPrintProcessor::~TLumigridPrintProcessor() = default;

void TLumigridPrintProcessor::SetLayout(int Rows_, int Cols_, std::uint8_t ListType,
                                        std::uint8_t Pick) {
  Rows = std::max(Rows_, 1);
  Cols = std::max(Cols_, 1);
  Paginate(ListType, Pick);
}

void TLumigridPrintProcessor::Paginate(std::uint8_t ListType, std::uint8_t Pick) {
  if (!Browser) return;
  QStringList names;
  {
    // The shell processor may have been built over another item source; it must walk ours.
    TLumigridItemSource* const shellBrowser = shell_->Browser;
    shell_->Browser = Browser;
    struct RestoreBrowser {
      TLumigridShellProcessor* shell;
      TLumigridItemSource* browser;
      ~RestoreBrowser() { shell->Browser = browser; }
    } restoreBrowser{shell_, shellBrowser};
    LentSelectorValues lent(*shell_, *this);
    shell_->CollectFiles(names, ListType, Pick);
  }

  // Resolve first, count afterwards: a name without a visible item would leave a hole in its
  // page and make the dialog promise more pages than print.
  QList<TThumbEx*> items;
  items.reserve(names.size());
  for (const QString& name : names)
    if (TThumbEx* item = Browser->FindVisibleItem(name)) items.append(item);

  const std::int64_t perPage = std::int64_t(Rows) * std::int64_t(Cols);
  const std::int64_t count = items.size();
  const std::int64_t pageCount = std::max<std::int64_t>(1, (count + perPage - 1) / perPage);

  Pages.clear();
  ItemCount = int(count);
  PageCount = int(pageCount);
  qsizetype next = 0;
  for (std::int64_t p = 0; p < pageCount; ++p) {
    auto page = std::make_unique<TThumbsPrintPage>();
    page->Cols = Cols;
    page->Rows = Rows;
    page->OnProgress = [this](TThumbsPrintPage* Sender, int Percent) {
      ForwardProgress(Sender, Percent);
    };
    for (std::int64_t k = 0; k < perPage && next < items.size(); ++k) page->AddItem(items[next++]);
    Pages.push_back(std::move(page));
  }
}

void TLumigridPrintProcessor::ForwardProgress(TThumbsPrintPage* Sender, int Percent) {
  if (OnProgress) OnProgress(Sender, Percent);
}

void TLumigridPrintProcessor::SetAborted(bool Value) {
  Aborted = Value;
  if (Value)
    for (auto& page : Pages) page->Abort();
}

void TLumigridPrintProcessor::RenderPage(int Index, QImage& Bitmap, double PageWidth,
                                         double PageHeight, int Dpi) {
  if (Index < 0 || std::size_t(Index) >= Pages.size()) return;
  Pages[std::size_t(Index)]->Render(Bitmap, Dpi, PageWidth, PageHeight, PrintOptions);
}

void TLumigridPrintProcessor::PreparePrinter(PrintTarget& Printer, double PageWidth,
                                             double PageHeight) {
  try {
    Printer.SetOrientation(PageWidth > PageHeight ? QPageLayout::Landscape
                                                  : QPageLayout::Portrait);
    const int resX = Printer.ResolutionX(), resY = Printer.ResolutionY();
    const QSize printable = Printer.PrintableSize();
    if (resX < 1 || resY < 1 || printable.isEmpty()) return;  // nonsense: keep what we had
    PrinterResolutionX = resX;
    PrinterResolutionY = resY;
    PrintableWidth = printable.width();
    PrintableHeight = printable.height();
  } catch (const std::exception&) {
    // The printer could not be asked: print with the metrics we had.
  }
}

QRect TLumigridPrintProcessor::CenteredPrintRect(double PageWidth, double PageHeight) const {
  // Page sizes reaching here passed the page-size check, so these fit in an int.
  const int w = int(tw::Round64(PrinterResolutionX * PageWidth));
  const int h = int(tw::Round64(PrinterResolutionY * PageHeight));
  const int left = (PrintableWidth - w) / 2;
  const int top = (PrintableHeight - h) / 2;
  return QRect(left, top, w, h);
}

TPrintResult TLumigridPrintProcessor::Print(double PageWidth, double PageHeight) {
  UndecodableFiles.clear();
  if (ItemCount == 0) return TPrintResult::NothingToPrint;
  // Before the job starts, so that a page the renderer would refuse prints nothing at all.
  PrintGeometryFor(kPrintDpi, PageWidth, PageHeight, Rows, Cols, PrintOptions);

  bool complete = false;
  if (Target) {
    complete = PrintPages(*Target, PageWidth, PageHeight);
  } else {
    QPrinter printer(QPrinter::HighResolution);
    QPrinterTarget target(printer);
    complete = PrintPages(target, PageWidth, PageHeight);
  }
  return complete ? TPrintResult::Printed : TPrintResult::Aborted;
}

bool TLumigridPrintProcessor::PrintPages(PrintTarget& Printer, double PageWidth,
                                         double PageHeight) {
  SetAborted(false);
  PreparePrinter(Printer, PageWidth, PageHeight);
  // Whatever happens from here on, the document is ended (what was drawn is output) and the
  // processor is idle again.
  struct EndDocument {
    TLumigridPrintProcessor& self;
    PrintTarget& printer;
    ~EndDocument() {
      printer.EndDoc();
      self.Aborted = true;
    }
  } end{*this, Printer};
  Printer.BeginDoc();
  for (std::size_t i = 0; i < Pages.size() && !Aborted; ++i) {
    // A new sheet before every page but the first: an abort never leaves a blank last sheet.
    if (i > 0) Printer.NewPage();
    TThumbsPrintPage& page = *Pages[i];
    QImage bitmap;
    RenderPage(int(i), bitmap, PageWidth, PageHeight, kPrintDpi);
    UndecodableFiles.append(page.UndecodableFiles);
    page.UndecodableFiles.clear();
    if (bitmap.isNull()) continue;
    if (bitmap.format() != QImage::Format_RGB888)
      bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    Printer.DrawPage(CenteredPrintRect(PageWidth, PageHeight), bitmap);
  }
  return !Aborted;
}
