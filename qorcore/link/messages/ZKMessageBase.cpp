/*
 * Registers the message base, whose serialization leaves the stream untouched.
 */
#include "qorcore/link/messages/ZKMessageBase.h"

IMPLEMENT_SERIAL(ZKMessageBase, CObject, 0)

void ZKMessageBase::Serialize(CArchive&) {}
