// The frame of the data update: openings and their failures, the sections in
// their order, the skip to the closing sections and the release stamp.
#include "dataupdate/DataUpdate.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "TableDump.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

// Collects the captions in the order shown, without the label text in front. The closing steps'
// empty caption is exactly as long as the prefix, so the strict comparison leaves it out.
std::vector<std::string> CaptionsSeen(const RecordingUi& ui) {
  std::vector<std::string> captions;
  const std::string prefix = "label Status1 = ";
  for (const std::string& line : ui.Lines({"label Status1"})) {
    if (line.size() > prefix.size()) captions.push_back(line.substr(prefix.size()));
  }
  return captions;
}

// The whole transcript is compared, so an extra counter, message or repaint fails the test as
// surely as a missing one. Twelve sections give three lines each, and the closing steps add three
// more: 39 lines.
TEST_F(DataUpdateTest, EmptyReleaseRunsTheTwelveSectionsAndStampsTheRelease) {
  ASSERT_TRUE(Run());

  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kSectionCaptions.size(); ++i) {
    expected.push_back("label Status1 = " + kSectionCaptions[i]);
    expected.push_back("label Status2 = ");
    // The first section repaints the counter label, while the later ones repaint the caption
    // label.
    expected.push_back(i == 0 ? "repaint Status2" : "repaint Status1");
  }
  expected.insert(expected.end(), {"label Status1 = ", "label Status2 = ", "repaint Status1"});
  EXPECT_EQ(ui_.Transcript(), expected);
  EXPECT_EQ(LastUpdate(), "34\n");
}

// The stamp changes an existing row and does not add one. An empty table therefore stays empty,
// and the run still counts as a success.
TEST_F(DataUpdateTest, SystemeWithoutRowsIsNotStampedAndTheRunSucceeds) {
  Catalogue().Execute("DELETE FROM Systeme");
  EXPECT_TRUE(Run());
  EXPECT_EQ(LastUpdate(), "");
}

// Remakes both databases, each with its own password.
void Remake(DataUpdateTest& test, const std::string& catalogue_password,
            const std::string& release_password) {
  // Both handles go first because their files are deleted and made again under the same paths.
  // They stay empty, so Run() has nothing to close. The new catalogue gets no Systeme row here,
  // which does not matter to cases that end at the opening.
  test.catalogue_.reset();
  test.release_.reset();
  std::filesystem::remove(test.catalogue_path_);
  std::filesystem::remove(test.release_path_);
  MakeCatalogue(test.catalogue_path_, layout::Layout::kCatalogue34, catalogue_password).Close();
  MakeRelease(test.release_path_, release_password).Close();
}

// Each case spoils one thing in a sound installation and compares the complete transcript. Since
// no label line is expected, this also shows that no section started before the failure was
// reported.
TEST(DataUpdateOpening, FailuresAreShownInTheirOwnWords) {
  struct Case {
    const char* name;
    std::function<void(DataUpdateTest&)> setup;
    std::string password;
    // A function, not a fixed list, because the messages quote paths that exist only once the
    // installation is made and that the setup may change.
    std::function<std::vector<std::string>(DataUpdateTest&)> expected;
  };
  const Case cases[] = {
      {"release database missing",
       [](DataUpdateTest& test) { std::filesystem::remove(test.release_path_); }, "",
       [](DataUpdateTest& test) {
         // In these expectations a beep comes before the message, except for the wrong release
         // password, which is reported without one.
         return std::vector<std::string>{
             "beep", "message [*] Impossible de trouver le fichier " + test.release_path_};
       }},
      {"no catalogue path handed over",
       [](DataUpdateTest& test) { test.catalogue_path_.clear(); }, "",
       [](DataUpdateTest& test) {
         // An empty path is blamed on the missing or blank key in the ini file, whereas a path
         // that leads nowhere is quoted with the reason. The doubled backslash means the recorded
         // line holds a backslash and an n, not a line break.
         return std::vector<std::string>{
             "beep", "message [*] Le fichier de base de donnée Kalimo.mdb est introuvable\\nLa clé "
                     "« DataBase » de la section [Files] de " +
                         test.ini_path_ + " est absente ou vide."};
       }},
      {"catalogue file missing",
       [](DataUpdateTest& test) { test.catalogue_path_ = test.dir_.File("nowhere.mdb"); }, "",
       [](DataUpdateTest& test) {
         return std::vector<std::string>{
             "beep", "message [*] Le fichier de base de donnée Kalimo.mdb est introuvable\\n"
                     "Chemin cherché : " + test.catalogue_path_ + " (clé « DataBase » de " +
                         test.ini_path_ + ") : fichier ou dossier introuvable."};
       }},
      {"release path names a folder",
       [](DataUpdateTest& test) {
         // The handle is dropped and the file removed first, because a folder cannot be created
         // under a name that a file still holds.
         test.release_.reset();
         std::filesystem::remove(test.release_path_);
         std::filesystem::create_directory(test.release_path_);
       },
       "",
       [](DataUpdateTest& test) {
         // A folder in place of the release reads the same as a missing file; for the catalogue,
         // the next case expects the folder to be named as the reason.
         return std::vector<std::string>{
             "beep", "message [*] Impossible de trouver le fichier " + test.release_path_};
       }},
      {"catalogue path names a folder",
       [](DataUpdateTest& test) { test.catalogue_path_ = test.tool_directory_; }, "",
       [](DataUpdateTest& test) {
         return std::vector<std::string>{
             "beep", "message [*] Le fichier de base de donnée Kalimo.mdb est introuvable\\n"
                     "Chemin cherché : " + test.tool_directory_ + " (clé « DataBase » de " +
                         test.ini_path_ + ") : c'est un dossier, pas un fichier."};
       }},
      {"wrong password on the catalogue",
       [](DataUpdateTest& test) { Remake(test, "secret", ""); }, "other",
       [](DataUpdateTest&) {
         // The catalogue's failure is shown with the engine's number and description, unlike the
         // release's wrong password below, which has a fixed sentence.
         return std::vector<std::string>{
             "beep", "message [*] Impossible d'ouvrir la base de données Kalimo\\nErreur No  3031   " +
                         DescribeError(errors::kWrongPassword)};
       }},
      {"wrong password on the release",
       [](DataUpdateTest& test) { Remake(test, "", "secret"); }, "other",
       [](DataUpdateTest&) {
         // The run passes "other" to a catalogue made without a password, and only the release is
         // complained about. So a password given for an unprotected catalogue does not stop its
         // opening.
         return std::vector<std::string>{"message [*] Mot de passe KalimoUD incorrect"};
       }},
      {"catalogue not a database",
       [](DataUpdateTest& test) {
         // Let go of the open database before its file is overwritten with text.
         test.catalogue_.reset();
         WriteTextFile(test.catalogue_path_, "not a database at all, only some text\n");
       },
       "",
       [](DataUpdateTest&) {
         return std::vector<std::string>{
             "beep", "message [*] Impossible d'ouvrir la base de données Kalimo\\nErreur No  3343   " +
                         DescribeError(errors::kNotADatabase)};
       }},
      {"release not a database",
       [](DataUpdateTest& test) {
         test.release_.reset();
         WriteTextFile(test.release_path_, "not a database at all, only some text\n");
       },
       "",
       [](DataUpdateTest&) {
         return std::vector<std::string>{
             "beep",
             "message [*] Impossible d'ouvrir la base de données KalimoUD\\nErreur No  3343   " +
                 DescribeError(errors::kNotADatabase)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new installation for each case, so that a deleted file or changed password does not reach
    // the next one.
    FreshInstallation test;
    c.setup(test);
    EXPECT_FALSE(test.Run(c.password));
    // Evaluated after the run, when the paths still hold what the setup left in them.
    EXPECT_EQ(test.ui_.Transcript(), c.expected(test));
  }
}

// The second laboratory has an empty name, which the catalogue refuses. The test fixes what such
// an end leaves behind: the error reaches the caller, the row written before it stays, and neither
// the later sections nor the stamp are reached.
TEST_F(DataUpdateTest, AnUnguardedFailureLeavesAsTheEngineErrorAfterTheRowsBeforeIt) {
  InsertRows(Release(), t::kLabos, {f::kNomLabo, f::kAdresseLabo},
             {{"Aubrac", "Laguiole"}, {"", "sans nom"}, {"Velmont", "Lyon"}});
  // This remedy would be merged by a later section; its absence afterwards shows that the run
  // stopped at the laboratories.
  InsertRow(Release(), t::kRemedes, {{f::kIndexRemede, 1}, {f::kNomLabo, "Aubrac"}});
  try {
    Run();
    // Without this, a run that ended normally would skip the check of the error number in the
    // handler.
    FAIL() << "the rejected laboratory did not end the data update";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.Number(), errors::kZeroLengthNotAllowed);
  }
  // The counter moves before the row is written: "2 sur  3" is shown although the second row is
  // the refused one, and "3 sur  3" never appears.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"label Status1 = Mise à jour des labos",
                                                "label Status2 = ", "repaint Status2",
                                                "label Status2 =  1 sur  3", "repaint Status2",
                                                "label Status2 =  2 sur  3", "repaint Status2"}));
  // Aubrac is kept, so the failure does not undo earlier rows; Velmont comes after the refused row
  // and is not tried.
  EXPECT_EQ(Dump("SELECT [Nom Labo], [Adresse Labo] FROM Labos ORDER BY [Nom Labo]"),
            "'Aubrac' | 'Laguiole'\n");
  EXPECT_EQ(Dump("SELECT [Index Remede] FROM Remedes"), "");
  EXPECT_EQ(LastUpdate(), "33\n");
}

// Runs the same release twice. The first run adds root 2 too late for its own probe, and the
// second finds it in the catalogue from the start.
TEST_F(DataUpdateTest, TheRoot2FlagIsFixedAtTheProbe) {
  // The rows form a chain: remedy 100 belongs to group 40, which belongs to root 2. Whether the
  // remedy is taken thus depends on the flag for root 2.
  InsertRow(Release(), t::kRoot, {{f::kIndexRoot, 2}, {f::kNomRoot, "FLEURS"}, {f::kType, 1}});
  InsertRow(Release(), t::kLabos, {{f::kNomLabo, "Aubrac"}});
  InsertRow(Release(), t::kGroupeDeRemedes,
            {{f::kIndexGroupeRem, 40}, {f::kNomGroupeRem, "Fleurs"}, {f::kIndexRoot, 2},
             {f::kIndexParent, 0}});
  InsertRow(Release(), t::kRemedes,
            {{f::kIndexRemede, 100}, {f::kIndexGroupeRem, 40}, {f::kNomLabo, "Aubrac"}});

  ASSERT_TRUE(Run());
  // Root 2 was added by this run, after the probe: the remedy of root 2 waits.
  EXPECT_EQ(Dump("SELECT IndexRoot, NomRoot FROM Root"), "2 | 'FLEURS'\n");
  EXPECT_EQ(Dump("SELECT [Index Remede] FROM Remedes"), "");
  // The group is held back together with its remedy, not left in the catalogue without one.
  EXPECT_EQ(Dump("SELECT [Index GroupeRem] FROM [Groupe de remedes]"), "");
  EXPECT_EQ(ui_.Lines({"label Status2 =  1 sur  1"}).size(), 2u);  // laboratory and remedy counted

  // Run() left the handles empty and the files in place, so it can be called again. This time the
  // probe sees the root stored by the first run, and both group and remedy are merged.
  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index Remede], [Index GroupeRem] FROM Remedes"), "100 | 40\n");
  EXPECT_EQ(Dump("SELECT [Index GroupeRem], IndexRoot FROM [Groupe de remedes]"), "40 | 2\n");
}

// A terrain table the run cannot open sends it to the closing sections, which
// then run as on the normal route.
TEST(DataUpdateSkip, AnUnopenableTerrainTableSkipsToTheClosingSections) {
  struct Case {
    const char* name;
    bool in_release;  // drop from the release, else from the catalogue
    const char* table;
    std::vector<int> sections_shown;  // 1-based; the failing one shows its caption
    // False when the terrain table itself was dropped from the catalogue, where a query on it
    // could not be run afterwards.
    bool terrain_merged;
  };
  // The failing section shows its caption before it gives up, and the run goes on at section 8.
  // With the symptom-terrain links missing, section 6 fails and 7 is left out. With the terrains
  // missing, section 5 fails and both 6 and 7 are left out. With the terrain-remedy links missing,
  // section 7 itself fails, so all twelve captions appear.
  const Case cases[] = {
      {"symptom-terrain links missing from the release", true, t::kLiensSympLoc,
       {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}, true},
      {"symptom-terrain links missing from the catalogue", false, t::kLiensSympLoc,
       {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}, true},
      {"terrain-remedy links missing from the release", true, t::kLiensRemLoc,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true},
      {"terrains missing from the catalogue", false, t::kLocalisations,
       {1, 2, 3, 4, 5, 8, 9, 10, 11, 12}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshInstallation test;
    Database& changed = c.in_release ? test.Release() : test.Catalogue();
    // The name is quoted because some of these tables have spaces or a hyphen in theirs, such as
    // Liens Rem-Loc.
    changed.Execute(std::string("DROP TABLE \"") + c.table + "\"");
    InsertRow(test.Release(), t::kGroupeLocalisations,
              {{f::kIndexGroupeLoc, 1}, {f::kNomGroupeLoc, "Tête"}, {f::kIndexRoot, 3},
               {f::kIndexParent, 0}});
    InsertRow(test.Release(), t::kLocalisations,
              {{f::kIndexLoc, 10}, {f::kIndexGroupeLoc, 1}, {f::kNomLoc, "Front"}});
    // The conversion to std::string makes this compare the text and not two pointers. It is false
    // only where the table was just dropped from the release, so that no row is inserted into it.
    const bool release_rem_loc = !(c.in_release && std::string(c.table) == t::kLiensRemLoc);
    if (release_rem_loc) {
      InsertRow(test.Release(), t::kLiensRemLoc,
                {{f::kIndexLoc, 10}, {f::kIndexRemede, 5}, {f::kCoef, 2}});
    }
    // What the closing sections carry.
    InsertRow(test.Release(), t::kPointsAcu,
              {{f::kIndexRemede, 5}, {f::kIndexImageAcu, 2}, {f::kAbcisse, 10}, {f::kOrdonnee, 20},
               {f::kRayon, 3}, {f::kCouleur, 255}});
    InsertRow(test.Release(), t::kProfilNutri, {{f::kIndex, 1}, {f::kNomProfil, "Sportif"}});
    // The same picture number on both sides with different names: the new name shows that section
    // 9 ran, because it can only come from the release.
    InsertRow(test.Catalogue(), t::kPhotos, {{f::kPictureIndex, 3}, {f::kPictureName, "Ancienne"}});
    InsertRow(test.Release(), t::kPhotos, {{f::kPictureIndex, 3}, {f::kPictureName, "Nouvelle"}});
    // Remedy 12 is in the catalogue and on the withdrawal list, so its disappearance shows that
    // the last section ran.
    InsertRow(test.Catalogue(), t::kRemedes, {{f::kIndexRemede, 12}});
    InsertRow(test.Release(), t::kRemedesSupprimer, {{f::kIndexRemede, 12}});

    ASSERT_TRUE(test.Run());
    std::vector<std::string> expected;
    // Section numbers start at 1, vector positions at 0.
    for (int section : c.sections_shown) expected.push_back(kSectionCaptions[section - 1]);
    EXPECT_EQ(CaptionsSeen(test.ui_), expected);
    EXPECT_EQ(test.LastUpdate(), "34\n");
    // The skip is silent: the person gets no message, and the release is stamped all the same.
    EXPECT_TRUE(test.Seen({"message", "beep"}).empty());
    // Terrains are merged in section 5, so they are in the catalogue even when section 6 or 7
    // fails afterwards.
    if (c.terrain_merged) {
      EXPECT_EQ(test.Dump("SELECT [Index Loc], [Index GroupeLoc], [Nom Loc] FROM Localisations"),
                "10 | 1 | 'Front'\n");
    }
    if (release_rem_loc) {
      // Position 6 holds the seventh caption shown, which is 7 only if no section was left out.
      // For the cases that get here it is 8, 8 and 9, so the link offered by the release must not
      // arrive.
      const bool section7_ran = c.sections_shown[6] == 7;
      EXPECT_EQ(test.Dump("SELECT [Index Loc], [Index Remede], Coef FROM [Liens Rem-Loc]"),
                section7_ran ? "10 | 5 | 2\n" : "");
    }
    EXPECT_EQ(test.Dump("SELECT [Index Remede], IndexImageAcu, Abcisse, Ordonnee, Rayon, Couleur "
                        "FROM PointsAcu"),
              "5 | 2 | 10 | 20 | 3 | 255\n");
    EXPECT_EQ(test.Dump("SELECT [Index], NomProfil FROM ProfilNutri"), "1 | 'Sportif'\n");
    EXPECT_EQ(test.Dump("SELECT PictureIndex, PictureName FROM PHOTOS"), "3 | 'Nouvelle'\n");
    EXPECT_EQ(test.Dump("SELECT [Index Remede] FROM Remedes"), "");
  }
}

}  // namespace
}  // namespace kalimo::testing

namespace kalimo::testing {
namespace {

// Both names must match, since a table alone does not say which section did the counting. Gives
// nullptr when there is no such entry, so callers check before reading.
const TableCounts* CountsOf(const RunAccount& account, const std::string& section,
                           const std::string& table) {
  for (const TableCounts& counts : account.Tables()) {
    if (counts.section == section && counts.table == table) return &counts;
  }
  return nullptr;
}

// An optional table of the release that is missing, or that its step cannot
// read, leaves that step out without a message: the other steps of its
// section and the later sections still run, and the section shows no counter.
TEST(OptionalReleaseTables, AMissingOneLeavesItsStepOut) {
  // Each case names the affected section and lists queries whose rows show what was still done, or
  // left alone, without the table.
  struct Case {
    const char* name;
    const char* section;  // its caption
    std::function<void(Database& catalogue, Database& release)> prepare;
    std::vector<std::pair<std::string, std::string>> dumps;  // query, rows after the run
  };
  const Case cases[] = {
      {"laboratories: the roots are still merged", "Mise à jour des labos",
       [](Database&, Database& release) {
         release.Execute("DROP TABLE Labos");
         // Roots are merged in the same section as the laboratories, so root 25 arriving shows
         // that only the laboratory step was left out.
         InsertRow(release, t::kRoot, {{f::kIndexRoot, 25}, {f::kNomRoot, "Questionnaire"}});
       },
       {{"SELECT IndexRoot FROM Root", "25\n"}}},
      {"photos: the catalogue's pictures stay, the profiles follow", "Mise à jour des photos",
       [](Database& catalogue, Database& release) {
         release.Execute("DROP TABLE PHOTOS");
         // This picture exists only in the catalogue; a missing table must not be taken for an
         // empty one that clears it.
         InsertRow(catalogue, t::kPhotos, {{f::kPictureIndex, 2}, {f::kPictureName, "Catalogue seul"}});
         InsertRow(release, t::kProfilNutri, {{f::kIndex, 1}, {f::kNomProfil, "Sportif"}});
       },
       {{"SELECT PictureIndex, PictureName FROM PHOTOS", "2 | 'Catalogue seul'\n"},
        {"SELECT [Index] FROM ProfilNutri", "1\n"}}},
      {"both ordering tables: only the refreshes run", "Rangement des remèdes",
       [](Database& catalogue, Database& release) {
         release.Execute("DROP TABLE TriageRem");
         release.Execute("DROP TABLE TriageGrSymp");
         // Both groups have index 1, so the refresh has to replace the name and not add a second
         // row.
         InsertRow(catalogue, t::kGroupeDeSymptomes,
                   {{f::kIndexGroupeSymp, 1}, {f::kNomGroupeSymp, "Ancien"}});
         InsertRow(release, t::kGroupeDeSymptomes,
                   {{f::kIndexGroupeSymp, 1}, {f::kNomGroupeSymp, "Nouveau"}});
       },
       {{"SELECT [Nom GroupeSymp] FROM [Groupe de symptomes]", "'Nouveau'\n"}}},
      {"profiles: the catalogue's stay as they are", "Profils de Nutrithérapie",
       [](Database& catalogue, Database& release) {
         release.Execute("DROP TABLE ProfilNutri");
         InsertRow(catalogue, t::kProfilNutri, {{f::kIndex, 5}, {f::kNomProfil, "Catalogue seul"}});
       },
       {{"SELECT [Index], NomProfil FROM ProfilNutri", "5 | 'Catalogue seul'\n"}}},
      // The list exists but its query cannot be read (no `Index Remede` column).
      {"a withdrawal list that cannot be read", "Suppression de remèdes périmés",
       [](Database& catalogue, Database& release) {
         // The number 12 matches the one put in the unreadable list. If the list were read by
         // position and not by column name, this remedy would be deleted.
         InsertRow(catalogue, t::kRemedes, {{f::kIndexRemede, 12}});
         release.Execute("DROP TABLE RemedesSupprimer");
         release.Execute("CREATE TABLE RemedesSupprimer (Numero INT)");
         release.Execute("INSERT INTO RemedesSupprimer VALUES (12)");
       },
       {{"SELECT [Index Remede] FROM Remedes", "12\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshInstallation test;
    c.prepare(test.Catalogue(), test.Release());
    ASSERT_TRUE(test.Run());
    for (const auto& [query, rows] : c.dumps) EXPECT_EQ(test.Dump(query), rows) << query;
    EXPECT_TRUE(test.Seen({"message", "beep"}).empty());
    EXPECT_EQ(test.LastUpdate(), "34\n");
    // Its caption, the emptied counter and a repaint, then the next caption
    // (the closing steps' empty one after the last section).
    const auto section = std::find(kSectionCaptions.begin(), kSectionCaptions.end(), c.section);
    // Stops on a caption misspelt in the case table, before the iterator is dereferenced.
    ASSERT_NE(section, kSectionCaptions.end());
    // The end is tested first, because the last section has no following caption to read.
    const std::string next = section + 1 == kSectionCaptions.end() ? "" : *(section + 1);
    const std::vector<std::string> seen = test.ui_.Transcript();
    const auto start = std::find(seen.begin(), seen.end(), std::string("label Status1 = ") + c.section);
    // The four lines copied below must exist. If the caption was never shown, the distance is 0
    // and the test stops here instead of reading past the end.
    ASSERT_GE(std::distance(start, seen.end()), 4);
    // Four adjacent lines show that nothing came between. For the photos: the caption, the emptied
    // counter, "repaint Status1", then "label Status1 = Rangement des remèdes". A counter or
    // message would push that last line back.
    EXPECT_EQ(std::vector<std::string>(start, start + 4),
              (std::vector<std::string>{
                  std::string("label Status1 = ") + c.section, "label Status2 = ",
                  section == kSectionCaptions.begin() ? "repaint Status2" : "repaint Status1",
                  "label Status1 = " + next}));
  }
}

// The nutrition profiles end unguarded once they wrote a profile; the
// withdrawal starts step-tolerant all the same, so a deletion the catalogue
// refuses is passed and the next listed remedy still goes.
TEST_F(DataUpdateTest, TheWithdrawalStartsStepTolerantAfterProfilesThatEndedUnguarded) {
  InsertRows(Catalogue(), t::kRemedes, {f::kIndexRemede, f::kNomRemede},
             {{12, "Retenu"}, {13, "Retiré"}});
  // The trigger refuses the deletion of remedy 12 alone. It is stored in the catalogue file, so it
  // still applies when the run opens the database again.
  Catalogue().Execute(
      "CREATE TRIGGER Retenu BEFORE DELETE ON Remedes WHEN old.\"Index Remede\" = 12 "
      "BEGIN SELECT RAISE(ABORT, 'retenu'); END");
  // A profile has to be written for the section before to end unguarded, which is the state this
  // test needs.
  InsertRow(Release(), t::kProfilNutri, {{f::kIndex, 1}, {f::kNomProfil, "Sportif"}});
  // The refused remedy has the lower number, and 13 has to go in spite of that refusal.
  InsertRows(Release(), t::kRemedesSupprimer, {f::kIndexRemede}, {{12}, {13}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT [Index], NomProfil FROM ProfilNutri"), "1 | 'Sportif'\n");
  EXPECT_EQ(Dump("SELECT [Index Remede], [Nom Remede] FROM Remedes"), "12 | 'Retenu'\n");
  const TableCounts* withdrawn = CountsOf(account_, "Suppression de remèdes périmés", t::kRemedes);
  ASSERT_NE(withdrawn, nullptr);
  // The two listed remedies are both accounted for: one refused and one deleted.
  EXPECT_EQ(withdrawn->read, 2);
  EXPECT_EQ(withdrawn->refused, 1);
  EXPECT_EQ(withdrawn->deleted, 1);
  // A refusal passed over in step-tolerant mode is counted but not recorded as the failure of the
  // run.
  EXPECT_FALSE(account_.Failure());
  EXPECT_EQ(LastUpdate(), "34\n");
}

// Each section starts in the mode it declares, whatever the one before left:
// the nutrition profiles after a section that ended unguarded. Their existence
// test is the step that shows it; the first profile is then handled as in a
// whole run (its lookup and key step-tolerant, its Update unguarded).
TEST(SectionStartingMode, TheProfilesStartStepTolerantAfterAnUnguardedSection) {
  const Section& profiles = kClosingSections[3];
  // The section is picked by position, so this stops the test if the order of the closing sections
  // changes.
  ASSERT_EQ(std::string(profiles.caption), "Profils de Nutrithérapie");
  struct Case {
    const char* name;
    bool release_has_profiles;
    // Null only where the release has no profiles; the loop that pastes it into SQL is not entered
    // then.
    const char* first_key;  // pasted into SQL
    const char* profiles_after;
  };
  // Catalogue profile 2 is there from the start and stays in each case. With key 2.5 the first
  // profile is dropped and 3 is still added. With key 4 both arrive, and the dump lists 3 before 4
  // because it sorts by index.
  const Case cases[] = {
      // The existence test fails step-tolerant: the section is left out.
      {"a release without ProfilNutri", false, nullptr, "2 | 'Catalogue'\n"},
      // The first profile's key fails step-tolerant: that profile alone is dropped.
      {"a first profile whose key cannot be set", true, "2.5", "2 | 'Catalogue'\n3 | 'Second'\n"},
      {"a first profile that is sound", true, "4",
       "2 | 'Catalogue'\n3 | 'Second'\n4 | 'Premier'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshInstallation test;
    InsertRow(test.Catalogue(), t::kProfilNutri, {{f::kIndex, 2}, {f::kNomProfil, "Catalogue"}});
    if (c.release_has_profiles) {
      // Premier is inserted ahead of Second, so the profile with the doubtful key comes first and
      // the sound one shows whether the section went on.
      for (const auto& [key, name] : {std::pair{c.first_key, "Premier"}, {"3", "Second"}}) {
        test.Release().Execute(std::string("INSERT INTO ProfilNutri ([Index], NomProfil) VALUES (") +
                               key + ", '" + name + "')");
      }
    } else {
      test.Release().Execute("DROP TABLE ProfilNutri");
    }
    // Starts at a value the check below rejects, so only the result of the section can satisfy it.
    SectionEnd end = SectionEnd::kFailed;
    // Unguarded is the mode handed over from the section before. If it stayed in force, the
    // missing table would end the section with an engine error, which this assertion would catch.
    ASSERT_NO_THROW(end = test.RunSectionAlone(profiles, ErrorMode::kUnguarded));
    EXPECT_EQ(end, SectionEnd::kNext);
    EXPECT_EQ(test.Dump("SELECT [Index], NomProfil FROM ProfilNutri ORDER BY 1"), c.profiles_after);
    EXPECT_FALSE(test.account_.Failure());
  }
}

}  // namespace
}  // namespace kalimo::testing
