/*
 * Answers a recycler's HTTPS calls from a script instead of a machine. The constructor hands
 * `atender` to the server as the handler for one path; each request there is logged, its
 * `operation` parameter is read from the query, and the reply is chosen from `guion_`. The script,
 * both logs and the state index share one mutex, which `atender` holds from start to finish.
 */
#include "reciclador_local/reciclador_local.hpp"

#include <fmt/format.h>

namespace reciclador_local {

namespace {

// Returns -1 for a non-hex character, which `parametro` uses to tell a real escape from a plain
// '%'.
int hexadecimal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

RecicladorLocal::RecicladorLocal(Opciones o)
    : nube_(nube_local::NubeLocal::Opciones{o.direccion, o.puerto, o.certificado, o.clave}) {
  // The handler keeps `this`, so the object must stay at the same address while it serves.
  nube_.rol("/Cashdro3WS/index.php", [this](const nube_local::Peticion& p) { return atender(p); });
}

std::string RecicladorLocal::host() const { return fmt::format("127.0.0.1:{}", nube_.puerto()); }

std::vector<std::string> RecicladorLocal::consultas() const {
  // The copy is made under the lock, so a caller can walk it while new requests are logged.
  std::lock_guard g(*mutex_);
  return consultas_;
}

std::vector<std::string> RecicladorLocal::operaciones() const {
  std::lock_guard g(*mutex_);
  return operaciones_;
}

std::string RecicladorLocal::estado(std::string_view total, std::string_view letra, std::string_view totalin) {
  return fmt::format(R"({{"operation":{{"total":"{}","state":"{}","totalin":"{}","totalout":"0"}},"withError":""}})",
                     total, letra, totalin);
}

std::string RecicladorLocal::respuesta(int code, std::string_view data) {
  // The data goes in as a JSON string, so a text from `estado` ends up as JSON inside JSON and the
  // client must parse it twice.
  return fmt::format(R"({{"code":{},"data":{}}})", code, nube_local::cadena_json(data));
}

// The first matching key wins. Keys are compared undecoded, and '+' in a value stays '+'.
std::optional<std::string> RecicladorLocal::parametro(std::string_view destino, std::string_view clave) {
  const auto q = destino.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view resto = destino.substr(q + 1);
  while (!resto.empty()) {
    const auto amp = resto.find('&');
    const std::string_view par = resto.substr(0, amp);
    resto = amp == std::string_view::npos ? std::string_view() : resto.substr(amp + 1);
    const auto igual = par.find('=');
    if (par.substr(0, igual) != clave) continue;
    // A key without '=' gives an empty string, unlike an absent key, which gives nullopt.
    const std::string_view v = igual == std::string_view::npos ? std::string_view() : par.substr(igual + 1);
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Both digits must lie inside the value: "%41" becomes 'A', while "%4" or "%zz" is kept
      // literally.
      if (v[i] == '%' && i + 2 < v.size() + 0 && hexadecimal(v[i + 1]) >= 0 && hexadecimal(v[i + 2]) >= 0) {
        r += static_cast<char>(hexadecimal(v[i + 1]) * 16 + hexadecimal(v[i + 2]));
        i += 2;
      } else {
        r += v[i];
      }
    }
    return r;
  }
  return std::nullopt;
}

nube_local::Respuesta RecicladorLocal::atender(const nube_local::Peticion& p) {
  std::lock_guard g(*mutex_);
  consultas_.push_back(p.destino);
  const std::string op = parametro(p.destino, "operation").value_or("");
  operaciones_.push_back(op);
  nube_local::Respuesta r = nube_local::cruda(200, "", "application/json");
  r.demora = guion_.demora;
  // Cuts come before replacement bodies, and both return before the state index is touched.
  if (auto c = guion_.cortes.find(op); c != guion_.cortes.end() && c->second > 0) {
    --c->second;
    r.cuerpo = respuesta(1, "cortado a la mitad de la respuesta");
    r.cortar = true;
    return r;
  }
  if (auto c = guion_.cuerpos.find(op); c != guion_.cuerpos.end()) {
    r.cuerpo = c->second;
    return r;
  }
  if (op == "startOperation") {
    indice_estado_ = 0;  // each operation runs its states from the first
    r.cuerpo = respuesta(1, guion_.id_operacion);
  } else if (op == "askOperation") {
    std::string e = guion_.estados.empty() ? estado("0", "F", "0") : guion_.estados[indice_estado_];
    // Stops at the last entry: with two states, successive calls answer 0, 1, 1.
    if (indice_estado_ + 1 < guion_.estados.size()) ++indice_estado_;
    r.cuerpo = respuesta(1, e);
  } else if (op == "doTest" || op == "acknowledgeOperationId" || op == "finishOperation") {
    r.cuerpo = respuesta(1, "");
  } else {
    r.cuerpo = respuesta(0, "Operación desconocida");
  }
  return r;
}

}  // namespace reciclador_local
