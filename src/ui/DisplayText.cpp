/*
 * Builds display texts from their arguments alone, with FormatNumber giving each number its
 * leading blank or minus sign.
 */
#include "ui/DisplayText.h"

namespace kalimo {

std::string FormatNumber(std::int64_t number) {
  std::string digits = std::to_string(number);
  // to_string already writes the minus sign; zero takes the blank, as " 0".
  return number < 0 ? digits : " " + digits;
}

std::string RowCounterText(std::int32_t row_number, std::int32_t row_total) {
  return FormatNumber(row_number) + " sur " + FormatNumber(row_total);
}

bool CounterStartsNewStep(const RowCounter& previous, const RowCounter& next) {
  // With the total unchanged, row 5 after row 5 starts a new step, row 6 does not.
  return previous.total != next.total || next.row <= previous.row;
}

std::string OpenFailureText(const std::string& database_name, int number,
                            const std::string& description) {
  return "Impossible d'ouvrir la base de données " + database_name + "\nErreur No " +
         FormatNumber(number) + "   " + description;
}

}  // namespace kalimo
