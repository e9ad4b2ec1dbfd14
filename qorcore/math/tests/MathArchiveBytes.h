#pragma once
// The maths tests spell the shared stored-form helpers as MathBytes.
#include "ArchiveBytes.h"

namespace MathBytes = TestBytes;
