// The twelve sections of the data update, in the order the frame runs them.
// Each one receives the run after the frame has shown its stage caption.
#pragma once

#include <string>

#include "dataupdate/DataUpdateRun.h"

namespace kalimo {

SectionEnd RunLaboratoriesSection(DataUpdateRun& run);   // 1: laboratories, then roots
SectionEnd RunRemediesSection(DataUpdateRun& run);       // 2
SectionEnd RunSymptomsSection(DataUpdateRun& run);       // 3
SectionEnd RunTerrainsSection(DataUpdateRun& run);       // 5

// One of the three link tables (sections 4, 6 and 7).
struct LinkTable {
  const char* caption;
  const char* table;  // in both databases
  const char* source_sql;
  const char* first_key;
  const char* second_key;
  const char* count_sql;
  bool openings_skip_to_closing;  // false: the openings are unguarded
};
extern const LinkTable kRemedySymptomLinks;
extern const LinkTable kSymptomTerrainLinks;
extern const LinkTable kTerrainRemedyLinks;
SectionEnd RunLinkSection(DataUpdateRun& run, const LinkTable& links);

// The closing sections.
SectionEnd RunAcupuncturePointsSection(DataUpdateRun& run);  // 8
SectionEnd RunPhotosSection(DataUpdateRun& run);             // 9
SectionEnd RunOrderingSection(DataUpdateRun& run);           // 10
SectionEnd RunNutritionProfilesSection(DataUpdateRun& run);  // 11
SectionEnd RunWithdrawalSection(DataUpdateRun& run);         // 12

}  // namespace kalimo
