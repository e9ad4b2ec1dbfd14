/*
 * Finds pictures by number through one replaceable loader held for the whole process.
 */
#include "qorcore/ui/BitmapResources.h"

#include "qorcore/ui/StaticControls.h"

namespace {

// Loaders are installed and used on the user-interface thread only.
BitmapResourceLoader& Loader()
{
    // Created on first use, so it is ready even when called during static initialisation.
    static BitmapResourceLoader loader = &DefaultBitmapResource;
    return loader;
}

} // namespace

QPixmap LoadBitmapResource(unsigned id)
{
    return Loader()(id);
}

BitmapResourceLoader SetBitmapResourceLoader(BitmapResourceLoader loader)
{
    // Moving leaves the stored loader unspecified, so the next line must always fill it again.
    BitmapResourceLoader previous = std::move(Loader());
    Loader() = loader ? std::move(loader) : BitmapResourceLoader(&DefaultBitmapResource);
    return previous;
}

QPixmap DefaultBitmapResource(unsigned id)
{
    // The drawn pictures come first, so a resource with the same number cannot replace them.
    QPixmap light = TrafficLightStaticCtrl::DefaultBitmap(id);
    if (!light.isNull())
        return light;
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id));
}
