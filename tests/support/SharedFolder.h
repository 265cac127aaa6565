// A folder made once for every process of one build of a test program (ctest
// runs each test in a process of its own): the first process that asks makes
// it, the others find it whole. It lies beside the program, named after its
// build; what `make` writes must depend on nothing but that build.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kalimo::testing {

std::filesystem::path SharedFolder(const std::string& name,
                                   const std::function<void(const std::filesystem::path&)>& make);

}  // namespace kalimo::testing
