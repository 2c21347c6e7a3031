#include "paneles/reportes/ventas_generales.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/enums.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace paneles::reportes::ventas_generales {

namespace tabla = controles_ui::tabla;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using librerias::formateos::monto_o_guiones;

namespace {

void sumar_sub_partidas_vg(Decimal& suma, const std::vector<SubPartida>& subs) {
  for (const SubPartida& sp : subs) {
    if (sp.mu.es_cero()) continue;
    sumar(suma, sp.montos.total);
    sumar_sub_partidas_vg(suma, sp.sub_partidas);
  }
}

std::string nombre_anulacion_vg(const sistema::Contexto& ctx, std::int32_t tipo) {
  auto tipos = ctx.sistema.tipo_anulacion_art->bloquear();
  const auto* t = tipos->buscar(tipo);
  return t ? t->nom_tip_an_art : std::string("???");
}

VentaUsuario& fila_usuario_vg(const sistema::Contexto& ctx, ResumenVentasGenerales& r, std::int32_t usu) {
  if (auto* u = r.usuarios.buscar(usu)) return *u;
  VentaUsuario nuevo;
  nuevo.nombre = sistema::nombre_usuario(ctx, static_cast<std::uint32_t>(usu));
  r.usuarios.insertar(usu, std::move(nuevo));
  return *r.usuarios.buscar(usu);
}

void sumar_pago_vg(VentaTipoPago& t, const basedatos::cuentas::Pago& p) {
  sumar(t.venta, p.venta);
  sumar(t.propina, p.prop);
  sumar(t.entrada, p.venta);
  sumar(t.entrada, p.prop);
  ++t.transacciones;
}

void contar_cuenta_vg(const sistema::Contexto& ctx, ResumenVentasGenerales& r, const Cuenta& c, Fecha fecha) {
  ++r.num_cuentas;
  r.num_comensales += c.num_comensales;
  sumar(r.monto_descuentos, c.desc_indv);
  sumar(r.monto_descuentos, c.desc_glob);
  for (const auto& [clave, d] : c.descuentos) {
    auto* fila = r.descuentos.buscar(d.id_dsc);
    if (!fila) {
      r.descuentos.insertar(d.id_dsc, MontoConcepto{d.nom, Decimal()});
      fila = r.descuentos.buscar(d.id_dsc);
    }
    sumar(fila->monto, d.monto);
  }
  sumar(fila_usuario_vg(ctx, r, c.registro.usu).cuentas, c.total);
  for (const Partida& p : c.partidas) {
    if (p.dob != fecha) continue;
    const Decimal monto = monto_partida(p);
    if (!p.anulacion) {
      sumar(fila_usuario_vg(ctx, r, p.registro.usu).articulos, monto);
      continue;
    }
    sumar(r.monto_anulaciones, monto);
    const auto* an = c.anulaciones.buscar(*p.anulacion);
    if (!an) continue;
    auto* fila = r.anulaciones.buscar(an->tipo);
    if (!fila) {
      r.anulaciones.insertar(an->tipo, MontoConcepto{nombre_anulacion_vg(ctx, an->tipo), Decimal()});
      fila = r.anulaciones.buscar(an->tipo);
    }
    sumar(fila->monto, monto);
  }
  for (const auto& [clave, p] : c.pagos) {
    if (p.dob != fecha || p.estado != modelo::EstadoPago::A) continue;
    auto* fila = r.tipos_pago.buscar(p.tipo);
    if (!fila) {
      VentaTipoPago nuevo;
      nuevo.nombre = basedatos::cuentas::obt_nom_catalogo(ctx, p.tipo);
      r.tipos_pago.insertar(p.tipo, std::move(nuevo));
      fila = r.tipos_pago.buscar(p.tipo);
    }
    sumar_pago_vg(*fila, p);
    sumar_pago_vg(r.total_pagos, p);
  }
}

std::string numero_vg(std::uint32_t n) { return std::to_string(n); }

}  // namespace

Decimal monto_partida(const Partida& p) {
  Decimal suma = p.montos.total;
  sumar_sub_partidas_vg(suma, p.sub_partidas);
  return suma;
}

ResumenVentasGenerales agregar(const sistema::Contexto& ctx, Fecha fecha) {
  ResumenVentasGenerales r;
  basedatos::cuentas::recorrer_cerradas_de(
      ctx, fecha, [&](const std::string&, const auto&, const Cuenta& c) { contar_cuenta_vg(ctx, r, c, fecha); });
  return r;
}

// ---------------------------------------------------------------------------
// Printout
// ---------------------------------------------------------------------------

void imprimir(const sistema::Contexto& ctx, Fecha fecha) {
  namespace ie = librerias::impresion_escpos;
  using ie::celda;
  using ie::fila;
  using ie::monto_fijo;
  auto doc = ie::encabezado_reporte(ctx);
  if (!doc) return;
  const ResumenVentasGenerales r = agregar(ctx, fecha);
  const auto tx = [&](std::uint32_t f) { return std::string(sistema::texto(ctx, f)); };
  const auto titulo_seccion = [&](std::uint32_t f) {
    doc->parrafo({tx(f), 18, 0, 1});
    doc->linea_horizontal();
  };

  doc->parrafo({tx(273), 22, 1, 1});
  doc->espacio(1.0f);
  doc->linea_horizontal();
  doc->parrafo({fmt::format("{}: {}", tx(291), librerias::tiempo::fecha_corta(fecha)), 14, 0, 0});
  doc->linea_horizontal();
  doc->espacio(1.0f);
  const auto par = [&](std::uint32_t f, std::string valor) {
    doc->columnas(fila({celda(1, tx(f), 14, 0, 0), celda(1, std::move(valor), 14, 2, 0)}));
  };
  par(286, numero_vg(r.num_cuentas));
  par(287, numero_vg(r.num_comensales));
  par(288, monto_fijo(r.monto_descuentos));
  par(295, monto_fijo(r.monto_anulaciones));
  doc->espacio(2.0f);

  // Payment types.
  titulo_seccion(78);
  doc->columnas(fila({celda(40, "", 11, 0), celda(14, tx(81), 11, 2), celda(22, tx(205), 11, 2),
                      celda(24, tx(108), 11, 2)}));
  doc->linea_horizontal();
  const auto fila_pago = [&](const std::string& nombre, const VentaTipoPago& t) {
    doc->columnas(fila({celda(40, nombre, 14, 0), celda(14, numero_vg(t.transacciones), 14, 2),
                        celda(22, monto_fijo(t.propina), 14, 2), celda(24, monto_fijo(t.venta), 14, 2)}));
    if (t.entrada != t.venta)
      doc->parrafo({fmt::format("    {} {}", tx(91), monto_o_guiones(t.entrada, 2)), 14, 0, 0});
  };
  for (const auto& [id, t] : r.tipos_pago) fila_pago(t.nombre, t);
  doc->linea_horizontal();
  fila_pago(tx(80), r.total_pagos);
  doc->espacio(2.0f);

  // Users.
  titulo_seccion(293);
  doc->columnas(fila({celda(52, "", 11, 0), celda(24, tx(108), 11, 2), celda(24, tx(294), 11, 2)}));
  doc->linea_horizontal();
  Decimal suma_cuentas, suma_articulos;
  for (const auto& [id, u] : r.usuarios) {
    doc->columnas(fila({celda(52, u.nombre, 14, 0), celda(24, monto_fijo(u.cuentas), 14, 2),
                        celda(24, monto_fijo(u.articulos), 14, 2)}));
    sumar(suma_cuentas, u.cuentas);
    sumar(suma_articulos, u.articulos);
  }
  doc->linea_horizontal();
  doc->columnas(fila({celda(52, tx(80), 14, 0), celda(24, monto_fijo(suma_cuentas), 14, 2),
                      celda(24, monto_fijo(suma_articulos), 14, 2)}));
  doc->espacio(2.0f);

  // Discounts and cancellations: their totals are the summary's.
  const auto conceptos = [&](std::uint32_t titulo, const MapaOrdenado<std::int32_t, MontoConcepto>& filas,
                             const Decimal& total) {
    titulo_seccion(titulo);
    doc->columnas(fila({celda(52, "", 11, 0), celda(24, tx(11), 11, 2)}));
    doc->linea_horizontal();
    for (const auto& [id, m] : filas)
      doc->columnas(fila({celda(52, m.nombre, 14, 0), celda(24, monto_fijo(m.monto), 14, 2)}));
    doc->linea_horizontal();
    doc->columnas(fila({celda(52, tx(80), 14, 0), celda(24, monto_fijo(total), 14, 2)}));
  };
  conceptos(28, r.descuentos, r.monto_descuentos);
  doc->espacio(2.0f);
  conceptos(292, r.anulaciones, r.monto_anulaciones);
  (void)ie::pie_reporte(ctx, std::move(*doc), true);
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

void filas_resumen(const sistema::Contexto& ctx, const ResumenVentasGenerales& r, float c1, float c2) {
  EstiloFilas estilo;
  const auto fila_resumen = [&](std::uint32_t f, const std::string& valor) {
    controles_ui::registro::Ambito a(static_cast<int>(f));
    tabla::fila([&] {
      celda(c1, 0, sistema::texto(ctx, f));
      celda(c2, 2, valor);
    });
  };
  fila_resumen(286, numero_vg(r.num_cuentas));
  fila_resumen(287, numero_vg(r.num_comensales));
  fila_resumen(288, monto_o_guiones(r.monto_descuentos, 2));
  fila_resumen(295, monto_o_guiones(r.monto_anulaciones, 2));
}

void filas_usuarios(const ResumenVentasGenerales& r, float c1, float c2, float c3) {
  EstiloFilas estilo;
  int i = 0;
  for (const auto& [id, u] : r.usuarios) {
    controles_ui::registro::Ambito a(i++);
    tabla::fila([&] {
      celda(c1, 0, u.nombre);
      celda(c2, 2, monto_o_guiones(u.cuentas, 2));
      celda(c3, 2, monto_o_guiones(u.articulos, 2));
    });
  }
}

namespace {
void fila_pago_pantalla_vg(const VentaTipoPago& t, const std::string& nombre, const float (&c)[5]) {
  tabla::fila([&] {
    celda(c[0], 0, nombre);
    celda(c[1], 2, monto_o_guiones(t.venta, 2));
    celda(c[2], 2, monto_o_guiones(t.propina, 2));
    celda(c[3], 2, monto_o_guiones(t.entrada, 2));
    celda(c[4], 2, numero_vg(t.transacciones));
  });
}
}  // namespace

void filas_pagos(const ResumenVentasGenerales& r, const float (&c)[5]) {
  EstiloFilas estilo;
  int i = 0;
  for (const auto& [id, t] : r.tipos_pago) {
    controles_ui::registro::Ambito a(i++);
    fila_pago_pantalla_vg(t, t.nombre, c);
  }
}

void columna_resumen(const sistema::Contexto& ctx, const ResumenVentasGenerales& r, float c1, float c2) {
  ImGui::BeginGroup();
  filas_resumen(ctx, r, c1, c2);
  ImGui::EndGroup();
}
void columna_usuarios(const ResumenVentasGenerales& r, float c1, float c2, float c3) {
  ImGui::BeginGroup();
  filas_usuarios(r, c1, c2, c3);
  ImGui::EndGroup();
}
void columna_pagos(const ResumenVentasGenerales& r, const float (&c)[5]) {
  ImGui::BeginGroup();
  filas_pagos(r, c);
  ImGui::EndGroup();
}

EstadoReporte nuevo(const sistema::Contexto& ctx) { return nuevo_estado(ctx, std::string(NOMBRE)); }

void VentasGenerales::mostrar(sistema::Contexto& ctx) {
  if (barra_superior(ctx, estado, Marco{"titulo reportes ventas generales", 273, 27}))
    lanzar_impresion(ctx, estado.fecha(), &imprimir);
  panel_central("reporte ventas generales", [&] {
    const ResumenVentasGenerales r = agregar(ctx, estado.fecha());
    const ImVec2 disp = ImGui::GetContentRegionAvail();
    const float alto_fila = std::max(1.0f, 0.45f * disp.y - 20);
    const float ancho_resumen = std::max(340.0f, 0.3f * disp.x - 20);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(20, 20));
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + 10, ImGui::GetCursorPosY() + 10));
    tarjeta("resumen", ancho_resumen, alto_fila, [&] {
      const float w = ImGui::GetContentRegionAvail().x - 25;
      tabla::cuerpo_desplazable(ctx, "resumen ventas generales",
                                [&] { columna_resumen(ctx, r, w * 0.8f, w * 0.2f); });
    });
    ImGui::SameLine();
    tarjeta("usuarios", std::max(1.0f, ImGui::GetContentRegionAvail().x - 10), alto_fila, [&] {
      const float w = ImGui::GetContentRegionAvail().x - 45;
      const float c[3] = {w * 0.46f, w * 0.27f, w * 0.27f};
      tabla::encabezado("tabla enca ventas generales usuarios", std::nullopt, [&] {
        celda_titulo(c[0], 0, sistema::texto(ctx, 89));
        celda_titulo(c[1], 2, sistema::texto(ctx, 279));
        celda_titulo(c[2], 2, sistema::texto(ctx, 282));
      });
      tabla::cuerpo_desplazable(ctx, "91d1e798-fd2e-4d3a-bfed-4f320cf88479",
                                [&] { columna_usuarios(r, c[0], c[1], c[2]); });
    });
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 10);
    tarjeta("pagos", std::max(1.0f, ImGui::GetContentRegionAvail().x - 10),
            std::max(1.0f, ImGui::GetContentRegionAvail().y - 10), [&] {
              const float w = ImGui::GetContentRegionAvail().x - 55;
              const float c[5] = {w * 0.28f, w * 0.19f, w * 0.19f, w * 0.19f, w * 0.15f};
              tabla::encabezado("tabla enca ventas generales pagos", std::nullopt, [&] {
                celda_titulo(c[0], 0, sistema::texto(ctx, 78));
                celda_titulo(c[1], 2, sistema::texto(ctx, 108));
                celda_titulo(c[2], 2, sistema::texto(ctx, 79));
                celda_titulo(c[3], 2, sistema::texto(ctx, 91));
                celda_titulo(c[4], 2, sistema::texto(ctx, 290));
              });
              tabla::pie("tabla pie ventas generales pagos", true, [&] {
                EstiloFilas estilo;
                fila_pago_pantalla_vg(r.total_pagos, std::string(sistema::texto(ctx, 80)), c);
              });
              tabla::cuerpo_desplazable(ctx, "pagos ventas generales", [&] { columna_pagos(r, c); });
            });
    ImGui::PopStyleVar();
  });
}

}  // namespace paneles::reportes::ventas_generales
