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

// Handlers of both kinds under the names the shipped layouts use, so that
// inputs can get past handler lookup; no component bindings, so that a
// layout can load whole.
class LayoutHost : public TForm {
 public:
  LayoutHost() : TForm(nullptr) {}

  void Load(std::string_view text) {
    LoadLayout({"Fuzz.dfm", text}, LayoutBindings()
                                       .Handler("Button1Click", this, &LayoutHost::Clicked)
                                       .Handler("Button2Click", this, &LayoutHost::Clicked)
                                       .Handler("Howto1Click", this, &LayoutHost::Clicked)
                                       .Handler("FormClose", this, &LayoutHost::Closed));
  }

 private:
  void Clicked(TObject*) {}
  void Closed(TObject*, TCloseAction&) {}
};

}  // namespace

// Forms live on the headless backend, under a fresh Application.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vcl::test::ResetHeadless();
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
