// Feeds arbitrary package-database text to the installed-software reader. Beyond "no crash, no leak": the two
// lists stay parallel, every name is non-empty, and no name holds a line break.
#include "FuzzSupport.h"

#include "platform/Arrays.h"
#include "qorcore/foundation/SystemInfo.h"

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // The package manager writes this database; there is no writer of it here, so the seeds are its form.
    seeds.Add(QStringLiteral("two-packages"), "Package: zlib1g\nStatus: install ok installed\nVersion: 1:1.2.13\n"
                                              "Description: compression library\n multi-line text\n\n"
                                              "Package: gone\nStatus: deinstall ok config-files\n");
    seeds.Add(QStringLiteral("no-final-blank"), "Status: install ok installed\nPackage: libqt6core6");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStringArray names;
    CStringArray folders;
    InstalledSoftware::ParseStatus(fuzz::Bytes(data, size), names, folders);
    if (names.GetSize() != folders.GetSize())
        fuzz::Fail("the names and folders differ in length");
    for (qint64 i = 0; i < names.GetSize(); ++i)
        if (names[i].isEmpty() || names[i].contains(QLatin1Char('\n')))
            fuzz::Fail("a name is empty or spans lines");
    return 0;
}
