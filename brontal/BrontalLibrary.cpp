#include "brontal/BrontalLibrary.h"

#include "qorcore/math/RandomDataGenerator.h"

namespace {
// Built during the library's static initialisation and destroyed when it unloads.
RandomDataGenerator moduleRandom;
std::mutex moduleRandomLock;
} // namespace

namespace Brontal {
RandomDataGenerator& ModuleRandom()
{
    return moduleRandom;
}

std::mutex& ModuleRandomLock()
{
    return moduleRandomLock;
}
} // namespace Brontal
