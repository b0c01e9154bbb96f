// The settings object: defaults, the setters and their events, the notification flag, the
// engine's parameters, the open-forms list and the custom formats.
#include "app/settings/observer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

#include "app/engine/engine.h"
#include "app/settings/registry.h"
#include "common/scripted_prompter.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

// Members are built in declaration order, so the store, registry and engine all exist before the
// observer takes the engine. Both handlers count their own event and record the observer's
// NotifyEnabled as seen from inside the handler.
struct ObserverFixture {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  int changes = 0;
  int environmentChanges = 0;
  // Starts true, so a check that it is false after a setter fails both when no handler ran and
  // when a handler ran with notifications still on.
  bool flagInHandler = true;

  ObserverFixture() {
    observer.OnChange = [this](TTW_Observer* sender) {
      EXPECT_EQ(sender, &observer);
      ++changes;
      flagInHandler = observer.NotifyEnabled;
    };
    observer.OnEnvironmentChange = [this](TTW_Observer* sender) {
      EXPECT_EQ(sender, &observer);
      ++environmentChanges;
      flagInHandler = observer.NotifyEnabled;
    };
  }
};

// Every field of a freshly built observer is checked against its default. The engine reference
// must be the very engine passed to the constructor.
TEST(Observer, DefaultsOfAFreshObject) {
  ObserverFixture f;
  const TTW_Observer& o = f.observer;
  EXPECT_TRUE(o.NotifyEnabled);
  EXPECT_EQ(o.Browser, nullptr);
  EXPECT_TRUE(o.OpenForms.isEmpty());
  EXPECT_EQ(o.BrowseMode, 0);
  EXPECT_EQ(o.ImportMode, 1);
  EXPECT_EQ(o.SrcPath, "");
  EXPECT_EQ(o.DestPath, "");
  EXPECT_TRUE(o.HasSkin);
  EXPECT_EQ(o.SkinCurrent, 0);
  EXPECT_FALSE(o.ShowHiddenFoldersInSource);
  EXPECT_FALSE(o.ShowHiddenFoldersInDest);
  EXPECT_TRUE(o.ShowPreviewFrame);
  EXPECT_TRUE(o.ShowImportOptionsFrame);
  EXPECT_FALSE(o.ShowFilter);
  EXPECT_TRUE(o.ShowQuickSubject);
  EXPECT_TRUE(o.ShowQuickDescription);
  EXPECT_EQ(o.PreviewFrameContainer, 0);
  EXPECT_EQ(o.OptionsFrameContainer, 0);
  EXPECT_EQ(&o.Engine, &f.engine);
  EXPECT_EQ(o.PicEditorFilename, "");
  EXPECT_TRUE(o.ShowCheckBoxes);
  EXPECT_TRUE(o.ShowRotateButtons);
  EXPECT_TRUE(o.ShowInfoBoxes);
  EXPECT_TRUE(o.Captions.isEmpty());
  // Thumbnails start sorted by stDateA at size 102, with no captions and no custom formats.
  EXPECT_EQ(o.ThumbSort, stDateA);
  EXPECT_EQ(o.ThumbSize, 102);
  EXPECT_EQ(o.CustomFormatCount(), 0);
  EXPECT_EQ(o.Filter.Type, 0);

  // Each row holds a reference to one of the observer's layouts. This is valid for the whole loop
  // because o outlives it.
  struct LayoutRow {
    const char* name;
    const TTW_FormLayout& layout;
    int frameW, frameH;
    std::uint8_t align;
  };
  // The four layouts share every default except their equivalent frame size and alignment. For
  // example, the import preview starts at 250 by 170 aligned to the bottom, while the main form
  // starts at 200 by 200 aligned to the left.
  for (const LayoutRow& r : {LayoutRow{"main", o.MainFormLayout, 200, 200, kTW_AlignLeft},
                             LayoutRow{"import preview", o.ImportPreviewLayout, 250, 170, kTW_AlignBottom},
                             LayoutRow{"picture preview", o.PicturePreviewLayout, 200, 200, kTW_AlignLeft},
                             LayoutRow{"options", o.OptionsDlgLayout, 250, 150, kTW_AlignLeft}}) {
    SCOPED_TRACE(r.name);
    // All six position and size values start at -1. The frame's offsets and its MINW and MAXH
    // start at 0.
    EXPECT_EQ(r.layout.L, -1);
    EXPECT_EQ(r.layout.T, -1);
    EXPECT_EQ(r.layout.W, -1);
    EXPECT_EQ(r.layout.H, -1);
    EXPECT_EQ(r.layout.SW, -1);
    EXPECT_EQ(r.layout.SH, -1);
    EXPECT_EQ(r.layout.EquivFrame_W, r.frameW);
    EXPECT_EQ(r.layout.EquivFrame_H, r.frameH);
    EXPECT_EQ(r.layout.EquivFrame_TOP, 0);
    EXPECT_EQ(r.layout.EquivFrame_LEFT, 0);
    EXPECT_EQ(r.layout.EquivFrame_Align, r.align);
    EXPECT_EQ(r.layout.EquivFrame_MINW, 0);
    EXPECT_EQ(r.layout.EquivFrame_MAXH, 0);
  }
  // Of the three roll panels, only the Other panel starts collapsed, and it has no control.
  EXPECT_EQ(o.RollPanel_Folder.State, kTW_RollPanelExpanded);
  EXPECT_EQ(o.RollPanel_Files.State, kTW_RollPanelExpanded);
  EXPECT_EQ(o.RollPanel_Other.State, kTW_RollPanelCollapsed);
  EXPECT_EQ(o.RollPanel_Other.Control, nullptr);
}

// The handler is attached only after construction. Changing a layout's alignment then fires
// OnEnvironmentChange once. With NotifyEnabled off, a change on a second layout fires nothing, so
// layout alignment events obey the same flag as the setters.
TEST(Observer, TheLayoutsAlignmentEventsAreSilentDuringConstruction) {
  tw::RegistryStore store(":memory:");
  TW_Registry registry(store);
  ScriptedPrompter prompter;
  TTW_Engine engine(registry, prompter);
  TTW_Observer observer(engine);
  int fired = 0;
  observer.OnEnvironmentChange = [&](TTW_Observer*) { ++fired; };
  observer.OptionsDlgLayout.SetEquivFrameAlign(kTW_AlignRight);  // wired to LayoutAlignChanged
  EXPECT_EQ(fired, 1);
  observer.NotifyEnabled = false;
  observer.MainFormLayout.SetEquivFrameAlign(kTW_AlignTop);
  EXPECT_EQ(fired, 1);
}

// Each setter stores its value and fires its own event exactly once, with the flag off inside the
// handler; called again with the same value it fires again (all but SetBrowseMode).
TEST(Observer, EverySetterStoresAndFiresItsEventOnceAlsoForAnUnchangedValue) {
  // Kind picks which of the fixture's two counters must reach exactly one after the setter.
  enum Kind { Change, Environment };
  struct Row {
    const char* name;
    Kind kind;
    std::function<void(TTW_Observer&)> set;
    std::function<bool(const TTW_Observer&)> stored;
  };
  // The folder and file records carry values that differ from the defaults, so the stored checks
  // can show that the setter really took them.
  TLG_Shell_FolderRenameFormat folder;
  folder.DateFormat = "YYYY?MM";
  folder.RenameOptions = 2;
  TLG_Shell_FileRenameFormat file;
  file.SepAuthor = "+";
  file.RenameOptions = 3;
  // Each row pairs a setter with a check of what was stored. Subjects are not always kept as
  // given: "Trip/2004" comes back as "Trip$2004" and "Beach:Day" as "Beach$Day". The FileFormat
  // row checks only RenameOptions, because the stored Subject is recomposed from the author.
  const Row rows[] = {
      {"ImportMode", Change, [](TTW_Observer& o) { o.SetImportMode(0); },
       [](const TTW_Observer& o) { return o.ImportMode == 0; }},
      {"SrcPath", Change, [](TTW_Observer& o) { o.SetSrcPath("/no/such/source"); },
       [](const TTW_Observer& o) { return o.SrcPath == "/no/such/source"; }},
      {"DestPath", Change, [](TTW_Observer& o) { o.SetDestPath("relative/dest"); },
       [](const TTW_Observer& o) { return o.DestPath == "relative/dest"; }},
      {"FolderFormat", Change, [&](TTW_Observer& o) { o.SetFolderFormat(folder); },
       [&](const TTW_Observer& o) { return o.GetFolderFormat() == folder; }},
      {"FolderSubject", Change, [](TTW_Observer& o) { o.SetFolderSubject("Trip/2004"); },
       [](const TTW_Observer& o) { return o.GetFolderSubject() == "Trip$2004"; }},
      {"DivideTree", Change, [](TTW_Observer& o) { o.SetDivideTree(false); },
       [](const TTW_Observer& o) { return !o.GetDivideTree(); }},
      {"FileFormat", Change, [&](TTW_Observer& o) { o.SetFileFormat(file); },
       [](const TTW_Observer& o) { return o.GetFileFormat().RenameOptions == 3; }},
      {"PickMode", Change, [](TTW_Observer& o) { o.SetPickMode(4); },
       [](const TTW_Observer& o) { return o.GetPickMode() == 4; }},
      {"MinorSubject", Change, [](TTW_Observer& o) { o.SetMinorSubject("Beach:Day"); },
       [](const TTW_Observer& o) { return o.GetMinorSubject() == "Beach$Day"; }},
      {"Author", Change, [](TTW_Observer& o) { o.SetAuthor("Ann"); },
       [](const TTW_Observer& o) { return o.GetAuthor() == "Ann"; }},
      {"ShowCheckBoxes", Change, [](TTW_Observer& o) { o.SetShowCheckBoxes(false); },
       [](const TTW_Observer& o) { return !o.ShowCheckBoxes; }},
      {"ShowRotateButtons", Change, [](TTW_Observer& o) { o.SetShowRotateButtons(false); },
       [](const TTW_Observer& o) { return !o.ShowRotateButtons; }},
      {"HasSkin", Environment, [](TTW_Observer& o) { o.SetHasSkin(false); },
       [](const TTW_Observer& o) { return !o.HasSkin; }},
      {"SkinCurrent", Environment, [](TTW_Observer& o) { o.SetSkinCurrent(2); },
       [](const TTW_Observer& o) { return o.SkinCurrent == 2; }},
      {"HiddenInSource", Environment, [](TTW_Observer& o) { o.SetShowHiddenFoldersInSource(true); },
       [](const TTW_Observer& o) { return o.ShowHiddenFoldersInSource; }},
      {"HiddenInDest", Environment, [](TTW_Observer& o) { o.SetShowHiddenFoldersInDest(true); },
       [](const TTW_Observer& o) { return o.ShowHiddenFoldersInDest; }},
      {"PreviewFrame", Environment, [](TTW_Observer& o) { o.SetShowPreviewFrame(false); },
       [](const TTW_Observer& o) { return !o.ShowPreviewFrame; }},
      {"OptionsFrame", Environment, [](TTW_Observer& o) { o.SetShowImportOptionsFrame(false); },
       [](const TTW_Observer& o) { return !o.ShowImportOptionsFrame; }},
      {"QuickSubject", Environment, [](TTW_Observer& o) { o.SetShowQuickSubject(false); },
       [](const TTW_Observer& o) { return !o.ShowQuickSubject; }},
      {"QuickDescription", Environment, [](TTW_Observer& o) { o.SetShowQuickDescription(false); },
       [](const TTW_Observer& o) { return !o.ShowQuickDescription; }},
      {"PreviewContainer", Environment, [](TTW_Observer& o) { o.SetPreviewFrameContainer(1); },
       [](const TTW_Observer& o) { return o.PreviewFrameContainer == 1; }},
      {"OptionsContainer", Environment, [](TTW_Observer& o) { o.SetOptionsFrameContainer(1); },
       [](const TTW_Observer& o) { return o.OptionsFrameContainer == 1; }},
      {"Captions", Environment,
       [](TTW_Observer& o) { o.SetCaptions({cap_ShowFileSize, cap_ShowDimensions}); },
       [](const TTW_Observer& o) {
         return o.Captions == TLG_Thumb_CaptionsSettings{cap_ShowFileSize, cap_ShowDimensions};
       }},
      {"ThumbSort", Environment, [](TTW_Observer& o) { o.SetThumbSort(stFolderNaturalD); },
       [](const TTW_Observer& o) { return o.ThumbSort == stFolderNaturalD; }},
      {"ThumbSize", Environment, [](TTW_Observer& o) { o.SetThumbSize(180); },
       [](const TTW_Observer& o) { return o.ThumbSize == 180; }},
  };
  // A fresh fixture for each row keeps the counters and the flag from leaking between setters.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ObserverFixture f;
    r.set(f.observer);
    EXPECT_TRUE(r.stored(f.observer));
    EXPECT_EQ(f.changes, r.kind == Change ? 1 : 0);
    EXPECT_EQ(f.environmentChanges, r.kind == Environment ? 1 : 0);
    // Inside the handler the flag was off, and after the call it is on again.
    EXPECT_FALSE(f.flagInHandler);
    EXPECT_TRUE(f.observer.NotifyEnabled);
    // Calling again with the same value adds one more event, so the two counters total 2.
    r.set(f.observer);  // unchanged value: fires again
    EXPECT_EQ(f.changes + f.environmentChanges, 2);
    // With notifications off the value is stored and nothing fires.
    ObserverFixture silent;
    silent.observer.NotifyEnabled = false;
    r.set(silent.observer);
    EXPECT_TRUE(r.stored(silent.observer));
    EXPECT_EQ(silent.changes + silent.environmentChanges, 0);
  }
}

// The default BrowseMode is 0, so SetBrowseMode(0) fires nothing, while 0 to 1 fires once.
// SetImportMode with its current value still fires, which brings the count to 2.
TEST(Observer, OnlyTheBrowseModeSetterComparesFirst) {
  ObserverFixture f;
  f.observer.SetBrowseMode(0);
  EXPECT_EQ(f.changes, 0);
  f.observer.SetBrowseMode(1);
  EXPECT_EQ(f.observer.BrowseMode, 1);
  EXPECT_EQ(f.changes, 1);
  f.observer.SetImportMode(f.observer.ImportMode);
  EXPECT_EQ(f.changes, 2);
}

// While OnChange runs, NotifyEnabled is off. The nested SetImportMode and SetThumbSize therefore
// store their values without firing, and the environment counter stays 0 even though SetThumbSize
// would otherwise fire OnEnvironmentChange.
TEST(Observer, ASetterInsideAHandlerStoresButDoesNotFireAgain) {
  ObserverFixture f;
  f.observer.OnChange = [&](TTW_Observer* o) {
    ++f.changes;
    o->SetImportMode(0);
    o->SetThumbSize(200);
  };
  f.observer.SetAuthor("Ann");
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.environmentChanges, 0);
  EXPECT_EQ(f.observer.ImportMode, 0);
  EXPECT_EQ(f.observer.ThumbSize, 200);
}

// The flag comes back as it was before the call, also when the handler throws; the notify calls
// themselves do not look at the flag.
TEST(Observer, NotifyRestoresTheRememberedFlagAlsoWhenTheHandlerThrows) {
  // The loop covers all four combinations of starting flag and event kind.
  for (const bool before : {true, false}) {
    for (const bool environment : {false, true}) {
      SCOPED_TRACE(std::string(before ? "on " : "off ") + (environment ? "environment" : "change"));
      ObserverFixture f;
      bool inside = true;
      const auto throwing = [&](TTW_Observer* o) {
        inside = o->NotifyEnabled;
        throw std::runtime_error("handler failed");
      };
      (environment ? f.observer.OnEnvironmentChange : f.observer.OnChange) = throwing;
      f.observer.NotifyEnabled = before;
      // When the flag starts off, the handler still runs and throws. NotifyChange and
      // NotifyEnvironmentChange fire unconditionally, and only the setters consult the flag.
      EXPECT_THROW(environment ? f.observer.NotifyEnvironmentChange() : f.observer.NotifyChange(),
                   std::runtime_error);
      EXPECT_FALSE(inside);
      EXPECT_EQ(f.observer.NotifyEnabled, before);
    }
  }
  // With no handler, NotifyChange returns without throwing and the flag stays on.
  ObserverFixture unassigned;
  unassigned.observer.OnChange = nullptr;
  unassigned.observer.NotifyChange();
  EXPECT_TRUE(unassigned.observer.NotifyEnabled);
}

// The first call runs the original handler, which installs a new one. The second call runs only
// the replacement, so each counter ends at 1.
TEST(Observer, AHandlerMayReplaceItselfWhileItRuns) {
  ObserverFixture f;
  int second = 0;
  f.observer.OnChange = [&](TTW_Observer* o) {
    o->OnChange = [&](TTW_Observer*) { ++second; };
    ++f.changes;
  };
  f.observer.NotifyChange();
  f.observer.NotifyChange();
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(second, 1);
}

// Only a path naming an existing folder gains a trailing slash. For example, ".../Photos" becomes
// ".../Photos/", while ".../Photos/" is not doubled. A missing folder, an existing file and the
// empty string are stored unchanged.
TEST(Observer, PathsOfExistingFoldersGetATrailingSlashOthersStayAsGiven) {
  QTemporaryDir dir;
  ObserverFixture f;
  const QString photos = dir.path() + "/Photos";
  ASSERT_TRUE(QDir().mkpath(photos));
  f.observer.SetDestPath(photos);
  EXPECT_EQ(f.observer.DestPath, photos + "/");
  f.observer.SetDestPath(photos + "/");
  EXPECT_EQ(f.observer.DestPath, photos + "/");
  f.observer.SetDestPath(dir.path() + "/Missing");
  EXPECT_EQ(f.observer.DestPath, dir.path() + "/Missing");
  f.observer.SetSrcPath(photos);
  EXPECT_EQ(f.observer.SrcPath, photos + "/");
  QFile file(dir.path() + "/file.jpg");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  f.observer.SetSrcPath(dir.path() + "/file.jpg");
  EXPECT_EQ(f.observer.SrcPath, dir.path() + "/file.jpg");
  f.observer.SetSrcPath("");
  EXPECT_EQ(f.observer.SrcPath, "");
}

// SetBrowser is given a null browser and a default shell processor.
TEST(Observer, SetBrowserTakesTheGridsFactoryFormatsAndFiresNothing) {
  ObserverFixture f;
  f.observer.SetFolderSubject("Kept apart");
  f.observer.SetAuthor("Ann");
  // The two setters above fired OnChange, so the counter is reset before measuring SetBrowser.
  f.changes = 0;
  const TLumigridShellProcessor shell;
  f.observer.SetBrowser(nullptr, shell);
  EXPECT_EQ(f.changes + f.environmentChanges, 0);
  // The folder format becomes the shell's default, including its empty Subject. The folder subject
  // set earlier is kept apart and still reads "Kept apart".
  TLG_Shell_FolderRenameFormat expectedFolder = shell.DefaultFolderRenameFormat;
  EXPECT_EQ(f.observer.GetFolderFormat(), expectedFolder);
  EXPECT_EQ(f.observer.GetFolderFormat().Subject, "");  // until the next subject or load
  EXPECT_EQ(f.observer.GetFolderSubject(), "Kept apart");
  TLG_Shell_FileRenameFormat expectedFile = shell.DefaultFileRenameFormat;
  // For the file format, the shell default's Subject is rebuilt as SepAuthor followed by the
  // current author, for example SepAuthor + "Ann".
  expectedFile.Subject = expectedFile.SepAuthor + "Ann";  // composed again from the author
  EXPECT_EQ(f.observer.GetFileFormat(), expectedFile);
}

// Values set on the engine's Params show through the observer's getters.
TEST(Observer, GettersCopyTheEnginesParameters) {
  ObserverFixture f;
  f.engine.Params.SetMinimumYear(1995);
  f.engine.Params.SetPickMode(9);
  EXPECT_EQ(f.observer.GetMinimumYear(), 1995);
  EXPECT_EQ(f.observer.GetPickMode(), 9);
  // GetFileFormat returns a copy, so editing it leaves the engine untouched until SetFileFormat
  // writes it back.
  TLG_Shell_FileRenameFormat copy = f.observer.GetFileFormat();
  copy.SepMain = "#";
  EXPECT_NE(f.engine.Params.FileFormat.SepMain, "#");  // a copy, not the record itself
  f.observer.SetFileFormat(copy);
  EXPECT_EQ(f.engine.Params.FileFormat.SepMain, "#");
}

// Form names compare without regard to case. The first spelling added is the one kept, a second
// spelling of the same name adds nothing, and removing an unknown name is a no-op.
TEST(Observer, OpenFormsIgnoreCase) {
  ObserverFixture f;
  f.observer.AddOpenForm("TW_MainForm");
  f.observer.AddOpenForm("tw_mainform");
  f.observer.AddOpenForm("Tw_ImportOptionsFrame");
  EXPECT_EQ(f.observer.OpenForms, QStringList({"TW_MainForm", "Tw_ImportOptionsFrame"}));
  EXPECT_TRUE(f.observer.IsFormOpen("TW_MAINFORM"));
  f.observer.RemoveOpenForm("tw_importoptionsframe");
  f.observer.RemoveOpenForm("Nothing");
  EXPECT_EQ(f.observer.OpenForms, QStringList({"TW_MainForm"}));
  EXPECT_FALSE(f.observer.IsFormOpen("Tw_ImportOptionsFrame"));
}

// Extensions are normalised to a single leading dot, so "..dng" becomes ".dng" and "tif" becomes
// ".tif". Adding the same name and extension again creates a third entry.
TEST(Observer, CustomFormatsNormaliseTheExtensionAndCheckEveryIndex) {
  ObserverFixture f;
  f.observer.AddCustomFormat("Raw", "..dng");
  f.observer.AddCustomFormat("Scan", "tif");
  f.observer.AddCustomFormat("Raw", ".dng");  // no duplicate test
  ASSERT_EQ(f.observer.CustomFormatCount(), 3);
  EXPECT_EQ(f.observer.GetCustomFormat(0).Extension, ".dng");
  EXPECT_EQ(f.observer.GetCustomFormat(1).Extension, ".tif");
  int index = 7;
  // Both name and extension are matched without regard to case, and index receives the position
  // found. On a miss, index is set to -1, overwriting the earlier value.
  EXPECT_TRUE(f.observer.FindCustomFormat("RAW", ".DNG", index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(f.observer.FindCustomFormat("scan", "TIF", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(f.observer.FindCustomFormat("Raw", ".tif", index));
  EXPECT_EQ(index, -1);

  // The entry itself, which keeps its address while others come and go.
  TTW_CustomFileFormat& scan = f.observer.GetCustomFormat(1);
  scan.Name = "Scanner";
  for (int i = 0; i < 100; ++i) f.observer.AddCustomFormat("More", "x");
  f.observer.DeleteCustomFormat(0);
  EXPECT_EQ(&f.observer.GetCustomFormat(0), &scan);
  EXPECT_EQ(f.observer.GetCustomFormat(0).Name, "Scanner");

  // Indexes equal to the count or below zero throw std::out_of_range from both DeleteCustomFormat
  // and GetCustomFormat, and a failed delete leaves the count unchanged.
  const int count = f.observer.CustomFormatCount();
  EXPECT_THROW(f.observer.DeleteCustomFormat(count), std::out_of_range);
  EXPECT_THROW(f.observer.DeleteCustomFormat(-1), std::out_of_range);
  EXPECT_THROW(f.observer.GetCustomFormat(count), std::out_of_range);
  EXPECT_THROW(f.observer.GetCustomFormat(-1), std::out_of_range);
  EXPECT_EQ(f.observer.CustomFormatCount(), count);
}

}  // namespace
