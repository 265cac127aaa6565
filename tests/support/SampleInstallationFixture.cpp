/*
 * Gives each test its own copy of a generated installation. The generator fills a shared folder
 * and a tab-separated report is written beside the installation, from which the paths and row
 * counts can be read back without generating again. Parsed templates are cached by scale and
 * password for the life of the process. A copy then gets its paths moved to the new root and its
 * Kalimo.ini rewritten to match.
 */
#include "SampleInstallationFixture.h"

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "FileFacts.h"
#include "SharedFolder.h"

namespace kalimo::testing {
namespace {

namespace fs = std::filesystem;

// The generator's installation for one set of options, written once for all
// the processes of this test program: generating costs far more than copying.
struct Template {
  fs::path root;            // where it lies
  // May differ from `root`, because the files are written under the `making` folder and read from
  // the folder that SharedFolder returns.
  std::string written_under;  // the root its Kalimo.ini names
  sample::SampleReport report;
};

using ReportPath = fs::path sample::SampleReport::*;
// Writing, reading and moving the paths all loop over this table; a path missing from it would
// come back empty.
constexpr std::pair<const char*, ReportPath> kReportPaths[] = {
    {"ini", &sample::SampleReport::ini_path},
    {"host", &sample::SampleReport::host_directory},
    {"exe", &sample::SampleReport::exe_path},
    {"catalogue", &sample::SampleReport::catalogue_path},
    {"tool", &sample::SampleReport::tool_directory},
    {"release", &sample::SampleReport::release_path},
};

// The report beside the installation, one fact a line.
void WriteReport(const fs::path& file, const fs::path& root, const sample::SampleReport& report) {
  std::ofstream out(file);
  out << "root\t" << root.string() << "\n";
  for (const auto& [name, member] : kReportPaths) {
    // Stored relative to the root, so that the folder can lie elsewhere when read:
    // /a/installation/host under /a/installation is kept as host.
    out << "path\t" << name << "\t" << (report.*member).lexically_relative(root).string() << "\n";
  }
  for (const auto& [database, rows] :
       {std::pair{"catalogue", &report.catalogue_rows}, std::pair{"release", &report.release_rows}}) {
    for (const sample::TableRowCount& count : *rows) {
      out << "rows\t" << database << "\t" << count.table << "\t" << count.rows << "\n";
    }
  }
  // A stream that failed once stays failed, so this one check covers the writes above.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

Template ReadTemplate(const fs::path& folder) {
  Template read{folder / "installation", "", {}};
  std::istringstream lines(ReadBytes((folder / "report.txt").string()));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) parts.push_back(part);
    if (parts.size() == 2 && parts[0] == "root") read.written_under = parts[1];
    for (const auto& [name, member] : kReportPaths) {
      if (parts.size() == 3 && parts[0] == "path" && parts[1] == name) {
        // The relative path is joined to where the installation lies now, not to where it was
        // written.
        read.report.*member = read.root / parts[2];
      }
    }
    if (parts.size() == 4 && parts[0] == "rows") {
      auto& rows = parts[1] == "catalogue" ? read.report.catalogue_rows : read.report.release_rows;
      rows.push_back({parts[2], std::stoll(parts[3])});
    }
  }
  // A missing report reads as empty text and so ends here too.
  if (read.written_under.empty()) throw std::runtime_error("no root in " + folder.string());
  return read;
}

const Template& TemplateFor(const SampleInstallationOptions& options) {
  static std::mutex mutex;
  static std::map<std::pair<int, std::string>, Template> templates;
  // Held while generating, so two threads asking for the same options do not both do the work.
  const std::lock_guard lock(mutex);
  const auto key = std::pair{options.scale, options.password};
  if (const auto found = templates.find(key); found != templates.end()) return found->second;
  // The hash keeps the password's own characters out of the folder name.
  const std::string name = "sample-" + std::to_string(options.scale) + "-" +
                           std::to_string(std::hash<std::string>{}(options.password));
  const fs::path folder = SharedFolder(name, [&](const fs::path& making) {
    const fs::path root = making / "installation";
    const sample::SampleReport report = sample::WriteSampleInstallation(
        root, sample::SampleOptions{options.scale, options.password});
    WriteReport(making / "report.txt", fs::absolute(root).lexically_normal(), report);
  });
  // References into a std::map stay valid as it grows, so the result can be used after the lock is
  // released.
  return templates.emplace(key, ReadTemplate(folder)).first->second;
}

// The template's files copied under `root`, Kalimo.ini naming the copies.
sample::SampleReport CopyOf(const Template& from, const fs::path& root) {
  fs::copy(from.root, root, fs::copy_options::recursive);
  sample::SampleReport report = from.report;
  for (const auto& [name, member] : kReportPaths) {
    report.*member = root / (report.*member).lexically_relative(from.root);
  }
  const std::string new_root = fs::absolute(root).lexically_normal().string();
  std::string ini = ReadBytes(report.ini_path.string());
  // The search resumes after the inserted text; otherwise a new root that contains the old one
  // would be replaced again without end.
  for (std::size_t at = ini.find(from.written_under); at != std::string::npos;
       at = ini.find(from.written_under, at + new_root.size())) {
    ini.replace(at, from.written_under.size(), new_root);
  }
  // Stops a copy whose settings would still lead to the template, which other tests share.
  if (ini.find(report.catalogue_path.string()) == std::string::npos) {
    throw std::logic_error("Kalimo.ini of the copy does not name its catalogue: " + ini);
  }
  WriteTextFile(report.ini_path, ini);
  return report;
}

}  // namespace

// `dir_` is declared before `report_`, so the folder exists when the copy is made.
SampleInstallation::SampleInstallation(const SampleInstallationOptions& options)
    : report_(CopyOf(TemplateFor(options), dir_.path())) {}

}  // namespace kalimo::testing
