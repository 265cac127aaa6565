// The search criteria: any text is read into terms or refused with 3075, a
// criterion written back from its terms reads the same, and FindFirst on a
// real dynaset raises nothing but engine errors.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/SqlLiteral.h"
#include "catalogue/detail/Criterion.h"
#include "catalogue/detail/SqlText.h"
#include "sample/ReferenceLayout.h"

namespace {

using kalimo::Database;
using kalimo::Engine;
using kalimo::EngineError;

// A catalogue with a few remedies, made once per process and removed at exit.
Database& Catalogue() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kalimo-fuzz-criterion-" + std::to_string(getpid()) + ".mdb");
  static Database database = [] {
    std::filesystem::remove(path);
    Database db = Engine::CreateDatabase(path.string());
    kalimo::layout::CreateLayout(db, kalimo::layout::Layout::kCatalogue34);
    db.Execute("INSERT INTO Remedes ([Index Remede], [Nom Remede], [Nom Labo]) VALUES "
               "(1, 'Arnica', 'Velmont'), (2, 'Élixir d''or', 'ÉLIXIRS DU SUD'), (100, 'x', NULL)");
    std::atexit([] { std::filesystem::remove(path); });
    return db;
  }();
  return database;
}

// The criterion a caller would write for `terms`; doubles are left out, since
// their shortest text may need an exponent, which criteria do not take.
std::string WriteBack(const std::vector<kalimo::detail::CriterionTerm>& terms, bool& written) {
  std::string out;
  written = true;
  for (const auto& term : terms) {
    if (term.value.IsDouble() || term.field.find(']') != std::string::npos) written = false;
    if (!out.empty()) out += " AND ";
    out += "[" + term.field + "]=";
    out += term.value.IsText() ? kalimo::SqlLiteral(term.value)
                               : term.value.IsInteger() ? std::to_string(term.value.AsInteger()) : "";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string criterion(reinterpret_cast<const char*>(data), size);
  try {
    const auto terms = kalimo::detail::ParseCriterion(criterion);
    bool written = false;
    const std::string again = WriteBack(terms, written);
    if (written && kalimo::detail::ParseCriterion(again) != terms) std::abort();
  } catch (const EngineError& error) {
    if (error.Number() != kalimo::errors::kSyntaxError) std::abort();
  }
  try {
    kalimo::Recordset remedies =
        Catalogue().OpenRecordset("SELECT * FROM Remedes", kalimo::RecordsetType::kDynaset);
    remedies.FindFirst(criterion);
    if (!remedies.NoMatch()) (void)remedies.Field("Index Remede");
  } catch (const EngineError&) {
  }
  return 0;
}
