/*
 * Marks the interface docked once docking is wanted and the host handle is non-zero.
 */
#include "qorcore/link/DockWrapper.h"

void DockWrapper::CheckDockability(KVInstBase*)
{
    if (m_shouldDock && m_kvMainFrame != 0 && !m_docked)
        m_docked = true;
}
