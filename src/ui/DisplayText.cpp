#include "ui/DisplayText.h"

#include <charconv>

namespace kalimo {

std::string FormatNumber(std::int64_t number) {
  std::string digits = std::to_string(number);
  return number < 0 ? digits : " " + digits;
}

std::string RowCounterText(std::int32_t row_number, std::int32_t row_total) {
  return FormatNumber(row_number) + " sur " + FormatNumber(row_total);
}

namespace {

// A whole number after any blanks, as the counter writes it; the rest of the text is ignored.
std::optional<std::int64_t> LeadingNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::int64_t number = 0;
  const char* begin = text.data() + first;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
  if (error != std::errc() || end == begin) return std::nullopt;
  return number;
}

}  // namespace

std::optional<RowCounter> ParseRowCounter(std::string_view text) {
  constexpr std::string_view kJoin = " sur ";
  const std::size_t join = text.find(kJoin);
  if (join == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> row = LeadingNumber(text.substr(0, join));
  const std::optional<std::int64_t> total = LeadingNumber(text.substr(join + kJoin.size()));
  if (!row || !total) return std::nullopt;
  return RowCounter{*row, *total};
}

bool CounterStartsNewStep(const RowCounter& previous, const RowCounter& next) {
  return previous.total != next.total || next.row <= previous.row;
}

bool CounterStartsNewStep(std::string_view previous, std::string_view next) {
  const std::optional<RowCounter> a = ParseRowCounter(previous);
  const std::optional<RowCounter> b = ParseRowCounter(next);
  return a && b && CounterStartsNewStep(*a, *b);
}

std::string OpenFailureText(const std::string& database_name, int number,
                            const std::string& description) {
  return "Impossible d'ouvrir la base de données " + database_name + "\nErreur No " +
         FormatNumber(number) + "   " + description;
}

}  // namespace kalimo
