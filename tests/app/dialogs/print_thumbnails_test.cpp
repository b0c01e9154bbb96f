// Printing with the dialog's options: into a PDF file (page size, page count, an existing file
// replaced only by a complete one, a full disk, an abort), a printer that is not there, and
// nothing to print.
#include "app/dialogs/print_thumbnails.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/dialogs/print_options_dialog.h"
#include "common/file_bytes.h"
#include "common/file_size_limit.h"
#include "thumbs/print_fixtures.h"
#include "thumbs/ui/lumigrid_print_processor.h"

namespace {

// Holds what ReadPdf finds; pages stays 0 and mediaBox stays empty when the file is missing or
// nothing matches.
struct PdfFacts {
  int pages = 0;
  QSizeF mediaBox;  // of the first page, in points
};
PdfFacts ReadPdf(const QString& path) {
  // Latin-1 maps each byte to one character, so the binary parts of the PDF cannot break the regex
  // scan of its text objects.
  const QString text = QString::fromLatin1(testfiles::ReadOrEmpty(path));
  PdfFacts facts;
  // The lookahead skips "/Type /Pages", the page tree node, so only the page objects themselves
  // are counted.
  facts.pages = int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s])"))));
  // Only the first /MediaBox found is read: width is x2 minus x1 and height is y2 minus y1, so [0
  // 0 595 842] gives 595 x 842 points.
  const QRegularExpressionMatch box =
      QRegularExpression(QStringLiteral(
                             "/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"))
          .match(text);
  if (box.hasMatch())
    facts.mediaBox = QSizeF(box.captured(3).toDouble() - box.captured(1).toDouble(),
                            box.captured(4).toDouble() - box.captured(2).toDouble());
  return facts;
}

class PrintThumbnails : public testing::Test {
 protected:
  void SetUp() override {
    tw::SetFormats(tw::FixedFormats());
    ASSERT_TRUE(dir.isValid());
    // Fifty thumbnails, so the default 8 x 6 layout needs more than one page.
    for (int i = 0; i < 50; ++i) grid.Add(QStringLiteral("/photos/p%1.jpg").arg(i), Qt::darkCyan);
    // The dialog as a first use leaves it: 8 x 6 on 21 x 29.5 cm, all thumbnails.
    tw::RegistryStore store(QStringLiteral(":memory:"));
    TW_Registry registry(store);
    // The job is built from a registry over an in-memory store, so no saved settings from
    // elsewhere change the defaults.
    job = TW_PrintJobOf(TTW_PrintPrev_DLG_form(registry));
  }
  QStringList Leftovers() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  }
  // Each progress percent is recorded; once more reports than AbortAtReport have arrived, the
  // processor is told to abort. At the default of -1 it never aborts.
  TW_PrintOutcome Print(const TW_PrintOutput& output) {
    return TW_PrintThumbnails(processor, job, output, [this](int Percent) {
      reports.push_back(Percent);
      // With AbortAtReport at 1, the abort comes on the second report.
      if (AbortAtReport >= 0 && int(reports.size()) > AbortAtReport) processor.Abort();
    });
  }

  QTemporaryDir dir;
  printfx::Grid grid;
  TLumigridPrintProcessor processor{&grid};
  TW_PrintJob job;
  std::vector<int> reports;
  int AbortAtReport = -1;
};

TEST_F(PrintThumbnails, IntoAPdfFileOfThePageSizeWithOnePdfPagePerPage) {
  const QString pdf = dir.filePath("thumbs.pdf");
  const TW_PrintOutcome outcome = Print({QString(), pdf});
  ASSERT_EQ(outcome.Result, TW_PrintOutcome::Printed) << outcome.Message.toStdString();
  EXPECT_TRUE(outcome.Message.isEmpty());
  const PdfFacts facts = ReadPdf(pdf);
  // 8 x 6 gives 48 per page, so 50 thumbnails need 2 pages.
  EXPECT_EQ(facts.pages, 2) << "50 thumbnails at 8 x 6";
  // 21 cm is 21 / 2.54 inches, times 72 points per inch, about 595.3 points.
  EXPECT_NEAR(facts.mediaBox.width(), 21 / 2.54 * 72, 1.0);
  // 29.5 cm gives about 836.2 points.
  EXPECT_NEAR(facts.mediaBox.height(), 29.5 / 2.54 * 72, 1.0);
  EXPECT_FALSE(reports.empty());
  EXPECT_EQ(processor.PrintOptions.ShowFileName, true);
  EXPECT_EQ(processor.Target, nullptr) << "the processor's own target is back";
  EXPECT_EQ(Leftovers(), QStringList{"thumbs.pdf"});

  // A wider page prints in landscape; an existing file is replaced by the complete new one.
  job.PageWidthInches = 11;
  job.PageHeightInches = 5;
  job.Rows = 1;
  job.Cols = 2;
  ASSERT_EQ(Print({QString(), pdf}).Result, TW_PrintOutcome::Printed);
  const PdfFacts wide = ReadPdf(pdf);
  // 1 x 2 gives 2 thumbnails per page, so 50 need 25 pages.
  EXPECT_EQ(wide.pages, 25);
  // 11 inches times 72 is 792 points wide, and 5 inches is 360 high.
  EXPECT_NEAR(wide.mediaBox.width(), 11 * 72, 1.0);
  EXPECT_NEAR(wide.mediaBox.height(), 5 * 72, 1.0);
  EXPECT_EQ(Leftovers(), QStringList{"thumbs.pdf"});
}

TEST_F(PrintThumbnails, AFullDiskOrAnAbortLeavesAnExistingPdfAsItWas) {
  const QString pdf = dir.filePath("thumbs.pdf");
  const QByteArray before("the user's own file, not to be lost");
  testfiles::Write(pdf, before);

  // Measured with room enough, then one byte short of it, as a full disk would cut it.
  const QString probe = dir.filePath("probe.pdf");
  ASSERT_EQ(Print({QString(), probe}).Result, TW_PrintOutcome::Printed);
  // The same job at the same settings needs the probe's size in bytes, so a limit one byte lower
  // stops the write just short of completion.
  const qint64 needed = QFileInfo(probe).size();
  ASSERT_TRUE(QFile::remove(probe));
  {
    ScopedFileSizeLimit full(needed - 1);
    ASSERT_TRUE(full.ok());
    const TW_PrintOutcome outcome = Print({QString(), pdf});
    EXPECT_EQ(outcome.Result, TW_PrintOutcome::Failed);
    EXPECT_TRUE(outcome.Message.startsWith("The PDF file \"" + pdf + "\" could not be written"))
        << outcome.Message.toStdString();
  }
  // The failed write leaves the old bytes of the target untouched.
  EXPECT_EQ(testfiles::ReadOrEmpty(pdf), before);
  EXPECT_EQ(Leftovers(), QStringList{"thumbs.pdf"}) << "no temporary is left behind";

  reports.clear();
  // The first report comes before the abort, and the second report aborts the print.
  AbortAtReport = 1;  // Esc while the first page renders
  EXPECT_EQ(Print({QString(), pdf}).Result, TW_PrintOutcome::Aborted);
  EXPECT_EQ(testfiles::ReadOrEmpty(pdf), before);
  EXPECT_EQ(Leftovers(), QStringList{"thumbs.pdf"});
}

TEST_F(PrintThumbnails, APrinterOrFolderThatIsNotThereGivesAClearMessage) {
  struct Case {
    TW_PrintOutput output;
    QString message;
  };
  // The parent folder does not exist, so the file cannot be opened for writing.
  const QString lost = dir.filePath("no such folder/thumbs.pdf");
  const Case cases[] = {
      {{"Tarnwick Test Printer That Is Not There", {}},
       "The printer \"Tarnwick Test Printer That Is Not There\" is not available."},
      {{{}, lost}, "The PDF file \"" + lost + "\" could not be written: "},
  };
  for (const Case& c : cases) {
    reports.clear();
    const TW_PrintOutcome outcome = Print(c.output);
    EXPECT_EQ(outcome.Result, TW_PrintOutcome::Failed);
    EXPECT_TRUE(outcome.Message.startsWith(c.message)) << outcome.Message.toStdString();
    // Both failures are found before any page is rendered, so no progress is reported.
    EXPECT_TRUE(reports.empty()) << "nothing was rendered";
  }
  // A failed print into a missing folder does not create that folder.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("no such folder")));
}

TEST_F(PrintThumbnails, NothingChosenPrintsNothingAndSaysSo) {
  // With nothing picked, the outcome is decided before any output is opened, so no PDF file
  // appears.
  job.PickMode = 2;  // checked: none is
  const QString pdf = dir.filePath("thumbs.pdf");
  const TW_PrintOutcome outcome = Print({QString(), pdf});
  EXPECT_EQ(outcome.Result, TW_PrintOutcome::NothingToPrint);
  EXPECT_EQ(outcome.Message, "There are no thumbnails to print.");
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

}  // namespace
