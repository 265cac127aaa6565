/*
 * Builds the French text lines of a run's account, which the caller then prints. AccountLines sets
 * the order: a heading, the changes by name, the table of counts, the refused rows, then the
 * failure. The Add functions append to one shared vector of lines, and an account part with
 * nothing to tell adds none. CountedSections returns pointers into the account, so the account has
 * to stay alive and unchanged while they are used. Widths are counted in characters through Width,
 * so that accented captions keep their columns aligned.
 */
#include "app/AccountText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "catalogue/CatalogueTables.h"
#include "host/Utf8.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

// Characters, not bytes: the headings hold accented letters.
std::size_t Width(std::string_view text) { return CharacterCount(text); }

std::string PaddedLeft(const std::string& text, std::size_t width) {
  // The width is compared before it is subtracted: both are unsigned, so a text longer than the
  // column would otherwise wrap to a huge padding. Such a text comes back whole, never cut.
  const std::size_t used = Width(text);
  return used >= width ? text : std::string(width - used, ' ') + text;
}

std::string PaddedRight(const std::string& text, std::size_t width) {
  const std::size_t used = Width(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::string ErrorText(int number, const std::string& description) {
  return "Erreur No " + FormatNumber(number) + "   " + description;
}

// "table Labos, clé 'x', champ Nom Labo": the parts that are known.
std::string Place(const std::string& table, const std::string& key, const std::string& field) {
  std::string place = "table " + table;
  // Key and field are tested apart, so either can stand alone after the table: table Labos with
  // the key x and no field gives "table Labos, clé « x »".
  if (!key.empty()) place += ", clé « " + key + " »";
  if (!field.empty()) place += ", champ " + field;
  return place;
}

void AddTable(const RunAccount& account, std::vector<std::string>& lines) {
  // The column starts at the width of its own heading, so short captions cannot make it narrower
  // than "Table". The widest caption is sought over all tables, those left out for want of counts
  // included.
  std::size_t name_width = Width("Table");
  for (const TableCounts& counts : account.Tables()) {
    name_width = std::max(name_width, Width(TableCaption(counts.table)));
  }
  std::string heading = "    " + PaddedRight("Table", name_width);
  for (const char* column : kCountColumns) heading += "  " + std::string(column);
  lines.push_back(heading);
  for (const SectionTables& section : CountedSections(account)) {
    lines.push_back("  " + section.section);
    for (const TableCounts* counts : section.tables) {
      std::string line = "    " + PaddedRight(TableCaption(counts->table), name_width);
      const std::array<std::int64_t, 7> values = CountValues(*counts);
      // Each number is set right under its heading, which fixes the column's width: under "lues",
      // four characters wide, 12 gets two spaces of padding. A number wider than its heading is
      // printed whole and pushes the rest of its line to the right.
      for (std::size_t i = 0; i < values.size(); ++i) {
        line += "  " + PaddedLeft(std::to_string(values[i]), Width(kCountColumns[i]));
      }
      lines.push_back(line);
    }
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
  // The rest is the kept rows beyond the limit plus those the account only counted. With 25 rows
  // kept, 10 shown and 3 not detailed, the line says 15 + 3 = 18.
  const std::int64_t others =
      static_cast<std::int64_t>(refusals.size() - shown) + account.RefusalsNotDetailed();
  if (others > 0) lines.push_back("    ... et " + std::to_string(others) + " autres refus");
}

void AddFailure(const RunAccount& account, std::vector<std::string>& lines) {
  const std::vector<std::string> failure = FailureLines(account);
  for (std::size_t i = 0; i < failure.size(); ++i) {
    // The first line sits at the level of the section names, and the value and the error are set
    // two spaces deeper.
    lines.push_back((i == 0 ? "  " : "    ") + failure[i]);
  }
}

// The words of a list's count: singular, then plural.
struct CountWords {
  const char* one;
  const char* many;
};

CountWords WordsOf(NamedChange change) {
  // A value added to NamedChange needs its own case here, else its count is printed without words.
  switch (change) {
    case NamedChange::kRemedyAdded:
      return {"nouveau remède", "nouveaux remèdes"};
    case NamedChange::kRemedyWithdrawn:
      return {"remède retiré", "remèdes retirés"};
    case NamedChange::kRemedyRenamedOrMoved:
      return {"remède renommé ou changé de groupe", "remèdes renommés ou changés de groupe"};
    case NamedChange::kSymptomAdded:
      return {"nouveau symptôme", "nouveaux symptômes"};
  }
  return {"", ""};  // not reached: the switch names every value
}

// The first `shown` names of a list, then "… et N autres" for the others.
std::vector<std::string> NamesOf(const NamedRows& rows, std::size_t shown) {
  // The names are copied because commas are added to them below. The smaller of the two sizes
  // keeps the end iterator inside the list.
  std::vector<std::string> names(rows.names.begin(),
                                 rows.names.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(shown, rows.names.size())));
  // The comma is joined to its name, so wrapping can never put it at the start of a line.
  for (std::string& name : names) name += ",";
  // Counted from the list's total, which may be more than the names it keeps: a total of 15 with
  // 12 names shown gives "… et 3 autres". The last name then keeps its comma; when nothing
  // follows, the comma is taken off.
  const std::int64_t others = rows.Total() - static_cast<std::int64_t>(names.size());
  if (others > 0) {
    names.push_back("… et " + std::to_string(others) + (others == 1 ? " autre" : " autres"));
  } else if (!names.empty()) {
    names.back().pop_back();
  }
  return names;
}

// `first` then the words, a new line (after `indent`) when one would pass `width`.
std::vector<std::string> Wrapped(std::string first, const std::vector<std::string>& words,
                                 std::size_t width, const std::string& indent) {
  std::vector<std::string> lines = {std::move(first)};
  for (const std::string& word : words) {
    // A line that is empty or holds just the indent takes the next word whatever its length, so a
    // very long name overflows its line and leaves no blank one before it.
    const bool starts_line = lines.back().empty() || lines.back() == indent;
    // The 1 is the joining space. At width 20, "2 remèdes retirés :" has 19 characters, and
    // "Arnica," would make 19 + 1 + 7 = 27, so it goes to a new line. A name of several words is
    // one entry here and is not split.
    if (!starts_line && Width(lines.back()) + 1 + Width(word) > width) lines.push_back(indent);
    lines.back() += (lines.back().empty() || lines.back() == indent ? "" : " ") + word;
  }
  return lines;
}

}  // namespace

std::array<std::int64_t, 7> CountValues(const TableCounts& counts) {
  // Values are matched to kCountColumns by position alone, so a change of order here has to be
  // made there too.
  return {counts.read,    counts.added,       counts.changed, counts.unchanged,
          counts.refused, counts.passed_over, counts.deleted};
}

std::vector<SectionTables> CountedSections(const RunAccount& account) {
  std::vector<SectionTables> sections;
  for (const TableCounts& counts : account.Tables()) {
    // A table equal to a blank one with the same section and name has counted nothing.
    if (counts == TableCounts{.section = counts.section, .table = counts.table}) continue;
    // Just the last section is compared, so the tables of a section must follow one another in the
    // account; a section that came back later would get a second entry. Opening it here, after the
    // test above, keeps out sections without counts.
    if (sections.empty() || sections.back().section != counts.section) {
      sections.push_back({.section = counts.section, .tables = {}});
    }
    sections.back().tables.push_back(&counts);
  }
  return sections;
}

std::string NamedChangeCount(NamedChange change, std::int64_t rows) {
  const CountWords words = WordsOf(change);
  return std::to_string(rows) + " " + (rows == 1 ? words.one : words.many);
}

std::vector<std::string> ChangeLines(const RunAccount& account, std::size_t width,
                                     const std::string& indent, std::size_t shown) {
  std::vector<std::string> lines;
  for (const NamedChange change : kNamedChanges) {
    const NamedRows& rows = account.Named(change);
    if (rows.Total() == 0) continue;
    const std::vector<std::string> sentence =
        Wrapped(NamedChangeCount(change, rows.Total()) + " :", NamesOf(rows, shown), width, indent);
    lines.insert(lines.end(), sentence.begin(), sentence.end());
  }
  return lines;
}

std::string TableCaption(const std::string& table) {
  // The array's size has to match its rows: a spare row would hold null pointers, which the
  // comparison below cannot take.
  static constexpr std::array<std::array<const char*, 2>, 16> kCaptions = {{
      {tables::kLabos, "Laboratoires"},
      {tables::kRoot, "Racines"},
      {tables::kRemedes, "Remèdes"},
      {tables::kGroupeDeRemedes, "Groupes de remèdes"},
      {tables::kSymptomes, "Symptômes"},
      {tables::kSousGroupeDeSymptomes, "Sous-groupes de symptômes"},
      {tables::kGroupeDeSymptomes, "Groupes de symptômes"},
      {tables::kLiensRemedeSymptome, "Liens remède – symptôme"},
      {tables::kLocalisations, "Terrains"},
      {tables::kGroupeLocalisations, "Groupes de terrains"},
      {tables::kLiensSympLoc, "Liens symptôme – terrain"},
      {tables::kLiensRemLoc, "Liens terrain – remède"},
      {tables::kPointsAcu, "Points d'acupuncture"},
      {tables::kPhotos, "Photos"},
      {tables::kSysteme, "Système"},
      {tables::kProfilNutri, "Profils de nutrithérapie"},
  }};
  for (const auto& [name, caption] : kCaptions) {
    if (table == name) return caption;
  }
  return table;
}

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
  // The test is on the field, not on the value, so an empty value being written still shows, as
  // empty quotes.
  if (!failure.field.empty()) lines.push_back("valeur : « " + failure.value + " »");
  lines.push_back(ErrorText(failure.number, failure.description));
  return lines;
}

std::vector<std::string> AccountLines(const RunAccount& account, bool dry_run,
                                      std::size_t refusals_shown) {
  if (account.Empty()) return {};
  std::vector<std::string> lines = {dry_run ? "Compte rendu (sur la copie) :" : "Compte rendu :"};
  // ChangeLines wraps and indents first, and two more spaces are added here. Lines wrapped at 96
  // characters can thus reach 98, and names on later lines start after six spaces.
  for (const std::string& line : ChangeLines(account, kNamesLineWidth, "    ")) {
    lines.push_back("  " + line);
  }
  if (!account.Tables().empty()) AddTable(account, lines);
  AddRefusals(account, refusals_shown, lines);
  AddFailure(account, lines);
  return lines;
}

}  // namespace kalimo
