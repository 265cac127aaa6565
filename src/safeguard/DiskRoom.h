// The room left on the disk that holds a folder, from statvfs(2): the bytes
// an ordinary user may still write there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalimo {

// Nothing when the folder's file system cannot be asked.
std::optional<std::uintmax_t> AvailableBytes(const std::string& folder);

// A room's size as the messages tell it, rounded up: "12 Ko".
std::string KilobytesText(std::uintmax_t bytes);

// "Il n'y a pas assez de place sur le disque : il faut 12 Ko, il reste 4 Ko."
std::string NoRoomText(std::uintmax_t needed, std::uintmax_t available);

}  // namespace kalimo
