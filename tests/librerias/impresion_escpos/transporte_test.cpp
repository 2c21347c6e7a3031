// The transport against the virtual printer on 127.0.0.x: each case checks
// the result, the print-log line and the toast.
#include "librerias/impresion_escpos/transporte.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/format.h>

#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "plataforma/red.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contexto.hpp"

namespace transporte_test {

using namespace std::chrono_literals;
using namespace librerias::impresion_escpos;
using impresora_virtual::ImpresoraVirtual;
using impresora_virtual::Modo;
using impresora_virtual::Opciones;

// With `puerto` at 0 no port is fixed beforehand, so the tests read the real one back through
// `puerto()` or `direccion()`. `bytes_reinicio` matters to the `Reinicio` cases, which expect the
// printer to hold exactly that many bytes.
Opciones op(std::string ip, Modo modo = Modo::Normal, std::size_t bytes_reinicio = 0, std::uint16_t puerto = 0) {
  Opciones o;
  o.ip = std::move(ip);
  o.modo = modo;
  o.bytes_reinicio = bytes_reinicio;
  o.puerto = puerto;
  return o;
}

/// Closes each connection unread a little after it arrives (within the tests' 500 ms wait).
Opciones cierra_tarde(std::string ip) {
  Opciones o = op(std::move(ip), Modo::CierraTarde);
  o.espera_cierre = 100ms;
  return o;
}

/// A slow printer: 2 KiB a second, from a small buffer.
Opciones lenta(std::string ip) {
  Opciones o = op(std::move(ip), Modo::Lenta);
  // At this pace a 12 KB job needs about six seconds, far beyond the 500 ms the fixture allows for
  // writing.
  o.bytes_lentos = 2048;
  o.pausa_lenta = 1000ms;
  return o;
}

// A failed start is recorded as a test failure and gives null, so a caller that wants to stop
// there must assert the pointer. The caller owns the printer, which lives as long as the returned
// pointer.
std::unique_ptr<ImpresoraVirtual> impresora(Opciones o) {
  auto p = ImpresoraVirtual::iniciar(std::move(o));
  EXPECT_TRUE(p) << (p ? "" : p.error());
  return p ? std::move(*p) : nullptr;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own context and
// message queue. That is why the tests can compare total counts of log lines and toasts.
class Transporte : public ::testing::Test {
 protected:
  Transporte() : ctx(sistema::Contexto::nuevo(librerias::reloj_actual(), std::make_shared<mensajes::ColaMensajes>())) {}

  void SetUp() override {
    // Short waits keep the timeout cases quick. The slow and late-closing printers above are tuned
    // against these 500 ms, so changing one means checking the others.
    ParametrosTransporte p;
    p.conexion = 500ms;
    p.escritura = 500ms;
    ctx.impresion->poner_parametros(p);
    // `mkdtemp` writes the final name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char plantilla[] = "/tmp/quovi_vecinos_XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    dir = plantilla;
    // The MAC lookups scan 127.0.0.0/24 (loopback answers at once) and
    // join the hosts to the rows `vecinos` gives.
    auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
    e->ip_local = [] { return std::optional<std::string>("127.0.0.1"); };
    e->escaneable = [](std::string_view) { return true; };
    // Reads `filas_` when it is called, not now, so rows a test sets after `SetUp` are still seen.
    // It holds `this`, so it must not be called once the fixture is gone.
    e->vecinos = [this] { return filas_; };
    e->espera_eco = 300ms;
    e->puerto = 1;  // no sync service to ask on the printers' addresses
    ctx.entorno_red = e;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
  }

  /// The neighbour table's rows: address and hardware address text.
  void vecinos(const std::vector<std::pair<std::string, std::string>>& filas) {
    // Replaces the earlier rows rather than adding to them. Each hardware address must be six
    // two-digit hex pairs with one separator between them, since pair i is read at position i * 3:
    // in "aa:bb:cc:dd:ee:0f" the last starts at 15 and gives 0x0F.
    filas_.clear();
    for (const auto& [ip, mac] : filas) {
      red::VecinoRed v{ip, {}};
      for (std::size_t i = 0; i < 6; ++i) v.mac[i] = static_cast<std::uint8_t>(std::stoi(mac.substr(i * 3, 2), nullptr, 16));
      filas_.push_back(v);
    }
  }
  std::vector<red::VecinoRed> filas_;

  // The document is left without its cut, so a test must finish it with `cortar_y_enviar`, or with
  // `cortar` and then `enviar` when it needs the final bytes in between.
  ImpresionEscpos ticket(MetodoCom m, std::string direccion, std::uint32_t copias = 1, std::uint32_t ancho = 576) {
    auto d = ImpresionEscpos::nueva(m, std::move(direccion), ancho, copias);
    d.parrafo({"Mesa 4", 18, 1, 1});
    d.linea_horizontal();
    return d;
  }

  // Gives just the texts, in the log's order, so `back()` is the latest line.
  std::vector<std::string> log() {
    std::vector<std::string> r;
    for (const auto& [_, t] : ctx.vireon->bloquear()->log) r.push_back(t);
    return r;
  }
  // Returns a copy, so what a test holds does not change when later toasts arrive.
  std::vector<mensajes::Mensaje> avisos() { return ctx.mensajes->bloquear()->mensajes; }

  sistema::Contexto ctx;
  std::filesystem::path dir;
};

TEST_F(Transporte, TablaDeEnvios) {
  auto normal = impresora(op("127.0.0.21"));
  auto mac = impresora(op("127.0.0.22"));
  ASSERT_TRUE(normal && mac);
  // The first row is another host, so a lookup that took whichever neighbour came first would
  // fail. The second ties the hardware address used in the table to the printer on 127.0.0.22.
  vecinos({{"127.0.0.9", "00:11:22:33:44:55"}, {"127.0.0.22", "aa:bb:cc:dd:ee:0f"}});
  const std::string p = std::to_string(normal->puerto());
  const std::string pm = std::to_string(mac->puerto());

  // `error` is compared as a prefix, because the end of some messages comes from the system, while
  // `linea` must match whole. In the table, the lower-case address names a host that is in the
  // neighbour rows and still is not found: the text has to be in capitals.
  struct Caso {
    const char* nombre;
    MetodoCom metodo;
    std::string direccion;
    std::uint16_t puerto_predet;      // the default port in force
    std::string error;                // empty: sent
    std::string linea;                // the expected log line, empty for none
    ImpresoraVirtual* destino;        // where the ticket lands
    bool aviso;                       // a toast is expected (mostrar set)
  };
  const std::vector<Caso> casos = {
      {"puerto explícito", MetodoCom::TcpIpv4, "127.0.0.21:" + p, 9100, "",
       "Imprimiendo en TCP/IPv4 -> \"127.0.0.21:" + p + "\"", normal.get(), false},
      {"puerto predeterminado", MetodoCom::TcpIpv4, "127.0.0.21", normal->puerto(), "",
       "Imprimiendo en TCP/IPv4 -> \"127.0.0.21:" + p + "\"", normal.get(), false},
      {"nombre de host", MetodoCom::TcpIpv4, "impresora:9100", 9100, "Conexión fallida 0: ",
       "Imprimiendo en TCP/IPv4 -> \"impresora:9100\"", nullptr, true},
      {"MAC con puerto", MetodoCom::RsTcpIp, "AA:BB:CC:DD:EE:0F:" + pm, 9100, "",
       "Imprimiendo en MAC -> \"127.0.0.22:" + pm + "\"", mac.get(), false},
      {"MAC sin puerto", MetodoCom::RsTcpIp, "AA:BB:CC:DD:EE:0F", mac->puerto(), "",
       "Imprimiendo en MAC -> \"127.0.0.22:" + pm + "\"", mac.get(), false},
      {"MAC en minúsculas", MetodoCom::RsTcpIp, "aa:bb:cc:dd:ee:0f:4000", 9100,
       "IP no encontrada para aa:bb:cc:dd:ee:0f:4000", "", nullptr, false},
      {"MAC sin host", MetodoCom::RsTcpIp, "0A:0B:0C:0D:0E:0F:4000", 9100,
       "IP no encontrada para 0A:0B:0C:0D:0E:0F:4000", "", nullptr, false},
      {"Bluetooth", MetodoCom::AndrBluetooth, "BT-1", 9100, "Metodo de comunicación no soportado",
       "Imprimiendo en Bluetooth -> \"BT-1\"", nullptr, true},
      {"Sunmi", MetodoCom::AndrSunmiInnerPrinter, "interna", 9100, "Metodo de comunicación no soportado",
       "Imprimiendo en Sunmi -> \"interna\"", nullptr, true},
  };
  std::size_t esperados_normal = 0, esperados_mac = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Changes the port on a copy of the current parameters, so the short waits from `SetUp` stay
    // in force.
    auto par = ctx.impresion->parametros();
    par.puerto = c.puerto_predet;
    ctx.impresion->poner_parametros(par);
    const auto lineas_antes = log().size();
    ctx.mensajes->bloquear()->mensajes.clear();  // equal toasts would merge
    const auto avisos_antes = avisos().size();
    auto d = ticket(c.metodo, c.direccion);
    const auto bytes = d.bytes;
    auto r = d.cortar_y_enviar(ctx, true);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    }
    const auto l = log();
    if (c.linea.empty()) {
      // An address that cannot be resolved fails before the log line is written, so the log must
      // not have grown.
      EXPECT_EQ(l.size(), lineas_antes);
    } else {
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(l.back(), c.linea);
    }
    const auto a = avisos();
    // Every case asks for toasts, but the two hardware addresses that are not found expect none:
    // there the error comes back only as the result.
    EXPECT_EQ(a.size(), avisos_antes + (c.aviso ? 1 : 0));
    if (c.aviso) {
      EXPECT_EQ(a.back().texto, r.error());
      EXPECT_EQ(a.back().color, mensajes::kAmbar);
      EXPECT_FALSE(a.back().temporal);
    }
    // `esperar_flujos` is given the total since the printer started, not the streams of this case,
    // so the counts grow over the loop. The second ticket to the same printer waits for 2; waiting
    // for 1 would return at once on the earlier stream.
    if (c.destino == normal.get()) ++esperados_normal;
    if (c.destino == mac.get()) ++esperados_mac;
    if (c.destino) {
      ASSERT_TRUE(c.destino->esperar_flujos(c.destino == normal.get() ? esperados_normal : esperados_mac, 5s));
      const auto docs = c.destino->documentos();
      ASSERT_FALSE(docs.empty());
      EXPECT_TRUE(docs.back().corte);
      EXPECT_EQ(c.destino->errores().size(), 0u);
    }
  }
  EXPECT_EQ(normal->cuentas().documentos, 2u);
  EXPECT_EQ(mac->cuentas().documentos, 2u);
  // Nine cases less the two whose address was not found.
  EXPECT_EQ(log().size(), 7u);
}

TEST_F(Transporte, PuertoPredeterminado9100) {
  // Started directly and not through `impresora`, which would record a busy port as a failure;
  // here that only skips the test. The port is fixed because the ticket's address names none and
  // the test leaves the default parameters' port alone.
  auto p = ImpresoraVirtual::iniciar(op("127.0.0.93", Modo::Normal, 0, 9100));
  if (!p) GTEST_SKIP() << "127.0.0.93:9100 ocupado: " << p.error();
  auto d = ticket(MetodoCom::TcpIpv4, "127.0.0.93");
  ASSERT_TRUE(d.cortar_y_enviar(ctx, false));
  ASSERT_TRUE((*p)->esperar_flujos(1, 5s));
  EXPECT_EQ((*p)->cuentas().cortes, 1u);
  EXPECT_EQ(log().back(), "Imprimiendo en TCP/IPv4 -> \"127.0.0.93:9100\"");
}

TEST_F(Transporte, CopiasYBytesExactos) {
  auto p = impresora(op("127.0.0.23"));
  // Asking for zero copies must still succeed. The streams are checked after both documents:
  // together they make exactly two connections, each carrying one whole ticket.
  auto cero = ticket(MetodoCom::TcpIpv4, p->direccion(), 0);
  ASSERT_TRUE(cero.cortar_y_enviar(ctx, true));
  auto dos = ticket(MetodoCom::TcpIpv4, p->direccion(), 2);
  dos.cortar();
  // Taken after the cut and before sending, so it is the complete stream the printer should
  // receive.
  const auto bytes = dos.bytes;
  ASSERT_TRUE(dos.enviar(ctx, true));
  ASSERT_TRUE(p->esperar_flujos(2, 5s));
  EXPECT_EQ(p->cuentas().conexiones, 2u);
  const auto f = p->flujos();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], bytes);
  EXPECT_EQ(f[1], bytes);
  EXPECT_EQ(log().size(), 2u);
  EXPECT_TRUE(avisos().empty());
}

TEST_F(Transporte, ModosQueFallan) {
  // A document of `espacios` blank units: 0 is the small ticket; 540,000
  // (6 × 2.77 MB) cannot sit whole in the socket buffers, 400 (about 12 KB)
  // can, but not in a never-reading printer's receive buffer.
  const auto documento = [&](const std::string& dir_impr, int espacios) {
    if (espacios == 0) return ticket(MetodoCom::TcpIpv4, dir_impr);
    auto d = ImpresionEscpos::nueva(MetodoCom::TcpIpv4, dir_impr, 576, 1);
    // Adds the space in steps of at most 90,000 units: 540,000 takes six calls, while 400 takes a
    // single one.
    for (int resto = espacios; resto > 0; resto -= 90000) d.espacio(static_cast<float>(std::min(resto, 90000)));
    return d;
  };
  struct Caso {
    Opciones opciones;
    int espacios;
    std::string error;  // empty: sent
  };
  const std::vector<Caso> casos = {
      {op("127.0.0.31", Modo::Cerrada), 0, "Conexión fallida 1: "},
      {op("127.0.0.32", Modo::ColaLlena), 0, "Conexión fallida 1: Tiempo agotado"},
      {op("127.0.0.33", Modo::SinLeer), 540000, "Escritura TCP fallida: Tiempo agotado"},
      {op("127.0.0.34", Modo::Reinicio, 1000), 540000, "Escritura TCP fallida: "},
      {op("127.0.0.35", Modo::Lenta), 0, ""},
      // Written whole into the socket, yet never printed: each is a failure.
      {op("127.0.0.36", Modo::Cierra), 0, "Escritura TCP fallida: "},
      {op("127.0.0.37", Modo::Reinicio, 100), 400, "Escritura TCP fallida: "},
      {op("127.0.0.38", Modo::SinLeer), 400, "Escritura TCP fallida: Tiempo agotado al entregar: "},
      // Taken whole into the buffer, then closed unread: the reset is the failure.
      {cierra_tarde("127.0.0.39"), 0, "Escritura TCP fallida: Error al escribir: "},
      // Takes 2 KiB at a time, too slowly: cut with a reset, it never finishes the job.
      {lenta("127.0.0.40"), 400, "Escritura TCP fallida: Tiempo agotado"},
      // Never reads, but the job fits the system's buffer: nothing tells it from printed.
      {op("127.0.0.42", Modo::SinLeerBufferSistema), 400, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.opciones.ip);
    // A new printer for each case, gone at the end of the iteration, so the stream and error
    // counts below start from zero.
    auto p = impresora(c.opciones);
    ASSERT_TRUE(p);
    auto d = documento(p->direccion(), c.espacios);
    d.cortar();
    const auto bytes = d.bytes;
    ctx.mensajes->bloquear()->mensajes.clear();  // equal toasts would merge
    const auto avisos_antes = avisos().size();
    auto r = d.enviar(ctx, true);
    // The line is written whether or not the send works, so it is expected even from printers that
    // refuse the connection.
    EXPECT_EQ(log().back(), "Imprimiendo en TCP/IPv4 -> \"" + p->direccion() + "\"");
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      // A printer in this mode never reads, so there is no stream to wait for or compare; the
      // successful result is all that can be checked.
      if (c.opciones.modo != Modo::SinLeerBufferSistema) {
        ASSERT_TRUE(p->esperar_flujos(1, 10s));
        EXPECT_EQ(p->flujos().at(0), bytes);
      }
      EXPECT_EQ(avisos().size(), avisos_antes);
    } else {
      ASSERT_FALSE(r) << bytes.size() << " bytes";
      EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
      EXPECT_EQ(avisos().size(), avisos_antes + 1);
      EXPECT_EQ(avisos().back().texto, r.error());
    }
    // `Lenta` appears twice in the table: the small ticket gets through and was checked above, so
    // this concerns only the 12 KB job.
    if (c.opciones.modo == Modo::Lenta && !c.error.empty()) {
      // The reset reaches the printer at its next read: the part it holds is
      // no document, and no queued byte follows it.
      ASSERT_TRUE(p->esperar_flujos(1, 10s));
      EXPECT_EQ(p->cuentas().documentos, 0u);
      EXPECT_LT(p->flujos().at(0).size(), bytes.size());
    }
    // The printer cuts the connection after its set number of bytes, 1000 or 100 in the table, and
    // counts it as an error. What it holds must be exactly that long, however much was sent.
    if (c.opciones.modo == Modo::Reinicio) {
      ASSERT_TRUE(p->esperar_flujos(1, 5s));
      EXPECT_EQ(p->cuentas().errores, 1u);
      EXPECT_EQ(p->flujos().at(0).size(), c.opciones.bytes_reinicio);
    }
  }
}

TEST_F(Transporte, AnchoNoValidoYCajon) {
  auto p = impresora(op("127.0.0.24"));
  // A width of 0 is refused before the log line and before connecting, but the toast is still
  // shown because the send asked for it.
  auto malo = ticket(MetodoCom::TcpIpv4, p->direccion(), 1, 0);
  auto r = malo.cortar_y_enviar(ctx, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ancho de impresora no válido: 0");
  ASSERT_EQ(avisos().size(), 1u);
  EXPECT_EQ(avisos().back().texto, "Ancho de impresora no válido: 0");
  EXPECT_TRUE(log().empty());
  // Whatever element asked for a raster on a width out of range, the
  // document is refused whole before anything is sent.
  const std::function<void(ImpresionEscpos&)> elementos[] = {
      [](ImpresionEscpos& d) { d.parrafo({"Hola", 14, 0, 0}); },
      [](ImpresionEscpos& d) { d.linea_horizontal(); },
      [](ImpresionEscpos& d) { d.espacio(1.0f); },
      [](ImpresionEscpos& d) { EXPECT_TRUE(d.qr("HOLA", 1.0)); },
  };
  // Adding the element does not fail, and even `qr` reports success; the refusal comes from
  // `enviar`. The loop therefore tries each kind of element alone, at 4097 and at a far larger
  // width.
  for (std::uint32_t ancho : {4097u, 4000000000u}) {
    for (const auto& poner : elementos) {
      auto d = ImpresionEscpos::nueva(MetodoCom::TcpIpv4, p->direccion(), ancho, 1);
      poner(d);
      auto rechazo = d.enviar(ctx, false);
      ASSERT_FALSE(rechazo) << ancho;
      EXPECT_EQ(rechazo.error(), fmt::format("Ancho de impresora no válido: {}", ancho));
    }
  }
  EXPECT_EQ(avisos().size(), 1u);  // sent without showing: no toast
  // Covers all the refusals so far, the zero width and the eight documents of the loop: none
  // opened a connection.
  EXPECT_EQ(p->cuentas().conexiones, 0u);

  // A drawer pulse draws nothing: any width sends.
  auto cajon = ImpresionEscpos::nueva(MetodoCom::TcpIpv4, p->direccion(), 9000, 1);
  ASSERT_TRUE(cajon.abrir_cajon(ctx, false));
  ASSERT_TRUE(p->esperar_flujos(1, 5s));
  EXPECT_EQ(p->cuentas().conexiones, 1u);
  EXPECT_EQ(p->cuentas().pulsos, 1u);
  // Eleven bytes are the whole stream, so a raster slipped in with the pulse would show up here.
  EXPECT_EQ(p->flujos().at(0).size(), 11u);
}

TEST_F(Transporte, ObservadorYImpresoraPredeterminada) {
  std::vector<Traza> vistas;
  std::mutex m;
  // The observer keeps references to `vistas` and `m`. Both are declared before the documents
  // below, so they are still alive when those are destroyed, which is a moment when a trace can
  // arrive.
  ctx.impresion->poner_observador([&](const Traza& t) {
    std::lock_guard g(m);
    vistas.push_back(t);
  });
  // The checks run in order: first whether the system is configured, then whether a default
  // printer is set. Each toast appears only when the flag is true, so the call with false leaves
  // the count at 1.
  EXPECT_FALSE(nueva_impresion_predet(ctx, true));
  EXPECT_EQ(avisos().back().texto, "Sin configurción");
  EXPECT_EQ(avisos().back().duracion_ms, 6000.0f);
  ctx.pandora->bloquear()->configurado = true;
  EXPECT_FALSE(nueva_impresion_predet(ctx, false));
  EXPECT_EQ(avisos().size(), 1u);
  EXPECT_FALSE(nueva_impresion_predet(ctx, true));
  EXPECT_EQ(avisos().back().texto, "Impresora predeterminada no establecida");

  auto p = impresora(op("127.0.0.25"));
  ctx.sistema.config_interfaz->bloquear()->impresora_predet =
      modelo::interfaz::InfoImpresora{MetodoCom::TcpIpv4, p->direccion(), 384};
  {
    // The inner block ends this document's life without sending it. Its destruction is what hands
    // over the first trace, marked as not sent, so the block must close before the second document
    // is made.
    auto d = nueva_impresion_predet(ctx, true);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ancho_puntos, 384u);
    d->parrafo({"abandonado", 14, 0, 0});
  }
  auto d = nueva_impresion_predet(ctx, true);
  d->parrafo({"enviado", 14, 0, 0});
  ASSERT_TRUE(d->cortar_y_enviar(ctx, true));
  // One trace for each document: the abandoned one first, then the sent one, whose trace carries
  // the same bytes the printer received.
  ASSERT_EQ(vistas.size(), 2u);
  EXPECT_FALSE(vistas[0].enviado);
  EXPECT_EQ(vistas[0].elementos.at(0).txt, "abandonado");
  EXPECT_TRUE(vistas[1].enviado);
  EXPECT_FALSE(vistas[1].error);
  EXPECT_EQ(vistas[1].elementos.back().tipo, TipoElemento::Corte);
  ASSERT_TRUE(p->esperar_flujos(1, 5s));
  EXPECT_EQ(p->flujos().at(0), vistas[1].bytes);
}

// Only a literal IP address with a port is accepted, and IPv6 needs brackets, since in "::1:9100"
// the port could not be told from the address. A host name is not looked up, 70000 is above the
// highest port, 65535, and "91a" is refused whole rather than read as 91.
TEST(DireccionSocket, FormasLiterales) {
  auto v4 = leer_direccion_socket("127.0.0.1:9100");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->ip, "127.0.0.1");
  EXPECT_EQ(v4->puerto, 9100);
  auto v6 = leer_direccion_socket("[fe80::1]:9101");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->ip, "fe80::1");
  EXPECT_EQ(v6->puerto, 9101);
  for (const char* malo : {"impresora:9100", "127.0.0.1", "127.0.0.1:", "127.0.0.1:70000", "[::1]", "[::1]9100",
                           "::1:9100", "127.0.0.1:91a"})
    EXPECT_FALSE(leer_direccion_socket(malo)) << malo;
}

// Eleven entries go in and ten stay: the oldest, "1", is dropped from the front and the newest is
// at the back.
TEST(AnotarLog, GuardaLasDiezMasRecientes) {
  std::vector<librerias::subhilo::Anotacion> log;
  for (int i = 1; i <= 11; ++i) librerias::subhilo::anotar(log, std::to_string(i));
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log.front().second, "2");
  EXPECT_EQ(log.back().second, "11");
}

}  // namespace
