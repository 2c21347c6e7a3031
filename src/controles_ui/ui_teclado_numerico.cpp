#include "controles_ui/ui_teclado_numerico.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include <SDL.h>
#include <imgui.h>

#include "controles_ui/eventos.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_btn.hpp"
#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace controles_ui {

std::string id_dialogo_entrada(const librerias::Reloj& reloj) {
  return "input_text_modal_" + librerias::tiempo::ahora_con_formato("%F %T", reloj);
}

void quitar_ultimo_caracter(std::string& texto) {
  if (texto.empty()) return;
  // Step back over continuation bytes (10xxxxxx) to the sequence's lead
  // byte; a run of stray continuation bytes goes one byte at a time.
  std::size_t i = texto.size() - 1;
  std::size_t pasos = 0;
  while (i > 0 && (static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80 && pasos < 3) {
    --i;
    ++pasos;
  }
  const unsigned char lider = static_cast<unsigned char>(texto[i]);
  const std::size_t largo = lider < 0x80 ? 1 : lider >= 0xF0 ? 4 : lider >= 0xE0 ? 3 : lider >= 0xC0 ? 2 : 1;
  if ((lider & 0xC0) == 0x80 || largo != pasos + 1) {
    // Not a whole sequence ending here: drop only the last byte.
    texto.pop_back();
    return;
  }
  texto.erase(i);
}

void ModalEntradaNumerica::abrir(std::uint64_t dueno, std::string titulo_, std::string valor,
                                 ModoTeclado modo_, const librerias::Reloj& reloj) {
  id_dueno = dueno;
  id = id_dialogo_entrada(reloj);
  titulo = std::move(titulo_);
  valor_actual = std::move(valor);
  modo = modo_;
  texto.clear();
  abierto = true;
}

void ModalEntradaNumerica::abrir(std::string_view dueno, std::string titulo_, std::string valor,
                                 ModoTeclado modo_, const librerias::Reloj& reloj) {
  abrir(id_de_texto(dueno), std::move(titulo_), std::move(valor), modo_, reloj);
}

}  // namespace controles_ui

namespace controles_ui::ui_teclado_numerico {

namespace {

bool solo_digitos_y_puntos(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

// A signed 32-bit integer in standard form: one optional sign, then one or
// more digits, within range.
bool es_entero_32(std::string_view s) {
  bool negativo = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 2147483648ULL) return false;
  }
  return negativo ? v <= 2147483648ULL : v <= 2147483647ULL;
}

std::size_t puntos(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += c == '.';
  return n;
}

}  // namespace

TamanoTecla tamano_tecla(std::optional<float> ancho, std::optional<float> alto) {
  TamanoTecla t;
  t.ancho = ancho ? *ancho / 3.0f : 200.0f / 3.0f;
  t.alto = alto ? *alto * 0.25f : 0.9f * t.ancho;
  return t;
}

void pulsar_tecla(std::string& texto, std::string_view tecla, ModoTeclado modo, bool reemplazar) {
  if (!solo_digitos_y_puntos(tecla)) return;
  std::string candidato;
  if (reemplazar)
    candidato = std::string(tecla);
  else if (texto == "0" && modo.tipo != ModoTeclado::Tipo::Libre)
    candidato = std::string(tecla);  // a lone zero is replaced, never extended
  else
    candidato = texto + std::string(tecla);

  switch (modo.tipo) {
    case ModoTeclado::Tipo::Libre:
      break;
    case ModoTeclado::Tipo::Entero:
      if (!es_entero_32(candidato)) return;
      break;
    case ModoTeclado::Tipo::Decimal:
      if (tecla == ".") {
        if (candidato == ".") candidato = "0.";
        else if (puntos(candidato) > 1) return;
      } else {
        const auto d = librerias::Decimal::desde_texto_plano(candidato);
        if (!d || d->escala() > modo.decimales) return;
      }
      break;
  }
  texto = std::move(candidato);
}

void teclas_fisicas(std::string& texto, ModoTeclado modo) {
  for (const SDL_Event& e : eventos::del_cuadro()) {
    switch (e.type) {
      case SDL_TEXTINPUT:
        pulsar_tecla(texto, e.text.text, modo, false);
        break;
      case SDL_KEYDOWN: {
        const SDL_Scancode k = e.key.keysym.scancode;
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        if ((k == SDL_SCANCODE_V && ctrl) || (k == SDL_SCANCODE_INSERT && shift)) {
          const char* pegado = ImGui::GetClipboardText();
          if (pegado) pulsar_tecla(texto, pegado, modo, true);
        } else if (k == SDL_SCANCODE_BACKSPACE || k == SDL_SCANCODE_DELETE) {
          quitar_ultimo_caracter(texto);
        }
        break;
      }
      default:
        break;
    }
  }
}

void teclado_numerico(const sistema::Contexto& ctx, std::string& texto, ModoTeclado modo,
                      std::optional<float> ancho, std::optional<float> alto) {
  teclas_fisicas(texto, modo);
  const TamanoTecla t = tamano_tecla(ancho, alto);
  registro::Ambito ambito("teclado_numerico");
  ui_btn::AmbitoTextoBoton estilo(4.0f, ImVec2(0, 0));
  ImGui::BeginGroup();
  // A top-down column centred across: each row of keys is centred in the
  // width the keypad is given (the last row has two keys outside Decimal).
  const float x0 = ImGui::GetCursorPosX();
  const auto ancho_fila = [&](int teclas) {
    return static_cast<float>(teclas) * t.ancho + static_cast<float>(teclas - 1) * ImGui::GetStyle().ItemSpacing.x;
  };
  // Never left of the keypad's start: where three keys and their spacing
  // are wider than the room (keys a third of the width each), the rows are
  // centred on the widest one, and a window that sizes itself to its
  // content grows to take it; the short last row stays under the middle.
  const float disponible = std::max(ImGui::GetContentRegionAvail().x, ancho_fila(3));
  const auto empezar_fila = [&](int teclas) {
    ImGui::SetCursorPosX(x0 + std::max(0.0f, disponible - ancho_fila(teclas)) * 0.5f);
  };
  static constexpr const char* kFilas[3][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}};
  for (const auto& fila : kFilas) {
    empezar_fila(3);
    for (int i = 0; i < 3; ++i) {
      if (i > 0) ImGui::SameLine();
      if (ui_btn::celda_tecla(fila[i], t.ancho, t.alto)) pulsar_tecla(texto, fila[i], modo, false);
    }
  }
  empezar_fila(modo.tipo == ModoTeclado::Tipo::Decimal ? 3 : 2);
  const std::string borrar = std::string(sistema::texto(ctx, 21)) + "###borrar";
  if (ui_btn::celda_tecla(borrar, t.ancho, t.alto, 6.1f)) texto.clear();
  ImGui::SameLine();
  if (ui_btn::celda_tecla("0", t.ancho, t.alto)) pulsar_tecla(texto, "0", modo, false);
  if (modo.tipo == ModoTeclado::Tipo::Decimal) {
    ImGui::SameLine();
    if (ui_btn::celda_tecla(".", t.ancho, t.alto)) pulsar_tecla(texto, ".", modo, false);
  }
  ImGui::EndGroup();
}

}  // namespace controles_ui::ui_teclado_numerico
