// The checksum file that may come beside a release, KalimoUD.mdb.sha256, in
// sha256sum's format ("<64 hex digits>  KalimoUD.mdb"): whoever ships the
// release makes it with `sha256sum KalimoUD.mdb > KalimoUD.mdb.sha256`. It
// finds a release damaged on its way, not a forgery: the file beside can be
// changed as well.
#pragma once

#include <optional>
#include <string>

namespace kalimo {

// KalimoUD.mdb.sha256 for KalimoUD.mdb.
std::string ChecksumFilePath(const std::string& release_path);

// The SHA-256 of the file's bytes in lower-case hex; std::system_error when
// the file cannot be read.
std::string FileSha256(const std::string& path);

// Writes the checksum file beside the release.
void WriteChecksumFile(const std::string& release_path);

// The refusal's text when a checksum file lies beside the release and the
// release does not match it (or it cannot be read, or names no checksum of
// the release); nothing when there is none, or the release matches.
std::optional<std::string> ChecksumRefusal(const std::string& release_path);

}  // namespace kalimo
