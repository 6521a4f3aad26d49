// The reader of XDG desktop entry files, which any package (or the user) may
// install, over arbitrary bytes.

#include "FuzzInput.h"

#include "platform/linux/DesktopEntryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView contents(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<DesktopEntryFile> entry
        = DesktopEntryFile::parse(contents, {QStringLiteral("de_DE"), QStringLiteral("de")});
    if (entry && entry->isListedApplication())
        FUZZ_CHECK(!entry->name.isEmpty() && !entry->hidden && !entry->noDisplay);
    return 0;
}
