/*
 * Asks statvfs for the free space and words sizes for messages in whole kilobytes.
 */
#include "safeguard/DiskRoom.h"

#include <sys/statvfs.h>

namespace kalimo {

std::optional<std::uintmax_t> AvailableBytes(const std::string& folder) {
  struct statvfs facts {};
  if (statvfs(folder.c_str(), &facts) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes, so their product is in bytes.
  return std::uintmax_t{facts.f_bavail} * std::uintmax_t{facts.f_frsize};
}

// Adding 1023 rounds up: 1 byte gives 1 Ko, 1025 bytes give 2 Ko.
std::string KilobytesText(std::uintmax_t bytes) { return std::to_string((bytes + 1023) / 1024) + " Ko"; }

std::string NoRoomText(std::uintmax_t needed, std::uintmax_t available) {
  return "Il n'y a pas assez de place sur le disque : il faut " + KilobytesText(needed) +
         ", il reste " + KilobytesText(available) + ".";
}

}  // namespace kalimo
