#pragma once
// The program's value of the calls the sales logic makes into the printer,
// the cloud and the sync layer (`basedatos::AccionesVentas`).
namespace basedatos {
struct AccionesVentas;
}

namespace interface {

/// The calls as the program plugs them in: the cloud's payment request, and
/// on a terminal that is not the local server the sync client's job routine
/// around each change.
basedatos::AccionesVentas acciones_ventas();

}  // namespace interface
