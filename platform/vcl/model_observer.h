// What hears of the model's changes, apart from the model itself.
#pragma once

namespace vcl {

// Told of every change to what the windows show: an event handled, a form
// shown, hidden or moved, a modal box opened or closed.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void ModelChanged() = 0;
};

}  // namespace vcl
