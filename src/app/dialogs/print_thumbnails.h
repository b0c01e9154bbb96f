#pragma once
// Printing pages of thumbnails with the options of the print options dialog, on a printer of
// the system or into a PDF file. The PDF is written under a hidden temporary name beside its
// target and put in place only once it is complete, so an existing file is never left
// half-written.
#include <QString>

#include <cstdint>
#include <functional>

#include "app/helpers/status.h"
#include "thumbs/core/thumbs_print_page.h"

class TLumigridPrintProcessor;
class TTW_PrintPrev_DLG_form;

// What is printed, as the dialog left it.
struct TW_PrintJob {
  TThumbsPrintOptions PrintOptions;
  int Rows = 8;
  int Cols = 6;
  std::uint8_t PickMode = 0;  // list type: 0 visible, 1 selected, 2 checked
  double PageWidthInches = 0;
  double PageHeightInches = 0;
};
TW_PrintJob TW_PrintJobOf(const TTW_PrintPrev_DLG_form& Dialog);

// Where the pages go: PdfFile when it is not empty, otherwise PrinterName (empty: the
// default printer).
struct TW_PrintOutput {
  QString PrinterName;
  QString PdfFile;
};

// How a print ended; Message is for the user (empty when there is nothing to say).
struct TW_PrintOutcome {
  enum Kind { Printed, Aborted, NothingToPrint, Failed } Result = Failed;
  QString Message;
  bool ok() const { return Result == Printed || Result == Aborted; }
};

// Hands Job to Processor (options, layout, progress) and prints. A printer that is not there,
// a page the printer cannot take and a PDF file that cannot be written give Failed with a
// message that says so. Progress receives the percentage of the page being rendered.
TW_PrintOutcome TW_PrintThumbnails(TLumigridPrintProcessor& Processor, const TW_PrintJob& Job,
                                   const TW_PrintOutput& Output,
                                   const std::function<void(int Percent)>& Progress);
