#include "dataupdate/TextFormats.h"

namespace kalimo {

std::string TextLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

}  // namespace kalimo
