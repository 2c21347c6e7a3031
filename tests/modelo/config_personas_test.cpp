// Customers, employees, fingerprint templates and the registration answer,
// and the walk that identifies a placed finger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_ayuda.hpp"
#include "modelo/clientes.hpp"
#include "modelo/empleados.hpp"
#include "modelo/huellas.hpp"
#include "modelo/usuarios.hpp"

namespace config_personas_test {

using modelo::clientes::Cliente;
using modelo::clientes::Clientes;
using modelo::empleados::Empleado;
using modelo::huellas::InfoRegistro;
using config_prueba::error_de;

TEST(ConfigClientes, Registro) {
  // The id is text, so its leading zeros survive reading and writing.
  const Cliente c = config_prueba::ida_y_vuelta<Cliente>(
      R"({"id":"007","activo":true,"nom":"Ana","codigo":"A7","notas":""})");
  EXPECT_EQ(c.id, "007");
  auto lista = modelo::deserializar<Cliente>(R"(["007",true,"Ana","A7",""])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(*lista, c);
  // All five fields are required in both forms, even notas, which is often empty; an empty text
  // counts as present.
  EXPECT_TRUE(error_de<Cliente>(R"(["007",true,"Ana","A7"])")
                  .starts_with("invalid length 4, expected struct Cliente with 5 elements"));
  EXPECT_TRUE(error_de<Cliente>(R"({"id":7,"activo":true,"nom":"Ana","codigo":"A7","notas":""})")
                  .starts_with("invalid type: integer `7`, expected a string"));
  EXPECT_TRUE(error_de<Cliente>(R"({"id":"7","activo":"true","nom":"Ana","codigo":"A7","notas":""})")
                  .starts_with("invalid type: string \"true\", expected a boolean"));
  EXPECT_TRUE(error_de<Cliente>(R"({"id":"7","activo":true,"nom":"Ana","codigo":"A7"})")
                  .starts_with("missing field `notas`"));
  EXPECT_TRUE(error_de<Cliente>("true").starts_with("invalid type: boolean `true`, expected struct Cliente"));
}

// Keys are compared as exact text: "0012" and "12" are different customers, as are "ab", "AB" and
// "ab " with its trailing space. The round trip also needs entries written in the order they were
// read; sorting by bytes would put "AB" before "ab" and change the text.
TEST(ConfigClientes, TablaConClavesDeTexto) {
  const Clientes t = config_prueba::ida_y_vuelta<Clientes>(
      R"({"0012":{"id":"0012","activo":true,"nom":"a","codigo":"","notas":""},)"
      R"("12":{"id":"12","activo":true,"nom":"b","codigo":"","notas":""},)"
      R"("ab":{"id":"ab","activo":true,"nom":"c","codigo":"","notas":""},)"
      R"("AB":{"id":"AB","activo":true,"nom":"d","codigo":"","notas":""},)"
      R"("ab ":{"id":"ab ","activo":true,"nom":"e","codigo":"","notas":""}})");
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t.buscar("0012")->nom, "a");
  EXPECT_EQ(t.buscar("12")->nom, "b");
  EXPECT_EQ(t.buscar("ab ")->nom, "e");
  auto vacia = modelo::deserializar<Clientes>("{}");
  ASSERT_TRUE(vacia);
  EXPECT_TRUE(vacia->empty());
}

TEST(ConfigEmpleados, RegistrosYPlantillas) {
  // The undeclared key x is skipped, while both declared fields must be present.
  auto e = modelo::deserializar<Empleado>(R"({"id":10,"x":{},"nom":"Rosa"})");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, (Empleado{10, "Rosa"}));
  EXPECT_TRUE(error_de<Empleado>(R"({"id":10})").starts_with("missing field `nom`"));
  EXPECT_TRUE(error_de<Empleado>("[10]").starts_with("invalid length 1, expected struct Empleado with 2 elements"));

  using UsuarioHll = modelo::usuarios::InfoHll;
  using EmpleadoHll = modelo::empleados::InfoHll;
  // The two InfoHll types differ in the name of their id key. Unlike the branch id, this id must
  // be a bare number.
  EXPECT_TRUE(error_de<UsuarioHll>(R"({"id_usu":"5","plant":"x"})").starts_with("invalid type: string \"5\", expected i32"));
  auto u = modelo::deserializar<UsuarioHll>(R"({"id_usu":5,"plant":"x"})");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->id_usu, 5);
  auto lista = modelo::deserializar_txt<EmpleadoHll>(R"([12,"p"])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(*lista, (EmpleadoHll{12, "p"}));
  EXPECT_EQ(error_de<UsuarioHll>("[5]"), "invalid length 1, expected struct InfoHll with 2 elements at line 1 column 3");
  // id_usu is an undeclared key for the employee type and is skipped, which leaves id_emp missing.
  EXPECT_TRUE(error_de<EmpleadoHll>(R"({"id_usu":5,"plant":"x"})").starts_with("missing field `id_emp`"));
  // A template table is a JSON array, not an object keyed by id as the customer table is.
  auto vacia = modelo::deserializar<modelo::usuarios::UsuariosHll>("[]");
  ASSERT_TRUE(vacia);
  EXPECT_TRUE(vacia->empty());
}

// The finger map has integer keys in quotes and boolean values. A finger stored as false and one
// that is absent both show four spaces; only true shows the mark.
TEST(ConfigHuellas, RespuestaDeRegistro) {
  auto r = modelo::deserializar_txt<InfoRegistro>(R"({"id":3,"nombre":"Ana","huellas_capt":{"3":true,"8":false}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(modelo::huellas::marca_dedo(*r, 3), "◎");
  EXPECT_EQ(modelo::huellas::marca_dedo(*r, 8), "    ");
  EXPECT_EQ(modelo::huellas::marca_dedo(*r, 1), "    ");
  // An empty map is valid, but leaving the map out is an error, as the two-element array below
  // shows.
  auto vacio = modelo::deserializar_txt<InfoRegistro>(R"({"id":3,"nombre":"Ana","huellas_capt":{}})");
  ASSERT_TRUE(vacio);
  for (int dedo = 1; dedo <= 10; ++dedo) EXPECT_EQ(modelo::huellas::marca_dedo(*vacio, dedo), "    ");

  EXPECT_TRUE(error_de<InfoRegistro>(R"({"id":3,"nombre":"Ana","huellas_capt":{"pulgar":true}})")
                  .starts_with("invalid value: expected key to be a number in quotes"));
  EXPECT_TRUE(error_de<InfoRegistro>(R"({"id":3,"nombre":"Ana","huellas_capt":{"3":"true"}})")
                  .starts_with("invalid type: string \"true\", expected a boolean"));
  EXPECT_TRUE(error_de<InfoRegistro>(R"([3,"Ana"])").starts_with("invalid length 2, expected struct InfoRegistro with 3 elements"));
}

TEST(ConfigHuellas, BusquedaDeLaHuella) {
  using modelo::huellas::buscar_empleado;
  using modelo::huellas::buscar_usuario;
  // Id 7 appears twice, because one user may have several templates, and the second entry has id 0
  // to test what a confirmation without a usable id does.
  const std::vector<modelo::usuarios::InfoHll> plantillas = {{7, "A"}, {0, "B"}, {7, "C"}, {9, "D"}};
  std::vector<std::string> enviadas;
  // Builds a service that confirms just the given templates. The inner lambda copies confirmadas,
  // since the parameter is gone once the outer call returns, but refers to enviadas so that the
  // questions can be read afterwards. A confirmation carries extra text after the word, so the
  // reply has to be matched by its beginning.
  auto servicio = [&](std::vector<std::string> confirmadas) {
    return [&enviadas, confirmadas](std::string_view linea) -> Resultado<std::string> {
      enviadas.emplace_back(linea);
      for (const auto& c : confirmadas)
        if (linea == "VALIDAR_PLANTILLA:" + c) return std::string("HUELLA: Correcta (98)");
      return std::string("HUELLA: Incorrecta");
    };
  };
  // A and B are refused and C is confirmed, giving its id 7. D would be confirmed too but is not
  // asked.
  EXPECT_EQ(buscar_usuario(plantillas, servicio({"C", "D"})), 7);
  // This check must come before the next search, because enviadas is not cleared and later calls
  // add to it.
  EXPECT_EQ(enviadas, (std::vector<std::string>{"VALIDAR_PLANTILLA:A", "VALIDAR_PLANTILLA:B",
                                                "VALIDAR_PLANTILLA:C"}));
  // A confirmed template whose id is 0 ends the walk with no match.
  EXPECT_EQ(buscar_usuario(plantillas, servicio({"B", "D"})), 0);
  // 0 is the result when no template is confirmed, and also when the list is empty.
  EXPECT_EQ(buscar_usuario(plantillas, servicio({})), 0);
  EXPECT_EQ(buscar_usuario({}, servicio({"A"})), 0);

  // A failed question ends the walk with its error.
  int preguntas = 0;
  auto r = buscar_usuario(plantillas, [&](std::string_view) -> Resultado<std::string> {
    // The first question is answered with a refusal and the second fails. A count of 2 at the end
    // shows that the remaining two templates were not tried.
    if (++preguntas == 2) return falla("sin respuesta");
    return std::string("HUELLA: Incorrecta");
  });
  EXPECT_EQ(r.error(), "sin respuesta");
  EXPECT_EQ(preguntas, 2);

  const std::vector<modelo::empleados::InfoHll> empleados = {{12, "E"}};
  // The employee search follows the same question and answer, and returns id_emp.
  EXPECT_EQ(buscar_empleado(empleados, servicio({"E"})), 12);

  using modelo::huellas::respuesta_confirma;
  // The reply must begin with exactly this text: a shortened word, lower case or a leading space
  // does not count as a confirmation.
  EXPECT_TRUE(respuesta_confirma("HUELLA: Correcta"));
  EXPECT_FALSE(respuesta_confirma("HUELLA: Correct"));
  EXPECT_FALSE(respuesta_confirma("huella: correcta"));
  EXPECT_FALSE(respuesta_confirma(" HUELLA: Correcta"));
}

}  // namespace
