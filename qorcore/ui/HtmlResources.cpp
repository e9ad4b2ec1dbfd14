/*
 * Reads an HTML page by number through the installed loader or, without one, from Qt resources,
 * and decodes its bytes to text on request.
 */
#include "qorcore/ui/HtmlResources.h"

#include "qorcore/foundation/CStdioFileEx.h"

#include <QFile>
#include <limits>

namespace {

HtmlResourceLoader& InstalledLoader()
{
    static HtmlResourceLoader loader;
    return loader;
}

} // namespace

QByteArray HtmlResourceBytes(int resource)
{
    // An installed loader has the last word: a page it lacks is not looked up in the resources.
    if (const HtmlResourceLoader& loader = InstalledLoader())
        return loader(resource);
    QFile file(QStringLiteral(":/html/%1").arg(resource));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

HtmlResourceLoader InstallHtmlResourceLoader(HtmlResourceLoader loader)
{
    // A moved-from function's state is unspecified, so the slot is refilled at once.
    HtmlResourceLoader previous = std::move(InstalledLoader());
    InstalledLoader() = std::move(loader);
    return previous;
}

int LoadHTMLResource(unsigned id, QString& text)
{
    // Resource numbers are ints; a larger id names no page.
    if (id > unsigned(std::numeric_limits<int>::max()))
        return 0;
    const QByteArray bytes = HtmlResourceBytes(int(id));
    if (bytes.isEmpty())
        return 0;
    text = CStdioFileEx::DecodeBytes(bytes, CStdioFileEx::kAnsiCodePage);
    return 1;
}
