// The tour's walk through the reports and the closed accounts, on a day
// with one account sold and closed through the screens: the main menu's
// reports option, each report's screen with its date lists open, an
// impossible date and the print button's message; then the closed
// accounts: the list, a closed account's viewer, its reprint, and the
// reopen dialog with its keyboard and its outcome, back to the main menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "recorrido.hpp"
#include "basedatos/cuentas.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/reportes/asistencias_por_empleado.hpp"
#include "paneles/reportes/cuentas_por_usuario.hpp"
#include "paneles/reportes/productos_vendidos.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/textos.hpp"

namespace recorrido_reportes_test {

namespace mp = paneles::menu_principal;
namespace cc = paneles::funciones::cuentas_cerradas;
namespace rep = paneles::reportes;
using controles_ui::registro::Entrada;

class RecorridoReportes : public recorrido::Recorrido {
 protected:
  void TearDown() override {
    recorrido::Recorrido::TearDown();
    if (nube_) {
      nube_->detener();
      nube_.reset();
      ::unsetenv("QUOVI_CA_ARCHIVO");
    }
  }

  /// The stand-in cloud on 127.0.0.1 as the branch's cloud, accepting every
  /// reopening with `respuesta`.
  void nube_que_reabre(const std::string& respuesta) {
    auto n = nube_local::nube_de_prueba(dir_ / "certs");
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    nube_->rol(nube_local::ruta_punto(sincronizador::PuntoNube::reabrir_cuenta), [respuesta](const nube_local::Peticion&) {
      return nube_local::sobre(true, "", nube_local::cadena_json(respuesta));
    });
    app_->contexto.pandora->bloquear()->host = nube_->base();
  }

  /// The entry of the last frame whose path holds `parte` and ends with
  /// "/<fin>" ("" when none): the keyboard dialog's id carries its opening
  /// time.
  std::string ruta_con(std::string_view parte, std::string_view fin) {
    for (const auto& e : a_.entradas())
      if (e.ruta.find(parte) != std::string::npos && e.ruta.ends_with("/" + std::string(fin))) return e.ruta;
    return "";
  }

  /// Opens the cut, sells a drink on table T7, pays it in cash and closes
  /// the account (the demo server has no default printer: the closing says
  /// so), back on the main menu.
  void vender_y_cerrar() {
    ASSERT_NO_FATAL_FAILURE(abrir_corte());
    ASSERT_TRUE(tocar(mp::OPCION_RESTAURANTE));
    ASSERT_TRUE(tocar("Terraza"));
    ASSERT_TRUE(tocar("T7"));
    ASSERT_TRUE(tocar("teclado_numerico/2"));
    ASSERT_TRUE(tocar("crear nueva cuenta"));
    ASSERT_TRUE(esperar_pantalla<paneles::ventas::cuenta::PantallaCuenta>());
    ASSERT_TRUE(tocar("Bebidas"));
    ASSERT_TRUE(tocar("Refresco"));
    ASSERT_TRUE(tocar("edicion/barra/edicion/enviar"));
    ASSERT_TRUE(tocar("acciones/pagos"));
    ASSERT_TRUE(tocar("tipo 1/tipo"));
    ASSERT_TRUE(tocar("intento/exacto"));
    ASSERT_TRUE(tocar("intento/aceptar"));
    ASSERT_TRUE(tocar("barra pagos/cerrar cuenta"));
    ASSERT_TRUE(tocar("modal mensaje confirmacion/aceptar"));
    ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
  }

  /// Frames until the toast `texto` is shown (print jobs and workers post
  /// theirs from a thread of their own).
  bool esperar_mensaje(const std::string& texto) {
    const bool visto = a_.cuadros_hasta(
        [&] {
          for (const auto& e : a_.entradas())
            if (e.clase == "mensaje" && e.etiqueta == texto) return true;
          return false;
        });
    EXPECT_TRUE(visto) << "no toast \"" << texto << "\"";
    return visto;
  }
  bool esperar_mensaje(std::uint32_t texto) { return esperar_mensaje(std::string(sistema::texto(ctx(), texto))); }

  /// Closes every toast shown with a tap on it, as a person clears them
  /// before going on.
  void cerrar_mensajes() {
    for (int i = 0; i < 10; ++i) {
      std::string ruta;
      for (const auto& e : a_.entradas())
        if (e.clase == "mensaje") ruta = e.ruta;
      if (ruta.empty()) return;
      ASSERT_TRUE(a_.clic(ruta));
      a_.cuadro();
    }
  }

  /// Closes an open drop-down list with a tap beside it, on the empty right
  /// end of the top bar.
  void cerrar_lista() {
    a_.clic_en(ImVec2(GetParam().pantalla.x - 20, 36));
    a_.cuadro();
  }

  /// Opens the drop-down list `lista` and picks its entry `i`, scrolling the
  /// list with the wheel until that entry is in sight.
  bool elegir(const std::string& lista, int i) {
    if (!tocar(lista)) return false;
    a_.cuadro(2);  // a list just opened places itself
    const std::string que = lista + "/" + std::to_string(i);
    for (int k = 0; k < 30; ++k) {
      const auto& es = a_.entradas();
      const auto& rs = controles_ui::registro::revisiones_anterior();
      std::size_t j = 0;
      while (j < es.size() && es[j].ruta != que && !es[j].ruta.ends_with("/" + que)) ++j;
      if (j == es.size() || j >= rs.size()) {
        ADD_FAILURE() << "no entry \"" << que << "\" in the open list";
        return false;
      }
      const ImVec2 vmin = rs[j].visible_min, vmax = rs[j].visible_max;
      if (es[j].min.y >= vmin.y - 0.5f && es[j].max.y <= vmax.y + 0.5f) return a_.clic(es[j].ruta);
      a_.mover(ImVec2((vmin.x + vmax.x) / 2, (vmin.y + vmax.y) / 2));
      a_.rueda(es[j].min.y < vmin.y ? 1.0f : -1.0f);
      a_.cuadro();
    }
    ADD_FAILURE() << "\"" << que << "\" never came in sight";
    return false;
  }

  std::unique_ptr<nube_local::NubeLocal> nube_;
};

TEST_P(RecorridoReportes, CadaReporteConSuFechaYSuImpresion) {
  entrar();
  vender_y_cerrar();
  cerrar_mensajes();
  ASSERT_TRUE(tocar(mp::OPCION_REPORTES));
  paso("50-reportes");

  ASSERT_TRUE(tocar("rep.resum.vnt"));
  ASSERT_TRUE(esperar_pantalla<rep::ventas_generales::VentasGenerales>());
  paso("51-ventas-generales");
  ASSERT_TRUE(tocar("selector fecha combo dia ventas generales"));
  paso("52-ventas-generales-dia");
  cerrar_lista();
  // 31 January, then February: no such day.
  ASSERT_TRUE(elegir("selector fecha combo mes ventas generales", 0));
  ASSERT_TRUE(elegir("selector fecha combo dia ventas generales", 30));
  ASSERT_TRUE(elegir("selector fecha combo mes ventas generales", 1));
  ASSERT_TRUE(esperar_mensaje(261));
  {
    const auto* v = actual<rep::ventas_generales::VentasGenerales>();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->estado.fecha().mes, 1) << "the impossible date is refused";
    EXPECT_EQ(v->estado.fecha().dia, 31);
  }
  paso("53-fecha-invalida");
  cerrar_mensajes();
  ASSERT_TRUE(tocar("titulo reportes ventas generales/imprimir"));
  ASSERT_TRUE(esperar_mensaje(280));  // the demo server has no default printer
  paso("54-ventas-generales-imprimir");
  cerrar_mensajes();
  ASSERT_TRUE(tocar("titulo reportes ventas generales/regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());

  ASSERT_TRUE(tocar(mp::OPCION_REPORTES));
  ASSERT_TRUE(tocar("rep.resum.mix"));
  ASSERT_TRUE(esperar_pantalla<rep::productos_vendidos::ProductosVendidos>());
  paso("55-productos-vendidos");
  ASSERT_TRUE(tocar("filtro/todos"));
  paso("56-productos-vendidos-todos");
  ASSERT_TRUE(tocar("selector fecha combo mes productos vendidos"));
  paso("57-productos-vendidos-mes");
  cerrar_lista();
  ASSERT_TRUE(tocar("titulo reportes productos vendidos/regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());

  ASSERT_TRUE(tocar(mp::OPCION_REPORTES));
  ASSERT_TRUE(tocar("rep.resum.emp_mesa"));
  ASSERT_TRUE(esperar_pantalla<rep::cuentas_por_usuario::CuentasPorUsuario>());
  paso("58-cuentas-por-usuario");
  ASSERT_TRUE(tocar("titulo reportes cuentas por usuario/regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());

  ASSERT_TRUE(tocar(mp::OPCION_REPORTES));
  ASSERT_TRUE(tocar("rep.emp.asist"));
  ASSERT_TRUE(esperar_pantalla<rep::asistencias_por_empleado::AsistenciasPorEmpleado>());
  paso("59-asistencias");
  ASSERT_TRUE(tocar("titulo reportes asistencias por empleado/regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
}

TEST_P(RecorridoReportes, CuentasCerradasYReapertura) {
  entrar();
  vender_y_cerrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(tocar("entrada57"));
  ASSERT_TRUE(esperar_pantalla<cc::CuentasCerradas>());
  paso("60-cuentas-cerradas");
  ASSERT_TRUE(tocar("selector fecha combo dia cuentas cerradas"));
  paso("61-cuentas-cerradas-dia");
  cerrar_lista();
  ASSERT_TRUE(tocar("0/ver"));
  paso("62-visor");
  ASSERT_TRUE(tocar("modal visor precuenta/acciones/imprimir"));
  paso("63-visor-imprimir");
  ASSERT_TRUE(tocar("modal visor precuenta/acciones/reabrir"));
  paso("64-reabrir");
  ASSERT_TRUE(tocar("campo:" + std::string(sistema::texto(ctx(), 155))));
  for (const char* tecla : {"C", "O", "B", "R", "O"}) ASSERT_TRUE(tocar(std::string("teclado_completo/") + tecla));
  paso("65-reabrir-teclado");
  const std::string aceptar_teclado = ruta_con("input_text_modal", "aceptar");
  ASSERT_NE(aceptar_teclado, "");
  ASSERT_TRUE(tocar(aceptar_teclado));
  a_.cuadro();
  ASSERT_EQ(ruta_con("input_text_modal", "aceptar"), "") << "the keyboard closes";
  // Back in the dialog with the reason typed; the cloud accepts it.
  nube_que_reabre("Cuenta reabierta");
  ASSERT_TRUE(tocar("modal reabrir cuenta/reabrir/aceptar"));
  ASSERT_TRUE(esperar_mensaje("Cuenta reabierta"));
  a_.cuadro();
  EXPECT_FALSE(a_.existe("modal visor precuenta/acciones/regresar")) << "the viewer closes";
  EXPECT_FALSE(a_.existe("0/ver")) << "the account, open again, leaves the list";
  {
    const auto cuentas = ctx().sistema.cuentas->copia();
    ASSERT_EQ(cuentas.size(), 1u);
    const auto c = cuentas.begin()->second->copia();
    EXPECT_FALSE(c.cerrado);
    ASSERT_EQ(c.reaperturas.size(), 1u);
    EXPECT_EQ(c.reaperturas[0].motivo, "COBRO");
  }
  paso("66-reabierta");
  // The green toast at the top-left leaves the title's "Regresar" to the tap.
  ASSERT_TRUE(tocar("titulo cuentas cerradas/regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
}

INSTANTIATE_TEST_SUITE_P(Pantallas, RecorridoReportes, ::testing::ValuesIn(recorrido::casos), recorrido::nombre_caso);

}  // namespace recorrido_reportes_test
