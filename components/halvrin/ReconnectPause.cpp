/*
 * Doubles the pause after each short-lived link: 200, 400, 800, 1600, 3200, then 4000 ms.
 */
#include "components/halvrin/ReconnectPause.h"

#include <algorithm>

namespace Halvrin {

ReconnectPause::Millis ReconnectPause::AfterDrop(Millis lasted)
{
    if (lasted >= kLasting)
        m_next = kShortest;
    const Millis pause = m_next;
    m_next = std::min(m_next * 2, kLongest);
    return pause;
}

} // namespace Halvrin
