#pragma once
// The one palette of the game: warm gold and brass against deep blue and teal water,
// purple-blue at night. Every generator draws from these.
#include "Canvas.h"

namespace artgen::pal {

inline const Color abyss = hex(0x061430);
inline const Color deep = hex(0x0b2a5a);
inline const Color ocean = hex(0x1160a0);
inline const Color teal = hex(0x1aa3a8);
inline const Color aqua = hex(0x6ee3dc);
inline const Color foam = hex(0xdaf8f4);
inline const Color sand = hex(0xe8c98a);
inline const Color sandDark = hex(0xa9824a);
inline const Color gold = hex(0xffd452);
inline const Color goldLight = hex(0xfff1b0);
inline const Color goldDeep = hex(0xd8921c);
inline const Color brass = hex(0xb7812a);
inline const Color brassDark = hex(0x5e3a0c);
inline const Color coral = hex(0xff6b5a);
inline const Color pink = hex(0xff8fc0);
inline const Color lime = hex(0x8be04e);
inline const Color violet = hex(0x8a5cff);
inline const Color nightTop = hex(0x120a3a);
inline const Color nightMid = hex(0x2a2378);
inline const Color nightLow = hex(0x1b3f7a);
inline const Color outline = hex(0x0a1533);
inline const Color white = hex(0xffffff);
inline const Color red = hex(0xe8322c);

}  // namespace artgen::pal
