// kalimo_bench_upgrade INI: runs the schema upgrade alone on the catalogue the
// configuration file names, so that bench/compare.sh merges its plain-SQL
// floor into the same structure the data update writes. Prints any message
// the stage shows; exit status 1 when the stage failed.
#include <iostream>
#include <string>

#include "host/InstallationPaths.h"
#include "schema/SchemaUpgrade.h"
#include "RecordingUi.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kalimo_bench_upgrade INI\n";
    return 2;
  }
  kalimo::RecordingUi ui;
  const bool upgraded = kalimo::RunSchemaUpgrade(ui, kalimo::CatalogueDatabasePath(argv[1]), "", argv[1]);
  for (const std::string& line : ui.Lines({"message"})) std::cerr << line << '\n';
  return upgraded ? 0 : 1;
}
