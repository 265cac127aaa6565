/*
 * Fills a catalogue of release 33 or a release 34 database with matching sample rows, so that a
 * merge of the two meets added, changed, unchanged and withdrawn records. Both fill functions go
 * through Fill, which runs one Add function after another inside a single transaction, with Target
 * choosing the variant of each row. Small hand-written rows carry the special cases, and Bulk adds
 * generated rows whose number grows with the scale. Keys, names and random draws depend only on
 * the row number, so a bulk row has the same key in both databases. The tables must exist
 * beforehand and be empty, because the keys are fixed.
 */
#include "sample/SampleContent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "sample/ReferenceLayout.h"
#include "catalogue/CommitGuard.h"
#include "sample/Bitmap.h"
#include "sample/TableWriter.h"

namespace kalimo::sample {
namespace {

namespace t = tables;
namespace f = fields;

using Row = std::vector<Value>;
// A default-constructed Value stands for the empty field. Being a Value, it also gives conditional
// expressions such as "release ? Value(...) : kNull" a common type.
const Value kNull;

// Which database a function fills; the release is the catalogue of release
// 33 with the changes and additions of release 34.
enum class Target { kCatalogue33, kRelease34 };

// The values of each row follow the order of `fields`; a column that is not named there is left to
// the table's default.
void AddRows(Database& database, const char* table, const std::vector<std::string>& fields,
             const std::vector<Row>& rows) {
  TableWriter writer(database, table, fields);
  for (const Row& row : rows) writer.Add(row);
}

// Deterministic pseudo-random numbers (splitmix64).
class Random {
 public:
  // A fixed seed makes every run produce the same sequence. Each user creates its own generator
  // (34 for links, 7 for points), so a change in the draws of one table leaves the other table
  // alone.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state advances by a constant and the output is mixed from a copy. The arithmetic is
  // unsigned, so overflow wraps modulo 2^64 by definition, and the result is the same on every
  // platform, which the standard library's distributions do not promise.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1, so 1 + Below(3) is a coefficient from 1 to 3. n must be positive: zero would
  // divide by zero, and a negative n would turn into a huge unsigned divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Row counts of the bulk part. The catalogue holds the first part of each
// range (release 33); the release holds all of it (release 34).
struct Bulk {
  // The proportions matter as well as the sizes: at every scale there are 5 sub-groups per symptom
  // group, 20 symptoms per sub-group and 10 terrains per terrain group, and the steps of 10, 5 and
  // 100 in the release-only tables stay within these counts. Scale 0 gives no bulk rows, only the
  // hand-written ones.
  explicit Bulk(int scale)
      : remedies(100 * scale),
        symptom_groups(10 * scale),
        sub_groups(50 * scale),
        symptoms(1000 * scale),
        terrain_groups(2 * scale),
        terrains(20 * scale),
        photos(2 * scale),
        profiles(scale),
        triage_rem(10 * scale),
        triage_gr_symp(2 * scale),
        withdrawn(scale) {}
  int remedies, symptom_groups, sub_groups, symptoms, terrain_groups, terrains, photos, profiles,
      triage_rem, triage_gr_symp, withdrawn;
};

// First keys of the bulk rows, above the hand-written ones.
constexpr int kFirstBulkRemede = 2651;
// The keys 60 and 98, which the triage tables use for records that exist nowhere, lie below the
// bulk ranges of their tables; a lower start could bring them to life at a larger scale.
constexpr int kFirstBulkGroupeSymp = 100;
constexpr int kFirstBulkSousGroupe = 1000;
constexpr int kFirstBulkSymptome = 10000;
constexpr int kFirstBulkGroupeLoc = 100;
constexpr int kFirstBulkLoc = 100;
constexpr int kFirstBulkPhoto = 100;
constexpr int kFirstBulkProfil = 100;

// Part of a bulk range that release 33 already held.
bool InCatalogue(int i, int count, int percent) {
  // True for the first `percent` of the range, with a partial row rounded up: 100 remedies at 90
  // give offsets 0 to 89, while 2 terrain groups at 80 give both, since 100 < 160. Once false it
  // stays false for larger i, so a loop in key order may break at the first miss. The products are
  // 64-bit to keep large scales from overflowing.
  return static_cast<std::int64_t>(i) * 100 < static_cast<std::int64_t>(count) * percent;
}

constexpr std::array kLatinNames = {
    "Arnica montana",       "Belladonna",          "Bryonia alba",        "Calendula officinalis",
    "Chamomilla",           "Gelsemium sempervirens", "Hepar sulfuris",   "Ignatia amara",
    "Lachesis mutus",       "Lycopodium clavatum", "Natrum muriaticum",   "Nux vomica",
    "Phosphorus",           "Pulsatilla",          "Rhus toxicodendron",  "Sepia officinalis",
    "Silicea",              "Sulfur",              "Thuya occidentalis",  "Apis mellifica",
    "Cocculus indicus",     "Drosera rotundifolia", "Ferrum phosphoricum", "Kalium bichromicum",
};
// Runs parallel to kLatinNames: entry n is the French name of Latin entry n, as with "Souci" and
// "Calendula officinalis" at index 3. Both lists need the same order and length, or the two names
// of a bulk remedy stop matching.
constexpr std::array kFrenchNames = {
    "Arnica",            "Belladone",        "Bryone",          "Souci",
    "Camomille",         "Jasmin jaune",     "Foie de soufre",  "Fève de Saint-Ignace",
    "Venin de lachesis", "Lycopode",         "Sel marin",       "Noix vomique",
    "Phosphore",         "Anémone pulsatille", "Sumac vénéneux", "Encre de seiche",
    "Silice",            "Soufre",           "Thuya",           "Abeille",
    "Coque du Levant",   "Rossolis",         "Phosphate de fer", "Bichromate de potassium",
};
constexpr std::array kDilutions = {"4 CH", "5 CH", "7 CH", "9 CH", "15 CH", "30 CH", "TM", "3 DH"};
constexpr std::array kIndications = {
    "Douleurs et contusions.",          "Fièvre brutale, visage rouge.",
    "Toux sèche, soif de grandes quantités.", "Irritabilité, douleurs dentaires.",
    "Trac, appréhension.",              "Troubles digestifs après les excès.",
    "Rhinopharyngites à répétition.",   "Fatigue nerveuse, hypersensibilité.",
};
constexpr std::array kBodyParts = {"Tête", "Yeux", "Oreilles", "Nez", "Gorge", "Poitrine",
                                   "Estomac", "Ventre", "Dos", "Membres", "Peau", "Psychisme"};
constexpr std::array kSensations = {
    "Douleur lancinante", "Brûlure",        "Démangeaisons",  "Sensation de lourdeur",
    "Crampes",            "Picotements",    "Élancements",    "Raideur",
    "Gonflement",         "Sensation de froid", "Tiraillements", "Battements",
};
constexpr std::array kModalities = {
    "aggravée par le froid",    "améliorée par la chaleur",   "le matin au réveil",
    "après le repas",           "la nuit vers 3 heures",      "au moindre mouvement",
    "améliorée par le repos",   "par temps humide",           "en position couchée",
    "à la pression",            "au grand air",               "pendant les règles",
    "après une contrariété",    "en fin de journée",          "au bord de la mer",
};
constexpr std::array kTerrainNames = {"Carbonique", "Phosphorique", "Fluorique", "Sulfurique",
                                      "Psorique",   "Sycotique",    "Tuberculinique", "Luétique"};
constexpr std::array kLabos = {"Laboratoires d'Aubrac", "Velmont", "Sorinel", "Herbier du Causse"};

// The Latin name changes with each row and the dilution after each full pass of 24 names: i = 25
// gives "Belladonna 5 CH". The 24 names and 8 dilutions make 192 different names, so from scale 2
// on names repeat and only the key identifies a remedy.
std::string BulkRemedeName(int i) {
  return std::string(kLatinNames[i % kLatinNames.size()]) + " " +
         kDilutions[(i / kLatinNames.size()) % kDilutions.size()];
}

// The sensation changes with each row and the modality after every 12 rows. A changed name takes
// the next modality, so it differs from the unchanged one: j = 20 is "Gonflement améliorée par la
// chaleur" unchanged and "Gonflement le matin au réveil" changed. The 180 combinations repeat
// within the 1000 symptoms of scale 1.
std::string BulkSymptomeName(int j, bool changed) {
  std::size_t modality = (j / kSensations.size()) % kModalities.size();
  if (changed) modality = (modality + 1) % kModalities.size();
  return std::string(kSensations[j % kSensations.size()]) + " " + kModalities[modality];
}

// Hand-written rows --------------------------------------------------------

void AddRoots(Database& db, Target target) {
  std::vector<Row> rows = {
      {1, "Remèdes", 1},
      {2, target == Target::kCatalogue33 ? "Fleurs de Bach" : "Élixirs floraux", 1},
      {3, "Symptômes", 2},
      {4, "Terrains", 3},
  };
  // Roots 23 and 24 are the ones that the release's remedy groups 5 and 6 hang from.
  if (target == Target::kRelease34) {
    rows.push_back({23, "Oligo-éléments", 1});
    rows.push_back({24, "Gemmothérapie", 1});
    rows.push_back({25, "Questionnaire", 2});
  }
  AddRows(db, t::kRoot, {f::kIndexRoot, f::kNomRoot, f::kType}, rows);
}

// The shared laboratories cover the three picture cases: one gains a picture, one loses it and one
// stays without. The first two also change address, and the third is identical in both databases,
// so a merge has nothing to do for it.
void AddLabos(Database& db, Target target) {
  const bool release = target == Target::kRelease34;
  std::vector<Row> rows = {
      {keys::kLaboWithQuote,
       release ? "14 route de Laguiole, 12210 Aubrac" : "12 route de Laguiole, 12210 Aubrac",
       release ? Value(MakeGradientBitmap(16, 16, 11)) : kNull},
      {keys::kLaboChangedPictureEmptied,
       release ? "5 avenue Foch, 69006 Lyon" : "3 rue des Tilleuls, 69003 Lyon",
       release ? kNull : Value(MakeGradientBitmap(16, 16, 12))},
      {keys::kLaboUnchanged, "Zone artisanale de Kergaradec, 29200 Brest", kNull},
  };
  if (release) {
    rows.push_back({keys::kLaboOnlyInRelease, "Place du Foirail, 48500 La Canourgue",
                    Value(MakeGradientBitmap(16, 16, 13))});
  }
  AddRows(db, t::kLabos, {f::kNomLabo, f::kAdresseLabo, f::kImageLabo}, rows);
}

// The catalogue branch names only three fields because the release 33 layout has no IndexParent.
// In the release, group 3 names 38 as its parent before row 38 is inserted, so IndexParent must
// stay without a foreign key. Groups 38 and 40 have names that differ only in case, which the
// NOCASE columns compare as equal.
void AddGroupesDeRemedes(Database& db, Target target) {
  if (target == Target::kCatalogue33) {
    AddRows(db, t::kGroupeDeRemedes, {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot},
            {{1, "Plantes", 1}, {2, "Minéraux", 1}, {3, "Fleurs de Bach", 2}, {38, "Fleurs", 1}});
    return;
  }
  AddRows(db, t::kGroupeDeRemedes,
          {f::kIndexGroupeRem, f::kNomGroupeRem, f::kIndexRoot, f::kIndexParent},
          {{1, "Plantes médicinales", 1, 0},
           {2, "Minéraux", 1, 0},
           {3, "Fleurs de Bach", 2, 38},
           {5, "Oligo-éléments", 23, 0},
           {6, "Bourgeons", 24, 0},
           {7, "Teintures mères", 1, 1},
           {38, "Fleurs", 1, 0},
           {40, "FLEURS", 1, 38}});
}

// Among the hand-written remedies, 1 changes its description and 3 its laboratory, 7 to 11 and 14
// are in the release alone, 12 is in the catalogue alone, and the others are the same in both.
// Remedy 14 has neither description nor picture.
void AddRemedes(Database& db, Target target, const Bulk& bulk) {
  const bool release = target == Target::kRelease34;
  TableWriter writer(db, t::kRemedes,
                     {f::kIndexRemede, f::kIndexGroupeRem, f::kNomRemede, f::kNomRemedeFrancais,
                      f::kDescription, f::kImageDuRemede, f::kNomLabo});
  writer.Add({1, 1, "Arnica montana", "Arnica",
              release ? "Contusions, chocs, courbatures, ecchymoses." : "Contusions, chocs, courbatures.",
              "arnica.jpg", keys::kLaboWithQuote});
  writer.Add({2, 1, "Calendula officinalis", "Souci", "Plaies, irritations de la peau.",
              "calendula.jpg", "Velmont"});
  writer.Add({3, 1, "Hypericum perforatum", "Millepertuis", "Douleurs des nerfs, coupures.",
              "hypericum.jpg", release ? keys::kLaboWithQuote : "Sorinel"});
  writer.Add({4, 2, "Magnesia phosphorica", "Phosphate de magnésium", "Crampes, spasmes.", kNull,
              "Velmont"});
  writer.Add({5, 3, "Rescue", "Mélange de secours", "Choc émotionnel, panique.", "rescue.jpg",
              "Sorinel"});
  writer.Add({6, 3, "Mimulus", "Mimule", "Peurs connues, timidité.", kNull, "Sorinel"});
  if (release) {
    writer.Add({7, 7, "Passiflora incarnata", "Passiflore", "Nervosité, troubles du sommeil.",
                "passiflore.jpg", keys::kLaboOnlyInRelease});
    writer.Add({8, 5, "Zincum", "Zinc", "Immunité, peau.", kNull, "Velmont"});
    writer.Add({9, 5, "Cuivre-Or-Argent", "Cuivre-Or-Argent", "Fatigue, baisse de l'immunité.", kNull,
                "Sorinel"});
    writer.Add({10, 6, "Ribes nigrum", "Cassis (bourgeons)", "Allergies, inflammations.",
                "cassis.jpg", keys::kLaboOnlyInRelease});
    writer.Add({11, 6, "Tilia tomentosa", "Tilleul argenté", "Anxiété, sommeil agité.", kNull,
                keys::kLaboOnlyInRelease});
    writer.Add({14, 1, "Echinacea purpurea", "Échinacée", kNull, kNull, "Velmont"});
  } else {
    writer.Add({12, 1, "Ancienne formule digestive", "Formule digestive", "Retirée du catalogue.",
                kNull, "Velmont"});
  }
  writer.Add({13, 1, "Valeriana officinalis", "Valériane", "Insomnie, nervosité.", "valeriane.jpg",
              keys::kLaboWithQuote});

  // The release 33 catalogue knew only groups 1 to 3 and its own laboratories.
  constexpr std::array kReleaseGroups = {1, 2, 3, 5, 6, 7};
  for (int i = 0; i < bulk.remedies; ++i) {
    // Leaving the loop here gives the catalogue offsets 0 to 89 at scale 1, so the release brings
    // ten new bulk remedies, 2741 to 2750.
    if (!release && !InCatalogue(i, bulk.remedies, 90)) break;
    int group = kReleaseGroups[i % kReleaseGroups.size()];
    const char* labo = kLabos[i % kLabos.size()];
    std::string description = kIndications[i % kIndications.size()];
    if (!release) {
      // Groups 5, 6 and 7 do not exist in the catalogue, so their remedies go to group 1 there.
      // Offset 3, for example, is in group 1 in the catalogue and in group 5 in the release, which
      // gives a merge a changed group.
      if (group > 3) group = 1;
      // Wrapping labo in std::string makes this a comparison of text and not of pointers.
      if (std::string(labo) == keys::kLaboOnlyInRelease) labo = "Velmont";
    } else if (i % 10 == 0) {
      // Every tenth release description gets a second sentence three places further in the list of
      // eight, so it never repeats the first: offset 10 combines entries 2 and 5.
      description += " Nouvelle indication : " + std::string(kIndications[(i + 3) % kIndications.size()]);
    }
    writer.Add({kFirstBulkRemede + i, group, BulkRemedeName(i),
                std::string(kFrenchNames[i % kFrenchNames.size()]) + " " +
                    kDilutions[(i / kLatinNames.size()) % kDilutions.size()],
                description, kNull, labo});
  }
}

// Groups are added before the sub-groups that name them, because the catalogue's foreign key
// refuses an orphan sub-group.
void AddSymptomGroups(Database& db, Target target, const Bulk& bulk) {
  const bool release = target == Target::kRelease34;
  TableWriter groups(db, t::kGroupeDeSymptomes, {f::kIndexGroupeSymp, f::kNomGroupeSymp, f::kIndexRoot});
  groups.Add({1, release ? "Tête et visage" : "Tête", 3});
  groups.Add({2, "Digestion", 3});
  groups.Add({3, "Sommeil", 3});
  if (release) {
    groups.Add({keys::kGroupeSympNew, "Peau", 3});
    groups.Add({5, "Articulations", keys::kRootQuestionnaire});
  }
  for (int g = 0; g < bulk.symptom_groups; ++g) {
    if (!release && !InCatalogue(g, bulk.symptom_groups, 80)) break;
    std::string name = kBodyParts[g % kBodyParts.size()];
    // Body parts repeat after 12 groups, so later ones get a number: g = 12 becomes "Tête (2)".
    // Scale 1 has only 10 groups and needs no suffix.
    if (g >= static_cast<int>(kBodyParts.size())) name += " (" + std::to_string(g / kBodyParts.size() + 1) + ")";
    groups.Add({kFirstBulkGroupeSymp + g, name, 3});
  }

  std::vector<std::string> sub_fields = {f::kIndexSousGroupeSymp, f::kIndexGroupeSymp, f::kNomSousGroupeSymp};
  if (release) sub_fields.push_back(f::kIndexParent);
  TableWriter subs(db, t::kSousGroupeDeSymptomes, sub_fields);
  // The parent is dropped for the catalogue, whose table has no such field. The row must switch on
  // the same flag as sub_fields, so that values and fields stay equal in number.
  auto add_sub = [&](int index, int group, const std::string& name, int parent) {
    subs.Add(release ? Row{index, group, name, parent} : Row{index, group, name});
  };
  add_sub(1, 1, "Maux de tête", 0);
  add_sub(2, 1, release ? "Vertiges et étourdissements" : "Vertiges", 0);
  add_sub(3, 2, "Estomac", 0);
  add_sub(4, 3, "Insomnie", 0);
  if (release) {
    add_sub(keys::kSousGroupeNewWithNewGroup, keys::kGroupeSympNew, "Eczéma", 0);
    add_sub(6, 5, "Douleurs articulaires", 0);
    add_sub(7, 2, "Intestins", 3);
  }
  for (int k = 0; k < bulk.sub_groups; ++k) {
    if (!release && !InCatalogue(k, bulk.sub_groups, 80)) break;
    // Spreads the sub-groups evenly and in order over the groups: k = 37 gives 37 * 10 / 50 =
    // group 7. The catalogue keeps 80 percent of both ranges, so its last sub-group, k = 39 at
    // scale 1, still falls in group 7, which it holds. Different percentages could leave orphans.
    const int group = static_cast<int>(static_cast<std::int64_t>(k) * bulk.symptom_groups / bulk.sub_groups);
    add_sub(kFirstBulkSousGroupe + k, kFirstBulkGroupeSymp + group,
            std::string(kBodyParts[group % kBodyParts.size()]) + " : " + kSensations[k % kSensations.size()],
            0);
  }
}

void AddSymptomes(Database& db, Target target, const Bulk& bulk) {
  const bool release = target == Target::kRelease34;
  TableWriter writer(db, t::kSymptomes,
                     {f::kIndexSymptome, f::kNomSymptome, f::kIndexSousGroupeSymp, f::kDetailSymptome});
  writer.Add({1, "Maux de tête le matin", 1, kNull});
  writer.Add({2, release ? "Migraine avec nausées et vomissements" : "Migraine avec nausées", 1,
              release ? "Souvent du côté gauche, aggravée par la lumière." : "Souvent du côté gauche."});
  writer.Add({3, "Vertiges en se levant", 2, kNull});
  writer.Add({4, release ? "Brûlures d'estomac après le repas" : "Brûlures d'estomac", 3, kNull});
  writer.Add({5, "Réveils nocturnes", 4, kNull});
  if (release) {
    writer.Add({6, "Plaques rouges qui démangent", keys::kSousGroupeNewWithNewGroup, kNull});
    writer.Add({7, "Douleurs du genou à la marche", 6, "Aggravées par l'humidité."});
    writer.Add({8, "Ballonnements", 7, kNull});
    writer.Add({9, "Difficultés d'endormissement", 4, kNull});
  }
  for (int j = 0; j < bulk.symptoms; ++j) {
    if (!release && !InCatalogue(j, bulk.symptoms, 80)) break;
    // Twenty consecutive symptoms share a sub-group, so j = 799, the catalogue's last at scale 1,
    // lands in sub-group 39, its last as well. The 64-bit product is needed because a 32-bit one
    // would overflow from scale 208 on.
    const int sub = static_cast<int>(static_cast<std::int64_t>(j) * bulk.sub_groups / bulk.symptoms);
    // One symptom in twenty has a new name in the release, which with twenty per sub-group is the
    // first of each.
    const bool changed = release && j % 20 == 0;
    // Every seventh symptom has a detail text and the others an empty field; the text is the same
    // in both databases, so only the name differs in a changed row.
    writer.Add({kFirstBulkSymptome + j, BulkSymptomeName(j, changed), kFirstBulkSousGroupe + sub,
                j % 7 == 0 ? Value(std::string(kIndications[j % kIndications.size()])) : kNull});
  }
}

void AddTerrains(Database& db, Target target, const Bulk& bulk) {
  const bool release = target == Target::kRelease34;
  std::vector<std::string> group_fields = {f::kIndexGroupeLoc, f::kNomGroupeLoc, f::kIndexRoot};
  if (release) group_fields.push_back(f::kIndexParent);
  TableWriter groups(db, t::kGroupeLocalisations, group_fields);
  // The 4 is the root "Terrains" from AddRoots. As with the sub-groups, the parent is written only
  // when group_fields contains IndexParent.
  auto add_group = [&](int index, const std::string& name, int parent) {
    groups.Add(release ? Row{index, name, 4, parent} : Row{index, name, 4});
  };
  add_group(1, "Constitutions", 0);
  if (release) {
    add_group(2, "Diathèses", 0);
    add_group(3, "Tempéraments", 2);
  }
  for (int g = 0; g < bulk.terrain_groups; ++g) {
    // Rounding up keeps both bulk groups in the catalogue at scale 1, although 80 percent of 2 is
    // less than 2.
    if (!release && !InCatalogue(g, bulk.terrain_groups, 80)) break;
    add_group(kFirstBulkGroupeLoc + g, "Terrains " + std::to_string(g + 1), 0);
  }

  TableWriter terrains(db, t::kLocalisations, {f::kIndexLoc, f::kIndexGroupeLoc, f::kNomLoc});
  terrains.Add({1, 1, "Carbonique"});
  terrains.Add({2, 1, release ? "Phosphorique longiligne" : "Phosphorique"});
  if (release) {
    terrains.Add({3, 1, "Fluorique"});
    terrains.Add({4, 2, "Diathèse arthritique"});
    terrains.Add({5, 3, "Tempérament nerveux"});
  }
  for (int l = 0; l < bulk.terrains; ++l) {
    if (!release && !InCatalogue(l, bulk.terrains, 80)) break;
    // Ten terrains go to each group, so at scale 1 the catalogue's terrains 0 to 15 use groups 0
    // and 1, both of which it holds.
    const int group = static_cast<int>(static_cast<std::int64_t>(l) * bulk.terrain_groups / bulk.terrains);
    terrains.Add({kFirstBulkLoc + l, kFirstBulkGroupeLoc + group,
                  std::string(kTerrainNames[l % kTerrainNames.size()]) + " " + std::to_string(l + 1)});
  }
}

// Writes the three link tables. A link goes into the catalogue only when both of its ends are
// there, so the catalogue's bulk links are a subset of the release's, apart from some
// coefficients.
void AddLinks(Database& db, Target target, const Bulk& bulk) {
  const bool release = target == Target::kRelease34;
  Random random(34);

  TableWriter rem_symp(db, t::kLiensRemedeSymptome, {f::kIndexRemede, f::kIndexSymptome, f::kCoef});
  rem_symp.Add({keys::kLinkRemede, keys::kLinkSymptome,
                release ? keys::kLinkCoefRelease : keys::kLinkCoefCatalogue});
  rem_symp.Add({1, 2, 1});
  rem_symp.Add({4, 4, 2});
  rem_symp.Add({5, 5, 1});
  if (release) {
    // These links join records of which at least one is new in release 34, so they can be added
    // only once the new remedies and symptoms are in place.
    rem_symp.Add({7, 5, 2});
    rem_symp.Add({7, 9, 3});
    rem_symp.Add({14, 6, 2});
    rem_symp.Add({2, 6, 3});
    rem_symp.Add({11, 7, 2});
    rem_symp.Add({10, 7, 1});
  }
  // Ten remedies per symptom, all different: offsets m * (remedies / 10).
  if (bulk.remedies >= 10) {
    const int step = bulk.remedies / 10;
    for (int j = 0; j < bulk.symptoms; ++j) {
      const bool symptom_known = InCatalogue(j, bulk.symptoms, 80);
      // Stopping early does not disturb the coefficients: the draws for all earlier symptoms have
      // been made, and none are needed after this one.
      if (!release && !symptom_known) break;
      for (int m = 0; m < 10; ++m) {
        // The start moves by 7 per symptom and the ten remedies lie one step apart. At scale 1,
        // symptom 1 gets offsets 7, 17 and so on up to 97. The largest shift, 9 * step, is below
        // the number of remedies, so no pair occurs twice.
        const int i = (j * 7 + m * step) % bulk.remedies;
        // The draw must come before the test that skips a remedy. Otherwise the catalogue would
        // use fewer numbers than the release, and every later coefficient would differ between the
        // two databases.
        const int coef = 1 + random.Below(3);
        // This skips and does not break, because i wraps around: after a remedy outside the
        // catalogue a lower one may follow.
        if (!release && !InCatalogue(i, bulk.remedies, 90)) continue;
        // One link in twenty of release 33 had another coefficient.
        const int stored = (!release && (j + m) % 20 == 0) ? 1 + coef % 3 : coef;
        // A changed coefficient moves one place in the cycle 1, 2, 3, so it never equals the
        // release's value: 1 becomes 2, 2 becomes 3 and 3 becomes 1.
        rem_symp.Add({kFirstBulkRemede + i, kFirstBulkSymptome + j, stored});
      }
    }
  }

  TableWriter symp_loc(db, t::kLiensSympLoc, {f::kIndexLoc, f::kIndexSymptome, f::kCoef});
  symp_loc.Add({1, 1, release ? 2 : 1});
  if (release) {
    symp_loc.Add({2, 4, 1});
    symp_loc.Add({4, 7, 2});
    symp_loc.Add({5, 9, 1});
  }
  if (bulk.terrains > 0) {
    for (int j = 0; j < bulk.symptoms; j += 2) {
      const int l = (j / 2) % bulk.terrains;
      // The terrain wraps around while the symptom grows, so either end may be missing. At scale
      // 1, j = 32 gives terrain 16, which the catalogue lacks, while j = 40 gives terrain 0 again.
      if (!release && !(InCatalogue(j, bulk.symptoms, 80) && InCatalogue(l, bulk.terrains, 80))) continue;
      symp_loc.Add({kFirstBulkLoc + l, kFirstBulkSymptome + j, 1 + (j / 2) % 3});
    }
  }

  TableWriter rem_loc(db, t::kLiensRemLoc, {f::kIndexLoc, f::kIndexRemede, f::kCoef});
  rem_loc.Add({1, 1, release ? 3 : 1});
  if (release) {
    rem_loc.Add({2, 4, 2});
    rem_loc.Add({3, 7, 1});
    rem_loc.Add({5, 11, 1});
  }
  // Two terrains are the minimum for the half-range shift below to be at least 1 and the two links
  // of a remedy to differ.
  if (bulk.terrains >= 2) {
    for (int i = 0; i < bulk.remedies; ++i) {
      for (int m = 0; m < 2; ++m) {
        // The second terrain lies half the range after the first. With 20 terrains, remedy 5 gets
        // 15 and 5, both in the catalogue, and remedy 6 gets 18 and 8, of which the catalogue
        // keeps only 8.
        const int l = (i * 3 + m * (bulk.terrains / 2)) % bulk.terrains;
        if (!release && !(InCatalogue(i, bulk.remedies, 90) && InCatalogue(l, bulk.terrains, 80))) continue;
        rem_loc.Add({kFirstBulkLoc + l, kFirstBulkRemede + i, 1 + (i + m) % 3});
      }
    }
  }
}

void AddPointsAcu(Database& db, Target target, const Bulk& bulk) {
  const bool release = target == Target::kRelease34;
  TableWriter writer(db, t::kPointsAcu,
                     {f::kIndexRemede, f::kIndexImageAcu, f::kAbcisse, f::kOrdonnee, f::kRayon, f::kCouleur});
  // Point (1, 1) moves in release 34; (4, 2) stays; (7, 1) and (7, 3) are new.
  writer.Add({1, 1, release ? 125 : 120, release ? 82 : 80, 6, 255});
  writer.Add({4, 2, 200, 140, 5, 65280});
  if (release) {
    writer.Add({7, 1, 90, 210, 4, 16711680});
    writer.Add({7, 3, 60, 40, 5, 255});
  }
  Random random(7);
  for (int i = 0; i < bulk.remedies; i += 2) {
    // Both coordinates are drawn before the row can be skipped or moved, so the catalogue and the
    // release agree on the position of each point they share.
    const int x = 20 + random.Below(300);
    const int y = 20 + random.Below(400);
    if (!release && !InCatalogue(i, bulk.remedies, 90)) continue;
    // Of the even offsets used here, those divisible by 10 have x shifted by 5 in the release; y,
    // radius and colour stay the same, so a merge sees a change in a single field.
    const bool moved = release && i % 10 == 0;
    writer.Add({kFirstBulkRemede + i, 1 + (i / 2) % 12, moved ? x + 5 : x, y, 4 + i % 3,
                (i % 3 == 0) ? 255 : 16711680});
  }
}

// Fills the tables that the release 33 catalogue lacks or never has. Their bulk rows refer to keys
// that the earlier functions generate, so the steps here must fit the ranges in Bulk.
void AddReleaseOnlyTables(Database& db, const Bulk& bulk) {
  TableWriter photos(db, t::kPhotos, {f::kPictureIndex, f::kPictureName, f::kExtension, f::kPicture});
  photos.Add({1, "Arnica montana", "bmp", MakeGradientBitmap(16, 16, 1)});
  photos.Add({2, "Calendula officinalis", "bmp", MakeGradientBitmap(16, 16, 2)});
  photos.Add({3, "Passiflora incarnata", "bmp", MakeGradientBitmap(16, 16, 3)});
  for (int p = 0; p < bulk.photos; ++p) {
    // Photos carry the names of the first bulk remedies, and the third argument differs from photo
    // to photo so that the pictures can be told apart.
    photos.Add({kFirstBulkPhoto + p, BulkRemedeName(p), "bmp", MakeGradientBitmap(16, 16, 100 + p)});
  }

  TableWriter profiles(db, t::kProfilNutri,
                       {f::kIndex, f::kNomProfil, f::kAgeMin100, f::kAgeMax100, f::kSexe, f::kDetail,
                        f::kCommentaire});
  profiles.Add({1, "Enfant", 200, 1200, 0, "Croissance : calcium, vitamine D.", ""});
  profiles.Add({2, "Femme enceinte", 1800, 4500, 2, "Acide folique, fer, iode.", "Avis médical recommandé."});
  profiles.Add({3, "Senior", 6500, 12000, 0, "Protéines, vitamine D, calcium.", kNull});
  // Empty Sexe and empty texts: the merge writes its replacements.
  profiles.Add({4, "", 2000, 6500, kNull, kNull, ""});
  for (int p = 0; p < bulk.profiles; ++p) {
    // The ages start again after 80 profiles, which keeps the lower bound between 0 and 7900 at
    // any scale; the upper bound is 1000 above it.
    profiles.Add({kFirstBulkProfil + p, "Profil " + std::to_string(p + 1), 100 * (p % 80),
                  100 * (p % 80) + 1000, p % 3, "Apports conseillés.", kNull});
  }

  TableWriter triage_rem(db, t::kTriageRem, {f::kIndexRemede, f::kIndexGroupeRem});
  triage_rem.Add({2, 7});   // Calendula joins the mother tinctures
  triage_rem.Add({14, 7});
  triage_rem.Add({98, 1});  // a remedy neither database holds
  for (int i = 0; i < bulk.triage_rem; ++i) {
    // Takes every tenth bulk remedy, 2651, 2661 and so on. The last offset is 10 below the number
    // of remedies, so each of these rows has its remedy in the release.
    triage_rem.Add({kFirstBulkRemede + i * 10, 1 + i % 3});
  }

  TableWriter triage_gr(db, t::kTriageGrSymp, {f::kIndexGroupeSymp, f::kIndexRoot, f::kNomGroupeSymp});
  triage_gr.Add({3, 3, "Sommeil et rêves"});
  triage_gr.Add({5, keys::kRootQuestionnaire, "Articulations et muscles"});
  triage_gr.Add({60, keys::kRootQuestionnaire, "Fatigue"});  // a group neither database holds
  for (int g = 0; g < bulk.triage_gr_symp; ++g) {
    // Every fifth bulk group gets a new name: at scale 1, 100 becomes "Tête (révisé)" and 105
    // becomes "Poitrine (révisé)".
    triage_gr.Add({kFirstBulkGroupeSymp + g * 5, 3,
                   std::string(kBodyParts[(g * 5) % kBodyParts.size()]) + " (révisé)"});
  }

  TableWriter withdrawn(db, t::kRemedesSupprimer, {f::kIndexRemede});
  withdrawn.Add({keys::kRemedeWithdrawnCatalogueOnly});
  withdrawn.Add({keys::kRemedeWithdrawnAndCarried});
  withdrawn.Add({keys::kRemedeWithdrawnNowhere});
  // At scale 1 the only bulk row is 2746, a remedy that the release holds and the catalogue does
  // not. From scale 2 on the catalogue reaches beyond offset 95 and holds 2746 too, so the
  // withdrawal then meets an existing record.
  for (int i = 0; i < bulk.withdrawn; ++i) withdrawn.Add({kFirstBulkRemede + i * 100 + 95});
}

// Referenced rows go in before the rows that refer to them: roots, laboratories and groups first,
// then remedies and symptoms, then links and points. Both databases must use the same scale, since
// the catalogue's share is a percentage of the release's count.
void Fill(Database& db, Target target, int scale) {
  const Bulk bulk(scale);
  CommitGuard transaction(db);
  AddRoots(db, target);
  AddLabos(db, target);
  AddGroupesDeRemedes(db, target);
  AddRemedes(db, target, bulk);
  AddSymptomGroups(db, target, bulk);
  AddSymptomes(db, target, bulk);
  AddTerrains(db, target, bulk);
  AddLinks(db, target, bulk);
  AddPointsAcu(db, target, bulk);
  if (target == Target::kCatalogue33) {
    // In release 33 Systeme holds only the version text; LastRemede and LastUpdate do not exist
    // there and must not be named.
    AddRows(db, t::kSysteme, {layout::kSystemeVersion}, {{"33"}});
  } else {
    AddReleaseOnlyTables(db, bulk);
    AddRows(db, t::kSysteme, {layout::kSystemeVersion, f::kLastRemede, f::kLastUpdate},
            {{"34", LastRemede(scale), 34}});
  }
  // Reached only when every row has been added; an exception before this point leaves the
  // transaction uncommitted.
  transaction.Commit();
}

}  // namespace

// The key of the last bulk remedy in the release: 2651 - 1 + 100 = 2750 at scale 1, and 2650 at
// scale 0, where there is none. Fill stores the same value in Systeme, so a test can compare
// against it. The catalogue's own last bulk remedy is lower, 2740 at scale 1.
int LastRemede(int scale) { return kFirstBulkRemede - 1 + Bulk(scale).remedies; }

void FillCatalogue33(Database& catalogue, int scale) { Fill(catalogue, Target::kCatalogue33, scale); }

void FillRelease34(Database& release, int scale) { Fill(release, Target::kRelease34, scale); }

}  // namespace kalimo::sample
