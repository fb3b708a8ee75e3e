/*
 * A component is listed by its owner from construction until its destruction. Destroying it first
 * frees what it owns, newest first, and then takes it off its owner's list.
 */
#include "classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : Owner(AOwner) {
  if (Owner != nullptr) Owner->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (Owner != nullptr) Owner->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();  // first, so that its Remove() finds nothing
    delete last;
  }
}

void TComponent::Insert(TComponent* component) { components_.push_back(component); }

// Removing a component that is not listed does nothing.
void TComponent::Remove(TComponent* component) {
  const auto found = std::find(components_.begin(), components_.end(), component);
  if (found != components_.end()) components_.erase(found);
}
