#pragma once
// Brings settings written by earlier versions to the current registry layout, once per start,
// before anything reads the settings.
//
// Each revision is guarded by a marker value in "Registry Revisions" under the base key ("Rev_0",
// "Rev_1"). A revision runs when its marker is missing, 0, negative, of another type than an
// integer, or below the revision's threshold; a marker at or above the threshold skips it.
// After a revision has run its marker becomes kTW_RevisionDone. A revision and its marker are
// one transaction: when the store refuses any of it, nothing of that revision is kept, the marker
// stays unwritten so the revision runs again at the next start, and the other revision still
// runs. The renames and the key move are safe to repeat.
//
//   Revision 0 (threshold 191): in "TTW_Observer", the old value names take their current names
//     (kTW_Revision0Renames, in order); where the current name exists already the old value is
//     deleted. Names match without regard to case.
//   Revision 1 (threshold 192): the old layout key "TTW_FormLayout_Record" becomes
//     "TTW_FormLayout"; when both exist the old one is deleted and the current one kept; when
//     neither exists "TTW_FormLayout" is created empty.
#include <QString>

#include <span>
#include <utility>

#include "app/helpers/status.h"

class TW_Registry;

inline const QString kTW_RevisionsKey = QStringLiteral("Registry Revisions");
inline constexpr int kTW_RevisionDone = 198;
inline constexpr int kTW_Revision0Threshold = 191;
inline constexpr int kTW_Revision1Threshold = 192;

// Old name, current name. The first pair keeps the old folder pick mode under a name of its own:
// its old codes are not those of the pick mode read from "Params_Files_PickMode", so it is not
// taken over as the pick mode.
std::span<const std::pair<const char16_t*, const char16_t*>> TW_Revision0Renames();

// Both revisions in order. A revision that fails does not stop the other; the result names the
// first failure in one sentence for the user (ok when both succeeded or were skipped, and on a
// store that cannot be used, which reports itself).
tw::Status UpgradeRegistry(TW_Registry& Registry);
// Each runs when its marker asks for it; throws TW_RegistryError when the store refuses it.
void UpgradeRevision0(TW_Registry& Registry);
void UpgradeRevision1(TW_Registry& Registry);
// Writes kTW_RevisionDone as the integer value Name of "Registry Revisions".
void MarkRevision(TW_Registry& Registry, const QString& Name);
// When OldSubKey exists: moves it to NewSubKey unless that exists already, then deletes
// OldSubKey with everything in it. Otherwise, with CreateIfMissing, creates NewSubKey.
void MoveOldKey(TW_Registry& Registry, const QString& OldSubKey, const QString& NewSubKey,
                bool CreateIfMissing);
