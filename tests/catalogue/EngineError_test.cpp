#include "catalogue/EngineError.h"

#include <gtest/gtest.h>

#include <set>

namespace kalimo {
namespace {

TEST(EngineErrorTest, EveryNumberHasItsOwnFrenchDescription) {
  const int numbers[] = {
      errors::kInvalidUseOfNull,   errors::kObjectNotSet,        errors::kNoCurrentRecord,
      errors::kUpdateWithoutEdit,  errors::kDuplicateKey,        errors::kFileNotFound,
      errors::kWrongPassword,      errors::kTableNotFound,       errors::kFieldTooSmall,
      errors::kRecordDeleted,      errors::kInvalidArgument,     errors::kSyntaxError,
      errors::kSqlSyntaxError,     errors::kRelatedRecordRequired, errors::kInvalidOperation,
      errors::kItemNotFound,       errors::kObjectExists,        errors::kFieldExists,
      errors::kIndexExists,        errors::kValueRequired,       errors::kZeroLengthNotAllowed,
      errors::kValidationRule,     errors::kNotADatabase,        errors::kNumericOverflow,
      errors::kTypeConversion,     errors::kCannotOpenFile,      errors::kDatabaseLocked,
      errors::kReadOnly,           errors::kNoTransaction,       errors::kDiskError,
      errors::kDatabaseCorrupt,    errors::kCannotExecuteSelect, errors::kFieldNotRecognized,
      errors::kTextAfterStatement, errors::kDatabaseExists,      errors::kNotSupported,
      errors::kNoFieldDefined,     errors::kPrimaryKeyExists,    errors::kNotUpdatable,
      errors::kObjectInvalid,
  };
  std::set<std::string> seen;
  const std::string generic = DescribeError(99999);
  for (int number : numbers) {
    std::string text = DescribeError(number);
    EXPECT_NE(text, generic) << number;
    EXPECT_TRUE(seen.insert(text).second) << number << " shares its text";
    EngineError error(number);
    EXPECT_EQ(error.Number(), number);
    EXPECT_EQ(error.Description(), text);
  }
  EXPECT_EQ(DescribeError(errors::kInvalidUseOfNull), "Utilisation incorrecte de Null.");
  EXPECT_EQ(DescribeError(errors::kWrongPassword), "Mot de passe non valide.");
}

}  // namespace
}  // namespace kalimo
