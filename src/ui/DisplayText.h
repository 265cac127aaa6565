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

// The message of a database that could not be opened: its name after
// "Impossible d'ouvrir la base de données ", then on a line of its own
// "Erreur No " with the number, three blanks and the description.
std::string OpenFailureText(const std::string& database_name, int number,
                            const std::string& description);

}  // namespace kalimo
