#pragma once
// Prints a chosen set of the grid's items as pages of thumbnails. The grid owns one; the print
// options dialog asks it for the page count, the main window's print command sets the options
// and the progress callback, paginates and prints. Every page is rendered at 200 dots per inch
// and stretched onto the printer page at its physical size, centred, landscape when the page
// is wider than high. Everything runs on the main thread; an abort arrives through Abort()
// (the caller watches for Esc while its progress window shows).
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/datetime.h"
#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/thumbs_print_page.h"

class PrintTarget;
class TLumigridShellProcessor;

// How a call of Print ended. Errors (a page too large, no printer, a failing page) are thrown
// as TPrintError instead.
enum class TPrintResult {
  NothingToPrint,  // no item resolved: no job was started
  Printed,         // every page was sent
  Aborted,         // stopped by Abort; the pages drawn so far were sent
};

class TLumigridPrintProcessor {
 public:
  // Browser: the grid whose items are printed; Shell: the grid's shell processor, which
  // chooses the items (a private one over Browser when null). Neither is owned.
  explicit TLumigridPrintProcessor(TLumigridItemSource* Browser = nullptr,
                                   TLumigridShellProcessor* Shell = nullptr);
  ~TLumigridPrintProcessor();
  TLumigridPrintProcessor(const TLumigridPrintProcessor&) = delete;
  TLumigridPrintProcessor& operator=(const TLumigridPrintProcessor&) = delete;

  TLumigridItemSource* Browser = nullptr;
  std::vector<std::unique_ptr<TThumbsPrintPage>> Pages;  // result of the last pagination
  int Cols = 1;
  int Rows = 1;
  bool Aborted = true;  // true unless a print is running and no abort was asked
  // Lent to the shell processor while the items are collected.
  int MinimumYear = 1970;
  TDateTime GroupDate;
  TDateTime RangeStartDate;
  TDateTime RangeEndDate;
  // Rendering progress; Sender is the page being rendered.
  std::function<void(TThumbsPrintPage* Sender, int Percent)> OnProgress;
  int PageCount = 0;  // pages of the last pagination
  int ItemCount = 0;  // items of the last pagination (names that resolved to a visible item)
  TThumbsPrintOptions PrintOptions;

  // Where Print sends the pages; not owned. Null: the system's default printer.
  PrintTarget* Target = nullptr;

  // Printer metrics read by PreparePrinter (dots per inch, printable area in dots); they keep
  // their values when the printer cannot be asked.
  int PrinterResolutionX = 200;
  int PrinterResolutionY = 200;
  int PrintableWidth = 2000;
  int PrintableHeight = 2000;

  // Rows and Cols (at least 1), then Paginate. ListType and Pick are the item-set codes of the
  // shell processor's CollectFiles; the print dialog passes 0 visible, 1 selected or
  // 2 checked as ListType and 2 as Pick.
  void SetLayout(int Rows_, int Cols_, std::uint8_t ListType, std::uint8_t Pick);
  // Rebuilds Pages, PageCount and ItemCount. Names that resolve to no visible item (a checked
  // item hidden by the filter, a camera picture) are left out before counting, so that no
  // page has holes and the page count is what prints. No items: one empty page.
  void Paginate(std::uint8_t ListType, std::uint8_t Pick);

  void Abort() { SetAborted(true); }
  void SetAborted(bool Value);

  // Renders page Index (nothing when out of range) with PrintOptions; sizes in inches.
  void RenderPage(int Index, QImage& Bitmap, double PageWidth, double PageHeight, int Dpi);

  // Prints every page on a PageWidth x PageHeight inch page. Starts no job when nothing
  // resolved. Checks the page size and the cell layout before the job starts, so a page too
  // large or too crowded gives TPrintError and no printout. Printer errors propagate as
  // TPrintError after the document was ended.
  TPrintResult Print(double PageWidth, double PageHeight);

  // Files of the last Print whose pictures could not be decoded (drawn from their thumbnails
  // or left out).
  QStringList UndecodableFiles;

  // ---- Printer routines
  void PreparePrinter(PrintTarget& Printer, double PageWidth, double PageHeight);
  // The rectangle that shows a PageWidth x PageHeight inch page at its physical size, centred
  // on the printable area (may reach beyond it when the page is larger).
  QRect CenteredPrintRect(double PageWidth, double PageHeight) const;

 private:
  void ForwardProgress(TThumbsPrintPage* Sender, int Percent);
  // True when every page went out (no abort).
  bool PrintPages(PrintTarget& Printer, double PageWidth, double PageHeight);

  TLumigridShellProcessor* shell_ = nullptr;
  std::unique_ptr<TLumigridShellProcessor> ownShell_;
};
