// Writes a file whole or not at all: the text goes to a temporary file beside
// it, which is synchronised and then renamed over the name, so a half-written
// report never stands under it.
#pragma once

#include <string>

namespace kalimo {

// Writes `text` to `path`. A failure raises std::system_error (its code tells
// why) and leaves whatever stood at `path` before, and no temporary file.
void WriteFileWhole(const std::string& path, const std::string& text);

// True when `path` may take a report: nothing stands there, or an empty file
// or a former report (a JSON object). Anything else, a catalogue named by
// mistake above all, is never replaced.
bool MayHoldReport(const std::string& path);

// Why a report is not written over what stands at its name.
std::string NotAReportReason();

// The line the program prints when the report cannot be written.
std::string ReportNotWrittenText(const std::string& path, const std::string& reason);

}  // namespace kalimo
