#include "app/AccountText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "ui/DisplayText.h"

namespace kalimo {
namespace {

constexpr std::array<const char*, 7> kColumns = {
    "lues", "ajoutées", "modifiées", "inchangées", "refusées", "ignorées", "supprimées"};

// Characters, not bytes: the headings hold accented letters.
std::size_t Width(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PaddedLeft(const std::string& text, std::size_t width) {
  const std::size_t used = Width(text);
  return used >= width ? text : std::string(width - used, ' ') + text;
}

std::string PaddedRight(const std::string& text, std::size_t width) {
  const std::size_t used = Width(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::array<std::int64_t, 7> CountsOf(const TableCounts& counts) {
  return {counts.read,    counts.added,       counts.changed, counts.unchanged,
          counts.refused, counts.passed_over, counts.deleted};
}

std::string ErrorText(int number, const std::string& description) {
  return "Erreur No " + FormatNumber(number) + "   " + description;
}

// "table Labos, clé 'x', champ Nom Labo": the parts that are known.
std::string Place(const std::string& table, const std::string& key, const std::string& field) {
  std::string place = "table " + table;
  if (!key.empty()) place += ", clé « " + key + " »";
  if (!field.empty()) place += ", champ " + field;
  return place;
}

void AddTable(const RunAccount& account, std::vector<std::string>& lines) {
  std::size_t name_width = Width("Table");
  for (const TableCounts& counts : account.Tables()) {
    name_width = std::max(name_width, Width(counts.table));
  }
  std::string heading = "    " + PaddedRight("Table", name_width);
  for (const char* column : kColumns) heading += "  " + std::string(column);
  lines.push_back(heading);
  const std::string* section = nullptr;
  for (const TableCounts& counts : account.Tables()) {
    if (counts == TableCounts{.section = counts.section, .table = counts.table}) continue;
    if (section == nullptr || counts.section != *section) {
      section = &counts.section;
      lines.push_back("  " + counts.section);
    }
    std::string line = "    " + PaddedRight(counts.table, name_width);
    const std::array<std::int64_t, 7> values = CountsOf(counts);
    for (std::size_t i = 0; i < values.size(); ++i) {
      line += "  " + PaddedLeft(std::to_string(values[i]), Width(kColumns[i]));
    }
    lines.push_back(line);
  }
}

void AddRefusals(const RunAccount& account, std::size_t refusals_shown,
                 std::vector<std::string>& lines) {
  const std::vector<RefusedRow>& refusals = account.Refusals();
  if (refusals.empty()) return;
  lines.push_back("  Refus :");
  const std::size_t shown = std::min(refusals.size(), refusals_shown);
  for (std::size_t i = 0; i < shown; ++i) {
    lines.push_back("    " + RefusalText(refusals[i]));
  }
  const std::int64_t others =
      static_cast<std::int64_t>(refusals.size() - shown) + account.RefusalsNotDetailed();
  if (others > 0) lines.push_back("    ... et " + std::to_string(others) + " autres refus");
}

void AddFailure(const RunAccount& account, std::vector<std::string>& lines) {
  const std::vector<std::string> failure = FailureLines(account);
  for (std::size_t i = 0; i < failure.size(); ++i) {
    lines.push_back((i == 0 ? "  " : "    ") + failure[i]);
  }
}

}  // namespace

std::string RefusalText(const RefusedRow& refusal) {
  return Place(refusal.table, refusal.key, refusal.field) + " : " +
         ErrorText(refusal.number, refusal.description);
}

std::vector<std::string> FailureLines(const RunAccount& account) {
  if (!account.Failure()) return {};
  const RunFailure& failure = *account.Failure();
  std::string place = failure.section.empty() ? std::string("avant les sections") : failure.section;
  if (!failure.table.empty()) place += ", " + Place(failure.table, failure.key, failure.field);
  std::vector<std::string> lines = {"Arrêt de la mise à jour : " + place};
  if (!failure.field.empty()) lines.push_back("valeur : « " + failure.value + " »");
  lines.push_back(ErrorText(failure.number, failure.description));
  return lines;
}

std::vector<std::string> AccountLines(const RunAccount& account, bool dry_run,
                                      std::size_t refusals_shown) {
  if (account.Empty()) return {};
  std::vector<std::string> lines = {dry_run ? "Compte rendu (sur la copie) :" : "Compte rendu :"};
  if (!account.Tables().empty()) AddTable(account, lines);
  AddRefusals(account, refusals_shown, lines);
  AddFailure(account, lines);
  return lines;
}

}  // namespace kalimo
