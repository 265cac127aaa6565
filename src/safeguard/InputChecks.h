// The checks of both databases made before the schema upgrade writes
// anything, so that a run that would fail on its inputs fails untouched.
//
// Where a later step would fail on the same fault, the check shows that
// step's own messages, in the same order (beep included); the faults no later
// step would catch get a message of their own naming the file.
//
// Threads: CheckInputs reads the release on a second thread while the
// catalogue is checked (ExamineRelease in InputChecks.cpp). That thread calls
// only what says so in its header: Engine::OpenDatabase and its own Database,
// CheckReleaseShape and ShapeFaultText, ReleaseReads, VisibleFileExists,
// OpenFailureText. It shows nothing (the front-end's toolkit takes calls from
// the first thread only) and never reads Kalimo.ini (host/IniFile's cache is
// unguarded).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalimo {

class Ui;

struct InputFiles {
  std::string catalogue_path;  // as Kalimo.ini names it
  std::string release_path;    // KalimoUD.mdb beside the tool
  std::string ini_path{};      // the Kalimo.ini that named the catalogue, for the messages
  // What the message of a missing release says after its sentence (where it
  // was sought, what to do); empty: the sentence alone.
  std::string release_advice{};
};

// What the run does with the catalogue.
enum class InputUse {
  kUpdate,  // writes it: it must be writable, with its folder
  kTrial,   // only reads it (the dry run works on a copy)
};

enum class InputVerdict {
  kSound,
  kSchemaUpgradeWouldFail,  // the schema upgrade's message was shown
  kDataUpdateWouldFail,     // the data update's message was shown
  kRefused,                 // a fault no stage would catch; its message was shown
};

// What the checks found, and the text of the message a refusal showed (the
// report keeps it); empty when sound.
struct InputCheck {
  InputVerdict verdict = InputVerdict::kSound;
  std::string refusal;
};

// The catalogue exists, opens with the password, is not the release database
// (same file by any path), can be written now (for an update: the file and
// the folder of the file a symbolic link leads to, where the engine makes
// its journal, and a journal name the file system holds) and passes the
// quick check; the release database exists,
// opens with the password (as a file from outside), holds the tables the data
// update cannot do without, and its shape is sound (ReleaseShape.h). Opens
// both read-only or without writing: neither file changes.
InputCheck CheckInputs(Ui& ui, const InputFiles& files, const std::string& database_password,
                       InputUse use = InputUse::kUpdate);

// Which file a message is about: its advice differs.
enum class FileOrigin { kRelease, kCatalogue };

// What keeps a database file from being opened read-only, when its own state
// does: a file in WAL mode, or a hot journal beside it; nothing otherwise.
std::optional<std::string> ReadOnlyObstacle(const std::string& path,
                                            FileOrigin origin = FileOrigin::kRelease);

// The quick check's findings in a few lines: how many, and the first one
// cut short.
std::string QuickCheckSummary(const std::vector<std::string>& findings);

}  // namespace kalimo
