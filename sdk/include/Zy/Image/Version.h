// Version of the SDK that a plug-in is built against.
// Compatibility rule: plug-ins built against the same major version load into
// any host of that major version; a new major version breaks the ABI.
#pragma once

#define ZY_IMAGE_VERSION_MAJOR 1
#define ZY_IMAGE_VERSION_MINOR 0
#define ZY_IMAGE_VERSION_STRING "ZyImage 1.0"

namespace Zy::Image {
// The version of the host runtime actually loaded, for checking against the
// version a plug-in was built for.
const char* runtime_version();
}  // namespace Zy::Image
