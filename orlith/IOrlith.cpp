/*
 * Clears both records by assigning new ones with zero initialisers.
 */
#include "orlith/IOrlith.h"

void IOrlith::ZeroData()
{
    m_rxRecord = IQorFanucMsg();
    m_txRecord = IQorFanucMsg();
}
