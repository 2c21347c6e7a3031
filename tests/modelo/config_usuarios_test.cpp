// Users and permission levels: their JSON forms (integers carried as text),
// the permission value rule, the access-code login, the name lookups and the
// account-user selector.
#include <gtest/gtest.h>

#include <string>

#include "config_ayuda.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"

namespace config_usuarios_test {

using modelo::permisos::Permiso;
using modelo::permisos::Permisos;
using modelo::usuarios::RechazoAcceso;
using modelo::usuarios::Usuario;
using modelo::usuarios::Usuarios;
using config_prueba::error_de;

// A user object with one field replaced by `valor` (its JSON text).
std::string usuario_con(const std::string& clave, const std::string& valor) {
  // The eleven fields stand in the order the record is written, all with valid values in quotes. A
  // test that replaces one of them therefore knows which field caused the error. A key that is not
  // in this list would leave the object unchanged.
  std::string campos[][2] = {{"id_usu", "\"7\""},        {"suc_usu", "\"1\""},
                             {"nom_usu", "\"Ana\""},     {"alias_usu", "\"AN\""},
                             {"metod_aut_pos_usu", "\"0\""}, {"pass_pos_usu", "\"1234\""},
                             {"pass_tar_usu", "\"\""},   {"prm_usu", "\"2\""},
                             {"stat_usu", "\"1\""},      {"correo_usu", "\"a@b\""},
                             {"emp_usu", "\"0\""}};
  std::string s = "{";
  for (auto& c : campos) {
    // A length of 1 means that only the opening brace is there, so the comma is left out before
    // the first field.
    if (s.size() > 1) s += ",";
    // The replacement goes in as raw JSON, so the caller supplies its own quotes and can also pass
    // a bare number or null.
    s += "\"" + c[0] + "\":" + (c[0] == clave ? valor : c[1]);
  }
  return s + "}";
}

TEST(ConfigUsuarios, EnterosComoTexto) {
  struct Caso {
    const char* clave;
    const char* valor;
    const char* error;  // empty: reads
    long long esperado;
  };
  // A plus sign and leading zeros are accepted, while spaces, decimals and a lone or doubled sign
  // are not. suc_usu is tested at both ends of the signed 32-bit range. stat_usu is an unsigned
  // byte: 255 fits and 256 does not, and it takes no minus sign at all, so even "-0" is an invalid
  // digit and not a number too small.
  const Caso casos[] = {
      {"id_usu", R"("+7")", "", 7},
      {"id_usu", R"("-7")", "", -7},
      {"id_usu", R"("007")", "", 7},
      {"suc_usu", R"("-2147483648")", "", -2147483648LL},
      {"stat_usu", R"("01")", "", 1},
      {"stat_usu", R"("+1")", "", 1},
      {"stat_usu", R"("255")", "", 255},
      {"id_usu", "7", "invalid type: integer `7`, expected a string", 0},
      {"id_usu", "null", "invalid type: null, expected a string", 0},
      {"id_usu", R"("")", "cannot parse integer from empty string", 0},
      {"id_usu", R"(" 3")", "invalid digit found in string", 0},
      {"prm_usu", R"("3.0")", "invalid digit found in string", 0},
      {"prm_usu", R"("+")", "invalid digit found in string", 0},
      {"prm_usu", R"("++3")", "invalid digit found in string", 0},
      {"suc_usu", R"("2147483648")", "number too large to fit in target type", 0},
      {"suc_usu", R"("-2147483649")", "number too small to fit in target type", 0},
      {"stat_usu", R"("256")", "number too large to fit in target type", 0},
      {"stat_usu", R"("-7")", "invalid digit found in string", 0},
      {"stat_usu", R"("-0")", "invalid digit found in string", 0},
  };
  for (const auto& c : casos) {
    const std::string json = usuario_con(c.clave, c.valor);
    SCOPED_TRACE(json);
    if (*c.error == '\0') {
      auto u = modelo::deserializar<Usuario>(json);
      ASSERT_TRUE(u) << u.error();
      // The fields have different widths and signs, so the value is widened to long long before it
      // is compared with the single expected column.
      const long long leido = std::string(c.clave) == "id_usu"    ? u->id_usu
                              : std::string(c.clave) == "suc_usu" ? u->suc_usu
                              : std::string(c.clave) == "prm_usu" ? u->prm_usu
                                                                  : u->stat_usu;
      EXPECT_EQ(leido, c.esperado);
    } else {
      const std::string e = error_de<Usuario>(json);
      EXPECT_TRUE(e.starts_with(c.error)) << e;
      // Errors found while converting the text still carry a position. The object is built on a
      // single line, so the line is always 1 and only the column varies.
      EXPECT_NE(e.find(" at line 1 column "), std::string::npos) << e;
    }
  }
}

TEST(ConfigUsuarios, FormaEscritaYFormaDeLista) {
  auto u = modelo::deserializar<Usuario>(usuario_con("id_usu", R"("+7")"));
  ASSERT_TRUE(u) << u.error();
  // The id was read from "+7" and is written as "7": the sign is not kept, and all the integers go
  // back out as quoted text.
  EXPECT_EQ(modelo::serializar(*u),
            R"({"id_usu":"7","suc_usu":"1","nom_usu":"Ana","alias_usu":"AN","metod_aut_pos_usu":"0",)"
            R"("pass_pos_usu":"1234","pass_tar_usu":"","prm_usu":"2","stat_usu":"1",)"
            R"("correo_usu":"a@b","emp_usu":"0"})");
  auto lista = modelo::deserializar_txt<Usuario>(
      R"(["7","1","Ana","AN","0","1234","","2","1","a@b","0"])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(*lista, *u);
  // Column 48 is the closing bracket: the shortage is noticed when the array ends with ten
  // elements read.
  EXPECT_EQ(error_de<Usuario>(R"(["7","1","Ana","AN","0","1234","","2","1","a@b"])"),
            "invalid length 10, expected struct Usuario with 11 elements at line 1 column 48");
  // All the fields after id_usu are absent, and the first of them in declared order is the one
  // named. Column 14 is the closing brace.
  EXPECT_EQ(error_de<Usuario>(R"({"id_usu":"7"})"), "missing field `suc_usu` at line 1 column 14");
  EXPECT_TRUE(error_de<Usuario>("3").starts_with("invalid type: integer `3`, expected struct Usuario"));
  // An undeclared key is skipped whatever it holds.
  std::string extra = usuario_con("id_usu", R"("7")");
  // Position 1 is just after the opening brace, and the inserted text ends with a comma, so the
  // object remains valid with the unknown key in front.
  extra.insert(1, R"("otro":{"a":[1,{"b":null}]},)");
  EXPECT_TRUE(modelo::deserializar<Usuario>(extra));
}

TEST(ConfigUsuarios, DescripcionOcultaLosCodigos) {
  Usuario u;
  u.id_usu = 4;
  u.nom_usu = "Ana";
  u.pass_pos_usu = "98765";
  u.pass_tar_usu = "CARD-555";
  const std::string d = modelo::usuarios::descripcion(u);
  // The description must contain neither the access code nor the card code. It still has to
  // identify the user, which the check on the name confirms.
  EXPECT_EQ(d.find("98765"), std::string::npos);
  EXPECT_EQ(d.find("CARD-555"), std::string::npos);
  EXPECT_NE(d.find("Ana"), std::string::npos);
}

TEST(ConfigPermisos, ReglaDelValor) {
  auto nivel = modelo::deserializar<Permiso>(
      R"({"id":2,"nom":"Cajero","stat":true,"rango":3,"mapas":{"a":"false","b":"0","c":"",)"
      R"("d":"False","e":"1","f":"si","g":" 0","h":"00","i":"no","v.impr_lim":"5","n":"-5",)"
      R"("p":"5x","q":"+5","r":"","a":"0"}})");
  ASSERT_TRUE(nivel) << nivel.error();
  // A repeated key keeps its first place and takes the later value.
  EXPECT_EQ(nivel->mapas.en(0).first, "a");
  EXPECT_EQ(nivel->mapas.en(0).second, "0");
  using modelo::permisos::permite;
  // A permission is denied when its text is exactly "false", "0" or empty, or when the key is
  // absent.
  for (const char* niega : {"a", "b", "c", "falta"}) EXPECT_FALSE(permite(*nivel, niega)) << niega;
  // Any other text grants, with no trimming, case folding or reading as a number. "False", " 0",
  // "00" and even "no" all allow the action, so whoever writes these values must use the exact
  // denying forms.
  for (const char* concede : {"d", "e", "f", "g", "h", "i"}) EXPECT_TRUE(permite(*nivel, concede)) << concede;

  using modelo::permisos::permiso_entero;
  // The whole text has to be an integer, with an optional sign. "5x", the empty text and a missing
  // key all give 0, so a caller cannot tell those cases from a stored zero.
  EXPECT_EQ(permiso_entero(*nivel, "v.impr_lim"), 5);
  EXPECT_EQ(permiso_entero(*nivel, "n"), -5);
  EXPECT_EQ(permiso_entero(*nivel, "q"), 5);
  EXPECT_EQ(permiso_entero(*nivel, "p"), 0);
  EXPECT_EQ(permiso_entero(*nivel, "r"), 0);
  EXPECT_EQ(permiso_entero(*nivel, "falta"), 0);

  Permiso inactivo = *nivel;
  // An inactive level overrides its map: everything is denied and every number reads as 0,
  // although the entries are still there.
  inactivo.stat = false;
  EXPECT_FALSE(permite(inactivo, "e"));
  EXPECT_EQ(permiso_entero(inactivo, "v.impr_lim"), 0);
}

TEST(ConfigPermisos, ErroresDeLectura) {
  // The permission values must be JSON strings. A bare true is refused at reading and never
  // reaches the rule for the value.
  EXPECT_TRUE(error_de<Permiso>(R"({"id":1,"nom":"x","stat":true,"rango":1,"mapas":{"v.crr":true}})")
                  .starts_with("invalid type: boolean `true`, expected a string"));
  // Unlike in the user record, the integers of a level are plain JSON numbers, and a quoted one is
  // an error.
  EXPECT_TRUE(error_de<Permiso>(R"({"id":1,"nom":"x","stat":true,"rango":"1","mapas":{}})")
                  .starts_with("invalid type: string \"1\", expected i32"));
  EXPECT_TRUE(error_de<Permiso>(R"({"id":1.5,"nom":"x","stat":true,"rango":1,"mapas":{}})")
                  .starts_with("invalid type: floating point `1.5`, expected i32"));
  // The map is required in the array form too. Column 14 is the closing bracket, where the fifth
  // element is found to be missing.
  EXPECT_EQ(error_de<Permiso>(R"([1,"x",true,1])"),
            "invalid length 4, expected struct Permiso with 5 elements at line 1 column 14");
}

// Users 1..4 and levels 1..3 for the login and selector tables.
struct Sucursal {
  Usuarios usuarios;
  Permisos permisos;
  Sucursal() {
    auto nivel = [](std::int32_t id, bool stat, std::int32_t rango,
                    std::initializer_list<std::pair<const char*, const char*>> m) {
      Permiso p;
      p.id = id;
      p.nom = "nivel";
      p.stat = stat;
      p.rango = rango;
      for (auto [k, v] : m) p.mapas.insertar(k, v);
      return p;
    };
    // The differences between the levels are what the login cases rely on. Only 1, 2 and 3 have
    // "pos", only 2 has "suc", and 3 is inactive.
    permisos.insertar(1, nivel(1, true, 1, {{"pos", "1"}, {"v", "1"}}));
    permisos.insertar(2, nivel(2, true, 5, {{"pos", "1"}, {"suc", "1"}}));
    permisos.insertar(3, nivel(3, false, 9, {{"pos", "1"}}));
    permisos.insertar(4, nivel(4, true, 7, {{"v", "1"}}));
    auto usuario = [](std::int32_t id, std::int32_t suc, const char* codigo, std::int32_t prm,
                      std::uint8_t stat) {
      // The fields not set here keep their defaults, among them the card code, so only
      // pass_pos_usu can match in these tests.
      Usuario u;
      u.id_usu = id;
      u.suc_usu = suc;
      u.nom_usu = "Usuario " + std::to_string(id);
      u.alias_usu = "U" + std::to_string(id);
      u.pass_pos_usu = codigo;
      u.prm_usu = prm;
      u.stat_usu = stat;
      return u;
    };
    // The arguments are id, branch, code, level and status. The level is matched by its key in the
    // table of levels, so 99 and 6 further down point to nothing.
    usuarios.insertar(1, usuario(1, 10, "1111", 1, 1));
    usuarios.insertar(2, usuario(2, 10, "2222", 1, 0));   // inactive
    usuarios.insertar(3, usuario(3, 20, "3333", 1, 1));   // other branch, no "suc"
    usuarios.insertar(4, usuario(4, 20, "4444", 2, 1));   // other branch with "suc"
    usuarios.insertar(5, usuario(5, 10, "5555", 3, 1));   // inactive level
    usuarios.insertar(6, usuario(6, 10, "6666", 4, 1));   // level without "pos"
    usuarios.insertar(7, usuario(7, 10, "7777", 99, 1));  // missing level
    usuarios.insertar(8, usuario(8, 10, "8888", 6, 1));   // missing level, same code as 9
    usuarios.insertar(9, usuario(9, 10, "8888", 1, 1));
    usuarios.insertar(10, usuario(10, 10, "2222", 1, 1)); // same code as inactive user 2
  }
};

TEST(ConfigUsuarios, AccesoConCodigo) {
  const Sucursal s;
  struct Caso {
    const char* codigo;
    std::int32_t usuario;  // 0: refused
    RechazoAcceso rechazo;
  };
  // The logins are made at branch 10. The code has to match whole: "111" and "11111" fail against
  // "1111". Users 3 and 4 both belong to branch 20, and only 4 gets in because its level has
  // "suc". The empty third column in accepted rows is never compared.
  const Caso casos[] = {
      {"1111", 1, {}},
      {"", 0, RechazoAcceso::CodigoVacio},
      {"111", 0, RechazoAcceso::CodigoIncorrecto},
      {"11111", 0, RechazoAcceso::CodigoIncorrecto},
      {"2222", 10, {}},  // the inactive user with that code is passed over
      {"3333", 0, RechazoAcceso::OtraSucursal},
      {"4444", 4, {}},
      {"5555", 0, RechazoAcceso::NivelInactivo},
      {"6666", 0, RechazoAcceso::SinPuntoDeVenta},
      {"7777", 0, RechazoAcceso::SinNivel},
      {"8888", 0, RechazoAcceso::SinNivel},  // the first holder of the code decides
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    // Success carries the id of the user who holds the code, and failure the reason.
    auto r = modelo::usuarios::verificar_codigo(s.usuarios, s.permisos, c.codigo, 10);
    if (c.usuario != 0) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, c.usuario);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.rechazo);
    }
  }
  // The refusal reasons map to row numbers of the text table, so renumbering the texts means
  // changing these values too.
  EXPECT_EQ(modelo::usuarios::fila_texto(RechazoAcceso::CodigoVacio), 22u);
  EXPECT_EQ(modelo::usuarios::fila_texto(RechazoAcceso::OtraSucursal), 347u);
  // A user whose code is empty never logs in with a code.
  Sucursal vacio;
  // User 1 now has an empty code that an empty entry would match byte for byte. The login must
  // refuse the empty entry before any comparison.
  vacio.usuarios.buscar(1)->pass_pos_usu = "";
  EXPECT_EQ(modelo::usuarios::verificar_codigo(vacio.usuarios, vacio.permisos, "", 10).error(),
            RechazoAcceso::CodigoVacio);
}

TEST(ConfigUsuarios, CodigosIgualesByteAByte) {
  using modelo::usuarios::codigos_iguales;
  EXPECT_TRUE(codigos_iguales("1234", "1234"));
  EXPECT_FALSE(codigos_iguales("1234", "1235"));
  EXPECT_FALSE(codigos_iguales("1234", "12345"));
  // The literal is split so that the 4 is not read as part of the octal escape, and the explicit
  // length keeps the bytes after the zero. The comparison must cover the full length and not stop
  // at the zero byte, where both texts would look alike.
  EXPECT_FALSE(codigos_iguales(std::string("12\0" "4", 4), "12"));
  // Two empty codes count as equal here, so keeping empty codes out is the task of
  // verificar_codigo and not of this comparison.
  EXPECT_TRUE(codigos_iguales("", ""));
}

TEST(ConfigUsuarios, PermisosNombresYSelector) {
  const Sucursal s;
  using namespace modelo::usuarios;
  EXPECT_TRUE(tiene_permiso(s.usuarios, s.permisos, 1, "v"));
  EXPECT_FALSE(tiene_permiso(s.usuarios, s.permisos, 5, "pos"));  // inactive level
  // User 2 is inactive and could not log in with a code, but the permission depends only on the
  // level, and level 1 has "pos".
  EXPECT_TRUE(tiene_permiso(s.usuarios, s.permisos, 2, "pos"));   // the user's status is not consulted
  EXPECT_FALSE(tiene_permiso(s.usuarios, s.permisos, 7, "pos"));
  // Id 0 has no row in the table and gets no permissions, even though the name lookups below do
  // recognise it.
  EXPECT_FALSE(tiene_permiso(s.usuarios, s.permisos, 0, "pos"));
  // An unknown user gives 0, the same result as a level without the key.
  EXPECT_EQ(permiso_entero(s.usuarios, s.permisos, 42, "v.impr_lim"), 0);

  EXPECT_EQ(nombre_usuario(s.usuarios, 0), "SISTEMA");
  EXPECT_EQ(nombre_usuario_corto(s.usuarios, 0), "SIS");
  EXPECT_EQ(nombre_usuario(s.usuarios, 4), "Usuario 4");
  EXPECT_EQ(nombre_usuario_corto(s.usuarios, 4), "U4");
  EXPECT_EQ(nombre_usuario(s.usuarios, 42), "???");
  EXPECT_EQ(nombre_usuario_corto(s.usuarios, -1), "???");
}

}  // namespace
