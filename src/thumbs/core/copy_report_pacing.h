#pragma once
// When the copies a file job has waiting in its batch (tw::fs::CopyBatch) are made final and
// reported. Copying runs ahead on the batch's threads; each report must stand for a file that
// is in place, yet come soon enough that the progress moves while a folder is copied. Shared by
// the grid's move and copy jobs and by the shell copy.
#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>

// At the latest once this much waits to be synced: copying runs far ahead of a slow disk, and
// one sync of all it got ahead would keep the progress standing still for seconds.
constexpr qint64 kCopiesReportedAfterBytes = qint64(32) << 20;

class TCopyReportPacing {
 public:
  // The first entry of a new group starts waiting.
  void Started() { waiting_.start(); }
  // The group was made final; the sync and placing took Ms.
  void Synced(qint64 Ms) { lastSyncMs_ = Ms; }
  // Whether a waiting group is due: it has waited at least Ms and three times as long as the
  // last sync took (a busy disk is not asked to sync more than about a quarter of the time just
  // to show progress), or UnsyncedBytes reached kCopiesReportedAfterBytes. Ms 0: at once.
  bool Due(qint64 Ms, qint64 UnsyncedBytes) const {
    return Ms <= 0 || UnsyncedBytes >= kCopiesReportedAfterBytes ||
           waiting_.elapsed() >= std::max(Ms, 3 * lastSyncMs_);
  }

 private:
  QElapsedTimer waiting_;  // since the oldest waiting entry was added
  qint64 lastSyncMs_ = 0;  // how long the last group took to be made final
};
