#include "platform/file_job_report.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file_system.h"

namespace {

using tw::FileOutcome;

TEST(FileJobReport, CountsEveryOutcomeAndSummarisesOnlyProblems) {
  tw::FileJobReport report;
  EXPECT_TRUE(report.Summary().isEmpty());
  report.Add("/a/1.jpg", "/b/1.jpg", tw::fs::MoveResult{tw::fs::MoveOutcome::Moved, 0, {}});
  report.Add("/a/2.jpg", "/b/2.jpg",
             tw::fs::MoveResult{tw::fs::MoveOutcome::CopiedOnly, EROFS, "copied, kept 2"});
  report.Add("/a/3.jpg", "/b/3.jpg", tw::fs::Result::Failure(EIO, "failed 3"));
  report.Add("/a/4.jpg", "/b/4.jpg", FileOutcome::Skipped, "nothing to do");
  report.Add("/a/5.jpg", "/b/5.jpg", tw::fs::Result::Success());
  EXPECT_FALSE(report.Summary().isEmpty());

  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_EQ(report.Count(FileOutcome::CopiedOnly), 1);
  EXPECT_EQ(report.Count(FileOutcome::Skipped), 1);
  EXPECT_EQ(report.ProblemCount(), 2);
  EXPECT_EQ(report.ProblemMessages(), (QStringList{"copied, kept 2", "failed 3"}));
  EXPECT_EQ(report.Summary(),
            "2 of 5 files could not be processed as asked.\n"
            "copied, kept 2\nfailed 3");
  EXPECT_EQ(report.Summary(1),
            "2 of 5 files could not be processed as asked.\n"
            "copied, kept 2\n... and 1 more.");

  tw::FileJobReport total;
  total.Append(report);
  total.Append(report);
  EXPECT_EQ(total.ProblemCount(), 4);
  EXPECT_EQ(total.Entries()[2].target, "/b/3.jpg");
}

}  // namespace
