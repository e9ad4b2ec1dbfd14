#pragma once
// What the engine library sets up when it loads: its serialisable classes register themselves by name (each
// class's IMPLEMENT_SERIAL), and one module-wide random generator serves the searches that draw random starts.
#include <mutex>

class RandomDataGenerator;

namespace Brontal {
// The module-wide generator. Draws from several threads must hold ModuleRandomLock().
RandomDataGenerator& ModuleRandom();
std::mutex& ModuleRandomLock();
} // namespace Brontal
