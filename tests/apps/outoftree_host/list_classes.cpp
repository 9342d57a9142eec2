// SPDX-License-Identifier: Apache-2.0
// Loads the plug-ins of a folder and lists every operator class registered,
// the host's own and the plug-ins', one a line.
#include <iostream>
#include <string>

#include "Zy/Host/PluginLoader.h"
#include "Zy/Image/Op.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: list_classes FOLDER\n";
    return 2;
  }
  for (const std::string& error : Zy::Host::PluginLoader::load_all({argv[1]}))
    std::cerr << error << '\n';
  for (const Zy::Image::Op::Description* record : Zy::Image::Op::Description::registered())
    std::cout << record->name << '\n';
  return 0;
}
