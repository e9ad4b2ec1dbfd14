// The translation table sits below the link, so the link hands it the sign-on's two language fields: the table
// never needs the message class.
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/link/messages/KVIPSignOn.h"

void QorLanguageSupport::OnKVIPSignOn(KVIPSignOn& signOn)
{
    OnHostLanguage(signOn.GetLanguageKind(), signOn.GetLanguageFilePath());
}
