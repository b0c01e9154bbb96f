// Preset files the user may point the import at that are no preset files: a FIFO (refused at
// once, never waited on), binary files, text without a single parameter, and files far larger
// than any preset but under the size cap (read in time proportional to their size; the speed is
// measured in bench/preset_file_bench). Each is refused with a message and changes nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/engine/engine.h"
#include "app/engine/ini_file.h"
#include "app/settings/registry.h"
#include "common/fifo_watchdog.h"
#include "common/scripted_prompter.h"

namespace {

struct SafetyFixture {
  QTemporaryDir dir;
  tw::RegistryStore store{":memory:"};
  TW_Registry reg{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{reg, prompter};

  SafetyFixture() { engine.Params.SetAuthor("Current"); }

  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
  }
  // Load and import as the preset strip does: the first message, or empty.
  QString Import(const QString& path) {
    TW_IniFile ini(path);
    tw::Status status = ini.Load();
    if (status) status = engine.ImportPreset(QString(), ini);
    return status.message();
  }
};

TEST(PresetFileSafety, AFifoIsRefusedAtOnceAndNothingChanges) {
  SafetyFixture f;
  const QString fifo = f.dir.path() + "/f.twi";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const TTW_Engine_Params before = f.engine.Params;
  QString message;
  EXPECT_TRUE(testfifo::ReturnsWithoutWaitingOnFifo(fifo, [&] { message = f.Import(fifo); }))
      << "the import waited for a writer";
  EXPECT_EQ(message, "The file " + fifo + " is not a regular file.");
  EXPECT_EQ(f.engine.Params, before);
}

TEST(PresetFileSafety, JunkFilesAreRefusedWithAMessageAndChangeNothing) {
  SafetyFixture f;
  QRandomGenerator random(22);
  QByteArray noise(100 * 1024, Qt::Uninitialized);
  for (char& c : noise) c = char(random.bounded(256));
  // Noise without NUL bytes but with lines that look like sections and entries.
  QByteArray noNul = noise;
  noNul.replace('\0', '\n');
  noNul.prepend("[Temp]\nnot_a_parameter=1\n");
  struct Case {
    const char* name;
    QByteArray bytes;
    QString message;  // %1: the file
  };
  const Case cases[] = {
      {"random.twi", noise, "The file %1 is not a preset file: it is not text."},
      {"nul.twi", "[Temp]\nParams_Files_Author=Ann\0\n" + QByteArray(64, '\0'),
       "The file %1 is not a preset file: it is not text."},
      {"noise.twi", noNul, "The file %1 holds no preset."},
      {"other.twi", "[Temp]\nfoo=bar\nParams_Files_Author_=x\n", "The file %1 holds no preset."},
      {"empty.twi", "", "The file %1 holds no preset."},
      {"sections.twi", "[A]\n[Temp]\nParams_Files_Author=Ann\n", "The file %1 holds no preset."},
  };
  const TTW_Engine_Params before = f.engine.Params;
  for (const Case& c : cases) {
    const QString path = f.Write(c.name, c.bytes);
    EXPECT_EQ(f.Import(path), c.message.arg(path)) << c.name;
    EXPECT_EQ(f.engine.Params, before) << c.name;
  }
}

TEST(PresetFileSafety, LargeFilesUnderTheCapAreReadAndImportedAsSmallOnes) {
  SafetyFixture f;
  // 100,000 empty sections (under the cap): the first section is empty, so no preset.
  QByteArray sections;
  for (int n = 0; n < 100000; ++n) sections += "[S" + QByteArray::number(n) + "]\n";
  sections += "[Temp]\nParams_Files_Author=Ann\n";
  ASSERT_LT(sections.size(), kTW_IniFileSizeLimit);
  const QString manySections = f.Write("sections.twi", sections);
  EXPECT_EQ(f.Import(manySections), "The file " + manySections + " holds no preset.");
  TW_IniFile ini(manySections);
  ASSERT_TRUE(ini.Load().ok());
  EXPECT_EQ(ini.ReadSections().size(), 100001);
  EXPECT_EQ(ini.ReadString("s99999", "x", "none"), "none");
  EXPECT_EQ(ini.ReadString("TEMP", "params_files_author", ""), "Ann");
  EXPECT_TRUE(f.engine.ImportPreset("Temp", ini).ok());
  EXPECT_EQ(f.engine.Params.Author, "Ann");

  // One section of 100,000 entries that name no parameter, then two that do (the first of a
  // name counts, in any case of its letters).
  QByteArray entries = "[Temp]\n";
  for (int n = 0; n < 100000; ++n) entries += "k" + QByteArray::number(n) + "=v\n";
  entries += "params_files_author=Bea\nParams_Files_Author=Second\nK5=again\n";
  ASSERT_LT(entries.size(), kTW_IniFileSizeLimit);
  const QString manyEntries = f.Write("entries.twi", entries);
  EXPECT_EQ(f.Import(manyEntries), "");
  EXPECT_EQ(f.engine.Params.Author, "Bea");
  TW_IniFile big(manyEntries);
  ASSERT_TRUE(big.Load().ok());
  const QStringList names = big.ReadSection("Temp");
  ASSERT_EQ(names.size(), 100001);
  EXPECT_EQ(names.last(), "params_files_author");
  EXPECT_EQ(big.ReadString("Temp", "k5", ""), "v");
}

TEST(PresetFileSafety, AUtf16FileWithItsByteOrderMarkIsText) {
  SafetyFixture f;
  const QString text = QStringLiteral("[Temp]\r\nParams_Files_Author=Zoë\r\n");
  QByteArray little("\xFF\xFE");
  little.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  EXPECT_EQ(f.Import(f.Write("utf16.twi", little)), "");
  EXPECT_EQ(f.engine.Params.Author, QString::fromUtf8("Zoë"));
}

}  // namespace
