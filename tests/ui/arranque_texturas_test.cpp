// Pictures: the folder and name from the cloud stay under the pictures
// folder; the picture job keeps the built-in icons, drops what left the
// list, records the version it worked from even when it fails; the image
// widgets fall back to the system icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "arnes.hpp"
#include "comun/png_prueba.hpp"
#include "librerias/img.hpp"
#include "modelo/archivos.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"

namespace arranque_texturas_test {

namespace fs = std::filesystem;
namespace tx = sistema::texturas;
using modelo::archivos::InfoPic;

fs::path carpeta_temporal(const char* prefijo) {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / (std::string(prefijo) + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(p);
  return p;
}

TEST(Imagenes, RutasQueSalenDeLaCarpetaSeRechazanSinCrearNada) {
  const fs::path base = carpeta_temporal("quovi_pics_");
  const fs::path pics = base / "p";
  fs::create_directories(pics);
  struct Caso {
    const char* carp;
    const char* nom;
  };
  for (const Caso c : {Caso{"../", "x.jpg"}, Caso{"art/../../", "x.jpg"}, Caso{"/etc/", "x.jpg"},
                       Caso{"\\x\\", "x.jpg"}, Caso{"C:/", "x.jpg"}, Caso{"art/", ""}, Caso{"art/", ".."},
                       Caso{"art/", "a/b.jpg"}, Caso{"art/", "a\\b.jpg"}, Caso{"./", "x.jpg"}}) {
    InfoPic pic{c.carp, c.nom, "https://127.0.0.1:1/x.jpg", std::string(64, 'a')};
    auto r = tx::descargar_imagen(pics, pic);
    EXPECT_FALSE(r.has_value()) << c.carp << " " << c.nom;
  }
  EXPECT_TRUE(fs::is_empty(pics));
  EXPECT_FALSE(fs::exists(base / "x.jpg"));
  // Plain http is refused (outside the loopback test setting) before anything is written.
  InfoPic http{"art/", "1.jpg", "http://127.0.0.1:1/1.jpg", std::string(64, 'a')};
  EXPECT_FALSE(tx::descargar_imagen(pics, http).has_value());
  EXPECT_FALSE(fs::exists(pics / "art" / "1.jpg"));
  fs::remove_all(base);
}

struct Job {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  fs::path dir = carpeta_temporal("quovi_job_");
  std::vector<std::string> pedidas;  // pictures the job asked for
  tx::PartesImagenes partes() {
    auto pt = tx::partes_imagenes(p.ctx);
    pt.carpeta = dir;
    pt.descargar = [this](const fs::path& c, const InfoPic& pic) -> Resultado<void> {
      pedidas.push_back(pic.carp + pic.nom);
      if (pic.url == "falla") return falla("sin red");
      fs::create_directories(c / pic.carp);
      return {};
    };
    return pt;
  }
  ~Job() { fs::remove_all(dir); }
};

// A picture listed with its right hash but declaring 16,000 × 16,000 pixels
// was decoded whole (2.2 GB). Now it is refused from its header, its file is
// not kept, and the job goes on with the next picture.
TEST(Imagenes, UnaBombaSeRechazaYElTrabajoSigue) {
  Job j;
  auto pt = j.partes();
  pt.carpeta = j.dir / "p";  // made by the job, 0700
  pt.descargar = [&](const fs::path& c, const InfoPic& pic) -> Resultado<void> {
    fs::create_directories(c / pic.carp);
    const auto bytes = pic.nom == "bomba.png" ? prueba::png_negro(16000, 16000) : prueba::png_negro(3, 2);
    std::ofstream(c / pic.carp / pic.nom, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return {};
  };
  j.p.ctx.sistema.arbol_imagenes->poner(
      {InfoPic{"art/", "bomba.png", "u", "h1"}, InfoPic{"art/", "bien.png", "u", "h2"}});
  j.p.ctx.sistema.version_imagenes->poner("v9");
  testing::internal::CaptureStdout();
  tx::descargar_imagenes(pt);
  const std::string err = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(err.starts_with("Error en la carga de imagen: ")) << err;
  EXPECT_NE(err.find("imagen demasiado grande: 16000 × 16000 píxeles"), std::string::npos) << err;
  auto g = j.p.ctx.texturas->bloquear();
  EXPECT_FALSE(g->texturas.contiene("art/bomba.png"));
  ASSERT_TRUE(g->texturas.contiene("art/bien.png"));
  EXPECT_EQ(g->texturas.buscar("art/bien.png")->hash, "h2");
  EXPECT_EQ(g->version_cargada, "v9");
  EXPECT_FALSE(fs::exists(pt.carpeta / "art" / "bomba.png"));
  EXPECT_EQ(fs::status(pt.carpeta).permissions(), fs::perms::owner_all);
}

// The pictures' folders ("data\p\art\") were made 0755.
TEST(Imagenes, LasCarpetasDeImagenesSon0700) {
  const fs::path base = carpeta_temporal("quovi_pics_");
  const fs::path pics = base / "p";
  fs::create_directories(pics);
  InfoPic pic{"art/sub/", "1.jpg", "http://127.0.0.1:1/1.jpg", std::string(64, 'a')};
  EXPECT_FALSE(tx::descargar_imagen(pics, pic).has_value());  // plain http: nothing fetched
  EXPECT_EQ(fs::status(pics / "art").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(pics / "art" / "sub").permissions(), fs::perms::owner_all);
  fs::remove_all(base);
}

TEST(Imagenes, UnaListaVaciaQuitaLasDescargadasYConservaLosIconos) {
  Job j;
  tx::registrar_iconos(*j.p.ctx.texturas);
  const std::size_t iconos = j.p.ctx.texturas->bloquear()->texturas.size();
  EXPECT_EQ(iconos, tx::nombres_iconos().size());
  j.p.ctx.texturas->bloquear()->texturas.insertar("art/1.jpg", tx::Textura{nullptr, "h", false, true});
  j.p.ctx.sistema.version_imagenes->poner("v1");
  tx::descargar_imagenes(j.partes());
  auto g = j.p.ctx.texturas->bloquear();
  EXPECT_EQ(g->texturas.size(), iconos);
  EXPECT_FALSE(g->texturas.contiene("art/1.jpg"));
  for (const auto& n : tx::nombres_iconos()) EXPECT_TRUE(g->texturas.contiene(n)) << n;
  EXPECT_EQ(g->version_cargada, "v1");
  EXPECT_EQ(g->progreso, 100);
}

TEST(Imagenes, UnaDescargaFallidaConservaLaTexturaYElTrabajoTermina) {
  Job j;
  j.p.ctx.texturas->bloquear()->texturas.insertar("art/1.jpg", tx::Textura{nullptr, "viejo", false, true});
  j.p.ctx.sistema.arbol_imagenes->poner({InfoPic{"art/", "1.jpg", "falla", "nuevo"}});
  j.p.ctx.sistema.version_imagenes->poner("v2");
  testing::internal::CaptureStdout();
  tx::descargar_imagenes(j.partes());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error en la descarga de imagen: sin red\n");
  auto g = j.p.ctx.texturas->bloquear();
  ASSERT_TRUE(g->texturas.contiene("art/1.jpg"));
  EXPECT_EQ(g->texturas.buscar("art/1.jpg")->hash, "viejo");
  EXPECT_EQ(g->version_cargada, "v2");
}

TEST(Imagenes, SinCarpetaElTrabajoTerminaConSuVersion) {
  Job j;
  const fs::path archivo = j.dir / "archivo";
  { std::ofstream(archivo) << "x"; }
  auto pt = j.partes();
  pt.carpeta = archivo / "p";  // cannot be made: a file stands in the way
  j.p.ctx.sistema.arbol_imagenes->poner({InfoPic{"art/", "1.jpg", "u", "h"}});
  j.p.ctx.sistema.version_imagenes->poner("v3");
  tx::descargar_imagenes(pt);
  EXPECT_TRUE(j.pedidas.empty());
  EXPECT_EQ(j.p.ctx.texturas->bloquear()->version_cargada, "v3");
}

TEST(Imagenes, UnaFallaInesperadaTerminaElTrabajoConSuVersion) {
  Job j;
  j.p.ctx.texturas->bloquear()->texturas.insertar("art/1.jpg", tx::Textura{nullptr, "h", false, true});
  auto pt = j.partes();
  pt.descargar = [](const fs::path&, const InfoPic&) -> Resultado<void> { throw std::runtime_error("roto"); };
  j.p.ctx.sistema.arbol_imagenes->poner({InfoPic{"art/", "1.jpg", "u", "h"}});
  j.p.ctx.sistema.version_imagenes->poner("v4");
  ASSERT_TRUE(tx::actualizar_imagenes(pt));
  for (int i = 0; i < 1000000 && j.p.ctx.texturas->bloquear()->trabajo.has_value(); ++i) {
    EXPECT_FALSE(tx::actualizar_imagenes(pt));  // collected, never restarted
    std::this_thread::yield();
  }
  auto g = j.p.ctx.texturas->bloquear();
  EXPECT_FALSE(g->trabajo.has_value());
  EXPECT_EQ(g->version_cargada, "v4");
  EXPECT_EQ(g->progreso, 100);
  EXPECT_TRUE(g->texturas.contiene("art/1.jpg"));  // still listed: kept
}

TEST(Imagenes, ElTrabajoCorreUnaVezPorVersion) {
  Job j;
  auto pt = j.partes();
  // Frames until the job has ended and been collected; false if one restarts.
  auto esperar = [&] {
    bool reinicio = false;
    for (int i = 0; i < 1000000 && j.p.ctx.texturas->bloquear()->trabajo.has_value(); ++i) {
      reinicio = tx::actualizar_imagenes(pt) || reinicio;
      std::this_thread::yield();
    }
    return !reinicio;
  };
  j.p.ctx.sistema.version_imagenes->poner("v1");
  EXPECT_TRUE(tx::actualizar_imagenes(pt));
  EXPECT_TRUE(esperar());
  EXPECT_EQ(j.p.ctx.texturas->bloquear()->version_cargada, "v1");
  EXPECT_FALSE(tx::actualizar_imagenes(pt));  // same version: nothing starts
  j.p.ctx.sistema.version_imagenes->poner("v2");
  EXPECT_TRUE(tx::actualizar_imagenes(pt));
  EXPECT_TRUE(esperar());
  EXPECT_EQ(j.p.ctx.texturas->bloquear()->version_cargada, "v2");
}

TEST(Imagenes, LosWidgetsUsanElRespaldo) {
  arnes::Arnes a;
  auto p = sistema::prueba::contexto_de_prueba(a.reloj);
  bool articulo = true;
  a.dibujar = [&] {
    articulo = sistema::imagen_articulo(p.ctx, "art/9.jpg", ImVec2(10, 10));
    sistema::imagen_textura(p.ctx, "art/9.jpg", ImVec2(10, 10), "otra");
    sistema::imagen_textura_opc(p.ctx, "falta.svg", ImVec2(10, 10));
  };
  a.cuadro();
  EXPECT_FALSE(articulo);
  EXPECT_TRUE(a.existe("art/9.jpg"));     // an empty image of the size
  EXPECT_FALSE(a.existe("falta.svg"));    // no icon at all: nothing drawn
  tx::registrar_iconos(*p.ctx.texturas);
  a.cuadro();
  EXPECT_TRUE(a.existe("falta.svg"));     // drawn with the system icon
}

// The welcome screen gives the logo a wide box: the square mark fills its
// height, centred, and is not stretched.
TEST(Imagenes, ElIconoConservaSuProporcionDentroDeSuCaja) {
  arnes::Arnes a;
  auto p = sistema::prueba::contexto_de_prueba(a.reloj);
  tx::registrar_iconos(*p.ctx.texturas);
  a.dibujar = [&] {
    sistema::imagen_textura_opc(p.ctx, "sistema/logo_quovi.svg", ImVec2(400, 100));
    sistema::imagen_textura_opc(p.ctx, "mesas/c-1.svg", ImVec2(100, 100));
  };
  a.cuadro();
  const auto* logo = a.buscar("sistema/logo_quovi.svg");
  ASSERT_NE(logo, nullptr);
  EXPECT_FLOAT_EQ(logo->max.x - logo->min.x, 100);
  EXPECT_FLOAT_EQ(logo->max.y - logo->min.y, 100);
  const auto* mesa = a.buscar("mesas/c-1.svg");  // twice as wide as tall
  ASSERT_NE(mesa, nullptr);
  EXPECT_FLOAT_EQ(mesa->max.x - mesa->min.x, 100);
  EXPECT_FLOAT_EQ(mesa->max.y - mesa->min.y, 50);
}

}  // namespace
