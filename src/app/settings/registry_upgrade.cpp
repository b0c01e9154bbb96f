#include "app/settings/registry_upgrade.h"

#include "app/settings/registry.h"

namespace {

const QString kObserverKey = QStringLiteral("TTW_Observer");

const std::pair<const char16_t*, const char16_t*> kRevision0Renames[] = {
    {u"ShellPickMode", u"Params_Folders_PickMode"},
    {u"OutputFolderFormat", u"Params_Folders_RenameOptions"},
    {u"subject", u"Params_Folders_Subject"},
    {u"ShellDivideFoldersinTree", u"Params_Folders_DivideTree"},
    {u"PutSubjectFirst", u"Params_Folders_PutSubjectFirst"},
    {u"RenameFormat", u"Params_Files_RenameOptions"},
    {u"author", u"Params_Files_Author"},
    {u"minor_subject", u"Params_Files_MinorSubject"},
    {u"AlwaysUseExif", u"Params_Exif_UseAvailable"},
    {u"Exif_minimumYear", u"Params_Exif_MinimumYear"},
};

// Whether the revision with marker Name and Threshold still has to run. A marker that cannot be
// read as an integer (written by hand, or damaged) counts as missing: running the revision again
// is harmless and writes a proper marker.
bool IsDue(TW_Registry& Registry, const QString& Name, int Threshold) {
  int marker = 0;
  try {
    marker = Registry.RegReadInteger(kTW_RevisionsKey, Name, 0);
  } catch (const TW_RegistryError&) {
    marker = 0;
  }
  return marker == 0 || marker < Threshold;
}

}  // namespace

std::span<const std::pair<const char16_t*, const char16_t*>> TW_Revision0Renames() {
  return kRevision0Renames;
}

void MarkRevision(TW_Registry& Registry, const QString& Name) {
  Registry.RegWriteInteger(kTW_RevisionsKey, Name, kTW_RevisionDone);
}

void MoveOldKey(TW_Registry& Registry, const QString& OldSubKey, const QString& NewSubKey,
                bool CreateIfMissing) {
  if (Registry.RegKeyExists(OldSubKey)) {
    Registry.RegMoveKey(OldSubKey, NewSubKey, true);
    // Still there when the new key existed already: the new key wins.
    if (Registry.RegKeyExists(OldSubKey)) Registry.RegDeleteKey(OldSubKey);
  } else if (CreateIfMissing) {
    Registry.RegCreateKey(NewSubKey);
  }
}

void UpgradeRevision0(TW_Registry& Registry) {
  const QString marker = QStringLiteral("Rev_0");
  if (!IsDue(Registry, marker, kTW_Revision0Threshold)) return;
  TW_Registry::Transaction tx(Registry, marker);
  for (const auto& [oldName, newName] : kRevision0Renames)
    Registry.RegRenameValue(kObserverKey, QString::fromUtf16(oldName), QString::fromUtf16(newName));
  MarkRevision(Registry, marker);
  tx.Commit();
}

void UpgradeRevision1(TW_Registry& Registry) {
  const QString marker = QStringLiteral("Rev_1");
  if (!IsDue(Registry, marker, kTW_Revision1Threshold)) return;
  TW_Registry::Transaction tx(Registry, marker);
  MoveOldKey(Registry, QStringLiteral("TTW_FormLayout_Record"), QStringLiteral("TTW_FormLayout"), true);
  MarkRevision(Registry, marker);
  tx.Commit();
}

tw::Status UpgradeRegistry(TW_Registry& Registry) {
  // A store that cannot be used has told the user already; nothing can be brought up to date.
  if (!Registry.Store().IsUsable()) return tw::Status::Ok();
  QString failure;
  for (void (*revision)(TW_Registry&) : {&UpgradeRevision0, &UpgradeRevision1}) {
    try {
      revision(Registry);
    } catch (const TW_RegistryError& e) {
      if (failure.isEmpty()) failure = e.message();
    }
  }
  if (failure.isEmpty()) return tw::Status::Ok();
  return tw::Status::Error(
      QStringLiteral("The stored settings could not be brought up to date (%1). Tarnwick will try "
                     "again at its next start.")
          .arg(failure));
}
