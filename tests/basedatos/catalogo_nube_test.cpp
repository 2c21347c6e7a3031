// The catalogue download against the stand-in cloud and the install step of
// each fetched table: which kinds are fetched and in what order, the
// progress texts, the failures that end a run, and what a failed write
// leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "basedatos/catalogo_nube.hpp"
#include "basedatos/precuentas.hpp"
#include "catalogo_entorno.hpp"
#include "nube_local/roles.hpp"
#include "modelo/interfaz.hpp"

namespace catalogo_nube_test {

using basedatos::TipoArchivoNube;
using catalogo_entorno::EntornoCatalogo;
using sincronizador::PuntoNube;
namespace fs = std::filesystem;

class DescargaCatalogo : public EntornoCatalogo {
 protected:
  Resultado<void> descargar(bool progreso = true) {
    return basedatos::descargar_catalogo(tablas, p.ctx.sistema, p.ctx, progreso);
  }
  std::vector<std::string> pedidas() {
    std::vector<std::string> r;
    for (auto& [t, rol] : catalogo_.pedidas()) r.push_back(t);
    return r;
  }
  static constexpr const char* PISOS = R"({"1":{"id":1,"nom":"Terraza","mesas":{}}})";
};

TEST_F(DescargaCatalogo, ListaVaciaNoPideTablasNiEscribeAvance) {
  auto r = descargar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(catalogo_.peticiones(PuntoNube::catalogo_cambios), 1u);
  EXPECT_EQ(catalogo_.peticiones_tablas(), 0u);
  EXPECT_TRUE(textos().empty());
}

// The reply's order is the order of the requests; the five kinds of the
// shared endpoint each send their own name; every entry shows its text.
TEST_F(DescargaCatalogo, SigueElOrdenDeLaListaConAvancePorEntrada) {
  catalogo_.poner("usuarios", "u1", "{}");
  catalogo_.poner("articulos", "a1", "{}");
  catalogo_.poner("medidas", "m1", "{}");
  catalogo_.poner("pisos", "p1", PISOS);
  auto r = descargar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(textos(), (std::vector<std::string>{"🌔   0.0%", "🌔   25.0%", "🌔   50.0%", "🌔   75.0%"}));
  const auto ped = catalogo_.pedidas();
  ASSERT_EQ(ped.size(), 4u);
  EXPECT_EQ(ped[0], std::make_pair(std::string("usuarios"), PuntoNube::tabla_compartida));
  EXPECT_EQ(ped[1], std::make_pair(std::string("articulos"), PuntoNube::tabla_articulos));
  EXPECT_EQ(ped[2], std::make_pair(std::string("medidas"), PuntoNube::tabla_compartida));
  EXPECT_EQ(ped[3], std::make_pair(std::string("pisos"), PuntoNube::tabla_pisos));
  EXPECT_EQ(p.ctx.sistema.pisos->bloquear()->size(), 1u);
  const auto cat = cat_en_disco();
  ASSERT_EQ(cat.size(), 4u);
  EXPECT_EQ(cat.begin()->first, TipoArchivoNube::usuarios);
  EXPECT_EQ(cat.buscar(TipoArchivoNube::pisos)->version, "p1");
  EXPECT_EQ(cat.buscar(TipoArchivoNube::pisos)->version_app, "2.0.7");

  // Unchanged: one request, the change list; without progress, no text.
  olvidar_textos();
  nube_->olvidar_peticiones();
  r = descargar(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(nube_->peticiones().size(), 1u);
  EXPECT_TRUE(textos().empty());
}

// Every one of the 26 kinds is fetched again when another program version
// installed it, and keeps its file name; an unlisted kind is never asked.
TEST_F(DescargaCatalogo, OtraVersionDelProgramaTraeCadaTablaOtraVez) {
  catalogo_demo();
  auto r = descargar(false);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(catalogo_.peticiones_tablas(), 26u);
  EXPECT_FALSE(p.ctx.sistema.articulos->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.usuarios->bloquear()->empty());
  const auto antes = cat_en_disco();
  {
    auto indice = p.ctx.sistema.indice_catalogo->bloquear();
    for (auto& [tipo, e] : *indice) e.version_app = "2.0.6";
  }
  r = descargar(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(catalogo_.peticiones_tablas(), 52u);
  const auto despues = cat_en_disco();
  ASSERT_EQ(despues.size(), 26u);
  for (const auto& [tipo, e] : despues) {
    EXPECT_EQ(e.version_app, "2.0.7") << modelo::nombre_variante(tipo);
    EXPECT_EQ(e.nom_arch, antes.buscar(tipo)->nom_arch);
  }

  catalogo_.quitar("pisos");
  p.ctx.sistema.indice_catalogo->bloquear()->quitar(TipoArchivoNube::pisos);
  r = descargar(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(catalogo_.peticiones_tablas(), 52u);
}

TEST_F(DescargaCatalogo, UnaListaIndescifrableNoTraeNada) {
  for (const char* lista : {R"({"zapatos":"1","pisos":"1"})", R"({"pisos":1})"}) {
    catalogo_.guion().cambios_json = lista;
    catalogo_.poner("pisos", "1", PISOS);
    auto r = descargar();
    ASSERT_FALSE(r) << lista;
    EXPECT_TRUE(r.error().starts_with("Formato del cuerpo WS recibido incorrecto en")) << r.error();
    EXPECT_EQ(catalogo_.peticiones_tablas(), 0u);
    EXPECT_TRUE(textos().empty());
  }
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "cat"));
}

// A key listed twice keeps its first place and its last version.
TEST_F(DescargaCatalogo, UnaClaveRepetidaTomaLaUltimaVersion) {
  catalogo_.poner("pisos", "1", PISOS);
  catalogo_.poner("menus", "1", "{}");
  catalogo_.guion().cambios_json = R"({"pisos":"1","menus":"1","pisos":"2"})";
  auto r = descargar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(pedidas(), (std::vector<std::string>{"pisos", "menus"}));
  EXPECT_EQ(cat_en_disco().buscar(TipoArchivoNube::pisos)->version, "2");
  EXPECT_EQ(textos().size(), 2u);
}

TEST_F(DescargaCatalogo, LaSegundaDeTresFallaYLaTerceraNoSePide) {
  catalogo_.poner("pisos", "1", PISOS);
  catalogo_.poner("menus", "1", "{}");
  catalogo_.poner("clientes", "1", "{}");
  catalogo_.guion().rechazar_tabla = 2;
  auto r = descargar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Tabla \"menus\" no disponible");
  EXPECT_EQ(pedidas(), (std::vector<std::string>{"pisos", "menus"}));
  const auto cat = cat_en_disco();
  EXPECT_EQ(cat.size(), 1u);
  EXPECT_TRUE(cat.contiene(TipoArchivoNube::pisos));
  EXPECT_EQ(p.ctx.sistema.pisos->bloquear()->size(), 1u);
}

TEST_F(DescargaCatalogo, PrecuentasSoloCuandoCambiaSuVersion) {
  nube_local::PrecuentasLocal precuentas;
  precuentas.instalar(*nube_);
  // A list never fetched matches no version, not even an empty one; a held
  // version alone does not make it fetched either.
  p.ctx.sistema.prepagos->bloquear()->version = "7";
  catalogo_.guion().cambios_json = R"({"precuentas":"","prepagos":"7"})";
  auto r = descargar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(nube_->peticiones().size(), 3u);
  const auto lista = p.ctx.sistema.precuentas->copia();
  EXPECT_TRUE(lista.obtenida);
  EXPECT_TRUE(p.ctx.sistema.prepagos->copia().obtenida);

  // Fetched at the listed version: nothing more is asked.
  catalogo_.guion().cambios_json = fmt::format(R"({{"precuentas":"{}","prepagos":"{}"}})", lista.version,
                                               p.ctx.sistema.prepagos->copia().version);
  r = descargar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(nube_->peticiones().size(), 4u);

  catalogo_.guion().cambios_json = R"({"precuentas":"8","pisos":"1"})";
  precuentas.guion().rechazar_lista = "Sin lista";
  r = descargar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin lista");
  EXPECT_EQ(catalogo_.peticiones_tablas(), 0u);
  nube_->detener();  // before the role it calls goes
}

// -----------------------------------------------------------------------------
// Install step
// -----------------------------------------------------------------------------

class InstalarTabla : public EntornoCatalogo {};

TEST_F(InstalarTabla, LaPrimeraAgregaEntradaYLaSiguienteUsaSuArchivo) {
  modelo::pisos::Pisos pisos;
  pisos.insertar(1, modelo::pisos::Piso{});
  ASSERT_TRUE(basedatos::instalar_tabla(tablas, TipoArchivoNube::pisos, "1", pisos));
  const auto primera = cat_en_disco();
  ASSERT_EQ(primera.size(), 1u);
  const std::string nombre = primera.buscar(TipoArchivoNube::pisos)->nom_arch;
  EXPECT_TRUE(fs::exists(datos() / "data" / "a" / nombre));
  // An empty table is installed like any other.
  ASSERT_TRUE(basedatos::instalar_tabla(tablas, TipoArchivoNube::pisos, "2", modelo::pisos::Pisos{}));
  const auto segunda = cat_en_disco();
  EXPECT_EQ(segunda.buscar(TipoArchivoNube::pisos)->nom_arch, nombre);
  EXPECT_EQ(segunda.buscar(TipoArchivoNube::pisos)->version, "2");
  EXPECT_TRUE(p.ctx.sistema.pisos->bloquear()->empty());
  EXPECT_EQ(prueba::nombres_en(datos() / "data" / "a"), std::vector<std::string>{nombre});
}

TEST_F(InstalarTabla, ConfiguracionEImagenesRenuevanSuEstadoDerivado) {
  p.ctx.sistema.config_interfaz->bloquear()->aplicada = true;
  ASSERT_TRUE(basedatos::instalar_tabla(tablas, TipoArchivoNube::configuracion, "c9", modelo::config::Configuracion{}));
  EXPECT_FALSE(p.ctx.sistema.config_interfaz->copia().aplicada);
  ASSERT_TRUE(basedatos::instalar_tabla(tablas, TipoArchivoNube::arbol_imagenes, "img-3",
                                        modelo::archivos::ArbolImagenes{modelo::archivos::InfoPic{}}));
  EXPECT_EQ(p.ctx.sistema.version_imagenes->copia(), "img-3");
  EXPECT_EQ(p.ctx.sistema.arbol_imagenes->bloquear()->size(), 1u);
}

// A failed write leaves the table in memory, "cat" and the entry as they
// were (a new entry is dropped): the next download fetches it again.
TEST_F(InstalarTabla, UnaEscrituraFallidaNoDejaSelloNiTabla) {
  struct Caso {
    const char* nombre;
    int renombre;  // the failing rename: 1 the table file, 2 "cat"
    bool existia;  // the kind was installed before
  };
  for (const Caso c : {Caso{"archivo nuevo", 1, false}, Caso{"cat nuevo", 2, false}, Caso{"archivo", 1, true},
                       Caso{"cat", 2, true}}) {
    SCOPED_TRACE(c.nombre);
    p.ctx.sistema.indice_catalogo->poner({});
    p.ctx.sistema.pisos->poner({});
    fs::remove_all(datos() / "data");
    modelo::pisos::Pisos uno;
    uno.insertar(1, modelo::pisos::Piso{});
    if (c.existia) {
      ASSERT_TRUE(basedatos::instalar_tabla(tablas, TipoArchivoNube::pisos, "1", uno));
    }
    const auto indice_antes = p.ctx.sistema.indice_catalogo->copia();
    const std::string cat_antes = prueba::leer_crudo(datos() / "data" / "b" / "cat");
    auto fallas = std::make_shared<prueba::FallasArchivos>();
    fallas->agregar({prueba::Llamada::renombrar, c.renombre});
    basedatos::archivos::poner_sistema_archivos(fallas);
    modelo::pisos::Pisos dos = uno;
    dos.insertar(2, modelo::pisos::Piso{});
    auto r = basedatos::instalar_tabla(tablas, TipoArchivoNube::pisos, "2", dos);
    basedatos::archivos::poner_sistema_archivos(nullptr);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("No se pudo consolidar el archivo")) << r.error();
    EXPECT_EQ(p.ctx.sistema.indice_catalogo->copia(), indice_antes);
    EXPECT_EQ(prueba::leer_crudo(datos() / "data" / "b" / "cat"), cat_antes);
    EXPECT_EQ(p.ctx.sistema.pisos->bloquear()->size(), c.existia ? 1u : 0u);
  }
}

TEST_F(DescargaCatalogo, UnaTablaQueNoSeGuardoSePideOtraVez) {
  catalogo_.poner("pisos", "1", PISOS);
  auto fallas = std::make_shared<prueba::FallasArchivos>();
  fallas->agregar({prueba::Llamada::renombrar, 1});
  basedatos::archivos::poner_sistema_archivos(fallas);
  ASSERT_FALSE(descargar());
  basedatos::archivos::poner_sistema_archivos(nullptr);
  ASSERT_TRUE(descargar());
  EXPECT_EQ(catalogo_.peticiones_tablas(), 2u);
  EXPECT_EQ(p.ctx.sistema.pisos->bloquear()->size(), 1u);
}

// Readers on other threads see the whole old or the whole new table.
TEST_F(InstalarTabla, LectoresConcurrentesVenLaTablaEntera) {
  auto tabla = [](int n) {
    modelo::pisos::Pisos t;
    for (int i = 1; i <= n; ++i) t.insertar(i, modelo::pisos::Piso{});
    return t;
  };
  std::atomic<bool> fin{false};
  std::atomic<int> malas{0};
  std::vector<std::thread> lectores;
  for (int i = 0; i < 2; ++i)
    lectores.emplace_back([&] {
      while (!fin) {
        const std::size_t n = p.ctx.sistema.pisos->bloquear()->size();
        if (n != 0 && n != 2 && n != 5) ++malas;
      }
    });
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(basedatos::instalar_tabla(tablas, TipoArchivoNube::pisos, std::to_string(i), tabla(i % 2 ? 5 : 2)));
  fin = true;
  for (auto& t : lectores) t.join();
  EXPECT_EQ(malas, 0);
}

}  // namespace catalogo_nube_test
