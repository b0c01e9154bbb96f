#include "thumbs/core/shell_job_frame.h"

#include <QSet>

#include <algorithm>

#include "thumbs/core/lumigrid_utils.h"

namespace {
const QString kDeviceToken = QStringLiteral("***WIA***");

// The processors with a job running. Main thread only, like the processors themselves.
QSet<const TLumigridShellProcessor*>& Running() {
  static QSet<const TLumigridShellProcessor*> running;
  return running;
}
}  // namespace

TShellJobFrame::TShellJobFrame(TLumigridShellProcessor& Processor, bool LockGrid,
                               const QString& Caption)
    : processor_(Processor), refused_(Running().contains(&Processor)) {
  if (refused_) return;
  Running().insert(&processor_);
  processor_.JobCaption = Caption;
  locked_ = LockGrid && processor_.Browser;
  processor_.Aborted = false;
  if (locked_) processor_.Browser->BeginUpdate();
}

TShellJobFrame::~TShellJobFrame() {
  if (refused_) return;
  if (locked_) processor_.Browser->EndUpdate();
  processor_.Aborted = true;
  processor_.JobCaption.clear();
  Running().remove(&processor_);
}

bool TShellJobFrame::Refused(tw::FileJobReport& Report) const {
  if (refused_)
    Report.AddFailed({}, {}, QStringLiteral("Another file operation is still running"));
  return refused_;
}

void TShellJobFrame::Progress(int Percent) {
  if (processor_.OnProgress) processor_.OnProgress(&processor_, Percent);
}

void TShellJobFrame::Run(const QStringList& Entries, tw::FileJobReport& Report,
                         const std::function<bool(int, const QString&)>& Process) {
  if (refused_) return;
  const int count = int(Entries.size());
  count_ = count;
  reported_ = 0;
  for (int i = 0; i < count; ++i) {
    if (processor_.Aborted) {
      for (int j = i; j < count; ++j)
        Report.Add(Entries[j], {}, tw::FileOutcome::Skipped,
                   QStringLiteral("Stopped before \"%1\"").arg(Entries[j]));
      reported_ = count;  // the 100 below is the job's last report
      Progress(100);
      return;
    }
    const bool goOn = Process(i, Entries[i]);
    if (!deferred_) Finished(i + 1);
    if (!goOn) return;
  }
}

void TShellJobFrame::Finished(int Count) {
  Count = std::min(Count, count_);
  while (reported_ < Count) Progress(ProgressPercent(++reported_, 1, count_));
}

bool IsDeviceEntry(const QString& Entry) {
  return Entry.size() >= kDeviceToken.size() && Entry.startsWith(kDeviceToken);
}

qsizetype DeviceEntryIndex(const QString& Entry) {
  bool ok = false;
  const qlonglong index = Entry.mid(kDeviceToken.size()).toLongLong(&ok);
  return ok && index >= 0 ? qsizetype(index) : -1;
}

TThumbEx* ExactVisibleItem(const TLumigridShellProcessor& Processor, const QString& Name) {
  if (!Processor.Browser) return nullptr;
  TThumbEx* item = Processor.Browser->FindVisibleItem(Name);
  return item && item->FileName_Full == Name ? item : nullptr;
}
