// An uploaded archive as an import checks it: refused, or every entry read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/import_source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kov::transfer::ZipInput zip(std::string(reinterpret_cast<const char*>(data), size));
        for (const auto& entry : zip.entries()) {
            if (entry.size > 1024 * 1024) continue;
            try {
                (void)zip.read(entry);
            } catch (const kov::transfer::ImportRefused&) {
            }
        }
    } catch (const kov::transfer::ImportRefused&) {
    }
    return 0;
}
