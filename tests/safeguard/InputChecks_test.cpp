// The input checks on a sample installation: each fault is told with the
// message the later step would show (or one of its own) and leaves both
// databases byte for byte and to the nanosecond as they were.
#include "safeguard/InputChecks.h"
#include "safeguard/ReleaseChecksum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "FileFacts.h"
#include "HotJournal.h"
#include "RecordingUi.h"
#include "SampleInstallationFixture.h"
#include "ShortBusyTimeout.h"
#include "TestDatabases.h"
#include "catalogue/Engine.h"

namespace kalimo {
namespace {

using testing::FactsOf;
using testing::LeaveHotJournal;
using testing::ReadBytes;
using testing::SampleInstallation;
using testing::WriteBytes;

// Sample and check share this password; the cases that need a wrong one build their database with
// "autre".
constexpr const char* kPassword = "mot-de-passe";

// Garbage over the middle of the file's last page: the file still opens, the
// quick check finds the damaged tree.
void DamageLastPage(const std::string& path) {
  std::string bytes = ReadBytes(path);
  const std::size_t page = 4096;
  // The size is unsigned, so the file must hold at least one 4096-byte page or the subtraction
  // wraps round.
  const std::size_t last = bytes.size() - page;
  // Eight bytes are spared at each end of the page: in a file of 8192 bytes, offsets 4104 to 8183
  // are overwritten. Mixing in the offset makes the garbage vary from byte to byte.
  for (std::size_t i = last + 8; i < last + page - 8; ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
  WriteBytes(path, bytes);
}

// Keeps SQLite's 100-byte header but cuts the first 4096-byte page short. What is then told
// depends on the file: error 3343 from the engine, or a mismatch if a checksum file still stands
// beside a release.
void Truncate(const std::string& path) { std::filesystem::resize_file(path, 3000); }

// The old file goes first so that `make` starts from a free path. The database it returns is
// closed at once, leaving no connection on the file when the check runs.
void Replace(const std::string& path, const std::function<Database(const std::string&)>& make) {
  std::filesystem::remove(path);
  make(path).Close();
}

TEST(InputChecksTest, SoundInputsPassSilently) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  RecordingUi ui;
  EXPECT_EQ(CheckInputs(ui, {sample.CataloguePath(), sample.ReleasePath()}, kPassword).verdict,
            InputVerdict::kSound);
  EXPECT_TRUE(ui.Transcript().empty());
}

TEST(InputChecksTest, EachFaultIsToldAndLeavesBothFilesUntouched) {
  struct Case {
    // Runs before the facts are taken, so the spoiling itself is not counted as a change made by
    // the check.
    const char* what;
    // Spoils the installation; may change the files the check is given.
    std::function<void(const SampleInstallation&, InputFiles&)> spoil;
    // In the cases below, an input that is missing or can't be opened gets the verdict of the step
    // that would stumble on it: the schema upgrade for the catalogue, the data update for the
    // release. Faults that only the check looks for give kRefused.
    InputVerdict verdict;
    // The start of the one message shown, and whether a beep comes first.
    std::string message;
    // Only the wrong release password is told without a beep.
    bool beep = true;
  };
  const Case cases[] = {
      {"no catalogue",
       [](const SampleInstallation& s, InputFiles& f) { f.catalogue_path = s.HostDirectory() + "/Absent.mdb"; },
       InputVerdict::kSchemaUpgradeWouldFail,
       "Le fichier de base de donnée Kalimo.mdb est introuvable"},
      {"truncated catalogue",
       [](const SampleInstallation& s, InputFiles&) { Truncate(s.CataloguePath()); },
       InputVerdict::kSchemaUpgradeWouldFail,
       "Impossible d'ouvrir la base de données Kalimo\\nErreur No  3343   "},
      {"catalogue with another password",
       [](const SampleInstallation& s, InputFiles&) {
         // The layout is a regular one, so the password is the only thing that can stop this
         // catalogue from opening.
         Replace(s.CataloguePath(), [](const std::string& p) {
           return testing::MakeCatalogue(p, layout::Layout::kCatalogue33, "autre");
         });
       },
       InputVerdict::kSchemaUpgradeWouldFail,
       "Impossible d'ouvrir la base de données Kalimo\\nErreur No  3031   "},
      {"catalogue naming the release by another path",
       [](const SampleInstallation& s, InputFiles& f) {
         // The spelling differs from the release's own path, so comparing the two strings would
         // not be enough to see that both name one file.
         f.catalogue_path = s.ToolDirectory() + "/../tool/./KalimoUD.mdb";
       },
       InputVerdict::kRefused, "La base de données à mettre à jour "},
      {"damaged catalogue",
       [](const SampleInstallation& s, InputFiles&) { DamageLastPage(s.CataloguePath()); },
       InputVerdict::kRefused, "La base de données " },
      // The release is read beside the catalogue: its fault stays untold.
      {"damaged catalogue beside a truncated release",
       [](const SampleInstallation& s, InputFiles&) {
         // Both files are spoilt, yet the single message expected is the catalogue's. A second
         // message for the release would fail the count of lines below.
         DamageLastPage(s.CataloguePath());
         Truncate(s.ReleasePath());
       },
       InputVerdict::kRefused, "La base de données " },
      {"no release",
       [](const SampleInstallation& s, InputFiles&) { std::filesystem::remove(s.ReleasePath()); },
       InputVerdict::kDataUpdateWouldFail, "Impossible de trouver le fichier "},
      // A release without its checksum file is checked by SQLite alone.
      {"truncated release",
       [](const SampleInstallation& s, InputFiles&) {
         // With the checksum file left in place the same truncation is told as a mismatch and
         // refused, as a later case shows; removing it lets the engine's error 3343 come through.
         std::filesystem::remove(ChecksumFilePath(s.ReleasePath()));
         Truncate(s.ReleasePath());
       },
       InputVerdict::kDataUpdateWouldFail,
       "Impossible d'ouvrir la base de données KalimoUD\\nErreur No  3343   "},
      {"release with another password",
       [](const SampleInstallation& s, InputFiles&) {
         // A rebuilt release would not match the old checksum file, and that would be told before
         // the password is tried.
         std::filesystem::remove(ChecksumFilePath(s.ReleasePath()));
         Replace(s.ReleasePath(), [](const std::string& p) { return testing::MakeRelease(p, "autre"); });
       },
       InputVerdict::kDataUpdateWouldFail, "Mot de passe KalimoUD incorrect", false},
      {"release that does not match its checksum file",
       [](const SampleInstallation& s, InputFiles&) { Truncate(s.ReleasePath()); },
       InputVerdict::kRefused, "La base de données de la mise à jour "},
      {"damaged release without a checksum file",
       [](const SampleInstallation& s, InputFiles&) {
         // Without a checksum to compare, the damage has to be found by the engine's own check of
         // the pages.
         std::filesystem::remove(ChecksumFilePath(s.ReleasePath()));
         DamageLastPage(s.ReleasePath());
       },
       InputVerdict::kRefused, "La base de données de la mise à jour "},
      {"release without its remedies",
       [](const SampleInstallation& s, InputFiles&) {
         Database release = Engine::OpenDatabase(s.ReleasePath(), {},
                                                 Engine::ConnectString(kPassword));
         release.Execute("DROP TABLE [Remedes]");
         release.Close();
       },
       InputVerdict::kRefused,
       "La base de données de la mise à jour " },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets an installation of its own, because spoiling it can't be undone.
    SampleInstallation sample({.scale = 0, .password = kPassword});
    InputFiles files{sample.CataloguePath(), sample.ReleasePath()};
    c.spoil(sample, files);
    // Facts come from the sample's paths, not from `files`: where a case only redirects the
    // catalogue path, the real catalogue must stay untouched as well.
    const auto catalogue = FactsOf(sample.CataloguePath());
    const auto release = FactsOf(sample.ReleasePath());

    RecordingUi ui;
    EXPECT_EQ(CheckInputs(ui, files, kPassword).verdict, c.verdict);

    const std::vector<std::string> lines = ui.Lines({"message", "beep"});
    // The exact count rules out a second message. It is an ASSERT because front() and back() below
    // must not be called on an empty list.
    ASSERT_EQ(lines.size(), c.beep ? 2u : 1u) << ::testing::PrintToString(lines);
    if (c.beep) {
      EXPECT_EQ(lines.front(), "beep");
    }
    // The recorder writes a line break as a backslash and an n, which is why the expected texts
    // spell it "\\n". Only the start is compared, as what follows can vary, like the file's path.
    EXPECT_TRUE(lines.back().starts_with("message [*] " + c.message)) << lines.back();
    EXPECT_TRUE(FactsOf(sample.CataloguePath()) == catalogue);
    EXPECT_TRUE(FactsOf(sample.ReleasePath()) == release);
  }
}

TEST(InputChecksTest, NewMessagesNameTheFileAndTheFault) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  DamageLastPage(sample.CataloguePath());
  RecordingUi ui;
  CheckInputs(ui, {sample.CataloguePath(), sample.ReleasePath()}, kPassword);
  // at(0) throws if no message was shown, so the test fails there instead of reading past the end.
  const std::string shown = ui.Lines({"message"}).at(0);
  EXPECT_NE(shown.find(sample.CataloguePath() + " est endommagée"), std::string::npos) << shown;
  // Two lines, the engine's findings summed up in the second, whatever their number.
  const std::string summary = shown.substr(shown.find("\\n") + 2);
  EXPECT_EQ(summary.find("\\n"), std::string::npos) << shown;
  EXPECT_TRUE(summary.starts_with("Le contrôle du moteur a relevé ")) << shown;
  // The size counts bytes. A quote cut at 200, its 3-byte ellipsis and the wording around it with
  // a one-digit count come to about 265, so 300 leaves some room for larger counts.
  EXPECT_LE(summary.size(), 300u) << shown;
}

TEST(QuickCheckSummaryTest, CountsTheFindingsAndQuotesTheFirst) {
  // Longer than the quote may be: the expected text keeps the first 200 characters and adds an
  // ellipsis.
  const std::string long_finding(500, 'x');
  const struct {
    // One finding can hold several lines, and each counts except the "*** in database" heading. In
    // the second case pages 5 and 6 and the missing row make 3, and "Page 5: a" is quoted. A
    // heading alone still counts as one anomaly, with nothing to quote.
    std::vector<std::string> findings;
    std::string expected;
  } cases[] = {
      {{"Page 5: btreeInitPage() returns error code 11"},
       "Le contrôle du moteur a relevé une anomalie : Page 5: btreeInitPage() returns error code 11"},
      {{"*** in database main ***\nPage 5: a\nPage 6: b\n", "row 3 missing from index i"},
       "Le contrôle du moteur a relevé 3 anomalies ; la première : Page 5: a"},
      {{long_finding}, "Le contrôle du moteur a relevé une anomalie : " + long_finding.substr(0, 200) + "…"},
      {{"*** in database main ***"}, "Le contrôle du moteur a relevé une anomalie."},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickCheckSummary(c.findings), c.expected);
}

TEST(InputChecksTest, CatalogueLockedByAnotherConnectionIsRefused) {
  // The lock below is held until the check has returned, so without this the test would sit
  // through the normal busy wait.
  const testing::ShortBusyTimeout short_wait;
  SampleInstallation sample({.scale = 0, .password = kPassword});
  Database holder = Engine::OpenDatabase(sample.CataloguePath(), {},
                                         Engine::ConnectString(kPassword));
  holder.BeginTrans();
  // Each address is set to itself: no value changes, but the open transaction now holds SQLite's
  // write lock. Other connections can still read, so it is the attempt to write that meets the
  // lock.
  holder.Execute("UPDATE Labos SET [Adresse Labo] = [Adresse Labo]");
  RecordingUi ui;
  EXPECT_EQ(CheckInputs(ui, {sample.CataloguePath(), sample.ReleasePath()}, kPassword).verdict,
            InputVerdict::kRefused);
  const std::string shown = ui.Lines({"message"}).at(0);
  EXPECT_NE(shown.find("ne peut pas être modifiée maintenant"), std::string::npos) << shown;
  // 3260 is the number for a locked database; it shows that the refusal comes from the lock and
  // not from another obstacle to writing.
  EXPECT_NE(shown.find("Erreur No  3260"), std::string::npos) << shown;
  // Released only after the check, which would otherwise find the catalogue free.
  holder.Rollback();
}

// The engine makes "<catalogue>-journal" beside the catalogue: a name that
// leaves no room for it is refused before anything is written; a trial,
// which writes only its own copy, goes on.
TEST(InputChecksTest, ACatalogueWhoseJournalCannotBeNamedIsRefusedForAnUpdate) {
  SampleInstallation sample({.scale = 0, .password = kPassword});
  // Either side of the limit: 247 + 8 bytes for "-journal" is 255, which still fits, while 248
  // gives 256.
  for (const std::size_t length : {247u, 248u}) {
    SCOPED_TRACE(length);
    // The 5 taken off are the "K" and ".mdb", so a length of 247 is 1 + 242 + 4. The slash belongs
    // to the folder, not to the name.
    const std::string catalogue =
        sample.HostDirectory() + "/K" + std::string(length - 5, 'a') + ".mdb";
    std::filesystem::copy_file(sample.CataloguePath(), catalogue);
    const auto before = FactsOf(catalogue);
    RecordingUi ui;
    const InputCheck update = CheckInputs(ui, {catalogue, sample.ReleasePath()}, kPassword);
    // The name that fits passes silently, so there is no refusal to compare and the loop moves on.
    if (length == 247) {
      EXPECT_EQ(update.verdict, InputVerdict::kSound);
      EXPECT_EQ(ui.Transcript(), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(update.verdict, InputVerdict::kRefused);
    // The result carries the text with real line breaks, unlike the recorder's lines. It gives
    // both the length reached, 256, and the longest name that would do, 247.
    EXPECT_EQ(update.refusal, "La base de données " + catalogue +
                                  " ne peut pas être modifiée maintenant.\nSon journal " +
                                  catalogue +
                                  "-journal ne pourrait pas être créé : le nom du fichier est trop "
                                  "long (256 octets, 255 au plus dans ce dossier).\nDonnez à la "
                                  "base de données un nom de 247 octets au plus (clé DataBase de "
                                  "Kalimo.ini).");
    EXPECT_EQ(ui.Lines({"beep"}).size(), 1u);
    // A fresh recorder keeps the trial's output apart from the refusal already shown. Path and
    // password are the same as before; only the use differs, and it alone turns the verdict to
    // sound.
    RecordingUi trial_ui;
    EXPECT_EQ(
        CheckInputs(trial_ui, {catalogue, sample.ReleasePath()}, kPassword, InputUse::kTrial).verdict,
        InputVerdict::kSound);
    // Compared after both calls, so it covers the refused update as well as the trial.
    EXPECT_TRUE(FactsOf(catalogue) == before);
  }
}

// The engine's number alone says "read-only"; the message then names the
// file and says what holds it and what to do, for whoever runs the tool.
TEST(InputChecksTest, AReleaseLeftMidWriteIsToldAsSuchNamingItsJournal) {
  // No password is set here, hence the empty one given to the check below.
  SampleInstallation sample({.scale = 0});
  const std::string release = sample.ReleasePath();
  LeaveHotJournal(release);
  // Taken once the journal is in place, so that the unfinished write counts as the state to
  // preserve.
  const auto before = FactsOf(release);
  RecordingUi ui;
  EXPECT_EQ(CheckInputs(ui, {sample.CataloguePath(), release}, "").verdict,
            InputVerdict::kDataUpdateWouldFail);
  const std::vector<std::string> shown = ui.Lines({"message"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with(
      "message [*] Impossible d'ouvrir la base de données KalimoUD\\nErreur No  3027   "))
      << shown[0];
  EXPECT_NE(shown[0].find("\\nFichier : " + release + "\\nUn journal inachevé l'accompagne (" +
                          release + "-journal) : une écriture y a été interrompue"),
            std::string::npos)
      << shown[0];
  // SQLite rolls a hot journal back when a connection able to write reads the database, which
  // would alter the file. Equal facts show that the check did not set this off.
  EXPECT_TRUE(FactsOf(release) == before);
}

}  // namespace
}  // namespace kalimo
