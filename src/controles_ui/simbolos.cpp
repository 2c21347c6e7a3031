/*
 * Rewrites UTF-8 text so that symbols above U+FFFF can be drawn through 16-bit private-use code
 * points. `texto` decodes each four-byte sequence, `a_bmp` looks the character up by binary search
 * in a sorted table, and `poner_utf8` encodes the replacement. The table is built on first use and
 * only read afterwards. `tabla` and `rangos_bmp` expose the mapping and the extra glyph ranges,
 * and a font has to carry its glyphs at the same private points for the rewritten text to show
 * properly.
 */
#include "controles_ui/simbolos.hpp"

#include <algorithm>
#include <array>

namespace controles_ui::simbolos {

namespace {

// The private-use points are given in table order from U+E000.
constexpr std::array<char32_t, 82> kReales = {
    U'\U0001F310',  // 🌐 globe (language button)
    U'\U0001F311', U'\U0001F312', U'\U0001F313', U'\U0001F314',  // moon phases:
    U'\U0001F315', U'\U0001F316', U'\U0001F317', U'\U0001F318',  // load progress
    U'\U0001F3E2',  // 🏢 branch
    U'\U0001F464',  // 👤 user
    U'\U0001F4BE',  // 💾
    U'\U0001F4C5',  // 📅
    U'\U0001F4CB',  // 📋
    U'\U0001F4CC',  // 📌
    U'\U0001F4DD',  // 📝 note
    U'\U0001F4E1',  // 📡 network
    U'\U0001F4F6',  // 📶
    U'\U0001F503',  // 🔃 refresh / update
    U'\U0001F504',  // 🔄
    U'\U0001F50D',  // 🔍
    U'\U0001F512', U'\U0001F513',  // 🔒 🔓
    U'\U0001F514',  // 🔔
    U'\U0001F534', U'\U0001F535',  // 🔴 🔵
    U'\U0001F550', U'\U0001F551', U'\U0001F552', U'\U0001F553',  // clock faces
    U'\U0001F554', U'\U0001F555', U'\U0001F556', U'\U0001F557',
    U'\U0001F558', U'\U0001F559', U'\U0001F55A', U'\U0001F55B',
    U'\U0001F55C', U'\U0001F55D', U'\U0001F55E', U'\U0001F55F',
    U'\U0001F560', U'\U0001F561', U'\U0001F562', U'\U0001F563',
    U'\U0001F564', U'\U0001F565', U'\U0001F566', U'\U0001F567',
    U'\U0001F5A5',  // 🖥
    U'\U0001F5A8',  // 🖨
    U'\U0001F5B5',  // 🖵 terminal
    U'\U0001F5B6',  // 🖶 printer
    U'\U0001F5B9',  // 🖹 document
    U'\U0001F5BC',  // 🖼 pictures
    U'\U0001F5D1',  // 🗑 delete
    U'\U0001F6AB',  // 🚫
    U'\U0001F6D2',  // 🛒
    U'\U0001F37D',  // 🍽
    U'\U0001F372',  // 🍲
    U'\U0001F4B0',  // 💰
    U'\U0001F4B3',  // 💳
    U'\U0001F4B5',  // 💵
    U'\U0001F4C8',  // 📈
    U'\U0001F4CA',  // 📊
    U'\U0001F4E6',  // 📦
    U'\U0001F50C',  // 🔌
    U'\U0001F511',  // 🔑
    U'\U0001F5C2',  // 🗂
    U'\U0001F5D3',  // 🗓
    U'\U0001F6AA',  // 🚪
    U'\U0001F6C8',  // 🛈
    U'\U0001F9FE',  // 🧾 receipt
    U'\U0001F446', U'\U0001F447', U'\U0001F448', U'\U0001F449',  // pointing hands
    U'\U0001F44D',  // 👍
    U'\U0001F465',  // 👥
    U'\U0001F4F1',  // 📱
    U'\U0001F4DE',  // 📞
};

// Private points are given out before sorting, so they follow the order of `kReales`: U+1F310 at
// index 0 gets U+E000 and U+1F311 gets U+E001. Inserting a symbol in the middle of that list
// renumbers all those after it; appending leaves the existing points unchanged.
struct Tabla {
  std::array<Simbolo, kReales.size()> orden_real{};
  Tabla() {
    for (std::size_t i = 0; i < kReales.size(); ++i)
      orden_real[i] = Simbolo{kReales[i], static_cast<ImWchar>(0xE000 + i)};
    // `a_bmp` searches by `real`, and the list is not in that order: U+1F372, for instance, comes
    // after U+1F37D.
    std::sort(orden_real.begin(), orden_real.end(),
              [](const Simbolo& a, const Simbolo& b) { return a.real < b.real; });
  }
};

const Tabla& la_tabla() {
  static const Tabla t;
  return t;
}

// The lead byte carries the top bits and each following byte six more. U+E000 takes the three-byte
// branch and becomes EE 80 80.
void poner_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// BMP symbols the screens draw that the text faces lack.
constexpr ImWchar kRangosBmp[] = {
    0x2190, 0x2199, 0x21BA, 0x21BB,  // arrows
    0x2212, 0x2212, 0x2248, 0x2248, 0x2260, 0x2260, 0x2264, 0x2265,  // math signs
    0x2308, 0x230B, 0x2399, 0x2399, 0x23E9, 0x23FA,  // ⌈⌉⌊⌋ ⎙ ⏳ ⏵ ⏺
    0x2590, 0x2593, 0x25A0, 0x25CF,  // shades, squares, triangles, circles
    0x2605, 0x2606, 0x2610, 0x2612, 0x2630, 0x2630,  // ★ ☐ ☑ ☰
    0x26A0, 0x26A0, 0x26AA, 0x26AB, 0x26C3, 0x26C3,  // ⚠ ⚪ ⛃
    0x2705, 0x2705, 0x270A, 0x270B, 0x270E, 0x2710, 0x2713, 0x2718,  // ✅ ✊ ✋ ✏ ✔ ✖
    0x274C, 0x274C, 0x274E, 0x274E, 0x2795, 0x2797,  // ❌ ❎ ➖
    0x2B05, 0x2B07, 0x2B1B, 0x2B1C, 0x2BA9, 0x2BA9,  // ⬅ ⬛ ⬜ ⮩
    0,
};

}  // namespace

// The span points into a static object, so it stays valid after the call; its entries are in order
// of `real`, not of private point.
std::span<const Simbolo> tabla() { return la_tabla().orden_real; }

char32_t a_bmp(char32_t c) {
  if (c < 0x10000) return c;
  const auto& t = la_tabla().orden_real;
  auto it = std::lower_bound(t.begin(), t.end(), c,
                             [](const Simbolo& s, char32_t v) { return s.real < v; });
  // `lower_bound` gives the first entry not below `c`, which may be a different symbol or the end,
  // so both are checked.
  if (it != t.end() && it->real == c) return it->privado;
  // An unlisted symbol such as U+1F600 becomes a hollow square, which lies inside the 0x25A0 to
  // 0x25CF range of `kRangosBmp`.
  return U'\u25A1';
}

namespace {
// The fullwidth number sign: no embedded face has a glyph for it, so it is
// drawn as the plain one.
constexpr std::string_view kNumeral = "\xEF\xBC\x83";
}  // namespace

std::string texto(std::string_view s) {
  // Fast path: no 4-byte sequence and no fullwidth sign, nothing to map.
  if (std::none_of(s.begin(), s.end(),
                   [](char ch) { return (static_cast<unsigned char>(ch) & 0xF8) == 0xF0; }) &&
      s.find(kNumeral) == std::string_view::npos)
    return std::string(s);
  std::string out;
  // Enough for the whole result, as no replacement is longer than its source: four bytes become at
  // most three, and the fullwidth sign's three become one.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The length test keeps the three reads below inside the text. A sequence cut off at the end
    // falls through and is copied as it is.
    if ((b0 & 0xF8) == 0xF0 && i + 3 < s.size()) {
      const auto b1 = static_cast<unsigned char>(s[i + 1]);
      const auto b2 = static_cast<unsigned char>(s[i + 2]);
      const auto b3 = static_cast<unsigned char>(s[i + 3]);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && (b3 & 0xC0) == 0x80) {
        // For F0 9F 8C 90 the parts are 0, 0x1F000, 0x300 and 0x10, which add up to U+1F310; it is
        // written out as U+E000.
        const char32_t c = (static_cast<char32_t>(b0 & 0x07) << 18) |
                           (static_cast<char32_t>(b1 & 0x3F) << 12) |
                           (static_cast<char32_t>(b2 & 0x3F) << 6) | (b3 & 0x3F);
        poner_utf8(out, a_bmp(c));
        i += 4;
        continue;
      }
    }
    // Near the end `substr` returns fewer bytes, which simply compare unequal.
    if (s.substr(i, kNumeral.size()) == kNumeral) {
      out.push_back('#');
      i += kNumeral.size();
      continue;
    }
    // Shorter sequences and malformed bytes pass through unchanged, one byte at a time.
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

// Pairs of first and last code point, both included, closed by a 0. Dear ImGui keeps the pointer
// to such a list rather than a copy, so the array has to have static storage.
const ImWchar* rangos_bmp() { return kRangosBmp; }

}  // namespace controles_ui::simbolos
