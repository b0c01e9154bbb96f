#include "app/dialogs/print_thumbnails.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "app/dialogs/print_options_dialog.h"
#include "platform/file_system.h"
#include "thumbs/ui/lumigrid_print_processor.h"
#include "thumbs/ui/print_target.h"

namespace {

TW_PrintOutcome Failure(const QString& Message) {
  return {TW_PrintOutcome::Failed, Message};
}

// Prints the paginated items on Printer; the processor's own target is back afterwards.
TW_PrintOutcome PrintOn(TLumigridPrintProcessor& Processor, QPrinter& Printer,
                        const TW_PrintJob& Job) {
  QPrinterTarget target(Printer);
  struct RestoreTarget {
    TLumigridPrintProcessor& processor;
    PrintTarget* previous;
    ~RestoreTarget() { processor.Target = previous; }
  } restore{Processor, Processor.Target};
  Processor.Target = &target;
  try {
    switch (Processor.Print(Job.PageWidthInches, Job.PageHeightInches)) {
      case TPrintResult::Printed:
        return {TW_PrintOutcome::Printed, {}};
      case TPrintResult::Aborted:
        return {TW_PrintOutcome::Aborted, {}};
      case TPrintResult::NothingToPrint:
        break;
    }
  } catch (const TPrintError& e) {
    return Failure(QString::fromStdString(e.what()));
  }
  return {TW_PrintOutcome::NothingToPrint, QStringLiteral("There are no thumbnails to print.")};
}

// Qt's PDF writer does not report failed writes; a file it could not write to the end (a full
// disk) lacks the last bytes of its trailer, which it always ends with "%%EOF\n".
bool EndsLikeAPdf(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly) || f.size() < 16) return false;
  f.seek(f.size() - 6);
  return f.readAll() == "%%EOF\n";
}

TW_PrintOutcome PrintToPdf(TLumigridPrintProcessor& Processor, const TW_PrintJob& Job,
                           const QString& PdfFile) {
  const auto cannotWrite = [&PdfFile](const QString& Why) {
    return Failure(QStringLiteral("The PDF file \"%1\" could not be written: %2")
                       .arg(PdfFile, Why));
  };
  QString temp;
  if (const tw::fs::Result made = tw::fs::CreateTempBeside(PdfFile, temp); !made)
    return cannotWrite(made.message);
  TW_PrintOutcome outcome;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp);
    // The sheet is the page itself; the processor turns it to landscape when it is wider.
    const double shortSide = std::min(Job.PageWidthInches, Job.PageHeightInches);
    const double longSide = std::max(Job.PageWidthInches, Job.PageHeightInches);
    printer.setPageSize(QPageSize(QSizeF(shortSide, longSide), QPageSize::Inch, QString(),
                                  QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    outcome = PrintOn(Processor, printer, Job);
  }  // the printer is gone: the file is closed
  if (outcome.Result != TW_PrintOutcome::Printed) {
    // An aborted or failed print leaves no file (and an existing one as it was).
    tw::fs::DiscardTemp(temp);
    return outcome;
  }
  if (!EndsLikeAPdf(temp)) {
    tw::fs::DiscardTemp(temp);
    return cannotWrite(QStringLiteral("the file is incomplete (is the disk full?)"));
  }
  const tw::fs::Result placed = QFileInfo::exists(PdfFile)
                                    ? tw::fs::CommitReplacement(temp, PdfFile)
                                    : tw::fs::CommitNewFile(temp, PdfFile);
  if (!placed) return cannotWrite(placed.message);
  return outcome;
}

}  // namespace

TW_PrintJob TW_PrintJobOf(const TTW_PrintPrev_DLG_form& Dialog) {
  TW_PrintJob job;
  job.PrintOptions = Dialog.PrintOptions;
  job.Rows = Dialog.Rows;
  job.Cols = Dialog.Cols;
  job.PickMode = Dialog.PickMode;
  job.PageWidthInches = Dialog.PageSize.PageWidthInches;
  job.PageHeightInches = Dialog.PageSize.PageHeightInches;
  return job;
}

TW_PrintOutcome TW_PrintThumbnails(TLumigridPrintProcessor& Processor, const TW_PrintJob& Job,
                                   const TW_PrintOutput& Output,
                                   const std::function<void(int Percent)>& Progress) {
  Processor.PrintOptions = Job.PrintOptions;
  Processor.OnProgress = [Progress](TThumbsPrintPage*, int Percent) {
    if (Progress) Progress(Percent);
  };
  Processor.SetLayout(Job.Rows, Job.Cols, Job.PickMode, 2);
  if (Processor.ItemCount == 0)
    return {TW_PrintOutcome::NothingToPrint, QStringLiteral("There are no thumbnails to print.")};

  if (!Output.PdfFile.isEmpty()) return PrintToPdf(Processor, Job, Output.PdfFile);

  // Asked before anything is started: Qt would otherwise fall back to another printer or to
  // a file without a name.
  const QString name =
      Output.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : Output.PrinterName;
  if (name.isEmpty()) return Failure(QStringLiteral("No printer is available."));
  if (!QPrinterInfo::availablePrinterNames().contains(name))
    return Failure(QStringLiteral("The printer \"%1\" is not available.").arg(name));
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(name);
  return PrintOn(Processor, printer, Job);
}
