// The sync wire: frames over a socket pair, the splitting of a message, the
// body codec round trips and the network identity.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <tuple>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "librerias/sgr.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"

namespace mensaje_test {

namespace vn = librerias::vireon;
using namespace std::chrono_literals;
using plataforma::Socket;

// Exercises the framing and the body codec without a server: a test writes on one end of a
// connected pair and reads on the other, in the same process. Frame cases compare the message or
// the exact failure text, while the codec cases go through a helper that encodes, decodes and
// compares. The closing test fixes how three values are joined before they are hashed.
struct Par {
  Socket a, b;
  Par() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    a = Socket(fds[0]);
    b = Socket(fds[1]);
  }
};

TEST(Tramas, LecturasYSusFallas) {
  struct Caso {
    const char* nombre;
    std::string enviado;  // then the writer closes
    std::size_t limite;
    Resultado<std::string> esperado;
  };
  const std::string grande(5000, 'x');
  // The limit counts the message without its end byte: 5000 bytes plus \x17 pass a limit of 5000,
  // and 5001 do not. Literals are split after \x17 where the next letter is a hex digit, which
  // would otherwise become part of the escape.
  const Caso casos[] = {
      {"completo", std::string("id\tnull\x17", 8), vn::LIMITE_MENSAJE, std::string("id\tnull")},
      {"sobra tras el fin", std::string("1\t\"a\"\x17" "basura", 11), vn::LIMITE_MENSAJE, std::string("1\t\"a\"")},
      {"vacio", "", vn::LIMITE_MENSAJE, falla("Ya no se recibirá ningun mensaje")},
      {"cortado", "1\t12", vn::LIMITE_MENSAJE,
       falla("Lectura TCP fallida: conexión cerrada antes del fin del mensaje")},
      {"justo en el limite", grande + "\x17", 5000, grande},
      {"pasa el limite", grande + "x\x17", 5000, falla("Lectura TCP fallida: mensaje de más de 5000 bytes")},
      {"respuesta corta", grande + "\x17", vn::LIMITE_RESPUESTA_CORTA,
       falla("Lectura TCP fallida: mensaje de más de 4096 bytes")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Par p;
    // The frame is written whole before anything reads it, on this one thread, so it has to fit in
    // the socket's buffer; the longest here is 5002 bytes.
    ASSERT_TRUE(p.a.escribir(c.enviado, 1s));
    p.a.cerrar();
    auto r = vn::leer_mensaje(p.b, c.limite, 2s);
    EXPECT_EQ(r, c.esperado);
    if (!r) {
      // The connection was shut down: nothing more can be sent on it.
      EXPECT_FALSE(p.b.escribir("x", 1s));
    }
  }
}

// The bytes arrive 50 ms apart, well inside the 150 ms allowed, and none of them ends the message.
// A limit counted anew from each byte would not run out during the drip, which lasts about 400 ms.
TEST(Tramas, ElTiempoCuentaDesdeElPrimerByte) {
  Par p;
  std::thread goteo([&] {
    for (int i = 0; i < 8; ++i) {
      if (!p.a.escribir("x", 1s)) return;
      std::this_thread::sleep_for(50ms);
    }
  });
  auto r = vn::leer_mensaje(p.b, vn::LIMITE_MENSAJE, 150ms);
  // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the process.
  goteo.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Lectura TCP fallida: Tiempo agotado al leer");
}

TEST(Tramas, EscribirCuentaElByteFinal) {
  Par p;
  auto n = vn::escribir_mensaje(p.a, vn::armar_mensaje("1", "\"hola\""), 1s);
  ASSERT_TRUE(n);
  // One byte of status, one TAB, six of "hola" with its quotes and the end byte make 9.
  EXPECT_EQ(*n, 9u);
  EXPECT_EQ(*vn::leer_mensaje(p.b), "1\t\"hola\"");
  p.b.cerrar();
  auto fallida = vn::escribir_mensaje(p.a, std::string(1 << 20, 'x'), 1s);
  ASSERT_FALSE(fallida);
  EXPECT_TRUE(fallida.error().starts_with("Escritura TCP fallida: ")) << fallida.error();
}

TEST(Tramas, SepararMensaje) {
  struct Caso {
    std::string mensaje, nombre, cuerpo;
  };
  // The first TAB separates name from body, and later ones are dropped from the body, so "a TAB b"
  // arrives as "ab". Without a TAB the whole message is the name; a leading TAB leaves the name
  // empty.
  const Caso casos[] = {
      {"id\tnull", "id", "null"},
      {"data\t\"a\tb\"", "data", "\"ab\""},
      {"sin_tab", "sin_tab", ""},
      {"\t{}", "", "{}"},
  };
  for (const auto& c : casos) {
    auto m = vn::separar_mensaje(c.mensaje);
    ASSERT_TRUE(m) << c.mensaje;
    EXPECT_EQ(m->nombre, c.nombre);
    EXPECT_EQ(m->cuerpo, c.cuerpo);
  }
  // The byte 0xff cannot occur in UTF-8, so the whole message is refused, even though the bad byte
  // is in the name.
  auto malo = vn::separar_mensaje(std::string("i\xff" "d\tnull"));
  ASSERT_FALSE(malo);
  EXPECT_TRUE(malo.error().starts_with("Error en mensaje rec VN: ")) << malo.error();

  std::string resto;
  // Only frames that reached their end byte are returned; "c" has none yet and stays in resto.
  auto tramas = vn::partir_tramas(std::string("a\x17" "b\x17" "c", 5), resto);
  EXPECT_EQ(tramas, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(resto, "c");
}

// The encoded text may not hold a newline, a TAB or \x17, because the last two delimit a message
// on the wire. T needs operator==. A failed ASSERT leaves only this helper, so the caller goes on
// with its next type.
template <class T>
void ida_y_vuelta(const T& valor) {
  auto texto = vn::serializar_cuerpo(valor);
  ASSERT_TRUE(texto);
  EXPECT_EQ(texto->find_first_of("\n\t\x17"), std::string::npos) << *texto;
  auto leido = vn::deserializar_cuerpo<T>(*texto);
  ASSERT_TRUE(leido) << leido.error();
  EXPECT_EQ(*leido, valor);
}

TEST(Cuerpos, CadaTipoIdaYVuelta) {
  modelo::archivos::IndiceArchivoLocal e;
  e.tipo = modelo::archivos::TipoArchivoLocal::Cuentas;
  e.carp = "data\\c\\";
  e.version_local = 7;
  e.borrar = true;
  // The optional date is filled in so that the index entry's round trips carry a value there.
  e.caducidad = librerias::tiempo::Fecha{2025, 8, 17};

  modelo::volatil::Volatil vol;
  vol.sesiones_usuarios.push_back({3, 1, {4, 5}});
  modelo::vars::VarsLocal vars;
  vars.folio_diario_cuentas = 12;
  modelo::interfaz::ConfigsInterfaz configs;
  configs.insertar(2, modelo::interfaz::configuracion_inicial());
  basedatos::cuentas::Cuenta cuenta;
  cuenta.id = "13D2MX4W03";
  // Quotes and backslashes have to be escaped on the way out and restored on the way in.
  cuenta.nom = "Mesa \"4\" \\ terraza";
  basedatos::cortes::Corte corte;
  corte.id = "K1";
  basedatos::ordenes::Orden orden;
  orden.fue_impreso = true;
  basedatos::fines_de_dia::FinDeDia fin;
  fin.id = "F1";
  basedatos::logs::Log log;
  log.detalle = "a\\b\"c";

  ida_y_vuelta(vn::CuerpoData<modelo::volatil::Volatil>{e, vol});
  ida_y_vuelta(vn::CuerpoData<modelo::vars::VarsLocal>{e, vars});
  ida_y_vuelta(vn::CuerpoData<basedatos::ordenes::DirOrdenes>{e, {}});
  ida_y_vuelta(vn::CuerpoData<basedatos::cuentas::Cuenta>{e, cuenta});
  ida_y_vuelta(vn::CuerpoData<modelo::interfaz::ConfigsInterfaz>{e, configs});
  ida_y_vuelta(vn::CuerpoData<basedatos::cortes::Corte>{e, corte});
  // The largest 64-bit value: a codec that went through a double or a signed integer would change
  // it.
  ida_y_vuelta(std::uint64_t{18446744073709551615u});
  ida_y_vuelta(std::vector<vn::IndArchLocalMini>{{"000", modelo::archivos::TipoArchivoLocal::Volatil, 1},
                                                 {"C1", modelo::archivos::TipoArchivoLocal::Cuentas, 9}});
  ida_y_vuelta(std::string("Metodo inválido: \"x\\y\""));
  ida_y_vuelta(vn::CuerpoPost<basedatos::ordenes::Orden>{"O1", orden});
  ida_y_vuelta(vn::CuerpoPost<basedatos::fines_de_dia::FinDeDia>{"F1", fin});
  ida_y_vuelta(vn::CuerpoPost<basedatos::logs::Log>{"L1", log});
  ida_y_vuelta(std::tuple<std::string, basedatos::cortes::Corte, bool>{"K1", corte, true});
  basedatos::ordenes::VersionesOrdenes versiones;
  versiones.insertar("O1", 3);
  ida_y_vuelta(versiones);
}

TEST(Cuerpos, FallasDeLectura) {
  // Two elements where the tuple has three: the list is refused instead of filling in the missing
  // bool. The failure quotes the body between bars.
  auto corto = vn::deserializar_cuerpo<std::tuple<std::string, basedatos::cortes::Corte, bool>>(R"(["K1",{}])");
  ASSERT_FALSE(corto);
  EXPECT_TRUE(corto.error().starts_with("Error al deserializar CuerpoVn: ")) << corto.error();
  EXPECT_TRUE(corto.error().ends_with(R"(: |["K1",{}]|)")) << corto.error();

  auto no_utf8 = vn::deserializar_cuerpo<std::string>(std::string("\"a\xff\"", 4));
  ASSERT_FALSE(no_utf8);
  // The quoted body has its bad byte replaced by U+FFFD, the three bytes EF BF BD, which keeps the
  // failure text valid UTF-8.
  EXPECT_TRUE(no_utf8.error().ends_with("|\"a\xEF\xBF\xBD\"|")) << no_utf8.error();

  // A bare word is no JSON string and text after the value is refused, but blanks around it are
  // accepted.
  EXPECT_FALSE(vn::deserializar_cuerpo<std::string>("clave"));
  EXPECT_FALSE(vn::deserializar_cuerpo<std::string>("\"a\" x"));
  EXPECT_EQ(*vn::deserializar_cuerpo<std::string>(" \"a\" \n"), "a");

  // Values under keys a record does not declare still count toward the depth.
  std::string hondo = std::string(200, '[') + std::string(200, ']');
  // The object and the 200 arrays inside it make 201 levels.
  EXPECT_FALSE(vn::deserializar_cuerpo<modelo::vars::VarsLocal>("{\"otra\":" + hondo + "}"));
}

TEST(Identidad, TresValores) {
  EXPECT_EQ(vn::sha256_tres("h", 3, "f"), librerias::sgr::sha256_bytes("h 3 f"));
  // Empty parts keep their separating spaces, so the hashed text is a space, "3" and a space.
  EXPECT_EQ(vn::sha256_tres("", 3, ""), librerias::sgr::sha256_bytes(" 3 "));
  EXPECT_EQ(vn::sha256_tres("h", -2, "f"), librerias::sgr::sha256_bytes("h -2 f"));
  const std::string id = vn::sha256_tres("host", 1, "hll");
  // SHA-256 gives 32 bytes, written as two lowercase hex digits each.
  ASSERT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
}

}  // namespace
