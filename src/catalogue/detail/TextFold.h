// Letter case of the texts the engine compares: every letter a French
// catalogue holds (ASCII, Latin-1's accented letters, Latin Extended-A with
// Œ/œ, and Ÿ/ÿ) has one upper-case and one lower-case form. SQLite's NOCASE
// folds ASCII letters only; TextEquality builds on these to compare the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kalimo::detail {

// `text` with every letter in its lower-case form; bytes that are not such a
// letter stay as they are.
std::string FoldText(std::string_view text);

// Every spelling of `text` that differs from it only in the case of its
// letters beyond ASCII (ASCII letters are left to NOCASE), `text` first; none
// when the text holds more than six such letters.
std::vector<std::string> CaseVariants(std::string_view text);

// The SQL function that gives FoldText of its argument (Null for Null).
inline constexpr const char* kFoldFunctionName = "kalimo_fold";
// Makes it known to the connection `db`; nothing of it is stored in the file.
void RegisterFoldFunction(sqlite3* db);

}  // namespace kalimo::detail
