// The rows of the sample catalogue (release 33) and of the sample release
// database (release 34), in French.
//
// Two parts: hand-written rows that exercise every section of the update
// (their notable keys are named below, for tests), and bulk rows whose number
// grows with `scale` (scale 0: hand-written rows only; scale 100: about 100k
// symptoms and 1M remedy-symptom links). The bulk rows are deterministic: the
// same scale always gives the same bytes of data.
#pragma once

namespace kalimo {
class Database;
}

namespace kalimo::sample {

// Fills an empty database made with layout::Layout::kCatalogue33, in one
// transaction.
void FillCatalogue33(Database& catalogue, int scale);
// Fills an empty database made with layout::Layout::kRelease34, in one
// transaction.
void FillRelease34(Database& release, int scale);

// Notable rows of the hand-written part.
namespace keys {
// Laboratories: the one with a quote is in both databases with another address;
// Velmont's picture is empty in the release; Herbier du Causse is only in the release.
inline constexpr const char* kLaboWithQuote = "Laboratoires d'Aubrac";
inline constexpr const char* kLaboChangedPictureEmptied = "Velmont";
inline constexpr const char* kLaboUnchanged = "Sorinel";
inline constexpr const char* kLaboOnlyInRelease = "Herbier du Causse";
// Roots: 2 is in both (the root-2 flag is true); 23, 24 and 25 only in the release.
inline constexpr int kRootFleurs = 2;
inline constexpr int kRootOligo = 23;
inline constexpr int kRootBourgeons = 24;
inline constexpr int kRootQuestionnaire = 25;
// Remedies.
inline constexpr int kRemedeArnicaChanged = 1;            // description changed
inline constexpr int kRemedeHypericumNewLabo = 3;         // laboratory changed
inline constexpr int kRemedePassifloraNew = 7;            // new, new group 7, new laboratory
inline constexpr int kRemedeZincRoot23 = 8;               // group 5, root 23
inline constexpr int kRemedeRibesRoot24 = 10;             // group 6, root 24
inline constexpr int kRemedeWithdrawnCatalogueOnly = 12;  // withdrawn, not in the release's Remedes
inline constexpr int kRemedeWithdrawnAndCarried = 13;     // withdrawn and carried in the release
inline constexpr int kRemedeWithdrawnNowhere = 99;        // withdrawn, in neither database
// Symptom groups and sub-groups: sub-group 5 (group 4) and 6 (group 5, root 25)
// are new and their groups are missing from the catalogue.
inline constexpr int kSousGroupeNewWithNewGroup = 5;
inline constexpr int kGroupeSympNew = 4;
// A remedy-symptom link in both databases with another Coef.
inline constexpr int kLinkRemede = 1;
inline constexpr int kLinkSymptome = 1;
inline constexpr int kLinkCoefCatalogue = 2;
inline constexpr int kLinkCoefRelease = 3;
}  // namespace keys

// The release's Systeme.LastRemede: its highest remedy number (the bulk
// remedies are numbered from 2651).
int LastRemede(int scale);

}  // namespace kalimo::sample
