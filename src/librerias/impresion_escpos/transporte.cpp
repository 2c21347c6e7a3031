// The printer transport: resolving the configured address, the print log
// line, raw TCP and raw spooler jobs, and the failure texts of each step.
#include "librerias/impresion_escpos/transporte.hpp"

#include <arpa/inet.h>
#include <cups/cups.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/subhilo.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "plataforma/red.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace librerias::impresion_escpos {

using modelo::MetodoCom;

namespace {

// Accepts decimal digits alone, from 0 to 65535: from_chars takes no sign or blank for an unsigned
// target, and the end pointer must reach the end of the text, so "80a" fails. The range is checked
// before the narrowing cast, which would turn 65616 into 80.
Resultado<std::uint16_t> leer_puerto(std::string_view t) {
  unsigned v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc{} || p != t.data() + t.size() || v > 65535)
    return falla(fmt::format("puerto no válido \"{}\"", t));
  return static_cast<std::uint16_t>(v);
}

// ---------------------------------------------------------------------------
// TCP
// ---------------------------------------------------------------------------

Resultado<void> enviar_tcp(std::string_view direccion, std::span<const std::uint8_t> bytes,
                           const ParametrosTransporte& p) {
  // The number in each "Conexión fallida" text tells the step that failed: 0 the address text, 1
  // the connection, 4 the socket option.
  auto d = leer_direccion_socket(direccion);
  if (!d) return falla("Conexión fallida 0: " + d.error());
  auto s = plataforma::conectar_tcp(d->ip, d->puerto, p.conexion);
  if (!s) return falla("Conexión fallida 1: " + s.error());
  // The write time-out applies to every wait for room in `escribir`.
  if (auto ok = plataforma::poner_sin_retardo(*s); !ok) return falla("Conexión fallida 4: " + ok.error());
  const std::string_view datos(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A failed send ends with a reset: bytes still queued must not reach the
  // printer late, beside the copy that is sent again.
  if (auto ok = s->escribir(datos, p.escritura); !ok) {
    s->abortar();
    return falla("Escritura TCP fallida: " + ok.error());
  }
  // Written is not printed: a printer that closed, reset or stopped taking
  // bytes has not received the job, which then stays to be sent again.
  auto entregado = s->entregar(p.escritura);
  if (!entregado) {
    s->abortar();
    return falla("Escritura TCP fallida: " + entregado.error());
  }
  // Reached only after both the write and entregar succeeded; a failure of either calls abortar
  // instead.
  plataforma::apagar(*s);
  return {};
}

// ---------------------------------------------------------------------------
// The spooler: a raw job on a CUPS queue of the configured server
// ---------------------------------------------------------------------------

std::string ultimo_error_cups() {
  // The text belongs to CUPS and a later call can replace it, so it is copied at once; null
  // becomes an empty string.
  const char* t = cupsLastErrorString();
  return t ? t : "";
}

/// A connection to the configured server only (CUPS_SERVER, or the
/// client.conf default): no destination is ever browsed for on the network.
struct ConexionCups {
  // Null after a failed connection: users of this type test it before any request.
  http_t* http = nullptr;
  ConexionCups() {
    // Blocking mode, over IPv4 or IPv6 (AF_UNSPEC), giving up on the connection after 30000 ms.
    http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  }
  ~ConexionCups() {
    if (http) httpClose(http);
  }
  // A copy would close the same handle twice.
  ConexionCups(const ConexionCups&) = delete;
  ConexionCups& operator=(const ConexionCups&) = delete;
};

/// The queue names of the server, through one CUPS-Get-Printers request
/// (cupsGetDests2 would also browse the network for printers).
Resultado<std::vector<std::string>> nombres_colas(http_t* http) {
  ipp_t* pedido = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const atributos[] = {"printer-name"};
  ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, atributos);
  // cupsDoRequest frees pedido whatever the outcome, so only the response is deleted here.
  ipp_t* respuesta = cupsDoRequest(http, pedido, "/");
  std::vector<std::string> nombres;
  const ipp_status_t estado = cupsLastError();
  // A server without queues answers not-found, which passes as an empty list instead of an error.
  // ippDelete accepts the null response of a failed request.
  if (!respuesta || (estado > IPP_STATUS_OK_EVENTS_COMPLETE && estado != IPP_STATUS_ERROR_NOT_FOUND)) {
    ippDelete(respuesta);
    return falla(ultimo_error_cups());
  }
  for (ipp_attribute_t* a = ippFindAttribute(respuesta, "printer-name", IPP_TAG_NAME); a;
       a = ippFindNextAttribute(respuesta, "printer-name", IPP_TAG_NAME))
    if (const char* n = ippGetString(a, 0, nullptr)) nombres.emplace_back(n);
  ippDelete(respuesta);
  return nombres;
}

// Sends the bytes as one raw document: find the queue, create the job, start the document, write,
// finish. Once the job exists, every failure path asks for its cancellation, so that a partial
// ticket is not left waiting to print.
Resultado<void> enviar_cola(const std::string& nombre, std::span<const std::uint8_t> bytes) {
  ConexionCups c;
  if (!c.http) return falla("Error al seleccionar la impresora: " + ultimo_error_cups());
  auto colas = nombres_colas(c.http);
  if (!colas) return falla("Error al seleccionar la impresora: " + colas.error());
  // Queue names are compared without regard to case, as the spooler does.
  const bool existe = std::any_of(colas->begin(), colas->end(), [&](const std::string& n) {
    return n.size() == nombre.size() &&
           std::equal(n.begin(), n.end(), nombre.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
  if (!existe) return falla(fmt::format("Error al seleccionar la impresora: no existe la cola \"{}\"", nombre));
  const int trabajo = cupsCreateJob(c.http, nombre.c_str(), "Quovi POS", 0, nullptr);
  // 0 is the failure value, and then there is no job to cancel.
  if (trabajo == 0) return falla("Error al iniciar el documento de la impresora: " + ultimo_error_cups());
  // Cancels without purging (the last argument); its result is ignored because the first cause is
  // the one reported.
  const auto cancelar = [&] { cupsCancelJob2(c.http, nombre.c_str(), trabajo, 0); };
  // CUPS_FORMAT_RAW asks for the bytes to reach the printer unfiltered. The final 1 marks this as
  // the last document of the job, so the server need not wait for more.
  if (cupsStartDocument(c.http, nombre.c_str(), trabajo, "ticket", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    // Copied before cancelling, because the cancel request replaces the CUPS error.
    std::string causa = ultimo_error_cups();
    cancelar();
    return falla("Error al iniciar la página de la impresora: " + causa);
  }
  if (cupsWriteRequestData(c.http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
      HTTP_STATUS_CONTINUE) {
    std::string causa = ultimo_error_cups();
    // The open document request has to end before the same connection can carry the cancel.
    cupsFinishDocument(c.http, nombre.c_str());
    cancelar();
    return falla("Error al imprimir: " + causa);
  }
  // The server's answer to the whole document arrives here; successful writes alone do not prove
  // that it was accepted.
  if (cupsFinishDocument(c.http, nombre.c_str()) != IPP_STATUS_OK) {
    std::string causa = ultimo_error_cups();
    cancelar();
    return falla("Error al imprimir: " + causa);
  }
  return {};
}

}  // namespace

Resultado<DireccionSocket> leer_direccion_socket(std::string_view t) {
  if (!t.empty() && t.front() == '[') {
    const std::size_t cierre = t.find(']');
    // The size test comes before the index, so a text ending in ']' is refused without reading
    // past it.
    if (cierre == std::string_view::npos || cierre + 1 >= t.size() || t[cierre + 1] != ':')
      return falla(fmt::format("dirección de socket no válida \"{}\"", t));
    // With ']' at index 4, the address is indexes 1 to 3 and the port starts at index 6, after the
    // colon.
    const std::string ip(t.substr(1, cierre - 1));
    in6_addr a{};
    // inet_pton needs a terminated string, hence the copy above. The parsed form in a is only a
    // check: the text itself is returned.
    if (::inet_pton(AF_INET6, ip.c_str(), &a) != 1)
      return falla(fmt::format("dirección de socket no válida \"{}\"", t));
    auto puerto = leer_puerto(t.substr(cierre + 2));
    if (!puerto) return falla(puerto.error());
    return DireccionSocket{ip, *puerto};
  }
  // Cutting at the last colon leaves any earlier one in the address part, where the IPv4 parse
  // refuses it; an IPv6 address without brackets fails that way.
  const std::size_t dos_puntos = t.rfind(':');
  if (dos_puntos == std::string_view::npos)
    return falla(fmt::format("dirección de socket no válida \"{}\"", t));
  const std::string ip(t.substr(0, dos_puntos));
  in_addr a{};
  if (::inet_pton(AF_INET, ip.c_str(), &a) != 1)
    return falla(fmt::format("dirección de socket no válida \"{}\"", t));
  auto puerto = leer_puerto(t.substr(dos_puntos + 1));
  if (!puerto) return falla(puerto.error());
  return DireccionSocket{ip, *puerto};
}

Resultado<std::string> resolver_direccion(const sistema::Contexto& ctx, MetodoCom metodo,
                                          std::string_view direccion,
                                          const ParametrosTransporte& parametros) {
  const std::uint16_t puerto = parametros.puerto;
  switch (metodo) {
    case MetodoCom::RsTcpIp: {
      // Splits at every colon: pieces 0 to 5 form the MAC address and piece 6, when present, is
      // the port. Seven pieces ending in 9101 use port 9101, six use puerto, and pieces past the
      // seventh are ignored. The port text is not checked here but by leer_direccion_socket when
      // sending.
      std::vector<std::string_view> piezas;
      std::size_t desde = 0;
      for (;;) {
        const std::size_t c = direccion.find(':', desde);
        piezas.push_back(direccion.substr(desde, c == std::string_view::npos ? c : c - desde));
        if (c == std::string_view::npos) break;
        desde = c + 1;
      }
      std::string mac;
      for (std::size_t i = 0; i < std::min<std::size_t>(6, piezas.size()); ++i) {
        if (i) mac += ':';
        mac += piezas[i];
      }
      const std::string pto = piezas.size() > 6 ? std::string(piezas[6]) : std::to_string(puerto);
      const auto ip = red::obt_ip_por_mac(ctx, mac);
      if (!ip) return falla(fmt::format("{} {}", sistema::texto(ctx, 312), direccion));
      return fmt::format("{}:{}", *ip, pto);
    }
    case MetodoCom::TcpIpv4:
      // Any colon counts as a port already given; the text is not parsed until the send.
      if (direccion.find(':') != std::string_view::npos) return std::string(direccion);
      return fmt::format("{}:{}", direccion, puerto);
    case MetodoCom::WinSis:
    case MetodoCom::AndrBluetooth:
    case MetodoCom::AndrSunmiInnerPrinter:
      break;
  }
  return std::string(direccion);
}

// Zero copies succeed without sending. When a later copy fails, the earlier ones have already gone
// out, and the result does not tell how many.
Resultado<void> enviar_bytes(MetodoCom metodo, std::string_view direccion_final,
                             std::span<const std::uint8_t> bytes, std::uint32_t copias,
                             const ParametrosTransporte& parametros) {
  for (std::uint32_t i = 0; i < copias; ++i) {
    Resultado<void> r;
    switch (metodo) {
      case MetodoCom::RsTcpIp:
      case MetodoCom::TcpIpv4:
        r = enviar_tcp(direccion_final, bytes, parametros);
        break;
      case MetodoCom::WinSis:
        r = enviar_cola(std::string(direccion_final), bytes);
        break;
      case MetodoCom::AndrBluetooth:
      case MetodoCom::AndrSunmiInnerPrinter:
      default:
        r = falla("Metodo de comunicación no soportado");
        break;
    }
    if (!r) return r;
  }
  return {};
}

// Opens a connection just for this query; a server without queues gives an empty list, not an
// error.
Resultado<std::vector<std::string>> impresoras_del_sistema() {
  ConexionCups c;
  if (!c.http) return falla("No se pudo leer la lista de impresoras: " + ultimo_error_cups());
  auto colas = nombres_colas(c.http);
  if (!colas) return falla("No se pudo leer la lista de impresoras: " + colas.error());
  return colas;
}

// ---------------------------------------------------------------------------
// Sending a document
// ---------------------------------------------------------------------------

Resultado<void> ImpresionEscpos::enviar(const sistema::Contexto& ctx, bool mostrar) {
  // An environment already set is kept and the context's is the fallback, while the transport
  // parameters below come from the context alone.
  if (!entorno_) entorno_ = ctx.impresion;
  Traza traza = consumir();
  // Set before any check, so it marks the attempt: a trace that carries an error has it too.
  traza.enviado = true;
  const auto avisar = [&](const std::string& texto) {
    if (mostrar) mensajes::agregar(*ctx.mensajes, mensajes::kAmbar, texto, std::nullopt, *ctx.reloj);
  };
  // Every return of this method passes through here, which records the error in the trace and
  // notifies it once.
  const auto terminar = [&](Resultado<void> r) {
    if (!r) traza.error = r.error();
    if (entorno_) entorno_->notificar(traza);
    return r;
  };
  const ParametrosTransporte p = ctx.impresion ? ctx.impresion->parametros() : ParametrosTransporte{};
  // Tested before anything else, so a bad width causes no address lookup, log line or send. This
  // path does not clear bytes.
  if (ancho_no_valido_) {
    std::string texto = fmt::format("Ancho de impresora no válido: {}", ancho_puntos);
    avisar(texto);
    return terminar(falla(std::move(texto)));
  }
  auto final = resolver_direccion(ctx, metodo_com, direccion, p);
  // This failure reaches the trace and the caller but adds no message, unlike a bad width or a
  // failed send.
  if (!final) return terminar(falla(final.error()));
  {
    // The enclosing braces end v before the send, so what bloquear() returned is not held through
    // the network waits.
    auto v = ctx.vireon->bloquear();
    librerias::subhilo::anotar(v->log,
                               fmt::format("Imprimiendo en {} -> \"{}\"", modelo::etiqueta(metodo_com), *final),
                               *ctx.reloj);
  }
  auto r = enviar_bytes(metodo_com, *final, bytes, copias, p);
  if (!r) avisar(r.error());
  // Cleared after success and failure alike, so calling enviar again on this object does not
  // repeat the same bytes.
  bytes.clear();
  return terminar(std::move(r));
}

}  // namespace librerias::impresion_escpos
