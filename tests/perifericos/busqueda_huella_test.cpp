// A placed finger in verify mode: the template search against the scripted
// service (one reply per template, matched to it), the login it opens with
// the access-code login's checks, and attendance sent to the stand-in cloud.
#include <gtest/gtest.h>

#include "guion_prueba.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/huellas.hpp"
#include "nube_local/roles.hpp"
#include "modelo/empleados.hpp"
#include "modelo/vars.hpp"

namespace busqueda_huella_test {

namespace hu = perifericos::huella;
using guion_prueba::hasta;
using sincronizador::PuntoNube;

// Allows login by fingerprint and adds users 4 and 5 on level 1. A test sets the template table,
// then calls muestra with the replies the service is to give, and afterwards looks at the
// questions asked, the toasts and the user logged in.
struct Busqueda : guion_prueba::Enlace {
  Busqueda() {
    p.ctx.sistema.configuracion->bloquear()->permitir_accesar_con_huella = true;
    datos_login::usuario(p.ctx, 4, "4444", 1);
    datos_login::usuario(p.ctx, 5, "5555", 1);
  }
  // Replaces the whole table. Its order matters, since templates are tried from first to last.
  void plantillas(std::vector<modelo::usuarios::InfoHll> v) { p.ctx.sistema.usuarios_hll->poner(std::move(v)); }
  /// Runs the service with `reglas`, lets it report a sample and waits
  /// until the link has handled it (verify mode sent again).
  void muestra(const std::string& reglas) {
    // The reply rules go before the steps. The link sends verify mode once at the start and again
    // after handling a sample, so the script's second wait ends when the search is over.
    instalar(reglas + "escribir OnReaderConnect\nesperar MODO_VERIFICAR\nescribir OK: muestra\nesperar MODO_VERIFICAR\n");
    iniciar();
    // Two verify commands in the record mean one sample handled. The count runs over the whole
    // record, so a test that calls this twice must delete the record in between.
    ASSERT_TRUE(hasta([&] {
      auto r = recibidas();
      return std::count(r.begin(), r.end(), "MODO_VERIFICAR") >= 2;
    })) << ::testing::PrintToString(recibidas());
    EXPECT_FALSE(p.ctx.huella.estado_lector->copia().validando);
  }
  /// What the service was asked, verify-mode commands left out.
  std::vector<std::string> preguntas() {
    std::vector<std::string> v;
    for (auto& l : recibidas())
      if (l != "MODO_VERIFICAR") v.push_back(l);
    return v;
  }
};

TEST_F(Busqueda, LaSegundaPlantillaEntraConSuUsuario) {
  plantillas({{4, "A"}, {5, "B"}});
  // A has no rule and gets the service's default reply, which is no match, so the search moves on
  // to B.
  muestra("plantilla B HUELLA: Correcta\n");
  EXPECT_EQ(preguntas(), (std::vector<std::string>{"VALIDAR_PLANTILLA:A", "VALIDAR_PLANTILLA:B"}));
  EXPECT_EQ(p.ctx.usuario->copia(), 5u);
  EXPECT_TRUE(avisos().empty()) << ::testing::PrintToString(avisos());
}

TEST_F(Busqueda, SinCoincidencia) {
  struct Caso {
    const char* nombre;
    std::vector<modelo::usuarios::InfoHll> tabla;
    std::string reglas;
    std::vector<std::string> preguntas;
  } casos[] = {
      {"tabla vacía: nada se envía", {}, "", {}},
      {"id 0", {{0, "A"}}, "plantilla A HUELLA: Correcta\n", {"VALIDAR_PLANTILLA:A"}},
      {"15 bytes", {{5, "A"}}, "plantilla A HUELLA: Correct\n", {"VALIDAR_PLANTILLA:A"}},
      {"un error es respuesta", {{5, "A"}}, "plantilla A ERROR: algo\n", {"VALIDAR_PLANTILLA:A"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    p.ctx.mensajes->bloquear()->mensajes.clear();
    // Without this the verify commands of the previous case would satisfy the wait in muestra
    // before the new service had done anything.
    std::filesystem::remove(hll() / "qhll.registro");
    plantillas(c.tabla);
    muestra(c.reglas);
    EXPECT_EQ(preguntas(), c.preguntas);
    EXPECT_EQ(avisos(), std::vector<std::string>{"Huella no encontrada para acceso"});
    EXPECT_EQ(p.ctx.usuario->copia(), 0u);
    // Ends the link so that the next case starts a new service with its own script.
    terminar();
  }
}

TEST_F(Busqueda, LineasDelLectorDuranteLaEsperaNoCorrenLasRespuestas) {
  // A disconnect and a stray sample before A's reply: dispatched and
  // dropped; A's own reply is no match, B's is the match.
  plantillas({{4, "A"}, {5, "B"}});
  muestra("antes A OnReaderDisconnect\nplantilla B HUELLA: Correcta\nantes B OK: otra\n");
  // Were a reader line taken as the reply to A, each later reply would be read one template too
  // late and the match would go to the wrong user or be lost.
  EXPECT_EQ(p.ctx.usuario->copia(), 5u);
  // The disconnect was still acted on, although it came in the middle of a search.
  EXPECT_FALSE(p.ctx.huella.estado_lector->copia().conectado);
}

TEST_F(Busqueda, UnServicioMudoTerminaLaBusqueda) {
  hu::poner_espera_respuesta(std::chrono::milliseconds(300));
  plantillas({{4, "A"}, {5, "B"}});
  // The "-" rule leaves A without a reply. B would match but is never asked: the search stops at
  // the first time-out, so a late answer to A cannot pass for an answer to B.
  muestra("plantilla A -\nplantilla B HUELLA: Correcta\n");
  EXPECT_EQ(preguntas(), std::vector<std::string>{"VALIDAR_PLANTILLA:A"});
  EXPECT_EQ(avisos(), std::vector<std::string>{"Sin respuesta del servicio de huella"});
  EXPECT_EQ(p.ctx.usuario->copia(), 0u);
}

TEST_F(Busqueda, UnaRespuestaTardiaLaIgnoraElDespacho) {
  hu::poner_espera_respuesta(std::chrono::milliseconds(300));
  plantillas({{5, "A"}});
  // The reply takes 600 ms and the wait ends at 300, so it arrives when no search is waiting for
  // it. The 500 ms sleep below covers the rest.
  muestra("demora 600\nplantilla A HUELLA: Correcta\n");
  EXPECT_EQ(avisos(), std::vector<std::string>{"Sin respuesta del servicio de huella"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the late reply arrives
  EXPECT_EQ(p.ctx.usuario->copia(), 0u) << "a late match logs nobody in";
  EXPECT_TRUE(enlazado());
}

TEST_F(Busqueda, DosDedosDeUnaPersonaDecideElPrimero) {
  plantillas({{5, "A"}, {5, "B"}, {4, "C"}});
  // The first match ends the search, so neither B, which would match too, nor C is asked.
  muestra("plantilla A HUELLA: Correcta\nplantilla B HUELLA: Correcta\n");
  EXPECT_EQ(preguntas(), std::vector<std::string>{"VALIDAR_PLANTILLA:A"});
  EXPECT_EQ(p.ctx.usuario->copia(), 5u);
}

TEST_F(Busqueda, ConUnUsuarioDentroNadaSeVerifica) {
  plantillas({{5, "A"}});
  // With user 4 logged in, the sample is dropped before a template is sent, and verify mode is
  // simply sent again.
  p.ctx.usuario->poner(4);
  muestra("plantilla A HUELLA: Correcta\n");
  EXPECT_TRUE(preguntas().empty());
  EXPECT_EQ(p.ctx.usuario->copia(), 4u);
}

TEST_F(Busqueda, LasComprobacionesDelCodigo) {
  // Level 2 is inactive although it grants "pos", level 3 is active but has "pos" at "0", and
  // level 6 adds "suc", which admits users of another branch.
  datos_login::nivel(p.ctx, 2, false, {{"pos", "true"}});
  datos_login::nivel(p.ctx, 3, true, {{"pos", "0"}});
  datos_login::nivel(p.ctx, 6, true, {{"pos", "true"}, {"suc", "true"}});
  // Each user fails one check: 10 has a level that does not exist, 11 and 12 have the levels
  // above, 13 belongs to branch 8 and 15 is not active. User 14 is also of branch 8 but gets in
  // through level 6.
  datos_login::usuario(p.ctx, 10, "", 99);
  datos_login::usuario(p.ctx, 11, "", 2);
  datos_login::usuario(p.ctx, 12, "", 3);
  datos_login::usuario(p.ctx, 13, "", 1, 1, 8);
  datos_login::usuario(p.ctx, 14, "", 6, 1, 8);
  datos_login::usuario(p.ctx, 15, "", 1, 0);
  struct Caso {
    std::int32_t usuario;
    std::string aviso;  // empty: logged in
  } casos[] = {
      {77, "Huella no encontrada para acceso"},
      {15, "Huella no encontrada para acceso"},
      {10, "Nivel de permiso no asignado o inexistente"},
      {11, "Nivel de permiso inactivo"},
      {12, "No autorizado para acceso a punto de venta"},
      {13, "No autorizado para esta sucursal"},
      {14, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.usuario);
    p.ctx.mensajes->bloquear()->mensajes.clear();
    // The login of one case must not carry over, since a user already inside would change the
    // result of the next.
    p.ctx.usuario->poner(0);
    p.ctx.sesiones->bloquear()->clear();
    // Called directly, with no service running, because these checks come after the finger has
    // been matched.
    hu::iniciar_sesion_huella(p.ctx, c.usuario);
    if (c.aviso.empty()) {
      EXPECT_EQ(p.ctx.usuario->copia(), static_cast<std::uint32_t>(c.usuario));
      EXPECT_TRUE(avisos().empty());
    } else {
      EXPECT_EQ(avisos(), std::vector<std::string>{c.aviso});
      EXPECT_EQ(p.ctx.mensajes->copia().mensajes.at(0).duracion_ms, 6000);
      EXPECT_EQ(p.ctx.usuario->copia(), 0u);
    }
  }
}

struct Asistencia : Busqueda {
  void SetUp() override {
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    ASSERT_TRUE(n) << n.error();
    nube = std::move(*n);
    nube_cloud.instalar(*nube);
    p.ctx.pandora->bloquear()->host = nube->base();
    p.ctx.sistema.configuracion->bloquear()->permitir_accesar_con_huella = false;
    p.ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 12};
    p.ctx.sistema.empleados_hll->poner({{8, "X"}, {9, "E"}});
    plantillas({{5, "E"}});
  }
  // Ends the link while the cloud still exists; the members below are destroyed before the base
  // fixture is.
  void TearDown() override { terminar(); }
  std::unique_ptr<nube_local::NubeLocal> nube;
  nube_local::HuellasLocal nube_cloud;
};

TEST_F(Asistencia, ElCuerpoExactoYLaRespuestaEnVerde) {
  muestra("plantilla E HUELLA: Correcta\n");
  // Employee 8 is tried first without a match, so the body carries 9, with the business date set
  // in SetUp.
  EXPECT_EQ(nube_cloud.cuerpos(PuntoNube::asistencia_huella),
            std::vector<std::string>{R"({"id_emp":9,"id_trm":1,"dob":"2025-08-12"})"});
  EXPECT_EQ(avisos(), std::vector<std::string>{"Asistencia registrada"});
  EXPECT_EQ(p.ctx.mensajes->copia().mensajes.at(0).duracion_ms, 10000);
  EXPECT_EQ(p.ctx.usuario->copia(), 0u) << "attendance logs nobody in";
}

TEST_F(Asistencia, ElBotonDeAsistenciaLaPideAunqueSePuedaEntrar) {
  p.ctx.sistema.configuracion->bloquear()->permitir_accesar_con_huella = true;
  // With login allowed again, just this flag keeps template E from logging in user 5.
  p.ctx.huella.asistencia_forzada->poner(true);
  muestra("plantilla E HUELLA: Correcta\n");
  EXPECT_EQ(nube_cloud.cuerpos(PuntoNube::asistencia_huella).size(), 1u);
  EXPECT_EQ(p.ctx.usuario->copia(), 0u);
}

TEST_F(Asistencia, SinCoincidenciaONubeCaida) {
  muestra("");
  EXPECT_EQ(avisos(), std::vector<std::string>{"Huella no encontrada para asistencia"});
  terminar();
  p.ctx.mensajes->bloquear()->mensajes.clear();
  {
    auto g = nube_cloud.bloquear();
    nube_cloud.guion().rechazos[PuntoNube::asistencia_huella] = "Servicio no disponible";
  }
  std::filesystem::remove(hll() / "qhll.registro");
  muestra("plantilla E HUELLA: Correcta\n");
  ASSERT_EQ(avisos().size(), 1u);
  EXPECT_NE(avisos()[0].find("Servicio no disponible"), std::string::npos) << avisos()[0];
  // A refusal shows for 6 s, against 10 s for a registered attendance.
  EXPECT_EQ(p.ctx.mensajes->copia().mensajes.at(0).duracion_ms, 6000);
}

}  // namespace busqueda_huella_test
