/*
 * Scans the catalogue's folder for files named as its copies and builds a BackupCopy from each,
 * first from the file's own facts, then from its record. Which one is the original is settled only
 * after the scan, because several files can claim it; sorting comes last. The remaining functions
 * choose from that list or put one of its entries into words.
 */
#include "safeguard/BackupCopies.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "safeguard/CopyNames.h"
#include "safeguard/CopyRecord.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

BackupCopy FoundCopy(const std::string& path, const std::string& name,
                     const std::string& catalogue_name, const std::string& source) {
  BackupCopy copy;
  copy.path = path;
  struct stat facts {};
  // lstat describes the entry itself, not a link's target; if it fails, time and size stay 0 and
  // the copy is still listed.
  if (lstat(path.c_str(), &facts) == 0) {
    copy.made = facts.st_mtime;
    copy.size = static_cast<std::uintmax_t>(facts.st_size);
  }
  try {
    // When this throws UnreadableRecord, no assignment below has run, so the file's own time stays
    // in `made`.
    const CopyRecord record = LoadCopyRecord(path);
    copy.made = record.made;
    copy.last_update = record.release;
    copy.original = record.original;
    if (record.source != source) copy.made_elsewhere = record.source;
  } catch (const UnreadableRecord& problem) {
    copy.record_problem = problem.what();
    copy.original = IsOriginalName(name, catalogue_name);
  }
  return copy;
}

// Only the earliest of the copies that say they are the original keeps the name.
void KeepOneOriginal(std::vector<BackupCopy>& copies) {
  BackupCopy* earliest = nullptr;
  for (BackupCopy& copy : copies) {
    // The strict comparison leaves the title with the first one met when two claimants have equal
    // times.
    if (copy.original && (earliest == nullptr || copy.made < earliest->made)) earliest = &copy;
  }
  // Without a claimant `earliest` is null, which matches no element, so no copy is marked.
  for (BackupCopy& copy : copies) copy.original = &copy == earliest;
}

}  // namespace

std::vector<BackupCopy> ListBackupCopies(const std::string& catalogue_path) {
  std::vector<BackupCopy> copies;
  const fs::path catalogue(catalogue_path);
  const std::string name = catalogue.filename().string();
  const fs::path folder = catalogue.has_parent_path() ? catalogue.parent_path() : fs::path(".");
  const std::string source = SourcePath(catalogue_path);
  std::error_code error;
  // A folder that cannot be opened gives an empty list; an error midway keeps the copies found so
  // far.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    if (IsCopyName(file, name)) copies.push_back(FoundCopy((folder / file).string(), file, name, source));
  }
  KeepOneOriginal(copies);
  std::ranges::sort(copies, [](const BackupCopy& a, const BackupCopy& b) {
    // Times are whole seconds, so the path breaks ties: of two copies dated in the same second,
    // the name ending in -250 comes before -120.
    return a.made != b.made ? a.made > b.made : a.path > b.path;
  });
  return copies;
}

std::size_t DefaultCopyChoice(const std::vector<BackupCopy>& copies) {
  const auto original = std::ranges::find_if(copies, &BackupCopy::original);
  // Index 0 is the newest only because ListBackupCopies sorts that way.
  return original == copies.end() ? 0 : static_cast<std::size_t>(original - copies.begin());
}

std::string CopyReleaseText(const BackupCopy& copy, int release) {
  // Tested first because an unreadable record also leaves `last_update` empty, which would
  // otherwise read as a catalogue before the release.
  if (copy.record_problem) return "mise à jour inconnue";
  if (copy.last_update) return "mise à jour N° " + std::to_string(*copy.last_update);
  return "avant la mise à jour N° " + std::to_string(release);
}

std::string CopyNote(const BackupCopy& copy) {
  if (copy.record_problem) return "fiche illisible : " + *copy.record_problem;
  if (copy.made_elsewhere) return "faite quand la base était à " + *copy.made_elsewhere;
  return "";
}

}  // namespace kalimo
