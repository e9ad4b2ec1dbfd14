/*
 * Builds a save request with translated filters, hands it to the shared prompt and takes the first
 * chosen name; path stays untouched on cancel.
 */
#include "qorcore/ui/TextFileChoice.h"

#include "platform/Prompts.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QFileInfo>

bool ChooseTextFileToSave(const QString& title, const QString& proposedName, QString& path)
{
    FileChoice choice;
    choice.open = false;
    choice.title = title;
    choice.filter = QorLang[QStringLiteral("Text File (*.txt)")] + QStringLiteral(" (*.txt);;")
                    + QorLang[QStringLiteral("All Files (*.*)")] + QStringLiteral(" (*)");
    choice.initialPath = proposedName;
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return false;
    path = chosen.first();
    // The suffix is what follows the last dot: "log" becomes "log.txt", while "log.v2" stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    return true;
}
