/*
 * Checks before an update that the catalogue's disk has room for it, judging the need from the
 * size of the release file. A size, path or free space that cannot be read gives no refusal.
 */
#include "safeguard/UpdateRoom.h"

#include <filesystem>

#include "safeguard/DiskRoom.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// 4 shifted left by 20 bits is 4,194,304 bytes, so a release of 10 MiB asks for 14 MiB.
constexpr std::uintmax_t kRoomMargin = std::uintmax_t{4} << 20;

}  // namespace

std::uintmax_t UpdateRoomNeeded(std::uintmax_t release_bytes) { return release_bytes + kRoomMargin; }

std::optional<std::string> UpdateRoomRefusal(const std::string& catalogue_path,
                                             const std::string& release_path) {
  std::error_code error;
  const std::uintmax_t release = fs::file_size(release_path, error);
  if (error) return std::nullopt;
  // The canonical path is absolute as well as free of links, so even a bare file name has a parent
  // folder to measure.
  const fs::path target = fs::canonical(catalogue_path, error);
  if (error) return std::nullopt;
  const std::string folder = target.parent_path().string();
  const std::optional<std::uintmax_t> available = AvailableBytes(folder);
  const std::uintmax_t needed = UpdateRoomNeeded(release);
  if (!available || *available >= needed) return std::nullopt;
  return "Il n'y a pas assez de place pour la mise à jour dans le dossier " + folder +
         " de la base de données : il faut " + KilobytesText(needed) + ", il reste " +
         KilobytesText(*available) + ".\nLibérez de la place sur ce disque, puis relancez la mise à "
         "jour. La base de données n'a pas été modifiée.";
}

}  // namespace kalimo
