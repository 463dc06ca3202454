// The fuzz entry for the picture converter (pictures/). Kept apart from
// FuzzEntries.h because it builds only where the reader and pictures/ do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// The first byte chooses what the rest is: a Windows metafile, an enhanced
// metafile, a device-independent bitmap or a device-dependent one (its size
// and depth from the next bytes), and the cropping. Checks: PNG output
// starts with the PNG signature; SVG output is valid UTF-8 and safe (only
// the converter's elements, no script, event attribute, reference but a PNG
// data: URL, or foreignObject) and within its bound.
void MetafileEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
