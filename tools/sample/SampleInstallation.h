// Writes a sample host installation and release database into a folder:
//
//   DIR/config/Kalimoware/Kalimo.ini   [Files] "Kalimo Directory" and "DataBase"
//   DIR/host/Kalimo.exe                a PE file of version 3.12.0.0
//   DIR/host/Kalimo.mdb                the catalogue of release 33
//   DIR/tool/KalimoUD.mdb              the release database of release 34
//
// The paths in Kalimo.ini are absolute. The update program itself is not
// copied: whoever runs it puts it beside KalimoUD.mdb.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::sample {

struct SampleOptions {
  // Multiplies the bulk row counts; 0 writes the hand-written rows only.
  int scale = 1;
  // Protects both databases when not empty.
  std::string password = "";
};

struct TableRowCount {
  std::string table;
  std::int64_t rows = 0;
};

struct SampleReport {
  std::filesystem::path ini_path;
  std::filesystem::path host_directory;
  std::filesystem::path exe_path;
  std::filesystem::path catalogue_path;
  std::filesystem::path tool_directory;
  std::filesystem::path release_path;
  std::vector<TableRowCount> catalogue_rows;
  std::vector<TableRowCount> release_rows;
};

// Writes the installation under `directory` (made if missing). Fails with an
// EngineError (3204) when one of the databases already exists.
SampleReport WriteSampleInstallation(const std::filesystem::path& directory,
                                     const SampleOptions& options);

// The version written into the sample Kalimo.exe.
inline constexpr std::uint16_t kSampleExeVersion[4] = {3, 12, 0, 0};

}  // namespace kalimo::sample
