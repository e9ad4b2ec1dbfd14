#pragma once
// Seeds of the packet-batch fuzzer, one file per message family: each LinkSeeds*.cpp adds its writers with a
// LinkSeeds::Registrar at namespace scope, and the fuzzer's WriteSeeds runs them all. Each writer encodes batches
// of its family's classes, filled with values, and adds them to the folder.
#include "FuzzSupport.h"

#include <functional>
#include <vector>

namespace LinkSeeds {

using Writer = std::function<void(const fuzz::SeedFolder&)>;

inline std::vector<Writer>& Writers()
{
    static std::vector<Writer> writers;
    return writers;
}

struct Registrar
{
    explicit Registrar(Writer writer) { Writers().push_back(std::move(writer)); }
};

} // namespace LinkSeeds
