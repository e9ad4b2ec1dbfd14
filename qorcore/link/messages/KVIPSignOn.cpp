/*
 * Stores all the sign-on fields, and loads as many of them as the version byte announces.
 */
#include "qorcore/link/messages/KVIPSignOn.h"

IMPLEMENT_SERIAL(KVIPSignOn, CObject, 0)

void KVIPSignOn::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << instrumentTypeId << instrumentArrayIndex << mainWindowHandle << collectionName << fullName
           << languageFlag << languageFile << languageName;
        return;
    }
    BYTE version = 0;
    ar >> version >> instrumentTypeId >> instrumentArrayIndex;
    // Version 3, for example, reads the window and the collection name but leaves fullName and the
    // language fields as they were.
    if (version >= 2)
        ar >> mainWindowHandle;
    if (version >= 3)
        ar >> collectionName;
    if (version >= 4)
        ar >> fullName;
    if (version >= 5)
        ar >> languageFlag >> languageFile >> languageName;
}
