#pragma once
// The thumbnail popup menu of the main window as data: its commands, their captions and which
// of them are enabled in which state of the grid and the settings. The window builds the menu
// from this list and applies TW_ThumbCommandEnabled every time the menu opens; keeping the
// rules here lets them be checked without a window.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

enum class TW_ThumbCommand {
  // Top level, in menu order
  Refresh,
  BrowseSource,
  BrowseSourceRecursively,
  ClearThumbs,  // submenu
  ClearAll,
  ClearSelected,
  ClearChecked,
  ClearUnchecked,
  PrintThumbs,
  Select,  // submenu
  SelectAll,
  SelectNone,
  InvertSelection,
  Check,  // submenu
  CheckAll,
  CheckNone,
  CheckSelected,
  UncheckSelected,
  InvertChecking,
  EnableCheckBoxes,
  SetRotation,  // submenu
  RotateAllLeft,
  RotateAllRight,
  RotateAllNone,
  EnableManualRotation,
  Files,  // submenu
  View,
  Edit,
  Explore,
  RenameAnnotate,
  OtherAction,  // submenu
  CopyToFolder,
  DuplicateAndConvert,  // submenu
  ConvertToJpg,
  ConvertToBmp,
  ConvertToPng,
  ConvertToTiff,
  RotateNow,
  Recycle,
};

// One entry of the menu: the command, its caption, the submenu it sits in (nullopt: the top
// level) and its shortcut text ("" when none).
struct TW_ThumbMenuEntry {
  TW_ThumbCommand Command;
  const char* Caption;
  std::optional<TW_ThumbCommand> Parent;
  const char* Shortcut;
};

// Every command of the menu in menu order; a submenu comes before its items.
const std::vector<TW_ThumbMenuEntry>& TW_ThumbMenuEntries();
const TW_ThumbMenuEntry& TW_ThumbMenuEntryOf(TW_ThumbCommand Command);

// What the enabling of the menu looks at; counts are the grid's.
struct TW_ThumbMenuState {
  std::uint8_t BrowseMode = 0;  // 0 folder, 1 camera device
  int VisibleCount = 0;
  int SelectedCount = 0;
  int CheckedCount = 0;
  bool ShowCheckBoxes = false;
  bool ShowRotateButtons = false;
  bool ThumbsLoading = false;  // loading is no reason to disable anything
};

// True or false for a command whose enabling follows the state; nullopt for a command that
// keeps whatever state it has (enabled as the menu is built).
std::optional<bool> TW_ThumbCommandEnabled(TW_ThumbCommand Command, const TW_ThumbMenuState& State);

// The extension "Duplicate and Convert to" writes for one of its four items (".jpg", ".bmp",
// ".png", ".tiff"); empty for any other command.
QString TW_ConvertExtensionOf(TW_ThumbCommand Command);

class TLumigridItemLists;

// The state of the grid's lists (visible, selected and checked counts) with the settings that
// take part.
TW_ThumbMenuState TW_ThumbMenuStateOf(const TLumigridItemLists& Lists, std::uint8_t BrowseMode,
                                      bool ShowCheckBoxes, bool ShowRotateButtons,
                                      bool ThumbsLoading);
