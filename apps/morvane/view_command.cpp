// SPDX-License-Identifier: Apache-2.0
// Opens the script twice (one graph for the window, one for the background
// render) and runs the window.
#include "view_command.h"

#include <iostream>

#include "session.h"
#include "view_app.h"

namespace morvane {

int run_view(const ViewRequest& request) {
  try {
    const Session session;
    auto shown = session.load(request.script, {});
    auto rendered = session.load(request.script, {});
    // The panel's tracks read the footage through graphs of their own.
    ViewApp app(request, ViewDocument(request.script, std::move(shown), request.node),
                std::move(rendered),
                [&session, &request] { return session.load(request.script, {}); });
    return app.run();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
