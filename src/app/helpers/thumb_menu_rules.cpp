/*
 * Defines the thumbnail context menu as one static table. Each entry has a command, a label, a
 * parent (kTop for top level) and a shortcut text. The table is searched by command. A snapshot of
 * counts and modes taken from the grid's item lists decides which commands are enabled. The
 * convert commands map to file extensions.
 */
#include "app/helpers/thumb_menu_rules.h"

#include <stdexcept>

#include "thumbs/core/lumigrid_item_lists.h"

namespace {

using C = TW_ThumbCommand;
// An empty parent marks a top-level menu item.
constexpr std::optional<C> kTop = std::nullopt;

}  // namespace

const std::vector<TW_ThumbMenuEntry>& TW_ThumbMenuEntries() {
  // Built once, on the first call. In this table each parent is listed before its children.
  static const std::vector<TW_ThumbMenuEntry> entries = {
      {C::Refresh, "Refresh", kTop, ""},
      {C::BrowseSource, "Browse Source", kTop, ""},
      {C::BrowseSourceRecursively, "Browse Source Recursively", kTop, ""},
      {C::ClearThumbs, "Clear Thumbs", kTop, ""},
      {C::ClearAll, "> All", C::ClearThumbs, ""},
      {C::ClearSelected, "> Selected", C::ClearThumbs, ""},
      {C::ClearChecked, "> Checked", C::ClearThumbs, ""},
      {C::ClearUnchecked, "> Unchecked", C::ClearThumbs, ""},
      {C::PrintThumbs, "Print Thumbs..", kTop, ""},
      {C::Select, "Select", kTop, ""},
      {C::SelectAll, "> All", C::Select, ""},
      {C::SelectNone, "> None", C::Select, ""},
      {C::InvertSelection, "Invert Selection", C::Select, ""},
      {C::Check, "Check", kTop, ""},
      {C::CheckAll, "> All", C::Check, "Ctrl+A"},
      {C::CheckNone, "> None", C::Check, "Ctrl+U"},
      {C::CheckSelected, "> Selected Checked", C::Check, ""},
      {C::UncheckSelected, "> Selected Unchecked", C::Check, ""},
      {C::InvertChecking, "Invert Checking", C::Check, "Ctrl+I"},
      {C::EnableCheckBoxes, "Enable Check Boxes", C::Check, ""},
      {C::SetRotation, "Set Rotation", kTop, ""},
      {C::RotateAllLeft, "> All Left", C::SetRotation, ""},
      {C::RotateAllRight, "> All Right", C::SetRotation, ""},
      {C::RotateAllNone, "> All No Rotation", C::SetRotation, ""},
      {C::EnableManualRotation, "Enable Manual Rotation", C::SetRotation, ""},
      {C::Files, "Files", kTop, ""},
      {C::View, "View", C::Files, ""},
      {C::Edit, "Edit", C::Files, ""},
      {C::Explore, "Explore", C::Files, ""},
      {C::RenameAnnotate, "Rename / Annotate..", C::Files, ""},
      {C::OtherAction, "Other Action", kTop, ""},
      {C::CopyToFolder, "Copy To Folder..", C::OtherAction, ""},
      {C::DuplicateAndConvert, "Duplicate and Convert to", C::OtherAction, ""},
      {C::ConvertToJpg, "JPG", C::DuplicateAndConvert, ""},
      {C::ConvertToBmp, "BMP", C::DuplicateAndConvert, ""},
      {C::ConvertToPng, "PNG", C::DuplicateAndConvert, ""},
      {C::ConvertToTiff, "TIFF", C::DuplicateAndConvert, ""},
      {C::RotateNow, "Rotate Now", C::OtherAction, ""},
      {C::Recycle, "Delete (Recycle to Bin)..", C::OtherAction, ""},
  };
  return entries;
}

const TW_ThumbMenuEntry& TW_ThumbMenuEntryOf(TW_ThumbCommand Command) {
  // A linear scan that returns the first entry with the command.
  for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries())
    if (entry.Command == Command) return entry;
  // Reached only for a command with no row in the table.
  throw std::logic_error("thumbnail command without a menu entry");
}

std::optional<bool> TW_ThumbCommandEnabled(TW_ThumbCommand Command,
                                           const TW_ThumbMenuState& State) {
  // BrowseMode 0 is folder browsing; any other value counts as not browsing folders.
  const bool folderMode = State.BrowseMode == 0;
  const bool anyVisible = State.VisibleCount > 0;
  const bool anySelected = State.SelectedCount > 0;
  switch (Command) {
    case C::BrowseSource:
    case C::BrowseSourceRecursively:
      return folderMode;
    case C::Refresh:
    case C::ClearThumbs:
    case C::Select:
    case C::Check:
    case C::SetRotation:
    case C::PrintThumbs:
      // Example: with VisibleCount 0, Refresh and Print Thumbs are disabled even in folder mode.
      return anyVisible;
    case C::View:
    case C::Edit:
    case C::Explore:
    case C::DuplicateAndConvert:
      return anySelected;
    // The pictures of a camera are no files here: nothing may rename, copy, convert, turn or
    // recycle them.
    case C::OtherAction:
    case C::RenameAnnotate:
      // With BrowseMode 1 and SelectedCount 3, View returns true but RenameAnnotate returns false.
      return folderMode && anySelected;
    case C::ClearChecked:
      // Needs both check boxes shown and at least one item checked.
      return State.ShowCheckBoxes && State.CheckedCount > 0;
    case C::CheckAll:
    case C::CheckNone:
    case C::CheckSelected:
    case C::UncheckSelected:
      return State.ShowCheckBoxes;
    case C::RotateNow:
    case C::RotateAllLeft:
    case C::RotateAllRight:
    case C::RotateAllNone:
      return State.ShowRotateButtons;
    default:
      // Commands this switch does not name, such as SelectAll or Recycle, get no rule from it:
      // nullopt rather than true or false.
      return std::nullopt;
  }
}

QString TW_ConvertExtensionOf(TW_ThumbCommand Command) {
  // Each extension has a leading dot, and TIFF uses four letters.
  switch (Command) {
    case C::ConvertToJpg:
      return QStringLiteral(".jpg");
    case C::ConvertToBmp:
      return QStringLiteral(".bmp");
    case C::ConvertToPng:
      return QStringLiteral(".png");
    case C::ConvertToTiff:
      return QStringLiteral(".tiff");
    default:
      // An empty string for any command other than the four convert targets.
      return {};
  }
}

TW_ThumbMenuState TW_ThumbMenuStateOf(const TLumigridItemLists& Lists, std::uint8_t BrowseMode,
                                      bool ShowCheckBoxes, bool ShowRotateButtons,
                                      bool ThumbsLoading) {
  // The counts are copied at this call, so later changes to Lists are not seen by this state.
  TW_ThumbMenuState state;
  state.BrowseMode = BrowseMode;
  state.VisibleCount = Lists.VisibleCount();
  state.SelectedCount = Lists.SelectedCount();
  state.CheckedCount = Lists.CheckedCount();
  state.ShowCheckBoxes = ShowCheckBoxes;
  state.ShowRotateButtons = ShowRotateButtons;
  state.ThumbsLoading = ThumbsLoading;
  return state;
}
