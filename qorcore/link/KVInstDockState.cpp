/*
 * Marks the state docked once docking is wanted and the host handle is non-zero.
 */
#include "qorcore/link/KVInstDockState.h"

void KVInstDockState::CheckDockability(KVInstBase*)
{
    if (m_shouldDock && m_kvMainFrame != 0 && !m_docked)
        m_docked = true;
}
