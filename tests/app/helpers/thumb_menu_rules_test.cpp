// Which thumbnail menu commands are enabled for which state of a real grid (items, selection,
// checks) and the settings (camera mode, check boxes, rotate buttons, loading), and the menu's
// own structure.
#include "app/helpers/thumb_menu_rules.h"

#include <gtest/gtest.h>

#include <set>

#include <functional>
#include <map>

#include "common/picture_grid.h"

namespace {

using C = TW_ThumbCommand;

// The commands whose enabling follows the state, and the rest, which keep what they have.
const std::vector<C> kRuled = {
    C::BrowseSource, C::BrowseSourceRecursively, C::Refresh, C::ClearThumbs, C::Select,
    C::Check, C::SetRotation, C::PrintThumbs, C::View, C::Edit, C::Explore,
    C::DuplicateAndConvert, C::OtherAction, C::RenameAnnotate, C::ClearChecked, C::CheckAll,
    C::CheckNone, C::CheckSelected, C::UncheckSelected, C::RotateNow, C::RotateAllLeft,
    C::RotateAllRight, C::RotateAllNone};

// The defaults are 4 items, none selected, browse mode 0, check boxes and rotate buttons shown,
// not loading; each row changes only the fields it names.
struct GridSetup {
  int Items = 4;
  QList<int> Selected;
  int Unchecked = 0;  // the first n items unchecked
  std::uint8_t BrowseMode = 0;
  bool CheckBoxes = true;
  bool RotateButtons = true;
  bool Loading = false;
};

// Builds a real grid of S.Items pictures, selects the given indexes and unchecks the first
// S.Unchecked, then derives the menu state from the grid's lists and the four settings.
TW_ThumbMenuState StateOf(const GridSetup& S) {
  PictureGrid pictures(S.Items);
  TLumigrid& grid = pictures.Grid();
  for (int i : S.Selected) grid.SelectItem(i);
  for (int i = 0; i < S.Unchecked; ++i) grid.SetItemChecked(i, false);
  return TW_ThumbMenuStateOf(grid.Lists(), S.BrowseMode, S.CheckBoxes, S.RotateButtons,
                             S.Loading);
}

// Every ruled command must yield a value; a missing one is reported and counted as enabled, so the
// row check does not fail a second time for it.
std::map<C, bool> RuledStates(const TW_ThumbMenuState& State) {
  std::map<C, bool> out;
  for (C c : kRuled) {
    const std::optional<bool> enabled = TW_ThumbCommandEnabled(c, State);
    EXPECT_TRUE(enabled.has_value()) << TW_ThumbMenuEntryOf(c).Caption;
    out[c] = enabled.value_or(true);
  }
  return out;
}

// Each row lists only the ruled commands it expects disabled; every other ruled command must come
// out enabled.
TEST(ThumbMenuRules, EnablingFollowsTheGridAndTheSettings) {
  struct Row {
    const char* Name;
    std::function<void(GridSetup&)> Setup;
    std::vector<C> Disabled;  // every other ruled command is enabled
  };
  const std::vector<C> selectionCommands = {C::View, C::Edit, C::Explore,
                                            C::DuplicateAndConvert, C::OtherAction,
                                            C::RenameAnnotate};
  // Takes a by value and appends b, so selectionCommands itself stays unchanged for the later
  // rows.
  auto with = [](std::vector<C> a, std::initializer_list<C> b) {
    a.insert(a.end(), b);
    return a;
  };
  const Row rows[] = {
      {"no thumbnails", [](GridSetup& s) { s.Items = 0; },
       with(selectionCommands, {C::Refresh, C::ClearThumbs, C::Select, C::Check, C::SetRotation,
                                C::PrintThumbs, C::ClearChecked})},
      {"thumbnails, none selected", [](GridSetup&) {}, selectionCommands},
      {"one selected", [](GridSetup& s) { s.Selected = {2}; }, {}},
      {"two selected, none checked",
       [](GridSetup& s) {
         s.Selected = {0, 3};
         // Unchecked equals the default 4 items, so no item is checked; of the ruled commands only
         // ClearChecked goes off.
         s.Unchecked = 4;
       },
       {C::ClearChecked}},
      {"camera mode",
       [](GridSetup& s) {
         s.Selected = {1};
         // BrowseMode 1, named camera mode here, turns off both browse commands, OtherAction and
         // RenameAnnotate while the other selection commands stay on.
         s.BrowseMode = 1;
       },
       {C::BrowseSource, C::BrowseSourceRecursively, C::OtherAction, C::RenameAnnotate}},
      {"check boxes hidden",
       [](GridSetup& s) {
         s.Selected = {1};
         s.CheckBoxes = false;
       },
       {C::ClearChecked, C::CheckAll, C::CheckNone, C::CheckSelected, C::UncheckSelected}},
      {"rotate buttons hidden",
       [](GridSetup& s) {
         s.Selected = {1};
         s.RotateButtons = false;
       },
       {C::RotateNow, C::RotateAllLeft, C::RotateAllRight, C::RotateAllNone}},
      {"while loading",
       [](GridSetup& s) {
         s.Selected = {1};
         // Loading disables none of the ruled commands.
         s.Loading = true;
       },
       {}},
  };
  for (const Row& row : rows) {
    GridSetup setup;
    row.Setup(setup);
    const std::map<C, bool> states = RuledStates(StateOf(setup));
    const std::set<C> disabled(row.Disabled.begin(), row.Disabled.end());
    // The map holds every command in kRuled, so the check also covers commands no row names.
    for (const auto& [command, enabled] : states)
      EXPECT_EQ(enabled, !disabled.count(command))
          << row.Name << ": " << TW_ThumbMenuEntryOf(command).Caption;
  }
}

// A command has a rule exactly when it is in kRuled: the rest must give no value, so their state
// is left as it is. This is checked at two extremes, an empty grid and every setting off.
TEST(ThumbMenuRules, CommandsWithoutARuleKeepTheirState) {
  // Among them "Invert Checking" and "Enable Check Boxes", which stay usable with the check
  // boxes hidden.
  GridSetup empty;
  empty.Items = 0;
  GridSetup everythingOff;
  everythingOff.Selected = {1};
  everythingOff.BrowseMode = 1;
  everythingOff.CheckBoxes = false;
  everythingOff.RotateButtons = false;
  const GridSetup states[] = {empty, everythingOff};
  for (const GridSetup& setup : states) {
    const TW_ThumbMenuState state = StateOf(setup);
    for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries()) {
      // Ruled means listed in kRuled, checked against each entry of the whole menu.
      const bool ruled = std::find(kRuled.begin(), kRuled.end(), entry.Command) != kRuled.end();
      EXPECT_EQ(TW_ThumbCommandEnabled(entry.Command, state).has_value(), ruled) << entry.Caption;
    }
  }
}

// Entries come in menu order: a child's parent must already have been seen, and no command may
// appear twice.
TEST(ThumbMenuRules, EverySubmenuComesBeforeItsItemsAndConversionsNameTheirExtension) {
  std::set<C> seen;
  for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries()) {
    if (entry.Parent) {
      EXPECT_TRUE(seen.count(*entry.Parent)) << entry.Caption;
    }
    EXPECT_FALSE(seen.count(entry.Command)) << entry.Caption;
    seen.insert(entry.Command);
  }
  const std::pair<C, const char*> conversions[] = {{C::ConvertToJpg, ".jpg"},
                                                   {C::ConvertToBmp, ".bmp"},
                                                   {C::ConvertToPng, ".png"},
                                                   {C::ConvertToTiff, ".tiff"},
                                                   {C::RotateNow, ""}};
  for (const auto& [command, ext] : conversions) {
    EXPECT_EQ(TW_ConvertExtensionOf(command), QString::fromLatin1(ext));
    if (*ext) {
      EXPECT_EQ(TW_ThumbMenuEntryOf(command).Parent, C::DuplicateAndConvert);
    }
  }
}

}  // namespace
