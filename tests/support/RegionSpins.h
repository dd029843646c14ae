// A picture region as the four spin edits of a window (updLeft, updTop, updWidth, updHeight)
// show it.
#pragma once

#include <ostream>

struct Sel {
  int l, t, w, h;
  friend bool operator==(const Sel& a, const Sel& b) {
    return a.l == b.l && a.t == b.t && a.w == b.w && a.h == b.h;
  }
};
inline std::ostream& operator<<(std::ostream& o, const Sel& s) {
  return o << "(" << s.l << ", " << s.t << ", " << s.w << ", " << s.h << ")";
}

template <class Window>
Sel SpinsOf(const Window& w) {
  return {w.updLeft->Value(), w.updTop->Value(), w.updWidth->Value(), w.updHeight->Value()};
}

template <class Window>
void SetSpins(Window& w, const Sel& s) {
  w.updLeft->SetValue(s.l);
  w.updTop->SetValue(s.t);
  w.updWidth->SetValue(s.w);
  w.updHeight->SetValue(s.h);
}
