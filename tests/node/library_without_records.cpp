// SPDX-License-Identifier: Apache-2.0
// A shared library that loads but registers no operator class: what the
// plug-in loader must refuse.
extern "C" int morvane_test_library_without_records() {
  return 0;
}
