// What the schema upgrade changed: the catalogue's tables, fields and indexes
// read before and after, and the differences as lines for the person.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalimo {

struct SchemaOutline {
  std::map<std::string, std::vector<std::string>> fields_by_table;
  std::set<std::string> indexes;
};

// The outline of the database at `path`, opened read-only; empty when it
// does not open (the stages then tell why).
SchemaOutline ReadSchemaOutline(const std::string& path, const std::string& database_password);

// "Table ajoutée : ProfilNutri", "Champ ajouté : Systeme.LastUpdate",
// "Index ajouté : IndexGR_IndexParent", in the order of the names.
std::vector<std::string> DescribeSchemaChanges(const SchemaOutline& before,
                                               const SchemaOutline& after);

}  // namespace kalimo
