/*
 * Builds JSON describing what the windows show, straight from the live model. StateJson walks
 * every form of Application and writes, for each, its controls with screen rectangles, its
 * menu-bar entries with their items, then the open message box and whether an open dialog is
 * shown. StateFileWriter is a model observer: on each change it rewrites the state file through
 * ReplaceStateFile with a fresh StateJson. StateFileObserver makes one only when StateFilePath
 * gives a non-empty path.
 */
#include "automation.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend.h"
#include "json_writer.h"
#include "state_file.h"
#include "vcl.h"

namespace vcl::automation {
namespace {

void WriteText(JsonWriter& json, std::string_view key, std::u16string_view text) {
  json.Key(key).String(ansi::ToUtf8(text));
}

void WriteRect(JsonWriter& json, const ScreenRect& rect) {
  json.Key("x").Number(rect.x).Key("y").Number(rect.y);
  json.Key("width").Number(rect.width).Key("height").Number(rect.height);
}

// A control's Left and Top are relative to the form's client area, so they are shifted by its
// screen origin. For example, a client at (100, 50) and a control at Left 8, Top 12 give x 108, y
// 62. "checked" is false for anything that is not a TCheckBox.
void WriteControl(JsonWriter& json, const TControl& control, const ScreenRect& client) {
  const auto* box = dynamic_cast<const TCheckBox*>(&control);
  json.BeginObject();
  WriteText(json, "name", control.Name);
  json.Key("class").String(control.ClassName());
  WriteText(json, "text", control.ShownText());
  json.Key("enabled").Bool(control.Enabled);
  json.Key("visible").Bool(control.Visible);
  json.Key("checked").Bool(box != nullptr && box->Checked);
  WriteRect(json, {client.x + control.Left, client.y + control.Top, control.Width, control.Height});
  json.EndObject();
}

void WriteMenu(JsonWriter& json, const TMenuItem& menu, const Backend& backend) {
  json.BeginObject();
  WriteText(json, "name", menu.Name);
  WriteText(json, "caption", menu.Caption);
  // A menu-bar entry the backend cannot place still appears, with an all-zero rectangle. Its items
  // are written one level deep only.
  WriteRect(json, backend.MenuRect(menu).value_or(ScreenRect{}));
  json.Key("items").BeginArray();
  for (const TMenuItem* item : menu.Items) {
    json.BeginObject();
    WriteText(json, "name", item->Name);
    WriteText(json, "caption", item->Caption);
    json.Key("enabled").Bool(item->Enabled);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void WriteForm(JsonWriter& json, const TForm& form, const Backend& backend) {
  const ScreenRect client = backend.ClientRect(form);
  json.BeginObject();
  WriteText(json, "name", form.Name);
  json.Key("class").String(form.ClassName());
  WriteText(json, "caption", form.Caption);
  json.Key("visible").Bool(form.Visible);
  // The scale the form's places and sizes, physical pixels, are drawn at.
  json.Key("dpi").Number(form.CurrentPPI);
  // Only the origin comes from the backend; the size is the model's ClientWidth and ClientHeight.
  WriteRect(json, {client.x, client.y, form.ClientWidth, form.ClientHeight});
  json.Key("controls").BeginArray();
  for (const TControl* control : form.Controls()) WriteControl(json, *control, client);
  json.EndArray();
  json.Key("menu").BeginArray();
  if (form.Menu != nullptr) {
    for (const TMenuItem* menu : form.Menu->Items) WriteMenu(json, *menu, backend);
  }
  json.EndArray();
  json.EndObject();
}

// The caller has written the key, so "messageBox" is always present: null while no box is open.
void WriteMessageBox(JsonWriter& json) {
  const std::optional<MessageBoxText>& box = OpenMessageBox();
  if (!box) {
    json.Null();
    return;
  }
  json.BeginObject();
  WriteText(json, "title", box->title);
  WriteText(json, "text", box->text);
  json.EndObject();
}

class StateFileWriter final : public ModelObserver {
 public:
  explicit StateFileWriter(std::string path) : path_(std::move(path)) {}

  void ModelChanged() override {
    // reported_ is never cleared, so after the first failure no later failure prints anything,
    // even after a success in between.
    if (!ReplaceStateFile(path_, StateJson()) && !reported_) {
      reported_ = true;
      std::fprintf(stderr, "cannot write the state file %s\n", path_.c_str());
    }
  }

 private:
  std::string path_;
  bool reported_ = false;  // one warning, not one per event
};

}  // namespace

std::string StateJson() {
  const Backend& backend = CurrentBackend();
  JsonWriter json;
  json.BeginObject();
  json.Key("forms").BeginArray();
  if (Application != nullptr) {
    for (const TForm* form : Application->Forms()) WriteForm(json, *form, backend);
  }
  json.EndArray();
  json.Key("messageBox");
  WriteMessageBox(json);
  json.Key("openDialog").Bool(OpenDialogShown());
  json.EndObject();
  return json.Text() + "\n";
}

std::unique_ptr<ModelObserver> StateFileObserver() {
  std::string path = StateFilePath();
  if (path.empty()) return nullptr;
  return std::make_unique<StateFileWriter>(std::move(path));
}

}  // namespace vcl::automation
