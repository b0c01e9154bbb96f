// Every naming text that can end up in a file or folder name is cleaned alike whichever way it
// comes in: typed (the setters), loaded from the store, or imported from a preset file. User
// texts (subjects, author) lose the characters SanitizeFileName replaces; separators and
// patterns lose "/" and control characters and keep their "?" placeholders. Texts over
// kTW_MaxNamingTextLength are cut when typed, keep the current value when stored and are
// refused with a message when imported.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/engine/engine.h"
#include "app/engine/ini_file.h"
#include "app/settings/registry.h"
#include "app/startup/global_objects.h"
#include "common/fake_ui_services.h"
#include "common/scripted_prompter.h"

#include <QTemporaryDir>

namespace {

using P = TTW_Engine_Params;

// One naming text: its stored name, the field, and the setter typing goes through.
struct NamingText {
  // Key under which the store and the preset file's "Temp" section hold this text; Enter writes it
  // there for the stored and imported ways.
  const char* name;
  // Chooses which expected column of a case applies: asUserText when true, asPattern when false.
  bool userText;  // cleaned by SanitizeFileName; otherwise a separator or pattern
  // Returns a reference into the params, so the test reads the field directly and skips every
  // setter and its cleaning.
  std::function<QString&(P&)> field;
  // The typed way; it is also used to plant "current" before an over-long text is entered.
  std::function<void(P&, const QString&)> type;
};

// Builds a typing step for a single file-format member, so each separator and pattern goes in
// through SetFileFormat and that setter's cleaning is what gets checked.
std::function<void(P&, const QString&)> ThroughFileFormat(QString TLG_Shell_FileRenameFormat::*M) {
  return [M](P& p, const QString& v) {
    // Copies the whole record and changes one member, so the setter gets a full record in which
    // only that member differs.
    TLG_Shell_FileRenameFormat f = p.FileFormat;
    f.*M = v;
    p.SetFileFormat(f);
  };
}
// The same for folder-format members, through SetFolderFormat.
std::function<void(P&, const QString&)> ThroughFolderFormat(QString TLG_Shell_FolderRenameFormat::*M) {
  return [M](P& p, const QString& v) {
    TLG_Shell_FolderRenameFormat f = p.FolderFormat;
    f.*M = v;
    p.SetFolderFormat(f);
  };
}

const std::vector<NamingText>& NamingTexts() {
  using File = TLG_Shell_FileRenameFormat;
  using Folder = TLG_Shell_FolderRenameFormat;
  // Built once, on first use. Each row pairs a stored name with its field and its typing path;
  // only the first three rows are user texts.
  static const std::vector<NamingText> texts = {
      {"Params_Files_Author", true, [](P& p) -> QString& { return p.Author; }, &P::SetAuthor},
      {"Params_Files_MinorSubject", true, [](P& p) -> QString& { return p.MinorSubject; },
       &P::SetMinorSubject},
      {"Params_Folders_Subject", true, [](P& p) -> QString& { return p.FolderSubject; },
       &P::SetFolderSubject},
      {"Params_Files_SepMain", false, [](P& p) -> QString& { return p.FileFormat.SepMain; },
       ThroughFileFormat(&File::SepMain)},
      {"Params_Files_SepDate", false, [](P& p) -> QString& { return p.FileFormat.SepDate; },
       ThroughFileFormat(&File::SepDate)},
      {"Params_Files_SepTime", false, [](P& p) -> QString& { return p.FileFormat.SepTime; },
       ThroughFileFormat(&File::SepTime)},
      {"Params_Files_SepSubject", false, [](P& p) -> QString& { return p.FileFormat.SepSubject; },
       ThroughFileFormat(&File::SepSubject)},
      {"Params_Files_SepAuthor", false, [](P& p) -> QString& { return p.FileFormat.SepAuthor; },
       ThroughFileFormat(&File::SepAuthor)},
      {"Params_Files_DateFormat", false, [](P& p) -> QString& { return p.FileFormat.DateFormat; },
       ThroughFileFormat(&File::DateFormat)},
      {"Params_Files_TimeFormat", false, [](P& p) -> QString& { return p.FileFormat.TimeFormat; },
       ThroughFileFormat(&File::TimeFormat)},
      {"Params_Folders_SepMain", false, [](P& p) -> QString& { return p.FolderFormat.SepMain; },
       ThroughFolderFormat(&Folder::SepMain)},
      {"Params_Folders_SepDate", false, [](P& p) -> QString& { return p.FolderFormat.SepDate; },
       ThroughFolderFormat(&Folder::SepDate)},
      {"Params_Folders_SepTime", false, [](P& p) -> QString& { return p.FolderFormat.SepTime; },
       ThroughFolderFormat(&Folder::SepTime)},
      {"Params_Folders_SepSubject", false, [](P& p) -> QString& { return p.FolderFormat.SepSubject; },
       ThroughFolderFormat(&Folder::SepSubject)},
      {"Params_Folders_DateFormat", false, [](P& p) -> QString& { return p.FolderFormat.DateFormat; },
       ThroughFolderFormat(&Folder::DateFormat)},
  };
  return texts;
}

// One fresh engine per check over an in-memory store, so nothing a check writes can reach the next
// one.
struct Fixture {
  tw::RegistryStore store{":memory:"};
  TW_Registry reg{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{reg, prompter};
};

enum class Way { Typed, Stored, Imported };
const char* WayName(Way w) { return w == Way::Typed ? "typed" : w == Way::Stored ? "stored" : "imported"; }

// Brings Text into the text's field the given way; the message of a refusal, else empty.
QString Enter(Fixture& f, const NamingText& t, Way way, const QString& Text) {
  switch (way) {
    case Way::Typed:
      // Runs the row's setter directly on the engine's params.
      t.type(f.engine.Params, Text);
      return {};
    case Way::Stored: {
      // Writes the raw text under the row's key in the "TTW_Observer" group, then reloads every
      // parameter from that group.
      f.reg.RegWriteString("TTW_Observer", t.name, Text);
      f.engine.LoadParams("TTW_Observer", "");
      return {};
    }
    case Way::Imported: {
      TW_IniFile ini("p.twi");
      ini.WriteString("Temp", t.name, Text);
      // Turning the written entries into text and parsing that text again gives the value exactly
      // as a later load of the file would read it.
      EXPECT_TRUE(ini.SetText(ini.Text()).ok());  // as read back from the file
      // Status::message() is empty on success, so a non-empty result is the refusal text.
      return f.engine.ImportPreset(QString(), ini).message();
    }
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

TEST(NamingTextCleaning, EveryTextIsCleanedAlikeWhicheverWayItComesIn) {
  // The literal is split after \x1b, \x7f and \x85 because the letters d, e and f are hex digits:
  // "\x1bd" would be read as one longer escape. VT, FF, ESC, DEL, NEL and "/" each become "$" for
  // both kinds of text.
  const QString controls = QString::fromUtf16(u"a\vb\fc\x1b" u"d\x7f" u"e\x85" u"f/g");
  struct Case {
    QString text;
    QString asUserText;
    QString asPattern;
  };
  // For example, "YYYY?MM:DD*" as a user text loses "?", ":" and "*", giving "YYYY$MM$DD$". A
  // pattern only loses "/" and control characters, so it comes out unchanged.
  const Case cases[] = {
      {controls, "a$b$c$d$e$f$g", "a$b$c$d$e$f$g"},
      {"YYYY?MM:DD*", "YYYY$MM$DD$", "YYYY?MM:DD*"},  // "?" is a pattern's placeholder
      {"../..", "..$..", "..$.."},
      {"Zoë \\ \"x\" <y>|", QString::fromUtf8("Zoë $ $x$ $y$$"), QString::fromUtf8("Zoë \\ \"x\" <y>|")},
      {QString(kTW_MaxNamingTextLength, 'x'), QString(kTW_MaxNamingTextLength, 'x'),
       QString(kTW_MaxNamingTextLength, 'x')},
  };
  for (const NamingText& t : NamingTexts()) {
    for (const Way way : {Way::Typed, Way::Stored, Way::Imported}) {
      for (const Case& c : cases) {
        Fixture f;
        // All three ways must accept every case; the import must not refuse any of them.
        EXPECT_EQ(Enter(f, t, way, c.text), "") << t.name << " " << WayName(way);
        EXPECT_EQ(t.field(f.engine.Params), t.userText ? c.asUserText : c.asPattern)
            << t.name << " " << WayName(way) << " " << c.text.left(20).toStdString();
      }
    }
  }
}

TEST(NamingTextCleaning, AnOverLongTextIsCutWhenTypedKeptOutWhenStoredAndRefusedWhenImported) {
  // Two characters over the limit. Cutting to the limit drops "/y" entirely, so the typed result
  // is just the x's and needs no cleaning.
  const QString tooLong = QString(kTW_MaxNamingTextLength, 'x') + "/y";
  for (const NamingText& t : NamingTexts()) {
    for (const Way way : {Way::Typed, Way::Stored, Way::Imported}) {
      Fixture f;
      // Plants a known value first, so "keeps the current value" is told apart from a reset to the
      // default.
      t.type(f.engine.Params, "current");
      // A copy of the whole params, so a change to any other field also fails the check.
      const TTW_Engine_Params before = f.engine.Params;
      const QString message = Enter(f, t, way, tooLong);
      if (way == Way::Typed) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(t.field(f.engine.Params), QString(kTW_MaxNamingTextLength, 'x')) << t.name;
      } else {
        EXPECT_EQ(f.engine.Params, before) << t.name << " " << WayName(way);
        // A stored over-long text is dropped silently, while an import must explain itself.
        EXPECT_EQ(message.isEmpty(), way == Way::Stored) << t.name << " " << message.toStdString();
      }
      if (way == Way::Imported)
        EXPECT_TRUE(message.startsWith("The preset file p.twi holds an invalid value for " +
                                       QString::fromLatin1(t.name)))
            << message.toStdString();
    }
  }
}

TEST(NamingTextCleaning, TheComposedSubjectsHoldOnlyCleanedParts) {
  Fixture f;
  TW_IniFile ini("p.twi");
  ASSERT_TRUE(ini.SetText("[Temp]\nParams_Files_MinorSubject=a/b\nParams_Files_Author=c\x1b\n"
                          "Params_Files_SepSubject=/\nParams_Files_SepAuthor=\x07\n"
                          "Params_Folders_Subject=..\\/x\n")
                  .ok());
  ASSERT_TRUE(f.engine.ImportPreset("", ini).ok());
  // The composed file subject holds four "$" and no "/", ESC or BEL: one each for "a/b", "c\x1b",
  // the "/" separator and the "\x07" separator.
  EXPECT_EQ(f.engine.Params.FileFormat.Subject, "$a$b$c$");
  // The preset's raw value is ..\/x; the backslash and the slash each become "$".
  EXPECT_EQ(f.engine.Params.FolderFormat.Subject, "..$$x");
  TLG_Shell_FolderRenameFormat folder = f.engine.Params.FolderFormat;
  // Setting the record directly, rather than through the import, must clean Subject too.
  folder.Subject = "p/q";  // a whole record passed in is cleaned too
  f.engine.Params.SetFolderFormat(folder);
  EXPECT_EQ(f.engine.Params.FolderFormat.Subject, "p$q");
}

TEST(NamingTextCleaning, ARealStoreFileWithAHugeAndADirtyTextLoadsTheCurrentAndTheCleanedValue) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/registry.sqlite";
  {
    // Written by another program run (or by hand) into the real store file.
    tw::RegistryStore store(file);
    // Lives only inside this block, so the writing store is destroyed before the globals open the
    // same file.
    TW_Registry reg(store);
    // 10 Mi characters, much longer than kTW_MaxNamingTextLength, so loading keeps out this value.
    reg.RegWriteString("TTW_Observer", "Params_Folders_Subject", QString(10 * 1024 * 1024, 's'));
    reg.RegWriteString("TTW_Observer", "Params_Files_Author", QString::fromUtf16(u"Ann/\x1b"));
  }
  FakeUiServices ui;
  TTW_GlobalObjects globals{"/usr/bin/tarnwick", dir.path() + "/cache", file, ui};
  globals.Observer.LoadFromRegistry();
  // The huge entry is kept out, so the observer still reports the value it holds without that
  // entry.
  EXPECT_EQ(globals.Observer.GetFolderSubject(), "A Subject");
  // "/" and ESC each become "$": "Ann/\x1b" turns into "Ann$$".
  EXPECT_EQ(globals.Observer.GetAuthor(), "Ann$$");
}

}  // namespace
