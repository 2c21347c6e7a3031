#pragma once
// A terminal that prints: the test context (fixed clock, its own queue and
// recording store) on a temporary data folder of its own, with its default
// printer a virtual printer on 127.0.0.x, every document's element trace
// collected, saves of sales records recorded (and failed on demand), short
// transport time-outs and the network scan pointed at loopback.
//
// Traces read as one short text per element, so a test compares whole
// tickets as tables:
//   "P|Total|20|2|1"                 paragraph: text, size, alignment, style
//   "C|66:Sub total:14:2:0|34:…"     row: weight, text, size, alignment, style per cell
//   "L" rule, "E0.6" space, "I<file>" picture, "Q<text>@0.5" QR, "B<text>" barcode, "X" cut
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/impresion_escpos/entorno.hpp"
#include "mensajes/mensajes.hpp"
#include "librerias/decimal.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/clientes.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/interfaz.hpp"
#include "plataforma/red.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/prueba.hpp"

namespace prueba_impresion {

using namespace std::chrono_literals;
using librerias::impresion_escpos::Elemento;
using librerias::impresion_escpos::TipoElemento;
using librerias::impresion_escpos::Traza;

/// A decimal from its text.
inline librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

inline std::string describir(const Elemento& e) {
  switch (e.tipo) {
    case TipoElemento::Parrafo: return fmt::format("P|{}|{}|{}|{}", e.txt, e.tam, e.al, e.est);
    case TipoElemento::Columnas: {
      std::string s = "C";
      for (const auto& c : e.celdas) s += fmt::format("|{}:{}:{}:{}:{}", c.w, c.txt, c.tam, c.al, c.est);
      return s;
    }
    case TipoElemento::Linea: return "L";
    case TipoElemento::Espacio: return fmt::format("E{}", static_cast<float>(e.factor));
    case TipoElemento::Imagen: return "I" + std::filesystem::path(e.txt).filename().string();
    case TipoElemento::Qr: return fmt::format("Q{}@{}", e.txt, e.factor);
    case TipoElemento::CodigoBarras: return fmt::format("B{}", e.txt);
    case TipoElemento::Corte: return "X";
    case TipoElemento::Cajon: return "K";
  }
  return "?";
}

inline std::vector<std::string> describir(const Traza& t) {
  std::vector<std::string> r;
  for (const auto& e : t.elementos) r.push_back(describir(e));
  return r;
}

/// Whether `parte` appears in order inside `todo` (other elements may sit between).
inline bool contiene_en_orden(const std::vector<std::string>& todo, const std::vector<std::string>& parte) {
  std::size_t i = 0;
  for (const auto& s : todo)
    if (i < parte.size() && s == parte[i]) ++i;
  return i == parte.size();
}
inline bool contiene(const std::vector<std::string>& todo, const std::string& s) {
  return std::find(todo.begin(), todo.end(), s) != todo.end();
}

/// One save of a sales record.
struct Guardado {
  modelo::TipoArchivoLocal tipo;
  std::string clave;
  std::string json;
};

class Terminal {
 public:
  /// `ip`: the virtual printer's loopback address; `puerto` 0 takes a free one.
  explicit Terminal(std::string ip = "127.0.0.51", std::uint16_t puerto = 0, std::uint32_t ancho = 576)
      : p(sistema::prueba::contexto_de_prueba()) {
    char plantilla[] = "/tmp/quovi_tickets_XXXXXX";
    if (::mkdtemp(plantilla) == nullptr) ADD_FAILURE() << "mkdtemp";
    dir = plantilla;
    ctx().carpeta = dir;
    auto e = std::make_shared<sistema::Enlaces>(*ctx().enlaces);
    e->guardar_registro = [this](const sistema::Contexto&, modelo::TipoArchivoLocal tipo, std::string_view clave,
                                 std::optional<std::uint64_t>,
                                 const std::function<Resultado<std::string>()>& json) -> Resultado<std::uint64_t> {
      std::lock_guard g(m_);
      if (fallar_guardar_) return falla(std::string(sistema::prueba::FALLA_PRUEBA));
      auto j = json();
      guardados_.push_back({tipo, std::string(clave), j ? *j : std::string()});
      return guardados_.size();
    };
    ctx().enlaces = e;
    librerias::impresion_escpos::ParametrosTransporte t;
    t.conexion = 1000ms;
    t.escritura = 2000ms;
    ctx().impresion->poner_parametros(t);
    ctx().impresion->poner_observador([this](const Traza& tr) {
      {
        std::lock_guard g(m_);
        trazas_.push_back(tr);
      }
      cv_.notify_all();
    });
    impresora_virtual::Opciones o;
    o.ip = std::move(ip);
    o.puerto = puerto;
    o.ancho = ancho;
    auto v = impresora_virtual::ImpresoraVirtual::iniciar(o);
    if (!v) ADD_FAILURE() << v.error();
    else impresora = std::move(*v);
    if (impresora) poner_predeterminada(modelo::MetodoCom::TcpIpv4, impresora->direccion(), ancho);
  }
  ~Terminal() {
    ctx().impresion->poner_observador(nullptr);
    if (impresora) impresora->detener();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  sistema::Contexto& ctx() { return p.ctx; }

  void poner_predeterminada(modelo::MetodoCom m, std::string direccion, std::uint32_t ancho = 576) {
    ctx().sistema.config_interfaz->bloquear()->impresora_predet = modelo::interfaz::InfoImpresora{m, direccion, ancho};
  }
  void quitar_predeterminada() { ctx().sistema.config_interfaz->bloquear()->impresora_predet.reset(); }

  /// A small branch: articles 10 "Tacos", 12 "Cebolla", 30 "Queso" (code
  /// "Q-30"), 40 "Refresco"; measures 1 "pz", 2 "kg"; terminal 1 "Caja 1";
  /// users 7 Ana López "ANA" (logged in) and 8 Beto Ruiz "BETO"; printer
  /// category 5 "Cocina"; order mode 1 "Comedor"; payment types 1 Efectivo
  /// (MXN), 2 Tarjeta (MXN), 3 Dólares (USD at 17.5), 4 Dólar 2 (USD at
  /// 18), 5 Euros (EUR at 0); customer "C1" Juan with notes; the branch
  /// "Tacos Don Ruiz" in pesos.
  void catalogo() {
    auto& s = ctx().sistema;
    const auto articulo = [](std::int32_t id, std::string nom, std::string cod = "") {
      modelo::menus::Articulo a;
      a.id_art = id;
      a.nom_art = std::move(nom);
      a.cod_art = std::move(cod);
      return a;
    };
    {
      auto a = s.articulos->bloquear();
      a->insertar(10, articulo(10, "Tacos"));
      a->insertar(12, articulo(12, "Cebolla"));
      a->insertar(30, articulo(30, "Queso", "Q-30"));
      a->insertar(40, articulo(40, "Refresco"));
    }
    s.medidas->bloquear()->insertar(1, modelo::articulos::Medida{1, "Pieza", "pz"});
    s.medidas->bloquear()->insertar(2, modelo::articulos::Medida{2, "Kilo", "kg"});
    s.terminales->bloquear()->insertar(1, modelo::terminales::Terminal{1, true, "Caja 1"});
    const auto usuario = [](std::int32_t id, std::string nom, std::string alias) {
      modelo::usuarios::Usuario u;
      u.id_usu = id;
      u.nom_usu = std::move(nom);
      u.alias_usu = std::move(alias);
      return u;
    };
    s.usuarios->bloquear()->insertar(7, usuario(7, "Ana López", "ANA"));
    s.usuarios->bloquear()->insertar(8, usuario(8, "Beto Ruiz", "BETO"));
    ctx().usuario->poner(7);
    s.tipo_impresoras->bloquear()->insertar(5, modelo::catalogo::CatImpr{5, "Cocina", 1});
    {
      modelo::ambitos::ModoOrden m;
      m.id = 1;
      m.activo = true;
      m.nom = "Comedor";
      s.modos_orden->bloquear()->insertar(1, m);
    }
    const auto tipo = [](std::int32_t id, std::string nom, std::string moneda, std::string_view tc) {
      modelo::catalogo::TipoPago t;
      t.id = id;
      t.activo = true;
      t.nom = std::move(nom);
      t.moneda = std::move(moneda);
      t.tipo_cambio = D(tc);
      return t;
    };
    {
      auto t = s.tipos_pago->bloquear();
      t->insertar(1, tipo(1, "Efectivo", "MXN", "1"));
      t->insertar(2, tipo(2, "Tarjeta", "MXN", "1"));
      t->insertar(3, tipo(3, "Dólares", "USD", "17.5"));
      t->insertar(4, tipo(4, "Dólar 2", "USD", "18"));
      t->insertar(5, tipo(5, "Euros", "EUR", "0"));
    }
    s.clientes->bloquear()->insertar("C1", modelo::clientes::Cliente{"C1", true, "Juan Pérez", "J1", "Sin picante"});
    {
      auto i = s.identidad->bloquear();
      i->moneda = "MXN";
      i->nom_comer_cntrb = "Tacos Don Ruiz";
      i->razon_cntrb = "Ruiz y Asociados SA";
      i->rfc_cntrb = "RAS010101AAA";
      i->nom_ex_suc = "Centro";
    }
  }

  /// Waits (on the real clock: the print threads are real) for `n` traces.
  bool esperar_trazas(std::size_t n, std::chrono::milliseconds limite = 10s) {
    std::unique_lock g(m_);
    return cv_.wait_for(g, limite, [&] { return trazas_.size() >= n; });
  }
  /// Waits (real clock) until the virtual printer has read `n` whole
  /// documents: a trace says a job was sent, the printer counts it once its
  /// stream has come in.
  bool esperar_documentos(std::size_t n, std::chrono::milliseconds limite = 10s) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (impresora->cuentas().documentos < n) {
      if (std::chrono::steady_clock::now() > fin) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::vector<Traza> trazas() {
    std::lock_guard g(m_);
    return trazas_;
  }
  /// The last trace's elements as texts.
  std::vector<std::string> ultima() {
    std::lock_guard g(m_);
    return trazas_.empty() ? std::vector<std::string>{} : describir(trazas_.back());
  }
  std::vector<Guardado> guardados() {
    std::lock_guard g(m_);
    return guardados_;
  }
  std::vector<mensajes::Mensaje> avisos() { return ctx().mensajes->bloquear()->mensajes; }
  std::vector<std::pair<modelo::EventoLog, std::optional<std::string>>> auditoria() {
    return p.almacen->registro->bloquear()->logs;
  }
  /// Points the network scan at 127.0.0.0/24 (loopback answers at once),
  /// with a neighbour table of rows (IP, MAC as "aa:bb:cc:dd:ee:ff").
  void vecinos(const std::vector<std::pair<std::string, std::string>>& filas) {
    std::vector<red::VecinoRed> tabla;
    for (const auto& [ip, mac] : filas) {
      red::VecinoRed v{ip, {}};
      for (std::size_t i = 0; i < 6; ++i)
        v.mac[i] = static_cast<std::uint8_t>(std::stoi(mac.substr(i * 3, 2), nullptr, 16));
      tabla.push_back(v);
    }
    auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
    e->ip_local = [] { return std::optional<std::string>("127.0.0.1"); };
    e->escaneable = [](std::string_view) { return true; };
    e->vecinos = [tabla] { return tabla; };
    e->espera_eco = std::chrono::milliseconds(300);
    e->puerto = 1;  // no sync service to ask on the candidates' addresses
    ctx().entorno_red = e;
  }
  /// While set, every save of a sales record fails with FALLA_PRUEBA.
  void fallar_guardados(bool si) {
    std::lock_guard g(m_);
    fallar_guardar_ = si;
  }

  sistema::prueba::Prueba p;
  std::filesystem::path dir;
  std::unique_ptr<impresora_virtual::ImpresoraVirtual> impresora;

 private:
  bool fallar_guardar_ = false;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Traza> trazas_;
  std::vector<Guardado> guardados_;
};

}  // namespace prueba_impresion
