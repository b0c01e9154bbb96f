#include "thumbs/core/lumigrid_cache.h"

#include <QFileInfo>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// LumigridCacheSession

LumigridCacheSession::LumigridCacheSession(std::unique_ptr<tw::ThumbCacheSession> session)
    : session_(std::move(session)) {}

CacheLookupResult LumigridCacheSession::LookupCache(const QString& IDString, int Buffer_ThumbSize) {
  current_ = -1;
  if (!session_) return {};
  const tw::CacheLookup found = session_->Lookup(IDString, Buffer_ThumbSize);
  current_ = found.Rec;
  return {found.Rec, found.Status};
}

LumigridCacheSession::~LumigridCacheSession() { FlushWrites(); }

void LumigridCacheSession::QueueWrite(tw::ThumbCacheRecord record, qint64 Rec, bool KeepThumb) {
  if (!session_) return;
  if (pending_.empty()) pendingSince_.start();
  pending_.push_back({std::move(record), Rec, KeepThumb});
}

void LumigridCacheSession::FlushWrites() {
  if (pending_.empty()) return;
  if (session_) session_->WriteRecords(pending_);  // never throws; failed writes are dropped
  pending_.clear();
}

void LumigridCacheSession::FlushWritesWhenDue() {
  if (pending_.empty()) return;
  if (int(pending_.size()) >= kWriteBatch || pendingSince_.elapsed() >= kWriteBatchMs)
    FlushWrites();
}

std::optional<tw::ThumbCacheRecord> LumigridCacheSession::ReadCurrentRecord() {
  if (!session_ || current_ < 0) return std::nullopt;
  return session_->ReadRecord(current_);
}

bool LumigridCacheSession::WriteRecord(const tw::ThumbCacheRecord& record, bool Insert,
                                       bool KeepThumb) {
  if (!session_) return false;
  if (!Insert && current_ < 0) return false;  // no current record to rewrite
  try {
    return session_->WriteRecord(record, Insert ? -1 : current_, KeepThumb);
  } catch (const std::exception&) {
    return false;  // a failed write is dropped: the next load simply decodes again
  }
}

// ---------------------------------------------------------------------------------------------
// LumigridCache

LumigridCache::LumigridCache() = default;

LumigridCache::~LumigridCache() { FreeCacheObjects(); }

void LumigridCache::SetDBLocation(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  dbLocation_ = folder;
  if (loading_) return;
  FreeCacheObjects();
  CreateCacheObjects();
  ApplyDBActive();
}

void LumigridCache::SetDBTableName(const QString& name) {
  dbTableName_ = name;
  if (!loading_) ApplyDBActive();
}

void LumigridCache::SetDBActive(bool active) {
  dbActive_ = active;
  if (!loading_) ApplyDBActive();
}

void LumigridCache::Loaded() {
  loading_ = false;
  CreateCacheObjects();
  ApplyDBActive();
}

void LumigridCache::CreateCacheObjects() {
  if (!db_) db_ = std::make_unique<tw::ThumbCacheDb>(dbLocation_, dbTableName_);
}

void LumigridCache::FreeCacheObjects() { db_.reset(); }

void LumigridCache::ApplyDBActive() {
  if (!db_) return;
  // The file is named after the table: another name or folder is another cache object.
  if (db_->Folder() != dbLocation_ || db_->TableName() != dbTableName_) {
    db_.reset();
    CreateCacheObjects();
  }
  if (dbActive_)
    db_->Activate();
  else
    db_->CloseCache();
}

bool LumigridCache::IsOpen() const { return db_ && db_->IsOpen(); }

QString LumigridCache::LastError() const { return db_ ? db_->LastError() : QString(); }

int LumigridCache::CheckCache() { return db_ ? db_->CheckCache() : tw::ThumbCacheDb::kCheckNoCache; }

void LumigridCache::CreateCache() {
  if (db_) db_->CreateCache();
}

void LumigridCache::RestructureCache() {
  if (db_) db_->RestructureCache();
}

void LumigridCache::OpenCache() {
  if (db_) db_->OpenCache();
}

void LumigridCache::CloseCache() {
  if (db_) db_->CloseCache();
}

void LumigridCache::DeleteCacheRecord(const QString& IDString) {
  if (dbActive_ && db_ && !IDString.isEmpty()) db_->DeleteById(IDString);
}

void LumigridCache::DeleteCacheRecords(const QStringList& IDStrings) {
  if (dbActive_ && db_) db_->DeleteByIds(IDStrings);
}

void LumigridCache::CleanCache(bool MissingOnly, bool BrowsedOnly, const QStringList& BrowsedFolders) {
  if (db_ && db_->IsOpen()) db_->Clean(MissingOnly, BrowsedOnly, BrowsedFolders);
}

void LumigridCache::RepairIfDamaged() {
  if (db_) db_->RepairIfDamaged();
}

std::unique_ptr<LumigridCacheSession> LumigridCache::NewLoaderSession() const {
  if (!db_) return std::make_unique<LumigridCacheSession>();
  return std::make_unique<LumigridCacheSession>(db_->NewSession());
}
