#pragma once
// The kitchen order ticket: one cut ticket per kitchen order on its kitchen
// printer, with the station and its daily number, the mode and the table or
// terminal, the account, user and time, then the lines by course with their
// notes and modifiers ("SIN " before a removed ingredient).
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/resultado.hpp"

namespace basedatos::ordenes {
struct Orden;
struct SubArtGrup;
}
namespace modelo::impresoras {
struct Impresora;
}

namespace librerias::impresion_escpos {

/// Prints the orders of the order table under the keys, in order, on the
/// printer, each on a document of its own; marks each order printed and
/// saves it after its send. The first failed send ends it with its error
/// text (that order stays unmarked). Writes its progress to the print log.
Resultado<void> imprimir_comanda(const sistema::Contexto& ctx, const modelo::impresoras::Impresora& impresora,
                                 const std::vector<std::string>& claves);

/// The ticket of one order with its daily number, from the first rule to
/// the last (the cut and the send are the caller's).
void componer_comanda(const sistema::Contexto& ctx, ImpresionEscpos& doc, const basedatos::ordenes::Orden& orden,
                      std::uint64_t numero);

/// The note and sub-line rows of one line at `profundidad` (0 for an order
/// line): first cell 22 + min(5 × depth, 60), size 18, right; then nested
/// sub-lines one level deeper.
void imprimir_notas_y_subpartidas(const sistema::Contexto& ctx, ImpresionEscpos& doc,
                                  const std::vector<std::string>& notas,
                                  const std::vector<basedatos::ordenes::SubArtGrup>& sub_partidas,
                                  std::uint32_t profundidad);

/// The article name with its quantity when it is not 1: "Queso (0.5kg)".
std::string nombre_con_cantidad(const sistema::Contexto& ctx, std::int32_t id_art, const Decimal& cant,
                                std::int32_t med);

}  // namespace librerias::impresion_escpos
