/*
 * Turns a JSON list describing a ticket into elements and replays them on a document for the
 * default printer. Each object is read into `Campos`, whatever the order of its keys, and
 * `construir` then picks the element from its `tipo`. Values of the wrong type count as absent, so
 * only malformed JSON, a wrong outer shape or too many elements reject a template. Parsing
 * finishes before anything is appended, so a rejected template sends nothing to the printer.
 */
#include "librerias/impresion_escpos/plantilla.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/config.hpp"
#include "modelo/json_lector.hpp"
#include "sistema/contexto.hpp"

namespace librerias::impresion_escpos {

namespace {

using modelo::Lector;
using modelo::Siguiente;

/// What one element's object held, before its kind is known.
struct Campos {
  // Everything is optional because `tipo` may come after the fields that depend on it. In the
  // lists an empty entry marks an unusable value, so that positions still match the cells. When a
  // key is repeated the last one wins, as each reader clears its target first.
  std::optional<std::string> tipo;
  std::optional<std::string> txt;
  std::optional<std::uint32_t> tam, al, est;
  std::optional<double> escala;
  std::optional<std::vector<std::string>> txt_ar;
  std::vector<std::optional<std::uint32_t>> al_ar, est_ar, w_ar;
};

/// A non-negative JSON integer of any length, modulo 2^32; none for any
/// other value (which is consumed).
bool leer_entero(Lector& l, std::optional<std::uint32_t>& destino) {
  // As in the other readers here, false means the JSON itself is broken and reading must stop,
  // while true with an empty `destino` means a value that doesn't serve.
  destino.reset();
  if (l.mirar() != Siguiente::numero) return l.saltar_valor();
  modelo::Numero n;
  if (!l.leer_numero(n, "a number")) return false;
  // 1.5 and -3 are consumed and count as absent, so the field takes its default.
  if (!n.entero || n.negativo) return true;
  std::uint32_t v = 0;
  // 4294967310 ends as 14.
  for (char c : n.texto) v = v * 10u + static_cast<std::uint32_t>(c - '0');  // wraps modulo 2^32
  destino = v;
  return true;
}

/// A text of a template as printed: at most `MAX_TEXTO_PLANTILLA`
/// characters (code points), cut on a character boundary.
void cortar_texto(std::string& s) {
  // Counts the bytes that start a UTF-8 character: "ñ" takes two bytes but counts once. The cut
  // falls where the first character over the limit starts, so none is split.
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (caracteres++ == MAX_TEXTO_PLANTILLA) {
      s.resize(i);
      return;
    }
  }
}

bool leer_texto_opc(Lector& l, std::optional<std::string>& destino) {
  destino.reset();
  if (l.mirar() != Siguiente::texto) return l.saltar_valor();
  std::string s;
  if (!l.leer_texto(s)) return false;
  cortar_texto(s);
  destino = std::move(s);
  return true;
}

bool leer_enteros(Lector& l, std::vector<std::optional<std::uint32_t>>& destino) {
  destino.clear();
  if (l.mirar() != Siguiente::lista) return l.saltar_valor();
  if (!l.abrir_lista("a sequence")) return false;
  bool hay = false, primero = true;
  for (;;) {
    if (!l.siguiente_elemento(hay, primero)) return false;
    if (!hay) return true;
    std::optional<std::uint32_t> v;
    if (!leer_entero(l, v)) return false;
    // Pushed even when empty: [1, "x", 2] keeps three entries, and the third still belongs to the
    // third cell.
    destino.push_back(v);
  }
}

bool leer_textos(Lector& l, std::optional<std::vector<std::string>>& destino) {
  destino.reset();
  if (l.mirar() != Siguiente::lista) return l.saltar_valor();
  if (!l.abrir_lista("a sequence")) return false;
  std::vector<std::string> r;
  bool hay = false, primero = true;
  for (;;) {
    if (!l.siguiente_elemento(hay, primero)) return false;
    if (!hay) break;
    std::optional<std::string> t;
    if (!leer_texto_opc(l, t)) return false;
    // An entry that isn't text becomes an empty string, so the column stays in place and the later
    // ones don't shift.
    r.push_back(t.value_or(std::string()));
  }
  destino = std::move(r);
  return true;
}

bool leer_campos(Lector& l, Campos& c) {
  if (!l.abrir_objeto("a map")) return false;
  bool hay = false, primero = true;
  std::string_view vista;
  for (;;) {
    if (!l.siguiente_clave(hay, primero, vista)) return false;
    if (!hay) return true;
    // Copied before the reader moves on, so the comparisons don't depend on the view.
    const std::string clave(vista);
    if (!l.dos_puntos()) return false;
    bool ok = true;
    if (clave == "tipo") ok = leer_texto_opc(l, c.tipo);
    else if (clave == "txt") ok = leer_texto_opc(l, c.txt);
    else if (clave == "tam") ok = leer_entero(l, c.tam);
    else if (clave == "al") ok = leer_entero(l, c.al);
    else if (clave == "est") ok = leer_entero(l, c.est);
    else if (clave == "txt_ar") ok = leer_textos(l, c.txt_ar);
    else if (clave == "al_ar") ok = leer_enteros(l, c.al_ar);
    else if (clave == "est_ar") ok = leer_enteros(l, c.est_ar);
    else if (clave == "w_ar") ok = leer_enteros(l, c.w_ar);
    else if (clave == "escala") {
      // Unlike the other numbers, this one accepts fractions. Clearing it first makes a repeated
      // key with a non-numeric value undo the earlier one.
      c.escala.reset();
      if (l.mirar() != Siguiente::numero) {
        ok = l.saltar_valor();
      } else {
        modelo::Numero n;
        ok = l.leer_numero(n, "a number");
        // `strtod` needs a terminated string, which a view doesn't promise.
        if (ok) c.escala = std::strtod(std::string(n.texto).c_str(), nullptr);
      }
    } else {
      // An unknown key's value still has to be consumed, or the reader would take it for the next
      // key.
      ok = l.saltar_valor();
    }
    if (!ok) return false;
  }
}

// Only an absent size becomes 14; a size of 0 is kept and prints no rows.
std::uint32_t tam_de(const std::optional<std::uint32_t>& t) {
  return std::min(t.value_or(14u), TAM_MAXIMO_PLANTILLA);
}
/// Only 1 and 2 mean something of their own.
std::uint8_t uno_o_dos(const std::optional<std::uint32_t>& v) {
  // Compared before narrowing to a byte, so 257 gives 0 and not 1.
  return v && (*v == 1 || *v == 2) ? static_cast<std::uint8_t>(*v) : 0;
}
// Lets the parallel lists be shorter than `txt_ar`: positions past their end read as absent.
template <class V>
std::optional<std::uint32_t> en(const V& v, std::size_t i) {
  return i < v.size() ? v[i] : std::nullopt;
}

// A missing `tipo`, or a QR without text, is omitted silently. `Omitido{true}` marks an
// unrecognised `tipo`, which `agregar_plantilla` reports on the console.
plantilla::Elemento construir(Campos c) {
  using namespace plantilla;
  if (!c.tipo) return Omitido{};
  const std::string& t = *c.tipo;
  if (t == "parrafo") return Parrafo{c.txt.value_or(std::string()), tam_de(c.tam), uno_o_dos(c.al), uno_o_dos(c.est)};
  if (t == "cols") {
    FilaColumnas f;
    // `txt_ar` decides how many cells there are, and entries beyond it in the other lists are
    // ignored. With ["A", "B"] and weights [3], the cells weigh 3 and 0 and the sum is 3. Without
    // `txt_ar` the row is empty and draws nothing.
    if (c.txt_ar) {
      const std::uint32_t tam = tam_de(c.tam);
      for (std::size_t i = 0; i < c.txt_ar->size(); ++i)
        f.agregar(Celda{en(c.w_ar, i).value_or(0u), std::move((*c.txt_ar)[i]), tam, uno_o_dos(en(c.al_ar, i)),
                        uno_o_dos(en(c.est_ar, i))});
    }
    return f;
  }
  if (t == "linhor") return Linea{};
  if (t == "sl") return Espacio{};
  if (t == "qr") {
    if (!c.txt) return Omitido{};
    return Qr{std::move(*c.txt), c.escala.value_or(1.0)};
  }
  return Omitido{true};
}

}  // namespace

Resultado<std::vector<plantilla::Elemento>> leer_plantilla(std::string_view bytes) {
  auto l = Lector::de_bytes(bytes);
  std::vector<plantilla::Elemento> r;
  const auto error = [&] { return falla("Plantilla no válida: " + l.tomar_error()); };
  if (!l.abrir_lista("a sequence")) return error();
  bool hay = false, primero = true;
  for (;;) {
    if (!l.siguiente_elemento(hay, primero)) return error();
    if (!hay) break;
    // Tested once another element is known to follow, so a template of exactly the maximum passes.
    // Omitted elements count too.
    if (r.size() == MAX_ELEMENTOS_PLANTILLA)
      return falla(fmt::format("Plantilla no válida: más de {} elementos", MAX_ELEMENTOS_PLANTILLA));
    if (l.mirar() != Siguiente::objeto) {
      if (!l.saltar_valor()) return error();
      // An element that isn't an object takes a place in the list but prints nothing.
      r.emplace_back(plantilla::Omitido{});
      continue;
    }
    Campos c;
    if (!leer_campos(l, c)) return error();
    r.push_back(construir(std::move(c)));
  }
  // The elements are returned only if the reader also accepts how the input ends.
  if (!l.terminar()) return error();
  return r;
}

// Elements are appended in order. A failing QR code stops the loop, and what was appended before
// it stays in `doc`, so the caller must decide whether to send it.
Resultado<void> agregar_plantilla(ImpresionEscpos& doc, const std::vector<plantilla::Elemento>& elementos) {
  using namespace plantilla;
  for (const auto& e : elementos) {
    if (const auto* p = std::get_if<Parrafo>(&e)) {
      doc.parrafo(*p);
    } else if (const auto* f = std::get_if<FilaColumnas>(&e)) {
      doc.columnas(*f);
    } else if (std::holds_alternative<Linea>(e)) {
      doc.linea_horizontal();
    } else if (std::holds_alternative<Espacio>(e)) {
      doc.espacio(0.5f);
    } else if (const auto* q = std::get_if<Qr>(&e)) {
      if (auto r = doc.qr(q->txt, q->escala); !r) return r;
    } else if (const auto* o = std::get_if<Omitido>(&e); o && o->desconocido) {
      std::fputs("Sin tipo\n", stdout);
      std::fflush(stdout);
    }
  }
  return {};
}

Resultado<void> imprimir_plantilla(const sistema::Contexto& ctx, std::string_view bytes, bool con_logo) {
  auto doc = nueva_impresion_predet(ctx, true);
  // Success, not failure: `nueva_impresion_predet` has already told the user why there is no
  // printer.
  if (!doc) return {};
  auto elementos = leer_plantilla(bytes);
  // From here on, each early return drops `doc` unsent, and its destructor hands the trace to the
  // observer.
  if (!elementos) return falla(std::move(elementos.error()));
  if (con_logo) {
    const auto logo = modelo::config::logo_ticket(ctx.sistema.configuracion->bloquear()->config_ticket);
    if (logo) {
      if (auto r = imprimir_logo(ctx, *doc, *logo, 0.7); !r) return r;
      // The gap belongs to the logo, so a ticket without one starts directly with the template.
      doc->espacio(1.0f);
    }
  }
  if (auto r = agregar_plantilla(*doc, *elementos); !r) return r;
  return doc->cortar_y_enviar(ctx, true);
}

}  // namespace librerias::impresion_escpos
