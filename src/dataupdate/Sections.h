// The twelve sections of the data update, in the order the frame runs them.
// Each one receives the run after the frame has shown its stage caption and
// switched to the error-handling mode the section declares it starts in.
#pragma once

#include <functional>
#include <string>

#include "catalogue/ErrorModes.h"
#include "dataupdate/DataUpdateRun.h"
#include "ui/Ui.h"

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

// A section as the frame runs it. `starts_in` is the mode in force when its
// body begins, whatever mode the section before it left.
struct Section {
  const char* caption;
  Label repainted;  // the label repainted with the caption
  ErrorMode starts_in;
  std::function<SectionEnd(DataUpdateRun&)> run;
};

// Sections 1 to 7, left at the first that skips to the closing sections.
extern const Section kOrderedSections[7];
// Sections 8 to 12, run on either route.
extern const Section kClosingSections[5];

// Shows the caption, enters the section's starting mode and runs it in its own
// transaction, committed at its end and also when an error leaves it.
SectionEnd RunSection(DataUpdateRun& run, const Section& section);

}  // namespace kalimo
