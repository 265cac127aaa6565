// The texts shown to the person that more than one stage writes: numbers, the
// row counter, the message of a database that cannot be opened.
#pragma once

#include <cstdint>
#include <string>

namespace kalimo {

// A number in decimal with one blank where a plus sign would stand: " 3", "-3".
std::string FormatNumber(std::int64_t number);

// The row counter of LabelStatus2: row 3 of 57 reads " 3 sur  57".
std::string RowCounterText(std::int32_t row_number, std::int32_t row_total);

// The two numbers of a row counter, as the data update gives them (Ui::ShowRowCounter).
struct RowCounter {
  std::int64_t row = 0;
  std::int64_t total = 0;
};

// True when counter `next` no longer counts the step of `previous`: another
// total, or a row that is not further on. Front-ends that show the counter
// less often than it changes show the last value of a step before this one.
bool CounterStartsNewStep(const RowCounter& previous, const RowCounter& next);

// The message of a database that could not be opened: its name after
// "Impossible d'ouvrir la base de données ", then on a line of its own
// "Erreur No " with the number, three blanks and the description.
// Any thread may call it (the input checks' second thread does): it only makes a text.
std::string OpenFailureText(const std::string& database_name, int number,
                            const std::string& description);

}  // namespace kalimo
