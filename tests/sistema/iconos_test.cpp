// The built-in icon table: its names in order, a real picture for every
// entry (no two alike within a group unless the glyph mapping shares one on
// purpose), white on transparent so that a tint colours it, the mark legible
// on light and dark screens, and table shapes whose seats stay apart at
// 40 px and whose pictures keep their proportions.
#include <gtest/gtest.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/img.hpp"
#include "sistema/compartido.hpp"
#include "sistema/iconos_glifos.hpp"
#include "sistema/texturas.hpp"

namespace iconos_test {

namespace tx = sistema::texturas;

const std::vector<std::string> kTabla = {
    "sistema/ico_sistema", "sistema/logo_quovi", "sistema/mano_derecha", "sistema/mano_izquierda",
    "sistema/ico_cerrar_sesion", "sistema/ico_salir", "sistema/ico_ventas_restaurante",
    "sistema/ico_ventas_terminal", "sistema/ico_ventas_appex", "sistema/ico_apps_extern", "sistema/ico_reportes",
    "sistema/ico_regresar", "sistema/ico_diagonal", "sistema/ico_compras", "sistema/ico_inventario",
    "sistema/ico_configuracion", "sistema/ico_ajustar", "sistema/ico_ok", "sistema/ico_ok_no", "sistema/ico_borrar",
    "sistema/ico_candado", "sistema/ico_transferir", "sistema/ico_info", "sistema/ico_anular", "sistema/ico_huella",
    "sistema/ico_vinculo", "sistema/ico_corona", "sistema/ico_descargar", "sistema/ico_produccion",
    "sistema/ico_triangulo_arriba", "sistema/ico_triangulo_abajo", "modif_ticket/ico_enviar",
    "modif_ticket/ico_fire", "modif_ticket/ico_multiplicador", "modif_ticket/ico_duplicar",
    "modif_ticket/ico_anular", "modif_ticket/ico_modificar", "modif_ticket/ico_nota", "modif_ticket/ico_desc_indiv",
    "modif_ticket/ico_vista", "modif_ticket/ico_selecc_todo", "modif_ticket/ico_cant_decimal", "mesas/a-1",
    "mesas/a-2", "mesas/a-3", "mesas/a-4", "mesas/b-1", "mesas/b-2", "mesas/c-1", "mesas/c-2", "mesas/d-1",
    "mesas/d-2", "mesas/e-1", "mesas/e-2", "mesas/e-3", "mesas/e-4"};

// Premultiplied ARGB pixels of cairo, one 32-bit word each.
struct Raster {
  int ancho = 0, alto = 0;
  std::vector<std::uint32_t> px;
  std::uint8_t alfa(int x, int y) const { return static_cast<std::uint8_t>(px[y * ancho + x] >> 24); }
};

// Rasterises an SVG document with librsvg into an ancho × alto area (the
// picture fitted and centred, as librsvg places it).
Raster rasterizar(const std::string& svg, int ancho, int alto) {
  Raster r;
  GError* error = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!h) {
    ADD_FAILURE() << (error ? error->message : "no handle");
    if (error) g_error_free(error);
    return r;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ancho, alto);
  cairo_t* cr = cairo_create(s);
  RsvgRectangle vista{0, 0, static_cast<double>(ancho), static_cast<double>(alto)};
  const bool ok = rsvg_handle_render_document(h, cr, &vista, &error);
  if (!ok) {
    ADD_FAILURE() << (error ? error->message : "render failed");
    if (error) g_error_free(error);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  r.ancho = ancho;
  r.alto = alto;
  const int paso = cairo_image_surface_get_stride(s);
  const unsigned char* datos = cairo_image_surface_get_data(s);
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x)
      r.px.push_back(*reinterpret_cast<const std::uint32_t*>(datos + y * paso + x * 4));
  cairo_surface_destroy(s);
  g_object_unref(h);
  return r;
}

std::string grupo(const std::string& nombre) { return nombre.substr(0, nombre.find('/')); }

const tx::GlifoIcono* glifo_de(const std::string& nombre) {
  for (const auto& g : tx::kGlifosIconos)
    if (nombre == g.icono) return &g;
  return nullptr;
}

TEST(Iconos, LaTablaTieneLos56NombresEnSuOrden) {
  std::vector<std::string> esperados;
  for (const auto& n : kTabla) esperados.push_back(n + ".svg");
  EXPECT_EQ(tx::nombres_iconos(), esperados);
  EXPECT_EQ(tx::documento_icono("sistema/no_existe"), "");
  EXPECT_EQ(tx::documento_icono("sistema/ico_ok.svg"), "");  // the name, without the format
  // Every glyph of the mapping belongs to an entry of the table, once.
  std::map<std::string, int> vistos;
  for (const auto& g : tx::kGlifosIconos) {
    EXPECT_NE(std::find(kTabla.begin(), kTabla.end(), g.icono), kTabla.end()) << g.icono;
    EXPECT_EQ(++vistos[g.icono], 1) << g.icono;
  }
}

TEST(Iconos, CadaDocumentoDaA128PxUnaImagenConFormaYBlancaSobreTransparente) {
  for (const auto& n : kTabla) {
    SCOPED_TRACE(n);
    const std::string doc = tx::documento_icono(n);
    ASSERT_FALSE(doc.empty());
    const Raster r = rasterizar(doc, 128, 128);
    ASSERT_EQ(r.px.size(), 128u * 128u);
    std::size_t opacos = 0, transparentes = 0, no_blancos = 0;
    for (std::uint32_t p : r.px) {
      const std::uint8_t a = p >> 24;
      if (a >= 250) ++opacos;
      if (a == 0) ++transparentes;
      // Premultiplied white: every colour channel equals the alpha.
      const std::uint8_t rr = (p >> 16) & 0xff, gg = (p >> 8) & 0xff, bb = p & 0xff;
      if (rr != a || gg != a || bb != a) ++no_blancos;
    }
    EXPECT_GT(opacos, 128u * 128u / 20) << "almost nothing drawn";
    EXPECT_GT(transparentes, 128u * 128u / 20) << "a solid block";
    // Only the mark carries colour (its outline and the logo's dot).
    if (n == "sistema/ico_sistema" || n == "sistema/logo_quovi")
      EXPECT_GT(no_blancos, 0u);
    else
      EXPECT_EQ(no_blancos, 0u);
  }
}

TEST(Iconos, DentroDeUnGrupoNingunaImagenSeRepiteSalvoUnGlifoCompartido) {
  std::vector<Raster> r;
  for (const auto& n : kTabla) r.push_back(rasterizar(tx::documento_icono(n), 128, 128));
  for (std::size_t i = 0; i < kTabla.size(); ++i)
    for (std::size_t j = i + 1; j < kTabla.size(); ++j) {
      if (grupo(kTabla[i]) != grupo(kTabla[j])) continue;
      const auto* gi = glifo_de(kTabla[i]);
      const auto* gj = glifo_de(kTabla[j]);
      const bool compartido = gi && gj && std::string_view(gi->glifo) == gj->glifo && gi->espejo == gj->espejo;
      if (compartido) continue;
      EXPECT_NE(r[i].px, r[j].px) << kTabla[i] << " and " << kTabla[j] << " give the same pixels";
    }
}

TEST(Iconos, ElRegistroRasterizaLos56ComoIconosFijos) {
  sistema::Compartido<tx::EstadoTexturas> texturas;
  tx::registrar_iconos(texturas);
  auto g = texturas.bloquear();
  ASSERT_EQ(g->texturas.size(), kTabla.size());
  std::size_t i = 0;
  for (const auto& [nombre, t] : g->texturas) {
    EXPECT_EQ(nombre, kTabla[i++] + ".svg");
    EXPECT_TRUE(t.fija && t.vigente && t.hash.empty()) << nombre;
    const ImVec2 tam = tx::tam_textura(t.manejador);
    EXPECT_GE(std::min(tam.x, tam.y), 128) << nombre;
  }
  // The mark is drawn large and sharp: the welcome screen shows it at most
  // of its height and the idle view covers the window with it.
  for (const char* n : {"sistema/ico_sistema.svg", "sistema/logo_quovi.svg"})
    EXPECT_GE(tx::tam_textura(g->texturas.buscar(n)->manejador).x, 512) << n;
}

// Relative luminance of an sRGB colour (0 to 255 a channel).
double luminancia(double r, double g, double b) {
  auto lineal = [](double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lineal(r) + 0.7152 * lineal(g) + 0.0722 * lineal(b);
}

// The mark composited over the login screen's white panel and the welcome
// screen's dark one: on each, a good part of the picture stands out from
// the background by a contrast ratio of at least 4.5, so it is seen as a
// shape, not as a faint edge.
TEST(Iconos, LaMarcaSeLeeSobreFondoClaroYOscuro) {
  struct Fondo {
    const char* nombre;
    double r, g, b;
  };
  for (const char* n : {"sistema/ico_sistema", "sistema/logo_quovi"}) {
    const Raster r = rasterizar(tx::documento_icono(n), 256, 256);
    for (const Fondo f : {Fondo{"white", 255, 255, 255}, Fondo{"welcome", 20, 0, 55}}) {
      const double lf = luminancia(f.r, f.g, f.b);
      std::size_t contraste = 0;
      for (std::uint32_t p : r.px) {
        const double a = (p >> 24) / 255.0;
        const double l = luminancia(((p >> 16) & 0xff) + (1 - a) * f.r, ((p >> 8) & 0xff) + (1 - a) * f.g,
                                    (p & 0xff) + (1 - a) * f.b);
        if ((std::max(l, lf) + 0.05) / (std::min(l, lf) + 0.05) >= 4.5) ++contraste;
      }
      EXPECT_GT(contraste, r.px.size() / 10) << n << " on " << f.nombre;
    }
  }
}

// Separate opaque shapes (alpha of at least half), 4-connected.
int piezas(const Raster& r) {
  std::vector<char> visto(r.px.size(), 0);
  int n = 0;
  for (int y0 = 0; y0 < r.alto; ++y0)
    for (int x0 = 0; x0 < r.ancho; ++x0) {
      if (visto[y0 * r.ancho + x0] || r.alfa(x0, y0) < 128) continue;
      ++n;
      std::vector<std::pair<int, int>> pila{{x0, y0}};
      visto[y0 * r.ancho + x0] = 1;
      while (!pila.empty()) {
        auto [x, y] = pila.back();
        pila.pop_back();
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= r.ancho || ny >= r.alto) continue;
          if (visto[ny * r.ancho + nx] || r.alfa(nx, ny) < 128) continue;
          visto[ny * r.ancho + nx] = 1;
          pila.push_back({nx, ny});
        }
      }
    }
  return n;
}

TEST(Iconos, LasMesasMuestranSusAsientosDesde40PxYConservanSuProporcion) {
  struct Caso {
    const char* forma;
    int piezas;     // the top (or bench tops) and each seat
    int proporcion;  // 0 square, 1 wider than tall, -1 taller than wide
  };
  for (const Caso c : {Caso{"a-1", 3, 0}, Caso{"a-2", 5, 0}, Caso{"a-3", 7, 0}, Caso{"a-4", 9, 0},
                       Caso{"b-1", 5, 0}, Caso{"b-2", 7, 0}, Caso{"c-1", 7, 1}, Caso{"c-2", 9, 1},
                       Caso{"d-1", 9, 0}, Caso{"d-2", 13, 0}, Caso{"e-1", 3, 1}, Caso{"e-2", 5, 1},
                       Caso{"e-3", 3, -1}, Caso{"e-4", 5, -1}}) {
    SCOPED_TRACE(c.forma);
    const std::string doc = tx::documento_icono(std::string("mesas/") + c.forma);
    auto img = librerias::img::cargar_memoria(
        "svg", std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()));
    ASSERT_TRUE(img.has_value()) << img.error();
    const int proporcion = img->ancho == img->alto ? 0 : (img->ancho > img->alto ? 1 : -1);
    EXPECT_EQ(proporcion, c.proporcion) << img->ancho << "x" << img->alto;
    // The shorter side at 40 px, the other in proportion.
    const double escala = 40.0 / std::min(img->ancho, img->alto);
    const Raster chica = rasterizar(doc, static_cast<int>(img->ancho * escala + 0.5),
                                    static_cast<int>(img->alto * escala + 0.5));
    EXPECT_EQ(piezas(chica), c.piezas) << "at 40 px";
    EXPECT_EQ(piezas(rasterizar(doc, static_cast<int>(img->ancho), static_cast<int>(img->alto))), c.piezas);
  }
}

}  // namespace
