// SPDX-License-Identifier: Apache-2.0
// Saving, Save As, and the questions before a save or a close.
#include "view_save_dialogs.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <filesystem>
#include <iostream>

#include "view_imgui_scopes.h"

namespace morvane {

namespace {

// Each title is also the popup's ImGui id, so draw() must pass the same string when it opens the
// popup and when it begins it.
constexpr const char* kSaveAs = "Save As";
constexpr const char* kChanged = "Changed on the disk";
constexpr const char* kUnsaved = "Unsaved changes";

bool escape_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
}

}  // namespace

// save_as_error_ is left alone here, so that Save As after a failed write shows the reason;
// save_as() clears it first for a fresh start.
void SaveDialogs::ask(Question question) {
  question_ = question;
  const char* prefix = question == Question::SaveAs          ? "saveas:"
                       : question == Question::ChangedOnDisk ? "changed:"
                                                             : "close:";
  widgets_.forget(prefix);
  if (question == Question::SaveAs) {
    path_ = document_.path();
    focus_path_ = true;
  }
}

void SaveDialogs::saved() {
  status_.show("Saved " + document_.path() + ".");
  // std::endl flushes, so a script reading the output sees the line at once.
  std::cout << "saved " << document_.path() << std::endl;
  save_as_error_.clear();
  question_ = Question::None;
  if (close_after_save_) closing_ = true;
}

// On failure question_ is untouched: an open Save As stays open and shows the error, and other
// callers ask the next question themselves.
bool SaveDialogs::write(const std::string& path) {
  try {
    if (path == document_.path())
      document_.save();
    else
      document_.save_as(path);
  } catch (const std::exception& e) {
    save_as_error_ = e.what();
    status_.fail(e.what());
    return false;
  }
  saved();
  return true;
}

void SaveDialogs::save() {
  if (document_.changed_on_disk()) {
    ask(Question::ChangedOnDisk);
    return;
  }
  // A failed write turns into Save As, with the reason above the path field.
  if (!write(document_.path())) ask(Question::SaveAs);
}

void SaveDialogs::save_as() {
  save_as_error_.clear();
  ask(Question::SaveAs);
}

void SaveDialogs::close() {
  if (!document_.modified()) {
    closing_ = true;
    return;
  }
  ask(Question::Unsaved);
}

void SaveDialogs::draw() {
  const char* title = question_ == Question::SaveAs          ? kSaveAs
                      : question_ == Question::ChangedOnDisk ? kChanged
                                                             : kUnsaved;
  if (question_ == Question::None) return;
  // Called in each frame while a question is open, so the popup comes back if ImGui closed it
  // without an answer.
  ImGui::OpenPopup(title);
  // The handlers below may change question_, so the one being drawn is kept for the comparison at
  // the end.
  const Question asked = question_;
  const ImGuiPopupScope popup(ImGuiPopupScope::Modal, title);
  if (!popup) return;
  switch (asked) {
    case Question::SaveAs:
      draw_save_as();
      break;
    case Question::ChangedOnDisk:
      draw_changed_on_disk();
      break;
    default:
      draw_unsaved();
      break;
  }
  // Another question (or none) follows at the next frame.
  if (question_ != asked) ImGui::CloseCurrentPopup();
}

void SaveDialogs::draw_save_as() {
  if (!save_as_error_.empty()) {
    ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.35f, 1.0f), "%s", save_as_error_.c_str());
    ImGui::TextUnformatted("Save the script under another name:");
  } else {
    ImGui::TextUnformatted("Save the script as:");
  }
  ImGui::SetNextItemWidth(520);
  // Applies to the next item, so it must precede the field. It is done once per question;
  // repeated, it would keep pulling the focus back from the buttons.
  if (focus_path_) ImGui::SetKeyboardFocusHere();
  focus_path_ = false;
  const bool entered = ImGui::InputText("##path", &path_, ImGuiInputTextFlags_EnterReturnsTrue);
  widgets_.last_item("saveas:path");
  std::error_code error;
  // With the error code, exists() reports false instead of throwing on a path it cannot examine.
  if (path_ != document_.path() && std::filesystem::exists(path_, error))
    ImGui::TextDisabled("A file of that name exists; saving replaces it.");
  // The button comes first in the test so that it is drawn even in the frame where Enter is
  // pressed.
  if (button("Save", "saveas:save") || entered) {
    if (path_.empty())
      save_as_error_ = "Type the name of the file to save to.";
    else
      write(path_);
  }
  cancel_button("saveas:cancel");
}

void SaveDialogs::draw_changed_on_disk() {
  ImGui::Text("Another program changed %s since it was opened or saved here.",
              document_.path().c_str());
  ImGui::TextUnformatted("Saving now replaces that change.");
  // Calls write() directly, because save() would find the file changed and ask the same question
  // again.
  if (button("Overwrite", "changed:overwrite") && !write(document_.path())) ask(Question::SaveAs);
  if (button("Save As...", "changed:saveas")) save_as();
  cancel_button("changed:cancel");
}

void SaveDialogs::draw_unsaved() {
  ImGui::Text("%s has unsaved changes.", document_.path().c_str());
  if (button("Save", "close:save")) {
    close_after_save_ = true;
    // Cleared before save(), which may ask a question of its own; clearing afterwards would drop
    // it. close_after_save_ stays set through that question, so the window closes once a save
    // succeeds.
    question_ = Question::None;
    save();
  }
  if (button("Discard", "close:discard")) {
    question_ = Question::None;
    closing_ = true;
  }
  cancel_button("close:cancel");
}

bool SaveDialogs::button(const char* label, const std::string& widget) {
  const bool pressed = ImGui::Button(label);
  // Must directly follow the button, as the log records the last item drawn.
  widgets_.last_item(widget);
  ImGui::SameLine();
  return pressed;
}

void SaveDialogs::cancel_button(const std::string& widget) {
  const bool pressed = ImGui::Button("Cancel") || escape_pressed();
  widgets_.last_item(widget);
  if (!pressed) return;
  question_ = Question::None;
  // Without this, a later ordinary save would close the window.
  close_after_save_ = false;
}

}  // namespace morvane
