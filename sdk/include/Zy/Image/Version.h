// SPDX-License-Identifier: Apache-2.0
// Versions of the SDK that a plug-in is built against.
//
// The version (major.minor.patch) is the project's one version number: the
// CMake project and its package take it from here.
//
// The ABI version is what a plug-in must match to load: every registration
// record carries the value of the header it was compiled with, and the host
// refuses a plug-in whose records carry another. Compatibility rule: raise
// it whenever a change of these headers changes the layout or the virtual
// functions of a class that crosses the boundary (Op and its subclasses,
// Knob, Knob_Closure, Node, the records); plug-ins built before must then be
// rebuilt. The shared libraries' SOVERSION is this number.
#pragma once

#define ZY_IMAGE_VERSION_MAJOR 1
#define ZY_IMAGE_VERSION_MINOR 0
#define ZY_IMAGE_VERSION_PATCH 0
#define ZY_IMAGE_VERSION_STRING "ZyImage 1.0.0"
#define ZY_IMAGE_ABI_VERSION 1

namespace Zy::Image {
// The version of the SDK library actually loaded ("ZyImage 1.0.0"), and its
// ABI version, for checking against what a plug-in was built for.
const char* runtime_version();
int runtime_abi_version();
}  // namespace Zy::Image
