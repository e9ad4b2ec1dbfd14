#pragma once
// The library's free helpers, one header each: keeping events flowing during long work, folders and files (with
// retries while a file is locked and a stop on StopNow), console programs run with their output captured,
// developer switches, error texts and zero-filled memory blocks. Include the one a file needs; this header gathers
// them for the files that use several.
#include "qorcore/foundation/ConsoleProgram.h"
#include "qorcore/foundation/DevFlags.h"
#include "qorcore/foundation/ErrorTexts.h"
#include "qorcore/foundation/EventPump.h"
#include "qorcore/foundation/FolderHelpers.h"
#include "qorcore/foundation/RobustFileOps.h"
#include "qorcore/foundation/TextFileHelpers.h"
#include "qorcore/foundation/ZeroedBlocks.h"
