#pragma once
// Values that carry their measurement unit and the unit profiles that convert whole sets of them.
#include "qorcore/math/Angle.h"
#include "qorcore/math/Length.h"
#include "qorcore/math/Pressure.h"
#include "qorcore/math/Profile.h"
#include "qorcore/math/StaticProfile.h"
#include "qorcore/math/Temperature.h"
#include "qorcore/math/UnitsBase.h"
