// SPDX-License-Identifier: Apache-2.0
// The questions around saving in `morvane view`, each a modal popup:
//   Save As (Ctrl+Shift+S, and offered when a save fails): the file name to
//     save to, which then becomes the document's;
//   the file changed on the disk since it was read or saved (another
//     program wrote it): Overwrite, Save As or Cancel;
//   unsaved changes when the window is to close: Save, Discard or Cancel.
// Buttons are printed as widgets ("saveas:path", "saveas:save",
// "saveas:cancel", "changed:overwrite", "changed:saveas", "changed:cancel",
// "close:save", "close:discard", "close:cancel"); a save prints
// "saved PATH".
#pragma once

#include <string>

#include "view_document.h"
#include "view_status.h"
#include "view_widget_log.h"

namespace morvane {

class SaveDialogs {
 public:
  SaveDialogs(ViewDocument& document, ViewStatus& status, WidgetLog& widgets)
      : document_(document), status_(status), widgets_(widgets) {}

  // Saves to the document's file, or asks first when another program
  // changed it; a failure offers Save As.
  void save();
  // Asks for a file name to save to.
  void save_as();
  // The window is to close: it may at once without unsaved changes,
  // otherwise after the user's answer.
  void close();

  // Whether a question is open (the window leaves its input alone).
  bool asking() const { return question_ != Question::None; }
  // Whether the window may close now.
  bool closing() const { return closing_; }
  // Draws the open question into the current ImGui frame.
  void draw();

 private:
  enum class Question { None, SaveAs, ChangedOnDisk, Unsaved };
  void ask(Question question);
  // Writes to `path` (the document's, or a new one); false, with the
  // reason on the status line, when it failed.
  bool write(const std::string& path);
  void saved();
  void draw_save_as();
  void draw_changed_on_disk();
  void draw_unsaved();
  // A button of the question, its widget recorded; the next item follows
  // on its line.
  bool button(const char* label, const std::string& widget);
  // Cancel (or Escape): no question, and no close after a save.
  void cancel_button(const std::string& widget);

  ViewDocument& document_;
  ViewStatus& status_;
  WidgetLog& widgets_;
  Question question_ = Question::None;
  bool close_after_save_ = false;  // the save was asked for by closing
  bool closing_ = false;
  bool focus_path_ = false;    // the Save As field takes the keys
  std::string path_;           // typed into Save As
  std::string save_as_error_;  // why the last save failed
};

}  // namespace morvane
