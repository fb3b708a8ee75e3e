// The layout reader on layouts of many objects: how its time grows with
// their number. Each figure is the median of repeated loads, per object;
// freeing the form and its objects afterwards is not timed.
#include <cstdio>
#include <string>
#include <vector>

#include "timing.h"
#include "vcl.h"

namespace {

constexpr int kObjectCounts[] = {1000, 4000, 16000};
constexpr int kRuns = 5;

class LayoutHost : public TForm {
 public:
  LayoutHost() : TForm(nullptr) {}
  void Load(const std::string& text) { LoadLayout({"Bench.dfm", text}, LayoutBindings()); }
};

// One menu of `count` items, side by side.
std::string MenuOf(int count) {
  std::string text = "object Form1: TForm1\n  object Menu: TMainMenu\n";
  for (int i = 0; i < count; ++i) {
    text += "    object Item" + std::to_string(i) + ": TMenuItem\n";
    text += "      Caption = 'Item'\n    end\n";
  }
  return text + "  end\nend\n";
}

}  // namespace

int main() {
  for (const int count : kObjectCounts) {
    const std::string text = MenuOf(count);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
      LayoutHost host;  // freeing the objects is not timed
      runs.push_back(bench::SecondsOf([&] { host.Load(text); }));
    }
    std::printf("layout.%d\tlayout of %d menu items, per item\t%.6g\t\tus\n", count, count,
                bench::Median(runs) / count * 1e6);
  }
  return 0;
}
