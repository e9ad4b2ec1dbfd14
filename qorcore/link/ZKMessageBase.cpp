/*
 * Registers the message base for serialisation; its own Serialize moves no bytes.
 */
#include "qorcore/link/ZKMessageBase.h"

IMPLEMENT_SERIAL(ZKMessageBase, CObject, 0)

void ZKMessageBase::Serialize(CArchive&)
{
}
