#pragma once
// The measuring host's sign-on message, sent to an instrument interface after it logged on: the instrument type and
// index, the host's main window, the instrument's names and the host's language (flag 1: the host uses a stock
// language file; the third text carries the host's stock language folder).
#include "platform/CArchive.h"

#include <QString>

class KVIPSignOn : public CObject
{
    DECLARE_SERIAL(KVIPSignOn)
public:
    static constexpr BYTE kVersion = 5;

    KVIPSignOn() = default;
    void Serialize(CArchive& ar) override;

    short instrumentTypeId = 0;
    short instrumentArrayIndex = 0;
    LONG mainWindowHandle = 0; // the host's main window, 32 bits
    QString collectionName;
    QString fullName;
    BYTE languageFlag = 0; // 1: the host uses a stock language file
    QString languageFile;
    QString languageName; // the host's stock language folder

    // The three language fields as the translation table reads them.
    int GetLanguageKind() const { return languageFlag; }
    const QString& GetLanguageFilePath() const { return languageFile; }
    const QString& GetStockLanguageFolder() const { return languageName; }
};
