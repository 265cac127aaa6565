// A prepared statement lent by a Connection's cache: binding, stepping and
// reading columns as Values. Movable, not copyable; goes back to the cache
// (reset, bindings cleared) when destroyed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/EngineError.h"
#include "catalogue/Value.h"

struct sqlite3_stmt;

namespace kalimo::detail {

class Connection;
struct CachedStatement;

class Statement {
 public:
  Statement() = default;
  // `entry` is the connection's cache entry of the statement, null for one
  // prepared beside the cache.
  Statement(Connection* connection, CachedStatement* entry, sqlite3_stmt* stmt);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  bool Valid() const { return stmt_ != nullptr; }
  sqlite3_stmt* Handle() const { return stmt_; }

  // Binds `value` to parameter `index` (1-based).
  void Bind(int index, const Value& value);
  // Binds all parameters in order; 3001 when their number differs from the
  // statement's.
  void BindAll(const std::vector<Value>& values);

  // One step: true on a row, false when done; raises the mapped error.
  bool Step();
  // Steps to the end; returns the rows changed.
  int Run();
  // Steps to the end; hands back a failure instead of raising it, so that a
  // loop refusing many rows does not pay for unwinding.
  std::optional<EngineError> TryRun();
  void Reset();

  int ColumnCount() const;
  std::string ColumnName(int i) const;
  // The same without a copy; valid until the statement is prepared again.
  std::string_view ColumnNameView(int i) const;
  Value Column(int i) const;
  std::int64_t ColumnInteger(int i) const;

  // Lets the statement go now (back to the cache).
  void Release();

 private:
  Connection* connection_ = nullptr;
  CachedStatement* entry_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace kalimo::detail
