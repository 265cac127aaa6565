// The room the update needs on the catalogue's disk beyond the catalogue and
// its copy: the rows it adds and the journal of its transactions. Measured on
// the sample installation with the copy off, the peak above the catalogue's
// size was 0.55 of the release's size (2.3 MB for a 4.2 MB release at scale
// 10, 23.7 MB for 42.7 MB at scale 100); the check asks for the release's
// whole size and 4 MiB, nearly twice the peak. The engine's temporary files
// are made there too (D84): with them the peak was 0.41 of the release at 1000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalimo {

std::uintmax_t UpdateRoomNeeded(std::uintmax_t release_bytes);

// The refusal's text when the folder of the catalogue (of the file a link
// leads to, where the engine writes) has less room than the update needs;
// nothing otherwise, or when the room cannot be known.
std::optional<std::string> UpdateRoomRefusal(const std::string& catalogue_path,
                                             const std::string& release_path);

}  // namespace kalimo
