// The window library's base classes: every object, and the components that
// own one another.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "ansi.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Owns the components created with it as owner; frees them with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual std::string_view ClassName() const = 0;
  const std::vector<TComponent*>& Components() const { return components_; }

  UnicodeString Name;
  TComponent* const Owner;

 protected:
  // Frees the owned components, last created first.
  void DestroyComponents();

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);

  std::vector<TComponent*> components_;
};
