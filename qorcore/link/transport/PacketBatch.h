#pragma once
// A received batch: the objects of one object-array stream, each owned once. A handler that keeps an object moves
// it out of its slot; whatever is left is deleted with the batch.
#include "platform/CObject.h"

#include <memory>
#include <vector>

using PacketBatch = std::vector<std::unique_ptr<CObject>>;
