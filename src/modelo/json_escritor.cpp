/*
 * Appends floats and quoted, escaped texts to the output buffer as JSON.
 */
#include "modelo/json_escritor.hpp"

#include <charconv>
#include <cmath>

namespace modelo {

void Escritor::flotante(float v) {
  if (!std::isfinite(v)) {
    s_.push_back('0');
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // Dropping the plus sign turns "1e+20" into "1e20", the same number in JSON.
  for (const char* p = buf; p != r.ptr; ++p)
    if (*p != '+') s_.push_back(*p);
}

void Escritor::texto(std::string_view t) {
  static constexpr char hex[] = "0123456789abcdef";
  s_.push_back('"');
  const char* p = t.data();
  const char* fin = p + t.size();
  // Start of the run not yet copied; plain bytes are appended in whole runs, not singly.
  const char* tramo = p;
  while (p != fin) {
    // Unsigned, so UTF-8 bytes from 0x80 up pass unchanged instead of comparing as negative.
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    s_.append(tramo, p);
    switch (c) {
      case '"': s_.append("\\\"", 2); break;
      case '\\': s_.append("\\\\", 2); break;
      case 0x08: s_.append("\\b", 2); break;
      case 0x09: s_.append("\\t", 2); break;
      case 0x0A: s_.append("\\n", 2); break;
      case 0x0C: s_.append("\\f", 2); break;
      case 0x0D: s_.append("\\r", 2); break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        s_.append(u, 6);
      }
    }
    ++p;
    tramo = p;
  }
  s_.append(tramo, p);
  s_.push_back('"');
}

}  // namespace modelo
