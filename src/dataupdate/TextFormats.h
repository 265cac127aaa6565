// How texts are written into search criteria.
#pragma once

#include <string>

namespace kalimo {

// A text literal for a search criterion: quoted, every single quote doubled.
std::string TextLiteral(const std::string& text);

}  // namespace kalimo
