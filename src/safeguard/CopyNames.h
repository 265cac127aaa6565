// The names of a catalogue's copies, spelled once: the original
// "<catalogue>.avant-<release>", the others "<catalogue>.copie-<moment>", each
// with its record "<copy>.info", and the short temporary name a copy is
// written under before it takes its own.
#pragma once

#include <string>

namespace kalimo {

inline constexpr const char* kCopySuffix = ".avant-";
inline constexpr const char* kDatedCopySuffix = ".copie-";
inline constexpr const char* kRecordSuffix = ".info";
inline constexpr const char* kPartialSuffix = ".partiel";

// "<catalogue>.avant-<release>": the original's name.
std::string BackupPath(const std::string& catalogue_path, int release);

// "<copy>.info".
std::string RecordPath(const std::string& copy_path);

// True for a copy's own name (not its record's, a partial file's, nor a
// journal's SQLite keeps beside it) of the catalogue named `catalogue_name`
// in the same folder.
bool IsCopyName(const std::string& name, const std::string& catalogue_name);

// True for a record's name ("<copy name>.info") of a copy of that catalogue.
bool IsRecordName(const std::string& name, const std::string& catalogue_name);

// True for the original's own name, "<catalogue>.avant-<digits>".
bool IsOriginalName(const std::string& name, const std::string& catalogue_name);

// The short name a copy is written under in `folder`, then renamed: one per
// catalogue (the run lock keeps to one run), so that a run finds what a
// killed one left.
std::string TemporaryCopyPath(const std::string& folder, const std::string& catalogue_path);

}  // namespace kalimo
