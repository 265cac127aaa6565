// Writes a file whole or not at all: the text goes to a temporary file beside
// it, which is synchronised and then renamed over the name, so a half-written
// report never stands under it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kalimo {

// Writes `text` to `path`. A failure raises std::system_error (its code tells
// why) and leaves whatever stood at `path` before, and no temporary file.
void WriteFileWhole(const std::string& path, const std::string& text);

// A report of the tool is a few KB; no file larger than this is read as one.
inline constexpr std::size_t kReportBytesAtMost = 1 << 20;

// The text of the ordinary file at `path`, when it holds at most
// kReportBytesAtMost bytes; nothing when it is larger or cannot be read.
std::optional<std::string> ReadReportText(const std::string& path);

// True when `path` may take a report: nothing stands there, or an empty file
// or a report the tool wrote (IsReportJson). Anything else (a catalogue or a
// copy's record named by mistake above all, or any other JSON) is never replaced.
bool MayHoldReport(const std::string& path);

// Why a report is not written over what stands at its name.
std::string NotAReportReason();

// The line the program prints when the report cannot be written.
std::string ReportNotWrittenText(const std::string& path, const std::string& reason);

}  // namespace kalimo
