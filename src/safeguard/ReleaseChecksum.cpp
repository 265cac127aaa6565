/*
 * Hashes a release in blocks and compares the result with the digest that a sha256sum-style file
 * beside it lists for the same file name. ChecksumRefusal is the checking path: it takes the
 * listed digest through ListedChecksum, computes the real one through FileSha256 and turns a
 * failed hash into French text instead of an exception. WriteChecksumFile is the producing path
 * and throws. Both digests are lower-case hex before they meet, so plain string equality decides.
 */
#include "safeguard/ReleaseChecksum.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/ErrnoText.h"
#include "safeguard/FileDescriptor.h"

namespace kalimo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHexDigits = 2 * crypto_hash_sha256_BYTES;

bool IsHex(const std::string& text) {
  return text.size() == kHexDigits &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The checksum the file gives for `name`: a line "<hex>  <name>" or
// "<hex> *<name>" (binary mode), the name as written or with its folder.
std::optional<std::string> ListedChecksum(std::istream& lines, const std::string& name) {
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The shortest line that passes has 66 characters: 64 digits, the space and one more. The size
    // test comes first so that index 64 exists.
    if (line.size() < kHexDigits + 2 || line[kHexDigits] != ' ') continue;
    const std::string digits = line.substr(0, kHexDigits);
    std::string listed = line.substr(kHexDigits + 1);
    if (!listed.empty() && (listed.front() == ' ' || listed.front() == '*')) listed.erase(0, 1);
    // Only the last path component counts, so a line for "out/KalimoUD.mdb" matches the bare name.
    // A line that does not fit is passed over, and the first match wins.
    if (IsHex(digits) && fs::path(listed).filename() == name) return Lower(digits);
  }
  return std::nullopt;
}

std::string TakeAgainLine() {
  return "\nLa mise à jour a été endommagée en chemin : reprenez-la de sa source. "
         "La base de données n'a pas été modifiée.";
}

}  // namespace

std::string ChecksumFilePath(const std::string& release_path) { return release_path + ".sha256"; }

std::string FileSha256(const std::string& path) {
  // sodium_init returns 1 when the library is already initialised, so repeated calls pass and only
  // a negative result fails.
  if (sodium_init() < 0) throw std::system_error(ENOMEM, std::generic_category(), path);
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) ThrowErrno(path);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = read(file.fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(path);
    }
    if (got == 0) break;
    crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
  }
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  // sodium_bin2hex ends its output with a NUL, hence 65 characters for 64 digits; the returned
  // string leaves it out.
  std::array<char, kHexDigits + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string(hex.data(), kHexDigits);
}

void WriteChecksumFile(const std::string& release_path) {
  // The digest is computed before the output is truncated, so a release that cannot be read leaves
  // an earlier checksum file as it was.
  const std::string line =
      FileSha256(release_path) + "  " + fs::path(release_path).filename().string() + "\n";
  std::ofstream out(ChecksumFilePath(release_path), std::ios::binary | std::ios::trunc);
  out << line;
  // Closing flushes the buffer, so a write that fails only then, on a full disk for instance,
  // still shows in the state tested next.
  out.close();
  if (!out) ThrowErrno(ChecksumFilePath(release_path));
}

std::optional<std::string> ChecksumRefusal(const std::string& release_path) {
  const std::string checksum_path = ChecksumFilePath(release_path);
  std::error_code error;
  if (!fs::exists(checksum_path, error)) return std::nullopt;
  const std::string unread = "Le fichier de contrôle " + checksum_path + " ne peut pas être lu : ";
  std::ifstream lines(checksum_path, std::ios::binary);
  if (!lines) return unread + ErrnoText(errno) + ".";
  const std::string name = fs::path(release_path).filename().string();
  const std::optional<std::string> listed = ListedChecksum(lines, name);
  if (!listed) {
    return "Le fichier de contrôle " + checksum_path + " ne donne pas l'empreinte SHA-256 de " +
           name + ".\nRefaites-le (sha256sum " + name + " > " + name +
           ".sha256) ou reprenez la mise à jour de sa source.";
  }
  std::string actual;
  try {
    actual = FileSha256(release_path);
  } catch (const std::system_error& failure) {
    return "La base de données de la mise à jour " + release_path + " ne peut pas être lue : " +
           ErrnoText(failure.code()) + ".";
  }
  if (actual == *listed) return std::nullopt;
  return "La base de données de la mise à jour " + release_path +
         " ne correspond pas à son fichier de contrôle " + checksum_path + "." + TakeAgainLine();
}

}  // namespace kalimo
