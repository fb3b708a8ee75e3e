// A set of members of a small enumeration, as properties hold them (a font's
// style, a form's border icons): one bit a member, so that filling one costs
// no allocation and no tree.
#pragma once

#include <initializer_list>

template <class E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> members) {
    for (const E member : members) insert(member);
  }

  constexpr void insert(E member) { bits_ |= Bit(member); }
  constexpr bool contains(E member) const { return (bits_ & Bit(member)) != 0; }
  // Bit n for the member of value n: a key for caches.
  constexpr unsigned bits() const { return bits_; }
  constexpr bool operator==(const EnumSet&) const = default;

 private:
  static constexpr unsigned Bit(E member) { return 1u << static_cast<unsigned>(member); }

  unsigned bits_ = 0;
};
