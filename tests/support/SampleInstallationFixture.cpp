#include "SampleInstallationFixture.h"

namespace kalimo::testing {

SampleInstallation::SampleInstallation(const SampleInstallationOptions& options)
    : report_(sample::WriteSampleInstallation(dir_.path(),
                                              sample::SampleOptions{options.scale, options.password})) {}

}  // namespace kalimo::testing
