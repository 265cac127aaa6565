// The one exception type of the database engine: an error number of the
// classic engine family and a French description written by us.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace kalimo {

// Error numbers the update relies on.
namespace errors {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kInvalidUseOfNull = 94;
inline constexpr int kObjectNotSet = 91;
inline constexpr int kNoCurrentRecord = 3021;
inline constexpr int kUpdateWithoutEdit = 3020;
inline constexpr int kDuplicateKey = 3022;
inline constexpr int kFileNotFound = 3024;
inline constexpr int kWrongPassword = 3031;
inline constexpr int kTableNotFound = 3078;
inline constexpr int kFieldTooSmall = 3163;
inline constexpr int kRecordDeleted = 3167;
inline constexpr int kInvalidArgument = 3001;
inline constexpr int kCannotStartSession = 3002;  // the engine's own libraries failed to start
inline constexpr int kSyntaxError = 3075;  // syntax error in a criterion or expression
inline constexpr int kReservedError = 3000;  // reserved error: any other engine failure
inline constexpr int kRelatedRecordRequired = 3201;
inline constexpr int kInvalidOperation = 3219;
inline constexpr int kItemNotFound = 3265;
inline constexpr int kObjectExists = 3010;  // table already exists
inline constexpr int kFieldExists = 3191;   // field defined more than once
inline constexpr int kIndexExists = 3284;   // index already exists
inline constexpr int kValueRequired = 3314;
inline constexpr int kZeroLengthNotAllowed = 3315;
inline constexpr int kValidationRule = 3317;
inline constexpr int kNotADatabase = 3343;
inline constexpr int kNumericOverflow = 3349;
inline constexpr int kTypeConversion = 3421;
inline constexpr int kCannotOpenFile = 3051;  // file exists but cannot be opened (rights, lock)
inline constexpr int kDatabaseLocked = 3260;
inline constexpr int kReadOnly = 3027;             // database or object is read only
inline constexpr int kNoTransaction = 3034;        // commit or rollback without BeginTrans
inline constexpr int kDiskError = 3043;
inline constexpr int kDiskFull = 3026;             // no room left on the disk
inline constexpr int kDatabaseCorrupt = 3049;
inline constexpr int kOperationCancelled = 3059;  // a statement on a file from outside ran far too long
inline constexpr int kCannotExecuteSelect = 3065;
inline constexpr int kFieldNotRecognized = 3070;   // unknown column in a query or criterion
inline constexpr int kTextAfterStatement = 3142;   // a second statement in one SQL text
inline constexpr int kDatabaseExists = 3204;
inline constexpr int kNotSupported = 3251;         // operation not supported by this recordset
inline constexpr int kNoFieldDefined = 3264;       // table or index without fields
inline constexpr int kPrimaryKeyExists = 3283;
inline constexpr int kNotUpdatable = 3326;         // query cannot be a dynaset
inline constexpr int kObjectInvalid = 3420;        // closed database or recordset
}  // namespace errors

class EngineError : public std::runtime_error {
 public:
  EngineError(int number, std::string description);
  // An error of our own, described by the engine's French text for `number`.
  explicit EngineError(int number);
  // Copied, never moved from: a copy only counts one more user of the texts,
  // and a moved-from error would have none.
  EngineError(const EngineError&) = default;
  EngineError& operator=(const EngineError&) = default;

  int Number() const { return number_; }
  const std::string& Description() const { return *description_; }
  // The file, the disk or the machine failed (ErrorKind.h): never a row's
  // refusal nor a step's error, it ends the run.
  bool EndsRun() const;

 private:
  int number_;
  // Shared by the copies: a merge refuses many rows with the same error.
  std::shared_ptr<const std::string> description_;
};

// The French description the engine gives for an error number. Every error the
// engine raises carries exactly this text, except 3000, which adds the
// underlying failure's own message.
std::string DescribeError(int number);

}  // namespace kalimo
