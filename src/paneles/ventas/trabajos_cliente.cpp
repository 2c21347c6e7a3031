#include "paneles/ventas/trabajos_cliente.hpp"

#include <optional>
#include <string>
#include <utility>

#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"
#include "sistema/servicios.hpp"

namespace paneles::ventas {

namespace {

// The busy count of the sync link, raised or lowered by one (the sync
// state, then the status record inside it).
void marcar_ocupado_cliente(const sistema::Contexto& ctx, bool subir) {
  auto estado = ctx.vireon->bloquear()->conexion.estado;
  auto e = estado->bloquear();
  if (subir) {
    ++e->ocupado;
  } else if (e->ocupado > 0) {
    --e->ocupado;
  }
}

void panico_cliente(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), std::nullopt, *ctx.reloj);
}

}  // namespace

void aplicar_vigilado(const sistema::Contexto& ctx, const TrabajoCliente& cambio) {
  sistema::servicios::vigilar_tarea([&] { cambio(ctx); }, [&](std::string t) { panico_cliente(ctx, std::move(t)); });
}

void sincronizar_cambio(const sistema::Contexto& ctx, const TrabajoCliente& cambio) {
  librerias::vireon::cliente::cambio_sincronizado(ctx, [&] { aplicar_vigilado(ctx, cambio); });
}

void ColaTrabajos::lanzar(const sistema::Contexto& ctx, TrabajoCliente trabajo) {
  // The link counts as busy from the launch, so the client's periodic pass
  // stays idle from the first job to the end of the last.
  std::uint64_t boleto = 0;
  {
    std::lock_guard g(m_);
    ++en_curso_;
    boleto = emitidos_++;
  }
  marcar_ocupado_cliente(ctx, true);
  auto clon = sistema::clonar_contexto(ctx);
  auto tarea = [this, clon, trabajo = std::move(trabajo), boleto] {
    {
      std::unique_lock g(m_);
      cv_.wait(g, [&] { return siguiente_ == boleto; });
    }
    aplicar_vigilado(clon, trabajo);
    marcar_ocupado_cliente(clon, false);
    terminar(boleto);
  };
  const auto reportar = [clon](std::string t) { panico_cliente(clon, std::move(t)); };
  if (!sistema::servicios::lanzar_tarea(std::move(tarea), reportar)) {
    marcar_ocupado_cliente(ctx, false);
    terminar(boleto);
  }
}

void ColaTrabajos::avanzar() {
  ++siguiente_;
  while (abandonados_.erase(siguiente_) > 0) ++siguiente_;
  cv_.notify_all();
}

void ColaTrabajos::terminar(std::uint64_t boleto) {
  std::lock_guard g(m_);
  --en_curso_;
  if (siguiente_ == boleto) {
    avanzar();
  } else {
    abandonados_.insert(boleto);
  }
}

std::size_t ColaTrabajos::en_curso() {
  std::lock_guard g(m_);
  return en_curso_;
}

bool ColaTrabajos::esperar(std::chrono::milliseconds limite) {
  std::unique_lock g(m_);
  return cv_.wait_for(g, limite, [&] { return en_curso_ == 0; });
}

}  // namespace paneles::ventas
