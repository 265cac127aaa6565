/*
 * Reads a criterion from left to right with one cursor and throws at the first character that does
 * not fit. The three functions at the end share the Reader, so they accept the same grammar;
 * ParseCriterion lets the error through, the other two turn it into an empty result. Each Reader
 * call starts where the last one stopped, so the order Field, Equals, Literal, And matters.
 */
#include "catalogue/detail/Criterion.h"

#include <cctype>
#include <optional>

#include "catalogue/EngineError.h"
#include "catalogue/detail/ParseNumberText.h"
#include "catalogue/detail/SqlText.h"

namespace kalimo::detail {

namespace {

// Bytes from 0x80 up count, so accented UTF-8 names need no brackets. The unsigned cast matters:
// isalnum is undefined for a negative char.
bool IsNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  [[noreturn]] static void Fail() { throw EngineError(errors::kSyntaxError); }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

  std::string Field() {
    SkipBlanks();
    if (AtEnd()) Fail();
    if (text_[pos_] == '[') {
      size_t close = text_.find(']', pos_ + 1);
      // The first "]" closes the name, with no way to escape one; "[]" is refused.
      if (close == std::string_view::npos || close == pos_ + 1) Fail();
      std::string name(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return name;
    }
    size_t start = pos_;
    if (std::isdigit(static_cast<unsigned char>(text_[pos_]))) Fail();
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start) Fail();
    return std::string(text_.substr(start, pos_ - start));
  }

  void Equals() {
    SkipBlanks();
    if (AtEnd() || text_[pos_] != '=') Fail();
    ++pos_;
  }

  Value Literal() {
    SkipBlanks();
    if (AtEnd()) Fail();
    if (text_[pos_] == '\'') {
      std::string out;
      ++pos_;
      while (true) {
        if (AtEnd()) Fail();
        char c = text_[pos_++];
        if (c == '\'') {
          // A doubled quote is one quote of the text: 'l''eau' gives l'eau. A single one ends it.
          if (!AtEnd() && text_[pos_] == '\'') {
            out += '\'';
            ++pos_;
            continue;
          }
          return Value(std::move(out));
        }
        out += c;
      }
    }
    size_t start = pos_;
    if (text_[pos_] == '+' || text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
      ++pos_;
    }
    // Refuses "12abc" and "1e5" instead of reading their leading digits as the value.
    if (pos_ < text_.size() && IsNameChar(text_[pos_])) Fail();
    std::optional<Number> n = ParseNumberText(text_.substr(start, pos_ - start));
    if (!n) Fail();
    return n->is_integer ? Value(n->integer) : Value(n->real);
  }

  size_t Position() const { return pos_; }

  // True after " AND "; false at the end of the text.
  bool And() {
    SkipBlanks();
    if (AtEnd()) return false;
    if (!EqualsNoCase(text_.substr(pos_, 3), "AND")) Fail();
    pos_ += 3;
    // "AND[b]=1" passes, "ANDb=1" does not, and a criterion ending in AND is refused.
    if (AtEnd() || IsNameChar(text_[pos_])) Fail();
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<CriterionTerm> ParseCriterion(std::string_view criterion) {
  Reader reader(criterion);
  std::vector<CriterionTerm> terms;
  do {
    CriterionTerm term;
    term.field = reader.Field();
    reader.Equals();
    term.value = reader.Literal();
    terms.push_back(std::move(term));
  } while (reader.And());
  return terms;
}

std::optional<size_t> OneTermValueStart(std::string_view criterion) {
  try {
    Reader reader(criterion);
    reader.Field();
    reader.Equals();
    // Taken before Literal skips blanks: both "[Id]=12" and "[Id]= 12" give 5.
    const size_t start = reader.Position();
    reader.Literal();
    // And also throws on stray text after the value, which ends in the same empty result.
    if (reader.And()) return std::nullopt;
    return start;
  } catch (const EngineError&) {
    return std::nullopt;
  }
}

std::optional<Value> ParseOneTermValue(std::string_view value_text) {
  try {
    Reader reader(value_text);
    Value value = reader.Literal();
    if (reader.And()) return std::nullopt;
    return value;
  } catch (const EngineError&) {
    return std::nullopt;
  }
}

}  // namespace kalimo::detail
