// The account of a run as the console prints it: what changed by name in
// plain French, a short table of the counts by section and table, the first
// refused rows, and the row that ended the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dataupdate/RunAccount.h"

namespace kalimo {

// The headings of a table's counts, in the order of CountValues.
inline constexpr std::array<const char*, 7> kCountColumns = {
    "lues", "ajoutées", "modifiées", "inchangées", "refusées", "ignorées", "supprimées"};
// A table's counts in the order of kCountColumns.
std::array<std::int64_t, 7> CountValues(const TableCounts& counts);

// The tables of one section that counted something, in the account's order.
struct SectionTables {
  std::string section;
  std::vector<const TableCounts*> tables;
};
// The account's walk that the console and the windows share: its sections in
// order, each with its tables that counted something; a section with none is
// left out.
std::vector<SectionTables> CountedSections(const RunAccount& account);

// Refused rows the console shows; the report (--report) holds all the kept ones.
inline constexpr std::size_t kRefusalsShown = 10;

// The lines of the account, nothing for an empty one; a table with nothing
// counted is left out. `dry_run`: the account of a trial on a copy. The
// refused rows beyond `refusals_shown` are only counted.
std::vector<std::string> AccountLines(const RunAccount& account, bool dry_run,
                                      std::size_t refusals_shown = kRefusalsShown);

// Characters of a line of names before the next name goes to a new line.
inline constexpr std::size_t kNamesLineWidth = 96;
// Names shown of each list; the report holds all the kept ones.
inline constexpr std::size_t kNamesShown = 12;

// What changed by name: for each list of named rows that holds one, a
// sentence ("13 nouveaux remèdes : Arnica, Bryonia … et 3 autres") naming
// the first `shown` rows, wrapped at `width` characters, the lines after the
// first starting with `indent`. Nothing when no list holds a row.
std::vector<std::string> ChangeLines(const RunAccount& account,
                                     std::size_t width = kNamesLineWidth,
                                     const std::string& indent = "    ",
                                     std::size_t shown = kNamesShown);

// How many rows a list holds, in words: "13 nouveaux remèdes", "1 remède retiré".
std::string NamedChangeCount(NamedChange change, std::int64_t rows);

// A catalogue table as the practitioner reads it ("Groupe de remedes":
// "Groupes de remèdes"); a table not known by the tool keeps its own name.
std::string TableCaption(const std::string& table);

// A refused row in one line: where (table, key, field) and the engine's error.
std::string RefusalText(const RefusedRow& refusal);

// Where the error that ended the run arose, the value being written, and the
// error; nothing when the run was not ended by an error.
std::vector<std::string> FailureLines(const RunAccount& account);

}  // namespace kalimo
