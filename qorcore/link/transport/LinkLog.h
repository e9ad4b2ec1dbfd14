#pragma once
// The logging category of the packet link: dropped batches, refused peers and failed sends are reported here and
// never shown to the user, because a peer must not be able to raise message boxes.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcQorLink)
