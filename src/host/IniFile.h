// Reading the host configuration file, a Windows profile file.
//
// The reader gives the results of the Windows profile reader: sections and
// keys compare without regard to case (accented letters included), the first
// matching section is the one searched and the first matching key in it wins,
// blanks around section names, keys and values are dropped, one pair of
// matching quotes (' or ") around a value is removed, lines starting with ';'
// are comments, lines end with LF or CRLF. A file in UTF-16 is read as such,
// with its byte order mark as Windows reads it, and without one as an editor
// does (Utf16.h). In any other file each section name, key and value is
// read as UTF-8 where its bytes are valid UTF-8 (a leading UTF-8 byte order
// mark is skipped) and as Windows-1252, the host application's code page,
// where they are not. Values come back as UTF-8.
//
// Threads: the last file read is kept in one process-wide cache without a
// lock; call from the first thread only. The input checks' second thread
// never reads a profile file (safeguard/InputChecks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalimo {

// The largest profile file read: a real one holds a few lines, so anything
// bigger is no profile file (and reading it for every lookup would hold the
// run for minutes).
inline constexpr std::uintmax_t kMaxIniFileSize = 4 * 1024 * 1024;

// The longest value handed back, in characters: what fits before the NUL in
// the 255-character buffer of the host's reader.
inline constexpr std::size_t kMaxIniValueLength = 254;

// The value of `key` in `[section]` of the file at `path`, or the empty text
// when the file, section or key is missing or the value is empty. Values are
// cut to kMaxIniValueLength characters and at their first NUL. A file larger
// than kMaxIniFileSize counts as missing. Shows nothing, throws nothing.
//
// The file is read once and kept while its identity, size and times stay the
// same, so the lookups of a run read it once; a file changed in the last two
// seconds (perhaps still being written) is read afresh at every lookup.
std::string ReadIniValue(const std::string& path, const std::string& section,
                         const std::string& key);

// True when the file at `path` is larger than kMaxIniFileSize.
bool IsOversizedIniFile(const std::string& path);
// The message that refuses it, naming the file.
std::string OversizedIniFileText(const std::string& path);

// How many times a profile file was read from the disk since the program
// started (the cache's own account, for tests and benchmarks).
std::size_t IniFileReadCount();

// The part of `text` before its first NUL character, or all of it.
std::string CutAtNul(std::string_view text);

}  // namespace kalimo
