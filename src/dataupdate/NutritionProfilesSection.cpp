// Section 11: the nutrition profiles, added or overwritten by `Index`, with
// fixed values in place of empty ones and `Sexe` written only when given.
//
// A ProfilNutri table that exists but cannot be read leaves the section out
// without a message, as an absent one does.
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {

SectionEnd RunNutritionProfilesSection(DataUpdateRun& run) {
  ErrorModes& modes = run.modes;
  // Only this lookup's failure counts, not an error recorded before it.
  if (!modes.Step([&] { run.release.TableDefs(tables::kProfilNutri); })) {
    modes.Clear();
    return SectionEnd::kNext;
  }

  MergeStep step;
  step.table = tables::kProfilNutri;
  step.source_sql = "SELECT * From ProfilNutri ;";
  step.locate = LocateMode::kLookup;
  step.write = WriteMode::kAddOrUpdate;
  // The first profile is located in the step-tolerant mode the section starts in.
  step.rows = RowHandling::kStepTolerantFields;
  step.openings = Openings::kLeaveOutOnFailure;
  step.progress = Progress::kProfileNumber;
  step.outer_mode = ErrorMode::kUnguarded;
  step.key_field = "Index";
  step.keyed_query = [](const Recordset& profile) {
    return Query{"SELECT * From ProfilNutri WHERE [Index] = ? ;", {KeyValue(profile, "Index")}};
  };
  step.copied_fields = {{"Index"},
                        {"NomProfil", EmptyValue::kEmptyText},
                        {"AgeMin100", EmptyValue::kZero},
                        {"AgeMax100", EmptyValue::kZero},
                        {"Sexe", EmptyValue::kNotWritten},
                        {"Detail", EmptyValue::kEmptyText},
                        {"Commentaire", EmptyValue::kEmptyText}};
  RunMergeStep(run, step);
  return SectionEnd::kNext;
}

}  // namespace kalimo
