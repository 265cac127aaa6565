// How numbers and texts are written into the row counter, messages, SQL
// texts and search criteria.
#pragma once

#include <cstdint>
#include <string>

namespace kalimo {

// A number in decimal with one blank where a plus sign would stand: " 3", "-3".
std::string FormatNumber(std::int64_t number);

// The row counter of LabelStatus2: row 3 of 57 reads " 3 sur  57".
std::string RowCounterText(std::int32_t row_number, std::int32_t row_total);

// A text literal for a search criterion: quoted, every single quote doubled.
std::string TextLiteral(const std::string& text);

}  // namespace kalimo
