/*
 * Sorts a table piece by piece on disk: each block of rows is ordered in memory and written as one
 * run, then the runs are merged into a single key order. AddRun encodes rows into the File's
 * pending bytes and leaves a Reader on the stretch it wrote; Next keeps one head per unfinished
 * run in a heap and hands over the smallest. All runs share one descriptor, written in sequence
 * and read by offset. Every AddRun must come before the first Next, which starts the merge.
 */
#include "dataupdate/detail/SortedRuns.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "catalogue/EngineError.h"
#include "dataupdate/detail/KeyOrder.h"

namespace kalimo::detail {
namespace {

// The byte written before each value; PutValue and GetValue must agree on what follows each tag.
enum Tag : unsigned char { kNull, kInteger, kDouble, kText, kBytes };

// Bytes written before they go to the file in one call.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;
// Bytes each run reads ahead while merging: a few hundred runs stay within a few megabytes.
constexpr std::size_t kReadBuffer = std::size_t{16} << 10;

// Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes 0xAC
// 0x02. Small numbers, such as most lengths, take one byte.
void PutVarint(std::vector<unsigned char>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<unsigned char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<unsigned char>(value));
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. Without it -1 would take ten bytes.
std::uint64_t ZigZag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

void PutValue(std::vector<unsigned char>& out, const Value& value) {
  if (value.IsNull()) {
    out.push_back(kNull);
  } else if (value.IsInteger()) {
    out.push_back(kInteger);
    PutVarint(out, ZigZag(value.AsInteger()));
  } else if (value.IsDouble()) {
    out.push_back(kDouble);
    const double number = value.AsDouble();
    unsigned char bytes[sizeof number];
    // The raw bytes keep the double exact, and the same process reads them back, so byte order
    // does not matter.
    std::memcpy(bytes, &number, sizeof number);
    out.insert(out.end(), bytes, bytes + sizeof number);
  } else {
    const bool text = value.IsText();
    out.push_back(text ? kText : kBytes);
    const Bytes data = value.AsBytes();
    PutVarint(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
  }
}

// A failed read of our own temporary file is a failing disk.
[[noreturn]] void ThrowDiskError() { throw EngineError(errors::kDiskError); }

}  // namespace

// The temporary file, unlinked from the start: it goes with its descriptor.
struct SortedRuns::File {
  int fd = -1;
  // Bytes already in the file; the bytes in `pending` are not counted until Flush has written them
  // all.
  std::uint64_t size = 0;
  std::vector<unsigned char> pending;

  ~File() {
    if (fd >= 0) ::close(fd);
  }

  bool Open() {
    std::error_code error;
    const std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error) return false;
    // O_TMPFILE makes a file that never has a name; where it is refused, a named file is made and
    // its name removed at once.
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return true;
    std::string name = folder + "/kalimo-runs-XXXXXX";
    // mkostemp replaces the X's inside `name` itself, so the unlink that follows gets the real
    // path.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::unlink(name.c_str());
    return true;
  }

  bool Flush() {
    std::size_t done = 0;
    while (done < pending.size()) {
      const ssize_t written = ::write(fd, pending.data() + done, pending.size() - done);
      if (written < 0 && errno == EINTR) continue;
      // A write may take only part of the bytes, and the loop then goes on from `done`; an error
      // other than an interruption, or no progress, fails the flush.
      if (written <= 0) return false;
      done += static_cast<std::size_t>(written);
    }
    size += pending.size();
    pending.clear();
    return true;
  }
};

// One run read back from its part of the file, a row ahead.
class SortedRuns::Reader {
 public:
  Reader(int fd, std::uint64_t begin, std::uint64_t end, std::size_t columns,
         const std::vector<std::size_t>& keys)
      : fd_(fd), next_(begin), end_(end), columns_(columns), keys_(keys) {}

  // Reads the next row of the run; false at its end.
  bool Advance() {
    // The run ends only when the buffer is used up and the file part is read to its end; bytes
    // still in the buffer are rows to come.
    if (at_ == buffer_.size() && next_ == end_) return false;
    row_.resize(columns_);  // the row handed over last took this one's place
    place_ = GetVarint();
    for (Value& value : row_) value = GetValue();
    // Every key was a whole number when its run was added.
    for (std::size_t i = 0; i < keys_.size(); ++i) key_[i] = row_[keys_[i]].AsInteger();
    return true;
  }

  std::vector<Value>& Row() { return row_; }
  std::uint64_t Place() const { return place_; }
  // The row's key values, the unused second one zero.
  const std::array<std::int64_t, 2>& Key() const { return key_; }

 private:
  // At least `count` bytes in the buffer from at_.
  void Need(std::size_t count) {
    // May move and reallocate the buffer, so a pointer into it must be taken after this call, as
    // GetValue does.
    if (buffer_.size() - at_ >= count) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at_));
    at_ = 0;
    // Reads ahead by kReadBuffer, or more for a long value: with 1,000 bytes held and 40,000
    // needed, it asks for 39,000.
    const std::size_t want = std::max(count - buffer_.size(), kReadBuffer);
    const auto left = static_cast<std::size_t>(end_ - next_);
    // Stops at the run's own end, since the bytes after it belong to the next run.
    const std::size_t read_size = std::min(want, left);
    const std::size_t held = buffer_.size();
    buffer_.resize(held + read_size);
    std::size_t done = 0;
    while (done < read_size) {
      // pread leaves the descriptor's offset alone, so the readers can share it, each keeping its
      // own place in next_.
      const ssize_t got = ::pread(fd_, buffer_.data() + held + done, read_size - done,
                                  static_cast<off_t>(next_ + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) ThrowDiskError();
      done += static_cast<std::size_t>(got);
    }
    next_ += read_size;
    if (buffer_.size() < count) ThrowDiskError();  // a run cut short
  }

  unsigned char GetByte() {
    Need(1);
    return buffer_[at_++];
  }

  std::uint64_t GetVarint() {
    std::uint64_t value = 0;
    // Ten bytes at most, enough for 64 bits; a tenth byte that still announces another means
    // damaged data.
    for (int shift = 0; shift < 64; shift += 7) {
      const unsigned char byte = GetByte();
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    ThrowDiskError();
  }

  Value GetValue() {
    switch (GetByte()) {
      case kNull:
        return Value();
      case kInteger:
        return Value(UnZigZag(GetVarint()));
      case kDouble: {
        Need(sizeof(double));
        double number = 0;
        std::memcpy(&number, buffer_.data() + at_, sizeof number);
        at_ += sizeof number;
        return Value(number);
      }
      case kText: {
        const auto size = static_cast<std::size_t>(GetVarint());
        Need(size);
        std::string text(reinterpret_cast<const char*>(buffer_.data() + at_), size);
        at_ += size;
        return Value(std::move(text));
      }
      case kBytes: {
        const auto size = static_cast<std::size_t>(GetVarint());
        Need(size);
        Bytes data(buffer_.data() + at_, buffer_.data() + at_ + size);
        at_ += size;
        return Value(std::move(data));
      }
      default:
        ThrowDiskError();
    }
  }

  int fd_;
  std::uint64_t next_;  // the file's offset of the next byte to read
  std::uint64_t end_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;
  std::size_t columns_;
  // Refers to the keys_ of the SortedRuns that made the reader, which must outlive it and stay
  // where it is.
  const std::vector<std::size_t>& keys_;
  std::vector<Value> row_;
  std::uint64_t place_ = 0;
  // A copy of the keys, apart from row_, whose contents Next swaps away.
  std::array<std::int64_t, 2> key_{};
};

SortedRuns::SortedRuns(std::size_t columns, std::vector<std::size_t> keys)
    : columns_(columns), keys_(std::move(keys)) {
  if (keys_.empty() || keys_.size() > 2) throw std::invalid_argument("sorted runs by one or two fields");
  for (std::size_t key : keys_) {
    // KeyOrder and the readers index rows by these columns without checking them again.
    if (key >= columns_) throw std::invalid_argument("a sort key outside the row");
  }
}

SortedRuns::~SortedRuns() = default;

// False when a key is not a whole number or the file cannot be opened or written; only a run
// written in full gets a reader and counts in rows_. Doubles are refused too, even 5.0, because
// the merge compares 64-bit integers.
bool SortedRuns::AddRun(const std::vector<Value>& values, std::size_t rows) {
  if (merging_) throw std::logic_error("rows added to runs being merged");
  if (values.size() < rows * columns_) throw std::invalid_argument("a run over missing rows");
  if (rows == 0) return true;
  // All keys are checked before anything is written, so a refused block leaves the file as it was.
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t key : keys_) {
      if (!values[row * columns_ + key].IsInteger()) return false;
    }
  }
  const std::optional<std::vector<std::size_t>> order = KeyOrder(values, columns_, keys_, rows);
  if (!order) return false;  // not reached: every key is a whole number
  if (!file_) {
    file_ = std::make_unique<File>();
    if (!file_->Open()) return false;
  }
  // Taken before the first row is encoded, as the flushes inside the loop move `size` on.
  const std::uint64_t begin = file_->size + file_->pending.size();
  for (std::size_t row : *order) {
    // The row's place counts over all runs in the order they were added: after a first run of
    // 1,000 rows, row 5 of the second has place 1005.
    PutVarint(file_->pending, rows_ + row);
    for (std::size_t column = 0; column < columns_; ++column) {
      PutValue(file_->pending, values[row * columns_ + column]);
    }
    if (file_->pending.size() >= kWriteBuffer && !file_->Flush()) return false;
  }
  // The reader sees only the file, and `size` is the run's end only once nothing is pending.
  if (!file_->Flush()) return false;
  readers_.push_back(std::make_unique<Reader>(file_->fd, begin, file_->size, columns_, keys_));
  rows_ += rows;
  return true;
}

void SortedRuns::StartMerge() {
  merging_ = true;
  for (std::size_t run = 0; run < readers_.size(); ++run) {
    if (readers_[run]->Advance()) heap_.push_back(HeadOf(run));
  }
  // std::greater turns the standard max-heap into a min-heap, with the smallest head in front;
  // push_heap and pop_heap must use the same comparison.
  std::make_heap(heap_.begin(), heap_.end(), std::greater<>());
}

// Hands over the next row in key order and its place, or false once every run is used up. Runs
// with keys 1, 4 and 2, 3 give 1, 2, 3, 4. The caller's vector is swapped with the reader's, so
// its old contents are lost and its storage is reused for a later row.
bool SortedRuns::Next(std::vector<Value>& row, std::uint64_t& place) {
  if (!merging_) {
    StartMerge();
  } else if (!heap_.empty()) {
    // The run of the row handed over last moves on.
    const std::size_t last = heap_.back().run;
    // pop_heap left the last head at the back, outside the heap; its slot is refilled from the
    // same run, or dropped when that run has ended. Waiting until this call leaves the reader's
    // row and place untouched while they are handed over.
    if (readers_[last]->Advance()) {
      heap_.back() = HeadOf(last);
      std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
    } else {
      heap_.pop_back();
    }
  }
  if (heap_.empty()) return false;
  // Moves the smallest head to the back without removing it, so the next call knows which run to
  // advance.
  std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
  Reader& reader = *readers_[heap_.back().run];
  row.swap(reader.Row());
  place = reader.Place();
  return true;
}

SortedRuns::Head SortedRuns::HeadOf(std::size_t run) const {
  const std::array<std::int64_t, 2>& key = readers_[run]->Key();
  return {key[0], key[1], run};
}

}  // namespace kalimo::detail
