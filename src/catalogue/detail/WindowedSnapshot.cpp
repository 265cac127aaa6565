#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "catalogue/EngineError.h"
#include "catalogue/WindowOrder.h"
#include "catalogue/detail/Connection.h"
#include "catalogue/detail/RecordsetImpl.h"
#include "catalogue/detail/SqlText.h"
#include "catalogue/detail/Statement.h"

namespace kalimo::detail {

namespace {

// A snapshot read ahead a window at a time, each window handed over in the
// order of its key fields (see WindowOrder.h). The window's values are kept in
// one buffer reused from window to window.
class WindowedSnapshot : public ReadOnlyRecordsetImpl {
 public:
  WindowedSnapshot(std::shared_ptr<Connection> connection, const std::string& sql,
                   const WindowOrder& order, const std::vector<Value>& parameters)
      : connection_(std::move(connection)),
        statement_(connection_->Prepare(sql)),
        window_rows_(std::max<std::size_t>(order.rows, 1)),
        window_bytes_(order.bytes) {
    statement_.BindAll(parameters);
    columns_ = static_cast<std::size_t>(statement_.ColumnCount());
    for (std::size_t i = 0; i < columns_; ++i) {
      names_.push_back(statement_.ColumnName(static_cast<int>(i)));
    }
    if (order.fields.size() > 2) {
      throw std::invalid_argument("a window is ordered by one or two fields");
    }
    for (const std::string& field : order.fields) key_columns_.push_back(FieldIndex(field));
    ReadWindow();
  }
  ~WindowedSnapshot() override { statement_.Release(); }

  bool Eof() override { return position_ >= size_; }

  void MoveFirst() override {
    statement_.Reset();
    exhausted_ = false;
    failure_.reset();
    ReadWindow();
  }

  void MoveNext() override {
    if (Eof()) throw EngineError(errors::kNoCurrentRecord);
    if (position_ + 1 < size_) {
      ++position_;
      return;
    }
    // The rows read before a failed read have all been handed over: now it is raised.
    if (failure_) throw *std::exchange(failure_, std::nullopt);
    if (exhausted_) {
      position_ = size_;
      return;
    }
    ReadWindow();
  }

  void FindFirst(const std::string&) override { throw EngineError(errors::kNotSupported); }

  const std::vector<std::string>& FieldNames() const override { return names_; }

  std::size_t FieldIndex(const std::string& name) const override {
    for (std::size_t i = 0; i < columns_; ++i) {
      if (EqualsNoCase(names_[i], name)) return i;
    }
    throw EngineError(errors::kItemNotFound);
  }

 protected:
  Value FieldAt(std::size_t column) override {
    if (Eof()) throw EngineError(errors::kNoCurrentRecord);
    return values_[position_ * columns_ + column];
  }

 private:
  // Reads the next window and orders it. A failed read ends the window; it is
  // raised at once when no row came before it, as a plain snapshot's would be.
  void ReadWindow() {
    size_ = 0;
    position_ = 0;
    std::size_t bytes = 0;
    bool full = false;
    try {
      while (!full && statement_.Step()) {
        if (values_.size() < (size_ + 1) * columns_) values_.resize((size_ + 1) * columns_);
        for (std::size_t c = 0; c < columns_; ++c) {
          Value& value = values_[size_ * columns_ + c];
          value = statement_.Column(static_cast<int>(c));
          bytes += value.DataBytes();
        }
        ++size_;
        full = size_ >= window_rows_ || bytes >= window_bytes_;
      }
      if (!full) exhausted_ = true;
    } catch (EngineError& error) {
      exhausted_ = true;
      if (size_ == 0) throw;
      failure_ = std::move(error);
    }
    OrderWindow();
  }

  // The window's rows in their key order (KeyOrder); read order alone when a
  // key holds anything but a number. The rows are then moved into that order,
  // so that they are read one after the other.
  void OrderWindow() {
    if (key_columns_.empty() || size_ < 2) return;
    std::optional<std::vector<std::size_t>> order = KeyOrder(values_, columns_, key_columns_, size_);
    if (!order) return;
    order_ = std::move(*order);
    MoveRowsIntoOrder();
  }

  // Row k takes the row read at order_[k], one cycle of the permutation at a
  // time, through a single spare row.
  void MoveRowsIntoOrder() {
    placed_.assign(size_, false);
    spare_.resize(columns_);
    for (std::size_t start = 0; start < size_; ++start) {
      if (placed_[start] || order_[start] == start) continue;
      std::move(Row(start), Row(start) + columns_, spare_.begin());
      std::size_t to = start;
      while (order_[to] != start) {
        std::move(Row(order_[to]), Row(order_[to]) + columns_, Row(to));
        placed_[to] = true;
        to = order_[to];
      }
      std::move(spare_.begin(), spare_.end(), Row(to));
      placed_[to] = true;
    }
  }

  std::vector<Value>::iterator Row(std::size_t row) {
    return values_.begin() + static_cast<std::ptrdiff_t>(row * columns_);
  }

  std::shared_ptr<Connection> connection_;  // declared first: outlives the statement
  Statement statement_;
  std::size_t window_rows_;
  std::size_t window_bytes_;
  std::size_t columns_ = 0;
  std::vector<std::size_t> key_columns_;

  // The window's rows, one after the other, in the order handed over; rows of
  // a longer window before stay until overwritten (twice the bytes at most).
  std::vector<Value> values_;
  std::vector<Value> spare_;        // one row, while the rows are moved into order
  std::vector<bool> placed_;
  std::vector<std::size_t> order_;  // the read positions of the rows, in key order
  std::size_t size_ = 0;            // rows in the window
  std::size_t position_ = 0;        // the current row of the window
  bool exhausted_ = false;          // nothing left to read
  std::optional<EngineError> failure_;  // a read that failed after the window's rows
  std::vector<std::string> names_;  // read once: the loop asks for fields by name at every row
};

}  // namespace

std::unique_ptr<RecordsetImpl> MakeWindowedSnapshot(std::shared_ptr<Connection> connection,
                                                    const std::string& sql, const WindowOrder& order,
                                                    const std::vector<Value>& parameters) {
  return std::make_unique<WindowedSnapshot>(std::move(connection), sql, order, parameters);
}

}  // namespace kalimo::detail
