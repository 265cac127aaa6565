// Every message the program can show has its line in the guide's table of
// messages (docs/user.md), so that a person who meets one finds what it means
// and what to do.
//
// The messages are collected from the source itself: each text written
// between the parentheses of a ShowMessage or ShowInformation call, or of a
// call of a function that shows the text it is given (Refuse, FailRestore...),
// and each text of a function named ...Text that such a call (or such a
// function) uses to build its message. A text is cut at its line breaks and at the
// values pasted into it; each piece with a word of four letters or more must
// stand in the guide's "Messages" part as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The index just past the string or character literal that starts at `at`.
std::size_t SkipLiteral(const std::string& code, std::size_t at) {
  const char quote = code[at];
  std::size_t i = at + 1;
  while (i < code.size() && code[i] != quote) i += code[i] == '\\' ? 2 : 1;
  return i + 1;
}

// The index of the bracket that closes the one at `open` (`(` or `{`).
std::size_t Closing(const std::string& code, std::size_t open) {
  const char opening = code[open];
  const char closing = opening == '(' ? ')' : '}';
  int depth = 0;
  for (std::size_t i = open; i < code.size();) {
    const char c = code[i];
    if (c == '"' || c == '\'') {
      i = SkipLiteral(code, i);
      continue;
    }
    if (c == opening) ++depth;
    if (c == closing && --depth == 0) return i;
    ++i;
  }
  return code.size();
}

// The string literals of `code`, their escapes read.
std::vector<std::string> Literals(const std::string& code) {
  std::vector<std::string> literals;
  for (std::size_t i = 0; i < code.size();) {
    if (code[i] == '\'') {
      i = SkipLiteral(code, i);
      continue;
    }
    if (code[i] != '"') {
      ++i;
      continue;
    }
    const std::size_t end = SkipLiteral(code, i);
    std::string text;
    for (std::size_t j = i + 1; j + 1 < end; ++j) {
      if (code[j] == '\\') {
        ++j;
        text += code[j] == 'n' || code[j] == 'r' ? '\n' : code[j];
      } else {
        text += code[j];
      }
    }
    literals.push_back(text);
    i = end;
  }
  return literals;
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The start of each call of `name` in `code`: the name as a whole word, then `(`.
std::vector<std::size_t> Calls(const std::string& code, const std::string& name) {
  std::vector<std::size_t> calls;
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    if (at > 0 && IsWordCharacter(code[at - 1])) continue;
    std::size_t open = at + name.size();
    while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open]))) ++open;
    if (open < code.size() && code[open] == '(') calls.push_back(at);
  }
  return calls;
}

// The names of the message-making functions `code` calls: ...Text(.
std::set<std::string> TextFunctionsCalled(const std::string& code) {
  std::set<std::string> names;
  for (std::size_t at = code.find("Text"); at != std::string::npos; at = code.find("Text", at + 1)) {
    std::size_t start = at;
    while (start > 0 && IsWordCharacter(code[start - 1])) --start;
    const std::size_t end = at + 4;
    if (start == at || !std::isupper(static_cast<unsigned char>(code[start]))) continue;
    if (end < code.size() && IsWordCharacter(code[end])) continue;
    const std::string name = code.substr(start, end - start);
    if (!Calls(code.substr(start), name).empty() && Calls(code.substr(start), name).front() == 0) {
      names.insert(name);
    }
  }
  return names;
}

struct Source {
  std::string path;
  std::string code;
};

std::vector<Source> ProgramSources() {
  std::vector<Source> sources;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(KALIMO_SOURCE_DIR) / "src")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    sources.push_back({fs::relative(entry.path(), KALIMO_SOURCE_DIR).string(), ReadFile(entry.path())});
  }
  return sources;
}

// The body of each definition of `name` (a function returning std::string).
std::vector<std::string> Definitions(const std::vector<Source>& sources, const std::string& name) {
  std::vector<std::string> bodies;
  for (const Source& source : sources) {
    const std::string& code = source.code;
    for (const std::size_t at : Calls(code, name)) {
      const std::size_t line = code.rfind('\n', at) + 1;
      if (!code.substr(line, at - line).starts_with("std::string ")) continue;
      const std::size_t after = Closing(code, code.find('(', at)) + 1;
      const std::size_t brace = code.find_first_of("{;", after);
      if (brace == std::string::npos || code[brace] != '{') continue;  // a declaration
      bodies.push_back(code.substr(brace, Closing(code, brace) - brace + 1));
    }
  }
  return bodies;
}

// The function around the call at `at` when it only hands on the text it was
// given (`Refuse(ui, text)` showing `text`): its own calls show messages too.
std::optional<std::string> Relay(const std::string& code, std::size_t at, const std::string& arguments) {
  std::size_t first = 1;
  while (first < arguments.size() && std::isspace(static_cast<unsigned char>(arguments[first]))) ++first;
  std::size_t end = first;
  while (end < arguments.size() && IsWordCharacter(arguments[end])) ++end;
  if (end == first || arguments.find_first_not_of(" \n", end) == std::string::npos) return std::nullopt;
  const char after = arguments[arguments.find_first_not_of(" \n", end)];
  if (after != ',' && after != ')') return std::nullopt;
  const std::string parameter = "const std::string& " + arguments.substr(first, end - first);
  // The definition that holds the call starts on the last line before it that is not indented.
  std::size_t line = code.rfind('\n', at);
  while (line != std::string::npos && line > 0) {
    const std::size_t start = line + 1;
    if (start < code.size() && !std::isspace(static_cast<unsigned char>(code[start])) &&
        code[start] != '}' && code[start] != '/' && code[start] != '#') {
      const std::size_t open = code.find('(', start);
      if (open == std::string::npos || open > at) return std::nullopt;
      const std::string head = code.substr(start, Closing(code, open) - start);
      if (head.find(parameter) == std::string::npos) return std::nullopt;
      std::size_t name_start = open;
      while (name_start > start && IsWordCharacter(code[name_start - 1])) --name_start;
      return code.substr(name_start, open - name_start);
    }
    line = code.rfind('\n', line - 1);
  }
  return std::nullopt;
}

// Each message text the program can show, with the place it comes from.
std::map<std::string, std::string> MessageTexts() {
  const std::vector<Source> sources = ProgramSources();
  std::map<std::string, std::string> texts;
  std::set<std::string> functions;
  // The front-end's calls, anywhere; a relay's, in its own file only (it is
  // file-local or a member), and never another object's function of that name.
  const std::string kAnyFile;
  std::set<std::pair<std::string, std::string>> showing = {{kAnyFile, "ShowMessage"},
                                                            {kAnyFile, "ShowInformation"}};
  std::set<std::pair<std::string, std::string>> done;
  while (done.size() < showing.size()) {
    std::pair<std::string, std::string> shown;
    for (const auto& call : showing) {
      if (!done.contains(call)) shown = call;
    }
    done.insert(shown);
    const bool relay_call = shown.first != kAnyFile;
    for (const Source& source : sources) {
      if (relay_call && source.path != shown.first) continue;
      const std::string& code = source.code;
      for (const std::size_t at : Calls(code, shown.second)) {
        if (relay_call && at > 0 && (code[at - 1] == '.' || code[at - 1] == '>')) continue;
        const std::size_t open = code.find('(', at);
        const std::string arguments = code.substr(open, Closing(code, open) - open + 1);
        for (const std::string& literal : Literals(arguments)) texts.emplace(literal, source.path);
        for (const std::string& name : TextFunctionsCalled(arguments)) functions.insert(name);
        if (const std::optional<std::string> relay = Relay(code, at, arguments)) {
          showing.emplace(source.path, *relay);
        }
      }
    }
  }
  std::set<std::string> visited;
  while (!functions.empty()) {
    const std::string name = *functions.begin();
    functions.erase(functions.begin());
    if (!visited.insert(name).second) continue;
    for (const std::string& body : Definitions(sources, name)) {
      for (const std::string& literal : Literals(body)) texts.emplace(literal, name);
      for (const std::string& called : TextFunctionsCalled(body)) functions.insert(called);
    }
  }
  return texts;
}

// The pieces of `text` a person reads as they stand: its lines, blanks at the
// ends left out, each with a word of four letters or more.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    int letters = 0;
    bool word = false;
    for (const unsigned char c : line) {
      letters = std::isalpha(c) || c >= 0x80 ? letters + 1 : 0;
      word = word || letters >= 4;
    }
    if (word) pieces.push_back(line);
  }
  return pieces;
}

std::string GuideMessages() {
  const std::string guide = ReadFile(fs::path(KALIMO_SOURCE_DIR) / "docs" / "user.md");
  const std::size_t start = guide.find("\n## Messages");
  return start == std::string::npos ? std::string() : guide.substr(start);
}

TEST(GuideMessages, EveryMessageTheProgramCanShowIsInTheGuidesTable) {
  const std::string guide = GuideMessages();
  ASSERT_FALSE(guide.empty()) << "docs/user.md has no Messages part";
  const std::map<std::string, std::string> texts = MessageTexts();
  // The known messages are found: the collection itself works.
  ASSERT_TRUE(texts.contains("Situation anormale"));
  ASSERT_TRUE(texts.contains("Impossible d'ouvrir la base de données "));
  for (const auto& [text, place] : texts) {
    for (const std::string& piece : Pieces(text)) {
      EXPECT_NE(guide.find(piece), std::string::npos) << "\"" << piece << "\" (" << place << ")";
    }
  }
}

}  // namespace
}  // namespace kalimo
