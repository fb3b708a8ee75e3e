// Any bytes into the window layer's layout reader, as a form loads them. A
// bad layout must end in the layer's Exception; anything else (a crash, a
// sanitizer report, a leak, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "headless.h"
#include "headless_reset.h"
#include "vcl.h"

namespace {

// The click handlers of the shipped layouts and the sample form, by name.
constexpr std::string_view kClickHandlers[] = {"Button1Click",         "Button2Click", "Button3Click",
                                               "CheckBox1Click",       "Howto1Click",  "ReadInfo1Click",
                                               "Postmergereset1Click", "Exit1Click"};

// Handlers of both kinds under those names and FormClose, so that inputs can
// get past handler lookup; no component bindings, so that a layout can load
// whole.
class LayoutHost : public TForm {
 public:
  LayoutHost() : TForm(nullptr) {}

  void Load(std::string_view text) {
    LayoutBindings bindings;
    for (const std::string_view name : kClickHandlers) bindings.Handler(name, this, &LayoutHost::Clicked);
    LoadLayout({"Fuzz.dfm", text}, bindings.Handler("FormClose", this, &LayoutHost::Closed));
  }

 private:
  void Clicked(TObject*) {}
  void Closed(TObject*, TCloseAction&) {}
};

}  // namespace

// Forms live on the headless backend, under a fresh Application.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvelle::test::ResetHeadless();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LayoutHost host;
  try {
    host.Load(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Exception&) {
    // A refused layout: what the reader is for.
  }
  return 0;
}
